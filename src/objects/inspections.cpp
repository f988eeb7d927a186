/*
 * Keeps inspections in memory and stores them: each is a period with a caption, an expert group
 * and a list of structures, and each structure carries a day and its assessment points. The
 * collection loads the ids of an enterprise and has every inspection read its own row first and
 * its structures after that; edits stay in the objects until Save. Beside its list the collection
 * fills an index on demand, from a structure and its version to the inspections that hold it, and
 * an inspection asks it through a weak owner pointer before it accepts a structure. The expert
 * groups must be loaded earlier, because Load looks its group up among them. List rows count from
 * 1, positions in the collection from 0.
 */
#include "objects/inspections.h"

#include "core/data/data_packet.h"
#include "core/data/preferences.h"
#include "core/data/queries.h"
#include "core/data/table_data_session.h"
#include "objects/experts.h"
#include "objects/object_sql.h"
#include "objects/texts.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/client_errors.h"
#include "platform/db/dberror.h"
#include "platform/db/field.h"
#include "platform/exception.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace object_sql;

namespace inspection_sql {

// The open limits of a period.
const TDateTime kOpenStart = 0;  // 30.12.1899
// The last day a period can have, the counterpart of kOpenStart. It is also what ZuvoDateMin gives
// for an empty list.
TDateTime inspectionOpenEnd()
{
    static const TDateTime end = EncodeDate(9999, 12, 31);
    return end;
}

// The position in this table is the kind of a point, so the order is binding: kInspectedSelect
// lists the same columns from its fifth on, and UpdateAssessmentInfo fills its values in this
// order. Kind 4, for example, is KBS here, field 4 + 4 = 8 of the select and by2003.Kbs among the
// values.
const char* const kPointColumns[kPointKindCount] = {"KS_2003", "KM_2003", "QS_2003", "QM_2003", "KBS", "KBM",
                                                    "KDS",     "KDM",     "KGS",     "KGM",     "KRS", "KRM",
                                                    "KS_1991", "KM_1991", "QS_1991", "QM_1991"};

// The structures of an inspection with their days and points (the record of
// AsDataset takes its first twenty columns from here).
const QString kInspectedSelect = QStringLiteral(
    "SELECT I.I_INSPECTION, I.I_ZUVO, I.H_I_ZUVO, I.INSP_DATE, ks_2003, km_2003, qs_2003, qm_2003, kbs, kbm, kds, "
    "kdm, kgs, kgm, krs, krm, ks_1991, km_1991, qs_1991, qm_1991  FROM IPI0.I_INSPECTED I WHERE I.I_INSPECTION = "
    ":I_INSPECTION");

// The structure view over the session's temporary table, ordered by the structure
// number padded with zeros to seven characters.
const QString kViewSelect = QStringLiteral(
    "SELECT INSP.I_ZUVO, INSP.H_I_ZUVO, I.N_ZUVO, S.N_ZUVO AS ZUVO, CASE WHEN I.PCHM IS NOT NULL THEN (SELECT "
    "ST.NAME FROM IC00.H_STAN ST WHERE ST.STAN_ID=I.PCHM AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE AND "
    "COR_TIP <> 'D') ELSE CASE WHEN I.SPCSTANP_KOD IS NOT NULL THEN (SELECT UO.NAME FROM IPI0.UP_OTHER UO WHERE "
    "UO.PRED_ID=I.PRED_ID AND UO.DOR_KOD=I.DOR_KOD AND UO.UP_ID=I.SPCSTANP_KOD) ELSE (SELECT UP.NAME FROM "
    "IC00.H_UP UP WHERE UP.UP_ID=I.UP_ID AND UP.DATE_ND <= :CURR_DATE AND UP.DATE_KD > :CURR_DATE AND UP.COR_TIP "
    "<> 'D') END END AS UP_NAME, I.KM, I.PKT, I.M, PREP.N_TYPPREP, I.T_PR, INSP.INSP_DATE, CAST(5.0 AS "
    "NUMERIC(6, 3)) AS K, CAST(5.0 AS NUMERIC(6, 3)) AS Ksod, CAST(5.0 AS NUMERIC(6, 3)) AS Kb, CAST(5.0 AS "
    "NUMERIC(6, 3)) AS Kbsod, CAST(5.0 AS NUMERIC(6, 3)) AS Kg, CAST(5.0 AS NUMERIC(6, 3)) AS Kgsod, CAST(5.0 AS "
    "NUMERIC(6, 3)) AS Kd, CAST(5.0 AS NUMERIC(6, 3)) AS Kdsod, CAST(5.0 AS NUMERIC(6, 3)) AS Kr, CAST(5.0 AS "
    "NUMERIC(6, 3)) AS Krsod, CAST(5 AS INTEGER) AS Q, CAST(5 AS INTEGER) AS Qsod, CAST(0 AS INTEGER) AS def3, "
    "CAST(0 AS INTEGER) AS def3sod, I.SPC_PUT_ID FROM SESSION.I_INSPECTED INSP, IPI0.S_ZUVO S, IPI0.I_ZUVO I LEFT "
    "OUTER JOIN IPI0.S_TYPPREP PREP ON (I.C_TYPPREP=PREP.C_TYPPREP) WHERE I.I_ZUVO=INSP.I_ZUVO AND "
    "I.H_I_ZUVO=INSP.H_I_ZUVO AND I.C_ZUVO=S.C_ZUVO AND INSP.I_INSPECTION=%1 ORDER BY SUBSTR(('0000000' || "
    "I.N_ZUVO), 7+LENGTH(I.N_ZUVO)-6, 7)");

struct ViewColumn {
    const char* caption;
    int width;
};
// Captions and widths go to the client by position, one for each column of kViewSelect in the
// order of its select list. A column added to or moved in the query needs the same change here.
const ViewColumn kViewColumns[26] = {
    {"Ид. номер", 8},
    {"Ид. номер (история)", 0},
    {"№", 6},
    {"Тип сооружения", 25},
    {"Местоположение|Участок", 28},
    {"Местоположение|Км", 5},
    {"Местоположение|пк", 2},
    {"Местоположение|м", 4},
    {"Препятствие|тип", 25},
    {"Препятствие|название", 20},
    {"Дата осмотра", 10},
    {"Техническое состояния|K", 4},
    {"Техническое состояния|Kсод", 6},
    {"Техническое состояния|Kб", 4},
    {"Техническое состояния|Kб,сод", 6},
    {"Техническое состояния|Kг", 4},
    {"Техническое состояния|Kг,сод", 6},
    {"Техническое состояния|Kд", 4},
    {"Техническое состояния|Kд,сод", 6},
    {"Техническое состояния|Kр", 4},
    {"Техническое состояния|Kр,сод", 6},
    {"Показатель качетсва|сост.", 0},
    {"Показатель качетсва|сод.", 0},
    {"Кол-во дефектов 3 кат.|сост", 0},
    {"Кол-во дефектов 3 кат.|сост", 0},
    {"Код специализации основного пути", 0},
};

// Only the first 13 bytes of a key count, so two longer keys that differ from the fourteenth byte
// on are the same version. A value that is not an array gives empty bytes, which makes all such
// values equal to each other.
QByteArray versionBytes(const Variant& v)
{
    return v.isArray() ? v.toBytes().left(13) : QByteArray();
}

// A key as it goes into a statement: the bytes of its version.
Variant versionParam(const Variant& v)
{
    return Variant::fromBytes(versionBytes(v));
}

// Has to run before a kind is used as an index into the points of a row, which are not checked
// again there. The valid kinds are 0 to kPointKindCount - 1.
void checkKind(int kind)
{
    if (kind < 0 || kind >= kPointKindCount)
        throw Exception(textOf(ObjectText::NoSuchPointKind).arg(kind));
}

// A NULL point is read as 0. After loading, the two can't be told apart, and the next Save writes
// 0 for both.
double toPoint(const Variant& v)
{
    return v.isClear() ? 0.0 : v.toDouble();
}

}  // namespace inspection_sql

using namespace inspection_sql;

// Offers the key comparison of the lists and the index to other code, so that all agree on the 13
// bytes. Two values that are not arrays compare equal.
bool VersionKeysEqual(const Variant& a, const Variant& b)
{
    return versionBytes(a) == versionBytes(b);
}

// ---- TInspection -----------------------------------------------------------------------

TInspection::TInspection(std::shared_ptr<InspectionHost> host, std::shared_ptr<TExpertGroups> groups,
                         std::weak_ptr<TInspections> owner)
    : host_(std::move(host)),
      groups_(std::move(groups)),
      owner_(std::move(owner)),
      caption_(textOf(ObjectText::NewInspectionCaption))
{
}

// An id without a row leaves the object exactly as it was, id_ included, so a fresh object still
// has id -1 afterwards. That is how a caller can tell that nothing was found.
void TInspection::Load(int id)
{
    TableDataSession& s = host_->data();
    const SqlParams idParam{{QStringLiteral("I_INSPECTION"), Variant(id)}};
    if (count(s, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_INSPECTIONS WHERE I_INSPECTION = :I_INSPECTION"),
              idParam) <= 0)
        return;
    id_ = id;
    // Only noted while the row is read; the group is looked up once the query is done.
    Variant groupId;
    eachRow(s, QStringLiteral("SELECT * FROM IPI0.I_INSPECTIONS WHERE I_INSPECTION = :I_INSPECTION "), idParam,
            [&](Query& q) {
                const Variant pred = q.fieldByName(QStringLiteral("PRED_ID")).value();
                // -1 stands for no enterprise, in the object as in the collection, where it
                // selects all of them.
                predId_ = pred.isClear() ? -1 : pred.toInt();
                const Variant start = q.fieldByName(QStringLiteral("DATE_START")).value();
                const Variant end = q.fieldByName(QStringLiteral("DATE_END")).value();
                dateStart_ = start.isClear() ? 0 : start.toDate();
                dateEnd_ = end.isClear() ? 0 : end.toDate();
                caption_ = q.fieldByName(QStringLiteral("ACOMMENT")).asString();
                groupId = q.fieldByName(QStringLiteral("I_GROUP")).value();
            });
    // The group is shared with the groups collection, not loaded again, so changes made to it
    // there are seen here at once. An id the collection does not hold assigns nothing.
    if (!groupId.isClear() && groups_) {
        const int at = groups_->FindExpertGroup2(groupId.toInt());
        if (at > -1)
            group_ = groups_->Groups(at);
    }
    modified_ = false;
    // Comes last because it depends on what was read above: the rows are selected by id_, and a
    // structure without a day takes dateStart_.
    loadRows();
}

void TInspection::loadRows()
{
    rows_.clear();
    listed_ = false;
    eachRow(host_->data(), kInspectedSelect, {{QStringLiteral("I_INSPECTION"), Variant(id_)}}, [this](Query& q) {
        Row r;
        r.iZuvo = q.field(1).asInteger();
        r.key = Variant::fromBytes(q.field(2).value().toBytes());
        const Variant day = q.field(3).value();
        r.date = day.isClear() ? dateStart_ : day.toDate();
        // The points follow the four leading columns: kind 0 is field 4 and kind 15 is field 19,
        // the last of the twenty.
        for (int p = 0; p < kPointKindCount; ++p)
            r.points[size_t(p)] = toPoint(q.field(4 + p).value());
        rows_.push_back(std::move(r));
    });
    // Without stored structures the inspection counts as having no list at all, so ZuvoArray
    // answers null and not an empty array.
    listed_ = !rows_.empty();
}

void TInspection::MakeNew(const QString& caption, const Variant& zuvoArray)
{
    caption_ = caption;
    if (zuvoArray.isArray())
        SetZuvoArray(zuvoArray);
    // Has to stay the last step, since SetZuvoArray has just set the flag for a list that was
    // passed in.
    modified_ = false;
}

void TInspection::set_pred_id(int v)
{
    if (predId_ != v) {
        predId_ = v;
        modified_ = true;
    }
}

// The start may not pass the earliest day of a structure. With structures seen on 10 and 20 May,
// 10 May is accepted and 11 May refused. A refusal leaves the old start and is reported through
// the host's last error, not by an exception. A structure just added has the start as its day, so
// from then on the start can only move back until that day is changed.
void TInspection::SetDateStart(TDateTime v)
{
    if (v < kOpenStart || v > ZuvoDateMin()) {
        host_->setLastError(textOf(ObjectText::InspectionDateOutsideStructures));
        return;
    }
    // Clears the message of an earlier refusal, so that what a client reads after this call
    // belongs to this call.
    host_->setLastError(QString());
    if (v != dateStart_) {
        dateStart_ = v;
        modified_ = true;
    }
}

// The mirror of SetDateStart: the end may not come before the latest day of a structure. With days
// on 10 and 20 May, 20 May is accepted and 19 May refused. The end is not compared with the start
// here; SaveInspectedStructures copes with an end that lies before it.
void TInspection::SetDateEnd(TDateTime v)
{
    if (v < ZuvoDateMax() || v > inspectionOpenEnd()) {
        host_->setLastError(textOf(ObjectText::InspectionDateOutsideStructures));
        return;
    }
    host_->setLastError(QString());
    if (v != dateEnd_) {
        dateEnd_ = v;
        modified_ = true;
    }
}

void TInspection::SetCaption(const QString& v)
{
    // Compared before the length is checked, so setting the present text again never throws and
    // never marks the inspection.
    if (v == caption_)
        return;
    if (v.size() > kCaptionLength)
        throw Exception(textOf(ObjectText::TextTooLong).arg(v).arg(kCaptionLength));
    caption_ = v;
    modified_ = true;
}

int TInspection::GroupIndex() const
{
    return group_ ? group_->Index() : -1;
}

// A position outside the groups, such as -1, takes the group away without an error. Apart from a
// call with the present group's own index, every call marks the inspection.
void TInspection::SetGroupIndex(int v)
{
    if (group_ && group_->Index() == v)
        return;
    if (groups_ && v >= 0 && v < groups_->CountGroups())
        group_ = groups_->Groups(v);
    else
        group_.reset();
    modified_ = true;
}

// Matches the object itself or another object of the same stored group. Ids are compared from 0 up
// only: unsaved groups all have id -1, and comparing those would drop a different new group. The
// modified flag is not touched.
void TInspection::ForgetGroup(const TExpertGroup& group)
{
    if (group_ && (group_.get() == &group || (group.GroupId() >= 0 && group_->GroupId() == group.GroupId())))
        group_.reset();
}

QString TInspection::PredName() const
{
    // A name is valid from DATE_ND inclusive to DATE_KD exclusive, so on the day one version ends
    // and the next begins only the newer one matches. No matching row gives an empty text.
    const Variant v = scalar(host_->data(),
                             QStringLiteral("SELECT SNAME || ' ' || SNAME2 AS NAME FROM IC00.H_PRED WHERE "
                                            "PRED_ID=:PRED_ID AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE "
                                            "AND COR_TIP <> 'D'"),
                             {{QStringLiteral("PRED_ID"), Variant(predId_)}});
    return v.isString() ? v.toString() : QString();
}

// ---- the structure list ---------------------------------------------------------------

Variant TInspection::ZuvoArray() const
{
    // Null means that there is no list. Removing the last structure with RemoveZuvo keeps the
    // list, then with no rows; ClearZuvoArray and a load without structures lead to null.
    if (!listed_)
        return Variant::null();
    const int n = int(rows_.size());
    // One line per structure, counted from 1: the structure's number in column 1 and its version
    // key in column 2. SetZuvoArray accepts the same shape.
    Variant a = Variant::createArray(varVariant, {{1, n}, {1, 2}});
    for (int i = 0; i < n; ++i) {
        a.set(i + 1, 1, Variant(rows_[size_t(i)].iZuvo));
        a.set(i + 1, 2, rows_[size_t(i)].key);
    }
    return a;
}

// Replaces the whole list in one go. A value that is not an array is ignored, while an array of
// the wrong shape throws. Unlike AddZuvo, this neither asks CanAddZuvo nor tells the collection's
// index.
void TInspection::SetZuvoArray(const Variant& v)
{
    if (!v.isArray())
        return;
    // The second dimension has to cover the positions 1 and 2, which are read below; further
    // columns are ignored.
    if (v.dimCount() != 2 || v.lowBound(2) > 1 || v.highBound(2) < 2)
        throw Exception(textOf(ObjectText::NotAStructureList));
    if (listed_ && v == ZuvoArray())
        return;
    // Built aside and swapped in at the end, so an exception while an element is converted leaves
    // the old list whole.
    std::vector<Row> rows;
    for (int i = v.lowBound(1); i <= v.highBound(1); ++i) {
        Row r;
        r.iZuvo = v.at(i, 1).toInt();
        r.key = v.at(i, 2);
        const size_t at = rows.size();
        // Day and points are carried over by position, not by structure. With two old rows and
        // three new ones, the first two lines keep the day and points that stood there, whatever
        // structure they now name, and the third starts with the period's start.
        if (at < rows_.size()) {
            r.date = rows_[at].date;
            r.points = rows_[at].points;
        } else {
            r.date = dateStart_;
        }
        rows.push_back(std::move(r));
    }
    rows_ = std::move(rows);
    listed_ = true;
    modified_ = true;
}

// Gives the position counted from 1, or -1. The search order decides which row wins when a
// structure is listed twice: in a list of five with the structure in rows 2 and 5, rows 1 and 5
// are compared first and the answer is 5.
int TInspection::FindZuvoInArray(int iZuvo, const Variant& key) const
{
    // From both ends towards the middle, the front row first.
    int front = 0, back = int(rows_.size()) - 1;
    const QByteArray wanted = versionBytes(key);
    auto same = [&](int i) { return rows_[size_t(i)].iZuvo == iZuvo && versionBytes(rows_[size_t(i)].key) == wanted; };
    // The two ends meet in the middle row when the count is odd, hence the equality. For an empty
    // list back is -1 and the loop never runs.
    while (front <= back) {
        if (same(front))
            return front + 1;
        if (same(back))
            return back + 1;
        ++front;
        --back;
    }
    return -1;
}

// Two things refuse a structure: it is in this list already, which leaves no message, or another
// inspection holds it in an overlapping period, which sets the host's last error. Without an owner
// only the first is checked.
bool TInspection::CanAddZuvo(int iZuvo, const Variant& key)
{
    if (FindZuvoInArray(iZuvo, key) != -1)
        return false;
    const std::shared_ptr<TInspections> owner = owner_.lock();
    if (!owner)
        return true;
    // A copy: the lookup may load inspections into the index.
    const std::vector<std::shared_ptr<TInspection>> holders = owner->InspectionsOf(iZuvo, key);
    // The holders can include inspections of other enterprises, since the index is read by
    // structure and not by PRED_ID.
    for (const auto& o : holders) {
        // This inspection itself (the structure taken out of its list and added back)
        // does not meet its own period.
        if (o.get() == this || (id_ >= 0 && o->InspectionId() == id_))
            continue;
        if (!PeriodsApart(dateStart_, dateEnd_, o->DateStart(), o->DateEnd())) {
            host_->setLastError(textOf(ObjectText::InspectionOverlaps));
            return false;
        }
    }
    return true;
}

// Periods that only touch are apart: 1 to 10 May and 10 to 20 May pass in either order, because 10
// <= 10 and 10 >= 10. With 1 to 11 May the first one overlaps. Two periods with the same start are
// never apart, however short they are.
bool TInspection::PeriodsApart(TDateTime start, TDateTime end, TDateTime otherStart, TDateTime otherEnd)
{
    if (start < otherStart)
        return end <= otherStart;
    if (start > otherStart)
        return start >= otherEnd;
    return false;
}

// Gives the new row's position counted from 1, or -1 when CanAddZuvo refuses; the row then goes to
// the end and takes the period's start as its day.
int TInspection::AddZuvo(int iZuvo, const Variant& key)
{
    if (!CanAddZuvo(iZuvo, key))
        return -1;
    Row r;
    r.iZuvo = iZuvo;
    r.key = key;
    r.date = dateStart_;
    rows_.push_back(std::move(r));
    listed_ = true;
    // Entered at once, not at Save, so that the period check of the next inspection already meets
    // this one.
    if (const auto owner = owner_.lock())
        owner->RegisterZuvoInspection(*this, iZuvo, key);
    modified_ = true;
    return int(rows_.size());
}

void TInspection::RemoveZuvo(int iZuvo, const Variant& key)
{
    // One call takes out one row. A structure listed twice therefore stays in the index until its
    // second row goes too.
    const int p = FindZuvoInArray(iZuvo, key);
    if (p == -1)
        return;
    rows_.erase(rows_.begin() + (p - 1));
    // The structure no longer holds this inspection's period.
    if (const auto owner = owner_.lock(); owner && FindZuvoInArray(iZuvo, key) == -1)
        owner->UnregisterZuvoInspection(*this, iZuvo, key);
    modified_ = true;
}

// Drops the list without setting the modified flag and without telling the index. A Save after
// this finds no wanted structure and deletes all the stored ones of the inspection.
void TInspection::ClearZuvoArray()
{
    rows_.clear();
    listed_ = false;
}

// Rows count from 1 for the client, so the callers subtract 1 after this check. An empty list
// refuses every row.
void TInspection::checkRow(int row) const
{
    if (row < 1 || row > int(rows_.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(row).arg(rows_.size()));
}

// Without a list the answer is an empty value whatever the row; the row is checked only once there
// is a list. The other row accessors follow the same order, and the setters then do nothing.
Variant TInspection::i_zuvo(int row) const
{
    if (!listed_)
        return Variant();
    checkRow(row);
    return Variant(rows_[size_t(row - 1)].iZuvo);
}

// Changes the number in place, leaving the row's day and points as they are. Neither the period
// check nor the index takes part, as they do in AddZuvo.
void TInspection::set_i_zuvo(int row, int v)
{
    if (!listed_)
        return;
    checkRow(row);
    Row& r = rows_[size_t(row - 1)];
    if (r.iZuvo != v) {
        r.iZuvo = v;
        modified_ = true;
    }
}

Variant TInspection::h_i_zuvo(int row) const
{
    if (!listed_)
        return Variant();
    checkRow(row);
    return rows_[size_t(row - 1)].key;
}

void TInspection::set_h_i_zuvo(int row, const Variant& v)
{
    if (!listed_)
        return;
    checkRow(row);
    Row& r = rows_[size_t(row - 1)];
    // Compares the values as a whole and not their first 13 bytes, so a key that FindZuvoInArray
    // regards as the same can still mark the inspection.
    if (r.key != v) {
        r.key = v;
        modified_ = true;
    }
}

Variant TInspection::InspectionDate(int row) const
{
    if (!listed_)
        return Variant();
    checkRow(row);
    return Variant::fromDate(rows_[size_t(row - 1)].date);
}

// Both limits of the period are allowed days. A day outside it is refused through the last error,
// but a row outside the list throws.
void TInspection::SetInspectionDate(int row, TDateTime v)
{
    if (!listed_)
        return;
    checkRow(row);
    if (v < dateStart_ || v > dateEnd_) {
        host_->setLastError(textOf(ObjectText::InspectionDateOutsidePeriod));
        return;
    }
    host_->setLastError(QString());
    Row& r = rows_[size_t(row - 1)];
    if (r.date != v) {
        r.date = v;
        modified_ = true;
    }
}

// Starts from the largest day there is, so an inspection without structures gives 31.12.9999 and
// SetDateStart has no upper limit but that.
TDateTime TInspection::ZuvoDateMin() const
{
    TDateTime m = inspectionOpenEnd();
    for (const Row& r : rows_)
        m = std::min(m, r.date);
    return m;
}

// Without structures this is the open start, so that SetDateEnd then accepts any day up to the
// open end.
TDateTime TInspection::ZuvoDateMax() const
{
    TDateTime m = kOpenStart;
    for (const Row& r : rows_)
        m = std::max(m, r.date);
    return m;
}

// ---- storing --------------------------------------------------------------------------

void TInspection::Delete()
{
    TableDataSession& s = host_->data();
    const SqlParams idParam{{QStringLiteral("I_INSPECTION"), Variant(id_)}};
    // Covers the count and both deletes, so a failure of the second delete brings the structures
    // back. The object keeps its id and its list; an inspection never saved has id -1, for which
    // nothing is found and nothing deleted.
    Transaction tx(s.database());
    if (count(s, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_INSPECTIONS WHERE I_INSPECTION = :I_INSPECTION"),
              idParam) > 0) {
        // The structures go with the inspection: no row is left for an inspection that
        // is gone (and that a later inspection's id would take over).
        execute(s, QStringLiteral("DELETE FROM IPI0.I_INSPECTED WHERE I_INSPECTION = :I_INSPECTION"), idParam);
        execute(s, QStringLiteral("DELETE FROM IPI0.I_INSPECTIONS WHERE I_INSPECTION = :I_INSPECTION"), idParam);
    }
    tx.commit();
}

void TInspection::Save()
{
    // The group goes first and outside the transaction below. A new group has id -1 until its own
    // Save, and I_GROUP needs the final one. If storing the inspection fails afterwards, the group
    // stays saved.
    if (group_ && group_->Modified())
        group_->Save();
    TableDataSession& s = host_->data();
    const int before = id_;
    // Read only now, after the group's Save may have changed its id. -1 is stored for no group.
    const Variant groupValue(group_ ? group_->GroupId() : -1);
    try {
        Transaction tx(s.database());
        const SqlParams values{{QStringLiteral("PRED_ID"), Variant(predId_)},
                               {QStringLiteral("DATE_START"), Variant::fromDate(dateStart_)},
                               {QStringLiteral("DATE_END"), Variant::fromDate(dateEnd_)},
                               {QStringLiteral("ACOMMENT"), Variant(caption_)},
                               {QStringLiteral("I_GROUP"), groupValue}};
        // Takes the id as an argument because insertWithNewId draws it and calls this with the
        // number to try; the other values stay the same for each attempt.
        auto insertAs = [&](int id) {
            SqlParams p = values;
            p.push_back({QStringLiteral("I_INSPECTION"), Variant(id)});
            execute(s,
                    QStringLiteral("INSERT INTO IPI0.I_INSPECTIONS (I_INSPECTION, PRED_ID, DATE_START, DATE_END, "
                                   "ACOMMENT, I_GROUP) VALUES (:I_INSPECTION, :PRED_ID, :DATE_START, :DATE_END, "
                                   ":ACOMMENT, :I_GROUP)"),
                    p);
        };
        // Three cases: no row and id -1 draws a new id; no row but a known id, say 7 deleted by
        // another session meanwhile, is inserted again as 7; a row that exists is updated.
        if (count(s, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_INSPECTIONS WHERE I_INSPECTION = :I_INSPECTION"),
                  {{QStringLiteral("I_INSPECTION"), Variant(id_)}}) == 0) {
            if (id_ == -1)
                id_ = insertWithNewId(
                    s, QStringLiteral("SELECT COALESCE(MAX(I_INSPECTION), 0)+1 FROM IPI0.I_INSPECTIONS"), insertAs);
            else
                insertAs(id_);
        } else {
            SqlParams p = values;
            p.push_back({QStringLiteral("I_INSPECTION"), Variant(id_)});
            execute(s,
                    QStringLiteral("UPDATE IPI0.I_INSPECTIONS SET PRED_ID=:PRED_ID, DATE_START=:DATE_START, "
                                   "DATE_END=:DATE_END, ACOMMENT=:ACOMMENT, I_GROUP=:I_GROUP WHERE "
                                   "I_INSPECTION=:I_INSPECTION"),
                    p);
        }
        // Inside the same transaction, so the inspection and its structures are stored together or
        // not at all. It needs the id drawn above for its own rows.
        SaveInspectedStructures();
        tx.commit();
    } catch (...) {
        // Rolled back: the id drawn for the new row is not kept (another session may
        // take it before the next Save).
        id_ = before;
        throw;
    }
    // Reached only after the commit; a failed Save leaves the inspection marked and it can be
    // saved again.
    modified_ = false;
}

// Brings the stored rows in line with the list by difference: what is no longer listed is deleted,
// what is known updated, the rest inserted. Days are first moved in the objects themselves: in a
// period of 1 to 31 May, 15 April becomes 1 May. If the end lies before the start, the start
// serves as both limits, because std::clamp requires that the lower one is not the greater. It
// expects the caller's transaction and a final id_.
void TInspection::SaveInspectedStructures()
{
    // The days move into the period.
    for (Row& r : rows_)
        r.date = std::clamp(r.date, dateStart_, std::max(dateStart_, dateEnd_));
    TableDataSession& s = host_->data();
    // One row per structure; a structure listed twice keeps the values of its last row.
    std::map<std::pair<int, QByteArray>, const Row*> wanted;
    // The map points into rows_, so the list may not grow or shrink until the statements below
    // have run.
    for (const Row& r : rows_)
        wanted[{r.iZuvo, versionBytes(r.key)}] = &r;
    try {
        // The keys are cut to 13 bytes like those of the wanted rows; otherwise a longer stored
        // key would match none and be deleted.
        std::vector<std::pair<int, QByteArray>> stored;
        eachRow(s, QStringLiteral("SELECT I_ZUVO, H_I_ZUVO FROM IPI0.I_INSPECTED WHERE I_INSPECTION = :I_INSPECTION"),
                {{QStringLiteral("I_INSPECTION"), Variant(id_)}}, [&stored](Query& q) {
                    stored.push_back({q.field(0).asInteger(), q.field(1).value().toBytes().left(13)});
                });
        for (const auto& key : stored)
            if (!wanted.contains(key))
                execute(s,
                        QStringLiteral("DELETE FROM IPI0.I_INSPECTED WHERE I_INSPECTION = :I_INSPECTION AND I_ZUVO = "
                                       ":I_ZUVO AND H_I_ZUVO = :H_I_ZUVO"),
                        {{QStringLiteral("I_INSPECTION"), Variant(id_)},
                         {QStringLiteral("I_ZUVO"), Variant(key.first)},
                         {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(key.second)}});
        QStringList columns;
        for (const char* c : kPointColumns)
            columns << QString::fromLatin1(c);
        // Each parameter is named after its column, giving KS_2003=:KS_2003 and so on, so update
        // and insert can share one set of parameters below.
        QString sets;
        for (const QString& c : columns)
            sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + c + QStringLiteral("=:") + c;
        const QString update = QStringLiteral("UPDATE IPI0.I_INSPECTED SET INSP_DATE=:INSP_DATE, ") + sets +
                               QStringLiteral(" WHERE I_INSPECTION=:I_INSPECTION AND I_ZUVO=:I_ZUVO AND "
                                              "H_I_ZUVO=:H_I_ZUVO");
        const QString insert =
            QStringLiteral("INSERT INTO IPI0.I_INSPECTED (I_INSPECTION, I_ZUVO, H_I_ZUVO, INSP_DATE, ") +
            columns.join(QStringLiteral(", ")) +
            QStringLiteral(") VALUES (:I_INSPECTION, :I_ZUVO, :H_I_ZUVO, :INSP_DATE, :") +
            columns.join(QStringLiteral(", :")) + u')';
        for (const auto& [key, row] : wanted) {
            SqlParams p{{QStringLiteral("I_INSPECTION"), Variant(id_)},
                        {QStringLiteral("I_ZUVO"), Variant(key.first)},
                        {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(key.second)},
                        {QStringLiteral("INSP_DATE"), Variant::fromDate(row->date)}};
            // Column and point are paired by position alone, which is why the order of
            // kPointColumns matters.
            for (int k = 0; k < kPointKindCount; ++k)
                p.push_back({columns[k], Variant(row->points[size_t(k)])});
            const bool known = std::find(stored.begin(), stored.end(), key) != stored.end();
            execute(s, known ? update : insert, p);
        }
    } catch (const EDatabaseError& e) {
        // Puts a readable heading before the database's text and keeps the statement and the
        // original error. It goes on to Save, which restores the id and throws it further; errors
        // of other types pass unchanged.
        throw EDatabaseError(textOf(ObjectText::InspectedSaveFailed) + QStringLiteral(":\r\n") + ClientErrorText(e),
                             e.sql(), e);
    }
}

void TInspection::FlushZuvoData()
{
    // Made even when there is no list to write, because the view query that follows reads from
    // this table in any case.
    host_->makeInspectedTable();
    if (!listed_)
        return;
    TableDataSession& s = host_->data();
    const SqlParams idParam{{QStringLiteral("I_INSPECTION"), Variant(id_)}};
    Transaction tx(s.database());
    // Clears this inspection's rows only; others may have theirs in the same table. Unsaved
    // inspections share the id -1, so each one's flush replaces the rows of the one before it.
    execute(s, QStringLiteral("DELETE FROM SESSION.I_INSPECTED WHERE I_INSPECTION=:I_INSPECTION "), idParam);
    for (const Row& r : rows_)
        execute(s,
                QStringLiteral("INSERT INTO SESSION.I_INSPECTED (I_INSPECTION, I_ZUVO, H_I_ZUVO, INSP_DATE) VALUES "
                               "(:I_INSPECTION, :I_ZUVO, :H_I_ZUVO, :INSP_DATE)"),
                {{QStringLiteral("I_INSPECTION"), Variant(id_)},
                 {QStringLiteral("I_ZUVO"), Variant(r.iZuvo)},
                 {QStringLiteral("H_I_ZUVO"), versionParam(r.key)},
                 {QStringLiteral("INSP_DATE"), Variant::fromDate(r.date)}});
    tx.commit();
}

// Gives three elements: the data packet, the captions and the widths. Only dataKind 1 has the
// structures assessed; with any other value the assessment columns keep the constants of the
// query. The flush comes first because the query reads the list from the temporary table and not
// from rows_, and so shows unsaved changes too.
Variant TInspection::ZuvoViewData(int dataKind)
{
    FlushZuvoData();
    TableDataSession& s = host_->data();
    const Variant packet = QueryExecute(s, kViewSelect.arg(id_), Variant::null(), SqlFrom::Server);
    QByteArray bytes = packetBytesOf(packet);
    if (dataKind == 1) {
        DataPacket p = DataPacket::decode(bytes);
        const int method = std::lround(GetUserPref(s, 1, 1991.0)) == 0 ? 1991 : 2003;
        auto at = [&p](const char* name) { return p.fieldIndex(QString::fromLatin1(name)); };
        const int iZuvo = at("I_ZUVO"), key = at("H_I_ZUVO");
        // The names pair by position with the values of n below, and the columns are then found by
        // name. That is why Kd can stand before Kg here although the query has them the other way
        // round.
        const char* const numbers[10] = {"K", "Ksod", "Kb", "Kbsod", "Kd", "Kdsod", "Kg", "Kgsod", "Kr", "Krsod"};
        const char* const integers[4] = {"Q", "Qsod", "def3", "def3sod"};
        // The assessment is made for the period's end, not for the structure's own day as in
        // UpdateAssessmentInfo, so the figures shown can differ from the stored points.
        for (DataPacket::Row& row : p.rows) {
            const AssessmentResults r =
                host_->assess(row.values[size_t(iZuvo)].toInt(), row.values[size_t(key)], dateEnd_, method);
            const double n[10] = {r.Ks,          r.Km,          r.Kbs,         r.Kbm, double(r.Kds),
                                  double(r.Kdm), double(r.Kgs), double(r.Kgm), r.Krs, r.Krm};
            const int i[4] = {r.Qs, r.Qm, r.def3, r.def3m};
            for (int c = 0; c < 10; ++c)
                row.values[size_t(at(numbers[c]))] = Variant(n[c]);
            for (int c = 0; c < 4; ++c)
                row.values[size_t(at(integers[c]))] = Variant(i[c]);
        }
        bytes = p.encode();
    }
    std::vector<Variant> captions, widths;
    for (const ViewColumn& c : kViewColumns) {
        captions.push_back(Variant(QString::fromUtf8(c.caption)));
        widths.push_back(Variant(c.width));
    }
    return Variant::arrayOf({Variant::fromBytes(bytes), Variant::arrayOf(captions), Variant::arrayOf(widths)});
}

// ---- assessment points ----------------------------------------------------------------

Variant TInspection::AssesmentPoint(int iZuvo, const Variant& key, int kind) const
{
    // Checked before the search, so a wrong kind throws even for a structure that is not listed;
    // an unlisted structure alone gives an empty value.
    checkKind(kind);
    const int p = FindZuvoInArray(iZuvo, key);
    if (p == -1)
        return Variant();
    return Variant(rows_[size_t(p - 1)].points[size_t(kind)]);
}

void TInspection::SetAssesmentPoint(int iZuvo, const Variant& key, int kind, double v)
{
    checkKind(kind);
    const int p = FindZuvoInArray(iZuvo, key);
    if (p == -1)
        return;
    double& point = rows_[size_t(p - 1)].points[size_t(kind)];
    // An equal value changes nothing, so a recalculation with the same result does not cause a
    // Save.
    if (point != v) {
        point = v;
        modified_ = true;
    }
}

// Assesses the structure by both methods for its own day and keeps the results as its points. They
// stay in the object until Save; a structure that is not listed is passed over.
void TInspection::UpdateAssessmentInfo(int iZuvo, const Variant& key)
{
    const int p = FindZuvoInArray(iZuvo, key);
    if (p == -1)
        return;
    const TDateTime day = rows_[size_t(p - 1)].date;
    const AssessmentResults by1991 = host_->assess(iZuvo, key, day, 1991);
    const AssessmentResults by2003 = host_->assess(iZuvo, key, day, 2003);
    // Must follow kPointColumns entry by entry: kinds 0 to 11 come from the 2003 method and 12 to
    // 15 from the 1991 one, so values[12], by1991.Ks, ends up in KS_1991.
    const double values[kPointKindCount] = {
        by2003.Ks,          by2003.Km,          double(by2003.Qs),  double(by2003.Qm),  by2003.Kbs, by2003.Kbm,
        double(by2003.Kds), double(by2003.Kdm), double(by2003.Kgs), double(by2003.Kgm), by2003.Krs, by2003.Krm,
        by1991.Ks,          by1991.Km,          double(by1991.Qs),  double(by1991.Qm)};
    for (int k = 0; k < kPointKindCount; ++k)
        SetAssesmentPoint(iZuvo, key, k, values[k]);
}

// Builds a packet from the objects, unsaved changes included; the database only supplies the field
// types. iZuvo -1 delivers all structures, any other number the one found with its key. If it is
// not listed, the packet has its fields but no row.
Variant TInspection::AsDataset(int iZuvo, const Variant& key)
{
    TableDataSession& s = host_->data();
    // The fields of the structures' query as the database types them, then five more.
    const QByteArray empty = packetBytesOf(
        QueryExecute(s, QString(kInspectedSelect).replace(QStringLiteral(":I_INSPECTION"), QStringLiteral("-1")),
                     Variant::null(), SqlFrom::Server));
    DataPacket p;
    p.fields = DataPacket::decode(empty).fields;
    p.fields.push_back(makePacketField(QStringLiteral("DATE_START"), ftDate));
    p.fields.push_back(makePacketField(QStringLiteral("DATE_END"), ftDate));
    p.fields.push_back(makePacketField(QStringLiteral("N_INSPECTION"), ftWideString, 254));
    p.fields.push_back(makePacketField(QStringLiteral("EXPERT_NAMES"), ftWideString, 254));
    p.fields.push_back(makePacketField(QStringLiteral("AINDEX"), ftInteger));

    std::vector<size_t> delivered;
    if (iZuvo == -1) {
        for (size_t i = 0; i < rows_.size(); ++i)
            delivered.push_back(i);
    } else if (const int at = FindZuvoInArray(iZuvo, key); at != -1) {
        delivered.push_back(size_t(at - 1));
    }
    QString expert;
    // The leader's name is given if there is one, otherwise the first member's; without a group or
    // members it stays empty.
    if (group_) {
        if (group_->ExpertLeader())
            expert = group_->ExpertLeader()->FullName();
        else if (group_->CountExperts() > 0)
            expert = group_->Experts(0)->FullName();
    }
    for (size_t i : delivered) {
        const Row& r = rows_[i];
        DataPacket::Row row;
        // The values have no names, so they must come in the order of the fields: four leading
        // columns, sixteen points, then the five added above, 25 in all.
        row.values = {Variant(id_), Variant(r.iZuvo), versionParam(r.key), Variant::fromDate(r.date)};
        for (double point : r.points)
            row.values.push_back(Variant(point));
        row.values.push_back(Variant::fromDate(dateStart_));
        row.values.push_back(Variant::fromDate(dateEnd_));
        row.values.push_back(Variant(caption_));
        row.values.push_back(Variant(expert));
        row.values.push_back(Variant(index_));
        p.rows.push_back(std::move(row));
    }
    return Variant::fromBytes(p.encode());
}

// ---- TInspections ----------------------------------------------------------------------

TInspections::TInspections(std::shared_ptr<InspectionHost> host, std::weak_ptr<TInspectionData> root,
                           std::shared_ptr<TExpertGroups> groups, int predId)
    : host_(std::move(host)), root_(std::move(root)), groups_(std::move(groups)), predId_(predId)
{
}

// Adds to the list without clearing it first, so it expects a fresh collection. With predId_ -1 it
// takes the inspections of every enterprise.
void TInspections::LoadAll()
{
    host_->makeInspectedTable();
    // The ids are gathered before anything is loaded, because each Load runs queries of its own.
    std::vector<int> ids;
    const bool all = predId_ == -1;
    eachRow(host_->data(),
            all ? QStringLiteral("SELECT I_INSPECTION FROM IPI0.I_INSPECTIONS ORDER BY I_INSPECTION")
                : QStringLiteral("SELECT I_INSPECTION FROM IPI0.I_INSPECTIONS WHERE PRED_ID = :PRED_ID ORDER BY "
                                 "I_INSPECTION"),
            all ? SqlParams{} : SqlParams{{QStringLiteral("PRED_ID"), Variant(predId_)}},
            [&ids](Query& q) { ids.push_back(q.field(0).asInteger()); });
    for (int id : ids) {
        // The owner link exists only if this collection is itself held by a shared_ptr. Otherwise
        // it is empty, and the inspection then adds structures without the period check.
        auto inspection = std::make_shared<TInspection>(host_, groups_, weak_from_this());
        inspection->Load(id);
        inspection->SetIndex(int(list_.size()));
        list_.push_back(std::move(inspection));
    }
    modified_ = false;
}

void TInspections::Save()
{
    // An inspection leaves the queue only after its Delete has succeeded. If one throws, it and
    // those behind it wait for the next Save, while the ones already deleted are not tried again.
    // Each delete and each save has its own transaction.
    while (!removed_.empty()) {
        removed_.front()->Delete();
        removed_.erase(removed_.begin());
    }
    // The modified inspections only: a new one that nobody changed is not stored (its
    // own Save stores it).
    for (const auto& i : list_)
        if (i->Modified())
            i->Save();
    modified_ = false;
}

std::shared_ptr<TInspection> TInspections::AddNewInspection()
{
    auto inspection = std::make_shared<TInspection>(host_, groups_, weak_from_this());
    inspection->MakeNew(textOf(ObjectText::NewInspectionCaption), Variant::null());
    inspection->SetIndex(int(list_.size()));
    list_.push_back(inspection);
    // Marks the collection although the inspection itself is left unmodified by MakeNew.
    modified_ = true;
    return inspection;
}

// Ignores case and gives the first match, counted from 0, or -1.
int TInspections::FindInspection(const QString& caption) const
{
    const QString wanted = caption.toUpper();
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i]->Caption().toUpper() == wanted)
            return int(i);
    return -1;
}

// Unsaved inspections all have id -1, so asking for -1 finds the first of them.
int TInspections::FindInspection1(int inspectionId) const
{
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i]->InspectionId() == inspectionId)
            return int(i);
    return -1;
}

std::shared_ptr<TInspection> TInspections::Inspections(int index) const
{
    if (index < 0 || index >= int(list_.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(index).arg(list_.size()));
    return list_[size_t(index)];
}

// Takes the inspection out of the list and queues it; its rows are deleted by the next Save. A
// wrong index throws before anything changes.
void TInspections::RemoveInspection(int index)
{
    // Held here by its own pointer, since it is still needed after the list has let it go.
    const std::shared_ptr<TInspection> inspection = Inspections(index);
    removed_.push_back(inspection);
    list_.erase(list_.begin() + index);
    // Those behind it move up: when position 1 of four goes, the former 2 and 3 become 1 and 2.
    for (size_t i = size_t(index); i < list_.size(); ++i)
        list_[i]->SetIndex(int(i));
    inspection->SetIndex(-1);
    // An inspection on its way out holds no structure's period.
    for (auto& holders : byZuvo_)
        std::erase(holders, inspection);
    modified_ = true;
}

void TInspections::DeleteInspection(int inspectionId)
{
    const int p = FindInspection1(inspectionId);
    if (p < 0)
        return;
    // The database comes first: if the delete throws, the inspection is still in the list and
    // nothing is queued.
    list_[size_t(p)]->Delete();
    RemoveInspection(p);
    // Deleted already: the next Save has nothing to do for it.
    removed_.pop_back();
}

// A modified inspection sets the collection's own flag, which then stays until Save or LoadAll
// resets it, even if that inspection has been saved by itself meanwhile.
bool TInspections::Modified()
{
    if (!modified_)
        for (const auto& i : list_)
            if (i->Modified()) {
                modified_ = true;
                break;
            }
    return modified_;
}

QString TInspections::PredName() const
{
    const Variant v = scalar(host_->data(),
                             QStringLiteral("SELECT SNAME || ' ' || SNAME2 AS NAME FROM IC00.H_PRED WHERE "
                                            "PRED_ID=:PRED_ID AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE "
                                            "AND COR_TIP <> 'D'"),
                             {{QStringLiteral("PRED_ID"), Variant(predId_)}});
    return v.isString() ? v.toString() : QString();
}

// keys_ and byZuvo_ run in parallel: the position found here is that of the holders in byZuvo_. An
// entry with no holders still counts as found, so it is not read from the database again.
int TInspections::findKey(int iZuvo, const Variant& key) const
{
    const QByteArray bytes = versionBytes(key);
    for (size_t k = 0; k < keys_.size(); ++k)
        if (keys_[k].first == iZuvo && keys_[k].second == bytes)
            return int(k);
    return -1;
}

// Turns a plain reference into the shared pointer that already owns the object, which the index
// needs in order to share it. Null means that neither the list nor the index holds it.
std::shared_ptr<TInspection> TInspections::holderOf(const TInspection& inspection) const
{
    for (const auto& i : list_)
        if (i.get() == &inspection)
            return i;
    for (const auto& holders : byZuvo_)
        for (const auto& i : holders)
            if (i.get() == &inspection)
                return i;
    return nullptr;
}

int TInspections::loadInspectionsByZuvo(int iZuvo, const Variant& key)
{
    std::vector<int> ids;
    eachRow(host_->data(),
            QStringLiteral("SELECT I.I_INSPECTION, I.INSP_DATE FROM IPI0.I_INSPECTED I WHERE I.I_ZUVO=:I_ZUVO AND "
                           "I.H_I_ZUVO=:H_I_ZUVO ORDER BY I.I_INSPECTION"),
            {{QStringLiteral("I_ZUVO"), Variant(iZuvo)}, {QStringLiteral("H_I_ZUVO"), versionParam(key)}},
            [&ids](Query& q) { ids.push_back(q.field(0).asInteger()); });
    // Key and holders are added together, also when no inspection was found, to keep both vectors
    // the same length. The caller must have checked that the key is new.
    keys_.push_back({iZuvo, versionBytes(key)});
    byZuvo_.emplace_back();
    // Stays valid through the loop because loading an inspection does not come back to this index;
    // a nested load would move the vectors.
    std::vector<std::shared_ptr<TInspection>>& holders = byZuvo_.back();
    for (int id : ids) {
        // An inspection of the list is used as it stands, so that its unsaved dates count in the
        // period check and no second object of it arises.
        const int at = FindInspection1(id);
        if (at >= 0) {
            holders.push_back(list_[size_t(at)]);
            continue;
        }
        // An inspection removed from the collection holds nothing any more.
        if (std::any_of(removed_.begin(), removed_.end(), [id](const auto& r) { return r->InspectionId() == id; }))
            continue;
        // One outside the list, of another enterprise for instance, is loaded for the index alone
        // and gets no position in the list.
        auto other = std::make_shared<TInspection>(host_, groups_, weak_from_this());
        other->Load(id);
        holders.push_back(std::move(other));
    }
    // The number of rows found in the database. It can exceed the number of holders, as removed
    // inspections are left out of those.
    return int(ids.size());
}

// Loads the holders at the first request and answers from memory after that. The reference holds
// only until another structure is loaded, since byZuvo_ may then move; callers that could cause
// this take a copy.
const std::vector<std::shared_ptr<TInspection>>& TInspections::InspectionsOf(int iZuvo, const Variant& key)
{
    int k = findKey(iZuvo, key);
    if (k < 0) {
        loadInspectionsByZuvo(iZuvo, key);
        // A new entry is always appended, so it is the last one.
        k = int(keys_.size()) - 1;
    }
    return byZuvo_[size_t(k)];
}

std::shared_ptr<TInspection> TInspections::InspectionsByZuvo(int iZuvo, const Variant& key, int index)
{
    const auto& holders = InspectionsOf(iZuvo, key);
    // A structure without holders gives null for any index; only when there are some does a wrong
    // index throw.
    if (holders.empty())
        return nullptr;
    if (index < 0 || index >= int(holders.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(index).arg(holders.size()));
    return holders[size_t(index)];
}

int TInspections::InspectionsByZuvoCount(int iZuvo, const Variant& key)
{
    return int(InspectionsOf(iZuvo, key).size());
}

// Joins the packets of the inspections in the list; the fields come from the first one and only
// rows from the others. Inspections known to the index alone are not included. An empty list gives
// null and not an empty packet.
Variant TInspections::InspectionsByZuvoAsDataset(int iZuvo, const Variant& key)
{
    if (list_.empty())
        return Variant::null();
    DataPacket all;
    bool first = true;
    for (const auto& i : list_) {
        DataPacket p = DataPacket::decode(packetBytesOf(i->AsDataset(iZuvo, key)));
        if (first) {
            all = std::move(p);
            first = false;
        } else {
            for (auto& row : p.rows)
                all.rows.push_back(std::move(row));
        }
    }
    return Variant::fromBytes(all.encode());
}

void TInspections::UpdateAssessmentInfo(int iZuvo, const Variant& key)
{
    // Works on a copy, so that the loop does not depend on the index staying put while the
    // structures are assessed.
    const std::vector<std::shared_ptr<TInspection>> holders = InspectionsOf(iZuvo, key);
    for (const auto& i : holders)
        i->UpdateAssessmentInfo(iZuvo, key);
}

// Enters the inspection as a holder of the structure unless it is there already, as the same
// object or as another one with the same id and caption.
void TInspections::RegisterZuvoInspection(TInspection& inspection, int iZuvo, const Variant& key)
{
    const std::shared_ptr<TInspection> held = holderOf(inspection);
    // Called for its effect: it makes sure the key is in the index, so that findKey on the next
    // line can't give -1.
    InspectionsOf(iZuvo, key);
    auto& holders = byZuvo_[size_t(findKey(iZuvo, key))];
    for (const auto& h : holders)
        if (h.get() == &inspection ||
            (h->InspectionId() == inspection.InspectionId() && h->Caption() == inspection.Caption()))
            return;
    // An inspection that neither the list nor the index holds is left out, as there is no shared
    // pointer to keep.
    if (held)
        holders.push_back(held);
}

void TInspections::UnregisterZuvoInspection(const TInspection& inspection, int iZuvo, const Variant& key)
{
    // A structure not yet in the index is not loaded just to remove something from it. The match
    // is by object, so another object of the same inspection would stay.
    const int k = findKey(iZuvo, key);
    if (k < 0)
        return;
    std::erase_if(byZuvo_[size_t(k)], [&inspection](const auto& h) { return h.get() == &inspection; });
}

void TInspections::GroupRemoved(const TExpertGroup& group)
{
    for (const auto& i : list_)
        i->ForgetGroup(group);
    // The index can hold inspections that are not in the list, and they refer to the same groups.
    // One found in both places is visited twice, which does no harm because its group is already
    // gone by then.
    for (const auto& holders : byZuvo_)
        for (const auto& i : holders)
            i->ForgetGroup(group);
}
