#include "service/channels/uFolderMonitor.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "service/uZulPrinterConfig.h"
#include "service/queue/uZulPrinterTables.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace {

// The same path with the extension ".pr": the mark that the file was taken.
QString takenName(const QString &lName)
{
    const QFileInfo info(lName);
    const QString base = lName.left(lName.size() - info.fileName().size());
    const QString fileName = info.fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return base + (dot < 0 ? fileName : fileName.left(dot)) + QStringLiteral(".pr");
}

// Orders names without regard to case; names that differ in case only keep a fixed order.
bool nameBefore(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.compare(b, Qt::CaseSensitive) < 0;
}

// Sorts lName into lNames; a name already there is ignored. Names are compared exactly:
// on a case-sensitive file system "a.xml" and "A.xml" are two files, and dropping one of
// them would leave it untaken for ever.
void addName(QStringList &lNames, const QString &lName)
{
    const auto at = std::lower_bound(lNames.begin(), lNames.end(), lName, nameBefore);
    if (at == lNames.end() || *at != lName)
        lNames.insert(at, lName);
}

// Sorts in the folder's files matching lMask that have no ".pr" twin.
void addUntakenFiles(const QString &lFolder, const QString &lMask, QStringList &lNames)
{
    QStringList found;
    TZulUtils::DirectoryList(lFolder, lMask, found);
    for (const QString &name : found) {
        if (!TZulUtils::FileExists(takenName(name)))
            addName(lNames, name);
    }
}

// The name a leftover ".pr" file was most likely found under: a receipt document starts
// with "<", a command script does not. A name in use again gets a number added.
QString foundNameOf(const QString &lTaken)
{
    const QString base = lTaken.left(lTaken.size() - 3);
    const QString ext = TZulUtils::LoadTextFromFile(lTaken).trimmed().startsWith(QLatin1Char('<'))
                            ? QStringLiteral(".xml")
                            : QStringLiteral(".in");
    QString name = base + ext;
    for (int n = 1; TZulUtils::FileExists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n) + ext;
    return name;
}

// Whether the file was last changed at least lSeconds ago.
bool unchangedFor(const QString &lName, qint64 lSeconds)
{
    return QFileInfo(lName).lastModified().secsTo(QDateTime::currentDateTime()) >= lSeconds;
}

// Whether the content of a found file makes it a job. A file too large to read is taken
// unread, and a ".xml" file that left its sender without becoming a document is taken as it
// is: the job sink refuses them where the sender sees it.
bool isJob(const QString &lName)
{
    if (TZulUtils::FileSize(lName) > ZulMaxJobBytes)
        return true;
    const QString text = TZulUtils::LoadTextFromFile(lName);
    const QString ext = QFileInfo(lName).suffix().toLower();
    if (ext == u"in")
        return text.toUpper().contains(QStringLiteral("EXECUTE"));
    if (ext == u"xml")
        return (text.contains(QLatin1Char('<')) && text.contains(QLatin1Char('>'))) ||
               unchangedFor(lName, TFolderMonitor::kUnfinishedDocumentSeconds);
    return text.trimmed().size() > 5;
}

}  // namespace

TFolderMonitor::TFolderMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks,
                               bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("FolderMonitor"), lCreateSuspended), fSink(lSink), fHooks(std::move(lHooks))
{
    setOnRunLoop([this] { FolderPoll(); });
}

void TFolderMonitor::setEnabled(bool lEnabled)
{
    ZulSwitchChannel(*this, lEnabled, ZulSwitchLines(QStringLiteral("MonitorFolder")), fHooks.Log);
}

void TFolderMonitor::Configure(const TCONFIG &lConfig)
{
    setFolder(lConfig.fFolderFolder);
    setInterval(lConfig.fFrequency);
}

void TFolderMonitor::FolderPoll()
{
    try {
        for (const TFolderEntry &entry : folderEntries()) {
            if (Terminated() || !pollEntry(entry))
                return;
        }
    } catch (const std::exception &e) {
        log(QStringLiteral(" *** MonitorFolder (Error 0x01): ") + ZulErrorText(e));
    }
}

// The watched folder, then each printer's subfolder that exists. Entries are kept as
// pairs, so a "#" in the folder's path is part of the path.
QList<TFolderMonitor::TFolderEntry> TFolderMonitor::folderEntries() const
{
    const QString folder = Folder();
    QList<TFolderEntry> entries{{QString(), folder}};
    if (folder.isEmpty() || !fHooks.PrinterNames)
        return entries;
    for (const QString &printer : fHooks.PrinterNames()) {
        const QString sub = QDir(folder).filePath(printer);
        if (!printer.isEmpty() && TZulUtils::DirectoryExists(sub))
            entries.append({printer, sub});
    }
    return entries;
}

// One folder; false when the whole poll is to stop.
bool TFolderMonitor::pollEntry(const TFolderEntry &lEntry)
{
    if (lEntry.Folder.isEmpty() || !TZulUtils::DirectoryExists(lEntry.Folder))
        return true;
    if (!fSettledFolders.contains(lEntry.Folder)) {
        fSettledFolders.append(lEntry.Folder);
        recoverTaken(lEntry.Folder);
    }
    QStringList names;
    if (!collectFiles(lEntry.Folder, names))
        return false;
    addFilterNames(lEntry.Folder, names);
    if (Terminated())
        return false;
    QList<TTakenFile> claimed;
    for (const QString &name : names) {
        if (Terminated())
            break;
        if (isJob(name))
            claimFile(name, claimed);
    }
    QList<TTakenFile> taken;
    handOn(claimed, lEntry.Printer, taken);
    letGo(taken, lEntry.Folder);
    if (Terminated())
        return false;
    if (!names.isEmpty())
        runStoredJobs();
    return true;
}

// The "*.xml", then the "*.in" files without a ".pr" twin; false when the worker is being
// terminated between the two.
bool TFolderMonitor::collectFiles(const QString &lFolder, QStringList &lNames)
{
    try {
        addUntakenFiles(lFolder, QStringLiteral("*.xml"), lNames);
        if (Terminated())
            return false;
        addUntakenFiles(lFolder, QStringLiteral("*.in"), lNames);
    } catch (const std::exception &e) {
        log(QStringLiteral(" *** MonitorFolder (Error 0x02): ") + ZulErrorText(e));
    }
    return true;
}

// The names the "folder" filter scripts add. Blank lines are no names: they are left
// out rather than ending the poll.
void TFolderMonitor::addFilterNames(const QString &lFolder, QStringList &lNames)
{
    QString answer;
    if (!fHooks.FilterFiles || !fHooks.FilterFiles(lFolder, answer) || answer.isEmpty())
        return;
    for (const QString &line : answer.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if (!line.trimmed().isEmpty())
            addName(lNames, line);
    }
}

// Marks the file as taken; a file that cannot be renamed is not handed on, so it is never
// queued twice. The claim comes before the rename and stays with the file: a program
// watching the same folder neither takes the file too nor settles it as a leftover while
// this one holds it.
void TFolderMonitor::claimFile(const QString &lName, QList<TTakenFile> &lClaimed)
{
    auto claim = std::make_shared<ZulFileClaim>(lName);
    const QString taken = takenName(lName);
    if (claim->Held() && TZulUtils::FileRename(lName, taken))
        lClaimed.append({taken, lName, 0, claim});
}

// The poll's taken files go to the sink together, which may store their jobs in one commit.
// A file the sink answered is added to lTaken; one whose job raised gets its name back.
void TFolderMonitor::handOn(QList<TTakenFile> &lClaimed, const QString &lPrinter, QList<TTakenFile> &lTaken)
{
    if (lClaimed.isEmpty())
        return;
    std::vector<TZulJobFile> jobs;
    jobs.reserve(size_t(lClaimed.size()));
    for (const TTakenFile &file : std::as_const(lClaimed))
        jobs.push_back({file.Taken, file.FoundAs, lPrinter, ZulJobSource::Folder});
    const std::vector<TZulJobTaken> answers = fSink.TakeJobs(jobs);
    for (qsizetype i = 0; i < lClaimed.size(); ++i) {
        TTakenFile &file = lClaimed[i];
        try {
            if (answers.at(size_t(i)).Raised)
                std::rethrow_exception(answers[size_t(i)].Raised);
            file.Answer = answers[size_t(i)].Answer;
            lTaken.append(std::move(file));
        } catch (const std::exception &e) {
            log(QStringLiteral(" *** MonitorFolder (Error 0x04): ") + ZulErrorText(e));
            if (!TZulUtils::FileRename(file.Taken, file.FoundAs))
                log(QStringLiteral(" *** MonitorFolder (Error 0x05): ") + file.Taken);
        }
    }
}

// Once the stored jobs are on the disk, a stored job's file is deleted, so the name is free
// for the sender's next job, and a refused one stays as ".err" beside the sender's files.
// When the disk refuses, the files stay ".pr" and the folder is settled again at the next
// poll.
void TFolderMonitor::letGo(const QList<TTakenFile> &lTaken, const QString &lFolder)
{
    if (lTaken.isEmpty())
        return;
    try {
        fSink.SyncToDisk();
    } catch (const std::exception &e) {
        log(QStringLiteral(" *** MonitorFolder (Error 0x04): ") + ZulErrorText(e));
        fSettledFolders.removeAll(lFolder);
        return;
    }
    for (const TTakenFile &file : lTaken) {
        bool done = true;
        if (file.Answer >= 0) {
            done = TZulUtils::FileDelete(file.Taken);
        } else {
            const QString refused = TZulUtils::URLChangeFileExt(file.FoundAs, QStringLiteral(".err"));
            done = TZulUtils::FileDelete(refused) && TZulUtils::FileRename(file.Taken, refused);
        }
        if (!done)
            log(QStringLiteral(" *** MonitorFolder (Error 0x05): ") + file.Taken);
    }
}

// A leftover whose job is stored is let go as a stored file; any other is taken again. One
// that another running program holds is its own and is left alone.
void TFolderMonitor::recoverTaken(const QString &lFolder)
{
    QStringList leftovers;
    TZulUtils::DirectoryList(lFolder, QStringLiteral("*.pr"), leftovers);
    QList<TTakenFile> stored;
    for (const QString &taken : leftovers) {
        auto claim = std::make_shared<ZulFileClaim>(taken);
        if (!claim->Held())
            continue;
        const QString base = taken.left(taken.size() - 3);
        if (fSink.IsStored(taken, base + QStringLiteral(".xml")) || fSink.IsStored(taken, base + QStringLiteral(".in")))
            stored.append({taken, taken, 0, claim});
        else if (!TZulUtils::FileRename(taken, foundNameOf(taken)))
            log(QStringLiteral(" *** MonitorFolder (Error 0x05): ") + taken);
    }
    letGo(stored, lFolder);
}

void TFolderMonitor::runStoredJobs()
{
    try {
        fSink.RunStoredJobs();
    } catch (const std::exception &e) {
        log(QStringLiteral(" *** MonitorFolder (Error 0x03): ") + ZulErrorText(e));
    }
}

void TFolderMonitor::log(const QString &lLine) const
{
    if (fHooks.Log)
        fHooks.Log(lLine);
}
