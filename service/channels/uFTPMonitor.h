// TFTPMonitor, the FTP channel: a worker that takes the receipt documents (".xml") and
// command scripts (".in") from a folder on an FTP or SFTP server, marks each taken file on
// the server by renaming it to ".pr", hands a local copy to the job sink, has the sink run
// the stored jobs and uploads the answer files (".out") the command scripts wrote.
#pragma once

#include "framework/ZulThread.h"
#include "service/channels/uZulChannel.h"
#include "service/queue/uZulFetchedJobs.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>

class TZulFTP;

class TFTPMonitor : public TZulThread, public IZulChannel
{
public:
    // The server the channel polls; no poll runs while Host is empty or Port is 0.
    struct TServer
    {
        QString Host;
        uint16_t Port = 0;
        QString UserName;
        QString Password;
        QString Folder;
        bool Passive = false;
    };

    // The worker "FTPMonitor", disabled, with FTPPoll as its loop handler, handing its jobs
    // (source 5) through lImportFolder to lSink, which must outlive it. Downloaded copies and
    // the answers of the command scripts live in lDataFolder's subfolder "ftp" (made when
    // missing). Of the hooks it uses Log. Unless lCreateSuspended it starts with the main
    // thread's event loop.
    TFTPMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, const QString &lDataFolder,
                const QString &lImportFolder, bool lCreateSuspended = false);
    ~TFTPMonitor() override;

    // The server; the next poll uses a new value. Any thread.
    TServer Server() const;
    void setSettings(const QString &lHost, uint16_t lPort, const QString &lUserName, const QString &lPassword,
                     const QString &lFolder, bool lPassive);
    // Whether the client disconnects at the end of every poll; true after creation.
    bool AutoDisconnect = true;
    // The local folder, ending with the separator.
    const QString &LocalFolder() const { return fLocalFolder; }
    // Nothing when the value does not change; otherwise logs " *** FTPFolder: Enabled", or
    // " *** FTPFolder: Disabled" and disconnects when a running channel is switched off,
    // then switches the worker. Main thread.
    void setEnabled(bool lEnabled);

    // ---- The channel (IZulChannel) ----------------------------------------------------
    TZulThread &Worker() override { return *this; }
    // The server from the FTPMonitor settings, Interval from Frequency.
    void Configure(const TCONFIG &lConfig) override;
    void Switch(bool lOn) override { setEnabled(lOn); }

    // One poll: connects ("auto": SFTP on ports 22 and 1022, FTP otherwise), lists the
    // remote folder and looks at its "*.xml" and "*.in" files (extensions in small letters),
    // sorted without regard to case. Each is downloaded to the local folder, none larger than
    // a job may be (one the server announces larger is not fetched at all); a file that
    // cannot be fetched, a connection or a listing that fails, is logged once while the
    // reason stays the same. A ".in" file is
    // taken only when it contains "EXECUTE" in capitals. A taken file is stored by the sink
    // and put on the disk before it is renamed to ".pr" on the server, so a job is never
    // lost; one whose rename failed is found stored at the next poll (same name, same
    // content) and only renamed then, so it is never stored twice. After the stored jobs have run, each local ".out" file is
    // uploaded under a passing name, renamed to its own name once whole and then deleted;
    // one that cannot be sent waits for the next poll. Stops when the worker is being
    // terminated, a transfer in progress given up at once. Never raises: errors go to the
    // main log.
    void FTPPoll();

private:
    [[nodiscard]] bool connect(const TServer &lServer);
    [[nodiscard]] bool listJobFiles(QStringList &lNames);
    void takeFile(const QString &lName);
    void logPollFault(const QString &lLine);
    void logFileFault(const QString &lName, const QString &lLine);
    void forgetFaultsOfFilesGone(const QStringList &lNames);
    [[nodiscard]] bool storeJob(const QString &lLocal, const QString &lStored);
    void runStoredJobs();
    void sendAnswers();
    [[nodiscard]] bool sendAnswer(const QString &lLocal);
    void disconnect();
    void log(const QString &lLine) const;

    IZulJobSink &fSink;
    const TZulFetchedJobs fJobs;
    TZulChannelHooks fHooks;
    QString fLocalFolder;
    mutable std::mutex fServerMutex;
    TServer fServer;
    std::mutex fClientMutex;           // held by a poll while it uses the client
    std::unique_ptr<TZulFTP> fClient;
    QHash<QString, QString> fFileFaults;  // remote name -> the fault logged for it; own thread
    QString fPollFault;                   // the connection's or listing's fault logged last; own thread
};
