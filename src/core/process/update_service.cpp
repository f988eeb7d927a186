#include "core/process/update_service.h"

#include "core/process/settings.h"
#include "platform/net/tcp_command_client.h"

#include <QRegularExpression>

namespace {

// An optional "-" and decimal digits only, within the 32-bit range.
bool parsePeriod(const QString& text, int& value)
{
    static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return false;
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

}  // namespace

UpdateServiceEndpoint DefaultUpdateServiceEndpoint()
{
    UpdateServiceEndpoint endpoint;
    endpoint.host = ownIPv4Address();
    return endpoint;
}

QStringList UpdateServiceCommands(const UpdateServiceSettings& settings)
{
    QStringList lines;
    if (!settings.updatesAddress.trimmed().isEmpty())
        lines << QStringLiteral("UPD_SET_FTP\t") + settings.updatesAddress;
    int period = 0;
    if (parsePeriod(settings.serverUpdatePeriod, period))
        lines << QStringLiteral("UPD_SET_PERIOD\t%1").arg(period);
    lines << QStringLiteral("UPD_SET_PUNITS\t0");
    if (!settings.grivonServer.trimmed().isEmpty())
        lines << QStringLiteral("SRV_SET_GRIVON\t") + withoutBlanks(settings.grivonServer);
    if (!settings.ago1Server.trimmed().isEmpty())
        lines << QStringLiteral("SRV_SET_AGO1\t") + withoutBlanks(settings.ago1Server);
    return lines;
}

int SendUpdateServiceSettings(const UpdateServiceSettings& settings, const UpdateServiceEndpoint& endpoint)
{
    int accepted = 0;
    TcpCommandClient client;
    try {
        client.connectTo(endpoint.host, endpoint.port, endpoint.connectTimeoutMs);
        client.setReadTimeout(endpoint.readTimeoutMs);
        for (const QString& line : UpdateServiceCommands(settings)) {
            if (client.sendCommand(line).code != 200)
                break;
            ++accepted;
        }
    } catch (const Exception&) {
        // The update service is optional: its absence costs one time-out, no more.
    }
    client.disconnect();
    return accepted;
}
