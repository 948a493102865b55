// The pools' polls of one moment share the database's change mark: another program's commit
// right after a poll shows at the next poll once that mark has aged, the program's own changes
// at once, and outside the tick's duties every poll asks the database.
#include "service/queue/uZulChangeWatch.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

TEST(ZulChangeWatch, PollsOfOneMomentShareTheMarkAndAnotherProgramsCommitShowsAtTheNextPoll)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("marks.db"));
    const auto db = TQamDatabase::CreateSQLite(file, QString());
    db->ExecSQLInline(QStringLiteral("CREATE TABLE jobs (a INT)"));
    db->ExecSQLInline(QStringLiteral("CREATE TABLE docs (a INT)"));
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
    const auto otherInserts = [other] {
        return sqlite3_exec(other, "INSERT INTO docs (a) VALUES (1)", nullptr, nullptr, nullptr);
    };
    int64_t now = 1000;
    TZulChangeMarks marks([&now] { return now; });
    marks.setShared(true);
    TZulChangeWatch jobs(QStringLiteral("jobs"));
    TZulChangeWatch docs(QStringLiteral("docs"));
    ASSERT_FALSE(docs.Unchanged(*db, &marks));
    docs.Saw(true);
    now += 1000;
    ASSERT_FALSE(jobs.Unchanged(*db, &marks));
    jobs.Saw(true);

    ASSERT_EQ(otherInserts(), SQLITE_OK);
    EXPECT_TRUE(docs.Unchanged(*db, &marks));  // the mark the jobs' poll just took
    now += TZulChangeMarks::kFreshMs;
    EXPECT_FALSE(docs.Unchanged(*db, &marks));
    docs.Saw(true);

    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO docs (a) VALUES (2)")), 0);
    EXPECT_FALSE(docs.Unchanged(*db, &marks));
    docs.Saw(true);

    marks.setShared(false);
    ASSERT_EQ(otherInserts(), SQLITE_OK);
    EXPECT_FALSE(docs.Unchanged(*db, &marks));
    sqlite3_close(other);
}

} // namespace
