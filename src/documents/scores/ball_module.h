#pragma once
// The monthly score statements ("Ведомость балльных оценок") of the selected
// structures of a bridge brigade. TDocBallModule prints, for every structure and every
// month from January to the month of the document date, the condition score Ksost and
// the maintenance score Ksod at the end of that month, under the headings of its
// railway, distance (or workshop) and section, with the monthly averages (structures
// on the user's approach tracks left out) and the quality words below. TDocBallShort
// prints only the averages and the words.
//
// Both are also the base of the score family: the user's approach tracks and
// assessment method, the structure query, the assessment the module calls and the
// finishing of a build (the selection removed and the record appended, also after an
// error) live here.
#include "documents/common/doc_module.h"
#include "documents/scores/score_store.h"
#include "platform/db/query.h"
#include "structures/assessment.h"
#include "xlsheet/xlsheet.h"

#include <utility>
#include <vector>

class TDocBallModule : public TDocumentModule {
public:
    explicit TDocBallModule(const DocumentContext& context);
    ~TDocBallModule() override;

    void SetPageSetup(TDocRecordSet& docData) override;

    Query ListQuery;
    TXLSheet BallSheet;
    // The approach tracks as the texts are searched: " 16, 48, ".
    QString ApproachTrackIds;
    int AssessMethod = 2003;

protected:
    // The template (no ids: refused); the statement filled; its sheet appended also after
    // a failure (FinishScores).
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;
    // The steps before the query opens: the approach tracks, the selection filled
    // (ENoActualDataError when nothing is current) and the method of preference 1.
    void BeginScores(const Variant& params);
    // Prepares the text for the selection, adds the user's sort order and opens it.
    void OpenList(QStringList sql, const Variant& orders);
    // The fourteen results of the assessment of a structure version at a date.
    AssessmentResults Assess(int32_t zuvoId, const Variant& versionKey, TDateTime date, int method);
    // The query closed, the selection removed and the sheet appended as a record.
    void FinishScores(TDocRecordSet& docData, const QString& docName, TXLSheet& sheet);
    // The list's field of a name (a literal), looked up once after each opening: the
    // statement reads a dozen fields of every structure in every month.
    const Field& listField(const char* name) const;
    // The heading texts of the current record: railway, distance or workshop, section.
    QString RailwayText() const;
    QString DistanceText() const;
    QString SectionText() const;
    bool CurrentOnApproachTrack() const;
    // The dated line "на <date> г.".
    QString DateLine() const;
    // The footer under the averages: average, quality words and the two signatures,
    // from `row` + 1 on; the average line and the words span `wide` columns from
    // column 1, the signatures `narrow`. `tallRows`: the words' and signatures' rows get
    // 32 pixels.
    static void PutFooter(TXLSheet& sheet, int row, const QString& averageLine, const QString& words, int wide,
                          int narrow, bool tallRows);

private:
    void fill();
    // The row's cells get the height their texts need; the next row, framed as this one,
    // is added when more structures follow.
    void advanceScoreRow(int& row);
    void copyScoreRowFormat(int row);

    std::unique_ptr<TAssessmentModule> assessment_;
    // The day whose selection inputs the assessment holds.
    static constexpr int kNoDay = INT32_MIN;
    int loadedDay_ = kNoDay;
    mutable std::vector<std::pair<const char*, const Field*>> listFields_;
};

class TDocBallShort : public TDocBallModule {
public:
    using TDocBallModule::TDocBallModule;
    void SetPageSetup(TDocRecordSet& docData) override;

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;

private:
    void fill();
};

// Raises the heights of the row's cells (columns 1 to lastColumn; a merged cell's first
// row) to what their texts need, never lowering one.
void FitRowHeight(TXLSheet& sheet, int row, int lastColumn);

// The words of a statement's last averages: "неуд." for a flagged set whatever the
// average, else the word of the average, on the scale chosen; joined by "/".
QString QualityWords(bool points, bool stateFlag, double stateAverage, bool maintenanceFlag, double maintenanceAverage);
