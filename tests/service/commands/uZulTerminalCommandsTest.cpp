// The payment terminal's commands through the command interpreter of the service started in
// the test's process, on the eService test terminal over loopback: the choice of the
// session's terminal, its connection, its state and the operations that move no money.
#include "tests/peers/EServicePeer.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "tests/service/ZulServiceTestTree.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

class TerminalCommands : public zultest::ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_TRUE(fPeer.startTcp());
    }

    // "pinpad" on the test terminal (the current one) and "zapas" on a port nobody listens on.
    TQamFiscalPrinter &startWithTerminals()
    {
        fTree.writeConfig("[Settings]\r\nTCPServerPass=tajne\r\n"
                          "[PaymentTerminal1]\r\nName=pinpad\r\nProtocol=eService\r\nIP=127.0.0.1\r\nIPPort=" +
                          QByteArray::number(fPeer.port()) +
                          "\r\n[PaymentTerminal2]\r\nName=zapas\r\nProtocol=eService\r\nIP=127.0.0.1\r\nIPPort=1\r\n");
        TQamFiscalPrinter &service = start();
        EXPECT_TRUE(service.InitTerminals());
        return service;
    }

    static QStringList run(TQamFiscalPrinter &lService, TZulCommandSession &lSession, const QString &lLine)
    {
        QStringList answers;
        lService.RunCmd(lSession, answers, lLine);
        return answers;
    }

    struct Case
    {
        QString Line;
        QStringList Answers;
    };
    static void runCases(TQamFiscalPrinter &lService, TZulCommandSession &lSession, const std::vector<Case> &lCases)
    {
        for (const Case &c : lCases)
            EXPECT_EQ(run(lService, lSession, c.Line), c.Answers) << qPrintable(c.Line);
    }

    // The request codes of the frames the terminal received ("20", "21", ..., "EOT").
    QStringList requests() const
    {
        QStringList codes;
        for (const EServicePeer::Frame &frame : fPeer.journal())
            codes.append(frame.fields.value(0));
        return codes;
    }

    EServicePeer fPeer;
};

TEST_F(TerminalCommands, ListChoiceAndStateOfTheSessionsTerminal)
{
    TQamFiscalPrinter &service = startWithTerminals();
    const QString port = QString::number(fPeer.port());
    TZulCommandSession session(0, nullptr);
    runCases(service, session,
             {
                 {"TERMINAL_PROTOCOLS", {"+OK#eService MCX"}},
                 {"TERMINALS", {"+OK#2#pinpad||eService MCX|127.0.0.1:" + port + "#zapas|Nieznany|Nieznany|Nieznany:0#"}},
                 // Without a terminal of its own the session takes up the service's current one.
                 {"TERMINAL_CONNECTED", {"+OK#1"}},
                 {"TERMINAL_GETPROTOCOL", {"+OK#eService MCX"}},
                 // A terminal on TCP has no serial port.
                 {"TERMINAL_GETCOM", {"+ERR#"}},
                 {"TERMINAL_FNCSTATUS", {"+OK#0#Gotowy do transakcji##"}},
                 {"TERMINAL_STATUS", {"+OK#0#Gotowy do transakcji##"}},
                 {"TERMINAL_LAST", {"+OK#"}},
                 {"SETTERMINAL", {"+ERR#Nie podano prawidłowych parametrów!"}},
                 // A number is a name like any other: there is no terminal named "2".
                 {"SETTERMINAL#2", {"+ERR#Nie odnaleziono terminala o tej nazwie!"}},
                 {"SETTERMINAL#ZAPAS", {"+OK"}},
                 {"TERMINAL_CONNECTED", {"+OK#0"}},
                 {"TERMINAL_STATUS", {"+ERR#2#Terminal nie jest podłączony!"}},
             });
    EXPECT_EQ(session.Terminal(), service.FindTerminal("zapas"));
    // The choice is the session's: the service's current terminal and another session's stay.
    EXPECT_EQ(service.Terminal(), service.FindTerminal("pinpad"));
    TZulCommandSession other(0, nullptr);
    EXPECT_EQ(run(service, other, "TERMINAL_CONNECTED"), QStringList{"+OK#1"});

    // A port and protocol are kept for the terminal's next connection.
    EXPECT_EQ(run(service, session, "SETTERMINAL#COM7#eService"), QStringList{"+OK"});
    EXPECT_EQ(service.FindTerminal("zapas")->lastCom(), "COM7");
    EXPECT_EQ(service.FindTerminal("zapas")->lastProtocol(), "eService");
    // A connected terminal keeps its connection when it is chosen again.
    fPeer.clearJournal();
    EXPECT_EQ(run(service, session, "SETTERMINAL#pinpad"), QStringList{"+OK"});
    EXPECT_EQ(run(service, session, "TERMINAL_CONNECTED"), QStringList{"+OK#1"});
    EXPECT_FALSE(requests().contains("EOT"));
}

// Disconnecting a terminal that has no connection says so; a reconnection brings a terminal
// back whether or not it was connected.
TEST_F(TerminalCommands, DisconnectAnswersTheTerminalsRefusalAndReconnectConnectsAgain)
{
    TQamFiscalPrinter &service = startWithTerminals();
    TZulCommandSession session(0, nullptr);
    runCases(service, session,
             {
                 {"TERMINAL_DISCONNECT", {"+OK"}},
                 {"TERMINAL_CONNECTED", {"+OK#0"}},
                 {"TERMINAL_DISCONNECT", {"+ERR#Brak połączenia z terminalem!"}},
                 {"TERMINAL_RECONNECT", {"+OK#"}},
                 {"TERMINAL_CONNECTED", {"+OK#1"}},
                 {"TERMINAL_RECONNECT", {"+OK#"}},
                 {"TERMINAL_CONNECTED", {"+OK#1"}},
                 {"TERMINAL_DISCONNECT", {"+OK"}},
                 {"TERMINAL_CONNECT", {"+OK"}},
                 {"TERMINAL_CONNECTED", {"+OK#1"}},
             });
}

// While a payment begun on the terminal has not ended, neither a disconnection nor a
// reconnection takes its link: the terminal stays connected and is sent nothing.
TEST_F(TerminalCommands, DisconnectAndReconnectWaitForARunningPaymentToEnd)
{
    TQamFiscalPrinter &service = startWithTerminals();
    TZulCommandSession session(0, nullptr);
    const auto pinpad = service.FindTerminal("pinpad");
    ASSERT_TRUE(pinpad->fncBegin(12.5));
    fPeer.clearJournal();
    runCases(service, session,
             {
                 {"TERMINAL_DISCONNECT", {"+ERR#Trwa przetwarzanie płatności!"}},
                 {"TERMINAL_RECONNECT", {"+ERR#Trwa przetwarzanie płatności!"}},
                 {"TERMINAL_CONNECTED", {"+OK#1"}},
             });
    EXPECT_TRUE(fPeer.journal().isEmpty());

    for (int i = 0; i < 4; ++i)
        run(service, session, "TERMINAL_FNCSTATUS");
    int32_t type = 0;
    int32_t result = -1;
    QString text;
    QStringList record;
    ASSERT_TRUE(pinpad->fncEnd(type, result, text, &record));
    EXPECT_EQ(run(service, session, "TERMINAL_FNCSTATUS"), QStringList{"+OK#0#Gotowy do transakcji##"});
    EXPECT_EQ(run(service, session, "TERMINAL_DISCONNECT"), QStringList{"+OK"});
    EXPECT_EQ(fPeer.chargeRequests(), 1);
}

// A payment started on the terminal is followed through the status commands and its record
// read afterwards; the management-server call and the batch read reach the terminal.
TEST_F(TerminalCommands, StatusCommandsFollowAPaymentAndTheRecordIsReadAfterIt)
{
    TQamFiscalPrinter &service = startWithTerminals();
    TZulCommandSession session(0, nullptr);
    const auto pinpad = service.FindTerminal("pinpad");
    ASSERT_TRUE(pinpad->fncBegin(12.5));
    runCases(service, session,
             {
                 {"TERMINAL_FNCSTATUS", {"+OK#1#Oczekiwanie na kartę#S1#"}},
                 {"TERMINAL_STATUS", {"+OK#1#Oczekiwanie na kartę##"}},
                 {"TERMINAL_FNCSTATUS", {"+OK#2#Oczekiwanie na PIN#S2#"}},
                 {"TERMINAL_FNCSTATUS", {"+OK#4#Komunikacja z serwerem#S3#"}},
                 {"TERMINAL_FNCSTATUS", {"+OK#6#Oczekiwanie na zakończenie#S4#"}},
             });
    int32_t type = 0;
    int32_t result = -1;
    QString text;
    QStringList record;
    ASSERT_TRUE(pinpad->fncEnd(type, result, text, &record));
    ASSERT_GT(record.size(), 12);
    const QStringList last = run(service, session, "TERMINAL_LAST");
    ASSERT_EQ(last.size(), 1);
    EXPECT_TRUE(last[0].startsWith("+OK#000123|AUTH77|T0001|MID4455|************1234|2024-05-17|09:05:00|VISA|"))
        << qPrintable(last[0]);
    EXPECT_EQ(last[0].section('|', 12, 12), "1250");

    fPeer.clearJournal();
    runCases(service, session, {{"TERMINAL_FNCCONNECTTMS", {"+OK"}}, {"TERMINAL_FNCBATCHREAD", {"+OK"}}});
    const QList<EServicePeer::Frame> frames = fPeer.journal();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].fields, (QStringList{"21", "1", "40"}));
    EXPECT_EQ(frames[1].fields, (QStringList{"25", "1"}));
    EXPECT_EQ(fPeer.chargeRequests(), 1);
    // Ready again: the payment is over, and the end of the program need not wait for it.
    EXPECT_EQ(run(service, session, "TERMINAL_FNCSTATUS"), QStringList{"+OK#0#Gotowy do transakcji##"});
}

TEST_F(TerminalCommands, DataInputReachesTheTerminalUnlessItsTextHoldsAFrameControlByte)
{
    TQamFiscalPrinter &service = startWithTerminals();
    TZulCommandSession session(0, nullptr);
    fPeer.clearJournal();
    EXPECT_EQ(run(service, session, "TERMINAL_FNCDATAINPUT#S1#1234"), QStringList{"+OK"});
    const QString refusal = "+ERR#Tekst dla terminala zawiera niedozwolony znak sterujący Kod:9985";
    // STX, ETX, EOT and FS inside the text, and FS inside the sequence.
    for (const char16_t control : {u'\x02', u'\x03', u'\x04', u'\x1c'}) {
        const QString line = "TERMINAL_FNCDATAINPUT#S1#12" + QString(QChar(control)) + "3";
        EXPECT_EQ(run(service, session, line), QStringList{refusal}) << int(control);
    }
    EXPECT_EQ(run(service, session, "TERMINAL_FNCDATAINPUT#S" + QString(QChar(u'\x1c')) + "1#12"),
              QStringList{refusal});
    ASSERT_EQ(fPeer.journal().size(), 1);
    EXPECT_EQ(fPeer.journal()[0].fields, (QStringList{"23", "1", "S1", "1234"}));
}

// The HTTP server's own password lets its sessions past the other commands' checks, but the
// data input asks for the channels' password whatever the channel.
TEST_F(TerminalCommands, DataInputOverHttpNeedsTheChannelsPassword)
{
    TQamFiscalPrinter &service = startWithTerminals();
    constexpr int32_t kHttp = 6;
    TZulCommandSession session(kHttp, nullptr);
    session.setVerifyPermission(true);
    const QString refusal = "+ERR#3#Brak autoryzacji do wykonywania komend (1)!";
    runCases(service, session,
             {
                 {"TERMINAL_CONNECTED", {"+OK#1"}},
                 {"TERMINAL_FNCDATAINPUT#S1#1234", {refusal}},
                 {"PASSWORD#tajne", {"+OK"}},
                 {"TERMINAL_FNCDATAINPUT#S1#1234", {"+OK"}},
             });
    TZulCommandSession tcp(1, nullptr);
    tcp.setVerifyPermission(true);
    EXPECT_EQ(run(service, tcp, "TERMINAL_CONNECTED"), QStringList{refusal});
    EXPECT_EQ(run(service, tcp, "TERMINAL_PROTOCOLS"), QStringList{"+OK#eService MCX"});
}

TEST_F(TerminalCommands, WithoutTerminalsTheCommandsSaySo)
{
    TQamFiscalPrinter &service = start();
    ASSERT_TRUE(service.InitTerminals());
    TZulCommandSession session(0, nullptr);
    const QStringList none{"+ERR#3#Brak zainicjowanego terminala!"};
    runCases(service, session,
             {
                 {"TERMINALS", {"+OK#0#"}},
                 {"TERMINAL_PROTOCOLS", none},
                 {"SETTERMINAL#pinpad", none},
                 {"TERMINAL_STATUS", none},
                 {"TERMINAL_FNCDATAINPUT#S1#1", none},
             });
}

} // namespace
