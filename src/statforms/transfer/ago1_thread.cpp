/*
 * Sends the statistical tables of a set of distances to the AGO-1 server on a worker thread and
 * keeps the outcome for the session to collect. The session and the table list must be set before
 * InitAgo1Transfer, which builds the modules in the caller's thread; Start then launches Execute.
 * Execute asks the server's version, takes the user's build turn, sends the two parts one after
 * the other and stores an Outcome. Progress, cancellation and completion cross threads as atomics,
 * while the status texts and the outcome are guarded by lock_. The free functions at the top turn
 * client ids, version texts and server answers into checked values.
 */
#include "core/process/error_report.h"
#include "platform/db/client_errors.h"
#include "modules/texts.h"
#include "platform/format.h"
#include "platform/regional.h"
#include "statforms/ago1_26_module.h"
#include "statforms/agu13_module.h"
#include "statforms/transfer/ago1_texts.h"
#include "statforms/transfer/ago1_transfer.h"

#include <algorithm>
#include <cmath>

namespace ago1_thread {

// Each letter stands for two consecutive report ids starting at 21, so the nine entries must stay
// in step with the range 21 to 38 tested in Ago1TableListOfReportIds.
const char* const kLetters[] = {"А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И"};

// An element of a client's id array as an integer; raises with `text` for anything else.
int integerOf(const Variant& v, Ago1Text text)
{
    bool ok = false;
    qint64 n = 0;
    if (v.isOrdinal()) {
        n = v.toInt64();
        ok = true;
    } else if (v.isNumeric()) {
        const double d = v.toDouble();
        // The range is tested before the cast, because converting a double that does not fit is
        // undefined. 3.0 passes as 3; 3.5, NaN and infinities fail.
        ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 2147483648.0;
        n = ok ? qint64(d) : 0;
    } else if (v.isString()) {
        // Parsed as 64 bits so that a number too large for int is still read and then refused by
        // the common range check; blank text leaves ok false.
        n = v.toString().trimmed().toLongLong(&ok);
    }
    if (!ok || n < INT32_MIN || n > INT32_MAX)
        throw Exception(textOf(text).arg(v.isClear() ? QString() : v.toString()));
    return int(n);
}

Variant oneElement(int value)
{
    return Variant::arrayOf({Variant(value)});
}

}  // namespace ago1_thread

using namespace ago1_thread;

// ---- helpers ------------------------------------------------------------------------

void ParseVersionText(const QString& text, int& a, int& b, int& c, int& d)
{
    int* out[] = {&a, &b, &c, &d};
    // Missing pieces stay 0, and an empty text leaves all four at 0 without raising.
    a = b = c = d = 0;
    QString piece;
    int index = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('.'))
            piece += ch;
        if (ch == QLatin1Char('.') || i == text.size() - 1) {
            bool ok = false;
            const int value = piece.toInt(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(piece));
            // Pieces after the fourth must still be numbers but are then dropped.
            if (index < 4)
                *out[index] = value;
            ++index;
            piece.clear();
        }
    }
}

void SelectAnsweredRows(const Variant& answer, const Variant& block, Variant& result)
{
    // An answer that is no array goes back to the caller unchanged.
    result = answer;
    if (!answer.isArray())
        return;
    const int lo = answer.lowBound(1);
    const int hi = answer.highBound(1);
    // A single -1 or -2 is a status, not a row number, and is kept as it came. Any other single
    // element is treated as a row index below.
    if (lo == hi) {
        const Variant only = answer.at(lo);
        if (only.isNumeric() && (only.toDouble() == -2 || only.toDouble() == -1))
            return;
    }
    // An answer names rows of the block sent: never more of them than it holds, checked
    // before a row is built from it.
    const qint64 named = qint64(hi) - lo + 1;
    // A block that is not two-dimensional counts as having no rows, so an answer that names any
    // row is refused.
    const qint64 sent =
        block.isArray() && block.dimCount() == 2 ? qint64(block.highBound(1)) - block.lowBound(1) + 1 : 0;
    if (named > sent) {
        result = Variant();
        throw Exception(textOf(Ago1Text::AnswerTooLong).arg(named).arg(sent));
    }
    Variant rows = Variant::createArray(varVariant, {{lo, hi}, {0, 7}});
    for (int i = lo; i <= hi; ++i) {
        // The answer holds indices within the block's own bounds, not offsets from 0. For a block
        // of rows 1 to 3, the answer [3, 1] gives row 3 and then row 1.
        const int r = integerOf(answer.at(i), Ago1Text::BadReportId);
        if (!block.isArray() || r < block.lowBound(1) || r > block.highBound(1))
            throw Exception(QStringLiteral("RestoreDigExt: %1").arg(r));
        for (int c = 0; c <= 7; ++c)
            rows.set(i, c, block.at(r, c));
    }
    result = rows;
}

QString KeepNumberChars(const QString& text, QChar decimalSeparator)
{
    QString out;
    bool negative = false;
    for (const QChar ch : text) {
        // Only ASCII digits are kept, so grouping blanks and unit texts fall away. A minus after a
        // kept character is dropped: "5-3" gives "53".
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            out += ch;
        else if (ch == decimalSeparator && !decimalSeparator.isNull())
            out += ch;
        else if (ch == QLatin1Char('-') && out.isEmpty())
            negative = true;  // a minus before the first digit: the figure is negative
    }
    // Tested before the sign is added, so a lone "-" gives "0".
    if (out.isEmpty())
        return QStringLiteral("0");
    return negative ? QLatin1Char('-') + out : out;
}

QString Ago1TableListOfReportIds(const Variant& reportIds)
{
    if (reportIds.isNull() || reportIds.isEmpty())
        return QStringLiteral("А, Б, В, Г, Д, Е, Ж, З, И, Т");
    if (!reportIds.isArray() || reportIds.dimCount() != 1)
        throw Exception(textOf(Ago1Text::BadReportIds));
    QString list;
    for (int i = reportIds.lowBound(1); i <= reportIds.highBound(1); ++i) {
        const int id = integerOf(reportIds.at(i), Ago1Text::BadReportId);
        QString letter;
        // Ids 21 and 22 give index 0, and 37 and 38 give index 8, the last letter.
        if (id >= 21 && id <= 38)
            letter = QString::fromUtf8(kLetters[(id - 21) / 2]);
        else if (id == 55)
            letter = QStringLiteral("Т");
        // Both ids of a pair lead to one letter, so the second is skipped here. An id that belongs
        // to no table is passed over without an error.
        if (letter.isEmpty() || list.contains(letter + QStringLiteral(", ")))
            continue;
        list += letter + QStringLiteral(", ");
    }
    // Removes the last separator. If no id named a table the list is empty, InitAgo1Transfer makes
    // no module and both answers stay -2.
    list.chop(2);
    return list;
}

std::vector<int> Ago1DistanceIds(const Variant& ids)
{
    std::vector<int> out;
    if (!ids.isArray() || ids.dimCount() != 1)
        throw Exception(textOf(Ago1Text::BadPredIds));
    // Order and duplicates are kept as the client sent them.
    for (int i = ids.lowBound(1); i <= ids.highBound(1); ++i)
        out.push_back(integerOf(ids.at(i), Ago1Text::BadDistanceId));
    return out;
}

// ---- the thread ---------------------------------------------------------------------

TAGO1Thread::TAGO1Thread() = default;

TAGO1Thread::~TAGO1Thread()
{
    // The run is cancelled before the join so that the wait is not held up by a server call. The
    // join itself is required: destroying a joinable std::thread terminates the program.
    Cancel();
    if (thread_.joinable())
        thread_.join();
}

void TAGO1Thread::Cancel()
{
    // The flag goes up before the connections are aborted, so that an error raised by the abort
    // already finds cancelled_ set in Execute's handler.
    cancelled_ = true;
    abort_.Abort();
}

void TAGO1Thread::SetSession(Ago1Session session)
{
    session_ = std::move(session);
}

QString TAGO1Thread::DocumentName() const
{
    return textOf(Ago1Text::TransferJobName);
}

void TAGO1Thread::SetProgress(int step)
{
    int progress = step;
    // A weight of 0 passes the step through unscaled. ProgressBase, PartWeight and LastStep are
    // plain ints, so only one thread at a time may call this.
    if (PartWeight != 0) {
        // A step lower than the one before marks a new pass, which continues from the progress
        // reached. With weight 35, step 100 gives 35; the next pass starts at step 0 with base 35,
        // and its step 40 gives 14 + 35 = 49.
        if (step < LastStep)
            ProgressBase = progress_.load();
        LastStep = step;
        progress = int(std::nearbyint(step * (PartWeight / 100.0) + ProgressBase));
    }
    progress_ = progress;
}

void TAGO1Thread::SetStatusText(const QString& text)
{
    std::lock_guard lock(lock_);
    // The first text of the run takes the session's own pending text as its predecessor, so last_
    // then holds what the session showed before.
    if (!statusSet_) {
        pending_ = session_.pending;
        statusSet_ = true;
    }
    last_ = pending_;
    pending_ = text;
}

bool TAGO1Thread::StatusTexts(QString& pending, QString& last) const
{
    std::lock_guard lock(lock_);
    // Until the run has set a text, the caller's arguments are left untouched.
    if (!statusSet_)
        return false;
    pending = pending_;
    last = last_;
    return true;
}

void TAGO1Thread::Start()
{
    progress_ = 0;
    thread_ = std::thread([this] { Execute(); });
}

bool TAGO1Thread::Wait(int ms)
{
    return JoinWithin(thread_, finished_, ms);
}

TBackgroundJob::Outcome TAGO1Thread::TakeOutcome()
{
    std::lock_guard lock(lock_);
    // The outcome is moved out, so it can be taken only once.
    return std::move(outcome_);
}

void TAGO1Thread::Execute()
{
    Outcome out;
    out.additionalErrorInfo = session_.additionalErrorInfo;
    // Both answers start at -2 and keep it when their part has no module.
    Variant answer13 = oneElement(-2);
    Variant answer26 = oneElement(-2);
    if (!Ids.isArray()) {
        out.result = Variant(textOf(Ago1Text::NoDataToProcess));
    } else {
        try {
            const int n = Ids.highBound(1) - Ids.lowBound(1) + 1;
            if (n <= 0)
                throw Exception(textOf(Ago1Text::EmptyIds));
            // Here, not in the start request: the session answers its client meanwhile,
            // and its closing ends the call.
            CheckAgo1ServerVersion(*this, session_.server, &abort_, out.reports);
            // The selections of the user are shared by the user's sessions: the transfer
            // takes its turn with the user's document builds.
            const UserBuildTurn turn(session_.context.userId, *this);
            LastStep = 0;
            const Ago1ServerName name = Ago1ServerNameOf(ServerMode);
            // The first part shares 70 points among the ids and the second 30: three ids get 23
            // and 10 each. The minimum of 1 matters because SetProgress reads a weight of 0 as no
            // scaling.
            PartWeight = std::max(1, 70 / n);
            if (Agu13) {
                TAgo1Connection connection(session_.server, &abort_);
                connection.ServerName = name;
                SendAgu13Tables(*Agu13, connection, session_, Ids, ServerMode, answer13, out.reports);
            }
            PartWeight = std::max(1, 30 / n);
            if (Ago26) {
                TAgo1Connection connection(session_.server, &abort_);
                connection.ServerName = name;
                SendAgo1Table26(*Ago26, connection, session_, Ids, ServerMode, answer26);
            }
            // The order is fixed: the answer of table 13 first, then that of table 26.
            out.result = Variant::arrayOf({answer13, answer26});
        } catch (const ENoActualDataError& e) {
            out.result = Variant(e.message());
        } catch (const EJobCancelled& e) {
            out.result = Variant(e.message());
        } catch (const std::exception& e) {
            if (cancelled_) {
                // Whatever the run raised as its session ended it, it was cancelled: no
                // failure to report.
                out.result = Variant(textOf(ModuleText::JobCancelled));
                // The version check may have added a report of its own before the cancellation was
                // noticed; it goes too.
                out.reports.clear();
            } else {
                // The client reads the system's words; the report keeps the engine's text.
                out.result = Variant(ClientErrorText(e));
                out.failed = true;
                out.errorMessage = ExceptionMessage(e);
                out.reportMethod = textOf(Ago1Text::ExecuteMethod);
            }
        } catch (...) {
            // Nothing may leave the thread: an unknown failure ends the run as one.
            out.result = Variant(textOf(Ago1Text::ThreadFailed));
            out.failed = true;
            out.errorMessage = textOf(Ago1Text::ThreadFailed);
            out.reportMethod = textOf(Ago1Text::ThreadFailed);
        }
    }
    // The modules end inside the thread; their clean-up never raises.
    Agu13.reset();
    Ago26.reset();
    {
        std::lock_guard lock(lock_);
        outcome_ = std::move(out);
    }
    // Set last, so that whoever sees Finished() return true finds the outcome already stored.
    finished_ = true;
}

// ---- the preparation ----------------------------------------------------------------

void CheckAgo1ServerVersion(TAGO1Thread& thread, const Ago1ServerOptions& server, Ago1Abort* abort,
                            std::vector<TBackgroundJob::Report>& reports)
{
    try {
        TAgo1Connection connection(server, abort);
        connection.ServerName = Ago1ServerNameOf(1);
        connection.Open();
        const QString version = connection.Version();
        connection.Close();
        int a = 0, b = 0, c = 0, d = 0;
        ParseVersionText(version, a, b, c, d);
        // Only the fourth number decides: 88 still selects the older server and 89 the newer. A
        // version with fewer than four numbers has d = 0 and selects the older.
        thread.ServerMode = d > 88 ? 1 : 0;
    } catch (const EJobCancelled&) {
        // Without this handler a cancellation could be taken for a failed check, and the run would
        // go on in mode 0.
        throw;
    } catch (const std::exception& e) {
        // A failed check does not end the run: it continues in the older mode with the failure
        // noted in reports.
        thread.ServerMode = 0;
        reports.push_back({textOf(Ago1Text::VersionCheckMethod), ExceptionMessage(e), QString()});
    }
}

void InitAgo1Transfer(TAGO1Thread& thread, const Variant& ids)
{
    thread.ServerMode = 0;
    thread.Ids = ids;
    thread.Agu13.reset();
    thread.Ago26.reset();
    const Ago1Session& s = thread.Session();
    auto prepare = [&](TDocDataModule& module) {
        module.CurrentDate = s.context.currentDate;
        module.OwnerThread = &thread;
        module.UserID = s.context.userId;
    };
    // The module is null when its constructor raised; the report then has no SQL details to add.
    auto fail = [&](const std::exception& e, Ago1Text method, TDocDataModule* module) {
        if (s.report)
            s.report(e, textOf(method), thread.ConnectionInfo + (module ? module->LastSqlInfo : QString()));
    };
    const QString list = thread.TableList;
    // "Т" alone needs only the table 26 module. A mixed list such as "А, Т" passes this test and
    // the one below, so both modules are made.
    if (!list.isEmpty() && list != QStringLiteral("Т")) {
        try {
            thread.Agu13 = std::make_unique<TAGU13Datamodule>(s.context);
            // The client's login name only: its password stays out of every report.
            thread.ConnectionInfo = textOf(Ago1Text::ConnectionInfo).arg(s.server.address, s.userName);
            prepare(*thread.Agu13);
            thread.Agu13->TableList = list;
            thread.Agu13->Ago12 = true;
        } catch (const std::exception& e) {
            fail(e, Ago1Text::PrepareAgu13Method, thread.Agu13.get());
            throw;
        }
    }
    if (list.contains(QStringLiteral("Т"))) {
        try {
            thread.Ago26 = std::make_unique<TAGO1_26Module>(s.context);
            prepare(*thread.Ago26);
        } catch (const std::exception& e) {
            fail(e, Ago1Text::PrepareAgo26Method, thread.Ago26.get());
            throw;
        }
    }
}
