// The settings file's commands in the running service on the simulated printer: values read
// and written in the file, the reload that applies them, and no secret in any answer. Once
// more with the job database on a server, whose link text carries a password.
#include "tests/database/ZulDbTestServers.h"
#include "tests/service/queue/ZulJobTablesTestDrop.h"
#include "tests/service/ZulServiceTestTree.h"
#include "service/uZulPrinter.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kSettings = "[Settings]\r\n"
                             "TCPServerPort=7361\r\n"
                             "TCPServerPass=tajne1\r\n"
                             "HTTPServerPass=tajne2\r\n"
                             "FTPMonitorLogin=kasa\r\n"
                             "FTPMonitorPass=tajne3\r\n"
                             "XMLMonitorURL1=https://kasa:tajne4@shop.example/zul\r\n"
                             "XMLMonitorURL1Pass=tajne5\r\n"
                             "AtomStoreMonitorPass=tajne6\r\n"
                             "KVGateMonitorKey=tajne7\r\n"
                             "Frequency=15\r\n";
const QByteArray kPrinter = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n";
const QString kNoPrinter = QStringLiteral("+ERR#3#Brak zainicjowanej drukarki fiskalnej!");
const QString kParameterError = QStringLiteral("+ERR#Nie podano prawidłowych parametrów!");

class SettingsCommands : public zultest::ServiceTest
{
protected:
    TQamFiscalPrinter &startOn(const QByteArray &lConfig)
    {
        TQamFiscalPrinter &service = ServiceTest::startOn(lConfig);
        fSession = std::make_unique<TZulCommandSession>(0, service.Printer());
        return service;
    }
    QStringList run(TQamFiscalPrinter &lService, const QString &lLine)
    {
        QStringList answers;
        lService.RunCmd(*fSession, answers, lLine);
        return answers;
    }
    QString configText() const { return fTree.read(fTree.configFile()); }
    void TearDown() override
    {
        fSession.reset();
        ServiceTest::TearDown();
    }

    std::unique_ptr<TZulCommandSession> fSession;
};

TEST_F(SettingsCommands, GetAndSetReadAndWriteTheFileAndNeverAnswerASecret)
{
    TQamFiscalPrinter &service = startOn(kSettings + kPrinter);
    struct Case
    {
        const char *Line;
        QString Answer;
    };
    const Case cases[] = {
        {"CONFIGFILE", "+OK#" + fTree.configFile()},
        {"CONFIGFILE#x", "+OK#" + fTree.configFile()},
        {"GET#Settings#TCPServerPort", "+OK#7361"},
        {"get#settings#tcpserverport#1", "+OK#7361"},
        {"GET#Settings#NoSuchKey", "+OK#-NO-VALUE-"},
        {"GET#Settings#NoSuchKey#5", "+OK#5"},
        {"GET#NoSuchSection#Frequency#", "+OK#-NO-VALUE-"},
        {"GET#Settings#NoSuchKey##", "+OK#"},
        {"GET#Settings", kParameterError},
        {"GET", kParameterError},
        {"GET#Settings#FTPMonitorLogin", "+OK#kasa"},
        {"GET#Settings#XMLMonitorURL1", "+OK#https://kasa:*****@shop.example/zul"},
        // A secret is masked whether the default matches it or not; a missing one answers
        // the default.
        {"GET#Settings#TCPServerPass", "+OK#*****"},
        {"GET#Settings#tcpserverpass#tajne1", "+OK#*****"},
        {"GET#Settings#HTTPServerPass#x", "+OK#*****"},
        {"GET#Settings#XMLMonitorURL2Pass#brak", "+OK#brak"},
        {"GET#Settings#KVGateMonitorKey", "+OK#*****"},
        {"SET#Settings#Frequency#20", "+OK#20"},
        {"GET#Settings#Frequency", "+OK#20"},
        {"SET#Settings#Frequency#", kParameterError},
        {"SET#Settings#Frequency", kParameterError},
        {"SET#Settings#Note##", "+OK#"},
        {"SET#Settings#TCPServerPass#nowe", "+OK#*****"},
        {"SET#Nowa#Klucz#wartość#x", "+OK#wartość"},
        // A name that would write a line or a section of its own is refused.
        {"SET#Settings\r\nDatabaseURL=x#Port#1", "+ERR#Niepoprawna nazwa ustawienia: [Settings#13#10DatabaseURL=x] Port"},
        {"SET#Settings#DatabaseURL=x;Port#1", "+ERR#Niepoprawna nazwa ustawienia: [Settings] DatabaseURL=x;Port"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(service, QString::fromUtf8(c.Line)), QStringList{c.Answer}) << c.Line;

    // The file holds what SET wrote; the running service takes it up only at the reload. (The
    // start counts its run once its devices are up, and this test never brings them up.)
    EXPECT_EQ(configText(), QString::fromUtf8("[Settings]\r\n"
                                              "Note=\r\n"
                                              "TCPServerPort=7361\r\n"
                                              "TCPServerPass=nowe\r\n"
                                              "HTTPServerPass=tajne2\r\n"
                                              "FTPMonitorLogin=kasa\r\n"
                                              "FTPMonitorPass=tajne3\r\n"
                                              "XMLMonitorURL1=https://kasa:tajne4@shop.example/zul\r\n"
                                              "XMLMonitorURL1Pass=tajne5\r\n"
                                              "AtomStoreMonitorPass=tajne6\r\n"
                                              "KVGateMonitorKey=tajne7\r\n"
                                              "Frequency=20\r\n"
                                              "[FiscalPrinter1]\r\n"
                                              "Name=kasa1\r\n"
                                              "Protocol=simulation\r\n"
                                              "Default=1\r\n"
                                              "[Nowa]\r\n"
                                              "Klucz=wartość\r\n"));
    EXPECT_EQ(service.CONFIG().fFrequency, 15);
    EXPECT_EQ(service.CONFIG().fTCPPassword, "tajne1");
    EXPECT_EQ(run(service, "RELOADCONFIG"), QStringList{"+OK"});
    EXPECT_EQ(service.CONFIG().fFrequency, 20);
    EXPECT_EQ(service.CONFIG().fTCPPassword, "nowe");
}

TEST_F(SettingsCommands, ConfigAnswersThePathAndTheWholeTextWithItsSecretsMasked)
{
    TQamFiscalPrinter &service = startOn(kSettings + kPrinter + "[Notes]\r\nName=pin\r\nPassword=0000\r\n");
    const QStringList answers = run(service, "CONFIG");
    EXPECT_EQ(answers, QStringList{"+OK#" + fTree.configFile() +
                                   "\r\n"
                                   "[Settings]\r\n"
                                   "TCPServerPort=7361\r\n"
                                   "TCPServerPass=*****\r\n"
                                   "HTTPServerPass=*****\r\n"
                                   "FTPMonitorLogin=kasa\r\n"
                                   "FTPMonitorPass=*****\r\n"
                                   "XMLMonitorURL1=https://kasa:*****@shop.example/zul\r\n"
                                   "XMLMonitorURL1Pass=*****\r\n"
                                   "AtomStoreMonitorPass=*****\r\n"
                                   "KVGateMonitorKey=*****\r\n"
                                   "Frequency=15\r\n"
                                   "[FiscalPrinter1]\r\n"
                                   "Name=kasa1\r\n"
                                   "Protocol=simulation\r\n"
                                   "Default=1\r\n"
                                   "[Notes]\r\n"
                                   "Name=pin\r\n"
                                   "Password=*****\r\n"});
    EXPECT_FALSE(answers.join("").contains("tajne"));
}

TEST_F(SettingsCommands, ReloadConfigWithTakSetsThePrintersUpAnew)
{
    TQamFiscalPrinter &service = startOn(kSettings + kPrinter);
    const std::shared_ptr<TZulFiscalPrinter> first = service.Printer();
    EXPECT_EQ(run(service, "SET#FiscalPrinter2#Name#kasa2"), QStringList{"+OK#kasa2"});
    EXPECT_EQ(run(service, "SET#FiscalPrinter2#Protocol#simulation"), QStringList{"+OK#simulation"});
    EXPECT_EQ(run(service, "RELOADCONFIG"), QStringList{"+OK"});
    EXPECT_EQ(service.Printer(), first);
    EXPECT_EQ(service.FindPrinter("kasa2"), nullptr);
    EXPECT_EQ(run(service, "RELOADCONFIG#TAK"), QStringList{"+OK"});
    EXPECT_NE(service.Printer(), first);
    EXPECT_NE(service.FindPrinter("kasa2"), nullptr);
}

TEST_F(SettingsCommands, SetOfAFileThatCannotBeReadIsRefusedAndLeavesItAsItIs)
{
    TQamFiscalPrinter &service = startOn(kSettings + kPrinter);
    // A folder in the settings file's place: it exists but cannot be read as a file.
    ASSERT_TRUE(QFile::remove(fTree.configFile()));
    ASSERT_TRUE(QDir().mkdir(fTree.configFile()));
    EXPECT_EQ(run(service, "SET#Settings#Frequency#20"),
              QStringList{"+ERR#Cannot write " + fTree.configFile() + ": the file cannot be read"});
    EXPECT_TRUE(QFileInfo(fTree.configFile()).isDir());
    EXPECT_EQ(run(service, "GET#Settings#Frequency"), QStringList{"+OK#-NO-VALUE-"});
}

// The settings file does not depend on the job database: one server shows that the link text
// of a database on a server never leaves with its password.
class SettingsCommandsOnServer : public SettingsCommands
{
protected:
    void TearDown() override
    {
        SettingsCommands::TearDown();
        if (fDb)
            zultest::DropJobTables(*fDb, TTestServer::MariaDB);
        fDb.reset();
        fLock.reset();
    }

    std::unique_ptr<TSchemaChangeLock> fLock;
    std::unique_ptr<TQamDatabase> fDb;
};

TEST_F(SettingsCommandsOnServer, ConfigMasksThePasswordOfTheDatabaseLink)
{
    const auto cdb = TestServerOrSkip(TTestServer::MariaDB, fTree.path("db"));
    if (!cdb)
        return;
    if (cdb->Pass().isEmpty())
        GTEST_SKIP() << "the MariaDB test server's user has no password to mask";
    fLock = std::make_unique<TSchemaChangeLock>();
    fDb = std::make_unique<TQamDatabase>(*cdb, false);
    zultest::DropJobTables(*fDb, TTestServer::MariaDB);
    const QString link = cdb->Link();
    // The long form's fourth field is the password.
    QStringList fields = link.split("@#");
    ASSERT_EQ(fields.value(3), cdb->Pass());
    fields[3] = "*****";
    const QString masked = fields.join("@#");

    TQamFiscalPrinter &service = startOn(kPrinter + "[Settings]\r\nDatabaseURL=" + link.toUtf8() + "\r\n");
    ASSERT_NE(service.Database(), nullptr);
    EXPECT_EQ(service.Database()->Dialect().Kind(), TQamServerKind::MySQL);
    EXPECT_EQ(run(service, "CONFIG"), QStringList{"+OK#" + fTree.configFile() +
                                                  "\r\n"
                                                  "[FiscalPrinter1]\r\n"
                                                  "Name=kasa1\r\n"
                                                  "Protocol=simulation\r\n"
                                                  "Default=1\r\n"
                                                  "[Settings]\r\n"
                                                  "DatabaseURL=" +
                                                  masked + "\r\n"});
    EXPECT_EQ(run(service, "GET#Settings#DatabaseURL"), QStringList{"+OK#" + masked});
    EXPECT_EQ(run(service, "SET#Settings#Frequency#20"), QStringList{"+OK#20"});
    EXPECT_TRUE(configText().contains("DatabaseURL=" + link + "\r\n"));
}

} // namespace
