#pragma once
// The inspections of an enterprise as automation objects of a client: one object per
// inspection (TInspection, a row of IPI0.I_INSPECTIONS with its structures in
// IPI0.I_INSPECTED: each structure with the day it was inspected and its sixteen
// assessment points) and the collection of the enterprise's inspections (TInspections)
// with its index of the inspections that hold a structure, across all enterprises. The
// root of the enterprise's inspection data (TInspectionData, experts.h) holds the
// collection beside the experts and groups.
//
// Changes stay in the objects (Modified) until a Save, which stores an inspection and
// its structures in one transaction; a new inspection has id -1 until its first Save
// gives it the largest id plus 1 (another session that took that id meanwhile is
// noticed by the primary key, and the next one is tried). Delete acts at once and takes
// the inspection's structure rows with it. A structure is refused by an inspection when
// another inspection that holds it has a period that meets this one's (the overlap
// message is left as the session's last error); dates outside their limits are refused
// the same way, the old value staying.
//
// The structure view (ZuvoViewData) reads the structures from the session's temporary
// table SESSION.I_INSPECTED, made once per session (InspectionHost).
#include "modules/act_inspection.h"
#include "platform/variant.h"
#include "structures/assessment.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class TableDataSession;
class TExpertGroup;
class TExpertGroups;
class TInspectionData;
class TInspections;

// What the inspections need of their session besides its table data.
class InspectionHost {
public:
    virtual ~InspectionHost() = default;
    virtual TableDataSession& data() = 0;
    // The session's last-error text (GetLastError); empty clears it.
    virtual void setLastError(const QString& text) = 0;
    // The server's condition assessment of a structure version at a date (1991 or 2003).
    virtual AssessmentResults assess(int32_t iZuvo, const Variant& key, TDateTime date, int method) = 0;
    // Makes the session's temporary table SESSION.I_INSPECTED unless it is made.
    virtual void makeInspectedTable() = 0;
};

// The sixteen assessment points of a structure, in the order of their columns.
enum TPointKind {
    pkKsost,
    pkKsod,
    pkQsost,
    pkQsod,
    pkKbsost,
    pkKbsod,
    pkKdsost,
    pkKdsod,
    pkKgsost,
    pkKgsod,
    pkKrsost,
    pkKrsod,
    pkKsost1991,
    pkKsod1991,
    pkQsost1991,
    pkQsod1991,
    kPointKindCount
};

class TInspection : public AutomationObject, public ActInspection {
public:
    TInspection(std::shared_ptr<InspectionHost> host, std::shared_ptr<TExpertGroups> groups,
                std::weak_ptr<TInspections> owner);
    QString className() const override { return QStringLiteral("TInspection"); }

    // The stored inspection of that id (none: a new one with id -1 and no structures).
    void Load(int id);
    // A new inspection with that caption and structure list.
    void MakeNew(const QString& caption, const Variant& zuvoArray);

    // Deletes the stored row and its structure rows at once; the object does not change.
    void Delete();
    // Stores the inspection and its structures in one transaction (the assigned group
    // first, when it is modified).
    void Save();

    int InspectionId() const { return id_; }
    int pred_id() const { return predId_; }
    void set_pred_id(int v);
    TDateTime DateStart() const override { return dateStart_; }
    void SetDateStart(TDateTime v);
    TDateTime DateEnd() const override { return dateEnd_; }
    void SetDateEnd(TDateTime v);
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& v);
    int GroupIndex() const;
    void SetGroupIndex(int v);
    bool Modified() const { return modified_; }
    QString PredName() const;
    bool ExpertGroupAssigned() const { return bool(group_); }
    std::shared_ptr<TExpertGroup> Group() const { return group_; }
    int Index() const { return index_; }
    void SetIndex(int v) { index_ = v; }
    // Takes the group out of the assignment when it is that group (Modified unchanged).
    void ForgetGroup(const TExpertGroup& group);

    // The structure list: Null when empty, else [1..n, 1..2] of I_ZUVO and H_I_ZUVO.
    Variant ZuvoArray() const override;
    // A different list takes the place of the old one; the rows it keeps keep their
    // days and points, new rows get the first day and no points.
    void SetZuvoArray(const Variant& v);
    int CountZuvo() const { return int(rows_.size()); }
    // The row (from 1) of a structure, -1 when it is not listed.
    int FindZuvoInArray(int iZuvo, const Variant& key) const;
    // Appends an admitted structure; its row, or -1 when it was refused.
    int AddZuvo(int iZuvo, const Variant& key);
    void RemoveZuvo(int iZuvo, const Variant& key);
    void ClearZuvoArray();
    Variant i_zuvo(int row) const;
    void set_i_zuvo(int row, int v);
    Variant h_i_zuvo(int row) const;
    void set_h_i_zuvo(int row, const Variant& v);
    Variant InspectionDate(int row) const;
    void SetInspectionDate(int row, TDateTime v);
    TDateTime ZuvoDateMin() const;
    TDateTime ZuvoDateMax() const;

    // Copies the list into the session's temporary table.
    void FlushZuvoData();
    // [packet, 26 captions, 26 widths] of the list's structures; DataKind 1 fills the
    // condition values by the assessment at the inspection's last day.
    Variant ZuvoViewData(int dataKind);

    // A point of a listed structure (Empty for a structure not listed).
    Variant AssesmentPoint(int iZuvo, const Variant& key, int kind) const;
    void SetAssesmentPoint(int iZuvo, const Variant& key, int kind, double v);
    // The sixteen points of a listed structure by the assessment at its inspection day.
    void UpdateAssessmentInfo(int iZuvo, const Variant& key);
    // A packet of the structure's record (all records with i_zuvo -1), with the
    // inspection's period, caption, expert and position.
    Variant AsDataset(int iZuvo, const Variant& key);

    static constexpr int kCaptionLength = 254;

    // Whether this period (start, end) and another inspection's lie apart: one that
    // begins earlier must end by the other's first day, one that begins later must
    // begin on or after the other's last day; two that begin on one day meet.
    static bool PeriodsApart(TDateTime start, TDateTime end, TDateTime otherStart, TDateTime otherEnd);

private:
    struct Row {
        int iZuvo = 0;
        Variant key;
        TDateTime date = 0;
        std::array<double, kPointKindCount> points{};
    };

    bool CanAddZuvo(int iZuvo, const Variant& key);
    void SaveInspectedStructures();
    void checkRow(int row) const;
    void loadRows();

    std::shared_ptr<InspectionHost> host_;
    std::shared_ptr<TExpertGroups> groups_;
    std::weak_ptr<TInspections> owner_;
    int id_ = -1;
    std::vector<Row> rows_;
    bool listed_ = false;  // the list is an array (perhaps without rows)
    int predId_ = -1;
    TDateTime dateStart_ = 0, dateEnd_ = 0;
    QString caption_;
    bool modified_ = false;
    std::shared_ptr<TExpertGroup> group_;
    int index_ = -1;
};

class TInspections : public AutomationObject, public std::enable_shared_from_this<TInspections> {
public:
    TInspections(std::shared_ptr<InspectionHost> host, std::weak_ptr<TInspectionData> root,
                 std::shared_ptr<TExpertGroups> groups, int predId);
    QString className() const override { return QStringLiteral("TInspections"); }

    // The inspections of the enterprise (all with -1), in the order of their ids.
    void LoadAll();

    // Deletes the removed inspections, then stores the modified ones in list order (a
    // new inspection nobody changed is not among them).
    void Save();
    std::shared_ptr<TInspection> AddNewInspection();
    int FindInspection(const QString& caption) const;
    int FindInspection1(int inspectionId) const;
    void DeleteInspection(int inspectionId);
    void RemoveInspection(int index);
    int pred_id() const { return predId_; }
    std::shared_ptr<TInspection> Inspections(int index) const;
    bool Modified();
    int CountInspections() const { return int(list_.size()); }
    QString PredName() const;
    std::shared_ptr<TInspectionData> InspectionData() const { return root_.lock(); }

    // The inspections that hold a structure (read from the register on first use).
    std::shared_ptr<TInspection> InspectionsByZuvo(int iZuvo, const Variant& key, int index);
    int InspectionsByZuvoCount(int iZuvo, const Variant& key);
    Variant InspectionsByZuvoAsDataset(int iZuvo, const Variant& key);
    void UpdateAssessmentInfo(int iZuvo, const Variant& key);

    // The index entry of a structure: the inspections that hold it.
    const std::vector<std::shared_ptr<TInspection>>& InspectionsOf(int iZuvo, const Variant& key);
    void RegisterZuvoInspection(TInspection& inspection, int iZuvo, const Variant& key);
    void UnregisterZuvoInspection(const TInspection& inspection, int iZuvo, const Variant& key);
    // A group left the groups' collection: no inspection keeps it.
    void GroupRemoved(const TExpertGroup& group);

private:
    int findKey(int iZuvo, const Variant& key) const;
    int loadInspectionsByZuvo(int iZuvo, const Variant& key);
    // The shared object of an inspection of the list or of the index.
    std::shared_ptr<TInspection> holderOf(const TInspection& inspection) const;

    std::shared_ptr<InspectionHost> host_;
    std::weak_ptr<TInspectionData> root_;
    std::shared_ptr<TExpertGroups> groups_;
    int predId_;
    bool modified_ = false;
    std::vector<std::shared_ptr<TInspection>> list_;
    std::vector<std::shared_ptr<TInspection>> removed_;
    std::vector<std::pair<int, QByteArray>> keys_;
    std::vector<std::vector<std::shared_ptr<TInspection>>> byZuvo_;
};

// Two version keys denote one version when their first 13 bytes are equal.
bool VersionKeysEqual(const Variant& a, const Variant& b);
