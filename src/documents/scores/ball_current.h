#pragma once
// The current score statements: one row per selected structure with its scores at the
// end of the current month, under headings of railway, distance (or workshop) and
// section, with the averages (approach tracks left out) and quality words below.
// - TDocBallCurrent ("Ведомость оценок текущих"): the condition and maintenance scores
//   Ksost and Ksod on the 0-5 scale.
// - TDocBallLikeTrack ("Ведомость универсальных балловых оценок"): the safety scores
//   turned into points (higher is worse) with the points scale's words.
// - TDocBallCalculate ("Подсчет балльности"): the statement of TDocBallCurrent, and
//   every structure's scores by both methods kept in IPI0.I_ZUVO_BAL on the way; it
//   refuses to run when the session's score table was not declared at login.
#include "documents/scores/ball_module.h"
#include "documents/scores/score_sheets.h"

class TDocBallCurrent : public TDocBallModule {
public:
    explicit TDocBallCurrent(const DocumentContext& context);

    void SetPageSetup(TDocRecordSet& docData) override;

    // The scale of the words: the 0-5 scale here, points in the universal statement.
    virtual bool UsePointScale() const { return false; }
    virtual QString GetAverageCaption() const;
    // The results the statement prints for a structure version at a date.
    virtual AssessmentResults GetScores(int32_t zuvoId, const Variant& versionKey, TDateTime date, int method);

    TXLSheet ListSheet;

protected:
    bool BeginBuild(const Variant& params) override;
    bool FillDocument(const Variant& params, TDocRecordSet& docData) override;
    void FinishBuild(TDocRecordSet& docData, bool filled) override;
    virtual CurrentListHeadings Headings() const;

private:
    void fill(const Variant& params);
    void advanceListRow(int& row);
};

class TDocBallLikeTrack : public TDocBallCurrent {
public:
    using TDocBallCurrent::TDocBallCurrent;
    bool UsePointScale() const override { return true; }
    QString GetAverageCaption() const override;
    // Ks and Km become the points of the safety scores Kbs and Kbm.
    AssessmentResults GetScores(int32_t zuvoId, const Variant& versionKey, TDateTime date, int method) override;

protected:
    CurrentListHeadings Headings() const override;
};

class TDocBallCalculate : public TDocBallCurrent {
public:
    explicit TDocBallCalculate(const DocumentContext& context);
    // Assesses by the other method and by `method`, storing each into the score table;
    // returns the results of `method`.
    AssessmentResults GetScores(int32_t zuvoId, const Variant& versionKey, TDateTime date, int method) override;

protected:
    // Refused before any selection work when the session's score table is not declared.
    bool BeginBuild(const Variant& params) override;
    CurrentListHeadings Headings() const override;

private:
    bool ballTableDeclared_;
};
