/*
 * Fills the structure books and the inspection book with fixed demo content: inspections, defects,
 * works, notes and watercourse events on a few chosen structures. The structures are found by
 * querying the database, so their own rows must be stored beforehand. Each choice accepts only a
 * structure without book rows, and rows are written at once, so a structure filled by one step is
 * passed over by the next. One writer serves all the books and carries the running inspection and
 * work numbers from one to the next.
 */
#include "core/schema/demo_books.h"

#include "core/schema/demo_batch.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/variant.h"

#include <QStringList>

#include <map>
#include <vector>

namespace demo_books {

Variant day(int y, int m, int d)
{
    return Variant::fromDate(EncodeDate(y, m, d));
}

Variant text(const char* s)
{
    return Variant(QString::fromUtf8(s));
}

// An element code of the catalogue: its digits followed by zeros up to 15 digits.
Variant element(qint64 digits)
{
    // The limit is the smallest number of 15 digits, so 10101 becomes 101010000000000. The
    // argument must be positive, as zero would never reach the limit.
    while (digits < 100000000000000ll)
        digits *= 10;
    // A double holds whole numbers of 15 digits exactly, so the code loses nothing here.
    return Variant(double(digits));
}

// The integer a query gives (0 for none or null).
qint64 scalarOf(Connection& c, const QString& sql, const std::vector<Variant>& values = {})
{
    Query q(c);
    q.setSql(sql);
    // The values are bound by position to the names :P0, :P1 and so on, which the statement has to
    // use.
    for (size_t i = 0; i < values.size(); ++i)
        q.paramByName(QStringLiteral("P%1").arg(i)).setValue(values[i]);
    q.open();
    // Only the first field of the first row is read. It passes through a double, which is exact
    // for whole numbers up to 2 to the power of 53.
    return q.eof() || q.field(0).isNull() ? 0 : qint64(q.field(0).value().toDouble());
}

// Stores one row with its own statement. Columns and values are matched by position and their
// counts are not compared here, so both lists have to be changed together. The row is in the table
// as soon as the call returns, which Writer::note and pick rely on when they query afterwards.
void insert(Connection& c, const char* table, const QStringList& columns, const std::vector<Variant>& row)
{
    c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(QString::fromLatin1(table), columns.join(QStringLiteral(", ")),
                       QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
              row);
}

// No row of a book or of the inspection book: its content is the one written here.
const char* const kClean =
    "NOT EXISTS (SELECT 1 FROM IPI0.I_DEF X WHERE X.I_ZUVO = Z.I_ZUVO) AND NOT EXISTS (SELECT 1 FROM "
    "IPI0.I_INSPECTED X WHERE X.I_ZUVO = Z.I_ZUVO) AND NOT EXISTS (SELECT 1 FROM IPI0.I_ZUVO_QEL X WHERE "
    "X.I_ZUVO = Z.I_ZUVO) AND NOT EXISTS (SELECT 1 FROM IPI0.I_RVWORK X WHERE X.I_ZUVO = Z.I_ZUVO) AND NOT "
    "EXISTS (SELECT 1 FROM IPI0.I_FILE X WHERE X.I_ZUVO = Z.I_ZUVO) AND NOT EXISTS (SELECT 1 FROM IPI0.I_WATER X "
    "WHERE X.I_ZUVO = Z.I_ZUVO)";

// The live structure with a current row of Table and no rows of the books, the last of
// the railways after the first (of the first when they have none); nullptr when none.
const DemoStructureVersion* pick(Connection& c, const DemoDataContext& context, const char* table, const char* extra)
{
    // The CASE sorts structures of the railway with the smallest DOR_KOD last, and within each
    // group the highest id comes first; scalarOf then takes the first row. The extra condition is
    // appended directly after kClean, so it has to bring its own leading AND.
    const int id = int(scalarOf(
        c, QStringLiteral("SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE Z.DATE_KD > DATE('31.12.2099') AND EXISTS (SELECT "
                          "1 FROM %1 G WHERE G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = Z.H_I_ZUVO AND G.DATE_KD > "
                          "DATE('31.12.2099')) AND %2%3 ORDER BY CASE WHEN Z.DOR_KOD = (SELECT MIN(Z2.DOR_KOD) FROM "
                          "IPI0.I_ZUVO Z2) THEN 1 ELSE 0 END, Z.I_ZUVO DESC")
               .arg(QString::fromLatin1(table), QString::fromLatin1(kClean), QString::fromUtf8(extra))));
    // The id counts only if the context holds it as a current version. The pointer returned points
    // into context.versions and is valid only as long as that list is unchanged.
    for (const DemoStructureVersion& v : context.versions)
        if (v.current && v.id == id)
            return &v;
    return nullptr;
}

// Writes the rows of the books for whichever structure it is given. It keeps the last inspection
// and work numbers in memory, so no other code may add inspections or works while a writer is in
// use, or the numbers would collide.
class Writer {
public:
    // Numbering goes on from the highest stored number: after 40 the first inspection gets 41. An
    // empty table gives 0, so numbering then starts at 1.
    explicit Writer(Connection& c)
        : c_(c),
          inspection_(int(scalarOf(c, QStringLiteral("SELECT MAX(I_INSPECTION) FROM IPI0.I_INSPECTIONS")))),
          work_(int(scalarOf(c, QStringLiteral("SELECT MAX(I_RVWORK) FROM IPI0.I_RVWORK"))))
    {
    }

    // An inspection of the structure's distance on one day.
    void inspect(const DemoStructureVersion& v, const Variant& on, const char* comment)
    {
        insert(c_, "IPI0.I_INSPECTIONS", {"I_INSPECTION", "PRED_ID", "DATE_START", "DATE_END", "ACOMMENT", "I_GROUP"},
               {Variant(++inspection_), Variant(v.predId), on, on, text(comment), Variant(1)});
        // The number was raised by the insert above, so this row refers to the inspection just
        // stored.
        std::vector<Variant> row{Variant(inspection_), Variant(v.id), Variant::fromBytes(v.key), on};
        // The sixteen score columns from KS_2003 to QM_1991 are all stored as zero, not null. The
        // loop count has to follow the column list below.
        for (int p = 0; p < 16; ++p)
            row.push_back(Variant(0.0));
        insert(c_, "IPI0.I_INSPECTED",
               {"I_INSPECTION", "I_ZUVO", "H_I_ZUVO", "INSP_DATE", "KS_2003", "KM_2003", "QS_2003",
                "QM_2003",      "KBS",    "KBM",      "KDS",       "KDM",     "KGS",     "KGM",
                "KRS",          "KRM",    "KS_1991",  "KM_1991",   "QS_1991", "QM_1991"},
               row);
    }

    // The caller numbers the defects. Starting at 1 cannot clash, because the structures chosen
    // had no defect rows. Leaving out the repair date stores null, which marks the defect as open.
    void defect(const DemoStructureVersion& v, int n, const Variant& code, int cDef, const char* place,
                const Variant& found, const Variant& repaired = Variant::null())
    {
        insert(
            c_, "IPI0.I_DEF",
            {"I_ZUVO", "H_I_ZUVO", "I_DEF", "KAT", "KAT_1991", "MESTO", "D_OBNAR", "D_REM", "PRZ", "C_ELEM", "C_DEF"},
            {Variant(v.id), Variant::fromBytes(v.key), Variant(n), Variant(2), Variant(2), text(place), found, repaired,
             text("B"), code, Variant(cDef)});
    }

    // A work of the works catalogue, planned and (unless `done` is null) done.
    void work(const DemoStructureVersion& v, int code, const Variant& elem, int number, const Variant& planned,
              const Variant& done, double volume, const char* place, const char* note)
    {
        // Work numbers run on across all structures instead of starting anew for each one. A null
        // place or note pointer becomes a database null, not an empty text.
        insert(c_, "IPI0.I_RVWORK",
               {"I_ZUVO", "H_I_ZUVO", "I_RVWORK", "C_RWORK", "C_ELEM", "N_EL", "D_PL", "D_VP", "VAL", "EL_LOCATION",
                "PRIM", "DATE_ND", "DATE_KD"},
               {Variant(v.id), Variant::fromBytes(v.key), Variant(++work_), Variant(code), elem, Variant(number),
                planned, done, Variant(volume), place ? text(place) : Variant::null(),
                note ? text(note) : Variant::null(), day(1990, 1, 1), day(9999, 12, 31)});
    }

    // A note of an inspecting person (a document of kind 30 in part 5), filed on a day.
    void note(const DemoStructureVersion& v, const Variant& filed, const QString& note)
    {
        // Notes are numbered per structure from what is stored: with none yet the maximum counts
        // as 0 and the first note gets 1. Each note must therefore be in the table before the next
        // is numbered.
        const int n =
            int(scalarOf(c_, QStringLiteral("SELECT MAX(N) FROM IPI0.I_FILE WHERE I_ZUVO = :P0"), {Variant(v.id)})) + 1;
        // The text is stored as UTF-8 bytes. The day of filing is kept only as the start date of
        // the row.
        insert(c_, "IPI0.I_FILE",
               {"I_ZUVO", "H_I_ZUVO", "N", "C_PART", "DOC_DESC", "C_DOC_KIND", "DOCUMENT", "DATE_ND", "DATE_KD"},
               {Variant(v.id), Variant::fromBytes(v.key), Variant(n), Variant(5), text("Запись инспектирующего лица"),
                Variant(30), Variant::fromBytes(note.toUtf8()), filed, day(9999, 12, 31)});
    }

    // The day of the event is also the start date of the row. The measure cannot be left out: a
    // zero is stored as zero, not as null.
    void water(const DemoStructureVersion& v, int n, int event, const Variant& on, double par, const char* note)
    {
        insert(c_, "IPI0.I_WATER", {"I_ZUVO", "H_I_ZUVO", "N", "C_EVENT", "DT", "PAR", "PRIM", "DATE_ND", "DATE_KD"},
               {Variant(v.id), Variant::fromBytes(v.key), Variant(n), Variant(event), on, Variant(par),
                note ? text(note) : Variant::null(), on, day(9999, 12, 31)});
    }

private:
    Connection& c_;
    int inspection_;
    int work_;
};

// The works groups of the books: painting (20) and repair works (2) of the catalogue.
void addWorkGroups(Connection& c)
{
    const std::pair<int, int> groups[] = {{20, 1151}, {20, 2193}, {2, 310},  {2, 320},
                                          {2, 2500},  {2, 4100},  {2, 5100}, {2, 5200}};
    // A work missing from the catalogue is skipped, so the groups may hold fewer works than the
    // list above.
    for (const auto& [group, work] : groups)
        if (scalarOf(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.S_WORKS WHERE I_WORK = :P0"), {Variant(work)}))
            insert(c, "IPI0.S_WORKGR", {"I_WORKGROUP", "I_WORK"}, {Variant(group), Variant(work)});
    // The partial painting takes a primer and an enamel.
    for (const double material : {101000000001.0, 101000000002.0})
        if (scalarOf(c, QStringLiteral("SELECT COUNT(*) FROM IPI0.S_SKMTR WHERE I_MATERIAL = :P0"),
                     {Variant(material)}))
            insert(c, "IPI0.S_WVOLUME", {"I_WORK", "I_MATERIAL", "QUANTITY", "QUANT_COST", "C_RAZ"},
                   {Variant(2193), Variant(material), Variant(0.14), Variant(17.5), Variant(40)});
}

// Writes the fullest of the books. It needs a structure with a span and an identified track, which
// the condition passed to pick ensures, and it uses the connection directly for the three tables
// the writer does not cover.
void addBridgeBook(Connection& c, Writer& w, const DemoStructureVersion& b)
{
    const Variant d1 = day(2024, 5, 14);
    const Variant d2 = day(2025, 4, 22);
    w.inspect(b, d1, "Весенний осмотр моста 2024");
    w.inspect(b, d2, "Весенний осмотр моста 2025");
    // The deck (blank 3): an open defect and one repaired between the inspections; the
    // spans (blank 4): a crack found at the second. The elements are those of the second
    // level, which every bridge's tree has.
    w.defect(b, 1, element(10101), 3700, "рельсовые стыки у опоры 1", d1);
    // Found on 14 May 2024 and repaired on 10 September 2024, it is open at the first inspection
    // and gone by the second on 22 April 2025.
    w.defect(b, 2, element(10101), 285, "брусья 12-15", d1, day(2024, 9, 10));
    w.defect(b, 3, element(10103), 205, "пролет 1, балка 2", d2);
    // Painting (group 20) and repair works (group 2; one still planned).
    w.work(b, 2193, element(10103), 1, day(2024, 6, 3), day(2024, 6, 21), 1.8, "перила и смотровые ходы", nullptr);
    // The code 1010301 keeps the first five digits of the span code 10103 used above, so after
    // padding 101030100000000 shares its prefix with 101030000000000.
    w.work(b, 310, element(1010301), 1, day(2024, 8, 5), day(2024, 8, 16), 2.5, "балка 2", "по предписанию ПЧ");
    w.work(b, 320, element(1010301), 2, day(2024, 9, 2), day(2024, 9, 27), 14, nullptr, "выполнено");
    w.work(b, 310, element(1010301), 3, day(2025, 7, 1), Variant::null(), 1.5, "балка 3", nullptr);
    // A replaced deck plank, guard beam and bridge beam on span 1 over the main track.
    const Variant track(int(
        scalarOf(c, QStringLiteral("SELECT MIN(PUTGL_ID) FROM IPI0.I_PUT_ZUVO WHERE I_ZUVO = :P0 AND H_I_ZUVO = :P1"),
                 {Variant(b.id), Variant::fromBytes(b.key)})));
    const Variant id(b.id);
    const Variant key = Variant::fromBytes(b.key);
    // The far end date marks the rows as current: pick, for one, takes a row as live when its
    // DATE_KD is later than 31.12.2099.
    const Variant live = day(9999, 12, 31);
    // C_DET 20 is the code the demo spans have in I_DETAILS. The two tables that follow have no
    // such column and name the span by N_DET alone. In all three rows the start date falls in the
    // year given as YEAR_REPLACED.
    insert(c, "IPI0.I_NASTIL",
           {"I_ZUVO", "H_I_ZUVO", "C_DET", "N_DET", "N", "C_TIP_NAST", "C_MAT_N", "S", "C_MAT", "C_MAT_PROP",
            "N_SECTION", "ID_PUT", "N_NASTIL", "YEAR_REPLACED", "DATE_ND", "DATE_KD"},
           {id, key, Variant(20), Variant(1), Variant(90), Variant(1), Variant(10), Variant(18.5), Variant(30),
            Variant(10), text("5 x 20"), track, Variant(1), Variant(2023), day(2023, 5, 15), live});
    insert(c, "IPI0.I_OXR",
           {"I_ZUVO", "H_I_ZUVO", "N_DET", "ID_PUT", "N", "C_TIP_OXR", "L_OXR", "N_OXR", "N_SECTION", "C_MAT_OXR",
            "C_MAT_PROP", "YEAR_REPLACED", "DATE_ND", "DATE_KD"},
           {id, key, Variant(1), track, Variant(90), Variant(30), Variant(24.5), Variant(1), text("15 x 20"),
            Variant(10), Variant(10), Variant(2022), day(2022, 7, 1), live});
    insert(c, "IPI0.I_BEAM",
           {"I_ZUVO", "H_I_ZUVO", "N_DET", "ID_PUT", "N", "G_B1", "D_B1", "N_B1", "C_MAT_P", "C_T_B", "S_B1", "C_MAT",
            "C_PROP", "YEAR_REPLACED", "DATE_ND", "DATE_KD"},
           {id, key, Variant(1), track, Variant(90), Variant(2021), Variant(3.25), Variant(40), Variant(100),
            Variant(10), text("20 x 24"), Variant(10), Variant(20), Variant(2021), day(2021, 8, 1), live});
    // The watercourse: an ice run with its level, a flood without a measure.
    w.water(b, 1, 10, day(2024, 4, 10), 2.35, "без заторов");
    w.water(b, 2, 20, day(2024, 5, 2), 0, nullptr);
    // Notes of two days, the first of them long.
    w.note(b, day(2024, 5, 15),
           QStringLiteral("При осмотре мостового полотна выявлены гниль мостовых брусьев и коррозия рельсовых "
                          "стыков у опоры 1. Брусья 12-15 подлежат замене до 01.10.2024, стыки очистить и "
                          "окрасить; на пролетном строении 1 продолжить наблюдение за трещинами балки 2 с "
                          "установкой маяков. Ответственный: мостовой мастер участка, контроль инженером по "
                          "искусственным сооружениям дистанции пути."));
    // It shares its day with the note before, so only the number N, here 2 after 1, tells their
    // order.
    w.note(b, day(2024, 5, 15), QStringLiteral("Повторный осмотр назначить на весну 2025 года."));
    w.note(b, day(2025, 4, 23), QStringLiteral("Брусья заменены, маяки на балке 2 без изменений."));
}

// Writes a book around a single inspection, through the writer alone, as it has no rows in other
// tables.
void addTunnelBook(Writer& w, const DemoStructureVersion& t)
{
    const Variant on = day(2025, 3, 18);
    w.inspect(t, on, "Осмотр тоннеля 2025");
    w.defect(t, 1, element(10602), 205, "портал, кольцо 3", on);
    // The repair on 30 March 2025 comes twelve days after the inspection of 18 March, so the
    // defect still counts as open on the day of the inspection.
    w.defect(t, 2, element(10601), 3700, "рельсы у портала", day(2024, 11, 5), day(2025, 3, 30));
    w.work(t, 320, element(10602), 3, day(2025, 5, 12), day(2025, 5, 20), 36, "свод у портала", "гидроизоляция свода");
    w.note(t, day(2025, 3, 19), QStringLiteral("Осмотр тоннеля выполнен, течи в своде у портала."));
}

void addSmallBook(Writer& w, const DemoStructureVersion& s)
{
    const Variant on = day(2025, 6, 10);
    w.inspect(s, on, "Осмотр трубы 2025");
    w.defect(s, 1, element(10301), 205, "звено 4", on);
    // Repaired on 1 July 2025, three weeks after the inspection of 10 June, so it too is open on
    // that day.
    w.defect(s, 2, element(10303), 505, "вход", day(2024, 6, 1), day(2025, 7, 1));
    w.work(s, 2193, element(10301), 1, day(2025, 6, 15), day(2025, 6, 25), 0.6, "оголовки", nullptr);
    w.work(s, 310, element(1030101), 4, day(2025, 6, 20), day(2025, 7, 1), 1.5, "звено 4", nullptr);
    w.note(s, day(2025, 6, 11), QStringLiteral("Труба в исправном состоянии, кроме звена 4."));
}

// The inspection book's cases on the section of a distance with the most structures
// without book rows (on the railways after the first): by kilometre, one inspected
// without defects, one not inspected with a defect, one whose defect was repaired on
// the day of the inspection, two with an earlier book whose defects were repaired since.
void addInspectionBook(Connection& c, Writer& w, const DemoDataContext& context, const std::vector<int>& taken)
{
    QStringList others;
    for (int id : taken)
        others << QString::number(id);
    // Both queries below share this condition, so the section is counted and read over the same
    // structures. Unlike pick, it never falls back to the railway with the smallest DOR_KOD:
    // without a fitting section elsewhere nothing is written. The list of ids must not be empty,
    // which the caller checks.
    const QString where =
        QStringLiteral("Z.DATE_KD > DATE('31.12.2099') AND Z.DOR_KOD > (SELECT MIN(Z2.DOR_KOD) FROM IPI0.I_ZUVO Z2) "
                       "AND Z.I_ZUVO NOT IN (%1) AND ")
            .arg(others.join(QStringLiteral(", "))) +
        QString::fromLatin1(kClean);
    Query q(c);
    // Sections of equal count are ordered by PRED_ID and then LOCATION, so the choice does not
    // depend on the order in which the database returns them.
    q.setSql(QStringLiteral("SELECT Z.PRED_ID, Z.LOCATION FROM IPI0.I_ZUVO Z WHERE ") + where +
             QStringLiteral(" GROUP BY Z.PRED_ID, Z.LOCATION HAVING COUNT(*) >= 5 ORDER BY COUNT(*) DESC, 1, 2"));
    q.open();
    if (q.eof())
        return;
    // Both values are copied out before the query is closed and reused for the second statement.
    const int pred = q.field(0).asInteger();
    const QString location = q.field(1).asString();
    q.close();
    q.setSql(QStringLiteral("SELECT Z.I_ZUVO FROM IPI0.I_ZUVO Z WHERE ") + where +
             QStringLiteral(" AND Z.PRED_ID = :P AND Z.LOCATION = :L ORDER BY Z.KM, Z.PKT, Z.M, Z.I_ZUVO"));
    q.paramByName(QStringLiteral("P")).setValue(Variant(pred));
    q.paramByName(QStringLiteral("L")).setValue(Variant(location));
    q.open();
    std::vector<int> ids;
    for (; !q.eof() && ids.size() < 5; q.next())
        ids.push_back(q.field(0).asInteger());
    q.close();
    std::vector<const DemoStructureVersion*> s;
    // The outer loop runs over the ids, which keeps the kilometre order of the query. The cases
    // below go by position in this list, so swapping the loops would hand them to other
    // structures.
    for (int id : ids)
        for (const DemoStructureVersion& v : context.versions)
            if (v.current && v.id == id)
                s.push_back(&v);
    // An id without a current version in the context leaves the list short. Nothing has been
    // written yet at this point, and the code below reads up to index 4.
    if (s.size() < 5)
        return;
    // The defects are put on the first level of the structure's own element tree; a kind without a
    // tree gets 103, padded to 103000000000000.
    auto root = [](const DemoStructureVersion& v) { return element(demo::treeRootOfKind(v.kind)); };
    const Variant on = day(2025, 6, 2);
    // Index 1 is left out on purpose: that structure has a defect but no inspection.
    for (size_t k : {size_t(0), size_t(2), size_t(3), size_t(4)})
        w.inspect(*s[k], on, "Осмотр перегона 2025");
    w.defect(*s[1], 1, root(*s[1]), 205, "оголовок", day(2024, 10, 1));
    // The repair date equals the inspection date, so this row shows whether a reader of the book
    // counts that day as before or after the repair.
    w.defect(*s[2], 1, root(*s[2]), 205, "оголовок", day(2024, 10, 1), on);
    for (size_t k : {size_t(3), size_t(4)}) {
        const DemoStructureVersion& v = *s[k];
        // The ids lie above the 32-bit range: index 3 gives 4294967296 + 2700 + 3 = 4294969999.
        // The cast comes before the shift because shifting a 32-bit int by 32 places is undefined.
        const qint64 doc = (qint64(1) << 32) + 2700 + qint64(k);
        insert(c, "IPI0.I_ZUVO_QEL", {"I_ZUVO", "H_I_ZUVO", "DOC_KIND", "DOC_DATE", "DOC_ID", "DOC_XML"},
               {Variant(v.id), Variant::fromBytes(v.key), Variant(27), day(2024, 1, 10), Variant((long long)doc),
                Variant(QStringLiteral("<?xml version=\"1.0\"?>\r\n<NS1:PU30Request xmlns:NS1=\"NS1\"><p3str50>%1"
                                       "</p3str50></NS1:PU30Request>")
                            .arg(location))});
        // Found on 5 May 2023 and repaired on 1 March 2024, the defect was open on the earlier
        // document's day, 10 January 2024, and is closed by the inspection of 2 June 2025.
        w.defect(v, 1, root(v), 255, "оголовок", day(2023, 5, 5), day(2024, 3, 1));
    }
}

}  // namespace demo_books

// Runs the steps in a fixed order: each pick has to come after the book before it is stored, since
// those rows are what excludes a structure already used. A book whose structure is not found is
// left out and the others are still written.
void AddDemoBookRows(Connection& c, const DemoDataContext& context)
{
    demo_books::addWorkGroups(c);
    demo_books::Writer w(c);
    std::vector<int> taken;
    // The bridge must have a current span and a track with an id, because its book places replaced
    // parts on span 1 and on the lowest PUTGL_ID; without one scalarOf would give track 0.
    if (const DemoStructureVersion* b = demo_books::pick(
            c, context, "IPI0.I_GDP",
            " AND EXISTS (SELECT 1 FROM IPI0.I_PS P WHERE P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO AND "
            "P.DATE_KD > DATE('31.12.2099')) AND EXISTS (SELECT 1 FROM IPI0.I_PUT_ZUVO P WHERE P.I_ZUVO = Z.I_ZUVO "
            "AND P.H_I_ZUVO = Z.H_I_ZUVO AND P.PUTGL_ID IS NOT NULL)")) {
        demo_books::addBridgeBook(c, w, *b);
        taken.push_back(b->id);
    }
    if (const DemoStructureVersion* t = demo_books::pick(c, context, "IPI0.I_TONEL", "")) {
        demo_books::addTunnelBook(w, *t);
        taken.push_back(t->id);
    }
    if (const DemoStructureVersion* s = demo_books::pick(c, context, "IPI0.I_TRUBA", "")) {
        demo_books::addSmallBook(w, *s);
        taken.push_back(s->id);
    }
    // With no structure taken the NOT IN list would be empty, which PostgreSQL rejects as a syntax
    // error.
    if (!taken.empty())
        demo_books::addInspectionBook(c, w, context, taken);
}
