// THTTPMonitor, the HTTP command server: web pages, browser scripts and other programs send
// command lines, documents and questions about the job tables as HTTP or HTTPS requests and
// get JSON answers. The server lives on the main thread's event loop, where the command
// interpreter runs; its worker thread does no work. Requests are read within bounds (line,
// header fields, body, time), so a misbehaving client is answered and cut off without
// stalling the others or growing the memory.
#pragma once

#include "framework/ZulThread.h"
#include "service/channels/uZulChannel.h"
#include "service/channels/uZulServerConnections.h"
#include "service/queue/uZulJobSink.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QSslConfiguration;
class QTcpServer;
class QUrl;
class TZulServerPort;
class TZulHttpCommands;
struct TZulHttpAnswer;
struct TZulHttpRefusal;
struct TZulHttpRequest;

class THTTPMonitor : public TZulThread, public IZulChannel
{
public:
    // The bounds of one request: its line (a GET request carries its document in the query),
    // its header fields and its body.
    static constexpr qsizetype kMaxRequestLine = ZulMaxJobBytes;
    static constexpr qsizetype kMaxHeaders = 64 * 1024;
    static constexpr qsizetype kMaxBody = ZulMaxJobBytes;
    // How long a request may take to come whole, and a connection may stay open without
    // one, in milliseconds.
    static constexpr int kRequestTimeoutMs = ZulConnectionTimeoutMs;

    // The worker "HTTPMonitor", disabled, ports 8001 and 443. The TLS layer is made when a
    // certificate file exists (CertificateFile). Command lines go to lRunner, the command
    // interpreter's; posted documents go through lImportFolder to lSink. Of the hooks it uses
    // Printer, Database, Settings, DeviceWaiting and Log. Made on the main thread.
    THTTPMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, TZulCommandLineRunner lRunner,
                 const QString &lImportFolder, bool lCreateSuspended = false);
    ~THTTPMonitor() override;

    uint16_t Port() const { return fPort; }
    void setPort(uint16_t lPort) { fPort = lPort; }
    uint16_t SSLPort() const { return fSSLPort; }
    void setSSLPort(uint16_t lPort) { fSSLPort = lPort; }
    // The HTTP password: the settings record's, which requests are compared with.
    QString Password() const;
    void setPassword(const QString &lPassword);

    // The first of "cert.pem" in the program's home folder, the program folder and the data
    // folder that exists; empty for none. It holds the certificate, its private key and the
    // certificates of its chain.
    static QString CertificateFile();
    // Whether the server has a TLS layer.
    bool HasTls() const { return fTls != nullptr; }

    // Nothing when the value does not change. Off: logs " *** HTTPServer: Disabled" when the
    // worker runs, closes every connection and stops listening. On: listens on Port when it
    // is above 0 (" *** HTTPServer: Enabled (Port: n)") and, with a TLS layer, on SSLPort
    // when it is above 0 and differs from Port (" *** HTTPServerSSL: Enabled (Port: n)"); a
    // port that cannot be had is logged as " *** HTTPServer: Error: " and the reason, and tried
    // again every few seconds while the channel stays on. Main thread.
    void setEnabled(bool lEnabled);

    // The open connections.
    int32_t ClientCount() const { return int32_t(fConnections.Count()); }
    // The connections: the time a request may take to come whole and a connection may stay
    // without one (kRequestTimeoutMs unless set there; a refused connection is read for no
    // longer either), and the test of a peer on this machine.
    TZulServerConnections &Connections() { return fConnections; }
    // How often a port that could not be had is tried again, and the most connections held
    // (the newest past it refused); TZulServerPort's unless set.
    void setListenRetry(int lMs);
    void setMaxConnections(int lCount);

    // ---- The channel (IZulChannel) ----------------------------------------------------
    TZulThread &Worker() override { return *this; }
    // Port from HTTPServerPort, SSLPort from HTTPServerSSLPort.
    void Configure(const TCONFIG &lConfig) override;
    void Switch(bool lOn) override { setEnabled(lOn); }

private:
    struct TConnection;

    void listen(uint16_t lPort, const QString &lLogLine);
    [[nodiscard]] bool accept(qintptr lDescriptor, uint16_t lPort);
    [[nodiscard]] bool answerNext(TConnection &lConnection);
    [[nodiscard]] std::optional<TZulHttpRequest> nextRequest(TConnection &lConnection);
    [[nodiscard]] bool answersDuringDeviceWait(TConnection &lConnection);
    void handle(TConnection &lConnection, const TZulHttpRequest &lRequest);
    void refuse(TConnection &lConnection, const TZulHttpRefusal &lRefusal);
    void send(TConnection &lConnection, const TZulHttpAnswer &lAnswer, bool lKeepAlive, bool lHead = false);
    void late(TConnection &lConnection);
    [[nodiscard]] bool localOrigin(const TConnection &lConnection, const TZulHttpRequest &lRequest) const;
    [[nodiscard]] bool ownPage(const TConnection &lConnection, const QUrl &lPage) const;
    void log(const QString &lText) const;

    IZulJobSink &fSink;
    TZulChannelHooks fHooks;
    uint16_t fPort = 8001;
    uint16_t fSSLPort = 443;
    std::unique_ptr<QSslConfiguration> fTls;
    std::unique_ptr<TZulHttpCommands> fCommands;
    int fListenRetryMs;
    int fMaxConnections;
    std::vector<std::unique_ptr<QTcpServer>> fListeners;
    std::vector<std::unique_ptr<TZulServerPort>> fPorts;  // one for each listener
    TZulServerConnections fConnections;
};
