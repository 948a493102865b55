// The Thermal driver: the exchanges with their status check, the connection with its probe
// ladder, and the device, settings, cash, report and form operations.
#include "devices/fiscal/thermal/ZulFiscalPrinterThermal.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "platform/ZulLink.h"
#include "devices/fiscal/thermal/ZulThermalErrors.h"
#include "devices/fiscal/thermal/ZulThermalFrame.h"

#include <QSet>

namespace {

using Expect = TZulThermalTransport::Expect;
using Frame = TZulThermalFrame;
using Utils = TZulFiscalPrinterUtils;

constexpr int32_t ExchangeErrorCode = TZulThermalTransport::LinkErrorCode;
// A refused command whose error number is 0 or unreadable.
constexpr int32_t UnreadableErrorCode = 254;
constexpr int32_t NotSupportedCode = 996;
constexpr uint8_t FiscalBit = 0x01;
constexpr uint8_t TransactionBit = 0x02;
constexpr uint8_t AcceptedBit = 0x04;
constexpr int ConnectProbes = 3;

const char BusyText[] = "###ERROR:Drukarka fiskalna jest zajęta";
const char NoStatusText[] = "###ERROR:Drukarka nie odpowiedziała na zapytanie o status!";
const char NoReplyText[] = "###ERROR:Drukarka nie odpowiedziała prawidłowo!";
const char TcpRefusalText[] = "Urządzenie nie odpowiedziało prawidłowo na wybranym porcie!";
const char ProtocolText[] = "Nieobsługiwany protokół komunikacyjny. Dostępne protokoły: Posnet";

QString text(const char *lUtf8)
{
    return QString::fromUtf8(lUtf8);
}

} // namespace

TZulFiscalPrinterThermal::TZulFiscalPrinterThermal(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                                                   ZulLinkSerial *AOwnerSerial)
    : TZulFiscalLinkDriver(AOwner, AProtocol, AOwnerSerial), fTransport(*this),
      fThermalMode(FamilyOf(AProtocol, QString()))
{
    SetCharSet(QStringLiteral("Mazovia"));
}

TZulFiscalPrinterThermal::~TZulFiscalPrinterThermal()
{
    (void)TZulFiscalPrinterThermal::Disconnect();
}

TZulFiscalPrinterThermal::Family TZulFiscalPrinterThermal::FamilyOf(const QString &lProtocol,
                                                                    const QString &lVersion)
{
    const QString protocol = lProtocol.toLower();
    if (protocol.startsWith(QLatin1String("innova")) || lVersion.toLower().contains(QLatin1String("innova")))
        return Family::Innova;
    if (protocol.startsWith(QLatin1String("novitus")))
        return Family::Novitus;
    if (protocol.startsWith(QLatin1String("emar")))
        return Family::Emar;
    if (protocol.startsWith(QLatin1String("elzab")))
        return Family::Elzab;
    return Family::Posnet;
}

// ---- Exchanges ----------------------------------------------------------------------------------

QByteArray TZulFiscalPrinterThermal::send(const QString &lBody, Expect lExpect, bool lCRC, bool lCheck)
{
    return sendBytes(Frame::Frame(encode(lBody), lCRC), lExpect, lCRC, lCheck);
}

QByteArray TZulFiscalPrinterThermal::sendBytes(const QByteArray &lBytes, Expect lExpect, bool lCRC, bool lCheck)
{
    ClearLastError();
    const TZulLinkBusy::Hold hold(fBusy, TZulLinkBusy::Mode::Wait, OwnerPump());
    if (hold.taken() != TZulLinkBusy::Taken::Yes) {
        fail(ExchangeErrorCode, text(BusyText));
        return {};
    }
    TZulThermalAnswer answer = fTransport.exchange(lBytes, lExpect);
    if (!answer.ok()) {
        fail(answer.code, answer.text);
        return {};
    }
    if (!lCheck)
        return answer.bytes;
    TZulThermalAnswer failure;
    const std::optional<uint8_t> status = fTransport.status(Frame::ENQ, &failure);
    if (!status) {
        // A status that did not come says nothing about the command: it did not pass.
        fail(ExchangeErrorCode, failure.ok() ? text(NoStatusText) : failure.text);
        return {};
    }
    if ((*status & AcceptedBit) == 0) {
        QString unread;
        const std::optional<int32_t> number = errorNumber(lCRC, unread);
        if (!number)
            fail(ExchangeErrorCode, unread);
        else if (*number > 0)
            fail(*number, TZulThermalErrors::errorText(*number, fThermalMode == Family::Emar));
    }
    return answer.bytes;
}

std::optional<int32_t> TZulFiscalPrinterThermal::errorNumber(bool lCRC, QString &lUnread)
{
    const TZulThermalAnswer answer = fTransport.exchange(Frame::Frame("#n", false), Expect::Frame);
    QByteArray data;
    const bool parsed = answer.ok() && Frame::ParseReply(answer.bytes, data);
    bool isNumber = false;
    const int32_t number = parsed ? data.trimmed().toInt(&isNumber) : 0;
    if (lCRC && !isNumber) {
        // Neither the status byte nor the error query can be trusted: a printer that floods or
        // garbles its answers may have done the command. Its answer counts as lost.
        lUnread = answer.ok() ? text(NoReplyText) : answer.text;
        return std::nullopt;
    }
    if (lCRC && number <= 0)
        return UnreadableErrorCode;
    return parsed && !isNumber ? UnreadableErrorCode : number;
}

void TZulFiscalPrinterThermal::run(const QString &lBody)
{
    (void)send(lBody, Expect::Nothing, true, true);
    if (fLastErrorCode > 0)
        raise();
}

QString TZulFiscalPrinterThermal::ask(const QString &lBody, bool lCRC)
{
    const QByteArray reply = send(lBody, Expect::Frame, lCRC, true);
    if (fLastErrorCode > 0)
        raise();
    QByteArray data;
    if (!Frame::ParseReply(reply, data)) {
        fail(ExchangeErrorCode, text(NoReplyText));
        raise();
    }
    return decode(data);
}

std::optional<uint8_t> TZulFiscalPrinterThermal::status(char lQuery)
{
    ClearLastError();
    const TZulLinkBusy::Hold hold(fBusy, TZulLinkBusy::Mode::Wait, OwnerPump());
    if (hold.taken() != TZulLinkBusy::Taken::Yes) {
        fail(ExchangeErrorCode, text(BusyText));
        return std::nullopt;
    }
    TZulThermalAnswer failure;
    const std::optional<uint8_t> byte = fTransport.status(lQuery, &failure);
    if (!byte)
        fail(ExchangeErrorCode, failure.ok() ? text(NoStatusText) : failure.text);
    return byte;
}

uint8_t TZulFiscalPrinterThermal::statusByte(char lQuery)
{
    const std::optional<uint8_t> byte = status(lQuery);
    if (!byte)
        raise();
    return *byte;
}

void TZulFiscalPrinterThermal::fail(int32_t lCode, const QString &lText)
{
    SetLastError(lCode, lText);
}

void TZulFiscalPrinterThermal::raise() const
{
    throw ZulError(fLastErrorStr);
}

void TZulFiscalPrinterThermal::raiseStartError() const
{
    if (fLastErrorCode > 0)
        throw ZulError(QStringLiteral("#E") + QString::number(fLastErrorCode) + QLatin1Char('#') + fLastErrorStr);
}

TZulCodePage TZulFiscalPrinterThermal::codePage() const
{
    return fCharSet == QLatin1String("WINDOWS-1250") ? TZulCodePage::Windows1250 : TZulCodePage::Mazovia;
}

QByteArray TZulFiscalPrinterThermal::encode(const QString &lBody) const
{
    return Frame::Encode(lBody, codePage());
}

QString TZulFiscalPrinterThermal::decode(const QByteArray &lBytes) const
{
    return Frame::Decode(lBytes, codePage());
}

// ---- Connection ---------------------------------------------------------------------------------

bool TZulFiscalPrinterThermal::greetDevice()
{
    try {
        if (!probe())
            return false;
    } catch (const ZulError &e) {
        FailGreeting(TZulFiscalPrinterBase::LinkErrorCode, e.message(), fLastErrorStr);
        LowLog(QStringLiteral("Error[") + e.message() + QLatin1Char(']'));
        (void)Disconnect();
        return false;
    }
    return settle();
}

void TZulFiscalPrinterThermal::setSerialCodes(int32_t lBaud, bool lRS485, int32_t lStream)
{
    ZulSerialSettings settings = fCOMSettings.toSerialSettings();
    fCOMSettings.f_BaudRate = lBaud;
    fCOMSettings.f_Parity = static_cast<int32_t>(settings.parity);
    fCOMSettings.f_StopBits = static_cast<int32_t>(settings.stopBits) + 1;
    fCOMSettings.f_ByteSize = settings.byteSize;
    fCOMSettings.f_RSMode = lRS485 ? 1 : 0;
    fCOMSettings.f_Stream = lStream;
}

bool TZulFiscalPrinterThermal::openSerialLink()
{
    constexpr int32_t DefaultBaud = 9600;
    constexpr int32_t XonXoff = 1;
    if (fCOMSettings.f_BaudRate < 1) {
        fCOMSettings.f_Parity = 0;
        fCOMSettings.f_StopBits = 1;
        fCOMSettings.f_ByteSize = 8;
        setSerialCodes(DefaultBaud, false, XonXoff);
    } else {
        LowLog(QStringLiteral("RSConf:Import settings"));
    }
    for (int attempt = 1;; ++attempt) {
        if (reopenSerial(attempt))
            return true;
        if (attempt == 3) {
            LowLog(QStringLiteral("Error[") + fLastErrorStr + QLatin1Char(']'));
            return false;
        }
        if (attempt == 1)
            fCOMSettings.f_RSMode = 1;
        else
            setSerialCodes(fCOMSettings.f_BaudRate, false, XonXoff);
    }
}

bool TZulFiscalPrinterThermal::reopenSerial(int lAttempt)
{
    LowLog(SerialSettingsLine(lAttempt));
    LowLog(QStringLiteral("Connect:") + fCOM + QStringLiteral(" / Protocol: Thermal"));
    if (!ConnectLink(fCOM, fIP, fPort))
        return false;
    LowLog(QStringLiteral("Connected."));
    return true;
}

bool TZulFiscalPrinterThermal::probe()
{
    constexpr int32_t Hardware = 2;
    constexpr int32_t FastBaud = 19200;
    for (int probe = 1; probe <= ConnectProbes; ++probe) {
        const std::optional<uint8_t> byte = status(Frame::ENQ);
        if (byte.value_or(0) != 0)
            continue;
        if (!fIP.isEmpty() || OwnerUsesBluetooth())
            throw ZulError(text(TcpRefusalText));
        LowLog(QStringLiteral("ERROR - Failed answer! Disconnect..."));
        CloseLink();
        if (probe == 2)
            setSerialCodes(fCOMSettings.f_BaudRate, true, Hardware);
        else if (probe == 3)
            setSerialCodes(FastBaud, fCOMSettings.f_RSMode == 1, fCOMSettings.f_Stream);
        if (!reopenSerial(probe + 3))
            throw ZulError(fLastErrorStr);
    }
    return true;
}

bool TZulFiscalPrinterThermal::settle()
{
    const std::optional<uint8_t> enq = status(Frame::ENQ);
    if (enq.value_or(0) == 0 || fLastErrorCode > 0) {
        LowLog(QStringLiteral("Error ENQ result! Disconnect..."));
        const int32_t code = fLastErrorCode > 0 ? fLastErrorCode : ExchangeErrorCode;
        const QString error = fLastErrorCode > 0 ? fLastErrorStr : text(NoStatusText);
        (void)Disconnect();
        fail(code, error);
        return false;
    }
    try {
        run(QStringLiteral("1#e"));
        const uint8_t state = statusByte(Frame::ENQ);
        (void)statusByte(Frame::DLE);
        readState23();
        if (state & TransactionBit)
            run(QStringLiteral("0;0;0$e"));
        const QString version = ask(QStringLiteral("#v"), false);
        const qsizetype slash = version.indexOf(QLatin1Char('/'));
        if (slash < 0)
            throw ZulError(text(NoReplyText));
        fVersion = version.left(slash) + QStringLiteral(" v") + version.mid(slash + 1);
        TDateTime clock = 0;
        (void)GetDateTime(clock);
        LowLog(QStringLiteral("  Name:") + fVersion);
        LowLog(QStringLiteral("  Date:") + DateTimeToStr(clock));
    } catch (const ZulError &e) {
        const int32_t code = fLastErrorCode > 0 ? fLastErrorCode : ExchangeErrorCode;
        (void)Disconnect();
        fail(code, e.message());
        return false;
    }
    fMaxLenProductName = 40;
    if (codePage() != TZulCodePage::Windows1250)
        SetCharSet(QStringLiteral("Mazovia"));
    fThermalMode = FamilyOf(fProtocol, fVersion);
    static const char *const ModeNames[] = {"Posnet", "Innova", "Novitus", "Emar", "Elzab"};
    LowLog(QStringLiteral("  Mode: ") + QLatin1String(ModeNames[static_cast<int>(fThermalMode)]));
    fDiscountMode = fThermalMode == Family::Innova || fThermalMode == Family::Novitus ? 1 : 0;
    return true;
}

bool TZulFiscalPrinterThermal::answersCheck()
{
    return status(Frame::ENQ).value_or(0) != 0;
}

// ---- Device, settings, cash and reports ---------------------------------------------------------

bool TZulFiscalPrinterThermal::DeviceStatusCode(int32_t &lCode)
{
    lCode = 0;
    const uint8_t byte = statusByte(Frame::DLE);
    if (byte & 0x02)
        lCode = 5;
    else if (byte & 0x01)
        lCode = 2;
    return true;
}

bool TZulFiscalPrinterThermal::InFiscalization()
{
    return (statusByte(Frame::ENQ) & FiscalBit) != 0;
}

bool TZulFiscalPrinterThermal::Feed(int32_t lLine)
{
    if (lLine <= 0)
        return true;
    run(QString::number(lLine & 0xFF) + QStringLiteral("#l"));
    return true;
}

bool TZulFiscalPrinterThermal::OpenDrawer()
{
    (void)send(QStringLiteral("1$d"), Expect::Nothing, false, true);
    if (fLastErrorCode > 0)
        raise();
    return true;
}

bool TZulFiscalPrinterThermal::PaperFeed()
{
    run(QStringLiteral("1#l"));
    return true;
}

bool TZulFiscalPrinterThermal::Beep()
{
    (void)sendBytes(QByteArray(1, Frame::BEL), Expect::Nothing, false, false);
    if (fLastErrorCode > 0)
        raise();
    return true;
}

bool TZulFiscalPrinterThermal::GetDateTime(TDateTime &lDate)
{
    const QStringList parts = ask(QStringLiteral("1#c")).split(QLatin1Char(';'));
    if (parts.size() < 5)
        return true;
    bool ok[5] = {};
    const int year = parts[0].toInt(&ok[0]) + 2000;
    const int month = parts[1].toInt(&ok[1]);
    const int day = parts[2].toInt(&ok[2]);
    const int hour = parts[3].toInt(&ok[3]);
    const int minute = parts[4].toInt(&ok[4]);
    for (const bool read : ok)
        if (!read)
            return true;
    const TDateTime date = EncodeDateTime(year, month, day, hour, minute, 0, 0);
    if (IsValidDateTime(date))
        lDate = date;
    return true;
}

bool TZulFiscalPrinterThermal::SetDateTime(TDateTime newDate)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(newDate, year, month, day, hour, minute, second, msec);
    run(QStringLiteral("%1;%2;%3;%4;%5;%6$c").arg(year - 2000).arg(month).arg(day).arg(hour).arg(minute).arg(second));
    return true;
}

bool TZulFiscalPrinterThermal::GetVersionName(QString &lName)
{
    return AnswerVersion(lName);
}

bool TZulFiscalPrinterThermal::GetVAT(QStringList &L)
{
    readState23();
    for (const int32_t rate : fStan23.PTU)
        L.append(QString::asprintf("%.2f", static_cast<double>(rate)));
    return true;
}

bool TZulFiscalPrinterThermal::SetVAT(const QStringList &L)
{
    if (L.isEmpty())
        return false;
    QString rates;
    int count = 0;
    for (const QString &item : L.mid(0, 7)) {
        const double rate = Utils::StrToFloatD(item);
        if (rate < 0)
            continue;
        rates += Utils::FloatToStrD(rate, 2, false) + QLatin1Char('/');
        ++count;
    }
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    run(QStringLiteral("%1;%2;%3;%4$p").arg(count).arg(year - 2000).arg(month).arg(day) + rates);
    return true;
}

bool TZulFiscalPrinterThermal::GetHeader(QString &lHeader)
{
    lHeader = ask(QStringLiteral("#u")).replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
    return true;
}

bool TZulFiscalPrinterThermal::SetHeader(const QString &lHeader)
{
    QString header = lHeader.left(500).trimmed();
    header.replace(QLatin1Char('|'), QLatin1Char('\n')).remove(QLatin1Char('\r'));
    // The end byte 0xFF follows the text as it is, whatever the code page calls it.
    (void)sendBytes(Frame::Frame(encode(QStringLiteral("0$f") + header) + '\xFF', true), Expect::Nothing, true, true);
    if (fLastErrorCode > 0)
        raise();
    return true;
}

bool TZulFiscalPrinterThermal::GetFooter(QString &)
{
    return true;
}

bool TZulFiscalPrinterThermal::SetFooter(const QString &)
{
    return true;
}

bool TZulFiscalPrinterThermal::ChangeProtocolTo(const QString &lProtocol)
{
    if (lProtocol.trimmed().toLower() != QLatin1String("posnet"))
        throw ZulError(text(ProtocolText));
    run(QStringLiteral("#A"));
    return true;
}

bool TZulFiscalPrinterThermal::CheckOptions(const QString &lOpt)
{
    static const QSet<QString> Offered = {
        QStringLiteral("receipt"),      QStringLiteral("printerdevice"), QStringLiteral("intransaction"),
        QStringLiteral("connected"),    QStringLiteral("item"),          QStringLiteral("roolback"),
        QStringLiteral("commit"),       QStringLiteral("reportcash"),    QStringLiteral("cashin"),
        QStringLiteral("cashout"),      QStringLiteral("cashback"),      QStringLiteral("drawer"),
        QStringLiteral("reportday"),    QStringLiteral("reportmonth"),   QStringLiteral("linesafter"),
        QStringLiteral("getlastdocid"), QStringLiteral("getdatetime"),   QStringLiteral("programming"),
        QStringLiteral("multiplepayments"),
    };
    return Offered.contains(lOpt.toLower());
}

bool TZulFiscalPrinterThermal::sendCMD(const QByteArray &S, bool lCRC, QString &lResult)
{
    lResult.clear();
    if (S.isEmpty())
        return false;
    const char first = S.at(0);
    QByteArray reply;
    if (first == Frame::ENQ || first == Frame::DLE) {
        reply = sendBytes(S, Expect::Status, false, false);
    } else if (first == Frame::BEL || first == Frame::CAN) {
        reply = sendBytes(S, Expect::Nothing, false, false);
    } else {
        const bool whole = first == Frame::ESC;
        const QByteArray frame = whole ? S : Frame::Frame(S, lCRC);
        const Expect expect = Frame::Answered(whole ? Frame::BodyOf(S) : S) ? Expect::Frame : Expect::Nothing;
        reply = sendBytes(frame, expect, lCRC, !whole);
    }
    lResult = decode(reply);
    return true;
}

bool TZulFiscalPrinterThermal::Login(const QString &lUserName, const QString &lName)
{
    QString body = QStringLiteral("0#p") + Frame::Field(lUserName) + QLatin1Char('\r');
    if (!lName.isEmpty())
        body += Frame::Field(lName) + QLatin1Char('\r');
    run(body);
    return true;
}

bool TZulFiscalPrinterThermal::LogoutExt(const QString &lUserName, const QString &lName)
{
    QString body = QStringLiteral("0#q") + Frame::Field(lUserName) + QLatin1Char('\r');
    if (!lName.isEmpty())
        body += Frame::Field(lName) + QLatin1Char('\r');
    run(body);
    return true;
}

void TZulFiscalPrinterThermal::Ping()
{
    const TZulLinkBusy::Hold hold(fBusy, TZulLinkBusy::Mode::IfFree, OwnerPump());
    if (hold.taken() == TZulLinkBusy::Taken::Yes)
        (void)fTransport.status(Frame::ENQ);
}

bool TZulFiscalPrinterThermal::CashIn(double lPrice)
{
    run(QStringLiteral("0#i") + Utils::CorrectD2S(lPrice, 0) + QLatin1Char('/'));
    return true;
}

bool TZulFiscalPrinterThermal::CashOut(double lPrice)
{
    run(QStringLiteral("0#d") + Utils::CorrectD2S(lPrice, 0) + QLatin1Char('/'));
    return true;
}

bool TZulFiscalPrinterThermal::CashBack(double lPrice)
{
    run(QStringLiteral("0#z") + Utils::CorrectD2S(lPrice, 0) + QLatin1Char('/'));
    return true;
}

bool TZulFiscalPrinterThermal::Cash(double &lPrice)
{
    readState23();
    lPrice = fStan23.CACH;
    return true;
}

bool TZulFiscalPrinterThermal::ReportCash()
{
    run(QStringLiteral("0#t"));
    return true;
}

bool TZulFiscalPrinterThermal::ReportDay(TDateTime forDay)
{
    if (forDay <= 0) {
        run(QStringLiteral("#r"));
        return true;
    }
    int year = 0, month = 0, day = 0;
    DecodeDate(forDay, year, month, day);
    run(QStringLiteral("1;%1;%2;%3#r").arg(year - 2000).arg(month).arg(day));
    return true;
}

bool TZulFiscalPrinterThermal::ReportMonthly(TDateTime forMonth)
{
    if (forMonth <= 0)
        forMonth = QDateTimeToDateTime(DateTimeToQDateTime(Now()).addMonths(-1));
    int year = 0, month = 0, day = 0;
    DecodeDate(forMonth, year, month, day);
    run(periodicReport(EncodeDate(year, month, 1), EncodeDate(year, month, DaysInAMonth(year, month)), 6));
    return true;
}

bool TZulFiscalPrinterThermal::ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate)
{
    run(periodicReport(fromDate, ToDate, lShort ? 1 : 0));
    return true;
}

QString TZulFiscalPrinterThermal::periodicReport(TDateTime lFrom, TDateTime lTo, int32_t lType) const
{
    const TDateTime monthAgo = QDateTimeToDateTime(DateTimeToQDateTime(Now()).addMonths(-1));
    QString body;
    for (TDateTime date : {lFrom, lTo}) {
        if (date <= 0)
            date = monthAgo;
        int year = 0, month = 0, day = 0;
        DecodeDate(date, year, month, day);
        body += QStringLiteral("%1;%2;%3;").arg(year - 2000).arg(month).arg(day);
    }
    return body + QString::number(fThermalMode == Family::Innova ? 0 : lType) + QStringLiteral("#o");
}

bool TZulFiscalPrinterThermal::FormPrint(const QString &S)
{
    const QStringList pieces = S.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return false;
    run(QStringLiteral("0;22;2$w"));
    for (const QString &piece : pieces) {
        (void)send(QStringLiteral("22;37$w") + Frame::Field(piece.left(35)), Expect::Nothing, true, true);
        if (fLastErrorCode > 0) {
            const int32_t code = fLastErrorCode;
            const QString error = fLastErrorStr;
            (void)send(QStringLiteral("1;22;0;0$w"), Expect::Nothing, true, true);
            fail(code, error);
            raise();
        }
    }
    run(QStringLiteral("1;22;0;0$w"));
    return true;
}

bool TZulFiscalPrinterThermal::FormStart(int32_t fn, int32_t fh)
{
    QString body = QStringLiteral("0;") + QString::number(fn == -1 ? 42 : fn);
    if (fh > 0 && fn != -1)
        body += QLatin1Char(';') + QString::number(fh);
    run(body + QStringLiteral("$w"));
    return true;
}

bool TZulFiscalPrinterThermal::FormLine(const QString &s1, int32_t fn, int32_t fl)
{
    if (fn == -1) {
        fn = 42;
        fl = 19;
    }
    run(QStringLiteral("%1;%2$w").arg(fn).arg(fl) + Frame::Field(s1));
    return true;
}

bool TZulFiscalPrinterThermal::FormEnd(int32_t fn)
{
    run(QStringLiteral("1;%1;0;0$w").arg(fn == -1 ? 42 : fn));
    return true;
}

bool TZulFiscalPrinterThermal::ReceiptCopy(bool)
{
    fail(NotSupportedCode, text("Funkcja nie jest obsługiwana!:ReceiptCopy"));
    raise();
}
