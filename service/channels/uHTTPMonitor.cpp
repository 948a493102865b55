#include "service/channels/uHTTPMonitor.h"

#include "framework/ZulApp.h"
#include "service/commands/uZulCommandSession.h"
#include "service/channels/uZulHttpCommands.h"
#include "service/channels/uZulHttpRequestReader.h"
#include "service/channels/uZulJsonText.h"
#include "service/channels/uZulServerPort.h"
#include "service/uZulPrinterConfig.h"
#include "service/queue/uZulPrinterTables.h"
#include "core/ZulServerBounds.h"

#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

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

// Whether lHost (a Host field's or an origin's host) names this machine's loopback or the
// address the connection came to.
bool ownHost(const QString &lHost, const QHostAddress &lLocal)
{
    if (lHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(lHost);
    return !address.isNull() && (address.isLoopback() || ZulPlainAddress(address) == lLocal);
}

// The host of a Host field: "[::1]:8001" is "::1", "name:8001" is "name"; empty when the
// field is no host with an optional port. Read by hand: every request asks.
QString hostOfField(const QByteArray &lField)
{
    const QByteArray field = lField.trimmed();
    const bool bracketed = field.startsWith('[');
    const qsizetype hostEnd = bracketed ? field.indexOf(']') + 1 : field.indexOf(':') < 0 ? field.size() : field.indexOf(':');
    const QByteArray port = field.mid(hostEnd);
    const bool portOk = port.isEmpty() || (port.size() > 1 && port.startsWith(':') &&
                                           std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; }));
    if (hostEnd <= (bracketed ? 2 : 0) || !portOk)
        return QString();
    return QString::fromLatin1(bracketed ? field.mid(1, hostEnd - 2) : field.left(hostEnd));
}

// The parameters of a request's query and of its form-encoded body (none for any other body);
// none when either is not percent-encoded UTF-8.
struct TForm
{
    TZulHttpParams Query;
    TZulHttpParams Body;
};

std::optional<TForm> formOf(const TZulHttpRequest &lRequest)
{
    std::optional<TZulHttpParams> query = ZulHttpDecodeForm(lRequest.Query);
    const bool formBody =
        lRequest.Method != "GET" &&
        lRequest.Header("content-type").toLower().startsWith("application/x-www-form-urlencoded");
    std::optional<TZulHttpParams> body = formBody ? ZulHttpDecodeForm(lRequest.Body) : TZulHttpParams();
    if (!query || !body)
        return std::nullopt;
    return TForm{std::move(*query), std::move(*body)};
}

} // namespace

// One client: the bytes read from it and whether it speaks TLS.
struct THTTPMonitor::TConnection : TZulServerConnection
{
    TConnection(QTcpSocket *lSocket, bool lTls)
        : TZulServerConnection(lSocket), Tls(lTls),
          Reader({THTTPMonitor::kMaxRequestLine, THTTPMonitor::kMaxHeaders, THTTPMonitor::kMaxBody}),
          LocalPort(lSocket->localPort())
    {
    }

    bool Tls;
    TZulHttpRequestReader Reader;
    uint16_t LocalPort;
    // A request read during a device's wait that must wait for the wait to end.
    std::optional<TZulHttpRequest> Held;

protected:
    qsizetype Buffered() const override { return Reader.Buffered() + (Held ? 1 : 0); }
};

THTTPMonitor::THTTPMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, TZulCommandLineRunner lRunner,
                           const QString &lImportFolder, bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("HTTPMonitor"), lCreateSuspended), fSink(lSink), fHooks(std::move(lHooks)),
      fTls(tlsOf(CertificateFile())),
      fListenRetryMs(TZulServerPort::kRetryMs), fMaxConnections(TZulConnectionIntake::kMaxConnections),
      fConnections(
          {
              [this](TZulServerConnection &c) { return answerNext(static_cast<TConnection &>(c)); },
              [this](TZulServerConnection &c) { late(static_cast<TConnection &>(c)); },
              {},
              [this](const QString &lError) { log(QStringLiteral("HTTPServer: Error: ") + lError); },
              fHooks.DeviceWaiting,
              [this] { return Terminated(); },
              [this](TZulServerConnection &, qint64 lBytes) {
                  log(QStringLiteral("HTTPServer: Connection ended with %1 bytes of requests unanswered").arg(lBytes));
              },
              [this](TZulServerConnection &c) { return answersDuringDeviceWait(static_cast<TConnection &>(c)); },
              {},
          },
          kRequestTimeoutMs)
{
    TZulHttpCommands::TSetup setup;
    setup.ImportFolder = lImportFolder;
    setup.StatusPageFile = (APP ? APP->PATH.APP : QString()) + QStringLiteral("server.html");
    setup.OwnerIsApplication = [this] { return Owner() != nullptr && APP && Owner() == APP->MainApp(); };
    setup.PlainPort = [this] { return fPort; };
    fCommands = std::make_unique<TZulHttpCommands>(fSink, fHooks, std::move(lRunner), std::move(setup));
}

THTTPMonitor::~THTTPMonitor()
{
    fConnections.CloseAll();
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
    // Switching on is logged for each port as it is opened.
    const TZulSwitchLines lines{QString(), ZulSwitchLines(QStringLiteral("HTTPServer")).Off};
    if (!ZulSwitchChannel(*this, lEnabled, lines, [this](const QString &lLine) { log(lLine); }))
        return;
    fCommands->CancelOpenDocument(QStringLiteral("the server stopped"));
    fConnections.CloseAll();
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
    auto listener = std::make_unique<QTcpServer>();
    const auto logLine = [this](const QString &lLine) { log(lLine); };
    auto port = std::make_unique<TZulServerPort>(
        *listener, QStringLiteral("HTTPServer"), TZulServerPort::TLogs{logLine, logLine},
        [this, lPort](qintptr lDescriptor) { return accept(lDescriptor, lPort); });
    port->setRetryInterval(fListenRetryMs);
    port->setMaxConnections(fMaxConnections);
    port->Start(lPort);
    fListeners.push_back(std::move(listener));
    fPorts.push_back(std::move(port));
}

// ---- Connections ------------------------------------------------------------------------

// A connection speaks TLS exactly when the server has a TLS layer and it came to SSLPort; only
// then is its socket a TLS socket (a plain one takes no detour through a layer it does not
// use). The bound on connections is the whole server's, kept by its first port.
bool THTTPMonitor::accept(qintptr lDescriptor, uint16_t lPort)
{
    QSslSocket *tls = fTls && lPort == fSSLPort ? new QSslSocket : nullptr;
    QTcpSocket *socket = tls ? tls : new QTcpSocket;
    if (!socket->setSocketDescriptor(lDescriptor)) {
        delete socket;
        return false;
    }
    if (Terminated() || !fPorts.front()->Admits(fConnections.Count())) {
        socket->abort();
        socket->deleteLater();
        return true;
    }
    fConnections.Add(std::make_shared<TConnection>(socket, tls != nullptr));
    if (tls) {
        tls->setSslConfiguration(*fTls);
        tls->startServerEncryption();
    }
    return true;
}

// ---- Requests -----------------------------------------------------------------------------

bool THTTPMonitor::answerNext(TConnection &lConnection)
{
    const std::optional<TZulHttpRequest> request =
        lConnection.Held ? std::exchange(lConnection.Held, std::nullopt) : nextRequest(lConnection);
    if (request)
        handle(lConnection, *request);
    return request.has_value();
}

// Moves what the socket holds into the reader until a whole request came; a request the
// reader refuses is answered with its status and cuts the connection off.
std::optional<TZulHttpRequest> THTTPMonitor::nextRequest(TConnection &lConnection)
{
    while (!lConnection.CutOff) {
        if (std::optional<TZulHttpRequest> request = lConnection.Reader.Next())
            return request;
        if (lConnection.Reader.Refusal()) {
            refuse(lConnection, *lConnection.Reader.Refusal());
            return std::nullopt;
        }
        if (lConnection.Reader.TakeContinue())
            lConnection.Socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (lConnection.Socket->bytesAvailable() == 0)
            return std::nullopt;
        lConnection.Reader.Append(lConnection.Socket->read(ZulServerBounds::kReadChunk));
    }
    lConnection.Socket->readAll();
    return std::nullopt;
}

// Inside a device's wait only what needs no device goes: the status page, the greeting and the
// clock, and a request refused for its encoding. The request read to find that out is held
// for answerNext.
bool THTTPMonitor::answersDuringDeviceWait(TConnection &lConnection)
{
    if (!lConnection.Held)
        lConnection.Held = nextRequest(lConnection);
    if (!lConnection.Held)
        return false;
    const std::optional<TForm> form = formOf(*lConnection.Held);
    return !form || TZulHttpCommands::NeedsNoDevice(ZulHttpParam(form->Query + form->Body, QStringLiteral("cmd")));
}

void THTTPMonitor::handle(TConnection &lConnection, const TZulHttpRequest &lRequest)
{
    const std::optional<TForm> form = formOf(lRequest);
    if (!form) {
        refuse(lConnection, {400, "Bad Request", QStringLiteral("Bad percent-encoding or text that is not UTF-8")});
        return;
    }
    TZulHttpCall call{lRequest, form->Query + form->Body, form->Query, lConnection.LocalPort,
                      localOrigin(lConnection, lRequest)};
    const QString cmd = ZulHttpParam(call.Params, QStringLiteral("cmd"));
    log(QStringLiteral("HTTP:> ") + QString::fromLatin1(lRequest.Method) + QLatin1Char(' ') +
        QString::fromLatin1(lRequest.Path) + (cmd.isEmpty() ? QString() : QStringLiteral(" cmd=") + cmd));
    const TZulHttpAnswer answer = fCommands->Answer(call);
    if (answer.Status != 200)
        log(QStringLiteral("HTTP:< %1 ").arg(answer.Status) + QString::fromLatin1(answer.Reason));
    send(lConnection, answer, lRequest.KeepAlive, lRequest.Method == "HEAD");
}

// The refusal is answered with its status and the connection is then cut off, so the answer
// is not lost to a reset.
void THTTPMonitor::refuse(TConnection &lConnection, const TZulHttpRefusal &lRefusal)
{
    log(QStringLiteral("HTTP: Refused (%1): ").arg(lRefusal.Status) + lRefusal.Text);
    TZulHttpAnswer answer;
    answer.Status = lRefusal.Status;
    answer.Reason = lRefusal.Reason;
    answer.Lines.append(ZulJsonObject({{QLatin1StringView("error"), lRefusal.Text}}));
    fConnections.CutOff(lConnection);
    send(lConnection, answer, false);
}

// The answer with its length; the connection closes after it unless it is kept alive.
void THTTPMonitor::send(TConnection &lConnection, const TZulHttpAnswer &lAnswer, bool lKeepAlive, bool lHead)
{
    const QByteArray body = lAnswer.Lines.isEmpty()
                                ? QByteArray()
                                : (lAnswer.Lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
    const bool keepAlive = lKeepAlive && !lConnection.LastAnswer;
    QByteArray message;
    message.reserve(256 + (lHead ? 0 : body.size()));
    message.append("HTTP/1.1 ").append(QByteArray::number(lAnswer.Status)).append(' ').append(lAnswer.Reason);
    message.append("\r\nContent-Type: ").append(lAnswer.ContentType);
    message.append("\r\nContent-Length: ").append(QByteArray::number(body.size()));
    message.append("\r\nAccess-Control-Allow-Origin: *\r\nX-Content-Type-Options: nosniff\r\n");
    message.append(keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n");
    if (!lHead)
        message.append(body);
    lConnection.Socket->write(message);
    if (!keepAlive && !lConnection.CutOff)
        lConnection.Close();
}

// A request not whole in time is refused with 408; an idle connection, or one whose TLS
// handshake never ended, is closed.
void THTTPMonitor::late(TConnection &lConnection)
{
    if (lConnection.CutOff)
        return;
    if (lConnection.Reader.Buffered() > 0) {
        refuse(lConnection, {408, "Request Timeout",
                             QStringLiteral("Request not finished within %1 ms").arg(fConnections.RequestTimeout())});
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
    if (!fConnections.LocalPeer(lConnection))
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
