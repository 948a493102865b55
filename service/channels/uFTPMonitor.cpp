#include "service/channels/uFTPMonitor.h"

#include "core/ZulError.h"
#include "framework/ZulFTP.h"
#include "core/ZulUtils.h"
#include "service/uZulPrinterConfig.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulDataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Each server answer is waited for this long, so the worker ends soon after the program asks.
constexpr int32_t kAnswerTimeoutMs = 10000;

// The same name with the extension ".pr": the mark on the server that the file was taken.
QString takenName(const QString &lName)
{
    const qsizetype dot = lName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? lName : lName.left(dot)) + QStringLiteral(".pr");
}

// Receipt documents and command scripts; the extension's letter case counts.
bool isJobName(const QString &lName)
{
    return lName.endsWith(QStringLiteral(".xml")) || lName.endsWith(QStringLiteral(".in"));
}

// Orders names without regard to case; names that differ in case only keep a fixed order.
bool nameBefore(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.compare(b, Qt::CaseSensitive) < 0;
}

// A command script is a job only once its sender wrote the closing "EXECUTE".
bool isJob(const QString &lName, const QString &lLocal)
{
    if (QFileInfo(lName).suffix().toLower() != u"in")
        return true;
    return TZulUtils::LoadTextFromFile(lLocal).contains(QStringLiteral("EXECUTE"));
}

// Whether both files exist with the same bytes.
bool sameContent(const QString &lA, const QString &lB)
{
    QFile a(lA);
    QFile b(lB);
    return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.size() == b.size() &&
           a.readAll() == b.readAll();
}

}  // namespace

TFTPMonitor::TFTPMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, const QString &lDataFolder,
                         const QString &lImportFolder, bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("FTPMonitor"), lCreateSuspended),
      fSink(lSink),
      fJobs(lSink, lImportFolder),
      fHooks(std::move(lHooks)),
      fLocalFolder(lDataFolder + ZulDataFolder::Ftp),
      fClient(std::make_unique<TZulFTP>())
{
    fClient->TimeoutMs = kAnswerTimeoutMs;
    fClient->MaxFileBytes = ZulMaxJobBytes;
    fClient->Stopping = [this] { return Terminated(); };
    QDir().mkpath(fLocalFolder);
    setOnRunLoop([this] { FTPPoll(); });
}

TFTPMonitor::~TFTPMonitor() = default;

TFTPMonitor::TServer TFTPMonitor::Server() const
{
    std::lock_guard lock(fServerMutex);
    return fServer;
}

void TFTPMonitor::setSettings(const QString &lHost, uint16_t lPort, const QString &lUserName, const QString &lPassword,
                              const QString &lFolder, bool lPassive)
{
    std::lock_guard lock(fServerMutex);
    fServer = {lHost, lPort, lUserName, lPassword, lFolder, lPassive};
}

void TFTPMonitor::setEnabled(bool lEnabled)
{
    if (!ZulSwitchChannel(*this, lEnabled, ZulSwitchLines(QStringLiteral("FTPFolder")), fHooks.Log))
        return;
    if (!lEnabled && isRunning()) {
        // A poll in progress disconnects at its end, as the worker is switched off by then.
        std::unique_lock lock(fClientMutex, std::try_to_lock);
        if (lock.owns_lock())
            fClient->Disconnect();
    }
}

void TFTPMonitor::Configure(const TCONFIG &lConfig)
{
    setSettings(lConfig.fFTPHost, lConfig.fFTPPort, lConfig.fFTPUsername, lConfig.fFTPPassword, lConfig.fFTPFolder,
                lConfig.fFTPPassive);
    setInterval(lConfig.fFrequency);
}

void TFTPMonitor::FTPPoll()
{
    const TServer server = Server();
    if (server.Host.isEmpty() || server.Port == 0)
        return;
    std::lock_guard lock(fClientMutex);
    try {
        QStringList names;
        if (connect(server) && listJobFiles(names) && !Terminated()) {
            forgetFaultsOfFilesGone(names);
            for (const QString &name : names) {
                if (Terminated())
                    break;
                takeFile(name);
            }
            if (!Terminated() && !names.isEmpty())
                runStoredJobs();
            if (!Terminated())
                sendAnswers();
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("FTP: ") + ZulErrorText(e));
    }
    if (AutoDisconnect || !Enabled())
        disconnect();
}

bool TFTPMonitor::connect(const TServer &lServer)
{
    fClient->RaiseError = false;
    log(QStringLiteral(" *** FTPFolder: Łączenie do serwera..."));
    try {
        fClient->Connect(QStringLiteral("auto"), lServer.Host, lServer.Port, lServer.UserName, lServer.Password,
                         lServer.Folder, lServer.Passive);
    } catch (const std::exception &e) {
        logPollFault(QStringLiteral("FTP: Connection fail! Msg: ") + ZulErrorText(e));
        return false;
    }
    log(QStringLiteral(" *** FTPFolder: Połączono!"));
    return true;
}

// The job files of the current remote folder, sorted without regard to case, each once.
bool TFTPMonitor::listJobFiles(QStringList &lNames)
{
    QStringList listing;
    if (!fClient->ListFiles(&listing)) {
        logPollFault(QStringLiteral("FTP: List files fail! Msg: ") + fClient->LastError());
        return false;
    }
    fPollFault.clear();
    for (const QString &name : listing) {
        if (isJobName(name) && !lNames.contains(name))
            lNames.append(name);
    }
    std::sort(lNames.begin(), lNames.end(), nameBefore);
    return true;
}

// Downloads the file, stores it as a job and only then marks it taken on the server. The
// stored copy is kept as "<name>.stored" until the rename succeeds: when it failed, the next
// poll finds the same content stored and only renames, so the job is neither lost nor
// stored twice, while a new job sent again under the same name is stored as it should be.
void TFTPMonitor::takeFile(const QString &lName)
{
    const QString local = fLocalFolder + lName;
    const QString stored = local + QStringLiteral(".stored");
    try {
        fClient->GetFile(lName, local);
    } catch (const std::exception &e) {
        if (!Terminated())
            logFileFault(lName, QStringLiteral("FTP: LoadLinesFromFile! Msg: ") + ZulErrorText(e));
        TZulUtils::FileDelete(local);
        return;
    }
    fFileFaults.remove(lName);
    if (isJob(lName, local) && (sameContent(local, stored) || storeJob(local, stored))) {
        try {
            fClient->RenameFile(lName, takenName(lName));
            TZulUtils::FileDelete(stored);
        } catch (const std::exception &e) {
            log(QStringLiteral("FTP: RenameFile! Msg: ") + ZulErrorText(e));
        }
    }
    TZulUtils::FileDelete(local);
}

// A connection or a listing that fails for the same reason poll after poll (a folder listing
// over its bound, which the connection reads too when it goes to its folder) is logged once,
// and again when the reason changes or after a poll whose listing worked.
void TFTPMonitor::logPollFault(const QString &lLine)
{
    if (lLine != std::exchange(fPollFault, lLine))
        log(lLine);
}

// A file that cannot be fetched for the same reason poll after poll (larger than a job may
// be, a name too long for the local disk) is logged once, and again only when the reason
// changes.
void TFTPMonitor::logFileFault(const QString &lName, const QString &lLine)
{
    const auto logged = fFileFaults.constFind(lName);
    if (logged != fFileFaults.cend() && *logged == lLine)
        return;
    fFileFaults.insert(lName, lLine);
    log(lLine);
}

// The faults of files no longer on the server are forgotten, so the record never outgrows
// the folder.
void TFTPMonitor::forgetFaultsOfFilesGone(const QStringList &lNames)
{
    for (auto it = fFileFaults.begin(); it != fFileFaults.end();)
        it = lNames.contains(it.key()) ? std::next(it) : fFileFaults.erase(it);
}

// True once the job is stored and on the disk, so its source may be let go. The download
// kept to the bound of a job.
bool TFTPMonitor::storeJob(const QString &lLocal, const QString &lStored)
{
    try {
        QFile local(lLocal);
        if (!local.open(QIODevice::ReadOnly))
            throw ZulError(local.errorString() + QStringLiteral(": ") + lLocal);
        TZulJobFile job;
        job.FoundAs = lLocal;
        job.Source = ZulJobSource::Ftp;
        QString error;
        static_cast<void>(fJobs.HandOn(local.readAll(), QLatin1Char('.') + QFileInfo(lLocal).suffix(), job, error));
    } catch (const std::exception &e) {
        log(QStringLiteral("FTP: ParseFile! Msg: ") + ZulErrorText(e));
        return false;
    }
    TZulUtils::FileDelete(lStored);
    if (!QFile::copy(lLocal, lStored))
        log(QStringLiteral("FTP: ParseFile! Msg: ") + lStored);
    return true;
}

void TFTPMonitor::runStoredJobs()
{
    try {
        fSink.RunStoredJobs();
    } catch (const std::exception &e) {
        log(QStringLiteral("FTP: RunFiscalPool! Msg: ") + ZulErrorText(e));
    }
}

void TFTPMonitor::sendAnswers()
{
    QStringList answers;
    TZulUtils::DirectoryList(fLocalFolder, QStringLiteral("*.out"), answers);
    for (const QString &local : answers) {
        if (Terminated())
            return;
        if (sendAnswer(local)) {
            log(QStringLiteral("FTP: SendFile! Msg: ") + fClient->LastError());
            TZulUtils::FileDelete(local);
        }
    }
}

// The answer goes up under a passing name and gets its own only once whole, so the sender
// never reads half of it.
bool TFTPMonitor::sendAnswer(const QString &lLocal)
{
    const QString name = QFileInfo(lLocal).fileName();
    const QString passing = name + QStringLiteral(".part");
    if (!fClient->SendFile(lLocal, passing))
        return false;
    try {
        if (fClient->FileExists(name))
            fClient->DeleteFile(name);
        return fClient->RenameFile(passing, name);
    } catch (const std::exception &e) {
        log(QStringLiteral("FTP: SendFile! Msg: ") + ZulErrorText(e));
        return false;
    }
}

void TFTPMonitor::disconnect()
{
    try {
        fClient->Disconnect();
    } catch (const std::exception &) {
        // The connection is given up either way.
    }
}

void TFTPMonitor::log(const QString &lLine) const
{
    if (fHooks.Log)
        fHooks.Log(lLine);
}
