// Splitting, look-up, cleaning and encoding of texts by TZulUtils.
#include "core/ZulUtils.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Texts are compared as UTF-8 so that a failure prints readable Polish letters.
std::string u8(const QString &s)
{
    return s.toStdString();
}

Strings u8(const QStringList &list)
{
    Strings out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

std::vector<unsigned> codeUnits(const QString &s)
{
    std::vector<unsigned> out;
    for (QChar c : s)
        out.push_back(c.unicode());
    return out;
}

// ---- ExplodeStr ----------------------------------------------------------

TEST(ZulUtilsExplodeStr, SplitsAtEverySeparatorKeepingEmptyPartsOnlyWhenAsked)
{
    struct Case
    {
        const char *text;
        const char *sep;
        bool addEmpty;
        Strings parts;
    };
    const Case cases[] = {
        {"a;;b;", ";", false, {"a", "b"}},
        {"a;;b;", ";", true, {"a", "", "b"}},
        {";a", ";", true, {"", "a"}},
        {"", ";", true, {}},
        {";;", ";", false, {}},
        {";;", ";", true, {"", ""}},
        {"1ab2AB3", "ab", false, {"1", "2AB3"}},
        {" a ; b ", ";", false, {" a ", " b "}},
        {"a;b", "", false, {"a;b"}},
        {"abc", ";", false, {"abc"}},
        {"zażółć||gęślą", "||", false, {"zażółć", "gęślą"}},
    };
    for (const Case &c : cases) {
        QStringList list{QStringLiteral("old")};
        TZulUtils::ExplodeStr(list, q(c.text), q(c.sep), c.addEmpty);
        EXPECT_EQ(u8(list), c.parts) << c.text << " / " << c.sep << " / " << c.addEmpty;
        TZulUtils::ExplodeStrS(list, q(c.text), q(c.sep), c.addEmpty);
        EXPECT_EQ(u8(list), c.parts) << "ExplodeStrS " << c.text;
    }
}

TEST(ZulUtilsExplodeStr, KeyValueFormKeepsQuotedSeparatorsInsideTheValue)
{
    QStringList keys, values;
    TZulUtils::ExplodeStr(keys, values, q("name=\"a;b\"; size=2;flag"), q(";"), q("="), true, true, true);
    EXPECT_EQ(u8(keys), (Strings{"name", " size", "flag"}));
    EXPECT_EQ(u8(values), (Strings{"a;b", "2", ""}));
}

TEST(ZulUtilsExplodeStr, KeyValueFormWithoutQuoteHandlingCutsInsideQuotes)
{
    QStringList keys, values;
    TZulUtils::ExplodeStr(keys, values, q("name=\"a;b\"; size=2"), q(";"), q("="), false, false, true);
    EXPECT_EQ(u8(keys), (Strings{"name", "b\"", " size"}));
    EXPECT_EQ(u8(values), (Strings{"\"a", "", "2"}));
}

TEST(ZulUtilsExplodeStr, KeyValueFormAppendsInStepAndSkipsEmptyItemsAndKeys)
{
    QStringList keys{QStringLiteral("k0")}, values{QStringLiteral("v0")};
    TZulUtils::ExplodeStr(keys, values, q("Port=8001;;=lost;HOST=Łódź;a=b=c;q='x;y'"), q(";"), q("="), true,
                          true, false);
    EXPECT_EQ(u8(keys), (Strings{"k0", "port", "host", "a", "q"}));
    EXPECT_EQ(u8(values), (Strings{"v0", "8001", "Łódź", "b=c", "'x;y'"}));
}

TEST(ZulUtilsExplodeStr, KeyValueFormKeepsKeyCaseUnlessAsked)
{
    QStringList keys, values;
    TZulUtils::ExplodeStr(keys, values, q("Ab=1&Cd"), q("&"), q("="), false, false, false);
    EXPECT_EQ(u8(keys), (Strings{"Ab", "Cd"}));
    EXPECT_EQ(u8(values), (Strings{"1", ""}));
}

TEST(ZulUtilsExplodeStrExt, SplitsTrimsAndHonoursQuotes)
{
    struct Case
    {
        const char *text;
        const char *sep;
        bool addEmpty;
        const char *quote;
        bool trimQuote;
        Strings parts;
    };
    const Case cases[] = {
        {"a, b;c", "@all@", false, "", false, {"a", "b", "c"}},
        {"a b,,c", "@all+space@", false, "", false, {"a", "b", "c"}},
        {"a b,,c", "@all+space@", true, "", false, {"a", "b", "", "c"}},
        {" a ; b ", ";", false, "", false, {"a", "b"}},
        {"a|b", "|", false, "", false, {"a", "b"}},
        {"a;;b", ";", true, "", false, {"a", "", "b"}},
        {";", ";", true, "", false, {""}},
        {"", ";", true, "\"", false, {}},
        {"x;\"a;b\";y", ";", false, "\"", true, {"x", "a;b", "y"}},
        {"x;\"a;b\";y", ";", false, "\"", false, {"x", "\"a;b\"", "y"}},
        {"'a,b', \"c;d\"", "@all@", false, "@all@", true, {"a,b", "c;d"}},
        {"\"He said \"\"hi\"\"\";z", ";", false, "\"", true, {"He said \"hi\"", "z"}},
        {"x;\" \";\"\";y", ";", false, "\"", true, {"x", "y"}},
        {"a;\"open;b", ";", false, "\"", false, {"a"}},
        {"\"a;b\"", ";", false, "", true, {"\"a", "b\""}},
        {"\"a;b\"", ";", false, "ab", true, {"\"a", "b\""}},
        {" a;b ", "", false, "", false, {"a;b"}},
        {"xaaa", "aa", false, "", false, {"x", "a"}},
    };
    for (const Case &c : cases) {
        QStringList list{QStringLiteral("old")};
        TZulUtils::ExplodeStrExt(list, q(c.text), q(c.sep), c.addEmpty, q(c.quote), c.trimQuote);
        EXPECT_EQ(u8(list), c.parts) << c.text << " / " << c.sep << " / " << c.quote;
    }
}

// ---- Look-ups -------------------------------------------------------------

TEST(ZulUtilsExtractFromString, AnswersThePartAtIndexOrTheDefault)
{
    struct Case
    {
        int32_t index;
        const char *plain;
        const char *withDefault;
    };
    const Case cases[] = {
        {0, "a", "a"}, {1, "", "-"}, {2, "c", "c"}, {3, "", "-"}, {5, "", "-"}, {-1, "", "-"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(u8(TZulUtils::ExtractFromString(q("a;;c"), c.index, q(";"))), c.plain) << c.index;
        EXPECT_EQ(u8(TZulUtils::ExtractFromStringExt(q("a;;c"), c.index, q(";"), q("-"))), c.withDefault)
            << c.index;
    }
}

TEST(ZulUtilsFindValueInLL, FindsTheParallelValueOfTheFirstNameInAnyCase)
{
    const QStringList names{q("Name"), q("Size"), q("size")};
    const QStringList values{q("x"), q("2"), q("3")};
    const QStringList shortValues{q("x")};
    EXPECT_EQ(u8(TZulUtils::FindValueInLL(q("SIZE"), &names, &values, q("d"))), "2");
    EXPECT_EQ(u8(TZulUtils::FindValueInLL(q("name"), &names, &values, q("d"))), "x");
    EXPECT_EQ(u8(TZulUtils::FindValueInLL(q("none"), &names, &values, q("d"))), "d");
    EXPECT_EQ(u8(TZulUtils::FindValueInLL(q("size"), nullptr, &values, q("d"))), "d");
    EXPECT_EQ(u8(TZulUtils::FindValueInLL(q("size"), &names, nullptr, q("d"))), "d");
    EXPECT_EQ(u8(TZulUtils::FindValueInLL(q("size"), &names, &shortValues, q("d"))), "d");
}

TEST(ZulUtilsFindValueInL, MatchesTheTrimmedLowerCasedKeyExactly)
{
    const QStringList lines{q("port"), q("# comment"), q(" Port = 8001 "), q("port=9")};
    EXPECT_EQ(u8(TZulUtils::FindValueInL(q("port"), &lines, q("d"))), "8001");
    EXPECT_EQ(u8(TZulUtils::FindValueInL(q("Port"), &lines, q("d"))), "d");
    EXPECT_EQ(u8(TZulUtils::FindValueInL(q("host"), &lines, q("d"))), "d");
    EXPECT_EQ(u8(TZulUtils::FindValueInL(q("port"), nullptr, q("d"))), "d");
}

// ---- Replacing and trimming -------------------------------------------------

TEST(ZulUtilsReplaceString, RepeatsCaseInsensitiveReplacementUntilNothingChanges)
{
    struct Case
    {
        const char *text, *from, *to, *repeated, *once;
    };
    const Case cases[] = {
        {"a    b  c", "  ", " ", "a b c", "a  b c"},
        {"Ala MA kota", "ma", "X", "Ala X kota", "Ala X kota"},
        {"ŻÓŁW żółw", "żółw", "x", "x x", "x x"},
        {"aab", "ab", "b", "b", "ab"},
        {"aaa", "a", "aa", "aaaaaa", "aaaaaa"},
        {"xAx", "a", "bA", "xbAx", "xbAx"},
        {"abc", "", "x", "abc", "abc"},
        {"", "a", "b", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(u8(TZulUtils::ReplaceString(q(c.text), q(c.from), q(c.to))), c.repeated) << c.text;
        EXPECT_EQ(u8(TZulUtils::ReplaceString1(q(c.text), q(c.from), q(c.to))), c.once) << c.text;
    }
}

TEST(ZulUtilsReplaceString, EndsWhenEveryPassRecreatesTheSearchedText)
{
    // "ab" -> "bbaa" makes new "ab" pairs on every pass and would grow for ever.
    const QString out = TZulUtils::ReplaceString(q("aabb"), q("ab"), q("bbaa"));
    EXPECT_TRUE(out.startsWith(q("bb")));
    EXPECT_LE(out.size(), 4 * 16 + 4 * 4);
}

TEST(ZulUtilsTrim, TrimCharsQuotesAndLineBreaks)
{
    EXPECT_EQ(u8(TZulUtils::TrimChars(q(" -a-B- "), q("b-"))), "a");
    EXPECT_EQ(u8(TZulUtils::TrimChars(q("Ł x,ł y "), q("ł,"))), "x y");
    EXPECT_EQ(u8(TZulUtils::TrimNL(q("  a\r\n\r\nb\rc\nd   e  "))), "a b c d e");

    struct Case
    {
        const char *text, *trimmed;
    };
    const Case quotes[] = {
        {"\"abc\"", "abc"}, {"'a b'", "a b"}, {"\"", ""}, {"\"\"", ""}, {"'abc\"", "'abc\""},
        {"abc", "abc"},     {"", ""},         {" \"a\"", " \"a\""},
    };
    for (const Case &c : quotes)
        EXPECT_EQ(u8(TZulUtils::TrimQuotes(q(c.text))), c.trimmed) << c.text;
}

// ---- TrimHTML ---------------------------------------------------------------

TEST(ZulUtilsTrimHTML, TurnsMarkupIntoPlainText)
{
    struct Case
    {
        const char *html;
        bool whiteSpace;
        const char *text;
    };
    const Case cases[] = {
        {"<p>Ala<br>ma &amp; kota</p><style>p{color:red}</style>&copy; 2024", false,
         "Ala\r\nma & kota\r\n&copy; 2024"},
        {"  a \r\n  b\t\tc  ", false, "a b c"},
        {"a \r\n  b\x01", true, "a \r\n  b\x01"},
        {"a\x01" "b", false, "ab"},
        {"<div class=\"x\">x</div ><DIV>y</DIV>", false, "x\r\ny\r\n"},
        {"a<br/>b< / p>c<p>d", false, "a\r\nb\r\ncd"},
        {"<title>Tytuł</title>Treść", false, "Treść"},
        {"<STYLE type=\"text/css\"><!-- a<br>b --></STYLE>ok", false, "ok"},
        {"&lt;b&gt; &quot;x&quot; a&nbsp;b", false, "<b> \"x\" a b"},
        {"&#65;&#x105;&#X142;&#x1F600;", false, "Aął\xF0\x9F\x98\x80"},
        {"&#0; &#; &#x; &#x110000; &#12a;", false, "&#0; &#; &#x; &#x110000; &#12a;"},
        {"x &amp", false, "x &"},
        {"a &b c", false, "a &b c"},
        {"abc <b", false, "abc "},
        {"a > b", false, "a > b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(u8(TZulUtils::TrimHTML(q(c.html), c.whiteSpace)), c.text) << c.html;
}

TEST(ZulUtilsTrimHTML, CopesWithLongUnterminatedEntitiesAndTags)
{
    const int n = 200000;
    EXPECT_EQ(TZulUtils::TrimHTML(QString(n, QLatin1Char('&'))), QString(n, QLatin1Char('&')));
    EXPECT_EQ(TZulUtils::TrimHTML(QString(n, QLatin1Char('<'))), QString());
    const QString zeros = q("&#") + QString(n, QLatin1Char('0'));
    EXPECT_EQ(TZulUtils::TrimHTML(zeros), zeros);
    QString nested;
    for (int i = 0; i < n / 4; ++i)
        nested += q("&#1x");
    EXPECT_EQ(TZulUtils::TrimHTML(nested), nested);
}

// ---- Escapes ------------------------------------------------------------------

TEST(ZulUtilsSpcChars, EscapesEverythingButLettersDigitsAndUnderscore)
{
    struct Case
    {
        const char *name, *encoded;
    };
    const Case cases[] = {
        {"Nazwa pliku", "%SPCENCODE%Nazwa#0020pliku"},
        {"Abc_123", "Abc_123"},
        {"ż#", "%SPCENCODE%#017C#0023"},
        {"", ""},
        {"\xF0\x9F\x98\x80", "%SPCENCODE%#D83D#DE00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(u8(TZulUtils::SimpleEncodeSpcChars(q(c.name))), c.encoded) << c.name;
        EXPECT_EQ(u8(TZulUtils::SimpleDecodeSpcChars(q(c.encoded))), c.name) << c.encoded;
    }
}

TEST(ZulUtilsSpcChars, DecodingLeavesUnprefixedAndMalformedEscapesAlone)
{
    struct Case
    {
        const char *text, *decoded;
    };
    const Case cases[] = {
        {"#0020", "#0020"},
        {"%spcencode%#0020", "%spcencode%#0020"},
        {"%SPCENCODE%#017c", "ż"},
        {"%SPCENCODE%a#00", "a#00"},
        {"%SPCENCODE%#zz12#0041", "#zz12A"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(u8(TZulUtils::SimpleDecodeSpcChars(q(c.text))), c.decoded) << c.text;
}

TEST(ZulUtilsItemString, LineBreaksTravelAsHashCodes)
{
    EXPECT_EQ(u8(TZulUtils::StringToItem(q("a\r\nb\nc\r"))), "a#13#10b#10c#13");
    EXPECT_EQ(u8(TZulUtils::ItemToString(q("a#13#10b#10c#13"))), "a\r\nb\nc\r");
    EXPECT_EQ(u8(TZulUtils::ItemToString(TZulUtils::StringToItem(q("Zażółć\r\ngęślą")))), "Zażółć\r\ngęślą");
}

// ---- Character classes and HexToStr ---------------------------------------------

TEST(ZulUtilsCharClasses, DigitsHexAndAlphaAcceptOnlyTheirCharacters)
{
    struct Case
    {
        const char *text;
        bool digits, hex, alpha;
    };
    const Case cases[] = {
        {"", false, false, false},
        {"0123456789", true, true, true},
        {"12a", false, true, true},
        {"$FF#a0", false, true, false},
        {"x1", false, false, true},
        {"12 ", false, false, false},
        {"-1", false, false, false},
        {"\u0661\u0662", false, false, false},
        {"Zó\u00B3\u00B9\u00A3\u00A5\u00AF\u00BF\u00C6\u00CA\u00D1\u00D3\u00E6\u00EA\u00F1\u00F3", false, false,
         true},
        {"zł", false, false, false},
        {"é", false, false, false},
        {"a\u00A0", false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TZulUtils::isDigits(q(c.text)), c.digits) << c.text;
        EXPECT_EQ(TZulUtils::isHex(q(c.text)), c.hex) << c.text;
        EXPECT_EQ(TZulUtils::isAlpha(q(c.text)), c.alpha) << c.text;
    }
}

TEST(ZulUtilsHexToStr, GivesTheCharacterOfTwoOrFourHexDigitsElseCodeZero)
{
    struct Case
    {
        const char *hex;
        unsigned code;
    };
    const Case cases[] = {
        {"41", 0x41}, {"7c", 0x7C}, {"017C", 0x17C}, {"fffF", 0xFFFF}, {"4", 0},
        {"041", 0},   {"", 0},      {"G1", 0},      {"0x1F", 0},      {"+1", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codeUnits(TZulUtils::HexToStr(q(c.hex))), (std::vector<unsigned>{c.code})) << c.hex;
}

// ---- ClearStringList ----------------------------------------------------------

class CountedObject : public TObject
{
public:
    explicit CountedObject(int &deleted) : fDeleted(deleted) {}
    ~CountedObject() override { ++fDeleted; }

private:
    int &fDeleted;
};

TEST(ZulUtilsClearStringList, FreesEveryHeldObjectThenEmptiesTheList)
{
    int deleted = 0;
    TStringList list;
    list.AddObject(q("a"), new CountedObject(deleted));
    list.Add(q("b"));
    list.AddObject(q("c"), new TZulItem(q("n"), q("v"), q("e")));
    list.AddObject(q("d"), new CountedObject(deleted));
    TZulUtils::ClearStringList(&list);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(list.Count(), 0);
    TZulUtils::ClearStringList(nullptr);
}

// ---- Base64 ---------------------------------------------------------------------

const char *const kPolish = "Zażółć gęślą jaźń";
const char *const kPolishBase64 = "WmHFvMOzxYLEhyBnxJnFm2zEhSBqYcW6xYQ=";

TEST(ZulUtilsBase64, EncodesTheUtf8BytesOfText)
{
    EXPECT_EQ(u8(TZulUtils::Base64Encode(q(kPolish))), kPolishBase64);
    EXPECT_EQ(u8(TZulUtils::Base64StrEnc(q(kPolish))), kPolishBase64);
    EXPECT_EQ(u8(TZulUtils::Base64Encode(QString())), "");
    EXPECT_EQ(u8(TZulUtils::Base64EncodeB(QByteArray("\x00\xFF\x01\x80\x0A", 5))), "AP8BgAo=");
}

TEST(ZulUtilsBase64, DecodesToTextBytesOrOneCharacterPerByte)
{
    EXPECT_EQ(u8(TZulUtils::Base64Decode(q(kPolishBase64))), kPolish);
    EXPECT_EQ(u8(TZulUtils::Base64Str(q(kPolishBase64))), kPolish);
    const std::vector<unsigned> perByte{0x5A, 0x61, 0xC5, 0xBC, 0xC3, 0xB3, 0xC5, 0x82, 0xC4, 0x87, 0x20, 0x67, 0xC4,
                                        0x99, 0xC5, 0x9B, 0x6C, 0xC4, 0x85, 0x20, 0x6A, 0x61, 0xC5, 0xBA, 0xC5, 0x84};
    EXPECT_EQ(codeUnits(TZulUtils::Base64DecodeBinary(q(kPolishBase64))), perByte);
    EXPECT_EQ(TZulUtils::Base64DecodeB(q("AP8BgAo=")), QByteArray("\x00\xFF\x01\x80\x0A", 5));
    EXPECT_EQ(codeUnits(TZulUtils::Base64DecodeBinary(q("AP8BgAo="))),
              (std::vector<unsigned>{0x00, 0xFF, 0x01, 0x80, 0x0A}));
}

TEST(ZulUtilsBase64, SkipsWhiteSpaceAndRejectsOtherForeignCharacters)
{
    struct Case
    {
        const char *base64;
        const char *bytes;
    };
    const Case cases[] = {
        {"YWI=", "ab"},   {"YWI", "ab"},       {" Y W\r\n\tI=\n", "ab"}, {"", ""},     {"YW*I=", ""},
        {"YW_I", ""},     {"YW-I", ""},        {"YWI=YWI=", ""},         {"YQ=", ""},  {"=YWI", ""},
        {"YWąI", ""},     {"YWJj", "abc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::Base64DecodeB(q(c.base64)).toStdString(), c.bytes) << c.base64;
}

TEST(ZulUtilsBase64, StreamsAreReadFromTheStartAndMadeAtTheStart)
{
    QBuffer in;
    in.setData("ab");
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    in.readAll();
    EXPECT_EQ(u8(TZulUtils::Base64EncodeStream(&in)), "YWI=");
    EXPECT_EQ(u8(TZulUtils::Base64EncodeStream(nullptr)), "");
    QBuffer closed;
    closed.setData("ab");
    EXPECT_EQ(u8(TZulUtils::Base64EncodeStream(&closed)), "");

    const auto out = TZulUtils::Base64Stream(q("AP8BgAo="));
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->isOpen());
    EXPECT_EQ(out->pos(), 0);
    EXPECT_EQ(out->readAll(), QByteArray("\x00\xFF\x01\x80\x0A", 5));

    const auto invalid = TZulUtils::Base64Stream(q("YW*I"));
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->size(), 0);
}

} // namespace
