// The two parts of the transfer: the AGO-1 sheets of AGU-4 table 13 (SendAgu13Tables)
// and AGO-1 table 26 (SendAgo1Table26), distance by distance and gauge by gauge.
#include "core/process/error_report.h"
#include "documents/common/record_set.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "platform/regional.h"
#include "statforms/ago1_26_module.h"
#include "statforms/agu13_module.h"
#include "statforms/transfer/ago1_texts.h"
#include "statforms/transfer/ago1_transfer.h"

#include <QScopeGuard>

#include <array>
#include <map>
#include <set>
#include <tuple>

namespace ago1_send {

// One distance to send, as read by agu13Distances or table26Distances. The older server's records
// carry dorKod and number, the newer server's block rows carry predId instead.
struct Distance {
    int dorKod = 0;
    int predId = 0;
    // Kept as the query or the cut from the name gave it, blanks included; trimmedNumber is
    // applied only when a record is put together.
    QString number;  // N_PCH
    int kind = 0;    // VD_ID (table 13's distances only)
};

// The distances' query of a part: the last condition binds the ids one by one.
std::unique_ptr<Query> distanceQuery(TDocDataModule& m, QStringList sql, const std::vector<int>& ids)
{
    // Three ids give "IN (:PRED0, :PRED1, :PRED2)". The vector must hold at least one id, since an
    // empty one would leave "IN ()". The names made here and those bound in the loop below must
    // stay the same.
    QStringList marks;
    for (size_t i = 0; i < ids.size(); ++i)
        marks << QStringLiteral(":PRED%1").arg(i);
    sql << QStringLiteral("AND I.PRED_ID IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")");
    auto q = std::make_unique<Query>(m.Database());
    m.HookQuery(*q);
    q->setSql(sql);
    // Only the PRED parameters are bound in this function; a :CURR_DATE in the caller's lines is
    // not among them.
    for (size_t i = 0; i < ids.size(); ++i)
        SetAdoParamFromVariant(*q, QStringLiteral("PRED%1").arg(i), Variant(ids[i]));
    return q;
}

void checkCount(const std::vector<int>& ids, const Ago1Session& s)
{
    // The limit itself is still allowed: with maxDistances 5, five ids pass and a sixth throws.
    // Both parts call this before any login or query.
    if (int(ids.size()) > s.maxDistances)
        throw Exception(textOf(Ago1Text::TooManyDistances).arg(ids.size()).arg(s.maxDistances));
}

// The distance number of table 13: the two characters after the first "ПЧ-" of the
// distance's name (as SUBSTR(NAME, POSSTR(NAME, 'ПЧ-') + 3, 2)).
QString numberOfName(const QString& name)
{
    // "ПЧ-12 X" gives "12" and "ПЧ-5 X" gives "5 ", whose blank goes later in trimmedNumber.
    // Without the marker POSSTR would return 0, and 0 + 3 counted from one is index 2 counted from
    // zero, hence the 2: "ABCDE" gives "CD".
    const int at = name.indexOf(QStringLiteral("ПЧ-"));
    return name.mid(at < 0 ? 2 : at + 3, 2);
}

// Without the blanks and control characters at either end.
QString trimmedNumber(const QString& text)
{
    // The limit of 32 is on the character code, so a no-break space (160) stays, which
    // QString::trimmed would remove. A text of blanks alone ends with b equal to e and gives an
    // empty string.
    int b = 0;
    int e = int(text.size());
    while (b < e && text.at(b).unicode() <= 32)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

// Joins a distance to its names by the end date of the structure rows, not by the module's date,
// so one PRED_ID can come back under several names. Entries that differ in number or kind are kept
// apart and are sent one after the other.
std::vector<Distance> agu13Distances(TAGU13Datamodule& m, const std::vector<int>& ids)
{
    auto q = distanceQuery(m,
                           {QStringLiteral("SELECT DISTINCT I.DOR_KOD, I.PRED_ID, PRED.NAME, PRED.VD_ID"),
                            QStringLiteral("FROM IPI0.I_ZUVO I, IC01.PH_PRED PRED"),
                            QStringLiteral("WHERE PRED.PRED_ID = I.PRED_ID AND PRED.DATE_ND < I.DATE_KD AND "
                                           "PRED.DATE_KD >= I.DATE_KD")},
                           ids);
    q->open();
    std::vector<Distance> out;
    // SELECT DISTINCT compares whole names, while only two characters of them are kept: "ПЧ-12 A"
    // and "ПЧ-12 B" are two rows but the same distance here, and without this set its figures
    // would be sent twice.
    std::set<std::tuple<int, int, QString, int>> seen;
    for (; !q->eof(); q->next()) {
        Distance d{q->fieldByName(QStringLiteral("DOR_KOD")).asInteger(),
                   q->fieldByName(QStringLiteral("PRED_ID")).asInteger(),
                   numberOfName(q->fieldByName(QStringLiteral("NAME")).asString()),
                   q->fieldByName(QStringLiteral("VD_ID")).asInteger()};
        if (seen.insert({d.dorKod, d.predId, d.number, d.kind}).second)
            out.push_back(d);
    }
    q->close();
    // Entries with the same predId can remain, so the stable sort keeps them in the order the
    // query gave.
    std::stable_sort(out.begin(), out.end(), [](const Distance& a, const Distance& b) { return a.predId < b.predId; });
    return out;
}

// Takes distances and structures both current at the date, the first day included and the end day
// excluded. The number comes ready from NOM, and DISTINCT covers just the columns that are kept,
// so no second filter is needed as in agu13Distances. The kind stays 0 because table 26 has no
// rule that depends on it.
std::vector<Distance> table26Distances(TAGO1_26Module& m, const std::vector<int>& ids)
{
    auto q = distanceQuery(m,
                           {QStringLiteral("SELECT DISTINCT I.DOR_KOD, I.PRED_ID, PRED.NOM AS N_PCH"),
                            QStringLiteral("FROM IPI0.I_ZUVO I, IC01.PH_PRED PRED"),
                            QStringLiteral("WHERE PRED.PRED_ID = I.PRED_ID AND PRED.DATE_ND <= :CURR_DATE AND "
                                           "PRED.DATE_KD > :CURR_DATE AND I.DATE_ND <= :CURR_DATE AND I.DATE_KD > "
                                           ":CURR_DATE")},
                           ids);
    q->open();
    std::vector<Distance> out;
    for (; !q->eof(); q->next())
        out.push_back({q->fieldByName(QStringLiteral("DOR_KOD")).asInteger(),
                       q->fieldByName(QStringLiteral("PRED_ID")).asInteger(),
                       q->fieldByName(QStringLiteral("N_PCH")).asString(), 0});
    q->close();
    std::sort(out.begin(), out.end(), [](const Distance& a, const Distance& b) { return a.predId < b.predId; });
    return out;
}

// Selection 0 of the module := the distance's structures current at the module's date;
// the rows inserted.
int fillDistanceSelection(TDocDataModule& m, int predId)
{
    // The modifier is set first because the INSERT writes it into the new rows, and
    // removeOtherGauges later finds them by the same user and modifier. The returned count is what
    // the callers compare with the rows removed.
    m.Modifier = 0;
    m.ClearSelection();
    return m.Execute(QStringLiteral("INSERT INTO IPI0.I_USER_EXT (USER_ID, I_ZUVO, H_I_ZUVO, MODIFIER) SELECT DISTINCT "
                                    "%1, I_ZUVO, H_I_ZUVO, %2 FROM IPI0.I_ZUVO WHERE PRED_ID = :PRED_ID AND DATE_ND <= "
                                    ":CURR_DATE AND DATE_KD > :CURR_DATE")
                         .arg(m.UserID)
                         .arg(m.Modifier),
                     {{QStringLiteral("PRED_ID"), Variant(predId)}});
}

// The structures of selection 0 that lie on a track of gauge kind `gauge`: on a main
// track of that gauge, on a station track of that gauge, and (gauge 1) those on a
// special track.
QString gaugeSql(int gauge)
{
    // The %1 here takes the extra tables of a branch. The conditions on PCHM and SPCSTANP_KOD keep
    // the three branches apart: both null for a main track, only PCHM set for a station track,
    // SPCSTANP_KOD set for a special one.
    const QString sel = QStringLiteral(
        "SELECT DISTINCT IL.I_ZUVO, IL.H_I_ZUVO FROM IPI0.I_USER_EXT IL, IPI0.I_ZUVO I%1 WHERE IL.USER_ID = :USER_ID "
        "AND IL.MODIFIER = :MODIFIER AND I.I_ZUVO = IL.I_ZUVO AND I.H_I_ZUVO = IL.H_I_ZUVO AND ");
    const QString track = QStringLiteral(
        "P.I_ZUVO = I.I_ZUVO AND P.H_I_ZUVO = I.H_I_ZUVO AND P.C_DET = 10 AND P.DATE_ND <= :CURR_DATE AND P.DATE_KD > "
        ":CURR_DATE AND ");
    // Each .arg(gauge) belongs to the literal right before it, not to the whole sum, so the gauge
    // cannot land in another piece. Main tracks are compared with the gauge number itself and
    // station tracks with that number plus 3700: gauge 2 looks for KOL_SHIR_ID = 2 and ID_KOL =
    // 3702.
    QString sql =
        sel.arg(QStringLiteral(", IPI0.I_PUT_ZUVO P, IC00.H_PUTGL GL")) +
        QStringLiteral("I.PCHM IS NULL AND I.SPCSTANP_KOD IS NULL AND ") + track +
        QStringLiteral("GL.PUTGL_ID = P.PUTGL_ID AND GL.DATE_ND <= :CURR_DATE AND GL.DATE_KD > :CURR_DATE AND "
                       "GL.COR_TIP <> 'D' AND GL.KOL_SHIR_ID = %1")
            .arg(gauge) +
        QStringLiteral(" UNION ") + sel.arg(QStringLiteral(", IPI0.I_PUT_ZUVO P, ICP0.H_PUTST ST")) +
        QStringLiteral("I.PCHM IS NOT NULL AND I.SPCSTANP_KOD IS NULL AND ") + track +
        QStringLiteral("ST.PUTST_ID = P.PUTST_ID AND ST.DATE_ND <= :CURR_DATE AND ST.DATE_KD > :CURR_DATE AND "
                       "ST.ID_KOL = %1")
            .arg(gauge + 3700);
    // No gauge is looked up for special tracks; they count as gauge 1 and are therefore removed in
    // the passes for gauges 2 to 4.
    if (gauge == 1)
        sql += QStringLiteral(" UNION ") + sel.arg(QString()) + QStringLiteral("I.SPCSTANP_KOD IS NOT NULL");
    return sql;
}

// Removes the structures of the other gauge kinds from selection 0; the rows removed.
int removeOtherGauges(TDocDataModule& m, int gauge)
{
    // For gauge 2 this deletes what gaugeSql finds for 1, 3 and 4. The query reads the selection
    // itself, so a structure deleted for one kind is not found again for the next and is counted
    // once; that is why a result equal to the rows inserted means an empty selection. Structures
    // that no query matches stay in.
    int removed = 0;
    for (int k = 1; k <= 4; ++k) {
        if (k == gauge)
            continue;
        Query q(m.Database());
        m.HookQuery(q);
        q.setSql(gaugeSql(k));
        SetAdoParamFromVariant(q, QStringLiteral("USER_ID"), Variant(m.UserID));
        SetAdoParamFromVariant(q, QStringLiteral("MODIFIER"), Variant(m.Modifier));
        q.open();
        // The keys are gathered and the query closed before deleting, because the query reads
        // I_USER_EXT, the very table the deletes change.
        std::vector<std::pair<Variant, Variant>> rows;
        for (; !q.eof(); q.next())
            rows.push_back({q.field(0).value(), q.field(1).value()});
        q.close();
        for (const auto& [id, key] : rows)
            removed +=
                m.Execute(QStringLiteral("DELETE FROM IPI0.I_USER_EXT WHERE USER_ID = :UID AND MODIFIER = :MODIF "
                                         "AND I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO"),
                          {{QStringLiteral("UID"), Variant(m.UserID)},
                           {QStringLiteral("MODIF"), Variant(m.Modifier)},
                           {QStringLiteral("I_ZUVO"), id},
                           {QStringLiteral("H_I_ZUVO"), key}});
    }
    return removed;
}

// The older server's login (step of both parts): its reason of a refusal, or the
// connection's error; empty when accepted. `refused` is set when the server refused.
QString olderLogin(TAgo1Connection& c, const Ago1Session& s, bool& refused)
{
    // Stays false when the connection fails with an exception, so a caller can tell a refusal by
    // the server from a server it could not reach, though both come back as a text.
    refused = false;
    try {
        c.Open();
        const QString reason = c.Login(s.userName, s.password, s.ip);
        refused = !reason.isEmpty();
        // Figures travel to this server as text written with the regional separator, so the
        // connection is given the same one.
        c.SetDecimalSeparator(regionalSettings().decimalSeparator);
        return reason;
    } catch (const EJobCancelled&) {
        // A cancelled job must go on up as such; the handler below would turn it into an ordinary
        // login error.
        throw;
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
}

// The block of the rows gathered, as the newer server takes it (rows × 8 columns).
Variant blockOf(const std::vector<std::array<Variant, 8>>& rows)
{
    // An empty Variant is not an array, and sendBlock takes that as nothing to send. Otherwise the
    // bounds are inclusive: three rows give 0 to 2 by 0 to 7.
    if (rows.empty())
        return Variant();
    Variant block = Variant::createArray(varVariant, {{0, int(rows.size()) - 1}, {0, 7}});
    for (size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 8; ++c)
            block.set(int(i), c, rows[i][size_t(c)]);
    return block;
}

// Sends one block to the newer server: login with the access code, StartRestore,
// RestoreDigExt, EndRestore; its answer.
Variant sendBlock(TAgo1Connection& c, const Ago1Session& s, const Variant& block)
{
    // Answers [-2] without opening a connection when there is no block. It is replaced only by
    // what SelectAnsweredRows picks, and an exception from any later step, EndRestore included,
    // loses it and leaves the caller's own answer as it was.
    Variant answer = Variant::arrayOf({Variant(-2)});
    if (!block.isArray())
        return answer;
    // Set before Open, so it also runs when the access code is missing or Open fails. The callers'
    // guards close the connection once more, so Close has to stand a call without an open
    // connection and a repeated one.
    auto close = qScopeGuard([&] { c.Close(); });
    if (s.server.accessCode.isEmpty())
        throw Exception(textOf(Ago1Text::NoAccessCode));
    c.Open();
    c.LoginWithCode(s.server.accessCode);
    c.StartRestore();
    SelectAnsweredRows(c.RestoreDigExt(block), block, answer);
    c.EndRestore();
    return answer;
}

// Every selection of the user gone, at the end of a part whatever happened (a failure
// here is logged: it must not take the place of the part's own).
void clearSelections(TDocDataModule& m) noexcept
{
    // Called from scope guards, possibly while another exception is on its way; one that left this
    // function would end the program.
    try {
        m.ClearAllSelections();
    } catch (const std::exception& e) {
        qCWarning(lcModules).noquote() << "the transfer's selections of user" << m.UserID
                                       << "not removed:" << QString::fromUtf8(e.what());
    }
}

TDateTime yearStart(TDateTime date)
{
    return EncodeDate(YearOf(date), 1, 1);
}

// Ties a place in the report to a place on the sheet: nx and ny are sent to the server, mx and my
// find the cell to read.
struct Cell {
    int nx, ny, mx, my;
};

}  // namespace ago1_send

using namespace ago1_send;

// ---- AGU-4 table 13 -------------------------------------------------------------------

void SendAgu13Tables(TAGU13Datamodule& m, TAgo1Connection& connection, const Ago1Session& s, const Variant& ids,
                     uint8_t mode, Variant& answer, std::vector<TBackgroundJob::Report>& reports)
{
    // Set before anything can fail, so an early return or an exception leaves [-2]. Only a refused
    // login changes it to [-1], and only a block sent gives the server's rows.
    answer = Variant::arrayOf({Variant(-2)});
    m.Ago12 = true;
    if (!ids.isArray())
        return;
    try {
        // Declared inside the try, so the connection is closed and the selections are gone before
        // the handlers below run and the report is added.
        auto close = qScopeGuard([&] {
            connection.Close();
            clearSelections(m);
        });
        const std::vector<int> predIds = Ago1DistanceIds(ids);
        checkCount(predIds, s);
        // Has to come before the distances are processed, since the selections, the year in the
        // records and the date in the block all follow CurrentDate. With a date in 2023 the value
        // passed as fallback is 1 January 2024, and the year sent is then 2024.
        m.CurrentDate = m.GetUserPref(802, EncodeDate(YearOf(m.CurrentDate) + 1, 1, 1));
        const QChar separator = regionalSettings().decimalSeparator;
        // In mode 0 records go out while the tables are built, so the login comes first. In the
        // other modes rows are only gathered, and sendBlock connects at the end.
        if (mode == 0) {
            bool refused = false;
            const QString reason = olderLogin(connection, s, refused);
            // The answer is set before the throw below, so the caller still finds [-1] after the
            // exception.
            if (refused)
                answer = Variant::arrayOf({Variant(-1)});
            if (!reason.isEmpty())
                throw Exception(textOf(Ago1Text::LoginFailed).arg(connection.Address(), reason));
        }
        const std::vector<Distance> distances = agu13Distances(m, predIds);
        const bool sendSecond = m.GetUserPref(803, 1) == 1;
        const int year = YearOf(m.CurrentDate);
        // The cells of a report are the same for all gauges and distances, so they are read once
        // per report id. References into a std::map stay valid when entries are added, which lets
        // the lambda return one.
        std::map<int, std::vector<Cell>> cellsOf;
        auto cells = [&](int reportId) -> const std::vector<Cell>& {
            auto it = cellsOf.find(reportId);
            if (it != cellsOf.end())
                return it->second;
            Query q(m.Database());
            m.HookQuery(q);
            q.setSql(QStringLiteral("SELECT NX, NY, MX, MY FROM IPI0.S_REPORT_STRUCT WHERE REPORT_ID = :REPORT_ID "
                                    "ORDER BY NX, NY, MX, MY"));
            SetAdoParamFromVariant(q, QStringLiteral("REPORT_ID"), Variant(reportId));
            q.open();
            std::vector<Cell> list;
            for (; !q.eof(); q.next())
                list.push_back(
                    {q.field(0).asInteger(), q.field(1).asInteger(), q.field(2).asInteger(), q.field(3).asInteger()});
            q.close();
            return cellsOf.emplace(reportId, std::move(list)).first->second;
        };
        // Collects the rows of all gauges and distances; they leave as one block after the loops.
        std::vector<std::array<Variant, 8>> block;
        for (int gauge = 1; gauge <= 4; ++gauge) {
            // Runs at the end of a gauge's pass and also when a distance throws, so the track
            // split and selection 0 of one gauge do not reach the next.
            auto pass = qScopeGuard([&] {
                m.ClearTrackSplit();
                m.Modifier = 0;
                m.ClearSelection();
            });
            m.ClearAllSelections();
            m.PrepareTrackSplit();
            for (const Distance& d : distances) {
                m.DistanceLabel = QStringLiteral("ПЧ-") + d.number;
                m.ReportProgress(0, m.DistanceLabel);
                const int inserted = fillDistanceSelection(m, d.predId);
                const int removed = removeOtherGauges(m, gauge);
                // Nothing of this gauge is left, as with 40 rows inserted and 40 removed, or 0 and
                // 0 for a distance without structures. It is skipped and no zero figures are sent
                // for it.
                if (removed == inserted)
                    continue;
                m.DeleteNoTrackStructures();
                m.DeleteTechnoStructures();
                m.DeleteNotOwnedStructures();
                // The selection as the form's own build leaves it before it splits it by
                // track kind (without the retired structures and the sections the
                // settings drop), so that the figures sent are the form's.
                m.DeleteRetiredStructures();
                m.SplitSelectionBySections(0, 0, 0);
                m.PrepareTrackSplit();
                // One module builds all distances in turn, so its cells are cleared before the
                // build fills them and the loop below reads them.
                m.ClearAgo1Cells();
                TDocRecordSet none;
                m.BuildDocument(Variant(TAGU13Datamodule::kTransferParams), none);
                // SendReportIRE2: the selected tables of the distance (of a distance of
                // kind 804, table Е alone), each with its first report id and, when
                // preference 803 is 1, its second.
                try {
                    // The part of a record shared by the distance's figures. Gauge 1, year 2024,
                    // road code 5 and number 12 give the fields 1, 2024, 5, 12, -1 and an empty
                    // one. That last field must stay, as it holds the sixth place before the
                    // report id.
                    const QString head =
                        QStringList{QString::number(gauge),  QString::number(year), QString::number(d.dorKod),
                                    trimmedNumber(d.number), QStringLiteral("-1"),  QString()}
                            .join(QLatin1Char('\r'));
                    for (int t = 0; t < kAgu13TableCount; ++t) {
                        const QString letter = QString::fromUtf8(Agu13Table(t).letter);
                        if (d.kind == 804 && t != 5)
                            continue;
                        if (!m.TableSelected(letter))
                            continue;
                        m.ReportProgress(100, textOf(Ago1Text::ProgressTable13).arg(letter, m.DistanceLabel));
                        TXLSheet& sheet = m.SheetOf(t, 1);
                        for (int second = 0; second <= (sendSecond ? 1 : 0); ++second) {
                            // Two ids in a row per table: index 0 gives 21 and 22, index 5 gives
                            // 31 and 32. Both read the same sheet, through their own lists of
                            // cells.
                            const int reportId = 21 + 2 * t + second;
                            for (const Cell& c : cells(reportId)) {
                                // A cell missing on the sheet is not skipped: it goes out with an
                                // empty figure in a record and as 0.0 in the block, so a report
                                // comes with its full list of cells.
                                const TXLCell* cell = sheet.FindCell(c.mx, c.my);
                                const QString display = cell ? cell->GetDisplayText() : QString();
                                const QString number = KeepNumberChars(display, separator);
                                if (mode == 0) {
                                    QString record = head + QLatin1Char('\r') +
                                                     QStringList{QString::number(reportId), QString::number(c.nx),
                                                                 QString::number(c.ny), number, QStringLiteral("0")}
                                                         .join(QLatin1Char('\r'));
                                    // A record that is not stored ends the whole part; those
                                    // before it have already gone out.
                                    if (!connection.SaveOldSysRec(record))
                                        throw Exception(textOf(Ago1Text::BadRecord).arg(record));
                                } else {
                                    bool ok = false;
                                    const double value =
                                        QString(number).replace(separator, QLatin1Char('.')).toDouble(&ok);
                                    // The order of the eight columns must match the rows of table
                                    // 26, as both go through blockOf: distance, key, gauge, first
                                    // day of the year, report id, two coordinates, value. A blank
                                    // cell gives 0.0, a number its value, and a text that does not
                                    // convert gives 0.
                                    block.push_back({Variant(d.predId), Variant(-1), Variant(gauge),
                                                     Variant::fromDate(yearStart(m.CurrentDate)), Variant(reportId),
                                                     Variant(c.nx), Variant(c.ny),
                                                     display.trimmed().isEmpty() ? Variant(0.0)
                                                     : ok                        ? Variant(value)
                                                                                 : Variant(0)});
                                }
                            }
                        }
                    }
                } catch (const EJobCancelled&) {
                    // Passed on unchanged, since the next handler would wrap it in a plain
                    // Exception and the job would look failed instead of cancelled.
                    throw;
                } catch (const std::exception& e) {
                    throw Exception(textOf(Ago1Text::SendReportPrefix) + ExceptionMessage(e));
                }
            }
        }
        if (mode != 0) {
            try {
                // Comes after the loops, so an error in any distance means that no row of the
                // block has been sent.
                answer = sendBlock(connection, s, blockOf(block));
            } catch (const EJobCancelled&) {
                throw;
            } catch (const std::exception& e) {
                throw Exception(textOf(Ago1Text::SaveDataBlockPrefix) + ExceptionMessage(e));
            }
        }
        // The older server's records leave the answer [-2], as for a part that did not
        // run: the clients read it so.
    } catch (const EJobCancelled&) {
        // A cancelled job leaves no entry in the reports.
        throw;
    } catch (const std::exception& e) {
        // The failure is both reported and thrown again, so the caller gets the entry and still
        // has to handle the exception.
        reports.push_back({textOf(Ago1Text::Agu13FailedMethod), ExceptionMessage(e), QString()});
        throw;
    }
}

// ---- AGO-1 table 26 -------------------------------------------------------------------

void SendAgo1Table26(TAGO1_26Module& m, TAgo1Connection& connection, const Ago1Session& s, const Variant& ids,
                     uint8_t mode, Variant& answer)
{
    answer = Variant::arrayOf({Variant(-2)});
    if (!ids.isArray())
        return;
    // Reading and checking the ids comes before the guard below: a list that is too long throws
    // while there is no connection or query to close.
    const std::vector<int> predIds = Ago1DistanceIds(ids);
    checkCount(predIds, s);
    m.SetReportDate();
    // The connection closed, the queries closed and no selection left, whatever happened.
    auto end = qScopeGuard([&] {
        // Runs after a normal end too. The loop has by then closed the list queries itself, so
        // CloseListQueries has to stand a repeated call.
        connection.Close();
        m.CloseListQueries();
        clearSelections(m);
    });
    if (mode == 0) {
        bool refused = false;
        const QString reason = olderLogin(connection, s, refused);
        // Refusal and connection error are thrown alike, with the bare reason as text, and the
        // answer stays [-2] for both; SendAgu13Tables answers [-1] to a refusal.
        if (!reason.isEmpty())
            throw Exception(reason);
    }
    const std::vector<Distance> distances = table26Distances(m, predIds);
    const int year = YearOf(m.CurrentDate);
    std::vector<std::array<Variant, 8>> block;
    for (int gauge = 1; gauge <= 4; ++gauge) {
        for (const Distance& d : distances) {
            // Selections are cleared for each distance here, not once per gauge as for table 13,
            // so the lists opened below see one distance and one gauge.
            m.ClearAllSelections();
            const int inserted = fillDistanceSelection(m, d.predId);
            const int removed = removeOtherGauges(m, gauge);
            if (removed == inserted)
                continue;
            m.DeleteNoTrackStructures();
            m.DeleteTechnoStructures();
            m.DeleteNotOwnedStructures();
            // With the preference at 1, the value passed as fallback, the sidings stay in; any
            // other value takes them out.
            if (m.GetUserPref(2007, 1) != 1)
                m.DeleteSidingStructures();
            // Opened only when the selection has had its last deletion, and closed again before
            // the next distance changes it.
            m.OpenListQueries();
            // One record (or block row) per figure: the bridges, the temporary ones, the length.
            auto send = [&](int column, double value, int key) {
                if (mode == 0) {
                    // The same eleven fields as a table 13 record. The key takes the fifth place,
                    // where table 13 has -1, 55 stands in the place of the report id, and the
                    // column and -1 in those of nx and ny.
                    QString record =
                        QStringList{QString::number(gauge),  QString::number(year),   QString::number(d.dorKod),
                                    trimmedNumber(d.number), QString::number(key),    QString(),
                                    QStringLiteral("55"),    QString::number(column), QStringLiteral("-1"),
                                    FloatToStr(value),       QStringLiteral("0")}
                            .join(QLatin1Char('\r'));
                    // A record the server does not store ends the part: never reported as sent.
                    if (!connection.SaveOldSysRec(record))
                        throw Exception(textOf(Ago1Text::BadRecord).arg(record));
                } else {
                    // The columns follow the order of the table 13 rows, with the key second and
                    // 55 as the report id.
                    block.push_back({Variant(d.predId), Variant(key), Variant(gauge),
                                     Variant::fromDate(yearStart(m.CurrentDate)), Variant(55), Variant(column),
                                     Variant(-1), Variant(value)});
                }
            };
            Query& list = *m.ListQuery;
            for (list.first(); !list.eof(); list.next()) {
                m.ReportAgo1_26Progress(100, textOf(Ago1Text::ProgressTable26));
                // The two servers know a row by different keys: the records carry UP_KOD and the
                // block rows UP_ID.
                const int key =
                    list.fieldByName(mode == 0 ? QStringLiteral("UP_KOD") : QStringLiteral("UP_ID")).asInteger();
                // Fields 2, 3 and 4 of the list become columns 3, 4 and 5, the same columns the
                // totals below use.
                for (int f = 2; f <= 4; ++f)
                    send(f + 1, list.field(f).asFloat(), key);
            }
            Query& totals = *m.TotalsQuery;
            // The totals follow the rows of the list with -1 as key, which marks them as the
            // figures of the whole distance.
            totals.first();
            send(3, totals.fieldByName(QStringLiteral("CNT")).asFloat(), -1);
            send(4, totals.fieldByName(QStringLiteral("CNT_TEMP")).asFloat(), -1);
            send(5, totals.fieldByName(QStringLiteral("DLINA")).asFloat(), -1);
            m.CloseListQueries();
        }
    }
    // The older server's records leave the answer [-2].
    if (mode != 0)
        answer = sendBlock(connection, s, blockOf(block));
}
