// The fiscal printer's commands of the command language in the running service: choosing and
// connecting a session's printer, its settings and state, cash and reports, on simulated
// printers, and the frames they send to a Posnet test printer.
#include "service/uZulPrinter.h"

#include "tests/peers/PosnetPeer.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "tests/service/ZulServiceTestTree.h"

#include <QEventLoop>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Two simulated printers: the service's current one on a serial port, the other on TCP.
const QByteArray kTwoPrinters = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nPort=COM1\r\nDefault=1\r\n"
                                "[FiscalPrinter2]\r\nName=kasa2\r\nProtocol=simulation\r\nIP=10.0.0.5\r\n"
                                "IPPort=6666\r\n";

struct Case
{
    const char *Line;
    QStringList Answers;
};

class PrinterCommands : public zultest::ServiceTest
{
protected:
    TQamFiscalPrinter &startOn(const QByteArray &lConfig)
    {
        fService = &ServiceTest::startOn(lConfig);
        return *fService;
    }
    QStringList run(TZulCommandSession &lSession, const QString &lLine, bool *lBreak = nullptr)
    {
        QStringList answers;
        const bool stop = fService->RunCmd(lSession, answers, lLine);
        if (lBreak)
            *lBreak = stop;
        return answers;
    }
    template <size_t N>
    void expectAnswers(TZulCommandSession &lSession, const Case (&lCases)[N])
    {
        for (const Case &c : lCases)
            EXPECT_EQ(run(lSession, QString::fromUtf8(c.Line)), c.Answers) << c.Line;
    }

    TQamFiscalPrinter *fService = nullptr;
    // A command script's session, which needs no password.
    TZulCommandSession fScript{4, nullptr};
};

TEST_F(PrinterCommands, ASessionChoosesAndConnectsItsOwnPrinterAndLeavesTheServicesCurrentOne)
{
    startOn(kTwoPrinters);
    const Case cases[] = {
        // Only the commands that need a connected printer take up the service's current one.
        {"PRINTER", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}},
        {"CONNECTED", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}},
        {"SETPRINTER#kasa2", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}},
        {"STATUS", {"+OK#0"}},
        {"PRINTER", {"+OK#kasa1|COM1|ZulSimulate|:0"}},
        {"PRINTERS", {"+OK#2#kasa1|COM1|ZulSimulate|:0#kasa2||ZulSimulate|10.0.0.5:6666#"}},
        {"SETPRINTER", {"+ERR#Nie podano prawidłowych parametrów!"}},
        {"SETPRINTER#kasa3", {"+ERR#Nie odnaleziono drukarki o tej nazwie!"}},
        {"PRINTER", {"+OK#kasa1|COM1|ZulSimulate|:0"}},
        {"SETPRINTER#KASA2", {"+OK"}},
        {"PRINTER", {"+OK#kasa2||ZulSimulate|10.0.0.5:6666"}},
        {"CONNECTED", {"+OK#1"}},
        // A number is the place in the list.
        {"SETPRINTER#1", {"+OK"}},
        {"PRINTER", {"+OK#kasa1|COM1|ZulSimulate|:0"}},
        {"SETPRINTER#3", {"+ERR#Nie odnaleziono drukarki o tej nazwie!"}},
        // Port and protocol: the same printer connects afresh on them.
        {"SETPRINTER#COM7#simulation", {"+OK"}},
        {"PRINTER", {"+OK#kasa1|COM7|ZulSimulate|:0"}},
        {"GETCOM", {"+OK#COM7"}},
        {"DISCONNECT", {"+OK"}},
        {"CONNECTED", {"+OK#0"}},
        {"CONNECT", {"+OK"}},
        {"CONNECTED", {"+OK#1"}},
        {"RECONNECTPRINTER", {"+OK#"}},
        {"CONNECTED", {"+OK#1"}},
    };
    expectAnswers(fScript, cases);
    EXPECT_EQ(fScript.Printer(), fService->FindPrinter("kasa1"));

    // Another session's choice is its own; the service keeps its current printer.
    TZulCommandSession other(4, fService->Printer());
    EXPECT_EQ(run(other, "SETPRINTER#2"), QStringList{"+OK"});
    EXPECT_EQ(other.Printer(), fService->FindPrinter("kasa2"));
    EXPECT_EQ(fScript.Printer(), fService->FindPrinter("kasa1"));
    EXPECT_EQ(fService->Printer(), fService->FindPrinter("kasa1"));
    EXPECT_EQ(fService->getActualPrinterName(), "kasa1");
}

// A new session takes up the service's current printer as it is: the printers that other
// sessions and the pools hold are not set up anew.
TEST_F(PrinterCommands, ANewSessionTakesUpTheCurrentPrinterWithoutSettingThePrintersUpAgain)
{
    startOn(kTwoPrinters);
    const std::shared_ptr<TZulFiscalPrinter> first = fService->FindPrinter("kasa1");
    ASSERT_EQ(run(fScript, "STATUS"), QStringList{"+OK#0"});
    TZulCommandSession second(4, nullptr);
    ASSERT_EQ(run(second, "STATUS"), QStringList{"+OK#0"});
    EXPECT_EQ(second.Printer(), first);
    EXPECT_EQ(fService->FindPrinter("kasa1"), first);
}

// A connection's thread: the printer list is read, and the printers set up, on the main
// thread, which keeps running its loop meanwhile.
TEST_F(PrinterCommands, ChoosingAPrinterFromAConnectionsThreadIsAnsweredWhileTheMainThreadRunsItsLoop)
{
    startOn(kTwoPrinters);
    TZulCommandSession channel(0, nullptr);
    QStringList answers;
    QEventLoop loop;
    std::thread server([&] {
        for (const char *line : {"STATUS", "PRINTERS", "SETPRINTER#kasa2", "PRINTER"})
            answers += run(channel, QString::fromLatin1(line));
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    server.join();
    EXPECT_EQ(answers, (QStringList{"+OK#0", "+OK#2#kasa1|COM1|ZulSimulate|:0#kasa2||ZulSimulate|10.0.0.5:6666#",
                                    "+OK", "+OK#kasa2||ZulSimulate|10.0.0.5:6666"}));
    EXPECT_EQ(channel.Printer(), fService->FindPrinter("kasa2"));
}

TEST_F(PrinterCommands, APrinterThatDoesNotConnectFailsAndStopsTheScript)
{
    startOn(kTwoPrinters);
    bool stop = false;
    run(fScript, "STATUS");
    EXPECT_EQ(run(fScript, "SETPRINTER#COM1#nosuch", &stop), QStringList{"+ERR#Wybrany protokół nie jest obsługiwany!"});
    EXPECT_FALSE(stop);
    EXPECT_EQ(run(fScript, "CONNECT", &stop), QStringList{"+ERR#Wybrany protokół nie jest obsługiwany!"});
    EXPECT_TRUE(stop);
    EXPECT_EQ(run(fScript, "RECONNECTPRINTER", &stop), QStringList{"+OK#"});
    EXPECT_FALSE(stop);
    EXPECT_EQ(run(fScript, "CONNECTED"), QStringList{"+OK#0"});
    EXPECT_EQ(run(fScript, "STATUS"), QStringList{"+ERR#2#Drukarka nie jest podłączona!"});
}

TEST_F(PrinterCommands, DisconnectAndSetPrinterDropTheOpenDocumentsJournal)
{
    startOn(kTwoPrinters);
    for (const char *line : {"DISCONNECT", "SETPRINTER#2", "SETPRINTER#COM2#simulation"}) {
        run(fScript, "RECEIPT#");
        run(fScript, "STATUS");
        ASSERT_EQ(fScript.Journal().Lines(), (QStringList{"RECEIPT#", "STATUS#"})) << line;
        run(fScript, line);
        EXPECT_EQ(fScript.Journal().Type(), TZulCommandJournal::None) << line;
        EXPECT_TRUE(fScript.Journal().Lines().isEmpty()) << line;
    }
}

TEST_F(PrinterCommands, SettingsStateAndSmallOperationsOfTheSimulatedPrinter)
{
    startOn(kTwoPrinters);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const Case cases[] = {
        {"MAXLENPRODUCTNAME", {"+OK#40"}},
        {"MAXLENPRODUCTNAME#20", {"+OK#20"}},
        {"MAXLENPRODUCTNAME#dużo", {"+OK#20"}},
        {"CHARSET", {"+OK#UTF8"}},
        {"CHARSET#win1250", {"+OK#WINDOWS-1250"}},
        {"CHARSET", {"+OK#WINDOWS-1250"}},
        {"CHARSET#Mazovia", {"+OK#Mazovia"}},
        {"GETLASTDOCID", {"+OK#0"}},
        {"GETLASTDOCID#1", {"+OK#0"}},
        {"GETVERSION", {"+OK#ZulPrinter v2.0"}},
        {"GETPROTOCOL", {"+OK#ZulSimulate"}},
        {"GETCOM", {"+OK#COM1"}},
        {"GETVATRATES", {"+OK#23#8#0#"}},
        {"INTRANSACTION", {"+OK#0"}},
        {"TRANSACTIONLOCK", {"+OK#1"}},
        {"TRANSACTIONLOCK", {"+OK#0"}},
        {"TRANSACTIONUNLOCK", {"+OK#1"}},
        {"TRANSACTIONLOCK", {"+OK#1"}},
        {"TRANSACTIONUNLOCK", {"+OK#1"}},
        {"SUPPORT#receipt", {"+OK#1"}},
        {"SUPPORT", {"+ERR#1#Nierozponana komenda: SUPPORT"}},
        {"DRAWER", {"+OK#"}},
        {"BEEP", {"+OK#"}},
        {"PAPERFEED", {"+OK#"}},
        {"STATUS", {"+OK#0"}},
        {"TESTPRINTER", {"+OK"}},
        // What the simulation does not offer fails with the printer's error.
        {"CARDTRANSACTIONPRINT", {"+ERR#Funkcja nie jest obsługiwana!:CardTransactionPrint"}},
        {"LOGIN#jan#Jan Kowalski", {"+ERR#Funkcja nie jest obsługiwana!:Login"}},
        {"LOGOUT", {"+ERR#Funkcja nie jest obsługiwana!:LogoutExt"}},
        {"LOGOUTEXT#jan", {"+ERR#Funkcja nie jest obsługiwana!:LogoutExt"}},
        {"<sdev", {"+ERR#Funkcja nie jest obsługiwana!:sendCMD"}},
    };
    expectAnswers(fScript, cases);
    EXPECT_EQ(run(fScript, "GETLASTDOC"), QStringList{"+OK#0/" + today});
    const QString clock = run(fScript, "GETDATETIME").value(0);
    EXPECT_TRUE(QDateTime::fromString(clock.mid(4), "yyyy-MM-dd HH:mm:ss").isValid()) << qPrintable(clock);
    EXPECT_TRUE(clock.startsWith("+OK#" + today)) << qPrintable(clock);
}

TEST_F(PrinterCommands, CashOperationsAndReportsOfTheSimulatedPrinter)
{
    startOn(kTwoPrinters);
    const Case cases[] = {
        {"CASH", {"+OK#0.00"}},
        {"CASHIN#12,5", {"+OK"}},
        {"CASH", {"+OK#12.50"}},
        {"CASHOUT#2.25", {"+OK"}},
        {"CASHBACK#0,25", {"+OK"}},
        {"CASH", {"+OK#10.00"}},
        // An amount that is no number as a whole never reaches the printer.
        {"CASHIN#abc", {"+ERR#Nieprawidłowa liczba \"abc\" w argumencie polecenia CASHIN"}},
        {"CASHIN#5 EUR", {"+ERR#Nieprawidłowa liczba \"5 EUR\" w argumencie polecenia CASHIN"}},
        {"CASHOUT#1e3", {"+ERR#Nieprawidłowa liczba \"1e3\" w argumencie polecenia CASHOUT"}},
        {"CASHBACK#4.5x", {"+ERR#Nieprawidłowa liczba \"4.5x\" w argumencie polecenia CASHBACK"}},
        {"CASH", {"+OK#10.00"}},
        {"CASHREPORT", {"+OK"}},
        {"REPORTCASH", {"+OK"}},
        {"REPORTDAY", {"+ERR#Funkcja nie jest obsługiwana!"}},
        {"REPORTMONTHLY", {"+ERR#Funkcja nie jest obsługiwana!"}},
    };
    expectAnswers(fScript, cases);

    // Reports wait until the open document is closed.
    ASSERT_TRUE(fScript.Printer()->TransactionStart(QString(), QString()));
    const Case refused[] = {
        {"REPORTDAY", {"+ERR#Transaction in progress..."}},
        {"REPORTDAY#2026-01-05", {"+ERR#Transaction in progress..."}},
        {"REPORTMONTHLY", {"+ERR#Transaction in progress..."}},
        {"INTRANSACTION", {"+OK#1"}},
        {"CASHIN#1", {"+OK"}},
    };
    expectAnswers(fScript, refused);
}

// A channel that must send the password: the printer is set up and connected for it before
// it is refused; the protocol list asks for no password.
TEST_F(PrinterCommands, ANetworkChannelNeedsThePasswordForAllButTheProtocolList)
{
    startOn(kTwoPrinters);
    TZulCommandSession channel(0, nullptr);
    channel.setVerifyPermission(true);
    const QString refusal = "+ERR#3#Brak autoryzacji do wykonywania komend (1)!";
    const QString protocols =
        "+OK#" + TZulFiscalPrinter::getProtocolsArray().join(QLatin1Char('|'));
    const Case before[] = {
        {"PROTOCOLS", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}},
        {"COMLIST", {refusal}},
        {"COMPORT", {refusal}},
        {"PRINTERS", {refusal}},
        {"CONNECTED", {refusal}},
        {"SETPRINTER#kasa2", {refusal}},
        {"STATUS", {refusal}},
        {"CASHIN#5", {refusal}},
        {"<sdev", {refusal}},
        {"PROTOCOLS", {protocols}},
        {"PASSWORD#QormaTelix", {"+OK"}},
        {"COMLIST", {"+OK#" + TZulFiscalPrinter::getComList()}},
        {"PRINTERS", {"+OK#2#kasa1|COM1|ZulSimulate|:0#kasa2||ZulSimulate|10.0.0.5:6666#"}},
        {"STATUS", {"+OK#0"}},
        {"CASH", {"+OK#0.00"}},
    };
    expectAnswers(channel, before);
    EXPECT_TRUE(protocols.startsWith("+OK#Posnet|Posnet Online|")) << qPrintable(protocols);

    // The protocol list is a greeting: it keeps no printer connected longer.
    fService->setAutoDisconnectTimer(5);
    run(channel, "PROTOCOLS");
    EXPECT_EQ(fService->AutoDisconnectTimer(), 5);
    run(channel, "GETVERSION");
    EXPECT_EQ(fService->AutoDisconnectTimer(), 60);
}

// ---- The frames sent to a Posnet printer ----------------------------------------------------

class PosnetPrinterCommands : public PrinterCommands
{
protected:
    void SetUp() override
    {
        PrinterCommands::SetUp();
        ASSERT_TRUE(fPeer.startTcp());
        startOn("[FiscalPrinter1]\r\nName=posnet\r\nProtocol=posnet\r\nIP=127.0.0.1\r\nIPPort=" +
                QByteArray::number(fPeer.port()) + "\r\n");
        ASSERT_EQ(run(fScript, "CONNECTED"), QStringList{"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"});
        ASSERT_EQ(run(fScript, "INTRANSACTION"), QStringList{"+OK#0"});
        fPeer.clearJournal();
    }
    PosnetPeer fPeer;
};

// The frames the commands sent; the connection checks that come before each command are left out.
QList<QByteArray> commandFrames(const PosnetPeer &lPeer)
{
    QList<QByteArray> frames;
    for (const QByteArray &frame : lPeer.rawJournal())
        if (!frame.startsWith("\x02rtcget\t"))
            frames.append(frame);
    return frames;
}

// STX, the text after "<" with its escapes as bytes and Polish letters in Windows-1250, "#"
// kept, then the checksum and ETX; the answer is the printer's whole reply frame as text.
TEST_F(PosnetPrinterCommands, RawFrameIsSentWithItsEscapesDecodedAndItsChecksum)
{
    EXPECT_EQ(run(fScript, "<echo[tab]ąć#1[TAB]"), QStringList{"+OK#\x02" "echo\t#4072\x03"});
    EXPECT_EQ(run(fScript, "#{posnet}<sdev[TAB]"), QStringList{"+OK#\x02" "sdev\t#233A\x03"});
    EXPECT_EQ(commandFrames(fPeer), (QList<QByteArray>{QByteArray("\x02" "echo\t\xb9\xe6#1\t#E35F\x03"),
                                                       QByteArray("\x02" "sdev\t#233A\x03")}));
}

TEST_F(PosnetPrinterCommands, StatusAndCashInSendTheirCommands)
{
    EXPECT_EQ(run(fScript, "STATUS"), QStringList{"+OK#0"});
    EXPECT_EQ(run(fScript, "CASHIN#12,5"), QStringList{"+OK"});
    EXPECT_EQ(commandFrames(fPeer), (QList<QByteArray>{QByteArray("\x02" "sprn\t#BE45\x03"),
                                                       QByteArray("\x02" "cash\tkw1250\twp1\t#4877\x03")}));
    fPeer.clearJournal();
    EXPECT_EQ(run(fScript, "CASHIN#1 234,50 zł"), QStringList{"+OK"});
    EXPECT_EQ(fPeer.journal().filter("cash\t"), QStringList{"cash\tkw123450\twp1\t"});
}

// A cash movement is a positive amount, the command giving its direction: zero or less, after
// rounding to hundredths, is refused and nothing is sent.
TEST_F(PosnetPrinterCommands, CashMovementsOfZeroOrLessAreRefusedAndNeverSent)
{
    const Case refused[] = {
        {"CASHIN#-5", {"+ERR#Nieprawidłowa kwota \"-5\" w argumencie polecenia CASHIN: musi być większa od zera"}},
        {"CASHIN#0", {"+ERR#Nieprawidłowa kwota \"0\" w argumencie polecenia CASHIN: musi być większa od zera"}},
        {"CASHIN#0,004",
         {"+ERR#Nieprawidłowa kwota \"0,004\" w argumencie polecenia CASHIN: musi być większa od zera"}},
        {"CASHIN#", {"+ERR#Nieprawidłowa kwota \"\" w argumencie polecenia CASHIN: musi być większa od zera"}},
        {"CASHOUT#-0,01",
         {"+ERR#Nieprawidłowa kwota \"-0,01\" w argumencie polecenia CASHOUT: musi być większa od zera"}},
        {"CASHBACK#0.00",
         {"+ERR#Nieprawidłowa kwota \"0.00\" w argumencie polecenia CASHBACK: musi być większa od zera"}},
    };
    expectAnswers(fScript, refused);
    EXPECT_EQ(commandFrames(fPeer), QList<QByteArray>()) << qPrintable(fPeer.journal().join('|'));
    EXPECT_EQ(run(fScript, "CASHIN#0,005"), QStringList{"+OK"});
    EXPECT_EQ(fPeer.journal().filter("cash\t"), QStringList{"cash\tkw1\twp1\t"});
}

// A status the printer refuses, or a mechanism code above 0, fails STATUS with its text;
// TESTPRINTER answers that error and then "+OK".
TEST_F(PosnetPrinterCommands, AFailingStatusIsAnsweredWithThePrintersError)
{
    PosnetPeer::Rule refused;
    refused.answer = PosnetPeer::Answer::Error;
    refused.errorCode = 1;
    refused.times = 2;
    fPeer.setRule("sprn", refused);
    const QStringList status = run(fScript, "STATUS");
    const QStringList test = run(fScript, "TESTPRINTER");
    fPeer.setReply("sprn", {"pr2"});
    const QStringList mechanism = run(fScript, "STATUS");
    const QStringList mechanismTest = run(fScript, "TESTPRINTER");
    fPeer.setReply("sprn", {"pr0"});
    const QStringList ready = run(fScript, "TESTPRINTER");
    EXPECT_EQ(status, QStringList{"+ERR#Nierozpoznana komenda Kod:1"});
    EXPECT_EQ(test, (QStringList{"+ERR#Nierozpoznana komenda Kod:1", "+OK"}));
    EXPECT_EQ(mechanism, QStringList{"+ERR#Brak dostępu do mechanizmu"});
    EXPECT_EQ(mechanismTest, (QStringList{"+ERR#Brak dostępu do mechanizmu", "+OK"}));
    EXPECT_EQ(ready, QStringList{"+OK"});
}

// The report frames: the day given, today for a text that is no date, and always the month
// before this one, whatever the argument.
TEST_F(PosnetPrinterCommands, ReportsAskForTheDayGivenAndForThePreviousMonth)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString monthBefore = QDate::currentDate().addMonths(-1).toString("yyyy-MM-dd");
    EXPECT_EQ(run(fScript, "REPORTDAY#2026-01-05"), QStringList{"+OK"});
    EXPECT_EQ(run(fScript, "REPORTDAY#wczoraj"), QStringList{"+OK"});
    EXPECT_EQ(run(fScript, "REPORTMONTHLY#2020-01"), QStringList{"+OK"});
    QStringList reports;
    for (const QString &frame : fPeer.journal())
        if (frame.contains("rep\t"))
            reports.append(frame);
    EXPECT_EQ(reports, (QStringList{"dailyrep\tda2026-01-05\t", "dailyrep\tda" + today + "\t",
                                    "monthlyrep\tda" + monthBefore + "\t"}));
}

} // namespace
