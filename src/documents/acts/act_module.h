#pragma once
// TActDataModule: the inspection act ("Акт осмотра"): the defects found on the
// structures of the selection, with the works recommended for them, each structure's
// condition scores and the totals of the defects by the party that eliminates them. The
// same module writes the report on the defects eliminated in a period (preferences 256
// = 1 and 257 = 0). Its options are the user's preferences 1 and 250 to 264. One sheet,
// SheetAct, landscape.
#include "documents/common/doc_module.h"
#include "platform/regional.h"
#include "structures/assessment.h"
#include "xlsheet/xlsheet.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class Query;

class TActDataModule : public TDocumentModule {
public:
    explicit TActDataModule(const DocumentContext& context);
    ~TActDataModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    // Reads the options from the user's preferences (a flag is set by the value 1).
    virtual void ReadActOptions();
    // Whether a defect row belongs to the document: its state (outstanding, eliminated
    // or both by the mode), its party ("B", "*", "+"), its date (eliminated in report
    // mode, else detected; a missing date counts as the zero date) within the period,
    // and that it is a defect at all.
    bool DefectPasses(const Variant& dRem, const Variant& dObnar, const QString& party, bool isDefect) const;
    // The report on eliminated defects, not the act.
    bool ReportMode() const { return FEliminated && !FOutstanding; }
    // The volume of a work as column 6 shows it: the volume, and the unit; a unit that
    // begins with a number is folded into the volume ("10 м" of volume 2: "20 м").
    static QString WorkVolumeText(double volume, const QString& unit);

    QString FApproachTrackIds;
    int FClassificationYear = 2003;
    QString FCategoryField = QStringLiteral("KAT");
    FormatSettings FDateFormat;
    QString FChairmanText, FMembersText;
    bool FShowWorks = true, FEliminated = false, FOutstanding = true, FBridgeBrigade = true, FTrackBrigade = true,
         FSpecialOrg = true, FShowStructuresWithoutDefects = true, FShowDefectId = false, FShowDefectCode = false,
         FGroupByElement = true, FNumberDefects = true, FPartScores = true, FOrderByNumber = true;
    QString FPeriodStartText, FPeriodEndText;
    TDateTime FPeriodStart = 0, FPeriodEnd = 0;

    TXLSheet SheetAct;

    // The six row formats.
    void FormatLocationRow(int row);
    void FormatStructureRow(int row);
    void FormatElementRow(int row);
    void FormatNoDefectsRow(int row);
    void FormatDefectRow(int row);
    void FormatWorkRow(int row);

protected:
    // No structures: refused.
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    // The queries closed and the selection removed; the sheet's record appended only
    // after a build that went well (a failed build leaves no half-written act).
    void FinishBuild(TDocRecordSet& docData, bool filled) override;

    void PrepareActData(const Variant& params);
    void BuildActSheet();
    void CloseActQueries();

private:
    struct Row;
    struct Work {
        QString name, note, unit;
        double volume = 0;
    };
    struct Track {
        QString nom, spc;
    };
    struct Scheme {
        QString scheme;
        Variant length;
    };

    void readRows();
    void nextRow();
    void writeHeader();
    void writeStructure(const Row& s);
    void writeClosing();
    void writeTotals(int party);
    void fitRowHeight(int row);
    std::unique_ptr<Query> openQuery(const QString& sql);
    TAssessmentModule& assessment();

    std::vector<Row> rows_;
    std::map<std::pair<int, int>, std::vector<Work>> works_;  // by structure and defect
    std::map<std::pair<int, int>, Track> tracks_;             // by structure and track id
    std::map<int, Scheme> schemes_;                           // by structure
    std::unique_ptr<TAssessmentModule> assessment_;
    int row_ = 9;
    QString lastLocation_;
    std::vector<double> conditionScores_, maintenanceScores_;
    bool conditionFlag_ = false, maintenanceFlag_ = false;
};
