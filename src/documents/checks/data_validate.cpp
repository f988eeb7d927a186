/*
 * Checks the stored data of the selected structures and writes each finding as a line of a
 * one-column report sheet. A build clears the caches, fills the selection, opens the structures'
 * header data and the table names, then runs five sections in the report's order; afterwards the
 * selection is removed and the sheet is appended to the document. The sections query the database
 * and hand their findings to addCheckLine, which puts a structure's header above its first line.
 * That header logic rests on the shared lastZuvoId_ and on rows that come ordered by structure.
 * Progress is also shared: each section advances the base from which the next one counts.
 */
#include "documents/checks/data_validate.h"

#include "documents/common/doc_sheets.h"
#include "documents/common/record_set.h"
#include "platform/clock.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "structures/checks.h"
#include "xlsheet/xlcells.h"
#include "xlsheet/xlcolor.h"
#include "xlsheet/xlfont.h"

#include <cmath>
#include <map>

namespace {

const char* const kDocName = "Проверка целостности данных";
// The template's rows above the first line: the title and the row under it.
constexpr int kTemplateRows = 2;

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

QString quoted(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}

// The condition that the structure has no current row in a child table: NOT EXISTS,
// which PostgreSQL runs as one anti-join where a count compared with 0 would be counted
// for each structure.
// Here and in every statement below the correlated subqueries take the structure's key
// from the selection's row (IL) joined to the checked row on that key, not from the
// checked row itself: so they run for the selection's rows only, where a condition on
// the checked table alone would be tested on each row of the whole table first (as
// PostgreSQL plans it).
QString noRowOf(const QString& table)
{
    // The outer statement must have the selection under the alias IL and must not use G itself. A
    // row is current from DATE_ND inclusive to DATE_KD exclusive, so when one row ends on the day
    // the next begins, only the later one counts on that day.
    return QStringLiteral(" NOT EXISTS (SELECT 1 FROM ") + table +
           QStringLiteral("  G WHERE G.I_ZUVO=IL.I_ZUVO AND G.H_I_ZUVO=IL.H_I_ZUVO AND ") +
           QStringLiteral("  G.DATE_ND <= :CURR_DATE AND G.DATE_KD > :CURR_DATE) ");
}

// The condition is appended as it stands to the structure kind's column, hence the leading "=".
// The plural and the description go into the text of the finding; the table is the one where each
// structure of the kind must have a current row.
struct StructureKind {
    const char* condition;
    const char* plural;
    const char* table;
    const char* description;
};
// The position of a row is its number in kChildren, so a row inserted in the middle or moved would
// tie the child tables after it to the wrong kind. The order is also that of the findings.
const StructureKind kKinds[] = {
    {"=80", "железнодорожные мосты", "IPI0.I_GDP", "Железнодорожный переход"},
    {"=320", "трубы и др. сооружения в насыпи", "IPI0.I_TRUBA", "Водопропускная труба и сооружения в насыпи"},
    {"=340", "пешеходные мосты", "IPI0.I_PEM", "Пешеходный мост"},
    {"=85", "автодорожные путепроводы", "IPI0.I_ADP", "Автодорожный путепровод"},
    {"=460", "путепроводы тоннельного типа", "IPI0.I_PTT", "Путепровод тоннельного типа"},
    {"=390", "ж.д. тоннели и галереи", "IPI0.I_TONEL", "Железнодорожный тоннель (галерея)"},
    {"=450", "подпорные стенки", "IPI0.I_POD_ST", "Подпорная стенка"},
    {"=490", "мост-трубы", "IPI0.I_MOSTTR", "Мост-труба"},
    {"=500", "акведуки", "IPI0.I_AQUED", "Акведук"},
};

// A table in which a structure of the given kind must have at least one current row. Kind 2, for
// example, is kKinds[1], the pipes.
struct ChildTable {
    int kind;  // 1-based row of kKinds
    const char* table;
    const char* description;
};
// Kinds 5 and 7, the tunnel-type overpasses and the retaining walls, have no entry and so no child
// check.
const ChildTable kChildren[] = {
    {1, "IPI0.I_OP", "Опоры"},
    {1, "IPI0.I_PS", "Пролетные строения ж.д. моста"},
    {2, "IPI0.I_YCHTR", "Участки трубы (сооружения)"},
    {3, "IPI0.I_PEPS", "Пролетные строения пешеходного моста"},
    {3, "IPI0.I_PEOP", "Опоры пешеходного моста"},
    {4, "IPI0.I_ADPS", "Пролетные строения автодорожного путепровода"},
    {4, "IPI0.I_ADOP", "Опоры автодорожного путепровода"},
    {6, "IPI0.I_YCHTON", "Участки тоннеля (галереи)"},
    {8, "IPI0.I_MP_B", "Мостовое полотно на балласте"},
    {9, "IPI0.I_AQUEDPS", "Пролетные строения акведука"},
    {9, "IPI0.I_AQUEDOP", "Опоры автодорожного акведука"},
    {9, "IPI0.I_AQUEDRUS", "Русло акведука"},
};

// A table whose records call for a material volume. The code selects the rows of I_V_MAT to be
// summed, and numberField is the column shown to the reader as the element's number; for a
// structure taken as a whole that is its own key.
struct ElementVolume {
    const char* table;
    int code;
    const char* name;
    const char* numberField;
};
const ElementVolume kVolumes[] = {
    {"IPI0.I_PS", 20, "Пролетное строение", "N_DET"},
    {"IPI0.I_PEPS", 20, "Пролетное строение", "N_DET"},
    {"IPI0.I_ADPS", 20, "Пролетное строение", "N_DET"},
    {"IPI0.I_AQUEDPS", 20, "Пролетное строение", "N_DET"},
    {"IPI0.I_OP", 30, "Опора", "N_DET"},
    {"IPI0.I_PEOP", 30, "Опора", "N_DET"},
    {"IPI0.I_ADOP", 30, "Опора", "N_DET"},
    {"IPI0.I_AQUEDOP", 30, "Опора", "N_DET"},
    {"IPI0.I_LOOK", 80, "Смотровое приспособление", "C_SMOTR"},
    {"IPI0.I_PESXK", 50, "Сход", "N_DET"},
    {"IPI0.I_GDP_SX", 50, "Сход", "N_DET"},
    {"IPI0.I_TRUBA", 10, "Сооружение", "I_ZUVO"},
    {"IPI0.I_TONEL", 10, "Сооружение", "I_ZUVO"},
    {"IPI0.I_PTT", 10, "Сооружение", "I_ZUVO"},
    {"IPI0.I_POD_ST", 10, "Сооружение", "I_ZUVO"},
    {"IPI0.I_MOSTTR", 10, "Сооружение", "I_ZUVO"},
};

// The tables of the field checks, in the report's order.
const char* const kCheckedTables[] = {
    "I_AD",     "I_ADOP",   "I_ADPS",   "I_BEAM",   "I_BL",    "I_BVOD",   "I_DST",      "I_GD",     "I_GDP",
    "I_ZUVO",   "I_KONTR",  "I_LOOK",   "I_MOSTTR", "I_MP_AD", "I_MP_B",   "I_MP_GBP",   "I_MP_MB",  "I_MVOD",
    "I_OCH",    "I_OGR",    "I_OP",     "I_OP_M",   "I_OP_S",  "I_PEM",    "I_PEOP",     "I_PEPS",   "I_PESXK",
    "I_PETSXK", "I_POD_ST", "I_PODXOD", "I_PS",     "I_PTT",   "I_REG",    "I_PUT_ZUVO", "I_SU_DIS", "I_TONEL",
    "I_TONW",   "I_TR",     "I_TRUBA",  "I_V_MAT",  "I_WATER", "I_YCHTON", "I_YCHTR",    "I_YKR",
};
// An entry lost or added by accident stops the compilation. The progress steps of the field checks
// are counted from this array too.
static_assert(std::size(kCheckedTables) == 44);

// The 50 defect codes whose damaged volume the statistical tables need.
const char* const kVolumeDefects =
    " 205,  255,  260,  265,  285,  290,  330,  505,  540,  550,  555,  560,  565,  570,  575,  580,  585,  590,  "
    "595,  600,  605,  610,  615,  660,  670,  675,  685,  700,  740,  750,  755,  785,  830,  835,  840,  845,  850,  "
    "855, 1260, 1265, 1275, 2360, 2670, 2685, 2778, 3100, 3700, 4465, 4470, 4475 ";

}  // namespace

// Makes the empty sheet: a narrow margin column, the wide text column 1 that holds the lines, and
// another margin. In the size and count calls 0 means columns and 1 means rows.
std::unique_ptr<TXLSheet> DataValidateTemplate()
{
    auto sheet = std::make_unique<TXLSheet>();
    sheet->SetTitleCount(0, 1);
    sheet->SetTitleCount(1, 1);
    sheet->SetCount(0, 3);
    // Three rows for a two-row heading: the last one is the empty row that the first writeLine
    // fills.
    sheet->SetCount(1, 3);
    sheet->SetSize(0, 0, 7);
    sheet->SetSize(1, 0, 702);
    sheet->SetSize(2, 0, 6);
    sheet->SetSize(0, 1, 37);
    TXLBaseStyle* client = sheet->GetBaseStyle(0);
    TXLFont& font = client->GetFont();
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(8);
    client->SetColor(clWindow);
    client->SetWrapMode(wmWrapWords);
    TXLCell* title = sheet->CreateCell(TXLCString::StaticClass(), 1, 0);
    title->SetAsString(u(kDocName));
    TXLFont& titleFont = title->GetFont();
    titleFont.SetSize(12);
    titleFont.SetStyle(TFontStyles{fsBold});
    title->SetHorzAlign(haCenter);
    sheet->CreateCell(TXLCString::StaticClass(), 1, 1)->SetIndent(7);
    return sheet;
}

TDataValidateModule::TDataValidateModule(const DocumentContext& context)
    : TDocumentModule(context), report_(DataValidateTemplate()), sqlDateFormat_(context.engine.dateFormat)
{
}

TDataValidateModule::~TDataValidateModule() = default;

// ---- the lines -------------------------------------------------------------------

void TDataValidateModule::writeLine(const QString& text, int points, bool bold, TColor color, int indent)
{
    TXLSheet& sheet = *report_;
    const int row = sheet.RowCount() - 1;
    TXLCell* cell = sheet.CreateCell(TXLCString::StaticClass(), 1, row);
    cell->SetAsString(text);
    TXLFont& font = cell->GetFont();
    font.SetSize(points);
    font.SetStyle(bold ? TFontStyles{fsBold} : TFontStyles{});
    font.SetColor(color);
    cell->SetIndent(indent);
    cell->SetWrapMode(wmWrapWords);
    // The row grows to the text, with a little room to spare, then to what a reader of
    // the workbook needs for it (as the sheet's record is stored). Every line's cell has
    // the same column and takes its format from these arguments alone, the row holds no
    // other cell, so a text measured once in a format is as tall on every line.
    const auto key = std::make_tuple(text, points, bold, color, indent);
    // Measuring a text is done once for each text and format, because the same finding is often
    // repeated for many structures. The key must hold everything that affects the height; a new
    // format argument that is left out of it would give lines a wrong height.
    auto height = lineHeights_.find(key);
    if (height == lineHeights_.end()) {
        // The row is first set to the height of a slightly longer text, so a text that just fills
        // its last line still gets room, and only then fitted. The size read back after both steps
        // is what the cache keeps.
        sheet.SetSize(row, 1, CalcCellTextHeight(*cell, text + QStringLiteral("blabla")));
        FitRowToTexts(sheet, row, 0, sheet.ColCount() - 1);
        height = lineHeights_.emplace(key, sheet.GetSize(row, 1)).first;
    }
    // Set on a cache hit as well, where the row has not been measured at all.
    sheet.SetSize(row, 1, height->second);
    // One more row than is written: after row 2 is filled the count is 4, and row 3 waits for the
    // next line.
    sheet.SetCount(1, row + 2);
}

void TDataValidateModule::writeSectionTitle(const QString& text)
{
    writeLine(text, 11, true, clBlack, 0);
}

// Takes the first entry whose name matches in any letter case and writes its description in
// capitals. A table without an entry gets no title, and its findings follow without one.
void TDataValidateModule::writeTableTitle(const QString& tableName)
{
    for (tableNames_->first(); !tableNames_->eof(); tableNames_->next())
        if (tableNames_->field(0).asString().compare(tableName, Qt::CaseInsensitive) == 0) {
            writeLine(tableNames_->field(1).asString().toUpper(), 10, true, clNavy, 4);
            return;
        }
}

// Writes the header of the structure in lastZuvoId_, so the caller sets that first. The text is
// put together once for a structure and then reused in later sections. It reads like "12 мост,
// Участок - 105, пк4, 20м (код 7)".
void TDataValidateModule::writeZuvoHeader()
{
    auto header = headers_.find(lastZuvoId_);
    if (header == headers_.end()) {
        Query& q = *desktopData_;
        const auto row = desktopRows_.find(lastZuvoId_);
        // A structure that is not among the header data gets no header; its findings are still
        // written.
        if (row == desktopRows_.end())
            return;
        // Moves the shared cursor of the header query straight to the structure's record, using
        // the number noted when the query was first read through.
        q.setRecNo(row->second);
        auto f = [&](const char* name) { return q.fieldByName(QString::fromLatin1(name)).asString(); };
        header = headers_
                     .emplace(lastZuvoId_, f("N_ZUVO") + QStringLiteral(" ") + f("ZUVO") + QStringLiteral(", ") +
                                               f("UP").trimmed() + QStringLiteral(" - ") + f("KM") +
                                               QStringLiteral(", пк") + f("PK") + QStringLiteral(", ") + f("M") +
                                               QStringLiteral("м (код ") + f("I_ZUVO") + QStringLiteral(")"))
                     .first;
    }
    writeLine(header->second, 10, false, clNavy, 6);
}

// Starts a new structure block whenever the id differs from that of the line before. Rows that
// were not grouped by structure would make the same header appear again and again.
void TDataValidateModule::addCheckLine(const QString& text, int zuvoId, int kind)
{
    if (zuvoId != lastZuvoId_) {
        // Must come before the header call, which takes the structure from this field and not from
        // an argument.
        lastZuvoId_ = zuvoId;
        writeZuvoHeader();
    }
    const TColor color = kind == kError ? clRed : kind == kWarning ? clBlue : clNavy;
    writeLine(text, 8, false, color, 12);
}

// ---- queries -----------------------------------------------------------------------

std::unique_ptr<Query> TDataValidateModule::openCheck(const QString& sql, int ordered)
{
    // Reads the statement at once, for the steps whose findings are written right after it. Where
    // many statements are needed, makeCheck and openChecks are used instead, so that they are sent
    // together.
    auto q = makeCheck(sql, ordered);
    q->open();
    return q;
}

void TDataValidateModule::openChecks(const std::vector<std::unique_ptr<Query>>& checks)
{
    CheckCancelled();
    std::vector<DataSet*> sets;
    sets.reserve(checks.size());
    // Only plain pointers are passed on. The queries still belong to the caller's vector, which
    // must live as long as their rows are read.
    for (const auto& q : checks)
        sets.push_back(q.get());
    DataSet::openTogether(sets);
}

// Prepares a statement without running it. A positive ordered adds an ORDER BY over that many
// leading columns, so 3 gives "ORDER BY 1, 2, 3". Positions are used because they also suit a
// UNION, where the clause orders the whole result. The first column has to be the structure, or
// the headers would not group.
std::unique_ptr<Query> TDataValidateModule::makeCheck(const QString& sql, int ordered)
{
    CheckCancelled();
    QStringList lines{sql};
    if (ordered > 0) {
        QStringList columns;
        for (int i = 1; i <= ordered; ++i)
            columns << QString::number(i);
        lines << QStringLiteral("ORDER BY ") + columns.join(QStringLiteral(", "));
    }
    PrepareSql(lines);
    auto q = std::make_unique<Query>(Database());
    q->setName(QStringLiteral("QueryCheck"));
    q->setSql(lines);
    HookQuery(*q);
    return q;
}

// Answers from the cache of this build, or calls read and keeps what it returns. The pair of key
// and value identifies an answer, so two readers that produce different texts need different keys.
QString TDataValidateModule::lookedUp(const QString& key, const Variant& value, const std::function<QString()>& read)
{
    // A null (no value: no row) apart from every value's text.
    const QString valueKey = value.isNull() || value.isEmpty() ? QString() : QStringLiteral("=") + value.toString();
    auto it = lookups_.find({key, valueKey});
    // The reader runs only on a miss. An answer of "пусто" is kept like any other, so a missing
    // entry is not asked for again.
    if (it == lookups_.end())
        it = lookups_.emplace(std::make_pair(key, valueKey), read()).first;
    return it->second;
}

// The statement's own text serves as the cache key. The trimmed form adds a suffix to it, so that
// the same statement read both ways does not return the other form's text.
QString TDataValidateModule::lookup(const QString& sql, const QString& param, const Variant& value, bool trimmed)
{
    return lookedUp(sql + (trimmed ? QStringLiteral("\ntrimmed") : QString()), value, [&] {
        Query q(Database());
        q.setSql(sql);
        HookQuery(q);
        q.paramByName(param).setValue(value);
        q.open();
        // The word goes into the finding in place of the name, so the reader sees that the
        // reference leads nowhere.
        if (q.isEmpty())
            return QStringLiteral("пусто");
        return trimmed ? q.field(0).asString().trimmed() : q.field(0).asString();
    });
}

QString TDataValidateModule::putglText(const Variant& putglId)
{
    // The key is a short name and not a statement because this text is made of two columns, such
    // as "1 (ид. 42)", which lookup cannot do.
    return lookedUp(QStringLiteral("PH_PUTGL"), putglId, [&] { return readPutglText(putglId); });
}

QString TDataValidateModule::readPutglText(const Variant& putglId)
{
    Query q(Database());
    q.setSql(
        QStringLiteral("SELECT NOM, PUTGL_ID FROM \r\nIC01.PH_PUTGL \r\nWHERE\r\n   PUTGL_ID = :PUTGL_ID AND\r\n   "
                       "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE"));
    HookQuery(q);
    q.paramByName(QStringLiteral("PUTGL_ID")).setValue(putglId);
    q.open();
    if (q.isEmpty())
        return QStringLiteral("пусто");
    return q.field(0).asString() + QStringLiteral(" (ид. ") + q.field(1).asString() + QStringLiteral(")");
}

QString TDataValidateModule::upText(const Variant& upId)
{
    // MIN reduces several current rows to one name. Being an aggregate, it also returns a row when
    // nothing matches, so an unknown id gives a null name here and not "пусто".
    return lookup(QStringLiteral("SELECT MIN(NAME) AS NAME FROM \r\nIC00.H_UP UP\r\nWHERE\r\n   UP.UP_ID = :UP_ID AND "
                                 "UP.COR_TIP <> 'D' AND\r\n   UP.DATE_ND <= :CURR_DATE AND UP.DATE_KD > :CURR_DATE"),
                  QStringLiteral("UP_ID"), upId);
}

QString TDataValidateModule::smotrText(const Variant& cSmotr)
{
    return lookup(QStringLiteral("SELECT N_SMOTR FROM \r\nIPI0.S_SMOTR \r\nWHERE\r\n   C_SMOTR = :C_SMOTR AND\r\n   "
                                 "DATE_ND <= :CURR_DATE AND DATE_KD > :CURR_DATE"),
                  QStringLiteral("C_SMOTR"), cSmotr);
}

QString TDataValidateModule::defectText(const Variant& cDef)
{
    // Trimmed because the name is put between quotation marks in the findings, where trailing
    // blanks would show.
    return lookup(QStringLiteral("SELECT N_DEF FROM \r\nIPI0.S_DEF\r\nWHERE\r\n   C_DEF = :C_DEF AND\r\n   DATE_ND <= "
                                 ":CURR_DATE AND DATE_KD > :CURR_DATE"),
                  QStringLiteral("C_DEF"), cDef, true);
}

// ---- progress ----------------------------------------------------------------------

void TDataValidateModule::stepDone(int k, int n)
{
    // The last step is left to sectionDone, which sets the exact end of the section. From a base
    // of 15 with a span of 15, step 1 of 5 gives 18.
    if (k < n)
        SetProgress(progressBase_ + int(std::nearbyint(double(progressSpan_) * k / n)));
}

// Must be called once at the end of each section, since the next one counts from the base moved
// here. Five sections of 15 starting at 15 end at 90.
void TDataValidateModule::sectionDone()
{
    SetProgress(progressBase_ + progressSpan_);
    progressBase_ += progressSpan_;
}

// ---- the build ---------------------------------------------------------------------

bool TDataValidateModule::BeginBuild(const Variant&)
{
    // The cached texts depend on the report date and on the selection, so none may pass from one
    // build to the next.
    lastZuvoId_ = 0;
    headers_.clear();
    lookups_.clear();
    lineHeights_.clear();
    return true;
}

bool TDataValidateModule::FillDocument(const Variant& params, TDocRecordSet&)
{
    // Comes before the queries because the header data and the checks join the selection's tables;
    // without it they would find no structures.
    FillUserSelection(params);
    SetProgress(15);
    // One row of header data for the current record of each selected structure. The name shown as
    // UP is the first one found: the station of PCHM, then the special section of SPCSTANP_KOD,
    // then the ordinary section.
    QStringList desktop{
        QStringLiteral("SELECT\r\n   I_ZUVO.I_ZUVO,\r\n   I_ZUVO.N_ZUVO,\r\n   S_ZUVO.N_ZUVO AS ZUVO,\r\n   "
                       "I_ZUVO.KM,\r\n   I_ZUVO.PKT AS PK,\r\n   I_ZUVO.M,\r\n   COALESCE((SELECT S.NAME FROM "
                       "IC00.H_STAN S WHERE S.STAN_ID=I_ZUVO.PCHM AND              S.DATE_ND <= :CURR_DATE AND "
                       "S.DATE_KD > :CURR_DATE AND S.COR_TIP <> 'D'),    COALESCE((SELECT UPO.NAME FROM "
                       "IPI0.UP_OTHER UPO           WHERE UPO.DOR_KOD = I_ZUVO.DOR_KOD AND     UPO.UP_ID = "
                       "I_ZUVO.SPCSTANP_KOD), UP.NAME)) AS UP,\r\n   I_ZUVO.PUT,\r\n   I_ZUVO.T_PR,\r\n   "
                       "I_ZUVO.C_ZUVO,\r\n   I_ZUVO.PRED_ID\r\nFROM\r\n   TEMPO.IL_JULY IL,\r\n   IPI0.S_ZUVO "
                       "S_ZUVO,\r\n   IPI0.I_ZUVO I_ZUVO LEFT OUTER JOIN IC00.H_UP UP ON (I_ZUVO.UP_ID=UP.UP_ID AND "
                       "UP.COR_TIP <> 'D' AND UP.DATE_ND <= :CURR_DATE AND UP.DATE_KD > :CURR_DATE)\r\nWHERE\r\n  "
                       " I_ZUVO.I_ZUVO = IL.I_ZUVO AND\r\n   S_ZUVO.C_ZUVO=I_ZUVO.C_ZUVO AND I_ZUVO.DATE_ND <= "
                       ":CURR_DATE AND I_ZUVO.DATE_KD > :CURR_DATE")};
    PrepareSql(desktop);
    desktopData_ = std::make_unique<Query>(Database());
    desktopData_->setName(QStringLiteral("QueryDesktopData"));
    desktopData_->setSql(desktop);
    HookQuery(*desktopData_);
    desktopData_->open();
    desktopRows_.clear();
    // Notes where each structure's record lies. S_ZUVO is joined by its code alone, so a structure
    // may come more than once; try_emplace then keeps its first record.
    for (desktopData_->first(); !desktopData_->eof(); desktopData_->next())
        desktopRows_.try_emplace(desktopData_->fieldByName(QStringLiteral("I_ZUVO")).asInteger(),
                                 desktopData_->recNo());
    // Stays open for the whole build, because writeTableTitle goes through it again for each
    // title.
    tableNames_ = std::make_unique<Query>(Database());
    tableNames_->setName(QStringLiteral("QueryS_NAMES"));
    tableNames_->setSql(QStringLiteral("SELECT DISTINCT TABLE_NAME,  TABLE_DESC FROM IPI0.S_NAMES"));
    HookQuery(*tableNames_);
    tableNames_->open();
    progressBase_ = 15;
    progressSpan_ = 15;
    sectionTracks();
    sectionDecks();
    sectionRequiredData();
    sectionDefectVolumes();
    sectionFieldChecks();
    return true;
}

// The second argument is unnamed because nothing here depends on it: the clean-up and the
// appending of the sheet are the same either way.
void TDataValidateModule::FinishBuild(TDocRecordSet& docData, bool)
{
    ClearSelection();
    desktopData_.reset();
    // These are record numbers within the query released above, so they go with it.
    desktopRows_.clear();
    headers_.clear();
    lookups_.clear();
    tableNames_.reset();
    // The lines' rows were made tall enough as they were written; the template's rows
    // above them are fitted here.
    TXLSheet& sheet = *report_;
    for (int r = 0; r < kTemplateRows && r < sheet.RowCount(); ++r)
        if (sheet.GetSize(r, 1) > 0)
            FitRowToTexts(sheet, r, 0, sheet.ColCount() - 1);
    AppendFittedSheetRecord(docData, u(kDocName), sheet);
}

void TDataValidateModule::sectionTracks()
{
    // Forgetting the last structure makes its header appear again under the new section title,
    // even when the section begins with the structure that ended the one before. The other
    // sections begin the same way.
    lastZuvoId_ = 0;
    writeSectionTitle(u("А) Проверка привязки сооружений и их элементов к путям"));
    const int steps = 5;
    {
        auto q = openCheck(
            QStringLiteral("SELECT P.I_ZUVO FROM IPI0.I_PUT_ZUVO P, TEMPO.IL_JULYST IL WHERE IL.I_ZUVO=P.I_ZUVO AND "
                           "IL.H_I_ZUVO=P.H_I_ZUVO AND P.PUTGL_ID IS NOT NULL AND P.PUTST_ID IS NOT NULL AND P.DATE_ND "
                           "<= :CURR_DATE "
                           "AND P.DATE_KD > :CURR_DATE"),
            1);
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("Одна запись в таблице \"Пути на ЗУВО\" не может ссылаться на главный и станционный путь "
                           "одновременно"),
                         q->field(0).asInteger(), kError);
    }
    stepDone(1, steps);
    {
        // Looks for a main track that is not among the current tracks of the section named in the
        // same record. NOT IN over an empty list is true, so a section with no current tracks at
        // all is reported as well. The explicit null test leaves out records that name no main
        // track.
        auto q =
            openCheck(QStringLiteral("SELECT P.I_ZUVO, P.UP_ID, P.PUTGL_ID FROM IPI0.I_PUT_ZUVO P, TEMPO.IL_JULYST IL "
                                     "WHERE IL.I_ZUVO=P.I_ZUVO "
                                     "AND IL.H_I_ZUVO=P.H_I_ZUVO AND P.PUTGL_ID NOT IN (SELECT H.PUTGL_ID FROM "
                                     "IC01.PH_PUTGL H                 "
                                     "   WHERE H.UP_ID=P.UP_ID AND                    H.DATE_ND <= :CURR_DATE AND "
                                     "H.DATE_KD > :CURR_DATE) AND "
                                     "P.PUTGL_ID IS NOT NULL AND P.DATE_ND <= :CURR_DATE AND P.DATE_KD > :CURR_DATE"),
                      3);
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("Несоответствие идентификатора главного пути и и участка главных путей в таблице \"Пути на "
                           "ЗУВО\": путь: ") +
                             putglText(q->fieldByName(QStringLiteral("PUTGL_ID")).value()) + u(", участок: ") +
                             upText(q->fieldByName(QStringLiteral("UP_ID")).value()),
                         q->field(0).asInteger(), kError);
    }
    stepDone(2, steps);
    {
        // The structure's main track C_KP must have a current track record, matched either as a
        // main track through UP_ID or as a station track through PCHM. A count of 0 means that
        // neither match exists. Structures on special sections are left to the next step.
        auto q = openCheck(
            QStringLiteral(
                "SELECT DISTINCT P.I_ZUVO, P.UP_ID, P.C_KP, P.PCHM FROM IPI0.I_ZUVO P, TEMPO.IL_JULYST IL WHERE "
                "P.I_ZUVO=IL.I_ZUVO AND P.H_I_ZUVO=IL.H_I_ZUVO AND       (SELECT COUNT(*) FROM IPI0.I_PUT_ZUVO I WHERE "
                "  "
                "     I.I_ZUVO=IL.I_ZUVO AND I.H_I_ZUVO=IL.H_I_ZUVO AND        ((I.UP_ID = P.UP_ID AND "
                "I.PUTGL_ID=P.C_KP) OR "
                "        (I.STAN_ID=P.PCHM AND I.PUTST_ID=P.C_KP)) AND        I.C_DET=10 AND I.DATE_ND <= :CURR_DATE "
                "AND "
                "I.DATE_KD > :CURR_DATE) = 0     AND SPCSTANP_KOD IS NULL AND P.DATE_ND <= :CURR_DATE AND P.DATE_KD > "
                ":CURR_DATE"),
            4);
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("Неверно указан основной путь, к которому привязано сооружение: запись в \"Общих данных\" "
                           "ссылается на несуществующую запись в таблице \"Пути на ЗУВО\""),
                         q->field(0).asInteger(), kError);
    }
    stepDone(3, steps);
    {
        // The counterpart of the step before, for structures that do name a special section. The
        // entry must agree in all three keys; one with the same section code under another PRED_ID
        // does not count.
        auto q = openCheck(
            QStringLiteral(
                "SELECT DISTINCT P.I_ZUVO, P.UP_ID, P.SPCSTANP_KOD, P.PCHM FROM IPI0.I_ZUVO P, TEMPO.IL_JULYST IL "
                "WHERE "
                "P.I_ZUVO=IL.I_ZUVO AND P.H_I_ZUVO=IL.H_I_ZUVO AND       (SELECT COUNT(*) FROM IPI0.UP_OTHER U WHERE   "
                "  "
                "   U.DOR_KOD=P.DOR_KOD AND U.PRED_ID=P.PRED_ID AND        U.UP_ID = P.SPCSTANP_KOD) = 0      AND "
                "SPCSTANP_KOD IS NOT NULL AND P.DATE_ND <= :CURR_DATE AND P.DATE_KD > :CURR_DATE"),
            4);
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("В \"Общих данных\" указано, что данное сооружение располагается на участке подъезного "
                           "пути (или спец. участке), но указанный участок в каталоге участков для данной дистанции "
                           "пути не обнаружен (см. меню \"Карточка-Настройка участков\")"),
                         q->field(0).asInteger(), kError);
    }
    stepDone(4, steps);
    {
        // Compares the kilometre with the limits from two sources and merges equal rows by UNION.
        // Only structures with neither a special section nor a station are taken. BETWEEN includes
        // both ends: with limits of 105 and 120, kilometre 105 passes and 104 is reported. The
        // ORDER BY added by openCheck applies to the united result.
        auto q = openCheck(
            QStringLiteral(
                "SELECT I.I_ZUVO, P.KMN, P.KMK FROM ICP0.HG_PRED P, IPI0.I_ZUVO I, TEMPO.IL_JULYST IL WHERE "
                "I.I_ZUVO=IL.I_ZUVO AND I.H_I_ZUVO=IL.H_I_ZUVO AND       P.PRED_ID=I.PRED_ID AND P.PUTGL_ID=I.C_KP AND "
                "  "
                "    SPCSTANP_KOD IS NULL AND PCHM IS NULL AND       (NOT (I.KM BETWEEN P.KMN AND P.KMK)) AND       "
                "P.DATE_ND <= :CURR_DATE AND P.DATE_KD > :CURR_DATE UNION \r\nSELECT DISTINCT I.I_ZUVO, P.KMN, P.KMK "
                "FROM "
                "IPI0.PRED_UPM P, IPI0.I_ZUVO I, TEMPO.IL_JULYST IL WHERE I.I_ZUVO=IL.I_ZUVO AND "
                "I.H_I_ZUVO=IL.H_I_ZUVO "
                "AND       SPCSTANP_KOD IS NULL AND PCHM IS NULL AND       P.MAP_UP_ID = I.UP_ID AND       P.PRED_ID = "
                "I.PRED_ID AND       (NOT (I.KM BETWEEN P.KMN AND P.KMK)) "),
            3);
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("Значение километра выходит за допустимые границы в пределах данной дистанции пути: от ") +
                             q->field(1).asString() + u(" до ") + q->field(2).asString(),
                         q->field(0).asInteger(), kError);
    }
    sectionDone();
}

void TDataValidateModule::sectionDecks()
{
    lastZuvoId_ = 0;
    writeSectionTitle(u("Б) Проверка данных о мостовом полотне"));
    const int steps = 5;
    // Makes a subquery that counts a deck table's current records for one span. It can only stand
    // in a statement that has the selection as IL and the span as P. The flag adds the C_DET
    // condition, which is used for I_MP_B alone.
    auto deckCount = [](const char* table, bool span20) {
        return QStringLiteral("(SELECT COUNT(*) FROM IPI0.") + QString::fromLatin1(table) +
               QStringLiteral(" B WHERE                   B.I_ZUVO=IL.I_ZUVO AND B.H_I_ZUVO=IL.H_I_ZUVO AND B.N_DET = "
                              "P.N_DET AND ") +
               (span20 ? QStringLiteral("B.C_DET=20 AND ") : QString()) +
               QStringLiteral("                  B.DATE_ND <= :CURR_DATE AND B.DATE_KD > :CURR_DATE)");
    };
    // The common beginning of the first two steps. It ends in AND, so a condition has to follow.
    const QString spans = QStringLiteral(
        "SELECT P.I_ZUVO, P.N_DET, P.C_TIP_MP FROM IPI0.I_PS P, TEMPO.IL_JULYST IL WHERE  P.I_ZUVO=IL.I_ZUVO AND "
        "P.H_I_ZUVO=IL.H_I_ZUVO AND P.DATE_ND <= :CURR_DATE AND P.DATE_KD > :CURR_DATE AND ");
    {
        // Each deck type is looked for in its own table: type 20, for instance, needs a record in
        // I_MP_MB. A type outside the four gives 0 and is therefore reported. A span whose type is
        // null fails the comparison with 999 and is not checked here.
        auto q = openCheck(spans + QStringLiteral("P.C_TIP_MP <> 999 AND  (CASE P.C_TIP_MP     WHEN 10 THEN ") +
                               deckCount("I_MP_B", true) + QStringLiteral("     WHEN 20 THEN ") +
                               deckCount("I_MP_MB", false) + QStringLiteral("     WHEN 30 THEN ") +
                               deckCount("I_MP_GBP", false) + QStringLiteral("     WHEN 40 THEN ") +
                               deckCount("I_MP_AD", false) + QStringLiteral("     ELSE 0   END) = 0 "),
                           3);
        for (q->first(); !q->eof(); q->next()) {
            const int type = q->field(2).asInteger();
            // These codes must stay in step with the CASE above; the last name is for the types
            // that fall into its ELSE.
            const char* name = type == 10   ? "на балласте"
                               : type == 20 ? "на поперечинах"
                               : type == 30 ? "на ж.б. плите"
                               : type == 40 ? "автодорожное"
                                            : "неизвестный тип";
            addCheckLine(u("Для пролетного строения №") + q->field(1).asString() +
                             u(" с указанным типом мостового полотна ") + quoted(u(name)) +
                             u(" нет ни одной записи в соответствующей таблице. "),
                         q->field(0).asInteger(), kError);
        }
    }
    stepDone(1, steps);
    {
        // The opposite case: type 999 says that there is no deck, so the four counts are added and
        // a single record in any of the tables is enough for a finding.
        auto q = openCheck(spans + QStringLiteral("P.C_TIP_MP = 999 AND (") + deckCount("I_MP_B", true) +
                               QStringLiteral(" + ") + deckCount("I_MP_MB", false) + QStringLiteral(" + ") +
                               deckCount("I_MP_GBP", false) + QStringLiteral(" + ") + deckCount("I_MP_AD", false) +
                               QStringLiteral(" ) > 0 "),
                           3);
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("Для пролетного строения №") + q->field(1).asString() +
                             u(", в записи о котором указано, что мостовое полотно ") +
                             u("отсутствует (демонтировано), все равно имеются данные в одной из таблиц \"Мостовое "
                               "полотно...\""),
                         q->field(0).asInteger(), kError);
    }
    stepDone(2, steps);
    {
        // Each sleeper deck needs a sleeper record for the same span and the same track. A null
        // track equals nothing, so such a deck is reported too.
        auto q = openCheck(
            QStringLiteral(
                "SELECT M.I_ZUVO, M.N_DET, M.ID_PUT FROM IPI0.I_MP_MB M, TEMPO.IL_JULYST IL WHERE  M.I_ZUVO=IL.I_ZUVO "
                "AND "
                "M.H_I_ZUVO=IL.H_I_ZUVO AND M.DATE_ND <= :CURR_DATE AND M.DATE_KD > :CURR_DATE AND (SELECT COUNT(*) "
                "FROM "
                "IPI0.I_BEAM B  WHERE B.I_ZUVO=IL.I_ZUVO AND B.H_I_ZUVO=IL.H_I_ZUVO AND        B.N_DET = M.N_DET AND "
                "B.ID_PUT=M.ID_PUT AND        B.DATE_ND <= :CURR_DATE AND B.DATE_KD > :CURR_DATE) = 0 "),
            3);
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("В данных о мостовом полотне на поперечинах ПС №") + q->field(1).asString() + u(", путь ") +
                             putglText(q->field(2).value()) + u(" отсутствует информация о брусе. "),
                         q->field(0).asInteger(), kError);
    }
    stepDone(3, steps);
    {
        // The reverse of the step before: a sleeper record must belong to a sleeper deck or to a
        // slab deck. Both counts have to be 0 for a finding, so either deck is enough.
        auto q = openCheck(
            QStringLiteral(
                "SELECT M.I_ZUVO, M.N_DET, M.ID_PUT FROM IPI0.I_BEAM M, TEMPO.IL_JULYST IL WHERE  M.I_ZUVO=IL.I_ZUVO "
                "AND "
                "M.H_I_ZUVO=IL.H_I_ZUVO AND M.DATE_ND <= :CURR_DATE AND M.DATE_KD > :CURR_DATE AND (SELECT COUNT(*) "
                "FROM "
                "IPI0.I_MP_MB B   WHERE B.I_ZUVO=IL.I_ZUVO AND B.H_I_ZUVO=IL.H_I_ZUVO AND        B.N_DET = M.N_DET AND "
                "B.ID_PUT=M.ID_PUT AND        B.DATE_ND <= :CURR_DATE AND B.DATE_KD > :CURR_DATE) = 0 AND (SELECT "
                "COUNT(*) FROM IPI0.I_MP_GBP B   WHERE B.I_ZUVO=IL.I_ZUVO AND B.H_I_ZUVO=IL.H_I_ZUVO AND        "
                "B.N_DET "
                "= "
                "M.N_DET AND B.ID_PUT=M.ID_PUT AND        B.DATE_ND <= :CURR_DATE AND B.DATE_KD > :CURR_DATE) = 0 "),
            3);
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("В данных о поперечинах (брусе) есть \"фантомная\" запись для ПС №") +
                             q->field(1).asString() + u(", путь ") + putglText(q->field(2).value()) +
                             u(", не соответствующая ни одной записи в") +
                             u(" таблицах \"Мостовое полотно на поперечинах\" или  \"Мостовое полотно на "
                               "железобетонной плите\""),
                         q->field(0).asInteger(), kError);
    }
    stepDone(4, steps);
    {
        // Here the spans are read apart from their deck counts, and the two are matched in memory.
        // The spans' query gives the order of the findings.
        auto q = openCheck(QStringLiteral("SELECT P.I_ZUVO, P.N_DET, P.C_TIP_MP, DATE_ND AS CURR_DATE FROM IPI0.I_PS "
                                          "P, TEMPO.IL_JULYST IL WHERE  "
                                          "P.I_ZUVO=IL.I_ZUVO AND P.H_I_ZUVO=IL.H_I_ZUVO AND P.DATE_ND <= :CURR_DATE "
                                          "AND P.DATE_KD > :CURR_DATE "),
                           4);
        // The deck records and their distinct tracks of every span of the selection's
        // structures, in one statement.
        auto part = [](const char* table, bool span20) {
            return QStringLiteral("SELECT B.I_ZUVO, B.N_DET, B.ID_PUT FROM IPI0.") + QString::fromLatin1(table) +
                   QStringLiteral(" B, IPI0.I_ZUVO I WHERE I.I_ZUVO=B.I_ZUVO AND I.H_I_ZUVO=B.H_I_ZUVO AND B.I_ZUVO IN "
                                  "(SELECT IL.I_ZUVO FROM TEMPO.IL_JULYST IL) AND ") +
                   (span20 ? QStringLiteral("B.C_DET=20 AND ") : QString()) +
                   QStringLiteral("I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE AND B.DATE_ND <= :CURR_DATE AND "
                                  "B.DATE_KD > :CURR_DATE");
        };
        // Keyed by structure and span; the value is the number of deck records and the number of
        // different tracks among them.
        std::map<std::pair<int, int>, std::pair<int, int>> decks;
        {
            // UNION ALL is essential: a plain UNION would merge the repeated rows that this step
            // is looking for. A span with track 7 in both I_MP_B and I_MP_MB gives 2 records and 1
            // track, and so a warning; tracks 7 and 8 give 2 and 2 and pass.
            auto counts = openCheck(
                QStringLiteral("SELECT U.I_ZUVO, U.N_DET, COUNT(*) AS RECORDS, COUNT(DISTINCT U.ID_PUT) AS TRACKS FROM "
                               "(") +
                part("I_MP_B", true) + QStringLiteral(" UNION ALL ") + part("I_MP_MB", false) +
                QStringLiteral(" UNION ALL ") + part("I_MP_GBP", false) +
                QStringLiteral(") U GROUP BY U.I_ZUVO, U.N_DET"));
            for (counts->first(); !counts->eof(); counts->next())
                decks[{counts->field(0).asInteger(), counts->field(1).asInteger()}] = {counts->field(2).asInteger(),
                                                                                       counts->field(3).asInteger()};
        }
        for (q->first(); !q->eof(); q->next()) {
            const auto deck = decks.find({q->field(0).asInteger(), q->field(1).asInteger()});
            // A span without deck records has no entry in the map and is passed over.
            if (deck != decks.end() && deck->second.first != deck->second.second)
                addCheckLine(u("Для пролетного строения №") + q->field(1).asString() +
                                 u(" в данных о мостовом полотне имеются ") +
                                 u("две записи для одного и того же пути (в одной или в разных таблицах \"Мостовое "
                                   "полотно...\")"),
                             q->field(0).asInteger(), kWarning);
        }
    }
    sectionDone();
}

// Works in two passes that must follow the same order: the first makes the statements, the second
// takes their results one by one through a single iterator. A check added, removed or moved in one
// pass needs the same change in the other, or findings would get the text of a neighbouring check.
void TDataValidateModule::sectionRequiredData()
{
    lastZuvoId_ = 0;
    writeSectionTitle(u("В) Проверка наличия необходимых данных"));
    const int steps = 11;
    // Every step's statement is made first and they are read together; the lines are
    // written from them in the steps' order.
    std::vector<std::unique_ptr<Query>> checks;
    // Finds structures of a kind that lack a current row in the kind's own table, for example
    // those of kind 80 without one in I_GDP.
    for (const StructureKind& k : kKinds)
        checks.push_back(makeCheck(
            QStringLiteral("SELECT I.I_ZUVO FROM IPI0.I_ZUVO I, TEMPO.IL_JULYST IL, IPI0.S_ZUVO S WHERE "
                           "I.I_ZUVO=IL.I_ZUVO AND I.H_I_ZUVO=IL.H_I_ZUVO AND  S.C_ZUVO=I.C_ZUVO AND "
                           "S.K_ZUVO") +
                QString::fromLatin1(k.condition) + QStringLiteral(" AND ") + noRowOf(QString::fromLatin1(k.table)),
            1));
    // Starts from the kind's own table and not from the list of structures. A structure missing
    // from that table is thus reported by the check above only, and not once more for every child
    // table.
    for (const ChildTable& c : kChildren) {
        const StructureKind& k = kKinds[c.kind - 1];
        checks.push_back(makeCheck(QStringLiteral("SELECT I.I_ZUVO FROM ") + QString::fromLatin1(k.table) +
                                       QStringLiteral(" I, TEMPO.IL_JULYST IL ") +
                                       QStringLiteral("WHERE I.I_ZUVO=IL.I_ZUVO AND I.H_I_ZUVO=IL.H_I_ZUVO AND ") +
                                       noRowOf(QString::fromLatin1(c.table)),
                                   1));
    }
    // The common middle of the next statements: it gives the checked table the alias O, limits it
    // to current rows of the selection and ends in AND, so a condition over O and IL must follow.
    const QString current = QStringLiteral(
        " O, TEMPO.IL_JULYST IL WHERE O.I_ZUVO=IL.I_ZUVO AND O.H_I_ZUVO=IL.H_I_ZUVO AND       O.DATE_ND <= "
        ":CURR_DATE AND O.DATE_KD > :CURR_DATE  AND ");
    // A support needs a record of its massive part or of its column part. The two counts are
    // added, so either one is enough.
    checks.push_back(
        makeCheck(QStringLiteral("SELECT O.I_ZUVO, O.N_DET FROM IPI0.I_OP") + current +
                      QStringLiteral("((SELECT COUNT(*) FROM IPI0.I_OP_M M WHERE M.I_ZUVO=IL.I_ZUVO AND "
                                     "M.H_I_ZUVO=IL.H_I_ZUVO        AND M.N_DET=O.N_DET AND M.DATE_ND <= "
                                     ":CURR_DATE AND M.DATE_KD > :CURR_DATE) +       (SELECT COUNT(*) FROM "
                                     "IPI0.I_OP_S S WHERE S.I_ZUVO=IL.I_ZUVO AND S.H_I_ZUVO=IL.H_I_ZUVO        AND "
                                     "S.N_DET=O.N_DET AND S.DATE_ND <= :CURR_DATE AND S.DATE_KD > :CURR_DATE)      "
                                     ") = 0 "),
                  2));
    // A check that needs no more than a condition: the line is written as it stands, and kind sets
    // its colour.
    struct Simple {
        const char* table;
        const char* condition;
        const char* line;
        int kind;
    };
    // The conditions are independent, so one structure may collect several lines: a bridge whose
    // only support is an abutment fails both of the first two. A pipe or tunnel without sections
    // has a null sum, which makes the comparison unknown; it gets no line about lengths here, only
    // the one about the missing sections from the child tables.
    const Simple simple[] = {
        {"IPI0.I_GDP",
         "(SELECT COUNT(*) FROM IPI0.I_OP M WHERE M.I_ZUVO=IL.I_ZUVO AND M.H_I_ZUVO=IL.H_I_ZUVO       AND M.DATE_ND <= "
         ":CURR_DATE AND M.DATE_KD > :CURR_DATE) < 2",
         "У моста должно быть по крайней мере две опоры!", kError},
        {"IPI0.I_GDP",
         "(SELECT COUNT(*) FROM IPI0.I_OP M WHERE M.I_ZUVO=IL.I_ZUVO AND M.H_I_ZUVO=IL.H_I_ZUVO       AND M.DATE_ND <= "
         ":CURR_DATE AND M.DATE_KD > :CURR_DATE AND M.C_TIP_OP IN (30, 20)) < 2",
         "У моста должно быть по крайней мере два устоя!", kError},
        {"IPI0.I_PEM",
         "(SELECT COUNT(*) FROM IPI0.I_PEOP M WHERE M.I_ZUVO=IL.I_ZUVO AND M.H_I_ZUVO=IL.H_I_ZUVO       AND M.DATE_ND "
         "<= "
         ":CURR_DATE AND M.DATE_KD > :CURR_DATE) < 2",
         "У моста должно быть по крайней мере две опоры!", kError},
        {"IPI0.I_GDP",
         "(SELECT COUNT(*) FROM IPI0.I_OCH M WHERE M.I_ZUVO=IL.I_ZUVO AND M.H_I_ZUVO=IL.H_I_ZUVO       AND M.DATE_ND "
         "<= "
         ":CURR_DATE AND M.DATE_KD > :CURR_DATE) = 0",
         "Возможно, необходимо ввести данные по опорным частям.", kWarning},
        // The lengths are DECIMAL(8, 2): their sum is compared at that scale, since SQLite
        // adds them in binary floating point (13 + 9 + 9.38 = 31.380000000000003).
        {"IPI0.I_TRUBA",
         "(SELECT ROUND(SUM(L_TR), 2) FROM IPI0.I_YCHTR M WHERE M.I_ZUVO=IL.I_ZUVO AND M.H_I_ZUVO=IL.H_I_ZUVO       "
         "AND "
         "M.DATE_ND "
         "<= :CURR_DATE AND M.DATE_KD > :CURR_DATE) <> O.L_TR",
         "Cумма длин участков не равна длине трубы.", kWarning},
        {"IPI0.I_TONEL",
         "(SELECT ROUND(SUM(L), 2) FROM IPI0.I_YCHTON M WHERE M.I_ZUVO=IL.I_ZUVO AND M.H_I_ZUVO=IL.H_I_ZUVO       AND "
         "M.DATE_ND <= "
         ":CURR_DATE AND M.DATE_KD > :CURR_DATE) <> O.L_P",
         "Cумма длин участков не равна длине тоннеля (галереи).", kWarning},
    };
    for (const Simple& s : simple)
        checks.push_back(makeCheck(QStringLiteral("SELECT O.I_ZUVO FROM ") + QString::fromLatin1(s.table) + current +
                                       QString::fromLatin1(s.condition),
                                   1));
    // Counts the grades of a defect dated on or after its discovery. A defect found on 10 May
    // whose only grade is of 3 May has a count of 0 and is reported, as is one with no grades or
    // with no discovery date, since a comparison with null never holds.
    checks.push_back(makeCheck(
        QStringLiteral(
            "SELECT O.I_ZUVO, O.I_DEF, O.C_DEF FROM IPI0.I_DEF O, TEMPO.IL_JULYST IL WHERE O.I_ZUVO=IL.I_ZUVO AND "
            "O.H_I_ZUVO=IL.H_I_ZUVO   AND ((SELECT count(*) FROM IPI0.I_QUAL M WHERE M.I_ZUVO=IL.I_ZUVO AND "
            "M.H_I_ZUVO=IL.H_I_ZUVO        AND M.I_DEF=O.I_DEF AND M.DATA >= O.D_OBNAR) +       (SELECT count(*) "
            "FROM "
            "IPI0.I_STEPR M WHERE M.I_ZUVO=IL.I_ZUVO AND M.H_I_ZUVO=IL.H_I_ZUVO        AND M.I_DEF=O.I_DEF AND "
            "M.DATA >= "
            "O.D_OBNAR)      ) = 0 "),
        3));
    // The volume is summed for the structure and the element code. COALESCE turns the null sum of
    // no rows into 0, so missing volumes and volumes of zero are reported alike.
    for (const ElementVolume& v : kVolumes) {
        const QString number = QString::fromLatin1(v.numberField);
        checks.push_back(
            makeCheck(QStringLiteral("SELECT D.I_ZUVO, D.") + number + QStringLiteral(" FROM ") +
                          QString::fromLatin1(v.table) + QStringLiteral(" D, TEMPO.IL_JULYST IL ") +
                          QStringLiteral("WHERE D.I_ZUVO = IL.I_ZUVO AND D.H_I_ZUVO = IL.H_I_ZUVO AND ") +
                          QStringLiteral("      D.DATE_ND <= :CURR_DATE AND D.DATE_KD > :CURR_DATE AND ") +
                          QStringLiteral("      (SELECT COALESCE(SUM(QUANT), 0) FROM IPI0.I_V_MAT V WHERE ") +
                          QStringLiteral("       V.I_ZUVO=IL.I_ZUVO AND V.H_I_ZUVO=IL.H_I_ZUVO AND ") +
                          QStringLiteral("       V.DATE_ND <= :CURR_DATE AND V.DATE_KD > :CURR_DATE AND ") +
                          QStringLiteral("       V.C_DET = ") + QString::number(v.code) + QStringLiteral(") = 0"),
                      2));
    }
    openChecks(checks);
    // Moves through the results in the order in which the statements were added above; each loop
    // below takes exactly as many as its counterpart made.
    auto check = checks.begin();
    for (const StructureKind& k : kKinds) {
        Query* q = (check++)->get();
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("Все ") + u(k.plural) + u(" должны иметь запись в таблице ") + quoted(u(k.description)) +
                             u("!"),
                         q->field(0).asInteger(), kError);
    }
    stepDone(1, steps);
    for (const ChildTable& c : kChildren) {
        const StructureKind& k = kKinds[c.kind - 1];
        Query* q = (check++)->get();
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("Все ") + u(k.plural) + u(" должны иметь записи в таблице ") + quoted(u(c.description)) +
                             u("!"),
                         q->field(0).asInteger(), kError);
    }
    stepDone(2, steps);
    {
        Query* q = (check++)->get();
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("У опоры №") + q->field(1).asString() +
                             u(" отсутствуют записи о массивной и (или) стоечной части!"),
                         q->field(0).asInteger(), kError);
    }
    stepDone(3, steps);
    // Steps 1 to 3 are done, so the six simple checks report 4 to 9, the defects 10, and the end
    // of the section stands for the eleventh. Another simple check would shift these numbers.
    int step = 3;
    for (const Simple& s : simple) {
        Query* q = (check++)->get();
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u(s.line), q->field(0).asInteger(), s.kind);
        stepDone(++step, steps);
    }
    {
        // The defect's name is looked up only while a line is being written, so names are read
        // just for the codes that have findings, and once for each code.
        Query* q = (check++)->get();
        for (q->first(); !q->eof(); q->next())
            addCheckLine(u("На сооружении, у дефекта №") + q->field(1).asString() + u(" ") +
                             quoted(defectText(q->field(2).value())) + u(" отсутствуют данные о степени развития, ") +
                             u("согласующиеся с датой обнаружения дефекта ") +
                             u("(возможно, дата обнаружения позже даты регистрации степени развития)"),
                         q->field(0).asInteger(), kError);
    }
    stepDone(10, steps);
    for (const ElementVolume& v : kVolumes) {
        const QString number = QString::fromLatin1(v.numberField);
        Query* q = (check++)->get();
        for (q->first(); !q->eof(); q->next()) {
            // For this table the second column holds a type code and not a number, so the line
            // gives the type's name. Its findings are warnings, and type 130 gets none; the other
            // elements are reported as errors by their number.
            if (number == QLatin1String("C_SMOTR")) {
                if (q->field(1).asInteger() != 130)
                    addCheckLine(u("Не введен объем материала для ") + quoted(smotrText(q->field(1).value())) + u("."),
                                 q->field(0).asInteger(), kWarning);
            } else {
                addCheckLine(u("Не введен объем материала для ") + u(v.name) + u(" №") + q->field(1).asString() +
                                 u("!"),
                             q->field(0).asInteger(), kError);
            }
        }
    }
    sectionDone();
}

void TDataValidateModule::sectionDefectVolumes()
{
    lastZuvoId_ = 0;
    writeSectionTitle(u("Г) Проверка объемов дефектных элементов для таблицы АГУ-4, 13И (АГО-1, 12И)"));
    // The list of codes is pasted between the parentheses as it is, so it must remain a valid
    // comma-separated list. Only volumes above zero are counted: a defect whose volume was entered
    // as 0 is reported like one without a record.
    auto q =
        openCheck(QStringLiteral("SELECT D.I_ZUVO, D.I_DEF, D.C_DEF FROM IPI0.I_DEF D, TEMPO.IL_JULYST IL WHERE "
                                 "D.I_ZUVO=IL.I_ZUVO AND D.H_I_ZUVO=IL.H_I_ZUVO AND       D.C_DEF IN (") +
                      QString::fromLatin1(kVolumeDefects) +
                      QStringLiteral(") AND       (SELECT COUNT(*) FROM IPI0.I_V_DEF V WHERE V.I_ZUVO=IL.I_ZUVO AND "
                                     "V.H_I_ZUVO=IL.H_I_ZUVO        AND V.I_DEF = D.I_DEF AND V_DEF > 0) = 0 "),
                  3);
    for (q->first(); !q->eof(); q->next())
        addCheckLine(u("Дефект №") + q->field(1).asString() + u(" ") + quoted(defectText(q->field(2).value())) +
                         u(" отсутствует необходимый объем поврежденного элемента "),
                     q->field(0).asInteger(), kError);
    sectionDone();
}

// Runs the field rules over every current record of the checked tables. What the rules need to
// know about other tables is read beforehand and handed over in the request, which holds pointers
// to local objects; these must therefore stay alive until the last table has been checked.
void TDataValidateModule::sectionFieldChecks()
{
    lastZuvoId_ = 0;
    writeSectionTitle(u("Д) Проверка значений полей"));
    CheckRequest request;
    request.date = CurrentDate;
    // The date as the session's engine writes date literals into SQL.
    request.dateText = FormatDateTime(sqlDateFormat_, CurrentDate);
    request.stopAtFirst = false;
    // The current year and today of every record's rules: the clock read once.
    request.clock = Clock::now();
    // Passed as text into the statements below, where it limits each read to the selected
    // structures.
    const QString selected = QStringLiteral("SELECT IL.I_ZUVO FROM TEMPO.IL_JULYST IL");
    // What the rules look up of the selection's structures, each read once for all of
    // them, the reads sent together: the elements, for the rules that look up the
    // element a record names; the tracks on them (their sidings and linked tracks);
    // their decks on sleepers and on a slab, their listed elements, decks on ballast,
    // deck types and railway spans; the supports of their railway bridges, the lengths
    // of their pipes and tunnels and their kinds.
    std::vector<std::unique_ptr<Query>> reads;
    // The results are fetched by position further down: 0 to 7 for the reads listed here, 8 to 11
    // for the columns after them. A read inserted in between would shift the ones that follow.
    reads.push_back(makeCheck(ElementsOfStructuresSql(selected, request.dateText)));
    reads.push_back(makeCheck(SidingsOfStructuresSql(selected, request.dateText)));
    reads.push_back(makeCheck(TracksOfStructuresSql(selected, request.dateText)));
    reads.push_back(makeCheck(SleeperDecksOfStructuresSql(selected, request.dateText)));
    reads.push_back(makeCheck(DetailsOfStructuresSql(selected, request.dateText)));
    reads.push_back(makeCheck(BallastDecksOfStructuresSql(selected, request.dateText)));
    reads.push_back(makeCheck(DeckTypesOfStructuresSql(selected, request.dateText)));
    reads.push_back(makeCheck(SpansOfStructuresSql(selected, request.dateText)));
    // The order fixes both the position of each read and the column name with which its values are
    // fetched later.
    const std::pair<const char*, const char*> columns[] = {
        {"IPI0.I_OP", "N_DET"}, {"IPI0.I_TRUBA", "L_TR"}, {"IPI0.I_TONEL", "L_P"}, {"IPI0.I_ZUVO", "C_ZUVO"}};
    for (const auto& [table, column] : columns)
        reads.push_back(makeCheck(CurrentValuesOfStructuresSql(table, column, selected, request.dateText)));
    openChecks(reads);
    // The two column names set the order within a pair, and it differs between the calls: the
    // element number comes first here, while the listed elements and the ballast decks have C_DET
    // first.
    const StructureElements elements = ReadStructurePairs(*reads[0], "N_DET", "C_DET");
    request.elements = &elements;
    const StructureTracks tracks = ReadStructureTracks(*reads[1], *reads[2]);
    request.tracks = &tracks;
    const StructureElements sleeperDecks = ReadStructurePairs(*reads[3], "N_DET", "ID_PUT");
    request.sleeperDecks = &sleeperDecks;
    const StructureElements details = ReadStructurePairs(*reads[4], "C_DET", "N_DET");
    request.details = &details;
    const StructureElements ballastDecks = ReadStructurePairs(*reads[5], "C_DET", "N_DET");
    request.ballastDecks = &ballastDecks;
    const StructureElements deckTypes = ReadStructurePairs(*reads[6], "N_DET", "C_TIP_MP");
    request.deckTypes = &deckTypes;
    const StructureElements spans = ReadStructurePairs(*reads[7], "N_DET", "C_TIP_MP");
    request.spans = &spans;
    const StructureValues supports = ReadStructureValues(*reads[8], columns[0].second);
    request.supports = &supports;
    const StructureValues pipeLengths = ReadStructureValues(*reads[9], columns[1].second);
    request.pipeLengths = &pipeLengths;
    const StructureValues tunnelLengths = ReadStructureValues(*reads[10], columns[2].second);
    request.tunnelLengths = &tunnelLengths;
    const StructureValues kinds = ReadStructureValues(*reads[11], columns[3].second);
    request.kinds = &kinds;
    // The rules use the objects filled above from here on, so these queries can be released before
    // the larger reads of whole tables.
    reads.clear();
    // The checked tables' current rows of the selection, read together; a table's rows
    // are let go once checked.
    const int steps = int(std::size(kCheckedTables));
    std::vector<std::unique_ptr<Query>> tables;
    for (int i = 0; i < steps; ++i) {
        const QString table = QString::fromLatin1(kCheckedTables[i]);
        // A structure's records in the order of the table's key: the lines of one
        // structure come in one order on every engine.
        QStringList order{QStringLiteral("T.I_ZUVO")};
        // The structure is already first in the order, so it is skipped when the key names it
        // again. A key of H_I_ZUVO, I_ZUVO and N_DET gives T.I_ZUVO, T.H_I_ZUVO, T.N_DET.
        for (const QString& column : Database().primaryKey(QStringLiteral("IPI0"), table))
            if (column.compare(QLatin1String("I_ZUVO"), Qt::CaseInsensitive) != 0)
                order << QStringLiteral("T.") + column;
        // The statement brings its own ORDER BY, so makeCheck is called without a number of
        // columns; with one it would add a second clause.
        tables.push_back(makeCheck(QStringLiteral("SELECT T.* FROM IPI0.") + table +
                                   QStringLiteral(" T, TEMPO.IL_JULYST IL ") +
                                   QStringLiteral("WHERE T.I_ZUVO=IL.I_ZUVO AND T.H_I_ZUVO=IL.H_I_ZUVO AND ") +
                                   QStringLiteral("T.DATE_ND <= :CURR_DATE AND T.DATE_KD > :CURR_DATE ") +
                                   QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "))));
    }
    openChecks(tables);
    for (int i = 0; i < steps; ++i) {
        const QString table = QString::fromLatin1(kCheckedTables[i]);
        Query* q = tables[size_t(i)].get();
        // The title waits for the first finding, so a table without findings leaves no trace in
        // the report.
        bool titled = false;
        for (q->first(); !q->eof(); q->next()) {
            // Asked for each record, because a large table could otherwise hold up a cancellation
            // for long.
            CheckCancelled();
            QString text = CheckTableRecord(table, *q, Database(), request);
            // Joins the parts of a finding into one running text, which the cell then wraps to its
            // width.
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            if (text.isEmpty())
                continue;
            if (!titled) {
                writeTableTitle(table);
                titled = true;
            }
            // Taken by name, since T.* returns the columns in the table's own order and the
            // structure need not be the first.
            addCheckLine(text, q->fieldByName(QStringLiteral("I_ZUVO")).asInteger(), kError);
        }
        tables[size_t(i)].reset();
        // Counted by table and not through stepDone. In this section the base is 75, so after
        // table 22 of 44 half of the span, 7.5, is rounded to 8 and the progress shows 83.
        SetProgress(progressBase_ + int(std::nearbyint(double(i + 1) / steps * progressSpan_)));
    }
    sectionDone();
}

// ---- the page setup --------------------------------------------------------------

void TDataValidateModule::SetPageSetup(TDocRecordSet& docData)
{
    SetPrintLayout(85, 1, 65525, kPortrait);
    TXLSheet& sheet = *report_;
    int height = 0;
    for (int r = 0; r < sheet.RowCount(); ++r)
        height += sheet.GetSize(r, 1);
    // A last page that would hold only a few lines takes the last twelve rows with it.
    bool breaks = false;
    // The remainder is the height used on the last page of 1150: a total of 2400 leaves 100 and
    // gets a break, 2600 leaves 300 and does not. The test of the row count keeps the subtraction
    // below above zero; a negative result would wrap round in the unsigned conversion.
    if (height % 1150 < 171 && sheet.RowCount() > 12) {
        // Rows count from 0, so with 40 rows the break is at row 28 and spans the full width. The
        // twelve rows after it include the empty one that writeLine leaves at the end.
        HPageBreaks.Add({uint16_t(sheet.RowCount() - 12), 0, uint16_t(sheet.ColCount() - 1)});
        breaks = true;
    }
    StorePageSetup(docData, false, breaks);
}
