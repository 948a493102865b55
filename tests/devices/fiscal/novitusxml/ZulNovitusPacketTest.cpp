// The Novitus XML packet text: elements with escaped values, the bytes in each link's code
// page, replies collected whole from pieces, and the parsed answer with its entities decoded.
#include "devices/fiscal/novitusxml/ZulNovitusPacket.h"

#include "core/ZulXMLReader.h"

#include <gtest/gtest.h>

namespace {

using State = TZulNovitusReplyReader::State;

std::string hex(QByteArrayView bytes)
{
    return bytes.toByteArray().toHex(' ').toUpper().toStdString();
}

TEST(ZulNovitusPacket, BuildsElementsWithTheirEndTagAndWrapsThemBare)
{
    const QString element = TZulNovitusElement(u"rabat")
                                .attr(u"wartosc", u"10.00")
                                .attr(u"nazwa", u"")
                                .attr(u"akcja", u"rabat")
                                .str();
    EXPECT_EQ(element, QString::fromUtf8(R"(<rabat wartosc="10.00" nazwa="" akcja="rabat"></rabat>)"));
    EXPECT_EQ(TZulNovitusPacket::Wrap(element),
              QString::fromUtf8(R"(<pakiet><rabat wartosc="10.00" nazwa="" akcja="rabat"></rabat></pakiet>)"));
    const QString nested = TZulNovitusElement(u"naglowek")
                               .attr(u"akcja", u"ustaw")
                               .elements(TZulNovitusElement(u"linia").text(u"A & B").str())
                               .str();
    EXPECT_EQ(nested, QString::fromUtf8(R"(<naglowek akcja="ustaw"><linia>A &amp; B</linia></naglowek>)"));
}

TEST(ZulNovitusPacket, EscapesEveryCharacterThatCouldEndAValueOrStartAnElement)
{
    // A product name must not close its attribute and smuggle in a daily report.
    const QString name = QString::fromUtf8(R"(Ser "Gouda"><raport typ="dobowy"></raport><x a=")");
    const QString element = TZulNovitusElement(u"pozycja").attr(u"nazwa", name).str();
    EXPECT_EQ(element, QString::fromUtf8("<pozycja nazwa=\"Ser &quot;Gouda&quot;&gt;&lt;raport typ=&quot;dobowy"
                                         "&quot;&gt;&lt;/raport&gt;&lt;x a=&quot;\"></pozycja>"));
    EXPECT_EQ(TZulNovitusElement(u"linia").text(u"Tom & Jerry <3 'x' &amp;").str(),
              QString::fromUtf8("<linia>Tom &amp; Jerry &lt;3 'x' &amp;amp;</linia>"));
}

TEST(ZulNovitusPacket, EncodesInWindows1250OrUtf8ByLink)
{
    const QString packet = QString::fromUtf8("<pakiet><linia>Żółć ę</linia></pakiet>");
    EXPECT_EQ(hex(TZulNovitusPacket::Encode(packet, TZulNovitusWire::Windows1250)),
              hex("<pakiet><linia>\xAF\xF3\xB3\xE6 \xEA</linia></pakiet>"));
    EXPECT_EQ(hex(TZulNovitusPacket::Encode(packet, TZulNovitusWire::Utf8)),
              hex("<pakiet><linia>\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xC4\x99</linia></pakiet>"));
    EXPECT_EQ(TZulNovitusPacket::Encode(u"\u20AC\u4E2D", TZulNovitusWire::Windows1250), QByteArray("\x80?"));
    EXPECT_EQ(TZulNovitusPacket::Decode("\xAF\xF3\xB3w \x9C", TZulNovitusWire::Windows1250),
              QString::fromUtf8("Żółw ś"));
    EXPECT_EQ(TZulNovitusPacket::Decode("\xC5\xBB\xC3\xB3\xC5\x82w", TZulNovitusWire::Utf8), QString::fromUtf8("Żółw"));
}

TEST(ZulNovitusReplyReader, JoinsPiecesAndIsWholeOnlyWithTheClosingTag)
{
    struct Case
    {
        const char *what;
        QList<QByteArray> pieces;
        State state;
        const char *packet;
    };
    const Case cases[] = {
        {"one read", {"<pakiet><blad wartosc=\"0\"/></pakiet>"}, State::Whole, "<pakiet><blad wartosc=\"0\"/></pakiet>"},
        {"split inside the closing tag",
         {"<pakiet><blad wartosc=\"0\"/></pa", "kie", "t>"},
         State::Whole,
         "<pakiet><blad wartosc=\"0\"/></pakiet>"},
        {"cut before the closing tag", {"<pakiet><blad wartosc=\"0\"/>", "</pakie"}, State::Incomplete, ""},
        {"stale bytes before the reply",
         {"t>junk<pakiet><dle_pl/>", "</pakiet><pakiet>"},
         State::Whole,
         "<pakiet><dle_pl/></pakiet>"},
        {"garbage", {"\x01\x02xyz", ""}, State::Incomplete, ""},
    };
    for (const Case &c : cases) {
        TZulNovitusReplyReader reader;
        for (const QByteArray &piece : c.pieces)
            (void)reader.add(piece);
        EXPECT_EQ(reader.state(), c.state) << c.what;
        EXPECT_EQ(reader.packet(), QByteArray(c.packet)) << c.what;
    }
}

TEST(ZulNovitusReplyReader, MovesOnFromTheTailOfAnEarlierReplyToTheNextOne)
{
    TZulNovitusReplyReader reader;
    ASSERT_EQ(reader.add(R"(wartosc="0"/></pakiet><pakiet><dle_pl/></pa)"), State::Whole);
    EXPECT_EQ(reader.packet(), QByteArray(R"(wartosc="0"/></pakiet>)"));
    EXPECT_EQ(reader.next(), State::Incomplete);
    EXPECT_EQ(reader.add("kiet><pakiet>"), State::Whole);
    EXPECT_EQ(reader.packet(), QByteArray("<pakiet><dle_pl/></pakiet>"));
    EXPECT_EQ(reader.next(), State::Incomplete);
}

TEST(ZulNovitusReplyReader, TakesLongRepliesWholeAndStopsPastTheBound)
{
    TZulNovitusReplyReader reader;
    (void)reader.add("<pakiet><naglowek>");
    const QByteArray lines = QByteArray("<linia>") + QByteArray(600, 'x') + "</linia>";
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(reader.add(lines), State::Incomplete);
    EXPECT_EQ(reader.add("</naglowek></pakiet>"), State::Whole);
    EXPECT_EQ(reader.packet().size(), 18 + 100 * lines.size() + 20);

    TZulNovitusReplyReader endless;
    const QByteArray block(64 * 1024, 'x');
    State state = State::Incomplete;
    for (int i = 0; i < 17 && state == State::Incomplete; ++i)
        state = endless.add(block);
    EXPECT_EQ(state, State::TooLong);
}

TEST(ZulNovitusReply, GivesTheAnswerElementWithEntitiesDecoded)
{
    const TZulNovitusReply reply(
        QString::fromUtf8(R"(<pakiet><informacja akcja="wersja" wersja="Deon &amp; &lt;E&gt; &quot;Ł&quot;"/></pakiet>)"));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_NE(reply.answerNamed(u"informacja"), nullptr);
    EXPECT_EQ(reply.answerNamed(u"blad"), nullptr);
    EXPECT_EQ(reply.answer()->getAttrS(QStringLiteral("wersja")), QString::fromUtf8("Deon & <E> \"Ł\""));
}

TEST(ZulNovitusReply, TellsUnreadableRepliesFromRepliesWithoutAnswer)
{
    struct Case
    {
        const char *text;
        int32_t code;
        bool answer;
    };
    const Case cases[] = {
        {"<pakiet></pakiet>", 0, false},
        {"<pakiet><dle_pl/></pakiet>", 0, true},
        {"<pakiet><dle_pl/>", TZulNovitusReply::UnreadableCode, false},
        {"", TZulNovitusReply::NoAnswerCode, false},
        {"no xml at all", TZulNovitusReply::NoAnswerCode, false},
        {"<inny><dle_pl/></inny>", TZulNovitusReply::NoAnswerCode, false},
    };
    for (const Case &c : cases) {
        const TZulNovitusReply reply(QString::fromUtf8(c.text));
        EXPECT_EQ(reply.code(), c.code) << c.text;
        EXPECT_EQ(reply.answer() != nullptr, c.answer) << c.text;
    }
}

} // namespace
