#include "service/queue/uZulPrinterTables.h"

#include "database/ZulDatabases.h"
#include "platform/ZulProcessTag.h"
#include "service/queue/uZulInstances.h"
#include "service/queue/uZulTransactionLog.h"
#include "tests/database/ZulDbTestServers.h"
#include "core/ZulError.h"
#include "tests/service/queue/ZulJobTablesTestDrop.h"

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// The job tables have fixed names, so every test on a shared server holds the schema lock
// for its whole run and starts and ends without them. SQLite is a file of the test's own.
class PrinterTablesTest : public ::testing::TestWithParam<TTestServer>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const std::optional<TQamDatabasesConnection> cdb = TestServerOrSkip(GetParam(), dir.path());
        if (!cdb)
            return;
        if (GetParam() != TTestServer::SQLite)
            schemaLock = std::make_unique<TSchemaChangeLock>();
        db = std::make_unique<TQamDatabase>(*cdb, false);
        zultest::DropJobTables(*db, GetParam());
    }

    void TearDown() override
    {
        if (!db)
            return;
        zultest::DropJobTables(*db, GetParam());
        db.reset();
        schemaLock.reset();
    }

    void Exec(const QString &SQL) { ASSERT_GE(db->ExecSQL(SQL), 0) << SQL.toStdString(); }

    // The rows of a query as texts, one row per entry, the values joined by "|".
    QStringList Rows(const QString &SQL)
    {
        QStringList rows;
        for (const QVariantList &row : db->RunQuery(SQL).Rows) {
            QStringList values;
            for (const QVariant &value : row)
                values.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
            rows.append(values.join(QLatin1Char('|')));
        }
        return rows;
    }

    // The rows of a query as lists of texts.
    QStringList RowTexts(const QVariantList &lRow)
    {
        QStringList values;
        for (const QVariant &value : lRow)
            values.append(value.toString());
        return values;
    }
    QList<QStringList> TextRows(const QString &SQL)
    {
        QList<QStringList> rows;
        for (const QVariantList &row : db->RunQuery(SQL).Rows)
            rows.append(RowTexts(row));
        return rows;
    }

// The columns of each index on lTable, in order, joined by ",", in small letters, as the
    // server's catalogue lists them.
    QStringList IndexedColumns(const QString &lTable)
    {
        QString sql;
        switch (GetParam()) {
        case TTestServer::SQLite: {
            QStringList columns;
            for (const QStringList &index : TextRows(QStringLiteral("PRAGMA index_list('%1')").arg(lTable))) {
                QStringList names;
                for (const QStringList &column : TextRows(QStringLiteral("PRAGMA index_info('%1')").arg(index.value(1))))
                    names.append(column.value(2).toLower());
                columns.append(names.join(QLatin1Char(',')));
            }
            return columns;
        }
        case TTestServer::PostgreSQL:
            sql = QStringLiteral("SELECT i.relname, a.attname FROM pg_class t JOIN pg_index x ON x.indrelid=t.oid "
                                 "JOIN pg_class i ON i.oid=x.indexrelid JOIN pg_attribute a ON a.attrelid=t.oid AND "
                                 "a.attnum=ANY(x.indkey) WHERE t.relname='%1' AND NOT x.indisprimary "
                                 "ORDER BY i.relname, array_position(x.indkey::int2[], a.attnum)");
            break;
        case TTestServer::MariaDB:
            sql = QStringLiteral("SELECT index_name, column_name FROM information_schema.statistics WHERE "
                                 "table_schema=DATABASE() AND table_name='%1' AND index_name<>'PRIMARY' "
                                 "ORDER BY index_name, seq_in_index");
            break;
        case TTestServer::Firebird:
            sql = QStringLiteral("SELECT TRIM(s.RDB$INDEX_NAME), TRIM(s.RDB$FIELD_NAME) FROM RDB$INDICES i JOIN "
                                 "RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME=i.RDB$INDEX_NAME WHERE "
                                 "i.RDB$RELATION_NAME=UPPER('%1') ORDER BY s.RDB$INDEX_NAME, s.RDB$FIELD_POSITION");
            break;
        }
        QMap<QString, QStringList> indexes;
        for (const QStringList &row : TextRows(sql.arg(lTable)))
            indexes[row.value(0).toLower()].append(row.value(1).toLower());
        QStringList columns;
        for (const QStringList &index : std::as_const(indexes))
            columns.append(index.join(QLatin1Char(',')));
        return columns;
    }

    QTemporaryDir dir;
    std::unique_ptr<TSchemaChangeLock> schemaLock;
    std::unique_ptr<TQamDatabase> db;
};

TEST_P(PrinterTablesTest, AFreshDatabaseGetsAllTheTablesWithTheirColumns)
{
    struct Case
    {
        const char *table;
        QStringList columns;
    };
    const Case cases[] = {
        {"zul_data",
         {"id", "psource", "pdate", "pstatus", "pdata", "ptitle", "pmd5", "perrorcode", "perrorstr", "pfilename",
          "pxmlsource", "pprintername", "pkind", "powner"}},
        {"zul_receipts",
         {"id", "iddoc", "psource", "ptype", "pdate", "pstatus", "perrorcode", "perrorstr", "prnodoc", "pridn",
          "pridng", "premoteid", "premotestep", "pdata", "psend", "pprintdate", "pxmlsource", "pcmdres", "pprinter",
          "idtrans", "powner", "pdoccount"}},
        {"zul_history",
         {"id", "psource", "pdate", "pstatus", "pdata", "ptitle", "pmd5", "perrorcode", "perrorstr", "pfilename",
          "pxmlsource"}},
        {"zul_trans",
         {"id", "termstatus", "tdate", "brandcard", "maskednbr", "nodocsale", "trnumber", "trcode", "traid", "trmid",
          "trtc", "trsale", "trsalecurrency", "traac", "trpin", "trdate", "trtime", "trtype", "trheader", "trstate",
          "iddoc", "tamount", "powner", "trrequest"}},
        {"zul_instances", {"id", "pinstance", "pbeat"}},
    };
    TZulPrinterTables::CreateOrExtend(*db);
    // A second start finds everything in place and changes nothing.
    TZulPrinterTables::CreateOrExtend(*db);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        QStringList names;
        QStringList types;
        db->TableInfo(QString::fromLatin1(c.table), names, types);
        for (QString &name : names)
            name = name.toLower();
        EXPECT_EQ(names, c.columns);
    }
    EXPECT_FALSE(db->FieldExists(QStringLiteral("pprintername"), QStringLiteral("zul_history")));
}

TEST_P(PrinterTablesTest, AMissingColumnIsAddedToAnExistingTableWithoutLosingRows)
{
    // zul_receipts as an older version made it: without pcmdres and idtrans.
    db->AlterTable(QStringLiteral("zul_receipts"),
                   QStringLiteral("id;INT@iddoc;INT@psource;int@ptype;int@pdate;datetime@pstatus;INT@perrorcode;INT@"
                                  "perrorstr;VARCHAR;245@prnodoc;VARCHAR@pridn;VARCHAR@pridng;VARCHAR@premoteid;"
                                  "VARCHAR@premotestep;VARCHAR@pdata;BLOB@psend;INT@pprintdate;DATETIME@pxmlsource;"
                                  "INT@pprinter;VARCHAR"));
    ASSERT_FALSE(db->FieldExists(QStringLiteral("idtrans"), QStringLiteral("zul_receipts")));
    Exec(QStringLiteral("INSERT INTO zul_receipts (id, iddoc, pstatus, premoteid, perrorstr) "
                        "VALUES (1, 10, 2, 'A-1', 'Zażółć gęślą jaźń')"));
    Exec(QStringLiteral("INSERT INTO zul_receipts (id, iddoc, pstatus, premoteid) VALUES (2, 11, 0, 'A-2')"));

    TZulPrinterTables::CreateOrExtend(*db);

    EXPECT_TRUE(db->FieldExists(QStringLiteral("idtrans"), QStringLiteral("zul_receipts")));
    EXPECT_TRUE(db->FieldExists(QStringLiteral("pcmdres"), QStringLiteral("zul_receipts")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT id, iddoc, pstatus, premoteid, perrorstr, idtrans FROM zul_receipts "
                                  "ORDER BY id")),
              QStringList({QStringLiteral("1|10|2|A-1|Zażółć gęślą jaźń|NULL"),
                           QStringLiteral("2|11|0|A-2|NULL|NULL")}));
    Exec(QStringLiteral("UPDATE zul_receipts SET idtrans=7, pcmdres='+OK' WHERE id=2"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT idtrans, pcmdres FROM zul_receipts WHERE id=2")),
              QStringList({QStringLiteral("7|+OK")}));
}

TEST_P(PrinterTablesTest, CardTransactionsStoredBeforeTheRequestColumnKeepTheirRows)
{
    // zul_trans as an older version made it: without trrequest.
    db->AlterTable(QStringLiteral("zul_trans"),
                   QStringLiteral("id;INT@termstatus;INT@tdate;DATETIME@brandcard;VARCHAR@maskednbr;VARCHAR@"
                                  "nodocsale;VARCHAR@trnumber;VARCHAR@trcode;VARCHAR@traid;VARCHAR@trmid;VARCHAR@"
                                  "trtc;VARCHAR@trsale;VARCHAR@trsalecurrency;VARCHAR@traac;VARCHAR@trpin;VARCHAR@"
                                  "trdate;VARCHAR@trtime;VARCHAR@trtype;INT@trheader;INT@trstate;INT@iddoc;INT@"
                                  "tamount;VARCHAR@powner;VARCHAR"));
    ASSERT_FALSE(db->FieldExists(QStringLiteral("trrequest"), QStringLiteral("zul_trans")));
    Exec(QStringLiteral("INSERT INTO zul_trans (id, trtype, tamount, trnumber) VALUES (1, 1, '5.00', '000123')"));

    TZulPrinterTables::CreateOrExtend(*db);

    EXPECT_TRUE(db->FieldExists(QStringLiteral("trrequest"), QStringLiteral("zul_trans")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT id, trtype, tamount, trnumber, trrequest FROM zul_trans")),
              QStringList({QStringLiteral("1|1|5.00|000123|NULL")}));
    Exec(QStringLiteral("UPDATE zul_trans SET trrequest=3 WHERE id=1"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT trrequest FROM zul_trans WHERE id=1")), QStringList({QStringLiteral("3")}));
}

TEST_P(PrinterTablesTest, JobsStoredBeforeTheKindColumnGetTheKindTheirFileNameGave)
{
    // zul_data as an older version made it: without pkind.
    db->AlterTable(QStringLiteral("zul_data"),
                   QStringLiteral("id;INT@psource;int@pdate;datetime@pstatus;INT@pdata;TEXT@ptitle;VARCHAR@pmd5;"
                                  "VARCHAR@perrorcode;INT@perrorstr;VARCHAR;245@pfilename;VARCHAR@pxmlsource;INT@"
                                  "pprintername;VARCHAR"));
    ASSERT_FALSE(db->FieldExists(QStringLiteral("pkind"), QStringLiteral("zul_data")));
    const char *const files[] = {"/in/a.in", "/in/B.IN", "/in/c.xml", "/in/d.txt", "/in/e.in.xml"};
    int id = 0;
    for (const char *file : files)
        Exec(QStringLiteral("INSERT INTO zul_data (id, pstatus, pfilename) VALUES (%1, 0, '%2')").arg(++id).arg(file));

    TZulPrinterTables::CreateOrExtend(*db);

    EXPECT_EQ(Rows(QStringLiteral("SELECT id, pkind FROM zul_data ORDER BY id")),
              QStringList({QStringLiteral("1|1"), QStringLiteral("2|1"), QStringLiteral("3|0"), QStringLiteral("4|0"),
                           QStringLiteral("5|0")}));
    // A later start leaves a stored kind alone.
    Exec(QStringLiteral("UPDATE zul_data SET pkind=0 WHERE id=1"));
    TZulPrinterTables::CreateOrExtend(*db);
    EXPECT_EQ(Rows(QStringLiteral("SELECT pkind FROM zul_data WHERE id=1")), QStringList({QStringLiteral("0")}));
}

// What the pools and channels look up as each document goes (the waiting rows of a status, a
// document's id and step, a channel's rows not reported, a document's card transactions) is
// found through an index, made on tables an older version made without them too.
TEST_P(PrinterTablesTest, TheLookupsOfEachDocumentHaveTheirIndexesOnTablesMadeBeforeThem)
{
    // The tables as an older version made them: without the indexes.
    db->AlterTable(QStringLiteral("zul_receipts"),
                   QStringLiteral("id;INT@iddoc;INT@psource;int@ptype;int@pdate;datetime@pstatus;INT@perrorcode;INT@"
                                  "perrorstr;VARCHAR;245@premoteid;VARCHAR@premotestep;VARCHAR@pdata;BLOB@psend;INT"));
    db->AlterTable(QStringLiteral("zul_data"), QStringLiteral("id;INT@psource;int@pstatus;INT@pdata;TEXT"));
    db->AlterTable(QStringLiteral("zul_trans"), QStringLiteral("id;INT@termstatus;INT@iddoc;INT"));
    Exec(QStringLiteral("INSERT INTO zul_receipts (id, pstatus, psource, psend) VALUES (1, 2, 4, 1)"));
    ASSERT_FALSE(IndexedColumns(QStringLiteral("zul_receipts")).contains(QStringLiteral("pstatus")));

    TZulPrinterTables::CreateOrExtend(*db);
    // A later start finds them made.
    TZulPrinterTables::CreateOrExtend(*db);

    const struct
    {
        const char *table;
        QStringList indexes;
    } cases[] = {
        {"zul_receipts", {"premoteid,premotestep", "pstatus", "psource,psend"}},
        {"zul_data", {"pstatus"}},
        {"zul_trans", {"iddoc"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QStringList made = IndexedColumns(QLatin1String(c.table));
        for (const QString &index : c.indexes)
            EXPECT_TRUE(made.contains(index)) << qPrintable(index) << " in " << qPrintable(made.join(QLatin1Char(' ')));
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT id, pstatus FROM zul_receipts")), QStringList({QStringLiteral("1|2")}));
}

TEST_P(PrinterTablesTest, InterruptedJobsAndDocumentsAreMarkedAndNothingElse)
{
    TZulPrinterTables::CreateOrExtend(*db);
    // Row ids are 10 + the status: MariaDB takes an id of 0 as "number it for me".
    for (int status : {0, 1, 2, 3, 5})
        Exec(QStringLiteral("INSERT INTO zul_data (id, pstatus, perrorcode, perrorstr) VALUES (%1, %2, 0, 'bez zmian')")
                 .arg(10 + status)
                 .arg(status));
    for (int status : {0, 1, 2, 3, 4, 5, 6, 7})
        Exec(QStringLiteral("INSERT INTO zul_receipts (id, pstatus, perrorcode, perrorstr, psend) "
                            "VALUES (%1, %2, 0, 'bez zmian', 1)")
                 .arg(10 + status)
                 .arg(status));

    // Rows without an owner were taken by a run from before owners were kept.
    TZulInstances(*db, ZulOwnProcessTag()).SweepInterrupted();

    EXPECT_EQ(Rows(QStringLiteral("SELECT id, pstatus, perrorcode, perrorstr FROM zul_data ORDER BY id")),
              QStringList({
                  QStringLiteral("10|0|0|bez zmian"),
                  QStringLiteral("11|5|-498|Nie ukończono wydruku!"),
                  QStringLiteral("12|2|0|bez zmian"),
                  QStringLiteral("13|3|0|bez zmian"),
                  QStringLiteral("15|5|0|bez zmian"),
              }));
    EXPECT_EQ(Rows(QStringLiteral("SELECT id, pstatus, perrorcode, perrorstr, psend FROM zul_receipts ORDER BY id")),
              QStringList({
                  QStringLiteral("10|0|0|bez zmian|1"),
                  QStringLiteral("11|6|-499|Przerwano drukowanie dokumentu - sprawdź drukarkę!|0"),
                  QStringLiteral("12|2|0|bez zmian|1"),
                  QStringLiteral("13|3|0|bez zmian|1"),
                  QStringLiteral("14|4|0|bez zmian|1"),
                  QStringLiteral("15|5|0|bez zmian|1"),
                  QStringLiteral("16|6|0|bez zmian|1"),
                  QStringLiteral("17|7|0|bez zmian|1"),
              }));
}

// Programs that start together on a database without job tables each make them: whichever
// makes a table first, every one of them ends with all tables ready, none gives up.
TEST_P(PrinterTablesTest, ProgramsThatStartTogetherAllFindTheTablesReady)
{
    if (GetParam() == TTestServer::SQLite)
        GTEST_SKIP() << "one program at a time writes a SQLite file";
    if (GetParam() == TTestServer::Firebird)
        GTEST_SKIP() << "Firebird connections preparing the tables at one moment can wait on each other";
    constexpr int kPrograms = 4;
    constexpr int kRounds = 5;
    const TQamDatabasesConnection link = db->CDB();
    for (int round = 0; round < kRounds; ++round) {
        zultest::DropJobTables(*db, GetParam());
        std::vector<std::unique_ptr<TQamDatabase>> programs;
        for (int i = 0; i < kPrograms; ++i)
            programs.push_back(std::make_unique<TQamDatabase>(link, false));
        std::vector<std::future<QString>> starts;
        for (auto &program : programs) {
            starts.push_back(std::async(std::launch::async, [&program] {
                try {
                    TZulPrinterTables::CreateOrExtend(*program);
                    return QString();
                } catch (const std::exception &e) {
                    return QString::fromUtf8(e.what());
                }
            }));
        }
        for (auto &start : starts)
            EXPECT_EQ(start.get(), QString()) << "round " << round;
    }
}

TEST_P(PrinterTablesTest, OnlyWhatRunsThatAreOverLeftTakenIsMarked)
{
    TZulPrinterTables::CreateOrExtend(*db);
    QProcess running;
    QProcess killed;
    for (QProcess *process : {&running, &killed}) {
        process->start(QStringLiteral("sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(process->waitForStarted(10000));
    }
    const QString runningTag = ZulProcessTag(running.processId());
    const QString killedTag = ZulProcessTag(killed.processId());
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(10000));
    const QString otherTill = QStringLiteral("till-2/boot/77/1234");

    int64_t now = 0;
    TZulInstances own(*db, ZulOwnProcessTag(), [&now] { return now; });
    TZulInstances runningRun(*db, runningTag);
    TZulInstances killedRun(*db, killedTag);
    // Seen from the other till, every run here is one of another machine.
    TZulInstances otherTillRun(*db, otherTill, {}, [](const QString &) { return ZulRunState::OtherMachine; });
    for (TZulInstances *run : {&own, &runningRun, &killedRun, &otherTillRun})
        run->Join();
    const QStringList owners = {own.Own(), runningTag, killedTag, otherTill};
    for (int i = 0; i < owners.size(); ++i) {
        Exec(QStringLiteral("INSERT INTO zul_data (id, pstatus, powner) VALUES (%1, 1, '%2')").arg(i + 1).arg(owners[i]));
        Exec(QStringLiteral("INSERT INTO zul_receipts (id, pstatus, powner) VALUES (%1, 1, '%2')")
                 .arg(i + 1)
                 .arg(owners[i]));
    }
    const auto statuses = [this](const char *lTable) {
        return Rows(QStringLiteral("SELECT pstatus FROM %1 ORDER BY id").arg(QLatin1String(lTable))).join(' ');
    };
    const auto listed = [this] { return Rows(QStringLiteral("SELECT pinstance FROM zul_instances ORDER BY id")); };

    // The killed run is over at once; the other till is watched from now on.
    own.SweepInterrupted();
    EXPECT_EQ(statuses("zul_data"), QStringLiteral("1 1 5 1"));
    EXPECT_EQ(statuses("zul_receipts"), QStringLiteral("1 1 6 1"));
    EXPECT_EQ(listed(), QStringList({own.Own(), runningTag, otherTill}));

    // A till that beats goes on; one silent for a minute is over.
    now += TZulInstances::StaleMs;
    otherTillRun.Beat();
    own.SweepInterrupted();
    EXPECT_EQ(statuses("zul_data"), QStringLiteral("1 1 5 1"));
    now += TZulInstances::StaleMs - 1;
    own.SweepInterrupted();
    EXPECT_EQ(statuses("zul_data"), QStringLiteral("1 1 5 1"));
    now += 1;
    own.SweepInterrupted();
    EXPECT_EQ(statuses("zul_data"), QStringLiteral("1 1 5 5"));
    EXPECT_EQ(statuses("zul_receipts"), QStringLiteral("1 1 6 6"));
    EXPECT_EQ(listed(), QStringList({own.Own(), runningTag}));

    // A till taken for over that beats again is listed again; a run that leaves is not.
    otherTillRun.Beat();
    runningRun.Leave();
    EXPECT_EQ(listed(), QStringList({own.Own(), otherTill}));
    running.kill();
    running.waitForFinished(10000);
}

// Runs of this machine judge each other by their processes: a run writes its beat only while
// a run of another machine is listed, and lists itself again once taken off the list.
TEST_P(PrinterTablesTest, ARunBeatsOnlyWhileARunOfAnotherMachineIsListed)
{
    TZulPrinterTables::CreateOrExtend(*db);
    TZulInstances own(*db, ZulOwnProcessTag());
    own.Join();
    // The beat after one more of own's beats, and the updates that beat wrote.
    const auto beatOwn = [this, &own] {
        const int32_t updates = db->CountSQLUpdate();
        own.Beat();
        const int32_t wrote = db->CountSQLUpdate() - updates;
        const QStringList beat =
            Rows(QStringLiteral("SELECT pbeat FROM zul_instances WHERE pinstance='%1'").arg(own.Own()));
        return std::make_pair(beat.join(' ').toInt(), wrote);
    };
    using TBeat = std::pair<int, int32_t>;
    EXPECT_EQ(beatOwn(), TBeat(0, 0)) << "alone on its machine";
    EXPECT_EQ(beatOwn(), TBeat(0, 0));

    TQamDatabase otherConnection(db->CDB(), false);
    TZulInstances otherTill(otherConnection, QStringLiteral("till-2/boot/77/1234"));
    otherTill.Join();
    EXPECT_EQ(beatOwn(), TBeat(1, 1));
    EXPECT_EQ(beatOwn(), TBeat(2, 1));
    otherTill.Leave();
    EXPECT_EQ(beatOwn(), TBeat(2, 0));
    EXPECT_EQ(beatOwn(), TBeat(2, 0));

    ASSERT_GE(otherConnection.ExecSQL(QStringLiteral("DELETE FROM zul_instances WHERE pinstance='%1'").arg(own.Own())), 0);
    ASSERT_EQ(Rows(QStringLiteral("SELECT pinstance FROM zul_instances")), QStringList());
    own.Beat();
    EXPECT_EQ(Rows(QStringLiteral("SELECT pinstance FROM zul_instances")), QStringList({own.Own()}));
}

// A sweep that left this run listed alone lets the next ones skip their reads while nothing
// changed: what another connection or this one stores since is still marked, and so are the
// rows of a run of this machine that ended without a word to the database.
TEST_P(PrinterTablesTest, SweepsAfterOneThatLeftThisRunAloneStillFindWhatIsOver)
{
    TZulPrinterTables::CreateOrExtend(*db);
    TZulInstances own(*db, ZulOwnProcessTag());
    own.Join();
    own.SweepInterrupted();
    const QString unlisted = QStringLiteral("till-9/boot/1/1");
    TQamDatabase otherConnection(db->CDB(), false);
    const auto otherExec = [&otherConnection](const QString &lSQL) {
        ASSERT_GE(otherConnection.ExecSQL(lSQL), 0) << lSQL.toStdString();
    };
    const auto statuses = [this] { return Rows(QStringLiteral("SELECT id, pstatus FROM zul_data ORDER BY id")); };

    otherExec(QStringLiteral("INSERT INTO zul_data (id, pstatus, powner) VALUES (1, 1, '%1')").arg(unlisted));
    own.SweepInterrupted();
    EXPECT_EQ(statuses(), QStringList({QStringLiteral("1|5")}));

    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted(10000));
    TZulInstances runHere(otherConnection, ZulProcessTag(running.processId()));
    runHere.Join();
    otherExec(QStringLiteral("INSERT INTO zul_data (id, pstatus, powner) VALUES (2, 1, '%1')").arg(runHere.Own()));
    own.SweepInterrupted();
    EXPECT_EQ(statuses(), QStringList({QStringLiteral("1|5"), QStringLiteral("2|1")}));
    running.kill();
    ASSERT_TRUE(running.waitForFinished(10000));
    own.SweepInterrupted();
    EXPECT_EQ(statuses(), QStringList({QStringLiteral("1|5"), QStringLiteral("2|5")}));

    own.SweepInterrupted();
    Exec(QStringLiteral("INSERT INTO zul_data (id, pstatus, powner) VALUES (3, 1, '%1')").arg(unlisted));
    own.SweepInterrupted();
    EXPECT_EQ(statuses(), QStringList({QStringLiteral("1|5"), QStringLiteral("2|5"), QStringLiteral("3|5")}));
}

// An update locks its table for writing even when it changes nothing: the sweep updates only
// the tables that hold taken rows, and those still get theirs marked.
TEST_P(PrinterTablesTest, TheSweepUpdatesOnlyTheTablesThatHoldTakenRows)
{
    TZulPrinterTables::CreateOrExtend(*db);
    TZulInstances own(*db, ZulOwnProcessTag());
    own.Join();
    const QString over = QStringLiteral("till-9/boot/1/1");
    Exec(QStringLiteral("INSERT INTO zul_data (id, pstatus, powner) VALUES (1, 2, '%1')").arg(over));
    Exec(QStringLiteral("INSERT INTO zul_receipts (id, pstatus, powner) VALUES (1, 2, '%1')").arg(over));
    const int32_t ended = TZulTransactionLog(*db, over).Begin(0, 1, 1);
    Exec(QStringLiteral("UPDATE zul_trans SET trstate=%1 WHERE id=%2").arg(ZulCardState::Ended).arg(ended));

    const auto updatesOfASweep = [this, &own] {
        const int32_t before = db->CountSQLUpdate();
        own.SweepInterrupted();
        return db->CountSQLUpdate() - before;
    };
    EXPECT_EQ(updatesOfASweep(), 0) << "nothing is taken";

    const int32_t left = TZulTransactionLog(*db, over).Begin(0, 1, 2);
    EXPECT_EQ(updatesOfASweep(), 1);
    EXPECT_EQ(TZulTransactionLog(*db, own.Own()).State(left), ZulCardState::Unknown);
    EXPECT_EQ(TZulTransactionLog(*db, own.Own()).State(ended), ZulCardState::Ended);

    Exec(QStringLiteral("INSERT INTO zul_data (id, pstatus, powner) VALUES (2, 1, '%1')").arg(over));
    Exec(QStringLiteral("INSERT INTO zul_receipts (id, pstatus, powner) VALUES (2, 1, '%1')").arg(over));
    Exec(QStringLiteral("INSERT INTO zul_receipts (id, pstatus, powner) VALUES (3, 1, '%1')").arg(own.Own()));
    EXPECT_EQ(updatesOfASweep(), 2);
    EXPECT_EQ(Rows(QStringLiteral("SELECT id, pstatus FROM zul_data ORDER BY id")),
              QStringList({QStringLiteral("1|2"), QStringLiteral("2|5")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT id, pstatus FROM zul_receipts ORDER BY id")),
              QStringList({QStringLiteral("1|2"), QStringLiteral("2|6"), QStringLiteral("3|1")}));
    EXPECT_EQ(updatesOfASweep(), 1) << "this run's own document is still taken";
    Exec(QStringLiteral("UPDATE zul_receipts SET pstatus=2 WHERE id=3"));
    EXPECT_EQ(updatesOfASweep(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, PrinterTablesTest,
                         ::testing::Values(TTestServer::SQLite, TTestServer::PostgreSQL, TTestServer::MariaDB,
                                           TTestServer::Firebird),
                         [](const ::testing::TestParamInfo<TTestServer> &info) {
                             return std::string(TestServerName(info.param));
                         });

// A connection that runs nothing raises nothing either: the tables' step must still fail,
// so that the service does not work on with a database that has no job tables.
TEST(PrinterTablesWithoutConnection, CreatingAndMarkingFailWhenNothingRuns)
{
    EXPECT_THROW(TZulPrinterTables::CreateOrExtend(*TQamDatabase::EmptyDB()), ZulError);
    EXPECT_THROW(TZulInstances(*TQamDatabase::EmptyDB(), ZulOwnProcessTag()).SweepInterrupted(), ZulError);
}

} // namespace
