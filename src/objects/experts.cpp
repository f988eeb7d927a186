/*
 * Keeps experts, their groups and the root that ties both to the inspections, loading them from
 * the IPI0 tables and writing changes back. The root owns the collections; they point back to it
 * weakly and use it to tell the others when an expert or a group goes. Groups hold the same expert
 * objects as the full list, so an edit made through one is seen through the other. Setters change
 * memory and raise a modified flag, and Save writes what is flagged or has no id yet, while the
 * Delete methods act on the database at once. Experts have to be loaded before groups, and saved
 * before them, because groups refer to experts by id.
 */
#include "objects/experts.h"

#include "core/data/db_helpers.h"
#include "core/data/table_data_session.h"
#include "objects/inspections.h"
#include "objects/object_sql.h"
#include "objects/texts.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/exception.h"

#include <set>

namespace experts_sql {

// Returns the text unchanged when it fits and throws otherwise, so a setter that assigns the
// result keeps its old value on failure. The length is counted in QChar units, not in bytes.
QString checkedText(const QString& text, int length)
{
    if (text.size() > length)
        throw Exception(textOf(ObjectText::TextTooLong).arg(text).arg(length));
    return text;
}

// Upper case of the Latin letters only (other letters stay as they are).
QString latinUpper(const QString& s)
{
    QString out = s;
    // The distance between the two Latin cases is 32: 'a' is 97 and becomes 65, 'A'. A Cyrillic
    // letter fails the range test and keeps its case.
    for (QChar& ch : out)
        if (ch >= u'a' && ch <= u'z')
            ch = QChar(ch.unicode() - 32);
    return out;
}

// With openEnd, the validity period written for an expert. TExpert::Save sends both dates on an
// update as well as on an insert, so a stored period is replaced by this open one.
Variant openStart()
{
    return Variant::fromDate(EncodeDate(1899, 12, 31));
}

Variant openEnd()
{
    return Variant::fromDate(EncodeDate(9999, 12, 31));
}

}  // namespace experts_sql

using namespace experts_sql;
using namespace object_sql;

// ---- TExpert ---------------------------------------------------------------------------

TExpert::TExpert(TableDataSession& session) : session_(session)
{
}

// Fills the fields directly, not through the setters, so stored values are neither length-checked
// nor counted as changes. When no row has the id, the callback does not run and the fields stay as
// they were, though the modified flag is still cleared.
void TExpert::Load(int id)
{
    eachRow(session_,
            QStringLiteral("SELECT I_EXPERT, E_NAME1, E_NAME2, E_NAME3, PRED_ID, DOL_ID FROM IPI0.I_EXPERTS WHERE "
                           "I_EXPERT=:I_EXPERT"),
            {{QStringLiteral("I_EXPERT"), Variant(id)}}, [this](Query& q) {
                expertId_ = q.fieldByName(QStringLiteral("I_EXPERT")).asInteger();
                names_[0] = q.fieldByName(QStringLiteral("E_NAME1")).asString();
                names_[1] = q.fieldByName(QStringLiteral("E_NAME2")).asString();
                names_[2] = q.fieldByName(QStringLiteral("E_NAME3")).asString();
                predId_ = q.fieldByName(QStringLiteral("PRED_ID")).asInteger();
                dolId_ = q.fieldByName(QStringLiteral("DOL_ID")).asInteger();
            });
    modified_ = false;
}

// The caller must keep `which` within 0 to 2, as it indexes names_ without a check. Setting an
// equal name leaves the expert unmodified, so Save of the collection can pass him over.
void TExpert::SetName(int which, const QString& name)
{
    if (names_[which] == name)
        return;
    names_[which] = checkedText(name, kNameLength);
    modified_ = true;
}

// The two blanks are put in even when a part is empty: "A", "" and "C" give "A", two blanks and
// "C".
QString TExpert::FullName() const
{
    return names_[0] + u' ' + names_[1] + u' ' + names_[2];
}

void TExpert::SetPredId(int v)
{
    if (predId_ != v) {
        predId_ = v;
        modified_ = true;
    }
}

void TExpert::SetDolId(int v)
{
    if (dolId_ != v) {
        dolId_ = v;
        modified_ = true;
    }
}

// Looks the name up afresh on each call. The period is half-open: a row whose DATE_KD equals the
// current date no longer counts. CURR_DATE is not among the parameters passed here, so the
// statement relies on the session's helpers to supply it. The result is empty when the query
// yields no string, for instance when no row is valid.
QString TExpert::PredName() const
{
    const Variant v = scalar(session_,
                             QStringLiteral("SELECT SNAME || ' ' || SNAME2 AS NAME FROM IC00.H_PRED WHERE "
                                            "PRED_ID=:PRED_ID AND DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE "
                                            "AND COR_TIP <> 'D'"),
                             {{QStringLiteral("PRED_ID"), Variant(predId_)}});
    return v.isString() ? v.toString() : QString();
}

QString TExpert::DolName() const
{
    const Variant v = scalar(session_,
                             QStringLiteral("SELECT NAME FROM IC00.DOL WHERE DOL_ID=:DOL_ID AND DATE_ND <= "
                                            ":CURR_DATE AND DATE_KD > :CURR_DATE AND COR_TIP <> 'D'"),
                             {{QStringLiteral("DOL_ID"), Variant(dolId_)}});
    return v.isString() ? v.toString() : QString();
}

// Does nothing when the expert has no row, as with one that was not yet stored. The object keeps
// its id and values afterwards, so a later Save would insert him again; TExperts::DeleteExpert
// therefore also drops him from the collections.
void TExpert::Delete()
{
    const SqlParams id{{QStringLiteral("I_EXPERT"), Variant(expertId_)}};
    Transaction tx(session_.database());
    // The roster rows, the leader references and the expert's own row change in one transaction,
    // so a failure half way cannot leave a group pointing at a missing expert.
    if (count(session_, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_EXPERTS WHERE I_EXPERT=:I_EXPERT"), id) > 0) {
        // No group keeps a member or a leader that is gone.
        execute(session_, QStringLiteral("DELETE FROM IPI0.I_EXPERT_ROSTER WHERE I_EXPERT=:I_EXPERT"), id);
        execute(session_, QStringLiteral("UPDATE IPI0.I_EXPERT_GROUPS SET I_EXPERT=NULL WHERE I_EXPERT=:I_EXPERT"), id);
        execute(session_, QStringLiteral("DELETE FROM IPI0.I_EXPERTS WHERE I_EXPERT = :I_EXPERT"), id);
    }
    tx.commit();
}

// The row's presence, not the id alone, decides between insert and update. An expert with id -1
// gets a new number, one whose id has no row is inserted under that same id, and the rest are
// updated.
void TExpert::Save()
{
    const int before = expertId_;
    try {
        Transaction tx(session_.database());
        SqlParams values{
            {QStringLiteral("E_NAME1"), Variant(names_[0])}, {QStringLiteral("E_NAME2"), Variant(names_[1])},
            {QStringLiteral("E_NAME3"), Variant(names_[2])}, {QStringLiteral("PRED_ID"), Variant(predId_)},
            {QStringLiteral("DOL_ID"), Variant(dolId_)},     {QStringLiteral("DATE_ND"), openStart()},
            {QStringLiteral("DATE_KD"), openEnd()}};
        const QString insert = QStringLiteral(
            "INSERT INTO IPI0.I_EXPERTS (I_EXPERT, E_NAME1, E_NAME2, E_NAME3, PRED_ID, DOL_ID, DATE_ND, DATE_KD) "
            "VALUES (:I_EXPERT, :E_NAME1, :E_NAME2, :E_NAME3, :PRED_ID, :DOL_ID, :DATE_ND, :DATE_KD)");
        // Each call works on its own copy of the values, so a second call with another id would
        // not carry two I_EXPERT parameters.
        auto insertAs = [&](int id) {
            SqlParams p = values;
            p.push_back({QStringLiteral("I_EXPERT"), Variant(id)});
            execute(session_, insert, p);
        };
        if (count(session_, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_EXPERTS WHERE I_EXPERT=:I_EXPERT"),
                  {{QStringLiteral("I_EXPERT"), Variant(expertId_)}}) == 0) {
            // The new id is one above the highest stored: 42 after 41, and 1 in an empty table,
            // where MAX gives null and COALESCE makes it 0.
            if (expertId_ == -1)
                expertId_ = insertWithNewId(
                    session_, QStringLiteral("SELECT COALESCE(MAX(I_EXPERT), 0)+1 FROM IPI0.I_EXPERTS"), insertAs);
            else
                insertAs(expertId_);
        } else {
            values.push_back({QStringLiteral("I_EXPERT"), Variant(expertId_)});
            execute(session_,
                    QStringLiteral("UPDATE IPI0.I_EXPERTS SET E_NAME1 = :E_NAME1, E_NAME2 = :E_NAME2, E_NAME3 = "
                                   ":E_NAME3, PRED_ID = :PRED_ID, DOL_ID = :DOL_ID, DATE_ND = :DATE_ND, DATE_KD = "
                                   ":DATE_KD WHERE I_EXPERT = :I_EXPERT"),
                    values);
        }
        tx.commit();
    } catch (...) {
        // A number taken in a transaction that did not commit belongs to no stored row. If it were
        // kept, another expert could get it meanwhile and the next Save would update his row.
        expertId_ = before;
        throw;
    }
    // Reached only after the commit, so a failed save leaves the expert flagged for the next
    // attempt.
    modified_ = false;
}

// ---- TExperts --------------------------------------------------------------------------

TExperts::TExperts(TableDataSession& session, std::weak_ptr<TInspectionData> root, int predId)
    : session_(session), root_(std::move(root)), predId_(predId)
{
}

// A negative predId_ loads the experts of all enterprises, any other value those of one. Rows are
// appended to experts_ without clearing it, so this is meant to run once on an empty collection,
// as TInspectionData::Create does.
void TExperts::LoadAll()
{
    const bool all = predId_ < 0;
    eachRow(session_,
            all ? QStringLiteral("SELECT I_EXPERT FROM IPI0.I_EXPERTS ORDER BY I_EXPERT")
                : QStringLiteral("SELECT I_EXPERT FROM IPI0.I_EXPERTS WHERE PRED_ID=:PRED_ID ORDER BY I_EXPERT"),
            all ? SqlParams{} : SqlParams{{QStringLiteral("PRED_ID"), Variant(predId_)}}, [this](Query& q) {
                auto e = std::make_shared<TExpert>(session_);
                e->Load(q.field(0).asInteger());
                e->SetAbsoluteIndex(int(experts_.size()));
                experts_.push_back(std::move(e));
            });
}

void TExperts::checkIndex(int index) const
{
    if (index < 0 || index >= int(experts_.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(index).arg(experts_.size()));
}

std::shared_ptr<TExpert> TExperts::Experts(int index) const
{
    checkIndex(index);
    return experts_[size_t(index)];
}

// Looks into the experts as well as at the collection's own flag, because an expert edited through
// his shared pointer does not notify the collections that hold him.
bool TExperts::Modified()
{
    if (!modified_)
        for (const auto& e : experts_)
            if (e->Modified())
                return true;
    return modified_;
}

// Moves the whole collection to another enterprise: every expert gets the new id and is flagged if
// it differs from his own. In a group the members are the shared objects, so the move shows in the
// full list too.
void TExperts::set_pred_id(int v)
{
    if (v == predId_)
        return;
    predId_ = v;
    modified_ = true;
    for (const auto& e : experts_)
        e->SetPredId(v);
}

// Returns the position of the new expert. Nothing is stored yet; he gets his id at the next Save.
int TExperts::AddNewExpert()
{
    auto e = std::make_shared<TExpert>(session_);
    e->SetPredId(predId_);
    e->SetAbsoluteIndex(int(experts_.size()));
    experts_.push_back(std::move(e));
    modified_ = true;
    return int(experts_.size()) - 1;
}

// All three names must match, and the first match wins. Case is ignored for Latin letters only, so
// two Cyrillic spellings that differ in case are different names here.
int TExperts::FindExpert(const QString& name1, const QString& name2, const QString& name3) const
{
    const QString n1 = latinUpper(name1), n2 = latinUpper(name2), n3 = latinUpper(name3);
    for (size_t i = 0; i < experts_.size(); ++i) {
        const TExpert& e = *experts_[i];
        if (latinUpper(e.Name1()) == n1 && latinUpper(e.Name2()) == n2 && latinUpper(e.Name3()) == n3)
            return int(i);
    }
    return -1;
}

int TExperts::FindExpert1(int expertId) const
{
    for (size_t i = 0; i < experts_.size(); ++i)
        if (experts_[i]->ExpertId() == expertId)
            return int(i);
    return -1;
}

// Takes the expert out of this collection in memory only; his row in the register stays.
// DeleteExpert is the call that removes both.
void TExperts::RemoveExpert(int index)
{
    checkIndex(index);
    experts_.erase(experts_.begin() + index);
    modified_ = true;
}

void TExperts::DeleteExpert(int index)
{
    checkIndex(index);
    // This copy keeps the object alive after RemoveExpert has erased it from the list, since
    // ForgetExpert still needs its address. The database goes first: if Delete throws, the list is
    // unchanged.
    const std::shared_ptr<TExpert> e = experts_[size_t(index)];
    e->Delete();
    RemoveExpert(index);
    // Gone from the register: no collection of the root keeps him, so that no later
    // Save stores him again (his row, a member row, a group's leader).
    if (const auto root = root_.lock())
        root->ForgetExpert(*e);
}

// Compares addresses, not ids, so that of several unsaved experts, who share the id -1, only the
// given one goes. The modified flag is left alone, as TExpert::Delete has already removed the rows
// concerned.
void TExperts::ForgetExpert(const TExpert& expert)
{
    std::erase_if(experts_, [&expert](const std::shared_ptr<TExpert>& e) { return e.get() == &expert; });
}

void TExperts::saveMembers()
{
    // A new expert is stored even when none of his values was set.
    for (const auto& e : experts_)
        if (e->Modified() || e->ExpertId() < 0)
            e->Save();
}

void TExperts::Save()
{
    saveMembers();
    modified_ = false;
}

// ---- TExpertGroup ----------------------------------------------------------------------

TExpertGroup::TExpertGroup(TableDataSession& session, std::weak_ptr<TInspectionData> root,
                           std::shared_ptr<TExperts> all)
    : TExperts(session, std::move(root), all->pred_id()), all_(std::move(all))
{
}

// Leaves the object untouched when the group has no row. Leader and members are looked up in all_
// and shared with it, so the experts must be loaded first; an id that all_ does not hold is passed
// over.
void TExpertGroup::Load(int groupId)
{
    bool found = false;
    Variant leader;
    eachRow(session_, QStringLiteral("SELECT I_GROUP, ACOMMENT, I_EXPERT FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP=:G"),
            {{QStringLiteral("G"), Variant(groupId)}}, [&](Query& q) {
                found = true;
                caption_ = q.fieldByName(QStringLiteral("ACOMMENT")).asString();
                leader = q.fieldByName(QStringLiteral("I_EXPERT")).value();
            });
    if (!found)
        return;
    groupId_ = groupId;
    if (!leader.isClear()) {
        const int at = all_->FindExpert1(leader.toInt());
        if (at >= 0)
            leader_ = all_->Experts(at);
    }
    eachRow(session_, QStringLiteral("SELECT I_EXPERT FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP=:G ORDER BY I_EXPERT"),
            {{QStringLiteral("G"), Variant(groupId)}}, [&](Query& q) {
                const int at = all_->FindExpert1(q.field(0).asInteger());
                if (at >= 0)
                    experts_.push_back(all_->Experts(at));
            });
}

void TExpertGroup::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = checkedText(caption, kCaptionLength);
    modified_ = true;
}

int TExpertGroup::ExpertLeaderIndex() const
{
    if (!leader_)
        return -1;
    return FindExpert(leader_->Name1(), leader_->Name2(), leader_->Name3());
}

void TExpertGroup::SetExpertLeaderIndex(int index)
{
    if (index == ExpertLeaderIndex())
        return;
    // An index outside the member list, such as -1, clears the leader and is not an error.
    if (index < 0 || index >= int(experts_.size()))
        leader_.reset();
    else
        leader_ = experts_[size_t(index)];
    modified_ = true;
}

void TExpertGroup::AddExpert(int expertIndex)
{
    for (const auto& e : experts_)
        if (e->AbsoluteIndex() == expertIndex)
            return;
    experts_.push_back(all_->Experts(expertIndex));
    modified_ = true;
}

void TExpertGroup::RemoveExpert(int index)
{
    checkIndex(index);
    // This test has to come before the erase, because ExpertLeaderIndex searches experts_ for the
    // leader and would not find him afterwards.
    if (index == ExpertLeaderIndex())
        leader_.reset();
    TExperts::RemoveExpert(index);
}

// The leader is held by a pointer of his own, so dropping the member alone would keep the deleted
// expert alive here and let Save write his id as the leader.
void TExpertGroup::ForgetExpert(const TExpert& expert)
{
    if (leader_.get() == &expert)
        leader_.reset();
    TExperts::ForgetExpert(expert);
}

bool TExpertGroup::Modified()
{
    return TExperts::Modified();
}

void TExpertGroup::Delete()
{
    const SqlParams id{{QStringLiteral("G"), Variant(groupId_)}};
    Transaction tx(session_.database());
    if (count(session_, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP=:G"), id) > 0) {
        execute(session_, QStringLiteral("DELETE FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP=:G"), id);
        execute(session_, QStringLiteral("DELETE FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP = :G"), id);
    }
    tx.commit();
}

void TExpertGroup::Save()
{
    // New members are stored first, because the leader and roster rows below need their ids. This
    // happens outside the group's transaction: if the group then fails, the experts already saved
    // stay saved.
    saveMembers();
    const int before = groupId_;
    try {
        Transaction tx(session_.database());
        // A leader without an id yet is written as null, so no reference to a missing expert row
        // is stored.
        const Variant leader = leader_ && leader_->ExpertId() >= 0 ? Variant(leader_->ExpertId()) : Variant::null();
        const SqlParams values{{QStringLiteral("ACOMMENT"), Variant(caption_)}, {QStringLiteral("LEADER"), leader}};
        auto insertAs = [&](int id) {
            SqlParams p = values;
            p.push_back({QStringLiteral("G"), Variant(id)});
            execute(session_,
                    QStringLiteral("INSERT INTO IPI0.I_EXPERT_GROUPS (I_GROUP, ACOMMENT, I_EXPERT) VALUES (:G, "
                                   ":ACOMMENT, :LEADER)"),
                    p);
        };
        if (count(session_, QStringLiteral("SELECT COUNT(*) FROM IPI0.I_EXPERT_GROUPS WHERE I_GROUP=:G"),
                  {{QStringLiteral("G"), Variant(groupId_)}}) == 0) {
            if (groupId_ == -1)
                groupId_ = insertWithNewId(
                    session_, QStringLiteral("SELECT COALESCE(MAX(I_GROUP), 0)+1 FROM IPI0.I_EXPERT_GROUPS"), insertAs);
            else
                insertAs(groupId_);
        } else {
            SqlParams p = values;
            p.push_back({QStringLiteral("G"), Variant(groupId_)});
            execute(session_,
                    QStringLiteral("UPDATE IPI0.I_EXPERT_GROUPS SET ACOMMENT=:ACOMMENT, I_EXPERT=:LEADER WHERE "
                                   "I_GROUP=:G"),
                    p);
        }
        // The member rows: those of experts no longer members go, the new members' come.
        std::set<int> members;
        for (const auto& e : experts_)
            members.insert(e->ExpertId());
        std::set<int> stored;
        eachRow(session_, QStringLiteral("SELECT I_EXPERT FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP=:G"),
                {{QStringLiteral("G"), Variant(groupId_)}},
                [&stored](Query& q) { stored.insert(q.field(0).asInteger()); });
        // Only the differences are written. With 3, 5 and 8 stored and 5 and 9 as members, 3 and 8
        // are deleted, 9 is inserted and the row of 5 is not touched.
        for (int expert : stored)
            if (!members.contains(expert))
                execute(session_, QStringLiteral("DELETE FROM IPI0.I_EXPERT_ROSTER WHERE I_GROUP=:G AND I_EXPERT=:E"),
                        {{QStringLiteral("G"), Variant(groupId_)}, {QStringLiteral("E"), Variant(expert)}});
        for (int expert : members)
            if (!stored.contains(expert))
                execute(session_,
                        QStringLiteral("INSERT INTO IPI0.I_EXPERT_ROSTER (I_GROUP, I_EXPERT) VALUES (:G, :E)"),
                        {{QStringLiteral("G"), Variant(groupId_)}, {QStringLiteral("E"), Variant(expert)}});
        tx.commit();
    } catch (...) {
        // As in TExpert::Save, an id from a transaction that failed must not stay with the object.
        groupId_ = before;
        throw;
    }
    modified_ = false;
}

// ---- TExpertGroups ---------------------------------------------------------------------

TExpertGroups::TExpertGroups(TableDataSession& session, std::weak_ptr<TInspectionData> root,
                             std::shared_ptr<TExperts> all, int predId)
    : session_(session), root_(std::move(root)), all_(std::move(all)), predId_(predId)
{
}

// For one enterprise, a group is loaded when at least one of its members belongs there; a group
// without members is then left out. The join yields a row for each such member, and DISTINCT
// reduces them to one group.
void TExpertGroups::LoadAll()
{
    const bool all = predId_ == -1;
    eachRow(session_,
            all ? QStringLiteral("SELECT G.I_GROUP FROM IPI0.I_EXPERT_GROUPS G ORDER BY G.I_GROUP")
                : QStringLiteral("SELECT DISTINCT G.I_GROUP FROM IPI0.I_EXPERT_GROUPS G, IPI0.I_EXPERT_ROSTER R, "
                                 "IPI0.I_EXPERTS E WHERE G.I_GROUP=R.I_GROUP AND E.I_EXPERT=R.I_EXPERT AND "
                                 "E.PRED_ID=:PRED_ID ORDER BY G.I_GROUP"),
            all ? SqlParams{} : SqlParams{{QStringLiteral("PRED_ID"), Variant(predId_)}}, [this](Query& q) {
                auto g = std::make_shared<TExpertGroup>(session_, root_, all_);
                g->Load(q.field(0).asInteger());
                g->SetIndex(int(groups_.size()));
                groups_.push_back(std::move(g));
            });
}

std::shared_ptr<TExpertGroup> TExpertGroups::Groups(int index) const
{
    if (index < 0 || index >= int(groups_.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(index).arg(groups_.size()));
    return groups_[size_t(index)];
}

bool TExpertGroups::Modified()
{
    if (!modified_)
        for (const auto& g : groups_)
            if (g->Modified()) {
                // A change found in a group is remembered, which spares the next call the search.
                modified_ = true;
                break;
            }
    return modified_;
}

void TExpertGroups::set_pred_id(int v)
{
    if (v == predId_)
        return;
    predId_ = v;
    modified_ = true;
    for (const auto& g : groups_)
        g->set_pred_id(v);
}

std::shared_ptr<TExpertGroup> TExpertGroups::AddNewExpertGroup()
{
    auto g = std::make_shared<TExpertGroup>(session_, root_, all_);
    g->SetCaption(QStringLiteral("Новая группа"));
    g->SetIndex(int(groups_.size()));
    g->set_pred_id(predId_);
    groups_.push_back(g);
    modified_ = true;
    return g;
}

// Unlike FindExpert, this ignores case in Cyrillic too, since toUpper converts all letters. The
// first of several equal captions is returned.
int TExpertGroups::FindExpertGroup(const QString& caption) const
{
    const QString wanted = caption.toUpper();
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i]->Caption().toUpper() == wanted)
            return int(i);
    return -1;
}

int TExpertGroups::FindExpertGroup2(int groupId) const
{
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i]->GroupId() == groupId)
            return int(i);
    return -1;
}

// Removes the group in memory and queues it in removed_; its rows go at the next Save. A bad index
// throws in Groups before anything has changed.
void TExpertGroups::RemoveExpertGroup(int index)
{
    const std::shared_ptr<TExpertGroup> g = Groups(index);
    removed_.push_back(g);
    groups_.erase(groups_.begin() + index);
    // Groups behind the gap move up by one and need their index renewed: with five groups and
    // index 2 removed, the former 3 and 4 become 2 and 3.
    for (size_t i = size_t(index); i < groups_.size(); ++i)
        groups_[i]->SetIndex(int(i));
    modified_ = true;
    // No inspection of the root keeps a group that is gone.
    if (const auto root = root_.lock(); root && root->Inspections())
        root->Inspections()->GroupRemoved(*g);
}

void TExpertGroups::DeleteExpertGroup(int groupId)
{
    const int at = FindExpertGroup2(groupId);
    if (at < 0)
        return;
    // The rows go at once here. RemoveExpertGroup still queues the group, but the later Delete
    // finds no row and does nothing.
    groups_[size_t(at)]->Delete();
    RemoveExpertGroup(at);
    modified_ = false;
}

void TExpertGroups::ForgetExpert(const TExpert& expert)
{
    for (const auto& g : groups_)
        g->ForgetExpert(expert);
    for (const auto& g : removed_)
        g->ForgetExpert(expert);
}

void TExpertGroups::Save()
{
    // A group leaves the queue only after its Delete has succeeded, so when one throws, it and
    // those behind it are tried again by the next Save.
    while (!removed_.empty()) {
        removed_.front()->Delete();
        removed_.erase(removed_.begin());
    }
    for (const auto& g : groups_)
        if (g->Modified() || g->GroupId() < 0)
            g->Save();
    modified_ = false;
}

// ---- TInspectionData -------------------------------------------------------------------

std::shared_ptr<TInspectionData> TInspectionData::Create(TableDataSession& session,
                                                         std::shared_ptr<InspectionHost> host, int predId)
{
    // The root must exist first, since each collection takes a weak pointer to it; a strong one
    // would form a cycle that keeps both alive forever. Experts come before groups, which look
    // their members up in that list, and the inspections are given the groups.
    std::shared_ptr<TInspectionData> root(new TInspectionData(predId));
    root->experts_ = std::make_shared<TExperts>(session, root, predId);
    root->experts_->LoadAll();
    root->groups_ = std::make_shared<TExpertGroups>(session, root, root->experts_, predId);
    root->groups_->LoadAll();
    root->inspections_ = std::make_shared<TInspections>(std::move(host), root, root->groups_, predId);
    root->inspections_->LoadAll();
    return root;
}

void TInspectionData::ForgetExpert(const TExpert& expert)
{
    experts_->ForgetExpert(expert);
    groups_->ForgetExpert(expert);
}

// Experts go first so that the groups find their ids. No transaction spans the three calls: when a
// later one throws, what the earlier ones stored remains.
void TInspectionData::Save()
{
    experts_->Save();
    groups_->Save();
    inspections_->Save();
}
