// The eService protocol through the terminal front against the test terminal, over TCP and a
// pseudo-terminal: the connect sequence, the request frames, the reply checks, the order of
// exchanges across threads, the decoded replies, the transaction record and the idle poll.
#include "tests/devices/terminal/EServiceFrontTest.h"

#include <QThread>

#include <condition_variable>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Fault = EServicePeer::Fault;
using Flow = EServicePeer::Flow;

QString text(const char *lUtf8)
{
    return QString::fromUtf8(lUtf8);
}

// A flag one thread raises and another waits for, at most a few seconds.
class Signal
{
public:
    void raise()
    {
        {
            std::lock_guard lock(fMutex);
            fRaised = true;
        }
        fChanged.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, 5s, [this] { return fRaised; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fRaised = false;
};

// ---- Connect --------------------------------------------------------------------------------

TEST_P(EServiceFront, ConnectAsksTheStatusThenTheInformationAndLogsTheLink)
{
    ASSERT_TRUE(connect(true)) << error();
    EXPECT_EQ(requests(), (QList<QByteArray>{StatusFrame, InfoFrame}));
    EXPECT_EQ(fFront.Terminal()->TerminalInfo(), QStringLiteral("eService TEST 1.0"));
    EXPECT_EQ(fFront.Protocol(), QStringLiteral("eService MCX"));
    if (tcp()) {
        EXPECT_TRUE(fLog.contains(QStringLiteral("Terminal: Nawiązano połączenie z 127.0.0.1:")
                                  + QString::number(fPeer.port()) + QStringLiteral(", protokół: eService")));
        EXPECT_TRUE(fLowLog.contains(QStringLiteral("LANConnection:IP=127.0.0.1, Port=")));
    } else {
        EXPECT_TRUE(fLog.contains(QStringLiteral("Terminal: Nawiązano połączenie na porcie ") + fPeer.devicePath()));
        EXPECT_TRUE(fLowLog.contains(
            QStringLiteral("RSConf(1):BaudRate=9600,Parity=None,StopBits=One,ByteSize=8,RSMode=No,Stream=None")));
        EXPECT_TRUE(fLowLog.contains(QStringLiteral("Connect:") + fPeer.devicePath()));
    }
    EXPECT_TRUE(fLog.contains(QStringLiteral("Terminal: eService TEST 1.0")));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("<- STX 20 FS 1")));
}

// A terminal that does not answer its status as it should fails the connect; the main log's
// line names what went wrong, with its code, as for a request during a payment.
TEST_P(EServiceFront, ATerminalThatAnswersWrongFailsTheConnectWithTheCauseLogged)
{
    const struct
    {
        Fault fault;
        const char *cause;
    } cases[] = {
        {Fault::Silent, "Brak odpowiedzi z terminala Kod:9988"},
        {Fault::Flood, "Odpowiedź terminala przekracza dopuszczalny rozmiar Kod:9987"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cause);
        if (c.fault == Fault::Flood && !tcp())
            continue;  // a flood blocks the pseudo-terminal's writer for good
        // The silent terminal's wait ends at once; the flood ends at the bound, long before.
        fFront.setClock(c.fault == Fault::Silent ? fastClock() : ZulDriverClock::system());
        fLog.clear();
        fPeer.setFault(c.fault, 0);
        EXPECT_FALSE(connect(true));
        EXPECT_EQ(fFront.LastErrorStr(), text("Urządzenie nie odpowiedziało prawidłowo!"));
        EXPECT_EQ(fFront.Terminal(), nullptr);
        const QStringList failed = fLog.lines().filter(text("Błąd połączenia "));
        ASSERT_EQ(failed.size(), 1) << qPrintable(fLog.lines().join(QLatin1Char('\n')));
        EXPECT_TRUE(failed[0].endsWith(text(", protokół: eService: Urządzenie nie odpowiedziało prawidłowo! (") +
                                       text(c.cause) + QLatin1Char(')')))
            << qPrintable(failed[0]);
        EXPECT_EQ(fLog.lines().filter(text("Urządzenie nie odpowiedziało")).size(), 1)
            << "one failure, one line: " << qPrintable(fLog.lines().join(QLatin1Char('\n')));
    }
}

TEST_P(EServiceFront, AnEmptyInformationFailsTheConnectWithItsOwnText)
{
    fPeer.setInfo(QString());
    EXPECT_FALSE(connect(true));
    EXPECT_EQ(fFront.LastErrorStr(), text("Urządzenie nie odpowiedziało prawidłowo // termInfo!"));
}

// ---- Request frames -------------------------------------------------------------------------

TEST_P(EServiceFront, EachRequestSendsItsFrame)
{
    const struct Case
    {
        const char *name;
        std::function<void(TZulPaymentTerminal &)> call;
        QByteArray frame;
    } cases[] = {
        {"sale", [](TZulPaymentTerminal &f) { f.fncBegin(12.34); }, SaleFrame},
        // "21" FS "1" FS "10" FS "1234": 03, 1F, 2E, 32, ^31=03, ^30=33, ^1C=2F, ^31=1E, ^32=2C,
        // ^33=1F, ^34=2B, ^03=28.
        {"reversal", [](TZulPaymentTerminal &f) { f.fncReverseBegin(12.34); },
         "\x02" "21\x1C" "1\x1C" "10\x1C" "1234\x03\x28"},
        // "21" FS "1" FS "6" FS "1234": 03, 1F, 2E, 32, ^36=04, ^1C=18, ^31=29, ^32=1B, ^33=28,
        // ^34=1C, ^03=1F.
        {"refund", [](TZulPaymentTerminal &f) { f.fncRefundBegin(12.34); },
         "\x02" "21\x1C" "1\x1C" "6\x1C" "1234\x03\x1F"},
        // "21" FS "1" FS "40": 03, 1F, 2E, 32, ^34=06, ^30=36, ^03=35.
        {"terminal management", [](TZulPaymentTerminal &f) { f.fncConnectTMS(); },
         "\x02" "21\x1C" "1\x1C" "40\x03\x35"},
        {"batch read", [](TZulPaymentTerminal &f) { f.fncBatchRead(); }, BatchFrame},
        {"end", [](TZulPaymentTerminal &f) {
             int32_t type = 0, status = 0;
             QString desc;
             f.fncEnd(type, status, desc, nullptr);
         }, EndFrame},
        {"information", [](TZulPaymentTerminal &f) {
             QString info;
             f.fncTermInfo(info);
         }, InfoFrame},
        // "23" FS "1" FS "S7" FS "abc": 32^33=01, ^1C=1D, ^31=2C, ^1C=30, ^53=63, ^37=54, ^1C=48,
        // ^61=29, ^62=4B, ^63=28, ^03=2B.
        {"data input", [](TZulPaymentTerminal &f) { f.fncDataInput(QStringLiteral("S7"), QStringLiteral("abc")); },
         "\x02" "23\x1C" "1\x1C" "S7\x1C" "abc\x03\x2B"},
        // "23" FS "1" FS "" FS "\n" (backslash, n): 01, 1D, 2C, 30, ^1C=2C, ^5C=70, ^6E=1E, ^03=1D.
        {"button", [](TZulPaymentTerminal &f) { f.sendButton(QStringLiteral(" ok ")); },
         "\x02" "23\x1C" "1\x1C\x1C\\n\x03\x1D"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fPeer.clearJournal();
        c.call(fFront);
        const QList<QByteArray> frames = sent();
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames.first().toHex(' '), c.frame.toHex(' '));
    }
}

TEST_P(EServiceFront, AnUnknownButtonSendsNothing)
{
    EXPECT_FALSE(fFront.sendButton(QStringLiteral("YES")));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_P(EServiceFront, TextsHoldingFrameBytesAreRefusedUnsent)
{
    for (const QString &bad : {QStringLiteral("a\x1C" "b"), QStringLiteral("\x03"), QStringLiteral("x\x02"),
                               QStringLiteral("\x04")}) {
        EXPECT_FALSE(fFront.fncDataInput(QStringLiteral("S1"), bad));
        EXPECT_EQ(fFront.LastErrorStr(), text("Tekst dla terminala zawiera niedozwolony znak sterujący Kod:9985"));
        EXPECT_FALSE(fFront.fncDataInput(bad, QStringLiteral("ok")));
    }
    EXPECT_TRUE(sent().isEmpty());
}

// ---- Reply checks ---------------------------------------------------------------------------

TEST_P(EServiceFront, RepliesThatCannotBeTrustedFailWithTheirOwnCode)
{
    const struct Case
    {
        Fault fault;
        bool fast;  // no reply comes: the wait must end at once
        const char *error;
    } cases[] = {
        {Fault::BadLrc, false, "Błędna suma kontrolna odpowiedzi terminala Kod:9981"},
        {Fault::OnlyCode, false, "Odpowiedź terminala bez pola wyniku Kod:9983"},
        {Fault::Busy, false,
         "Wrong order of calls (function not possible to call in current terminal state) Kod:7"},
        {Fault::Silent, true, "Brak odpowiedzi z terminala Kod:9988"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        useClock(c.fast ? fastClock() : ZulDriverClock::system());
        fPeer.setFault(c.fault);
        int32_t code = 0;
        QString desc;
        QString seq;
        EXPECT_FALSE(fFront.fncStatus(code, desc, seq, nullptr));
        EXPECT_EQ(fFront.LastErrorStr(), text(c.error));
        EXPECT_EQ(code, 999);
        EXPECT_TRUE(fLog.contains(QStringLiteral("Terminal: fncStatus - FAIL ") + text(c.error)));
    }
}

// A reply without end (100 MB, no ETX) fails its exchange once the driver took in its bound,
// long before its wait is over: the driver holds no more of it.
TEST_P(EServiceFront, AReplyThatNeverEndsFailsAtTheBound)
{
    if (!tcp())
        GTEST_SKIP() << "a flood blocks the pseudo-terminal's writer for good";
    fPeer.setFault(Fault::Flood);
    int32_t code = 0;
    QString desc;
    QString seq;
    EXPECT_FALSE(fFront.fncStatus(code, desc, seq, nullptr));
    EXPECT_EQ(fFront.LastErrorStr(), text("Odpowiedź terminala przekracza dopuszczalny rozmiar Kod:9987"));
}

TEST_P(EServiceFront, AReplySplitOverTwoWritesIsReadWhole)
{
    fPeer.setFault(Fault::Split);
    int32_t code = -1;
    EXPECT_EQ(status(code), text("Gotowy do transakcji"));
    EXPECT_EQ(code, 0);
}

TEST_P(EServiceFront, AReplyWithTooFewFieldsIsAnErrorNotReady)
{
    fPeer.setInfo(QString());
    QString info = QStringLiteral("x");
    EXPECT_FALSE(fFront.fncTermInfo(info));
    EXPECT_EQ(fFront.LastErrorStr(), text("Niepełna odpowiedź terminala Kod:9984"));
    EXPECT_TRUE(info.isEmpty());
}

TEST_P(EServiceFront, AReplyThatComesAfterItsWaitNeverAnswersTheNextRequest)
{
    fPeer.setFault(Fault::Late, 1, 50);
    useClock(fastClock());
    int32_t code = 0;
    QString desc;
    QString seq;
    EXPECT_FALSE(fFront.fncStatus(code, desc, seq, nullptr));
    EXPECT_EQ(fFront.LastErrorStr(), text("Brak odpowiedzi z terminala Kod:9988"));
    // The status reply comes while the information request waits for its own.
    useClock(ZulDriverClock::system());
    QString info;
    ASSERT_TRUE(fFront.fncTermInfo(info)) << error();
    EXPECT_EQ(info, QStringLiteral("eService TEST 1.0"));
}

TEST_P(EServiceFront, OnlyRepliesToAnotherRequestFailAsNotAnsweringIt)
{
    // Every reply comes 300 ms late; the status request gives up at once.
    fPeer.setFault(Fault::Late, 0, 300);
    useClock(fastClock());
    int32_t code = 0;
    QString desc;
    QString seq;
    EXPECT_FALSE(fFront.fncStatus(code, desc, seq, nullptr));
    // Three looks at the clock for the information reply. The terminal takes the information
    // request only once it has written the late status reply, and the pump waits for that:
    // the status reply is there to be read, its own reply 300 ms away.
    useClock(looksClock(3));
    int pumps = 0;
    fPump = [&] {
        if (++pumps > 1)  // the first pump comes before the request is written
            (void)fPeer.waitForFrames(2, 5s);
    };
    QString info;
    EXPECT_FALSE(fFront.fncTermInfo(info));
    EXPECT_EQ(fFront.LastErrorStr(), text("Odpowiedź terminala nie dotyczy wysłanego polecenia Kod:9982"));
}

// ---- One exchange at a time -------------------------------------------------------------------

TEST_P(EServiceFront, ARequestOfAnotherThreadWaitsForTheRunningExchange)
{
    useClock(steppingClock(0));
    Signal secondWaits;
    Signal firstDone;
    std::thread second;
    bool started = false;
    bool secondSentEarly = true;
    const std::thread::id main = std::this_thread::get_id();
    fPump = [&] {
        if (std::this_thread::get_id() != main) {
            // Only a sender that found the link taken pumps before its frame is logged.
            secondWaits.raise();
            (void)firstDone.wait();
            return;
        }
        if (started)
            return;
        started = true;
        second = std::thread([this] { EXPECT_TRUE(fFront.fncBegin(12.34)) << error(); });
        ASSERT_TRUE(secondWaits.wait());
        secondSentEarly = fLowLog.contains(QStringLiteral("<- STX 21"));
    };
    int32_t code = -1;
    status(code);
    firstDone.raise();
    second.join();
    EXPECT_FALSE(secondSentEarly);
    EXPECT_EQ(sent(), (QList<QByteArray>{StatusFrame, SaleFrame}));
}

TEST_P(EServiceFront, ABusyWaitThatGivesUpFailsAndSendsNothing)
{
    Signal holding;
    Signal release;
    const std::thread::id main = std::this_thread::get_id();
    fPump = [&] {
        if (std::this_thread::get_id() == main)
            return;
        holding.raise();
        (void)release.wait();
    };
    std::thread first([this] {
        int32_t code = -1;
        status(code);
    });
    ASSERT_TRUE(holding.wait());
    useClock(fastClock());
    EXPECT_FALSE(fFront.fncBegin(1.0));
    EXPECT_EQ(fFront.LastErrorStr(), text("Terminal jest zajęty innym poleceniem Kod:9980"));
    useClock(ZulDriverClock::system());
    release.raise();
    first.join();
    EXPECT_EQ(sent(), QList<QByteArray>{StatusFrame});
    EXPECT_EQ(fPeer.chargeRequests(), 0);
}

TEST_P(EServiceFront, TheIdlePollAsksTheStatusOnlyOnAFreeLinkAfter30Ticks)
{
    Signal holding;
    Signal release;
    const std::thread::id main = std::this_thread::get_id();
    fPump = [&] {
        if (std::this_thread::get_id() == main)
            return;
        holding.raise();
        (void)release.wait();
    };
    std::thread sale([this] { EXPECT_TRUE(fFront.fncBegin(12.34)) << error(); });
    ASSERT_TRUE(holding.wait());
    for (int tick = 0; tick < 30; ++tick)
        protocol().PollTick();
    release.raise();
    sale.join();
    EXPECT_EQ(sent(), QList<QByteArray>{SaleFrame});

    for (int tick = 0; tick < 29; ++tick)
        protocol().PollTick();
    EXPECT_EQ(sent().size(), 1);
    protocol().PollTick();
    EXPECT_EQ(sent(), (QList<QByteArray>{SaleFrame, StatusFrame}));
    EXPECT_EQ(fFront.lastStatusCode(), 1);
}

// ---- Status, end and information --------------------------------------------------------------

TEST_P(EServiceFront, ACopyPromptIsReadAndAnsweredThroughTheLastSequence)
{
    fPeer.setFlow(Flow::CopyPrompt);
    ASSERT_TRUE(fFront.fncBegin(12.34)) << error();
    int32_t code = -1;
    QStringList prompt;
    status(code);
    status(code);
    EXPECT_EQ(status(code, &prompt), text("Oczekiwanie na kopię"));
    EXPECT_EQ(code, 10);
    EXPECT_EQ(prompt, (QStringList{"0", "1", "N", "3", text("Wydrukować kopię?")}));
    EXPECT_EQ(fFront.lastStatusExt(), text("Wydrukować kopię?#OK|CANCEL"));
    EXPECT_TRUE(fLowLog.contains(text("[[ Prompt: Min:0, Max:1, AllowedChar:N, AllowedSpec:3, Text:Wydrukować kopię? ]]")));
    ASSERT_TRUE(fFront.fncDataInput(QStringLiteral("#LAST"), QStringLiteral("\\n"))) << error();
    EXPECT_EQ(fPeer.journal().last().fields, (QStringList{"23", "1", "S3", "\\n"}));
    EXPECT_EQ(status(code), text("Oczekiwanie na zakończenie"));
    EXPECT_EQ(code, 6);
}

TEST_P(EServiceFront, AnUnlistedStatusReadsAsUnrecognised)
{
    fPeer.setIdleStatus(16);  // "10"
    int32_t code = 0;
    EXPECT_EQ(status(code), text("Nierozpoznany"));
    EXPECT_EQ(code, 1499);
}

TEST_P(EServiceFront, TheEndOfASaleGivesTheFiftyLineRecord)
{
    ASSERT_TRUE(fFront.fncBegin(12.34)) << error();
    int32_t code = -1;
    for (int step = 0; step < 4; ++step)
        status(code);
    ASSERT_EQ(code, 6);
    int32_t type = 0;
    QString desc;
    QStringList record;
    ASSERT_TRUE(fFront.fncEnd(type, code, desc, &record)) << error();
    EXPECT_EQ(type, 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(desc, text("Zaakceptowano"));
    ASSERT_EQ(record.size(), 50);
    EXPECT_EQ(record[0], QStringLiteral("000123"));
    EXPECT_EQ(record[1], QStringLiteral("AUTH77"));
    EXPECT_EQ(record[12], QStringLiteral("1234"));
    EXPECT_EQ(record[16], QStringLiteral("A0000000031010"));
    EXPECT_EQ(record[17], QStringLiteral("I20"));
    EXPECT_EQ(record[18], QStringLiteral("I21"));
    EXPECT_EQ(record[19], QString());
    EXPECT_EQ(record[22], QStringLiteral("PLN"));
    EXPECT_EQ(record[29], QStringLiteral("I31"));
    EXPECT_EQ(record[49], QString());
    EXPECT_EQ(fFront.lastTransaction(), record.join(QStringLiteral("\r\n")));
}

TEST_P(EServiceFront, ARefusedSaleEndsWithItsResult)
{
    fPeer.setFlow(Flow::Refused);
    ASSERT_TRUE(fFront.fncBegin(5)) << error();
    int32_t code = -1;
    for (int step = 0; step < 3; ++step)
        status(code);
    int32_t type = 0;
    QString desc;
    ASSERT_TRUE(fFront.fncEnd(type, code, desc, nullptr)) << error();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(desc, text("Odrzucona"));
}

TEST_P(EServiceFront, AShortEndRecordIsPaddedAndKept)
{
    ASSERT_TRUE(fFront.fncBegin(12.34)) << error();
    int32_t code = -1;
    for (int step = 0; step < 4; ++step)
        status(code);
    fPeer.setFault(Fault::ShortEnd);
    int32_t type = 0;
    QString desc;
    QStringList record;
    ASSERT_TRUE(fFront.fncEnd(type, code, desc, &record)) << error();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(record.size(), 50);
    EXPECT_EQ(record[10], QStringLiteral("DOC42"));
    EXPECT_EQ(record[11], QString());
    EXPECT_EQ(record[22], QString());
    EXPECT_EQ(fFront.lastTransaction(), record.join(QStringLiteral("\r\n")));
    EXPECT_TRUE(fLowLog.contains(text("[[ trEnd: rekord niepełny, pozycji: 10")));
}

TEST_P(EServiceFront, ATransactionFinishedBeforeTheConnectIsHandedOnAndLogged)
{
    fPeer.setIdleStatus(6);
    ASSERT_TRUE(connect(true)) << error();
    ASSERT_EQ(fFinished.size(), 1);
    EXPECT_EQ(fFinished[0].TransactionType, 1);
    EXPECT_EQ(fFinished[0].ResultCode, 0);
    EXPECT_EQ(fFinished[0].ResultText, text("Zaakceptowano"));
    ASSERT_EQ(fFinished[0].Record.size(), 50);
    EXPECT_EQ(fFinished[0].Record[0], QStringLiteral("000123"));
    const QString line = text("Terminal: Transakcja zakończona przed połączeniem: typ 1, wynik 0 Zaakceptowano, "
                              "numer 000123");
    EXPECT_TRUE(fLog.contains(line));
    EXPECT_TRUE(fLowLog.contains(line));
    EXPECT_EQ(requests(), (QList<QByteArray>{StatusFrame, EndFrame, BatchFrame, StatusFrame, InfoFrame}));
}

TEST_P(EServiceFront, TheDataFetchesAtConnectHaveABound)
{
    fPeer.setIdleStatus(13);
    ASSERT_TRUE(connect(true)) << error();
    const QList<QByteArray> frames = requests();
    EXPECT_EQ(frames.count(BatchFrame), TZulPaymentTerminalEService::MaxBatchRounds);
    EXPECT_EQ(frames.last(), InfoFrame);
}

// ---- Idle drop --------------------------------------------------------------------------------

TEST_P(EServiceFront, AnIdleConnectionMadeWithAutoDisconnectIsDroppedAfter20Ticks)
{
    ASSERT_TRUE(connect(true)) << error();
    fPeer.clearJournal();
    for (int tick = 0; tick < 19; ++tick)
        fFront.IdleTick();
    int32_t code = -1;
    status(code);  // a terminal operation starts the count again
    for (int tick = 0; tick < 19; ++tick)
        fFront.IdleTick();
    ASSERT_NE(fFront.Terminal(), nullptr);
    fFront.IdleTick();
    EXPECT_EQ(fFront.Terminal(), nullptr);
    EXPECT_TRUE(fLog.contains(QStringLiteral("Terminal: Disconnect - SUCCESS")));
    // Over TCP the terminal gets a lone EOT; a serial line is only closed.
    QList<QByteArray> expected{StatusFrame};
    if (tcp()) {
        ASSERT_TRUE(fPeer.waitForFrames(2, 5s));
        expected.append("\x04");
    }
    EXPECT_EQ(sent(), expected);
}

TEST_P(EServiceFront, AConnectionWithoutAutoDisconnectIsNeverDropped)
{
    for (int tick = 0; tick < 45; ++tick)
        fFront.IdleTick();
    EXPECT_NE(fFront.Terminal(), nullptr);
    EXPECT_TRUE(fFront.Connected());
}

TEST_P(EServiceFront, APaymentKeepsItsLinkUntilItsEndIsRead)
{
    ASSERT_TRUE(connect(true)) << error();
    ASSERT_TRUE(fFront.fncBegin(12.34)) << error();
    EXPECT_TRUE(fFront.PaymentRunning());
    EXPECT_FALSE(fFront.Disconnect());
    EXPECT_EQ(fFront.LastErrorStr(), text("Trwa przetwarzanie płatności!"));
    EXPECT_FALSE(connect());
    EXPECT_EQ(fFront.LastErrorStr(), text("Trwa przetwarzanie płatności!"));
    for (int tick = 0; tick < 2 * TZulPaymentTerminal::IdleTicks; ++tick)
        fFront.IdleTick();
    ASSERT_TRUE(fFront.Connected());

    int32_t code = -1;
    for (int step = 0; step < 4; ++step)
        status(code);
    ASSERT_EQ(code, 6);
    int32_t type = 0;
    QString desc;
    ASSERT_TRUE(fFront.fncEnd(type, code, desc, nullptr)) << error();
    EXPECT_FALSE(fFront.PaymentRunning()) << "the end read ends the payment";
    EXPECT_TRUE(fFront.Disconnect()) << error();
    EXPECT_EQ(fPeer.chargeRequests(), 1);
}

INSTANTIATE_TEST_SUITE_P(Links, EServiceFront, ::testing::Values(TerminalLink::Tcp, TerminalLink::Pty), linkName);

} // namespace
