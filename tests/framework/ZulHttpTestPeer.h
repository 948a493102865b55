// A small HTTP/1.1 server of the tests' own on loopback, plain or with TLS, serving on the
// thread that made it: it keeps every request as it came (method, target, headers, body)
// and answers each with what the test's handler returns, misbehaving on request. Client
// calls block, so tests make them through RunAside while this thread serves.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace ZulTest {

class HttpPeer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };
    struct Reply
    {
        int status = 200;
        QByteArray headers = "Content-Type: text/plain; charset=utf-8\r\n";
        QByteArray body;
        // Announces the whole body but closes the connection after this many bytes of it.
        qsizetype cutAfter = -1;
        // Sends nothing at all and keeps the connection open.
        bool silent = false;
        // When above 0: the headers at once, then the body one byte each trickleMs.
        int trickleMs = 0;
    };
    using Handler = std::function<Reply(const Request &)>;

    Handler handler = [](const Request &) { return Reply{200, "Content-Type: text/plain\r\n", "OK", -1, false}; };

    // Plain HTTP on a free loopback port.
    bool listen()
    {
        fServer = std::make_unique<QTcpServer>();
        return start();
    }
    // HTTPS with the certificate and key of the PEM files.
    bool listenTls(const QString &lCertFile, const QString &lKeyFile)
    {
        QFile cert(lCertFile);
        QFile key(lKeyFile);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(cert.readAll(), QSsl::Pem));
        config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(config);
        fServer = std::move(server);
        return start();
    }
    quint16 port() const { return fServer->serverPort(); }
    QByteArray url(const char *lScheme = "http") const
    {
        return QByteArray(lScheme) + "://127.0.0.1:" + QByteArray::number(port());
    }
    QList<Request> requests() const
    {
        std::lock_guard lock(fLock);
        return fRequests;
    }

private:
    bool start()
    {
        QObject::connect(fServer.get(), &QTcpServer::pendingConnectionAvailable, fServer.get(), [this] {
            while (QTcpSocket *socket = fServer->nextPendingConnection())
                serve(socket);
        });
        return fServer->listen(QHostAddress::LocalHost);
    }

    void serve(QTcpSocket *lSocket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(lSocket, &QTcpSocket::disconnected, lSocket, &QObject::deleteLater);
        QObject::connect(lSocket, &QTcpSocket::readyRead, lSocket, [this, lSocket, buffer] {
            buffer->append(lSocket->readAll());
            Request request;
            if (!complete(*buffer, request))
                return;
            buffer->clear();
            {
                std::lock_guard lock(fLock);
                fRequests.append(request);
            }
            answer(lSocket, handler(request));
        });
    }

    // Whether the buffer holds a whole request (headers and a Content-Length body).
    static bool complete(const QByteArray &lBuffer, Request &lRequest)
    {
        const qsizetype end = lBuffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = lBuffer.left(end).split('\n');
        const QList<QByteArray> first = lines[0].trimmed().split(' ');
        lRequest.method = first.value(0);
        lRequest.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                lRequest.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = lRequest.headers.value("content-length", "0").toLongLong();
        if (lBuffer.size() < end + 4 + length)
            return false;
        lRequest.body = lBuffer.mid(end + 4, length);
        return true;
    }

    static void answer(QTcpSocket *lSocket, const Reply &lReply)
    {
        if (lReply.silent)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(lReply.status) + " Status\r\n" + lReply.headers +
                         "Content-Length: " + QByteArray::number(lReply.body.size()) + "\r\nConnection: close\r\n\r\n";
        if (lReply.trickleMs > 0) {
            lSocket->write(out);
            trickle(lSocket, lReply.body, lReply.trickleMs);
            return;
        }
        out += lReply.cutAfter < 0 ? lReply.body : lReply.body.left(lReply.cutAfter);
        lSocket->write(out);
        if (lReply.cutAfter >= 0)
            lSocket->flush();
        lSocket->disconnectFromHost();
    }

    // The timer goes with the socket, so a client that leaves ends the trickle.
    static void trickle(QTcpSocket *lSocket, const QByteArray &lBody, int lEveryMs)
    {
        auto *timer = new QTimer(lSocket);
        QObject::connect(timer, &QTimer::timeout, lSocket, [lSocket, timer, lBody, sent = qsizetype(0)]() mutable {
            if (sent < lBody.size()) {
                lSocket->write(lBody.mid(sent++, 1));
                return;
            }
            timer->stop();
            lSocket->disconnectFromHost();
        });
        timer->start(lEveryMs);
    }

    std::unique_ptr<QTcpServer> fServer;
    mutable std::mutex fLock;
    QList<Request> fRequests;
};

// Runs lCall on a thread of its own while this thread's event loop goes on (serving the
// peers), and answers its result.
template <class F>
auto RunAside(F lCall) -> decltype(lCall())
{
    auto result = std::async(std::launch::async, std::move(lCall));
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
}

// A self-signed certificate for 127.0.0.1 and its key, made with openssl in a folder of
// their own.
struct TestCertificate
{
    QTemporaryDir folder;
    QString cert() const { return folder.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return folder.filePath(QStringLiteral("key.pem")); }
    bool make()
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), key(), QStringLiteral("-out"), cert()});
        return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    }
};

}  // namespace ZulTest
