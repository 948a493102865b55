// TQamDatabasesConnection: the description of one database connection (server type,
// address, credentials, tunnels, SSL files) and the link text that writes it on one
// line, as the setting DatabaseURL and scripts name a database.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TQamDatabasesConnection
{
public:
    // An empty description, not normalised: every text empty, ports 0.
    TQamDatabasesConnection() = default;
    // Protocol, database and password only; SQLiteDirect on; normalised.
    TQamDatabasesConnection(const QString &lProtocol, const QString &lDatabase, const QString &lPass);
    // Every field; SQLiteDirect on; normalised.
    TQamDatabasesConnection(const QString &lProtocol, const QString &lHost, int32_t lPort, const QString &lLogin,
                            const QString &lPass, const QString &lDatabase, const QString &lHostTunnel,
                            const QString &lCloudKey, const QString &lDBTitle, const QString &lSSHHost,
                            int32_t lSSHPort, const QString &lSSHUser, const QString &lSSHPass,
                            const QString &lFTPHost, int32_t lFTPPort, const QString &lFTPUser,
                            const QString &lFTPPass, const QString &lFTPFolder, const QString &lSSLKey,
                            const QString &lSSLCert, const QString &lSSLCACert);
    // A copy of lO (local mirror included), normalised again; an empty description without lO.
    explicit TQamDatabasesConnection(const TQamDatabasesConnection *lO);

    // A new description made by the copy constructor above.
    std::unique_ptr<TQamDatabasesConnection> Clone() const;

    // Reads a link text (bare file name, short "#" form or long "@#" form). Never fails:
    // any text gives a description; unknown server types surface when the connection opens.
    static std::unique_ptr<TQamDatabasesConnection> FromLink(const QString &lLink);
    // lLink as it may be shown: every secret field that is not empty (the database, SSH and
    // FTP passwords and the cloud key of the long form, the password of the short form)
    // replaced by lMask, the rest unchanged. A bare file name holds none and stays as it is.
    static QString MaskedLink(const QString &lLink, const QString &lMask);

    // The long-form link text: all 21 fields joined by "@#". The format has no escaping:
    // a field that itself holds "@#" (or "#" in the short form) does not read back intact.
    QString Link() const;
    // "Database: mysql::srv/shop (SSHTunnel)", or "Cloud:" and the title of a hosted database.
    QString descPath() const;

    // The normalised server type, lower case ("sqlite", "mysql", "firebird", ...).
    const QString &DBProtocol() const { return fDBProtocol; }
    // The server type as written, trimmed.
    const QString &Protocol() const { return fProtocol; }
    const QString &Host() const { return fHost; }
    const QString &HostTunnel() const { return fHostTunnel; }
    const QString &CloudKey() const { return fCloudKey; }
    const QString &DBTitle() const { return fDBTitle; }
    const QString &Login() const { return fLogin; }
    const QString &Pass() const { return fPass; }
    const QString &Database() const { return fDatabase; }
    // The database name as the normalisation found it.
    const QString &DBName() const { return fDBName; }
    int32_t Port() const { return fPort; }
    const QString &SSLCACert() const { return fSSLCaCert; }
    const QString &SSLCert() const { return fSSLCert; }
    const QString &SSLKey() const { return fSSLKey; }
    const QString &LocalMirror() const { return fLocalMirror; }
    const QString &SSHHost() const { return fSSHHost; }
    int32_t SSHPort() const { return fSSHPort; }
    const QString &SSHUser() const { return fSSHUser; }
    const QString &SSHPass() const { return fSSHPass; }
    const QString &FTPHost() const { return fFTPHost; }
    int32_t FTPPort() const { return fFTPPort; }
    const QString &FTPUser() const { return fFTPUser; }
    const QString &FTPPass() const { return fFTPPass; }
    const QString &FTPFolder() const { return fFTPFolder; }
    bool SQLiteDirect() const { return fSQLiteDirect; }
    // Storage engine and character set of MySQL tables: always "InnoDB" and "utf8".
    const QString &MySQLTableType() const { return fMySQLTableType; }
    const QString &MySQLCodeChars() const { return fMySQLCodeChars; }

    void SetLogin(const QString &V) { fLogin = V; }
    void SetPass(const QString &V) { fPass = V; }
    void SetDatabase(const QString &V) { fDatabase = V; }
    void SetSSLCACert(const QString &V) { fSSLCaCert = V; }
    void SetSSLCert(const QString &V) { fSSLCert = V; }
    void SetSSLKey(const QString &V) { fSSLKey = V; }
    void SetLocalMirror(const QString &V) { fLocalMirror = V; }
    void SetSSHHost(const QString &V) { fSSHHost = V; }
    void SetSSHPort(int32_t V) { fSSHPort = V; }
    void SetSSHUser(const QString &V) { fSSHUser = V; }
    void SetSSHPass(const QString &V) { fSSHPass = V; }
    void SetFTPHost(const QString &V) { fFTPHost = V; }
    void SetFTPPort(int32_t V) { fFTPPort = V; }
    void SetFTPUser(const QString &V) { fFTPUser = V; }
    void SetFTPPass(const QString &V) { fFTPPass = V; }
    void SetFTPFolder(const QString &V) { fFTPFolder = V; }
    void SetSQLiteDirect(bool V) { fSQLiteDirect = V; }

    // Turns the description into one of the local SQLite file lPath: what a connection
    // does when it falls back to its local mirror. No server, user, password or port.
    void BecomeLocalSQLite(const QString &lPath);

private:
    void Normalize();

    QString fDBProtocol;
    QString fProtocol;
    QString fHost;
    QString fHostTunnel;
    QString fCloudKey;
    QString fDBTitle;
    QString fLogin;
    QString fPass;
    QString fDBName;
    QString fDatabase;
    int32_t fPort = 0;
    QString fSSLCaCert;
    QString fSSLCert;
    QString fSSLKey;
    QString fLocalMirror;
    QString fSSHHost;
    int32_t fSSHPort = 0;
    QString fSSHUser;
    QString fSSHPass;
    QString fFTPHost;
    int32_t fFTPPort = 0;
    QString fFTPUser;
    QString fFTPPass;
    QString fFTPFolder;
    bool fSQLiteDirect = false;
    QString fMySQLTableType;
    QString fMySQLCodeChars;
};

// The server types offered to the user, in the order the user sees them.
QStringList DatabaseProtocolNames();
