// The fiscal-printer driver base: the operations every driver must override, the serial
// settings, the code-page setter, the choice and opening of a driver's link, and the receive
// thread that hands TCP replies to a waiting driver.
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include "core/ZulCodePages.h"
#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "core/ZulIniFiles.h"
#include "core/ZulTranslate.h"
#include "platform/ZulEndingWait.h"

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
    TScktReceiveThread(TZulFiscalPrinterBase *lHome, ILink *lSocket) : fHome(lHome), FSocket(lSocket) {}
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

    TZulFiscalPrinterBase *fHome;
    ILink *FSocket;
    QByteArray FData;
    std::thread fThread;
    std::mutex fMutex;
    std::condition_variable fWake;
    bool fTerminated = false;
    std::atomic<bool> fRunning = false;
};

// ---- TZulFiscalPrinterBase: life ----------------------------------------------------------

TZulFiscalPrinterBase::TZulFiscalPrinterBase(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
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

TZulFiscalPrinterBase::~TZulFiscalPrinterBase()
{
    // The links the driver owns close as they are freed; the owner's Bluetooth socket and a
    // serial port handed in are the owner's to close.
    stopReceiveThread();
}

// ---- The operations a driver must override ------------------------------------------------

void TZulFiscalPrinterBase::NotSupported(const char *lOperation)
{
    throw ZulError(TTL(QStringLiteral("Funkcja nie jest obsługiwana!")) + QLatin1Char(':')
                   + QLatin1String(lOperation));
}

bool TZulFiscalPrinterBase::Connect(const QString &, const QString &, uint16_t, bool) { NotSupported("Connect"); }
bool TZulFiscalPrinterBase::Connected() { NotSupported("Connected"); }
bool TZulFiscalPrinterBase::FastConnected() { NotSupported("FastConnected"); }
bool TZulFiscalPrinterBase::Disconnect() { NotSupported("Disconnect"); }
bool TZulFiscalPrinterBase::DeviceStatusCode(int32_t &) { NotSupported("DeviceStatusCode"); }
bool TZulFiscalPrinterBase::InFiscalization() { NotSupported("InFiscalization"); }
bool TZulFiscalPrinterBase::Feed(int32_t) { NotSupported("Feed"); }
bool TZulFiscalPrinterBase::OpenDrawer() { NotSupported("OpenDrawer"); }
bool TZulFiscalPrinterBase::PaperFeed() { NotSupported("PaperFeed"); }
bool TZulFiscalPrinterBase::Beep() { NotSupported("Beep"); }
bool TZulFiscalPrinterBase::GetDateTime(TDateTime &) { NotSupported("GetDateTime"); }
bool TZulFiscalPrinterBase::SetDateTime(TDateTime) { NotSupported("SetDateTime"); }
bool TZulFiscalPrinterBase::GetVersionName(QString &) { NotSupported("GetVersionName"); }
bool TZulFiscalPrinterBase::GetVAT(QStringList &) { NotSupported("GetVAT"); }
bool TZulFiscalPrinterBase::SetVAT(const QStringList &) { NotSupported("SetVAT"); }
bool TZulFiscalPrinterBase::GetHeader(QString &) { NotSupported("GetHeader"); }
bool TZulFiscalPrinterBase::SetHeader(const QString &) { NotSupported("SetHeader"); }
bool TZulFiscalPrinterBase::GetFooter(QString &) { NotSupported("GetFooter"); }
bool TZulFiscalPrinterBase::SetFooter(const QString &) { NotSupported("SetFooter"); }
bool TZulFiscalPrinterBase::ChangeProtocolTo(const QString &) { NotSupported("ChangeProtocolTo"); }
bool TZulFiscalPrinterBase::CheckOptions(const QString &) { NotSupported("CheckOptions"); }
bool TZulFiscalPrinterBase::SetContext(const QString &) { NotSupported("SetContext"); }
bool TZulFiscalPrinterBase::GetPLUMaxLen(int32_t &) { NotSupported("GetPLUMaxLen"); }
bool TZulFiscalPrinterBase::GetPLU(const QString &, QStringList &) { NotSupported("GetPLU"); }
bool TZulFiscalPrinterBase::SetPLU(const QString &, const QStringList &) { NotSupported("SetPLU"); }
bool TZulFiscalPrinterBase::DelPLU(const QString &) { NotSupported("DelPLU"); }
bool TZulFiscalPrinterBase::GetUSER(const QString &, QStringList &) { NotSupported("GetUSER"); }
bool TZulFiscalPrinterBase::SetUSER(const QString &, const QStringList &) { NotSupported("SetUSER"); }
bool TZulFiscalPrinterBase::DelUSER(const QString &) { NotSupported("DelUSER"); }
bool TZulFiscalPrinterBase::GetGROUP(const QString &, QStringList &) { NotSupported("GetGROUP"); }
bool TZulFiscalPrinterBase::SetGROUP(const QString &, const QStringList &) { NotSupported("SetGROUP"); }
bool TZulFiscalPrinterBase::DelGROUP(const QString &) { NotSupported("DelGROUP"); }
bool TZulFiscalPrinterBase::sendCMD(const QByteArray &, bool, QString &) { NotSupported("sendCMD"); }
bool TZulFiscalPrinterBase::TransactionStart(const QString &, const QString &) { NotSupported("TransactionStart"); }

bool TZulFiscalPrinterBase::TransactionStartInvoice(const QString &, const QString &, const QString &,
                                                   const QString &, const QString &, const QString &,
                                                   const QString &, int32_t)
{
    NotSupported("TransactionStartInvoice");
}

bool TZulFiscalPrinterBase::TransactionCancel() { NotSupported("TransactionCancel"); }

bool TZulFiscalPrinterBase::TransactionLine(const QString &, double, double, double, const QString &, int32_t,
                                           const QString &, const QString &, int32_t, const QString &, double,
                                           double, const QString &)
{
    NotSupported("TransactionLine");
}

bool TZulFiscalPrinterBase::InTransaction() { NotSupported("InTransaction"); }
bool TZulFiscalPrinterBase::InvoiceComments(const QString &) { NotSupported("InvoiceComments"); }

bool TZulFiscalPrinterBase::TransactionEnd(double, double, double, double, const QString &, bool, const QString &,
                                          double, double)
{
    NotSupported("TransactionEnd");
}

bool TZulFiscalPrinterBase::LineAfterTransaction(int32_t, const QString &) { NotSupported("LineAfterTransaction"); }
bool TZulFiscalPrinterBase::EndLinesAfterTransaction() { NotSupported("EndLinesAfterTransaction"); }
bool TZulFiscalPrinterBase::CheckTransactionItem(const QString &, const QString &, bool &) { NotSupported("CheckTransactionItem"); }
bool TZulFiscalPrinterBase::ReceiptCopy(bool) { NotSupported("ReceiptCopy"); }
bool TZulFiscalPrinterBase::LastDocNumber(int32_t &, bool) { NotSupported("LastDocNumber"); }
bool TZulFiscalPrinterBase::LastDocIdn(QString &) { NotSupported("LastDocIdn"); }
bool TZulFiscalPrinterBase::Login(const QString &, const QString &) { NotSupported("Login"); }
bool TZulFiscalPrinterBase::Logout() { NotSupported("Logout"); }
bool TZulFiscalPrinterBase::LogoutExt(const QString &, const QString &) { NotSupported("LogoutExt"); }
void TZulFiscalPrinterBase::Ping() { NotSupported("Ping"); }
bool TZulFiscalPrinterBase::CashIn(double) { NotSupported("CashIn"); }
bool TZulFiscalPrinterBase::CashOut(double) { NotSupported("CashOut"); }
bool TZulFiscalPrinterBase::CashBack(double) { NotSupported("CashBack"); }
bool TZulFiscalPrinterBase::Cash(double &) { NotSupported("Cash"); }
bool TZulFiscalPrinterBase::ReportCash() { NotSupported("ReportCash"); }
bool TZulFiscalPrinterBase::ReportDay(TDateTime) { NotSupported("ReportDay"); }
bool TZulFiscalPrinterBase::ReportMonthly(TDateTime) { NotSupported("ReportMonthly"); }
bool TZulFiscalPrinterBase::ReportDayNoFiscal() { NotSupported("ReportDayNoFiscal"); }
bool TZulFiscalPrinterBase::ReportByDate(bool, TDateTime, TDateTime) { NotSupported("ReportByDate"); }
bool TZulFiscalPrinterBase::ReportComm() { NotSupported("ReportComm"); }
bool TZulFiscalPrinterBase::FormPrint(const QString &) { NotSupported("FormPrint"); }
bool TZulFiscalPrinterBase::FormStart(int32_t, int32_t) { NotSupported("FormStart"); }
bool TZulFiscalPrinterBase::FormLine(const QString &, int32_t, int32_t) { NotSupported("FormLine"); }
bool TZulFiscalPrinterBase::FormEnd(int32_t) { NotSupported("FormEnd"); }

bool TZulFiscalPrinterBase::CardTransactionPrint(int32_t, int32_t, const TCardTransactionTexts &)
{
    NotSupported("CardTransactionPrint");
}

bool TZulFiscalPrinterBase::DocumentCount(int32_t &, bool) { return false; }

bool TZulFiscalPrinterBase::AnswerLost() const
{
    return false;
}

bool TZulFiscalPrinterBase::ClosesBeforeLinesAfter() const
{
    return true;
}

// ---- Settings, texts and code pages --------------------------------------------------------

void TZulFiscalPrinterBase::LoadSettings(const QString &lFileName)
{
    if (lFileName.isEmpty() || !QFileInfo(lFileName).isFile())
        return;
    const TIniFile ini(lFileName);
    fCOMSettings.Read(ini, QStringLiteral("Settings"));
}

QString TZulFiscalPrinterBase::TTL(const QString &S)
{
    return ZulTTL(S);
}

QString TZulFiscalPrinterBase::NoLinkText()
{
    return QStringLiteral("Brak połączenia z drukarką fiskalną!");
}

QString TZulFiscalPrinterBase::ConvertCharSet(const QString &AString) const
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

QByteArray TZulFiscalPrinterBase::S2A(const QString &AString)
{
    return TZulCodePages::Encode(AString, TZulCodePage::Windows1250);
}

void TZulFiscalPrinterBase::SetCharSet(const QString &value)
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

void TZulFiscalPrinterBase::SetLastError(int32_t lCode, const QString &lText)
{
    fLastErrorCode = lCode;
    fLastErrorStr = lText;
}

void TZulFiscalPrinterBase::ClearLastError()
{
    SetLastError(0, QString());
}

void TZulFiscalPrinterBase::FailGreeting(int32_t lCode, const QString &lText, const QString &lCause)
{
    fConnectCause = lCause == lText ? QString() : lCause;
    SetLastError(lCode, lText);
}

bool TZulFiscalPrinterBase::AnswerVersion(QString &lName) const
{
    lName = fVersion;
    return true;
}

bool TZulFiscalPrinterBase::AnswerVATRates(QStringList &L) const
{
    for (const int32_t rate : {fVATRates.PTU_A, fVATRates.PTU_B, fVATRates.PTU_C, fVATRates.PTU_D, fVATRates.PTU_E,
                               fVATRates.PTU_F, fVATRates.PTU_G})
        L.append(QString::number(rate / 100.0, 'f', 2));
    return true;
}

void TZulFiscalPrinterBase::Sleep(int32_t ms) const
{
    fClock.sleepMs(ms);
}

void TZulFiscalPrinterBase::LowLog(const QString &lLine) const
{
    if (fOwner)
        fOwner->LowLogs(nullptr, lLine);
}

void TZulFiscalPrinterBase::LogAnswer(const QString &lPrintable)
{
    LowLog(QStringLiteral("->") + lPrintable);
    // One line: runs of white space become one blank, other control characters "$" and hex.
    fLastAnswer.clear();
    for (const QChar c : lPrintable.simplified()) {
        if (c.category() == QChar::Other_Control)
            fLastAnswer += QStringLiteral("$%1 ").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            fLastAnswer += c;
    }
    if (fLastAnswer.size() > MaxAnswerShown)
        fLastAnswer = fLastAnswer.left(MaxAnswerShown) + QStringLiteral("...");
}

void TZulFiscalPrinterBase::Pump() const
{
    if (fOwner)
        fOwner->ProcessMessages();
}

std::function<void()> TZulFiscalPrinterBase::OwnerPump() const
{
    return [this] { Pump(); };
}

bool TZulFiscalPrinterBase::OwnerBlocking() const
{
    return !fOwner || fOwner->Blocking();
}

// ---- Links ---------------------------------------------------------------------------------

bool TZulFiscalPrinterBase::OwnerUsesBluetooth() const
{
    return fOwner && !fOwner->BluetoothDevice().isEmpty() && fOwner->BluetoothSocket();
}

bool TZulFiscalPrinterBase::LinkOpen() const
{
    return fLink && fLink->isOpen();
}

TZulFiscalPrinterBase::LinkKind TZulFiscalPrinterBase::KindOf(const ILink *lLink) const
{
    if (lLink == TCPClient())
        return LinkKind::Tcp;
    if (lLink == Serial())
        return LinkKind::Serial;
    return LinkKind::Bluetooth;
}

int TZulFiscalPrinterBase::WriteTimeoutMs(LinkKind lKind) const
{
    return lKind == LinkKind::Serial ? SerialTimeoutMs : ReadTimeout();
}

QString TZulFiscalPrinterBase::SerialSettingsLine(int lAttempt) const
{
    return fCOMSettings.SettingsLine(lAttempt);
}

void TZulFiscalPrinterBase::UseSerialFallback(bool lHardwareFlow)
{
    fCOMSettings.UseFallback(lHardwareFlow);
}

bool TZulFiscalPrinterBase::ConnectLink(const QString &lCom, const QString &lIP, uint16_t lPort)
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

bool TZulFiscalPrinterBase::openBluetooth()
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

bool TZulFiscalPrinterBase::openTcp(const QString &lIP, uint16_t lPort)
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

bool TZulFiscalPrinterBase::openSerial(const QString &lCom)
{
    if (!fSerial->open(lCom, fCOMSettings.toSerialSettings())) {
        SetLastError(LinkErrorCode, fSerial->lastError());
        return false;
    }
    fLink = fSerial;
    return true;
}

void TZulFiscalPrinterBase::CloseLink()
{
    stopReceiveThread();
    if (fLink)
        fLink->close();
    fLink = nullptr;
}

void TZulFiscalPrinterBase::CloseLinkWhenFree(TZulLinkBusy &lBusy)
{
    const TZulLinkBusy::Hold hold(lBusy, TZulLinkBusy::Mode::Wait, OwnerPump());
    if (hold.taken() == TZulLinkBusy::Taken::Yes)
        CloseLink();
    else if (fLink)
        fLink->close();
}

void TZulFiscalPrinterBase::startReceiveThread()
{
    fRecThread = std::make_unique<TScktReceiveThread>(this, fTCPClient.get());
    fRecThread->Start();
}

void TZulFiscalPrinterBase::stopReceiveThread()
{
    fRecThread.reset();
}

bool TZulFiscalPrinterBase::ReceiveThreadRunning() const
{
    return fRecThread && fRecThread->Running();
}

// ---- Replies from the receive thread ----------------------------------------------------

void TZulFiscalPrinterBase::HandThreadData(const QByteArray &lData)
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

QString TZulFiscalPrinterBase::LastResultThreadTCP() const
{
    std::lock_guard lock(fResultMutex);
    return fLastResultThreadTCP;
}

void TZulFiscalPrinterBase::ClearThreadResult()
{
    std::lock_guard lock(fResultMutex);
    fLastResultThreadTCP.clear();
}

bool TZulFiscalPrinterBase::WaitThreadResult(int timeoutMs, QString &lResult)
{
    // Wakes at once when the text arrives; every 10 ms the owner pumps its messages, so a
    // wait on the main thread keeps the program responsive as the original polling did. The
    // program's end gives it up.
    constexpr int kPumpMs = 10;
    const ZulLinkDeadline deadline(timeoutMs);
    const bool arrived = ZulTryUntil(
        [&] {
            std::unique_lock lock(fResultMutex);
            const int step = std::min(kPumpMs, deadline.remainingMs());
            return fResultArrived.wait_for(lock, std::chrono::milliseconds(step),
                                           [this] { return !fLastResultThreadTCP.isEmpty(); });
        },
        [&] { return deadline.remainingMs() <= 0; }, [this] { Pump(); });
    std::lock_guard lock(fResultMutex);
    lResult = arrived ? fLastResultThreadTCP : QString();
    return arrived;
}
