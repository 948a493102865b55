// Card payments through the running program: a receipt job paid on the eService test
// terminal and printed on the Posnet test printer; and the program killed before the sale
// request, after the terminal took it and after its end before the receipt closed, started
// again, with no document charged twice and every charge either stored or left for a person;
// and a terminal that hangs up, stays silent or leaves the dialog waiting for a person, with the
// command server answering meanwhile and the program ending when asked.
#include "tests/peers/EServicePeer.h"
#include "tests/ZulTestPorts.h"
#include "tests/service/ZulRunningService.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/queue/uZulTransactionLog.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using zultest::Row;
using zultest::RunningService;
using zultest::answering;
using zultest::kLongWaitMs;
using zultest::posnetOn;
using zultest::printedReceipts;
using zultest::receipt;
using zultest::receiptFrames;
using Fault = EServicePeer::Fault;
using Flow = EServicePeer::Flow;

QByteArray terminalOn(const EServicePeer &lPeer)
{
    return "[PaymentTerminal1]\r\nName=t1\r\nProtocol=eService\r\nIP=127.0.0.1\r\nIPPort=" +
           QByteArray::number(lPeer.port()) + "\r\nPrintTransaction=0\r\n";
}

QByteArray cardReceipt(const QString &lId, const QString &lItem)
{
    return receipt(lId, lItem, "card=\"5.00\" terminal=\"true\" printconfirm=\"false\"");
}

int requestsOf(const EServicePeer &lPeer, const char *lCode)
{
    int count = 0;
    for (const EServicePeer::Frame &frame : lPeer.journal())
        count += frame.fields.value(0) == QLatin1String(lCode);
    return count;
}

// The answer to lLine over a connection of its own that sent the password first, without the
// leading byte of the answers; what came when none came in time.
QByteArray command(quint16 lPort, const QByteArray &lLine)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, lPort);
    if (!socket.waitForConnected(zultest::kWaitMs))
        return {};
    socket.write("PASSWORD#tajne\r\n" + lLine + "\r\n");
    QByteArray answers;
    while (answers.count("\r\n") < 2 && socket.waitForReadyRead(zultest::kWaitMs))
        answers += socket.readAll();
    const QByteArray answer = answers.mid(answers.indexOf("\r\n") + 2);
    return answer.startsWith('\x01') ? answer.mid(1) : answer;
}

// The card payments the printer received: its "trpayment" frames of type 2, fields joined by "|".
QStringList cardPaymentFrames(const PosnetPeer &lPrinter)
{
    QStringList frames;
    for (const QString &frame : lPrinter.journal())
        if (frame.startsWith(QLatin1String("trpayment\tty2\t")))
            frames << frame.section(QLatin1Char('\t'), 0, 2).replace(QLatin1Char('\t'), QLatin1Char('|'));
    return frames;
}

class CardProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTerminal.startTcp());
        ASSERT_TRUE(fPrinter.startTcp());
        fService = std::make_unique<RunningService>(posnetOn(fPrinter) + terminalOn(fTerminal) +
                                                    "[Settings]\r\nTCPServer=1\r\nTCPServerPass=tajne\r\nTCPServerPort=" +
                                                    QByteArray::number(fPort) + "\r\n");
    }

    // The zul_trans rows of document lRemoteId whose outcome is for a person to find out.
    int unknownCharges(const QString &lRemoteId)
    {
        int count = 0;
        for (const Row &row : transactionsOf(lRemoteId))
            count += row["trstate"] == QString::number(ZulCardState::Unknown);
        return count;
    }

    std::vector<Row> transactionsOf(const QString &lRemoteId)
    {
        return fService->rows(QStringLiteral("SELECT t.* FROM zul_trans t, zul_receipts r WHERE t.iddoc=r.id AND "
                                             "r.premoteid='%1'")
                                  .arg(lRemoteId));
    }

    EServicePeer fTerminal;
    PosnetPeer fPrinter;
    const quint16 fPort = zultest::ReservedPort();
    std::unique_ptr<RunningService> fService;
};

TEST_F(CardProgram, AReceiptPaidByCardPrintsEndToEnd)
{
    fService->drop(QStringLiteral("c1.xml"), cardReceipt(QStringLiteral("C1"), QStringLiteral("Chleb")));
    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] { return fService->settled(QStringLiteral("C1")); }))
        << qPrintable(fService->mainLog());
    fService->stop();
    const Row document = fService->document(QStringLiteral("C1"));
    EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(document["perrorstr"]);
    const std::vector<Row> paid = transactionsOf(QStringLiteral("C1"));
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0]["id"], document["idtrans"]);
    EXPECT_EQ(paid[0]["trstate"], QString::number(ZulCardState::Ended));
    EXPECT_EQ(paid[0]["termstatus"], QStringLiteral("0"));
    EXPECT_EQ(paid[0]["trsale"], QStringLiteral("5.00"));
    EXPECT_EQ(fTerminal.chargeRequests(), 1);
    EXPECT_EQ(printedReceipts(fPrinter)[QStringLiteral("Chleb")], 1);
}

TEST_F(CardProgram, KilledAtEachStepOfAPaymentNoDocumentIsChargedTwiceAndNoChargeIsLost)
{
    // 1. Before the sale request: the terminal holds its answer to the ready check.
    fService->drop(QStringLiteral("k1.xml"), cardReceipt(QStringLiteral("K1"), QStringLiteral("Towar1")));
    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] { return requestsOf(fTerminal, "26") > 0; })) << qPrintable(fService->mainLog());
    fTerminal.setFaultOn(QStringLiteral("20"), Fault::Late, 0, 4000);
    ASSERT_TRUE(fService->waitUntil([&] {
        return fService->document(QStringLiteral("K1"))["pstatus"] == QString::number(ZulDocumentStatus::Taken);
    }));
    const int statusBefore = requestsOf(fTerminal, "20");
    ASSERT_TRUE(fService->waitUntil([&] { return requestsOf(fTerminal, "20") > statusBefore; }));
    fService->kill();
    fTerminal.setFault(Fault::None);
    EXPECT_EQ(fTerminal.chargeRequests(), 0);

    // 2. After the end record, before the receipt closed: the printer holds the receipt's start.
    fService->drop(QStringLiteral("k2.xml"), cardReceipt(QStringLiteral("K2"), QStringLiteral("Towar2")));
    fPrinter.setRule(QStringLiteral("trinit"), answering(PosnetPeer::Answer::Silent));
    const int endsBefore = requestsOf(fTerminal, "22");
    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] {
        return requestsOf(fTerminal, "22") > endsBefore && fPrinter.journal().join(QLatin1Char('\n')).contains("trinit");
    })) << qPrintable(fService->mainLog());
    fService->kill();
    fPrinter.setRule(QStringLiteral("trinit"), answering(PosnetPeer::Answer::Normal));
    EXPECT_EQ(fTerminal.chargeRequests(), 1);

    // 3. After the terminal took the sale request, before its end.
    fService->drop(QStringLiteral("k3.xml"), cardReceipt(QStringLiteral("K3"), QStringLiteral("Towar3")));
    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] { return fTerminal.chargeRequests() == 2; })) << qPrintable(fService->mainLog());
    fService->kill();

    // 4. Starts again until the terminal has finished the sale the program was killed under;
    // a start that finds it finished stores it.
    const auto recovered = [&] {
        return fService->count(QStringLiteral("SELECT count(*) FROM zul_trans WHERE iddoc=0 AND trstate=0")) > 0;
    };
    for (int start = 0; start < 6 && !recovered(); ++start) {
        const int connects = requestsOf(fTerminal, "26");
        fService->start();
        ASSERT_TRUE(fService->waitUntil([&] { return requestsOf(fTerminal, "26") > connects; }));
        ASSERT_TRUE(fService->waitUntil([&] {
            return fService->count(QStringLiteral("SELECT count(*) FROM zul_receipts WHERE pstatus IN (0,1,5)")) == 0;
        })) << qPrintable(fService->mainLog());
        fService->stop();
    }

    EXPECT_EQ(fTerminal.chargeRequests(), 2) << "no document was charged again";
    EXPECT_TRUE(transactionsOf(QStringLiteral("K1")).empty());
    const std::vector<Row> k2 = transactionsOf(QStringLiteral("K2"));
    ASSERT_EQ(k2.size(), 1u);
    EXPECT_EQ(k2[0]["trstate"], QString::number(ZulCardState::Ended));
    EXPECT_EQ(k2[0]["termstatus"], QStringLiteral("0"));
    EXPECT_EQ(fService->document(QStringLiteral("K2"))["idtrans"], k2[0]["id"]);
    const std::vector<Row> k3 = transactionsOf(QStringLiteral("K3"));
    ASSERT_EQ(k3.size(), 1u);
    EXPECT_EQ(k3[0]["trstate"], QString::number(ZulCardState::Unknown)) << "marked for a person";
    EXPECT_TRUE(recovered()) << "the charge the terminal finished is stored when the program meets it";
    // None of the three documents printed with a card payment; each waits for a person.
    for (const char *id : {"K1", "K2", "K3"}) {
        const Row document = fService->document(QString::fromLatin1(id));
        EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Failed)) << id;
    }
    EXPECT_EQ(printedReceipts(fPrinter).size(), 0u);
}

// The terminal takes the sale, then hangs up at a status request: the document's payment ends
// at once, its charge left for a person, nothing printed, and the service goes on answering.
TEST_F(CardProgram, ATerminalThatHangsUpMidPaymentLeavesTheChargeForAPersonAndTheServiceAnswering)
{
    fService->drop(QStringLiteral("h1.xml"), cardReceipt(QStringLiteral("H1"), QStringLiteral("Towar")));
    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] { return fTerminal.chargeRequests() == 1; })) << qPrintable(fService->mainLog());
    fTerminal.setFaultOn(QStringLiteral("20"), Fault::HangUp, 0);
    ASSERT_TRUE(fService->waitUntil([&] { return fService->settled(QStringLiteral("H1")); }))
        << qPrintable(fService->mainLog());
    EXPECT_TRUE(zultest::AskTcp(fPort, "DATE\r\n").startsWith("+OK#"));
    fService->stop();

    EXPECT_EQ(fService->document(QStringLiteral("H1"))["pstatus"], QString::number(ZulDocumentStatus::Failed));
    EXPECT_EQ(unknownCharges(QStringLiteral("H1")), 1);
    EXPECT_EQ(fTerminal.chargeRequests(), 1);
    EXPECT_EQ(printedReceipts(fPrinter).size(), 0u);
}

// While the terminal asks whether to print a copy and the dialog waits for a person (for up to
// ten minutes), the command server answers, and SIGTERM ends the program at once with the
// charge left for a person.
TEST_F(CardProgram, ADialogWaitingForAPersonLeavesTheServiceAnsweringAndEndsWithTheProgram)
{
    fTerminal.setFlow(Flow::CopyPrompt);
    fService->drop(QStringLiteral("p1.xml"), receipt(QStringLiteral("P1"), QStringLiteral("Towar"),
                                                     "card=\"5.00\" terminal=\"true\" printconfirm=\"auto\""));
    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] { return fTerminal.chargeRequests() == 1; })) << qPrintable(fService->mainLog());
    // Card, server, then the copy question on every status request that follows.
    const int atCharge = requestsOf(fTerminal, "20");
    ASSERT_TRUE(fService->waitUntil([&] { return requestsOf(fTerminal, "20") >= atCharge + 4; }));

    EXPECT_TRUE(zultest::AskTcp(fPort, "DATE\r\n").startsWith("+OK#"));
    QElapsedTimer ending;
    ending.start();
    fService->stop();
    EXPECT_LT(ending.elapsed(), 10000) << "the dialog would have waited ten minutes";

    EXPECT_EQ(unknownCharges(QStringLiteral("P1")), 1);
    EXPECT_NE(fService->document(QStringLiteral("P1"))["pstatus"], QString::number(ZulDocumentStatus::Done));
    EXPECT_EQ(printedReceipts(fPrinter).size(), 0u);
}

// An accepted sale (its end stored, its slip printed) whose dialog waits for a person at the
// copy question when the program is asked to end: the document keeps its transaction, waits,
// and prints with that card payment at the next start; the terminal is not asked again.
TEST_F(CardProgram, AnAcceptedSaleStoppedAtItsCopyQuestionPrintsWithItsPaymentAfterTheRestart)
{
    fService = std::make_unique<RunningService>(
        posnetOn(fPrinter) + terminalOn(fTerminal).replace("PrintTransaction=0", "PrintTransaction=1") +
        "[Settings]\r\nTCPServer=1\r\nTCPServerPass=tajne\r\nTCPServerPort=" + QByteArray::number(fPort) + "\r\n");
    fService->drop(QStringLiteral("q1.xml"),
                   receipt(QStringLiteral("Q1"), QStringLiteral("Towar"), "card=\"5.00\" terminal=\"true\""));
    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] {
        return command(fPort, "TERMINAL_STATUS").contains("potwierdzenie?");
    })) << qPrintable(fService->mainLog());
    const std::vector<Row> paid = transactionsOf(QStringLiteral("Q1"));
    ASSERT_EQ(paid.size(), 1u);
    ASSERT_EQ(paid[0]["trstate"], QString::number(ZulCardState::Ended));
    fService->stop();

    Row document = fService->document(QStringLiteral("Q1"));
    EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Retry)) << qPrintable(document["perrorstr"]);
    EXPECT_EQ(document["perrorcode"], QString::number(ZulDocumentError::CardPaidNotPrinted));
    EXPECT_EQ(document["idtrans"], paid[0]["id"]);
    EXPECT_TRUE(printedReceipts(fPrinter).empty());

    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] { return fService->settled(QStringLiteral("Q1")); }))
        << qPrintable(fService->mainLog());
    fService->stop();
    document = fService->document(QStringLiteral("Q1"));
    EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(document["perrorstr"]);
    EXPECT_EQ(document["idtrans"], paid[0]["id"]);
    EXPECT_EQ(transactionsOf(QStringLiteral("Q1")).size(), 1u);
    EXPECT_EQ(fTerminal.chargeRequests(), 1);
    EXPECT_EQ(printedReceipts(fPrinter)[QStringLiteral("Towar")], 1);
    EXPECT_EQ(cardPaymentFrames(fPrinter), QStringList{"trpayment|ty2|wa500"});
}

// A printer that refuses the start of a receipt whose sale was accepted: the document waits
// with its transaction and prints with it once the printer takes the start, charged once.
TEST_F(CardProgram, AnAcceptedSaleWhoseReceiptThePrinterWouldNotStartPrintsWithItOnceItDoes)
{
    fPrinter.setRule(QStringLiteral("trinit"), answering(PosnetPeer::Answer::Error, 1));
    fService->drop(QStringLiteral("r1.xml"), cardReceipt(QStringLiteral("R1"), QStringLiteral("Towar")));
    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] {
        return fService->document(QStringLiteral("R1"))["perrorcode"] ==
               QString::number(ZulDocumentError::CardPaidNotPrinted);
    })) << qPrintable(fService->mainLog());
    const Row waiting = fService->document(QStringLiteral("R1"));
    EXPECT_EQ(waiting["pstatus"], QString::number(ZulDocumentStatus::Retry));
    const std::vector<Row> paid = transactionsOf(QStringLiteral("R1"));
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(waiting["idtrans"], paid[0]["id"]);

    fPrinter.setRule(QStringLiteral("trinit"), answering(PosnetPeer::Answer::Normal));
    ASSERT_TRUE(fService->waitUntil([&] { return fService->settled(QStringLiteral("R1")); }))
        << qPrintable(fService->mainLog());
    fService->stop();
    const Row document = fService->document(QStringLiteral("R1"));
    EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(document["perrorstr"]);
    EXPECT_EQ(document["idtrans"], paid[0]["id"]);
    EXPECT_EQ(fTerminal.chargeRequests(), 1);
    EXPECT_EQ(printedReceipts(fPrinter)[QStringLiteral("Towar")], 1);
    EXPECT_EQ(cardPaymentFrames(fPrinter), QStringList{"trpayment|ty2|wa500"});
}

// A card job that comes while a sale begun by a command runs waits for it, then takes its own
// sale; no charge is left unknown.
TEST_F(CardProgram, ACardJobDuringACommandSaleWaitsForItAndIsChargedOnceAfterIt)
{
    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] { return command(fPort, "TERMINAL_CONNECTED").startsWith("+OK#1"); }));
    ASSERT_TRUE(command(fPort, "TERMINAL_FNCBEGIN#10").startsWith("+OK"));
    fService->drop(QStringLiteral("w1.xml"), cardReceipt(QStringLiteral("W1"), QStringLiteral("Towar")));
    ASSERT_TRUE(fService->waitUntil([&] {
        return fService->document(QStringLiteral("W1"))["perrorcode"] ==
               QString::number(ZulDocumentError::CardPaymentBusy);
    })) << qPrintable(fService->mainLog());
    EXPECT_EQ(fService->document(QStringLiteral("W1"))["pstatus"], QString::number(ZulDocumentStatus::Retry));
    EXPECT_EQ(fTerminal.chargeRequests(), 1);

    // The command's sale to its end, and the terminal ready again.
    ASSERT_TRUE(fService->waitUntil([&] { return command(fPort, "TERMINAL_FNCSTATUS").startsWith("+OK#6#"); }));
    EXPECT_TRUE(command(fPort, "TERMINAL_FNCEND").startsWith("+OK#0#"));
    ASSERT_TRUE(fService->waitUntil([&] { return fService->settled(QStringLiteral("W1")); }))
        << qPrintable(fService->mainLog());
    fService->stop();

    EXPECT_EQ(fService->document(QStringLiteral("W1"))["pstatus"], QString::number(ZulDocumentStatus::Done));
    EXPECT_EQ(fTerminal.chargeRequests(), 2);
    EXPECT_EQ(transactionsOf(QStringLiteral("W1")).size(), 1u);
    EXPECT_EQ(fService->count(QStringLiteral("SELECT count(*) FROM zul_trans WHERE trstate=%1").arg(ZulCardState::Unknown)),
              0);
    EXPECT_EQ(printedReceipts(fPrinter)[QStringLiteral("Towar")], 1);
}

// A terminal that stops answering holds no client of the command server while each status
// request waits its 5 s for the reply.
TEST_F(CardProgram, ASilentTerminalHoldsNoClientWhileItsReplyIsAwaited)
{
    fService->drop(QStringLiteral("s1.xml"), cardReceipt(QStringLiteral("S1"), QStringLiteral("Towar")));
    fService->start();
    ASSERT_TRUE(fService->waitUntil([&] { return fTerminal.chargeRequests() == 1; })) << qPrintable(fService->mainLog());
    const int before = requestsOf(fTerminal, "20");
    fTerminal.setFaultOn(QStringLiteral("20"), Fault::Silent, 0);
    ASSERT_TRUE(fService->waitUntil([&] { return requestsOf(fTerminal, "20") > before; }));
    const int awaited = requestsOf(fTerminal, "20");

    EXPECT_TRUE(zultest::AskTcp(fPort, "DATE\r\n").startsWith("+OK#"));
    EXPECT_EQ(requestsOf(fTerminal, "20"), awaited) << "answered while the reply to that request is still awaited";
    ASSERT_TRUE(fService->waitUntil([&] { return fService->settled(QStringLiteral("S1")); }))
        << qPrintable(fService->mainLog());
    fService->stop();
    EXPECT_EQ(unknownCharges(QStringLiteral("S1")), 1);
}

} // namespace
