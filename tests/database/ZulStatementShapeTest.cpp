// TQamStatementShape: which values of a statement become parameters, how texts are read, and
// which statements keep their text as it is.
#include "database/ZulStatementShape.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A value as the tests write it: "t:" + a text, "n:" + a number.
QStringList Described(const std::vector<TQamShapeValue> &lValues)
{
    QStringList out;
    for (const TQamShapeValue &value : lValues)
        out << (value.IsText ? QStringLiteral("t:") + QString::fromUtf8(value.Text)
                             : QStringLiteral("n:") + QString::number(value.Number));
    return out;
}

struct TShapeCase
{
    const char *Sql;
    const char *Shape;
    QStringList Values;
};

TEST(ZulStatementShapeTest, TextsAndWholeNumbersBecomeParameters)
{
    const TShapeCase cases[] = {
        {"INSERT INTO t (a,b,c) values ('x',12,NULL)", "INSERT INTO t (a,b,c) values (?,?,NULL)", {"t:x", "n:12"}},
        {"  update t SET a='it''s',b=-7 WHERE id=5", "update t SET a=?,b=-? WHERE id=?", {"t:it's", "n:7", "n:5"}},
        {"UPDATE t SET a='zażółć gęślą jaźń' WHERE id=1", "UPDATE t SET a=? WHERE id=?",
         {QStringLiteral("t:zażółć gęślą jaźń"), "n:1"}},
        {"INSERT INTO t2 (a1,b) values ('',007)", "INSERT INTO t2 (a1,b) values (?,?)", {"t:", "n:7"}},
        // Fractions, exponents, blob literals and long numbers stay as written.
        {"INSERT INTO t (a,b,c,d) values (1.99,1e-5,x'41',1234567890123456789)",
         "INSERT INTO t (a,b,c,d) values (1.99,1e-5,x'41',1234567890123456789)", {}},
        // Quoted names, comments and a qualified name are not values.
        {"DELETE FROM \"t 1\" WHERE [c'2]='v' -- 'n' 3\n AND `d` IN (1,2) /* 'q' 4 */",
         "DELETE FROM \"t 1\" WHERE [c'2]=? -- 'n' 3\n AND `d` IN (?,?) /* 'q' 4 */", {"t:v", "n:1", "n:2"}},
        {"REPLACE INTO t (a) SELECT b FROM u WHERE u.c=3", "REPLACE INTO t (a) SELECT b FROM u WHERE u.c=?", {"n:3"}},
        // A SELECT gives only the values of its own WHERE, before its limits.
        {"SELECT 1 FROM zul_receipts WHERE premoteid='B1' AND premotestep='1' LIMIT 1",
         "SELECT 1 FROM zul_receipts WHERE premoteid=? AND premotestep=? LIMIT 1", {"t:B1", "t:1"}},
        {"select 'a' k, count(*) FILTER (WHERE n=2) FROM t JOIN u ON u.k=3 where (t.k IN (4,'x')) limit 5 OFFSET 6",
         "select 'a' k, count(*) FILTER (WHERE n=2) FROM t JOIN u ON u.k=3 where (t.k IN (?,?)) limit 5 OFFSET 6",
         {"n:4", "t:x"}},
    };
    for (const TShapeCase &c : cases) {
        TQamStatementShape shape;
        ASSERT_TRUE(shape.Lift(QByteArray(c.Sql))) << c.Sql;
        EXPECT_EQ(shape.Text(), QByteArray(c.Shape)) << c.Sql;
        EXPECT_EQ(Described(shape.Values()), c.Values) << c.Sql;
    }
}

TEST(ZulStatementShapeTest, StatementsWhoseValuesMustStayInTheTextHaveNoShape)
{
    const char *const refused[] = {
        "SELECT 'a', 1",                                       // the values name the columns
        "SELECT count(*) FILTER (WHERE n=2) FROM t",           // no WHERE of its own
        "SELECT a FROM t WHERE b IN (SELECT c FROM u WHERE d=1)", // a sub-select
        "SELECT a FROM t WHERE b=1 EXCEPT VALUES (2)",
        "SELECT a FROM t WHERE b=1 ORDER BY 1",
        "CREATE TABLE t (a INT DEFAULT 0)",                    // a default is no parameter
        "PRAGMA user_version = 3",
        "INSERT INTO t SELECT a FROM u ORDER BY 1",            // a column's position
        "INSERT INTO t SELECT a, count(*) FROM u GROUP BY 1",
        "INSERT INTO t (a) values (1) RETURNING id",
        "UPDATE t SET k=1 WHERE lower(f) like 'a%'",           // a pattern the plan depends on
        "DELETE FROM t WHERE f GLOB 'a*'",
        "UPDATE t SET a=:a WHERE id=1",                        // parameters of its own
        "UPDATE t SET a=? WHERE id=1",
        "INSERT INTO t (a) values (1); INSERT INTO t (a) values (2)",
        "INSERT INTO t (a) values ('not closed)",
    };
    for (const char *sql : refused) {
        TQamStatementShape shape;
        EXPECT_FALSE(shape.Lift(QByteArray(sql))) << sql;
        EXPECT_TRUE(shape.Values().empty()) << sql;
    }
    TQamStatementShape shape;
    EXPECT_FALSE(shape.Lift(QByteArray("INSERT INTO t (a) values ('a\0b')", 33)));
}

TEST(ZulStatementShapeTest, BesideNamedParametersTheValuesTakeNamesOfTheirOwn)
{
    TQamStatementShape shape;
    ASSERT_TRUE(shape.LiftBesideNames("UPDATE t SET pdata=:blob, n=:blob WHERE id=12 AND k='a'"));
    EXPECT_EQ(shape.Text(), QByteArray("UPDATE t SET pdata=:blob, n=:blob WHERE id=:zulshape1 AND k=:zulshape2"));
    EXPECT_EQ(Described(shape.Values()), (QStringList{"n:12", "t:a"}));
    EXPECT_TRUE(shape.Named());
    // A name of the statement's own that a value's name could meet, and other parameters.
    EXPECT_FALSE(shape.LiftBesideNames("UPDATE t SET a=:zulshape1 WHERE id=1"));
    EXPECT_FALSE(shape.LiftBesideNames("UPDATE t SET a=? WHERE id=1"));
    EXPECT_FALSE(shape.Lift("UPDATE t SET a=:blob WHERE id=1"));
}

} // namespace
