/*
 * Divides long bridges into numbered parts, and stores and reads the I_BL rows that hold them.
 * GetBigBridgeData and AutoSplit share one listing of the selected bridges; when splitting, the
 * listing also sends each bridge through divide, which reads the elements, lets DivideBridge work
 * out the parts in memory and replaces the current rows in one transaction. SetSplitData changes a
 * single element instead, and GetBridgeParts gives the division editor its lists and sortable
 * texts. The queries treat DATE_ND as inclusive and DATE_KD as exclusive, so elements and parts
 * are picked for the same date.
 */
#include "structures/big_bridges.h"

#include "core/data/provider.h"
#include "platform/clock.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "structures/selections.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace {

// The current part of an element of the given kind (its current I_BL rows of the
// version; MAX so that an element listed twice by mistake still gives one row).
QString partOf(int kind, const char* alias)
{
    // A scalar subquery tied to the outer row through the alias, so it must stand in a select
    // whose table has I_ZUVO, H_I_ZUVO and N_DET. MAX over no rows gives null, which is how an
    // element without a part shows up.
    return QStringLiteral(
               "(SELECT MAX(B.N_CH) FROM IPI0.I_BL B WHERE B.I_ZUVO = %1.I_ZUVO AND B.H_I_ZUVO = %1.H_I_ZUVO "
               "AND B.C_DET = %2 AND B.N_DET = %1.N_DET AND B.DATE_ND <= :CURR_DATE AND B.DATE_KD > :CURR_DATE)")
        .arg(QString::fromLatin1(alias))
        .arg(kind);
}

// The period is half open: a row ending on the current date no longer counts, while one starting
// on it does. Two rows that meet at a date are therefore not both current on it.
QString current(const char* alias)
{
    return QStringLiteral("%1.I_ZUVO = :I_ZUVO AND %1.H_I_ZUVO = :H_I_ZUVO AND %1.DATE_ND <= :CURR_DATE "
                          "AND %1.DATE_KD > :CURR_DATE")
        .arg(QString::fromLatin1(alias));
}

// The three element lists of the division editor, each ordered by number.
QString spansSql()
{
    // Both pieces go in through one arg call, which fills the places in a single pass. The length
    // has to stay the second column, because GetBridgeParts reads it by position.
    return QStringLiteral("SELECT P.N_DET, P.DLINA_P, %1 AS N_CH FROM IPI0.I_PS P WHERE %2 ORDER BY P.N_DET")
        .arg(partOf(kBridgeSpan, "P"), current("P"));
}

QString approachesSql()
{
    return QStringLiteral("SELECT A.N_DET, A.L_PODXOD, %1 AS N_CH FROM IPI0.I_PODXOD A WHERE %2 ORDER BY A.N_DET")
        .arg(partOf(kBridgeApproach, "A"), current("A"));
}

// The pier type's name: the entry of the pier types' dictionary (class 1445) current
// at the date.
QString piersSql()
{
    return QStringLiteral(
               "SELECT O.N_DET, (SELECT MIN(D.OBJECT_NAME) FROM IC00.H_DIC_OBJECTS D WHERE D.CLASS_ID = 1445 "
               "AND D.OBJECT_KOD = O.C_TIP_OP AND D.DATE_ND <= :CURR_DATE AND D.DATE_KD > :CURR_DATE) "
               "AS N_KONST, %1 AS N_CH FROM IPI0.I_OP O WHERE %2 ORDER BY O.N_DET")
        .arg(partOf(kBridgePier, "O"), current("O"));
}

// All elements with their lengths and dates, as the division reads them.
QString elementsSql()
{
    // The three selects must keep the same column order, since a union matches columns by position
    // and takes their names from the first select. Piers have no length, so a literal 0 fills that
    // column. ORDER BY 1, 2 means kind, then number: spans (20), piers (30), approaches (70).
    return QStringLiteral("SELECT %1 AS C_DET, P.N_DET, P.DLINA_P AS DLINA, %2 AS N_CH, P.DATE_ND, P.DATE_KD "
                          "FROM IPI0.I_PS P WHERE %3 "
                          "UNION ALL SELECT %4, O.N_DET, 0, %5, O.DATE_ND, O.DATE_KD FROM IPI0.I_OP O WHERE %6 "
                          "UNION ALL SELECT %7, A.N_DET, A.L_PODXOD, %8, A.DATE_ND, A.DATE_KD "
                          "FROM IPI0.I_PODXOD A WHERE %9 ORDER BY 1, 2")
        .arg(QString::number(kBridgeSpan), partOf(kBridgeSpan, "P"), current("P"), QString::number(kBridgePier),
             partOf(kBridgePier, "O"), current("O"), QString::number(kBridgeApproach), partOf(kBridgeApproach, "A"),
             current("A"));
}

// The selected versions whose current general-data row is over 100 m long.
const QString kBigBridgesSql = QStringLiteral(
    "SELECT Z.I_ZUVO, Z.N_ZUVO, (SELECT MIN(S.N_ZUVO) FROM IPI0.S_ZUVO S WHERE S.C_ZUVO = Z.C_ZUVO "
    "AND S.DATE_ND <= :CURR_DATE AND S.DATE_KD > :CURR_DATE) AS N_ZUVO_1, Z.KM, Z.PKT, Z.M, Z.PUT, G.DLINA_P, "
    "Z.H_I_ZUVO FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO Z, IPI0.I_GDP G "
    "WHERE Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND G.I_ZUVO = Z.I_ZUVO AND G.H_I_ZUVO = Z.H_I_ZUVO "
    "AND G.DATE_ND <= :CURR_DATE AND G.DATE_KD > :CURR_DATE AND G.DLINA_P > 100 "
    "ORDER BY Z.KM, Z.PKT, Z.M, Z.I_ZUVO");

// Shared by the count and the update in SetSplitData, so that the rows counted are the very rows
// changed.
const QString kCurrentRowsWhere = QStringLiteral(
    "I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO AND C_DET = :C_DET AND N_DET = :N_DET AND DATE_ND <= :CURR_DATE "
    "AND DATE_KD > :CURR_DATE");

// A version key as the database takes it: the bytes of a byte array.
Variant keyOf(const Variant& versionKey)
{
    return versionKey.isArray() ? Variant::fromBytes(versionKey.toBytes()) : versionKey;
}

// Three digits with leading zeros; a larger number as its first three.
QString threeDigits(int v)
{
    // The fixed width lets the part texts sort as plain strings: "002" comes before "010", while
    // "2" would come after "10".
    return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')).left(3);
}

}  // namespace

std::vector<int> DivideBridge(const std::vector<BridgeElement>& elements)
{
    // Runs parallel to elements: parts[i] belongs to elements[i]. Example: approach 1 of 20 m and
    // spans of 60, 50 and 95 m. The length grows from 20 to 80 and then 130, all in part 1; 130
    // has reached the 100 m limit, so the third span opens part 2, and approach 2 joins it there.
    std::vector<int> parts(elements.size(), 0);
    auto find = [&elements](int kind, int number) -> int {
        for (size_t i = 0; i < elements.size(); ++i)
            if (elements[i].kind == kind && elements[i].number == number)
                return int(i);
        return -1;
    };
    int part = 1;
    double length = 0;
    // Kept apart from the length because pier 0 occupies part 1 without adding any metres. With
    // pier 0 present, a first span of 250 m opens part 2; with neither pier 0 nor approach 1 it
    // stays in part 1.
    bool partEmpty = true;
    if (const int a = find(kBridgeApproach, 1); a >= 0) {
        parts[size_t(a)] = 1;
        length = elements[size_t(a)].length;
        partEmpty = false;
    }
    if (const int p = find(kBridgePier, 0); p >= 0) {
        parts[size_t(p)] = 1;
        partEmpty = false;
    }
    std::vector<size_t> spans;
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].kind == kBridgeSpan)
            spans.push_back(i);
    // Indices are sorted rather than elements, so the result keeps the caller's order. Spans with
    // equal numbers stay in the order given.
    std::stable_sort(spans.begin(), spans.end(),
                     [&elements](size_t a, size_t b) { return elements[a].number < elements[b].number; });
    std::map<int, int> spanPart;
    for (size_t i : spans) {
        const double l = elements[i].length;
        // Either limit closes the part. At 90 m a span of 120 m would make 210, so it starts the
        // next part with its own 120 m as the new length; at 95 m a span of 100 m makes 195 and
        // still joins.
        if (!partEmpty && (length >= kBridgePartFull || length + l >= kBridgePartLimit)) {
            ++part;
            length = l;
        } else {
            length += l;
        }
        partEmpty = false;
        parts[i] = part;
        // With two spans of the same number emplace keeps the first one's part, and the pier of
        // that number follows it.
        spanPart.emplace(elements[i].number, part);
    }
    // Piers wait until the spans are placed, because they take their part from spanPart. Pier 0 is
    // skipped: it has no span to follow and was put in part 1 above.
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].kind != kBridgePier || elements[i].number == 0)
            continue;
        if (auto it = spanPart.find(elements[i].number); it != spanPart.end())
            parts[i] = it->second;
    }
    // By now part holds the number of the last part, or 1 when there are no spans. The length of
    // approach 2 is not counted against the limits.
    if (const int a = find(kBridgeApproach, 2); a >= 0)
        parts[size_t(a)] = part;
    return parts;
}

QString BridgePartText(const Variant& part, int number, int kind, const Variant& length)
{
    // An element without a part gets "000" and so sorts ahead of the divided ones.
    const int p = part.isNull() || part.isEmpty() ? 0 : part.toInt();
    QString text = threeDigits(p) + threeDigits(number) + threeDigits(kind);
    const bool numeric = length.isNumeric();
    // Up to 15 significant digits without padding zeros, so 12.5 gives "12.5". QString::number
    // ignores the user's locale, which keeps the separator a point.
    text += numeric ? QString::number(length.toDouble(), 'g', 15) : QStringLiteral("0");
    return text;
}

bool BridgeIsDivided(const std::vector<BridgeElement>& elements)
{
    // all_of is true for an empty list, so the emptiness test is what keeps a bridge without
    // elements from counting as divided.
    return !elements.empty() &&
           std::all_of(elements.begin(), elements.end(), [](const BridgeElement& e) { return e.part >= 1; });
}

TBigBridgeDataModule::TBigBridgeDataModule(const DocumentContext& context) : TDocDataModule(context)
{
    if (CurrentDate == 0)
        CurrentDate = Clock::today();
}

Variant TBigBridgeDataModule::GetBigBridgeData(const Variant& selection)
{
    return bigBridgesPacket(selection, false);
}

Variant TBigBridgeDataModule::AutoSplit(const Variant& selection)
{
    return bigBridgesPacket(selection, true);
}

Variant TBigBridgeDataModule::bigBridgesPacket(const Variant& selection, bool split)
{
    // The call's own selection, of the module's user at its date.
    TemporarySelection chosen(Context());
    chosen.fill(selection);
    QStringList sql{kBigBridgesSql};
    chosen.prepare(sql);
    Query q(Database());
    q.setName(QStringLiteral("QueryBIG"));
    q.setEnableBCD(false);
    HookQuery(q);
    q.setSql(sql);
    q.open();
    // The loop leaves the query past its last row; closing and opening it again puts it back at
    // the first row before the packet is made.
    if (split) {
        for (; !q.eof(); q.next())
            divide(q.fieldByName(QStringLiteral("I_ZUVO")).asInteger(),
                   q.fieldByName(QStringLiteral("H_I_ZUVO")).value());
        q.close();
        q.open();
    }
    const QByteArray packet = dataSetToPacket(q, true);
    q.close();
    return Variant::fromBytes(packet);
}

std::vector<BridgeElement> TBigBridgeDataModule::Elements(int32_t zuvoId, const Variant& versionKey)
{
    Query q(Database());
    q.setName(QStringLiteral("QueryBL_SUM"));
    q.setEnableBCD(false);
    HookQuery(q);
    q.setSql(elementsSql());
    q.paramByName(QStringLiteral("I_ZUVO")).setValue(Variant(zuvoId));
    q.paramByName(QStringLiteral("H_I_ZUVO")).setValue(keyOf(versionKey));
    q.open();
    std::vector<BridgeElement> out;
    for (; !q.eof(); q.next()) {
        BridgeElement e;
        e.kind = q.fieldByName(QStringLiteral("C_DET")).asInteger();
        e.number = q.fieldByName(QStringLiteral("N_DET")).asInteger();
        e.length = q.fieldByName(QStringLiteral("DLINA")).asFloat();
        // Null when the element has no current I_BL row. BridgeIsDivided relies on that reading as
        // a part below 1.
        e.part = q.fieldByName(QStringLiteral("N_CH")).asInteger();
        e.from = q.fieldByName(QStringLiteral("DATE_ND")).asDateTime();
        e.to = q.fieldByName(QStringLiteral("DATE_KD")).asDateTime();
        out.push_back(e);
    }
    q.close();
    return out;
}

bool TBigBridgeDataModule::divide(int32_t zuvoId, const Variant& versionKey)
{
    // The bridge's old division and its new one go together or not at all.
    Transaction tx(Database());
    std::vector<BridgeElement> elements = Elements(zuvoId, versionKey);
    // Leaving here skips the commit, and nothing has been written yet. A partly divided bridge
    // goes on and loses its current rows, including parts set through SetSplitData.
    if (elements.empty() || BridgeIsDivided(elements))
        return false;
    // Must come before the largest N is read below, so numbers freed at the top are used again: if
    // rows 5 to 12 are current and go, the new ones start at 5.
    DeleteDivision(zuvoId, versionKey);
    const std::vector<int> parts = DivideBridge(elements);
    // Numbered above every row of the structure, past ones and other versions' too:
    // the numbers are the rows' keys.
    int n = SelectValue(QStringLiteral("SELECT COALESCE(MAX(N), 0) FROM IPI0.I_BL WHERE I_ZUVO = :I_ZUVO"),
                        {{"I_ZUVO", zuvoId}})
                .toInt();
    const Variant key = keyOf(versionKey);
    for (size_t i = 0; i < elements.size(); ++i) {
        // Elements left at 0 get no row, so the bridge does not count as divided on the next run.
        if (parts[i] == 0)
            continue;
        const BridgeElement& e = elements[i];
        // The row takes over the element's own period, unlike SetSplitData, whose new rows start
        // at the current date. ++n makes the first number one above the largest stored.
        Execute(
            QStringLiteral("INSERT INTO IPI0.I_BL (I_ZUVO, H_I_ZUVO, N, N_CH, C_DET, N_DET, DLINA, DATE_ND, DATE_KD) "
                           "VALUES (:I_ZUVO, :H_I_ZUVO, :N, :N_CH, :C_DET, :N_DET, :DLINA, :DATE_ND, :DATE_KD)"),
            {{"I_ZUVO", zuvoId},
             {"H_I_ZUVO", key},
             {"N", ++n},
             {"N_CH", parts[i]},
             {"C_DET", e.kind},
             {"N_DET", e.number},
             {"DLINA", e.length},
             {"DATE_ND", Variant::fromDate(e.from)},
             {"DATE_KD", Variant::fromDate(e.to)}});
    }
    tx.commit();
    return true;
}

int TBigBridgeDataModule::DeleteDivision(int32_t zuvoId, const Variant& versionKey)
{
    return Execute(QStringLiteral("DELETE FROM IPI0.I_BL WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO "
                                  "AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE"),
                   {{"I_ZUVO", zuvoId}, {"H_I_ZUVO", keyOf(versionKey)}});
}

void TBigBridgeDataModule::SetSplitData(int32_t zuvoId, const Variant& versionKey, int kind, int number, int part,
                                        double length)
{
    // The list grows along with the statements: the count needs the four key values, both writes
    // also need N_CH, and DLINA is added just for the insert.
    SqlParams params{{"I_ZUVO", zuvoId}, {"H_I_ZUVO", keyOf(versionKey)}, {"C_DET", kind}, {"N_DET", number}};
    Transaction tx(Database());
    const int rows =
        SelectValue(QStringLiteral("SELECT COUNT(*) FROM IPI0.I_BL WHERE ") + kCurrentRowsWhere, params).toInt();
    params.emplace_back("N_CH", part);
    if (rows > 0) {
        // The stored length stays.
        Execute(QStringLiteral("UPDATE IPI0.I_BL SET N_CH = :N_CH WHERE ") + kCurrentRowsWhere, params);
    } else {
        params.emplace_back("DLINA", length);
        // The subquery gives 13 when the structure's largest N is 12. Without any rows MAX is null
        // and COALESCE makes the first number 1.
        Execute(
            QStringLiteral("INSERT INTO IPI0.I_BL (I_ZUVO, H_I_ZUVO, N, N_DET, C_DET, DLINA, N_CH, DATE_ND, DATE_KD) "
                           "VALUES (:I_ZUVO, :H_I_ZUVO, (SELECT COALESCE(MAX(N)+1, 1) FROM IPI0.I_BL WHERE "
                           "I_ZUVO=:I_ZUVO), :N_DET, :C_DET, :DLINA, :N_CH, :CURR_DATE, '31.12.9999')"),
            params);
    }
    tx.commit();
}

Variant TBigBridgeDataModule::GetBridgeParts(int32_t zuvoId, const Variant& versionKey)
{
    struct List {
        const char* name;
        QString sql;
        int kind;
    };
    // The order here fixes the places in the result: spans 1, approaches 2, piers 3. The caller
    // tells the packets apart by index, so a new list cannot simply be put in between.
    const List lists[] = {{"QueryPS", spansSql(), kBridgeSpan},
                          {"QueryPODXOD", approachesSql(), kBridgeApproach},
                          {"QueryOP", piersSql(), kBridgePier}};
    Variant result = Variant::createArray(varVariant, {{1, 4}});
    QStringList texts;
    int index = 1;
    for (const List& list : lists) {
        Query q(Database());
        q.setName(QString::fromLatin1(list.name));
        q.setEnableBCD(false);
        HookQuery(q);
        q.setSql(list.sql);
        q.paramByName(QStringLiteral("I_ZUVO")).setValue(Variant(zuvoId));
        q.paramByName(QStringLiteral("H_I_ZUVO")).setValue(keyOf(versionKey));
        q.open();
        for (; !q.eof(); q.next())
            texts << BridgePartText(q.fieldByName(QStringLiteral("N_CH")).value(),
                                    q.fieldByName(QStringLiteral("N_DET")).asInteger(), list.kind,
                                    // Piers give their type's name here: no length.
                                    list.kind == kBridgePier ? Variant() : q.field(1).value());
        result.set(index++, Variant::fromBytes(dataSetToPacket(q, true)));
        q.close();
    }
    // With nine leading digits, text order is the order of part, then number, then kind: in part
    // 1, "001001020..." (span 1) comes before "001001030..." (pier 1).
    texts.sort();
    // Without elements the bounds become 0 to -1, which stands for an empty list.
    Variant partList = Variant::createArray(varVariant, {{0, int(texts.size()) - 1}});
    for (int i = 0; i < int(texts.size()); ++i)
        partList.set(i, Variant(texts[i]));
    result.set(4, partList);
    return result;
}
