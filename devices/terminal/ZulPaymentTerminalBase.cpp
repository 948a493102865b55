// The payment-terminal protocol base: the operations a protocol must override, the serial
// settings, the links and the state the front reads.
#include "devices/terminal/ZulPaymentTerminalBase.h"

#include "core/ZulError.h"
#include "core/ZulIniFiles.h"

#include <QFileInfo>

TZulPaymentTerminalBase::TZulPaymentTerminalBase(ZulPaymentTerminalOwner *AOwner, const QString &AProtocol,
                                                 ZulLinkSerial *AOwnerSerial)
    : fOwner(AOwner),
      fSerial(AOwnerSerial),
      fTCPClient(std::make_unique<ZulLinkTcp>()),
      fProtocol(AProtocol),
      fClock(ZulDriverClock::system())
{
    if (!fSerial) {
        fOwnSerial = std::make_unique<ZulLinkSerial>();
        fSerial = fOwnSerial.get();
    }
    if (fOwner)
        fCOMSettings.Import(fOwner->COMSettings());
}

TZulPaymentTerminalBase::~TZulPaymentTerminalBase() = default;

void TZulPaymentTerminalBase::NotSupported(const char *lOperation)
{
    throw ZulError(QStringLiteral("Funkcja nie jest obsługiwana!:") + QLatin1String(lOperation));
}

bool TZulPaymentTerminalBase::Connect(const QString &, const QString &, uint16_t, bool) { NotSupported("Connect"); }
bool TZulPaymentTerminalBase::Connected() { NotSupported("Connected"); }
bool TZulPaymentTerminalBase::Disconnect() { NotSupported("Disconnect"); }
bool TZulPaymentTerminalBase::fncStatus(int32_t &, QString &, QString &, QStringList *) { NotSupported("fncStatus"); }
bool TZulPaymentTerminalBase::fncBegin(double) { NotSupported("fncBegin"); }
bool TZulPaymentTerminalBase::fncReverseBegin(double) { NotSupported("fncReverseBegin"); }
bool TZulPaymentTerminalBase::fncRefundBegin(double) { NotSupported("fncRefundBegin"); }
bool TZulPaymentTerminalBase::fncEnd(int32_t &, int32_t &, QString &, QStringList *) { NotSupported("fncEnd"); }
bool TZulPaymentTerminalBase::fncDataInput(const QString &, const QString &) { NotSupported("fncDataInput"); }
bool TZulPaymentTerminalBase::fncConnectTMS() { NotSupported("fncConnectTMS"); }
bool TZulPaymentTerminalBase::fncBatchRead() { NotSupported("fncBatchRead"); }
bool TZulPaymentTerminalBase::fncTermInfo(QString &) { NotSupported("fncTermInfo"); }
bool TZulPaymentTerminalBase::sendButton(const QString &) { NotSupported("sendButton"); }

void TZulPaymentTerminalBase::LoadSettings(const QString &lFileName)
{
    if (lFileName.isEmpty() || !QFileInfo(lFileName).isFile())
        return;
    const TIniFile ini(lFileName);
    fCOMSettings.Read(ini, QStringLiteral("Settings"));
}

// ---- State --------------------------------------------------------------------------------

QString TZulPaymentTerminalBase::COM() const
{
    std::lock_guard lock(fStateMutex);
    return fCOM;
}

QString TZulPaymentTerminalBase::IP() const
{
    std::lock_guard lock(fStateMutex);
    return fIP;
}

uint16_t TZulPaymentTerminalBase::Port() const
{
    std::lock_guard lock(fStateMutex);
    return fPort;
}

int32_t TZulPaymentTerminalBase::LastErrorCode() const
{
    std::lock_guard lock(fStateMutex);
    return fLastErrorCode;
}

QString TZulPaymentTerminalBase::LastErrorStr() const
{
    std::lock_guard lock(fStateMutex);
    return fLastErrorStr;
}

int32_t TZulPaymentTerminalBase::LastStatusCode() const
{
    std::lock_guard lock(fStateMutex);
    return fLastStatus.Code;
}

QString TZulPaymentTerminalBase::LastStatusStr() const
{
    std::lock_guard lock(fStateMutex);
    return fLastStatus.Text;
}

QString TZulPaymentTerminalBase::LastStatusExt() const
{
    std::lock_guard lock(fStateMutex);
    return fLastStatus.Ext;
}

TZulTerminalStatus TZulPaymentTerminalBase::LastStatus() const
{
    std::lock_guard lock(fStateMutex);
    return fLastStatus;
}

QString TZulPaymentTerminalBase::LastTransaction() const
{
    std::lock_guard lock(fStateMutex);
    return fLastTransaction;
}

QString TZulPaymentTerminalBase::TerminalInfo() const
{
    std::lock_guard lock(fStateMutex);
    return fTerminalInfo;
}

ILink *TZulPaymentTerminalBase::Link() const
{
    std::lock_guard lock(fStateMutex);
    return fIP.isEmpty() ? static_cast<ILink *>(fSerial) : fTCPClient.get();
}

void TZulPaymentTerminalBase::SetAddress(const QString &lCOM, const QString &lIP, uint16_t lPort)
{
    std::lock_guard lock(fStateMutex);
    fCOM = lCOM;
    fIP = lIP;
    fPort = lPort;
}

void TZulPaymentTerminalBase::SetLastError(int32_t lCode, const QString &lText)
{
    std::lock_guard lock(fStateMutex);
    fLastErrorCode = lCode;
    fLastErrorStr = lText;
}

void TZulPaymentTerminalBase::SetStatus(int32_t lCode, const QString &lText, const QString &lExt)
{
    std::lock_guard lock(fStateMutex);
    fLastStatus = {lCode, lText, lExt};
}

void TZulPaymentTerminalBase::SetLastTransaction(const QString &lText)
{
    std::lock_guard lock(fStateMutex);
    fLastTransaction = lText;
}

void TZulPaymentTerminalBase::SetTerminalInfo(const QString &lText)
{
    std::lock_guard lock(fStateMutex);
    fTerminalInfo = lText;
}

// ---- Plumbing -----------------------------------------------------------------------------

void TZulPaymentTerminalBase::Log(const QString &S) const
{
    if (fOwner)
        fOwner->LowLogs(nullptr, S);
}

void TZulPaymentTerminalBase::Pump() const
{
    if (fOwner)
        fOwner->ProcessMessages();
}

void TZulPaymentTerminalBase::PumpAndSleep(int32_t lMs) const
{
    Pump();
    fClock.sleepMs(lMs);
}
