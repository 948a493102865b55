// Programs started as children: an exchange ends with the whole answer, the child's end, the
// deadline or the program's end, and the child ends with the thread that started it.
#include "platform/ZulChildProcess.h"

#include "platform/ZulProgramEnd.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using TExchange = TZulChildProcess::TExchange;

constexpr int kLongMs = 60000;

const QString kCat = QStringLiteral("/bin/cat");

bool lineRead(const QByteArray &lAnswer)
{
    return lAnswer.endsWith('\n');
}

bool never(const QByteArray &)
{
    return false;
}

TEST(ZulChildProcess, AnExchangeEndsWithTheWholeAnswerAndTheChildServesTheNext)
{
    TZulChildProcess child;
    QString error;
    ASSERT_TRUE(child.Start(kCat, {}, error)) << error.toStdString();
    QByteArray answer;
    for (const QByteArray &request : {QByteArray("pierwszy\n"), QByteArray(200000, 'x') + '\n'}) {
        EXPECT_EQ(child.Exchange(request, lineRead, QDeadlineTimer(kLongMs), answer), TExchange::Answered);
        EXPECT_EQ(answer, request);
        EXPECT_TRUE(child.Running());
    }
    child.Kill();
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.ProcessId(), 0);
}

TEST(ZulChildProcess, TheChildGetsTheEnvironmentAskedForAndItsEndEndsTheExchange)
{
    TZulChildProcess child;
    QString error;
    ASSERT_TRUE(child.Start(QStringLiteral("/usr/bin/env"), {{"ZUL_CHILD_TEST", "tak"}}, error));
    QByteArray answer;
    EXPECT_EQ(child.Exchange({}, never, QDeadlineTimer(kLongMs), answer), TExchange::OutputEnded);
    EXPECT_TRUE(answer.split('\n').contains("ZUL_CHILD_TEST=tak")) << answer.constData();
    EXPECT_FALSE(child.Running());
}

// A tool gets its arguments as given, and what it says on its error output comes with its
// output; a plain child's error output goes nowhere.
TEST(ZulChildProcess, AToolGetsItsArgumentsAndItsErrorsComeWithItsOutput)
{
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("echo \"$1 $ZUL_CHILD_TEST\"; echo błąd >&2"),
                                QStringLiteral("sh"), QStringLiteral("dwa słowa")};
    TZulChildProcess tool;
    QString error;
    ASSERT_TRUE(tool.StartTool(QStringLiteral("/bin/sh"), arguments, {{"ZUL_CHILD_TEST", "tak"}}, error))
        << error.toStdString();
    QByteArray answer;
    EXPECT_EQ(tool.Exchange({}, never, QDeadlineTimer(kLongMs), answer), TExchange::OutputEnded);
    EXPECT_EQ(answer, QStringLiteral("dwa słowa tak\nbłąd\n").toUtf8());

    TZulChildProcess plain;
    ASSERT_TRUE(plain.Start(QStringLiteral("/bin/sh"), {}, error));
    EXPECT_EQ(plain.Exchange("echo wynik; echo błąd >&2; exit\n", never, QDeadlineTimer(kLongMs), answer),
              TExchange::OutputEnded);
    EXPECT_EQ(answer, "wynik\n");
}

TEST(ZulChildProcess, AProgramThatCannotRunIsNotStarted)
{
    TZulChildProcess child;
    QString error;
    EXPECT_FALSE(child.Start(QStringLiteral("/nonexistent/program"), {}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(child.Running());
}

TEST(ZulChildProcess, TheDeadlineAndTheProgramsEndEndAnExchange)
{
    struct Forget
    {
        ~Forget() { ZulForgetProgramEnd(); }
    } forget;
    TZulChildProcess child;
    QString error;
    ASSERT_TRUE(child.Start(kCat, {}, error));
    QByteArray answer;
    EXPECT_EQ(child.Exchange("x", never, QDeadlineTimer(50), answer), TExchange::TimedOut);
    ZulAskProgramEnd();
    EXPECT_EQ(child.Exchange("y", never, QDeadlineTimer(kLongMs), answer), TExchange::Ending);
}

// The system ends the child with the thread that started it, as it would with the program.
// The thread ends once the child runs the program (it answered), so it ends after the child
// asked to be ended with it.
TEST(ZulChildProcess, TheChildEndsWithTheThreadThatStartedIt)
{
    TZulChildProcess child;
    TExchange first = TExchange::OutputEnded;
    std::thread([&] {
        QString error;
        QByteArray answer;
        if (child.Start(kCat, {}, error))
            first = child.Exchange("x\n", lineRead, QDeadlineTimer(kLongMs), answer);
    }).join();
    ASSERT_EQ(first, TExchange::Answered);
    QByteArray answer;
    EXPECT_EQ(child.Exchange("y", never, QDeadlineTimer(kLongMs), answer), TExchange::OutputEnded);
    EXPECT_FALSE(child.Running());
}

} // namespace
