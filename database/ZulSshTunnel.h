// TQamSshTunnel: reaches a database server through an SSH server. It listens on a
// loopback port of its own and forwards every connection made there to the database
// server's address as seen from the SSH server; the QtSql driver connects to that port.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

struct TQamSshTunnelSettings
{
    QString Host;            // the SSH server
    int32_t Port = 22;
    QString User;
    QString Password;        // tried first when set; then the client keys of the key store
    QString KeyStoreFolder;  // known_hosts and the client keys id_ed25519, id_ecdsa, id_rsa
    QString TargetHost;      // the database server, as the SSH server reaches it
    int32_t TargetPort = 0;
    int32_t TimeoutS = 15;
};

class TQamSshTunnel
{
public:
    explicit TQamSshTunnel(TQamSshTunnelSettings lSettings);
    // Stops forwarding; the connections through the tunnel end.
    ~TQamSshTunnel();

    TQamSshTunnel(const TQamSshTunnel &) = delete;
    TQamSshTunnel &operator=(const TQamSshTunnel &) = delete;

    // Connects and authenticates, then starts forwarding. The server's host key is checked
    // against the key store: a host seen for the first time has its key stored and accepted,
    // a host whose key changed is refused. Raises ZulError with the text
    // "Wystąpił problem z nawiązaniem połączenia z serwerem SSH.\r\nMsg: " and the cause.
    void Open();
    // The loopback port that leads to the database server; 0 before Open.
    uint16_t LocalPort() const { return fLocalPort; }

    // The key store folder connections use unless told otherwise (the program's data
    // folder + "/ssh"), and how to change it for the process.
    static QString KeyStoreFolder();
    static void SetKeyStoreFolder(const QString &lFolder);

private:
    struct Session;
    [[noreturn]] void Fail(const QString &lCause);
    void Authenticate();
    void Listen();
    void Forward();

    TQamSshTunnelSettings fSettings;
    Session *fSession = nullptr;
    int fListen = -1;
    int fWake[2] = {-1, -1};
    uint16_t fLocalPort = 0;
    std::thread fThread;
};
