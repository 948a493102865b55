// The query runner, the value readers and the row operations against every server kind, one
// suite run on SQLite, PostgreSQL, MariaDB and Firebird: paging, nested transactions with a
// rollback in the middle, texts with quotes and Polish letters, blobs, dates, the query
// cache and what makes it stale, and Firebird's catalogue names. Then the SQLite cases of
// a locked file and of transactions waiting for the other side.
#include "database/ZulDatabases.h"

#include "tests/database/ZulDbTestServers.h"
#include "database/ZulDbTimings.h"
#include "core/ZulError.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A table of this suite: "qa_" + the process id + a counter.
QString QaTableName()
{
    return QStringLiteral("qa_") + UniqueTableName().mid(3);
}

struct Trigger
{
    int32_t type;
    QString table;
    int32_t id;
    QString key;
    bool operator==(const Trigger &o) const { return type == o.type && table == o.table && id == o.id && key == o.key; }
};

void PrintTo(const Trigger &t, std::ostream *os)
{
    *os << "{" << t.type << ", " << t.table.toStdString() << ", " << t.id << ", " << t.key.toStdString() << "}";
}

class ZulDatabasesQueriesTest : public TServerDatabaseTest
{
protected:
    void SetUp() override
    {
        // Qt takes the first thread that asks for its thread data as its main thread. Let it
        // be this one, not a connection's worker: the data Qt keeps for any other thread that
        // makes objects is reported as leaked when the program ends.
        QThread::currentThread();
        if (!OpenServer())
            return;
        table = QaTableName();
        other = QaTableName();
        CreateTestTables({table, other}, true);
    }

    void TearDown() override { DropTablesAndClose({table, other}); }

    int32_t Insert(const QString &lName, int lQty = 1, const QString &lTable = QString())
    {
        return db->ExecSQL(QStringLiteral("INSERT INTO %1 (name, qty) VALUES (%2, %3)")
                               .arg(lTable.isEmpty() ? table : lTable, db->QuoteValue(lName, QStringLiteral("varchar")))
                               .arg(lQty));
    }

    // Column lColumn of every row of lTable (the test's table by default).
    QStringList Column(const QString &lSQL, int32_t lColumn = 0)
    {
        QStringList values;
        const std::unique_ptr<TQamTable> rows = db->GetRows(lSQL);
        for (; rows && !rows->GetEOF(); rows->Next())
            values.append(rows->GetFields(lColumn));
        return values;
    }

    QString table;
    QString other;
};

// ---- Reading rows -------------------------------------------------------------------------------

TEST_P(ZulDatabasesQueriesTest, PagingAnswersTheRowsOfTheAskedPage)
{
    ASSERT_TRUE(db->BeginTransaction());
    for (int i = 1; i <= 100; ++i)
        ASSERT_GT(Insert(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), i), 0);
    ASSERT_TRUE(db->Commit());
    const QString byId = QStringLiteral("SELECT name, qty FROM %1 ORDER BY id").arg(table);

    const std::unique_ptr<TQamTable> page = db->GetTable(byId, 20, 10);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetRowCount(), 10);
    QStringList names;
    for (; !page->GetEOF(); page->Next())
        names.append(page->GetFieldValueS(QStringLiteral("NAME")));
    QStringList expected;
    for (int i = 21; i <= 30; ++i)
        expected.append(QStringLiteral("r0%1").arg(i));
    EXPECT_EQ(names, expected);

    const struct
    {
        int32_t offset;
        int32_t count;
        int32_t rows;
        const char *first;
    } cases[] = {
        {0, 0, 100, "r001"},   // all rows
        {5, 0, 5, "r001"},     // an offset alone is a row count
        {95, 10, 5, "r096"},   // the last page is short
        {100, 10, 0, ""},      // past the end
    };
    for (const auto &c : cases) {
        const std::unique_ptr<TQamTable> rows = db->GetTable(byId, c.offset, c.count);
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->GetRowCount(), c.rows) << c.offset << "," << c.count;
        EXPECT_EQ(rows->GetFields(0), QString::fromLatin1(c.first)) << c.offset << "," << c.count;
    }
    EXPECT_EQ(Column(byId + QStringLiteral(" LIMIT 40,2")), (QStringList{"r041", "r042"}));
    EXPECT_EQ(db->GetRows(byId)->GetRowCount(), 100);
}

TEST_P(ZulDatabasesQueriesTest, GetRowAnswersOnlyOneRow)
{
    ASSERT_GT(Insert(QStringLiteral("a")), 0);
    ASSERT_GT(Insert(QStringLiteral("b")), 0);
    EXPECT_EQ(db->GetRow(QStringLiteral("SELECT name FROM %1 WHERE name='zz'").arg(table)), nullptr);
    const std::unique_ptr<TQamTable> row = db->GetRow(QStringLiteral("SELECT name FROM %1 ORDER BY id").arg(table));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetRowCount(), 1);
    EXPECT_EQ(row->GetFields(0), QStringLiteral("a"));
    const std::unique_ptr<TQamTable> single =
        db->GetRowInline(QStringLiteral("SELECT name FROM %1 WHERE name='b'").arg(table));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetFields(0), QStringLiteral("b"));
    EXPECT_EQ(db->GetRowInline(QStringLiteral("SELECT name FROM %1").arg(table)), nullptr);
}

TEST_P(ZulDatabasesQueriesTest, ValueReadersAnswerTheFirstFieldOrTheDefault)
{
    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO %1 (name, qty, price) VALUES ('Tak', 3, 2.25)").arg(table)), 0);
    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO %1 (name, qty, price) VALUES ('no', 4, 1.5)").arg(table)), 0);
    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO %1 (name) VALUES ('')").arg(table)), 0);
    const auto sql = [this](const char *lText) { return QString::fromLatin1(lText).arg(table); };

    EXPECT_EQ(db->CountSQL(sql("SELECT count(*) FROM %1")), 3);
    EXPECT_EQ(db->GetValueI(sql("SELECT qty FROM %1 WHERE name='no'"), -1), 4);
    EXPECT_EQ(db->GetValueI(sql("SELECT qty FROM %1 WHERE name='none'"), -1), -1);
    EXPECT_EQ(db->GetValueI(sql("SELECT name FROM %1 WHERE name='no'"), -1), -1);
    EXPECT_DOUBLE_EQ(db->SumSQL(sql("SELECT sum(price) FROM %1")), 3.75);
    EXPECT_DOUBLE_EQ(db->GetValueD(sql("SELECT price FROM %1 WHERE name='none'"), 9.5), 9.5);
    EXPECT_DOUBLE_EQ(db->GetValueC(sql("SELECT price FROM %1 WHERE name='Tak'"), 0), 2.25);
    EXPECT_TRUE(db->GetValueB(sql("SELECT name FROM %1 WHERE qty=3"), false));
    EXPECT_FALSE(db->GetValueB(sql("SELECT name FROM %1 WHERE qty=4"), true));
    EXPECT_TRUE(db->GetValueB(sql("SELECT name FROM %1 WHERE qty IS NULL"), true));
    EXPECT_EQ(db->GetValue(sql("SELECT name, qty FROM %1 WHERE qty=4"), QStringLiteral("d"), 1), QStringLiteral("4"));
    EXPECT_EQ(db->GetValue(sql("SELECT name, qty FROM %1 WHERE qty=4"), QStringLiteral("d"), 2), QStringLiteral("d"));
    // A NULL integer reads "0" on every server.
    EXPECT_EQ(db->GetValueS(sql("SELECT qty FROM %1 WHERE qty IS NULL"), QStringLiteral("d")), QStringLiteral("0"));

    const std::optional<QMap<QString, QString>> values =
        db->GetValuesDict(sql("SELECT name AS n, qty AS q FROM %1 WHERE qty=3"));
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->size(), 2);
    for (auto it = values->begin(); it != values->end(); ++it)
        EXPECT_EQ(it.value(), it.key().toLower() == QLatin1String("n") ? QStringLiteral("Tak") : QStringLiteral("3"));
    EXPECT_FALSE(db->GetValuesDict(sql("SELECT name FROM %1 WHERE qty=99")).has_value());
}

TEST_P(ZulDatabasesQueriesTest, TextsWithQuotesAndPolishLettersReadBackUnchanged)
{
    const QStringList texts = {q("Zażółć gęślą jaźń ŻÓŁW"), q("O'Brien \\ 'x'"), q("\"cytat\" & <b>"),
                               q("'; DROP TABLE x; --")};
    for (const QString &text : texts)
        ASSERT_GT(Insert(text), 0) << text.toStdString();

    EXPECT_EQ(Column(QStringLiteral("SELECT name FROM %1 ORDER BY id").arg(table)), texts);
    for (const QString &text : texts) {
        const QString where = QStringLiteral("name=") + db->QuoteValue(text, QStringLiteral("varchar"));
        EXPECT_TRUE(db->RowExists(table, where)) << text.toStdString();
        EXPECT_EQ(db->GetValueS(QStringLiteral("SELECT name FROM %1 WHERE ").arg(table) + where, QString()), text);
        const std::unique_ptr<TQamTable> row =
            db->GetRow(QStringLiteral("SELECT name FROM %1 WHERE ").arg(table) + where);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->FieldByName(QStringLiteral("name")), text);
        EXPECT_EQ(row->GetFieldValueS(QStringLiteral("Name")), text);
    }
    EXPECT_FALSE(db->RowExists(table, QStringLiteral("name='nobody'")));
    EXPECT_TRUE(db->RowExists(table + QStringLiteral("#id"), QString()));
    EXPECT_FALSE(db->RowExists(other, QString()));
    EXPECT_TRUE(db->RowToXML(QStringLiteral("SELECT name FROM %1 WHERE id=3").arg(table))
                    .contains(QStringLiteral("<![CDATA[%base64%")));
}

TEST_P(ZulDatabasesQueriesTest, DatesWrittenWithTheDialectReadBackInTheProcessFormat)
{
    const struct
    {
        TDateTime moment;
        const char *text;
    } cases[] = {
        {EncodeDateTime(2024, 5, 6, 7, 8, 9, 0), "2024-05-06 07:08:09"},
        {EncodeDateTime(2023, 12, 31, 23, 59, 59, 0), "2023-12-31 23:59:59"},
        {EncodeDate(2024, 2, 29), "2024-02-29"},
    };
    for (const auto &c : cases) {
        const int32_t id = db->ExecSQL(
            QStringLiteral("INSERT INTO %1 (name, stamp) VALUES ('d', %2)").arg(table, db->addDateTime(c.moment)));
        ASSERT_GT(id, 0);
        const QString sql = QStringLiteral("SELECT stamp FROM %1 WHERE id=%2").arg(table).arg(id);
        EXPECT_EQ(db->GetValueS(sql, QString()), QString::fromLatin1(c.text));
        EXPECT_TRUE(db->RowExists(table, QStringLiteral("stamp=%1").arg(db->addDateTime(c.moment))));
    }
    ASSERT_GT(Insert(QStringLiteral("no date")), 0);
    const QString noDate = QStringLiteral("SELECT stamp FROM %1 WHERE name='no date'").arg(table);
    EXPECT_EQ(db->GetValueS(noDate, QStringLiteral("d")), QString());
}

TEST_P(ZulDatabasesQueriesTest, SyntaxErrorIsTriedOnceAndReachesTheCaller)
{
    ClearLog();
    EXPECT_THROW(db->GetRows(QStringLiteral("SELEC name FROM %1").arg(table)), ZulError);
    EXPECT_THROW(db->GetTableInline(QStringLiteral("SELECT nosuchcolumn FROM %1").arg(table)), ZulError);
    EXPECT_EQ(LogLines().filter(QStringLiteral("***ERROR: SELEC name")).size(), 2);   // the runner and the test
    EXPECT_EQ(db->LastQuery(), QStringLiteral("SELEC name FROM %1").arg(table));
}

TEST_P(ZulDatabasesQueriesTest, InlineQueriesRunAsWrittenAndAtSignKeepsThemOutOfTheLog)
{
    ClearLog();
    EXPECT_EQ(db->GetTableInline(QStringLiteral("@INSERT INTO %1 (name) VALUES ('x')").arg(table)), nullptr);
    const std::unique_ptr<TQamTable> quiet = db->GetTableInline(QStringLiteral("@SELECT name FROM %1").arg(table));
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->GetFields(0), QStringLiteral("x"));
    EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join(QLatin1Char('\n')).toStdString();
    const std::unique_ptr<TQamTable> logged = db->GetTableInline(QStringLiteral("SELECT name FROM %1").arg(table));
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("SELECT name FROM %1").arg(table)});
    EXPECT_EQ(db->GetTableInline(QStringLiteral("  ")), nullptr);
}

TEST_P(ZulDatabasesQueriesTest, WritesGivenToTheRunnerGoToExecSQL)
{
    EXPECT_EQ(db->GetRows(QStringLiteral("INSERT INTO %1 (name) VALUES ('via runner')").arg(table)), nullptr);
    EXPECT_EQ(db->GetRows(QStringLiteral("update %1 SET qty=5").arg(table)), nullptr);
    EXPECT_EQ(db->GetValueI(QStringLiteral("SELECT qty FROM %1 WHERE name='via runner'").arg(table), 0), 5);
    EXPECT_EQ(db->CountSQLUpdate(), 1);
}

TEST_P(ZulDatabasesQueriesTest, SubQueryPlaceholdersAreFilledIn)
{
    ASSERT_GT(Insert(QStringLiteral("a"), 1), 0);
    ASSERT_GT(Insert(QStringLiteral("b"), 2), 0);
    db->SetSubQuery1(QStringLiteral("SELECT max(qty) FROM %1").arg(table));
    EXPECT_EQ(db->GetValueS(QStringLiteral("SELECT name FROM %1 WHERE qty=(%subquery1%)").arg(table), QString()),
              QStringLiteral("b"));
    EXPECT_EQ(db->SubQuery1(), QStringLiteral("SELECT max(qty) FROM %1").arg(table));
}

// ---- Transactions -----------------------------------------------------------------------------

TEST_P(ZulDatabasesQueriesTest, RollbackInTheMiddleOfNestedTransactionsKeepsNoPartOfThem)
{
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_GT(Insert(QStringLiteral("outer")), 0);
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_GT(Insert(QStringLiteral("inner")), 0);
    EXPECT_TRUE(db->Commit());   // only counted: the outer level still holds both rows
    EXPECT_EQ(db->TransactionCount(), 1);
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_GT(Insert(QStringLiteral("third")), 0);
    EXPECT_EQ(db->CountSQL(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 3);   // the transaction's own rows
    EXPECT_TRUE(db->Rollback());
    EXPECT_EQ(db->TransactionCount(), 0);
    EXPECT_FALSE(db->Commit());
    EXPECT_FALSE(db->Commit());
    EXPECT_EQ(db->TransactionCount(), 0);

    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_GT(Insert(QStringLiteral("kept")), 0);
    ASSERT_TRUE(db->Commit());
    const std::unique_ptr<TQamDatabase> reader = db->CloneDB(nullptr, QStringLiteral("reader"), true);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetValueS(QStringLiteral("SELECT name FROM %1").arg(table), QString()), QStringLiteral("kept"));
    EXPECT_EQ(reader->CountSQL(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 1);
    const QStringList lines = LogLines();
    EXPECT_EQ(lines.count(QStringLiteral("START TRANSACTION")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("ROLLBACK")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("COMMIT")), 1);
}

TEST_P(ZulDatabasesQueriesTest, DeleteByRowDeletesEachRowInOneTransactionForTheTriggerHook)
{
    for (const char *name : {"a", "b", "c", "d"})
        ASSERT_GT(Insert(QString::fromLatin1(name), name[0] == 'b' || name[0] == 'c' ? 3 : 1), 0);
    std::vector<Trigger> triggers;
    db->SetOnTriggerEvent([&triggers](TQamDatabase *, int32_t lType, const QString &lTable, int32_t lID,
                                      const QString &lKey, bool lBefore, bool) {
        if (!lBefore)
            triggers.push_back({lType, lTable, lID, lKey});
        return QString();
    });
    db->SetDeleteByRow(true);
    EXPECT_TRUE(db->DeleteRow(table, QStringLiteral("qty=3")));
    const std::vector<Trigger> expected = {{8, QString(), 0, "id"}, {3, table, 2, "id"}, {3, table, 3, "id"},
                                           {9, QString(), 0, "id"}};
    EXPECT_EQ(triggers, expected);
    EXPECT_EQ(db->TransactionCount(), 0);

    db->SetDeleteByRow(false);
    EXPECT_TRUE(db->DeleteRow(table, QStringLiteral(" 1 ")));
    EXPECT_TRUE(db->DeleteRow(table, QStringLiteral("WHERE name='d'")));
    EXPECT_FALSE(db->RowExists(table, QString()));
}

// ---- Blobs --------------------------------------------------------------------------------------

TEST_P(ZulDatabasesQueriesTest, BlobsFromBytesBase64TextFilesAndStreamsReadBackByteForByte)
{
    const int32_t id = Insert(QStringLiteral("blob"));
    ASSERT_GT(id, 0);
    const QString where = QStringLiteral("id=%1").arg(id);
    const QString read = QStringLiteral("SELECT data FROM %1 WHERE id=%2").arg(table).arg(id);
    const auto stored = [&] {
        const std::unique_ptr<TQamTable> row = db->GetRow(read);
        return row ? row->FieldAsBlob(0) : QByteArray("<no row>");
    };

    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));
    db->UpdateBlobSQL(table, QStringLiteral("data"), where, QString(), binary, QString(), QString(), false);
    EXPECT_EQ(stored(), binary);

    db->UpdateBlobSQL(table, QStringLiteral("data"), where, QString(), QByteArray("%base64%aGVsbG8="), QString(),
                      QString(), false);
    EXPECT_EQ(stored(), QByteArray("hello"));

    // Past the 1 MB that a stream copies at a time.
    QByteArray large(1536 * 1024, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 7 + i / 1024) % 251);
    const QString file = dir.filePath(QStringLiteral("large.bin"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(large), large.size());
    }
    db->UpdateBlobSQL(table, QStringLiteral("data"), where, file, QByteArray(), QString(), QString(), false);
    EXPECT_TRUE(stored() == large);
    const QString copy = dir.filePath(QStringLiteral("copy.bin"));
    const std::unique_ptr<TQamTable> row = db->GetRow(read);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->FieldAsStreamFile(0, copy, false));
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copied.readAll() == large);

    // A file that cannot be read changes nothing.
    EXPECT_THROW(db->UpdateBlobSQL(table, QStringLiteral("data"), where, dir.filePath(QStringLiteral("missing")),
                                   QByteArray(), QString(), QString(), false),
                 ZulError);
    EXPECT_TRUE(stored() == large);

    std::vector<Trigger> triggers;
    db->SetOnTriggerEvent([&triggers](TQamDatabase *, int32_t lType, const QString &lTable, int32_t lID,
                                      const QString &lKey, bool, bool) {
        triggers.push_back({lType, lTable, lID, lKey});
        return QString();
    });
    QBuffer stream;
    stream.setData(q("strumień").toUtf8());
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    stream.seek(4);
    db->UpdateBlobSQLStream(table, QStringLiteral("data"), where, &stream);
    EXPECT_EQ(stored(), q("strumień").toUtf8());
    EXPECT_EQ(triggers, (std::vector<Trigger>{{2, table, id, "id"}}));
}

// ---- Query cache --------------------------------------------------------------------------------

TEST_P(ZulDatabasesQueriesTest, CachedQueryIsServedUntilItsTableChanges)
{
    ASSERT_GT(Insert(QStringLiteral("a")), 0);
    const QString sql = QStringLiteral("SELECT name FROM %1 ORDER BY id").arg(table);
    ClearLog();

    std::unique_ptr<TQamTable> first = db->GetUniTable(QStringLiteral("[cache]") + sql, 0, 0, false);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->FromCache());
    EXPECT_GE(first->CacheID(), 0);
    const std::unique_ptr<TQamTable> second = db->GetUniTable(sql, 0, 0, true);
    EXPECT_TRUE(second->FromCache());
    EXPECT_EQ(second->CacheID(), first->CacheID());
    EXPECT_EQ(second->GetFields(0), QStringLiteral("a"));
    EXPECT_EQ(db->CountSQLSelectCache(), 1);
    EXPECT_EQ(LogLines(), QStringList{sql + QStringLiteral(" /* [CACHED] */")});

    // The result still held reads its rows after the insert dropped their copy.
    ASSERT_GT(Insert(QStringLiteral("b")), 0);
    EXPECT_TRUE(first->Next());
    const std::unique_ptr<TQamTable> third = db->GetUniTable(sql, 0, 0, true);
    EXPECT_FALSE(third->FromCache());
    EXPECT_EQ(third->GetRowCount(), 2);
    first.reset();

    // Every way of writing drops the copy: the inline runner, a blob, a clone on another thread.
    const std::unique_ptr<TQamDatabase> clone = db->CloneDB(nullptr, QStringLiteral("worker"), true);
    ASSERT_NE(clone, nullptr);
    const std::vector<std::function<void()>> writes = {
        [&] { db->ExecSQLInline(QStringLiteral("UPDATE %1 SET qty=7").arg(table)); },
        [&] {
            db->UpdateBlobSQL(table, QStringLiteral("data"), QStringLiteral("id=1"), QString(), QByteArray("x"),
                              QString(), QString(), false);
        },
        [&] {
            std::thread([&] { clone->ExecSQL(QStringLiteral("DELETE FROM %1 WHERE name='zz'").arg(table)); }).join();
        },
        [&] { db->DeleteRow(table, QStringLiteral("99")); },
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        ASSERT_TRUE(db->GetUniTable(sql, 0, 0, true)->FromCache()) << i;
        writes[i]();
        EXPECT_FALSE(db->GetUniTable(sql, 0, 0, true)->FromCache()) << "write " << i << " left the copy";
    }
}

TEST_P(ZulDatabasesQueriesTest, CachedJoinIsDroppedByAWriteToAnyOfItsTables)
{
    ASSERT_GT(Insert(QStringLiteral("a")), 0);
    ASSERT_GT(Insert(QStringLiteral("x"), 1, other), 0);
    const QString join =
        QStringLiteral("[cache]SELECT t.name, o.name FROM %1 t JOIN %2 o ON o.id = t.id").arg(table, other);
    EXPECT_FALSE(db->GetRows(join)->FromCache());
    EXPECT_TRUE(db->GetRows(join)->FromCache());
    ASSERT_GT(db->ExecSQL(QStringLiteral("UPDATE %1 SET name='y'").arg(other)), -1);
    const std::unique_ptr<TQamTable> again = db->GetRows(join);
    EXPECT_FALSE(again->FromCache());
    EXPECT_EQ(again->GetFields(1), QStringLiteral("y"));
    db->ClearCachedQuery(again->CacheID());
    EXPECT_FALSE(db->GetRows(join)->FromCache());
    db->ClearCachedQuery(-1);
    EXPECT_EQ(db->QueriesCache().Count(), 0);
}

TEST_P(ZulDatabasesQueriesTest, CacheIsNotUsedInsideATransaction)
{
    const QString count = QStringLiteral("[cache]SELECT count(*) FROM %1").arg(table);
    EXPECT_EQ(db->CountSQL(count), 0);
    const std::unique_ptr<TQamDatabase> reader = db->CloneDB(nullptr, QStringLiteral("reader"), true);
    ASSERT_NE(reader, nullptr);

    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_GT(Insert(QStringLiteral("pending")), 0);
    EXPECT_EQ(db->CountSQL(count), 1);       // its own row, not the copy from before
    EXPECT_EQ(reader->CountSQL(count), 0);   // the others read what is committed, and may file it
    ASSERT_TRUE(db->Rollback());
    EXPECT_EQ(db->CountSQL(count), 0);

    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_GT(Insert(QStringLiteral("committed")), 0);
    EXPECT_EQ(reader->CountSQL(count), 0);
    ASSERT_TRUE(db->Commit());
    EXPECT_EQ(reader->CountSQL(count), 1);   // the commit dropped what was filed meanwhile
    EXPECT_EQ(db->CountSQL(count), 1);
}

// ---- Catalogue ----------------------------------------------------------------------------------

TEST_P(ZulDatabasesQueriesTest, TableNamesComeBackWithoutCataloguePadding)
{
    QStringList names;
    for (const QString &name : Column(QStringLiteral("show tables")))
        names.append(name.toLower());
    EXPECT_TRUE(names.contains(table)) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(db->TablesAsString().toLower().contains(table + QLatin1Char(';')));
    if (GetParam() != TTestServer::Firebird)
        return;
    const QString catalogue =
        QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='%1'").arg(table.toUpper());
    EXPECT_EQ(db->GetValueS(catalogue, QString()), table.toUpper());
    const std::unique_ptr<TQamTable> inlineNames = db->GetTableInline(catalogue);
    ASSERT_NE(inlineNames, nullptr);
    EXPECT_EQ(inlineNames->GetFields(0), table.toUpper());
}

// ---- Row copies ---------------------------------------------------------------------------------

TEST_P(ZulDatabasesQueriesTest, SetValueInsertsTheRowOnceThenUpdatesIt)
{
    const QString qty = QStringLiteral("qty");
    const QString name = QStringLiteral("name");
    const int32_t id = db->SetValue(table, qty, QStringLiteral("5"), name, q("klucz'ś"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(db->SetValue(table, qty, QStringLiteral("6"), name, q("klucz'ś")), id);
    EXPECT_EQ(db->CountSQL(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 1);
    EXPECT_EQ(db->GetValueI(QStringLiteral("SELECT qty FROM %1").arg(table), 0), 6);
}

TEST_P(ZulDatabasesQueriesTest, RowsAreDuplicatedAndCopiedWithTheirValues)
{
    const QString stamp = db->addDateTime(EncodeDateTime(2024, 5, 6, 7, 8, 9, 0));
    const int32_t id = db->ExecSQL(QStringLiteral("INSERT INTO %1 (name, qty, price, stamp) VALUES ('%2', 3, 1.5, %3)")
                                       .arg(table, q("źródło"), stamp));
    ASSERT_GT(id, 0);
    const int32_t copy = db->DuplicateRow(table, id);
    ASSERT_GT(copy, id);
    const QString row = QStringLiteral("SELECT name, qty, price, stamp FROM %1 WHERE id=%2").arg(table);
    const std::unique_ptr<TQamTable> original = db->GetRow(row.arg(id));
    const std::unique_ptr<TQamTable> duplicate = db->GetRow(row.arg(copy));
    ASSERT_TRUE(original && duplicate);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(duplicate->GetFields(i), original->GetFields(i)) << i;
    EXPECT_EQ(db->DuplicateRow(table, 9999), 0);

    const int32_t moved = db->CopyRow(table, id, other, QStringLiteral("qty"), true);
    ASSERT_GT(moved, 0);
    const std::unique_ptr<TQamTable> target =
        db->GetRow(QStringLiteral("SELECT name, qty FROM %1 WHERE id=%2").arg(other).arg(moved));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetFields(0), q("źródło"));
    EXPECT_EQ(target->GetFields(1), QStringLiteral("0"));   // left out
    EXPECT_EQ(db->CopyRow(table, id, QStringLiteral("qa_no_such_table"), QString(), true), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ZulDatabasesQueriesTest, EveryTestServer(), TestServerParamName);

// ---- SQLite: a locked file, the two sides' transactions ------------------------------------------

using ZulDatabasesQueriesSQLiteTest = TSQLiteFolderTest;

TEST_F(ZulDatabasesQueriesSQLiteTest, QueryOfALockedFileIsTried201TimesThenReadsEmpty)
{
    DatabaseTimings().SQLiteBusyTimeoutMs = 0;
    const QString file = path("locked.db");
    const auto holder = TQamDatabase::CreateSQLite(file, QString());
    holder->ExecSQLInline(QStringLiteral("CREATE TABLE t (a INT)"));
    holder->ExecSQLInline(QStringLiteral("INSERT INTO t (a) VALUES (1)"));
    const std::unique_ptr<TQamDatabase> readers[] = {TQamDatabase::CreateSQLite(file, QString()),
                                                     TQamDatabase::CreateSQLite(file, QString())};
    holder->ExecSQLInline(QStringLiteral("BEGIN EXCLUSIVE"));

    const struct
    {
        bool inThread;
        std::vector<int32_t> pauses;
    } cases[] = {{false, std::vector<int32_t>(200, 100)}, {true, {}}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        TQamDatabase *reader = readers[i].get();
        reader->SetInThread(c.inThread);
        int attempts = 0;
        reader->SetOnLogEvent([&attempts](TQamDatabase *, const QString &S, int32_t) {
            attempts += S.startsWith(QLatin1String("***ERROR: SELECT a FROM t [database is locked]")) ? 1 : 0;
        });
        std::vector<int32_t> pauses;
        DatabaseTimings().Pause = [&pauses](int32_t lMs) { pauses.push_back(lMs); };
        const std::unique_ptr<TQamTable> rows = reader->GetRows(QStringLiteral("SELECT a FROM t"));
        ASSERT_NE(rows, nullptr);
        EXPECT_TRUE(rows->GetEOF());
        EXPECT_EQ(rows->GetColCount(), 0);
        EXPECT_EQ(attempts, 201);
        EXPECT_EQ(pauses, c.pauses);
    }
    holder->ExecSQLInline(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(holder->GetValueI(QStringLiteral("SELECT a FROM t"), 0), 1);
}

TEST_F(ZulDatabasesQueriesSQLiteTest, WorkerTransactionWaitsForTheMainSideForABoundedTime)
{
    DatabaseTimings().SQLiteSideWaitMs = 300;
    const auto main = TQamDatabase::CreateSQLite(path("main.db"), QString());
    const auto worker = TQamDatabase::CreateSQLite(path("worker.db"), QString());
    worker->SetInThread(true);

    ASSERT_TRUE(main->BeginTransaction());
    EXPECT_TRUE(TQamDatabase::InSQLiteTransaction());
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(worker->BeginTransaction());   // gives up waiting and starts its own
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_TRUE(worker->Commit());

    // When the main side ends in time, the worker goes on at once.
    DatabaseTimings().SQLiteSideWaitMs = 10000;
    std::thread ender([&main] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        main->Commit();
    });
    timer.restart();
    ASSERT_TRUE(worker->BeginTransaction());
    EXPECT_LT(timer.elapsed(), 5000);
    ender.join();
    EXPECT_TRUE(worker->Commit());
    EXPECT_FALSE(TQamDatabase::InSQLiteTransaction());
}

TEST_F(ZulDatabasesQueriesSQLiteTest, EncryptedValuesAreReadDecrypted)
{
    const auto db = TQamDatabase::CreateSQLite(path("crypt.db"), QString());
    db->ExecSQLInline(QStringLiteral("CREATE TABLE qa_secret (id INTEGER PRIMARY KEY, pin VARCHAR(200))"));
    db->SetFieldPass(QStringLiteral("sekret"));
    const QString stored = db->Crypt().Encrypt(q("1234 żółć"));
    ASSERT_TRUE(stored.startsWith(QStringLiteral("@#$ZUL$#@")));
    db->ExecSQL(QStringLiteral("INSERT INTO qa_secret (pin) VALUES ('%1')").arg(stored));

    const std::unique_ptr<TQamTable> row = db->GetRow(QStringLiteral("SELECT pin FROM qa_secret"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetFields(0), q("1234 żółć"));
    EXPECT_EQ(row->FieldByName(QStringLiteral("pin")), q("1234 żółć"));
    EXPECT_EQ(row->FieldAsBinaryString(0), stored);   // as stored
    db->SetFieldPass(QStringLiteral("inne"));
    EXPECT_EQ(db->GetValueS(QStringLiteral("SELECT pin FROM qa_secret"), QString()), QStringLiteral("@#$ZUL$#@"));
}

TEST_F(ZulDatabasesQueriesSQLiteTest, PlaceholderConnectionAnswersNothing)
{
    TQamDatabase *none = TQamDatabase::EmptyDB();
    EXPECT_EQ(none->GetRows(QStringLiteral("SELECT 1")), nullptr);
    EXPECT_EQ(none->GetTableInline(QStringLiteral("SELECT 1")), nullptr);
    EXPECT_EQ(none->GetValueI(QStringLiteral("SELECT 1"), 7), 7);
    EXPECT_FALSE(none->RowExists(QStringLiteral("t"), QString()));
}

} // namespace
