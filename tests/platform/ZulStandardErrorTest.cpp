#include "platform/ZulStandardError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

void writeLines(const QString &lText)
{
    const QStringView piece = lText;
    ZulWriteToStandardError({&piece, 1});
}

// Standard error pointed at a pipe of the test's own for the test's length.
class StandardErrorPipe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::pipe2(fPipe, O_CLOEXEC), 0);
        fSaved = ::dup(STDERR_FILENO);
        ASSERT_GE(::dup2(fPipe[1], STDERR_FILENO), 0);
    }
    void TearDown() override
    {
        ::dup2(fSaved, STDERR_FILENO);
        ::close(fSaved);
        ::close(fPipe[0]);
        ::close(fPipe[1]);
    }
    QByteArray readAll() const
    {
        ::fcntl(fPipe[0], F_SETFL, O_NONBLOCK);
        QByteArray all;
        char chunk[4096];
        for (ssize_t n; (n = ::read(fPipe[0], chunk, sizeof chunk)) > 0;)
            all.append(chunk, n);
        return all;
    }

    int fPipe[2] = {-1, -1};
    int fSaved = -1;
};

// A reader that stopped reading never holds the writer up: what does not fit is dropped,
// and what went through is whole lines.
TEST_F(StandardErrorPipe, AFullPipeDropsLinesInsteadOfWaiting)
{
    const QByteArray line = QByteArray(99, 'x') + '\n';
    for (int i = 0; i < 5000; ++i)  // 500 kB, far beyond a pipe's room
        writeLines(QString::fromLatin1(line));
    const QByteArray taken = readAll();
    EXPECT_GT(taken.size(), 0);
    EXPECT_LT(taken.size(), 5000 * line.size());
    EXPECT_EQ(taken.size() % line.size(), 0);
    EXPECT_EQ(taken.count('\n'), taken.size() / line.size());

    writeLines(QStringLiteral("2024-05-17 09:05:03: po\n"));
    EXPECT_EQ(readAll(), QByteArray("2024-05-17 09:05:03: po\n")) << "room again: lines go through";

    // Many lines in one call go in pieces cut at lines' ends.
    writeLines(QString::fromLatin1(line.repeated(5000)));
    const QByteArray pieces = readAll();
    EXPECT_GT(pieces.size(), 0);
    EXPECT_LT(pieces.size(), 5000 * line.size());
    EXPECT_EQ(pieces.size() % line.size(), 0);
}

// Inside the main thread's event loop lines wait for the end of the turn and then go in one
// write, in UTF-8; a line from another thread takes the held ones with it first, so the order
// stays.
TEST_F(StandardErrorPipe, MainThreadLinesWaitForTheEndOfTheLoopsTurn)
{
    std::optional<QCoreApplication> application;
    int argc = 1;
    char name[] = "platform_tests";
    char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        application.emplace(argc, argv);

    QByteArray heldInTurn, afterWorker, heldAgain, afterTurn;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        writeLines(QStringLiteral("a\n"));
        const std::array<QStringView, 3> pieces{u"b: ", u"zażółć", u"\n"};
        ZulWriteToStandardError(pieces);
        heldInTurn = readAll();
        std::thread([] { writeLines(QStringLiteral("w\n")); }).join();
        afterWorker = readAll();
        writeLines(QStringLiteral("c\n"));
        heldAgain = readAll();
        QTimer::singleShot(10, &loop, [&] {
            afterTurn = readAll();
            loop.quit();
        });
    });
    loop.exec();
    EXPECT_EQ(heldInTurn, QByteArray());
    EXPECT_EQ(afterWorker, QByteArray("a\nb: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\nw\n"));
    EXPECT_EQ(heldAgain, QByteArray());
    EXPECT_EQ(afterTurn, QByteArray("c\n"));

    writeLines(QStringLiteral("d\n"));
    EXPECT_EQ(readAll(), QByteArray("d\n")) << "outside the loop lines go at once";
}

} // namespace
