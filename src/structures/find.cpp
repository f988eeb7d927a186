/*
 * Turns the client's search packet into one SELECT over the current structures and returns the ids
 * it yields. The build step decodes the packet and collects statement lines together with the
 * parameters they refer to; findSql only joins the lines into text, while FindCard binds the
 * parameters and runs the query. Values come from the packet's first row alone. The query and the
 * column list of I_ZUVO stay in the finder between calls.
 */
#include "structures/find.h"

#include "core/data/client_dataset.h"
#include "core/data/db_helpers.h"
#include "core/data/schema_names.h"
#include "core/data/table_data_session.h"
#include "platform/db/field.h"
#include "platform/db/fieldtype.h"
#include "platform/db/query.h"
#include "structures/texts.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// QueryFind's fixed part: the current versions of structures with their kind, railway,
// distance and place; conditions follow it as lines of their own.
const QString kFindSelect = QStringLiteral(
    "SELECT DISTINCT ZUVO.N_ZUVO, S_ZUVO.N_ZUVO AS ZUVO, ZUVO.KM, ZUVO.PKT, ZUVO.M, DOR.NAME, PRED.NAME, "
    "COALESCE((SELECT S.NAME FROM IC00.H_STAN S WHERE S.STAN_ID=ZUVO.PCHM AND S.DATE_ND <= :CURR_DATE AND "
    "S.DATE_KD > :CURR_DATE AND S.COR_TIP <> 'D'), COALESCE((SELECT UPO.NAME FROM IPI0.UP_OTHER UPO WHERE "
    "UPO.DOR_KOD = ZUVO.DOR_KOD AND UPO.UP_ID = ZUVO.SPCSTANP_KOD), UP.NAME)) AS NAME, ZUVO.I_ZUVO, ZUVO.PCHM AS "
    "STAN_ID FROM IPI0.S_ZUVO S_ZUVO, IC00.DOR DOR, IC01.PH_PRED PRED, IPI0.I_ZUVO ZUVO LEFT OUTER JOIN "
    "IPI0.I_PUT_ZUVO PUT ON (ZUVO.I_ZUVO=PUT.I_ZUVO AND PUT.DATE_ND <= :CURR_DATE AND PUT.DATE_KD > :CURR_DATE) "
    "LEFT OUTER JOIN ICP0.H_UP UP ON (ZUVO.UP_ID=UP.UP_ID AND ZUVO.PRED_ID=UP.PRED_ID AND ZUVO.DOR_KOD=UP.DOR_KOD "
    "AND UP.DATE_ND <= :CURR_DATE AND UP.DATE_KD > :CURR_DATE) WHERE ZUVO.C_ZUVO=S_ZUVO.C_ZUVO AND "
    "ZUVO.DOR_KOD=DOR.DOR_KOD AND ZUVO.PRED_ID=PRED.PRED_ID AND PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > "
    "  :CURR_DATE AND PRED.DOR_KOD=DOR.DOR_KOD AND (ZUVO.DATE_ND <= :CURR_DATE AND ZUVO.DATE_KD > :CURR_DATE)");

// Positions are fixed: the switches start right after the conditions, and the second count must
// match the length of the list in FindKindGroups, which is indexed by switch.
constexpr int kConditionFields = 8;
constexpr int kGroupFields = 8;

bool isTextField(FieldType t)
{
    return isStringFieldType(t) || isMemoFieldType(t);
}

}  // namespace

// Each parameter here must have its placeholder in one of the lines, so the two are always added
// as a pair.
struct StructureFinder::Built {
    QStringList lines;
    SqlParams params;
};

const QStringList& FindKindGroups()
{
    // Groups overlap, and one switch set to FALSE is enough to drop a kind: kind 10 is in the
    // first and the fifth group, so either leaves it out. The order is that of the packet's
    // fields.
    static const QStringList groups = {"(10, 20, 30, 40, 50, 55, 80, 85, 90, 100)",
                                       "(60)",
                                       "(110, 120, 130, 140, 150, 160)",
                                       "(165, 170, 180, 182, 184, 190, 210, 230, 240, 250, 260, 270, 280)",
                                       "(10, 110)",
                                       "(20, 150)",
                                       "(40, 140)",
                                       "(30, 120, 130)"};
    return groups;
}

StructureFinder::StructureFinder(TableDataSession& s) : s_(s), queryFind_(s.newQuery(QStringLiteral("QueryFind")))
{
}

// Defaulted here, where Query is a complete type, because unique_ptr needs that to delete it.
StructureFinder::~StructureFinder() = default;

StructureFinder::Built StructureFinder::build(const Variant& findParams)
{
    if (!findParams.isArray())
        throw EFindError(textOf(StructText::FindBadPacket));
    TClientDataSet findData;
    try {
        findData.loadFromBytes(findParams.toBytes());
    } catch (const Exception&) {
        // An undecodable packet gives the same error as a value that is no array.
        throw EFindError(textOf(StructText::FindBadPacket));
    }
    findData.first();
    // Read on the first search and then kept, so a column added to the table later is unknown to
    // this finder.
    if (zuvoColumns_.isEmpty())
        zuvoColumns_ = TableColumns(s_.database(), QStringLiteral("IPI0"), QStringLiteral("I_ZUVO"));

    Built b;
    // The fixed part ends inside its WHERE clause, so every later line starts with AND. Its join
    // to the track links can repeat a structure, and DISTINCT folds the repeats because no PUT
    // column is selected.
    b.lines << kFindSelect;
    // A packet without rows still has its field names checked, but adds no conditions and so finds
    // all current structures.
    const bool hasRow = !findData.eof();
    const int conditions = std::min(kConditionFields, findData.fieldCount());
    for (int i = 0; i < conditions; ++i) {
        const Field& f = findData.field(i);
        const QString name = f.fieldName().trimmed().toUpper();
        const bool special = name == QLatin1String("STAN_ID") || name == QLatin1String("UP_ID") ||
                             name == QLatin1String("K_MESTO") || name == QLatin1String("N_MESTO");
        // Every condition field is checked, also one left null: a packet that names
        // something else is refused as a whole.
        if (!special && (!IsSqlIdentifier(name) || !zuvoColumns_.contains(name)))
            throw EFindError(textOf(StructText::FindFieldUnknown).arg(f.fieldName()));
        if (!hasRow || f.isNull())
            continue;
        // Named by field position, so two conditions never share a parameter; with only fields 0
        // and 3 filled the names are P0 and P3.
        const QString p = QStringLiteral("P") + QString::number(i);
        const Variant value = f.value();
        if (name == QLatin1String("K_MESTO")) {
            // Kilometre 12, picket 3, metre 45 gives 12345; the bound itself is included, as it is
            // for N_MESTO.
            b.lines << QStringLiteral(" AND (ZUVO.KM*1000+ZUVO.PKT*100+ZUVO.M)<=:") + p;
            b.params.emplace_back(p, Variant(value.toDouble()));
        } else if (name == QLatin1String("N_MESTO")) {
            b.lines << QStringLiteral(" AND (ZUVO.KM*1000+ZUVO.PKT*100+ZUVO.M)>=:") + p;
            b.params.emplace_back(p, Variant(value.toDouble()));
        } else if (name == QLatin1String("STAN_ID")) {
            b.lines << QStringLiteral(" AND PUT.STAN_ID=:") + p;
            b.params.emplace_back(p, Variant(value.toInt()));
        } else if (name == QLatin1String("UP_ID")) {
            // A negative unit is a station park.
            const int up = value.toInt();
            // 7 searches UP_ID = 7, and -7 searches SPCSTANP_KOD = 7.
            b.lines << (up > 0 ? QStringLiteral(" AND ZUVO.UP_ID=:") : QStringLiteral(" AND ZUVO.SPCSTANP_KOD=:")) + p;
            b.params.emplace_back(p, Variant(std::abs(up)));
        } else if (isTextField(f.dataType())) {
            b.lines << QStringLiteral(" AND ZUVO.") + name + QStringLiteral("=:") + p;
            b.params.emplace_back(p, Variant(value.toString()));
        } else {
            b.lines << QStringLiteral(" AND ZUVO.") + name + QStringLiteral("=:") + p;
            b.params.emplace_back(p, value);
        }
    }
    // A packet of 10 fields has 2 switches; one with 8 or fewer gives zero or a negative count,
    // and the loop does not run.
    const int groups = std::min(kGroupFields, findData.fieldCount() - kConditionFields);
    for (int g = 0; hasRow && g < groups; ++g) {
        const Field& f = findData.field(kConditionFields + g);
        // Null or any text other than FALSE, in whatever case, keeps the group.
        if (!f.isNull() && f.asString().trimmed().toUpper() == QLatin1String("FALSE"))
            b.lines << QStringLiteral(" AND ZUVO.C_ZUVO NOT IN ") + FindKindGroups().at(g);
    }
    return b;
}

QString StructureFinder::findSql(const Variant& findParams)
{
    // There is no shortcut for Empty here: it is not an array, so build raises EFindError where
    // FindCard would return Empty.
    return build(findParams).lines.join(QStringLiteral("\r\n"));
}

Variant StructureFinder::FindCard(const Variant& findParams)
{
    if (findParams.isEmpty())
        return Variant();
    Built b = build(findParams);
    // A fresh query: the parameters of the last search keep the types of its values.
    queryFind_->close();
    queryFind_ = s_.newQuery(QStringLiteral("QueryFind"));
    Query& q = *queryFind_;
    q.setSql(b.lines);
    BindParams(q, b.params);
    q.open();
    // The ids are gathered first because the array's size is known only once the rows are read.
    std::vector<int> ids;
    for (; !q.eof(); q.next())
        ids.push_back(q.fieldByName(QStringLiteral("I_ZUVO")).value().toInt());
    q.close();
    // Bounds start at 1, hence the shift in the loop; with nothing found the result is an array
    // without elements, not Empty.
    Variant result = Variant::createArray(varInteger, {{1, int(ids.size())}});
    for (size_t i = 0; i < ids.size(); ++i)
        result.set(int(i) + 1, Variant(ids[i]));
    return result;
}

void StructureFinder::CloseFind()
{
    // FindCard closes the query itself after reading, so this matters when an error cut the
    // reading short.
    queryFind_->close();
}
