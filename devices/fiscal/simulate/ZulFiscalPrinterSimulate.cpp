// The simulated fiscal printer: documents, cash and settings held in memory, the printout
// written to the owner's device log.
#include "devices/fiscal/simulate/ZulFiscalPrinterSimulate.h"

#include "devices/fiscal/front/ZulFiscalDriverRegistry.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"

#include <algorithm>

namespace {

const QString kDoubleHeight = QStringLiteral("[DBLHEIGHT]");

} // namespace

TZulFiscalPrinterSimulate::TZulFiscalPrinterSimulate(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol)
    : TZulFiscalPrinterBase(AOwner, AProtocol)
{
}

// ---- Helpers -------------------------------------------------------------------------------

void TZulFiscalPrinterSimulate::requireDocument() const
{
    if (!fInTransaction)
        throw ZulError(TTL(QStringLiteral("Należy być w transakcji by użyć tej funkcji!")));
}

void TZulFiscalPrinterSimulate::openDocument(const QString &lTitle)
{
    if (fInTransaction)
        throw ZulError(TTL(QStringLiteral("Próba otwarcia transakcji w trakcie istniejącej transakcji!")));
    fInTransaction = true;
    LowLog(fHeader);
    LowLog(lTitle);
}

void TZulFiscalPrinterSimulate::closeDocument()
{
    LowLog(fFooter);
    ++fLastNumber;
    fInTransaction = false;
}

void TZulFiscalPrinterSimulate::cashOperation(const QString &lLabel, double lAmount)
{
    LowLog(fHeader);
    LowLog(lLabel + TZulFiscalPrinterUtils::CorrectD2S(lAmount, 0));
    LowLog(fFooter);
}

void TZulFiscalPrinterSimulate::notOffered()
{
    throw ZulError(QStringLiteral("Funkcja nie jest obsługiwana!"));
}

// ---- Connection and device -----------------------------------------------------------------

bool TZulFiscalPrinterSimulate::Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool)
{
    fProtocol = QStringLiteral("ZulSimulate");
    fCOM = lCom;
    fIP = lIP;
    fPort = lPort;
    fConnected = true;
    return true;
}

bool TZulFiscalPrinterSimulate::Connected() { return fConnected; }
bool TZulFiscalPrinterSimulate::FastConnected() { return fConnected; }

bool TZulFiscalPrinterSimulate::Disconnect()
{
    fConnected = false;
    return true;
}

bool TZulFiscalPrinterSimulate::DeviceStatusCode(int32_t &) { return true; }
bool TZulFiscalPrinterSimulate::InFiscalization() { return true; }

bool TZulFiscalPrinterSimulate::Feed(int32_t lLine)
{
    // Counted in 64 bits: lLine + 1 must not overflow for the largest count.
    for (int64_t i = 0; i <= lLine; ++i)
        LowLog(QString());
    return true;
}

bool TZulFiscalPrinterSimulate::OpenDrawer() { return true; }

bool TZulFiscalPrinterSimulate::PaperFeed()
{
    LowLog(QString());
    return true;
}

bool TZulFiscalPrinterSimulate::Beep() { return true; }

bool TZulFiscalPrinterSimulate::GetDateTime(TDateTime &lDate)
{
    lDate = Now();
    return true;
}

bool TZulFiscalPrinterSimulate::SetDateTime(TDateTime) { return true; }

bool TZulFiscalPrinterSimulate::GetVersionName(QString &lName)
{
    lName = fName;
    return true;
}

bool TZulFiscalPrinterSimulate::GetVAT(QStringList &L)
{
    L = fVAT;
    return true;
}

bool TZulFiscalPrinterSimulate::SetVAT(const QStringList &L)
{
    fVAT = L;
    return true;
}

bool TZulFiscalPrinterSimulate::GetHeader(QString &lHeader)
{
    lHeader = fHeader;
    return true;
}

bool TZulFiscalPrinterSimulate::SetHeader(const QString &lHeader)
{
    fHeader = lHeader;
    return true;
}

bool TZulFiscalPrinterSimulate::GetFooter(QString &lFooter)
{
    lFooter = fFooter;
    return true;
}

bool TZulFiscalPrinterSimulate::SetFooter(const QString &lFooter)
{
    fFooter = lFooter;
    return true;
}

bool TZulFiscalPrinterSimulate::ChangeProtocolTo(const QString &) { notOffered(); }
bool TZulFiscalPrinterSimulate::CheckOptions(const QString &) { return true; }
bool TZulFiscalPrinterSimulate::SetContext(const QString &) { notOffered(); }
bool TZulFiscalPrinterSimulate::GetPLUMaxLen(int32_t &) { notOffered(); }
bool TZulFiscalPrinterSimulate::GetPLU(const QString &, QStringList &) { notOffered(); }
bool TZulFiscalPrinterSimulate::SetPLU(const QString &, const QStringList &) { notOffered(); }
bool TZulFiscalPrinterSimulate::DelPLU(const QString &) { notOffered(); }
bool TZulFiscalPrinterSimulate::GetUSER(const QString &, QStringList &) { notOffered(); }
bool TZulFiscalPrinterSimulate::SetUSER(const QString &, const QStringList &) { notOffered(); }
bool TZulFiscalPrinterSimulate::DelUSER(const QString &) { notOffered(); }
bool TZulFiscalPrinterSimulate::GetGROUP(const QString &, QStringList &) { notOffered(); }
bool TZulFiscalPrinterSimulate::SetGROUP(const QString &, const QStringList &) { notOffered(); }
bool TZulFiscalPrinterSimulate::DelGROUP(const QString &) { notOffered(); }

// ---- Documents -----------------------------------------------------------------------------

bool TZulFiscalPrinterSimulate::TransactionStart(const QString &, const QString &lVATID)
{
    openDocument(QStringLiteral("  **PARAGON**  "));
    fVATID = lVATID;
    return true;
}

bool TZulFiscalPrinterSimulate::TransactionStartInvoice(const QString &, const QString &, const QString &,
                                                        const QString &, const QString &, const QString &,
                                                        const QString &, int32_t)
{
    openDocument(QStringLiteral("  **FAKTURA**  "));
    return true;
}

bool TZulFiscalPrinterSimulate::TransactionCancel()
{
    if (fInTransaction)
        LowLog(QStringLiteral("PARAGON ANULOWANY"));
    fInTransaction = false;
    return true;
}

bool TZulFiscalPrinterSimulate::TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal,
                                                const QString &, int32_t, const QString &, const QString &, int32_t,
                                                const QString &, double, double, const QString &)
{
    requireDocument();
    const QString name = lName.left(std::max(fMaxLenProductName, 0));
    LowLog(name + QStringLiteral("  ") + QString::asprintf("%2.2f %4.2f %2.2f", lPrice, lQuantity, lTotal));
    return true;
}

bool TZulFiscalPrinterSimulate::InTransaction() { return fInTransaction; }

bool TZulFiscalPrinterSimulate::InvoiceComments(const QString &lComments)
{
    requireDocument();
    LowLog(lComments);
    return true;
}

bool TZulFiscalPrinterSimulate::TransactionEnd(double, double, double, double, const QString &, bool lEndTransaction,
                                               const QString &, double, double)
{
    requireDocument();
    if (lEndTransaction)
        closeDocument();
    return true;
}

bool TZulFiscalPrinterSimulate::LineAfterTransaction(int32_t lID, const QString &lLine)
{
    requireDocument();
    QString line = lLine;
    if (line.startsWith(kDoubleHeight, Qt::CaseInsensitive))
        line = line.mid(kDoubleHeight.size()).trimmed();
    LowLog(QString::number(lID) + QStringLiteral(": ") + line);
    return true;
}

bool TZulFiscalPrinterSimulate::EndLinesAfterTransaction()
{
    requireDocument();
    closeDocument();
    return true;
}

bool TZulFiscalPrinterSimulate::CheckTransactionItem(const QString &, const QString &, bool &) { return true; }
bool TZulFiscalPrinterSimulate::ReceiptCopy(bool) { notOffered(); }

bool TZulFiscalPrinterSimulate::LastDocNumber(int32_t &lNumber, bool)
{
    lNumber = fLastNumber;
    return true;
}

bool TZulFiscalPrinterSimulate::LastDocIdn(QString &lNumber)
{
    lNumber = QString::number(fLastNumber) + QLatin1Char('/') + DateToStr(Date());
    return true;
}

void TZulFiscalPrinterSimulate::Ping() {}

// ---- Cash and reports ----------------------------------------------------------------------

bool TZulFiscalPrinterSimulate::CashIn(double lPrice)
{
    cashOperation(QStringLiteral("CashIn: "), lPrice);
    fCash += lPrice;
    return true;
}

bool TZulFiscalPrinterSimulate::CashOut(double lPrice)
{
    cashOperation(QStringLiteral("CashOut: "), lPrice);
    fCash -= lPrice;
    return true;
}

bool TZulFiscalPrinterSimulate::CashBack(double lPrice)
{
    cashOperation(QStringLiteral("CashBack: "), lPrice);
    fCash -= lPrice;
    return true;
}

bool TZulFiscalPrinterSimulate::Cash(double &lPrice)
{
    lPrice = fCash;
    return true;
}

bool TZulFiscalPrinterSimulate::ReportCash()
{
    cashOperation(QStringLiteral("CashReport: "), fCash);
    return true;
}

bool TZulFiscalPrinterSimulate::ReportDay(TDateTime) { notOffered(); }
bool TZulFiscalPrinterSimulate::ReportMonthly(TDateTime) { notOffered(); }
bool TZulFiscalPrinterSimulate::ReportDayNoFiscal() { notOffered(); }
bool TZulFiscalPrinterSimulate::ReportByDate(bool, TDateTime, TDateTime) { notOffered(); }
bool TZulFiscalPrinterSimulate::ReportComm() { notOffered(); }

// ---- Non-fiscal forms ----------------------------------------------------------------------

bool TZulFiscalPrinterSimulate::FormStart(int32_t fn, int32_t)
{
    LowLog(fHeader);
    LowLog(QStringLiteral("Form: ") + QString::number(fn));
    return true;
}

bool TZulFiscalPrinterSimulate::FormLine(const QString &s1, int32_t, int32_t)
{
    LowLog(QStringLiteral("FormLine:") + s1);
    return true;
}

bool TZulFiscalPrinterSimulate::FormEnd(int32_t)
{
    LowLog(fFooter);
    return true;
}

void ZulRegisterSimulateDriver()
{
    TZulFiscalDriverRegistry::Register(
        TZulFiscalDriver::Simulate,
        [](const TZulFiscalDriverContext &c) { return std::make_unique<TZulFiscalPrinterSimulate>(c.Owner, c.Protocol); },
        false);
}
