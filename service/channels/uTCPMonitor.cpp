#include "service/channels/uTCPMonitor.h"

#include "framework/ZulApp.h"
#include "core/ZulCodePages.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "service/commands/uZulCommandInterpreter.h"
#include "service/commands/uZulCommandLine.h"
#include "service/commands/uZulCommandSession.h"
#include "service/commands/uZulServiceAnswers.h"
#include "service/uZulPrinterConfig.h"
#include "service/channels/uZulTcpRequestReader.h"
#include "service/queue/uZulPrinterTables.h"
#include "core/ZulServerBounds.h"

#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The framing of a raw frame's reply: its bytes, nothing added.
constexpr uint8_t kRawReply = 255;

// What the server answers to one of its own commands.
enum class TOwnAnswer
{
    Greeting,     // the program's name and version
    Clock,        // the clock's answer the command's name asks for
    Goodbye,      // "+OK#BYE", then the connection closes
    ClientList,   // the number of clients and a line for each
};

struct TOwnCommand
{
    QLatin1StringView Name;
    TOwnAnswer Answer;
};

// The commands the server answers itself, without the interpreter, even inside a device's wait.
constexpr TOwnCommand kOwnCommands[] = {
    {QLatin1StringView("HELLO"), TOwnAnswer::Greeting},
    {QLatin1StringView("DATE"), TOwnAnswer::Clock},
    {QLatin1StringView("TIME"), TOwnAnswer::Clock},
    {QLatin1StringView("DATETIME"), TOwnAnswer::Clock},
    {QLatin1StringView("QUIT"), TOwnAnswer::Goodbye},
    {QLatin1StringView("EXIT"), TOwnAnswer::Goodbye},
    {QLatin1StringView("Q"), TOwnAnswer::Goodbye},
    {QLatin1StringView("BYE"), TOwnAnswer::Goodbye},
    {QLatin1StringView("CLIENTSCORE"), TOwnAnswer::ClientList},
};

// The server's own command of the name (upper-case); null for any other name.
const TOwnCommand *ownCommand(const QString &lName)
{
    const auto found = std::find_if(std::begin(kOwnCommands), std::end(kOwnCommands),
                                    [&](const TOwnCommand &c) { return lName == c.Name; });
    return found != std::end(kOwnCommands) ? found : nullptr;
}

// A password line stays out of the log altogether. Only "#", "C" and "c" begin such a line
// once in capitals, so any other line (the most, and two a request) is passed at once.
bool carriesPassword(const QString &lText)
{
    if (lText.isEmpty() || (lText.front() != u'#' && lText.front() != u'C' && lText.front() != u'c'))
        return false;
    const QString upper = lText.left(13).toUpper();
    return upper.startsWith(QLatin1String("CMD(#PASSWORD")) || upper.startsWith(QLatin1String("#PASSWORD"));
}

// The answer line in UTF-8 into lLine: the byte 0x01 when marked, lText and CR LF. A text
// without surrogates is encoded straight into the line, whose buffer is kept from answer to
// answer; one with them goes the way of QString::toUtf8, which writes a lone surrogate as "?".
void AnswerLine(const QString &lText, bool lMarked, QByteArray &lLine)
{
    if (std::any_of(lText.cbegin(), lText.cend(), [](QChar c) { return c.isSurrogate(); })) {
        const QString line = (lMarked ? QStringLiteral("\x01") : QString()) + lText + QStringLiteral("\r\n");
        lLine = line.toUtf8();
        return;
    }
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    lLine.resize(qsizetype(lMarked) + utf8.requiredSpace(lText.size()) + 2);
    char *out = lLine.data();
    if (lMarked)
        *out++ = '\x01';
    out = utf8.appendToBuffer(out, lText);
    *out++ = '\r';
    *out++ = '\n';
    lLine.truncate(out - lLine.constData());
}

} // namespace

// One client: the requests read from it and the command session in which its lines run, so
// its authorisation and chosen printer end with it.
struct TTCPMonitor::TConnection : TZulServerConnection
{
    TConnection(TTCPMonitor &lServer, QTcpSocket *lSocket, std::shared_ptr<TZulFiscalPrinter> lPrinter)
        : TZulServerConnection(lSocket),
          Session(ZulJobSource::CommandLanguage, std::move(lPrinter),
                  [this, &lServer](const QStringList &lAnswers) {
                      for (const QString &answer : lAnswers)
                          lServer.send(*this, answer, TZulTcpRequest::Marked);
                  }),
          Reader(kMaxRequestBytes)
    {
    }

    TZulCommandSession Session;
    TZulTcpRequestReader Reader;
    // A request read during a device's wait that must wait for the wait to end.
    std::optional<TZulTcpRequest> Held;

protected:
    qsizetype Buffered() const override { return Reader.Buffered() + (Held ? 1 : 0); }
};

TTCPMonitor::TTCPMonitor(TObject *lOwner, TZulChannelHooks lHooks, TZulCommandLineRunner lRunner, bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("TCPMonitor"), lCreateSuspended), fHooks(std::move(lHooks)),
      fRunner(std::move(lRunner)), fClock([] { return QDateTime::currentDateTime(); }),
      fServer(std::make_unique<QTcpServer>()),
      fPortKeeper(*fServer, QStringLiteral("TCPServer"),
                  {[this](const QString &lLine) { log(lLine); }, [this](const QString &lLine) { mainLog(lLine); }},
                  [this](qintptr lDescriptor) { return accept(lDescriptor); }),
      fConnections(
          {
              [this](TZulServerConnection &c) { return answerNext(static_cast<TConnection &>(c)); },
              [this](TZulServerConnection &c) { late(static_cast<TConnection &>(c)); },
              [this](const TZulServerConnections::TConnectionPtr &c) {
                  log(QStringLiteral("TCPServer: Rozłączono... ") + connectionLine(*c));
                  cancelLeftDocument(c);
              },
              [this](const QString &lError) { log(QStringLiteral("TCPServer: Error: ") + lError); },
              fHooks.DeviceWaiting,
              [this] { return Terminated(); },
              [this](TZulServerConnection &, qint64 lBytes) {
                  log(QStringLiteral("TCPServer: Connection ended with %1 bytes of requests unanswered").arg(lBytes));
              },
              [this](TZulServerConnection &c) { return answersDuringDeviceWait(static_cast<TConnection &>(c)); },
              [this](TZulServerConnection &c) { refuseWaiting(static_cast<TConnection &>(c)); },
          },
          kRequestTimeoutMs)
{
}

TTCPMonitor::~TTCPMonitor()
{
    fConnections.CloseAll();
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
    const TZulSwitchLines lines = ZulSwitchLines(QStringLiteral("TCPServer"), QStringLiteral(" (Port: %1)").arg(fPort));
    if (!ZulSwitchChannel(*this, lEnabled, lines, [this](const QString &lLine) { mainLog(lLine); }))
        return;
    const bool wasListening = fServer->isListening();
    if (!lEnabled) {
        for (const TZulServerConnections::TConnectionPtr &connection : fConnections.List())
            cancelOpenDocument(static_cast<TConnection &>(*connection), QStringLiteral("the server stopped"));
        fConnections.CloseAll();
        fPortKeeper.Stop();
        if (wasListening)
            log(QStringLiteral("TCPServer: Status: Stopped"));
        return;
    }
    fPortKeeper.Start(fPort);
}

int32_t TTCPMonitor::ClientCount() const
{
    return fServer->isListening() ? int32_t(fConnections.Count()) : 0;
}

QStringList TTCPMonitor::ClientList() const
{
    QStringList list;
    if (!fServer->isListening())
        return list;
    for (const TZulServerConnections::TConnectionPtr &connection : fConnections.List())
        list.append(connection->Peer.toString());
    return list;
}

QStringList TTCPMonitor::AuthorizedList(TZulPassword lBy) const
{
    QStringList list;
    for (const TZulServerConnections::TConnectionPtr &connection : fConnections.List()) {
        if (connection->Open() && static_cast<const TConnection &>(*connection).Session.AuthorizedBy(lBy))
            list.append(clientName(*connection));
    }
    return list;
}

bool TTCPMonitor::ServerSendTXT(const QString &H, const QString &S, uint8_t AProtocol)
{
    for (const TZulServerConnections::TConnectionPtr &connection : fConnections.List()) {
        if (connection->Open() && clientName(*connection) == H) {
            send(static_cast<TConnection &>(*connection), S, AProtocol);
            return true;
        }
    }
    return false;
}

QString TTCPMonitor::clientName(const TZulServerConnection &lConnection)
{
    return lConnection.Peer.toString() + QLatin1Char(':') + QString::number(lConnection.Socket->peerPort());
}

// ---- Connections ------------------------------------------------------------------------

bool TTCPMonitor::accept(qintptr lDescriptor)
{
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(lDescriptor)) {
        delete socket;
        return false;
    }
    if (Terminated() || !fPortKeeper.Admits(fConnections.Count())) {
        socket->abort();
        socket->deleteLater();
        return true;
    }
    const std::shared_ptr<TZulFiscalPrinter> printer = fHooks.Printer ? fHooks.Printer(false) : nullptr;
    const auto connection = std::make_shared<TConnection>(*this, socket, printer);
    connection->Session.setVerifyPermission(true);
    connection->Session.setLocalPeer(fConnections.LocalPeer(*connection));
    log(QStringLiteral("TCPServer: Połączono...") + connectionLine(*connection));
    fConnections.Add(connection);
    return true;
}

// The peer's and the socket's own address, the date and the time.
QString TTCPMonitor::connectionLine(const TZulServerConnection &lConnection) const
{
    const QDateTime now = fClock();
    return lConnection.Peer.toString() + QStringLiteral("  // ") + lConnection.Local.toString() +
           QStringLiteral("  @ ") + now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("->") +
           now.toString(QStringLiteral("HH:mm:ss"));
}

// ---- Reading requests ---------------------------------------------------------------------

bool TTCPMonitor::answerNext(TConnection &lConnection)
{
    const std::optional<TZulTcpRequest> request =
        lConnection.Held ? std::exchange(lConnection.Held, std::nullopt) : nextRequest(lConnection);
    if (request)
        handle(lConnection, *request);
    return request.has_value();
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
        const qint64 available = lConnection.Socket->bytesAvailable();
        if (available == 0)
            return std::nullopt;
        // What is there, up to a chunk: a short line then costs no buffer of a chunk's size.
        lConnection.Reader.AppendFrom(*lConnection.Socket, std::min(available, ZulServerBounds::kReadChunk));
    }
    lConnection.Socket->readAll();
    return std::nullopt;
}

// Inside a device's wait only what touches no device goes: the server's greeting and clock, the
// goodbye, the client list, the interpreter's greetings, clocks and passwords, telnet and
// refused bytes. The request read to find that out is held for answerNext.
bool TTCPMonitor::answersDuringDeviceWait(TConnection &lConnection)
{
    if (!lConnection.Held)
        lConnection.Held = nextRequest(lConnection);
    if (!lConnection.Held)
        return false;
    switch (lConnection.Held->Kind) {
    case TZulTcpRequest::Line:
        return answeredHere(lConnection.Held->Text);
    case TZulTcpRequest::RawFrame:
        return false;
    case TZulTcpRequest::Telnet:
    case TZulTcpRequest::Rejected:
        break;
    }
    return true;
}

// Whether the line runs inside a device's wait: the server answers it without the interpreter
// (see answerLocal), or the interpreter runs it beside the command that waits.
bool TTCPMonitor::answeredHere(const QString &lCmd)
{
    const TZulCommandLine line = TZulCommandLine::Parse(lCmd);
    return answeredByServer(line) || TZulCommandInterpreter::NeedsNoTurn(line);
}

// Whether runServerCmd answers the line without the interpreter (see answerLocal).
bool TTCPMonitor::answeredByServer(const TZulCommandLine &lLine)
{
    if (lLine.Text.isEmpty())
        return true;
    if (lLine.Comment || !lLine.ProtocolFilter.isEmpty())
        return false;
    return ownCommand(lLine.Name) != nullptr;
}

// At the end no command runs: each whole request the connection sent is answered in order,
// the server's own as ever, any other refused as a line that waited for the running command.
void TTCPMonitor::refuseWaiting(TConnection &lConnection)
{
    while (const std::optional<TZulTcpRequest> request =
               lConnection.Held ? std::exchange(lConnection.Held, std::nullopt) : nextRequest(lConnection)) {
        const bool refused = request->Kind == TZulTcpRequest::RawFrame ||
                             (request->Kind == TZulTcpRequest::Line &&
                              !answeredByServer(TZulCommandLine::Parse(request->Text)));
        if (!refused) {
            handle(lConnection, *request);
            continue;
        }
        if (request->Kind == TZulTcpRequest::Line && !carriesPassword(request->Text))
            logTraffic(u'>', request->Text);
        send(lConnection, TZulCommandInterpreter::BusyAnswer(), TZulTcpRequest::Marked);
    }
}

// The request is refused in words; then the connection's bytes are dropped until the peer
// closes it, so the answer is not lost to a reset.
void TTCPMonitor::cutOff(TConnection &lConnection)
{
    log(QStringLiteral("TCPServer: Request too long (more than %1 bytes)").arg(kMaxRequestBytes));
    send(lConnection, QStringLiteral("+ERR#Zbyt długie polecenie (ponad %1 bajtów)!").arg(kMaxRequestBytes),
         TZulTcpRequest::Marked);
    lConnection.Reader = TZulTcpRequestReader(kMaxRequestBytes);
    fConnections.CutOff(lConnection);
}

// A connection that sent nothing in time is closed; one whose request never came whole is
// answered in words first.
void TTCPMonitor::late(TConnection &lConnection)
{
    const int timeoutMs = fConnections.RequestTimeout();
    if (!lConnection.Pending()) {
        log(QStringLiteral("TCPServer: Idle for %1 ms, closed... ").arg(timeoutMs) + connectionLine(lConnection));
        lConnection.Close();
        return;
    }
    log(QStringLiteral("TCPServer: Request not finished within %1 ms").arg(timeoutMs));
    send(lConnection, QStringLiteral("+ERR#Polecenie nie zostało dokończone w czasie!"), TZulTcpRequest::Marked);
    lConnection.Reader = TZulTcpRequestReader(kMaxRequestBytes);
    lConnection.Close();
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
        logTraffic(u'>', line.Text);
    if (line.Text.isEmpty()) {
        log(QStringLiteral("Nierozpoznana instrukcja"));
        send(lConnection, QStringLiteral("+ERR#1#Nierozponana komenda"), lFraming);
        return;
    }
    // A comment or a line filtered for a protocol is the interpreter's.
    const bool plain = !line.Comment && line.ProtocolFilter.isEmpty();
    if (!plain || !answerLocal(lConnection, line.Name, lFraming))
        runCommand(lConnection, line);
}

// The server's own commands, framed as the request was (the client list always marked); false
// for any other name.
bool TTCPMonitor::answerLocal(TConnection &lConnection, const QString &lName, uint8_t lFraming)
{
    const TOwnCommand *command = ownCommand(lName);
    if (!command)
        return false;
    switch (command->Answer) {
    case TOwnAnswer::Greeting:
        send(lConnection, ZulServerGreeting(), lFraming);
        break;
    case TOwnAnswer::Clock:
        send(lConnection, ZulClockAnswer(fClock(), *ZulClockTextOf(lName)), lFraming);
        break;
    case TOwnAnswer::Goodbye:
        send(lConnection, QStringLiteral("+OK#BYE"), lFraming);
        lConnection.Close();
        break;
    case TOwnAnswer::ClientList: {
        QString text = QStringLiteral("Clients:%1\r\n").arg(ClientCount());
        for (const QString &client : ClientList())
            text += client + QStringLiteral("\r\n");
        send(lConnection, QStringLiteral("+OK#") + text, TZulTcpRequest::Marked);
        break;
    }
    }
    return true;
}

// The interpreter runs the line as it came in the connection's session; its answers go out
// through the session, every one marked.
void TTCPMonitor::runCommand(TConnection &lConnection, const TZulCommandLine &lLine)
{
    if (!fRunner)
        return;
    QStringList answers;
    answers.reserve(1);  // most commands answer one line
    fRunner(lConnection.Session, answers, lLine);
    lConnection.Session.Deliver(answers);
}

// The client may be seen going away while the main thread serves events inside a device's
// exchange (its own command's among them): its document is cancelled once that has ended, so
// the cancel never drives the printer in the middle of another exchange.
void TTCPMonitor::cancelLeftDocument(const TZulServerConnections::TConnectionPtr &lConnection)
{
    if (fHooks.DeviceWaiting && fHooks.DeviceWaiting()) {
        QTimer::singleShot(TZulServerConnections::kDeviceWaitRetryMs, fServer.get(),
                           [this, lConnection] { cancelLeftDocument(lConnection); });
        return;
    }
    cancelOpenDocument(static_cast<TConnection &>(*lConnection), QStringLiteral("the client disconnected"));
}

void TTCPMonitor::cancelOpenDocument(TConnection &lConnection, const QString &lReason)
{
    const QStringList answers = ZulCancelOpenDocument(lConnection.Session, fRunner);
    if (!answers.isEmpty())
        mainLog(QStringLiteral("TCPServer: The document of %1 was left open (%2); cancelled on the printer: %3")
                    .arg(lConnection.Peer.toString(), lReason, answers.join(QLatin1Char(' '))));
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
    const bool breaksLine = std::any_of(S.cbegin(), S.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    const QString text = breaksLine ? QString(S)
                                          .replace(QLatin1Char('\r'), QStringLiteral("^13^"))
                                          .replace(QLatin1Char('\n'), QStringLiteral("^10^"))
                                    : S;
    AnswerLine(text, lFraming == TZulTcpRequest::Marked, fAnswerLine);
    lConnection.Socket->write(fAnswerLine);
    if (fAnswerLine.capacity() > kKeptLine)
        fAnswerLine.clear();
    logTraffic(u'<', text);
}

void TTCPMonitor::log(const QString &lText) const
{
    if (APP && fHooks.Log && !carriesPassword(lText))
        fHooks.Log(QStringLiteral("TCP:") + lText);
}

// A request (">") or an answer ("<") line, made in one piece in a buffer the server keeps, as
// there are two a request; a long line's buffer is let go. A line that begins with its mark
// never begins as a password line does.
void TTCPMonitor::logTraffic(QChar lMark, const QString &lText)
{
    if (!APP || !fHooks.Log)
        return;
    constexpr QStringView kPrefix = u"TCP:";
    fTrafficLine.resize(kPrefix.size() + 1 + lText.size());
    QChar *out = std::copy(kPrefix.begin(), kPrefix.end(), fTrafficLine.data());
    *out = lMark;
    std::copy(lText.begin(), lText.end(), out + 1);
    fHooks.Log(fTrafficLine);
    if (fTrafficLine.capacity() > kKeptLine)
        fTrafficLine.clear();
}

void TTCPMonitor::mainLog(const QString &lText) const
{
    if (APP && fHooks.Log)
        fHooks.Log(lText);
}
