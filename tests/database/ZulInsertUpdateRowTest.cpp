// The insert/update row builder against every server kind, one suite run on SQLite,
// PostgreSQL, MariaDB and Firebird: inserts and updates of texts with quotes and Polish
// letters, dates, numbers and blobs, each server's key words, two writers inserting at once,
// encrypted columns, a key column of its own, empty foreign keys, the standard columns.
// Then, on a SQLite file, how values are normalised and rendered.
#include "database/ZulDatabases.h"

#include "core/ZulCrypt.h"
#include "tests/database/ZulDbTestServers.h"
#include "database/ZulDbTimings.h"
#include "core/ZulError.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

namespace {

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A value as a text that reads alike on every server: dates as "yyyy-MM-dd" or
// "yyyy-MM-dd HH:mm:ss", bytes as UTF-8, NULL as "NULL".
QString Text(const QVariant &lValue)
{
    if (lValue.isNull())
        return QStringLiteral("NULL");
    switch (lValue.typeId()) {
    case QMetaType::QDateTime:
        return lValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return lValue.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(lValue.toByteArray());
    default:
        return lValue.toString().trimmed();
    }
}

class ZulInsertUpdateRowTest : public TServerDatabaseTest
{
protected:
    void SetUp() override
    {
        // Encrypted columns load the companion library. Loaded after a QtSql driver, Qt does
        // not free its handle of it at exit and LeakSanitizer reports that: load it first.
        TZulCrypt::TextCrypt(QStringLiteral("x"), QStringLiteral("y"));
        if (!OpenServer())
            return;
        table = NewTable(QString(), QStringLiteral("name;varchar;200@note;text@qty;int;;0@price;double@dzien;date@"
                                                   "stamp;datetime@data;blob@secret;varchar;600"));
    }

    void TearDown() override { DropTablesAndClose(tables); }

    // Creates a table of this suite ("tb_" + the process id + a counter, lKey after "#").
    QString NewTable(const QString &lKey, const QString &lDescription)
    {
        const QString name = QStringLiteral("tb_") + UniqueTableName().mid(3);
        tables.prepend(name);
        const TSchemaChangeLock schemaChange;
        db->AlterTable(lKey.isEmpty() ? name : name + QLatin1Char('#') + lKey, lDescription);
        return name;
    }

    // The fields of the one row a query answers, as texts.
    QStringList Row(const QString &SQL, TQamDatabase *lDb = nullptr)
    {
        QStringList fields;
        for (const QVariant &value : (lDb != nullptr ? lDb : db.get())->RunQuery(SQL).Rows.value(0))
            fields.append(Text(value));
        return fields;
    }

    bool is(TTestServer lServer) const { return GetParam() == lServer; }

    QString table;
    QStringList tables;
};

TEST_P(ZulInsertUpdateRowTest, InsertsThenUpdatesTextsDatesNumbersAndBlobs)
{
    const QByteArray bytes("\x00\x01\xfe\xff'\\", 6);
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(table);
    row->AddS(QStringLiteral("name"), QStringLiteral("varchar"), q("  O'Brien \\ Zażółć gęślą jaźń  "));
    row->AddS(QStringLiteral("note"), QStringLiteral("text"), q("notatka 'x' \\n ŻÓŁW"));
    row->AddL(QStringLiteral("qty"), QStringLiteral("int"), 7);
    row->AddF(QStringLiteral("price"), QStringLiteral("double"), 12.5);
    row->AddS(QStringLiteral("dzien"), QStringLiteral("date"), QStringLiteral("31.12.99"));
    row->AddS(QStringLiteral("stamp"), QStringLiteral("datetime"), QStringLiteral("31-12-2020 10:00:00"));
    row->Add(QStringLiteral("data"), QStringLiteral("blob"), QString(), false, bytes);
    const int32_t id = row->Execute(0);
    ASSERT_GT(id, 0) << row->Query().toStdString();

    const QString select =
        QStringLiteral("SELECT name, note, qty, price, dzien, stamp FROM %1 WHERE id=%2").arg(table).arg(id);
    EXPECT_EQ(Row(select), (QStringList{q("O'Brien \\ Zażółć gęślą jaźń"), q("notatka 'x' \\n ŻÓŁW"), "7", "12.5",
                                        "1999-12-31", "2020-12-31 10:00:00"}));
    const QString data = QStringLiteral("SELECT data FROM %1 WHERE id=%2").arg(table).arg(id);
    EXPECT_EQ(db->RunQuery(data).Rows.value(0).value(0).toByteArray(), bytes);

    const std::unique_ptr<TQamInsertUpdateRow> update = db->InsertUpdateRow(table);
    update->AddS(QStringLiteral("name"), QStringLiteral("varchar"), q("drugi ąę"));
    update->AddS(QStringLiteral("note"), QStringLiteral("text"), q("ł"));
    update->AddS(QStringLiteral("qty"), QStringLiteral("int"), QString());
    update->AddS(QStringLiteral("dzien"), QStringLiteral("date"), QString());
    update->AddS(QStringLiteral("stamp"), QStringLiteral("datetime"), QStringLiteral("2021-01-02T03:04:05.000Z"));
    update->AddS(QStringLiteral("data"), QStringLiteral("blob"), q("zawartość"));
    EXPECT_EQ(update->Execute(id), id);
    EXPECT_EQ(Row(select), (QStringList{q("drugi ąę"), q("ł"), "0", "12.5", "NULL", "2021-01-02 03:04:05"}));
    EXPECT_EQ(QString::fromUtf8(db->RunQuery(data).Rows.value(0).value(0).toByteArray()), q("zawartość"));
}

// A blob given as bytes, as text, as Base64 text or as a file holds those bytes once inserted;
// a file that cannot be read raises, and the row's other values are stored all the same.
TEST_P(ZulInsertUpdateRowTest, InsertedBlobsHoldTheirBytesInEveryForm)
{
    const QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("blob.bin"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray("\x00plik\xff", 6));
    out.close();
    const struct
    {
        const char *name;
        QString text;
        QByteArray bytes;
        QByteArray stored;
    } cases[] = {
        {"bytes", QString(), QByteArray("\x00\x01'\\", 4), QByteArray("\x00\x01'\\", 4)},
        {"text", q("zawartość"), QByteArray(), q("zawartość").toUtf8()},
        {"base64", QString(), QByteArray("%base64%aGVsbG8="), QByteArray("hello")},
        {"file", TQamInsertUpdateRow::FileValuePrefix + file, QByteArray(), QByteArray("\x00plik\xff", 6)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(table);
        row->AddS(QStringLiteral("name"), QStringLiteral("varchar"), QString::fromLatin1(c.name));
        row->Add(QStringLiteral("data"), QStringLiteral("blob"), c.text, false, c.bytes);
        const int32_t id = row->Execute(0);
        ASSERT_GT(id, 0) << row->Query().toStdString();
        EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT data FROM %1 WHERE id=%2").arg(table).arg(id))
                      .Rows.value(0)
                      .value(0)
                      .toByteArray(),
                  c.stored);
    }
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(table);
    row->AddS(QStringLiteral("name"), QStringLiteral("varchar"), QStringLiteral("missing"));
    row->Add(QStringLiteral("data"), QStringLiteral("blob"), TQamInsertUpdateRow::FileValuePrefix + file + "x", false,
             QByteArray());
    EXPECT_THROW(row->Execute(0), ZulError);
    EXPECT_EQ(Row(QStringLiteral("SELECT count(*) FROM %1 WHERE name='missing'").arg(table)), QStringList{"1"});
}

TEST_P(ZulInsertUpdateRowTest, InsertTakesTheServersOwnKeyWords)
{
    const QString t = NewTable(QString(), QStringLiteral("a;varchar;10@b;int"));
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(t);
    row->AddS(QStringLiteral("a"), QStringLiteral("varchar"), QStringLiteral("x"));
    row->AddS(QStringLiteral("b"), QStringLiteral("int"), QString());
    EXPECT_EQ(row->Execute(-5), 1);
    const struct
    {
        TTestServer server;
        const char *query;
    } expected[] = {
        {TTestServer::SQLite, "INSERT INTO %1 (id,a,b) values (null,'x',0)"},
        {TTestServer::MariaDB, "INSERT INTO `%1` (id,a,b) values (null,'x',0)"},
        {TTestServer::PostgreSQL, "INSERT INTO %1 (id,a,b) values ((select nextval('%1_id_seq')),'x',0) RETURNING id"},
        {TTestServer::Firebird, "INSERT INTO %1 (id,a,b) values ((gen_id(%1_id_seq,1)),'x',0) RETURNING id"},
    };
    for (const auto &e : expected) {
        if (is(e.server)) {
            EXPECT_EQ(row->Query(), QString::fromLatin1(e.query).arg(t));
        }
    }
    EXPECT_EQ(row->Execute(0), 2);
}

TEST_P(ZulInsertUpdateRowTest, TwoWritersInsertingAtOnceEachGetTheIdOfTheirOwnRow)
{
    constexpr int kRows = 25;
    const std::unique_ptr<TQamDatabase> second = db->CloneDB(nullptr, QStringLiteral("second writer"), true);
    ASSERT_NE(second, nullptr);
    std::mutex mutex;
    std::map<int32_t, QString> answered;
    const auto write = [&](TQamDatabase *lDb, const QString &lWriter) {
        for (int i = 0; i < kRows; ++i) {
            const QString name = lWriter + QString::number(i);
            const std::unique_ptr<TQamInsertUpdateRow> row = lDb->InsertUpdateRow(table);
            row->AddS(QStringLiteral("name"), QStringLiteral("varchar"), name);
            const int32_t id = row->Execute(0);
            std::lock_guard<std::mutex> lock(mutex);
            answered[id] = name;
        }
    };
    std::thread first(write, db.get(), QStringLiteral("a"));
    std::thread other(write, second.get(), QStringLiteral("b"));
    first.join();
    other.join();

    std::map<int32_t, QString> stored;
    for (const QVariantList &row : db->RunQuery(QStringLiteral("SELECT id, name FROM %1").arg(table)).Rows)
        stored[row.value(0).toInt()] = row.value(1).toString();
    EXPECT_EQ(stored.size(), size_t(2 * kRows));
    EXPECT_EQ(answered, stored);
}

TEST_P(ZulInsertUpdateRowTest, EncryptedColumnIsStoredMarkedAndReadsBackInClear)
{
    const QString secret = q("PIN 1234 – hasło ") + QString(140, QLatin1Char('x'));
    db->AddEncryptedField(table.toUpper(), QStringLiteral("SECRET"), false);
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(table);
    row->AddS(QStringLiteral("name"), QStringLiteral("varchar"), QStringLiteral("a"));
    row->AddS(QStringLiteral("secret"), QStringLiteral("varchar"), secret);
    const int32_t id = row->Execute(0);
    ASSERT_GT(id, 0);

    const QString select = QStringLiteral("SELECT secret FROM %1 WHERE id=%2").arg(table).arg(id);
    const QString stored = db->RunQuery(select).Rows.value(0).value(0).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("@#$ZUL$#@"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("1234")));
    EXPECT_EQ(db->GetValueS(select, QString()), secret);
    db->SetFieldPass(QStringLiteral("inne hasło"));
    EXPECT_EQ(db->GetValueS(select, QString()), QStringLiteral("@#$ZUL$#@"));

    // A value that is already encrypted is not written again.
    const std::unique_ptr<TQamInsertUpdateRow> again = db->InsertUpdateRow(table);
    again->AddS(QStringLiteral("name"), QStringLiteral("varchar"), QStringLiteral("b"));
    again->AddS(QStringLiteral("secret"), QStringLiteral("varchar"), stored);
    EXPECT_EQ(again->Execute(id), id);
    EXPECT_FALSE(again->Query().contains(QStringLiteral("secret")));
    EXPECT_EQ(db->RunQuery(select).Rows.value(0).value(0).toString(), stored);
}

TEST_P(ZulInsertUpdateRowTest, TableWithItsOwnKeyColumnAndAnEmptyForeignKey)
{
    const QString parent = NewTable(QString(), QStringLiteral("label;varchar;20"));
    const QString queue = NewTable(QStringLiteral("nr"), QStringLiteral("label;varchar;20@owner;int;;;;") + parent);
    if (!is(TTestServer::SQLite) && !is(TTestServer::MariaDB)) {   // the description makes these two only
        const TSchemaChangeLock schemaChange;
        db->ExecSQLInline(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT fk_%1 FOREIGN KEY (owner) REFERENCES %2(id)")
                              .arg(queue, parent));
        db->ClearBuffers();
    }
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(queue + QStringLiteral("#NR"));
    EXPECT_EQ(row->TableName(), queue);
    row->AddS(QStringLiteral("label"), QStringLiteral("varchar"), QStringLiteral("pierwszy"));
    row->AddL(QStringLiteral("owner"), QStringLiteral("int"), 0);
    const int32_t nr = row->Execute(0);
    ASSERT_GT(nr, 0) << row->Query().toStdString();
    EXPECT_EQ(row->GetValue(QStringLiteral("owner"), QString()), QStringLiteral("foreginnull"));
    EXPECT_EQ(row->Execute(0), nr + 1);

    const std::unique_ptr<TQamInsertUpdateRow> update = db->InsertUpdateRow(queue + QStringLiteral("#nr"));
    update->AddS(QStringLiteral("label"), QStringLiteral("varchar"), QStringLiteral("zmieniony"));
    EXPECT_EQ(update->Execute(nr), nr);
    EXPECT_EQ(Row(QStringLiteral("SELECT label, owner FROM %1 WHERE nr=%2").arg(queue).arg(nr)),
              (QStringList{"zmieniony", "NULL"}));
}

TEST_P(ZulInsertUpdateRowTest, StandardColumnsKeepTheCreatorAndUniqueIdentifiersDiffer)
{
    const QString t = NewTable(QString(), QStringLiteral("name;varchar;20@add_time;datetime@add_id_user;int@"
                                                         "modyf_time;datetime@modyf_id_user;int@zuluniq;varchar;120"));
    db->SetDBUniQ(QStringLiteral("kasa1"));
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(t);
    row->AddS(QStringLiteral("name"), QStringLiteral("varchar"), QStringLiteral("a"));
    row->AddStandardFields(5);
    const int32_t id = row->Execute(0);
    ASSERT_GT(id, 0) << row->Query().toStdString();
    const std::unique_ptr<TQamInsertUpdateRow> next = db->InsertUpdateRow(t);
    next->AddS(QStringLiteral("name"), QStringLiteral("varchar"), QStringLiteral("b"));
    ASSERT_GT(next->Execute(0), id);

    const QString columns = QStringLiteral("SELECT add_id_user, modyf_id_user, zuluniq, add_time FROM %1 WHERE id=%2");
    const QStringList first = Row(columns.arg(t).arg(id));
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(first.mid(0, 2), (QStringList{"5", "5"}));
    const QRegularExpression uniq(QStringLiteral("^[0-9A-F]{40}@kasa1@\\d+$"));
    EXPECT_TRUE(uniq.match(first.at(2)).hasMatch()) << first.at(2).toStdString();
    EXPECT_NE(first.at(2), Row(QStringLiteral("SELECT zuluniq FROM %1 WHERE id=%2").arg(t).arg(id + 1)).value(0));
    EXPECT_NE(first.at(3), QStringLiteral("NULL"));

    const std::unique_ptr<TQamInsertUpdateRow> update = db->InsertUpdateRow(t);
    update->AddStandardFields(9);
    EXPECT_EQ(update->Execute(id), id);
    EXPECT_EQ(Row(QStringLiteral("SELECT add_id_user, modyf_id_user, zuluniq FROM %1 WHERE id=%2").arg(t).arg(id)),
              (QStringList{"5", "9", first.at(2)}));
}

// An update on a condition changes the rows that meet it, and only those, and says how many.
TEST_P(ZulInsertUpdateRowTest, AnUpdateOnAConditionChangesOnlyTheRowsThatMeetIt)
{
    for (int32_t qty : {1, 2, 2}) {
        const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(table);
        row->AddS(QStringLiteral("name"), QStringLiteral("varchar"), QStringLiteral("stary"));
        row->AddL(QStringLiteral("qty"), QStringLiteral("int"), qty);
        ASSERT_GT(row->Execute(0), 0) << row->Query().toStdString();
    }
    const std::unique_ptr<TQamInsertUpdateRow> update = db->InsertUpdateRow(table);
    update->AddS(QStringLiteral("name"), QStringLiteral("varchar"), q("nowy 'ż'"));
    update->AddL(QStringLiteral("qty"), QStringLiteral("int"), 3);
    EXPECT_EQ(update->UpdateWhere(QStringLiteral("qty=2")), 2) << update->Query().toStdString();
    EXPECT_EQ(update->UpdateWhere(QStringLiteral("qty=2")), 0);
    const QString rows = QStringLiteral("SELECT count(*) FROM %1 WHERE name='%2' AND qty=%3");
    EXPECT_EQ(Row(rows.arg(table, q("nowy ''ż''")).arg(3)), QStringList{QStringLiteral("2")});
    EXPECT_EQ(Row(rows.arg(table, QStringLiteral("stary")).arg(1)), QStringList{QStringLiteral("1")});
    EXPECT_EQ(db->InsertUpdateRow(table)->UpdateWhere(QStringLiteral("qty=1")), -1);  // nothing to write
}

TEST_P(ZulInsertUpdateRowTest, StatementThatDoesNotRunIsNeverReportedAsWritten)
{
    db->SetOnTriggerEvent([](TQamDatabase *, int32_t, const QString &, int32_t, const QString &, bool lBefore, bool) {
        return lBefore ? QStringLiteral("false") : QString();
    });
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(table);
    row->AddS(QStringLiteral("name"), QStringLiteral("varchar"), QStringLiteral("a"));
    EXPECT_EQ(row->Execute(0), -1);
    EXPECT_EQ(row->Execute(3), -1);
    EXPECT_EQ(db->InsertUpdateRow(table)->Execute(0), -1);   // nothing to write
}

// A text holding a NUL character never goes into a statement's text, where a server would end
// the statement at it or refuse it with an error of its own: a row, a statement and a bound
// text are each refused with the reason, and nothing is written. Only Firebird's text column,
// a blob whose bytes are bound, keeps such a text whole.
TEST_P(ZulInsertUpdateRowTest, ATextHoldingANulCharacterIsRefusedAndNothingIsWritten)
{
    const QString nul = QStringLiteral("<root>") + QChar(0) + QStringLiteral("</root>");
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(table);
    row->AddS(QStringLiteral("name"), QStringLiteral("varchar"), QStringLiteral("a"));
    row->AddS(QStringLiteral("note"), QStringLiteral("text"), nul);
    if (is(TTestServer::Firebird)) {
        ASSERT_GT(row->Execute(0), 0);
        EXPECT_EQ(Row(QStringLiteral("SELECT note FROM %1").arg(table)), QStringList{nul});
        db->ExecSQL(QStringLiteral("DELETE FROM %1").arg(table));
    } else {
        EXPECT_THROW(row->Execute(0), ZulError);
    }
    const std::unique_ptr<TQamInsertUpdateRow> name = db->InsertUpdateRow(table);
    name->AddS(QStringLiteral("name"), QStringLiteral("varchar"), nul);
    EXPECT_THROW(name->Execute(0), ZulError);
    EXPECT_THROW(db->ExecSQL(QStringLiteral("INSERT INTO %1 (name) VALUES ('b')").arg(table) + QChar(0) +
                             QStringLiteral("x")),
                 ZulError);
    EXPECT_THROW(db->ExecSQLBound(QStringLiteral("INSERT INTO %1 (name, note) VALUES ('c', :note)").arg(table),
                                  {{QStringLiteral("note"), nul}}),
                 ZulError);
    EXPECT_EQ(Row(QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringList{QStringLiteral("0")});
}

INSTANTIATE_TEST_SUITE_P(Servers, ZulInsertUpdateRowTest, EveryTestServer(), TestServerParamName);

// ---- How values are normalised and rendered (a SQLite file) -----------------------------------

class ZulInsertUpdateRowSQLiteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = TQamDatabase::CreateSQLite(dir.filePath(QStringLiteral("r.db")), QString());
        const QString description = QStringLiteral("v;varchar;300@n;int@w;money@d;date@s;datetime");
        ASSERT_TRUE(db->CreateTable(QStringLiteral("t"), description, false));
    }

    // The text an INSERT of one value writes for it.
    QString Rendered(const char *lType, const char *lMeta, const QString &lValue)
    {
        const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(QStringLiteral("t"));
        const QString column = QLatin1String(lType) == QLatin1String("date")       ? QStringLiteral("d")
                               : QLatin1String(lType) == QLatin1String("datetime") ? QStringLiteral("s")
                                                                                    : QStringLiteral("n");
        row->AddX(column, QLatin1String(lType), QLatin1String(lMeta), lValue);
        if (row->Execute(0) < 1)
            return QStringLiteral("(failed)");
        const QString query = row->Query();
        return query.mid(query.lastIndexOf(QLatin1String("(null,")) + 6).chopped(1);
    }

    QTemporaryDir dir;
    std::unique_ptr<TQamDatabase> db;
};

TEST_F(ZulInsertUpdateRowSQLiteTest, DateNotationsAreWrittenAsIsoDates)
{
    const struct
    {
        const char *type, *meta, *value, *expected;
    } cases[] = {
        {"date", "date", "31.12.99", "'1999-12-31'"},
        {"date", "date", "01/02/20", "'2020-02-01'"},
        {"date", "date", "2020.05.01", "'2020-05-01'"},
        {"date", "date", "2020-05-01T08:00", "'2020-05-01'"},
        {"date", "date", "15-03-2021", "'2021-03-15'"},
        {"date", "date", "1970-01-01", "NULL"},
        {"date", "date", "", "NULL"},
        {"datetime", "datetime", "31-12-2020 10:00:00", "'2020-12-31 10:00:00'"},
        {"datetime", "datetime", "31/12/39 10:00:00", "'2039-12-31 10:00:00'"},
        {"datetime", "datetime", "2020-12-31T10:00:00.000Z", "'2020-12-31 10:00:00'"},
        {"datetime", "datetime", "2020-12-31 10:00:00.123", "'2020-12-31 10:00:00'"},
        {"datetime", "datetime", "2020-12-31 00:00:00", "'2020-12-31'"},
        {"datetime", "datetime", "", "NULL"},
        {"int", "datetime", "null", "0"},
        {"int", "datecheck", "", "0"},
        {"int", "int", "", "0"},
        {"int", "price", "5", "'5'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rendered(c.type, c.meta, QString::fromUtf8(c.value)), QLatin1String(c.expected)) << c.value;
}

TEST_F(ZulInsertUpdateRowSQLiteTest, AValueThatShouldBeADateAndIsNoneRaisesAndNothingRuns)
{
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(QStringLiteral("t"));
    row->AddS(QStringLiteral("v"), QStringLiteral("varchar"), QStringLiteral("a"));
    row->AddS(QStringLiteral("d"), QStringLiteral("date"), QStringLiteral("jutro"));
    EXPECT_THROW(row->Execute(0), ZulError);
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT count(*) FROM t")).Rows.value(0).value(0).toInt(), 0);
}

TEST_F(ZulInsertUpdateRowSQLiteTest, ValuesAndRowKeysNeverEndTheStatementEarly)
{
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(QStringLiteral("t"));
    row->AddS(QStringLiteral("v"), QStringLiteral("varchar"), QStringLiteral("a"));
    const QString attack = QStringLiteral("1'); DELETE FROM t; --");
    row->AddX(QStringLiteral("n"), QStringLiteral("int"), QStringLiteral("other"), attack);
    row->AddS(QStringLiteral("w"), QStringLiteral("money"), QStringLiteral("0); DELETE FROM t; --"));
    ASSERT_EQ(row->Execute(0), 1);
    ASSERT_EQ(row->Execute(0), 2);
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT n, w FROM t WHERE id=1")).Rows.value(0),
              (QVariantList{QStringLiteral("1'); DELETE FROM t; --"), QStringLiteral("0); DELETE FROM t; --")}));

    const std::unique_ptr<TQamInsertUpdateRow> update = db->InsertUpdateRow(QStringLiteral("t"));
    update->AddS(QStringLiteral("v"), QStringLiteral("varchar"), QStringLiteral("b"));
    EXPECT_EQ(update->ExecuteS(QStringLiteral("1 OR 1=1")), 0);
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT v FROM t ORDER BY id")).Rows,
              (QList<QVariantList>{{QStringLiteral("a")}, {QStringLiteral("a")}}));
    EXPECT_EQ(update->ExecuteS(QStringLiteral("2")), 2);
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT v FROM t ORDER BY id")).Rows,
              (QList<QVariantList>{{QStringLiteral("a")}, {QStringLiteral("b")}}));
}

TEST_F(ZulInsertUpdateRowSQLiteTest, TextsAreTrimmedAndCutToTheirColumn)
{
    const QString long300(300, QLatin1Char('a'));
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(QStringLiteral("t"));
    row->AddS(QStringLiteral("v"), QStringLiteral("varchar"), QStringLiteral("  ") + long300);
    EXPECT_EQ(row->GetValue(QStringLiteral("v"), QString()).size(), 253);
    row->AddS(QStringLiteral("v"), QStringLiteral("varchar(5)"), QStringLiteral("abcdefgh"));
    EXPECT_EQ(row->GetValue(QStringLiteral("v"), QString()), QStringLiteral("abcde"));
    // The type taken from the table brings its size.
    row->Add(QStringLiteral("v"), QString(), long300 + QStringLiteral("bcd"), true, QByteArray());
    EXPECT_EQ(row->GetValue(QStringLiteral("v"), QString()), long300);
    row->Add(QStringLiteral("nosuch"), QString(), QStringLiteral("x"), true, QByteArray());
    EXPECT_FALSE(row->FindExists(QStringLiteral("nosuch")));
    EXPECT_EQ(row->Count(), 1);
}

TEST_F(ZulInsertUpdateRowSQLiteTest, NamesAreStoredInLowerCaseAndMatchedExactly)
{
    const std::unique_ptr<TQamInsertUpdateRow> row = db->InsertUpdateRow(QStringLiteral("t"));
    row->AddS(QStringLiteral("v"), QStringLiteral("string"), QStringLiteral("a"));
    row->AddS(QStringLiteral("V"), QStringLiteral("varchar"), QStringLiteral("b"));
    EXPECT_EQ(row->Count(), 2);
    row->AddS(QStringLiteral("v"), QStringLiteral("varchar"), QStringLiteral("c"));
    EXPECT_EQ(row->Count(), 2);
    EXPECT_EQ(row->GetValue(QStringLiteral("v"), QStringLiteral("-")), QStringLiteral("c"));
    EXPECT_EQ(row->GetValue(QStringLiteral("V"), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(row->List().front().Type, QStringLiteral("varchar"));
}

TEST_F(ZulInsertUpdateRowSQLiteTest, RowsLoadedFromAQueryAreWrittenAgain)
{
    const std::unique_ptr<TQamInsertUpdateRow> first = db->InsertUpdateRow(QStringLiteral("t"));
    first->AddS(QStringLiteral("v"), QStringLiteral("varchar"), q("źródło"));
    first->AddL(QStringLiteral("n"), QStringLiteral("int"), 4);
    ASSERT_EQ(first->Execute(0), 1);

    const std::unique_ptr<TQamInsertUpdateRow> copy = db->InsertUpdateRow(QStringLiteral("t"));
    copy->LoadDataFromQuery(QStringLiteral("SELECT v, n, 'x' AS nosuch FROM t WHERE id=1"), QString());
    EXPECT_EQ(copy->Count(), 2);
    ASSERT_EQ(copy->Execute(0), 2);
    const std::unique_ptr<TQamInsertUpdateRow> mapped = db->InsertUpdateRow(QStringLiteral("t"));
    const QString query = QStringLiteral("SELECT v, n FROM t WHERE id=1");
    EXPECT_NE(mapped->LoadDataFromQueryExt(query, QStringLiteral("w=v;n=;d=nosuch")), nullptr);
    EXPECT_EQ(mapped->GetValue(QStringLiteral("w"), QString()), q("źródło"));
    EXPECT_EQ(mapped->GetValue(QStringLiteral("n"), QString()), QStringLiteral("4"));
    EXPECT_EQ(mapped->GetValue(QStringLiteral("d"), QStringLiteral("-")), QString());
    EXPECT_EQ(mapped->LoadDataFromQueryExt(QStringLiteral("SELECT v FROM t WHERE id=99"), QString()), nullptr);
    const QVariantList copied = db->RunQuery(QStringLiteral("SELECT v, n FROM t WHERE id=2")).Rows.value(0);
    EXPECT_EQ(copied.value(0).toString(), q("źródło"));
    EXPECT_EQ(copied.value(1).toInt(), 4);
}

} // namespace
