// The command-line option parser: which options a command line gives, the values each
// takes, and the texts it answers.
#include "core/ZulPromptLine.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

QStringList args(const Strings &list)
{
    QStringList out;
    for (const std::string &s : list)
        out.append(QString::fromStdString(s));
    return out;
}

Strings u8(const QStringList &list)
{
    Strings out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

// The options the program registers, with the counts of values they take.
void registerOptions(TZulPromptLine &line)
{
    line.AddParam(QStringLiteral("multiinstance"), 0, QStringLiteral("/multiinstance - kolejna instancja"));
    line.AddParam(QStringLiteral("Config"), 1, QStringLiteral("/config [name] - nazwa pliku konfiguracyjnego"));
    line.AddParam(QStringLiteral("log"), 1, QStringLiteral("/log [1/0] - log"));
    line.AddParam(QStringLiteral("pair"), 2, QStringLiteral("/pair [a] [b] - dwie wartości"));
    line.AddParam(QString::fromUtf8("ZAŻÓŁĆ"), 1, QStringLiteral("/zażółć [x]"));
}

TEST(ZulPromptLine, OptionsTakeExactlyTheirCountOfFollowingArguments)
{
    struct Option
    {
        const char *name;
        bool given;
        Strings values;
    };
    struct Case
    {
        Strings arguments;
        std::vector<Option> options;  // options not listed are not given
    };
    const Case cases[] = {
        {{"/CONFIG", "C:\\My Files\\cfg.ini"}, {{"config", true, {"C:\\My Files\\cfg.ini"}}}},
        {{"/config"}, {{"config", true, {}}}},
        {{"/config", "/log", "1"}, {{"config", true, {"/log"}}}},
        {{"config", "/", "/foo", "bar", "-log", "1", "/config2", "x"}, {}},
        {{"/multiinstance", "/log", "0"}, {{"multiinstance", true, {}}, {"log", true, {"0"}}}},
        {{" /config ", "  spaced value "}, {{"config", true, {"  spaced value "}}}},
        {{"\t/Log\r\n", "x"}, {{"log", true, {"x"}}}},
        {{"/log", "1", "/LOG", "2"}, {{"log", true, {"1", "2"}}}},
        {{"/pair", "a"}, {{"pair", true, {"a"}}}},
        {{"/pair", "/x", "", "/config", "c"}, {{"pair", true, {"/x", ""}}, {"config", true, {"c"}}}},
        {{"/zażółć", "v", "/x"}, {{"ZaŻółć", true, {"v"}}}},
        {{}, {}},
    };
    const char *const allNames[] = {"multiinstance", "config", "log", "pair", "zażółć"};
    for (const Case &c : cases) {
        TZulPromptLine line;
        registerOptions(line);
        line.Analise(args(c.arguments));
        const std::string where = QStringList(args(c.arguments)).join(QLatin1Char('|')).toStdString();
        for (const char *name : allNames) {
            const QString option = QString::fromUtf8(name);
            const auto expected = std::find_if(c.options.begin(), c.options.end(), [&](const Option &o) {
                return QString::fromUtf8(o.name).compare(option, Qt::CaseInsensitive) == 0;
            });
            const bool given = expected != c.options.end();
            EXPECT_EQ(line.isParam(option), given) << where << " / " << name;
            const TPromptLineParam *param = line.Find(option);
            ASSERT_EQ(param != nullptr, given) << where << " / " << name;
            if (given) {
                EXPECT_EQ(u8(param->params), expected->values) << where << " / " << name;
            }
        }
    }
}

TEST(ZulPromptLine, ParamAnswersTheValueAtAPositionOrTheDefault)
{
    TZulPromptLine line;
    registerOptions(line);
    line.Analise(args({"/pair", "first", "second", "/config"}));
    struct Case
    {
        const char *name;
        int32_t position;
        const char *value;
    };
    const Case cases[] = {
        {"pair", 0, "first"},
        {"PAIR", 1, "second"},
        {"pair", 2, "def"},
        {"pair", -1, "def"},
        {"config", 0, "def"},
        {"log", 0, "def"},
        {"unknown", 0, "def"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(line.Param(QString::fromUtf8(c.name), c.position, QStringLiteral("def")).toStdString(), c.value)
            << c.name << " " << c.position;
}

TEST(ZulPromptLine, OnlyTheFirstRegistrationOfANameIsMatched)
{
    TZulPromptLine line;
    line.AddParam(QStringLiteral("log"), 1, QStringLiteral("first"));
    line.AddParam(QStringLiteral("LOG"), 2, QStringLiteral("second"));
    line.Analise(args({"/log", "a", "b"}));
    const TPromptLineParam *param = line.Find(QStringLiteral("Log"));
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->Desc.toStdString(), "first");
    EXPECT_EQ(u8(param->params), (Strings{"a"}));
    EXPECT_EQ(param->ParamCount, 1);
}

TEST(ZulPromptLine, OptionRegisteredAfterReadingStaysNotGiven)
{
    TZulPromptLine line;
    line.Analise(args({"/late", "x"}));
    line.AddParam(QStringLiteral("late"), 1, QString());
    EXPECT_FALSE(line.isParam(QStringLiteral("late")));
    EXPECT_EQ(line.Param(QStringLiteral("late"), 0, QStringLiteral("d")).toStdString(), "d");
}

TEST(ZulPromptLine, TrueParamAcceptsOneOnYesAndTakInAnyCase)
{
    struct Case
    {
        const char *text;
        bool value;
    };
    const Case cases[] = {
        {"1", true}, {"on", true}, {"On", true}, {"YES", true}, {"TAK", true}, {"tak", true},
        {"true", false}, {"0", false}, {"no", false}, {"", false}, {" 1", false}, {"yes ", false}, {"enable", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulPromptLine::isTrueParam(QString::fromUtf8(c.text)), c.value) << "[" << c.text << "]";
}

TEST(ZulPromptLine, DescWritesTheUsageInRegistrationOrder)
{
    TZulPromptLine line;
    line.AddParam(QStringLiteral("config"), 1, QStringLiteral("/config [name] - nazwa pliku konfiguracyjnego"));
    line.AddParam(QStringLiteral("min"), 0, QString::fromUtf8("/min - start w zasobniku"));
    testing::internal::CaptureStdout();
    line.Desc();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Użycie: \n"
              "     /config [name] - nazwa pliku konfiguracyjnego\n"
              "     /min - start w zasobniku\n");
}

TEST(ZulPromptLine, AnaliseReadsTheProcessArgumentsAfterTheProgramPath)
{
    if (QCoreApplication::instance())
        GTEST_SKIP() << "another test left an application object with its own arguments";
    char program[] = "/usr/bin/zulPrinter";
    char option[] = "/config";
    char value[] = "/tmp/my config.ini";
    char other[] = "/multiinstance";
    char *argv[] = {program, option, value, other, nullptr};
    int argc = 4;
    QCoreApplication app(argc, argv);
    TZulPromptLine line;
    registerOptions(line);
    line.Analise();
    EXPECT_EQ(line.Param(QStringLiteral("config"), 0, QString()).toStdString(), "/tmp/my config.ini");
    EXPECT_TRUE(line.isParam(QStringLiteral("multiinstance")));
    EXPECT_FALSE(line.isParam(QStringLiteral("log")));
}

}  // namespace
