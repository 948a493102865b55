// The scanner: connection, the scan's record and its outcome, the acquisition on a worker thread.
#include "devices/scanner/uScanner.h"

#include "core/ZulError.h"
#include "core/ZulIniFiles.h"
#include "devices/scanner/ZulSaneSession.h"
#include "devices/scanner/ZulScanWindow.h"
#include "core/ZulTranslate.h"
#include "platform/ZulEndingWait.h"
#include "platform/ZulMainThread.h"
#include "platform/ZulServedWait.h"

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>

// One scan: its row, whether it was cancelled, and its window while shown.
struct TZulScanner::TScanJob
{
    int64_t RowId = 0;
    QList<QPair<QString, QString>> Options;
    std::atomic<bool> Cancelled{false};
    bool Started = false;  // its worker was made; main thread
    QPointer<TZulScanWindow> Window;
};

// Shared by a device search and the scanner: the scanner gives it up, the search says it is
// finished (its outcome posted to the main thread).
struct TZulScanner::TSearchState
{
    std::atomic<bool> GivenUp{false};
    std::atomic<bool> Finished{false};
};

namespace {

const QString kDevice = QStringLiteral("Skaner:");
const QString kNoDatabase = QStringLiteral("No service database!");
const QString kRowNotStored = QStringLiteral("Scan row not stored!");
const QString kNotFound = QStringLiteral("Scanner not found!");


// An image that cannot be written as a bitmap fails as SANE's I/O error.
constexpr int32_t kBitmapNotWritten = 9;

// The image as a BMP file, Base64; empty when it cannot be written.
QByteArray base64Bitmap(const QImage &lImage)
{
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    if (!buffer.open(QIODevice::WriteOnly) || !lImage.save(&buffer, "BMP"))
        return QByteArray();
    return bitmap.toBase64();
}

// The device named lCom, else the first whose model is lCom; empty when none is.
QString deviceCalled(const QList<TZulSaneDeviceInfo> &lDevices, const QString &lCom)
{
    for (const TZulSaneDeviceInfo &device : lDevices)
        if (device.Name == lCom)
            return device.Name;
    for (const TZulSaneDeviceInfo &device : lDevices)
        if (device.Model == lCom)
            return device.Name;
    return QString();
}

} // namespace

TZulScanner::TZulScanner()
    : fClock([] { return QDateTime::currentDateTime(); }), fContext(std::make_unique<QObject>())
{
}

TZulScanner::~TZulScanner()
{
    endSearch();
    endWorkers();
    fContext.reset();
    for (const auto &job : fJobs)
        if (job->Window)
            job->Window->Finish();
    fDevice.reset();
}

// ---- Settings and logs ----------------------------------------------------------------------

bool TZulScanner::LoadSettings(const QString &lFileName)
{
    if (lFileName.isEmpty() || !QFileInfo::exists(lFileName))
        return false;
    const TIniFile ini(lFileName);
    return LoadSettings(&ini, QStringLiteral("Settings"));
}

bool TZulScanner::LoadSettings(const TIniFile *lINI, const QString &lSection)
{
    if (!lINI || lSection.isEmpty())
        return false;
    LowLogs(nullptr, ZulTTL(kDevice) + QStringLiteral(" Load settings from file [") + lINI->FileName() +
                         QLatin1Char(']'));
    return true;
}

void TZulScanner::Logs(const QString &S, bool R)
{
    if (fLog)
        fLog(nullptr, ZulTTL(kDevice) + QLatin1Char(' ') + S +
                          (R ? QStringLiteral(" - SUCCESS") : QStringLiteral(" - FAIL ") + LastErrorStr()));
}

void TZulScanner::LowLogs(TObject *Sender, const QString &S)
{
    if (fLowLog)
        fLowLog(Sender, S);
}

QString TZulScanner::LastErrorStr() const
{
    const std::lock_guard lock(fErrorMutex);
    return fLastErrorStr;
}

void TZulScanner::setLastError(const QString &lText)
{
    const std::lock_guard lock(fErrorMutex);
    fLastErrorStr = lText;
}

void TZulScanner::logError(const QString &lText)
{
    setLastError(lText);
    if (fLog)
        fLog(nullptr, QStringLiteral("Error: ") + lText);
}

// ---- Connection -----------------------------------------------------------------------------

QStringList TZulScanner::getScannersArray()
{
    QList<TZulSaneDeviceInfo> devices;
    const TZulSaneProgram program = TZulSaneProgram::Installed();
    ZulServeMainWhile([&] { devices = TZulSaneSession::Devices(program); });
    QStringList names;
    for (const TZulSaneDeviceInfo &device : devices)
        names.append(device.Name);
    return names;
}

QString TZulScanner::getScanners()
{
    return getScannersArray().join(QLatin1Char('|'));
}

bool TZulScanner::Connect(const QString &lCom)
{
    if (fConnecting) {
        logError(ZulTTL(QStringLiteral("Trwa już próba nawiązania połączenia!")));
        return false;
    }
    if (fLog)
        fLog(nullptr, ZulTTL(kDevice) + QLatin1Char(' ') + ZulTTL(QStringLiteral("Nawiązywanie połączenia...")) +
                          QStringLiteral(" [") + lCom + QLatin1Char(']'));
    setLastError(QString());
    fLastCom = lCom;
    // The device open before is closed first, whatever comes of the search.
    endWorkers();
    fDevice.reset();
    fConnected = false;
    startSearch(lCom);
    return true;
}

// A name "BACKEND:DEVICE" is looked for in that backend's list alone, every list when it is
// not there (lCom may be a model's name).
void TZulScanner::startSearch(const QString &lCom)
{
    fConnecting = true;
    const auto state = std::make_shared<TSearchState>();
    fSearchState = state;
    const TZulSaneProgram program = TZulSaneProgram::Installed();
    QAbstractEventDispatcher *const mainEvents = QAbstractEventDispatcher::instance();
    fSearch = QThread::create([this, lCom, state, program, mainEvents] {
        const auto giveUp = [state] { return state->GivenUp.load(); };
        QList<TZulSaneDeviceInfo> devices;
        if (lCom.contains(QLatin1Char(':')))
            devices = TZulSaneSession::Devices(program, lCom.section(QLatin1Char(':'), 0, 0), giveUp);
        if (deviceCalled(devices, lCom).isEmpty() && !giveUp())
            devices = TZulSaneSession::Devices(program, QString(), giveUp);
        QMetaObject::invokeMethod(
            fContext.get(),
            [this, lCom, devices, state] {
                if (!state->GivenUp)
                    searchEnded(lCom, devices);
            },
            Qt::QueuedConnection);
        // A wait for the outcome may have taken in the posted outcome's wake-up already.
        state->Finished = true;
        if (mainEvents)
            mainEvents->wakeUp();
    });
    fSearch->start();
}

// Main thread.
void TZulScanner::searchEnded(const QString &lCom, const QList<TZulSaneDeviceInfo> &lDevices)
{
    fSearch->wait();
    delete fSearch;
    fSearch = nullptr;
    const QString name = deviceCalled(lDevices, lCom);
    if (name.isEmpty()) {
        setLastError(kNotFound);
        if (fLog)
            fLog(nullptr, ZulTTL(kDevice) + QLatin1Char(' ') + ZulTTL(QStringLiteral("Błąd połączenia z ")) + lCom);
        logError(kNotFound);
    } else {
        fDevice = std::make_unique<TZulSaneDevice>(name);
        fConnected = true;
        if (fLog)
            fLog(nullptr,
                 ZulTTL(kDevice) + QLatin1Char(' ') + ZulTTL(QStringLiteral("Nawiązano połączenie z ")) + lCom);
    }
    fConnecting = false;
}

// The search running ends within a moment of being given up: its children are ended.
void TZulScanner::endSearch()
{
    if (!fSearch)
        return;
    fSearchState->GivenUp = true;
    fSearch->wait();
    delete fSearch;
    fSearch = nullptr;
    fConnecting = false;
}

// Main thread: waits for the search's outcome, serving the events that bring it. The search
// ends by itself within its list bounds (one backend's list, then every list), and at the
// program's end.
void TZulScanner::awaitSearch()
{
    const int64_t bound = 3 * std::chrono::milliseconds(TZulSaneProgram().ListBound).count();
    const std::shared_ptr<TSearchState> state = fSearchState;
    static_cast<void>(ZulServeEventsUntil([this, state] { return !fConnecting || state->Finished; }, bound));
    // The outcome a finished search posted.
    if (fConnecting && state->Finished)
        QCoreApplication::sendPostedEvents(fContext.get());
}

bool TZulScanner::AutoConnect()
{
    if (Connected())
        return true;
    return !fConnecting && Connect(fLastCom);
}

bool TZulScanner::Disconnect()
{
    setLastError(QString());
    endSearch();
    endWorkers();
    fDevice.reset();
    fConnected = false;
    Logs(QStringLiteral("Disconnect"), true);
    return true;
}

// ---- Scan -----------------------------------------------------------------------------------

int64_t TZulScanner::Scan(bool lShowWindow, int32_t lSource)
{
    if (fConnecting)
        ZulRunOnMainThread([this] { awaitSearch(); });
    if (!Connected())
        return 0;
    setLastError(QString());
    LowLogs(nullptr, ZulTTL(kDevice) + QStringLiteral(" Begin scanning..."));
    IZulScanRecords *records = fRecords ? fRecords() : nullptr;
    if (!records) {
        logError(kNoDatabase);
        Logs(QStringLiteral("Scan"), false);
        return 0;
    }
    auto job = std::make_shared<TScanJob>();
    try {
        job->RowId = records->ScanStarted(lSource, fLastCom, fClock());
    } catch (const std::exception &e) {
        logError(ZulErrorText(e));
    }
    if (job->RowId <= 0) {
        if (LastErrorStr().isEmpty())
            logError(kRowNotStored);
        Logs(QStringLiteral("Scan"), false);
        return 0;
    }
    ZulRunOnMainThread([&] { beginScan(job, lShowWindow); });
    return job->RowId;
}

// Main thread.
void TZulScanner::beginScan(const std::shared_ptr<TScanJob> &lJob, bool lShowWindow)
{
    lJob->Options = fOptions;
    fJobs.push_back(lJob);
    if (!lShowWindow) {
        startAcquisition(lJob);
        return;
    }
    lJob->Window = new TZulScanWindow(
        fLastCom, [this, lJob] { startAcquisition(lJob); }, [this, lJob] { cancelJob(lJob); });
    lJob->Window->show();
}

// Scans reach the device one after another, in the order they were started: a device keeps
// the options of the scan before.
void TZulScanner::startAcquisition(const std::shared_ptr<TScanJob> &lJob)
{
    lJob->Started = true;
    fQueue.push_back(lJob);
    runNext();
}

void TZulScanner::runNext()
{
    if (fWorker || fQueue.empty())
        return;
    const std::shared_ptr<TScanJob> job = fQueue.front();
    fQueue.pop_front();
    fWorker = QThread::create([this, job] { acquire(job); });
    // The end notice of a worker that endWorkers has already freed finds a later number.
    const uint64_t number = ++fWorkerNumber;
    QObject::connect(fWorker, &QThread::finished, fContext.get(), [this, number] {
        if (!fWorker || fWorkerNumber != number)
            return;
        fWorker->wait();
        delete fWorker;
        fWorker = nullptr;
        runNext();
    });
    fWorker->start();
}

// A scan whose window is cancelled before Scan ends at once; one waiting for its turn ends
// as cancelled when the turn comes; the one running sees the flag and its child is ended.
void TZulScanner::cancelJob(const std::shared_ptr<TScanJob> &lJob)
{
    lJob->Cancelled = true;
    if (!lJob->Started) {
        lJob->Window.clear();  // closing already
        scanEnded(lJob, TZulSaneSession::StatusCancelled, QImage());
        return;
    }
}

void TZulScanner::SetOption(const QString &lName, const QString &lValue)
{
    for (auto &option : fOptions)
        if (option.first == lName) {
            option.second = lValue;
            return;
        }
    fOptions.append({lName, lValue});
}

// ---- Acquisition ----------------------------------------------------------------------------

void TZulScanner::acquire(const std::shared_ptr<TScanJob> &lJob)
{
    {
        const std::lock_guard running(fRunningMutex);
        fRunning = lJob;
    }
    int32_t status = TZulSaneSession::StatusCancelled;
    QImage image;
    if (fDevice && !lJob->Cancelled)
        status = fDevice->Acquire(lJob->Options, lJob->Cancelled, image);
    if (lJob->Cancelled && status == TZulSaneSession::StatusGood)
        status = TZulSaneSession::StatusCancelled;
    {
        const std::lock_guard running(fRunningMutex);
        fRunning.reset();
    }
    QMetaObject::invokeMethod(
        fContext.get(), [this, lJob, status, image] { scanEnded(lJob, status, image); }, Qt::QueuedConnection);
}

void TZulScanner::scanEnded(const std::shared_ptr<TScanJob> &lJob, int32_t lStatus, const QImage &lImage)
{
    std::erase(fJobs, lJob);
    if (lJob->Window)
        lJob->Window->Finish();
    if (lStatus == TZulSaneSession::StatusGood) {
        imageAcquired(lJob->RowId, lImage);
        LowLogs(nullptr, ZulTTL(kDevice) + QStringLiteral(" Complete."));
    } else if (lStatus == TZulSaneSession::StatusCancelled) {
        acquisitionCancelled(lJob->RowId);
    } else {
        acquisitionError(lJob->RowId, lStatus);
    }
}

void TZulScanner::imageAcquired(int64_t lRowId, const QImage &lImage)
{
    LowLogs(nullptr, ZulTTL(kDevice) + QStringLiteral(" Acquire..."));
    const QByteArray data = base64Bitmap(lImage);
    if (data.isEmpty()) {
        acquisitionError(lRowId, kBitmapNotWritten);
        return;
    }
    record([&](IZulScanRecords &lRecords) { lRecords.ScanDone(lRowId, data); });
}

void TZulScanner::acquisitionCancelled(int64_t lRowId)
{
    setLastError(QStringLiteral("Scanning canceled!"));
    LowLogs(nullptr, ZulTTL(kDevice) + QStringLiteral(" Canceled."));
    record([&](IZulScanRecords &lRecords) { lRecords.ScanCancelled(lRowId); });
}

void TZulScanner::acquisitionError(int64_t lRowId, int32_t lCode)
{
    const QString error = QStringLiteral("Scanning error! Code: ") + QString::number(lCode);
    setLastError(error);
    LowLogs(nullptr, ZulTTL(kDevice) + error);
    record([&](IZulScanRecords &lRecords) { lRecords.ScanFailed(lRowId, lCode, error); });
}

// The outcome of a scan whose records have gone, or whose recording fails, is logged: the
// record stays running until a later scan ends it as timed out.
void TZulScanner::record(const std::function<void(IZulScanRecords &)> &lOutcome)
{
    IZulScanRecords *records = fRecords ? fRecords() : nullptr;
    if (!records) {
        logError(kNoDatabase);
        return;
    }
    try {
        lOutcome(*records);
    } catch (const std::exception &e) {
        logError(ZulErrorText(e));
    }
}

// ---- Threads --------------------------------------------------------------------------------

// The scan running is cancelled and its worker waited for; its outcome reaches its row
// through the main thread's events while this object lives. Scans waiting for the device
// end as cancelled at once.
void TZulScanner::endWorkers()
{
    if (fWorker) {
        {
            const std::lock_guard lock(fRunningMutex);
            if (fRunning)
                fRunning->Cancelled = true;
        }
        fWorker->wait();
        delete fWorker;
        fWorker = nullptr;
    }
    while (!fQueue.empty()) {
        const std::shared_ptr<TScanJob> job = fQueue.front();
        fQueue.pop_front();
        scanEnded(job, TZulSaneSession::StatusCancelled, QImage());
    }
}
