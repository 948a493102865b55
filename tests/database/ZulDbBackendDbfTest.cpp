// DBF tables read through TQamDatabase: a file written here byte for byte (Windows-1250
// texts, numbers, logical and date fields, a deleted record), columns by name, and the
// statements a folder of DBF files refuses.
#include "database/ZulDatabases.h"

#include "core/ZulError.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ITEMS.DBF: NAME C(10), QTY N(5), PRICE N(8,2), OK L, DAY D; language driver 0xC8 (Windows-1250).
const QByteArray kItems = QByteArray(
    // header: version, date, 3 records, header length 193, record length 33, language driver at byte 29
    "\x03\x7c\x05\x06" "\x03\x00\x00\x00" "\xc1\x00" "\x21\x00" "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00" "\xc8" "\x00\x00"
    "NAME\0\0\0\0\0\0\0" "C" "\0\0\0\0" "\x0a\x00" "\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "QTY\0\0\0\0\0\0\0\0" "N" "\0\0\0\0" "\x05\x00" "\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "PRICE\0\0\0\0\0\0" "N" "\0\0\0\0" "\x08\x02" "\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "OK\0\0\0\0\0\0\0\0\0" "L" "\0\0\0\0" "\x01\x00" "\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "DAY\0\0\0\0\0\0\0\0" "D" "\0\0\0\0" "\x08\x00" "\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "\x0d"
    // records: live, deleted, live with empty number and date
    " Za\xbf\xf3\xb3\xe6    " "   12" "   15.50" "T" "20240506"
    "*skasowany " "    1" "    1.00" "F" "20240101"
    " \xa3\xf3" "d\x9f      " "     " "    0.00" "F" "00000000"
    "\x1a",
    32 + 5 * 32 + 1 + 3 * 33 + 1);

class ZulDbBackendDbfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("ITEMS.DBF")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(kItems), kItems.size());
        file.close();
        db = std::make_unique<TQamDatabase>(TQamDatabasesConnection(QStringLiteral("dbf"), dir.path(), QString()), true);
    }

    QTemporaryDir dir;
    std::unique_ptr<TQamDatabase> db;
};

TEST_F(ZulDbBackendDbfTest, ReadsEveryLiveRecordWithItsTypesAndPolishLetters)
{
    const TQamResultData data = db->RunQuery(QStringLiteral("SELECT * FROM items"));
    EXPECT_EQ(data.ColumnNames, (QStringList{"NAME", "QTY", "PRICE", "OK", "DAY"}));
    ASSERT_EQ(data.Rows.size(), 2);
    EXPECT_EQ(data.Rows[0], (QVariantList{QString::fromUtf8("Zażółć"), 12LL, 15.5, true, QDate(2024, 5, 6)}));
    EXPECT_EQ(data.Rows[1][0].toString(), QString::fromUtf8("Łódź"));
    EXPECT_TRUE(data.Rows[1][1].isNull());
    EXPECT_EQ(data.Rows[1][2], QVariant(0.0));
    EXPECT_EQ(data.Rows[1][3], QVariant(false));
    EXPECT_TRUE(data.Rows[1][4].isNull());
}

TEST_F(ZulDbBackendDbfTest, SelectsNamedColumnsWithoutRegardToCase)
{
    const TQamResultData data = db->RunQuery(QStringLiteral("select price, name from Items;"));
    EXPECT_EQ(data.ColumnNames, (QStringList{"PRICE", "NAME"}));
    EXPECT_EQ(data.Rows, (QList<QVariantList>{{15.5, QString::fromUtf8("Zażółć")}, {0.0, QString::fromUtf8("Łódź")}}));
    EXPECT_TRUE(db->Ping(false));
}

TEST_F(ZulDbBackendDbfTest, RefusesWritingTransactionsAndUnknownNames)
{
    const struct
    {
        const char *sql;
        const char *message;
    } cases[] = {
        {"SELECT * FROM nothing", "The DBF table \"nothing\" does not exist"},
        {"SELECT bogus FROM items", "The DBF table \"items\" has no column \"bogus\""},
        {"SELECT * FROM items WHERE qty > 1", "DBF tables answer only SELECT columns FROM table"},
    };
    for (const auto &c : cases) {
        try {
            db->RunQuery(QString::fromLatin1(c.sql));
            ADD_FAILURE() << c.sql;
        } catch (const ZulError &error) {
            EXPECT_TRUE(error.message().startsWith(QString::fromLatin1(c.message))) << error.what();
        }
    }
    EXPECT_THROW(db->ExecSQL(QStringLiteral("INSERT INTO items (name) VALUES ('x')")), ZulError);
    EXPECT_THROW(db->BeginTransaction(), ZulError);
    EXPECT_EQ(db->TransactionCount(), 0);
}

} // namespace
