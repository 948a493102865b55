// TZulFiscalEmulator, the emulator host: a worker that poses as a Posnet or Novitus XML
// fiscal printer on a TCP port (7371 unless set). It owns the server and exactly one protocol
// emulator, which every client connection shares; what clients print is written to the
// emulator log as a paper roll. The host's own thread does no work.
#pragma once

#include "emulators/ZulFiscalEmulatorBase.h"
#include "framework/ZulThread.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class TZulFiscalEmulatorServer;

// Where the host's lines go: the emulator log, the device log and the main log. Called on
// any thread; an empty hook drops the line. The emulator log takes its lines in pieces: a
// whole printout of the paper roll at a time, or one line of the host's own.
struct TZulEmulatorHooks
{
    std::function<void(const QStringList &)> LogEmulator;
    std::function<void(const QString &)> LowLog;
    std::function<void(const QString &)> MainLog;
};

class TZulFiscalEmulator : public TZulThread, public TZulEmulatorHost
{
public:
    static constexpr uint16_t kDefaultPort = 7371;

    // The worker "FiscalEmulator", switched off, port 7371, with a Posnet emulator in its
    // default state (no settings file yet). Main thread.
    TZulFiscalEmulator(TObject *lOwner, TZulEmulatorHooks lHooks);
    // Frees the emulator, which first writes its state to the settings file when one is set,
    // then closes every connection and the server. Main thread.
    ~TZulFiscalEmulator() override;

    // ---- Properties (main thread) -----------------------------------------------------------
    uint16_t Port() const { return fPort; }
    // Takes effect at the next switch-on.
    void setPort(uint16_t lPort) { fPort = lPort; }
    // The port listened on (the one the system chose for port 0); 0 when not listening.
    uint16_t ListeningPort() const;
    // The current emulator's protocol; empty without one.
    QString Protocol() const;
    // The name trimmed and in small letters: the emulator of that protocol stays when it is the
    // current one, its state untouched; otherwise the current one is freed (writing its state)
    // and "posnet" makes a Posnet emulator, which reads its state when a settings file is set.
    // Any other name leaves the host without an emulator: bytes that come are dropped.
    void setProtocol(const QString &lName);
    TZulFiscalEmulatorBase *Emulator() const { return fEmulator.get(); }
    // The settings file that holds the emulated printer's state. A change writes the current
    // emulator's state to the file it had and reads it from the new one, so the emulator the
    // host starts with takes up the state the last run left.
    const QString &ConfigFile() const { return fConfigFile; }
    void setConfigFile(const QString &lFile);
    // Nothing when the value does not change. On: writes " *** FiscalEmulator: Enabled (Port: n,
    // Protocol: p) BETA!" to the emulator log and listens on every local address, saying so in
    // the main log ("FiscalEmulator: Status: Listening on port n"); a port that cannot be had writes " *** FiscalEmulator: Error: " and the reason to the main log, and
    // the host stays on without listening. Off: writes " *** FiscalEmulator: Disabled",
    // disconnects every client in the order they came and stops listening. While on, a
    // connection that cannot be taken for want of descriptors writes " *** FiscalEmulator:
    // Error: " and the reason to the emulator log once, until one is taken again
    // ("FiscalEmulator: Status: Accepting connections again"); the host keeps listening.
    void setEnabled(bool lEnabled);

    // A command not whole this long after its first byte cuts its connection off, so a client
    // that trickles its bytes holds no connection for ever: 5 s unless set.
    void setUnfinishedLimit(std::chrono::milliseconds lLimit);
    // The most clients held at once: 1000, or a quarter of the open-file limit when that is
    // lower, unless set. The newest past it is refused, and the emulator log says so once
    // ("FiscalEmulator: Too many connections (n): new ones are refused").
    void setMaxConnections(int lCount);

    // ---- Clients ------------------------------------------------------------------------------
    // The open connections and their peers' addresses, in the order they came; 0 and none when
    // not listening.
    int32_t ClientCount() const;
    QStringList ClientList() const;
    // Writes the bytes, unchanged, to the connection H.
    void ServerSendTXT(const QByteArray &S, TZulEmulatorIO &H) const override;

    // ---- Logs and the clock (any thread) ---------------------------------------------------------
    // "EMU:" and S to the emulator log, or to the device log.
    void Logs(const QString &S) const;
    void LowLogs(const QString &S) const override;
    // The lines of a printout, each after "EMU:", to the emulator log in one piece.
    void LogRoll(const QStringList &lLines) const override;
    // The clock of the printouts, the answers and the connection lines; the wall clock unless set.
    QDateTime Now() const override { return fClock(); }
    void setClock(std::function<QDateTime()> lClock) { fClock = std::move(lClock); }

    // ---- Class functions -------------------------------------------------------------------
    // The protocol names, each followed by CR LF; joined by "|"; as a list.
    static QString getSupportedProtocols();
    static QString getProtocols();
    static QStringList getProtocolsArray();

private:
    bool serve(TZulEmulatorIO &lIO);
    void connectionLine(bool lConnected, const QString &lPeer, const QString &lLocal) const;
    std::unique_ptr<TZulFiscalEmulatorBase> makeEmulator(const QString &lKey);
    void replaceEmulator(std::unique_ptr<TZulFiscalEmulatorBase> lNext);

    TZulEmulatorHooks fHooks;
    uint16_t fPort = kDefaultPort;
    QString fConfigFile;
    std::function<QDateTime()> fClock;
    std::unique_ptr<TZulFiscalEmulatorServer> fServer;
    // Replaced only on the server thread (TZulFiscalEmulatorServer::Run), between commands.
    std::unique_ptr<TZulFiscalEmulatorBase> fEmulator;
};
