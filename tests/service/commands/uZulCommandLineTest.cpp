// The command line parser: lines of the command language taken apart into comment, protocol
// filter, name, argument text, named block and arguments.
#include "service/commands/uZulCommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(ZulCommandLine, TakesLinesApart)
{
    struct Case
    {
        const char *Line;
        bool Comment;
        const char *Filter;
        const char *Name;
        const char *ArgumentText;
        QStringList Arguments;
    };
    const Case cases[] = {
        {"  ;note", true, "", "", "", {}},
        {"/x", true, "", "", "", {}},
        {"\t\x01 ;note\r\n", true, "", "", "", {}},
        {"#;note", false, "", ";NOTE", "", {}},
        {"##HELLO", false, "", "", "HELLO", {"HELLO"}},
        {"#HELLO", false, "", "HELLO", "", {}},
        {"hello", false, "", "HELLO", "", {}},
        {"HeLLo#x", false, "", "HELLO", "x", {"x"}},
        {" item #  Chleb #2.50", false, "", "ITEM", "  Chleb #2.50", {"  Chleb ", "2.50"}},
        {"A#a##b", false, "", "A", "a##b", {"a", "", "b"}},
        {"A#a#", false, "", "A", "a#", {"a"}},
        {"A##", false, "", "A", "#", {""}},
        {"A#", false, "", "A", "", {}},
        {"{posnet}STATUS", false, "posnet", "STATUS", "", {}},
        {"{Novitus (XML)}  status#1", false, "novitus (xml)", "STATUS", "1", {"1"}},
        {"{}HELLO", false, "", "HELLO", "", {}},
        {"{posnetHELLO", false, "", "{POSNETHELLO", "", {}},
        {"#{posnet}HELLO", false, "posnet", "HELLO", "", {}},
        {"{posnet}#RECEIPT", false, "posnet", "", "RECEIPT", {"RECEIPT"}},
        {"ITEM#[name=A]#1", false, "", "ITEM", "[name=A]#1", {"[name=A]", "1"}},
        {"ITEM#x#[name=A#vat=B]", false, "", "ITEM", "x#", {"x"}},
        {"ITEM#Chleb#2.50#[vat=A]#1", false, "", "ITEM", "Chleb#2.50##1", {"Chleb", "2.50", "", "1"}},
        {"ITEM#a[v=1]b]c[x]", false, "", "ITEM", "ab]c[x]", {"ab]c[x]"}},
        {"ITEM#a[v=1", false, "", "ITEM", "a[v=1", {"a[v=1"}},
    };
    for (const Case &c : cases) {
        const TZulCommandLine line = TZulCommandLine::Parse(QString::fromUtf8(c.Line));
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(line.Comment, c.Comment);
        EXPECT_EQ(line.ProtocolFilter, c.Filter);
        EXPECT_EQ(line.Name, c.Name);
        EXPECT_EQ(line.ArgumentText, c.ArgumentText);
        EXPECT_EQ(line.Arguments, c.Arguments);
    }
}

TEST(ZulCommandLine, KeepsTheWholeLineForFormsReadFromItsText)
{
    EXPECT_EQ(TZulCommandLine::Parse("  #{posnet} select id#x FROM t ").FullLine, "select id#x FROM t");
    EXPECT_EQ(TZulCommandLine::Parse("SELECT#id").Name, "SELECT");
}

TEST(ZulCommandLine, NamedBlockIsLookedUpWithoutRegardToCaseFirstPairWinning)
{
    const TZulCommandLine line = TZulCommandLine::Parse("ITEM#x#[Name=Chleb#=skipped#vat#NAME=other#Ilość=2=3]");
    EXPECT_EQ(line.Arguments, QStringList{"x"});
    EXPECT_EQ(line.Named("name"), "Chleb");
    EXPECT_EQ(line.Named("NAME"), "Chleb");
    EXPECT_TRUE(line.HasNamed("vat"));
    EXPECT_EQ(line.Named("vat"), "");
    EXPECT_EQ(line.Named("ilość"), "2=3");
    EXPECT_FALSE(line.HasNamed(""));
    EXPECT_FALSE(line.HasNamed("price"));
    EXPECT_FALSE(TZulCommandLine::Parse("ITEM#[vat=A]").HasNamed("vat"));
}

TEST(ZulCommandLine, ProtocolFilterNamesAFamilyOrTheWholeProtocol)
{
    struct Case
    {
        const char *Filter;
        const char *Protocol;
        bool Runs;
    };
    const Case cases[] = {
        {"posnet", "Posnet Online", true},
        {"posnet", "Novitus (XML)", false},
        {"novitus", "Novitus (XML)", true},
        {"thermal", "Posnet Thermal", true},
        {"novitus (xml)", "Novitus (XML)", true},
        {"novitus (xml)", "Novitus (XML) 2", false},
        {"online", "Posnet Online", false},
        {"", "anything", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZulProtocolFilterMatches(c.Filter, c.Protocol), c.Runs) << c.Filter << " / " << c.Protocol;
}

} // namespace
