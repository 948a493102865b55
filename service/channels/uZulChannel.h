// IZulChannel, an integration channel as the channel start-up drives it, and what every
// channel is made with: the job sink it hands its jobs to and the hooks for what is not the
// job queue.
#pragma once

#include "service/commands/uZulCommandSession.h"
#include "service/queue/uZulJobSink.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TCONFIG;
class TObject;
class TQamDatabase;
class TZulFiscalPrinter;
class TZulThread;

// The lines a channel logs when it is switched; an empty line is not logged.
struct TZulSwitchLines
{
    QString On;
    QString Off;
};

// " *** <lName>: Enabled" followed by lOnDetail, and " *** <lName>: Disabled".
TZulSwitchLines ZulSwitchLines(const QString &lName, const QString &lOnDetail = QString());

// Switches a channel's worker as every channel does: nothing when lOn is its state already
// (answers false); otherwise lLog gets lLines.On when it is switched on, or lLines.Off when a
// running worker is switched off, then the worker is switched (answers true). Main thread
// (or as TZulThread::setEnabled).
bool ZulSwitchChannel(TZulThread &lWorker, bool lOn, const TZulSwitchLines &lLines,
                      const std::function<void(const QString &lLine)> &lLog);

// How long the command servers (TCP and HTTP) let a request take to come whole, and a
// connection stay open without one, in milliseconds.
constexpr int ZulConnectionTimeoutMs = 60000;

// What a channel asks of the application object besides the job sink. A hook runs on the
// thread the channel works on (its own, or the main thread for the command servers); an
// empty hook is skipped.
struct TZulChannelHooks
{
    // Whether a session may have what the guarded commands do done for it; when not, the
    // interpreter's refusal is appended to lAnswers.
    std::function<bool(const TZulCommandSession &lSession, QStringList &lAnswers)> Permits;
    // The current fiscal printer; with lSetUp the printers are set up first when there is
    // none. Null when there is none.
    std::function<std::shared_ptr<TZulFiscalPrinter>(bool lSetUp)> Printer;
    // The names of the configured fiscal printers, in list order.
    std::function<QStringList()> PrinterNames;
    // The "folder" filter scripts, given the folder: true with lAnswer's lines as further
    // file names to look at.
    std::function<bool(const QString &lFolder, QString &lAnswer)> FilterFiles;
    // The main log.
    std::function<void(const QString &lLine)> Log;
    // The low-level log: the exchanges with the other side, as they went.
    std::function<void(const QString &lLine)> LowLog;
    // The home window's caption, read on the main thread; none while there is no home window.
    std::function<std::optional<QString>()> HomeCaption;
    // True while the main thread serves events inside a device's wait (the document pool's
    // print, another command's exchange): a request must not drive a device then.
    std::function<bool()> DeviceWaiting;
    // The service's job database; null while it runs without one.
    std::function<TQamDatabase *()> Database;
    // The settings record, read and written on the main thread.
    std::function<TCONFIG &()> Settings;
};

// What a channel is made with. The sink and the runner's interpreter outlive every channel
// made with them.
struct TZulChannelNeeds
{
    TObject *Owner = nullptr;
    IZulJobSink &Sink;
    TZulChannelHooks Hooks;
    // The command interpreter's own runner, for the command servers.
    TZulCommandLineRunner Runner;
    // The data folder, and the import folder in it where fetched documents wait for the job
    // queue; each ends with the separator.
    QString DataFolder;
    QString ImportFolder;
};

// A channel is made once, takes its properties from the settings at every start-up and is
// switched on and off by its settings switch. Its worker frees itself when it ends; the
// holder forgets the channel in the worker's end notice.
class IZulChannel
{
public:
    // The worker thread that runs the channel.
    virtual TZulThread &Worker() = 0;
    // Takes the channel's properties (folder, interval, ...) from lConfig.
    virtual void Configure(const TCONFIG &lConfig) = 0;
    // Switches the channel on or off; switching to the state it has does nothing.
    virtual void Switch(bool lOn) = 0;

protected:
    ~IZulChannel() = default;
};
