// TZulFTP: one interface to a remote folder over FTP, FTP with explicit TLS (FTPS) or SFTP,
// for the FTP channel and for scripts: connect by protocol name (or by port), keep a
// current remote folder, create folder paths, list folders, move files both ways and read
// or write whole text files. Built on libcurl; the connection stays open between calls.
#pragma once

#include "core/ZulClasses.h"
#include "core/ZulDateTime.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TZulCurl;
class TZulFTP;

// One folder entry.
class TFileInfo : public TObject
{
public:
    QString name;
    bool isdir = false;
    QString month;
    QString day;
    QString timeoryear;
    QString owner;
    QString group;
    int32_t size = 0;
    QString permission;
    QString unknown;
    TDateTime dt = 0;
};

// Progress and status notices: Cmd "status" (Param1 the status text), "begin" (Param2 the
// size announced), "work" (Param2 that size, Param3 bytes moved so far), "end".
using TfOnStateEvent = std::function<void(TZulFTP *Sender, const QString &Cmd, const QString &Param1,
                                          int64_t Param2, int64_t Param3)>;

// Reads one line of a folder listing into lInfo: a fact list ("type=dir;modify=...; name")
// or a Unix "ls -l" line of at least nine fields. lToday dates entries that give a time
// instead of a year: this year, or last year when the entry's month lies after lToday's.
// False, with lInfo partly filled, when the line gives no entry.
bool ZulFTPParseListLine(const QString &lLine, const QDate &lToday, TFileInfo &lInfo);

// A client serves one connection at a time and is used by one thread at a time. Paths on
// the server use "/"; a name argument may carry a folder part (up to its last "/" or "\").
// Errors are thrown as ZulError with the library's text, unless an operation says it
// reports them. Passwords never appear in an error text or a log line.
class TZulFTP
{
public:
    // "Nierozpoznany protokół!" and "Nieprawidłowy numer portu!".
    static const QString kUnknownProtocol;
    static const QString kBadPort;
    // Default time-out (milliseconds) for connecting, for each answer of the server and for
    // a transfer that moves no byte.
    static constexpr int32_t kDefaultTimeoutMs = 30000;
    // The most a folder listing may hold, in bytes and in lines: a larger one fails with
    // kListingTooLarge, so no server fills the memory with it.
    static constexpr int64_t kMaxListingBytes = int64_t(8) << 20;
    static constexpr int64_t kMaxListingLines = 50000;
    // "Lista folderu na serwerze jest za duża (najwięcej %1 B i %2 pozycji): " and the folder.
    static const QString kListingTooLarge;
    // "Plik na serwerze jest za duży (najwięcej %1 B): " and the file.
    static const QString kFileTooLarge;

    TZulFTP();
    // Disconnects.
    ~TZulFTP();
    TZulFTP(const TZulFTP &) = delete;
    TZulFTP &operator=(const TZulFTP &) = delete;

    // Connects and logs in. lProtocol: "auto" (or empty), "ftp", "ftps" (explicit TLS,
    // required for the control and data connections, the certificate checked) or "sftp",
    // any case; "auto" means SFTP on ports 22 and 1022, else FTP. Port 0 means 21 (FTP,
    // FTPS) or 22 (SFTP). The folder ("/" when empty; "\" read as "/") is created when
    // missing and becomes the start and current folder. A connection already open to the
    // same protocol, host, port and user is reused; any other is closed first. True when
    // connected; throws kUnknownProtocol, kBadPort, or the connection or login error.
    bool Connect(const QString &lProtocol, const QString &lHost, uint16_t lPort, const QString &lUser,
                 const QString &lPass, const QString &lFolder, bool lPassive);
    // Whether a connection is open and logged in.
    bool Connected() const;
    // Closes the connection; never throws.
    void Disconnect();

    // The current folder: absolute, "/"-separated, without a trailing "/" (except "/").
    // FTP: a leading "/" starts at the root, any other path is taken from the current
    // folder; the folder must exist. SFTP: the path is always taken from the current folder
    // (a leading "/" included) and is not checked. An empty path changes nothing.
    int32_t ChangeDir(const QString &lDir);
    int32_t ChangeDirUp();
    QString CurrentDir();
    // The folder operations take their paths as ChangeDir does.
    // Creates lDir (its parent must exist).
    int32_t CreateFolder(const QString &lDir);
    // Creates every missing folder of the path, keeping the current folder.
    int32_t ForceDirectories(const QString &lDir);
    int32_t DeleteDir(const QString &lDir);
    int32_t DeleteFile(const QString &lFile);
    bool RenameFile(const QString &lFile, const QString &lNFile);
    // Renames the name part of lFileOld to the name part of lFileNew, in the folder of lFileOld.
    int32_t RenameDirectory(const QString &lFileOld, const QString &lFileNew);
    int32_t Noop();

    // Uploads the local file under the remote name, replacing a file there. False on any
    // error (thrown again when RaiseError).
    bool SendFile(const QString &lFile, const QString &dFile);
    // Downloads the remote file to the local one. The data goes to a temporary file beside
    // it that replaces lFile only once complete: a failed download leaves lFile as it was.
    // With MaxFileBytes a file the server announces larger is not fetched, and one that turns
    // out larger is given up at the bound: kFileTooLarge.
    int32_t GetFile(const QString &dFile, const QString &lFile);
    // Whether the folder of lFile holds a file (a folder) of lFile's name part.
    bool FileExists(const QString &lFile);
    bool DirectoryExists(const QString &lFile);
    // Adds the names of the current folder's entries to L (made when null). On error
    // LastError holds the text and the result is false (thrown again when RaiseError).
    bool ListFiles(QStringList *L);
    // L (made when null) receives the lines of the remote text file (UTF-8 when it reads as
    // such, else Windows-1250); a missing file leaves L empty and still gives true. Errors
    // as ListFiles.
    bool LoadLinesFromFile(const QString &lName, QStringList *L);
    // Writes L as UTF-8 to the remote file; true, or an error thrown.
    bool SaveLinesToFile(const QString &lName, const QStringList &L);

    // The entries of the last folder read, in the server's order.
    const TZulList<TFileInfo> &Items() const { return fItems; }
    bool RaiseError = false;
    // The folder of the SSH host-key store (file "known_hosts"): the first key a host shows
    // is stored and trusted, a host that later shows another key is refused. When empty,
    // the per-user settings folder is used.
    QString DataFTP;
    // SFTP log-in with a private key file (OpenSSH or PEM form) instead of the password;
    // KeyPassphrase unlocks an encrypted key.
    QString KeyFile;
    QString KeyPassphrase;
    // PEM file of further trusted certificates for FTPS (a server with its own authority).
    QString CAFile;
    // Milliseconds for connecting, for each server answer and for a stalled transfer.
    int32_t TimeoutMs = kDefaultTimeoutMs;
    // The largest file GetFile and LoadLinesFromFile take, in bytes; 0: any.
    int64_t MaxFileBytes = 0;
    // Asked while a request runs; true gives the request up at once (an error, "Callback
    // aborted"), so a client whose thread is asked to end does not wait for the server.
    std::function<bool()> Stopping;
    TfOnStateEvent OnStateEvent;
    // The text of the last error ListFiles or LoadLinesFromFile caught.
    const QString &LastError() const { return fLastError; }

private:
    friend struct TZulFTPCallbacks;
    enum class Protocol { None, Ftp, Ftps, Sftp };
    struct Split
    {
        QString folder;  // the folder part, "" when none
        QString name;
    };

    static Split splitPath(const QString &lPath);
    static QString normalise(const QString &lPath);
    QString resolve(const QString &lPath) const;
    bool sameSession(Protocol lProtocol, const QString &lHost, uint16_t lPort, const QString &lUser) const;
    void openSession(Protocol lProtocol, const QString &lHost, uint16_t lPort, const QString &lUser,
                     const QString &lPass, bool lPassive);
    QString entryPath();
    void prepare(const QString &lPath);
    QString url(const QString &lPath) const;
    void run();
    void runReportingWork();
    [[nodiscard]] bool progressed(int64_t lMoved);
    void command(const QList<QByteArray> &lCommands);
    QByteArray quoted(const QString &lPath) const;
    void checkFolder(const QString &lPath);
    void readFolder(const QString &lFolder);
    void listInto(const QString &lFolder);
    void withFolderOf(const QString &lPath, const std::function<void(const QString &lName)> &lDo);
    void upload(const QString &lLocal, const QString &lRemote);
    void download(const QString &lRemote, const QString &lLocal);
    void notify(const QString &lCmd, const QString &lParam1, int64_t lParam2, int64_t lParam3);
    QString knownHostsFile() const;
    [[nodiscard]] bool reportOrRaise(const QString &lText);

    std::unique_ptr<TZulCurl> fCurl;
    Protocol fProtocol = Protocol::None;
    QString fHost;
    uint16_t fPort = 0;
    QString fUser;
    QString fPass;
    bool fPassive = true;
    bool fConnected = false;
    QString fStartFolder;
    QString fCurrent;
    TZulList<TFileInfo> fItems;
    QString fLastError;
    int64_t fWorkMax = 0;
    bool fReportingWork = false;  // a transfer tells of its work
    int64_t fReported = 0;        // the bytes moved it told of last
};
