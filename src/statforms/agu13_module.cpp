#include "statforms/agu13_module.h"

#include "core/process/globals.h"
#include "core/process/locale.h"
#include "core/sql/params.h"
#include "documents/common/record_set.h"
#include "documents/summaries/road_heading.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "xlsheet/xlcell.h"

#include <QScopeGuard>

#include <cmath>

namespace agu13_module {

const char* const kRecordNames[2] = {"АГУ-4, таблица 13 ", "АГО-1, таблица 12 "};

// The distances of the selection: the road heading's query. The selection's (distance,
// road) pairs are made distinct before the distances and roads are joined to them: a
// few dozen rows where every structure's were joined and sorted (10,000 structures:
// 12 ms against 40 ms on PostgreSQL, which took the selection's join for one row and
// looked each structure's distance and road up one by one; 10 ms against 30 ms on
// SQLite). The rows are the same: they depend on the pair alone.
QStringList distanceSql()
{
    return {QStringLiteral("SELECT DISTINCT Z.PRED_ID, PRED.SNAME || ' ' || PRED.SNAME2 AS NAME,\n"
                           "  CAST(DOR.DOR_KOD AS CHAR(2)) || ' ' || DOR.NAME AS D_NAME, PRED.NOM AS NUM\n"
                           "FROM (SELECT DISTINCT ZUVO.PRED_ID, ZUVO.DOR_KOD FROM IPI0.I_ZUVO ZUVO, TEMPO.IL_JULY IL\n"
                           "  WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO\n"
                           "  AND ZUVO.DATE_ND <= :CURR_DATE AND ZUVO.DATE_KD > :CURR_DATE) Z,\n"
                           "  IC01.PH_PRED PRED, IC00.DOR DOR\n"
                           "WHERE PRED.PRED_ID = Z.PRED_ID AND Z.DOR_KOD = DOR.DOR_KOD AND PRED.DOR_KOD = DOR.DOR_KOD\n"
                           "AND PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > :CURR_DATE\n"
                           "ORDER BY 4, 1")};
}

// The structures of the selection on access tracks (special-track codes 16 and 17), or
// on the other tracks.
QString trackCondition(bool access)
{
    return access ? QStringLiteral("ZUVO.SPC_PUT_ID IN (16, 17)")
                  : QStringLiteral("(ZUVO.SPC_PUT_ID NOT IN (16, 17) OR ZUVO.SPC_PUT_ID IS NULL)");
}

}  // namespace agu13_module

using namespace agu13_module;

TAGU13Datamodule::TAGU13Datamodule(const DocumentContext& context) : TAGU13Datamodule(context, false)
{
}

TAGU13Datamodule::TAGU13Datamodule(const DocumentContext& context, bool ago12Module) : TDocumentModule(context)
{
    Ago12 = ago12Module;
    for (int i = 0; i < kAgu13TableCount; ++i) {
        agu4_[size_t(i)] = std::make_unique<TXLSheet>();
        ago1_[size_t(i)] = std::make_unique<TXLSheet>();
        BuildAgu13Template(*agu4_[size_t(i)], i, Agu13TemplateKind{false, ago12Module});
        BuildAgu13Template(*ago1_[size_t(i)], i, Agu13TemplateKind{true, ago12Module});
    }
}

TAGU13Datamodule::~TAGU13Datamodule() = default;

TAGO12Datamodule::TAGO12Datamodule(const DocumentContext& context) : TAGU13Datamodule(context, true)
{
}

Variant TAGU13Datamodule::GetDocumentParam() const
{
    return Variant(TableList);
}

void TAGU13Datamodule::SetDocumentParam(const Variant& value)
{
    TableList = value.isClear() ? QString() : value.toString();
}

bool TAGU13Datamodule::TableSelected(const QString& letter) const
{
    return TableList.isEmpty() || TableList.contains(letter);
}

void TAGU13Datamodule::SetTrackKind(int kind)
{
    TrackKind = kind;
    if (kind == 1 || kind == 2)
        Modifier = kind;
}

double TAGU13Datamodule::RoundAway(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The product is taken to the nearest representable step first, so that 2.675
    // (2.67499... in binary) rounds as written.
    const double scaled = value * scale;
    const double nearest = std::round(scaled * 1e6) / 1e6;
    return std::round(nearest) / scale;
}

QString TAGU13Datamodule::Text2(double value)
{
    return FormatFloat(QStringLiteral("#0.00"), RoundAway(value, 2));
}

QString TAGU13Datamodule::Text3(double value)
{
    return FormatFloat(QStringLiteral("#0.000"), RoundAway(value, 3));
}

bool TAGU13Datamodule::CellIsNumber(TXLSheet& sheet, int col, int row)
{
    const QString text = sheet.GetCellAsString(col, row).trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    QString(text).replace(QChar(u','), QChar(u'.')).toDouble(&ok);
    return ok;
}

double TAGU13Datamodule::CellNumber(TXLSheet& sheet, int col, int row)
{
    if (!CellIsNumber(sheet, col, row))
        return 0.0;
    return sheet.GetCellAsString(col, row).trimmed().replace(QChar(u','), QChar(u'.')).toDouble();
}

std::unique_ptr<Query> TAGU13Datamodule::Prepared(const QStringList& lines)
{
    auto q = std::make_unique<Query>(Database());
    HookQuery(*q);
    QStringList text = lines;
    PrepareSql(text);
    q->setSql(text);
    return q;
}

Variant TAGU13Datamodule::FirstValue(Query& q, const QString& field)
{
    q.close();
    q.open();
    return q.eof() ? Variant::null() : q.fieldByName(field).value();
}

void TAGU13Datamodule::Put(TXLSheet& sheet, int col, int row, const Variant& value)
{
    sheet.GetCell(col, row + RowOffset)->SetValue(value);
}

QString TAGU13Datamodule::DateLiteral() const
{
    return QStringLiteral("DATE('%1')").arg(DateTimeToQDate(CurrentDate).toString(QStringLiteral("dd.MM.yyyy")));
}

void TAGU13Datamodule::ReportProgress(int percent, const QString& text)
{
    // The text of a step is the transfer's; a document thread takes the figure alone.
    SetProgress(percent);
    if (OwnerThread)
        OwnerThread->SetStatusText(text);
}

bool TAGU13Datamodule::BeginBuild(const Variant& params)
{
    TransferMode = !params.isArray() && params.isOrdinal() && params.toInt() == kTransferParams;
    if (!TransferMode) {
        const int year = YearOf(CurrentDate);
        CurrentDate = GetUserPref(802, EncodeDate(year + 1, 1, 1));
    }
    Sheets.fill(nullptr);
    ClearAgo1Cells();
    if (!TransferMode && params.isClear())
        return false;
    return true;
}

bool TAGU13Datamodule::FillDocument(const Variant& params, TDocRecordSet&)
{
    if (!TransferMode) {
        ClearAllSelections();
        ReportProgress(5, QStringLiteral("Передача выборки сооружений ") + DistanceLabel);
        FillUserSelection(params);
        if (Ago12) {
            Modifier = 0;
            ExcludeNoTrackStructures();
        }
        ReportProgress(15, QString());
    }
    DeleteTechnoStructures();
    DeleteNotOwnedStructures();
    DeleteRetiredStructures();
    SplitSelectionBySections(0, Modifier, Modifier);
    WriteRoadHeading();
    if (!Ago12) {
        for (int i = 0; i < kAgu13TableCount; ++i) {
            const Agu13TableInfo& t = Agu13Table(i);
            if (i == 7)
                RemoveBeforePainting();
            if (!TableSelected(QString::fromUtf8(t.letter)))
                continue;
            ReportProgress(t.progressAgu4, QStringLiteral("Таблица ") + QString::fromUtf8(t.letter) +
                                               QStringLiteral(" ") + DistanceLabel);
            RunTableBuilder(i);
        }
        ReportProgress(100, QString());
        return true;
    }
    if (!TransferMode) {
        // The blocks are copies of selection 0, which has been through these filters
        // above: run again they would remove nothing (10,000 structures: 14 ms on SQLite).
        PrepareTrackSplit();
    } else {
        ExcludeNoTrackStructures();
        DeleteTechnoStructures();
        DeleteNotOwnedStructures();
    }
    SplitSelectionBySections(1, 1, 2);
    for (int kind = 1; kind <= 2; ++kind) {
        SetTrackKind(kind);
        for (int i = 0; i < kAgu13TableCount; ++i) {
            const Agu13TableInfo& t = Agu13Table(i);
            if (i == 7)
                RemoveBeforePainting();
            if (!TableSelected(QString::fromUtf8(t.letter)))
                continue;
            ReportProgress(
                kind == 1 ? t.progressUpper : t.progressLower,
                QStringLiteral("Таблица ") + QString::fromUtf8(t.letter) +
                    (kind == 1 ? QStringLiteral(" (главные и станционные) ") : QStringLiteral(" (подъездные) ")) +
                    DistanceLabel);
            RunTableBuilder(i);
        }
        ReportProgress(kind == 1 ? 52 : 100, QString());
    }
    FinishAgo1Tables();
    return true;
}

void TAGU13Datamodule::FinishBuild(TDocRecordSet& docData, bool)
{
    Modifier = 0;
    if (TransferMode)
        return;
    auto clear = qScopeGuard([this] {
        Modifier = 0;
        ClearSelection();
        ClearTrackSplit();
        Modifier = 0;
    });
    WriteRecords(docData);
}

void TAGU13Datamodule::RunTableBuilder(int index)
{
    TXLSheet* sheet = &SheetOf(index, Ago12 ? 1 : 0);
    switch (index) {
    case 0: BuildTableA(sheet); break;
    case 1: BuildTableB(sheet); break;
    case 2: BuildTableV(sheet); break;
    case 3: BuildTableG(sheet); break;
    case 4: BuildTableD(sheet); break;
    case 5: BuildTableE(sheet); break;
    case 6: BuildTableZh(sheet); break;
    case 7: BuildTableZ(sheet); break;
    default: BuildTableI(sheet); break;
    }
    Sheets[size_t(index)] = sheet;
    LastSqlInfo = QStringLiteral("Create") + QString::fromUtf8(Agu13Table(index).letter);
    RowOffset = 0;
}

void TAGU13Datamodule::PrepareTrackSplit()
{
    Modifier = 0;
    ClearTrackSplit();
    Modifier = 0;
    int copied = 0;
    // Each block's structures copied without counting them first: a block without any
    // copies none.
    for (const bool access : {true, false}) {
        QStringList copy{
            QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER)"),
            QStringLiteral("SELECT DISTINCT %1, IL.I_ZUVO, IL.H_I_ZUVO, %2 FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO")
                .arg(UserID)
                .arg(access ? 2 : 1),
            QStringLiteral("WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND ") +
                trackCondition(access)};
        PrepareSql(copy);
        copied += Execute(copy.join(QChar(u'\n')));
    }
    // The planner's statistics know selection 0 alone until they are read again: without
    // them PostgreSQL takes each copy for one row and fills the session's defect table
    // defect by defect (20-25 s a block for 10,000 structures instead of 0.2-0.3 s).
    SelectionWritten(copied);
}

void TAGU13Datamodule::ClearTrackSplit()
{
    Modifier = 1;
    ClearSelection();
    Modifier = 2;
    ClearSelection();
}

void TAGU13Datamodule::ClearAgo1Cells()
{
    Query q(Database());
    HookQuery(q);
    q.setSql(QStringLiteral("SELECT NX, NY, MX, MY FROM IPI0.S_REPORT_STRUCT WHERE REPORT_ID = :REPORT_ID "
                            "ORDER BY NX, NY, MX, MY"));
    for (int id = 21; id <= 38; ++id) {
        TXLSheet& sheet = SheetOf((id - 21) / 2, 1);
        q.close();
        SetAdoParamFromVariant(q, QStringLiteral("REPORT_ID"), Variant(id));
        q.open();
        for (; !q.eof(); q.next())
            sheet
                .GetCell(q.fieldByName(QStringLiteral("MX")).asInteger(),
                         q.fieldByName(QStringLiteral("MY")).asInteger())
                ->SetValue(Variant(QString()));
    }
    q.close();
}

void TAGU13Datamodule::WriteRoadHeading()
{
    auto pred = Prepared(distanceSql());
    pred->open();
    const QString text = GetDorName(*this, *pred, LocaleNumber());
    pred->close();
    for (int i = 0; i < kAgu13TableCount; ++i) {
        TXLSheet& sheet = SheetOf(i, Ago12 ? 1 : 0);
        WriteDorName(sheet, text);
        if (Ago12) {
            const Agu13TableInfo& t = Agu13Table(i);
            WriteCompileDate(sheet, t.compileColumn, t.compileRow1, t.compileRow2);
        }
    }
}

void TAGU13Datamodule::WriteCompileDate(TXLSheet& sheet, int col, int row1, int row2)
{
    const QString text = DateTimeToQDate(CurrentDate).toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" г.");
    sheet.GetCell(col, row1)->SetValue(Variant(text));
    sheet.GetCell(col, row2)->SetValue(Variant(text));
}

void TAGU13Datamodule::RemoveBeforePainting()
{
    // A failure leaves the selection as it is. On SQLite the structures with a version of
    // kind 85 not of owner 1 are listed first, so that only their rows of the selection
    // have their version looked up (10,000 structures: 11-13 ms to 4 ms); PostgreSQL
    // joins the EXISTS to the selection by hashing.
    const QString owned85 = QStringLiteral("ZUVO.C_ZUVO = 85 AND (ZUVO.OWNER <> 1 OR ZUVO.OWNER IS NULL)");
    const QString sql =
        Ago12 ? QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :UID AND MODIFIER = :MODIF AND NOT EXISTS "
                               "(SELECT 1 FROM IPI0.I_GDP GDP WHERE GDP.I_ZUVO = IPI0.I_USER_EXT.I_ZUVO AND "
                               "GDP.H_I_ZUVO = IPI0.I_USER_EXT.H_I_ZUVO)")
              : QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :UID AND MODIFIER = :MODIF AND ") +
                    (Database().engine() == DbEngine::PostgreSQL
                         ? QString()
                         : QStringLiteral("I_ZUVO IN (SELECT ZUVO.I_ZUVO FROM IPI0.I_ZUVO ZUVO WHERE ") + owned85 +
                               QStringLiteral(") AND ")) +
                    QStringLiteral("EXISTS (SELECT 1 FROM IPI0.I_ZUVO ZUVO WHERE ZUVO.I_ZUVO = IPI0.I_USER_EXT.I_ZUVO "
                                   "AND ZUVO.H_I_ZUVO = IPI0.I_USER_EXT.H_I_ZUVO AND ") +
                    owned85 + QStringLiteral(")");
    try {
        Execute(sql, {{QStringLiteral("UID"), Variant(UserID)}, {QStringLiteral("MODIF"), Variant(Modifier)}});
    } catch (const EJobCancelled&) {
        throw;
    } catch (const std::exception& e) {
        qCWarning(lcDocuments) << "the selection before the painting table stays as it was:" << e.what();
    }
}

void TAGU13Datamodule::FormatSheetNumbers(TXLSheet& sheet)
{
    for (int row = 0; row < sheet.RowCount(); ++row)
        for (int col = 0; col < sheet.ColCount(); ++col) {
            TXLCell* cell = sheet.FindCell(col, row);
            if (cell == nullptr)
                continue;
            const QString text = cell->GetAsString().trimmed();
            if (!text.contains(QChar(u'.')) && !text.contains(QChar(u',')))
                continue;
            if (!CellIsNumber(sheet, col, row))
                continue;
            cell->SetValue(Variant(Text2(CellNumber(sheet, col, row))));
        }
}

void TAGU13Datamodule::FinishAgo1Tables()
{
    using Finish = void (TAGU13Datamodule::*)(TXLSheet&);
    const Finish finishers[] = {&TAGU13Datamodule::FinishTableA, &TAGU13Datamodule::FinishTableB,
                                &TAGU13Datamodule::FinishTableV, &TAGU13Datamodule::FinishTableG,
                                &TAGU13Datamodule::FinishTableD, nullptr,
                                &TAGU13Datamodule::FinishTableZh};
    for (int i = 0; i < 7; ++i) {
        if (!TableSelected(QString::fromUtf8(Agu13Table(i).letter)))
            continue;
        TXLSheet& sheet = SheetOf(i, 1);
        FormatSheetNumbers(sheet);
        if (finishers[i] != nullptr)
            (this->*finishers[i])(sheet);
    }
}

void TAGU13Datamodule::WriteRecords(TDocRecordSet& docData)
{
    // In letter order, each appended after the one before.
    for (int i = 0; i < kAgu13TableCount; ++i) {
        if (Sheets[size_t(i)] == nullptr)
            continue;
        recordIndex_ = i;
        AppendSheetRecord(docData,
                          QString::fromUtf8(kRecordNames[Ago12 ? 1 : 0]) + QString::fromUtf8(Agu13Table(i).letter),
                          *Sheets[size_t(i)]);
    }
    recordIndex_ = -1;
}

void TAGU13Datamodule::SetPageSetup(TDocRecordSet& docData)
{
    const Agu13TableInfo& t = Agu13Table(recordIndex_ < 0 ? 0 : recordIndex_);
    const int orientation = t.portrait ? kPortrait : kLandscape;
    if (!Ago12) {
        // One page wide, as many tall as the rows need.
        SetPrintLayout(0, 1, 0, orientation);
        StorePageSetup(docData, false, false);
        return;
    }
    // One page wide and as many tall as the rows need, with the break between the blocks:
    // each block on a page of its own. (Fitted to two pages tall, the readers of the
    // workbook ignore the break and fill the first page with as much as fits, splitting
    // the lower block over both.)
    SetPrintLayout(0, 1, 0, orientation);
    const TXLSheet& sheet = SheetOf(recordIndex_ < 0 ? 0 : recordIndex_, 1);
    HPageBreaks.Add({uint16_t(t.breakRow), 0, uint16_t(sheet.ColCount() - 1)});
    StorePageSetup(docData, false, true);
}
