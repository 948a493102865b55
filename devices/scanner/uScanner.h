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
    // later sweep); scans waiting for the device end as cancelled.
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

    // The SANE device names of the scanners found now; getScanners joins them with "|".
    static QStringList getScannersArray();
    static QString getScanners();

    // Chooses the SANE device whose name is lCom (letter case counts) or, failing that, the
    // first whose model name is lCom; each scan opens it. False with LastErrorStr ("Scanner
    // not found!") when SANE lists none such; a running attempt refuses a second one.
    bool Connect(const QString &lCom);
    // True when connected, else Connect with LastCom.
    bool AutoConnect();
    // Cancels the scan in progress, closes the device, logs "Disconnect". Always true.
    bool Disconnect();

    // Starts one scan and answers the id of its record (for the channel lSource, on LastCom);
    // the image arrives later. With lShowWindow the scan window waits for Scan or Cancel.
    // 0 and nothing recorded when not connected or without records (LastErrorStr says
    // which) or when the record cannot be stored. Any thread: the acquisition starts on the
    // main thread.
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

    bool openDevice(const QString &lCom);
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
    bool fConnecting = false;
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
