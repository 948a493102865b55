// The card transaction log on every database kind: the row written before a request, its
// completion from the terminal's record, what a document may not be charged again for, and
// the rows a run that is over left without an outcome.
#include "service/queue/uZulTransactionLog.h"

#include "database/ZulDatabases.h"
#include "tests/database/ZulDbTestServers.h"
#include "tests/service/queue/ZulJobTablesTestDrop.h"
#include "service/queue/uZulPrinterTables.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A record of 23 lines: line i reads "L<i>" but for the lines a case sets.
QStringList record(std::initializer_list<std::pair<int, const char *>> lLines)
{
    QStringList lines;
    for (int i = 0; i < 23; ++i)
        lines.append(QStringLiteral("L%1").arg(i));
    for (const auto &[at, text] : lLines)
        lines[at] = QString::fromUtf8(text);
    return lines;
}

class TransactionLogTest : public ::testing::TestWithParam<TTestServer>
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
        TZulPrinterTables::CreateOrExtend(*db);
        log = std::make_unique<TZulTransactionLog>(*db, QStringLiteral("run-a"));
    }

    void TearDown() override
    {
        if (!db)
            return;
        log.reset();
        zultest::DropJobTables(*db, GetParam());
        db.reset();
        schemaLock.reset();
    }

    QString column(int32_t lID, const char *lColumn)
    {
        return db->GetValueS(QStringLiteral("SELECT %1 FROM zul_trans WHERE id=%2").arg(QLatin1String(lColumn)).arg(lID),
                             QStringLiteral("<none>"));
    }

    QTemporaryDir dir;
    std::unique_ptr<TSchemaChangeLock> schemaLock;
    std::unique_ptr<TQamDatabase> db;
    std::unique_ptr<TZulTransactionLog> log;
};

TEST_P(TransactionLogTest, ARequestIsStoredBeforeItGoesAndCompletedFromTheRecord)
{
    const int32_t id = log->Begin(0, 12.5, 77);
    ASSERT_GT(id, 0);
    EXPECT_EQ(log->State(id), ZulCardState::Requested);
    EXPECT_EQ(column(id, "tamount"), QStringLiteral("12.50"));
    EXPECT_EQ(column(id, "iddoc"), QStringLiteral("77"));
    EXPECT_EQ(column(id, "powner"), QStringLiteral("run-a"));

    log->Complete(id, {1, 0, record({{8, "P"}, {12, "1250"}, {13, "A"}, {15, "TC99"}}), 0});
    EXPECT_EQ(log->State(id), ZulCardState::Ended);
    const struct
    {
        const char *column;
        const char *value;
    } expected[] = {
        {"trtype", "1"},       {"trheader", "0"},     {"termstatus", "0"},    {"brandcard", "L7"},
        {"maskednbr", "L4"},   {"nodocsale", "L10"},  {"trnumber", "L0"},     {"trcode", "L1"},
        {"traid", "L16"},      {"trmid", "L3"},       {"trtc", "TC99"},       {"trsale", "12.50"},
        {"trsalecurrency", "L22"}, {"traac", ""},     {"trpin", "1"},         {"trdate", "L5"},
        {"trtime", "L6"},      {"iddoc", "77"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(column(id, e.column), QString::fromUtf8(e.value)) << e.column;
}

TEST_P(TransactionLogTest, TheHeaderCryptogramAndPinFollowTheResultAndTheEntryMark)
{
    const struct Case
    {
        const char *name;
        TZulCardEnd end;
        const char *header, *trtc, *traac, *trpin, *trsale;
    } cases[] = {
        {"refused chip", {1, 0, record({{8, "P"}, {13, "B"}, {15, "AAC1"}}), 1}, "3", "", "AAC1", "0", "0.00"},
        {"copy", {1, 1, record({{8, "P"}, {13, "A"}, {15, "C1"}, {12, "5"}}), 0}, "4", "", "C1", "0", "0.05"},
        {"contactless", {1, 0, record({{8, "B"}, {13, "?"}, {15, "C2"}, {12, "x"}}), 0}, "0", "", "", "", "0.00"},
        {"short record", {1, 0, QStringList{QStringLiteral("N1")}, 7}, "3", "", "", "", "0.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = log->Save(c.end);
        ASSERT_GT(id, 0);
        EXPECT_EQ(column(id, "trheader"), QString::fromUtf8(c.header));
        EXPECT_EQ(column(id, "trtc"), QString::fromUtf8(c.trtc));
        EXPECT_EQ(column(id, "traac"), QString::fromUtf8(c.traac));
        EXPECT_EQ(column(id, "trpin"), QString::fromUtf8(c.trpin));
        EXPECT_EQ(column(id, "trsale"), QString::fromUtf8(c.trsale));
        EXPECT_EQ(log->State(id), ZulCardState::Ended);
        EXPECT_EQ(column(id, "iddoc"), QStringLiteral("0")) << "serves no document";
    }
}

TEST_P(TransactionLogTest, ARowKeepsTheKindAskedForWhateverTypeTheTerminalsRecordGives)
{
    const struct
    {
        int32_t asked;
        const char *trrequest;
    } cases[] = {{0, "0"}, {1, "1"}, {3, "3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trrequest);
        const int32_t id = log->Begin(c.asked, 4, 0);
        EXPECT_EQ(column(id, "trrequest"), QString::fromUtf8(c.trrequest));
        // The terminal's end record says "sale" for each.
        log->Complete(id, {1, 0, record({}), 0});
        EXPECT_EQ(column(id, "trtype"), QStringLiteral("1"));
        EXPECT_EQ(column(id, "trrequest"), QString::fromUtf8(c.trrequest));
    }
}

TEST_P(TransactionLogTest, ADocumentWithAnOpenOrAcceptedSaleIsNotChargedAgain)
{
    EXPECT_EQ(log->OpenOrPaidFor(5), 0);
    const int32_t refused = log->Begin(0, 1, 5);
    log->Complete(refused, {1, 0, record({}), 1});
    const int32_t notStarted = log->Begin(0, 1, 5);
    log->Settle(notStarted, ZulCardState::NotStarted);
    EXPECT_EQ(log->OpenOrPaidFor(5), 0) << "a refused sale or one never started may be tried again";

    const int32_t unknown = log->Begin(0, 1, 5);
    log->Settle(unknown, ZulCardState::Unknown);
    EXPECT_EQ(log->OpenOrPaidFor(5), unknown);
    const int32_t requested = log->Begin(0, 1, 6);
    EXPECT_EQ(log->OpenOrPaidFor(6), requested);
    log->Complete(requested, {1, 0, record({}), 0});
    EXPECT_EQ(log->OpenOrPaidFor(6), requested) << "an accepted sale pays its document";
    EXPECT_EQ(log->OpenOrPaidFor(0), 0) << "payments of no document never block one";

    // Settling touches only a row still requested.
    log->Settle(requested, ZulCardState::Unknown);
    EXPECT_EQ(log->State(requested), ZulCardState::Ended);
    EXPECT_EQ(log->State(99999), -1);
}

TEST_P(TransactionLogTest, RequestsOfRunsThatAreOverBecomeUnknown)
{
    const int32_t mine = log->Begin(0, 1, 1);
    TZulTransactionLog other(*db, QStringLiteral("run-b"));
    const int32_t theirs = other.Begin(0, 1, 2);
    const int32_t theirsEnded = other.Begin(0, 1, 3);
    other.Complete(theirsEnded, {1, 0, record({}), 0});
    TZulTransactionLog::MarkInterrupted(*db, QStringLiteral("powner='run-b'"));
    EXPECT_EQ(log->State(mine), ZulCardState::Requested);
    EXPECT_EQ(log->State(theirs), ZulCardState::Unknown);
    EXPECT_EQ(log->State(theirsEnded), ZulCardState::Ended);
}

INSTANTIATE_TEST_SUITE_P(Servers, TransactionLogTest,
                         ::testing::Values(TTestServer::SQLite, TTestServer::PostgreSQL, TTestServer::MariaDB,
                                           TTestServer::Firebird),
                         [](const ::testing::TestParamInfo<TTestServer> &info) {
                             return std::string(TestServerName(info.param));
                         });

} // namespace
