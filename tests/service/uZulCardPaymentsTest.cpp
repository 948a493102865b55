// Card payments in the running service, on the eService test terminal over loopback and the
// simulated fiscal printer: documents paid through the dialog before their receipt, never
// charged twice, and the commands that move money or steer the dialog.
#include "service/uZulPrinter.h"

#include "tests/peers/EServicePeer.h"
#include "database/ZulDatabases.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "tests/service/ZulServiceTestTree.h"
#include "service/uZulCardPayments.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/queue/uZulTransactionLog.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Row = QMap<QString, QString>;
using Flow = EServicePeer::Flow;

class CardPayments : public zultest::ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_TRUE(fPeer.startTcp());
    }

    // The service on the simulated printer and the test terminal; the dialog's timers tick at
    // once on the event loop and its wait counts on a clock that never sleeps.
    TQamFiscalPrinter &startService()
    {
        fService = &startOn("[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n"
                            "[PaymentTerminal1]\r\nName=t1\r\nProtocol=eService\r\nIP=127.0.0.1\r\nIPPort=" +
                            QByteArray::number(fPeer.port()) + "\r\nPrintTransaction=0\r\n");
        fService->CardPayments().setTimers([](int32_t, std::function<void()> lTick) {
            return ZulEventLoopTimers()(0, std::move(lTick));
        });
        auto now = std::make_shared<int64_t>(0);
        fService->CardPayments().setWaitClock({[now] { return *now; }, [now](int32_t ms) { *now += ms; }});
        EXPECT_TRUE(fService->InitTerminals());
        return *fService;
    }

    int32_t queue(const QByteArray &lReceipt)
    {
        const QString name = QStringLiteral("in/card%1.xml").arg(++fJobs);
        fTree.write(name, "<root><receipts>" + lReceipt + "</receipts></root>");
        QString error;
        const QString file = fTree.path(name);
        const int32_t job = fService->ParseFile(file, file, false, ZulJobSource::Folder, error, 0, QString());
        EXPECT_GT(job, 0) << qPrintable(error);
        EXPECT_TRUE(fService->RunFiscalPool(job));
        return fService->Database()->GetValueI(QStringLiteral("SELECT max(id) FROM zul_receipts"), 0);
    }

    Row row(const char *lTable, int32_t lID)
    {
        Row lower;
        const Row found = fService->Database()
                              ->GetValuesDict(QStringLiteral("SELECT * FROM %1 WHERE id=%2").arg(QLatin1String(lTable)).arg(lID))
                              .value_or(Row());
        for (auto it = found.begin(); it != found.end(); ++it)
            lower[it.key().toLower()] = it.value();
        return lower;
    }

    QStringList run(const QString &lLine)
    {
        QStringList answers;
        static_cast<void>(fService->RunCmd(fScript, answers, lLine));
        return answers;
    }

    EServicePeer fPeer;
    TQamFiscalPrinter *fService = nullptr;
    TZulCommandSession fScript{4, nullptr};
    int fJobs = 0;
};

const QByteArray kCardReceipt =
    "<receipt card=\"5.00\" terminal=\"true\" printconfirm=\"false\"><item name=\"Chleb\" price=\"2.50\" "
    "quantity=\"2\" vat=\"A\"/></receipt>";

TEST_F(CardPayments, ADocumentIsPaidByCardBeforeItsReceiptAndLinkedToItsOwnTransaction)
{
    startService();
    // An earlier transaction in the log must not be taken for this document's.
    ASSERT_GT(fService->CardPayments().SaveTransactionLog(1, 0, QStringList{QStringLiteral("OLD")}, 0), 0);
    const int32_t id = queue(kCardReceipt);
    ASSERT_TRUE(fService->RunPool(0, false));
    const Row document = row("zul_receipts", id);
    EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(document["perrorstr"]);
    const int32_t transaction = document["idtrans"].toInt();
    const Row paid = row("zul_trans", transaction);
    EXPECT_EQ(paid["iddoc"], QString::number(id));
    EXPECT_EQ(paid["trstate"], QString::number(ZulCardState::Ended));
    EXPECT_EQ(paid["termstatus"], QStringLiteral("0"));
    EXPECT_EQ(paid["trsale"], QStringLiteral("5.00"));
    EXPECT_EQ(fPeer.chargeRequests(), 1);

    // Printed again by its id, the document is not charged again.
    ASSERT_TRUE(fService->RunPool(id, false));
    EXPECT_EQ(row("zul_receipts", id)["pstatus"], QString::number(ZulDocumentStatus::Done));
    EXPECT_EQ(row("zul_receipts", id)["idtrans"], QString::number(transaction));
    EXPECT_EQ(fPeer.chargeRequests(), 1);
}

// The payment rules come before the card decision: -1 charges the whole total, once.
TEST_F(CardPayments, ACardPaymentOfTheWholeTotalIsChargedOnTheTerminalBeforeTheReceipt)
{
    startService();
    const int32_t id = queue("<receipt card=\"-1\" cash=\"2.00\" terminal=\"true\" printconfirm=\"false\"><item "
                             "name=\"Chleb\" price=\"1.50\" quantity=\"2\" vat=\"A\"/></receipt>");
    ASSERT_TRUE(fService->RunPool(0, false));
    const Row document = row("zul_receipts", id);
    EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(document["perrorstr"]);
    ASSERT_EQ(fPeer.chargeRequests(), 1);
    QStringList charges;
    for (const EServicePeer::Frame &frame : fPeer.journal())
        if (frame.fields.value(0) == u"21")
            charges << frame.fields.join(u'|');
    EXPECT_EQ(charges, QStringList{"21|1|1|300"});
    const Row paid = row("zul_trans", document["idtrans"].toInt());
    EXPECT_EQ(paid["tamount"], QStringLiteral("3.00"));
    EXPECT_EQ(paid["trsale"], QStringLiteral("3.00"));
}

// A terminal that accepts another amount than asked: no receipt says the card paid what it
// was asked for; the document waits for a person with its transaction, the main log and the
// dialog's status name both amounts, and printing it again asks nothing of the terminal.
TEST_F(CardPayments, AnAmountTheTerminalAcceptedInPlaceOfTheOneAskedHoldsTheDocumentForAPerson)
{
    startService();
    fPeer.setApprovedAmount(QStringLiteral("1000"));
    const int32_t id = queue("<receipt card=\"12.34\" terminal=\"true\" printconfirm=\"false\"><item "
                             "name=\"Chleb\" price=\"12.34\" vat=\"A\"/></receipt>");
    ASSERT_TRUE(fService->RunPool(0, false));
    const QString text = QString::fromUtf8("Terminal zaakceptował kwotę 10.00 zamiast 12.34 (transakcja %1) - "
                                           "sprawdź terminal!");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Row document = row("zul_receipts", id);
        const int32_t transaction = document["idtrans"].toInt();
        ASSERT_GT(transaction, 0);
        EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Failed));
        EXPECT_EQ(document["perrorcode"], QString::number(ZulDocumentError::CardAmountDiffers));
        EXPECT_EQ(document["perrorstr"], text.arg(transaction));
        EXPECT_EQ(document["prnodoc"], QString()) << "no receipt was printed";
        EXPECT_EQ(row("zul_trans", transaction)["trsale"], QStringLiteral("10.00"));
        EXPECT_EQ(row("zul_trans", transaction)["tamount"], QStringLiteral("12.34"));
        EXPECT_TRUE(fTree.read(fTree.logFile("logsA-")).contains(text.arg(transaction)));
        EXPECT_EQ(fPeer.chargeRequests(), 1);
        // Asked for by its id, it is held again.
        ASSERT_TRUE(fService->RunPool(id, false));
    }
    EXPECT_EQ(run(QStringLiteral("TERMINAL_FORM_STATUS")),
              QStringList{QString::fromUtf8("+OK#0#Zaakceptowana kwota 10.00 różni się od żądanej 12.34!")});
}

// A terminal busy with a sale this service did not begin (another till's): the document's
// dialog asks nothing, the document waits, nothing is left unknown, and it is charged once the
// terminal is ready.
TEST_F(CardPayments, ADocumentWaitsForATerminalBusyElsewhereAndIsChargedOnceItIsReady)
{
    startService();
    fPeer.setIdleStatus(1);
    const int32_t id = queue(kCardReceipt);
    ASSERT_TRUE(fService->RunPool(0, false));
    Row document = row("zul_receipts", id);
    EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Retry));
    EXPECT_EQ(document["perrorcode"], QString::number(ZulDocumentError::CardPaymentBusy));
    EXPECT_EQ(fService->Database()->GetValueI(QStringLiteral("SELECT count(*) FROM zul_trans"), -1), 0);
    EXPECT_EQ(fPeer.chargeRequests(), 0);

    fPeer.setIdleStatus(0);
    ASSERT_TRUE(fService->RunPool(0, false));
    document = row("zul_receipts", id);
    EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(document["perrorstr"]);
    EXPECT_EQ(fPeer.chargeRequests(), 1);
}

TEST_F(CardPayments, ARefusedPaymentFailsTheDocumentWithoutAReceipt)
{
    startService();
    fPeer.setFlow(Flow::Refused);
    const int32_t id = queue(kCardReceipt);
    ASSERT_TRUE(fService->RunPool(0, false));
    const Row document = row("zul_receipts", id);
    EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Failed));
    EXPECT_EQ(document["perrorcode"], QStringLiteral("-461"));
    EXPECT_EQ(document["perrorstr"], QStringLiteral("Terminal: Odrzucona!"));
    EXPECT_EQ(row("zul_trans", document["idtrans"].toInt())["termstatus"], QStringLiteral("1"));
    EXPECT_EQ(document["prnodoc"], QString()) << "no receipt was printed";
}

TEST_F(CardPayments, ADocumentWhoseSaleHasNoKnownOutcomeWaitsForAPersonAndIsNotChargedAgain)
{
    TQamFiscalPrinter &service = startService();
    const int32_t id = queue(kCardReceipt);
    const int32_t unknown = service.TransactionLog()->Begin(0, 5, id);
    service.TransactionLog()->Settle(unknown, ZulCardState::Unknown);
    ASSERT_TRUE(service.RunPool(0, false));
    const Row document = row("zul_receipts", id);
    EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Failed));
    EXPECT_EQ(document["perrorcode"], QString::number(ZulDocumentError::CardPaymentUnsettled));
    EXPECT_TRUE(document["perrorstr"].contains(QString::number(unknown))) << qPrintable(document["perrorstr"]);
    EXPECT_EQ(document["idtrans"], QString::number(unknown));
    EXPECT_EQ(fPeer.chargeRequests(), 0);
}

TEST_F(CardPayments, TheMoneyCommandsRefuseBadAmountsAndASecondPaymentAndLogTheirTransaction)
{
    startService();
    const struct
    {
        const char *line;
        QStringList answers;
    } refused[] = {
        {"TERMINAL_FORM_STATUS", {"+OK#-6"}},
        {"TERMINAL_FNCBEGIN#0", {"+ERR#Nie podano prawidłowych parametrów!"}},
        {"TERMINAL_FNCBEGIN#-5", {"+ERR#Nie podano prawidłowych parametrów!"}},
        {"TERMINAL_FNCBEGIN#", {"+ERR#Nie podano prawidłowych parametrów!"}},
        {"TERMINAL_FNCREFUNDBEGIN#abc",
         {"+ERR#Nieprawidłowa liczba \"abc\" w argumencie polecenia TERMINAL_FNCREFUNDBEGIN"}},
        // Never the digits a text starts with, nor an exponent.
        {"TERMINAL_FNCBEGIN#4.5x", {"+ERR#Nieprawidłowa liczba \"4.5x\" w argumencie polecenia TERMINAL_FNCBEGIN"}},
        {"TERMINAL_FNCBEGIN#1e3", {"+ERR#Nieprawidłowa liczba \"1e3\" w argumencie polecenia TERMINAL_FNCBEGIN"}},
        {"TERMINAL_FNCREVERSEDBEGIN#5 EUR",
         {"+ERR#Nieprawidłowa liczba \"5 EUR\" w argumencie polecenia TERMINAL_FNCREVERSEDBEGIN"}},
        {"TERMINAL_FORM#4.5x#1", {"+ERR#Nieprawidłowa liczba \"4.5x\" w argumencie 1 polecenia TERMINAL_FORM"}},
        {"TERMINAL_BUTTON#PRINT", {"+ERR#Nie podano prawidłowych parametrów!"}},
    };
    for (const auto &c : refused)
        EXPECT_EQ(run(QString::fromUtf8(c.line)), c.answers) << c.line;
    EXPECT_EQ(fPeer.chargeRequests(), 0);

    EXPECT_EQ(run(QStringLiteral("TERMINAL_FNCBEGIN#10")), QStringList{"+OK"});
    const int32_t id = fService->Database()->GetValueI(QStringLiteral("SELECT max(id) FROM zul_trans"), 0);
    EXPECT_EQ(row("zul_trans", id)["trstate"], QString::number(ZulCardState::Requested));
    EXPECT_EQ(row("zul_trans", id)["tamount"], QStringLiteral("10.00"));
    EXPECT_EQ(run(QStringLiteral("TERMINAL_FNCBEGIN#10")), QStringList{QString::fromUtf8("+ERR#Trwa przetwarzanie płatności!")});
    EXPECT_EQ(run(QStringLiteral("TERMINAL_FORM#3")), QStringList{QString::fromUtf8("+ERR#Trwa przetwarzanie płatności!")})
        << "a dialog is not opened under a payment of the terminal";
    EXPECT_EQ(fPeer.chargeRequests(), 1);

    // The flow to its end: card, PIN, server, end.
    int32_t status = -1;
    for (int step = 0; step < 4; ++step) {
        QString desc;
        QString seq;
        ASSERT_TRUE(fService->Terminal()->fncStatus(status, desc, seq, nullptr));
    }
    ASSERT_EQ(status, 6);
    const QStringList end = run(QStringLiteral("TERMINAL_FNCEND"));
    ASSERT_EQ(end.size(), 1);
    EXPECT_TRUE(end[0].startsWith(QString::fromUtf8("+OK#0#Zaakceptowano#000123|AUTH77|"))) << qPrintable(end[0]);
    EXPECT_EQ(row("zul_trans", id)["trstate"], QString::number(ZulCardState::Ended));
    EXPECT_EQ(row("zul_trans", id)["trnumber"], QStringLiteral("000123"));
    QString desc;
    QString seq;
    ASSERT_TRUE(fService->Terminal()->fncStatus(status, desc, seq, nullptr));
    EXPECT_FALSE(fService->Terminal()->PaymentRunning()) << "the terminal is ready again";
}

TEST_F(CardPayments, TheDialogOpenedByCommandIsSteeredAndReportedByCommands)
{
    startService();
    EXPECT_EQ(run(QStringLiteral("TERMINAL_FORM#0")), QStringList{"+OK"});
    EXPECT_EQ(run(QStringLiteral("TERMINAL_FORM#0")), QStringList{QString::fromUtf8("+ERR#Okno terminala jest już otwarte!")});
    EXPECT_EQ(run(QStringLiteral("TERMINAL_FORM_STATUS")),
              QStringList{QString::fromUtf8("+ERR#-1#Okno terminala jest otwarte!")});
    // Without a prompt the dialog's OK is off: the answer says nothing was pressed.
    EXPECT_EQ(run(QStringLiteral("TERMINAL_BUTTON#ok")), QStringList{QString::fromUtf8("+ERR#Przycisk jest teraz niedostępny!")});
    TfTerminalForm *form = fService->CardPayments().TerminalForm();
    ASSERT_NE(form, nullptr);
    form->ePrice->setText(QStringLiteral("7.00"));
    form->AcceptAction();
    EXPECT_EQ(run(QStringLiteral("TERMINAL_FORM_STATUS")),
              QStringList{QString::fromUtf8("+ERR#-1#Okno terminala jest otwarte!")});
    form->AutoClose = true;
    // The wait pumps the dialog's ticks until it closes.
    EXPECT_EQ(run(QStringLiteral("TERMINAL_FORM_STATUS#tak")), QStringList{"+OK#0"});
    EXPECT_EQ(fService->CardPayments().TerminalForm(), nullptr);
    EXPECT_EQ(fPeer.chargeRequests(), 1);
}

TEST_F(CardPayments, AnEndReadEndsThePaymentAndTheNextRequestKeepsTheKindAskedBesideTheTerminalsType)
{
    startService();
    const auto walkToEnd = [this] {
        int32_t status = -1;
        for (int step = 0; step < 10 && status != 6; ++step) {
            QString desc;
            QString seq;
            if (!fService->Terminal()->fncStatus(status, desc, seq, nullptr))
                return false;
        }
        return status == 6;
    };
    const struct
    {
        Flow flow;
        const char *end;
    } cases[] = {
        {Flow::Accepted, "+OK#0#Zaakceptowano#000123|"},
        {Flow::Refused, "+OK#1#Odrzucona#000123|"},
    };
    int charges = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end);
        fPeer.setFlow(c.flow);
        ASSERT_EQ(run(QStringLiteral("TERMINAL_FNCBEGIN#10")), QStringList{"+OK"});
        ASSERT_TRUE(walkToEnd());
        const QStringList end = run(QStringLiteral("TERMINAL_FNCEND"));
        ASSERT_EQ(end.size(), 1);
        EXPECT_TRUE(end[0].startsWith(QString::fromUtf8(c.end))) << qPrintable(end[0]);
        EXPECT_EQ(fPeer.chargeRequests(), ++charges);

        // No status request in between: the end read is enough.
        fPeer.setFlow(Flow::Accepted);
        EXPECT_EQ(run(QStringLiteral("TERMINAL_FNCREFUNDBEGIN#3")), QStringList{"+OK"});
        EXPECT_EQ(fPeer.chargeRequests(), ++charges) << "the refund went to the terminal";
        const int32_t id = fService->Database()->GetValueI(QStringLiteral("SELECT max(id) FROM zul_trans"), 0);
        ASSERT_TRUE(walkToEnd());
        ASSERT_EQ(run(QStringLiteral("TERMINAL_FNCEND")).size(), 1);
        const Row refund = row("zul_trans", id);
        EXPECT_EQ(refund["trstate"], QString::number(ZulCardState::Ended));
        EXPECT_EQ(refund["trrequest"], QStringLiteral("3")) << "the kind asked for";
        EXPECT_EQ(refund["trtype"], QStringLiteral("6")) << "the terminal's type";
    }
}

} // namespace
