// The SQL forms and the job tables' commands of the command language in the running service
// on the simulated printer: on its own SQLite database and on the database servers.
#include "service/uZulPrinter.h"

#include "database/ZulDatabases.h"
#include "tests/database/ZulDbTestServers.h"
#include "tests/service/queue/ZulJobTablesTestDrop.h"
#include "tests/service/ZulServiceTestTree.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QByteArray kSimulated = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n";

struct Case
{
    const char *Line;
    QStringList Answers;
};

// The service on its SQLite database or, for another server, on that server's test
// database, whose job tables it makes afresh; the session is a command script's, which
// needs no password.
class DatabaseCommands : public zultest::ServiceTest, public ::testing::WithParamInterface<TTestServer>
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        QByteArray config = kSimulated;
        if (GetParam() != TTestServer::SQLite) {
            const auto cdb = TestServerOrSkip(GetParam(), fTree.path("db"));
            if (!cdb)
                return;
            fLock = std::make_unique<TSchemaChangeLock>();
            fServerDb = std::make_unique<TQamDatabase>(*cdb, false);
            zultest::DropJobTables(*fServerDb, GetParam());
            config += "[Settings]\r\nDatabaseURL=" + cdb->Link().toUtf8() + "\r\n";
        }
        fTree.writeConfig(config);
        fService = &start();
        ASSERT_NE(fService->Database(), nullptr);
    }
    void TearDown() override
    {
        fApp.reset();
        if (fServerDb)
            zultest::DropJobTables(*fServerDb, GetParam());
        fServerDb.reset();
        fLock.reset();
        ServiceTest::TearDown();
    }

    QStringList run(const QString &lLine, TZulCommandSession &lSession)
    {
        QStringList answers;
        fService->RunCmd(lSession, answers, lLine);
        return answers;
    }
    QStringList run(const QString &lLine) { return run(lLine, fScript); }
    template <size_t N>
    void expectAnswers(const Case (&lCases)[N])
    {
        for (const Case &c : lCases)
            EXPECT_EQ(run(QString::fromUtf8(c.Line)), c.Answers) << c.Line;
    }
    TQamDatabase &db() { return *fService->Database(); }
    QString at(const char *lDateTime) { return db().addDateTimeS(QString::fromLatin1(lDateTime)); }

    std::unique_ptr<TSchemaChangeLock> fLock;
    std::unique_ptr<TQamDatabase> fServerDb;
    TQamFiscalPrinter *fService = nullptr;
    TZulCommandSession fScript{4, nullptr};
};

// The server's own text of a statement on a table that does not exist.
QString missingTableError(TTestServer lServer)
{
    switch (lServer) {
    case TTestServer::SQLite:
        return "no such table: zul_nosuch";
    case TTestServer::PostgreSQL:
        return "relation \"zul_nosuch\" does not exist";
    case TTestServer::MariaDB:
        return "zul_nosuch' doesn't exist";
    case TTestServer::Firebird:
        return "ZUL_NOSUCH";
    }
    return {};
}

TEST_P(DatabaseCommands, SqlFormsAnswerRowsAsRecordsAndRefusedStatementsWithTheServersError)
{
    const Case stored[] = {
        {"INSERT INTO zul_data (id, pstatus, perrorstr) VALUES (1, 0, 'x|y')", {"+OK"}},
        {"#insert into zul_data (id, pstatus, perrorstr) VALUES (2, 0, 'z;')", {"+OK"}},
        {"SELECT id, perrorstr FROM zul_data ORDER BY id", {"+OK#1|xy;2|z"}},
        {"select count(*) from zul_data", {"+OK#2"}},
        {"SELECT id FROM zul_data WHERE id=99", {"+OK#"}},
        {"UPDATE zul_data SET pstatus=2 WHERE id=2", {"+OK"}},
        {"SELECT id, pstatus FROM zul_data WHERE perrorstr='z;'", {"+OK#2|2"}},
        {"ALTER TABLE zul_trans ADD pnote VARCHAR(20)", {"+OK"}},
        {"SELECT count(pnote) FROM zul_trans", {"+OK#0"}},
        // The whole line is the statement, "#" and "[...]" included.
        {"INSERT INTO zul_data (id, pstatus, perrorstr) VALUES (3, 0, 'a#[b=c]')", {"+OK"}},
        {"SELECT id, perrorstr FROM zul_data WHERE perrorstr='a#[b=c]'", {"+OK#3|a#[b=c]"}},
        {"DELETE FROM zul_data WHERE perrorstr='a#[b=c]'", {"+OK"}},
        {"DELETE FROM zul_data WHERE id=2", {"+OK"}},
        {"SELECT id, perrorstr FROM zul_data", {"+OK#1|xy"}},
    };
    expectAnswers(stored);

    // Each refused statement answers the server's text, stores nothing, and the next line runs.
    const char *refused[] = {
        "DELETE FROM zul_nosuch WHERE id=1",
        "UPDATE zul_nosuch SET pstatus=1",
        "INSERT INTO zul_nosuch (id) VALUES (1)",
        "ALTER TABLE zul_nosuch ADD pnote INT",
        "SELECT id FROM zul_nosuch",
    };
    for (const char *line : refused) {
        const QStringList answers = run(QString::fromLatin1(line));
        ASSERT_EQ(answers.size(), 1) << line;
        EXPECT_TRUE(answers[0].startsWith("+ERR#")) << line << ": " << qPrintable(answers[0]);
        EXPECT_TRUE(answers[0].contains(missingTableError(GetParam()), Qt::CaseInsensitive))
            << line << ": " << qPrintable(answers[0]);
        EXPECT_EQ(run("SELECT id, perrorstr FROM zul_data"), QStringList{"+OK#1|xy"}) << line;
    }
    const QStringList duplicate = run("INSERT INTO zul_data (id, pstatus, perrorstr) VALUES (1, 0, 'nowy')");
    EXPECT_TRUE(duplicate.value(0).startsWith("+ERR#")) << qPrintable(duplicate.join('\n'));
    EXPECT_EQ(run("SELECT id, perrorstr FROM zul_data"), QStringList{"+OK#1|xy"});
}

TEST_P(DatabaseCommands, TablesListsEveryTableEachFollowedBySemicolon)
{
    const QString answer = run("tables").value(0);
    ASSERT_TRUE(answer.startsWith("+OK#")) << qPrintable(answer);
    EXPECT_TRUE(answer.endsWith(';')) << qPrintable(answer);
    const QStringList tables = answer.mid(4).toLower().split(';');
    for (const char *table : {"zul_data", "zul_receipts", "zul_history", "zul_trans", "zul_instances"}) {
        EXPECT_TRUE(tables.contains(QLatin1String(table))) << table << ": " << qPrintable(answer);
    }
    if (GetParam() == TTestServer::SQLite) {
        EXPECT_EQ(answer, "+OK#zul_data;zul_receipts;zul_history;zul_trans;zul_instances;");
    }
}

TEST_P(DatabaseCommands, RecordCommandsAnswerJobsDocumentsAndCardTransactions)
{
    db().ExecSQL("INSERT INTO zul_data (id, pstatus, perrorcode, perrorstr) VALUES (5, 2, 0, '')");
    db().ExecSQL("INSERT INTO zul_data (id, pstatus, perrorcode, perrorstr) VALUES (6, 3, -500, 'Błąd; zły|plik')");
    db().ExecSQL("INSERT INTO zul_receipts (id, iddoc, pstatus, perrorcode, perrorstr, pdate, ptype, prnodoc, pridn, "
                 "pridng, idtrans) VALUES (7, 5, 2, 0, '', " + at("2026-03-07 08:05:09") +
                 ", 1, 'P/1', 'A1', 'G1', 0)");
    db().ExecSQL("INSERT INTO zul_receipts (id, iddoc, pstatus, perrorcode, perrorstr, pdate, ptype, prnodoc, pridn, "
                 "pridng, idtrans) VALUES (8, 5, 6, -401, 'Nie udało się połączyć z drukarką!', " +
                 at("2026-03-07 08:06:10") + ", 2, '', '', '', 3)");
    const Case cases[] = {
        {"FILE#5", {"+OK#5|2|0||7;8"}},
        {"file#6", {"+OK#6|3|-500|Błąd złyplik|"}},
        {"FILES", {"+OK#6|3|-500;5|2|0"}},
        {"FILE", {"+OK#6|3|-500;5|2|0"}},
        {"FILE#abc", {"+ERR#620#Not found!"}},
        {"FILE#99", {"+ERR#620#Not found!"}},
        // An id is read as a number: the rest of the text never reaches the statement.
        {"FILE#0 OR id=5", {"+ERR#620#Not found!"}},
        {"FILES#5;DELETE FROM zul_data", {"+ERR#620#Not found!"}},
        {"DOCUMENT#7", {"+OK#7|2|0||2026-03-07 08:05:09|1|P/1|A1|G1|0"}},
        {"DOCUMENT#8", {"+OK#8|6|-401|Nie udało się połączyć z drukarką!|2026-03-07 08:06:10|2||||3"}},
        {"DOCUMENTS", {"+OK#8|6|-401|2026-03-07 08:06:10|2|3;7|2|0|2026-03-07 08:05:09|1|0"}},
        {"DOCUMENT#0 OR id=8", {"+ERR#620#Not found!"}},
        {"DOCUMENT#9", {"+ERR#620#Not found!"}},
        {"CARDTRANSACTIONS", {"+OK#"}},
        {"LASTCARDTRANSACTION", {"+ERR#620#Not found!"}},
        {"select count(*) from zul_data", {"+OK#2"}},
    };
    expectAnswers(cases);

    for (const char *values : {"1, 0, %1, 'VISA', 'P/1', '000123', '00', 'A0000000031010', 'M1', 'TC1', '12.50', "
                               "'************1234', 1",
                               "2, 4, %1, 'MASTERCARD', 'P/2', '000124', '05', 'A0000000041010', 'M1', 'TC2', "
                               "'7.00', '************9876', 2"})
        db().ExecSQL(QStringLiteral("INSERT INTO zul_trans (id, termstatus, tdate, brandcard, nodocsale, trnumber, "
                                    "trcode, traid, trmid, trtc, trsale, maskednbr, trtype, trheader) VALUES (") +
                     QString::fromLatin1(values).arg(at("2026-03-07 09:00:00")) + QStringLiteral(", 0)"));
    const QString first = "1|0|2026-03-07 09:00:00|VISA|P/1|000123|00|A0000000031010|M1|TC1|12.50|************1234|1";
    const QString second =
        "2|4|2026-03-07 09:00:00|MASTERCARD|P/2|000124|05|A0000000041010|M1|TC2|7.00|************9876|2";
    const Case cards[] = {
        {"CARDTRANSACTIONS", {"+OK#" + second + ";" + first}},
        {"CARDTRANSACTIONS#1", {"+OK#" + first + ";"}},
        {"CARDTRANSACTIONS#3", {"+ERR#620#Not found!"}},
        {"LASTCARDTRANSACTION#1", {"+OK#" + second + ";"}},
    };
    expectAnswers(cards);
}

INSTANTIATE_TEST_SUITE_P(Servers, DatabaseCommands, EveryTestServer(), TestServerParamName);

class DatabaseCommandsOnSQLite : public DatabaseCommands
{
};

// A network channel with the default password set runs no statement before its password.
TEST_P(DatabaseCommandsOnSQLite, ChannelWithoutItsPasswordIsRefusedAndChangesNothing)
{
    db().ExecSQL("INSERT INTO zul_data (id, pstatus, perrorcode, perrorstr) VALUES (5, 2, 0, '')");
    TZulCommandSession tcp(0, nullptr);
    tcp.setVerifyPermission(true);
    const QStringList refused{"+ERR#3#Brak autoryzacji do wykonywania komend (1)!"};
    for (const char *line : {"SELECT id FROM zul_data", "TABLES", "DELETE FROM zul_data", "FILE#5", "FILES",
                             "DOCUMENTS", "CARDTRANSACTIONS", "LASTCARDTRANSACTION"})
        EXPECT_EQ(run(QString::fromLatin1(line), tcp), refused) << line;
    EXPECT_EQ(run("PASSWORD#QormaTelix", tcp), QStringList{"+OK"});
    EXPECT_EQ(run("SELECT id FROM zul_data", tcp), QStringList{"+OK#5"});
    EXPECT_EQ(run("FILE#5", tcp), QStringList{"+OK#5|2|0||"});
}

// A statement the database layer does not run without an error of the server (here the
// trigger hook's veto) is no success either.
TEST_P(DatabaseCommandsOnSQLite, StatementThatDidNotRunIsAnsweredAsAnError)
{
    db().ExecSQL("INSERT INTO zul_data (id, pstatus, perrorcode, perrorstr) VALUES (5, 2, 0, '')");
    db().SetOnTriggerEvent([](TQamDatabase *, int32_t, const QString &, int32_t, const QString &, bool lBefore, bool) {
        return lBefore ? QStringLiteral("false") : QString();
    });
    EXPECT_EQ(run("DELETE FROM zul_data WHERE id=5"), QStringList{"+ERR#Nie wykonano polecenia SQL!"});
    db().SetOnTriggerEvent(nullptr);
    EXPECT_EQ(run("SELECT id FROM zul_data"), QStringList{"+OK#5"});
}

INSTANTIATE_TEST_SUITE_P(Default, DatabaseCommandsOnSQLite, ::testing::Values(TTestServer::SQLite),
                         TestServerParamName);

} // namespace
