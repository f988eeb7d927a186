#pragma once
// The experts of an enterprise and their groups, as automation objects of a client:
// one object per expert (TExpert, a row of IPI0.I_EXPERTS), the collection of the
// enterprise's experts (TExperts), one object per expert group (TExpertGroup, a row of
// IPI0.I_EXPERT_GROUPS, itself a collection of its members, IPI0.I_EXPERT_ROSTER) and
// the collection of groups (TExpertGroups). The root of an enterprise's inspection
// data (TInspectionData, made by InitializeInspections) holds both collections.
//
// Changes stay in the objects (Modified) until a Save, which runs in one transaction
// per expert and per group; a new object has id -1 until its first Save gives it the
// largest id plus 1. Two sessions that save new objects at once get distinct ids: an
// id taken meanwhile by the other is noticed by the primary key and the next one is
// tried. Deletes act at once: an expert's delete also takes him out of every group
// (and as a leader), a group's delete removes its member rows; an expert deleted
// through a collection (DeleteExpert) also leaves every collection of his root, the
// enterprise's experts and every group with the inspections assigned to them, so that
// none of them stores him again. Every value goes into the statements as a bound
// parameter.
#include "platform/variant.h"

#include <QString>

#include <memory>
#include <vector>

class InspectionHost;
class TableDataSession;
class TInspectionData;
class TInspections;

class TExpert : public AutomationObject {
public:
    explicit TExpert(TableDataSession& session);
    QString className() const override { return QStringLiteral("TExpert"); }

    // The expert's row (none found: the defaults and id -1).
    void Load(int id);

    int ExpertId() const { return expertId_; }
    const QString& Name1() const { return names_[0]; }
    const QString& Name2() const { return names_[1]; }
    const QString& Name3() const { return names_[2]; }
    // A different text is stored and marks the expert; a text longer than the column
    // is refused and nothing changes.
    void SetName(int which, const QString& name);
    QString FullName() const;
    int PredId() const { return predId_; }
    void SetPredId(int v);
    int DolId() const { return dolId_; }
    void SetDolId(int v);
    // The enterprise's and the post's names at the session's date ("" when none).
    QString PredName() const;
    QString DolName() const;
    bool Modified() const { return modified_; }
    int AbsoluteIndex() const { return absoluteIndex_; }
    void SetAbsoluteIndex(int v) { absoluteIndex_ = v; }

    // Deletes the row at once (with its memberships and leaderships); the object
    // itself does not change.
    void Delete();
    // Inserts or updates the row in a transaction of its own.
    void Save();

    // The longest name a column holds.
    static constexpr int kNameLength = 64;

private:
    TableDataSession& session_;
    int expertId_ = -1;
    QString names_[3];
    int predId_ = -1;
    int dolId_ = -1;
    bool modified_ = false;
    int absoluteIndex_ = -1;
};

class TExperts : public AutomationObject {
public:
    TExperts(TableDataSession& session, std::weak_ptr<TInspectionData> root, int predId);
    QString className() const override { return QStringLiteral("TExperts"); }

    // The experts of the enterprise (all with -1), in the order of their ids.
    void LoadAll();

    std::shared_ptr<TExpert> Experts(int index) const;
    int CountExperts() const { return int(experts_.size()); }
    virtual bool Modified();
    int pred_id() const { return predId_; }
    virtual void set_pred_id(int v);
    int AddNewExpert();
    int FindExpert(const QString& name1, const QString& name2, const QString& name3) const;
    int FindExpert1(int expertId) const;
    virtual void RemoveExpert(int index);
    // RemoveExpert, then the expert's Delete; then no collection of the root keeps him.
    void DeleteExpert(int index);
    virtual void Save();
    std::shared_ptr<TInspectionData> InspectionData() const { return root_.lock(); }
    // An expert deleted from the register leaves the collection (a group: as a member
    // and as its leader). Nothing is left to store for it: Modified is unchanged.
    virtual void ForgetExpert(const TExpert& expert);

protected:
    void checkIndex(int index) const;
    void saveMembers();

    TableDataSession& session_;
    std::weak_ptr<TInspectionData> root_;
    int predId_;
    bool modified_ = false;
    std::vector<std::shared_ptr<TExpert>> experts_;
};

class TExpertGroup : public TExperts {
public:
    TExpertGroup(TableDataSession& session, std::weak_ptr<TInspectionData> root, std::shared_ptr<TExperts> all);
    QString className() const override { return QStringLiteral("TExpertGroup"); }

    // The group's row and members (none found: a group with id -1).
    void Load(int groupId);

    int GroupId() const { return groupId_; }
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    std::shared_ptr<TExpert> ExpertLeader() const { return leader_; }
    int ExpertLeaderIndex() const;
    void SetExpertLeaderIndex(int index);
    int Index() const { return index_; }
    void SetIndex(int v) { index_ = v; }
    // Adds the expert at that position of the enterprise's experts.
    void AddExpert(int expertIndex);
    void RemoveExpert(int index) override;
    void ForgetExpert(const TExpert& expert) override;
    std::shared_ptr<TExperts> AllExperts() const { return all_; }
    bool Modified() override;
    void Save() override;
    // Deletes the row and its member rows at once.
    void Delete();

    static constexpr int kCaptionLength = 128;

private:
    std::shared_ptr<TExperts> all_;
    int groupId_ = -1;
    QString caption_;
    std::shared_ptr<TExpert> leader_;
    int index_ = -1;
};

class TExpertGroups : public AutomationObject {
public:
    TExpertGroups(TableDataSession& session, std::weak_ptr<TInspectionData> root, std::shared_ptr<TExperts> all,
                  int predId);
    QString className() const override { return QStringLiteral("TExpertGroups"); }

    // The groups with a member of the enterprise (all with -1), in the order of their ids.
    void LoadAll();

    std::shared_ptr<TExpertGroup> Groups(int index) const;
    int CountGroups() const { return int(groups_.size()); }
    bool Modified();
    int pred_id() const { return predId_; }
    void set_pred_id(int v);
    std::shared_ptr<TExpertGroup> AddNewExpertGroup();
    int FindExpertGroup(const QString& caption) const;
    int FindExpertGroup2(int groupId) const;
    void RemoveExpertGroup(int index);
    void DeleteExpertGroup(int groupId);
    void Save();
    std::shared_ptr<TInspectionData> InspectionData() const { return root_.lock(); }
    // An expert deleted from the register leaves every group.
    void ForgetExpert(const TExpert& expert);

private:
    TableDataSession& session_;
    std::weak_ptr<TInspectionData> root_;
    std::shared_ptr<TExperts> all_;
    int predId_;
    bool modified_ = false;
    std::vector<std::shared_ptr<TExpertGroup>> groups_;
    std::vector<std::shared_ptr<TExpertGroup>> removed_;
};

// The inspection data of an enterprise (-1: of all): its experts, expert groups and
// inspections (inspections.h).
class TInspectionData : public AutomationObject, public std::enable_shared_from_this<TInspectionData> {
public:
    // The experts first, then the groups (the inspections find their groups there),
    // then the inspections.
    static std::shared_ptr<TInspectionData> Create(TableDataSession& session, std::shared_ptr<InspectionHost> host,
                                                   int predId);
    QString className() const override { return QStringLiteral("TInspectionData"); }

    int PredId() const { return predId_; }
    std::shared_ptr<TExperts> Experts() const { return experts_; }
    std::shared_ptr<TExpertGroups> ExpertGroups() const { return groups_; }
    std::shared_ptr<TInspections> Inspections() const { return inspections_; }
    // The experts' Save, then the groups', then the inspections'.
    void Save();
    // An expert deleted from the register leaves the experts and every group (the
    // inspections see their groups' members).
    void ForgetExpert(const TExpert& expert);

private:
    TInspectionData(int predId) : predId_(predId) { }
    int predId_;
    std::shared_ptr<TExperts> experts_;
    std::shared_ptr<TExpertGroups> groups_;
    std::shared_ptr<TInspections> inspections_;
};
