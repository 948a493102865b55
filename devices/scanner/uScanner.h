// TZulScanner: one scanner of SANE, chosen by its device name (or model name), whose scans
// are recorded through IZulScanRecords (the service keeps them as scan rows of its job
// table). A scan's record is made when it starts; the acquisition, on a worker thread, ends
// it with the image (a Base64 BMP), as cancelled, or as failed with SANE's status as the
// error code.
#pragma once

#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "devices/scanner/ZulScanRecords.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class QThread;
class TIniFile;
class TZulSaneDevice;
struct TZulSaneDeviceInfo;

class TZulScanner
{
public:
    using TProcessMessagesEvent = std::function<void()>;
    // Where the scans are recorded; null while there is nowhere (no service database).
    using TRecordsProvider = std::function<IZulScanRecords *()>;
    using TClock = std::function<QDateTime()>;

    // Made and freed on the main thread: the scan events and the scan window live there.
    TZulScanner();
    // Cancels the scan running and waits for its worker (its row stays in status 3, for a
    // later sweep); scans waiting for the device end as cancelled. A device search running is
    // given up.
    ~TZulScanner();
    TZulScanner(const TZulScanner &) = delete;
    TZulScanner &operator=(const TZulScanner &) = delete;

    // False when the file does not exist; else the overload with section "Settings".
    bool LoadSettings(const QString &lFileName);
    // False without a store or a section; else notes the file in the device log. No key is read.
    bool LoadSettings(const TIniFile *lINI, const QString &lSection);

    // "Skaner: " + S + " - SUCCESS" to the main log, or " - FAIL " and LastErrorStr when R is false.
    void Logs(const QString &S, bool R);
    void LowLogs(TObject *Sender, const QString &S);

    // The SANE device names of the scanners found now; getScanners joins them with "|". On
    // the main thread its events are served meanwhile.
    static QStringList getScannersArray();
    static QString getScanners();

    // Starts the search for the SANE device whose name is lCom (letter case counts) or,
    // failing that, the first whose model name is lCom, and answers true; each scan opens the
    // device found. The search runs on a thread of its own (SANE's list may take long, or
    // hang in a backend): a name "BACKEND:DEVICE" asks that backend alone. Its outcome is
    // logged when it comes: connected, or not with LastErrorStr "Scanner not found!". A
    // search running refuses a second one (false). Main thread.
    bool Connect(const QString &lCom);
    // True when connected; false while the search runs; else Connect with LastCom.
    bool AutoConnect();
    // Gives the search up, cancels the scan in progress, closes the device, logs "Disconnect".
    // Always true.
    bool Disconnect();

    // Starts one scan and answers the id of its record (for the channel lSource, on LastCom);
    // the image arrives later. With lShowWindow the scan window waits for Scan or Cancel.
    // A device search running is waited for first, the main thread serving its events. 0 and
    // nothing recorded when not connected or without records (LastErrorStr says which) or
    // when the record cannot be stored. Any thread: the acquisition starts on the main
    // thread.
    int64_t Scan(bool lShowWindow, int32_t lSource);

    // An option given to the device before each scan (SANE's option name, its value as text);
    // a value the device refuses fails the scan with SANE's status. Main thread.
    void SetOption(const QString &lName, const QString &lValue);

    void setLog(TLogEvent lValue) { fLog = std::move(lValue); }
    void setLowLog(TLogEvent lValue) { fLowLog = std::move(lValue); }
    void setProcEvent(TProcessMessagesEvent lValue) { fProcEvent = std::move(lValue); }
    void setRecordsProvider(TRecordsProvider lValue) { fRecords = std::move(lValue); }
    // The time scans are recorded at; the system clock unless set.
    void setClock(TClock lValue) { fClock = std::move(lValue); }
    const QString &LastCom() const { return fLastCom; }
    QString LastErrorStr() const;
    bool Connected() const { return fConnected; }
    bool RaiseError() const { return fRaiseError; }
    void setRaiseError(bool lValue) { fRaiseError = lValue; }

private:
    struct TScanJob;

    void startSearch(const QString &lCom);
    void searchEnded(const QString &lCom, const QList<TZulSaneDeviceInfo> &lDevices);
    void endSearch();
    void awaitSearch();
    void setLastError(const QString &lText);
    void logError(const QString &lText);
    void beginScan(const std::shared_ptr<TScanJob> &lJob, bool lShowWindow);
    void startAcquisition(const std::shared_ptr<TScanJob> &lJob);
    void runNext();
    void cancelJob(const std::shared_ptr<TScanJob> &lJob);
    // On the worker thread: the options and one frame under the device lock.
    void acquire(const std::shared_ptr<TScanJob> &lJob);
    // The acquisition's outcome, on the main thread.
    void scanEnded(const std::shared_ptr<TScanJob> &lJob, int32_t lStatus, const QImage &lImage);
    void imageAcquired(int64_t lRowId, const QImage &lImage);
    void acquisitionCancelled(int64_t lRowId);
    void acquisitionError(int64_t lRowId, int32_t lCode);
    // Records an outcome, logging a failure or records that have gone.
    void record(const std::function<void(IZulScanRecords &)> &lOutcome);
    void endWorkers();

    TLogEvent fLog;
    TLogEvent fLowLog;
    TProcessMessagesEvent fProcEvent;
    TRecordsProvider fRecords;
    TClock fClock;
    QString fLastCom;
    mutable std::mutex fErrorMutex;  // LastErrorStr is read and written by callers of any thread
    QString fLastErrorStr;
    std::atomic<bool> fConnecting{false};  // a device search runs
    QThread *fSearch = nullptr;             // the device search; main thread
    struct TSearchState;
    std::shared_ptr<TSearchState> fSearchState;  // the search running: given up, finished
    bool fRaiseError = false;
    QList<QPair<QString, QString>> fOptions;
    std::unique_ptr<TZulSaneDevice> fDevice;  // replaced on the main thread, with no worker running
    std::atomic<bool> fConnected{false};
    std::mutex fRunningMutex;  // guards fRunning
    std::shared_ptr<TScanJob> fRunning;
    std::vector<std::shared_ptr<TScanJob>> fJobs;   // not yet ended; main thread
    std::deque<std::shared_ptr<TScanJob>> fQueue;   // started, waiting for the device; main thread
    QThread *fWorker = nullptr;                      // the acquisition running; main thread
    uint64_t fWorkerNumber = 0;                      // counts the workers made
    std::unique_ptr<QObject> fContext;              // the main thread's receiver of the workers' events
};
