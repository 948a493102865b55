// The fiscal-printer front's life and plumbing: creation, the logs, the message pump, the
// settings file, the retirement of a driver in use, the error texts and the properties over
// the driver.
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include "core/ZulFormatSettings.h"
#include "core/ZulIniFiles.h"
#include "platform/ZulLinkBluetooth.h"
#include "devices/ZulMainThreadTimer.h"
#include "platform/ZulMainThread.h"
#include "platform/ZulEndingWait.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringBuilder>

#include <utility>

namespace {

// LastErrorCode of an error text that carries no code of its own.
constexpr int32_t kUncodedError = 250;
const QString kCodePrefix = QStringLiteral("#E");

} // namespace

// ---- Life and plumbing -------------------------------------------------------------------------

TZulFiscalPrinter::TZulFiscalPrinter()
{
    if (ZulFormatSettings().DecimalSeparator != QLatin1Char('.')) {
        TZulFormatSettings settings = ZulFormatSettings();
        settings.DecimalSeparator = QLatin1Char('.');
        SetZulFormatSettings(settings);
    }
    TZulFiscalDriverRegistry::RegisterAll();
    fTimer = std::make_unique<ZulMainThreadTimer>(KeepAliveMs, [this] { KeepAliveTick(); }, false);
}

TZulFiscalPrinter::~TZulFiscalPrinter()
{
    // No tick may reach a driver that is being freed; the driver may still use the socket.
    fTimer.reset();
    fPrinter.reset();
    fRetiredPrinters.clear();
    fBluetoothSocket.reset();
    fRetiredSockets.clear();
}

QString TZulFiscalPrinter::TTL(const QString &S)
{
    return TZulFiscalPrinterBase::TTL(S);
}

void TZulFiscalPrinter::Logs(const QString &S, bool R)
{
    if (!fLog)
        return;
    // Each line made in one allocation: the printer logs every call it runs.
    const QString prefix = TTL(QStringLiteral("Fiskal:"));
    if (R)
        fLog(this, prefix % QLatin1Char(' ') % S % QLatin1String(" - SUCCESS"));
    else
        fLog(this, prefix % QLatin1Char(' ') % S % QLatin1String(" - FAIL ") % LastErrorStr());
}

void TZulFiscalPrinter::LowLogs(TObject *, const QString &S)
{
    if (fLowLog)
        fLowLog(this, S);
}

void TZulFiscalPrinter::ProcessMessages()
{
    if (fProcessMessages)
        fProcessMessages();
    else if (ZulOnMainThread())
        QCoreApplication::processEvents();
}

void TZulFiscalPrinter::Wait(int32_t ATimeOut)
{
    ZulDeviceWait(ATimeOut, WaitStepMs, fProcessMessages, fWaitEvent);
}

QString TZulFiscalPrinter::getSupportedProtocols() const
{
    QString text;
    for (const QString &name : getProtocolsArray())
        text += name + QStringLiteral("\r\n");
    return text;
}

bool TZulFiscalPrinter::LoadSettings(const TIniFile *lINI, const QString &lSection)
{
    if (!lINI || lSection.isEmpty())
        return false;
    LowLogs(this, TTL(QStringLiteral("Fiskal:")) + QStringLiteral(" Load settings from file [") + lINI->FileName()
                      + QLatin1Char(']'));
    fCOMSettings.Read(*lINI, lSection);
    fFarexLibrary = lINI->ReadString(lSection, QStringLiteral("FarexLibrary"), fFarexLibrary); // Farex driver
    fElzabLibrary = lINI->ReadString(lSection, QStringLiteral("ElzabLibrary"), fElzabLibrary); // Elzab driver
    return true;
}

bool TZulFiscalPrinter::LoadSettings(const QString &lFileName)
{
    if (lFileName.isEmpty() || !QFileInfo::exists(lFileName))
        return false;
    const TIniFile ini(lFileName);
    return LoadSettings(&ini, QStringLiteral("Settings"));
}

// ---- Operations in progress -------------------------------------------------------------------

void TZulFiscalPrinter::retirePrinter()
{
    if (fPrinter)
        fRetiredPrinters.push_back(std::move(fPrinter));
    fPrinterChoice = {};
    fTimer->setActive(false);
}

// ---- Errors ------------------------------------------------------------------------------------

QString TZulFiscalPrinter::LastErrorStr() const
{
    if (!fLastErrorStr.startsWith(kCodePrefix))
        return fLastErrorStr;
    const qsizetype end = fLastErrorStr.indexOf(QLatin1Char('#'), kCodePrefix.size());
    return end < 0 ? fLastErrorStr.mid(kCodePrefix.size()) : fLastErrorStr.mid(end + 1);
}

int32_t TZulFiscalPrinter::LastErrorCode() const
{
    if (fLastErrorStr.isEmpty())
        return 0;
    if (!fLastErrorStr.startsWith(kCodePrefix))
        return kUncodedError;
    const qsizetype end = fLastErrorStr.indexOf(QLatin1Char('#'), kCodePrefix.size());
    const QString number = end < 0 ? fLastErrorStr.mid(kCodePrefix.size())
                                   : fLastErrorStr.mid(kCodePrefix.size(), end - kCodePrefix.size());
    bool ok = false;
    const int32_t code = number.toInt(&ok);
    return ok ? code : kUncodedError;
}

QString TZulFiscalPrinter::noConnectionText()
{
    return TZulFiscalPrinter::TTL(TZulFiscalPrinterBase::NoLinkText());
}

QString TZulFiscalPrinter::noProtocolText()
{
    return TZulFiscalPrinter::TTL(QStringLiteral("Protokół nie jest obsługiwany!"));
}

// ---- Properties over the driver ----------------------------------------------------------------

QString TZulFiscalPrinter::COM() const
{
    return fPrinter ? fPrinter->COM() : TTL(QStringLiteral("Nieznany"));
}

QString TZulFiscalPrinter::Protocol() const
{
    return fPrinter ? fPrinter->Protocol() : TTL(QStringLiteral("Nieznany"));
}

QString TZulFiscalPrinter::IP() const
{
    return fPrinter ? fPrinter->IP() : TTL(QStringLiteral("Nieznany"));
}

uint16_t TZulFiscalPrinter::Port() const
{
    return fPrinter ? fPrinter->Port() : 0;
}

int32_t TZulFiscalPrinter::Delay() const
{
    return fPrinter ? fPrinter->COMSettings().fDelay : fCOMSettings.fDelay;
}

void TZulFiscalPrinter::setDelay(int32_t value)
{
    fCOMSettings.fDelay = value;
    if (fPrinter)
        fPrinter->COMSettings().fDelay = value;
}

int32_t TZulFiscalPrinter::PingInterval() const
{
    return fPrinter ? fPrinter->PingInterval() : 0;
}

void TZulFiscalPrinter::setPingInterval(int32_t value)
{
    if (fPrinter)
        fPrinter->SetPingInterval(value);
    fTimer->setActive(PingInterval() > 0);
}

int32_t TZulFiscalPrinter::MaxLenProductName() const
{
    return fPrinter ? fPrinter->MaxLenProductName() : 0;
}

void TZulFiscalPrinter::setMaxLenProductName(int32_t value)
{
    if (fPrinter)
        fPrinter->SetMaxLenProductName(value);
}

QString TZulFiscalPrinter::CharSet() const
{
    return fPrinter ? fPrinter->CharSet() : QStringLiteral("UTF8");
}

void TZulFiscalPrinter::setCharSet(const QString &value)
{
    if (fPrinter)
        fPrinter->SetCharSet(value);
}

int32_t TZulFiscalPrinter::DiscountMode() const
{
    return fPrinter ? fPrinter->DiscountMode() : 0;
}

void TZulFiscalPrinter::setDiscountMode(int32_t value)
{
    if (fPrinter)
        fPrinter->SetDiscountMode(value);
}

QString TZulFiscalPrinter::TerminalCode() const
{
    return fPrinter ? fPrinter->TerminalCode() : fTerminalCode;
}

void TZulFiscalPrinter::setTerminalCode(const QString &value)
{
    fTerminalCode = value;
    if (fPrinter)
        fPrinter->SetTerminalCode(value);
}
