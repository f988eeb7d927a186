/*
 * Adds element rows to the demo data by building on rows already in the database. The spans and
 * lengths recorded earlier are first read into hashes keyed by H_I_ZUVO. One pass over the current
 * versions then picks the records that fit each structure's kind and tree root, and queues them in
 * one batch per table. All variation comes from a single seeded generator, so the order of the
 * draws is part of the result. After the batches are flushed, defects on elements that the trees
 * do not show are moved, a step that reads the road deck rows just written.
 */
#include "core/schema/demo_elements.h"

#include "core/schema/demo_batch.h"

#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <vector>

namespace {

using Rows = demo::BatchInsert;

Variant dec(double v)
{
    return Variant(std::round(v * 100) / 100);
}

// An empty value for a column that a row leaves without data, such as N_DET of a bridge's guard
// rails or RAD of some tunnel sections.
Variant null()
{
    return Variant();
}

// One row of I_PS. A code that is null in the table is held as 0, which matches none of the
// material or deck codes tested later.
struct Span {
    int number = 0;
    int material = 0;  // C_MT_PS
    int deck = 0;      // C_TIP_MP
};

// Rows the core and the earlier extensions wrote for live versions, by version key.
struct Written {
    // The keys are the raw bytes of H_I_ZUVO, the same bytes as DemoStructureVersion::key. The
    // queries do not filter by date: rows of closed versions stay out because only keys of current
    // versions are looked up.
    QHash<QByteArray, std::vector<Span>> spans;     // IPI0.I_PS
    QHash<QByteArray, std::vector<int>> roadSpans;  // IPI0.I_ADPS
    QHash<QByteArray, double> pipeLength;           // IPI0.I_TRUBA.L_TR
    QHash<QByteArray, double> tunnelLength;         // IPI0.I_TONEL.L_P
};

int intOf(const Field& f)
{
    return f.isNull() ? 0 : f.value().toInt();
}

// A null length reads as 0 but its version still gets an entry in the hash, so it passes the
// contains() tests below, and sections() then returns a single section of 0.
double numberOf(const Field& f)
{
    return f.isNull() ? 0.0 : f.value().toDouble();
}

// Has to run before rows are generated, since bridge, pipe and tunnel records repeat the numbers
// and lengths found here.
Written readWritten(Connection& c)
{
    Written w;
    Query q(c);
    // The selected columns after the key follow the field order of Span, which is filled by
    // position. Sorting by N_DET fixes the order in which spans consume random numbers, so the
    // same seed gives the same rows.
    q.setSql(QStringLiteral("SELECT H_I_ZUVO, N_DET, C_MT_PS, C_TIP_MP FROM IPI0.I_PS ORDER BY I_ZUVO, N_DET"));
    for (q.open(); !q.eof(); q.next())
        w.spans[q.field(0).value().toBytes()].push_back({intOf(q.field(1)), intOf(q.field(2)), intOf(q.field(3))});
    q.close();
    q.setSql(QStringLiteral("SELECT H_I_ZUVO, N_DET FROM IPI0.I_ADPS ORDER BY I_ZUVO, N_DET"));
    for (q.open(); !q.eof(); q.next())
        w.roadSpans[q.field(0).value().toBytes()].push_back(intOf(q.field(1)));
    q.close();
    q.setSql(QStringLiteral("SELECT H_I_ZUVO, L_TR FROM IPI0.I_TRUBA"));
    for (q.open(); !q.eof(); q.next())
        w.pipeLength.insert(q.field(0).value().toBytes(), numberOf(q.field(1)));
    q.close();
    q.setSql(QStringLiteral("SELECT H_I_ZUVO, L_P FROM IPI0.I_TONEL"));
    for (q.open(); !q.eof(); q.next())
        w.tunnelLength.insert(q.field(0).value().toBytes(), numberOf(q.field(1)));
    q.close();
    return w;
}

// Lengths of `count` sections that add up to `total` (whole metres but the last).
std::vector<double> sections(demo::Random& rnd, double total, int count)
{
    std::vector<double> out;
    double left = total;
    // Cuts off all sections but the last, and stops early once less than 2 * count metres remain,
    // so the result can hold fewer than `count` parts. A total of 5 with a count of 3 fails the
    // test at once (5 < 6) and gives one section of 5.
    for (int i = 1; i < count && left >= 2 * count; ++i) {
        // Takes an even share of what is left, varied by about 30 percent either way. For 30 m in
        // 3 sections, factors of 1.0 and 1.3 give floor(30 / 3) = 10, then floor(20 / 2 * 1.3) =
        // 13, and 7 remains for the last.
        const double l = std::floor(left / (count - i + 1) * rnd.between(70, 130) / 100.0);
        if (l < 1)
            break;
        out.push_back(l);
        left -= l;
    }
    // The last section takes the whole remainder, fraction included, which is what keeps the sum
    // equal to the total: 25.37 less 8 and 9 leaves 8.37. It is added even when the loop made no
    // cut, so the result is never empty.
    out.push_back(std::round(left * 100) / 100);
    return out;
}

// The crossed obstacle of a kind, as the core names it.
enum class Obstacle { None, Water, Stream, Railway, Road };

// Decides which crossing table a structure gets a row in. A kind that is not listed yields None
// and gets no such row.
Obstacle obstacleOf(int kind)
{
    switch (kind) {
    case 10:
    case 20:
    case 40:
    case 80:
    case 290: return Obstacle::Water;
    case 30:
    case 50:
    case 55:
    case 110:
    case 120:
    case 130:
    case 140:
    case 150:
    case 160:
    case 270: return Obstacle::Stream;
    case 60:
    case 100:
    case 165: return Obstacle::Railway;
    case 85:
    case 190: return Obstacle::Road;
    default: return Obstacle::None;
    }
}

// The core puts the demo defects on the first four elements of a kind's tree. Where
// such an element has no node in the structures' trees, the defect moves to the
// element of the same structures that holds the others: a railway bridge without a
// span under a road deck has no road deck, a road overpass only its road deck (its spans and supports live in the road
// tables), a pedestrian bridge's bearings are not recorded, a retaining wall is its
// body and a filtering embankment its root.
void moveDefectsOntoTheirTrees(Connection& c)
{
    // Each entry moves defects from the `from` elements to `to` for the listed kinds. No kind
    // appears in two entries and no entry has its target among its sources, so a defect is moved
    // at most once and the order of entries does not matter.
    const struct {
        const char* kinds;
        qint64 to;
        std::vector<qint64> from;
        bool unlessRoadDeck = false;  // only structures without a road deck record
    } moves[] = {
        {"10, 20, 30, 40, 50, 55, 80, 90, 100, 290", 101030000000000ll, {101020000000000ll}, true},
        {"85", 101020000000000ll, {101010000000000ll, 101030000000000ll, 101040000000000ll}},
        {"60", 105010000000000ll, {105020000000000ll, 105030000000000ll}},
        {"230", 113010000000000ll, {113020000000000ll, 113030000000000ll, 113040000000000ll}},
        {"250", 114000000000000ll, {114010000000000ll, 114020000000000ll, 114030000000000ll, 114040000000000ll}},
    };
    // The kinds are put into the statement's text because an IN list cannot be bound as one
    // parameter, while the two codes are bound, target first. The codes have 15 digits, below
    // 2^53, so a double holds them exactly.
    for (const auto& m : moves)
        for (qint64 from : m.from)
            c.execute(QStringLiteral("UPDATE IPI0.I_DEF SET C_ELEM = ? WHERE C_ELEM = ? AND I_ZUVO IN "
                                     "(SELECT I_ZUVO FROM IPI0.I_ZUVO WHERE C_ZUVO IN (%1))%2")
                          .arg(QString::fromLatin1(m.kinds),
                               m.unlessRoadDeck ? QStringLiteral(" AND I_ZUVO NOT IN (SELECT I_ZUVO FROM IPI0.I_MP_AD)")
                                                : QString()),
                      {Variant(double(m.to)), Variant(double(from))});
}

}  // namespace

void AddDemoElementRows(Connection& c, const DemoDataContext& context)
{
    const Written written = readWritten(c);
    // Every draw below comes from this one generator, so adding, removing or reordering a draw
    // changes the values that follow it. Arguments in braces are evaluated left to right, which
    // keeps the draws inside one row in a fixed order too.
    demo::Random rnd(context.seed ^ 0xE1E3E175D7EEull);
    // Each table begins with these key columns and ends with the dates. Values are matched to
    // columns by position, so every add() starts with id, k, ends with nd, kd and follows the
    // column list of its batch between them.
    const QStringList key = {QStringLiteral("I_ZUVO"), QStringLiteral("H_I_ZUVO")};
    const QStringList dates = {QStringLiteral("DATE_ND"), QStringLiteral("DATE_KD")};
    Rows och(c, QStringLiteral("IPI0.I_OCH"),
             key + QStringList{"N_DET", "N", "NAME_DET", "C_TYPOPCH", "K_OPCH"} + dates);
    Rows kontr(c, QStringLiteral("IPI0.I_KONTR"),
               key + QStringList{"N", "N_DET", "NAME_DET", "ID_PUT", "C_KONTR", "S_KP", "V_KP"} + dates);
    Rows tr(c, QStringLiteral("IPI0.I_TR"), key + QStringList{"N", "C_DET", "N_DET", "ID_PUT", "B_L", "B_P"} + dates);
    Rows mpAd(c, QStringLiteral("IPI0.I_MP_AD"),
              key + QStringList{"N_DET", "NAME_DET", "K_POL", "B", "MIN_B", "H_NK"} + dates);
    Rows mpB(c, QStringLiteral("IPI0.I_MP_B"),
             key +
                 QStringList{"C_DET", "N_DET", "ID_PUT", "NAME_DET", "ID_RODBALLAST", "ID_SPAL", "E1", "E2", "HB",
                             "HB1", "HBK1", "HBK2"} +
                 dates);
    Rows minvod(c, QStringLiteral("IPI0.I_MINVOD"), key + QStringList{"UBB", "UMB", "G_R", "V", "NAL"} + dates);
    Rows bvod(c, QStringLiteral("IPI0.I_BVOD"),
              key + QStringList{"UBB", "UMB", "DELT", "G_R", "V", "SIG", "K_SYD"} + dates);
    Rows gd(c, QStringLiteral("IPI0.I_GD"),
            key + QStringList{"NAME", "N_PT", "H_K", "H_PR_NK", "MIN_S", "L_EL"} + dates);
    Rows ad(c, QStringLiteral("IPI0.I_AD"), key + QStringList{"N_VOR", "N_OGR", "K_POL", "H_NK"} + dates);
    Rows reg(c, QStringLiteral("IPI0.I_REG"),
             key + QStringList{"N", "C_TYPREG", "C_NAPREG", "REG_LEN", "C_UNIT_REG"} + dates);
    Rows ykr(c, QStringLiteral("IPI0.I_YKR"), key + QStringList{"N", "W_YKR", "C_YKR", "QUANT", "C_UNIT"} + dates);
    Rows podxod(c, QStringLiteral("IPI0.I_PODXOD"), key + QStringList{"N_DET", "NAME_DET", "L_PODXOD", "B_ZP"} + dates);
    Rows sx(c, QStringLiteral("IPI0.I_GDP_SX"), key + QStringList{"N_DET", "NAME_DET", "C_MT_PS", "DL_KS"} + dates);
    Rows look(c, QStringLiteral("IPI0.I_LOOK"), key + QStringList{"N", "C_SMOTR", "C_DET", "N_DET"} + dates);
    Rows ychton(c, QStringLiteral("IPI0.I_YCHTON"),
                key +
                    QStringList{"N_DET", "NAME_DET", "RAD", "YKL", "L", "KKOL", "H_OTVT", "B_OTVT", "C_TKOL", "C_MKOL",
                                "C_ZACH", "C_TYP"} +
                    dates);
    Rows ychtr(c, QStringLiteral("IPI0.I_YCHTR"),
               key +
                   QStringList{"N_DET", "NAME_DET", "N_PUT", "YEARTR", "L_TR", "SXEMA_T", "KOL_OTV", "OTV", "H_TR",
                               "C_TYP", "C_MAT"} +
                   dates);

    // Tree kinds that already showed every optional record.
    QSet<qint64> shown;
    // The first structure of a tree steps through this list in order, so its three sections show
    // 30, 20 and 10. Later ones draw from it at random.
    static const int kPipeMaterials[] = {30, 20, 10, 120, 60, 50};
    for (const DemoStructureVersion& v : context.versions) {
        // Closed versions are passed over before anything is drawn, so they neither get element
        // rows nor count as the first structure of their tree.
        if (!v.current)
            continue;
        const qint64 root = demo::treeRootOfKind(v.kind);
        // Has to be read before the insert below, or no structure would count as the first of its
        // tree root.
        const bool full = !shown.contains(root);
        shown.insert(root);
        // True without a draw for the first structure of a tree, otherwise true in the given
        // percentage of cases. It only opens the optional records: the conditions on kind and root
        // around it still apply.
        auto maybe = [&](int percent) { return full || rnd.chance(percent); };
        const Variant id(v.id);
        const Variant k = Variant::fromBytes(v.key);
        // The rows take over the validity dates of their version, so they are in force exactly as
        // long as it is.
        const Variant nd = Variant::fromDate(v.dateNd), kd = Variant::fromDate(v.dateKd);
        // The id of track t is the operating unit's id times 10 plus t: unit 12, track 2 gives
        // 122. This keeps ids of different units apart only while t is below 10.
        auto track = [&](int t) { return Variant(v.upId * 10 + t); };

        // The crossed obstacle.
        switch (obstacleOf(v.kind)) {
        case Obstacle::Water:
            if (maybe(50)) {
                // UBB is made by adding to UMB, so it is always the higher of the two. Draws of
                // 850 and 250 give UMB 8.5 and UBB 8.5 + 2.5 = 11.
                const double low = rnd.between(100, 2000) / 100.0;
                bvod.add({id, k, dec(low + rnd.between(100, 500) / 100.0), dec(low), dec(rnd.between(0, 90) / 100.0),
                          dec(rnd.between(100, 800) / 100.0), dec(rnd.between(5, 30) / 10.0), Variant(rnd.below(2)),
                          Variant(rnd.between(1, 7)), nd, kd});
            }
            break;
        case Obstacle::Stream:
            if (maybe(40)) {
                // The same construction on a smaller scale: UBB lies 0.2 to 2 above UMB.
                const double low = rnd.between(10, 300) / 100.0;
                minvod.add({id, k, dec(low + rnd.between(20, 200) / 100.0), dec(low), dec(rnd.between(10, 150) / 100.0),
                            dec(rnd.between(2, 20) / 10.0), Variant(rnd.below(2)), nd, kd});
            }
            break;
        case Obstacle::Railway:
            // Tree 105 is left out here although its structures may cross a railway. It gets only
            // the road record further down.
            if (root != 105 && maybe(80))
                gd.add({id, k, Variant(QStringLiteral("Подъездной путь %1").arg(rnd.between(1, 30))),
                        Variant(rnd.between(1, 3)), dec(rnd.between(600, 700) / 100.0),
                        dec(rnd.between(550, 650) / 100.0), dec(rnd.between(250, 600) / 100.0), Variant(rnd.below(2)),
                        nd, kd});
            break;
        case Obstacle::Road:
            if (maybe(80))
                ad.add({id, k, Variant(rnd.below(2)), Variant(1), Variant(rnd.between(1, 4)),
                        Variant(rnd.between(450, 600)), nd, kd});
            break;
        case Obstacle::None: break;
        }
        // A pedestrian bridge crosses tracks and often a road by it.
        if (root == 105 && maybe(40))
            ad.add({id, k, Variant(0), Variant(1), Variant(2), Variant(rnd.between(450, 600)), nd, kd});

        // Regulation works and reinforcements.
        const bool regulated = root == 101 || root == 103 || root == 107 || root == 108 || root == 111;
        // The root is tested first, so a structure of another tree uses up no random number here.
        if (regulated && maybe(25))
            reg.add({id, k, Variant(1), Variant(rnd.between(1, 4) * 10), Variant(rnd.between(1, 3) * 10),
                     dec(rnd.between(50, 3000) / 10.0), Variant(10), nd, kd});
        // Trees 113 and 114, the retaining wall and the filtering embankment, get no reinforcement
        // rows.
        if (root != 113 && root != 114 && maybe(40)) {
            static const char* const kReinforced[] = {"Конус", "Откос насыпи", "Русло", "Портал"};
            // The 4 is the length of kReinforced and has to change with it.
            ykr.add({id, k, Variant(1), Variant(QString::fromUtf8(kReinforced[rnd.below(4)])),
                     Variant(rnd.between(1, 11) * 10), dec(rnd.between(20, 2000) / 10.0), Variant(20), nd, kd});
        }

        // A version without recorded spans yields an empty list and skips the whole bridge block,
        // including guard rails, approaches and stairs, not just the records per span.
        const auto spans = written.spans.value(v.key);
        if (root == 101 && !spans.empty()) {
            // Both counters start anew for each structure and number its rows from 1 in the order
            // of the spans.
            int device = 0, walkway = 0;
            for (const Span& s : spans) {
                const QString name = QStringLiteral("ПС %1").arg(s.number);
                och.add({id, k, Variant(s.number), Variant(1), Variant(name), Variant(rnd.between(2, 4) * 10),
                         Variant(rnd.between(1, 2) * 4), nd, kd});
                // C_DET 20 says that N_DET holds a span's number, here and in the ballast and
                // inspection rows below. B_P is 0 in about a fifth of the rows.
                tr.add({id, k, Variant(++walkway), Variant(20), Variant(s.number), track(1),
                        Variant(rnd.between(60, 150)), Variant(rnd.chance(20) ? 0 : rnd.between(60, 150)), nd, kd});
                // The ballast of a span on ballast, per track.
                if (s.deck == 10)
                    for (int t = 1; t <= v.tracks; ++t)
                        mpB.add({id, k, Variant(20), Variant(s.number), track(t),
                                 Variant(QStringLiteral("ПС %1, путь %2").arg(s.number).arg(t)), Variant(10),
                                 Variant(rnd.between(1, 3) * 10), Variant(rnd.between(-40, 40)),
                                 Variant(rnd.between(-40, 40)), Variant(rnd.between(30, 55)),
                                 Variant(rnd.between(30, 55)), Variant(rnd.between(0, 20)), Variant(rnd.between(0, 20)),
                                 nd, kd});
                // A span with a road deck (a combined bridge).
                if (s.deck == 40) {
                    // The width follows from the lanes at 3.5 each plus 1: one lane gives 4.5, two
                    // give 8.
                    const int lanes = rnd.between(1, 2);
                    // These rows also matter after the loop: a structure that has one keeps its
                    // defects on the road deck when the others are moved.
                    mpAd.add({id, k, Variant(s.number), Variant(name), Variant(lanes), dec(lanes * 3.5 + 1),
                              Variant(rnd.between(50, 300)), Variant(rnd.between(450, 600)), nd, kd});
                }
                // Materials 10 and 170 are the steel ones. In the first structure of the tree the
                // first span gets a device whatever its material, so that the record is shown even
                // on a bridge without steel.
                if (s.material == 10 || s.material == 170 || (full && device == 0))
                    look.add({id, k, Variant(++device), Variant(rnd.between(1, 4) * 10), Variant(20), Variant(s.number),
                              nd, kd});
            }
            // One row per track for the whole bridge, hence the empty N_DET.
            for (int t = 1; t <= v.tracks; ++t)
                kontr.add({id, k, Variant(t), null(), Variant(QStringLiteral("Путь %1").arg(t)), track(t),
                           Variant(rnd.chance(70) ? 10 : 30), Variant(QStringLiteral("Р50")),
                           dec(rnd.between(300, 1500) / 10.0), nd, kd});
            for (int n = 1; n <= 2; ++n)
                podxod.add({id, k, Variant(n), Variant(QStringLiteral("Подход %1").arg(n)),
                            dec(rnd.between(200, 1500) / 10.0), dec(rnd.chance(10) ? 0 : rnd.between(55, 80) / 10.0),
                            nd, kd});
            if (maybe(15))
                sx.add({id, k, Variant(1), Variant(QStringLiteral("Сход 1")), Variant(rnd.chance(50) ? 10 : 30),
                        dec(rnd.between(40, 120) / 10.0), nd, kd});
        }
        // A road overpass has its spans in I_ADPS, so its road decks are numbered from there. They
        // are the element that the defects of kind 85 are moved to at the end.
        if (v.kind == 85)
            for (int n : written.roadSpans.value(v.key)) {
                const int lanes = rnd.between(2, 4);
                mpAd.add({id, k, Variant(n), Variant(QStringLiteral("ПС %1").arg(n)), Variant(lanes),
                          dec(lanes * 3.5 + 1), Variant(rnd.between(50, 300)), Variant(rnd.between(450, 600)), nd, kd});
            }

        // Sections of pipes, pedestrian tunnels, trays and collectors.
        if ((root == 103 || root == 108 || root == 112) && written.pipeLength.contains(v.key)) {
            // The sections are cut from the length already recorded, so their lengths add up to
            // it. The first structure asks for three, though a short one may still get fewer.
            const std::vector<double> parts =
                sections(rnd, written.pipeLength.value(v.key), full ? 3 : rnd.between(1, 3));
            for (size_t i = 0; i < parts.size(); ++i) {
                const int n = int(i) + 1;
                // Tree 108 alternates between two materials, 30 for odd sections and 20 for even
                // ones. The others use kPipeMaterials.
                const int material = root == 108 ? (n % 2 ? 30 : 20)
                                     : full      ? kPipeMaterials[i % std::size(kPipeMaterials)]
                                                 : kPipeMaterials[rnd.below(int(std::size(kPipeMaterials)))];
                // A construction year before 1850, including the 0 of an unset one, is written as
                // 1850.
                ychtr.add({id, k, Variant(n), Variant(QStringLiteral("Участок %1").arg(n)), Variant(1),
                           Variant(std::max(v.built, 1850)), dec(parts[i]), Variant(QStringLiteral("1x%1").arg(n)),
                           Variant(rnd.between(1, 2)), dec(rnd.between(10, 60) / 10.0), dec(rnd.between(10, 40) / 10.0),
                           Variant(rnd.between(1, 3) * 10), Variant(material), nd, kd});
            }
        }

        // Tunnels and galleries: sections (a tunnel's four, which its parts name) and
        // guard rails per track.
        if ((v.kind == 210 || v.kind == 240) && written.tunnelLength.contains(v.key)) {
            // Kind 210 asks for four sections, but one shorter than 8 m falls under the limit in
            // sections() and gets a single one.
            const std::vector<double> parts =
                sections(rnd, written.tunnelLength.value(v.key), v.kind == 210 ? 4 : rnd.between(1, 3));
            for (size_t i = 0; i < parts.size(); ++i) {
                const int n = int(i) + 1;
                // KKOL is one per two metres of the section, rounded down and at least 1: 25.4 m
                // gives 12, and 1.5 m gives 1 instead of 0.
                ychton.add({id, k, Variant(n), Variant(QStringLiteral("Участок %1").arg(n)),
                            rnd.chance(30) ? dec(rnd.between(300, 2000)) : null(), dec(rnd.between(0, 120) / 10.0),
                            dec(parts[i]), Variant(std::max(1, int(parts[i] / 2))), dec(rnd.between(60, 90) / 10.0),
                            dec(rnd.between(50, 60) / 10.0), Variant(rnd.chance(50) ? 10 : 20),
                            Variant(rnd.chance(50) ? 30 : 20), Variant(10), Variant(10), nd, kd});
            }
        }
        // Unlike the guard rails of a bridge, these rows carry the track's number in N_DET as well
        // as in N.
        if (root == 106 || root == 115)
            for (int t = 1; t <= v.tracks; ++t)
                kontr.add({id, k, Variant(t), Variant(t), Variant(QStringLiteral("Путь %1").arg(t)), track(t),
                           Variant(10), Variant(QStringLiteral("Р50")), dec(rnd.between(300, 1500) / 10.0), nd, kd});

        // The ballasted deck of a bridge-pipe.
        if (root == 111)
            for (int t = 1; t <= v.tracks; ++t)
                mpB.add({id, k, Variant(10), Variant(1), track(t), Variant(QStringLiteral("Путь %1").arg(t)),
                         Variant(10), Variant(rnd.between(1, 3) * 10), Variant(rnd.between(-40, 40)),
                         Variant(rnd.between(-40, 40)), Variant(rnd.between(30, 55)), Variant(rnd.between(30, 55)),
                         Variant(rnd.between(0, 20)), Variant(rnd.between(0, 20)), nd, kd});
    }
    for (Rows* r :
         {&och, &kontr, &tr, &mpAd, &mpB, &minvod, &bvod, &gd, &ad, &reg, &ykr, &podxod, &sx, &look, &ychton, &ychtr})
        r->flush();
    // Comes after the flush because its subquery looks for road decks in I_MP_AD. Run earlier, it
    // would not find those still waiting in the batch and would move defects off bridges that do
    // have a road deck.
    moveDefectsOntoTheirTrees(c);
}
