// The SOAP client against a small fake HTTP peer of the test (a plain socket in a thread
// of its own): an answer without a length, sent in chunks, is abandoned as soon as it
// grows past the limit, while it arrives, not once it has all come.
#include "platform/net/soap_client.h"
#include "support/qt_app.h"

#include <QFile>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace soapclienttest {

struct Classes {
    SoapClass request{"Req", "Req", "urn:t"};
    SoapClass response{"Resp", "Resp", "urn:t"};

    Classes()
    {
        request.addField({"id", "id", "Int64", SoapKind::Int64});
        response.addField({"code", "code", "Integer", SoapKind::Int32});
    }
};

qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// One connection: reads the request (its headers and the body its length gives), then
// answers 200 with a chunked body of `total` bytes of an endless text element, in
// chunks of 64 KB, until all is sent or the client has gone. `sent` counts the bytes of
// the body the socket took.
class ChunkedPeer {
public:
    explicit ChunkedPeer(qint64 total) : total_(total)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ChunkedPeer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    quint16 port() const { return port_; }
    qint64 sent() const { return sent_.load(); }
    bool finished() const { return finished_.load(); }

private:
    void serve()
    {
        const int s = ::accept(listener_, nullptr, nullptr);
        if (s < 0)
            return;
        QByteArray in;
        char buf[4096];
        qint64 want = -1;
        while (want < 0 || in.size() < want) {
            const ssize_t n = ::recv(s, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            in.append(buf, n);
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (want < 0 && end >= 0) {
                const qsizetype at = in.toLower().indexOf("content-length:");
                want =
                    end + 4 + (at >= 0 ? in.mid(at + 15, in.indexOf("\r\n", at) - at - 15).trimmed().toLongLong() : 0);
            }
        }
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nTransfer-Encoding: chunked\r\n"
                          "Connection: close\r\n\r\n";
        const QByteArray opening = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><Resp>"
                                   "<code>";
        head += QByteArray::number(opening.size(), 16) + "\r\n" + opening + "\r\n";
        bool ok = ::send(s, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size();
        const QByteArray piece(64 * 1024, '7');
        const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        while (ok && sent_.load() < total_) {
            qint64 off = 0;
            while (off < chunk.size()) {
                const ssize_t n = ::send(s, chunk.constData() + off, size_t(chunk.size() - off), MSG_NOSIGNAL);
                if (n <= 0) {
                    ok = false;
                    break;
                }
                off += n;
            }
            if (ok)
                sent_ += piece.size();
        }
        if (ok) {
            const QByteArray tail = "0\r\n\r\n";
            ::send(s, tail.constData(), size_t(tail.size()), MSG_NOSIGNAL);
            finished_ = true;
        }
        ::close(s);
    }

    qint64 total_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<qint64> sent_{0};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// 200 MB sent in chunks without a length, against a limit of 16 MiB: refused with the
// limit's text; the peer could push no more than the limit and what the sockets hold
// meanwhile, and the process's peak memory grows by far less than the answer.
TEST(SoapClient, AChunkedAnswerIsRefusedAsItGrowsPastTheLimit)
{
    Classes c;
    const qint64 total = qint64(200) << 20;
    ChunkedPeer peer(total);
    SoapClientOptions options;
    options.maxResponseBytes = qint64(16) << 20;
    options.timeoutSeconds = 120;
    SoapClient client(options);
    const QString address = QStringLiteral("http://127.0.0.1:%1/svc").arg(peer.port());
    client.setAddress(address);
    SoapObject request(c.request);
    request.setInt(u"id", 1);
    const qint64 before = peakResidentBytes();
    try {
        client.call("op", request, c.response);
        ADD_FAILURE() << "read";
    } catch (const ESoapError& e) {
        EXPECT_EQ(e.message(), "Ответ веб-службы " + address + " больше допустимого размера (16777216 байт)");
    }
    EXPECT_FALSE(peer.finished());
    EXPECT_LT(peer.sent(), qint64(64) << 20) << "bytes the peer pushed before the client gave up";
    EXPECT_LT(peakResidentBytes() - before, qint64(128) << 20);
}

}  // namespace soapclienttest
