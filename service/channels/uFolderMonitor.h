// TFolderMonitor, the folder channel: a worker that takes the receipt documents (".xml")
// and command scripts (".in") other programs drop into a watched folder, or into its
// subfolders named after fiscal printers, marks each as taken by renaming it to ".pr" and
// hands it to the job sink, then has the sink run the stored jobs.
#pragma once

#include "platform/ZulFileClaim.h"
#include "core/ZulLocked.h"
#include "framework/ZulThread.h"
#include "service/channels/uZulChannel.h"

#include <QString>
#include <QStringList>


class TFolderMonitor : public TZulThread, public IZulChannel
{
public:
    // The worker "FolderMonitor" (made unique by the registry), disabled, with FolderPoll as
    // its loop handler, handing its jobs (source 4) to lSink, which must outlive it. Of the
    // hooks it uses PrinterNames (no subfolder is watched without it), FilterFiles (adds
    // nothing without it) and Log. Unless lCreateSuspended it starts with the main thread's
    // event loop.
    TFolderMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, bool lCreateSuspended = false);

    // The watched folder; the next poll uses a new value. Any thread.
    QString Folder() const { return fFolder.Get(); }
    void setFolder(const QString &lFolder) { fFolder.Set(lFolder); }
    // Nothing when the value does not change; otherwise logs " *** MonitorFolder: Enabled",
    // or " *** MonitorFolder: Disabled" when a running channel is switched off, then
    // switches the worker. Main thread (or as TZulThread::setEnabled).
    void setEnabled(bool lEnabled);

    // ---- The channel (IZulChannel) ----------------------------------------------------
    TZulThread &Worker() override { return *this; }
    // Folder from FolderMonitorFolder, Interval from Frequency.
    void Configure(const TCONFIG &lConfig) override;
    void Switch(bool lOn) override { setEnabled(lOn); }

    // One poll: the watched folder (no printer name), then each printer's existing
    // subfolder. Per folder the "*.xml" and "*.in" files without a ".pr" twin and the
    // filters' names, sorted without regard to case, each name once, are looked at in that
    // order; a ".in" file is taken when it contains "EXECUTE" in any letter case, a ".xml"
    // file when it contains "<" and ">", any other when its trimmed text is longer than 5
    // characters; a ".xml" file without them is taken all the same once it has stayed
    // unchanged for kUnfinishedDocumentSeconds, so the sink refuses it (".err", the main log)
    // rather than it waiting unseen for ever. A taken file is renamed to ".pr" and handed to
    // the sink (TakeJob); one
    // that cannot be renamed stays for the next poll and is not handed on. When the sink
    // raised, the file gets its found name back and is tried again at the next poll. Once
    // the folder's files are handed on and the stored jobs are on the disk (SyncToDisk),
    // each ".pr" file whose job was stored is deleted (so the sender may reuse the name) and
    // each refused one is renamed to ".err" for the sender to see. The stored jobs run
    // (RunStoredJobs) after each folder that had files. Stops when the worker is being
    // terminated. Never raises: errors go to the main log.
    //
    // The first poll of each folder first settles the ".pr" files a killed run left behind:
    // one whose job is stored is deleted, any other gets a found name back (".xml" when its
    // text starts with "<", else ".in"; a number is added when that name is in use again)
    // and is taken again.
    void FolderPoll();
    static constexpr qint64 kUnfinishedDocumentSeconds = 10;

private:
    struct TFolderEntry
    {
        QString Printer;
        QString Folder;
    };
    // A file handed to the sink: its ".pr" name, the name it was found under, the answer.
    struct TTakenFile
    {
        QString Taken;
        QString FoundAs;
        int Answer;
        std::shared_ptr<ZulFileClaim> Claim;  // held until the file is let go
    };
    QList<TFolderEntry> folderEntries() const;
    [[nodiscard]] bool pollEntry(const TFolderEntry &lEntry);
    [[nodiscard]] bool collectFiles(const QString &lFolder, QStringList &lNames);
    void addFilterNames(const QString &lFolder, QStringList &lNames);
    void claimFile(const QString &lName, QList<TTakenFile> &lClaimed);
    void handOn(QList<TTakenFile> &lClaimed, const QString &lPrinter, QList<TTakenFile> &lTaken);
    void letGo(const QList<TTakenFile> &lTaken, const QString &lFolder);
    void recoverTaken(const QString &lFolder);
    void runStoredJobs();
    void log(const QString &lLine) const;

    IZulJobSink &fSink;
    TZulChannelHooks fHooks;
    TZulLocked<QString> fFolder;
    QStringList fSettledFolders;  // folders whose leftover ".pr" files were settled; own thread
};
