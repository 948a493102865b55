// The query cache without a server: what a statement makes stale, exact lookups, dropping
// the copies of a table wherever a query names it, rows that outlive their copy, the mark
// that keeps rows read before a change out of the cache, and the bounds.
#include "database/ZulQueryCache.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<const TQamResultData> Rows(std::initializer_list<const char *> lNames)
{
    auto data = std::make_shared<TQamResultData>();
    data->ColumnNames = {QStringLiteral("name")};
    data->ColumnTypes = {QMetaType(QMetaType::QString)};
    for (const char *name : lNames)
        data->Rows.append(QVariantList{QString::fromUtf8(name)});
    return data;
}

TEST(ZulQueryCache, StatementsTellWhichTablesTheyMayHaveChanged)
{
    const struct
    {
        const char *sql;
        TQamCacheChange::Kind what;
        const char *table;
    } cases[] = {
        {"SELECT * FROM orders", TQamCacheChange::Nothing, ""},
        {"  select count(*) from orders;", TQamCacheChange::Nothing, ""},
        {"SHOW TABLES", TQamCacheChange::Nothing, ""},
        {"PRAGMA foreign_keys = ON", TQamCacheChange::Nothing, ""},
        {"UPDATE Orders SET a=1 WHERE id=2", TQamCacheChange::OneTable, "orders"},
        {"insert into `shop`.`Orders`(a) values (1)", TQamCacheChange::OneTable, "orders"},
        {"DELETE FROM \"Orders\" WHERE id=1", TQamCacheChange::OneTable, "orders"},
        {"ALTER TABLE orders ADD b INT", TQamCacheChange::OneTable, "orders"},
        {"DROP TABLE orders", TQamCacheChange::OneTable, "orders"},
        {"drop table if exists orders", TQamCacheChange::Everything, ""},
        {"REPLACE INTO orders (id) VALUES (1)", TQamCacheChange::Everything, ""},
        {"TRUNCATE TABLE orders", TQamCacheChange::Everything, ""},
        {"CREATE INDEX i ON orders (a)", TQamCacheChange::Everything, ""},
        {"SELECT 1; DELETE FROM orders", TQamCacheChange::Everything, ""},
        {"UPDATE items SET a=1; DELETE FROM orders", TQamCacheChange::Everything, ""},
    };
    for (const auto &c : cases) {
        const TQamCacheChange change = CacheChangeOf(QString::fromLatin1(c.sql));
        EXPECT_EQ(change.What, c.what) << c.sql;
        EXPECT_EQ(change.Table, QString::fromLatin1(c.table)) << c.sql;
    }
}

TEST(ZulQueryCache, FindsOnlyTheSameQueryTextLetterCaseIncluded)
{
    TQamQueriesCache cache;
    const QString sql = QStringLiteral("SELECT name FROM users WHERE login='Anna'");
    ASSERT_NE(cache.AddQueryResults(sql, Rows({"Anna"}), cache.Epoch()), nullptr);

    EXPECT_NE(cache.FindQuery(QStringLiteral("  ") + sql + QStringLiteral(" ")), nullptr);
    // Another letter case in a literal is another query with other rows.
    EXPECT_EQ(cache.FindQuery(QStringLiteral("SELECT name FROM users WHERE login='anna'")), nullptr);
    EXPECT_EQ(cache.FindQuery(QStringLiteral("SELECT name FROM users")), nullptr);
}

TEST(ZulQueryCache, ChangeOfATableDropsEveryQueryThatNamesItAndKeepsTheOthers)
{
    TQamQueriesCache cache;
    const struct
    {
        const char *sql;
        bool dropped;
    } cases[] = {
        {"SELECT * FROM orders", true},
        {"SELECT * FROM customers c JOIN Orders o ON o.cid = c.id", true},
        {"SELECT * FROM customers, orders WHERE orders.cid = customers.id", true},
        {"SELECT * FROM customers WHERE id IN (SELECT cid FROM orders)", true},
        {"SELECT * FROM customers", false},
        {"SELECT * FROM orders_archive", false},
    };
    for (const auto &c : cases)
        ASSERT_NE(cache.AddQueryResults(QString::fromLatin1(c.sql), Rows({"a"}), cache.Epoch()), nullptr);

    cache.ClearCacheTable(QStringLiteral("ORDERS"));

    for (const auto &c : cases)
        EXPECT_EQ(cache.FindQuery(QString::fromLatin1(c.sql)) == nullptr, c.dropped) << c.sql;
    EXPECT_EQ(cache.Count(), 2);
}

TEST(ZulQueryCache, RowsHandedOutOutliveTheirDroppedCopy)
{
    TQamQueriesCache cache;
    const auto copy = cache.AddQueryResults(QStringLiteral("SELECT name FROM t"), Rows({"a", "b"}), cache.Epoch());
    ASSERT_NE(copy, nullptr);
    const std::shared_ptr<const TQamResultData> rows = copy->Data();

    cache.ClearCacheTable(QStringLiteral("t"));
    cache.Clear();

    EXPECT_EQ(cache.Count(), 0);
    ASSERT_EQ(rows->Rows.size(), 2);
    EXPECT_EQ(rows->Rows.at(1).at(0).toString(), QStringLiteral("b"));
}

TEST(ZulQueryCache, RowsReadBeforeAChangeAreNotFiled)
{
    TQamQueriesCache cache;
    const uint64_t before = cache.Epoch();
    cache.ClearCacheTable(QStringLiteral("other"));   // any change, while the query was running
    EXPECT_EQ(cache.AddQueryResults(QStringLiteral("SELECT name FROM t"), Rows({"old"}), before), nullptr);
    EXPECT_EQ(cache.Count(), 0);

    EXPECT_NE(cache.AddQueryResults(QStringLiteral("SELECT name FROM t"), Rows({"new"}), cache.Epoch()), nullptr);
    EXPECT_EQ(cache.Count(), 1);
}

TEST(ZulQueryCache, CopiesHaveSerialNumbersAndOneCanBeDropped)
{
    TQamQueriesCache cache;
    const auto first = cache.AddQueryResults(QStringLiteral("SELECT 1 FROM a"), Rows({"x"}), cache.Epoch());
    const auto second = cache.AddQueryResults(QStringLiteral("SELECT 1 FROM b"), Rows({"x"}), cache.Epoch());
    ASSERT_TRUE(first && second);
    EXPECT_GT(second->ID(), first->ID());
    EXPECT_EQ(first->Table(), QStringLiteral("a"));
    EXPECT_EQ(first->FindField(QStringLiteral("NAME")), 0);
    EXPECT_EQ(first->FindField(QStringLiteral("price")), -1);

    EXPECT_TRUE(cache.Delete(first->ID()));
    EXPECT_FALSE(cache.Delete(first->ID()));
    EXPECT_EQ(cache.FindQuery(QStringLiteral("SELECT 1 FROM a")), nullptr);
    EXPECT_NE(cache.FindQuery(QStringLiteral("SELECT 1 FROM b")), nullptr);
}

TEST(ZulQueryCache, StaysWithinItsBoundsDroppingTheOldestCopies)
{
    TQamQueriesCache cache;
    const QString same = QStringLiteral("SELECT name FROM t WHERE id=0");
    ASSERT_NE(cache.AddQueryResults(same, Rows({"first"}), cache.Epoch()), nullptr);
    ASSERT_NE(cache.AddQueryResults(same, Rows({"second"}), cache.Epoch()), nullptr);
    EXPECT_EQ(cache.Count(), 1);   // a query is filed once, with its newest rows
    EXPECT_EQ(cache.FindQuery(same)->Data()->Rows.at(0).at(0).toString(), QStringLiteral("second"));

    for (int i = 1; i <= TQamQueriesCache::MaxQueries; ++i)
        cache.AddQueryResults(QStringLiteral("SELECT name FROM t WHERE id=%1").arg(i), Rows({"x"}), cache.Epoch());
    EXPECT_EQ(cache.Count(), TQamQueriesCache::MaxQueries);
    EXPECT_EQ(cache.FindQuery(same), nullptr);

    auto huge = std::make_shared<TQamResultData>();
    huge->ColumnNames = {QStringLiteral("data")};
    huge->Rows.append(QVariantList{QByteArray(TQamQueriesCache::MaxSize + 1, 'x')});
    EXPECT_EQ(cache.AddQueryResults(QStringLiteral("SELECT data FROM big"), huge, cache.Epoch()), nullptr);
    EXPECT_LE(cache.Size(), TQamQueriesCache::MaxSize);
}

TEST(ZulQueryCache, ConnectionsToOneDatabaseShareOneCacheWhileAnyHoldsIt)
{
    const std::shared_ptr<TQamQueriesCache> a = TQamQueriesCache::ForDatabase(QStringLiteral("qa-db-1"));
    const std::shared_ptr<TQamQueriesCache> b = TQamQueriesCache::ForDatabase(QStringLiteral("qa-db-1"));
    const std::shared_ptr<TQamQueriesCache> other = TQamQueriesCache::ForDatabase(QStringLiteral("qa-db-2"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
}

} // namespace
