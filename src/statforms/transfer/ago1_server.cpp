/*
 * Runs JSON-RPC calls to the AGO-1 statistics server over one WebSocket connection that another
 * thread can end. The named calls all pass through call, which opens the connection if there is no
 * client yet, so ServerName must be set before the first of them. The client is registered with
 * the shared Ago1Abort before it connects and removed before it is destroyed. Failures are checked
 * against the abort flag, so that a cancelled transfer raises EJobCancelled instead of a network
 * error.
 */
#include "statforms/transfer/ago1_server.h"

#include "modules/data_module.h"
#include "modules/texts.h"
#include "platform/datetime.h"
#include "platform/net/rpc_client.h"
#include "statforms/transfer/ago1_texts.h"

#include <algorithm>
#include <cmath>

#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

Ago1ServerName Ago1ServerNameOf(int mode)
{
    switch (mode) {
    case 0: return {QStringLiteral("{97BCE502-4C4C-4A55-B852-F36444DEB1AD}"), QStringLiteral("AGO1.OldSysServer")};
    case 1: return {QStringLiteral("{1B4E6D63-B377-4FC4-AD0E-EF4896A0D76D}"), QStringLiteral("AGO1.RestoreServer")};
    default: return {};
    }
}

void Ago1Abort::Abort()
{
    // The lock is held through the whole loop: Close must pass detach before it destroys a client,
    // so no pointer in the list dies while it is used here. The mutex is not recursive, so a
    // client's abort must not lead back into attach or detach on this thread.
    std::lock_guard lock(lock_);
    aborted_ = true;
    for (RpcClient* client : clients_)
        client->abort();
}

bool Ago1Abort::Aborted() const
{
    std::lock_guard lock(lock_);
    return aborted_;
}

bool Ago1Abort::attach(RpcClient* client)
{
    std::lock_guard lock(lock_);
    // The flag is tested and the client added under one lock. A client is thus either listed in
    // time for Abort to reach it or refused here, with no gap between.
    if (aborted_)
        return false;
    clients_.push_back(client);
    return true;
}

void Ago1Abort::detach(RpcClient* client)
{
    std::lock_guard lock(lock_);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

TAgo1Connection::TAgo1Connection(Ago1ServerOptions options, Ago1Abort* abort)
    : options_(std::move(options)), abort_(abort)
{
}

TAgo1Connection::~TAgo1Connection()
{
    // Takes the client out of the abort list as well, so the Ago1Abort must outlive the
    // connection.
    Close();
}

void TAgo1Connection::raiseCancelled() const
{
    throw EJobCancelled(textOf(ModuleText::JobCancelled));
}

void TAgo1Connection::Open()
{
    if (Connected())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(options_.address);
    url.setPort(options_.port);
    // Mode 0 gives the path "/AGO1.OldSysServer", with the class id as the query item.
    url.setPath(QLatin1Char('/') + ServerName.name);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("class"), ServerName.classId);
    url.setQuery(query);
    client_ = std::make_unique<RpcClient>();
    client_->setMaxMessageSize(options_.maxResponseBytes);
    // Attached before connecting, so that Abort can also interrupt an opening in progress. After a
    // refusal there is nothing to detach, and the client is simply dropped.
    if (abort_ && !abort_->attach(client_.get())) {
        client_.reset();
        raiseCancelled();
    }
    try {
        client_->connectTo(url, options_.timeoutSeconds * 1000);
    } catch (const ENetError& e) {
        // Said of the statistics server, in the system's words where the reason is known.
        QString reason;
        // The failure must be read before Close, which destroys the client that holds it.
        switch (client_->lastOpenFailure()) {
        case RpcClient::OpenFailure::Refused: reason = textOf(Ago1Text::ConnectionRefused); break;
        case RpcClient::OpenFailure::Closed: reason = textOf(Ago1Text::ConnectionClosedByServer); break;
        case RpcClient::OpenFailure::TimedOut:
            reason = textOf(Ago1Text::NoAnswerWithin).arg(options_.timeoutSeconds);
            break;
        default: reason = e.message(); break;
        }
        Close();
        // An abort also surfaces as a failed opening, so the flag decides which exception the
        // caller gets.
        if (abort_ && abort_->Aborted())
            raiseCancelled();
        throw ENetError(textOf(Ago1Text::ServerUnreachable).arg(options_.address).arg(options_.port).arg(reason));
    } catch (...) {
        Close();
        if (abort_ && abort_->Aborted())
            raiseCancelled();
        throw;
    }
}

void TAgo1Connection::Close()
{
    if (client_) {
        // Detaching comes first: once it returns, Abort can no longer reach the client about to be
        // destroyed.
        if (abort_)
            abort_->detach(client_.get());
        client_->close();
        client_.reset();
    }
}

bool TAgo1Connection::Connected() const
{
    return client_ && client_->isConnected();
}

QJsonValue TAgo1Connection::call(const QString& method, const QJsonArray& params)
{
    if (!client_)
        Open();
    try {
        return client_->call(method, params, options_.timeoutSeconds * 1000);
    } catch (const std::exception&) {
        // A call the abort ended: the transfer is cancelled, the server did not fail.
        if (abort_ && abort_->Aborted())
            raiseCancelled();
        throw;
    }
}

QString TAgo1Connection::Version()
{
    const QJsonValue v = call(QStringLiteral("Version"));
    return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString();
}

QString TAgo1Connection::Login(const QString& userName, const QString& password, const QString& ip)
{
    const QJsonValue v = call(QStringLiteral("Login"), {userName, password, ip, false, QString()});
    return v.isString() ? v.toString() : QString();
}

void TAgo1Connection::SetDecimalSeparator(QChar separator)
{
    call(QStringLiteral("set_DecimalSeparator"), {QString(separator)});
}

bool TAgo1Connection::SaveOldSysRec(QString& record)
{
    const QJsonValue v = call(QStringLiteral("SaveOldSysRec"), {record});
    // Two forms of answer are accepted: an object with "stored" and an optional "record", or a
    // bare boolean. The record is replaced even when "stored" is false or missing.
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        if (o.value(QLatin1String("record")).isString())
            record = o.value(QLatin1String("record")).toString();
        return o.value(QLatin1String("stored")).toBool(false);
    }
    return v.toBool(false);
}

void TAgo1Connection::LoginWithCode(const QString& accessCode)
{
    call(QStringLiteral("Login"), {accessCode});
}

void TAgo1Connection::StartRestore()
{
    call(QStringLiteral("StartRestore"));
}

Variant TAgo1Connection::RestoreDigExt(const Variant& block)
{
    QJsonArray params;
    const QJsonArray rows = BlockToJson(block);
    params.append(rows);  // one parameter: the rows
    // For a block of 3 rows, 3 indices pass and 4 raise. The minimum of 1 lets an empty block
    // still receive a one-element status such as -1.
    const QJsonValue answer = call(QStringLiteral("RestoreDigExt"), params);
    // The answer names rows of the block: one that names more than were sent answers
    // no block of ours, and nothing is made of it.
    if (answer.isArray() && answer.toArray().size() > qMax<qsizetype>(rows.size(), 1))
        throw Exception(textOf(Ago1Text::AnswerTooLong).arg(answer.toArray().size()).arg(rows.size()));
    return AnswerToVariant(answer);
}

void TAgo1Connection::EndRestore()
{
    call(QStringLiteral("EndRestore"));
}

QJsonArray TAgo1Connection::BlockToJson(const Variant& block)
{
    QJsonArray rows;
    if (!block.isArray() || block.dimCount() != 2)
        return rows;
    // Both bounds are inclusive and come from the block itself, so it need not start at 0.
    for (int i = block.lowBound(1); i <= block.highBound(1); ++i) {
        QJsonArray row;
        for (int j = block.lowBound(2); j <= block.highBound(2); ++j) {
            const Variant v = block.at(i, j);
            // The order of the tests matters: empty cells become null, and dates are caught before
            // the number branches, losing any time of day. Whole numbers travel as doubles, exact
            // up to 2^53.
            if (v.isClear())
                row.append(QJsonValue());
            else if (v.vtype() == varDate)
                row.append(DateTimeToQDate(v.toDate()).toString(QStringLiteral("yyyy-MM-dd")));
            else if (v.isOrdinal())
                row.append(double(v.toInt64()));
            else if (v.isNumeric())
                row.append(v.toDouble());
            else
                row.append(v.toString());
        }
        rows.append(row);
    }
    return rows;
}

Variant TAgo1Connection::AnswerToVariant(const QJsonValue& answer)
{
    auto scalar = [](const QJsonValue& v) -> Variant {
        if (v.isDouble()) {
            // A whole number of 32 bits is an integer; any other number (one far beyond
            // them too) stays a floating value.
            const double d = v.toDouble();
            // The range is tested before the cast, which would be undefined for a larger value. So
            // -2 becomes an integer, while 2.5 and 2147483648 stay floating.
            if (d >= -2147483648.0 && d <= 2147483647.0 && d == std::trunc(d))
                return Variant(int32_t(d));
            return Variant(d);
        }
        if (v.isString())
            return Variant(v.toString());
        if (v.isBool())
            return Variant(v.toBool());
        // Null, and any object or array nested inside the answer, ends up as a null variant.
        return Variant::null();
    };
    if (!answer.isArray())
        return scalar(answer);
    const QJsonArray a = answer.toArray();
    if (a.isEmpty())
        return Variant::null();
    // The upper bound is inclusive: 3 elements give 0 to 2. An empty answer has already returned
    // null, so the bound is never -1.
    Variant out = Variant::createArray(varVariant, {{0, int(a.size()) - 1}});
    for (int i = 0; i < a.size(); ++i)
        out.set(i, scalar(a.at(i)));
    return out;
}
