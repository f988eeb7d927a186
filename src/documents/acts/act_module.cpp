/*
 * Builds the sheet of an inspection act or, in ReportMode, of the report on eliminated defects.
 * FillDocument makes the selection, reads the user's options, loads the defects, tracks, schemes
 * and works into memory, and then walks the sorted defect rows once, writing structure, element,
 * defect and work rows. The writers share row_, the sheet row to be filled next, which nextRow
 * advances. Options have to be read before the rows, and the assessor has to load the selection
 * before the first structure is written. FinishBuild then drops what was loaded and adds the sheet
 * to the document.
 */
#include "documents/acts/act_module.h"

#include "documents/acts/act_defect_row.h"

#include "core/data/zuvo_buffer.h"
#include "core/sql/sql_utils.h"
#include "documents/acts/act_sql.h"
#include "documents/acts/act_texts.h"
#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "structures/document_assessor.h"
#include "xlsheet/xlcell.h"

#include <algorithm>
#include <cmath>

namespace act_sheet {

// Rows count from 0, so this is the last of the template's ten rows and the first one the build
// fills.
constexpr int kFirstDataRow = 9;
// Columns 0 and 10 are narrow margins; the table itself takes columns 1 to 9.
constexpr int kLastColumn = 9;
const QString kTimes = QStringLiteral("Times New Roman");

// The element ranges whose defects lie on a track: the deck and the spans of a railway
// bridge, the deck of a bridge-pipe.
bool onTrackElement(double code)
{
    // Both ends of a range belong to it. Codes of fifteen digits are below 2^53, so a double holds
    // them exactly and the comparisons are exact. 101020000000000, for instance, falls between the
    // first two ranges and gives false.
    return (code >= 101010000000000.0 && code <= 101011000000000.0) ||
           (code >= 101030000000000.0 && code <= 101040000000000.0) ||
           (code >= 111010000000000.0 && code <= 111010200000000.0);
}

QString text(const Variant& v)
{
    return v.isClear() ? QString() : VarToStr(v);
}

// A date field as its text (dd.mm.yyyy), empty for none.
QString dateText(const Variant& v)
{
    return v.isClear() ? QString() : DateToStr(v.toDate());
}

// Null gives 0, so a null code and a zero code compare as equal wherever this is used.
int64_t rounded(const Variant& v)
{
    return v.isClear() ? 0 : int64_t(std::llround(v.toDouble()));
}

TXLBorder thin()
{
    return MakeXLBorder(clBlack, 1);
}

TXLBorder medium()
{
    return MakeXLBorder(clBlack, 2);
}

// FormatStructureRow recognises a missing edge by this width of 0.
TXLBorder none()
{
    return MakeXLBorder(clNone, 0);
}

// An empty name keeps the cell's present font, but size and style are overwritten, so leaving the
// style out removes bold and italic.
void setFont(TXLCell* cell, const QString& name, int points, TFontStyles style = {})
{
    if (!name.isEmpty())
        cell->GetFont().SetName(name);
    cell->GetFont().SetSize(points);
    cell->GetFont().SetStyle(style);
}

}  // namespace act_sheet

using namespace act_sheet;

static void buildActTemplate(TXLSheet& sheet);

// One row of the defect query: the columns it shares with the second report's, and
// its own.
struct TActDataModule::Row : ActDefectColumns {
    QString el2, nElem;
    Variant kat1991, nEl, key, cDef, spcPutId, kZuvo, el2Code;

    // A field name other than KAT_1991 reads kat, and a null category counts as 0, below every
    // real one when BuildActSheet takes the maximum.
    int category(const QString& field) const
    {
        const Variant& v = field == QLatin1String("KAT_1991") ? kat1991 : kat;
        return int(rounded(v));
    }
};

// The runs of underscores are blanks that writeHeader puts into the commission line. The month
// names serve its long dates, which are formatted with FDateFormat.
TActDataModule::TActDataModule(const DocumentContext& context) : TDocumentModule(context)
{
    buildActTemplate(SheetAct);
    FChairmanText = QString(43, u'_');
    FMembersText = QString(68, u'_');
    FDateFormat = regionalSettings();
    FDateFormat.setMonthNames(ActMonthNames());
}

// Defaulted here, where Row is a complete type, because destroying rows_ needs its definition.
TActDataModule::~TActDataModule() = default;

// Made on first use and then kept, so that the selection loaded by BuildActSheet is still there
// when writeStructure asks for scores.
TAssessmentModule& TActDataModule::assessment()
{
    if (!assessment_)
        assessment_ = ModuleAssessment(*this, Context().guide1991);
    return *assessment_;
}

// The query comes back with its text set but not yet opened: the caller opens it, which lets
// writeTotals fill in the parameters first.
std::unique_ptr<Query> TActDataModule::openQuery(const QString& sql)
{
    QStringList lines{sql};
    PrepareSql(lines);
    // Without the 1991 guide the column name is exchanged for KAT rather than removed, so the
    // positions in the select list stay as they are and readRows can go on reading by index.
    if (!Context().guide1991)
        for (QString& line : lines)
            line.replace(QStringLiteral("KAT_1991"), QStringLiteral("KAT"), Qt::CaseInsensitive);
    auto q = std::make_unique<Query>(Database());
    HookQuery(*q);
    q->setSql(lines);
    return q;
}

// A switch counts as on when its stored value is exactly 1; the second argument is the value used
// when the user has none.
void TActDataModule::ReadActOptions()
{
    auto flag = [this](int id, double def) { return GetUserPref(id, def) == 1; };
    FEliminated = flag(256, 0);
    FOutstanding = flag(257, 1);
    FBridgeBrigade = flag(258, 1);
    FTrackBrigade = flag(259, 1);
    FSpecialOrg = flag(260, 1);
    // A start of 0 means no lower limit: undated defects count as day 0 in DefectPasses and then
    // still pass. The empty text makes writeHeader print a blank line.
    FPeriodStart = GetUserPref(261, 0);
    FPeriodStartText = FPeriodStart == 0 ? QString() : DateToStr(FPeriodStart);
    const double end = GetUserPref(262, 0);
    // An open end is limited to the current date for filtering, while its text stays empty so that
    // the header shows a blank and not today's date.
    if (end == 0) {
        FPeriodEndText.clear();
        FPeriodEnd = CurrentDate;
    } else {
        FPeriodEnd = end;
        FPeriodEndText = DateToStr(end);
    }
    FShowWorks = flag(250, 1);
    FShowDefectCode = flag(252, 0);
    FGroupByElement = flag(253, 1);
    FNumberDefects = flag(254, 1);
    // The complement of the option above, so column 1 of a defect row shows either the running
    // number or the defect's id, not both.
    FShowDefectId = !FNumberDefects;
    FPartScores = flag(255, 1);
    FOrderByNumber = flag(264, 1);
    if (Round(GetUserPref(1, 1)) == 1) {
        FClassificationYear = 2003;
        FCategoryField = QStringLiteral("KAT");
    } else {
        FClassificationYear = 1991;
        FCategoryField = QStringLiteral("KAT_1991");
    }
    FShowStructuresWithoutDefects = flag(263, 1);
    // Comes after the choice of the year because it overrides it: openQuery has then renamed
    // KAT_1991, and writeTotals looks the field up by this name.
    if (!Context().guide1991)
        FCategoryField = QStringLiteral("KAT");
}

// Decides whether a defect belongs in the document; BuildActSheet and writeTotals both use it, so
// the table and the totals follow the same rules.
bool TActDataModule::DefectPasses(const Variant& dRem, const Variant& dObnar, const QString& party, bool isDefect) const
{
    // With FEliminated off, defects with a repair date are dropped. With it on, FOutstanding
    // decides whether those without one stay beside them.
    if (!FEliminated && !dRem.isClear())
        return false;
    if (FEliminated && !FOutstanding && dRem.isClear())
        return false;
    // The party code has to belong to a party that is switched on; a code other than these three
    // does not pass.
    if (!((FBridgeBrigade && party == QLatin1String("B")) || (FTrackBrigade && party == QLatin1String("*")) ||
          (FSpecialOrg && party == QLatin1String("+"))))
        return false;
    // The report goes by the date of repair, the act by the date of discovery. A missing date
    // counts as day 0, which fails as soon as the period has a positive start.
    const Variant& dated = ReportMode() ? dRem : dObnar;
    const TDateTime date = dated.isClear() ? 0 : std::floor(dated.toDate());
    // The time of day is cut off the defect's date, so one found on the last day still counts:
    // 45000.6 becomes 45000, which is not later than an end of 45000.
    if (date < std::floor(FPeriodStart) || date > FPeriodEnd)
        return false;
    return isDefect;
}

// A unit may begin with a multiplier, which is worked into the volume: 2.5 with the unit "100 м"
// gives "250 м", while 2.5 with "м2" gives "2.5 м2". An empty unit leaves the bare number.
QString TActDataModule::WorkVolumeText(double volume, const QString& unit)
{
    const QString u = Trim(unit);
    if (u.isEmpty())
        return FloatToStr(volume);
    const QString first = GetDelimitedToken(u, QStringLiteral(" "), 1);
    if (IsFloatStr(first)) {
        const QString rest = Trim(u.mid(u.indexOf(first) + first.size()));
        return FloatToStrF(volume * StrToFloat(first), ffGeneral, 9, 0) + u' ' + rest;
    }
    return FloatToStr(volume) + u' ' + u;
}

// ---- the template ---------------------------------------------------------------------

static void buildActTemplate(TXLSheet& sheet)
{
    sheet.ClearSections();
    sheet.Name = QStringLiteral("SheetAct");
    // In these calls dimension 0 stands for columns and 1 for rows; SetSize takes the index first
    // and the dimension second.
    sheet.SetTitleCount(0, 1);
    sheet.SetTitleCount(1, 1);
    sheet.SetCount(0, 11);
    sheet.SetCount(1, 10);
    sheet.SetDefSize(0, 60);
    sheet.SetDefSize(1, 15);
    sheet.PrintGridLines = false;
    const int widths[11] = {5, 38, 76, 142, 324, 63, 105, 100, 106, 112, 5};
    for (int c = 0; c < 11; ++c)
        sheet.SetSize(c, 0, widths[c]);
    const int heights[10] = {15, 21, 16, 15, 16, 15, 15, 70, 16, 15};
    for (int r = 0; r < 10; ++r)
        sheet.SetSize(r, 1, heights[r]);
    // ActText::Count serves here as a mark for an empty line. Rows 3 and 5 get their text from
    // writeHeader, since it depends on the options.
    const ActText lines[5] = {ActText::Title, ActText::Subtitle, ActText::Count, ActText::InspectedIn, ActText::Count};
    for (int r = 1; r <= 5; ++r) {
        TXLCell* cell = sheet.GetCell(1, r);
        cell->SetWidth(9);
        cell->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
        cell->SetValue(Variant(lines[r - 1] == ActText::Count ? QString() : textOf(lines[r - 1])));
        if (r == 1)
            setFont(cell, kTimes, 12, TFontStyles{fsBold});
        else if (r == 2 || r == 4)
            setFont(cell, QStringLiteral("Arial"), 8);
        else
            setFont(cell, kTimes, 8);
    }
    const ActText heads[7] = {ActText::HeadNumber, ActText::HeadStructure, ActText::HeadCategory, ActText::HeadDegree,
                              ActText::HeadDates,  ActText::HeadScores,    ActText::HeadSignature};
    // Columns 3 and 4 are missing because the structure heading in column 2 spans three columns.
    const int headColumns[7] = {1, 2, 5, 6, 7, 8, 9};
    for (int i = 0; i < 7; ++i)
        for (int r = 7; r <= 8; ++r) {
            TXLCell* cell = sheet.GetCell(headColumns[i], r);
            if (headColumns[i] == 2)
                cell->SetWidth(3);
            cell->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
            setFont(cell, kTimes, 8);
            // Row 7 carries the headings and row 8 their running numbers, which differ from the
            // sheet columns: the category in column 5 is numbered 3.
            cell->SetValue(Variant(r == 7 ? textOf(heads[i]) : QString::number(i + 1)));
            for (TXLSide side : {sLeft, sTop, sRight, sBottom})
                cell->SetBorder(side, thin());
        }
    for (int c = 1; c <= kLastColumn; ++c)
        setFont(sheet.GetCell(c, kFirstDataRow), kTimes, 8);
    setFont(sheet.GetCell(8, kFirstDataRow), kTimes, 7);
}

// ---- row formats ----------------------------------------------------------------------

void TActDataModule::FormatLocationRow(int row)
{
    // Side borders go to the outermost cells alone, so the nine cells look like one box although
    // the text spans the first eight.
    for (int c = 1; c <= kLastColumn; ++c) {
        TXLCell* cell = SheetAct.GetCell(c, row);
        cell->SetBorder(sBottom, medium());
        cell->SetBorder(sTop, thin());
        cell->SetBorder(sLeft, c == 1 ? thin() : none());
        cell->SetBorder(sRight, c == kLastColumn ? thin() : none());
    }
    TXLCell* text = SheetAct.GetCell(1, row);
    text->SetWidth(8);
    text->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
    setFont(text, QString(), 12, TFontStyles{fsBold});
    SheetAct.SetSize(row, 1, 20);
}

// Opens a structure's block: the number in column 1, the description across columns 2 to 7, the
// scores in 8 and the signature in 9.
void TActDataModule::FormatStructureRow(int row)
{
    for (int c = 1; c <= kLastColumn; ++c) {
        TXLCell* cell = SheetAct.GetCell(c, row);
        cell->SetBorder(sBottom, thin());
        cell->SetBorder(sLeft, thin());
        cell->SetBorder(sRight, thin());
        // The top line is drawn where the cell above has no bottom line. It closes the open
        // columns of the previous structure and leaves the medium line under a location row as it
        // is.
        if (row > 0 && SheetAct.GetCell(c, row - 1)->GetBorder(sBottom).Width == 0)
            cell->SetBorder(sTop, thin());
        if (c <= 8)
            cell->SetLayout(TXLLayout{cell->GetLayout().HorzAlign, vaCenter, 15, wmWrapWords});
    }
    // Takes back the indent of 15 that the loop gave to column 1 as well, so it has to follow the
    // loop.
    TXLCell* first = SheetAct.GetCell(1, row);
    first->SetLayout(TXLLayout{first->GetLayout().HorzAlign, vaCenter, 0, wmWrapWords});
    TXLCell* text = SheetAct.GetCell(2, row);
    text->SetWidth(6);
    setFont(text, QString(), 9, TFontStyles{fsBold});
    SheetAct.SetSize(row, 1, 24);
}

void TActDataModule::FormatElementRow(int row)
{
    for (int c = 1; c <= kLastColumn; ++c) {
        TXLCell* cell = SheetAct.GetCell(c, row);
        cell->SetBorder(sLeft, thin());
        cell->SetBorder(sRight, thin());
        // Columns 1, 8 and 9 stay open at the bottom so that they run through the whole structure
        // as one cell. The next location, structure or closing row draws the line that ends them.
        cell->SetBorder(sBottom, (c == 1 || c == 8 || c == 9) ? none() : thin());
    }
    TXLCell* text = SheetAct.GetCell(2, row);
    // Spans columns 2 to 6, leaving the dates column separate.
    text->SetWidth(5);
    setFont(text, QString(), 8, TFontStyles{fsItalic});
    text->SetLayout(TXLLayout{haLeft, vaCenter, 30, wmWrapWords});
    SheetAct.SetSize(row, 1, 22);
}

// The same look as an element row, only a little taller.
void TActDataModule::FormatNoDefectsRow(int row)
{
    FormatElementRow(row);
    SheetAct.SetSize(row, 1, 24);
}

void TActDataModule::FormatDefectRow(int row)
{
    for (int c = 1; c <= kLastColumn; ++c) {
        TXLCell* cell = SheetAct.GetCell(c, row);
        cell->SetBorder(sLeft, thin());
        cell->SetBorder(sRight, thin());
        cell->SetBorder(sBottom, (c == 1 || c == 8 || c == 9) ? none() : thin());
        setFont(cell, QString(), 8);
    }
    TXLCell* text = SheetAct.GetCell(2, row);
    // The text takes over column 4's layout, which must be read before the width of 3 makes column
    // 2 cover that cell.
    text->SetLayout(SheetAct.GetCell(4, row)->GetLayout());
    text->SetWidth(3);
    SheetAct.GetCell(1, row)->SetLayout(TXLLayout{haCenter, vaCenter, 0, wmWrapWords});
    for (int c = 2; c <= 7; ++c) {
        TXLCell* cell = SheetAct.GetCell(c, row);
        // Changes vertical alignment and wrapping and keeps each cell's own horizontal alignment
        // and indent. The category cell gets its fixed layout after this loop, which would
        // otherwise work on it too.
        cell->SetLayout(TXLLayout{cell->GetLayout().HorzAlign, vaCenter, cell->GetLayout().Indent, wmWrapWords});
    }
    TXLCell* category = SheetAct.GetCell(5, row);
    category->SetLayout(TXLLayout{haCenter, vaCenter, 3, wmWrapWords});
}

void TActDataModule::FormatWorkRow(int row)
{
    // Removes the line under the row above, so that a defect and its works read as one block. The
    // row above must therefore be formatted already; BuildActSheet calls this only after a defect
    // row.
    for (int c = 2; c <= 7; ++c)
        SheetAct.GetCell(c, row - 1)->SetBorder(sBottom, none());
    for (int c = 1; c <= kLastColumn; ++c) {
        TXLCell* cell = SheetAct.GetCell(c, row);
        cell->SetBorder(sLeft, thin());
        cell->SetBorder(sRight, thin());
        cell->SetBorder(sBottom, (c == 1 || c == 8 || c == 9) ? none() : thin());
        setFont(cell, QString(), 8);
    }
    TXLCell* text = SheetAct.GetCell(2, row);
    const TXLLayout l = SheetAct.GetCell(4, row)->GetLayout();
    // The indent of 10 sets a work off from the defect it belongs to.
    text->SetLayout(TXLLayout{l.HorzAlign, vaCenter, 10, wmWrapWords});
    text->SetWidth(3);
    for (int c = 3; c <= 8; ++c) {
        TXLCell* cell = SheetAct.GetCell(c, row);
        cell->SetLayout(TXLLayout{cell->GetLayout().HorzAlign, vaCenter, cell->GetLayout().Indent, wmWrapWords});
    }
}

// ---- the build ------------------------------------------------------------------------

bool TActDataModule::BeginBuild(const Variant& params)
{
    // An empty array goes on to the selection, which has no current data then: the
    // answer every kind gives to an empty selection.
    return !params.isClear();
}

bool TActDataModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    // The added comma lets the last id of the list end like the others, because writeStructure
    // searches for an id between a space and a comma. That way 12 is not found inside 112.
    FApproachTrackIds = GetApproachTrackIdList() + QStringLiteral(", ");
    PrepareActData(params);
    BuildActSheet();
    return true;
}

// The loaded data is dropped whether or not the document was filled; the sheet already holds its
// own texts, so it can be appended afterwards.
void TActDataModule::FinishBuild(TDocRecordSet& docData, bool filled)
{
    CloseActQueries();
    if (filled)
        AppendSheetRecord(docData, textOf(ActText::DocName), SheetAct);
}

void TActDataModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(0, 1, -1, kLandscape);
    StorePageSetup(docData, false, false);
}

void TActDataModule::PrepareActData(const Variant& params)
{
    // Earlier selections go first, so that the new one is not mixed with them.
    ClearAllSelections();
    SetProgress(5);
    FillUserSelection(params);
    // Preparation accounts for progress up to 15; BuildActSheet spreads the other 85 over the
    // defect rows.
    SetProgress(15);
    ReadActOptions();
}

// The queries themselves are closed where they are read. What goes here is the data taken from
// them, and readRows depends on that because it appends to these containers without emptying them.
void TActDataModule::CloseActQueries()
{
    // Tests the pointer instead of calling assessment(), which would create an assessor just to
    // clear it.
    if (assessment_)
        assessment_->ForgetSelection();
    rows_.clear();
    works_.clear();
    tracks_.clear();
    schemes_.clear();
    ClearSelection();
}

// Reads everything the table needs in one pass per query, so that BuildActSheet can look ahead and
// back in the rows and find tracks, schemes and works by key.
void TActDataModule::readRows()
{
    QStringList lines{ActDefectsSql()};
    // The order has to keep the rows of one structure together, and within it those of one defect,
    // because BuildActSheet forms its groups by comparing neighbouring rows.
    const QString columns = ActSortColumns(FOrderByNumber, FGroupByElement);
    AddUserSortOrder(lines, Variant::arrayOf({Variant(columns), Variant(columns)}));
    auto q = openQuery(lines.join(u' '));
    q->open();
    auto f = [&q](int i) { return q->field(i).value(); };
    for (; !q->eof(); q->next()) {
        Row r;
        r.ReadShared(*q);
        r.el2 = text(f(25));
        r.nElem = text(f(26));
        r.nEl = f(27);
        r.key = f(30);
        r.cDef = f(32);
        r.spcPutId = f(34);
        r.kZuvo = f(35);
        r.el2Code = f(36);
        r.kat1991 = f(37);
        rows_.push_back(std::move(r));
    }
    q->close();

    auto tracks = openQuery(ActTracksSql());
    tracks->open();
    for (; !tracks->eof(); tracks->next()) {
        const Variant id = tracks->field(3).value();
        // A row without a track id has no key to be found by.
        if (id.isClear())
            continue;
        // The key is structure and track together. For a repeated key emplace keeps the first row
        // read.
        tracks_.emplace(std::make_pair(tracks->field(0).value().toInt(), id.toInt()),
                        Track{text(tracks->field(1).value()), text(tracks->field(2).value())});
    }
    tracks->close();

    auto schemes = openQuery(ActSchemeSql());
    schemes->open();
    // Here too the first row wins, so a structure with several schemes is described by the first
    // one.
    for (; !schemes->eof(); schemes->next())
        schemes_.emplace(schemes->field(0).value().toInt(),
                         Scheme{text(schemes->field(2).value()), schemes->field(3).value()});
    schemes->close();

    if (FShowWorks) {
        auto works = openQuery(ActWorksSql());
        works->open();
        // Unlike the two maps above, this one gathers all works of a defect, in the order of the
        // query. A missing volume counts as 0.
        for (; !works->eof(); works->next())
            works_[{works->field(0).value().toInt(), works->field(1).value().toInt()}].push_back(
                Work{text(works->field(5).value()), text(works->field(4).value()), text(works->field(6).value()),
                     works->field(3).value().isClear() ? 0.0 : works->field(3).value().toDouble()});
        works->close();
    }
}

// Moves to the next sheet row and adds it when the sheet ends there, so the row at row_ exists
// before it is written. From row 9 of the ten-row template this goes to row 10 and makes the count
// 11.
void TActDataModule::nextRow()
{
    ++row_;
    if (SheetAct.RowCount() <= row_)
        SheetAct.SetCount(1, row_ + 1);
}

void TActDataModule::writeHeader()
{
    // The phrase names a party when it is the only one switched on; with none, two or three of
    // them it stays empty.
    const bool only[3] = {FBridgeBrigade && !FTrackBrigade && !FSpecialOrg,
                          FTrackBrigade && !FBridgeBrigade && !FSpecialOrg,
                          FSpecialOrg && !FBridgeBrigade && !FTrackBrigade};
    const QString phrase = only[0]   ? textOf(ActText::BridgeBrigadePhrase)
                           : only[1] ? textOf(ActText::TrackBrigadePhrase)
                           : only[2] ? textOf(ActText::SpecialOrgPhrase)
                                     : QString();
    // Turns the short date text into a long one with the month in words, or into 19 underscores
    // when the period has no such limit.
    auto longDate = [this](const QString& shortText) {
        if (shortText.isEmpty())
            return QString(19, u'_');
        return FormatDateTime(QStringLiteral("d mmmm yyyy"), StrToDate(shortText), FDateFormat) + QStringLiteral(" г.");
    };
    const QString d1 = longDate(FPeriodStartText), d2 = longDate(FPeriodEndText);
    SheetAct.GetCell(1, 5)->SetValue(Variant(textOf(ActText::Period).arg(d1, d2, phrase)));
    // The report prints its period in row 3, so the act's lines in rows 4 and 5 are emptied again,
    // including the one written just above.
    if (ReportMode()) {
        SheetAct.GetCell(1, 1)->SetValue(Variant(textOf(ActText::ReportTitle)));
        SheetAct.GetCell(1, 2)->SetValue(Variant(textOf(ActText::ReportSubtitle) + phrase));
        SheetAct.GetCell(1, 3)->SetValue(Variant(textOf(ActText::ReportPeriod).arg(d1, d2)));
        SheetAct.GetCell(1, 4)->SetValue(Variant(QString()));
        SheetAct.GetCell(1, 5)->SetValue(Variant(QString()));
    } else {
        SheetAct.GetCell(1, 3)->SetValue(Variant(textOf(ActText::Commission).arg(FChairmanText, FMembersText)));
    }
}

// Writes the structure's row, with a location row before it when the location changes, and
// collects the scores that writeClosing averages.
void TActDataModule::writeStructure(const Row& s)
{
    // Compares with the previous structure, so one location heading serves all structures that
    // follow each other there. An empty name at the very start equals the cleared value and gets
    // no heading.
    if (s.name != lastLocation_) {
        FormatLocationRow(row_);
        SheetAct.GetCell(1, row_)->SetValue(Variant(s.name));
        lastLocation_ = s.name;
        nextRow();
    }
    FormatStructureRow(row_);
    SheetAct.GetCell(1, row_)->SetValue(Variant(Trim(s.nZuvo)));
    QString description = s.tPr.isEmpty() ? Trim(s.zuvo) + u' ' : s.zuvo + textOf(ActText::Across) + s.tPr;
    description += u' ' + text(s.km) + textOf(ActText::Km) + text(s.pkt) + textOf(ActText::Picket) + text(s.m) +
                   textOf(ActText::Metres) + s.put;
    const auto scheme = schemes_.find(s.iZuvo);
    if (scheme != schemes_.end()) {
        description += textOf(ActText::Scheme);
        // A scheme row without a scheme text stands for the full length.
        description += scheme->second.scheme.isEmpty()
                           ? textOf(ActText::FullLength)
                           : textOf(ActText::ByScheme) + scheme->second.scheme + textOf(ActText::SchemeLength);
        description += QStringLiteral("= ") + text(scheme->second.length) + QStringLiteral(" м.");
    }
    SheetAct.GetCell(2, row_)->SetValue(Variant(description));

    const AssessmentResults r = assessment().Assess(s.iZuvo, s.key, CurrentDate, FClassificationYear);
    QString scores = FloatToStr(r.Ks) + QStringLiteral(" / ") + FloatToStr(r.Km) + QStringLiteral("\r\n") +
                     GradeWord(r.Qs) + u'/' + GradeWord(r.Qm);
    // Scores by part are added for kZuvo 80 alone, and then only when there are at least two
    // parts, since a single one would repeat the total.
    if (FPartScores && rounded(s.kZuvo) == 80) {
        const Variant parts = assessment().AssessParts(s.iZuvo, s.key, CurrentDate, FClassificationYear);
        if (parts.isArray() && parts.highBound() > parts.lowBound()) {
            scores += QStringLiteral("\r\n");
            // The array's own bounds are used as the printed part numbers.
            for (int i = parts.lowBound(); i <= parts.highBound(); ++i) {
                const Variant part = parts.at(i);
                scores += QStringLiteral("ч.%1: ").arg(i) + FormatFloat(QStringLiteral("0.00"), part.at(0).toDouble()) +
                          QStringLiteral(" / ") + FormatFloat(QStringLiteral("0.00"), part.at(1).toDouble()) +
                          QStringLiteral("\r\n");
            }
            // Removes the line break left after the last part.
            scores = scores.trimmed();
        }
    }
    SheetAct.GetCell(8, row_)->SetValue(Variant(scores));
    // A structure whose track is in the approach list shows its scores in its own row but does not
    // enter the averages. The two flags below are still set by it.
    if (!FApproachTrackIds.contains(u' ' + text(s.spcPutId) + u',')) {
        conditionScores_.push_back(r.Ks);
        maintenanceScores_.push_back(r.Km);
    }
    conditionFlag_ = conditionFlag_ || r.def3 > 0;
    maintenanceFlag_ = maintenanceFlag_ || r.def3m > 0;
    nextRow();
}

void TActDataModule::BuildActSheet()
{
    // Must come first: the walk below and the lookups in writeStructure work on what it loads.
    readRows();
    // The selection's defect rows and part counts in two statements, assessed in memory.
    assessment().LoadSelection(UserID, Modifier, CurrentDate);
    writeHeader();
    row_ = kFirstDataRow;
    // Without this the first location heading could be left out when it equals the last one of an
    // earlier build.
    lastLocation_.clear();
    const QString noDefects = textOf(ReportMode() ? ActText::NoEliminated : ActText::NoDefects);
    auto passes = [this](const Row& r) { return DefectPasses(r.dRem, r.dObnar, r.prz, !r.iDef.isClear()); };
    const size_t n = rows_.size();
    // The index i moves on through three loops: over structures here, over the defects of one
    // structure, and over the rows of one defect. Each leaves it on the first row it has not used.
    size_t i = 0;
    while (i < n) {
        const int s = rows_[i].iZuvo;
        int counter = 0;
        int64_t lastEl2 = 0, lastNEl = 0, lastTrack = 0;
        // Passes over rows the options exclude. Reaching another structure or the end means this
        // one has nothing to show.
        while (i < n && rows_[i].iZuvo == s && !passes(rows_[i]))
            ++i;
        const bool noneOfIt = i >= n || rows_[i].iZuvo != s;
        if (noneOfIt && !FShowStructuresWithoutDefects) {
            // Dividing by n + 1 keeps the value under 100: with 99 rows, i = 40 gives 15 + 34 = 49
            // and i = 99 gives 99.
            SetProgress(15 + int(Round(double(i) / double(n + 1) * 85)));
            continue;
        }
        // When nothing passed, i already points beyond the structure, so its last row supplies the
        // description. At least one row was skipped then, so i - 1 exists.
        writeStructure(noneOfIt ? rows_[i - 1] : rows_[i]);
        if (noneOfIt) {
            FormatNoDefectsRow(row_);
            SheetAct.GetCell(2, row_)->SetValue(Variant(noDefects));
            nextRow();
            SetProgress(15 + int(Round(double(i) / double(n + 1) * 85)));
            continue;
        }
        QString elementText;
        // Each turn writes one defect and starts on a row that passes, which the skipping loops
        // before it and at its end ensure.
        while (i < n && rows_[i].iZuvo == s) {
            // The reference stays valid while i moves on, because rows_ does not change during the
            // walk.
            const Row& d = rows_[i];
            const int64_t el2 = rounded(d.el2Code), nEl = rounded(d.nEl);
            const bool elementChanged = el2 != lastEl2 || nEl != lastNEl;
            const auto track = tracks_.find({d.iZuvo, int(rounded(d.idPut))});
            // Requires the track to be found, so track->second may be read wherever onTrack holds.
            const bool onTrack = !d.idPut.isClear() && track != tracks_.end() && !d.cElem.isClear() &&
                                 onTrackElement(d.cElem.toDouble());
            const bool trackChanged = onTrack && rounded(d.idPut) != lastTrack;
            // With grouping, a new heading row appears when the element or the track changes.
            // Without it, the text is made anew for each defect and later joins the defect's own
            // line.
            if (elementChanged || trackChanged || !FGroupByElement) {
                lastEl2 = el2;
                lastNEl = nEl;
                lastTrack = rounded(d.idPut);
                elementText = d.nEl.isClear() ? d.el2 : d.el2 + QStringLiteral(", №") + text(d.nEl);
                // The track is named when it changes, not again for the next element on the same
                // track, unless each defect carries its full text.
                if (trackChanged || (!FGroupByElement && onTrack))
                    elementText +=
                        textOf(ActText::Track) + track->second.nom + QStringLiteral(" (") + track->second.spc + u')';
                if (FGroupByElement) {
                    FormatElementRow(row_);
                    SheetAct.GetCell(2, row_)->SetValue(Variant(elementText));
                    nextRow();
                }
            }
            FormatDefectRow(row_);
            QString defect = Trim(d.nDef);
            if (FShowDefectId)
                SheetAct.GetCell(1, row_)->SetValue(d.iDef);
            if (FNumberDefects)
                SheetAct.GetCell(1, row_)->SetValue(Variant(counter + 1));
            QString place;
            // The element's name is added when the defect sits on a different element from the one
            // in the heading; otherwise the place alone is enough.
            if (rounded(d.cElem) != lastEl2)
                place = Trim(d.mesto).isEmpty() ? d.nElem : d.nElem + QStringLiteral(", ") + Trim(d.mesto);
            else
                place = Trim(d.mesto);
            const QString quality = Trim(d.nQual);
            // A quality that merely says there are no parameters is left out of the text.
            if (!quality.isEmpty() && quality != textOf(ActText::WithoutParameters))
                defect += QStringLiteral(", ") + quality;
            if (!FGroupByElement)
                place = place.isEmpty() ? elementText : elementText + QStringLiteral(", ") + place;
            if (!place.isEmpty())
                defect += QStringLiteral(" (") + place + u')';
            SheetAct.GetCell(2, row_)->SetValue(Variant(defect));
            // Kept because the category and its mark are known only after all rows of the defect
            // have been read, when row_ has moved on.
            const int categoryRow = row_;
            int category = d.category(FCategoryField);
            SheetAct.GetCell(7, row_)->SetValue(Variant(dateText(d.dVyp) + QStringLiteral(" / ") + dateText(d.dRem)));
            nextRow();
            ++counter;

            // The number of sheet rows this defect takes, its works included; it leads back to the
            // defect's first row below.
            int span = 1;
            if (FShowWorks) {
                const auto found = works_.find({d.iZuvo, int(rounded(d.iDef))});
                if (found != works_.end()) {
                    int count = 0;
                    for (const Work& w : found->second) {
                        FormatWorkRow(row_);
                        // Every defect's list of works begins with the word.
                        QString name = (count == 0 ? textOf(ActText::RepairPrefix) : QString()) + Trim(w.name);
                        if (!Trim(w.note).isEmpty())
                            name += QStringLiteral(" (") + Trim(w.note) + u')';
                        TXLCell* nameCell = SheetAct.GetCell(2, row_);
                        nameCell->SetValue(Variant(name));
                        TXLCell* volume = SheetAct.GetCell(6, row_);
                        volume->SetIndent(5);
                        const QString volumeText = WorkVolumeText(w.volume, w.unit);
                        volume->SetValue(Variant(volumeText));
                        // The row is at least 16 high and grows to fit the taller of the wrapped
                        // name and volume.
                        SheetAct.SetSize(row_, 1,
                                         std::max({16, CalcCellTextHeight(*nameCell, name),
                                                   CalcCellTextHeight(*volume, volumeText)}));
                        nextRow();
                        ++count;
                    }
                    if (count > 0) {
                        // Dates, scores and signature stretch down over the works: two works give
                        // a height of 3.
                        for (int c = 7; c <= 9; ++c)
                            SheetAct.GetCell(c, categoryRow)->SetHeight(count + 1);
                        span = count + 1;
                    }
                }
            }

            QString degree;
            // Joins the consecutive rows of one defect, which differ in their measured step, into
            // one text and keeps the highest category. These rows are taken without asking passes
            // again.
            do {
                const Row& x = rows_[i];
                degree += QStringLiteral(", ") + Trim(text(x.nStepr)) + u'=' + text(x.val) + Trim(text(x.nRaz));
                category = std::max(category, x.category(FCategoryField));
                ++i;
            } while (i < n && rows_[i].iZuvo == d.iZuvo && rounded(rows_[i].iDef) == rounded(d.iDef));
            // Cuts the leading separator: ", a=5, b=3" becomes "a=5, b=3".
            degree = degree.mid(2);
            // A lone "=" comes from a row with neither step nor value and is not shown. The target
            // is the defect's first row: with that at 20 and two works, row_ is 23 and span 3.
            if (!degree.isEmpty() && degree != QLatin1String("="))
                SheetAct.GetCell(6, row_ - span)->SetValue(Variant(degree));

            const Row& last = rows_[i - 1];
            QString mark = QString::number(category);
            // The bridge brigade's code is left unmarked; category 2 with the party "*" reads
            // "2*".
            if (last.prz != QLatin1String("B"))
                mark += last.prz;
            if (FShowDefectCode)
                mark += QStringLiteral("\n") + textOf(ActText::Code) + text(last.cDef) + u')';
            SheetAct.GetCell(5, categoryRow)->SetValue(Variant(mark));

            // Moves to the next passing row of the structure, so that the loop does not start on
            // an excluded one.
            while (i < n && rows_[i].iZuvo == s && !passes(rows_[i]))
                ++i;
        }
        SetProgress(15 + int(Round(double(i) / double(n + 1) * 85)));
    }
    writeClosing();
}

// Ends the table and writes the averages, the quality words and the totals for each party, then
// adjusts all row heights.
void TActDataModule::writeClosing()
{
    for (int c = 1; c <= kLastColumn; ++c) {
        TXLCell* cell = SheetAct.GetCell(c, row_);
        // This top line closes the columns that the element, defect and work rows leave open at
        // the bottom.
        cell->SetBorder(sTop, thin());
        cell->SetBorder(sLeft, none());
        cell->SetBorder(sRight, none());
        cell->SetBorder(sBottom, none());
        if (c <= 3 && row_ > 0) {
            const TXLLayout above = SheetAct.GetCell(c, row_ - 1)->GetLayout();
            cell->SetLayout(TXLLayout{haRight, above.VertAlign, above.Indent, above.WrapMode});
        }
    }
    nextRow();
    for (int c = 1; c <= kLastColumn; ++c)
        SheetAct.GetCell(c, row_)->SetBorder(sTop, none());

    auto mean = [](const std::vector<double>& v) {
        // With no scores collected the mean is taken as 5, which also avoids dividing by zero.
        if (v.empty())
            return 5.0;
        double sum = 0;
        for (double x : v)
            sum += x;
        return sum / double(v.size());
    };
    const double ks = mean(conditionScores_), km = mean(maintenanceScores_);
    TXLCell* caption = SheetAct.GetCell(1, row_);
    caption->SetWidth(3);
    caption->SetValue(Variant(textOf(ActText::Averages)));
    SheetAct.GetCell(4, row_)->SetValue(
        Variant(FormatFloat(QStringLiteral("0.00"), ks) + u'/' + FormatFloat(QStringLiteral("0.00"), km)));
    nextRow();
    caption = SheetAct.GetCell(1, row_);
    caption->SetWidth(3);
    caption->SetValue(Variant(textOf(ActText::Quality)));
    // A raised flag replaces the mean with 2 for the word alone: the averages row above still
    // prints, say, 4.50.
    SheetAct.GetCell(4, row_)->SetValue(
        Variant(ScoreWord(conditionFlag_ ? 2.0 : ks) + u'/' + ScoreWord(maintenanceFlag_ ? 2.0 : km)));
    nextRow();
    for (int party = 1; party <= 3; ++party)
        writeTotals(party);
    nextRow();
    // Comes last because the heights depend on the finished texts, the header rows included.
    for (int r = 0; r < SheetAct.RowCount(); ++r)
        fitRowHeight(r);
}

// Counts one party's defects by category. The heading row is reserved first and filled at the end,
// when the total is known.
void TActDataModule::writeTotals(int party)
{
    const bool wanted[3] = {FBridgeBrigade, FTrackBrigade, FSpecialOrg};
    nextRow();
    TXLCell* heading = SheetAct.GetCell(1, row_);
    heading->SetWidth(4);
    heading->SetHorzAlign(haLeft);
    const int headingRow = row_;
    auto q = openQuery(ActTotalsSql(party, ReportMode(), FClassificationYear == 1991 ? 3 : 2));
    if (ReportMode()) {
        q->paramByName(QStringLiteral("DATE1")).setValue(Variant::fromDate(FPeriodStart));
        q->paramByName(QStringLiteral("DATE2")).setValue(Variant::fromDate(FPeriodEnd));
    }
    q->open();
    // Noted before the loop, which runs the query to its end. A party that is switched off but has
    // rows therefore still gets a heading, with a total of 0.
    const bool hasRows = !q->eof();
    int64_t total = 0;
    if (wanted[party - 1]) {
        // This refers to the field, not to a value, so after next() it gives the category of the
        // new row; the inner loop's condition depends on that.
        const Field& categoryField = q->fieldByName(FCategoryField);
        while (!q->eof()) {
            const int64_t category = categoryField.isNull() ? 0 : categoryField.asInteger();
            int64_t count = 0;
            // Adds up neighbouring rows of one category, so the query has to deliver them sorted
            // by it. Each row stands for CNT defects.
            do {
                if (DefectPasses(q->fieldByName(QStringLiteral("D_REM")).value(),
                                 q->fieldByName(QStringLiteral("D_OBNAR")).value(),
                                 q->fieldByName(QStringLiteral("PRZ")).asString(),
                                 !q->fieldByName(QStringLiteral("I_DEF")).isNull()))
                    count += q->fieldByName(QStringLiteral("CNT")).asInteger();
                q->next();
            } while (!q->eof() && (categoryField.isNull() ? 0 : categoryField.asInteger()) == category);
            // The total also takes in categories outside 1 to 3, which get no line of their own:
            // counts of 2, 3 and an uncategorised 1 give 6 above two lines.
            total += count;
            if (category >= 1 && category <= 3 && count > 0) {
                nextRow();
                TXLCell* line = SheetAct.GetCell(3, row_);
                line->SetWidth(2);
                line->SetHorzAlign(haLeft);
                line->SetValue(Variant(CategoryWord(int(category)) + QStringLiteral(" - ") + QString::number(count)));
            }
        }
    }
    if (hasRows)
        SheetAct.GetCell(1, headingRow)
            ->SetValue(Variant(BrigadeTotalsCaption(party) + QStringLiteral(" - ") + QString::number(total) +
                               textOf(ActText::OfThem)));
    q->close();
}

void TActDataModule::fitRowHeight(int row)
{
    TXLCell* first = SheetAct.GetCell(1, row);
    // Starts from the present height, so a row can grow here but not shrink.
    int h = SheetAct.GetSize(first->GetSheetRect().Top, 1);
    for (int c = 1; c <= kLastColumn; ++c) {
        TXLCell* cell = SheetAct.GetCell(c, row);
        // Sizes are read and set at the row where the cell's rectangle begins, which matters for
        // cells that stretch over several rows.
        const int top = cell->GetSheetRect().Top;
        h = std::max(h, SheetAct.GetSize(top, 1));
        // The extra letter makes the measured text slightly longer than the shown one, and 5 is
        // added as a margin, so a text that just fits is not cut. Because h carries over from
        // column to column, the tallest cell decides.
        h = std::max(h, CalcCellTextHeight(*cell, cell->GetDisplayText() + u'щ') + 5);
        SheetAct.SetSize(top, 1, h);
    }
}
