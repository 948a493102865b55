// The fiscal-printer driver base: the operations every driver must override, the serial
// settings, the code-page setter, the choice and opening of a driver's link, and the receive
// thread that hands TCP replies to a waiting driver.
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include "core/ZulCodePages.h"
#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "core/ZulIniFiles.h"
#include "core/ZulTranslate.h"

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

// ---- TScktReceiveThread ------------------------------------------------------------------

// Reads the TCP link of a driver whose owner is not Blocking and hands each block of bytes
// to the driver. It never touches the link while the owner is Blocking, and ends when it is
// told to or when the connection is gone; the driver stops and joins it before the link
// goes away, so the thread never outlives what it reads.
class TScktReceiveThread
{
public:
    TScktReceiveThread(TZulFiscaPrinterBase *lHome, ILink *lSocket) : fHome(lHome), FSocket(lSocket) {}
    ~TScktReceiveThread() { Terminate(); }
    TScktReceiveThread(const TScktReceiveThread &) = delete;
    TScktReceiveThread &operator=(const TScktReceiveThread &) = delete;

    void Start()
    {
        fRunning = true;
        fThread = std::thread([this] { Execute(); });
    }
    // Tells the loop to end and waits until it has.
    void Terminate()
    {
        {
            std::lock_guard lock(fMutex);
            fTerminated = true;
        }
        fWake.notify_all();
        if (fThread.joinable())
            fThread.join();
    }
    bool Running() const { return fRunning; }

private:
    // How long one wait for data, or for the owner to stop Blocking, lasts.
    static constexpr int kPollMs = 10;
    static constexpr int kMaxRead = 64 * 1024;

    bool Terminated()
    {
        std::lock_guard lock(fMutex);
        return fTerminated;
    }
    void Execute()
    {
        while (!Terminated() && FSocket->isOpen()) {
            if (fHome->OwnerBlocking()) {
                std::unique_lock lock(fMutex);
                fWake.wait_for(lock, std::chrono::milliseconds(kPollMs), [this] { return fTerminated; });
                continue;
            }
            ZulLinkRead read = FSocket->readSome(kMaxRead, kPollMs);
            if (read.status == ZulLinkStatus::TimedOut)
                continue;
            if (!read.bytes.isEmpty()) {
                FData = std::move(read.bytes);
                fHome->HandThreadData(FData);
                FData.clear();
            }
            if (read.status != ZulLinkStatus::Ok)
                break; // the peer went away or the link failed: nothing more will come
        }
        fRunning = false;
    }

    TZulFiscaPrinterBase *fHome;
    ILink *FSocket;
    QByteArray FData;
    std::thread fThread;
    std::mutex fMutex;
    std::condition_variable fWake;
    bool fTerminated = false;
    std::atomic<bool> fRunning = false;
};

// ---- TZulFiscaPrinterBase: life ----------------------------------------------------------

TZulFiscaPrinterBase::TZulFiscaPrinterBase(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                                           ZulLinkSerial *AOwnerSerial)
    : fOwner(AOwner),
      fSerial(AOwnerSerial),
      fProtocol(AProtocol),
      fTCPClient(std::make_unique<ZulLinkTcp>()),
      fClock(ZulDriverClock::system())
{
    if (!fSerial) {
        fOwnSerial = std::make_unique<ZulLinkSerial>();
        fSerial = fOwnSerial.get();
        fSerialCreated = true;
    }
    if (fOwner)
        fCOMSettings.Import(fOwner->COMSettings());
}

TZulFiscaPrinterBase::~TZulFiscaPrinterBase()
{
    // The links the driver owns close as they are freed; the owner's Bluetooth socket and a
    // serial port handed in are the owner's to close.
    stopReceiveThread();
}

// ---- The operations a driver must override ------------------------------------------------

void TZulFiscaPrinterBase::NotSupported(const char *lOperation)
{
    throw ZulError(TTL(QStringLiteral("Funkcja nie jest obsługiwana!")) + QLatin1Char(':')
                   + QLatin1String(lOperation));
}

bool TZulFiscaPrinterBase::Connect(const QString &, const QString &, uint16_t, bool) { NotSupported("Connect"); }
bool TZulFiscaPrinterBase::Connected() { NotSupported("Connected"); }
bool TZulFiscaPrinterBase::FastConnected() { NotSupported("FastConnected"); }
bool TZulFiscaPrinterBase::Disconnect() { NotSupported("Disconnect"); }
bool TZulFiscaPrinterBase::DeviceStatusCode(int32_t &) { NotSupported("DeviceStatusCode"); }
bool TZulFiscaPrinterBase::InFiscalization() { NotSupported("InFiscalization"); }
bool TZulFiscaPrinterBase::Feed(int32_t) { NotSupported("Feed"); }
bool TZulFiscaPrinterBase::OpenDrawer() { NotSupported("OpenDrawer"); }
bool TZulFiscaPrinterBase::PaperFeed() { NotSupported("PaperFeed"); }
bool TZulFiscaPrinterBase::Beep() { NotSupported("Beep"); }
bool TZulFiscaPrinterBase::GetDateTime(TDateTime &) { NotSupported("GetDateTime"); }
bool TZulFiscaPrinterBase::SetDateTime(TDateTime) { NotSupported("SetDateTime"); }
bool TZulFiscaPrinterBase::GetVersionName(QString &) { NotSupported("GetVersionName"); }
bool TZulFiscaPrinterBase::GetVAT(QStringList &) { NotSupported("GetVAT"); }
bool TZulFiscaPrinterBase::SetVAT(const QStringList &) { NotSupported("SetVAT"); }
bool TZulFiscaPrinterBase::GetHeader(QString &) { NotSupported("GetHeader"); }
bool TZulFiscaPrinterBase::SetHeader(const QString &) { NotSupported("SetHeader"); }
bool TZulFiscaPrinterBase::GetFooter(QString &) { NotSupported("GetFooter"); }
bool TZulFiscaPrinterBase::SetFooter(const QString &) { NotSupported("SetFooter"); }
bool TZulFiscaPrinterBase::ChangeProtocolTo(const QString &) { NotSupported("ChangeProtocolTo"); }
bool TZulFiscaPrinterBase::CheckOptions(const QString &) { NotSupported("CheckOptions"); }
bool TZulFiscaPrinterBase::SetContext(const QString &) { NotSupported("SetContext"); }
bool TZulFiscaPrinterBase::GetPLUMaxLen(int32_t &) { NotSupported("GetPLUMaxLen"); }
bool TZulFiscaPrinterBase::GetPLU(const QString &, QStringList &) { NotSupported("GetPLU"); }
bool TZulFiscaPrinterBase::SetPLU(const QString &, const QStringList &) { NotSupported("SetPLU"); }
bool TZulFiscaPrinterBase::DelPLU(const QString &) { NotSupported("DelPLU"); }
bool TZulFiscaPrinterBase::GetUSER(const QString &, QStringList &) { NotSupported("GetUSER"); }
bool TZulFiscaPrinterBase::SetUSER(const QString &, const QStringList &) { NotSupported("SetUSER"); }
bool TZulFiscaPrinterBase::DelUSER(const QString &) { NotSupported("DelUSER"); }
bool TZulFiscaPrinterBase::GetGROUP(const QString &, QStringList &) { NotSupported("GetGROUP"); }
bool TZulFiscaPrinterBase::SetGROUP(const QString &, const QStringList &) { NotSupported("SetGROUP"); }
bool TZulFiscaPrinterBase::DelGROUP(const QString &) { NotSupported("DelGROUP"); }
bool TZulFiscaPrinterBase::sendCMD(const QByteArray &, bool, QString &) { NotSupported("sendCMD"); }
bool TZulFiscaPrinterBase::TransactionStart(const QString &, const QString &) { NotSupported("TransactionStart"); }

bool TZulFiscaPrinterBase::TransactionStartInvoice(const QString &, const QString &, const QString &,
                                                   const QString &, const QString &, const QString &,
                                                   const QString &, int32_t)
{
    NotSupported("TransactionStartInvoice");
}

bool TZulFiscaPrinterBase::TransactionCancel() { NotSupported("TransactionCancel"); }

bool TZulFiscaPrinterBase::TransactionLine(const QString &, double, double, double, const QString &, int32_t,
                                           const QString &, const QString &, int32_t, const QString &, double,
                                           double, const QString &)
{
    NotSupported("TransactionLine");
}

bool TZulFiscaPrinterBase::InTransaction() { NotSupported("InTransaction"); }
bool TZulFiscaPrinterBase::InvoiceComments(const QString &) { NotSupported("InvoiceComments"); }

bool TZulFiscaPrinterBase::TransactionEnd(double, double, double, double, const QString &, bool, const QString &,
                                          double, double)
{
    NotSupported("TransactionEnd");
}

bool TZulFiscaPrinterBase::LineAfterTransaction(int32_t, const QString &) { NotSupported("LineAfterTransaction"); }
bool TZulFiscaPrinterBase::EndLinesAfterTransaction() { NotSupported("EndLinesAfterTransaction"); }
bool TZulFiscaPrinterBase::CheckTransactionItem(const QString &, const QString &, bool &) { NotSupported("CheckTransactionItem"); }
bool TZulFiscaPrinterBase::ReceiptCopy(bool) { NotSupported("ReceiptCopy"); }
bool TZulFiscaPrinterBase::LastDocNumber(int32_t &, bool) { NotSupported("LastDocNumber"); }
bool TZulFiscaPrinterBase::LastDocIdn(QString &) { NotSupported("LastDocIdn"); }
bool TZulFiscaPrinterBase::Login(const QString &, const QString &) { NotSupported("Login"); }
bool TZulFiscaPrinterBase::Logout() { NotSupported("Logout"); }
bool TZulFiscaPrinterBase::LogoutExt(const QString &, const QString &) { NotSupported("LogoutExt"); }
void TZulFiscaPrinterBase::Ping() { NotSupported("Ping"); }
bool TZulFiscaPrinterBase::CashIn(double) { NotSupported("CashIn"); }
bool TZulFiscaPrinterBase::CashOut(double) { NotSupported("CashOut"); }
bool TZulFiscaPrinterBase::CashBack(double) { NotSupported("CashBack"); }
bool TZulFiscaPrinterBase::Cash(double &) { NotSupported("Cash"); }
bool TZulFiscaPrinterBase::ReportCash() { NotSupported("ReportCash"); }
bool TZulFiscaPrinterBase::ReportDay(TDateTime) { NotSupported("ReportDay"); }
bool TZulFiscaPrinterBase::ReportMonthly(TDateTime) { NotSupported("ReportMonthly"); }
bool TZulFiscaPrinterBase::ReportDayNoFiscal() { NotSupported("ReportDayNoFiscal"); }
bool TZulFiscaPrinterBase::ReportByDate(bool, TDateTime, TDateTime) { NotSupported("ReportByDate"); }
bool TZulFiscaPrinterBase::ReportComm() { NotSupported("ReportComm"); }
bool TZulFiscaPrinterBase::FormPrint(const QString &) { NotSupported("FormPrint"); }
bool TZulFiscaPrinterBase::FormStart(int32_t, int32_t) { NotSupported("FormStart"); }
bool TZulFiscaPrinterBase::FormLine(const QString &, int32_t, int32_t) { NotSupported("FormLine"); }
bool TZulFiscaPrinterBase::FormEnd(int32_t) { NotSupported("FormEnd"); }

bool TZulFiscaPrinterBase::CardTransactionPrint(int32_t, int32_t, const TCardTransactionTexts &)
{
    NotSupported("CardTransactionPrint");
}

bool TZulFiscaPrinterBase::DocumentCount(int32_t &, bool) { NotSupported("DocumentCount"); }

bool TZulFiscaPrinterBase::AnswerLost() const
{
    return false;
}

// ---- Settings, texts and code pages --------------------------------------------------------

void TZulFiscaPrinterBase::LoadSettings(const QString &lFileName)
{
    if (lFileName.isEmpty() || !QFileInfo(lFileName).isFile())
        return;
    const TIniFile ini(lFileName);
    fCOMSettings.Read(ini, QStringLiteral("Settings"));
}

QString TZulFiscaPrinterBase::TTL(const QString &S)
{
    return ZulTTL(S);
}

QString TZulFiscaPrinterBase::NoLinkText()
{
    return QStringLiteral("Brak połączenia z drukarką fiskalną!");
}

QString TZulFiscaPrinterBase::ConvertCharSet(const QString &AString) const
{
    // 0: towards the device.
    if (fCharSet == QLatin1String("Mazovia"))
        return TZulFiscalPrinterUtils::Mazovia(AString, 0);
    if (fCharSet == QLatin1String("NOPL"))
        return TZulFiscalPrinterUtils::NOPL(AString, 0);
    if (fCharSet == QLatin1String("ISO88592"))
        return TZulFiscalPrinterUtils::ISO88592(AString, 0);
    return AString;
}

QByteArray TZulFiscaPrinterBase::S2A(const QString &AString)
{
    return TZulCodePages::Encode(AString, TZulCodePage::Windows1250);
}

void TZulFiscaPrinterBase::SetCharSet(const QString &value)
{
    struct Name
    {
        const char *given;
        const char *stored;
    };
    static constexpr Name kNames[] = {
        {"utf", "UTF-8"},          {"utf-8", "UTF-8"},      {"utf8", "UTF-8"},
        {"win1250", "WINDOWS-1250"}, {"windows1250", "WINDOWS-1250"},
        {"mazovia", "Mazovia"},    {"nopl", "NOPL"},
        {"iso88592", "ISO88592"},  {"iso-88592", "ISO88592"},
    };
    const QString given = value.trimmed().toLower();
    for (const Name &name : kNames) {
        if (given == QLatin1String(name.given)) {
            fCharSet = QLatin1String(name.stored);
            return;
        }
    }
}

// ---- Errors and waits ----------------------------------------------------------------------

void TZulFiscaPrinterBase::SetLastError(int32_t lCode, const QString &lText)
{
    fLastErrorCode = lCode;
    fLastErrorStr = lText;
}

void TZulFiscaPrinterBase::ClearLastError()
{
    SetLastError(0, QString());
}

void TZulFiscaPrinterBase::FailGreeting(int32_t lCode, const QString &lText, const QString &lCause)
{
    fConnectCause = lCause == lText ? QString() : lCause;
    SetLastError(lCode, lText);
}

bool TZulFiscaPrinterBase::AnswerVersion(QString &lName) const
{
    lName = fVersion;
    return true;
}

bool TZulFiscaPrinterBase::AnswerVATRates(QStringList &L) const
{
    for (const int32_t rate : {fVATRates.PTU_A, fVATRates.PTU_B, fVATRates.PTU_C, fVATRates.PTU_D, fVATRates.PTU_E,
                               fVATRates.PTU_F, fVATRates.PTU_G})
        L.append(QString::number(rate / 100.0, 'f', 2));
    return true;
}

void TZulFiscaPrinterBase::Sleep(int32_t ms) const
{
    fClock.sleepMs(ms);
}

void TZulFiscaPrinterBase::LowLog(const QString &lLine) const
{
    if (fOwner)
        fOwner->LowLogs(nullptr, lLine);
}

void TZulFiscaPrinterBase::Pump() const
{
    if (fOwner)
        fOwner->ProcessMessages();
}

std::function<void()> TZulFiscaPrinterBase::OwnerPump() const
{
    return [this] { Pump(); };
}

bool TZulFiscaPrinterBase::OwnerBlocking() const
{
    return !fOwner || fOwner->Blocking();
}

// ---- Links ---------------------------------------------------------------------------------

bool TZulFiscaPrinterBase::OwnerUsesBluetooth() const
{
    return fOwner && !fOwner->BluetoothDevice().isEmpty() && fOwner->BluetoothSocket();
}

bool TZulFiscaPrinterBase::LinkOpen() const
{
    return fLink && fLink->isOpen();
}

QString TZulFiscaPrinterBase::SerialSettingsLine(int lAttempt) const
{
    return fCOMSettings.SettingsLine(lAttempt);
}

void TZulFiscaPrinterBase::UseSerialFallback(bool lHardwareFlow)
{
    fCOMSettings.UseFallback(lHardwareFlow);
}

bool TZulFiscaPrinterBase::ConnectLink(const QString &lCom, const QString &lIP, uint16_t lPort)
{
    CloseLink();
    // An error of an earlier attempt must not make this one look failed.
    ClearLastError();
    fConnectCause.clear();
    if (fOwner && !fOwner->BluetoothDevice().isEmpty() && fOwner->BluetoothSocket())
        return openBluetooth();
    if (!lIP.isEmpty())
        return openTcp(lIP, lPort);
    return openSerial(lCom);
}

bool TZulFiscaPrinterBase::openBluetooth()
{
    ILink *socket = fOwner->BluetoothSocket();
    if (!fOwner->ConnectBluetoothSocket(BluetoothConnectTimeoutMs)) {
        const QString why = socket->lastError();
        SetLastError(LinkErrorCode, why.isEmpty() ? fOwner->BluetoothDevice() : why);
        socket->close();
        return false;
    }
    fLink = socket;
    return true;
}

bool TZulFiscaPrinterBase::openTcp(const QString &lIP, uint16_t lPort)
{
    if (!fTCPClient->open(lIP, lPort, fConnectTimeout, OwnerPump())) {
        SetLastError(LinkErrorCode, fTCPClient->lastError());
        return false;
    }
    fLink = fTCPClient.get();
    if (!OwnerBlocking())
        startReceiveThread();
    return true;
}

bool TZulFiscaPrinterBase::openSerial(const QString &lCom)
{
    if (!fSerial->open(lCom, fCOMSettings.toSerialSettings())) {
        SetLastError(LinkErrorCode, fSerial->lastError());
        return false;
    }
    fLink = fSerial;
    return true;
}

void TZulFiscaPrinterBase::CloseLink()
{
    stopReceiveThread();
    if (fLink)
        fLink->close();
    fLink = nullptr;
}

void TZulFiscaPrinterBase::CloseLinkWhenFree(TZulLinkBusy &lBusy)
{
    const TZulLinkBusy::Hold hold(lBusy, TZulLinkBusy::Mode::Wait, OwnerPump());
    if (hold.taken() == TZulLinkBusy::Taken::Yes)
        CloseLink();
    else if (fLink)
        fLink->close();
}

void TZulFiscaPrinterBase::startReceiveThread()
{
    fRecThread = std::make_unique<TScktReceiveThread>(this, fTCPClient.get());
    fRecThread->Start();
}

void TZulFiscaPrinterBase::stopReceiveThread()
{
    fRecThread.reset();
}

bool TZulFiscaPrinterBase::ReceiveThreadRunning() const
{
    return fRecThread && fRecThread->Running();
}

// ---- Replies from the receive thread ----------------------------------------------------

void TZulFiscaPrinterBase::HandThreadData(const QByteArray &lData)
{
    if (lData.isEmpty())
        return;
    const QString text = TZulCodePages::Decode(lData, TZulCodePage::Windows1250);
    {
        std::lock_guard lock(fResultMutex);
        fLastResultThreadTCP = text;
    }
    fResultArrived.notify_all();
}

QString TZulFiscaPrinterBase::LastResultThreadTCP() const
{
    std::lock_guard lock(fResultMutex);
    return fLastResultThreadTCP;
}

void TZulFiscaPrinterBase::ClearThreadResult()
{
    std::lock_guard lock(fResultMutex);
    fLastResultThreadTCP.clear();
}

bool TZulFiscaPrinterBase::WaitThreadResult(int timeoutMs, QString &lResult)
{
    // Wakes at once when the text arrives; every 10 ms the owner pumps its messages, so a
    // wait on the main thread keeps the program responsive as the original polling did.
    constexpr int kPumpMs = 10;
    const ZulLinkDeadline deadline(timeoutMs);
    for (;;) {
        {
            std::unique_lock lock(fResultMutex);
            const int step = std::min(kPumpMs, deadline.remainingMs());
            fResultArrived.wait_for(lock, std::chrono::milliseconds(step),
                                    [this] { return !fLastResultThreadTCP.isEmpty(); });
            if (!fLastResultThreadTCP.isEmpty()) {
                lResult = fLastResultThreadTCP;
                return true;
            }
        }
        if (deadline.remainingMs() <= 0) {
            lResult.clear();
            return false;
        }
        Pump();
    }
}
