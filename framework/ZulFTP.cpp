#include "framework/ZulFTP.h"

#include "framework/ZulCurl.h"
#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "framework/ZulLogging.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>

namespace {

const QString kNotConnected = QStringLiteral("Brak połączenia z serwerem.");

// ---- Listing lines ------------------------------------------------------------------

// Whether lText has lChar at its second or a later position.
bool hasInside(const QString &lText, QChar lChar)
{
    return lText.indexOf(lChar) >= 1;
}

bool parseFactList(const QString &lLine, TFileInfo &lInfo, bool &lDated)
{
    QString name;
    for (const QString &part : lLine.split(QLatin1Char(';'))) {
        if (!hasInside(part, QLatin1Char('='))) {
            if (name.isEmpty())
                name = part.trimmed();
            continue;
        }
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString fact = part.left(eq).trimmed().toLower();
        const QString value = part.mid(eq + 1).trimmed();
        if (fact == QLatin1String("type")) {
            const QString type = value.toLower();
            lInfo.isdir = type == QLatin1String("dir") || type == QLatin1String("cdir") || type == QLatin1String("pdir");
        } else if (fact == QLatin1String("modify")) {
            lInfo.timeoryear = value.mid(0, 4);
            lInfo.month = value.mid(4, 2);
            lInfo.day = value.mid(6, 2);
            if (value.size() == 14) {
                lInfo.dt = EncodeDateTime(value.mid(0, 4).toInt(), value.mid(4, 2).toInt(), value.mid(6, 2).toInt(),
                                          value.mid(8, 2).toInt(), value.mid(10, 2).toInt(), value.mid(12, 2).toInt(), 0);
                lDated = true;
            }
        } else if (fact == QLatin1String("size")) {
            lInfo.size = value.toInt();
        } else if (fact == QLatin1String("unix.owner")) {
            lInfo.owner = value;
        } else if (fact == QLatin1String("unix.group")) {
            lInfo.group = value;
        } else if (fact == QLatin1String("unix.mode")) {
            lInfo.permission = value;
        }
    }
    lInfo.name = name;
    return !name.isEmpty();
}

bool parseUnixLine(const QString &lLine, TFileInfo &lInfo)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList fields = lLine.split(blanks, Qt::SkipEmptyParts);
    if (fields.size() < 9)
        return false;
    lInfo.isdir = lLine.startsWith(QLatin1Char('d'));
    lInfo.permission = fields[0];
    lInfo.owner = fields[2];
    lInfo.group = fields[3];
    lInfo.size = fields[4].toInt();
    lInfo.month = fields[5];
    lInfo.day = fields[6];
    lInfo.timeoryear = fields[7];
    lInfo.name = fields.mid(8).join(QLatin1Char(' '));
    return true;
}

// "jan".."dec" (any case) as "01".."12"; any other text in lower case.
QString monthNumber(const QString &lMonth)
{
    static const QStringList names{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                   QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                   QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                   QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    const qsizetype index = names.indexOf(lMonth.toLower());
    return index < 0 ? lMonth.toLower() : QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// The date of a Unix line: "hh:mm" means this year, or last year when the month is later
// than today's; anything else is the year at midnight. Now when the fields make no date.
TDateTime unixLineDate(TFileInfo &lInfo, const QDate &lToday)
{
    lInfo.month = monthNumber(lInfo.month);
    const int month = lInfo.month.toInt();
    int year = 0;
    QString time;
    if (hasInside(lInfo.timeoryear, QLatin1Char(':')) && lInfo.timeoryear.size() == 5) {
        year = lToday.month() < month ? lToday.year() - 1 : lToday.year();
        time = lInfo.timeoryear + QStringLiteral(":00");
    } else {
        year = lInfo.timeoryear.toInt();
        time = QStringLiteral("00:00:00");
    }
    const QStringList hms = time.split(QLatin1Char(':'));
    TDateTime date = 0;
    TDateTime clock = 0;
    bool ok = false;
    const int hour = hms[0].toInt(&ok);
    const bool timeOk = ok && TryEncodeTime(hour, hms[1].toInt(&ok), 0, 0, clock) && ok;
    if (!timeOk || !TryEncodeDate(year, month, lInfo.day.toInt(), date))
        return Now();
    return date + clock;
}

// ---- Paths -----------------------------------------------------------------------

QByteArray encodedPath(const QString &lPath)
{
    QByteArray out;
    for (const QString &segment : lPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        out += '/' + QUrl::toPercentEncoding(segment);
    return out;
}

// libcurl's quoting of an SFTP command argument: in double quotes, \ and " escaped.
QByteArray sftpArgument(const QString &lPath)
{
    QByteArray text = lPath.toUtf8();
    text.replace('\\', "\\\\");
    text.replace('"', "\\\"");
    return '"' + text + '"';
}

// The first key a host shows is stored and trusted; another key later is refused.
int checkHostKey(CURL *, const curl_khkey *, const curl_khkey *, curl_khmatch lMatch, void *)
{
    switch (lMatch) {
    case CURLKHMATCH_OK:
        return CURLKHSTAT_FINE;
    case CURLKHMATCH_MISSING:
        return CURLKHSTAT_FINE_ADD_TO_FILE;
    default:
        qCWarning(lcZulFramework) << "SFTP host key differs from the stored one: connection refused";
        return CURLKHSTAT_REJECT;
    }
}

size_t readFrom(char *lData, size_t lSize, size_t lCount, void *lSource)
{
    const qint64 read = static_cast<QFile *>(lSource)->read(lData, qint64(lSize * lCount));
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

}  // namespace

// libcurl's calls into the client.
struct TZulFTPCallbacks
{
    static int progress(void *lClient, curl_off_t, curl_off_t lDownloaded, curl_off_t, curl_off_t lUploaded)
    {
        return static_cast<TZulFTP *>(lClient)->progressed(int64_t(lDownloaded + lUploaded)) ? 0 : 1;
    }
};

bool ZulFTPParseListLine(const QString &lLine, const QDate &lToday, TFileInfo &lInfo)
{
    bool dated = false;
    const bool factList = hasInside(lLine, QLatin1Char('=')) && hasInside(lLine, QLatin1Char(';'));
    const bool ok = factList ? parseFactList(lLine, lInfo, dated) : parseUnixLine(lLine, lInfo);
    if (ok && !dated)
        lInfo.dt = unixLineDate(lInfo, lToday);
    return ok;
}

const QString TZulFTP::kUnknownProtocol = QStringLiteral("Nierozpoznany protokół!");
const QString TZulFTP::kBadPort = QStringLiteral("Nieprawidłowy numer portu!");
const QString TZulFTP::kListingTooLarge = QStringLiteral("Lista folderu na serwerze jest za duża (najwięcej %1 B i %2 pozycji): ");
const QString TZulFTP::kFileTooLarge = QStringLiteral("Plik na serwerze jest za duży (najwięcej %1 B): ");

TZulFTP::TZulFTP() = default;

TZulFTP::~TZulFTP()
{
    Disconnect();
}

// ---- Connection --------------------------------------------------------------------

bool TZulFTP::Connect(const QString &lProtocol, const QString &lHost, uint16_t lPort, const QString &lUser,
                      const QString &lPass, const QString &lFolder, bool lPassive)
{
    QString name = lProtocol.toLower();
    if (name.isEmpty() || name == QLatin1String("auto"))
        name = lPort == 22 || lPort == 1022 ? QStringLiteral("sftp") : QStringLiteral("ftp");
    Protocol protocol = Protocol::None;
    if (name == QLatin1String("ftp"))
        protocol = Protocol::Ftp;
    else if (name == QLatin1String("ftps"))
        protocol = Protocol::Ftps;
    else if (name == QLatin1String("sftp"))
        protocol = Protocol::Sftp;
    else
        throw ZulError(kUnknownProtocol);
    uint16_t port = lPort;
    if (port == 0)
        port = protocol == Protocol::Sftp ? 22 : 21;

    QString folder = lFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);

    if (!sameSession(protocol, lHost, port, lUser))
        openSession(protocol, lHost, port, lUser, lPass, lPassive);
    fCurrent = entryPath();
    if (folder != QLatin1String("/"))
        ForceDirectories(folder);
    try {
        ChangeDir(folder);
    } catch (const ZulError &e) {
        qCInfo(lcZulFramework) << "start folder" << folder << "not reached:" << e.message();
    }
    fStartFolder = fCurrent;
    return true;
}

bool TZulFTP::sameSession(Protocol lProtocol, const QString &lHost, uint16_t lPort, const QString &lUser) const
{
    return fConnected && fProtocol == lProtocol && fHost == lHost && fPort == lPort && fUser == lUser;
}

void TZulFTP::openSession(Protocol lProtocol, const QString &lHost, uint16_t lPort, const QString &lUser,
                          const QString &lPass, bool lPassive)
{
    Disconnect();
    fProtocol = lProtocol;
    fHost = lHost;
    fPort = lPort;
    fUser = lUser;
    fPass = lPass;
    fPassive = lPassive;
    fCurl = std::make_unique<TZulCurl>();
    qCInfo(lcZulFramework).noquote() << "connecting to" << fUser + QLatin1Char('@') + fHost + QLatin1Char(':') + QString::number(fPort);
    // The log-in itself: the server's first folder, with no change of folder before it.
    prepare(fProtocol == Protocol::Sftp ? QStringLiteral("/~/") : QString());
    curl_easy_setopt(fCurl->handle(), CURLOPT_NOBODY, 1L);
    run();
    fConnected = true;
    notify(QStringLiteral("status"), QStringLiteral("Connected."), 0, 0);
}

// The server's first folder after log-in: the home folder, "/" when the server names none.
QString TZulFTP::entryPath()
{
    const QString path = fCurl->InfoText(CURLINFO_FTP_ENTRY_PATH);
    return normalise(path.isEmpty() ? QStringLiteral("/") : path);
}

bool TZulFTP::Connected() const
{
    return fConnected;
}

void TZulFTP::Disconnect()
{
    if (!fCurl)
        return;
    fCurl.reset();
    const bool wasConnected = fConnected;
    fConnected = false;
    if (wasConnected)
        notify(QStringLiteral("status"), QStringLiteral("Disconnected."), 0, 0);
}

// ---- Requests ----------------------------------------------------------------------

QString TZulFTP::url(const QString &lPath) const
{
    const QString host = fHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + fHost + QLatin1Char(']') : fHost;
    QString scheme = fProtocol == Protocol::Sftp ? QStringLiteral("sftp") : QStringLiteral("ftp");
    QByteArray path;
    if (lPath == QLatin1String("/~/")) {
        path = "/~/";
    } else if (!lPath.isEmpty()) {
        // FTP: "%2F" makes the path absolute instead of relative to the log-in folder.
        path = fProtocol == Protocol::Sftp ? encodedPath(lPath) : "/%2F" + encodedPath(lPath).mid(1);
        if (lPath.endsWith(QLatin1Char('/')) && !path.endsWith('/'))
            path += '/';
    }
    return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(fPort) +
           (path.isEmpty() ? QStringLiteral("/") : QString::fromLatin1(path));
}

// A request on the open session: the shared settings, the log-in, and lPath's address.
void TZulFTP::prepare(const QString &lPath)
{
    if (!fCurl)
        throw ZulError(kNotConnected);
    TZulCurl &curl = *fCurl;
    curl.reset();
    curl.setText(CURLOPT_URL, url(lPath));
    curl.setTimeouts(TimeoutMs, TimeoutMs);
    curl.setText(CURLOPT_USERNAME, fUser);
    CURL *h = curl.handle();
    fReportingWork = false;
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, TZulFTPCallbacks::progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    if (fProtocol == Protocol::Sftp) {
        curl.setText(CURLOPT_PROTOCOLS_STR, QStringLiteral("sftp"));
        curl.setText(CURLOPT_SSH_KNOWNHOSTS, knownHostsFile());
        curl_easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, checkHostKey);
        if (!KeyFile.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
            curl.setText(CURLOPT_SSH_PRIVATE_KEYFILE, KeyFile);
            if (!KeyPassphrase.isEmpty())
                curl.setText(CURLOPT_KEYPASSWD, KeyPassphrase);
        } else {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
            curl.setText(CURLOPT_PASSWORD, fPass);
        }
    } else {
        curl.setText(CURLOPT_PROTOCOLS_STR, QStringLiteral("ftp"));
        curl.setText(CURLOPT_PASSWORD, fPass);
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        if (!fPassive)
            curl.setText(CURLOPT_FTPPORT, QStringLiteral("-"));
        if (fProtocol == Protocol::Ftps) {
            curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl.setTrustedCertificates(CAFile);
        }
    }
}

void TZulFTP::run()
{
    if (fCurl->perform())
        return;
    if (fCurl->ConnectionLost())
        fConnected = false;
    throw ZulError(fCurl->ErrorText());
}

// A transfer with "work" notices whenever the count of bytes moved changes.
void TZulFTP::runReportingWork()
{
    fReportingWork = true;
    fReported = 0;
    const auto done = qScopeGuard([this] { fReportingWork = false; });
    run();
}

// While a request runs: false gives it up.
bool TZulFTP::progressed(int64_t lMoved)
{
    if (Stopping && Stopping())
        return false;
    if (fReportingWork && lMoved != fReported) {
        fReported = lMoved;
        notify(QStringLiteral("work"), {}, fWorkMax, lMoved);
    }
    return true;
}

// Commands without a transfer: for FTP sent after log-in, before any change of folder,
// so every path in them is absolute.
void TZulFTP::command(const QList<QByteArray> &lCommands)
{
    prepare(fProtocol == Protocol::Sftp ? QStringLiteral("/") : QString());
    for (const QByteArray &line : lCommands)
        fCurl->addQuote(line);
    fCurl->setQuote();
    curl_easy_setopt(fCurl->handle(), CURLOPT_NOBODY, 1L);
    run();
}

QByteArray TZulFTP::quoted(const QString &lPath) const
{
    return fProtocol == Protocol::Sftp ? sftpArgument(lPath) : lPath.toUtf8();
}

// FTP: changes into the folder, which fails when it does not exist.
void TZulFTP::checkFolder(const QString &lPath)
{
    prepare(lPath == QLatin1String("/") ? QStringLiteral("/") : lPath + QLatin1Char('/'));
    curl_easy_setopt(fCurl->handle(), CURLOPT_NOBODY, 1L);
    run();
}

QString TZulFTP::knownHostsFile() const
{
    QString folder = DataFTP;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("known_hosts"));
}

void TZulFTP::notify(const QString &lCmd, const QString &lParam1, int64_t lParam2, int64_t lParam3)
{
    if (OnStateEvent)
        OnStateEvent(this, lCmd, lParam1, lParam2, lParam3);
}

// ---- Paths ---------------------------------------------------------------------------

QString TZulFTP::normalise(const QString &lPath)
{
    QStringList parts;
    for (const QString &part : QString(lPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

// FTP takes a leading "/" from the root; SFTP takes every path from the current folder.
QString TZulFTP::resolve(const QString &lPath) const
{
    QString path = lPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (fProtocol != Protocol::Sftp && path.startsWith(QLatin1Char('/')))
        return normalise(path);
    return normalise(fCurrent + QLatin1Char('/') + path);
}

TZulFTP::Split TZulFTP::splitPath(const QString &lPath)
{
    const qsizetype cut = std::max(lPath.lastIndexOf(QLatin1Char('/')), lPath.lastIndexOf(QLatin1Char('\\')));
    return {cut < 0 ? QString() : lPath.left(cut + 1), lPath.mid(cut + 1)};
}

// Runs lDo with the full remote name of lPath's name part, in lPath's folder.
void TZulFTP::withFolderOf(const QString &lPath, const std::function<void(const QString &lName)> &lDo)
{
    const Split split = splitPath(lPath);
    const QString folder = split.folder.isEmpty() ? fCurrent : resolve(split.folder);
    lDo(normalise(folder + QLatin1Char('/') + split.name));
}

// ---- Folders -------------------------------------------------------------------------

int32_t TZulFTP::ChangeDir(const QString &lDir)
{
    const QString dir = fProtocol == Protocol::Sftp ? lDir : lDir.trimmed();
    if (dir.trimmed().isEmpty())
        return 0;
    const QString target = resolve(dir);
    if (fProtocol != Protocol::Sftp)
        checkFolder(target);
    fCurrent = target;
    return 0;
}

int32_t TZulFTP::ChangeDirUp()
{
    const QString target = normalise(fCurrent + QStringLiteral("/.."));
    if (fProtocol != Protocol::Sftp)
        checkFolder(target);
    fCurrent = target;
    return 0;
}

QString TZulFTP::CurrentDir()
{
    return fCurrent;
}

int32_t TZulFTP::CreateFolder(const QString &lDir)
{
    command({(fProtocol == Protocol::Sftp ? QByteArray("mkdir ") : QByteArray("MKD ")) + quoted(resolve(lDir))});
    return 0;
}

int32_t TZulFTP::ForceDirectories(const QString &lDir)
{
    const QString target = resolve(lDir);
    QString path;
    for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        readFolder(path + QStringLiteral("/.."));
        bool exists = false;
        for (int32_t i = 0; i < fItems.Count() && !exists; ++i)
            exists = fItems[i]->isdir && fItems[i]->name == part;
        if (!exists)
            command({(fProtocol == Protocol::Sftp ? QByteArray("mkdir ") : QByteArray("MKD ")) + quoted(path)});
    }
    return 0;
}

int32_t TZulFTP::DeleteDir(const QString &lDir)
{
    command({(fProtocol == Protocol::Sftp ? QByteArray("rmdir ") : QByteArray("RMD ")) + quoted(resolve(lDir))});
    return 0;
}

int32_t TZulFTP::DeleteFile(const QString &lFile)
{
    withFolderOf(lFile, [this](const QString &lName) {
        command({(fProtocol == Protocol::Sftp ? QByteArray("rm ") : QByteArray("DELE ")) + quoted(lName)});
    });
    return 0;
}

bool TZulFTP::RenameFile(const QString &lFile, const QString &lNFile)
{
    const QString from = resolve(lFile);
    const QString to = resolve(lNFile);
    if (fProtocol == Protocol::Sftp)
        command({"rename " + quoted(from) + ' ' + quoted(to)});
    else
        command({"RNFR " + quoted(from), "RNTO " + quoted(to)});
    return true;
}

int32_t TZulFTP::RenameDirectory(const QString &lFileOld, const QString &lFileNew)
{
    const QString newName = splitPath(lFileNew).name;
    withFolderOf(lFileOld, [this, &newName](const QString &lOld) {
        const QString to = splitPath(lOld).folder + newName;
        if (fProtocol == Protocol::Sftp)
            command({"rename " + quoted(lOld) + ' ' + quoted(to)});
        else
            command({"RNFR " + quoted(lOld), "RNTO " + quoted(to)});
    });
    return 0;
}

int32_t TZulFTP::Noop()
{
    if (fProtocol != Protocol::Sftp)
        command({"NOOP"});
    return 0;
}

// ---- Listing -------------------------------------------------------------------------

// The entries of lFolder into Items. Names holding a folder separator are never taken
// from a server, nor the folder's own "." and "..": a caller may build local names from
// them. FTP also leaves out every name starting with "."; SFTP only such folders.
void TZulFTP::readFolder(const QString &lFolder)
{
    fItems.Clear();
    QByteArray listing;
    TZulCurlTarget target;
    target.Bytes = &listing;
    target.MaxBytes = kMaxListingBytes;
    target.MaxLines = kMaxListingLines;
    prepare(normalise(lFolder) + QLatin1Char('/'));
    fCurl->setTarget(target);
    const bool ok = fCurl->perform();
    if (target.TooLarge)
        throw ZulError(kListingTooLarge.arg(kMaxListingBytes).arg(kMaxListingLines) + normalise(lFolder));
    const QDate today = QDate::currentDate();
    for (const QByteArray &line : listing.split('\n')) {
        auto info = std::make_unique<TFileInfo>();
        if (!ZulFTPParseListLine(QString::fromUtf8(line).trimmed(), today, *info))
            continue;
        const QString &name = info->name;
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
            continue;
        const bool hidden = name.startsWith(QLatin1Char('.'));
        if (hidden && (fProtocol != Protocol::Sftp || info->isdir || name == QLatin1String(".") || name == QLatin1String("..")))
            continue;
        fItems.Add(name, info.release());
    }
    if (!ok) {
        if (fCurl->ConnectionLost())
            fConnected = false;
        throw ZulError(fCurl->ErrorText());
    }
}

bool TZulFTP::FileExists(const QString &lFile)
{
    const Split split = splitPath(lFile);
    readFolder(split.folder.isEmpty() ? fCurrent : resolve(split.folder));
    for (int32_t i = 0; i < fItems.Count(); ++i)
        if (fItems[i]->name == split.name)
            return !fItems[i]->isdir;
    return false;
}

bool TZulFTP::DirectoryExists(const QString &lFile)
{
    const Split split = splitPath(lFile);
    readFolder(split.folder.isEmpty() ? fCurrent : resolve(split.folder));
    for (int32_t i = 0; i < fItems.Count(); ++i)
        if (fItems[i]->name == split.name)
            return fItems[i]->isdir;
    return false;
}

bool TZulFTP::ListFiles(QStringList *L)
{
    fLastError.clear();
    try {
        readFolder(fCurrent);
    } catch (const ZulError &e) {
        return reportOrRaise(e.message());
    }
    for (int32_t i = 0; i < fItems.Count(); ++i)
        if (L)
            L->append(fItems[i]->name);
    return true;
}

bool TZulFTP::reportOrRaise(const QString &lText)
{
    fLastError = lText;
    if (RaiseError)
        throw ZulError(lText);
    return false;
}

// ---- Transfers -----------------------------------------------------------------------

bool TZulFTP::SendFile(const QString &lFile, const QString &dFile)
{
    try {
        withFolderOf(dFile, [this, &lFile](const QString &lRemote) { upload(lFile, lRemote); });
        return true;
    } catch (const ZulError &e) {
        if (RaiseError)
            throw ZulError(e.message());
        return false;
    }
}

void TZulFTP::upload(const QString &lLocal, const QString &lRemote)
{
    QFile file(lLocal);
    if (!file.open(QIODevice::ReadOnly))
        throw ZulError(file.errorString() + QStringLiteral(": ") + lLocal);
    prepare(lRemote);
    CURL *h = fCurl->handle();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readFrom);
    curl_easy_setopt(h, CURLOPT_READDATA, &file);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    fWorkMax = file.size();
    notify(QStringLiteral("begin"), {}, fWorkMax, 0);
    const auto finish = qScopeGuard([this] { notify(QStringLiteral("end"), {}, 0, 0); });
    runReportingWork();
}

int32_t TZulFTP::GetFile(const QString &dFile, const QString &lFile)
{
    withFolderOf(dFile, [this, &lFile](const QString &lRemote) { download(lRemote, lFile); });
    return 0;
}

void TZulFTP::download(const QString &lRemote, const QString &lLocal)
{
    QSaveFile file(lLocal);
    if (!file.open(QIODevice::WriteOnly))
        throw ZulError(file.errorString() + QStringLiteral(": ") + lLocal);
    prepare(lRemote);
    CURL *h = fCurl->handle();
    TZulCurlTarget target;
    target.Device = &file;
    target.MaxBytes = MaxFileBytes;
    fCurl->setTarget(target);
    // The size the server announces (FTP's SIZE, SFTP's file attributes) is checked first.
    if (MaxFileBytes > 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxFileBytes));
    fWorkMax = 0;
    notify(QStringLiteral("begin"), {}, 0, 0);
    try {
        const auto finish = qScopeGuard([this] { notify(QStringLiteral("end"), {}, 0, 0); });
        runReportingWork();
    } catch (const ZulError &) {
        if (target.TooLarge || fCurl->ErrorCode() == CURLE_FILESIZE_EXCEEDED)
            throw ZulError(kFileTooLarge.arg(MaxFileBytes) + lRemote);
        throw;
    }
    if (!file.commit())
        throw ZulError(file.errorString() + QStringLiteral(": ") + lLocal);
}

bool TZulFTP::LoadLinesFromFile(const QString &lName, QStringList *L)
{
    fLastError.clear();
    try {
        if (!FileExists(lName))
            return true;
        QTemporaryFile local;
        if (!local.open())
            throw ZulError(local.errorString());
        local.close();
        GetFile(lName, local.fileName());
        QStringList lines;
        TZulUtils::LoadLinesFromFile(local.fileName(), lines);
        if (L)
            L->append(lines);
        return true;
    } catch (const ZulError &e) {
        return reportOrRaise(e.message());
    }
}

bool TZulFTP::SaveLinesToFile(const QString &lName, const QStringList &L)
{
    QTemporaryFile local;
    if (!local.open())
        throw ZulError(local.errorString());
    local.close();
    if (TZulUtils::SaveTextToUTF8File(L.join(QStringLiteral("\r\n")), local.fileName()).isEmpty())
        throw ZulError(QStringLiteral("Nie można zapisać pliku: ") + local.fileName());
    withFolderOf(lName, [this, &local](const QString &lRemote) { upload(local.fileName(), lRemote); });
    return true;
}
