/*
 * Fills one sheet row for a selected structure and closes the sheet with averages and quality
 * words. BeginBuild lays out the template, FillDocument loads the user's selection and runs fill,
 * and FinishBuild releases the selection and hands the sheet over. The row loop is shared: the
 * universal statement and the score calculation change the results, headings and captions through
 * virtual methods, so converting to points and storing scores happen inside GetScores, row by row.
 * The list query, the assessment method and the loaded inputs are state of the base module, which
 * BeginScores must set before the list is opened.
 */
#include "documents/scores/ball_current.h"

#include "documents/lists/list_sheets.h"
#include "documents/scores/score_sheets.h"
#include "documents/scores/score_sql.h"
#include "documents/scores/score_texts.h"
#include "documents/scores/score_words.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

TDocBallCurrent::TDocBallCurrent(const DocumentContext& context) : TDocBallModule(context)
{
    ListSheet.Name = QStringLiteral("ListSheet");
}

QString TDocBallCurrent::GetAverageCaption() const
{
    return textOf(ScoreText::AverageBall);
}

AssessmentResults TDocBallCurrent::GetScores(int32_t zuvoId, const Variant& versionKey, TDateTime date, int method)
{
    return Assess(zuvoId, versionKey, date, method);
}

CurrentListHeadings TDocBallCurrent::Headings() const
{
    return {textOf(ScoreText::CurrentTitle), textOf(ScoreText::PlaceHeading), textOf(ScoreText::KsHeading),
            textOf(ScoreText::KmHeading)};
}

bool TDocBallCurrent::BeginBuild(const Variant& params)
{
    if (params.isClear())
        return false;
    BuildCurrentTemplate(ListSheet, Headings());
    return true;
}

bool TDocBallCurrent::FillDocument(const Variant& params, TDocRecordSet&)
{
    // Has to come before fill: it fills the selection that the statement is made from and sets
    // AssessMethod, which fill passes to GetScores.
    BeginScores(params);
    fill(params);
    return true;
}

void TDocBallCurrent::FinishBuild(TDocRecordSet& docData, bool)
{
    FinishScores(docData, textOf(ScoreText::CurrentDocName), ListSheet);
}

// Leaves a finished row: its height is fitted after its texts are in, and the sheet grows by one
// framed row only when the template's rows are used up and the query still stands on a record.
void TDocBallCurrent::advanceListRow(int& row)
{
    FitRowHeight(ListSheet, row, kListLastColumn);
    ++row;
    if (row == ListSheet.RowCount() && !ListQuery.eof()) {
        ListSheet.SetCount(1, row + 1);
        FrameRowAsAbove(ListSheet, row, kListLastColumn, AsAbove{.fontSizes = true});
    }
}

void TDocBallCurrent::fill(const Variant& params)
{
    // By the padded card number, or by railway, distance, workshop, section and place;
    // the id last, so that equal keys keep one order on every engine.
    OpenList(BallCurrentSql(), Variant::arrayOf({Variant(QStringLiteral("16, 1")),
                                                 Variant(QStringLiteral("20, 19, 18, 11, 3, 4, 5, 1"))}));
    ListSheet.GetCell(1, 2)->SetValue(Variant(DateLine()));

    // One date serves the whole list, so Assess loads the inputs of the selection once, at the
    // first structure.
    const TDateTime date = ScoreDateOfMonth(YearOf(CurrentDate), MonthOf(CurrentDate));
    const int total = params.isArray() ? params.highBound(1) - params.lowBound(1) + 1 : 0;
    int row = kListFirstRow, number = 1, count = 0;
    double sumKs = 0, sumKm = 0;
    bool stateFlag = false, maintenanceFlag = false;
    ScoreGroupHeadings headings;
    // The row moves on first and the heading then goes into the row just left. In this order a new
    // row takes its frame from a row not yet merged into a heading.
    auto heading = [&](const QString& text, int size) {
        advanceListRow(row);
        PutScoreText(ListSheet, 1, row - 1, text, kListLastColumn, 1, haCenter, vaCenter, size, true);
    };
    for (ListQuery.first(); !ListQuery.eof();) {
        // May put in headings and so move row on; it has to run before any cell of this structure
        // is written.
        headings.update(RailwayText(), DistanceText(), SectionText(), heading);
        auto text = [&](const char* name) { return listField(name).asString(); };
        auto put = [&](int col, const QString& value) { ListSheet.GetCell(col, row)->SetValue(Variant(value)); };
        put(1, QString::number(number) + u' ');
        put(2, text("N_ZUVO"));
        put(3, text("KM") + textOf(ScoreText::Picket) + text("PKT") + QStringLiteral(", ") + text("M") +
                   textOf(ScoreText::Metres));
        put(4, text("PUT"));
        put(5, u' ' + text("ZUVO"));
        put(6, text("CHEMA"));
        put(7, text("DAT_EXP"));
        put(8, text("DLINA_P") + u' ');
        const AssessmentResults scores =
            GetScores(listField("I_ZUVO").asInteger(), listField("H_I_ZUVO").value(), date, AssessMethod);
        // One structure with def3 above zero marks the whole statement, even one on an approach
        // track, which the sums below leave out.
        stateFlag = stateFlag || scores.def3 > 0;
        maintenanceFlag = maintenanceFlag || scores.def3m > 0;
        if (!CurrentOnApproachTrack()) {
            sumKs += scores.Ks;
            sumKm += scores.Km;
            ++count;
        }
        put(9, FormatScore(scores.Ks));
        put(10, FormatScore(scores.Km));
        // The query moves on before the row does, so that eof tells whether another row is needed.
        // After the last structure row stays where it is, and the footer is placed from it.
        ListQuery.next();
        if (ListQuery.eof())
            FitRowHeight(ListSheet, row, kListLastColumn);
        else
            advanceListRow(row);
        // The first 15 points were reported by BeginScores; the list shares out the other 85.
        // Structure 10 of 40 gives 21 + 15 = 36.
        if (total > 0)
            SetProgress(int(Round(double(number) / total * 85)) + 15);
        ++number;
    }

    // With no structure off the approach tracks there is nothing to divide by, and 5.0 stands as
    // the average.
    const double averageKs = count > 0 ? sumKs / count : 5.0;
    const double averageKm = count > 0 ? sumKm / count : 5.0;
    // The footer: two rows apart from the last structure row.
    const int last = row;  // the last structure row, or the first data row of an empty list
    // PutFooter writes to the six rows after the one it is given. With the last structure in row
    // 20 of 21 rows, the sheet grows to 29 and the footer takes rows 23 to 28.
    ListSheet.SetCount(1, ListSheet.RowCount() + 8);
    PutFooter(ListSheet, last + 2, GetAverageCaption() + FormatScore(averageKs) + u'/' + FormatScore(averageKm),
              textOf(ScoreText::Quality) +
                  QualityWords(UsePointScale(), stateFlag, averageKs, maintenanceFlag, averageKm),
              6, 3, true);
}

void TDocBallCurrent::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(85, 1, 65535, kPortrait);
    // The footer does not stand alone on the last page.
    int height = 0;
    for (int r = 0; r < ListSheet.RowCount(); ++r)
        height += ListSheet.GetSize(r, 1);
    // The remainder is what falls on the last page: a height of 2400 leaves 100 after two pages of
    // 1150, less than 171, so a break is set twelve rows from the end and some structure rows go
    // over with the footer. The row count test keeps the break's row above zero.
    if (height % 1150 < 171 && ListSheet.RowCount() > 12)
        HPageBreaks.Add({uint16_t(ListSheet.RowCount() - 12), 0, uint16_t(ListSheet.ColCount() - 1)});
    StorePageSetup(docData, false, true);
}

// ---- the universal statement -----------------------------------------------------

QString TDocBallLikeTrack::GetAverageCaption() const
{
    return textOf(ScoreText::AveragePoints);
}

AssessmentResults TDocBallLikeTrack::GetScores(int32_t zuvoId, const Variant& versionKey, TDateTime date, int method)
{
    // The def3 and def3m flags pass through unchanged; only Ks and Km are replaced, so the sums
    // and averages in fill are made of points.
    AssessmentResults r = TDocBallCurrent::GetScores(zuvoId, versionKey, date, method);
    r.Ks = ScorePoints(r.Kbs, r.Ks);
    r.Km = ScorePoints(r.Kbm, r.Km);
    return r;
}

CurrentListHeadings TDocBallLikeTrack::Headings() const
{
    return {textOf(ScoreText::LikeTrackTitle), textOf(ScoreText::PlaceHeading), textOf(ScoreText::BsHeading),
            textOf(ScoreText::BmHeading)};
}

// ---- the score calculation ---------------------------------------------------------

TDocBallCalculate::TDocBallCalculate(const DocumentContext& context)
    : TDocBallCurrent(context), ballTableDeclared_(context.ballTableDeclared)
{
}

CurrentListHeadings TDocBallCalculate::Headings() const
{
    return {textOf(ScoreText::CurrentTitle), textOf(ScoreText::PlaceWithPicket), textOf(ScoreText::KsHeading),
            textOf(ScoreText::KmHeading)};
}

bool TDocBallCalculate::BeginBuild(const Variant& params)
{
    // Tested ahead of the base's check for empty parameters, so an undeclared table raises the
    // exception even when there is nothing to build.
    if (!ballTableDeclared_)
        throw Exception(textOf(ScoreText::TableNotDeclared));
    return TDocBallCurrent::BeginBuild(params);
}

AssessmentResults TDocBallCalculate::GetScores(int32_t zuvoId, const Variant& versionKey, TDateTime date, int method)
{
    auto hook = [this](Query& q) { HookQuery(q); };
    // Each of the two methods names the other; another value gives 0 and is assessed and stored
    // alone. For 2003 the 1991 scores are stored first, then those of 2003, which are returned for
    // printing.
    const int other = method == 1991 ? 2003 : method == 2003 ? 1991 : 0;
    if (other != 0) {
        const AssessmentResults o = Assess(zuvoId, versionKey, date, other);
        StoreBallScores(Database(), zuvoId, versionKey, other, o, hook);
    }
    const AssessmentResults r = Assess(zuvoId, versionKey, date, method);
    StoreBallScores(Database(), zuvoId, versionKey, method, r, hook);
    return r;
}
