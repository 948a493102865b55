// The eService protocol: requests under the link's busy state, the reply read whole and
// checked, the status, end and information replies decoded, the connect sequence and the
// idle status poll.
#include "devices/terminal/ZulPaymentTerminalEService.h"

#include "devices/terminal/ZulEServiceFrame.h"
#include "devices/ZulAnswerRead.h"
#include "devices/ZulLinkOpening.h"
#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "platform/ZulLink.h"
#include "devices/ZulMainThreadTimer.h"

#include <algorithm>
#include <optional>

namespace {

// Bytes asked of the link at a time while draining.
constexpr int ReadChunk = 4096;
constexpr int PollIntervalMs = 1000;
constexpr int DrainRounds = 10;
constexpr int DrainPauseMs = 10;
constexpr int RecordLines = 50;
constexpr int RecordItems = 32;
// The result code after which the terminal's serial output is drained.
constexpr int32_t DrainAfterCode = 14;

const QString StatusCode = QStringLiteral("20");
const QString NoLinkText = QStringLiteral("Brak połączenia z terminalem płatniczym!");

// Items separated by ",": empty items kept, an empty rest after the last "," dropped.
QStringList splitItems(const QString &lText)
{
    if (lText.isEmpty())
        return {};
    QStringList items = lText.split(QLatin1Char(','));
    if (lText.endsWith(QLatin1Char(',')))
        items.removeLast();
    return items;
}

// "0: a, 1: b, ..." for the first lCount entries of lList (missing ones empty).
QString entries(const QStringList &lList, int lCount)
{
    QStringList parts;
    for (int i = 0; i < lCount; ++i)
        parts.append(QString::number(i) + QStringLiteral(": ") + lList.value(i));
    return parts.join(QStringLiteral(", "));
}

} // namespace

TZulPaymentTerminalEService::TZulPaymentTerminalEService(ZulPaymentTerminalOwner *AOwner, const QString &AProtocol,
                                                         ZulLinkSerial *AOwnerSerial)
    : TZulPaymentTerminalBase(AOwner, AProtocol, AOwnerSerial),
      fTimer(std::make_unique<ZulMainThreadTimer>(PollIntervalMs, [this] { PollTick(); }))
{
}

TZulPaymentTerminalEService::~TZulPaymentTerminalEService()
{
    fTimer.reset();
    (void)Disconnect();
}

// ---- One request --------------------------------------------------------------------------

TZulPaymentTerminalEService::Outcome TZulPaymentTerminalEService::fail(Outcome lOutcome)
{
    SetLastError(lOutcome.code,
                 lOutcome.text.isEmpty() ? ZulEServiceTexts::ErrorText(lOutcome.code) : lOutcome.text);
    return lOutcome;
}

void TZulPaymentTerminalEService::raiseIfFailed(const Outcome &lOutcome)
{
    if (lOutcome.code != 0)
        throw ZulError(ZulEServiceTexts::ErrorText(lOutcome.code));
}

TZulPaymentTerminalEService::Outcome TZulPaymentTerminalEService::request(const QStringList &lBody, int lMinFields,
                                                                          TZulLinkBusy::Mode lMode)
{
    const TZulLinkBusy::Hold hold(fBusy, lMode, [this] { Pump(); }, {&Clock(), BusyWaitMs});
    if (hold.taken() != TZulLinkBusy::Taken::Yes) {
        // The idle poll that finds the link taken just goes away.
        if (lMode == TZulLinkBusy::Mode::IfFree)
            return {BusyCode, {}, {}};
        return fail({BusyCode, {}, {}});
    }
    SetLastError(0, QString());
    fPollCount = 0;
    ILink *link = Link();
    if (!link || !link->isOpen())
        return fail({LinkErrorCode, {}, QStringLiteral("###ERROR:") + NoLinkText});
    const Outcome judged = judge(exchange(*link, ZulEService::Build(lBody), lBody.first()), lMinFields);
    if (judged.code == DrainAfterCode && link == Serial())
        drainSerial(*link);
    return judged.code != 0 ? fail(judged) : judged;
}

TZulPaymentTerminalEService::Outcome TZulPaymentTerminalEService::exchange(ILink &lLink, const QByteArray &lFrame,
                                                                           const QString &lCode)
{
    // A reply that came after its exchange gave up must not pass for the reply to this one.
    lLink.flushInput();
    Log(QStringLiteral("<-") + ZulEService::Dump(lFrame.left(lFrame.indexOf(ZulEService::ETX))));
    Pump();
    const bool serial = &lLink == Serial();
    if (!lLink.write(lFrame, serial ? SerialTimeoutMs : ReadTimeoutMs))
        return {LinkErrorCode, {}, QStringLiteral("###ERROR:") + lLink.lastError()};

    ZulAnswerWait wait;
    wait.firstMs = serial ? SerialReplyMs : TcpReplyMs;
    wait.maxBytes = MaxReplyBytes;
    ZulEService::ReplyReader reader;
    Outcome answer;
    bool otherReply = false;
    const auto answerState = [&](const QByteArray &lLast, const QByteArray &) {
        reader.add(lLast);
        for (std::optional<QByteArray> frame = reader.take(); frame; frame = reader.take()) {
            const ZulEService::Reply reply = ZulEService::Reply::Parse(*frame);
            if (!reply.startsWithStx)
                continue; // the tail of a reply an earlier exchange gave up on
            if (!reply.lrcOk) {
                answer = Outcome{BadLrcCode, {}, {}};
                return ZulAnswerState::Whole;
            }
            if (reply.fields.value(0) == lCode) {
                answer = Outcome{0, reply.fields, {}};
                return ZulAnswerState::Whole;
            }
            otherReply = true; // the reply to an earlier request, come late
        }
        return ZulAnswerState::More;
    };
    const ZulAnswerRead read = ZulReadAnswer(lLink, Clock(), wait, answerState, [this] { Pump(); });
    if (!read.received.isEmpty())
        Log(QStringLiteral("->") + ZulEService::Dump(read.received));
    switch (read.end) {
    case ZulAnswerEnd::Whole:
        return answer;
    case ZulAnswerEnd::LinkLost:
        return {LinkErrorCode, {}, QStringLiteral("###ERROR:") + lLink.lastError()};
    case ZulAnswerEnd::TooLong:
        return {TooLongCode, {}, {}};
    case ZulAnswerEnd::GaveUp:
    case ZulAnswerEnd::TimedOut:
        break;
    }
    return {otherReply ? OtherReplyCode : NoReplyCode, {}, {}};
}

TZulPaymentTerminalEService::Outcome TZulPaymentTerminalEService::judge(Outcome lReply, int lMinFields)
{
    if (lReply.code != 0)
        return lReply;
    const QStringList &fields = lReply.fields;
    if (fields.size() < 2)
        return {NoResultCode, {}, {}};
    if (fields[1] != QLatin1String("0")) {
        bool ok = false;
        const int32_t code = fields[1].toInt(&ok);
        if (!ok || code != 0)
            return {ok ? code : NotNumericCode, {}, {}};
    }
    if (fields.size() < lMinFields)
        return {ShortReplyCode, {}, {}};
    return lReply;
}

void TZulPaymentTerminalEService::drainSerial(ILink &lLink)
{
    for (int i = 0; i < DrainRounds; ++i) {
        const ZulLinkRead read = lLink.readSome(ReadChunk, 0);
        if (read.status == ZulLinkStatus::Closed || read.status == ZulLinkStatus::Failed)
            return;
        Clock().sleepMs(DrainPauseMs);
    }
}

// ---- Status, end, information, data input -------------------------------------------------

TZulPaymentTerminalEService::Outcome TZulPaymentTerminalEService::requestStatus(Status &lStatus,
                                                                                QStringList *lDescExt,
                                                                                TZulLinkBusy::Mode lMode)
{
    const Outcome outcome = request({StatusCode, QStringLiteral("1")}, 3, lMode);
    if (outcome.code != 0)
        return outcome;
    lStatus.coded = ZulEServiceTexts::Status(outcome.fields[2]);
    lStatus.seq = outcome.fields.value(3);
    Log(QStringLiteral("[[ Status: ") + QString::number(lStatus.coded.code) + QStringLiteral(", Desc: ")
        + lStatus.coded.text + QStringLiteral(" ]]"));
    QString ext;
    if (lDescExt) {
        lDescExt->clear();
        readPrompt(outcome.fields.value(4), *lDescExt, ext);
    }
    SetStatus(lStatus.coded.code, lStatus.coded.text, ext);
    if (!lStatus.seq.isEmpty())
        fLastSeq.Set(lStatus.seq);
    return outcome;
}

void TZulPaymentTerminalEService::readPrompt(const QString &lPrompt, QStringList &lDescExt, QString &lExt) const
{
    if (lPrompt.isEmpty())
        return;
    lDescExt = lPrompt.split(QLatin1Char(','));
    if (lDescExt.size() < 5)
        return;
    Log(QStringLiteral("[[ Prompt: Min:") + lDescExt[0] + QStringLiteral(", Max:") + lDescExt[1]
        + QStringLiteral(", AllowedChar:") + lDescExt[2] + QStringLiteral(", AllowedSpec:") + lDescExt[3]
        + QStringLiteral(", Text:") + lDescExt[4] + QStringLiteral(" ]]"));
    const QString &spec = lDescExt[3];
    const auto among = [&spec](std::initializer_list<const char *> lValues) {
        return std::any_of(lValues.begin(), lValues.end(), [&spec](const char *v) { return spec == QLatin1String(v); });
    };
    QString buttons;
    if (among({"1", "3", "7"}))
        buttons += QStringLiteral("OK|");
    if (among({"2", "3", "7"}))
        buttons += QStringLiteral("CANCEL|");
    if (among({"4", "5", "7"}))
        buttons += QStringLiteral("BACK|");
    if (buttons.endsWith(QLatin1Char('|')))
        buttons.chop(1);
    lExt = lDescExt[4] + QLatin1Char('#') + buttons;
}

QStringList TZulPaymentTerminalEService::TransactionRecord(const QString &lNumber, const QString &lItems)
{
    const QStringList items = splitItems(lItems);
    QStringList record;
    record.reserve(RecordLines);
    record.append(lNumber);
    for (int i = 0; i <= 15; ++i)
        record.append(items.value(i));
    record.append(items.value(20));
    record.append(items.value(21));
    record.append(QString());
    for (int i = 22; i <= 31; ++i)
        record.append(items.value(i));
    while (record.size() < RecordLines)
        record.append(QString());
    return record;
}

TZulPaymentTerminalEService::Outcome TZulPaymentTerminalEService::requestEnd(TZulCardTransaction &lTransaction)
{
    SetLastTransaction(QString());
    const Outcome outcome = request({QStringLiteral("22"), QStringLiteral("1")}, 6);
    if (outcome.code != 0)
        return outcome;
    bool ok = false;
    const int32_t type = outcome.fields[2].toInt(&ok);
    lTransaction.TransactionType = ok ? type : 0;
    const TZulEServiceCoded result = ZulEServiceTexts::EndResult(outcome.fields[3]);
    lTransaction.ResultCode = result.code;
    lTransaction.ResultText = result.text;
    const QStringList items = splitItems(outcome.fields[5]);
    // A charge the terminal made is kept even when its record came short.
    if (items.size() < RecordItems)
        Log(QStringLiteral("[[ trEnd: rekord niepełny, pozycji: ") + QString::number(items.size())
            + QStringLiteral(", brakujące puste ]]"));
    lTransaction.Record = TransactionRecord(outcome.fields[4], outcome.fields[5]);
    Log(QStringLiteral("[[ trEnd(L): ") + entries(items, RecordItems) + QStringLiteral(" ]]"));
    Log(QStringLiteral("[[ trEnd(LT): ") + entries(lTransaction.Record, 30) + QStringLiteral(" ]]"));
    SetLastTransaction(lTransaction.Record.join(QStringLiteral("\r\n")));
    return outcome;
}

TZulPaymentTerminalEService::Outcome TZulPaymentTerminalEService::requestInfo(QString &lInfo)
{
    lInfo.clear();
    const Outcome outcome = request({QStringLiteral("26"), QStringLiteral("1"), QStringLiteral("1")}, 3);
    if (outcome.code != 0)
        return outcome;
    if (outcome.fields[2].isEmpty())
        return fail({ShortReplyCode, {}, {}});
    lInfo = outcome.fields[2].section(QLatin1Char(','), 0, 0);
    return outcome;
}

TZulPaymentTerminalEService::Outcome TZulPaymentTerminalEService::requestDataInput(const QString &lSeq,
                                                                                   const QString &lText)
{
    if (ZulEService::HasControlByte(lSeq) || ZulEService::HasControlByte(lText))
        return fail({ControlByteCode, {}, {}});
    return request({QStringLiteral("23"), QStringLiteral("1"), lSeq, lText}, 2);
}

// ---- The terminal operations --------------------------------------------------------------

bool TZulPaymentTerminalEService::fncStatus(int32_t &lStatus, QString &lDesc, QString &lSeq, QStringList *lDescExt)
{
    lStatus = 999;
    lDesc = QStringLiteral("Nieznany");
    lSeq.clear();
    Status status;
    raiseIfFailed(requestStatus(status, lDescExt));
    lStatus = status.coded.code;
    lDesc = status.coded.text;
    lSeq = status.seq;
    return true;
}

bool TZulPaymentTerminalEService::fncBegin(double lPrice)
{
    SetLastTransaction(QString());
    raiseIfFailed(request({QStringLiteral("21"), QStringLiteral("1"), QStringLiteral("1"),
                           TZulFiscalPrinterUtils::CurrToStrD(lPrice)},
                          2));
    return true;
}

bool TZulPaymentTerminalEService::fncReverseBegin(double lPrice)
{
    SetLastTransaction(QString());
    raiseIfFailed(request({QStringLiteral("21"), QStringLiteral("1"), QStringLiteral("10"),
                           TZulFiscalPrinterUtils::CurrToStrD(lPrice)},
                          2));
    return true;
}

bool TZulPaymentTerminalEService::fncRefundBegin(double lPrice)
{
    SetLastTransaction(QString());
    raiseIfFailed(request({QStringLiteral("21"), QStringLiteral("1"), QStringLiteral("6"),
                           TZulFiscalPrinterUtils::CurrToStrD(lPrice)},
                          2));
    return true;
}

bool TZulPaymentTerminalEService::fncEnd(int32_t &lTransactionType, int32_t &lStatus, QString &lDesc,
                                         QStringList *lTransaction)
{
    lStatus = 999;
    lDesc = QStringLiteral("Nieznany");
    TZulCardTransaction transaction;
    raiseIfFailed(requestEnd(transaction));
    lTransactionType = transaction.TransactionType;
    lStatus = transaction.ResultCode;
    lDesc = transaction.ResultText;
    if (lTransaction)
        *lTransaction = transaction.Record;
    return true;
}

bool TZulPaymentTerminalEService::fncDataInput(const QString &lSeq, const QString &lText)
{
    const QString seq = lSeq.compare(QLatin1String("#last"), Qt::CaseInsensitive) == 0 ? lastSeq() : lSeq;
    raiseIfFailed(requestDataInput(seq, lText));
    return true;
}

bool TZulPaymentTerminalEService::fncConnectTMS()
{
    raiseIfFailed(request({QStringLiteral("21"), QStringLiteral("1"), QStringLiteral("40")}, 2));
    return true;
}

bool TZulPaymentTerminalEService::fncBatchRead()
{
    raiseIfFailed(request({QStringLiteral("25"), QStringLiteral("1")}, 2));
    return true;
}

bool TZulPaymentTerminalEService::fncTermInfo(QString &lInfo)
{
    raiseIfFailed(requestInfo(lInfo));
    return true;
}

bool TZulPaymentTerminalEService::sendButton(const QString &lButton)
{
    const QString button = lButton.trimmed().toUpper();
    QString text;
    if (button == QLatin1String("OK"))
        text = QStringLiteral("\\n");
    else if (button == QLatin1String("CANCEL"))
        text = QStringLiteral("\\e");
    else if (button == QLatin1String("BACK"))
        text = QStringLiteral("\\b");
    else
        return false;
    return fncDataInput(lastSeq(), text);
}

// ---- Connection ---------------------------------------------------------------------------

bool TZulPaymentTerminalEService::Connected()
{
    const ILink *link = Link();
    return link && link->isOpen();
}

bool TZulPaymentTerminalEService::Disconnect()
{
    const TZulLinkBusy::Hold hold(fBusy, TZulLinkBusy::Mode::Wait, [this] { Pump(); }, {&Clock(), BusyWaitMs});
    closeLink(hold.taken() == TZulLinkBusy::Taken::Yes);
    return true;
}

void TZulPaymentTerminalEService::closeLink(bool lSendEot)
{
    if (!IP().isEmpty()) {
        if (lSendEot && fTCPClient->isOpen()) {
            const QByteArray eot(1, ZulEService::EOT);
            Log(QStringLiteral("<-") + ZulEService::Dump(eot));
            (void)fTCPClient->write(eot, ReadTimeoutMs);
        }
        fTCPClient->close();
    } else if (fSerial->isOpen()) {
        fSerial->close();
    }
}

bool TZulPaymentTerminalEService::Connect(const QString &lCOM, const QString &lIP, uint16_t lPort,
                                          bool lAutoDisconnect)
{
    if (!lAutoDisconnect && Connected())
        return true;
    (void)Disconnect();
    SetLastError(0, QString());
    fConnectCause.Set(QString());
    if (!openLink(lCOM, lIP, lPort))
        return false;
    return checkTerminal();
}

bool TZulPaymentTerminalEService::openLink(const QString &lCOM, const QString &lIP, uint16_t lPort)
{
    const TZulLinkBusy::Hold hold(fBusy, TZulLinkBusy::Mode::Wait, [this] { Pump(); }, {&Clock(), BusyWaitMs});
    if (hold.taken() != TZulLinkBusy::Taken::Yes)
        return connectFailed(ZulEServiceTexts::ErrorText(BusyCode));
    SetAddress(lCOM, lIP, lPort);
    return lIP.isEmpty() ? openSerial(lCOM) : openTcp(lIP, lPort);
}

bool TZulPaymentTerminalEService::openTcp(const QString &lIP, uint16_t lPort)
{
    const ZulLinkOpening opening{
        [this](const QString &lLine) { Log(lLine); },
        [this, &lIP, lPort] { return fTCPClient->open(lIP, lPort, ConnectTimeoutMs, [this] { Pump(); }); },
        [this] { return fTCPClient->lastError(); }, {}};
    return opening.openTcp(lIP, lPort) || connectFailed(fTCPClient->lastError());
}

bool TZulPaymentTerminalEService::openSerial(const QString &lCOM)
{
    const ZulLinkOpening opening{
        [this](const QString &lLine) { Log(lLine); },
        [this, &lCOM] { return fSerial->open(lCOM, fCOMSettings.toSerialSettings()); },
        [this] { return fSerial->lastError(); }, [this](int32_t lMs) { PumpAndSleep(lMs); }};
    const auto logAttempt = [this](int lAttempt) { Log(fCOMSettings.SettingsLine(lAttempt)); };
    return opening.openSerial(fCOMSettings, logAttempt, QStringLiteral("Connect:") + lCOM)
        || connectFailed(fSerial->lastError());
}

bool TZulPaymentTerminalEService::checkTerminal()
{
    Status status;
    if (requestStatus(status, nullptr).code != 0)
        return terminalFailed(QStringLiteral("Urządzenie nie odpowiedziało prawidłowo!"));
    const bool finished = status.coded.code == 6;
    if (finished) {
        // A transaction the terminal finished while nobody asked: its record goes to the owner.
        TZulCardTransaction transaction;
        if (requestEnd(transaction).code == 0) {
            if (fOwner)
                fOwner->TransactionFinished(transaction);
        } else {
            Log(QStringLiteral("[[ trEnd: ") + LastErrorStr() + QStringLiteral(" ]]"));
        }
    }
    fetchWhileStatus13(status, finished);
    QString info;
    if (requestInfo(info).code != 0)
        return terminalFailed(QStringLiteral("Urządzenie nie odpowiedziało prawidłowo // termInfo!"));
    SetTerminalInfo(info);
    return true;
}

void TZulPaymentTerminalEService::fetchWhileStatus13(Status &lStatus, bool lAtLeastOnce)
{
    constexpr int32_t DataWaiting = 13;
    for (int round = 0; round < MaxBatchRounds && (lStatus.coded.code == DataWaiting || (lAtLeastOnce && round == 0));
         ++round) {
        (void)request({QStringLiteral("25"), QStringLiteral("1")}, 2);
        if (requestStatus(lStatus, nullptr).code != 0)
            return;
    }
    if (lStatus.coded.code == DataWaiting)
        Log(QStringLiteral("[[ Status 13 po ") + QString::number(MaxBatchRounds)
            + QStringLiteral(" odczytach danych ]]"));
}

bool TZulPaymentTerminalEService::terminalFailed(const QString &lText)
{
    fConnectCause.Set(LastErrorStr());
    return connectFailed(lText);
}

bool TZulPaymentTerminalEService::connectFailed(const QString &lText)
{
    SetLastError(ConnectErrorCode, lText);
    return false;
}

// ---- Idle poll ----------------------------------------------------------------------------

void TZulPaymentTerminalEService::PollTick()
{
    if (!Connected())
        return;
    if (++fPollCount < PollTicks)
        return;
    fPollCount = 0;
    Status status;
    (void)requestStatus(status, nullptr, TZulLinkBusy::Mode::IfFree);
}
