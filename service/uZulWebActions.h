// TZulWebActions: the service's share of the maker's web-service reply. The worker thread
// hands each reply command over; its parameters are read there and the action is queued to
// the main thread, where the settings file, the device lists, the channels and the windows
// live. The worker never waits for the main thread, so the shutdown's wait for the worker
// cannot meet a worker waiting for the main thread. The actions run in the order they came,
// never inside a device's wait: one that comes while the main thread serves events in the
// middle of a device exchange (a receipt being printed) waits until the exchange has ended,
// so a rebuilt device list never cuts into it. Actions still queued when the service ends
// are dropped.
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <memory>

class IXMLNode;
class QObject;

// What the actions act on; each member is called on the main thread, but for the two files,
// fixed before the worker starts, and the log, which are also asked on the worker's thread.
struct TZulWebActionTargets
{
    std::function<QString()> ConfigFile;          // the settings file
    std::function<QString()> DataFolder;          // the data folder, ending with the separator
    std::function<void(const QString &)> Log;     // the main log
    std::function<void(bool lReinitPrinters)> ReloadSettings;
    std::function<void()> InitTerminals;
    std::function<void()> InitPrinters;
    std::function<void()> InitGPrinters;
    std::function<void()> InitScanners;
    std::function<void()> InitTasks;
    std::function<void()> HideApp;
    std::function<void()> RestoreApp;
    std::function<void()> Close;
    std::function<void()> APPTerminate;
    // True while the main thread serves events inside a device's wait; none: never.
    std::function<bool()> DeviceWaiting;
};

class TZulWebActions
{
public:
    // Made on the main thread, which runs the actions.
    explicit TZulWebActions(TZulWebActionTargets lTargets);
    ~TZulWebActions();
    TZulWebActions(const TZulWebActions &) = delete;
    TZulWebActions &operator=(const TZulWebActions &) = delete;

    // One reply command (lCMD its name in small letters, lNode its element with "param"
    // children), on any thread. "config": writes the "value" param under the "section" and
    // "name" params in the settings file when the setting is one a remote service may
    // change (RemoteMayChange) and the value holds no control character (a line break
    // among them) and is no longer than kMaxSettingValue; any other is refused with one line in the main log. "zulprinter": the action its "name" param names, letter case
    // counting ("reloadsettings", "reloadsettingstrue", "initterminals", "initprinters",
    // "initgprinters", "initscanners", "inittasks", "hideapp", "restoreapp", "close",
    // "appterminate"). Anything else is ignored.
    void Parse(const QString &lCMD, IXMLNode *lNode);

    // Whether a reply's "save" may write lFile (a full name inside the data folder), decided on
    // where the name leads with its links resolved, on any thread: never a place outside the
    // data folder, nor what the service keeps there (the settings file, the job database or any
    // other SQLite database and their side files, the logs, the files the folder channel is
    // printing, and the channels' working folders). A refusal is logged in the main log.
    bool MaySave(const QString &lFile) const;
    // A reply's "save" of lName was refused before MaySave was asked (a name outside the data
    // folder or reached through a link): one line in the main log, as for a file MaySave keeps.
    void SaveRefused(const QString &lName) const;

    // How often actions held back by a device's wait look again, in milliseconds.
    static constexpr int kDeviceWaitRetryMs = 20;
    // The longest value a remote "config" may write, in characters; a longer one is refused.
    static constexpr qsizetype kMaxSettingValue = 1024;

    // Whether a remote "config" may write key lKey of section lSection (both without regard
    // to case, in ASCII letters only): only the settings listed as ordinary (the channels' switches, the servers'
    // ports, poll intervals, the service's switches and the log switches). Never an address,
    // a folder, a login, a secret, the last shop order or the database link.
    static bool RemoteMayChange(const QString &lSection, const QString &lKey);

private:
    void queue(std::function<void()> lAction);
    void runWaiting();
    void run(const std::function<void()> &lAction) const;
    std::function<void()> zulprinterAction(const QString &lWord) const;
    void writeSetting(const QString &lSection, const QString &lKey, const QString &lValue) const;

    TZulWebActionTargets fTargets;
    // Queued actions are delivered to this object on the main thread; freeing it drops those
    // still waiting.
    std::unique_ptr<QObject> fContext;
    // Main thread: the actions delivered and not yet run, in order; whether one is running
    // (an action that serves events meanwhile runs no other) and a retry is set.
    std::deque<std::function<void()>> fWaiting;
    bool fRunning = false;
    bool fRetrySet = false;
};
