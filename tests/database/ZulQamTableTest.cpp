// The result set over rows already fetched, without a server: the text form of each kind of
// value, the by-name getters, navigation, blobs written to files, and the text and XML
// renderings.
#include "database/ZulQamTable.h"

#include "core/ZulError.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray ReadFile(const QString &lName)
{
    QFile file(lName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// One row with one column of each listed type and value.
struct Column
{
    const char *name;
    QMetaType::Type type;
    QVariant value;
};

std::shared_ptr<const TQamResultData> Row(const std::vector<Column> &lColumns)
{
    auto data = std::make_shared<TQamResultData>();
    QVariantList row;
    for (const Column &c : lColumns) {
        data->ColumnNames.append(QString::fromLatin1(c.name));
        data->ColumnTypes.append(QMetaType(c.type));
        row.append(c.value);
    }
    data->Rows.append(row);
    return data;
}

std::shared_ptr<const TQamResultData> Names(std::initializer_list<std::pair<int, const char *>> lRows)
{
    auto data = std::make_shared<TQamResultData>();
    data->ColumnNames = {QStringLiteral("id"), QStringLiteral("name")};
    data->ColumnTypes = {QMetaType(QMetaType::Int), QMetaType(QMetaType::QString)};
    for (const auto &[id, name] : lRows)
        data->Rows.append(QVariantList{id, q(name)});
    return data;
}

TEST(ZulQamTable, ValuesReadInTheLayersTextForm)
{
    const QVariant nullInt(QMetaType(QMetaType::Int));
    const QVariant nullLong(QMetaType(QMetaType::LongLong));
    const QVariant nullDouble(QMetaType(QMetaType::Double));
    const QVariant nullText(QMetaType(QMetaType::QString));
    const QVariant nullStamp(QMetaType(QMetaType::QDateTime));
    const TQamTable table(nullptr, QStringLiteral("SELECT * FROM t"),
                          Row({
                              {"null_int", QMetaType::Int, nullInt},
                              {"null_bigint", QMetaType::LongLong, nullLong},
                              {"null_double", QMetaType::Double, nullDouble},
                              {"null_text", QMetaType::QString, nullText},
                              {"null_stamp", QMetaType::QDateTime, nullStamp},
                              {"int", QMetaType::Int, 42},
                              {"bigint", QMetaType::LongLong, qlonglong(9000000000LL)},
                              {"double", QMetaType::Double, 2.5},
                              {"bool", QMetaType::Bool, true},
                              {"stamp", QMetaType::QDateTime, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))},
                              {"midnight", QMetaType::QDateTime, QDateTime(QDate(2024, 5, 6), QTime(0, 0))},
                              {"day", QMetaType::QDate, QDate(2024, 12, 31)},
                              {"blob", QMetaType::QByteArray, q("Zażółć").toUtf8()},
                              {"text", QMetaType::QString, q("O'Brien & gęś")},
                          }));
    const struct
    {
        const char *column;
        const char *fields;       // GetFields
        const char *asString;     // FieldAsString
    } cases[] = {
        {"null_int", "0", ""},
        {"null_bigint", "", ""},
        {"null_double", "0", ""},
        {"null_text", "", ""},
        {"null_stamp", "", ""},
        {"int", "42", "42"},
        {"bigint", "9000000000", "9000000000"},
        {"double", "2.5", "2.5"},
        {"bool", "True", "True"},
        {"stamp", "2024-05-06 07:08:09", "2024-05-06 07:08:09"},
        {"midnight", "2024-05-06", "2024-05-06"},
        {"day", "2024-12-31", "2024-12-31"},
        {"blob", "Zażółć", "Zażółć"},
        {"text", "O'Brien & gęś", "O'Brien & gęś"},
    };
    for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
        ASSERT_EQ(table.GetColumnName(i), QString::fromLatin1(cases[i].column));
        EXPECT_EQ(table.GetFields(i), q(cases[i].fields)) << cases[i].column;
        EXPECT_EQ(table.FieldAsString(i), q(cases[i].asString)) << cases[i].column;
    }
    EXPECT_EQ(table.GetAnsiFields(13), QByteArray("O'Brien & g\xEA\x9C"));
    EXPECT_EQ(table.GetAnsiFields(12), q("Zażółć").toUtf8()); // a blob's own bytes
    EXPECT_EQ(table.FieldAsInteger(5), 42);
    EXPECT_EQ(table.FieldAsDouble(7), 2.5);
    EXPECT_EQ(table.FieldAsInteger(13), 0);
}

TEST(ZulQamTable, NumbersReadWithFifteenSignificantDigits)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {2.5, "2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {200.0 / 3, "66.6666666666667"},
        {-1234.75, "-1234.75"},
        {1e14, "100000000000000"},
        {1234567890123456.0, "1.23456789012346e+15"},
        {0.0001, "0.0001"},
        {0.000123456, "0.000123456"},
        {1e-5, "1e-05"},
        {0, "0"},
    };
    for (const auto &c : cases) {
        const TQamTable table(nullptr, QStringLiteral("SELECT x FROM t"), Row({{"x", QMetaType::Double, c.value}}));
        EXPECT_EQ(table.GetFields(0), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(ZulQamTable, ByNameGettersIgnoreLetterCaseAndUnwrapBase64Text)
{
    const QString encoded = QStringLiteral("%base64%") + QString::fromLatin1(q("Łódź").toUtf8().toBase64());
    const TQamTable table(nullptr, QStringLiteral("SELECT * FROM t"),
                          Row({
                              {"price", QMetaType::Double, 12.75},
                              {"note", QMetaType::QString, encoded},
                              {"flag_ok", QMetaType::QString, QStringLiteral("OK")},
                              {"flag_tak", QMetaType::QString, QStringLiteral("Tak")},
                              {"flag_two", QMetaType::QString, QStringLiteral("2")},
                              {"qty", QMetaType::Int, QVariant(QMetaType(QMetaType::Int))},
                          }));
    EXPECT_EQ(table.GetFieldByName(QStringLiteral("Price")), QStringLiteral("12.75"));
    EXPECT_EQ(table.GetFloatFieldByName(QStringLiteral("PRICE")), 12.75);
    EXPECT_EQ(table.GetFieldValueD(QStringLiteral("price")), 12.75);
    EXPECT_EQ(table.GetFieldByName(QStringLiteral("note")), q("Łódź"));
    EXPECT_EQ(table.GetFields(1), encoded);
    EXPECT_TRUE(table.GetFieldValueB(QStringLiteral("flag_ok")));
    EXPECT_TRUE(table.GetFieldValueB(QStringLiteral("flag_tak")));
    EXPECT_FALSE(table.GetFieldValueB(QStringLiteral("flag_two")));
    EXPECT_FALSE(table.GetFieldValueB(QStringLiteral("missing")));
    EXPECT_EQ(table.GetFieldValueL(QStringLiteral("qty")), 0);
    EXPECT_EQ(table.GetFieldValueL(QStringLiteral("missing")), 0);
    EXPECT_EQ(table.FieldByNameIfExists(QStringLiteral("missing"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(table.GetFieldValueS(QStringLiteral("missing")), QString());
    EXPECT_THROW(table.GetFieldByName(QStringLiteral("missing")), ZulError);
    EXPECT_THROW(table.GetAnsiFieldByName(QStringLiteral("missing")), ZulError);
}

TEST(ZulQamTable, NavigationKeepsItsOwnCursorAndReadsEmptyOffTheRows)
{
    const auto rows = Names({{1, "a"}, {2, "b"}, {3, "c"}});
    TQamTable first(nullptr, QStringLiteral("SELECT id, name FROM t"), rows);
    TQamTable second(nullptr, QStringLiteral("SELECT id, name FROM t"), rows);

    EXPECT_TRUE(first.Previous());   // at or before the first row
    EXPECT_FALSE(first.Next());
    EXPECT_FALSE(first.Next());
    EXPECT_EQ(first.GetFields(1), QStringLiteral("c"));
    EXPECT_EQ(second.GetFields(1), QStringLiteral("a"));   // reading the same rows moves no other cursor
    EXPECT_TRUE(first.Next());
    EXPECT_TRUE(first.GetEOF());
    EXPECT_EQ(first.GetFields(1), QString());
    EXPECT_EQ(first.GetFields(7), QString());
    EXPECT_EQ(first.GetFields(-1), QString());
    EXPECT_EQ(first.FieldAsStream(0), nullptr);
    EXPECT_FALSE(first.Previous());
    EXPECT_EQ(first.GetFields(1), QStringLiteral("c"));
    EXPECT_FALSE(first.MoveFirst());
    EXPECT_EQ(first.GetFields(1), QStringLiteral("a"));
    EXPECT_FALSE(first.MoveLast());
    EXPECT_EQ(first.GetFields(0), QStringLiteral("3"));
    EXPECT_EQ(first.GetRowCount(), 3);
    EXPECT_EQ(first.GetColCount(), 2);

    const TQamTable empty(nullptr, QStringLiteral("SELECT id FROM t"), nullptr);
    EXPECT_TRUE(empty.GetEOF());
    EXPECT_EQ(empty.GetColCount(), 0);
    EXPECT_EQ(empty.GetRowCount(), 0);
    EXPECT_EQ(empty.CacheID(), -1);
}

TEST(ZulQamTable, RowsOfAnOffsetTheServerAnsweredAreSkipped)
{
    TQamTable table(nullptr, QStringLiteral("SELECT TOP 3 id, name FROM t"), Names({{1, "a"}, {2, "b"}, {3, "c"}}));
    table.SkipLeadingRows(2);
    EXPECT_EQ(table.GetRowCount(), 1);
    EXPECT_EQ(table.GetFields(1), QStringLiteral("c"));
    EXPECT_TRUE(table.Previous());
    EXPECT_EQ(table.GetFields(1), QStringLiteral("c"));
}

TEST(ZulQamTable, KnowsItsTableFromTheQuery)
{
    const struct
    {
        const char *sql;
        const char *table;
    } cases[] = {
        {"@SELECT id FROM zul_data WHERE a=1", "zul_data"},
        {"select id from\tzul_data", ""},
        {"SELECT 1", ""},
        {"SELECT * FROM Orders o JOIN items i ON i.o = o.id", "Orders"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQamTable(nullptr, QString::fromLatin1(c.sql), nullptr).Table(), QString::fromLatin1(c.table))
            << c.sql;
    EXPECT_EQ(TQamTable(nullptr, QStringLiteral("@SELECT 1"), nullptr).Query(), QStringLiteral("SELECT 1"));
}

TEST(ZulQamTable, BlobsBecomeFilesWithBase64TextDecoded)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QByteArray blob;
        bool correctBom;
        bool answer;
        QByteArray file;
    } cases[] = {
        {"plain", QByteArray("hello"), false, true, QByteArray("hello")},
        {"base64", QByteArray("%base64%aGVsbG8="), false, true, QByteArray("hello")},
        {"empty", QByteArray(), false, false, QByteArray()},
        {"bom", QByteArray("\xEF\xBB\xBFtext"), true, true, QByteArray("text")},
        {"bom kept", QByteArray("\xEF\xBB\xBFtext"), false, true, QByteArray("\xEF\xBB\xBFtext")},
        {"binary", QByteArray("\x00\xFF\x01", 3), false, true, QByteArray("\x00\xFF\x01", 3)},
    };
    for (const auto &c : cases) {
        const TQamTable table(nullptr, QStringLiteral("SELECT data FROM t"),
                              Row({{"data", QMetaType::QByteArray, c.blob}}));
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(table.FieldAsStreamFile(0, file, c.correctBom), c.answer) << c.name;
        EXPECT_EQ(ReadFile(file), c.file) << c.name;
    }
    const TQamTable table(nullptr, QStringLiteral("SELECT data FROM t"),
                          Row({{"data", QMetaType::QByteArray, QByteArray("hello")}}));
    EXPECT_THROW(table.FieldAsStreamFile(0, dir.filePath(QStringLiteral("no/such/folder/x")), false), ZulError);
    const QString temporary = table.FieldToFile(QStringLiteral("DATA"), QString());
    EXPECT_EQ(ReadFile(temporary), QByteArray("hello"));
    QFile::remove(temporary);
    EXPECT_THROW(table.FieldToFile(QStringLiteral("missing"), QString()), ZulError);
    const std::unique_ptr<QBuffer> stream = table.FieldAsStream(0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->readAll(), QByteArray("hello"));
}

TEST(ZulQamTable, BlobsAsBase64TextCarryTheMarker)
{
    const QByteArray blob(60, '\x01');   // 80 Base64 characters: two lines
    const TQamTable table(nullptr, QStringLiteral("SELECT data, name FROM t"),
                          Row({{"data", QMetaType::QByteArray, blob}, {"name", QMetaType::QString, q("gęś")}}));
    const QString base64 = QString::fromLatin1(blob.toBase64());
    EXPECT_EQ(table.FieldAsBinaryString(0), QStringLiteral("%base64%") + base64);
    EXPECT_EQ(table.FieldAsBlobBase64(0), QStringLiteral("%base64%") + base64.left(76) + QStringLiteral("\r\n")
                                              + base64.mid(76));
    EXPECT_EQ(table.FieldAsBinaryString(1), q("gęś"));
    EXPECT_EQ(table.FieldAsBlob(1), QByteArray("g\xEA\x9C"));
}

TEST(ZulQamTable, TextTableHasColumnsAsWideAsTheirLongestValue)
{
    TQamTable table(nullptr, QStringLiteral("SELECT id, name FROM t"), Names({{1, "alpha"}, {22, "b"}}));
    EXPECT_EQ(table.ConvertToText(), QStringLiteral("--------------\r\n"
                                                    "| id | name  |\r\n"
                                                    "--------------\r\n"
                                                    "| 1  | alpha |\r\n"
                                                    "| 22 | b     |\r\n"
                                                    "--------------\r\n"));
    EXPECT_TRUE(table.GetEOF());

    TQamTable wide(nullptr, QStringLiteral("SELECT id, name FROM t"),
                   Names({{1, "abcdefghijklmnopqrstuvwxyz0123"}}));
    EXPECT_EQ(wide.ConvertToText().split(QStringLiteral("\r\n")).at(3),
              QStringLiteral("| 1  | abcdefghijklmnopqrstuvwxy |"));
}

TEST(ZulQamTable, XmlOfARowWrapsLongOrMarkedUpValuesAndEscapesAmpersands)
{
    const QString longText(301, QLatin1Char('x'));
    const TQamTable table(nullptr, QStringLiteral("SELECT * FROM t"),
                          Row({
                              {"id", QMetaType::Int, 7},
                              {"empty_day", QMetaType::QString, QStringLiteral("1899-12-30")},
                              {"firm", QMetaType::QString, q("Kowalski & Syn")},
                              {"html", QMetaType::QString, q("<b>gęś</b>")},
                              {"long", QMetaType::QString, longText},
                          }));
    const QString html = QString::fromLatin1(q("<b>gęś</b>").toUtf8().toBase64());
    const QString longBase64 = QString::fromLatin1(longText.toUtf8().toBase64());
    EXPECT_EQ(table.ConvertToXML(QStringLiteral(" <extra>1</extra>\r\n"), true, QStringLiteral("row")),
              QStringLiteral("<row>\r\n"
                             " <id>7</id>\r\n"
                             " <empty_day></empty_day>\r\n"
                             " <firm>Kowalski &amp; Syn</firm>\r\n"
                             " <html><![CDATA[%base64%")
                  + html + QStringLiteral("]]></html>\r\n <long><![CDATA[%base64%") + longBase64
                  + QStringLiteral("]]></long>\r\n"
                                   " <extra>1</extra>\r\n"
                                   "</row>\r\n"));
    EXPECT_EQ(table.ConvertToXML(QString(), false, QStringLiteral("r")),
              QStringLiteral("<r>\r\n <id>7</id>\r\n <empty_day></empty_day>\r\n <firm>Kowalski &amp; Syn</firm>\r\n"
                             " <html></html>\r\n <long></long>\r\n</r>\r\n"));
}

} // namespace
