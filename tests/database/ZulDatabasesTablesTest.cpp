// Tables from table descriptions: the description and the SQL each server gets, the ALTER
// TABLE translation, catalogue types; then against every server kind, one suite run on
// SQLite, PostgreSQL, MariaDB and Firebird: creating and extending a table without losing
// rows, the metadata cache read from each catalogue, the table list; then SQLite's table
// rebuild for dropping and changing columns.
#include "database/ZulDatabases.h"

#include "tests/database/ZulDbTestServers.h"
#include "database/ZulDbTimings.h"
#include "core/ZulError.h"
#include "database/ZulTableDescription.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

namespace {

// ---- Table descriptions and their SQL ------------------------------------------------------

TEST(ZulTableDescription, ReadsNamesTypesSizesDefaultsIndexesAndForeignTables)
{
    const QList<TQamColumnDescription> columns = ParseTableDescription(
        QStringLiteral("Name;VARCHAR;40;Abc;1@@qty;int;;0@code;varchar(30)@note;varchar(30);60@ref;int;;;true;"
                       "Zul_Data#Cascade@owner;int;;;0;users@;int"));
    ASSERT_EQ(columns.size(), 7);
    const struct
    {
        const char *name, *type, *size, *def;
        bool index;
        const char *foreignTable, *rule;
    } expected[] = {
        {"name", "varchar", "40", "abc", true, "", ""},
        {"qty", "int", "150", "0", false, "", ""},
        {"code", "varchar", "30", "", false, "", ""},
        {"note", "varchar", "60", "", false, "", ""},
        {"ref", "int", "150", "", true, "zul_data", "CASCADE"},
        {"owner", "int", "150", "", false, "users", "NULL"},
        {"", "int", "150", "", false, "", ""},
    };
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const TQamColumnDescription &c = columns.at(i);
        const auto &e = expected[i];
        EXPECT_EQ(c.Name, QLatin1String(e.name)) << i;
        EXPECT_EQ(c.Type, QLatin1String(e.type)) << i;
        EXPECT_EQ(c.Size, QLatin1String(e.size)) << i;
        EXPECT_EQ(c.Default, QLatin1String(e.def)) << i;
        EXPECT_EQ(c.Index, e.index) << i;
        EXPECT_EQ(c.ForeignTable, QLatin1String(e.foreignTable)) << i;
        EXPECT_EQ(c.ForeignRule, QLatin1String(e.rule)) << i;
    }

    const struct
    {
        const char *name, *table, *key;
    } names[] = {
        {"Zul_X", "zul_x", "id"}, {"queue#nr", "queue", "nr"}, {"log#", "log", ""}, {"pair#a,b", "pair", "a,b"},
    };
    for (const auto &n : names) {
        const TQamTableName split = SplitTableKey(QLatin1String(n.name));
        EXPECT_EQ(split.Table, QLatin1String(n.table)) << n.name;
        EXPECT_EQ(split.Key, QLatin1String(n.key)) << n.name;
    }
}

TEST(ZulTableSql, CreatesTheTableOfADescriptionInEachServersWords)
{
    const QString zulX = QStringLiteral("name;varchar;40;;1@qty;int;;0@ref;int;;;;zul_data");
    const struct
    {
        TQamServerKind kind;
        const char *table;
        QString body;
        const char *create;
        QStringList after;
    } cases[] = {
        {TQamServerKind::SQLite, "zul_x", zulX,
         "CREATE TABLE zul_x (id INTEGER PRIMARY KEY AUTOINCREMENT,name VARCHAR(40),qty INT default 0,ref INT,"
         "FOREIGN KEY (ref) REFERENCES zul_data(id) ON DELETE SET NULL ON UPDATE CASCADE)",
         {"CREATE INDEX izul_x0 ON zul_x (name)"}},
        {TQamServerKind::MySQL, "zul_x", zulX,
         "CREATE TABLE zul_x (id INT NOT NULL AUTO_INCREMENT,PRIMARY KEY(id),name varchar(40),qty int default 0,"
         "ref int,FOREIGN KEY (ref) REFERENCES zul_data(id) ON DELETE SET NULL ON UPDATE CASCADE) "
         "ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_polish_ci",
         {"CREATE INDEX izul_x0 ON zul_x (name)"}},
        {TQamServerKind::PostgreSQL, "zul_x", zulX,
         "CREATE TABLE zul_x (id SERIAL,PRIMARY KEY(id),name varchar(40),qty bigint default 0,ref bigint)",
         {"CREATE INDEX izul_x0 ON zul_x (name)"}},
        {TQamServerKind::Firebird, "zul_x", QStringLiteral("start;int@max;int@name;text;;x@day;datetime;;1899-12-30"),
         "CREATE TABLE zul_x (id INTEGER, PRIMARY KEY(id),name blob default 'x',day timestamp default '1900-12-30')",
         {"CREATE GENERATOR zul_x_id_seq"}},
        {TQamServerKind::SqlServer, "zul_x",
         QStringLiteral("name;nvarchar;20@day;date;;2020-01-01@qty;int;;7@ref;int;;;;a"),
         "CREATE TABLE zul_x (id INT NOT NULL IDENTITY(1,1),name varchar(20),day datetime,qty int default 7,ref int)",
         {}},
        {TQamServerKind::Oracle, "zul_x", QStringLiteral("when;datetime"),
         "CREATE TABLE zul_x (id INT, PRIMARY KEY(id),when date)",
         {"CREATE SEQUENCE zul_x_id_seq START WITH 1 INCREMENT BY 1"}},
        // A composite key: a key clause on MySQL alone, and every foreign key deletes.
        {TQamServerKind::MySQL, "pair#a,b", QStringLiteral("a;int@b;int;;;;zul_data#null"),
         "CREATE TABLE pair (PRIMARY KEY(a,b),a int,b int,FOREIGN KEY (b) REFERENCES zul_data(id) ON DELETE CASCADE ON "
         "UPDATE CASCADE) ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_polish_ci",
         {}},
        {TQamServerKind::SQLite, "pair#a,b", QStringLiteral("a;int@b;int"), "CREATE TABLE pair (a INT,b INT)", {}},
        // A key of its own name is not described twice; "#" alone means no key.
        {TQamServerKind::SQLite, "queue#nr", QStringLiteral("nr;int@body;text@w;money"),
         "CREATE TABLE queue (nr INTEGER PRIMARY KEY AUTOINCREMENT,body TEXT,w MONEY)", {}},
        {TQamServerKind::PostgreSQL, "log#", QStringLiteral("line;varchar@data;blob;;;yes"),
         "CREATE TABLE log (line varchar(150),data bytea)", {}},
    };
    for (const auto &c : cases) {
        const TQamCreateStatements out =
            TQamTableSql(c.kind).CreateTable(QLatin1String(c.table), ParseTableDescription(c.body), false);
        EXPECT_EQ(out.Create, QLatin1String(c.create)) << c.create;
        EXPECT_EQ(out.KeySupport + out.Indexes, c.after) << c.create;
    }
    EXPECT_EQ(TQamTableSql(TQamServerKind::SQLite)
                  .CreateTable(QStringLiteral("t"), ParseTableDescription(QStringLiteral("a;int")), true)
                  .Create,
              QStringLiteral("CREATE TEMPORARY TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT,a INT)"));
}

TEST(ZulTableSql, AddsAMissingColumnWithItsIndexAndForeignKey)
{
    const QList<TQamColumnDescription> columns =
        ParseTableDescription(QStringLiteral("ref;int;;;1;zul_data#cascade@max;int"));
    const QString t = QStringLiteral("t");
    const TQamAddColumnStatements mysql = TQamTableSql(TQamServerKind::MySQL).AddColumn(t, columns[0], 3);
    EXPECT_EQ(mysql.Add, QStringLiteral("ALTER TABLE t ADD ref int"));
    EXPECT_EQ(mysql.Index, QStringLiteral("CREATE INDEX it3 ON t (ref)"));
    EXPECT_EQ(mysql.ForeignKey,
              QStringLiteral("ALTER TABLE t ADD FOREIGN KEY (ref) REFERENCES zul_data(id) ON DELETE CASCADE ON UPDATE "
                             "CASCADE"));
    const TQamAddColumnStatements pg = TQamTableSql(TQamServerKind::PostgreSQL).AddColumn(t, columns[0], 0);
    EXPECT_EQ(pg.Add, QStringLiteral("ALTER TABLE t ADD ref bigint"));
    EXPECT_TRUE(pg.ForeignKey.isEmpty());
    // Firebird cannot have a column named max: none is added, so none fails every start.
    EXPECT_TRUE(TQamTableSql(TQamServerKind::Firebird).AddColumn(t, columns[1], 1).Add.isEmpty());
}

TEST(ZulTableSql, AlterTableStatementsTakeSqlServersAndPostgreSQLsWords)
{
    const struct
    {
        const char *sql, *expected;
    } sqlServer[] = {
        {"ALTER TABLE t MODIFY c double", "ALTER TABLE t ALTER COLUMN c float"},
        {"ALTER TABLE t CHANGE c datetime", "ALTER TABLE t ALTER COLUMN c datetime"},
        {"ALTER TABLE t modify c date", "ALTER TABLE t ALTER COLUMN c datetime"},
        {"ALTER TABLE t ADD note text", "ALTER TABLE t ADD note varchar(max)"},
        {"ALTER TABLE t ADD data longblob", "ALTER TABLE t ADD data varchar(max)"},
        {"ALTER TABLE t DROP c", "ALTER TABLE t DROP COLUMN c"},
        {"ALTER TABLE t rename to u", "sp_rename t, u"},
        {"ALTER TABLE t ENGINE=InnoDB", "ALTER TABLE t ENGINE=InnoDB"},
    };
    for (const auto &c : sqlServer)
        EXPECT_EQ(TQamTableSql::SqlServerAlterTable(QLatin1String(c.sql)), QLatin1String(c.expected)) << c.sql;
    EXPECT_EQ(TQamTableSql::PostgreSQLModifyColumn(QStringLiteral("t"), QStringLiteral("c varchar(10)")),
              QStringLiteral("ALTER TABLE t ALTER COLUMN c type  varchar(10)"));

    const TQamAlterStatement untrimmed = ParseAlterStatement(QStringLiteral("ALTER TABLE t  DROP c"), false);
    EXPECT_EQ(untrimmed.Table, QStringLiteral("t"));
    EXPECT_EQ(untrimmed.Action, QString());
    const TQamAlterStatement trimmed = ParseAlterStatement(QStringLiteral("ALTER TABLE t  DROP  c"), true);
    EXPECT_EQ(trimmed.Action, QStringLiteral("drop"));
    EXPECT_EQ(trimmed.Target, QStringLiteral("c"));
}

TEST(ZulTableMetadata, CatalogueTypesAreNormalised)
{
    const struct
    {
        const char *type, *expected;
    } cases[] = {
        {"INT(11)", "int(11)"},          {"character varying(50)", "varchar(50)"}, {"bigint", "bigint"},
        {"LONG", "int"},                 {"int4", "int"},                          {"float", "double"},
        {"VARYING (40 )", "varchar(40)"}, {"timestamp without time zone", "timestamp"},
        {"smalldatetime", "date"},       {"bytea", "blob"},                        {"CLOB", "blob"},
        {"decimal(10,2)", "decimal(10,2)"}, {"numeric(0)", "numeric"},          {"  TEXT ", "text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormaliseColumnType(QLatin1String(c.type)), QLatin1String(c.expected)) << c.type;
}

// ---- Every server ----------------------------------------------------------------------------

class ZulDatabasesTablesTest : public TServerDatabaseTest
{
protected:
    void SetUp() override { (void)OpenServer(); }
    void TearDown() override { DropTablesAndClose(tables); }

    // A table name of this suite ("tb_" + the process id + a counter), dropped after the test.
    QString NewTable()
    {
        tables.prepend(QStringLiteral("tb_") + UniqueTableName().mid(3));
        return tables.first();
    }

    QStringList LoggedAlters() { return LogLines().filter(QStringLiteral("ALTER TABLE")); }

    // The rows of a query as texts, one "a|b|c" per row.
    QStringList Rows(const QString &SQL)
    {
        QStringList rows;
        for (const QVariantList &row : db->RunQuery(SQL).Rows) {
            QStringList fields;
            for (const QVariant &value : row)
                fields.append(value.isNull() ? QStringLiteral("NULL") : value.toString().trimmed());
            rows.append(fields.join(QLatin1Char('|')));
        }
        return rows;
    }

    bool is(TTestServer lServer) const { return GetParam() == lServer; }

    QStringList tables;
};

TEST_P(ZulDatabasesTablesTest, AlterTableCreatesTheTableThenAddsOnlyMissingColumnsAndKeepsEveryRow)
{
    const QString table = NewTable();
    const TSchemaChangeLock schemaChange;
    ASSERT_TRUE(db->AlterTable(table, QStringLiteral("name;varchar;60;;1@qty;int;;0")));
    EXPECT_TRUE(db->TableExists(table.toUpper()));
    EXPECT_TRUE(db->TablesAsString().toLower().contains(table + QLatin1Char(';')));
    const QStringList names = {QStringLiteral("pierwszy"), QStringLiteral("drugi")};
    for (qsizetype i = 0; i < names.size(); ++i)
        ASSERT_GE(db->ExecSQL(QStringLiteral("INSERT INTO %1 (id, name, qty) VALUES (%2, '%3', 5)")
                                  .arg(table)
                                  .arg(i + 1)
                                  .arg(names.at(i))),
                  0);

    const QString extended = QStringLiteral("name;varchar;60;;1@qty;int;;0@note;varchar;20;brak@price;double;;0;1");
    ASSERT_TRUE(db->AlterTable(table, extended));
    EXPECT_EQ(LoggedAlters().size(), 2) << LoggedAlters().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT id, name, qty FROM %1 ORDER BY id").arg(table)),
              (QStringList{"1|pierwszy|5", "2|drugi|5"}));
    ASSERT_GE(db->ExecSQL(QStringLiteral("INSERT INTO %1 (id, name) VALUES (3, 'trzeci')").arg(table)), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT name, qty, note, price FROM %1 WHERE id=3").arg(table)),
              QStringList{"trzeci|0|brak|0"});

    // The same description again: nothing to add, nothing run.
    ASSERT_TRUE(db->AlterTable(table, extended));
    EXPECT_EQ(LoggedAlters().size(), 2);
    QStringList fields;
    db->Fields(fields, table);
    EXPECT_EQ(fields, (QStringList{"id", "name", "qty", "note", "price"}));
}

TEST_P(ZulDatabasesTablesTest, MetadataComesFromEachServersCatalogue)
{
    const QString parent = NewTable();
    const QString child = NewTable();
    const TSchemaChangeLock schemaChange;
    ASSERT_TRUE(db->AlterTable(parent, QStringLiteral("label;varchar;20")));
    const QString description = QStringLiteral("Title;varchar;40@body;text@qty;int@stamp;datetime@owner;int;;;;");
    ASSERT_TRUE(db->AlterTable(child + QStringLiteral("#nr"), description + parent));
    if (!is(TTestServer::SQLite) && !is(TTestServer::MariaDB))   // the description makes these two only
        db->ExecSQLInline(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT fk_%1 FOREIGN KEY (owner) REFERENCES %2(id)")
                              .arg(child, parent));
    db->ClearBuffers();

    QStringList names;
    QStringList types;
    db->TableInfo(child, names, types);
    EXPECT_EQ(names, (QStringList{"nr", "title", "body", "qty", "stamp", "owner"}));
    EXPECT_EQ(db->PrimaryKeyForTable(child), QStringLiteral("nr"));
    EXPECT_EQ(db->PrimaryKeyForTable(parent), QStringLiteral("id"));
    EXPECT_TRUE(db->FieldForegin(QStringLiteral("OWNER"), child));
    EXPECT_FALSE(db->FieldForegin(QStringLiteral("qty"), child));
    EXPECT_FALSE(db->FieldForegin(QStringLiteral("nr"), child));

    int32_t length = 0;
    EXPECT_EQ(db->FieldTypeExt(QStringLiteral("title"), child, length), QStringLiteral("varchar"));
    EXPECT_EQ(length, 40);
    EXPECT_EQ(db->FieldTypeExt(QStringLiteral("qty"), child, length), QStringLiteral("int"));
    const struct
    {
        TTestServer server;
        const char *body, *stamp;
    } expected[] = {
        {TTestServer::SQLite, "text", "datetime"},
        {TTestServer::PostgreSQL, "text", "timestamp"},
        {TTestServer::MariaDB, "longtext", "datetime"},
        {TTestServer::Firebird, "blob", "timestamp"},
    };
    for (const auto &e : expected) {
        if (!is(e.server))
            continue;
        EXPECT_EQ(db->FieldType(QStringLiteral("body"), child), QLatin1String(e.body));
        EXPECT_EQ(db->FieldType(QStringLiteral("stamp"), child), QLatin1String(e.stamp));
    }

    EXPECT_TRUE(db->FieldExists(QStringLiteral("TITLE"), child));
    EXPECT_TRUE(db->FieldExists(child + QStringLiteral(".title"), child));
    EXPECT_FALSE(db->FieldExists(QStringLiteral("missing"), child));
    EXPECT_FALSE(db->FieldExists(QStringLiteral("title"), QStringLiteral("tb_no_such_table")));
    EXPECT_FALSE(db->FieldExists(QStringLiteral("title"), QString()));
    EXPECT_EQ(db->GetCreateStructure(parent), QStringLiteral("label;varchar(20);250;;0;@"));
}

TEST_P(ZulDatabasesTablesTest, ColumnsAddedByAnotherConnectionAreNotAddedTwice)
{
    const QString table = NewTable();
    const TSchemaChangeLock schemaChange;
    ASSERT_TRUE(db->AlterTable(table, QStringLiteral("a;int")));
    EXPECT_TRUE(db->FieldExists(QStringLiteral("a"), table));   // this connection now holds the columns
    const std::unique_ptr<TQamDatabase> other = db->CloneDB(nullptr, QStringLiteral("other"), true);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->AlterTable(table, QStringLiteral("a;int@b;varchar;10")));

    EXPECT_NO_THROW(db->AlterTable(table, QStringLiteral("a;int@b;varchar;10@c;int")));
    QStringList fields;
    db->Fields(fields, table);
    EXPECT_EQ(fields, (QStringList{"id", "a", "b", "c"}));
}

TEST_P(ZulDatabasesTablesTest, FailedCreateRaisesTheServersMessage)
{
    const QString table = NewTable();
    const TSchemaChangeLock schemaChange;
    ASSERT_TRUE(db->CreateTable(table, QStringLiteral("a;int"), false));
    EXPECT_TRUE(db->TableExists(table));
    try {
        db->CreateTable(table, QStringLiteral("a;int"), false);
        FAIL() << "created twice";
    } catch (const ZulError &error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
}

TEST_P(ZulDatabasesTablesTest, TableDroppedAndMadeAgainGetsItsKeysAgain)
{
    const QString table = NewTable();
    const TSchemaChangeLock schemaChange;
    ASSERT_TRUE(db->CreateTable(table, QStringLiteral("a;int"), false));
    db->ExecSQLInline(QStringLiteral("DROP TABLE ") + table);
    db->ClearBuffers();
    ASSERT_TRUE(db->CreateTable(table, QStringLiteral("a;int"), false));
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(table);
    row->AddL(QStringLiteral("a"), QStringLiteral("int"), 1);
    const int32_t first = row->Execute(0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(row->Execute(0), first + 1);
}

TEST_P(ZulDatabasesTablesTest, RenamedAndEmptiedTablesShowInTheTableList)
{
    if (is(TTestServer::Firebird))
        GTEST_SKIP() << "Firebird cannot rename a table";
    const QString table = NewTable();
    const QString renamed = NewTable();
    const TSchemaChangeLock schemaChange;
    ASSERT_TRUE(db->CreateTable(table, QStringLiteral("a;int"), false));
    ASSERT_GE(db->ExecSQL(QStringLiteral("INSERT INTO %1 (id, a) VALUES (1, 1)").arg(table)), 0);
    EXPECT_FALSE(db->RenameTable(QStringLiteral("tb_no_such_table"), renamed));
    EXPECT_TRUE(db->RenameTable(table, renamed));
    EXPECT_FALSE(db->TableExists(table));
    EXPECT_TRUE(db->TableExists(renamed));
    EXPECT_FALSE(db->EmptyTable(renamed, false));
    EXPECT_TRUE(db->EmptyTable(renamed, true));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM %1").arg(renamed)), QStringList{"0"});
}

TEST_P(ZulDatabasesTablesTest, CounterRestartsAboveTheHighestRow)
{
    const QString table = NewTable();
    const TSchemaChangeLock schemaChange;
    ASSERT_TRUE(db->CreateTable(table, QStringLiteral("a;int"), false));
    ASSERT_GE(db->ExecSQL(QStringLiteral("INSERT INTO %1 (id, a) VALUES (41, 1)").arg(table)), 0);
    EXPECT_EQ(db->SetCounterTable(table, -1), -1);
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(table);
    row->AddL(QStringLiteral("a"), QStringLiteral("int"), 2);
    EXPECT_EQ(row->Execute(0), 42);
}

TEST_P(ZulDatabasesTablesTest, ModifiedColumnKeepsItsValues)
{
    if (is(TTestServer::Firebird))
        GTEST_SKIP() << "Firebird's words for it are ALTER COLUMN ... TYPE, passed on as written";
    const QString table = NewTable();
    const TSchemaChangeLock schemaChange;
    ASSERT_TRUE(db->CreateTable(table, QStringLiteral("code;varchar;10@qty;int"), false));
    ASSERT_GE(db->ExecSQL(QStringLiteral("INSERT INTO %1 (id, code, qty) VALUES (1, 'ab', 3)").arg(table)), 0);
    EXPECT_EQ(db->ExecSQL(QStringLiteral("ALTER TABLE %1 MODIFY code varchar(80)").arg(table)), 0);
    db->ClearBuffers();
    int32_t length = 0;
    EXPECT_EQ(db->FieldTypeExt(QStringLiteral("code"), table, length), QStringLiteral("varchar"));
    EXPECT_EQ(length, 80);
    EXPECT_EQ(Rows(QStringLiteral("SELECT id, code, qty FROM %1").arg(table)), QStringList{"1|ab|3"});
}

INSTANTIATE_TEST_SUITE_P(Servers, ZulDatabasesTablesTest, EveryTestServer(), TestServerParamName);

// ---- SQLite: changing a column rebuilds the table ------------------------------------------

class ZulDatabasesTablesSQLiteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = TQamDatabase::CreateSQLite(dir.filePath(QStringLiteral("t.db")), QString());
        ASSERT_TRUE(db->CreateTable(QStringLiteral("parent"), QStringLiteral("label;varchar"), false));
        ASSERT_TRUE(db->CreateTable(QStringLiteral("t"),
                                    QStringLiteral("lastname;varchar;40;;1@name;varchar;40;x@qty;int;;0;1@"
                                                   "owner;int;;;;parent#cascade"),
                                    false));
        db->ExecSQLInline(QStringLiteral("CREATE UNIQUE INDEX t_lastname_qty ON t (lastname, qty)"));
        db->ExecSQLInline(QStringLiteral("INSERT INTO parent (id, label) VALUES (7, 'p')"));
        for (int i = 1; i <= 3; ++i)
            db->ExecSQLInline(QString::fromUtf8("INSERT INTO t (lastname, name, qty, owner) VALUES ('Kowalska%1', "
                                                "'Zofia''%1', %1, 7)")
                                  .arg(i));
    }

    QStringList Rows(const QString &SQL)
    {
        QStringList rows;
        for (const QVariantList &row : db->RunQuery(SQL).Rows) {
            QStringList fields;
            for (const QVariant &value : row)
                fields.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
            rows.append(fields.join(QLatin1Char('|')));
        }
        return rows;
    }

    QStringList Indexes()
    {
        QStringList names;
        for (const QVariantList &row : db->RunQuery(QStringLiteral("PRAGMA index_list('t')")).Rows)
            names.append(row.value(1).toString());
        names.sort();
        return names;
    }

    QTemporaryDir dir;
    std::unique_ptr<TQamDatabase> db;
};

TEST_F(ZulDatabasesTablesSQLiteTest, DroppingAColumnKeepsEveryOtherColumnRowIndexAndKey)
{
    // "name" is also the end of "lastname": only the column of that exact name goes.
    EXPECT_EQ(db->ExecSQL(QStringLiteral("ALTER TABLE t DROP name")), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM t ORDER BY id")),
              (QStringList{"1|Kowalska1|1|7", "2|Kowalska2|2|7", "3|Kowalska3|3|7"}));
    EXPECT_EQ(Indexes(), (QStringList{"it0", "it1", "t_lastname_qty"}));
    EXPECT_TRUE(db->FieldForegin(QStringLiteral("owner"), QStringLiteral("t")));
    EXPECT_FALSE(db->TableExists(QStringLiteral("tmp_t")));
    // The key goes on counting where it was, and the unique index still holds.
    EXPECT_EQ(db->ExecSQL(QStringLiteral("INSERT INTO t (lastname, qty) VALUES ('Nowak', 9)")), 4);
    EXPECT_THROW(db->ExecSQL(QStringLiteral("INSERT INTO t (lastname, qty) VALUES ('Nowak', 9)")), ZulError);
}

TEST_F(ZulDatabasesTablesSQLiteTest, ChangingAColumnKeepsItsValuesUnderItsNewNameAndType)
{
    EXPECT_EQ(db->ExecSQL(QStringLiteral("ALTER TABLE t CHANGE qty amount double")), 0);
    EXPECT_EQ(db->ExecSQL(QStringLiteral("ALTER TABLE t MODIFY COLUMN name varchar(80) default 'y'")), 0);
    EXPECT_EQ(db->FieldType(QStringLiteral("amount"), QStringLiteral("t")), QStringLiteral("double"));
    EXPECT_EQ(db->FieldType(QStringLiteral("name"), QStringLiteral("t")), QStringLiteral("varchar(80)"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT id, lastname, name, amount, owner FROM t ORDER BY id")),
              (QStringList{"1|Kowalska1|Zofia'1|1|7", "2|Kowalska2|Zofia'2|2|7", "3|Kowalska3|Zofia'3|3|7"}));
    EXPECT_EQ(Indexes(), (QStringList{"it0", "it1", "t_lastname_qty"}));
}

TEST_F(ZulDatabasesTablesSQLiteTest, RebuildThatCannotBeDoneChangesNothing)
{
    db->ExecSQLInline(QStringLiteral("INSERT INTO t (lastname, name) VALUES ('bez imienia', NULL)"));
    const QStringList before = Rows(QStringLiteral("SELECT * FROM t ORDER BY id"));
    EXPECT_THROW(db->ExecSQL(QStringLiteral("ALTER TABLE t DROP nosuch")), ZulError);
    EXPECT_THROW(db->ExecSQL(QStringLiteral("ALTER TABLE t DROP id")), ZulError);
    // A row the changed column cannot take stops the copy half-way: all of it is undone.
    EXPECT_THROW(db->ExecSQL(QStringLiteral("ALTER TABLE t MODIFY name varchar(40) NOT NULL")), ZulError);
    EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM t ORDER BY id")), before);
    EXPECT_EQ(Indexes(), (QStringList{"it0", "it1", "t_lastname_qty"}));
    EXPECT_FALSE(db->InTransaction());
    EXPECT_FALSE(db->TableExists(QStringLiteral("tmp_t")));
}

TEST_F(ZulDatabasesTablesSQLiteTest, RebuildInsideATransactionIsUndoneWithIt)
{
    ASSERT_TRUE(db->BeginTransaction());
    EXPECT_EQ(db->ExecSQL(QStringLiteral("ALTER TABLE t DROP name")), 0);
    EXPECT_TRUE(db->InTransaction());
    EXPECT_TRUE(db->Rollback());
    db->ClearBuffers();
    EXPECT_TRUE(db->FieldExists(QStringLiteral("name"), QStringLiteral("t")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM t")), QStringList{"3"});
}

TEST_F(ZulDatabasesTablesSQLiteTest, RowsReferringToARebuiltTableStayWhileForeignKeysAreEnforced)
{
    ASSERT_TRUE(db->CreateTable(QStringLiteral("child"), QStringLiteral("t_id;int;;;;t#cascade"), false));
    db->ExecSQLInline(QStringLiteral("INSERT INTO child (t_id) VALUES (1)"));
    db->ForeginKeysRestore();
    EXPECT_EQ(db->ExecSQL(QStringLiteral("ALTER TABLE t DROP name")), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT t_id FROM child")), QStringList{"1"});
    EXPECT_EQ(Rows(QStringLiteral("PRAGMA foreign_keys")), QStringList{"1"});
}

TEST_F(ZulDatabasesTablesSQLiteTest, TableNamesAndActionsOtherServersNeedAreHandledHere)
{
    EXPECT_EQ(db->ExecSQL(QStringLiteral("ALTER TABLE t ADD zab_1ab int")), 0);
    EXPECT_EQ(db->ExecSQL(QStringLiteral("ALTER TABLE t ENGINE=InnoDB")), 0);   // dropped: SQLite has no engines
    EXPECT_TRUE(db->RenameTable(QStringLiteral("t"), QStringLiteral("u")));
    EXPECT_TRUE(db->TableExists(QStringLiteral("U")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM u")), QStringList{"3"});
    EXPECT_EQ(db->AddFieldsWithPrefix(QStringLiteral("u"), QStringLiteral("u.")), QStringLiteral(",u.zab_1ab"));
    QStringList tables;
    db->TablesAsArray(tables);
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"parent", "u"}));
}

} // namespace
