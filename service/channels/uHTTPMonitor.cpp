#include "service/channels/uHTTPMonitor.h"

#include "framework/ZulApp.h"
#include "core/ZulError.h"
#include "service/commands/uZulCommandSession.h"
#include "service/channels/uZulHttpCommands.h"
#include "service/channels/uZulHttpRequestReader.h"
#include "service/channels/uZulJsonText.h"
#include "service/channels/uZulServerPort.h"
#include "service/uZulPrinterSettings.h"
#include "service/queue/uZulPrinterTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

namespace {

// What the socket holds for the server before it stops reading: with the request bounds,
// the memory one connection can take.
constexpr qint64 kReadChunk = 64 * 1024;
// What a connection's answers not yet taken by its peer may hold of the memory: past it, the
// connection's next request waits until they have gone out.
constexpr qint64 kMaxUnsentBytes = 1 << 20;
// How often a request held back by another exchange's device wait looks again.
constexpr int kDeviceWaitRetryMs = 20;
// How long a refused connection is still read (and the bytes dropped) so that its peer gets
// the answer rather than a reset.
constexpr int kCutOffGraceMs = 10000;

// A listening socket that hands each accepted descriptor to the server, which makes a socket
// able to speak TLS of it.
class TListener : public QTcpServer
{
public:
    explicit TListener(std::function<void(qintptr)> lAccept) : fAccept(std::move(lAccept)) {}

protected:
    void incomingConnection(qintptr lDescriptor) override { fAccept(lDescriptor); }

private:
    std::function<void(qintptr)> fAccept;
};

// The TLS layer of the certificate file: its first certificate with its private key, the
// others as the chain; none when the file holds no usable pair.
std::unique_ptr<QSslConfiguration> tlsOf(const QString &lFile)
{
    QFile file(lFile);
    if (lFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray pem = file.readAll();
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    QSslKey key(pem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec, QSsl::Pem);
    if (certificates.isEmpty() || key.isNull())
        return nullptr;
    auto tls = std::make_unique<QSslConfiguration>(QSslConfiguration::defaultConfiguration());
    tls->setLocalCertificate(certificates.first());
    tls->setLocalCertificateChain(certificates);
    tls->setPrivateKey(key);
    tls->setPeerVerifyMode(QSslSocket::QueryPeer);
    tls->setPeerVerifyDepth(1);
    tls->setProtocol(QSsl::SecureProtocols);
    return tls;
}

QHostAddress plainAddress(const QHostAddress &lAddress)
{
    bool isV4 = false;
    const quint32 v4 = lAddress.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : lAddress;
}

// Whether lHost (a Host field's or an origin's host) names this machine's loopback or the
// address the connection came to.
bool ownHost(const QString &lHost, const QHostAddress &lLocal)
{
    if (lHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(lHost);
    return !address.isNull() && (address.isLoopback() || plainAddress(address) == lLocal);
}

// The host of a Host field: "[::1]:8001" is "::1", "name:8001" is "name".
QString hostOfField(const QByteArray &lField)
{
    const QUrl url(QStringLiteral("http://") + QString::fromLatin1(lField));
    return url.isValid() ? url.host() : QString();
}

} // namespace

// One client: its socket (a TLS socket only on the TLS port: a plain one takes no detour
// through a layer it does not use), the bytes read from it and what its peer is.
struct THTTPMonitor::TConnection
{
    TConnection(QTcpSocket *lSocket, QSslSocket *lTls)
        : Socket(lSocket), Tls(lTls),
          Reader({THTTPMonitor::kMaxRequestLine, THTTPMonitor::kMaxHeaders, THTTPMonitor::kMaxBody}),
          Peer(plainAddress(lSocket->peerAddress())), Local(plainAddress(lSocket->localAddress())),
          LocalPort(lSocket->localPort())
    {
    }
    ~TConnection()
    {
        QObject::disconnect(Socket, nullptr, nullptr, nullptr);
        Socket->abort();
        Socket->deleteLater();
    }
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    bool Open() const { return !Closing && Socket->state() == QAbstractSocket::ConnectedState; }
    // Whether its answers not yet sent have passed the bound, so its requests wait.
    bool BackedUp() const
    {
        return Socket->bytesToWrite() + (Tls ? Tls->encryptedBytesToWrite() : 0) > kMaxUnsentBytes;
    }
    // Whether a request may be waiting in what came.
    bool Pending() const { return Socket->bytesAvailable() > 0 || Reader.Buffered() > 0; }

    QTcpSocket *Socket;
    QSslSocket *Tls;  // the same socket when it speaks TLS, else null
    TZulHttpRequestReader Reader;
    QHostAddress Peer;
    QHostAddress Local;
    uint16_t LocalPort;
    bool Closing = false;  // answered for the last time
    bool CutOff = false;   // a request was refused: what comes is dropped
    bool LastAnswer = false;  // the server was switched off while it answered: that answer ends it
    QTimer Deadline;       // the time the request in progress, or the next one, may take
};

THTTPMonitor::THTTPMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("HTTPMonitor"), lCreateSuspended), fSink(lSink), fHooks(std::move(lHooks)),
      fLocalPeer([](const QHostAddress &lAddress) { return lAddress.isLoopback(); }), fTls(tlsOf(CertificateFile())),
      fListenRetryMs(TZulServerPort::kRetryMs), fMaxConnections(TZulServerPort::kMaxConnections)
{
    const QString importFolder = (APP ? APP->PATH.DATA : QString()) + QStringLiteral("xml/");
    QDir().mkpath(importFolder);
    TZulHttpCommands::TSetup setup;
    setup.ImportFolder = importFolder;
    setup.StatusPageFile = (APP ? APP->PATH.APP : QString()) + QStringLiteral("server.html");
    setup.OwnerIsApplication = [this] { return Owner() != nullptr && APP && Owner() == APP->MainApp(); };
    setup.PlainPort = [this] { return fPort; };
    fCommands = std::make_unique<TZulHttpCommands>(fSink, fHooks, std::move(setup));
}

THTTPMonitor::~THTTPMonitor()
{
    closeAll();
    fPorts.clear();
    fListeners.clear();
}

QString THTTPMonitor::CertificateFile()
{
    if (!APP)
        return QString();
    for (const QString &folder : {APP->PATH.APPHOME, APP->PATH.APP, APP->PATH.DATA}) {
        const QString file = folder + QStringLiteral("cert.pem");
        if (!folder.isEmpty() && QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

QString THTTPMonitor::Password() const
{
    return fHooks.Settings ? fHooks.Settings().fHTTPPassword : QString();
}

void THTTPMonitor::setPassword(const QString &lPassword)
{
    if (fHooks.Settings)
        fHooks.Settings().fHTTPPassword = lPassword;
}

void THTTPMonitor::Configure(const TCONFIG &lConfig)
{
    setPort(lConfig.fHTTPPort);
    setSSLPort(lConfig.fHTTPSSLPort);
}

void THTTPMonitor::setEnabled(bool lEnabled)
{
    if (lEnabled == Enabled())
        return;
    if (!lEnabled && isRunning())
        log(QStringLiteral(" *** HTTPServer: Disabled"));
    TZulThread::setEnabled(lEnabled);
    closeAll();
    fPorts.clear();
    fListeners.clear();
    if (!lEnabled)
        return;
    // A session for the requests of this run: a document built over several requests keeps
    // its journal and its lock; the printer is the service's current one.
    fCommands->setSession(std::make_shared<TZulCommandSession>(
        ZulJobSource::Http, fHooks.Printer ? fHooks.Printer(false) : nullptr));
    if (fPort > 0)
        listen(fPort, QStringLiteral(" *** HTTPServer: Enabled (Port: %1)").arg(fPort));
    if (fTls && fSSLPort != fPort && fSSLPort > 0)
        listen(fSSLPort, QStringLiteral(" *** HTTPServerSSL: Enabled (Port: %1)").arg(fSSLPort));
}

void THTTPMonitor::setListenRetry(int lMs)
{
    fListenRetryMs = lMs;
    for (const std::unique_ptr<TZulServerPort> &port : fPorts)
        port->setRetryInterval(lMs);
}

void THTTPMonitor::setMaxConnections(int lCount)
{
    fMaxConnections = lCount;
    for (const std::unique_ptr<TZulServerPort> &port : fPorts)
        port->setMaxConnections(lCount);
}

void THTTPMonitor::listen(uint16_t lPort, const QString &lLogLine)
{
    log(lLogLine);
    auto listener =
        std::make_unique<TListener>([this, lPort](qintptr lDescriptor) { accept(lDescriptor, lPort); });
    const auto logLine = [this](const QString &lLine) { log(lLine); };
    auto port = std::make_unique<TZulServerPort>(*listener, QStringLiteral("HTTPServer"),
                                                 TZulServerPort::TLogs{logLine, logLine});
    port->setRetryInterval(fListenRetryMs);
    port->setMaxConnections(fMaxConnections);
    port->Start(lPort);
    fListeners.push_back(std::move(listener));
    fPorts.push_back(std::move(port));
}

// ---- Connections ------------------------------------------------------------------------

// A connection speaks TLS exactly when the server has a TLS layer and it came to SSLPort. The
// bound on connections is the whole server's, kept by its first port.
void THTTPMonitor::accept(qintptr lDescriptor, uint16_t lPort)
{
    QSslSocket *tls = fTls && lPort == fSSLPort ? new QSslSocket : nullptr;
    QTcpSocket *socket = tls ? tls : new QTcpSocket;
    if (Terminated() || !socket->setSocketDescriptor(lDescriptor) || !fPorts.front()->Admits(fConnections.size())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setReadBufferSize(kReadChunk);
    const auto connection = std::make_shared<TConnection>(socket, tls);
    connection->Deadline.setSingleShot(true);
    fConnections.push_back(connection);
    const std::weak_ptr<TConnection> weak = connection;
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, weak] {
        if (const TConnectionPtr c = weak.lock())
            serve(c);
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, weak] {
        if (const TConnectionPtr c = weak.lock())
            drop(c);
    });
    // Requests held back while the answers piled up go on as the answers go out (after the
    // signal, whose emitter holds back its own while it runs).
    const auto sent = [this, weak] {
        if (const TConnectionPtr c = weak.lock(); c && c->Pending() && !c->BackedUp())
            serveLater(c, 0);
    };
    QObject::connect(socket, &QIODevice::bytesWritten, socket, sent);
    if (tls)
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, sent);
    QObject::connect(&connection->Deadline, &QTimer::timeout, socket, [this, weak] {
        if (const TConnectionPtr c = weak.lock())
            timedOut(*c);
    });
    connection->Deadline.start(fRequestTimeoutMs);
    if (tls) {
        tls->setSslConfiguration(*fTls);
        tls->startServerEncryption();
    }
}

void THTTPMonitor::drop(const TConnectionPtr &lConnection)
{
    const auto at = std::find(fConnections.begin(), fConnections.end(), lConnection);
    if (at != fConnections.end())
        fConnections.erase(at);
}

// The connection whose request is being answered (a command that reloads the settings
// switches the server off and on) gets its answer, and closes after it.
void THTTPMonitor::closeAll()
{
    std::vector<TConnectionPtr> connections = std::exchange(fConnections, {});
    for (const TConnectionPtr &connection : connections) {
        if (connection.get() == fAnswering) {
            connection->LastAnswer = true;
            fConnections.push_back(connection);
            continue;
        }
        connection->Closing = true;
        QObject::disconnect(connection->Socket, nullptr, nullptr, nullptr);
        connection->Socket->abort();
    }
}

// ---- Requests -----------------------------------------------------------------------------

// Requests run one at a time: a command whose device wait serves the event loop leaves the
// other connections' requests waiting until it ends, so no request lands in the middle of
// another's exchange. A connection whose peer does not take its answers is not answered
// further until they go out.
void THTTPMonitor::serve(const TConnectionPtr &lConnection)
{
    if (Terminated())
        return;
    if (fServing) {
        fWaiting.push_back(lConnection);
        return;
    }
    if (fHooks.DeviceWaiting && fHooks.DeviceWaiting()) {
        serveLater(lConnection, kDeviceWaitRetryMs);
        return;
    }
    fServing = true;
    while (lConnection->Open() && !lConnection->BackedUp() && takeIn(*lConnection)) {
        const std::optional<TZulHttpRequest> request = lConnection->Reader.Next();
        if (request) {
            fAnswering = lConnection.get();
            handle(*lConnection, *request);
            fAnswering = nullptr;
            continue;
        }
        if (lConnection->Reader.Refusal())
            refuse(*lConnection, *lConnection->Reader.Refusal());
        else if (lConnection->Reader.TakeContinue())
            lConnection->Socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        break;
    }
    fServing = false;
    lConnection->Socket->flush();
    for (const std::weak_ptr<TConnection> &waiting : std::exchange(fWaiting, {})) {
        if (const TConnectionPtr c = waiting.lock())
            serveLater(c, 0);
    }
}

void THTTPMonitor::serveLater(const TConnectionPtr &lConnection, int lDelayMs)
{
    const std::weak_ptr<TConnection> weak = lConnection;
    QTimer::singleShot(lDelayMs, lConnection->Socket, [this, weak] {
        if (const TConnectionPtr c = weak.lock())
            serve(c);
    });
}

// Moves what the socket holds into the reader; false once the connection was cut off.
bool THTTPMonitor::takeIn(TConnection &lConnection)
{
    if (lConnection.CutOff) {
        lConnection.Socket->readAll();
        return false;
    }
    if (lConnection.Socket->bytesAvailable() > 0)
        lConnection.Reader.Append(lConnection.Socket->read(kReadChunk));
    return true;
}

// The deadline stops while the request is answered (a report may take minutes) and runs
// afresh for the next request from the answer on.
void THTTPMonitor::handle(TConnection &lConnection, const TZulHttpRequest &lRequest)
{
    lConnection.Deadline.stop();
    const std::optional<TZulHttpParams> query = ZulHttpDecodeForm(lRequest.Query);
    const bool formBody =
        lRequest.Method != "GET" &&
        lRequest.Header("content-type").toLower().startsWith("application/x-www-form-urlencoded");
    const std::optional<TZulHttpParams> body = formBody ? ZulHttpDecodeForm(lRequest.Body) : TZulHttpParams();
    if (!query || !body) {
        refuse(lConnection, {400, "Bad Request", QStringLiteral("Bad percent-encoding or text that is not UTF-8")});
        return;
    }
    TZulHttpCall call{lRequest, *query + *body, *query, lConnection.LocalPort, localOrigin(lConnection, lRequest)};
    const QString cmd = ZulHttpParam(call.Params, QStringLiteral("cmd"));
    log(QStringLiteral("HTTP:> ") + QString::fromLatin1(lRequest.Method) + QLatin1Char(' ') +
        QString::fromLatin1(lRequest.Path) + (cmd.isEmpty() ? QString() : QStringLiteral(" cmd=") + cmd));
    const TZulHttpAnswer answer = fCommands->Answer(call);
    if (answer.Status != 200)
        log(QStringLiteral("HTTP:< %1 ").arg(answer.Status) + QString::fromLatin1(answer.Reason));
    send(lConnection, answer, lRequest.KeepAlive, lRequest.Method == "HEAD");
    lConnection.Deadline.start(fRequestTimeoutMs);
}

// The refusal is answered with its status and the connection is then read and its bytes
// dropped until the peer closes it, or for kCutOffGraceMs (no longer than a request may
// take), so the answer is not lost to a reset.
void THTTPMonitor::refuse(TConnection &lConnection, const TZulHttpRefusal &lRefusal)
{
    log(QStringLiteral("HTTP: Refused (%1): ").arg(lRefusal.Status) + lRefusal.Text);
    TZulHttpAnswer answer;
    answer.Status = lRefusal.Status;
    answer.Reason = lRefusal.Reason;
    answer.Lines.append(ZulJsonObject({{QLatin1StringView("error"), lRefusal.Text}}));
    lConnection.CutOff = true;
    lConnection.Deadline.stop();
    send(lConnection, answer, false);
    lConnection.Socket->readAll();
    QTcpSocket *socket = lConnection.Socket;
    QTimer::singleShot(std::min(kCutOffGraceMs, fRequestTimeoutMs), socket, [socket] { socket->abort(); });
}

// The answer with its length; the connection closes after it unless it is kept alive.
void THTTPMonitor::send(TConnection &lConnection, const TZulHttpAnswer &lAnswer, bool lKeepAlive, bool lHead)
{
    QByteArray body;
    for (const QString &line : lAnswer.Lines)
        body += line.toUtf8() + "\r\n";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(lAnswer.Status) + ' ' + lAnswer.Reason + "\r\n";
    head += "Content-Type: " + lAnswer.ContentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Access-Control-Allow-Origin: *\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    const bool keepAlive = lKeepAlive && !lConnection.LastAnswer;
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    lConnection.Socket->write(lHead ? head : head + body);
    if (!keepAlive && !lConnection.CutOff) {
        lConnection.Closing = true;
        lConnection.Socket->disconnectFromHost();
    }
}

// A request not whole in time is refused with 408; an idle connection, or one whose TLS
// handshake never ended, is closed.
void THTTPMonitor::timedOut(TConnection &lConnection)
{
    if (!lConnection.Open() || lConnection.CutOff)
        return;
    if (lConnection.Reader.Buffered() > 0) {
        refuse(lConnection, {408, "Request Timeout", QStringLiteral("Request not finished within %1 ms").arg(fRequestTimeoutMs)});
        return;
    }
    lConnection.Closing = true;
    lConnection.Socket->abort();
}

// The built-in password is taken only from a peer on this machine that names this machine as
// the host it asked (a page of another site that the browser resolves to this machine names
// that site) and, when it is a browser's request, comes from a page of this server: a browser
// names that page in Origin, or for a plain GET (an image, a script, a link) in Referer, and
// says in Sec-Fetch-Site whether the request crosses sites.
bool THTTPMonitor::localOrigin(const TConnection &lConnection, const TZulHttpRequest &lRequest) const
{
    if (!fLocalPeer(lConnection.Peer))
        return false;
    const QByteArray host = lRequest.Header("host");
    if (!host.isEmpty() && !ownHost(hostOfField(host), lConnection.Local))
        return false;
    const QByteArray site = lRequest.Header("sec-fetch-site").trimmed().toLower();
    if (!site.isEmpty() && site != "same-origin" && site != "none")
        return false;
    for (const char *field : {"origin", "referer"}) {
        const QByteArray page = lRequest.Header(field);
        if (!page.isEmpty() && !ownPage(lConnection, QUrl(QString::fromLatin1(page))))
            return false;
    }
    return true;
}

// Whether a page's address is of this server: its scheme, this machine and the port the
// connection came to.
bool THTTPMonitor::ownPage(const TConnection &lConnection, const QUrl &lPage) const
{
    const QString scheme = lConnection.Tls ? QStringLiteral("https") : QStringLiteral("http");
    return lPage.scheme() == scheme && lPage.port(lConnection.Tls ? 443 : 80) == lConnection.LocalPort &&
           ownHost(lPage.host(), lConnection.Local);
}

void THTTPMonitor::log(const QString &lText) const
{
    if (APP && fHooks.Log)
        fHooks.Log(lText);
}
