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

ILink *TZulPaymentTerminalBase::Link() const
{
    return IP().isEmpty() ? static_cast<ILink *>(fSerial) : fTCPClient.get();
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
