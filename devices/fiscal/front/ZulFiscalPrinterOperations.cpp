// The fiscal-printer front's guarded operations: each driver operation run so that an error
// becomes false, LastErrorStr and one main-log line, with the device status texts and the
// text of non-fiscal printouts.
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "devices/fiscal/front/ZulFiscalPrinterGuarded.h"

#include <QScopeGuard>

namespace {

// ---- Device status texts -----------------------------------------------------------------------

struct StatusText
{
    int32_t code;
    const char *text;
};

constexpr StatusText kStatusTexts[] = {
    {1, "Podniesiona dźwignia"},
    {2, "Brak dostępu do mechanizmu"},
    {3, "Podniesiona pokrywa"},
    {4, "Brak papieru kopia"},
    {5, "Brak papieru oryginał"},
    {6, "Nieodpowiednia temperatura lub zasilanie"},
    {7, "Chwilowy zanik zasilania"},
    {8, "Błąd obcinacza"},
    {9, "Błąd zasilacza"},
    {10, "Podniesiona pokrywa przy zasilaniu"},
};

QString statusText(int32_t lCode)
{
    for (const StatusText &status : kStatusTexts)
        if (status.code == lCode)
            return TZulFiscalPrinter::TTL(QString::fromUtf8(status.text));
    return TZulFiscalPrinter::TTL(QStringLiteral("Nieznany błąd statusu drukarki: ")) + QString::number(lCode);
}

// ---- Text of non-fiscal printouts ---------------------------------------------------------------

// Lines separated by "|": break tags and line breaks become "|", other markup goes, and no
// "|" is left at the end.
QString formText(const QString &S)
{
    QString text = S.trimmed();
    for (const char *lineBreak : {"<br>", "<br/>", "<br />"})
        text.replace(QLatin1String(lineBreak), QStringLiteral("|"), Qt::CaseInsensitive);
    // Line breaks of plain text are kept, so that they become "|" below.
    text = TZulUtils::TrimHTML(text, true);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    text.replace(QLatin1Char('\r'), QLatin1Char('|'));
    text.replace(QLatin1Char('\n'), QLatin1Char('|'));
    while (text.endsWith(QLatin1Char('|')))
        text.chop(1);
    return text;
}

} // namespace

// ---- The guarded pattern -----------------------------------------------------------------------

void TZulFiscalPrinter::requireConnection(Check lCheck)
{
    if ((lCheck == Check::Connected && !Connected()) || (lCheck == Check::FastConnected && !FastConnected()))
        throw ZulError(noConnectionText());
}

TZulFiscalPrinterBase &TZulFiscalPrinter::requirePrinter()
{
    if (!fPrinter)
        throw ZulError(noProtocolText());
    return *fPrinter;
}

void TZulFiscalPrinter::logError(const QString &lText)
{
    if (fLog)
        fLog(this, QStringLiteral("Error: ") + lText);
}

void TZulFiscalPrinter::raiseIfError()
{
    // The stored text decides: a coded error with an empty message is still an error.
    if (fRaiseError && !fLastErrorStr.isEmpty())
        throw ZulError(LastErrorStr());
}

// ---- Guarded operations ------------------------------------------------------------------------

bool TZulFiscalPrinter::Connected()
{
    return guarded(Check::None, QString(), [](TZulFiscalPrinterBase &p) { return p.Connected(); });
}

bool TZulFiscalPrinter::FastConnected()
{
    return guarded(Check::None, QString(), [](TZulFiscalPrinterBase &p) { return p.FastConnected(); });
}

bool TZulFiscalPrinter::Disconnect()
{
    return guarded(Check::None, QStringLiteral("Disconnect"), [this](TZulFiscalPrinterBase &p) {
        const bool result = p.Disconnect();
        fTerminalCode = p.TerminalCode();
        retirePrinter();
        return result;
    });
}

bool TZulFiscalPrinter::DeviceStatusCode(int32_t &lCode, bool lRaise)
{
    lCode = 0;
    return guarded(Check::None, QStringLiteral("DeviceStatusCode"), [&](TZulFiscalPrinterBase &p) {
        const bool result = p.DeviceStatusCode(lCode);
        if (lRaise && lCode > 0)
            throw ZulError(statusText(lCode));
        return result;
    });
}

bool TZulFiscalPrinter::InFiscalization()
{
    return guarded(Check::Connected, QStringLiteral("InFiscalization"),
                   [](TZulFiscalPrinterBase &p) { return p.InFiscalization(); });
}

bool TZulFiscalPrinter::Feed(int32_t lLine)
{
    return guarded(Check::Connected, QStringLiteral("Feed"), [&](TZulFiscalPrinterBase &p) { return p.Feed(lLine); });
}

bool TZulFiscalPrinter::OpenDrawer()
{
    return guarded(Check::Connected, QStringLiteral("OpenDrawer"),
                   [](TZulFiscalPrinterBase &p) { return p.OpenDrawer(); });
}

bool TZulFiscalPrinter::PaperFeed()
{
    return guarded(Check::Connected, QStringLiteral("PaperFeed"),
                   [](TZulFiscalPrinterBase &p) { return p.PaperFeed(); });
}

bool TZulFiscalPrinter::Beep()
{
    return guarded(Check::Connected, QStringLiteral("Beep"), [](TZulFiscalPrinterBase &p) { return p.Beep(); });
}

bool TZulFiscalPrinter::GetDateTime(TDateTime &lDate)
{
    return guarded(Check::Connected, QStringLiteral("GetDateTime"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetDateTime(lDate); });
}

bool TZulFiscalPrinter::SetDateTime(TDateTime newDate)
{
    return guarded(Check::Connected, QStringLiteral("SetDateTime"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetDateTime(newDate); });
}

bool TZulFiscalPrinter::GetVersionName(QString &lName)
{
    return guarded(Check::Connected, QStringLiteral("GetVersionName"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetVersionName(lName); });
}

bool TZulFiscalPrinter::GetVATRates(QString &lVAT)
{
    lVAT.clear();
    return guarded(Check::Connected, QStringLiteral("GetVATRates"), [&](TZulFiscalPrinterBase &p) {
        QStringList rates;
        // The rates read so far are handed over also when the driver fails.
        const auto handOver = qScopeGuard([&] {
            for (const QString &rate : rates)
                lVAT += rate + QLatin1Char('#');
        });
        return p.GetVAT(rates);
    });
}

bool TZulFiscalPrinter::GetVAT(QStringList &L)
{
    return guarded(Check::Connected, QStringLiteral("GetVAT"), [&](TZulFiscalPrinterBase &p) { return p.GetVAT(L); });
}

bool TZulFiscalPrinter::SetVAT(const QStringList &L)
{
    return guarded(Check::Connected, QStringLiteral("SetVAT"), [&](TZulFiscalPrinterBase &p) { return p.SetVAT(L); });
}

bool TZulFiscalPrinter::GetHeader(QString &lHeader)
{
    return guarded(Check::Connected, QStringLiteral("GetHeader"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetHeader(lHeader); });
}

bool TZulFiscalPrinter::SetHeader(const QString &lHeader)
{
    return guarded(Check::Connected, QStringLiteral("SetHeader"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetHeader(lHeader); });
}

bool TZulFiscalPrinter::GetFooter(QString &lFooter)
{
    return guarded(Check::Connected, QStringLiteral("GetFooter"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetFooter(lFooter); });
}

bool TZulFiscalPrinter::SetFooter(const QString &lFooter)
{
    return guarded(Check::Connected, QStringLiteral("SetFooter"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetFooter(lFooter); });
}

bool TZulFiscalPrinter::ChangeProtocolTo(const QString &lProtocol)
{
    return guarded(Check::Connected, QStringLiteral("ChangeProtocolTo"),
                   [&](TZulFiscalPrinterBase &p) { return p.ChangeProtocolTo(lProtocol); });
}

bool TZulFiscalPrinter::CheckOptions(const QString &lOpt)
{
    return guarded(Check::None, QStringLiteral("CheckOptions"),
                   [&](TZulFiscalPrinterBase &p) { return p.CheckOptions(lOpt); });
}

bool TZulFiscalPrinter::SetContext(const QString &lS)
{
    return guarded(Check::None, QStringLiteral("SetContext"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetContext(lS); });
}

bool TZulFiscalPrinter::GetPLUMaxLen(int32_t &Len)
{
    return guarded(Check::None, QStringLiteral("GetPLUMaxLen"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetPLUMaxLen(Len); });
}

bool TZulFiscalPrinter::GetPLU(const QString &lNumber, QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("GetPLU"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetPLU(lNumber, lList); });
}

bool TZulFiscalPrinter::SetPLU(const QString &lNumber, const QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("SetPLU"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetPLU(lNumber, lList); });
}

bool TZulFiscalPrinter::DelPLU(const QString &lNumber)
{
    return guarded(Check::None, QStringLiteral("DelPLU"), [&](TZulFiscalPrinterBase &p) { return p.DelPLU(lNumber); });
}

bool TZulFiscalPrinter::GetUSER(const QString &lNumber, QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("GetUSER"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetUSER(lNumber, lList); });
}

bool TZulFiscalPrinter::SetUSER(const QString &lNumber, const QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("SetUSER"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetUSER(lNumber, lList); });
}

bool TZulFiscalPrinter::DelUSER(const QString &lNumber)
{
    return guarded(Check::None, QStringLiteral("DelUSER"), [&](TZulFiscalPrinterBase &p) { return p.DelUSER(lNumber); });
}

bool TZulFiscalPrinter::GetGROUP(const QString &lNumber, QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("GetGROUP"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetGROUP(lNumber, lList); });
}

bool TZulFiscalPrinter::SetGROUP(const QString &lNumber, const QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("SetGROUP"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetGROUP(lNumber, lList); });
}

bool TZulFiscalPrinter::DelGROUP(const QString &lNumber)
{
    return guarded(Check::None, QStringLiteral("DelGROUP"),
                   [&](TZulFiscalPrinterBase &p) { return p.DelGROUP(lNumber); });
}

bool TZulFiscalPrinter::sendCMD(const QByteArray &S, bool lCRC, QString &lResult)
{
    return guarded(Check::Connected, QStringLiteral("sendCMD"),
                   [&](TZulFiscalPrinterBase &p) { return p.sendCMD(S, lCRC, lResult); });
}

bool TZulFiscalPrinter::Login(const QString &lUserName, const QString &lName)
{
    return guarded(Check::Connected, QStringLiteral("Login"), [&](TZulFiscalPrinterBase &p) {
        fLastUserName = lUserName;
        fLastName = lName;
        return p.Login(lUserName, lName);
    });
}

bool TZulFiscalPrinter::LogoutExt(const QString &lUserName, const QString &lName)
{
    return guarded(Check::Connected, QStringLiteral("LogoutExt"), [&](TZulFiscalPrinterBase &p) {
        if (!lUserName.isEmpty())
            fLastUserName = lUserName;
        if (!lName.isEmpty())
            fLastName = lName;
        return p.LogoutExt(fLastUserName, fLastName);
    });
}

bool TZulFiscalPrinter::Logout()
{
    return LogoutExt(QString(), QString());
}

bool TZulFiscalPrinter::CashIn(double lPrice)
{
    return guarded(Check::Connected, QStringLiteral("CashIn"),
                   [&](TZulFiscalPrinterBase &p) { return p.CashIn(lPrice); });
}

bool TZulFiscalPrinter::CashOut(double lPrice)
{
    return guarded(Check::Connected, QStringLiteral("CashOut"),
                   [&](TZulFiscalPrinterBase &p) { return p.CashOut(lPrice); });
}

bool TZulFiscalPrinter::CashBack(double lPrice)
{
    return guarded(Check::Connected, QStringLiteral("CashBack"),
                   [&](TZulFiscalPrinterBase &p) { return p.CashBack(lPrice); });
}

bool TZulFiscalPrinter::Cash(double &lPrice)
{
    return guarded(Check::Connected, QStringLiteral("Cash"), [&](TZulFiscalPrinterBase &p) { return p.Cash(lPrice); });
}

bool TZulFiscalPrinter::ReportCash()
{
    return guarded(Check::Connected, QStringLiteral("ReportCash"),
                   [](TZulFiscalPrinterBase &p) { return p.ReportCash(); });
}

bool TZulFiscalPrinter::ReportDay(TDateTime forDay)
{
    return guarded(Check::Connected, QStringLiteral("ReportDay"),
                   [&](TZulFiscalPrinterBase &p) { return p.ReportDay(forDay); });
}

bool TZulFiscalPrinter::ReportMonthly(TDateTime forMonth)
{
    return guarded(Check::Connected, QStringLiteral("ReportMonthly"),
                   [&](TZulFiscalPrinterBase &p) { return p.ReportMonthly(forMonth); });
}

bool TZulFiscalPrinter::ReportDayNoFiscal()
{
    return guarded(Check::Connected, QStringLiteral("ReportDayNoFiscal"),
                   [](TZulFiscalPrinterBase &p) { return p.ReportDayNoFiscal(); });
}

bool TZulFiscalPrinter::ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate)
{
    return guarded(Check::Connected, QStringLiteral("ReportByDate"),
                   [&](TZulFiscalPrinterBase &p) { return p.ReportByDate(lShort, fromDate, ToDate); });
}

bool TZulFiscalPrinter::ReportComm()
{
    return guarded(Check::Connected, QStringLiteral("ReportComm"),
                   [](TZulFiscalPrinterBase &p) { return p.ReportComm(); });
}

bool TZulFiscalPrinter::FormPrint(const QString &S, int32_t)
{
    return guarded(Check::Connected, QStringLiteral("FormPrint"),
                   [&](TZulFiscalPrinterBase &p) { return p.FormPrint(formText(S)); });
}

bool TZulFiscalPrinter::FormStart(int32_t fn, int32_t fh)
{
    return guarded(Check::Connected, QStringLiteral("FormStart"),
                   [&](TZulFiscalPrinterBase &p) { return p.FormStart(fn, fh); });
}

bool TZulFiscalPrinter::FormLine(const QString &s1, int32_t fn, int32_t fl)
{
    return guarded(Check::Connected, QStringLiteral("FormLine"),
                   [&](TZulFiscalPrinterBase &p) { return p.FormLine(s1, fn, fl); });
}

bool TZulFiscalPrinter::FormEnd(int32_t fn)
{
    return guarded(Check::Connected, QStringLiteral("FormEnd"), [&](TZulFiscalPrinterBase &p) { return p.FormEnd(fn); });
}

bool TZulFiscalPrinter::CardTransactionPrint(int32_t lTransactionType, int32_t lPrintType,
                                             const TCardTransactionTexts &lTexts)
{
    return guarded(Check::Connected, QStringLiteral("CardTransactionPrint"), [&](TZulFiscalPrinterBase &p) {
        return p.CardTransactionPrint(lTransactionType, lPrintType, lTexts);
    });
}
