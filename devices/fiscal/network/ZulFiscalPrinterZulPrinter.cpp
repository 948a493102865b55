// TZulFiscalPrinterZulPrinter: the fiscal printer of another instance of the service, one
// command line per operation.
#include "devices/fiscal/network/ZulFiscalPrinterZulPrinter.h"

#include "core/ZulDateTime.h"
#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"
#include "core/ZulUtils.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr char CommandStart = '\x01';
constexpr char LineEnd = '\n';
// The longest single wait for bytes: the driver's clock decides when the whole wait is over.
constexpr int64_t PollSliceMs = 50;
// A line that begins with this is the login and never reaches the log.
const QString PasswordCommand = QStringLiteral("#PASSWORDZUL#");

QString amount(double lValue)
{
    return TZulUtils::CorrectD2S(TZulFiscalAmounts::Checked(lValue), 2);
}

QString flag(bool lValue)
{
    return lValue ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

TZulFiscalPrinterZulPrinter::TZulFiscalPrinterZulPrinter(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol)
    : TZulFiscalPrinterBase(AOwner, AProtocol)
{
}

TZulFiscalPrinterZulPrinter::~TZulFiscalPrinterZulPrinter()
{
    static_cast<void>(Disconnect());
}

// ---- Commands ------------------------------------------------------------------------------------

TResultCMD TZulFiscalPrinterZulPrinter::SendCommand(const QString &lLine, QString *lRaw)
{
    TResultCMD answer;
    if (lRaw)
        lRaw->clear();
    ZulLinkTcp &link = *fTCPClient;
    if (!link.isOpen()) {
        answer.Refuse(TTL(NoLinkText()));
        return answer;
    }
    // One command at a time: a second one, a keep-alive pumped during the wait among them,
    // fails at once and leaves the waiting one alone.
    bool ready = true;
    if (!fCanSendCommand.compare_exchange_strong(ready, false)) {
        answer.Refuse(TTL(QStringLiteral("Poprzednie polecenie czeka jeszcze na odpowiedź serwera!")));
        return answer;
    }
    fPingStep = fPingInterval;
    if (!lLine.startsWith(PasswordCommand))
        LowLog(QStringLiteral(">>") + lLine);

    // Bytes left from an earlier exchange are no answer to this one.
    link.flushInput();
    const QByteArray request = CommandStart + lLine.toUtf8() + "\r\n";
    QByteArray line;
    if (!link.write(request, fReadTimeout) || !readAnswer(line)) {
        // Out of step with the server: a late answer must not pass for the next command's.
        link.close();
        answer.Fail(QString::fromUtf8(line));
    } else {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (lRaw)
            *lRaw = QString::fromUtf8(line);
        answer.Parse(QString::fromUtf8(line));
    }
    fCanSendCommand = link.isOpen();
    return answer;
}

bool TZulFiscalPrinterZulPrinter::readAnswer(QByteArray &lLine)
{
    ZulLinkTcp &link = *fTCPClient;
    const ZulDriverClock &clock = Clock();
    const int64_t deadline = clock.nowMs() + AnswerTimeoutMs;
    // At least one read, however the clock runs.
    for (int64_t left = AnswerTimeoutMs; left > 0; left = deadline - clock.nowMs()) {
        const int room = MaxAnswerBytes - static_cast<int>(lLine.size());
        const ZulLinkRead read = link.readUntil(LineEnd, static_cast<int>(std::min(left, PollSliceMs)), room);
        lLine += read.bytes;
        if (read.status == ZulLinkStatus::Ok)
            return true;
        if (read.status != ZulLinkStatus::TimedOut)
            return false;  // too long, or the connection is gone
        Pump();
    }
    return false;
}

TResultCMD TZulFiscalPrinterZulPrinter::run(const QString &lLine)
{
    TResultCMD answer = SendCommand(lLine);
    if (answer.isError())
        throw ZulError(answer.ErrorStr());
    return answer;
}

void TZulFiscalPrinterZulPrinter::unsupported()
{
    throw ZulError(TTL(QStringLiteral("Funkcja nie jest obsługiwana!")));
}

// ---- Connection ----------------------------------------------------------------------------------

bool TZulFiscalPrinterZulPrinter::Connect(const QString &, const QString &lIP, uint16_t lPort, bool lAutoDisconnect)
{
    if (Connected() && !lAutoDisconnect)
        return true;
    static_cast<void>(Disconnect());
    fIP = lIP;
    fPort = lPort;
    LowLog(QStringLiteral("LANConnection:IP=") + lIP + QStringLiteral(", Port=") + QString::number(lPort));
    if (!fTCPClient->open(lIP, lPort, fConnectTimeout, OwnerPump())) {
        SetLastError(ConnectErrorCode, fTCPClient->lastError());
        LowLog(QStringLiteral("LANConnection:Error[") + fLastErrorStr + QLatin1Char(']'));
        return false;
    }
    fCanSendCommand = true;
    // The login's answer is not looked at: the greeting shows whether the server took it.
    static_cast<void>(SendCommand(PasswordCommand + QLatin1String(ServicePassword)));
    fVersion = run(QStringLiteral("#HELLO")).Value(1);
    return true;
}

bool TZulFiscalPrinterZulPrinter::Connected()
{
    return fTCPClient->isOpen() && !fIP.isEmpty();
}

bool TZulFiscalPrinterZulPrinter::FastConnected()
{
    return Connected();
}

bool TZulFiscalPrinterZulPrinter::Disconnect()
{
    fCanSendCommand = false;
    fInTransaction = 0;
    fTCPClient->close();
    return true;
}

// ---- Device state and actions --------------------------------------------------------------------

bool TZulFiscalPrinterZulPrinter::DeviceStatusCode(int32_t &lCode)
{
    lCode = 0;
    return true;
}

bool TZulFiscalPrinterZulPrinter::InFiscalization() { unsupported(); }
bool TZulFiscalPrinterZulPrinter::SetDateTime(TDateTime) { unsupported(); }
bool TZulFiscalPrinterZulPrinter::GetVAT(QStringList &) { unsupported(); }
bool TZulFiscalPrinterZulPrinter::SetVAT(const QStringList &) { unsupported(); }
bool TZulFiscalPrinterZulPrinter::GetHeader(QString &) { unsupported(); }
bool TZulFiscalPrinterZulPrinter::SetHeader(const QString &) { unsupported(); }
bool TZulFiscalPrinterZulPrinter::GetFooter(QString &) { unsupported(); }
bool TZulFiscalPrinterZulPrinter::SetFooter(const QString &) { unsupported(); }
bool TZulFiscalPrinterZulPrinter::ChangeProtocolTo(const QString &) { unsupported(); }
bool TZulFiscalPrinterZulPrinter::InvoiceComments(const QString &) { unsupported(); }
bool TZulFiscalPrinterZulPrinter::CheckTransactionItem(const QString &, const QString &, bool &) { unsupported(); }
bool TZulFiscalPrinterZulPrinter::ReportByDate(bool, TDateTime, TDateTime) { unsupported(); }

bool TZulFiscalPrinterZulPrinter::Feed(int32_t)
{
    run(QStringLiteral("#PAPERFEED"));
    return true;
}

bool TZulFiscalPrinterZulPrinter::OpenDrawer()
{
    run(QStringLiteral("#DRAWER"));
    return true;
}

bool TZulFiscalPrinterZulPrinter::PaperFeed()
{
    run(QStringLiteral("#PAPERFEED"));
    return true;
}

bool TZulFiscalPrinterZulPrinter::Beep()
{
    run(QStringLiteral("#BEEP"));
    return true;
}

bool TZulFiscalPrinterZulPrinter::GetDateTime(TDateTime &lDate)
{
    const TResultCMD answer = run(QStringLiteral("#DATETIME"));
    lDate = S2DT(answer.Value(1), QDateTimeToDateTime(QDateTime::currentDateTime()));
    return true;
}

bool TZulFiscalPrinterZulPrinter::GetVersionName(QString &lName)
{
    return AnswerVersion(lName);
}

bool TZulFiscalPrinterZulPrinter::CheckOptions(const QString &lOpt)
{
    return run(QStringLiteral("#SUPPORT#") + lOpt).Value(1) == QLatin1String("1");
}

bool TZulFiscalPrinterZulPrinter::sendCMD(const QByteArray &S, bool, QString &lResult)
{
    lResult.clear();
    if (S.isEmpty())
        return false;
    static_cast<void>(SendCommand(QString::fromUtf8(S), &lResult));
    return true;
}

// ---- Documents -----------------------------------------------------------------------------------

bool TZulFiscalPrinterZulPrinter::TransactionStart(const QString &lBarCode, const QString &lVATID)
{
    run(QStringLiteral("#RECEIPT#") + lBarCode + QLatin1Char('#') + lVATID);
    fVATID = lVATID;
    fLastDocumentType = 0;
    return true;
}

bool TZulFiscalPrinterZulPrinter::TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID,
                                                          const QString &lBuyerAddress, const QString &lPaymentTerm,
                                                          const QString &lPaymentForm, const QString &lBuyer,
                                                          const QString &lSeller, int32_t lInvoiceType)
{
    const QStringList fields = {lInvoiceNumber, lVATID, lBuyerAddress, lPaymentTerm,
                                lPaymentForm,   lBuyer, lSeller,       QString::number(lInvoiceType)};
    run(QStringLiteral("#INVOICE#") + fields.join(QLatin1Char('#')));
    fLastDocumentType = 1;
    return true;
}

bool TZulFiscalPrinterZulPrinter::TransactionCancel()
{
    fInTransaction = 0;
    run(QStringLiteral("#CANCEL"));
    return true;
}

bool TZulFiscalPrinterZulPrinter::TransactionLine(const QString &lName, double lQuantity, double lPrice,
                                                  double lTotal, const QString &lVAT, int32_t, const QString &lUnit,
                                                  const QString &lPKWiU, int32_t lDiscount,
                                                  const QString &lDiscountName, double lDiscountValueProc,
                                                  double lDiscountValue, const QString &lDesc)
{
    const QStringList fields = {
        lName,
        amount(lPrice),
        TZulUtils::CleanDDInt(TZulFiscalAmounts::CheckedQuantity(lQuantity)),
        lVAT,
        amount(lTotal),
        lUnit,
        lPKWiU,
        QString::number(lDiscount),
        lDiscountName,
        amount(lDiscountValueProc),
        amount(lDiscountValue),
        lDesc,
    };
    run(QStringLiteral("#ITEM#") + fields.join(QLatin1Char('#')));
    return true;
}

bool TZulFiscalPrinterZulPrinter::InTransaction()
{
    return run(QStringLiteral("#INTRANSACTION")).Value(1) == QLatin1String("1");
}

bool TZulFiscalPrinterZulPrinter::TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO,
                                                 const QString &lPayOName, bool lEndTransaction,
                                                 const QString &lDiscountName, double lDiscountProc,
                                                 double lDiscountValue)
{
    TZulFiscalAmounts::CheckAll({lDiscountProc, lDiscountValue});
    QString kind = QStringLiteral("0");
    QString discount = QStringLiteral("0");
    if (lDiscountProc > 0) {
        kind = QStringLiteral("1");
        discount = amount(lDiscountProc);
    }
    if (lDiscountValue > 0) {
        kind = QStringLiteral("2");
        discount = amount(lDiscountValue);
    }
    // The field after the end flag stays empty.
    const QStringList fields = {amount(lTotal), amount(lPayG), amount(lPayC), flag(lEndTransaction), QString(),
                                amount(lPayO),  lPayOName,     lDiscountName, kind,                  discount};
    run(QStringLiteral("#COMMIT#") + fields.join(QLatin1Char('#')));
    return true;
}

bool TZulFiscalPrinterZulPrinter::LineAfterTransaction(int32_t lID, const QString &lLine)
{
    run(QStringLiteral("#LINE#") + QString::number(lID) + QLatin1Char('#') + lLine);
    return true;
}

bool TZulFiscalPrinterZulPrinter::EndLinesAfterTransaction()
{
    run(QStringLiteral("#ENDLINES"));
    return true;
}

bool TZulFiscalPrinterZulPrinter::ReceiptCopy(bool)
{
    run(QStringLiteral("#RECEIPTCOPY"));
    return true;
}

bool TZulFiscalPrinterZulPrinter::LastDocNumber(int32_t &lNumber, bool)
{
    lNumber = TZulUtils::S2I(run(QStringLiteral("#GETLASTDOCID")).Value(1), 0);
    return true;
}

bool TZulFiscalPrinterZulPrinter::LastDocIdn(QString &lNumber)
{
    lNumber = run(QStringLiteral("#GETLASTDOC")).Value(1);
    return true;
}

bool TZulFiscalPrinterZulPrinter::Login(const QString &lUserName, const QString &lName)
{
    run(QStringLiteral("#LOGIN#") + lUserName + QLatin1Char('#') + lName);
    return true;
}

bool TZulFiscalPrinterZulPrinter::LogoutExt(const QString &lUserName, const QString &lName)
{
    run(QStringLiteral("#LOGOUT#") + lUserName + QLatin1Char('#') + lName);
    return true;
}

void TZulFiscalPrinterZulPrinter::Ping()
{
    static_cast<void>(SendCommand(QStringLiteral("#SUPPORT#PING")));
}

// ---- Cash and reports ----------------------------------------------------------------------------

bool TZulFiscalPrinterZulPrinter::CashIn(double lPrice)
{
    run(QStringLiteral("#CASHIN#") + amount(lPrice));
    return true;
}

bool TZulFiscalPrinterZulPrinter::CashOut(double lPrice)
{
    run(QStringLiteral("#CASHOUT#") + amount(lPrice));
    return true;
}

bool TZulFiscalPrinterZulPrinter::CashBack(double lPrice)
{
    run(QStringLiteral("#CASHBACK#") + amount(lPrice));
    return true;
}

bool TZulFiscalPrinterZulPrinter::Cash(double &)
{
    run(QStringLiteral("#CASH"));
    return true;
}

bool TZulFiscalPrinterZulPrinter::ReportCash()
{
    run(QStringLiteral("#REPORTCASH"));
    return true;
}

bool TZulFiscalPrinterZulPrinter::ReportDay(TDateTime forDay)
{
    run(QStringLiteral("#REPORTDAY#") + DateToStr(forDay));
    return true;
}

bool TZulFiscalPrinterZulPrinter::ReportMonthly(TDateTime)
{
    run(QStringLiteral("#REPORTMONTHLY"));
    return true;
}
