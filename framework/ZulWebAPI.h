// TZulWebApi: the background worker through which the program checks in with its maker's
// web service: it posts a form describing the installation, tries the service's base
// addresses in order, and carries out what the reply asks for (messages, questions,
// addresses to open, scripts, files to write, the end of the program) through the alert
// queue, handing every command of the reply to the application object as well.
#pragma once

#include "framework/ZulThread.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

class IXMLNode;
class TZulBaseApp;

// What the worker needs of the program. Called on the worker's thread: every member must be
// safe there (TZulAppWebApiHost reads only what start-up wrote and queues alerts).
class TZulWebApiHost
{
public:
    virtual ~TZulWebApiHost() = default;
    // The service's base addresses, tried in order.
    virtual QStringList ServiceUrls() const = 0;
    // The installation's fields in the order they are posted: "appname", "appversion",
    // "appcoreversion", "appplatform", "appbit", "lang", "country", "appid", "developer".
    virtual QList<std::pair<QString, QString>> InstallationFields() const = 0;
    // Queues an alert (a TAlertType) for the main thread.
    virtual void SendMessageAlert(int32_t lType, const QString &lMsg1, const QString &lMsg2, const QString &lMsg3) = 0;
    // Queues an error box with lMsg (a message text that the box translates).
    virtual void ShowMessageError(const QString &lMsg) = 0;
    // A file name from a reply with its text variables ("{@pathdata}") replaced.
    virtual QString ExpandFileName(const QString &lName) const = 0;
    // The folder every file a reply writes must lie in.
    virtual QString DataFolder() const = 0;
    // The application object that receives the reply's commands; null when there is none.
    virtual TZulBaseApp *MainApp() const = 0;
    // Whether a reply may write lFile (a full name inside the data folder).
    virtual bool MaySave(const QString &lFile) const
    {
        static_cast<void>(lFile);
        return true;
    }
    // The certificates the service's TLS certificate must be signed by (a PEM file); the
    // system's trusted ones when empty.
    virtual QString CAFile() const { return {}; }
    // A file a reply's "save" names and may not write whatever MaySave says: outside the data
    // folder, or reached through a symbolic link in it. Here a warning on the standard error.
    virtual void SaveRefused(const QString &lName) const;
};

// Life: created and started enabled by its owner (the one worker, see Instance) -> checks
// run when asked, on its own thread, at the next wake-up (within 250 ms) -> at shutdown the
// owner disables it and calls Terminate; it frees itself once its body ended. The host
// must outlive the worker's body.
class TZulWebApi : public TZulThread
{
public:
    // The path after each base address, and the time-outs of a post.
    static const QString kCheckPath;  // "ZulAPIv2/check"
    // The commands carried out of one reply at the most.
    static constexpr int32_t kMaxReplyCommands = 100;
    static constexpr int32_t kConnectMs = 2000;
    static constexpr int32_t kReadMs = 4000;
    // The error box of a manual check that reached no address, before the error's text.
    static const QString kNoServer;  // "Wystąpił problem w komunikacji z serwerem. %1%#"
    // Why nothing is called when the program definition names no address of the service.
    static const QString kNoAddress;  // "Nie ustawiono adresu usługi sieciowej producenta (webapi w program.xml)"

    // Creates and starts the worker, enabled, and makes it the one worker.
    explicit TZulWebApi(TZulWebApiHost *lHost);
    ~TZulWebApi() override;

    // The one worker; null before one is made and once its body has ended.
    static TZulWebApi *Instance();

    // Ask for a check; a request made while a check runs is kept and served after it.
    void AutoCheck();
    void ManualCheck();

    // Tries the base addresses in order until a post succeeds; without any it calls nothing.
    // When every one failed (or there is none), a manual check queues one error box with the
    // last error (kNoAddress); an automatic one stays silent. Always false.
    bool GetCheck(bool lManual, bool lShow);
    // Posts the installation's fields and lFields (name=value lines; "@name=file" sends a
    // local file; a list whose first line is no such line goes whole in the field "xml") to
    // lAddress and hands the reply to ParseReply, lFields emptied first. Throws ZulError on a
    // failure to connect or read, an error status, or a reply that is no XML.
    int32_t PostRequest(const QString &lAddress, QStringList &lFields, QString &lResultValue,
                        QString &lResultValue2);
    // Reads the reply: answers "result" (0 when absent or no number); "results" lines into
    // lFields; "resultvalue", "resultvalue2"; writes the "save" files (only inside the data
    // folder, and only those the host lets it); carries out the "command" elements, the first
    // kMaxReplyCommands of them (the rest are refused, logged once). Throws ZulError when it is no XML.
    int32_t ParseReply(const QString &lReply, QStringList &lFields, QString &lResultValue, QString &lResultValue2);

private:
    void runPending();
    void saveFiles(IXMLNode *lRoot);
    void runCommands(IXMLNode *lRoot);
    void runCommand(const QString &lName, IXMLNode *lCommand);
    // Where a reply's file goes: the data folder as the file system resolves it, and the file's
    // full name in it (empty when refused).
    struct TTarget
    {
        QString Folder;
        QString File;
    };
    TTarget safeTarget(const QString &lName) const;

    TZulWebApiHost *fHost;
    std::mutex fPendingLock;
    QString fPending;
    static std::atomic<TZulWebApi *> sInstance;
};
