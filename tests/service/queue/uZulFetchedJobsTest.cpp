// Handing fetched documents to the job queue: a file of its own for each, taken by the sink
// and on the disk before the hand-off returns, and no file left behind.
#include "service/queue/uZulFetchedJobs.h"

#include "core/ZulError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A sink that keeps what it was handed and in what order.
class RecordingSink : public IZulJobSink
{
public:
    int32_t TakeJob(const TZulJobFile &lJob, QString &lError) override
    {
        QFile file(lJob.FileName);
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
        std::lock_guard lock(fMutex);
        fJournal.push_back("take " + content);
        fJobs.push_back(lJob);
        if (Raise)
            throw ZulError(QStringLiteral("dysk pełny"));
        if (content.startsWith("zle")) {
            lError = QStringLiteral("odmowa");
            return -4;
        }
        return int32_t(fJobs.size());
    }
    bool IsStored(const QString &, const QString &) override { return false; }
    void SyncToDisk() override
    {
        std::lock_guard lock(fMutex);
        fJournal.push_back("sync");
    }
    void RunStoredJobs() override {}

    bool Raise = false;
    std::mutex fMutex;
    std::vector<QByteArray> fJournal;
    std::vector<TZulJobFile> fJobs;
};

class FetchedJobs : public ::testing::Test
{
protected:
    QString importFolder() const { return fDir.path() + QStringLiteral("/xml/"); }
    QStringList filesLeft() const { return QDir(importFolder()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir fDir;
    RecordingSink fSink;
};

TEST_F(FetchedJobs, EachDocumentIsTakenFromAFileOfItsOwnAndOnTheDiskBeforeTheHandOffReturns)
{
    const TZulFetchedJobs jobs(fSink, importFolder());
    QString error;
    TZulJobFile job;
    job.Source = 9;
    job.SenderRef = 17;
    EXPECT_EQ(jobs.HandOn("<root/>", QStringLiteral(".xml"), job, error), 1);
    EXPECT_EQ(jobs.HandOn("zle", QStringLiteral(".in"), job, error), -4);
    EXPECT_EQ(error, QStringLiteral("odmowa"));
    job.FoundAs = QStringLiteral("/ftp/zamowienie.xml");
    EXPECT_EQ(jobs.HandOn("<root/>", QStringLiteral(".xml"), job, error), 3);

    EXPECT_EQ(fSink.fJournal, (std::vector<QByteArray>{"take <root/>", "sync", "take zle", "sync", "take <root/>", "sync"}));
    ASSERT_EQ(fSink.fJobs.size(), 3u);
    for (const TZulJobFile &taken : fSink.fJobs) {
        EXPECT_EQ(QFileInfo(taken.FileName).path() + QLatin1Char('/'), importFolder());
        EXPECT_TRUE(QFileInfo(taken.FileName).fileName().startsWith(QLatin1String("import")));
        EXPECT_EQ(taken.Source, 9);
        EXPECT_EQ(taken.SenderRef, 17);
    }
    EXPECT_TRUE(fSink.fJobs[0].FileName.endsWith(QLatin1String(".xml")));
    EXPECT_TRUE(fSink.fJobs[1].FileName.endsWith(QLatin1String(".in")));
    EXPECT_EQ(fSink.fJobs[0].FoundAs, fSink.fJobs[0].FileName);
    EXPECT_EQ(fSink.fJobs[2].FoundAs, QStringLiteral("/ftp/zamowienie.xml"));
    EXPECT_NE(fSink.fJobs[0].FileName, fSink.fJobs[2].FileName);
    EXPECT_TRUE(filesLeft().isEmpty()) << qPrintable(filesLeft().join(' '));
}

TEST_F(FetchedJobs, TheFileGoesAlsoWhenTheSinkRaises)
{
    const TZulFetchedJobs jobs(fSink, importFolder());
    fSink.Raise = true;
    QString error;
    EXPECT_THROW(static_cast<void>(jobs.HandOn("<root/>", QStringLiteral(".xml"), {}, error)), ZulError);
    EXPECT_TRUE(filesLeft().isEmpty()) << qPrintable(filesLeft().join(' '));
}

// Channels hand documents on side by side: none is written over another's file.
TEST_F(FetchedJobs, DocumentsHandedOnTogetherNeverShareAFile)
{
    const TZulFetchedJobs jobs(fSink, importFolder());
    constexpr int kEach = 200;
    std::vector<std::thread> channels;
    for (int channel = 0; channel < 4; ++channel)
        channels.emplace_back([&, channel] {
            for (int i = 0; i < kEach; ++i) {
                QString error;
                static_cast<void>(jobs.HandOn(QByteArray::number(channel * kEach + i), QStringLiteral(".xml"), {}, error));
            }
        });
    for (std::thread &channel : channels)
        channel.join();
    std::vector<bool> seen(4 * kEach, false);
    for (const QByteArray &entry : fSink.fJournal) {
        if (entry.startsWith("take "))
            seen[entry.mid(5).toInt()] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 4 * kEach);
    EXPECT_TRUE(filesLeft().isEmpty());
}

} // namespace
