/*
 * Scores the structures of a selection month by month from January to the current month and writes
 * the averages, with or without a row for each structure, above a footer for signatures.
 * BeginScores fills the selection, OpenList opens the list over it, the fill methods run through
 * that one result again for each month, and FinishScores releases it all and appends the sheet.
 * Assess stands between the loops and the assessor and loads the whole selection's inputs when the
 * date changes. The loops therefore have to go by month outside and by structure inside; the other
 * way round would reload the inputs at almost every call.
 */
#include "documents/scores/ball_module.h"

#include "documents/common/doc_sheets.h"
#include "documents/lists/list_sheets.h"
#include "documents/scores/score_sheets.h"
#include "documents/scores/score_sql.h"
#include "documents/scores/score_texts.h"
#include "documents/scores/score_words.h"
#include "platform/format.h"
#include "structures/document_assessor.h"
#include "xlsheet/xlcell.h"

#include <algorithm>

namespace {

Variant orders(const char* byNumber, const char* byPlace)
{
    return Variant::arrayOf({Variant(QString::fromLatin1(byNumber)), Variant(QString::fromLatin1(byPlace))});
}

QString scorePair(double ks, double km)
{
    return FormatScore(ks) + QStringLiteral("/ ") + FormatScore(km);
}

}  // namespace

// A flag outweighs its average: on the 0-5 scale a state average of 4.6 with stateFlag set is
// worded as 2.0, in points as 502. The two halves are judged apart, and the averages printed
// beside the words are not changed.
QString QualityWords(bool points, bool stateFlag, double stateAverage, bool maintenanceFlag, double maintenanceAverage)
{
    const double bad = points ? 502.0 : 2.0;
    return BallToText(points, stateFlag ? bad : stateAverage) + u'/' +
           BallToText(points, maintenanceFlag ? bad : maintenanceAverage);
}

TDocBallModule::TDocBallModule(const DocumentContext& context) : TDocumentModule(context), ListQuery(Database())
{
    BallSheet.Name = QStringLiteral("BallSheet");
    HookQuery(ListQuery);
    assessment_ = ModuleAssessment(*this, context.guide1991);
}

TDocBallModule::~TDocBallModule() = default;

void TDocBallModule::BeginScores(const Variant& params)
{
    // The added separator closes the list, so that its last id is followed by one as well.
    ApproachTrackIds = GetApproachTrackIdList() + QStringLiteral(", ");
    // Rows and inputs left from an earlier run go before the new selection is filled; resetting
    // loadedDay_ makes the first Assess load again even at the same date.
    ClearAllSelections();
    assessment_->ForgetSelection();
    loadedDay_ = kNoDay;
    SetProgress(5);
    FillUserSelection(params);
    SetProgress(15);
    AssessMethod = GetUserPref(1, 1) == 1 ? 2003 : 1991;
}

// Prepares and opens the list. The text is taken by value because PrepareSql and AddUserSortOrder
// change it in place. An empty sortOrders adds no order. The remembered fields belong to the
// previous result and are dropped before the new one is opened.
void TDocBallModule::OpenList(QStringList sql, const Variant& sortOrders)
{
    ListQuery.close();
    PrepareSql(sql);
    if (!sortOrders.isClear())
        AddUserSortOrder(sql, sortOrders);
    ListQuery.setSql(sql);
    listFields_.clear();
    ListQuery.open();
}

// Looks a field up by name at its first use after OpenList and remembers its address; later rows
// read their values through the same Field. The loops ask for the same few names at every
// structure, so a short linear search is enough.
const Field& TDocBallModule::listField(const char* name) const
{
    for (const auto& [known, field] : listFields_)
        if (known == name)
            return *field;
    const Field& field = ListQuery.fieldByName(QLatin1String(name));
    listFields_.emplace_back(name, &field);
    return field;
}

// Also the point where a running statement can be cancelled, once per structure. For 200
// structures over three months it is called 600 times but loads inputs three times.
AssessmentResults TDocBallModule::Assess(int32_t zuvoId, const Variant& versionKey, TDateTime date, int method)
{
    CheckCancelled();
    // The structures of the statement are those of its selection: at the first
    // assessment at a date the inputs of all of them are read at once (the statements
    // go month by month, so one date is kept at a time).
    const int day = int(DateOf(date));
    if (day != loadedDay_) {
        assessment_->ForgetSelection();
        assessment_->LoadSelection(UserID, Modifier, date);
        // Set after the load has returned: if loading throws, the day does not count as loaded.
        loadedDay_ = day;
    }
    return assessment_->Assess(zuvoId, versionKey, date, method);
}

void TDocBallModule::FinishScores(TDocRecordSet& docData, const QString& docName, TXLSheet& sheet)
{
    // The query is closed before the selection it was opened over is cleared.
    ListQuery.close();
    ClearSelection();
    assessment_->ForgetSelection();
    loadedDay_ = kNoDay;
    AppendSheetRecord(docData, docName, sheet);
}

QString TDocBallModule::RailwayText() const
{
    return textOf(ScoreText::Railway).arg(listField("DOR_KOD").asInteger()).arg(listField("DOR_NAME").asString());
}

QString TDocBallModule::DistanceText() const
{
    // A null SNAME means a heading by distance number; otherwise the workshop's name is used.
    const Field& sname = listField("SNAME");
    return sname.isNull() ? textOf(ScoreText::Distance).arg(listField("N_DIST").asInteger())
                          : textOf(ScoreText::Workshop).arg(sname.asString());
}

QString TDocBallModule::SectionText() const
{
    return listField("UP_NAME").asString();
}

// A structure without a track id counts as not on an approach track and so enters the averages.
bool TDocBallModule::CurrentOnApproachTrack() const
{
    const Field& spc = listField("SPC_PUT_ID");
    return !spc.isNull() && OnApproachTrack(ApproachTrackIds, spc.asInteger());
}

QString TDocBallModule::DateLine() const
{
    return textOf(ScoreText::DateLine).arg(FormatDateTime(QStringLiteral("ddddd"), CurrentDate));
}

// Writes six lines into row + 1 to row + 6, so the caller must first give the sheet at least row +
// 7 rows. The first wide columns hold the averages and words, the narrow ones the signatures.
void TDocBallModule::PutFooter(TXLSheet& sheet, int row, const QString& averageLine, const QString& words, int wide,
                               int narrow, bool tallRows)
{
    // Read once before the first text is placed, and used for all six lines.
    const THorzAlign h = sheet.GetCell(1, row + 1)->GetHorzAlign();
    PutScoreText(sheet, 1, row + 1, averageLine, wide, 1, h, vaBottom);
    PutScoreText(sheet, 1, row + 2, words, wide, 1, h, vaTop);
    PutScoreText(sheet, 1, row + 3, textOf(ScoreText::CalculatedBy), narrow, 1, h, vaBottom);
    MarkSignatureLine(*PutScoreText(sheet, 1, row + 4, textOf(ScoreText::SignatureBelow), narrow, 1, h, vaTop));
    PutScoreText(sheet, 1, row + 5, textOf(ScoreText::CheckedBy), narrow, 1, h, vaBottom);
    MarkSignatureLine(*PutScoreText(sheet, 1, row + 6, textOf(ScoreText::SignatureBelow), narrow, 1, h, vaTop));
    if (tallRows)
        for (int r : {row + 2, row + 4, row + 6})
            sheet.SetSize(r, 1, 32);
}

// ---- the full statement --------------------------------------------------------

bool TDocBallModule::BeginBuild(const Variant& params)
{
    if (params.isClear())
        return false;
    BuildBallTemplate(BallSheet, false);
    return true;
}

bool TDocBallModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    BeginScores(params);
    fill();
    return true;
}

void TDocBallModule::FinishBuild(TDocRecordSet& docData, bool)
{
    FinishScores(docData, textOf(ScoreText::BallDocName), BallSheet);
}

// Unlike the current list, the column spans are copied too, because the structure's cell in column
// 2 is wider than one column.
void TDocBallModule::copyScoreRowFormat(int row)
{
    FrameRowAsAbove(BallSheet, row, kBallLastColumn, AsAbove{.spans = true, .fontSizes = true});
}

// Raises the row to the tallest text among its cells and does not lower it: needs of 18, 34 and 28
// in a row of 20 give 34. The height goes to the top row of the cell's rectangle, which for a
// merged cell can lie above the given row.
void FitRowHeight(TXLSheet& sheet, int row, int lastColumn)
{
    for (int c = 1; c <= lastColumn; ++c) {
        TXLCell* cell = sheet.GetCell(c, row);
        const int top = cell->GetSheetRect().Top;
        const int need = CalcCellTextHeight(*cell, cell->GetDisplayText());
        if (need > sheet.GetSize(top, 1))
            sheet.SetSize(top, 1, need);
    }
}

// Called while the query stands on the structure that needs the next row; at its end no row is
// added.
void TDocBallModule::advanceScoreRow(int& row)
{
    FitRowHeight(BallSheet, row, kBallLastColumn);
    ++row;
    if (row == BallSheet.RowCount() && !ListQuery.eof()) {
        BallSheet.SetCount(1, row + 1);
        copyScoreRowFormat(row);
    }
}

// January lays out the headings and structure rows; later months go through the same open result
// from its first record and fill one more column. Both passes must meet the structures in the same
// order, since nothing but the position ties a score to its row.
void TDocBallModule::fill()
{
    const int year = YearOf(CurrentDate);
    const int lastMonth = MonthOf(CurrentDate);
    // By the padded card number, or by railway, distance, section and place; the id
    // last, so that equal keys keep one order on every engine.
    OpenList(BallListSql(), orders("11, 1", "15, 14, 15, 8, 4, 5, 6, 1"));
    BallSheet.GetCell(5, 2)->SetValue(Variant(DateLine()));

    bool stateFlag = false, maintenanceFlag = false;
    double averageKs = 5.0, averageKm = 5.0;
    int count = 0;
    int lastRow = kBallFirstRow;
    for (int m = 1; m <= lastMonth; ++m) {
        int row = kBallFirstRow;
        ScoreGroupHeadings headings;
        double sumKs = 0, sumKm = 0;
        const TDateTime date = ScoreDateOfMonth(year, m);
        // The next row is made before this one becomes a heading. Made afterwards, it would copy
        // the heading's full span, and the later months would skip it as a heading.
        auto heading = [&](const QString& text, int size) {
            advanceScoreRow(row);
            // The structure cell's span is taken back before the heading is spread across the row
            // from column 1.
            BallSheet.GetCell(2, row - 1)->SetWidth(1);
            PutScoreText(BallSheet, 1, row - 1, text, kBallLastColumn, 1, haCenter, vaCenter, size, true);
        };
        for (ListQuery.first(); !ListQuery.eof();) {
            if (m == 1) {
                headings.update(RailwayText(), DistanceText(), SectionText(), heading);
                auto text = [&](const char* name) { return listField(name).asString(); };
                BallSheet.GetCell(1, row)->SetValue(Variant(text("N_ZUVO")));
                BallSheet.GetCell(2, row)->SetValue(Variant(text("ZUVO") + u' ' + text("KM") + QStringLiteral(", ") +
                                                            text("PKT") + u',' + text("M") + textOf(ScoreText::Metres) +
                                                            textOf(ScoreText::TrackSuffix) + text("PUT")));
            } else {
                // Heading rows are known by a first cell as wide as the table. With three headings
                // above the first structure, February starts at the first heading and steps over
                // three rows.
                while (row < BallSheet.RowCount() && BallSheet.GetCell(1, row)->GetWidth() == kBallLastColumn)
                    ++row;
            }
            const AssessmentResults r =
                Assess(listField("I_ZUVO").asInteger(), listField("H_I_ZUVO").value(), date, AssessMethod);
            stateFlag = stateFlag || r.def3 > 0;
            maintenanceFlag = maintenanceFlag || r.def3m > 0;
            if (!CurrentOnApproachTrack()) {
                sumKs += r.Ks;
                sumKm += r.Km;
                // Counted in January alone: the selection stays the same, so the number divides
                // every month's sums.
                if (m == 1)
                    ++count;
            }
            BallSheet.GetCell(m + kBallMonthColumn, row)->SetValue(Variant(scorePair(r.Ks, r.Km)));
            ListQuery.next();
            if (m == 1) {
                lastRow = row;
                if (!ListQuery.eof())
                    advanceScoreRow(row);
            } else {
                ++row;
            }
        }
        if (m == 1)
            FitRowHeight(BallSheet, lastRow, kBallLastColumn);
        // The words in the footer describe the last month, so the flags of earlier months are
        // dropped; the averages left after the loop are the last month's too.
        if (m != lastMonth)
            stateFlag = maintenanceFlag = false;
        averageKs = count > 0 ? sumKs / count : 5.0;
        averageKm = count > 0 ? sumKm / count : 5.0;
        BallSheet.GetCell(m + kBallMonthColumn, 5)->SetValue(Variant(scorePair(averageKs, averageKm)));
        SetProgress(int(Round(m / 12.0 * 85)) + 15);
    }

    // The footer stands in the six rows below the last structure row.
    BallSheet.SetCount(1, lastRow + 7);
    // The footer follows the last structure row directly. With lastRow at 20 the sheet has 27 rows
    // and the footer takes 21 to 26.
    const int row = lastRow;
    PutFooter(BallSheet, row, textOf(ScoreText::AverageBall) + FormatScore(averageKs) + u'/' + FormatScore(averageKm),
              textOf(ScoreText::Quality) + QualityWords(false, stateFlag, averageKs, maintenanceFlag, averageKm), 12, 5,
              false);
}

void TDocBallModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(85, 1, 65535, kLandscape);
    // The footer does not stand alone on the last page.
    int height = 0;
    for (int r = 0; r < BallSheet.RowCount(); ++r)
        height += BallSheet.GetSize(r, 1);
    // A height of 1400 leaves 140 after two pages of 630, less than 224, so the break is set eight
    // rows from the end, which takes the footer over together with the end of the list.
    if (height % 630 < 224 && BallSheet.RowCount() > 8)
        HPageBreaks.Add({uint16_t(BallSheet.RowCount() - 8), 0, uint16_t(BallSheet.ColCount() - 1)});
    StorePageSetup(docData, false, true);
}

// ---- the short statement -------------------------------------------------------

bool TDocBallShort::BeginBuild(const Variant& params)
{
    if (params.isClear())
        return false;
    BuildBallTemplate(BallSheet, true);
    return true;
}

bool TDocBallShort::FillDocument(const Variant& params, TDocRecordSet&)
{
    BeginScores(params);
    fill();
    return true;
}

// The same monthly averages as in the full statement, without structure rows: the structures are
// assessed and summed, and one cell per month is written in row 5.
void TDocBallShort::fill()
{
    const int year = YearOf(CurrentDate);
    const int lastMonth = MonthOf(CurrentDate);
    // No sort order is asked for, since sums and flags do not depend on the order of the
    // structures.
    OpenList(BallListSql(), Variant());
    BallSheet.GetCell(5, 2)->SetValue(Variant(DateLine()));

    bool stateFlag = false, maintenanceFlag = false;
    double averageKs = 5.0, averageKm = 5.0;
    int count = 0;
    for (int m = 1; m <= lastMonth; ++m) {
        double sumKs = 0, sumKm = 0;
        const TDateTime date = ScoreDateOfMonth(year, m);
        for (ListQuery.first(); !ListQuery.eof(); ListQuery.next()) {
            const AssessmentResults r =
                Assess(listField("I_ZUVO").asInteger(), listField("H_I_ZUVO").value(), date, AssessMethod);
            stateFlag = stateFlag || r.def3 > 0;
            maintenanceFlag = maintenanceFlag || r.def3m > 0;
            if (!CurrentOnApproachTrack()) {
                sumKs += r.Ks;
                sumKm += r.Km;
                if (m == 1)
                    ++count;
            }
        }
        // As in the full statement, only the last month's flags reach the footer.
        if (m != lastMonth)
            stateFlag = maintenanceFlag = false;
        averageKs = count > 0 ? sumKs / count : 5.0;
        averageKm = count > 0 ? sumKm / count : 5.0;
        BallSheet.GetCell(m + kBallMonthColumn, 5)->SetValue(Variant(scorePair(averageKs, averageKm)));
        SetProgress(int(Round(m / 12.0 * 85)) + 15);
    }
    BallSheet.SetCount(1, BallSheet.RowCount() + 1);
    // The footer's place is fixed, as the sheet does not grow with the list: its lines take rows 9
    // to 14.
    PutFooter(BallSheet, 8, textOf(ScoreText::AverageBall) + FormatScore(averageKs) + u'/' + FormatScore(averageKm),
              textOf(ScoreText::Quality) + QualityWords(false, stateFlag, averageKs, maintenanceFlag, averageKm), 12, 5,
              false);
}

void TDocBallShort::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(85, 1, 1, kLandscape);
    StorePageSetup(docData, false, false);
}
