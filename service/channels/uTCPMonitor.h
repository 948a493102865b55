// TTCPMonitor, the TCP command server: sales programs and other instances of the service
// connect, send command lines or raw frames for the fiscal printer, and get the answers on
// the same connection. The server lives on the main thread's event loop, where the command
// interpreter runs; its worker thread does no work.
#pragma once

#include "framework/ZulThread.h"
#include "service/channels/uZulChannel.h"
#include "service/channels/uZulServerConnections.h"
#include "service/channels/uZulServerPort.h"
#include "service/queue/uZulJobSink.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
struct TZulCommandLine;
struct TZulTcpRequest;

class TTCPMonitor : public TZulThread, public IZulChannel
{
public:
    // The most bytes one request may take: a job handed in as a line is as large as a job
    // file may be. A connection whose request grows past it is answered and cut off.
    static constexpr qsizetype kMaxRequestBytes = ZulMaxJobBytes;

    // The worker "TCPMonitor", disabled, port 7361. Lines other than the server's own go to
    // lRunner, the command interpreter's. Of the hooks it uses Permits and Printer (a raw
    // frame is refused without them), DeviceWaiting and Log. Made on the main thread.
    TTCPMonitor(TObject *lOwner, TZulChannelHooks lHooks, TZulCommandLineRunner lRunner, bool lCreateSuspended = false);
    // Closes every connection and the listening socket. Main thread.
    ~TTCPMonitor() override;

    // The listening port; a change takes effect at the next enabling.
    uint16_t Port() const { return fPort; }
    void setPort(uint16_t lPort) { fPort = lPort; }
    // The port the server listens on (the one the system chose for port 0); 0 when off.
    uint16_t ListeningPort() const;
    // Nothing when the value does not change. On: logs " *** TCPServer: Enabled (Port: n)"
    // and listens on every local address; a port that cannot be had is logged as
    // " *** TCPServer: Error: " and the reason, and tried again every few seconds while the
    // channel stays on. Off: logs " *** TCPServer: Disabled" when the worker runs, closes
    // every connection and stops listening. Main thread.
    void setEnabled(bool lEnabled);

    // The open connections and their peers' addresses, in the order they connected.
    int32_t ClientCount() const;
    QStringList ClientList() const;
    // The open connections that sent the right password with PASSWORD (Channel) or
    // PASSWORDZUL (Service), each named by its peer's address and port ("127.0.0.1:50312"),
    // in the order they connected. Main thread.
    QStringList AuthorizedList(TZulPassword lBy) const;
    // Writes one answer to the open connection of that name (as AuthorizedList names it):
    // framing 255 sends S's bytes unchanged, 0 a marked line, any other a plain line. False
    // when no such connection is open. Main thread.
    [[nodiscard]] bool ServerSendTXT(const QString &H, const QString &S, uint8_t AProtocol);

    // How long a request may take to come whole, and a connection may stay open without one,
    // in milliseconds, unless the connections are given another time; a connection whose
    // request is not whole by then is answered and closed, an idle one closed, so a client that
    // trickles or says nothing holds no connection for ever.
    static constexpr int kRequestTimeoutMs = ZulConnectionTimeoutMs;
    // The connections: their time and the test of a peer on this machine are set there.
    TZulServerConnections &Connections() { return fConnections; }
    // How often a port that could not be had is tried again, and the most connections held
    // (the newest past it refused); TZulServerPort's unless set.
    void setListenRetry(int lMs) { fPortKeeper.setRetryInterval(lMs); }
    void setMaxConnections(int lCount) { fPortKeeper.setMaxConnections(lCount); }

    // The clock that DATE, TIME and DATETIME answer; the wall clock unless set.
    void setClock(std::function<QDateTime()> lClock) { fClock = std::move(lClock); }

    // ---- The channel (IZulChannel) ----------------------------------------------------
    TZulThread &Worker() override { return *this; }
    // Port from TCPServerPort.
    void Configure(const TCONFIG &lConfig) override;
    void Switch(bool lOn) override { setEnabled(lOn); }

private:
    struct TConnection;

    [[nodiscard]] bool accept(qintptr lDescriptor);
    [[nodiscard]] bool answerNext(TConnection &lConnection);
    [[nodiscard]] std::optional<TZulTcpRequest> nextRequest(TConnection &lConnection);
    [[nodiscard]] bool answersDuringDeviceWait(TConnection &lConnection);
    [[nodiscard]] static bool answeredHere(const QString &lCmd);
    [[nodiscard]] static bool answeredByServer(const TZulCommandLine &lLine);
    void refuseWaiting(TConnection &lConnection);
    void cutOff(TConnection &lConnection);
    void late(TConnection &lConnection);
    void handle(TConnection &lConnection, const TZulTcpRequest &lRequest);
    void runServerCmd(TConnection &lConnection, const QString &lCmd, uint8_t lFraming);
    [[nodiscard]] bool answerLocal(TConnection &lConnection, const QString &lName, uint8_t lFraming);
    void runCommand(TConnection &lConnection, const TZulCommandLine &lLine);
    // A connection that ends with its document open on the printer has it cancelled there.
    void cancelLeftDocument(const TZulServerConnections::TConnectionPtr &lConnection);
    void cancelOpenDocument(TConnection &lConnection, const QString &lReason);
    void rawFrame(TConnection &lConnection, const QByteArray &lFrame);
    void send(TConnection &lConnection, const QString &S, uint8_t lFraming);
    QString connectionLine(const TZulServerConnection &lConnection) const;
    static QString clientName(const TZulServerConnection &lConnection);
    void log(const QString &lText) const;
    void logTraffic(QChar lMark, const QString &lText);
    void mainLog(const QString &lText) const;

    TZulChannelHooks fHooks;
    TZulCommandLineRunner fRunner;
    uint16_t fPort = 7361;
    std::function<QDateTime()> fClock;
    // Kept from request to request unless a line made them longer than kKeptLine.
    static constexpr qsizetype kKeptLine = 1024;
    QString fTrafficLine;
    QByteArray fAnswerLine;
    std::unique_ptr<QTcpServer> fServer;
    TZulServerPort fPortKeeper;
    TZulServerConnections fConnections;  // ends before the server, whose children the sockets are
};
