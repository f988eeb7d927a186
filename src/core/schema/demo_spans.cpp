/*
 * Fills the catalogues of span types and gives other demo code the type code that suits a span.
 * InsertDemoSpanCatalogues writes the dictionary, classifier and project rows, then the concrete
 * and metal types whose columns carry codes from them. DemoSpanType picks the closest length from
 * the same two tables and formats it with the same functions, so the code it returns matches a
 * KOD_PS value in the catalogues. The constant tables are the single source for both.
 */
#include "core/schema/demo_spans.h"

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/variant.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace {

Variant day(int y, int m, int d)
{
    return Variant::fromDate(EncodeDate(y, m, d));
}

// The literals hold Cyrillic, so they are decoded explicitly as UTF-8.
Variant text(const char* s)
{
    return Variant(QString::fromUtf8(s));
}

// Placeholders are positional: values must match columns in number and order. Table and column
// names go straight into the SQL text.
void insertRow(Connection& c, const QString& table, const QStringList& columns, const std::vector<Variant>& values)
{
    c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QStringLiteral(", ")),
                       QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
              values);
}

// The dictionary entries of the catalogues take object ids of their own, far above
// those of the rest of the data set.
constexpr int kFirstObjectId = 20001;

struct DicEntry {
    int classId;
    int code;
    const char* name;
    int fromYear;
    int toYear;  // 0: still valid
};

// Design norms, loads, constructions, drainage, bearing structures, metals, joints,
// ride positions and the yes/no class of the walkways. The norm of 1962 has two
// periods under one code (renamed in 1975): the catalogues list a span once per period.
const DicEntry kDictionary[] = {
    {1437, 1, "Технические условия 1907 г.", 1907, 0},
    {1437, 2, "Технические условия 1931 г.", 1931, 0},
    {1437, 3, "Нормы 1947 г.", 1947, 0},
    {1437, 4, "СН 200-62", 1962, 1975},
    {1437, 4, "СН 200-62 с изменениями 1975 г.", 1975, 0},
    {1437, 5, "СНиП 2.05.03-84", 1984, 0},
    {1436, 1, "Н7", 1931, 0},
    {1436, 2, "Н8", 1947, 0},
    {1436, 3, "С14", 1962, 0},
    {1436, 4, "С8", 1907, 0},
    {1450, 1, "плитное", 1900, 0},
    {1450, 2, "ребристое", 1900, 0},
    {1450, 3, "коробчатое", 1900, 0},
    {1452, 1, "через водоотводные трубки", 1900, 0},
    {1452, 2, "по лоткам", 1900, 0},
    {1429, 1, "балки со сплошной стенкой", 1900, 0},
    {1429, 2, "сквозные фермы", 1900, 0},
    {1426, 1, "Ст3мост", 1900, 0},
    {1426, 2, "15ХСНД", 1900, 0},
    {1426, 3, "10ХСНД", 1900, 0},
    {1427, 1, "заклепки", 1900, 0},
    {1427, 2, "сварка", 1900, 0},
    {1427, 3, "высокопрочные болты", 1900, 0},
    {1432, 1, "езда поверху", 1900, 0},
    {1432, 2, "езда понизу", 1900, 0},
    {-1, 1, "да", 1900, 0},
    {-1, 2, "нет", 1900, 0},
};

// column is the bare name; the insert adds C_ for the code and N_ for the name, so S_TR gets C_TR
// and N_TR.
struct Classifier {
    const char* table;
    const char* column;
    int code;
    const char* name;
};

const Classifier kClassifiers[] = {
    {"S_U_EZD", "U_EZD", 1, "на балласте"},
    {"S_U_EZD", "U_EZD", 2, "на мостовых брусьях"},
    {"S_U_EZD", "U_EZD", 3, "на безбалластных плитах"},
    {"S_SISTPS", "SISTPS", 1, "разрезная"},
    {"S_SISTPS", "SISTPS", 2, "неразрезная"},
    {"S_SISTPS", "SISTPS", 3, "консольная"},
    {"S_POKPS", "POKPS", 1, "оклеечная гидроизоляция"},
    {"S_POKPS", "POKPS", 2, "обмазочная гидроизоляция"},
    {"S_TR", "TR", 1, "со сплошной стенкой"},
    {"S_TR", "TR", 2, "сквозные фермы с треугольной решеткой"},
};

struct Project {
    int code;
    const char* name;
    int number;
    const char* author;
    int year;
};

// The first field is what the span rows store in C_TYPPRO: 1 and 2 for concrete, 3 and 4 for
// metal.
const Project kProjects[] = {
    {1, "Пролетные строения из обычного железобетона", 56, "Ленгипротрансмост", 1956},
    {2, "Пролетные строения из предварительно напряженного железобетона", 384, "Гипротрансмост", 1962},
    {3, "Металлические пролетные строения со сплошной стенкой", 739, "Проектстальконструкция", 1967},
    {4, "Металлические пролетные строения со сквозными фермами", 690, "Проектстальконструкция", 1978},
};

// Reinforced-concrete types: full length; the rest follows from it.
const double kConcreteLengths[] = {6.0, 9.3, 11.5, 13.5, 16.5, 18.7, 23.6, 27.6, 34.2};
// Metal types: design span, panels, through truss (ride below) or plate girder.
struct MetalType {
    // Full length is not stored here; it is derived as the span plus 1.1 for a truss or 0.8 for a
    // girder.
    double span;
    int panels;
    bool truss;
};
const MetalType kMetalTypes[] = {
    {18.2, 0, false}, {23.0, 0, false}, {27.0, 0, false}, {33.6, 0, false},
    {44.0, 8, true},  {55.0, 10, true}, {66.0, 8, true},  {88.0, 11, true},
};

// One fixed decimal keeps the code stable as a key: 6.0 gives ЖБ-6.0, not ЖБ-6. Two lengths that
// differ only in the second decimal would share a code.
QString concreteCode(double length)
{
    return QStringLiteral("ЖБ-%1").arg(length, 0, 'f', 1);
}

QString metalCode(double span)
{
    return QStringLiteral("М-%1").arg(span, 0, 'f', 1);
}

}  // namespace

// Steel is compared with the design span, concrete with the full length. Out-of-range lengths get
// the first or last type.
QString DemoSpanType(bool steel, double length)
{
    // The strict comparison keeps the earlier, shorter type on a tie: steel 60.5 is 5.5 from both
    // 55 and 66 and gives М-55.0. Concrete 20 is nearer to 18.7 than to 23.6 and gives ЖБ-18.7.
    auto nearest = [length](double a, double b) { return std::fabs(a - length) < std::fabs(b - length); };
    if (steel) {
        double best = kMetalTypes[0].span;
        for (const MetalType& t : kMetalTypes)
            if (nearest(t.span, best))
                best = t.span;
        return metalCode(best);
    }
    double best = kConcreteLengths[0];
    for (double l : kConcreteLengths)
        if (nearest(l, best))
            best = l;
    return concreteCode(best);
}

void InsertDemoSpanCatalogues(Connection& c)
{
    int objectId = kFirstObjectId;
    // An entry with toYear 0 is left open by the end date 9999-12-31; the same date marks the open
    // rows of the other catalogues.
    for (const DicEntry& e : kDictionary)
        insertRow(
            c, QStringLiteral("IC00.H_DIC_OBJECTS"),
            {"OBJECT_ID", "CLASS_ID", "OBJECT_KOD", "OBJECT_NAME", "OBJECT_SNAME", "COR_TIP", "DATE_ND", "DATE_KD"},
            {Variant(objectId++), Variant(e.classId), Variant(e.code), text(e.name), text(e.name), Variant("I"),
             day(e.fromYear, 1, 1), e.toYear ? day(e.toYear, 1, 1) : day(9999, 12, 31)});
    for (const Classifier& k : kClassifiers) {
        const QString column = QString::fromLatin1(k.column);
        insertRow(c, QStringLiteral("IPI0.") + QString::fromLatin1(k.table),
                  {QStringLiteral("C_") + column, QStringLiteral("N_") + column, "DATE_ND", "DATE_KD"},
                  {Variant(k.code), text(k.name), day(1900, 1, 1), day(9999, 12, 31)});
    }
    for (const Project& p : kProjects)
        insertRow(c, QStringLiteral("IPI0.S_TYPPRO"),
                  {"C_TYPPRO", "N_TYPPRO", "I_TYPPRO", "AVTOR", "G_TYPPRO", "DATE_ND", "DATE_KD"},
                  {Variant(p.code), text(p.name), Variant(p.number), text(p.author), Variant(p.year), day(1900, 1, 1),
                   day(9999, 12, 31)});

    // Reinforced-concrete spans: norms and projects by length (the long ones are
    // prestressed, of the 1962 norm); one type without a length, which the list leaves
    // out.
    int n = 0;
    for (double l : kConcreteLengths) {
        const bool prestressed = l > 20;
        // Sizes are derived from the length and rounded for storage. For 23.6 the height is 0.6 +
        // 1.416, stored as 2.02, the design span 23.0, V_GB 44.8 and VES 113.3.
        const double height = std::round((0.6 + l * 0.06) * 100) / 100;
        insertRow(c, QStringLiteral("IPI0.KGPS"),
                  {"KOD_PS", "L_P", "L_R", "C_MAT", "C_TYPPRO", "C_R_RN", "C_R_NAGR", "C_TYPKO", "C_TYPVO", "C_U_EZD",
                   "C_SISTPS", "C_NESK", "C_POKPS", "H_B", "B_B", "V_GB", "VES", "PRIM"},
                  {Variant(concreteCode(l)), Variant(l), Variant(l - 0.6), Variant(30), Variant(prestressed ? 2 : 1),
                   Variant(prestressed ? 4 : 3), Variant(prestressed ? 3 : 2), Variant(l < 10 ? 1 : 2),
                   Variant(1 + n % 2), Variant(1), Variant(1), Variant(1), Variant(1 + n % 2), Variant(height),
                   Variant(1.8), Variant(std::round(l * 1.9 * 10) / 10), Variant(std::round(l * 4.8 * 10) / 10),
                   Variant::null()});
        ++n;
    }
    // Its code is not built from kConcreteLengths, so DemoSpanType never returns it. Columns not
    // named here are left to the table's defaults.
    insertRow(c, QStringLiteral("IPI0.KGPS"), {"KOD_PS", "L_P", "C_MAT", "C_TYPPRO", "C_R_RN", "PRIM"},
              {Variant(QStringLiteral("ЖБ-РЕЗЕРВ")), Variant(0.0), Variant(30), Variant(1), Variant(3),
               text("тип не применяется")});

    // Metal spans: plate girders ride on top, through trusses below.
    int kod = 1;
    for (const MetalType& t : kMetalTypes) {
        const QString code = metalCode(t.span);
        // The design span is shorter than the whole structure: a girder of 33.6 is 34.4 long, a
        // truss of 66 is 67.1.
        const double length = t.span + (t.truss ? 1.1 : 0.8);
        // The truss flag selects most columns. Panel length exists only for trusses, 66 / 8 =
        // 8.25; girders have 0 panels, so they get null instead of a division by zero. A girder's
        // height is a ninth of its span, 33.6 giving 3.73, while trusses share a fixed 8.5. The
        // values are positional, so a new column needs its value at the same place in the second
        // list.
        insertRow(c, QStringLiteral("IPI0.S_MPSPH"),
                  {"KOD",      "KOD_PS",    "LR",       "LP",       "NP",     "DPK",    "DPS",
                   "HO",       "HS",        "BF",       "BB",       "HB",     "HP",     "VES",
                   "C_TR",     "LSXEMA_PS", "H_STR_OP", "H_STR_PR", "PRIM",   "C_R_RN", "C_R_NAGR",
                   "C_TYPPRO", "C_U_EZD",   "C_MET",    "C_ZS",     "C_MS",   "C_RAZ",  "C_SISTPS",
                   "C_NESK",   "C_PCH",     "C_POES",   "DATE_ND",  "DATE_KD"},
                  {Variant(kod++),
                   Variant(code),
                   Variant(t.span),
                   Variant(length),
                   Variant(t.panels),
                   t.truss ? Variant(std::round(t.span / t.panels * 100) / 100) : Variant::null(),
                   t.truss ? Variant(std::round(t.span / t.panels * 100) / 100) : Variant::null(),
                   Variant(t.truss ? 8.5 : std::round(t.span / 9 * 100) / 100),
                   Variant(t.truss ? 1.1 : 0.0),
                   Variant(t.truss ? 5.8 : 2.0),
                   Variant(t.truss ? 5.8 : 2.2),
                   Variant(t.truss ? 1.2 : 0.0),
                   Variant(t.truss ? 0.9 : 0.0),
                   Variant(std::round(t.span * (t.truss ? 3.1 : 1.9) * 10) / 10),
                   Variant(t.truss ? 2 : 1),
                   Variant(QStringLiteral("1 x %1 м").arg(t.span, 0, 'f', 1)),
                   Variant(t.truss ? 1.7 : std::round((t.span / 9 + 0.5) * 100) / 100),
                   Variant(t.truss ? 1.3 : 0.0),
                   Variant::null(),
                   Variant(t.truss ? 5 : 4),
                   Variant(t.truss ? 3 : 2),
                   Variant(t.truss ? 4 : 3),
                   Variant(t.truss ? 2 : 1),
                   Variant(t.truss ? 2 : 1),
                   Variant(t.truss ? 2 : 1),
                   Variant(t.truss ? 3 : 1),
                   Variant(30),
                   Variant(1),
                   Variant(t.truss ? 2 : 1),
                   Variant(t.truss ? 1 : 0),  // C_PCH: 2 - the code of class -1 ("да" 1, "нет" 0)
                   Variant(t.truss ? 2 : 1),
                   day(1960, 1, 1),
                   day(9999, 12, 31)});
        // The same type goes into a second catalogue under the same code and full length, so the
        // two rows can be matched by KOD_PS. Only the name tells a truss from a girder here.
        insertRow(c, QStringLiteral("IPI0.KATPS"), {"KOD_PS", "N_KATPS", "C_MT_PS", "L_P", "PRIM"},
                  {Variant(code),
                   Variant((t.truss ? QStringLiteral("Сквозная ферма, пролет %1 м")
                                    : QStringLiteral("Сплошная стенка, пролет %1 м"))
                               .arg(t.span, 0, 'f', 1)),
                   Variant(10), Variant(length), Variant::null()});
    }
}
