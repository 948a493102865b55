// The command interpreter on a host of the test's own (a fixed clock, a wait that only
// counts its steps), then inside the running service on the simulated printer and its
// SQLite database.
#include "service/commands/uZulCommandInterpreter.h"

#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "tests/service/ZulServiceTestTree.h"
#include "service/uZulPrinter.h"
#include "platform/ZulProgramEnd.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

class TestHost final : public IZulCommandHost
{
public:
    QString ProgramTitle() const override { return QStringLiteral("zulPrinter v3.1.0"); }
    QString CommandPassword() const override { return Password; }
    std::shared_ptr<TZulFiscalPrinter> InitialisePrinters() override
    {
        ++Initialised;
        if (OnInitialise)
            OnInitialise();
        return {};
    }
    TZulFiscalPrinterEntries FiscalPrinters() const override { return {}; }
    TZulDeviceEntries<TZulPaymentTerminal> Terminals() const override { return {}; }
    std::shared_ptr<TZulPaymentTerminal> CurrentTerminal() const override { return {}; }
    TZulDeviceEntries<TZulGPrinter> GPrinters() const override { return {}; }
    std::shared_ptr<TZulGPrinter> CurrentGPrinter() const override { return {}; }
    TZulDeviceEntries<TZulScanner> Scanners() const override { return {}; }
    std::shared_ptr<TZulScanner> CurrentScanner() const override { return {}; }
    TZulCardPayments *CardPayments() override { return nullptr; }
    QDateTime LocalNow() const override { return Clock; }
    void CommandArrived() override { ++Arrived; }
    void PrinterConnected(TZulFiscalPrinter &) override {}
    std::chrono::steady_clock::time_point Monotonic() const override { return Now; }
    void WaitStep() override
    {
        Now += 10ms;
        ++Steps;
        if (OnStep)
            OnStep();
    }
    void LogPrinter(const QString &) override {}

    TQamDatabase *Database() override { return nullptr; }
    QString DatabaseProblem() const override { return Problem; }
    QString SettingsFile() const override { return {}; }
    QString DataFolder() const override { return {}; }
    void ReloadSettings(bool lReinitPrinters) override { Calls.append(lReinitPrinters ? "reload+" : "reload"); }
    void CloseApplication() override { Calls.append("close"); }
    void RunLoop() override { Calls.append("loop"); }
    void RunDocumentPool() override
    {
        Calls.append("pool");
        if (OnDocumentPool)
            OnDocumentPool();
    }
    void RunFilePool(int32_t lID) override
    {
        Calls.append(QStringLiteral("files%1").arg(lID));
        if (OnPool)
            OnPool();
    }
    void RunFormTimers() override { Calls.append("timers"); }
    int32_t TakeJobFile(const QString &, int32_t, QString &lError) override
    {
        lError = "no intake";
        return -1;
    }

    QString Password = QStringLiteral("QormaTelix");
    QStringList Calls;
    int Initialised = 0;
    int Arrived = 0;
    std::function<void()> OnInitialise;
    std::function<void()> OnDocumentPool;
    QDateTime Clock{QDate(2026, 3, 7), QTime(8, 5, 9)};
    QString Problem;
    std::chrono::steady_clock::time_point Now;
    int Steps = 0;
    std::function<void()> OnStep;
    std::function<void()> OnPool;
};

class CommandInterpreter : public ::testing::Test
{
protected:
    // Runs lLine in lSession; answers its answers and sets fBreak.
    QStringList run(const QString &lLine, TZulCommandSession &lSession)
    {
        QStringList answers;
        fBreak = fInterpreter.Run(lSession, answers, lLine);
        return answers;
    }
    QStringList run(const QString &lLine) { return run(lLine, fScript); }

    TestHost fHost;
    TZulCommandInterpreter fInterpreter{fHost};
    TZulCommandSession fScript{4, nullptr};
    bool fBreak = false;
};

TEST_F(CommandInterpreter, AnswersEachLineAsItsGrammarAndCommandSay)
{
    struct Case
    {
        const char *Line;
        QStringList Answers;
        bool Break;
    };
    const Case cases[] = {
        {"  ;note", {}, false},
        {"/x", {}, false},
        {"", {"+ERR#1#Nierozponana komenda: "}, false},
        {"#;note", {"+ERR#1#Nierozponana komenda: ;NOTE"}, false},
        {"##HELLO", {"+ERR#1#Nierozponana komenda: "}, false},
        {"hello", {"+OK#zulPrinter v3.1.0"}, false},
        {"#HeLLo#x", {"+OK#zulPrinter v3.1.0"}, false},
        {"VERSION", {"+OK#zulPrinter v3.1.0"}, false},
        {"{}HELLO", {"+OK#zulPrinter v3.1.0"}, false},
        {"{posnet}HELLO", {}, false},
        {"{posnetHELLO", {"+ERR#1#Nierozponana komenda: {POSNETHELLO"}, false},
        {"DATE", {"+OK#2026-03-07"}, false},
        {"time#x", {"+OK#08:05:09"}, false},
        {" DateTime ", {"+OK#2026-03-07 08:05:09"}, false},
        {"SELECT#id", {"+ERR#1#Nierozponana komenda: SELECT"}, false},
        {"printer_info#[a=b]", {"+ERR#1#Nierozponana komenda: PRINTER_INFO"}, false},
        {"CONNECTED", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}, false},
        {"INTRANSACTION", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}, false},
        {"CONFIGFILE", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}, false},
        {"CONFIG", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}, false},
        {"GET#Settings#TCPServerPass", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}, false},
        {"SET#Settings#Frequency#20", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}, false},
        {"RELOADCONFIG#TAK", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}, false},
        {"PASSWORD#qormatelix", {"+ERR#4#Niepoprawne hasło!"}, true},
        {"PASSWORD#QormaTelix", {"+OK"}, false},
        {"PASSWORDZUL# QormaTelix", {"+ERR#4#Niepoprawne hasło!"}, true},
        {"passwordzul#QormaTelix", {"+OK"}, false},
        {"PASSWORD#Qorma[Te]lix", {"+ERR#4#Niepoprawne hasło!"}, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(QString::fromUtf8(c.Line)), c.Answers) << c.Line;
        EXPECT_EQ(fBreak, c.Break) << c.Line;
    }
}

TEST_F(CommandInterpreter, PasswordWithBracketsIsComparedWhole)
{
    fHost.Password = "ab[1]c";
    EXPECT_EQ(run("PASSWORD#abc"), QStringList{"+ERR#4#Niepoprawne hasło!"});
    EXPECT_EQ(run("PASSWORD#ab[1]c"), QStringList{"+OK"});
}

// The journal keeps a document's lines from its first line on, whatever their command, and a
// new document starts it afresh.
TEST_F(CommandInterpreter, JournalKeepsEveryLineOfTheDocumentBeingBuilt)
{
    run("DATE");
    EXPECT_EQ(fScript.Journal().Type(), TZulCommandJournal::None);
    EXPECT_TRUE(fScript.Journal().Lines().isEmpty());
    for (const char *line : {"RECEIPT#", "DATE", "ITEM#Chleb#[vat=A]#1", "COMMIT#"})
        run(line);
    EXPECT_EQ(fScript.Journal().Type(), TZulCommandJournal::Receipt);
    EXPECT_EQ(fScript.Journal().Lines(), QStringList({"RECEIPT#", "DATE#", "ITEM#Chleb##1", "COMMIT#"}));
    run("invoice#x");
    run(";comment");
    run("HELLO");
    EXPECT_EQ(fScript.Journal().Type(), TZulCommandJournal::Invoice);
    EXPECT_EQ(fScript.Journal().Lines(), QStringList({"INVOICE#x", "HELLO#"}));
    TZulCommandSession other(0, nullptr);
    run("DATE", other);
    EXPECT_TRUE(other.Journal().Lines().isEmpty());
    fScript.Journal().Clear();
    run("DATE");
    EXPECT_EQ(fScript.Journal().Type(), TZulCommandJournal::None);
    EXPECT_TRUE(fScript.Journal().Lines().isEmpty());
}

// The pools' own command lines get past the wait at once: the command that starts a pool lets
// go of its turn first.
TEST_F(CommandInterpreter, ServiceCommandsAnswerAndStartTheirWorkAndThePoolsLinesRunAtOnce)
{
    struct Case
    {
        const char *Line;
        QStringList Answers;
        QStringList Calls;
    };
    const Case cases[] = {
        {"CLOSE", {"+OK"}, {"close"}},
        {"RUNLOOP", {"+OK"}, {"loop"}},
        {"RUNPOOL#x", {"+OK"}, {"pool"}},
        {"RUNFISCALPOOL", {"+OK"}, {"files0"}},
        {"RUNONTIMER", {"+OK"}, {"timers"}},
    };
    for (const Case &c : cases) {
        fHost.Calls.clear();
        EXPECT_EQ(run(c.Line), c.Answers) << c.Line;
        EXPECT_EQ(fHost.Calls, c.Calls) << c.Line;
    }

    QStringList poolAnswers;
    fHost.OnPool = [&] { fInterpreter.Run(fScript, poolAnswers, "DATE"); };
    run("RUNFISCALPOOL");
    EXPECT_EQ(poolAnswers, QStringList{"+OK#2026-03-07"});
    EXPECT_EQ(fHost.Steps, 0);

    // Closing the program asks for an authorised channel.
    fHost.Calls.clear();
    TZulCommandSession tcp(0, nullptr);
    tcp.setVerifyPermission(true);
    EXPECT_EQ(run("CLOSE", tcp), QStringList{"+ERR#3#Brak autoryzacji do wykonywania komend (1)!"});
    EXPECT_EQ(fHost.Calls, QStringList());
}

// Odd lines get an answer and leave the interpreter free for the next line.
TEST_F(CommandInterpreter, OddLinesAreAnsweredAndTheNextLineRuns)
{
    const QString manySeparators = "HELLO" + QString(20000, '#');
    const QString manyArguments = "NOSUCH" + QString("#a").repeated(20000);
    const QString notUtf8 = QString::fromUtf8(QByteArray("DATE\xff\xfe#x"));
    const QString unclosedBlock = "NOSUCH#x#[vat=A#qty=2";
    EXPECT_EQ(run(manySeparators), QStringList{"+OK#zulPrinter v3.1.0"});
    EXPECT_EQ(run(manyArguments), QStringList{"+ERR#1#Nierozponana komenda: NOSUCH"});
    EXPECT_EQ(run(notUtf8), QStringList{"+ERR#1#Nierozponana komenda: DATE\uFFFD\uFFFD"});
    EXPECT_EQ(run(unclosedBlock), QStringList{"+ERR#1#Nierozponana komenda: NOSUCH"});
    EXPECT_EQ(run("DATE"), QStringList{"+OK#2026-03-07"});
    EXPECT_EQ(fHost.Steps, 0);
}

TEST_F(CommandInterpreter, ClockCommandsKeepTheLeadingZerosOfEveryField)
{
    struct Case
    {
        QDateTime Clock;
        const char *Date;
        const char *Time;
        const char *DateTime;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "+OK#2026-12-31", "+OK#23:59:59", "+OK#2026-12-31 23:59:59"},
        {QDateTime(QDate(5, 1, 2), QTime(0, 0, 0)), "+OK#0005-01-02", "+OK#00:00:00", "+OK#0005-01-02 00:00:00"},
        {QDateTime(QDate(12026, 3, 7), QTime(8, 5, 9)), "+OK#12026-03-07", "+OK#08:05:09", "+OK#12026-03-07 08:05:09"},
    };
    for (const Case &c : cases) {
        fHost.Clock = c.Clock;
        EXPECT_EQ(run("DATE"), QStringList{c.Date}) << c.Date;
        EXPECT_EQ(run("TIME"), QStringList{c.Time}) << c.Time;
        EXPECT_EQ(run("DATETIME"), QStringList{c.DateTime}) << c.DateTime;
    }
}

TEST_F(CommandInterpreter, ReloadConfigSetsThePrintersUpAnewOnlyForOneTakOrYes)
{
    TZulCommandSession session(4, std::make_shared<TZulFiscalPrinter>());
    struct Case
    {
        const char *Line;
        const char *Call;
    };
    const Case cases[] = {
        {"RELOADCONFIG", "reload"},        {"RELOADCONFIG#1", "reload+"},    {"reloadconfig#TAK", "reload+"},
        {"RELOADCONFIG#Yes", "reload+"},   {"RELOADCONFIG#tak", "reload+"},  {"RELOADCONFIG#0", "reload"},
        {"RELOADCONFIG#true", "reload"},   {"RELOADCONFIG# 1", "reload"},    {"RELOADCONFIG#tak#x", "reload"},
    };
    for (const Case &c : cases) {
        fHost.Calls.clear();
        EXPECT_EQ(run(c.Line, session), QStringList{"+OK"}) << c.Line;
        EXPECT_EQ(fHost.Calls, QStringList{c.Call}) << c.Line;
    }
    fHost.Calls.clear();
    run("RELOADCONFIG#TAK");
    EXPECT_TRUE(fHost.Calls.isEmpty());
}

TEST_F(CommandInterpreter, HelpNamesEveryCommandItKnows)
{
    const QStringList help = TZulCommandInterpreter::HelpLines();
    ASSERT_FALSE(help.isEmpty());
    EXPECT_EQ(help.first(), "HELLO - the program's name and version");
    for (const QString &line : help) {
        const QString name = line.section(" - ", 0, 0);
        EXPECT_FALSE(run(name + "#x").value(0).startsWith("+ERR#1#")) << qPrintable(name);
    }
}

TEST_F(CommandInterpreter, EveryCommandButTheGreetingsHoldsOffTheAutomaticDisconnection)
{
    struct Case
    {
        const char *Line;
        int Arrived;
    };
    const Case cases[] = {
        {";note", 0},     {"{posnet}STATUS", 0}, {"HELLO", 0},      {"VERSION", 0},
        {"DATE", 0},      {"TIME", 0},           {"DATETIME", 0},   {"PASSWORD#x", 0},
        {"PASSWORDZUL#x", 0}, {"STATUS", 1},     {"CONNECTED", 1},  {"INTRANSACTION", 1},
    };
    for (const Case &c : cases) {
        fHost.Arrived = 0;
        run(c.Line);
        EXPECT_EQ(fHost.Arrived, c.Arrived) << c.Line;
    }
}

TEST_F(CommandInterpreter, PrinterCommandsSetThePrintersUpOnlyWhenTheyNeedThemConnected)
{
    run("CONNECTED");
    EXPECT_EQ(fHost.Initialised, 0);
    run("INTRANSACTION");
    EXPECT_EQ(fHost.Initialised, 1);
}

TEST_F(CommandInterpreter, ChannelThatChecksPermissionRunsGuardedCommandsOnlyAfterItsPassword)
{
    const QStringList refused{"+ERR#3#Brak autoryzacji do wykonywania komend (1)!"};
    const QStringList noPrinter{"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"};
    fHost.Password = "tajne";
    TZulCommandSession tcp(0, nullptr);
    tcp.setVerifyPermission(true);
    EXPECT_EQ(run("HELLO", tcp), QStringList{"+OK#zulPrinter v3.1.0"});
    EXPECT_EQ(run("CONNECTED", tcp), refused);
    // The printer is looked for before the channel's authorisation.
    EXPECT_EQ(run("INTRANSACTION", tcp), noPrinter);
    EXPECT_EQ(fHost.Initialised, 1);
    EXPECT_EQ(run("PASSWORD#Tajne", tcp), QStringList{"+ERR#4#Niepoprawne hasło!"});
    EXPECT_EQ(run("CONNECTED", tcp), refused);
    EXPECT_EQ(run("PASSWORD#tajne", tcp), QStringList{"+OK"});
    EXPECT_EQ(run("CONNECTED", tcp), noPrinter);

    // Another channel starts unauthorised; the fixed service password authorises only while
    // it is the configured one (the default): a password of the user's own takes its place.
    TZulCommandSession other(0, nullptr);
    other.setVerifyPermission(true);
    EXPECT_EQ(run("CONNECTED", other), refused);
    EXPECT_EQ(run("PASSWORDZUL#QormaTelix", other), QStringList{"+ERR#4#Niepoprawne hasło!"});
    EXPECT_EQ(run("CONNECTED", other), refused);
    EXPECT_EQ(run("PASSWORDZUL#tajne", other), QStringList{"+OK"});
    EXPECT_EQ(run("CONNECTED", other), noPrinter);
    TZulCommandSession byDefault(0, nullptr);
    byDefault.setVerifyPermission(true);
    fHost.Password = "QormaTelix";
    EXPECT_EQ(run("PASSWORDZUL#QormaTelix", byDefault), QStringList{"+OK"});
    EXPECT_EQ(run("CONNECTED", byDefault), noPrinter);

    // The HTTP server checks its own password; an empty password lets every channel in.
    TZulCommandSession http(6, nullptr);
    http.setVerifyPermission(true);
    EXPECT_EQ(run("CONNECTED", http), noPrinter);
    TZulCommandSession late(0, nullptr);
    late.setVerifyPermission(true);
    fHost.Password.clear();
    EXPECT_EQ(run("CONNECTED", late), noPrinter);
}

TEST_F(CommandInterpreter, LineThatFindsACommandRunningPastTheWaitIsRefusedAndTheNextRuns)
{
    QStringList nested;
    bool nestedBreak = false;
    // While INTRANSACTION runs, its printer set-up runs another line.
    fHost.OnInitialise = [&] { nestedBreak = fInterpreter.Run(fScript, nested, "CONNECTED"); };
    EXPECT_EQ(run("INTRANSACTION"), QStringList{"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"});
    EXPECT_EQ(nested, QStringList{"+ERR#Transaction in progress..."});
    EXPECT_TRUE(nestedBreak);
    EXPECT_EQ(fHost.Steps, 1000);

    fHost.OnInitialise = {};
    EXPECT_EQ(run("HELLO"), QStringList{"+OK#zulPrinter v3.1.0"});
    EXPECT_EQ(fHost.Steps, 1000);
}

// A line waiting for its turn inside the running command (nested in its printer set-up) gives
// up at the program's end, not at the end of kBusyWait, so the end is not held up.
TEST_F(CommandInterpreter, LineWaitingForTheRunningCommandIsRefusedOnceTheProgramsEndIsAsked)
{
    QStringList nested;
    fHost.OnStep = [this] {
        if (fHost.Steps == 3)
            ZulAskProgramEnd();
    };
    fHost.OnInitialise = [&] { fInterpreter.Run(fScript, nested, "CONNECTED"); };
    static_cast<void>(run("INTRANSACTION"));
    ZulForgetProgramEnd();
    EXPECT_EQ(nested, QStringList{"+ERR#Transaction in progress..."});
    EXPECT_EQ(fHost.Steps, 3);
}

// A greeting, a clock or a password found waiting for the running command (a server answering
// inside that command's device wait) runs at once beside it, in its own session; any other
// line still waits.
TEST_F(CommandInterpreter, GreetingsClocksAndPasswordsRunBesideTheRunningCommand)
{
    fHost.Password = "tajne";
    TZulCommandSession other(0, nullptr);
    other.setVerifyPermission(true);
    QStringList nested;
    fHost.OnInitialise = [&] {
        for (const char *line : {"HELLO", "PASSWORD#tajne", "PASSWORDZUL#tajne"})
            static_cast<void>(fInterpreter.Run(other, nested, line));
    };
    static_cast<void>(run("INTRANSACTION"));
    EXPECT_EQ(nested, (QStringList{"+OK#zulPrinter v3.1.0", "+OK", "+OK"}));
    EXPECT_EQ(fHost.Steps, 0) << "none waited for the turn";
    EXPECT_TRUE(other.AuthorizedBy(TZulPassword::Channel));
    EXPECT_TRUE(other.AuthorizedBy(TZulPassword::Service));

    for (const char *line : {"HELLO", "DATE", "TIME", "DATETIME", "VERSION", "PASSWORD#x", "PASSWORDZUL#x"})
        EXPECT_TRUE(TZulCommandInterpreter::NeedsNoTurn(TZulCommandLine::Parse(line))) << line;
    for (const char *line : {"CONNECTED", "RECEIPT#", "PROTOCOLS", "SELECT 1", "//HELLO", "{posnet}HELLO"})
        EXPECT_FALSE(TZulCommandInterpreter::NeedsNoTurn(TZulCommandLine::Parse(line))) << line;
}

TEST_F(CommandInterpreter, CommandThatThrowsLeavesTheInterpreterFree)
{
    fHost.OnInitialise = [] { throw std::runtime_error("database gone"); };
    EXPECT_THROW(run("INTRANSACTION"), std::runtime_error);
    EXPECT_EQ(run("HELLO"), QStringList{"+OK#zulPrinter v3.1.0"});
    EXPECT_EQ(fHost.Steps, 0);
}

// Without a database every command that reads or writes the job tables says so, with the
// reason the service knows (a damaged file), and never answers as if the tables were empty.
TEST_F(CommandInterpreter, WithoutADatabaseEveryJobTableCommandSaysWhy)
{
    const char *const lines[] = {"SELECT id FROM zul_data", "TABLES", "DELETE FROM zul_data",
                                 "INSERT INTO zul_data (id) VALUES (1)", "update zul_data SET pstatus=1",
                                 "ALTER TABLE zul_data ADD pnote INT", "FILE#1", "FILES", "DOCUMENT#1", "DOCUMENTS",
                                 "CARDTRANSACTIONS#1", "CARDTRANSACTIONS", "LASTCARDTRANSACTION"};
    for (const QString &problem : {QString(), QStringLiteral("Plik bazy danych jest uszkodzony: database.dat")}) {
        fHost.Problem = problem;
        const QStringList answer{problem.isEmpty() ? QStringLiteral("+ERR#Brak połączenia z bazą danych!")
                                                   : QStringLiteral("+ERR#Brak połączenia z bazą danych! ") + problem};
        for (const char *line : lines) {
            EXPECT_EQ(run(QString::fromUtf8(line)), answer) << line;
            EXPECT_FALSE(fBreak) << line;
        }
    }
}

TEST_F(CommandInterpreter, LineWaitsForTheCommandOfAnotherThreadAndRunsWhenItEnds)
{
    std::promise<void> entered;
    std::promise<void> release;
    fHost.OnInitialise = [&] {
        entered.set_value();
        release.get_future().wait();
    };
    std::future<QStringList> first = std::async(std::launch::async, [&] {
        TZulCommandSession other(4, nullptr);
        QStringList answers;
        fInterpreter.Run(other, answers, "INTRANSACTION");
        return answers;
    });
    entered.get_future().wait();
    QStringList firstAnswers;
    fHost.OnStep = [&] {
        if (fHost.Steps == 3) {
            release.set_value();
            firstAnswers = first.get();
        }
    };
    EXPECT_EQ(run("HELLO"), QStringList{"+OK#zulPrinter v3.1.0"});
    EXPECT_EQ(fHost.Steps, 3);
    EXPECT_EQ(firstAnswers, QStringList{"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"});
}

TEST_F(CommandInterpreter, CommandThatLetItsTurnGoNeverEndsTheTurnAnotherCommandTookSince)
{
    std::promise<void> entered;
    std::promise<void> release;
    fHost.OnInitialise = [&] {
        entered.set_value();
        release.get_future().wait();
    };
    // While the document pool runs, a command of another thread takes the turn RUNPOOL let go.
    std::future<QStringList> other;
    fHost.OnDocumentPool = [&] {
        other = std::async(std::launch::async, [&] {
            TZulCommandSession session(4, nullptr);
            QStringList answers;
            fInterpreter.Run(session, answers, "INTRANSACTION");
            return answers;
        });
        entered.get_future().wait();
    };
    EXPECT_EQ(run("RUNPOOL"), QStringList{"+OK"});
    QStringList otherAnswers;
    fHost.OnStep = [&] {
        if (fHost.Steps == 3) {
            release.set_value();
            otherAnswers = other.get();
        }
    };
    EXPECT_EQ(run("HELLO"), QStringList{"+OK#zulPrinter v3.1.0"});
    EXPECT_EQ(fHost.Steps, 3);
    EXPECT_EQ(otherAnswers, QStringList{"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"});
    if (other.valid()) {
        release.set_value();
        other.get();
    }
}

// ---- In the running service -----------------------------------------------------------------

class ServiceCommands : public zultest::ServiceTest
{
protected:
    static QStringList run(TQamFiscalPrinter &lService, TZulCommandSession &lSession, const QString &lLine)
    {
        QStringList answers;
        lService.RunCmd(lSession, answers, lLine);
        return answers;
    }
};

const QByteArray kSimulated = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n";

TEST_F(ServiceCommands, RunsItsCommandsOnTheCurrentSimulatedPrinter)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const QString hello = QStringLiteral("+OK#") + APP->INFO.NAME + QStringLiteral(" v") + APP->INFO.VERSION;
    TZulCommandSession session(0, nullptr);
    struct Case
    {
        const char *Line;
        QStringList Answers;
    };
    const Case cases[] = {
        {"CONNECTED", {"+ERR#3#Brak zainicjowanej drukarki fiskalnej!"}},
        {"{simulation}HELLO", {}},
        // Without a printer of its own the session takes up the service's current one.
        {"INTRANSACTION", {"+OK#0"}},
        {"CONNECTED", {"+OK#1"}},
        {"{simulation}HELLO", {hello}},
        {"{posnet}HELLO", {}},
        {"STATUS", {"+OK#0"}},
        {"PRINTER_INFO", {"+ERR#1#Nierozponana komenda: PRINTER_INFO"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(service, session, c.Line), c.Answers) << c.Line;
    EXPECT_EQ(session.Printer(), service.FindPrinter("kasa1"));
    const QString now = run(service, session, "DATETIME").value(0);
    EXPECT_TRUE(now.startsWith("+OK#")) << qPrintable(now);
    EXPECT_TRUE(QDateTime::fromString(now.mid(4), "yyyy-MM-dd HH:mm:ss").isValid()) << qPrintable(now);
}

TEST_F(ServiceCommands, CommandsBeyondTheGreetingsKeepThePrintersConnectedForAnotherMinute)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    TZulCommandSession session(0, nullptr);
    service.setAutoDisconnectTimer(5);
    run(service, session, "HELLO");
    EXPECT_EQ(service.AutoDisconnectTimer(), 5);
    run(service, session, "STATUS");
    EXPECT_EQ(service.AutoDisconnectTimer(), 60);
}

TEST_F(ServiceCommands, PrinterThatCannotBeReachedIsReportedAfterOneAttempt)
{
    TQamFiscalPrinter &service =
        startOn("[FiscalPrinter1]\r\nName=posnet\r\nProtocol=posnet\r\nIP=127.0.0.1\r\nIPPort=1\r\n");
    TZulCommandSession session(0, service.Printer());
    EXPECT_EQ(run(service, session, "INTRANSACTION"), QStringList{"+ERR#2#Drukarka nie jest podłączona!"});
}

TEST_F(ServiceCommands, CommandScriptOfAJobFileGetsTheRealAnswers)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    fTree.write("in/hello.in", "; komentarz\r\n#hello#x\r\nDATE\r\nXMLDATA\r\nPRINTER_INFO\r\nEXECUTE\r\n");
    QString error;
    const QString file = fTree.path("in/hello.in");
    const int32_t id = service.ParseFile(file, file, false, 4, error, 0, QString());
    ASSERT_GT(id, 0) << qPrintable(error);
    ASSERT_TRUE(service.RunFiscalPool(id));
    const QString hello = QStringLiteral("+OK#") + APP->INFO.NAME + QStringLiteral(" v") + APP->INFO.VERSION;
    const QStringList out = fTree.read(fTree.path("in/hello.out")).split("\r\n");
    ASSERT_EQ(out.size(), 5) << qPrintable(out.join('|'));
    EXPECT_EQ(out[0], hello);
    EXPECT_TRUE(QRegularExpression("^\\+OK#\\d{4}-\\d{2}-\\d{2}$").match(out[1]).hasMatch()) << qPrintable(out[1]);
    // XMLDATA is a command only with its XML.
    EXPECT_EQ(out[2], "+ERR#1#Nierozponana komenda: XMLDATA");
    EXPECT_EQ(out[3], "+ERR#1#Nierozponana komenda: PRINTER_INFO");
    EXPECT_EQ(out[4], "");
}

} // namespace
