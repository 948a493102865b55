#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "devices/fiscal/network/ZulFiscalPrinterZulPrinter.h"

#include "tests/devices/fiscal/front/OutOfRangeAmounts.h"
#include "tests/peers/ServicePeer.h"

#include "core/ZulDateTime.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// The network printer client through the front, against a command server of the service on
// loopback: the lines it sent, as the server read them, and how it took the answers.
namespace {

// A clock on which every look comes ten seconds later: the wait for an answer ends after one
// short read of the link.
ZulDriverClock fastClock()
{
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    ZulDriverClock clock;
    clock.nowMs = [now] { return now->fetch_add(10000); };
    clock.sleepMs = [now](int32_t ms) { now->fetch_add(std::max(ms, 0)); };
    return clock;
}

ServicePeer::Rule rule(const char *lAnswer, ServicePeer::Mode lMode = ServicePeer::Mode::Line)
{
    return {QString::fromUtf8(lAnswer), lMode};
}

class NetworkPrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.startTcp());
        front.setLowLog([this](TObject *, const QString &S) { lowLog.append(S); });
        ASSERT_TRUE(connect()) << error();
        peer.clearJournal();
        lowLog.clear();
    }

    bool connect()
    {
        return front.Connect(QStringLiteral("zulPrinter"), QString(), QStringLiteral("127.0.0.1"), peer.port(),
                             QString(), false, true, false);
    }

    TZulFiscalPrinterZulPrinter &driver() { return dynamic_cast<TZulFiscalPrinterZulPrinter &>(*front.Printer()); }
    std::string error() const { return front.LastErrorStr().toStdString(); }

    ServicePeer peer;
    TZulFiscalPrinter front;
    QStringList lowLog;
};

TEST_F(NetworkPrinter, ConnectLogsInAndGreetsWithoutLoggingThePassword)
{
    peer.clearJournal();
    lowLog.clear();
    ASSERT_TRUE(connect()) << error();
    // The front reads the clock of every printer it connects.
    EXPECT_EQ(peer.received(), QByteArray("\x01#PASSWORDZUL#QormaTelix\r\n\x01#HELLO\r\n\x01#DATETIME\r\n"))
        << peer.lines().join('\n').toStdString();
    EXPECT_EQ(front.Protocol(), QStringLiteral("zulPrinter"));
    QString version;
    ASSERT_TRUE(front.GetVersionName(version));
    EXPECT_EQ(version, QStringLiteral("zulPrinter 3.1"));
    EXPECT_TRUE(lowLog.contains(QStringLiteral("LANConnection:IP=127.0.0.1, Port=%1").arg(peer.port())));
    EXPECT_TRUE(lowLog.contains(QStringLiteral(">>#HELLO")));
    for (const QString &line : lowLog)
        EXPECT_FALSE(line.contains(QLatin1String("PASSWORDZUL")) || line.contains(QLatin1String("QormaTelix")))
            << line.toStdString();
}

TEST(NetworkPrinterConnect, FailsWithTheReasonWhenNoServerListens)
{
    uint16_t port = 0;
    {
        ServicePeer gone;
        ASSERT_TRUE(gone.startTcp());
        port = gone.port();
    }
    TZulFiscalPrinter front;
    QStringList log;
    front.setLowLog([&log](TObject *, const QString &S) { log.append(S); });
    EXPECT_FALSE(front.Connect(QStringLiteral(" ZULPRINTER "), QString(), QStringLiteral("127.0.0.1"), port, QString(),
                               false, true, false));
    EXPECT_TRUE(log.contains(QStringLiteral("LANConnection:IP=127.0.0.1, Port=%1").arg(port)));
    EXPECT_EQ(log.filter(QStringLiteral("LANConnection:Error[")).size(), 1) << log.join('\n').toStdString();
}

TEST_F(NetworkPrinter, AReceiptGoesAsItsCommandLines)
{
    ASSERT_TRUE(front.TransactionStart(QStringLiteral("5901234123457"), QStringLiteral("PL1234567890"))) << error();
    ASSERT_TRUE(front.TransactionLine(QStringLiteral("Masło ekstra"), 1.5, 7.99, 11.99, QStringLiteral("A"), 1,
                                      QStringLiteral("kg"), QStringLiteral("10.51"), 1, QStringLiteral("Promocja"), 10,
                                      1.2, QStringLiteral("świeże")))
        << error();
    ASSERT_TRUE(front.TransactionLine(QStringLiteral("Woda"), 2, 1.5, 3, QStringLiteral("B"), 2, QString(), QString(),
                                      0, QString(), 0, 0, QString()))
        << error();
    // A document discount of 10 percent.
    ASSERT_TRUE(front.TransactionEnd(14.99, 20, 0, 0, QString(), true, QStringLiteral("Stały klient"), 0, 10))
        << error();
    const QStringList expected = {
        QStringLiteral("#RECEIPT#5901234123457#PL1234567890"),
        // A line carries one adjustment: the percentage, not the amount given beside it.
        QStringLiteral("#ITEM#Masło ekstra#7.99#1.5#A#11.99#kg#10.51#1#Promocja#10.00#0.00#świeże"),
        QStringLiteral("#ITEM#Woda#1.50#2#B#3.00###0##0.00#0.00#"),
        QStringLiteral("#COMMIT#14.99#20.00#0.00#1##0.00##Stały klient#1#10.00"),
    };
    EXPECT_EQ(peer.lines(), expected) << peer.lines().join('\n').toStdString();
    // The text goes out in UTF-8 behind the byte 1.
    EXPECT_TRUE(peer.received().contains("\x01#ITEM#Mas\xc5\x82o ekstra#"));
    EXPECT_EQ(driver().LastDocumentType(), 0);
    EXPECT_EQ(lowLog.filter(QStringLiteral(">>#")).size(), 4);
}

TEST_F(NetworkPrinter, TheDocumentDiscountSendsItsKindAndAmount)
{
    struct Case
    {
        int32_t type;  // as the front takes it: 0 percent, otherwise an amount
        double value;
        const char *tail;  // kind and amount as sent
    };
    const Case cases[] = {{0, 0, "#0#0"}, {1, 0, "#0#0"}, {0, 10, "#1#10.00"}, {1, 2.5, "#2#2.50"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tail);
        peer.clearJournal();
        ASSERT_TRUE(front.TransactionEnd(10, 0, 5, 5, QStringLiteral("Bon"), false, QStringLiteral("R"), c.type,
                                         c.value))
            << error();
        EXPECT_EQ(peer.lines(), QStringList(QStringLiteral("#COMMIT#10.00#0.00#5.00#0##5.00#Bon#R") + c.tail));
    }
}

TEST_F(NetworkPrinter, AnInvoiceSendsEveryFieldOfItsStart)
{
    ASSERT_TRUE(front.TransactionStartInvoice(QStringLiteral("FV 7/2026"), QStringLiteral("5261040828"),
                                              QStringLiteral("ul. Polna 1|00-001 Warszawa"), QStringLiteral("14 dni"),
                                              QStringLiteral("przelew"), QStringLiteral("Firma Żak"),
                                              QStringLiteral("Jan Nowak"), 2))
        << error();
    EXPECT_EQ(peer.lines(), QStringList(QStringLiteral(
                                "#INVOICE#FV 7/2026#5261040828#ul. Polna 1|00-001 Warszawa#14 dni#przelew#Firma Żak#Jan Nowak#2")));
    EXPECT_EQ(driver().LastDocumentType(), 1);
}

TEST_F(NetworkPrinter, ReportsCashAndPrinterActionsSendTheirLines)
{
    const TDateTime day = QDateTimeToDateTime(QDateTime(QDate(2026, 12, 13), QTime(18, 30)));
    struct Case
    {
        const char *line;
        std::function<bool(TZulFiscalPrinter &)> call;
    };
    const Case cases[] = {
        {"#REPORTDAY#2026-12-13", [day](TZulFiscalPrinter &f) { return f.ReportDay(day); }},
        {"#REPORTMONTHLY", [day](TZulFiscalPrinter &f) { return f.ReportMonthly(day); }},
        {"#REPORTCASH", [](TZulFiscalPrinter &f) { return f.ReportCash(); }},
        {"#CASHIN#12.50", [](TZulFiscalPrinter &f) { return f.CashIn(12.5); }},
        {"#CASHOUT#0.10", [](TZulFiscalPrinter &f) { return f.CashOut(0.1); }},
        {"#PAPERFEED", [](TZulFiscalPrinter &f) { return f.Feed(3); }},
        {"#DRAWER", [](TZulFiscalPrinter &f) { return f.OpenDrawer(); }},
        {"#BEEP", [](TZulFiscalPrinter &f) { return f.Beep(); }},
        {"#CANCEL", [](TZulFiscalPrinter &f) { return f.TransactionCancel(); }},
        {"#LINE#25#Dziękujemy", [](TZulFiscalPrinter &f) { return f.LineAfterTransaction(25, QStringLiteral("Dziękujemy")); }},
        {"#ENDLINES", [](TZulFiscalPrinter &f) { return f.EndLinesAfterTransaction(); }},
        {"#LOGIN#kasjer1#Anna Nowak",
         [](TZulFiscalPrinter &f) { return f.Login(QStringLiteral("kasjer1"), QStringLiteral("Anna Nowak")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        peer.clearJournal();
        EXPECT_TRUE(c.call(front)) << error();
        EXPECT_EQ(peer.lines(), QStringList(QString::fromUtf8(c.line)));
    }
}

TEST_F(NetworkPrinter, AnswerValuesAreRead)
{
    TDateTime when = 0;
    ASSERT_TRUE(front.GetDateTime(when)) << error();
    EXPECT_EQ(DateTimeToStr(when), QStringLiteral("2026-12-13 10:20:30"));
    int32_t number = 0;
    ASSERT_TRUE(front.LastDocNumber(number, true)) << error();
    EXPECT_EQ(number, 41);
    QString idn;
    ASSERT_TRUE(front.LastDocIdn(idn)) << error();
    EXPECT_EQ(idn, QStringLiteral("41/2026-12-13"));
    EXPECT_FALSE(front.InTransaction());
    EXPECT_TRUE(front.CheckOptions(QStringLiteral("invoice")));
    EXPECT_EQ(peer.lines(), (QStringList{"#DATETIME", "#GETLASTDOCID", "#GETLASTDOC", "#INTRANSACTION",
                                         "#SUPPORT#invoice"}));

    peer.setRule(QStringLiteral("#GETLASTDOCID"), rule("+OK#brak"));
    peer.setRule(QStringLiteral("#INTRANSACTION"), rule("+OK#1#"));
    ASSERT_TRUE(front.LastDocNumber(number, false)) << error();
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(front.InTransaction());
}

TEST_F(NetworkPrinter, ErrorAndInvalidAnswersFailWithTheirText)
{
    struct Case
    {
        const char *answer;
        const char *error;
    };
    const Case cases[] = {
        {"+ERR#12#Brak papieru", "12#Brak papieru"},
        {"+ERR#-3#Błąd: zła stawka", "-3#Błąd: zła stawka"},
        {"OK", "Nieprawidłowa odpowiedź serwera. Odpowiedź: OK"},
        {"+NO", "Nieprawidłowa odpowiedź serwera. Odpowiedź: +NO"},
        {"", "Nieprawidłowa odpowiedź serwera. Odpowiedź: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        peer.setRule(QStringLiteral("#DRAWER"), rule(c.answer));
        EXPECT_FALSE(front.OpenDrawer());
        EXPECT_EQ(front.LastErrorStr(), QString::fromUtf8(c.error));
        EXPECT_TRUE(front.Connected());
    }
}

TEST_F(NetworkPrinter, ASuccessWithoutTheValueReadFailsAsAnIndexError)
{
    peer.setRule(QStringLiteral("#GETLASTDOC"), rule("+OK"));
    QString idn;
    EXPECT_FALSE(front.LastDocIdn(idn));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("List index out of bounds (0)"));
}

TEST_F(NetworkPrinter, AnAnswerInPiecesIsReadWhole)
{
    peer.setRule(QStringLiteral("#GETLASTDOC"), rule("+OK#1234/2026-12-13#ostatni", ServicePeer::Mode::Split));
    QString idn;
    ASSERT_TRUE(front.LastDocIdn(idn)) << error();
    EXPECT_EQ(idn, QStringLiteral("1234/2026-12-13"));
}

// An answer that does not come whole in time fails the command, and the connection is dropped
// so that its late arrival cannot answer a later command.
TEST_F(NetworkPrinter, AnAnswerThatDoesNotComeWholeInTimeFailsAndDropsTheConnection)
{
    struct Case
    {
        ServicePeer::Mode mode;
        const char *error;
    };
    const Case cases[] = {
        {ServicePeer::Mode::Silent, "Nieprawidłowa odpowiedź serwera. Odpowiedź: "},
        {ServicePeer::Mode::Unended, "Nieprawidłowa odpowiedź serwera. Odpowiedź: +OK#41"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        ASSERT_TRUE(connect()) << error();
        front.Printer()->SetClock(fastClock());
        peer.setRule(QStringLiteral("#GETLASTDOCID"), rule("+OK#41", c.mode));
        int32_t number = -1;
        EXPECT_FALSE(front.LastDocNumber(number, false));
        EXPECT_EQ(front.LastErrorStr(), QString::fromUtf8(c.error));
        EXPECT_EQ(number, -1);
        EXPECT_FALSE(front.Connected());
        peer.clearJournal();
        EXPECT_FALSE(front.OpenDrawer());
        EXPECT_TRUE(peer.lines().isEmpty());
        peer.setRule(QStringLiteral("#GETLASTDOCID"), rule("+OK#41"));
    }
}

TEST_F(NetworkPrinter, AnAnswerLongerThanTheLimitIsRefusedAndDropsTheConnection)
{
    const QByteArray longAnswer = "+OK#" + QByteArray(TZulFiscalPrinterZulPrinter::MaxAnswerBytes, '7');
    peer.setRule(QStringLiteral("#GETLASTDOCID"), rule(longAnswer.constData()));
    int32_t number = -1;
    EXPECT_FALSE(front.LastDocNumber(number, false));
    EXPECT_TRUE(front.LastErrorStr().startsWith(QStringLiteral("Nieprawidłowa odpowiedź serwera. Odpowiedź: +OK#777")));
    EXPECT_LE(front.LastErrorStr().size(), TZulFiscalPrinterZulPrinter::MaxAnswerBytes + 64);
    EXPECT_EQ(number, -1);
    EXPECT_FALSE(front.Connected());
}

TEST_F(NetworkPrinter, AnExtraAnswerLineIsNotTakenForTheNextCommandsAnswer)
{
    peer.setRule(QStringLiteral("#GETLASTDOCID"), rule("+OK#41", ServicePeer::Mode::Twice));
    peer.setRule(QStringLiteral("#GETLASTDOC"), rule("+OK#77/2026-12-13"));
    int32_t number = 0;
    ASSERT_TRUE(front.LastDocNumber(number, false)) << error();
    EXPECT_EQ(number, 41);
    QString idn;
    ASSERT_TRUE(front.LastDocIdn(idn)) << error();
    EXPECT_EQ(idn, QStringLiteral("77/2026-12-13"));
}

// While one command waits for its answer, a second one on the same driver (a keep-alive the
// wait pumped, say) fails at once and is not sent.
TEST_F(NetworkPrinter, ASecondCommandDuringTheWaitFailsWithoutBeingSent)
{
    front.Printer()->SetClock(fastClock());
    peer.setRule(QStringLiteral("#DRAWER"), rule("+OK", ServicePeer::Mode::Silent));
    QStringList inner;
    front.setProcEvent([this, &inner] {
        const TResultCMD answer = driver().SendCommand(QStringLiteral("#BEEP"));
        inner.append(answer.ErrorStr());
    });
    EXPECT_FALSE(front.OpenDrawer());
    front.setProcEvent(nullptr);
    ASSERT_FALSE(inner.isEmpty());
    EXPECT_EQ(inner.first(), QStringLiteral("Poprzednie polecenie czeka jeszcze na odpowiedź serwera!"));
    EXPECT_EQ(peer.lines(), QStringList(QStringLiteral("#DRAWER")));
}

TEST_F(NetworkPrinter, PingIgnoresAnErrorAnswerAndSendCmdHandsBackTheRawLine)
{
    peer.setRule(QStringLiteral("#SUPPORT"), rule("+ERR#1#nie"));
    front.Printer()->Ping();
    QString raw;
    ASSERT_TRUE(front.Printer()->sendCMD(QByteArray("#SUPPORT#PING"), false, raw));
    EXPECT_EQ(raw, QStringLiteral("\x01+ERR#1#nie"));
    EXPECT_FALSE(front.Printer()->sendCMD(QByteArray(), false, raw));
    EXPECT_EQ(peer.lines(), (QStringList{"#SUPPORT#PING", "#SUPPORT#PING"}));
}

TEST_F(NetworkPrinter, OperationsTheServerCannotDoFailWithoutSending)
{
    QStringList rates;
    EXPECT_FALSE(front.GetVAT(rates));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Funkcja nie jest obsługiwana!"));
    EXPECT_FALSE(front.SetDateTime(0));
    EXPECT_TRUE(peer.lines().isEmpty());
}

TEST_F(NetworkPrinter, AmountsNoReceiptCanCarryAreRefusedBeforeSending)
{
    for (const OutOfRangeAmount &c : kOutOfRangeAmounts) {
        SCOPED_TRACE(c.what);
        peer.clearJournal();
        EXPECT_FALSE(offer(front, c));
        EXPECT_EQ(front.LastErrorStr(), QString::fromUtf8(c.error));
        if (!c.refusedAtTheEnd())
            EXPECT_TRUE(peer.lines().isEmpty());
        else
            EXPECT_EQ(peer.lines().size(), 1);
    }
}

} // namespace
