#include "service/channels/uTCPMonitor.h"

#include "framework/ZulApp.h"
#include "core/ZulCodePages.h"
#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "service/commands/uZulCommandLine.h"
#include "service/commands/uZulCommandSession.h"
#include "service/commands/uZulServiceAnswers.h"
#include "service/uZulPrinterSettings.h"
#include "service/channels/uZulTcpRequestReader.h"
#include "service/queue/uZulPrinterTables.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace {

// The framing of a raw frame's reply: its bytes, nothing added.
constexpr uint8_t kRawReply = 255;
// What the socket holds for the server before it stops reading: with the request bound,
// the memory one connection can take.
constexpr qint64 kReadChunk = 64 * 1024;
// What a connection's answers not yet taken by its peer may hold of the memory: past it, the
// connection's next request waits until they have gone out.
constexpr qint64 kMaxUnsentBytes = 1 << 20;
// Requests one connection has handled before the others get their turn.
constexpr int kRequestsPerTurn = 32;
// How often a request held back by another exchange's device wait looks again.
constexpr int kDeviceWaitRetryMs = 20;
// How long a cut-off connection is still read (and the bytes dropped) so that its peer
// gets the answer rather than a reset.
constexpr int kCutOffGraceMs = 10000;

// A password line stays out of the log altogether.
bool carriesPassword(const QString &lText)
{
    const QString upper = lText.left(13).toUpper();
    return upper.startsWith(QLatin1String("CMD(#PASSWORD")) || upper.startsWith(QLatin1String("#PASSWORD"));
}

// An IPv4 peer of the dual-stack socket shows as its plain IPv4 address.
QHostAddress plainAddress(const QHostAddress &lAddress)
{
    bool isV4 = false;
    const quint32 v4 = lAddress.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : lAddress;
}

} // namespace

// One client: its socket, the requests read from it and the command session in which its
// lines run, so its authorisation and chosen printer end with it.
struct TTCPMonitor::TConnection
{
    TConnection(TTCPMonitor &lServer, QTcpSocket *lSocket, std::shared_ptr<TZulFiscalPrinter> lPrinter)
        : Socket(lSocket),
          Session(ZulJobSource::CommandLanguage, std::move(lPrinter),
                  [this, &lServer](const QStringList &lAnswers) {
                      for (const QString &answer : lAnswers)
                          lServer.send(*this, answer, TZulTcpRequest::Marked);
                  }),
          Reader(kMaxRequestBytes), Peer(plainAddress(lSocket->peerAddress())),
          Local(plainAddress(lSocket->localAddress()))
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
    bool BackedUp() const { return Socket->bytesToWrite() > kMaxUnsentBytes; }
    // Whether a request may be waiting in what came.
    bool Pending() const { return Socket->bytesAvailable() > 0 || Reader.Buffered() > 0; }

    QTcpSocket *Socket;
    TZulCommandSession Session;
    TZulTcpRequestReader Reader;
    QHostAddress Peer;
    QHostAddress Local;
    bool Closing = false;  // answered for the last time: QUIT, an error, a request too large
    bool CutOff = false;   // a request too large was refused: what comes is dropped
    bool LastAnswer = false; // the server was switched off while it answered: that answer ends it
    bool TurnQueued = false; // a turn waits in the event queue: another would only jump the line
    QTimer RequestTimer;   // the time the request in progress, or the next one, may take
};

TTCPMonitor::TTCPMonitor(TObject *lOwner, TZulChannelHooks lHooks, bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("TCPMonitor"), lCreateSuspended), fHooks(std::move(lHooks)),
      fClock([] { return QDateTime::currentDateTime(); }),
      fLocalPeer([](const QHostAddress &lAddress) { return lAddress.isLoopback(); }),
      fServer(std::make_unique<QTcpServer>()),
      fPortKeeper(*fServer, QStringLiteral("TCPServer"),
                  {[this](const QString &lLine) { log(lLine); }, [this](const QString &lLine) { mainLog(lLine); }})
{
    QObject::connect(fServer.get(), &QTcpServer::newConnection, fServer.get(), [this] { accept(); });
}

TTCPMonitor::~TTCPMonitor()
{
    closeAll();
    fPortKeeper.Stop();
}

uint16_t TTCPMonitor::ListeningPort() const
{
    return fServer->isListening() ? fServer->serverPort() : 0;
}

void TTCPMonitor::Configure(const TCONFIG &lConfig)
{
    setPort(lConfig.fTCPPort);
}

void TTCPMonitor::setEnabled(bool lEnabled)
{
    if (lEnabled == Enabled())
        return;
    if (lEnabled)
        mainLog(QStringLiteral(" *** TCPServer: Enabled (Port: %1)").arg(fPort));
    else if (isRunning())
        mainLog(QStringLiteral(" *** TCPServer: Disabled"));
    TZulThread::setEnabled(lEnabled);
    const bool wasListening = fServer->isListening();
    if (!lEnabled) {
        closeAll();
        fPortKeeper.Stop();
        if (wasListening)
            log(QStringLiteral("TCPServer: Status: Stopped"));
        return;
    }
    fPortKeeper.Start(fPort);
}

int32_t TTCPMonitor::ClientCount() const
{
    return fServer->isListening() ? int32_t(fConnections.size()) : 0;
}

QStringList TTCPMonitor::ClientList() const
{
    QStringList list;
    if (!fServer->isListening())
        return list;
    for (const TConnectionPtr &connection : fConnections)
        list.append(connection->Peer.toString());
    return list;
}

QStringList TTCPMonitor::AuthorizedList(TZulPassword lBy) const
{
    QStringList list;
    for (const TConnectionPtr &connection : fConnections) {
        if (connection->Open() && connection->Session.AuthorizedBy(lBy))
            list.append(clientName(*connection));
    }
    return list;
}

bool TTCPMonitor::ServerSendTXT(const QString &H, const QString &S, uint8_t AProtocol)
{
    for (const TConnectionPtr &connection : fConnections) {
        if (connection->Open() && clientName(*connection) == H) {
            send(*connection, S, AProtocol);
            return true;
        }
    }
    return false;
}

QString TTCPMonitor::clientName(const TConnection &lConnection)
{
    return lConnection.Peer.toString() + QLatin1Char(':') + QString::number(lConnection.Socket->peerPort());
}

// ---- Connections ------------------------------------------------------------------------

void TTCPMonitor::accept()
{
    while (QTcpSocket *socket = fServer->nextPendingConnection()) {
        if (Terminated() || !fPortKeeper.Admits(fConnections.size())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kReadChunk);
        const std::shared_ptr<TZulFiscalPrinter> printer = fHooks.Printer ? fHooks.Printer(false) : nullptr;
        const auto connection = std::make_shared<TConnection>(*this, socket, printer);
        connection->RequestTimer.setSingleShot(true);
        connection->Session.setVerifyPermission(true);
        connection->Session.setLocalPeer(fLocalPeer(connection->Peer));
        fConnections.push_back(connection);
        const std::weak_ptr<TConnection> weak = connection;
        QObject::connect(socket, &QIODevice::readyRead, fServer.get(), [this, weak] {
            if (const TConnectionPtr c = weak.lock())
                serve(c);
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, fServer.get(), [this, weak] {
            if (const TConnectionPtr c = weak.lock())
                drop(c);
        });
        // Requests held back while the answers piled up go on as the answers go out.
        QObject::connect(socket, &QIODevice::bytesWritten, fServer.get(), [this, weak] {
            if (const TConnectionPtr c = weak.lock(); c && c->Pending() && !c->BackedUp())
                serveLater(c);
        });
        QObject::connect(&connection->RequestTimer, &QTimer::timeout, fServer.get(), [this, weak] {
            if (const TConnectionPtr c = weak.lock())
                timedOut(*c);
        });
        log(QStringLiteral("TCPServer: Połączono...") + connectionLine(*connection));
        connection->RequestTimer.start(fRequestTimeoutMs);
        if (socket->bytesAvailable() > 0)
            serveLater(connection);
    }
}

// The peer's and the socket's own address, the date and the time.
QString TTCPMonitor::connectionLine(const TConnection &lConnection) const
{
    const QDateTime now = fClock();
    return lConnection.Peer.toString() + QStringLiteral("  // ") + lConnection.Local.toString() +
           QStringLiteral("  @ ") + now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("->") +
           now.toString(QStringLiteral("HH:mm:ss"));
}

// The connection's session, and with it its authorisation, ends here; requests it left
// unread are not run, as their answers could not be delivered.
void TTCPMonitor::drop(const TConnectionPtr &lConnection)
{
    const auto at = std::find(fConnections.begin(), fConnections.end(), lConnection);
    if (at == fConnections.end())
        return;
    fConnections.erase(at);
    log(QStringLiteral("TCPServer: Rozłączono... ") + connectionLine(*lConnection));
}

// The connection whose request is being answered (a command that reloads the settings
// switches the server off and on) gets its answer, and closes after it.
void TTCPMonitor::closeAll()
{
    const std::vector<TConnectionPtr> connections = std::exchange(fConnections, {});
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

// ---- Reading requests ---------------------------------------------------------------------

// One turn of a connection: the requests it has sent, up to kRequestsPerTurn, and none while
// its peer leaves more than kMaxUnsentBytes of answers untaken. Requests run
// one at a time: a command whose device wait serves the event loop leaves another
// connection's requests waiting until it ends, so no line lands in the middle of another's
// exchange.
void TTCPMonitor::serve(const TConnectionPtr &lConnection)
{
    if (Terminated())
        return;
    if (fServing) {
        fWaiting.push_back(lConnection);
        return;
    }
    if (fHooks.DeviceWaiting && fHooks.DeviceWaiting()) {
        serveAfterDeviceWait(lConnection);
        return;
    }
    fServing = true;
    int handled = 0;
    try {
        while (handled < kRequestsPerTurn && lConnection->Open() && !lConnection->BackedUp()) {
            const std::optional<TZulTcpRequest> request = nextRequest(*lConnection);
            if (!request)
                break;
            fAnswering = lConnection.get();
            handle(*lConnection, *request);
            fAnswering = nullptr;
            ++handled;
            if (lConnection->LastAnswer) {
                lConnection->Closing = true;
                lConnection->Socket->disconnectFromHost();
            }
        }
    } catch (const std::exception &e) {
        fAnswering = nullptr;
        log(QStringLiteral("TCPServer: Error: ") + ZulErrorText(e));
        lConnection->Closing = true;
        lConnection->Socket->disconnectFromHost();
    }
    fServing = false;
    watchRequest(*lConnection, handled > 0);
    // The answers go to the system at once: a peer that closed its sending side gets them
    // before its end of the connection is seen.
    lConnection->Socket->flush();
    if (handled == kRequestsPerTurn)
        serveLater(lConnection);
    for (const std::weak_ptr<TConnection> &waiting : std::exchange(fWaiting, {})) {
        if (const TConnectionPtr c = waiting.lock())
            serveLater(c);
    }
}

// The document pool or another part of the service is in the middle of a device's exchange
// and serves events while it waits: the request waits for the exchange to end.
void TTCPMonitor::serveAfterDeviceWait(const TConnectionPtr &lConnection)
{
    const std::weak_ptr<TConnection> weak = lConnection;
    QTimer::singleShot(kDeviceWaitRetryMs, fServer.get(), [this, weak] {
        if (const TConnectionPtr c = weak.lock())
            serve(c);
    });
}

// One turn at a time waits in the event queue for a connection. The end of a full turn and
// the answers going out both ask for the next one: were each to queue a turn of its own, a
// client that pipelines its lines would get ever more turns per pass of the event loop, and
// every other client would wait for all of them.
void TTCPMonitor::serveLater(const TConnectionPtr &lConnection)
{
    if (lConnection->TurnQueued)
        return;
    lConnection->TurnQueued = true;
    const std::weak_ptr<TConnection> weak = lConnection;
    QMetaObject::invokeMethod(
        fServer.get(),
        [this, weak] {
            if (const TConnectionPtr c = weak.lock()) {
                c->TurnQueued = false;
                serve(c);
            }
        },
        Qt::QueuedConnection);
}

// The next request the connection sent; none while it is incomplete, or once the connection
// was cut off for a request over the bound. The socket is read only when the reader holds no
// whole request, and a chunk at a time, so what one connection sent waits in the system's
// buffers rather than in the server's memory.
std::optional<TZulTcpRequest> TTCPMonitor::nextRequest(TConnection &lConnection)
{
    while (!lConnection.CutOff) {
        if (std::optional<TZulTcpRequest> request = lConnection.Reader.Next())
            return request;
        if (lConnection.Reader.Overflow()) {
            cutOff(lConnection);
            break;
        }
        if (lConnection.Socket->bytesAvailable() == 0)
            return std::nullopt;
        lConnection.Reader.Append(lConnection.Socket->read(kReadChunk));
    }
    lConnection.Socket->readAll();
    return std::nullopt;
}

// The request is refused in words; then the connection is read and its bytes dropped until
// the peer closes it, or for kCutOffGraceMs, so the answer is not lost to a reset.
void TTCPMonitor::cutOff(TConnection &lConnection)
{
    log(QStringLiteral("TCPServer: Request too long (more than %1 bytes)").arg(kMaxRequestBytes));
    send(lConnection, QStringLiteral("+ERR#Zbyt długie polecenie (ponad %1 bajtów)!").arg(kMaxRequestBytes),
         TZulTcpRequest::Marked);
    lConnection.CutOff = true;
    lConnection.Reader = TZulTcpRequestReader(kMaxRequestBytes);
    lConnection.Socket->readAll();
    QTcpSocket *socket = lConnection.Socket;
    QTimer::singleShot(kCutOffGraceMs, socket, [socket] { socket->abort(); });
}

// The time a request may take, or the connection may stay idle, runs from the connection's
// start and afresh from each turn that finished requests.
void TTCPMonitor::watchRequest(TConnection &lConnection, bool lHandledAny)
{
    if (!lConnection.Open())
        lConnection.RequestTimer.stop();
    else if (lHandledAny || !lConnection.RequestTimer.isActive())
        lConnection.RequestTimer.start(fRequestTimeoutMs);
}

// A connection that sent nothing in time is closed; one whose request never came whole is
// answered in words first. A request being answered, or waiting for another exchange to end,
// is not late.
void TTCPMonitor::timedOut(TConnection &lConnection)
{
    if (!lConnection.Open())
        return;
    const bool busy = fServing || (fHooks.DeviceWaiting && fHooks.DeviceWaiting());
    if (&lConnection == fAnswering || (lConnection.Pending() && busy)) {
        lConnection.RequestTimer.start(fRequestTimeoutMs);
        return;
    }
    lConnection.Closing = true;
    if (!lConnection.Pending()) {
        log(QStringLiteral("TCPServer: Idle for %1 ms, closed... ").arg(fRequestTimeoutMs) + connectionLine(lConnection));
        lConnection.Socket->disconnectFromHost();
        return;
    }
    log(QStringLiteral("TCPServer: Request not finished within %1 ms").arg(fRequestTimeoutMs));
    send(lConnection, QStringLiteral("+ERR#Polecenie nie zostało dokończone w czasie!"), TZulTcpRequest::Marked);
    lConnection.Reader = TZulTcpRequestReader(kMaxRequestBytes);
    lConnection.Socket->disconnectFromHost();
}

void TTCPMonitor::handle(TConnection &lConnection, const TZulTcpRequest &lRequest)
{
    switch (lRequest.Kind) {
    case TZulTcpRequest::Line:
        runServerCmd(lConnection, lRequest.Text, lRequest.Framing);
        break;
    case TZulTcpRequest::RawFrame:
        rawFrame(lConnection, lRequest.Bytes);
        break;
    case TZulTcpRequest::Telnet:
        log(lRequest.Text);
        break;
    case TZulTcpRequest::Rejected: {
        const int byte = static_cast<uint8_t>(lRequest.Bytes.at(0));
        log(QStringLiteral("TCPServer: Incorrect CMD(%1)").arg(byte));
        send(lConnection, QStringLiteral("+FAIL:%1").arg(byte), TZulTcpRequest::Marked);
        break;
    }
    }
}

// ---- Command lines --------------------------------------------------------------------------

void TTCPMonitor::runServerCmd(TConnection &lConnection, const QString &lCmd, uint8_t lFraming)
{
    const TZulCommandLine line = TZulCommandLine::Parse(lCmd);
    if (!carriesPassword(line.Text))
        log(QLatin1Char('>') + line.Text);
    if (line.Text.isEmpty()) {
        log(QStringLiteral("Nierozpoznana instrukcja"));
        send(lConnection, QStringLiteral("+ERR#1#Nierozponana komenda"), lFraming);
        return;
    }
    // A comment or a line filtered for a protocol is the interpreter's.
    const bool plain = !line.Comment && line.ProtocolFilter.isEmpty();
    if (!plain || !answerLocal(lConnection, line.Name, lFraming))
        runCommand(lConnection, lCmd);
}

// The server's own commands, framed as the request was; false for any other name.
bool TTCPMonitor::answerLocal(TConnection &lConnection, const QString &lName, uint8_t lFraming)
{
    if (const QString answer = ZulServerAnswer(lName, fClock()); !answer.isEmpty()) {
        send(lConnection, answer, lFraming);
    } else if (lName == u"QUIT" || lName == u"EXIT" || lName == u"Q" || lName == u"BYE") {
        send(lConnection, QStringLiteral("+OK#BYE"), lFraming);
        lConnection.Closing = true;
        lConnection.Socket->disconnectFromHost();
    } else if (lName == u"CLIENTSCORE") {
        QString text = QStringLiteral("Clients:%1\r\n").arg(ClientCount());
        for (const QString &client : ClientList())
            text += client + QStringLiteral("\r\n");
        send(lConnection, QStringLiteral("+OK#") + text, TZulTcpRequest::Marked);
    } else {
        return false;
    }
    return true;
}

// The interpreter runs the line as it came in the connection's session; its answers go out
// through the session, every one marked.
void TTCPMonitor::runCommand(TConnection &lConnection, const QString &lCmd)
{
    if (!fHooks.RunCommand)
        return;
    QStringList answers;
    fHooks.RunCommand(lConnection.Session, answers, lCmd);
    lConnection.Session.Deliver(answers);
}

// A raw frame goes to the printer of the connection's session only for a connection the
// guarded commands would be run for; a refusal is answered as theirs is.
void TTCPMonitor::rawFrame(TConnection &lConnection, const QByteArray &lFrame)
{
    QStringList refusal;
    if (!fHooks.Permits || !fHooks.Permits(lConnection.Session, refusal)) {
        lConnection.Session.Deliver(refusal);
        return;
    }
    TZulCommandSession &session = lConnection.Session;
    if (!session.Printer() && fHooks.Printer)
        session.setPrinter(fHooks.Printer(true));
    if (!session.Printer())
        return;
    QString reply;
    if (session.Printer()->sendCMD(lFrame, false, reply) && !reply.isEmpty())
        send(lConnection, reply, kRawReply);
}

// ---- Answers and the log ----------------------------------------------------------------------

// A raw frame's reply goes out as the device's bytes. Any other answer is one line: CR and
// LF in it written "^13^" and "^10^", UTF-8, CR LF at the end, the byte 0x01 first when
// marked.
void TTCPMonitor::send(TConnection &lConnection, const QString &S, uint8_t lFraming)
{
    if (lConnection.Socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (lFraming == kRawReply) {
        lConnection.Socket->write(TZulCodePages::Encode(S, TZulCodePage::Windows1250));
        return;
    }
    QString text = S;
    text.replace(QLatin1Char('\r'), QStringLiteral("^13^")).replace(QLatin1Char('\n'), QStringLiteral("^10^"));
    QByteArray bytes;
    bytes.reserve(text.size() + 3);
    if (lFraming == TZulTcpRequest::Marked)
        bytes.append('\x01');
    bytes.append(text.toUtf8());
    bytes.append("\r\n", 2);
    lConnection.Socket->write(bytes);
    log(QLatin1Char('<') + text);
}

void TTCPMonitor::log(const QString &lText) const
{
    if (APP && fHooks.Log && !carriesPassword(lText))
        fHooks.Log(QStringLiteral("TCP:") + lText);
}

void TTCPMonitor::mainLog(const QString &lText) const
{
    if (APP && fHooks.Log)
        fHooks.Log(lText);
}
