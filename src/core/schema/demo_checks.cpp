#include "core/schema/demo_checks.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace {

using Values = std::vector<std::pair<const char*, Variant>>;

Variant null()
{
    return Variant::null();
}
Variant i(int v)
{
    return Variant(v);
}
Variant f(double v)
{
    return Variant(v);
}

// The number (N_DET or N) of the rows the extension adds, apart from the others'.
constexpr int kOwn = 99;

struct Target {
    Variant id, key, dateNd, dateKd;
};

// A row of the structure's version with these values.
void insert(Connection& c, const Target& t, const char* table, const Values& values)
{
    QStringList columns{"I_ZUVO", "H_I_ZUVO", "DATE_ND", "DATE_KD"};
    std::vector<Variant> params{t.id, t.key, t.dateNd, t.dateKd};
    for (const auto& [name, value] : values) {
        columns << QString::fromLatin1(name);
        params.push_back(value);
    }
    c.execute(QStringLiteral("INSERT INTO IPI0.%1 (%2) VALUES (%3)")
                  .arg(QString::fromLatin1(table), columns.join(QStringLiteral(", ")),
                       QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
              params);
}

// The structure's passport row of a single-row table, replaced by one of these values.
void replace(Connection& c, const Target& t, const char* table, const Values& values)
{
    c.execute(QStringLiteral("DELETE FROM IPI0.%1 WHERE I_ZUVO = ? AND H_I_ZUVO = ?").arg(QString::fromLatin1(table)),
              {t.id, t.key});
    insert(c, t, table, values);
}

// Each record below breaks the rules of its table that the comment names (all of
// them unless it says otherwise).
void railwayBridge(Connection& c, const Target& t)
{
    c.execute(QStringLiteral("UPDATE IPI0.I_ZUVO SET DAT_EXP = 1800 WHERE I_ZUVO = ? AND H_I_ZUVO = ?"), {t.id, t.key});
    // Full length not above the opening; a guard flag of 2 and no out-of-gauge flag.
    replace(c, t, "I_GDP", {{"DLINA_P", f(10)}, {"DLINA_C", f(12)}, {"OXR", i(2)}, {"GAB", null()}});
    // Span 0 (of a type of the catalogue, as every span): no codes, set before it was
    // made, no length, and a deck on a slab stored for it (the deck type says none).
    Variant type;
    {
        Query q(c);
        q.setSql(QStringLiteral("SELECT MIN(KOD_PS) FROM IPI0.KGPS"));
        q.open();
        type = q.field(0).value();
    }
    insert(c, t, "I_PS",
           {{"N_DET", i(0)},
            {"KOD_PS", type},
            {"DATA_IZG", i(1990)},
            {"DATA_UST", i(1985)},
            {"DLINA_P", null()},
            {"C_TIP_MP", null()}});
    insert(c, t, "I_MP_GBP",
           {{"C_DET", i(20)}, {"N_DET", i(0)}, {"ID_PUT", i(-1)}, {"C_TIP_YP", i(1)}, {"K_YP", null()}});
    insert(c, t, "I_MP_MB",
           {{"C_DET", i(20)}, {"N_DET", i(kOwn)}, {"ID_PUT", i(-1)}, {"C_TIP_YP", i(1)}, {"K_YP", i(0)}});
    insert(
        c, t, "I_OP",
        {{"N_DET", i(-1)}, {"GODP", i(1800)}, {"C_KONST", null()}, {"C_TIP_OP", i(10)}, {"H", f(80)}, {"H_F", f(0)}});
    insert(c, t, "I_OP_M",
           {{"N_DET", i(kOwn)}, {"C_MAT_T", i(1)}, {"C_MAT_POD", null()}, {"H_TELAM", f(100)}, {"A1", f(0)}});
    insert(c, t, "I_OP_S",
           {{"N_DET", i(kOwn)}, {"C_MAT_ST", null()}, {"H_TELAS", f(0)}, {"N_ST", null()}, {"A_STOEK", f(50)}});
    insert(c, t, "I_BEAM", {{"N_DET", i(kOwn)}, {"ID_PUT", i(-2)}, {"N", i(1)}, {"G_B1", i(1900)}, {"D_B1", f(9)}});
    insert(c, t, "I_DST", {{"N", i(kOwn)}, {"ID_PUT", i(5)}, {"ID_PUT1", i(5)}, {"DST", f(0)}});
    replace(c, t, "I_MVOD",
            {{"UBB", f(5)}, {"UMB", f(10)}, {"DELT", f(-1)}, {"G_R", f(1)}, {"V", f(1)}, {"NAL", i(2)}});
    insert(c, t, "I_OGR",
           {{"N", i(kOwn)},
            {"C_DET", i(20)},
            {"N_DET", i(kOwn)},
            {"PUTGL_ID", i(-1)},
            {"WHY", null()},
            {"DATE_N", null()}});
    insert(c, t, "I_V_MAT", {{"N", i(kOwn)}, {"C_DET", i(10)}, {"N_DET", i(5)}, {"C_MAT", i(1)}, {"QUANT", f(0)}});
    insert(c, t, "I_WATER", {{"N", i(kOwn)}, {"C_EVENT", null()}, {"DT", null()}, {"PAR", null()}});
    // The elements: watercourse, road under the bridge, guard rails, inspection device,
    // deck on ballast, bearings, approach, regulation works, walkway, reinforcement and
    // the link of a track to an element that does not exist.
    replace(
        c, t, "I_BVOD",
        {{"SIG", i(2)}, {"K_SYD", i(8)}, {"UBB", f(5)}, {"UMB", f(10)}, {"DELT", f(-1)}, {"G_R", f(1)}, {"V", f(1)}});
    replace(c, t, "I_GD", {{"NAME", null()}, {"N_PT", i(0)}, {"H_K", f(0)}});
    insert(c, t, "I_KONTR", {{"N", i(kOwn)}, {"N_DET", i(1)}, {"ID_PUT", i(-1)}, {"V_KP", f(0)}});
    insert(c, t, "I_LOOK", {{"N", i(kOwn)}, {"C_SMOTR", null()}});
    insert(c, t, "I_MP_B",
           {{"C_DET", i(20)},
            {"N_DET", i(98)},
            {"ID_PUT", i(-1)},
            {"E1", i(200)},
            {"HB", i(0)},
            {"HB1", i(100)},
            {"HBK1", i(-1)}});
    insert(c, t, "I_OCH", {{"N_DET", i(98)}, {"N", i(1)}, {"C_TYPOPCH", null()}, {"K_OPCH", null()}});
    insert(c, t, "I_PODXOD", {{"N_DET", i(3)}, {"L_PODXOD", f(-1)}, {"B_ZP", f(4)}});
    insert(c, t, "I_REG", {{"N", i(kOwn)}});
    insert(c, t, "I_TR", {{"N", i(kOwn)}, {"C_DET", i(20)}, {"N_DET", i(98)}, {"B_L", i(10)}, {"B_P", i(0)}});
    insert(c, t, "I_YKR", {{"N", i(kOwn)}, {"W_YKR", null()}, {"C_YKR", i(10)}, {"C_UNIT", null()}, {"QUANT", f(0)}});
    insert(c, t, "I_PUT_ZUVO", {{"N", i(kOwn)}, {"C_DET", i(20)}, {"N_DET", i(98)}});
}

void footbridge(Connection& c, const Target& t)
{
    replace(c, t, "I_PEM", {{"DLINA_P", f(0)}, {"L_MIN", f(0.5)}, {"H_NK", f(50)}, {"N_PUT", null()}});
    insert(c, t, "I_PEOP",
           {{"N_DET", i(-1)},
            {"GODP", null()},
            {"C_KONST", null()},
            {"C_MAT_T", null()},
            {"H", f(0)},
            {"H_F", f(-1)},
            {"A1", f(60)}});
    // A deck laid before the span was made, and an area with no length to bound it.
    insert(c, t, "I_PEPS",
           {{"N_DET", i(0)},
            {"DATA_IZG", i(1990)},
            {"DATA_UST", i(1985)},
            {"DLINA_P", null()},
            {"C_MAT_N", i(1)},
            {"D_U", f(1980)},
            {"PSN", f(400)}});
    insert(c, t, "I_PESXK",
           {{"N_DET", i(0)},
            {"DATA_IZG", i(1800)},
            {"DL_KS", null()},
            {"DL_PR", null()},
            {"N_ST", i(0)},
            {"C_MAT_N", i(1)},
            {"D_U", null()},
            {"S_SX", f(5)}});
    // All but the length rule: an area in range with no deck.
    insert(c, t, "I_PETSXK",
           {{"N_DET", i(0)},
            {"DATA_IZG", i(2100)},
            {"DL_PR", f(8)},
            {"N_ST", i(0)},
            {"C_MAT_N", null()},
            {"D_U", i(1990)},
            {"S_SX", f(10)}});
    insert(c, t, "I_SU_DIS", {{"N_DET", i(kOwn)}, {"ID_PUT", i(-1)}, {"SU_DIST", f(1)}, {"H_DIST", f(90)}});
}

void roadOverpass(Connection& c, const Target& t)
{
    replace(c, t, "I_AD", {{"N_VOR", i(2)}, {"N_OGR", null()}, {"K_POL", i(0)}});
    // No lanes, no width, a clearance beyond the width and a height too small.
    insert(c, t, "I_MP_AD", {{"N_DET", i(kOwn)}, {"K_POL", i(0)}, {"B", f(0)}, {"MIN_B", i(5)}, {"H_NK", i(50)}});
    insert(c, t, "I_ADOP",
           {{"N_DET", i(-1)}, {"GODP", i(2100)}, {"C_KONST", i(1)}, {"C_TIP_OP", null()}, {"H", f(0)}, {"H_F", f(0)}});
    insert(c, t, "I_ADPS",
           {{"N_DET", i(0)}, {"C_MT_PS", null()}, {"DATA_IZG", i(1990)}, {"DATA_UST", i(1985)}, {"DLINA_P", null()}});
}

void pipe(Connection& c, const Target& t)
{
    // An inlet of type 1 with nothing else given, and no outlet type.
    replace(c, t, "I_TRUBA", {{"L_TR", f(0)}, {"H_NAS", f(200)}, {"C_TYP_OG_N", i(1)}, {"C_TYP_OG_K", null()}});
    insert(c, t, "I_YCHTR",
           {{"N_DET", i(0)},
            {"L_TR", null()},
            {"YEARTR", i(1800)},
            {"KOL_OTV", i(0)},
            {"H_TR", f(0)},
            {"OTV", f(1)},
            {"C_TYP", i(1)},
            {"C_MAT", null()}});
}

void tunnelOverpass(Connection& c, const Target& t)
{
    replace(c, t, "I_PTT", {{"LP", f(600)}, {"KOL_OTV", i(0)}, {"OTV", f(0)}, {"C_TYP", null()}, {"C_MAT_PER", i(1)}});
}

void tunnel(Connection& c, const Target& t)
{
    replace(c, t, "I_TONEL", {{"L_P", f(25)}, {"K_KAM", i(1000)}, {"K_SES", i(13)}, {"OXP", i(2)}, {"GAB", i(0)}});
    insert(c, t, "I_TONW", {{"N", i(kOwn)}, {"TW", null()}, {"L_W", f(0)}});
    insert(c, t, "I_YCHTON",
           {{"N_DET", i(0)},
            {"C_TYP", null()},
            {"C_ZACH", i(1)},
            {"L", null()},
            {"KKOL", i(0)},
            {"B_OTVT", f(0)},
            {"H_OTVT", f(5)},
            {"C_MKOL", null()},
            {"C_TKOL", i(1)}});
}

void wall(Connection& c, const Target& t)
{
    replace(c, t, "I_POD_ST", {{"C_MAT", null()}, {"DL", f(1)}, {"BN", f(2)}, {"BV", f(3)}, {"H_PST", f(0)}});
}

void bridgePipe(Connection& c, const Target& t)
{
    replace(
        c, t, "I_MOSTTR",
        {{"YEARTR", i(1939)}, {"L_TR", f(0)}, {"KOL_OTV", i(5)}, {"OTV", f(3)}, {"C_TYP", null()}, {"H_NAS", f(0)}});
}

// The families of structures: their kinds (C_ZUVO) and the records written on one of
// them.
struct Family {
    const char* kinds;
    void (*write)(Connection&, const Target&);
};
const Family kFamilies[] = {
    {"10, 20, 30, 40, 50, 55, 90, 100", railwayBridge},
    {"60", footbridge},
    {"85", roadOverpass},
    {"110, 120, 130, 140, 150, 160", pipe},
    {"190", tunnelOverpass},
    {"210, 240", tunnel},
    {"230", wall},
    {"270", bridgePipe},
};

}  // namespace

void AddDemoCheckRows(Connection& c, const DemoDataContext&)
{
    for (const Family& family : kFamilies) {
        // The live structure of the lowest id among the kinds, not on a siding.
        Query q(c);
        q.setSql(QStringLiteral("SELECT I_ZUVO, H_I_ZUVO, DATE_ND, DATE_KD FROM IPI0.I_ZUVO WHERE C_ZUVO IN (%1) AND "
                                "SPCSTANP_KOD IS NULL AND DATE_KD = '9999-12-31' ORDER BY I_ZUVO")
                     .arg(QString::fromLatin1(family.kinds)));
        q.open();
        if (q.eof())
            continue;
        const Target t{q.field(0).value(), q.field(1).value(), q.field(2).value(), q.field(3).value()};
        q.close();
        family.write(c, t);
    }
}
