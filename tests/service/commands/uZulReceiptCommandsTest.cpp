// The document commands of the command language in the running service: receipts built line by
// line on the simulated printer and on Posnet and Thermal test printers over TCP, each ended document
// recorded in zul_receipts with the outcome the printer gave, and the printer's transaction
// lock keeping every other session out of an open document.
#include "service/uZulPrinter.h"

#include "tests/peers/PosnetPeer.h"
#include "tests/peers/ThermalPeer.h"
#include "database/ZulDatabases.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "tests/service/ZulServiceTestTree.h"
#include "service/queue/uZulPrinterTables.h"

#include <QDate>

#include <QRegularExpression>

#include <vector>

#include <gtest/gtest.h>

namespace {

using Row = QMap<QString, QString>;

const QByteArray kSimulated = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n";
const QString kBusy = QStringLiteral("+ERR#Transaction in progress...");

struct Case
{
    const char *Line;
    QStringList Answers;
    bool Breaks = false;
};

class ReceiptCommands : public zultest::ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        fTree.writeConfig(kSimulated);
        fService = &start();
        ASSERT_NE(fService->Database(), nullptr);
        ASSERT_TRUE(fService->InitPrinters());
        fScript.setPrinter(fService->Printer());
    }

    QStringList run(const QString &lLine, TZulCommandSession &lSession)
    {
        QStringList answers;
        fLastBreak = fService->RunCmd(lSession, answers, lLine);
        return answers;
    }
    QStringList run(const QString &lLine) { return run(lLine, fScript); }
    template <size_t N>
    void expectAnswers(const Case (&lCases)[N], TZulCommandSession &lSession)
    {
        for (const Case &c : lCases) {
            EXPECT_EQ(run(QString::fromUtf8(c.Line), lSession), c.Answers) << c.Line;
            EXPECT_EQ(fLastBreak, c.Breaks) << c.Line;
        }
    }
    template <size_t N>
    void expectAnswers(const Case (&lCases)[N])
    {
        expectAnswers(lCases, fScript);
    }
    // Every zul_receipts row, column names in small letters, pdata as text.
    std::vector<Row> documents() { return documentRows(*fService); }
    // The lines the printer printed (the device log), from the first on.
    QString printed() const { return fTree.read(fTree.logFile("logsB-")); }
    TZulFiscalPrinter &printer() { return *fScript.Printer(); }

    TQamFiscalPrinter *fService = nullptr;
    TZulCommandSession fScript{4, nullptr};
    bool fLastBreak = false;
};

const QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

TEST_F(ReceiptCommands, AReceiptIsPrintedAndRecordedWithItsJournalAndThePrintersNumbers)
{
    const Case receipt[] = {
        {"RECEIPT#", {"+OK"}},
        {"ITEM#Chleb#2.50#3", {"+OK"}},
        {"ITEM#Masło#2,00", {"+OK"}},
        {"COMMIT#1#10", {"+OK"}},
        // The journal keeps every line from the start on, with a "#" after a bare name.
        {"RECEIPT", {"+OK"}},
        {"COMMIT", {"+OK"}},
    };
    expectAnswers(receipt);
    ASSERT_EQ(run("DATE#").size(), 1u);

    const std::vector<Row> rows = documents();
    ASSERT_EQ(rows.size(), 2u);
    const Row &first = rows[0];
    EXPECT_EQ(first["psource"], "4");
    EXPECT_EQ(first["ptype"], "1");
    EXPECT_EQ(first["pdata"], "RECEIPT#\r\nITEM#Chleb#2.50#3\r\nITEM#Masło#2,00\r\nCOMMIT#1#10\r\n");
    EXPECT_EQ(first["pstatus"], "2");
    EXPECT_EQ(first["perrorcode"], "0");
    EXPECT_EQ(first["prnodoc"], "1/" + today());
    EXPECT_EQ(first["pridn"], "1");
    EXPECT_EQ(first["pridng"], "1");
    EXPECT_EQ(first["psend"], "0");
    EXPECT_EQ(first["premoteid"], "");
    EXPECT_TRUE(first["pdate"].startsWith(today())) << qPrintable(first["pdate"]);
    EXPECT_TRUE(first["pprintdate"].startsWith(today())) << qPrintable(first["pprintdate"]);
    EXPECT_EQ(rows[1]["pdata"], "RECEIPT#\r\nCOMMIT#\r\n");
    EXPECT_EQ(rows[1]["prnodoc"], "2/" + today());
    EXPECT_TRUE(printed().contains("Chleb  2.50 3.00 7.50")) << qPrintable(printed());
    EXPECT_TRUE(printed().contains("Masło  2.00 1.00 2.00")) << qPrintable(printed());
    EXPECT_FALSE(printer().TransactionLocked());

    // A line between start and end is journaled whatever its command.
    const Case withDate[] = {{"RECEIPT#", {"+OK"}}};
    expectAnswers(withDate);
    ASSERT_EQ(run("DATE").size(), 1u);
    ASSERT_EQ(run("COMMIT#"), QStringList{"+OK"});
    EXPECT_EQ(documents().back()["pdata"], "RECEIPT#\r\nDATE#\r\nCOMMIT#\r\n");
}

TEST_F(ReceiptCommands, SaleLinesSendPriceQuantityAndTheDiscountedTotalAndAddItToTheRunningTotal)
{
    ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
    const struct
    {
        const char *Line;
        const char *Printed;
        double RunningTotal;
    } lines[] = {
        {"ITEM#Chleb#2.50#3", "Chleb  2.50 3.00 7.50", 7.50},
        // The fifth argument is not used.
        {"ITEM#Chleb#2.50#3#A#100", "Chleb  2.50 3.00 7.50", 15.00},
        {"ITEM#Chleb#10#1#A####0##10", "Chleb  10.00 1.00 9.00", 24.00},
        {"ITEM#Chleb#10#1#A#######2", "Chleb  10.00 1.00 8.00", 32.00},
        // A named total changes the line, not the running total.
        {"ITEM#Chleb#2.50#[vat=B#total=9.99]", "Chleb  2.50 1.00 9.99", 34.50},
        {"ITEM#Bułka#12,5#0,5", "Bułka  12.50 0.50 6.25", 40.75},
        {"ITEM#Woda", "Woda  1.00 1.00 1.00", 41.75},
        {"ITEM#Sok#[name=Kawa#price=3,10#quantity=2]", "Kawa  3.10 2.00 1.00", 42.75},
    };
    for (const auto &line : lines) {
        EXPECT_EQ(run(QString::fromUtf8(line.Line)), QStringList{"+OK"}) << line.Line;
        EXPECT_TRUE(printed().trimmed().endsWith(QString::fromUtf8(line.Printed)))
            << line.Line << "\n" << qPrintable(printed().right(200));
        EXPECT_DOUBLE_EQ(fScript.Document().Total(), line.RunningTotal) << line.Line;
    }
    // A new document starts its running total at 0.
    ASSERT_EQ(run("ROLLBACK"), QStringList{"+OK"});
    ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
    EXPECT_DOUBLE_EQ(fScript.Document().Total(), 0);
}

// An amount or a quantity that is no number as a whole, or one no receipt can carry, is
// refused with its reason before anything of its line reaches the printer, and the document
// is cancelled as after a line the printer refused: the script stops. An empty argument and
// a "," as the decimal point stay as they were.
TEST_F(ReceiptCommands, AnAmountThatIsNoNumberOrOutOfRangeIsRefusedAndCancelsTheDocument)
{
    const struct
    {
        const char *Line;
        const char *Answer;
    } cases[] = {
        {"ITEM#Chleb#abc#1#A", "Nieprawidłowa liczba \"abc\" w argumencie 2 polecenia ITEM"},
        {"ITEM#Chleb#4.50#abc#A", "Nieprawidłowa liczba \"abc\" w argumencie 3 polecenia ITEM"},
        {"ITEM#Chleb#4.5x", "Nieprawidłowa liczba \"4.5x\" w argumencie 2 polecenia ITEM"},
        {"ITEM#Chleb#1e3", "Nieprawidłowa liczba \"1e3\" w argumencie 2 polecenia ITEM"},
        {"ITEM#Chleb#4,50#2x", "Nieprawidłowa liczba \"2x\" w argumencie 3 polecenia ITEM"},
        {"ITEM#Chleb#10#1#A######1O", "Nieprawidłowa liczba \"1O\" w argumencie 10 polecenia ITEM"},
        {"ITEM#Chleb#10#1#A#######5 EUR", "Nieprawidłowa liczba \"5 EUR\" w argumencie 11 polecenia ITEM"},
        {"ITEM#Chleb#1.234,56", "Nieprawidłowa liczba \"1.234,56\" w argumencie 2 polecenia ITEM"},
        {"ITEM#Chleb#12 34", "Nieprawidłowa liczba \"12 34\" w argumencie 2 polecenia ITEM"},
        {"ITEM#Chleb#[price=abc]", "Nieprawidłowa liczba \"abc\" w wartości price polecenia ITEM"},
        {"ITEM#Chleb#2#[quantity=2x]", "Nieprawidłowa liczba \"2x\" w wartości quantity polecenia ITEM"},
        {"ITEM#Chleb#2#[total=1,2,3]", "Nieprawidłowa liczba \"1,2,3\" w wartości total polecenia ITEM"},
        {"COMMIT#0#karta", "Nieprawidłowa liczba \"karta\" w argumencie 2 polecenia COMMIT"},
        {"COMMIT#0#0#5 zł zł", "Nieprawidłowa liczba \"5 zł zł\" w argumencie 3 polecenia COMMIT"},
        {"END#0#0#0#1##x", "Nieprawidłowa liczba \"x\" w argumencie 6 polecenia END"},
        {"COMMIT#0#0#0#1######1e2", "Nieprawidłowa liczba \"1e2\" w argumencie 10 polecenia COMMIT"},
        {"ITEM#Chleb#2000000000000", "Nieprawidłowa kwota: 2e+12"},
        {"ITEM#Chleb#1#100000000000000000000", "Nieprawidłowa ilość: 1e+20"},
        {"ITEM#Chleb#[total=5000000000000]", "Nieprawidłowa kwota: 5e+12"},
        {"ITEM#Chleb#1#1#A#######100000000000000000000", "Nieprawidłowa kwota: 1e+20"},
        {"COMMIT#2#10000000000000", "Nieprawidłowa kwota: 1e+13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
        ASSERT_EQ(run("ITEM#Woda#2"), QStringList{"+OK"});
        const qsizetype before = printed().size();
        EXPECT_EQ(run(QString::fromUtf8(c.Line)), QStringList{"+ERR#" + QString::fromUtf8(c.Answer)});
        EXPECT_TRUE(fLastBreak);
        EXPECT_FALSE(printed().mid(before).contains("Chleb")) << qPrintable(printed().mid(before));
        EXPECT_FALSE(printer().InTransaction());
        EXPECT_FALSE(printer().TransactionLocked());
        EXPECT_TRUE(fScript.Journal().Lines().isEmpty());
    }
    EXPECT_TRUE(documents().empty());

    const Case kept[] = {
        {"RECEIPT#", {"+OK"}},
        {"ITEM#Chleb# +4,50 #2#A", {"+OK"}},
        {"ITEM#Bułka#1#[quantity=0,5#price=.8]", {"+OK"}},
        // Digits in groups of three and a currency word read as the number they write.
        {"ITEM#Ser#1 234,50 zł#1#A", {"+OK"}},
        {"ITEM#Woda#2,50PLN#[quantity=1 000]", {"+OK"}},
        {"COMMIT##4 000 zł##1", {"+OK"}},
    };
    expectAnswers(kept);
    EXPECT_TRUE(printed().contains("Chleb  4.50 2.00 9.00")) << qPrintable(printed());
    // Named values replace the price and quantity after the line's total was taken.
    EXPECT_TRUE(printed().contains("Bułka  0.80 0.50 1.00")) << qPrintable(printed());
    EXPECT_TRUE(printed().contains("Ser  1234.50 1.00 1234.50")) << qPrintable(printed());
    EXPECT_TRUE(printed().contains("Woda  2.50 1000.00 2.50")) << qPrintable(printed());
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(documents()[0]["pstatus"], "2");
}


// After its document was cancelled, given up, ended or never started, the session's sale
// lines and ends are refused: nothing reaches the printer and nothing is stored.
TEST_F(ReceiptCommands, LinesAndEndsOfASessionWithNoOpenDocumentAreRefused)
{
    const struct
    {
        const char *Why;
        std::vector<Case> Before;
    } cases[] = {
        {"none started", {}},
        {"a refused line",
         {{"RECEIPT#", {"+OK"}},
          {"ITEM#Woda#abc", {"+ERR#Nieprawidłowa liczba \"abc\" w argumencie 2 polecenia ITEM"}, true}}},
        {"a line without arguments",
         {{"RECEIPT#", {"+OK"}},
          {"ITEM#Woda", {"+OK"}},
          {"ITEM", {"+ERR#6#Brak nazwy pozycji (argument 1 polecenia ITEM)"}, true}}},
        {"ROLLBACK", {{"RECEIPT#", {"+OK"}}, {"ITEM#Woda", {"+OK"}}, {"ROLLBACK", {"+OK"}}}},
        {"COMMIT", {{"RECEIPT#", {"+OK"}}, {"ITEM#Woda", {"+OK"}}, {"COMMIT#", {"+OK"}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Why);
        for (const Case &before : c.Before) {
            EXPECT_EQ(run(QString::fromUtf8(before.Line)), before.Answers) << before.Line;
            EXPECT_EQ(fLastBreak, before.Breaks) << before.Line;
        }
        const std::size_t rows = documents().size();
        const qsizetype printedBefore = printed().size();
        const Case refused[] = {
            {"ITEM#Chleb#2.50", {"+ERR#5#Brak otwartego dokumentu: ITEM"}, true},
            {"ITEM", {"+ERR#5#Brak otwartego dokumentu: ITEM"}, true},
            {"COMMIT#", {"+ERR#5#Brak otwartego dokumentu: COMMIT"}, true},
            {"END#0#10", {"+ERR#5#Brak otwartego dokumentu: END"}, true},
            {"LINE#1#Dziękujemy", {"+ERR#5#Brak otwartego dokumentu: LINE"}, true},
            {"ENDLINES", {"+ERR#5#Brak otwartego dokumentu: ENDLINES"}, true},
        };
        expectAnswers(refused);
        EXPECT_EQ(documents().size(), rows);
        EXPECT_EQ(printed().mid(printedBefore), QString());
        EXPECT_FALSE(printer().InTransaction());
        EXPECT_FALSE(printer().TransactionLocked());
    }
    // The printer's lock the session took is no document.
    const Case locked[] = {
        {"TRANSACTIONLOCK", {"+OK#1"}},
        {"ITEM#Chleb#2.50", {"+ERR#5#Brak otwartego dokumentu: ITEM"}, true},
        {"COMMIT#", {"+ERR#5#Brak otwartego dokumentu: COMMIT"}, true},
    };
    expectAnswers(locked);
    EXPECT_EQ(documents().size(), 1u);
    EXPECT_FALSE(printer().InTransaction());
}

TEST_F(ReceiptCommands, AnEndWithoutTheEndFlagLeavesTheDocumentOpenForLinesAfterIt)
{
    const Case receipt[] = {
        {"RECEIPT#", {"+OK"}},
        {"ITEM#Chleb#2.50#3", {"+OK"}},
        {"COMMIT#9.50#10#0#0", {"+OK"}},
        {"LINE#1#Dziękujemy", {"+OK"}},
        {"ENDLINES", {"+OK"}},
    };
    expectAnswers(receipt);
    const std::vector<Row> rows = documents();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["psource"], "4");
    EXPECT_EQ(rows[0]["pstatus"], "2");
    EXPECT_EQ(rows[0]["pdata"],
              "RECEIPT#\r\nITEM#Chleb#2.50#3\r\nCOMMIT#9.50#10#0#0\r\nLINE#1#Dziękujemy\r\nENDLINES#\r\n");
    EXPECT_TRUE(printed().contains("1: Dziękujemy")) << qPrintable(printed());
    EXPECT_FALSE(printer().TransactionLocked());
}

// A document run from a stored row updates that row's outcome only, whether its end or the
// end of the lines below it ends it.
TEST_F(ReceiptCommands, AnEndUpdatesTheSessionsRowWhenItHasOne)
{
    const struct
    {
        const char *Why;
        std::vector<Case> Lines;
    } cases[] = {
        {"END", {{"START#", {"+OK"}}, {"ITEM#Chleb", {"+OK"}}, {"END#", {"+OK"}}}},
        {"ENDLINES",
         {{"START#", {"+OK"}},
          {"ITEM#Chleb", {"+OK"}},
          {"END#1#0#0#0", {"+OK"}},
          {"LINE#1#Dziękujemy", {"+OK"}},
          {"ENDLINES", {"+OK"}}}},
    };
    int32_t printedBefore = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Why);
        fService->Database()->ExecSQL("DELETE FROM zul_receipts");
        fService->Database()->ExecSQL("INSERT INTO zul_receipts (id, psource, ptype, pstatus, premoteid) "
                                      "VALUES (7, 2, 1, 1, 'R-7')");
        fScript.setRecordId(7);
        for (const Case &line : c.Lines) {
            EXPECT_EQ(run(QString::fromUtf8(line.Line)), line.Answers) << line.Line;
            EXPECT_EQ(fLastBreak, line.Breaks) << line.Line;
        }
        const std::vector<Row> rows = documents();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["id"], "7");
        EXPECT_EQ(rows[0]["psource"], "2");
        EXPECT_EQ(rows[0]["pstatus"], "2");
        EXPECT_EQ(rows[0]["premoteid"], "");
        EXPECT_EQ(rows[0]["pridn"], QString::number(++printedBefore));
        EXPECT_EQ(rows[0]["pdata"], "");
    }
}

TEST_F(ReceiptCommands, ASecondSessionIsRefusedWhileAReceiptIsOpenAndNeverWritesIntoIt)
{
    TZulCommandSession other(4, fService->Printer());
    const Case first[] = {{"RECEIPT#", {"+OK"}}, {"ITEM#Chleb#2.50#3", {"+OK"}}};
    expectAnswers(first);
    const Case refused[] = {
        {"RECEIPT#", {kBusy}, true},   {"START#", {kBusy}, true},     {"INVOICE#F/1", {kBusy}, true},
        {"ITEM#Obce#1", {kBusy}, true}, {"COMMIT#", {kBusy}, true},    {"END#", {kBusy}, true},
        {"LINE#1#Obca", {kBusy}, true}, {"ENDLINES", {kBusy}, true},   {"ROLLBACK", {kBusy}},
        {"CANCEL", {kBusy}},           {"RECEIPTCOPY", {kBusy}},      {"FORMPRINT#Obcy", {kBusy}},
        {"FORMSTART#1", {kBusy}},      {"FORMEND#1", {kBusy}},
    };
    expectAnswers(refused, other);
    EXPECT_TRUE(documents().empty());
    EXPECT_FALSE(printed().contains("Obc")) << qPrintable(printed());

    const Case end[] = {{"ITEM#Masło#2", {"+OK"}}, {"COMMIT#", {"+OK"}}};
    expectAnswers(end);
    const std::vector<Row> rows = documents();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["pdata"], "RECEIPT#\r\nITEM#Chleb#2.50#3\r\nITEM#Masło#2\r\nCOMMIT#\r\n");

    // The lock is free again: the other session's receipt prints.
    const Case next[] = {{"RECEIPT#", {"+OK"}}, {"ITEM#Obce#1", {"+OK"}}, {"COMMIT#", {"+OK"}}};
    expectAnswers(next, other);
    EXPECT_EQ(documents().size(), 2u);
}

// TRANSACTIONLOCK takes the lock for the session: its own receipt goes on under it, another
// session can neither write into it nor let the lock go.
TEST_F(ReceiptCommands, ALockASessionTookItselfKeepsOnlyTheOthersOut)
{
    TZulCommandSession other(4, fService->Printer());
    const Case locked[] = {{"TRANSACTIONLOCK", {"+OK#1"}}, {"TRANSACTIONLOCK", {"+OK#0"}}};
    expectAnswers(locked);
    const Case refused[] = {{"TRANSACTIONUNLOCK", {"+OK#0"}}, {"RECEIPT#", {kBusy}, true}};
    expectAnswers(refused, other);
    const Case own[] = {{"RECEIPT#", {"+OK"}}, {"ITEM#Chleb#2.50", {"+OK"}}, {"COMMIT#", {"+OK"}},
                        {"TRANSACTIONUNLOCK", {"+OK#0"}}};
    expectAnswers(own);
    EXPECT_EQ(documents().size(), 1u);
    const Case next[] = {{"TRANSACTIONLOCK", {"+OK#1"}}, {"TRANSACTIONUNLOCK", {"+OK#1"}}};
    expectAnswers(next, other);
}

// A document open on the printer that the session did not start (a client that went away left
// it, or it was started on the printer itself) takes none of the session's lines: the start is
// refused, and so is every line and end after it, with the printer's refusal.
TEST_F(ReceiptCommands, ASessionNeverWritesIntoADocumentItDidNotStart)
{
    ASSERT_TRUE(printer().AutoConnect());
    ASSERT_TRUE(printer().TransactionStart(QString(), QString()));
    const QString open = QStringLiteral("+ERR#Drukarka fiskalna zablokowana! Trwa wydruk! (B)");
    const Case refused[] = {
        {"RECEIPT#", {open}, true}, {"ITEM#Obce#1", {open}, true}, {"COMMIT#", {open}, true},
        {"END#", {open}, true},     {"LINE#1#Obca", {open}, true}, {"ENDLINES", {open}, true},
    };
    expectAnswers(refused);
    EXPECT_TRUE(documents().empty());
    EXPECT_FALSE(printed().contains("Obc")) << qPrintable(printed());

    const Case own[] = {{"CANCEL", {"+OK"}}, {"RECEIPT#", {"+OK"}}, {"ITEM#Chleb#2.50", {"+OK"}}, {"COMMIT#", {"+OK"}}};
    expectAnswers(own);
    EXPECT_EQ(documents().size(), 1u);
}

TEST_F(ReceiptCommands, ALockTakenByTheDocumentPoolKeepsTheSessionsOut)
{
    ASSERT_TRUE(printer().AutoConnect());
    ASSERT_TRUE(printer().LockTransaction());
    const Case refused[] = {{"RECEIPT#", {kBusy}, true}, {"ITEM#Chleb", {kBusy}, true}};
    expectAnswers(refused);
    ASSERT_TRUE(printer().UnlockTransaction());
    const Case receipt[] = {{"RECEIPT#", {"+OK"}}};
    expectAnswers(receipt);
    EXPECT_TRUE(printer().TransactionLocked());
}

// The document pool finds the printer locked by the open receipt: its document waits for a
// later run and none of its lines lands in the receipt.
TEST_F(ReceiptCommands, TheDocumentPoolWaitsWhileASessionHasAReceiptOpen)
{
    const auto row = fService->Database()->InsertUpdateRow(QStringLiteral("zul_receipts"));
    row->AddL(QStringLiteral("pstatus"), QStringLiteral("int"), ZulDocumentStatus::Waiting);
    row->Add(QStringLiteral("pdata"), QStringLiteral("blob"), QString(), false,
             "<root><receipts><receipt><item name=\"Pulowy\" price=\"4.50\" vat=\"A\"/></receipt></receipts></root>");
    const int32_t pooled = row->Execute(0);
    ASSERT_GT(pooled, 0);
    const Case open[] = {{"RECEIPT#", {"+OK"}}, {"ITEM#Chleb#2.50#3", {"+OK"}}};
    expectAnswers(open);

    ASSERT_TRUE(fService->RunPool(0, false));
    const Row waiting = documents().front();
    EXPECT_EQ(waiting["pstatus"], QString::number(ZulDocumentStatus::Retry));
    EXPECT_EQ(waiting["perrorstr"], "Drukarka fiskalna zablokowana! Trwa wydruk! (AB)");
    EXPECT_FALSE(printed().contains("Pulowy")) << qPrintable(printed());

    const Case end[] = {{"COMMIT#", {"+OK"}}};
    expectAnswers(end);
    ASSERT_TRUE(fService->RunPool(0, true));
    const std::vector<Row> rows = documents();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["pstatus"], "2");
    EXPECT_EQ(rows[1]["pdata"], "RECEIPT#\r\nITEM#Chleb#2.50#3\r\nCOMMIT#\r\n");
    EXPECT_LT(printed().indexOf("Chleb"), printed().indexOf("Pulowy")) << qPrintable(printed());
}

TEST_F(ReceiptCommands, ASessionThatEndsLetsItsLockGo)
{
    {
        TZulCommandSession connection(4, fService->Printer());
        ASSERT_EQ(run("RECEIPT#", connection), QStringList{"+OK"});
        EXPECT_TRUE(printer().TransactionLocked());
        ASSERT_EQ(run("ROLLBACK", connection), QStringList{"+OK"});
        ASSERT_EQ(run("RECEIPT#", connection), QStringList{"+OK"});
    }
    EXPECT_FALSE(printer().TransactionLocked());
}

TEST_F(ReceiptCommands, FormsAreRefusedDuringADocumentAndPrintOutsideOne)
{
    const Case cases[] = {
        {"RECEIPT#", {"+OK"}},
        {"FORMPRINT#x", {kBusy}},
        {"FORMSTART#1", {kBusy}},
        {"FORMLINE#Obca", {kBusy}},
        {"FORMEND", {kBusy}},
        {"ROLLBACK", {"+OK"}},
        {"FORMSTART#1#0", {"+OK"}},
        {"FORMLINE#Zażółć{tab}gęślą#1#2", {"+OK"}},
        {"FORMEND#1", {"+OK"}},
    };
    expectAnswers(cases);
    EXPECT_FALSE(printed().contains("Obca")) << qPrintable(printed());
    EXPECT_TRUE(printed().contains(QString::fromUtf8("FormLine:Zażółć\tgęślą"))) << qPrintable(printed());
}

TEST_F(ReceiptCommands, ADocumentStartThePrinterRefusesStopsTheScriptAndFreesTheLock)
{
    const Case cases[] = {
        {"RECEIPT#", {"+OK"}},
        // The printer has the document open: a second start of the same session is refused by it.
        {"RECEIPT#", {"+ERR#Próba otwarcia transakcji w trakcie istniejącej transakcji!"}, true},
        {"INVOICE", {"+ERR#1#Nierozponana komenda: INVOICE"}},
    };
    expectAnswers(cases);
    EXPECT_FALSE(printer().TransactionLocked());
}

// A refused RECEIPT or START stops the script; a refused INVOICE does not.
TEST_F(ReceiptCommands, AnUnauthorisedChannelIsRefusedAndOnlyAReceiptStartStopsItsScript)
{
    TZulCommandSession connection(4, fService->Printer());
    connection.setVerifyPermission(true);
    const QString refused = QStringLiteral("+ERR#3#Brak autoryzacji do wykonywania komend (1)!");
    const Case cases[] = {
        {"RECEIPT#", {refused}, true},
        {"START#", {refused}, true},
        {"INVOICE#F/1", {refused}},
        {"ITEM#Chleb", {refused}},
    };
    expectAnswers(cases, connection);
    EXPECT_FALSE(printer().TransactionLocked());
    EXPECT_FALSE(printer().InTransaction());
}

// ---- On a Posnet printer over TCP ---------------------------------------------------------------

class PosnetReceiptCommands : public ReceiptCommands
{
protected:
    void SetUp() override
    {
        zultest::ServiceTest::SetUp();
        ASSERT_TRUE(fPeer.startTcp());
        fTree.writeConfig("[FiscalPrinter1]\r\nName=posnet\r\nProtocol=posnet\r\nIP=127.0.0.1\r\nIPPort=" +
                          QByteArray::number(fPeer.port()) + "\r\nDefault=1\r\n");
        fService = &start();
        ASSERT_TRUE(fService->InitPrinters());
        fScript.setPrinter(fService->Printer());
    }
    // The document frames the peer received, as their bodies.
    QStringList documentFrames() const
    {
        QStringList frames;
        for (const QString &frame : fPeer.journal()) {
            if (frame.startsWith("tr"))
                frames.append(frame);
        }
        return frames;
    }
    static PosnetPeer::Rule refusing(int32_t lCode)
    {
        PosnetPeer::Rule rule;
        rule.answer = PosnetPeer::Answer::Error;
        rule.errorCode = lCode;
        rule.times = 1;
        return rule;
    }

    PosnetPeer fPeer;
};

TEST_F(PosnetReceiptCommands, AReceiptSendsItsLinesAndTheRunningTotal)
{
    ASSERT_TRUE(printer().AutoConnect());
    fPeer.clearJournal();
    const Case receipt[] = {
        {"RECEIPT#", {"+OK"}},
        {"ITEM#Chleb#2.50#3#A", {"+OK"}},
        {"ITEM#Masło#2,00#1#A", {"+OK"}},
        {"COMMIT#1#10", {"+OK"}},
    };
    expectAnswers(receipt);
    // VAT "A" is the printer's rate 0; the end carries the running total 9.50, not the 1 given.
    EXPECT_EQ(documentFrames(), (QStringList{
                                    "trinit\t",
                                    "trline\tnaChleb\tvt0\tpr250\til3\tjmszt.\top\t",
                                    "trline\tnaMasło\tvt0\tpr200\til1\tjmszt.\top\t",
                                    "trpayment\tty0\twa1000\tre0\t",
                                    "trpayment\tty0\twa50\tre1\t",
                                    "trend\tto950\tfp1000\tre50\tfe1\t",
                                }))
        << qPrintable(fPeer.journal().join('|'));
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(documents()[0]["pstatus"], "2");
}

TEST_F(PosnetReceiptCommands, ARefusedLineCancelsTheReceiptEmptiesTheJournalAndStopsTheScript)
{
    ASSERT_TRUE(printer().AutoConnect());
    ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
    fPeer.clearJournal();
    fPeer.setRule("trline", refusing(1950));
    EXPECT_EQ(run("ITEM#Chleb#2.50#1#A"), QStringList{"+ERR#Przekroczony zakres totalizerów paragonu. Kod:1950"});
    EXPECT_TRUE(fLastBreak);
    EXPECT_TRUE(fScript.Journal().Lines().isEmpty());
    EXPECT_EQ(fScript.Journal().Type(), TZulCommandJournal::None);
    EXPECT_EQ(documentFrames(), (QStringList{"trline\tnaChleb\tvt0\tpr250\til1\tjmszt.\top\t", "trcancel\t"}))
        << qPrintable(fPeer.journal().join('|'));
    EXPECT_FALSE(printer().TransactionLocked());
    EXPECT_TRUE(documents().empty());
}

TEST_F(PosnetReceiptCommands, AnEndThePrinterRefusesIsRecordedAsFailedWithItsError)
{
    ASSERT_TRUE(printer().AutoConnect());
    ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
    ASSERT_EQ(run("ITEM#Chleb#2.50#1#A"), QStringList{"+OK"});
    fPeer.setRule("trend", refusing(1950));
    EXPECT_EQ(run("COMMIT#"), QStringList{"+ERR#Przekroczony zakres totalizerów paragonu. Kod:1950"});
    EXPECT_TRUE(fLastBreak);
    const std::vector<Row> rows = documents();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["pstatus"], QString::number(ZulDocumentStatus::Failed));
    EXPECT_EQ(rows[0]["perrorstr"], "Przekroczony zakres totalizerów paragonu. Kod:1950");
    EXPECT_EQ(rows[0]["perrorcode"], "250");
    EXPECT_EQ(rows[0]["pdata"], "RECEIPT#\r\nITEM#Chleb#2.50#1#A\r\nCOMMIT#\r\n");
}

// A stored row the session ends, printed or failed, is reported back to its sender again, as
// the document pool's outcomes are, whatever was reported of it before.
TEST_F(PosnetReceiptCommands, AnEndOfTheSessionsRowIsToBeReportedAgain)
{
    ASSERT_TRUE(printer().AutoConnect());
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "printed");
        fService->Database()->ExecSQL("DELETE FROM zul_receipts");
        fService->Database()->ExecSQL("INSERT INTO zul_receipts (id, psource, ptype, pstatus, psend) "
                                      "VALUES (7, 2, 1, 1, 1)");
        fScript.setRecordId(7);
        ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
        ASSERT_EQ(run("ITEM#Chleb#2.50#1#A"), QStringList{"+OK"});
        if (refused)
            fPeer.setRule("trend", refusing(1950));
        EXPECT_EQ(run("COMMIT#"), refused ? QStringList{"+ERR#Przekroczony zakres totalizerów paragonu. Kod:1950"}
                                          : QStringList{"+OK"});
        const std::vector<Row> rows = documents();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["pstatus"],
                  QString::number(refused ? ZulDocumentStatus::Failed : ZulDocumentStatus::Done));
        EXPECT_EQ(rows[0]["psend"], QString::number(ZulReportFlag::NotReported));
    }
}

// The link cut while the receipt ends, after the printer took the close or before it: the
// printer's receipt count, read before the receipt and again once connected, settles it.
TEST_F(PosnetReceiptCommands, AnEndWhoseAnswerIsLostIsRecordedAsThePrintersCountSays)
{
    const struct
    {
        const char *cut;  // the frame after which the link is cut
        bool printed;
    } cases[] = {{"trend", true}, {"trpayment", false}};
    fPeer.countReceipts(7);
    ASSERT_TRUE(printer().AutoConnect());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cut);
        const int32_t before = fPeer.receipts();
        ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
        ASSERT_EQ(run("ITEM#Chleb#2.50#1#A"), QStringList{"+OK"});
        PosnetPeer::Rule cut;
        cut.answer = PosnetPeer::Answer::Close;
        cut.times = 1;
        fPeer.setRule(c.cut, cut);
        const QStringList answers = run("COMMIT#1#2.50");
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0] == u"+OK", c.printed) << qPrintable(answers[0]);
        EXPECT_EQ(fLastBreak, !c.printed);
        EXPECT_EQ(fPeer.receipts(), before + (c.printed ? 1 : 0));
        const Row row = documents().back();
        EXPECT_EQ(row["pstatus"], QString::number(c.printed ? ZulDocumentStatus::Done : ZulDocumentStatus::Failed));
        if (c.printed) {
            EXPECT_EQ(row["pridng"], QString::number(before + 1));
        }
        // The main log says how the count settled it, as for a document of the pool.
        const QString logged = c.printed ? " *** Dokument " + row["id"] +
                                               " (id: ): brak odpowiedzi drukarki na zamknięcie; licznik dokumentów "
                                               "drukarki wzrósł o 1 - dokument wydrukowany"
                                         : " *** Dokument " + row["id"] + " (id: ) nie został wydrukowany: ";
        const QString log = fTree.read(fTree.logFile("logsA-"));
        EXPECT_TRUE(log.contains(logged)) << qPrintable(log);
    }
    EXPECT_EQ(fPeer.journal().filter(QRegularExpression("^trend\t")).size(), 1);
}

// A session whose receipt a refused line cancelled, or that gave it up or never started one,
// sends neither a line nor a close: the printer would take them outside any document.
TEST_F(PosnetReceiptCommands, LinesAndEndsOfNoOpenDocumentNeverReachThePrinter)
{
    ASSERT_TRUE(printer().AutoConnect());
    const struct
    {
        const char *Before;
        QStringList Sent;  // the document frames from the last line before on
    } cases[] = {
        {"ITEM#Chleb#2.5x#1#A", {"trcancel\t"}},
        {"ITEM", {"trcancel\t"}},
        {"ROLLBACK", {"trcancel\t"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Before);
        ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
        ASSERT_EQ(run("ITEM#Woda#2#1#A"), QStringList{"+OK"});
        fPeer.clearJournal();
        ASSERT_EQ(run(QString::fromUtf8(c.Before)).size(), 1);
        EXPECT_EQ(run("ITEM#Chleb#2.50#1#A"), QStringList{"+ERR#5#Brak otwartego dokumentu: ITEM"});
        EXPECT_TRUE(fLastBreak);
        EXPECT_EQ(run("COMMIT#1#2.50"), QStringList{"+ERR#5#Brak otwartego dokumentu: COMMIT"});
        EXPECT_TRUE(fLastBreak);
        EXPECT_EQ(run("LINE#1#Dziękujemy"), QStringList{"+ERR#5#Brak otwartego dokumentu: LINE"});
        EXPECT_TRUE(fLastBreak);
        EXPECT_EQ(run("ENDLINES"), QStringList{"+ERR#5#Brak otwartego dokumentu: ENDLINES"});
        EXPECT_TRUE(fLastBreak);
        EXPECT_EQ(documentFrames(), c.Sent) << qPrintable(fPeer.journal().join('|'));
    }
    fPeer.clearJournal();
    EXPECT_EQ(run("COMMIT#"), QStringList{"+ERR#5#Brak otwartego dokumentu: COMMIT"});
    EXPECT_EQ(run("LINE#1#Dziękujemy"), QStringList{"+ERR#5#Brak otwartego dokumentu: LINE"});
    EXPECT_EQ(run("ENDLINES"), QStringList{"+ERR#5#Brak otwartego dokumentu: ENDLINES"});
    EXPECT_EQ(documentFrames(), QStringList());
    EXPECT_TRUE(documents().empty());
}

// A receipt ended without its end flag is closed and counted by the printer; the lines below it
// only finish its printout. A line or an end of the lines whose answer is lost or which the
// printer refuses leaves it printed.
TEST_F(PosnetReceiptCommands, ALineBelowAClosedReceiptThatFailsLeavesItRecordedAsPrinted)
{
    const struct
    {
        const char *name;
        const char *mnemonic;  // the frame that fails
        PosnetPeer::Answer answer;
        int32_t code;
    } cases[] = {
        {"line lost", "trftrln", PosnetPeer::Answer::Close, 0},
        {"line refused", "trftrln", PosnetPeer::Answer::Error, 5},
        {"end of the lines lost", "trftrend", PosnetPeer::Answer::Close, 0},
        {"end of the lines refused", "trftrend", PosnetPeer::Answer::Error, 5},
    };
    fPeer.countReceipts(7);
    ASSERT_TRUE(printer().AutoConnect());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = fPeer.receipts();
        fPeer.clearJournal();
        ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
        ASSERT_EQ(run("ITEM#Chleb#2.50#1#A"), QStringList{"+OK"});
        ASSERT_EQ(run("COMMIT#2.50#2.50#0#0"), QStringList{"+OK"});
        PosnetPeer::Rule fault;
        fault.answer = c.answer;
        fault.errorCode = c.code;
        fault.times = 1;
        fPeer.setRule(c.mnemonic, fault);
        const QStringList line = run("LINE#33#Dziękujemy");
        ASSERT_EQ(line.size(), 1);
        EXPECT_EQ(line[0].startsWith("+ERR#"), QByteArray(c.mnemonic) == "trftrln") << qPrintable(line[0]);
        EXPECT_EQ(run("ENDLINES"), QStringList{"+OK"});
        EXPECT_FALSE(fLastBreak);

        EXPECT_EQ(fPeer.receipts(), before + 1);
        const Row row = documents().back();
        EXPECT_EQ(row["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(row["perrorstr"]);
        EXPECT_EQ(row["perrorcode"], "0");
        EXPECT_EQ(row["pridng"], QString::number(before + 1));
        EXPECT_EQ(fPeer.journal().filter(QRegularExpression("^trend\t")).size(), 1);
        EXPECT_FALSE(printer().TransactionLocked());
    }
}

// A receipt ended without its end flag whose close reached the printer and lost its answer:
// the printer's count shows it printed, so the lines below follow as after an answered close,
// a failing one among them included, and the receipt is recorded printed, closed once.
TEST_F(PosnetReceiptCommands, AnEndWithoutItsFlagWhoseAnswerIsLostIsPrintedAsTheCountSaysAndTakesItsLines)
{
    const struct
    {
        const char *name;
        const char *fault;  // the frame below the receipt that fails; none for no fault
        PosnetPeer::Answer answer;
    } cases[] = {
        {"lines printed", "", PosnetPeer::Answer::Normal},
        {"line below lost", "trftrln", PosnetPeer::Answer::Close},
        {"end of the lines refused", "trftrend", PosnetPeer::Answer::Error},
    };
    fPeer.countReceipts(7);
    ASSERT_TRUE(printer().AutoConnect());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = fPeer.receipts();
        const std::size_t rows = documents().size();
        const qsizetype cancels = fTree.read(fTree.logFile("logsA-")).count("TransactionCancel");
        fPeer.clearJournal();
        ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
        ASSERT_EQ(run("ITEM#Chleb#2.50#1#A"), QStringList{"+OK"});
        PosnetPeer::Rule cut;
        cut.answer = PosnetPeer::Answer::Close;
        cut.times = 1;
        fPeer.setRule("trend", cut);
        EXPECT_EQ(run("COMMIT#2.50#2.50#0#0"), QStringList{"+OK"});
        EXPECT_FALSE(fLastBreak);
        EXPECT_EQ(documents().size(), rows);
        if (*c.fault) {
            PosnetPeer::Rule fault = cut;
            fault.answer = c.answer;
            fault.errorCode = 5;
            fPeer.setRule(c.fault, fault);
        }
        const QStringList line = run("LINE#33#Dziękujemy");
        ASSERT_EQ(line.size(), 1);
        EXPECT_EQ(line[0].startsWith("+ERR#"), QByteArray(c.fault) == "trftrln") << qPrintable(line[0]);
        EXPECT_EQ(run("ENDLINES"), QStringList{"+OK"});
        EXPECT_FALSE(fLastBreak);

        EXPECT_EQ(fPeer.receipts(), before + 1);
        ASSERT_EQ(documents().size(), rows + 1);
        const Row row = documents().back();
        EXPECT_EQ(row["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(row["perrorstr"]);
        EXPECT_EQ(row["perrorcode"], "0");
        EXPECT_EQ(row["pridng"], QString::number(before + 1));
        EXPECT_EQ(fPeer.journal().filter(QRegularExpression("^trend\t")).size(), 1);
        // Connecting again cancels what the printer has open, as every connect does; the
        // session itself never cancels the printed receipt.
        const QString log = fTree.read(fTree.logFile("logsA-"));
        EXPECT_EQ(log.count("TransactionCancel"), cancels) << qPrintable(log);
        EXPECT_TRUE(log.contains(" *** Dokument " + row["id"] +
                                 " (id: ): brak odpowiedzi drukarki na zamknięcie; licznik dokumentów drukarki "
                                 "wzrósł o 1 - dokument wydrukowany"))
            << qPrintable(log);
        EXPECT_FALSE(printer().TransactionLocked());
        EXPECT_EQ(run("RECEIPT#"), QStringList{"+OK"});
        EXPECT_EQ(run("ROLLBACK"), QStringList{"+OK"});
    }
}

// The same end whose close never reached the printer leaves the receipt open, as a close the
// printer refused does; one whose count the printer does not give is stored Unknown at once,
// with its count, and takes no lines below.
TEST_F(PosnetReceiptCommands, AnEndWithoutItsFlagWhoseAnswerIsLostAndNotShownPrintedIsNeverRecordedPrinted)
{
    fPeer.countReceipts(7);
    ASSERT_TRUE(printer().AutoConnect());
    PosnetPeer::Rule cut;
    cut.answer = PosnetPeer::Answer::Close;
    cut.times = 1;

    ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
    ASSERT_EQ(run("ITEM#Chleb#2.50#1#A"), QStringList{"+OK"});
    fPeer.setRule("trpayment", cut);
    const QStringList notPrinted = run("COMMIT#2.50#2.50#0#0");
    ASSERT_EQ(notPrinted.size(), 1);
    EXPECT_TRUE(notPrinted[0].startsWith("+ERR#")) << qPrintable(notPrinted[0]);
    EXPECT_TRUE(fLastBreak);
    EXPECT_TRUE(documents().empty());
    EXPECT_TRUE(printer().TransactionLocked());
    static_cast<void>(run("ROLLBACK"));
    EXPECT_FALSE(printer().TransactionLocked());
    EXPECT_EQ(fPeer.receipts(), 7);

    ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
    ASSERT_EQ(run("ITEM#Chleb#2.50#1#A"), QStringList{"+OK"});
    fPeer.setOnFrame([this](const QString &lMnemonic) {
        if (lMnemonic == u"trend")
            fPeer.setRule("scnt", refusing(1));
    });
    fPeer.setRule("trend", cut);
    const QStringList untold = run("COMMIT#2.50#2.50#0#0");
    fPeer.setOnFrame({});
    ASSERT_EQ(untold.size(), 1);
    EXPECT_TRUE(untold[0].startsWith("+ERR#" + ZulDocumentError::UnknownText)) << qPrintable(untold[0]);
    EXPECT_TRUE(fLastBreak);
    const std::vector<Row> rows = documents();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["pstatus"], QString::number(ZulDocumentStatus::Unknown));
    EXPECT_EQ(rows[0]["pdoccount"], "7");
    EXPECT_EQ(rows[0]["pprinter"], "posnet");
    EXPECT_FALSE(printer().TransactionLocked());
    EXPECT_EQ(run("LINE#33#Dziękujemy"), QStringList{"+ERR#5#Brak otwartego dokumentu: LINE"});
    EXPECT_EQ(fPeer.journal().filter(QRegularExpression("^trend\t")).size(), 1);
}

// The status asked before the start fails once: its error, then the start's own answer.
TEST_F(PosnetReceiptCommands, AFailedStatusBeforeTheStartAnswersItsErrorThenTheStart)
{
    ASSERT_TRUE(printer().AutoConnect());
    fPeer.setRule("sprn", refusing(1950));
    EXPECT_EQ(run("RECEIPT#"), (QStringList{"+ERR#Przekroczony zakres totalizerów paragonu. Kod:1950", "+OK"}));
    EXPECT_FALSE(fLastBreak);
}

// ---- On a Thermal printer over TCP --------------------------------------------------------------

class ThermalReceiptCommands : public ReceiptCommands
{
protected:
    void SetUp() override
    {
        zultest::ServiceTest::SetUp();
        ASSERT_TRUE(fPeer.startTcp());
        fTree.writeConfig("[FiscalPrinter1]\r\nName=thermal\r\nProtocol=thermal\r\nIP=127.0.0.1\r\nIPPort=" +
                          QByteArray::number(fPeer.port()) + "\r\nDefault=1\r\n");
        fService = &start();
        ASSERT_TRUE(fService->InitPrinters());
        fScript.setPrinter(fService->Printer());
    }
    // The receipt closes ("$x", "$y", "$e" with first parameter 1) and cancels ("$e" with 0)
    // the printer received.
    int32_t closes() const { return count([](const ThermalPeer::Frame &lFrame) { return isClose(lFrame); }); }
    int32_t cancels() const
    {
        return count([](const ThermalPeer::Frame &lFrame) {
            return lFrame.command == u"$e" && lFrame.parameters.startsWith(QLatin1Char('0'));
        });
    }
    static bool isClose(const ThermalPeer::Frame &lFrame)
    {
        return lFrame.command == u"$x" || lFrame.command == u"$y" ||
               (lFrame.command == u"$e" && lFrame.parameters.startsWith(QLatin1Char('1')));
    }
    template <typename TTest>
    int32_t count(TTest lTest) const
    {
        int32_t found = 0;
        for (const ThermalPeer::Frame &frame : fPeer.frames())
            found += lTest(frame) ? 1 : 0;
        return found;
    }

    ThermalPeer fPeer;
};

// The Thermal printer closes a receipt ended without its end flag before the lines below it,
// as Posnet does: a close whose answer was lost and which its count shows printed takes them.
TEST_F(ThermalReceiptCommands, AnEndWithoutItsFlagWhoseAnswerIsLostIsPrintedAsTheCountSaysAndTakesItsLines)
{
    ASSERT_TRUE(printer().AutoConnect());
    ThermalPeer::Rule cut;
    cut.answer = ThermalPeer::Answer::DoneThenClose;
    cut.times = 1;
    ASSERT_EQ(run("RECEIPT#"), QStringList{"+OK"});
    ASSERT_EQ(run("ITEM#Chleb#2.50#1#23"), QStringList{"+OK"});
    // Without its end flag the receipt's end is "$y".
    fPeer.setRule("$y", cut);
    EXPECT_EQ(run("COMMIT#2.50#2.50#0#0"), QStringList{"+OK"});
    EXPECT_FALSE(fLastBreak);
    EXPECT_TRUE(documents().empty());
    EXPECT_EQ(run("LINE#33#Dziękujemy"), QStringList{"+OK"});
    EXPECT_EQ(run("ENDLINES"), QStringList{"+OK"});
    EXPECT_FALSE(fLastBreak);

    EXPECT_EQ(fPeer.receiptCount(), 13);
    EXPECT_EQ(closes(), 1) << qPrintable(fPeer.journal().join('|'));
    EXPECT_EQ(cancels(), 0);
    const std::vector<Row> rows = documents();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(rows[0]["perrorstr"]);
    EXPECT_EQ(rows[0]["perrorcode"], "0");
    EXPECT_FALSE(printer().TransactionLocked());
}

} // namespace
