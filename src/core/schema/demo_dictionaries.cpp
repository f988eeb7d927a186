/*
 * Completes the dictionaries that the demo's structure data refers to, adding only codes the
 * database does not hold yet. InsertDemoDictionaryNames makes three passes over constant lists:
 * dictionaries with a table of their own, classes that share one table, and the root elements of
 * the defect trees. In each pass codesOf reads the codes present, and the missing ones are
 * collected in a batch and flushed. Names already stored are left as they are, and a second run on
 * the same connection finds nothing to add.
 */
#include "core/schema/demo_dictionaries.h"

#include "core/schema/demo_batch.h"

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QSet>
#include <QStringList>

namespace {

// The text is UTF-8, so it has to be converted with QString::fromUtf8; a Latin-1 conversion would
// garble the Cyrillic.
struct Name {
    int code;
    const char* name;
};

// Dictionaries of the form IPI0.S_<X> (C_<X>, N_<X>, DATE_ND, DATE_KD).
struct TableDictionary {
    const char* suffix;  // X
    // Only a view of an array that lives as long as the constant table holding it; a copy of the
    // list does not copy the names.
    std::initializer_list<Name> names;
};
// The suffix gives both the table and its columns: "DEF" stands for IPI0.S_DEF with C_DEF and
// N_DEF. Codes within one list must differ, because they are compared with the database but not
// with each other.
const TableDictionary kTables[] = {
    {"DEF",
     {{160, "Неустойчивое положение пути на мосту"},
      {1055, "Трещины в главных балках"},
      {1130, "Деформации элементов главных балок"},
      {3305, "Размыв русла у опор"}}},
    {"KONST", {{1, "массивная"}, {10, "стоечная"}, {20, "свайная"}, {55, "из сварных рельсовых пакетов"}}},
    {"KONTR", {{10, "контруголки"}, {20, "контррельсы"}, {30, "контрбрусья"}}},
    {"SMOTR",
     {{10, "смотровые ходы"}, {20, "смотровые люльки"}, {30, "смотровые лестницы"}, {40, "смотровые тележки"}}},
    {"TIP_YP", {{1, "уравнительный прибор стрелочного типа"}, {2, "уравнительный прибор с гребенкой"}}},
    {"TYPOCH", {{10, "плоские"}, {20, "тангенциальные"}, {30, "секторные"}, {40, "катковые"}, {50, "резиновые"}}},
    {"SISTPS", {{170, "типа \"Пейне\""}, {190, "из сварных рельсовых пакетов"}}},
    {"TIP_MP", {{10, "на мостовых брусьях"}, {20, "на железобетонных плитах"}, {40, "на балласте"}}},
    {"TYPREG", {{10, "струенаправляющая дамба"}, {20, "траверс"}, {30, "шпора"}, {40, "берегоукрепление"}}},
    {"NAPREG", {{10, "с верховой стороны"}, {20, "с низовой стороны"}, {30, "с обеих сторон"}}},
    {"ZACH", {{1, "без обратного свода"}, {10, "с обратным сводом"}}},
    {"TYP", {{1, "круглое"}, {10, "прямоугольное"}, {20, "овоидальное"}, {30, "сводчатое"}}},
    {"YKR",
     {{10, "мощение камнем"},
      {20, "каменная наброска"},
      {30, "бетонные плиты"},
      {40, "железобетонные плиты"},
      {50, "габионы"},
      {60, "одерновка"},
      {70, "посев трав"},
      {80, "фашинная кладка"},
      {90, "тюфяки"},
      {100, "георешетка"},
      {110, "асфальтобетон"}}},
    {"TYP_OG_N", {{1, "портальный"}, {2, "раструбный"}, {3, "коридорный"}}},
    {"TIP_OXR", {{10, "охранный уголок"}, {30, "охранный брус"}}},
};

// Classes of IC00.H_DIC_OBJECTS.
struct ClassDictionary {
    int classId;
    std::initializer_list<Name> names;
};
// A code has a meaning only within its class: 10 is wood in class 1423 and riveted joints in class
// 1427. Each class should appear once here, since its stored codes are read while rows of earlier
// classes may still wait in the batch.
const ClassDictionary kClasses[] = {
    // Purposes of tracks beyond the station tracks' (the kinds of track of the statements).
    {33,
     {{5, "станционный"},
      {14, "деповской"},
      {16, "подъездной путь предприятия"},
      {17, "подъездной путь порта"},
      {20, "технологический"}}},
    // Materials.
    {1420,
     {{1, "не определен"},
      {40, "преднапряженный железобетон"},
      {70, "бутобетон"},
      {80, "бетонные блоки"},
      {90, "кирпич"},
      {100, "клееная древесина"},
      {110, "балласт"},
      {120, "гофрированный металл"},
      {130, "чугун"},
      {160, "сборный железобетон"},
      {170, "сталежелезобетон"}}},
    // Materials of a deck's flooring and of bridge decking (the laying statements count
    // 10 as wood, 20 and 40 as reinforced concrete, 30 as steel).
    {1423,
     {{1, "не определен"}, {10, "дерево"}, {20, "железобетон"}, {30, "металл"}, {40, "преднапряженный железобетон"}}},
    // Load-bearing structures of spans.
    {1429, {{50, "плиты"}, {140, "железобетонные балки с откидными консолями"}}},
    // Design loads.
    {1436, {{40, "Н7"}, {80, "Н7 с изменениями 1943 г."}, {100, "нормы 1896 г."}, {120, "нормы 1907 г."}}},
    // Design norms.
    {1437,
     {{60, "Нормы 1947 г."},
      {90, "Нормы 1925 г."},
      {100, "Нормы 1931 г."},
      {120, "Нормы 1907 г."},
      {130, "Нормы 1896 г."},
      {140, "Нормы 1884 г."},
      {150, "Нормы до 1884 г."}}},
    // Joints of steel spans.
    {1427, {{10, "клепаные"}, {30, "сварные"}, {50, "сварно-клепаные"}, {60, "сварные на высокопрочных болтах"}}},
    // Types of piers: the abutments at a structure's ends, the intermediate piers between.
    {1445, {{10, "промежуточная опора"}, {20, "обсыпной устой"}, {30, "необсыпной устой"}}},
    // Linings of tunnels.
    {1448, {{1, "без обделки"}, {10, "бетонная монолитная"}, {20, "железобетонная сборная"}}},
    // Events of watercourse observations.
    {1416, {{10, "ледоход"}, {20, "паводок"}, {30, "размыв русла"}}},
    // Properties of the timber and metal of decks, guard beams and bridge beams.
    {1434, {{10, "антисептированный"}, {20, "неантисептированный"}, {30, "оцинкованный"}}},
    // Kinds of beams of a deck (10 bridge beams, 20 wall-plate beams).
    {1440, {{10, "мостовой"}, {20, "мауэрлатный"}}},
};

// The roots of the element trees: the element a structure's own defects lie on.
const Name kTreeRoots[] = {
    {101, "Железнодорожный (автодорожный) переход"},
    {103, "Водопропускная труба"},
    {105, "Пешеходный мост"},
    {106, "Железнодорожный тоннель"},
    {107, "Путепровод тоннельного типа"},
    {108, "Пешеходный тоннель"},
    {111, "Мост-труба"},
    {112, "Лоток, коллектор, дюкер, сифон"},
    {113, "Подпорная стенка"},
    {114, "Фильтрующая насыпь"},
    {115, "Галереи, селеспуски, акведуки"},
};

// Collects the first column of the query's rows as a set, so that each name costs one lookup
// instead of one query. Values pass through double because element codes such as 101000000000000
// do not fit in 32 bits; whole numbers up to 2^53 stay exact.
QSet<qint64> codesOf(Connection& c, const QString& sql)
{
    QSet<qint64> codes;
    Query q(c);
    q.setSql(sql);
    q.open();
    for (; !q.eof(); q.next())
        codes.insert(qint64(q.field(0).value().toDouble()));
    return codes;
}

}  // namespace

// Needs the dictionary tables to exist. The number of queries depends on the lists, not on the
// names: one per table, one per class, one for the highest id and one for the elements.
void InsertDemoDictionaryNames(Connection& c)
{
    // All new rows share this period, which starts in 1990 and has no real end, so they cover any
    // structure version dated within it.
    const Variant from = Variant::fromDate(EncodeDate(1990, 1, 1));
    const Variant to = Variant::fromDate(EncodeDate(9999, 12, 31));
    for (const TableDictionary& d : kTables) {
        const QString suffix = QString::fromLatin1(d.suffix);
        const QString table = QStringLiteral("IPI0.S_") + suffix;
        // For "DEF" this reads SELECT C_DEF FROM IPI0.S_DEF. The suffix goes into the SQL as plain
        // text, so it must be a valid part of a name.
        const QSet<qint64> have = codesOf(c, QStringLiteral("SELECT C_%1 FROM %2").arg(suffix, table));
        demo::BatchInsert rows(c, table, {"C_" + suffix, "N_" + suffix, "DATE_ND", "DATE_KD"});
        for (const Name& n : d.names)
            if (!have.contains(n.code))
                rows.add({Variant(n.code), Variant(QString::fromUtf8(n.name)), from, to});
        // The batch belongs to this table alone and ends with the loop step, so it is flushed
        // here.
        rows.flush();
    }

    // The highest id in use, read before any row is added; with 500 stored, the first new object
    // gets 501. One counter serves all classes because they share the table.
    int id = int(codesOf(c, QStringLiteral("SELECT MAX(OBJECT_ID) FROM IC00.H_DIC_OBJECTS")).values().value(0));
    demo::BatchInsert objects(
        c, QStringLiteral("IC00.H_DIC_OBJECTS"),
        {"OBJECT_ID", "CLASS_ID", "OBJECT_KOD", "OBJECT_NAME", "OBJECT_SNAME", "COR_TIP", "DATE_ND", "DATE_KD"});
    for (const ClassDictionary& d : kClasses) {
        // The codes are read per class, as the same code in another class must not hide a missing
        // name.
        const QSet<qint64> have =
            codesOf(c, QStringLiteral("SELECT OBJECT_KOD FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = %1").arg(d.classId));
        for (const Name& n : d.names) {
            // Skipped before the id is raised, so names already present leave no gaps in the new
            // ids.
            if (have.contains(n.code))
                continue;
            const QString name = QString::fromUtf8(n.name);
            // The short name is the first 20 characters, cut after the conversion so that a
            // Cyrillic letter counts as one: "подъездной путь предприятия" becomes "подъездной
            // путь пред".
            objects.add({Variant(++id), Variant(d.classId), Variant(n.code), Variant(name), Variant(name.left(20)),
                         Variant("I"), from, to});
        }
    }
    objects.flush();

    // Must be 64 bits wide, so that the product with an int code is too: 115 gives
    // 115000000000000. The defects that demo_defects.cpp adds use the same factor for their
    // element, and the two must stay equal for those defects to lie on these roots.
    const qint64 unit = 1000000000000ll;  // a tree's code times this is its root element's
    const QSet<qint64> elements = codesOf(c, QStringLiteral("SELECT C_ELEM FROM IPI0.S_ELEM"));
    demo::BatchInsert roots(c, QStringLiteral("IPI0.S_ELEM"), {"C_ELEM", "N_ELEM", "DATE_ND", "DATE_KD"});
    // The check and the new row use the same product, so a root already stored is recognised by
    // its full element code, not by the short tree code.
    for (const Name& root : kTreeRoots)
        if (!elements.contains(root.code * unit))
            roots.add({Variant(double(root.code * unit)), Variant(QString::fromUtf8(root.name)), from, to});
    roots.flush();
}
