// The element tree of an HTML text: read as browsers read it, within its bounds whatever the
// text, changed through its elements with every change reported, its fields' values.
#include "framework/html/ZulHtmlDocument.h"

#include "core/ZulError.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

QString bodyOf(const QString &lHtml, const TZulHtmlLimits &lLimits = {})
{
    return TZulHtmlDocument(lHtml, lLimits).Body()->InnerHTML();
}

QString errorOf(const QString &lHtml, const TZulHtmlLimits &lLimits)
{
    try {
        TZulHtmlDocument document(lHtml, lLimits);
        return QString();
    } catch (const ZulError &e) {
        return e.message();
    }
}

int32_t deepestElement(const TZulHtmlElement &lNode, int32_t lDepth = 0)
{
    int32_t deepest = lNode.isElement() ? lDepth : 0;
    for (TZulHtmlElement *child : lNode.Elements())
        deepest = std::max(deepest, deepestElement(*child, lDepth + 1));
    return deepest;
}

} // namespace

TEST(ZulHtmlDocument, ReadsTextsThatAreNotWellFormedAsBrowsersDo)
{
    const struct
    {
        const char *html;
        const char *body;
    } cases[] = {
        {"<p>a<p>b", "<p>a</p><p>b</p>"},
        {"<b>1<i>2</b>3</i>", "<b>1<i>2</i></b><i>3</i>"},
        {"<table><div>x</div><tr><td>1", "<div>x</div><table><tbody><tr><td>1</td></tr></tbody></table>"},
        {"<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>"},
        {"A &amp; B &#38; &lt;x&gt; &nbsp;&quot;", "A &amp; B &amp; &lt;x&gt; &nbsp;\""},
        {"<p title='a\"b' id=x>Zażółć</p><!-- uwaga --><br/>", "<p title=\"a&quot;b\" id=\"x\">Zażółć</p><br>"},
        {"<div onclick=\"pascal:F\"><<>>#1</div>", "<div onclick=\"pascal:F\">&lt;&lt;&gt;&gt;#1</div>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(bodyOf(QString::fromUtf8(c.html)), QString::fromUtf8(c.body));
    }
    const TZulHtmlDocument empty(QString{});
    ASSERT_NE(empty.Head(), nullptr);
    ASSERT_NE(empty.Body(), nullptr);
}

TEST(ZulHtmlDocument, RefusesTextsBeyondItsBoundsAndPlacesElementsTooDeepBeside)
{
    TZulHtmlLimits limits;
    limits.MaxBytes = 1000;
    limits.MaxNodes = 50;
    limits.MaxTextChars = 100;
    limits.MaxParserBytes = 200000;
    const struct
    {
        QString html;
        QString error;
    } cases[] = {
        {QString(1001, QLatin1Char('x')), QStringLiteral("The HTML document is larger than 1000 bytes")},
        {QStringLiteral("<i>").repeated(60), QStringLiteral("The HTML document has more than 50 elements")},
        {QStringLiteral("<p>") + QString(101, QLatin1Char('x')),
         QStringLiteral("The HTML document has more than 100 characters of text")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        EXPECT_EQ(errorOf(c.html, limits), c.error);
    }
    // Each element takes the parser memory of its own.
    TZulHtmlLimits memory;
    memory.MaxParserBytes = 100000;
    EXPECT_EQ(errorOf(QStringLiteral("<br>").repeated(3000), memory),
              QStringLiteral("The HTML document needs too much memory to read"));
    TZulHtmlLimits noTime;
    noTime.MaxReadMs = 0;
    EXPECT_EQ(errorOf(QStringLiteral("<div>").repeated(2000), noTime),
              QStringLiteral("Reading the HTML document took longer than 0 ms"));

    // Nested deeper than allowed: the elements below go beside, nothing is lost.
    TZulHtmlLimits shallow;
    shallow.MaxDepth = 10;
    const TZulHtmlDocument deep(QStringLiteral("<div>").repeated(40) + QStringLiteral("x"), shallow);
    EXPECT_EQ(deepestElement(*deep.Root()), 10);
    EXPECT_EQ(deep.Body()->InnerText(), QStringLiteral("x"));
    int32_t divs = 0;
    deep.Root()->find([&divs](const TZulHtmlElement &e) {
        divs += e.TagName() == QLatin1String("div");
        return false;
    });
    EXPECT_EQ(divs, 40);
}

TEST(ZulHtmlDocument, ElementsChangeThroughTheirAttributesTextsAndHtmlAndEachChangeIsReported)
{
    TZulHtmlDocument document(QStringLiteral("<p id=\"a\" class=\"x\">Suma: <b>12</b></p><div id=\"d\"></div>"));
    std::vector<std::pair<TZulHtmlElement *, bool>> changes;
    document.setOnChanged([&changes](TZulHtmlElement *e, bool layout) { changes.emplace_back(e, layout); });
    TZulHtmlElement *p = document.getElementById(QStringLiteral("a"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->TagName(), QStringLiteral("p"));
    EXPECT_EQ(p->InnerText(), QStringLiteral("Suma: 12"));
    EXPECT_EQ(p->getAttribute(QStringLiteral("CLASS")), QStringLiteral("x"));
    EXPECT_EQ(p->Elements().front()->ParentElement(), p);

    p->setAttribute(QStringLiteral("Class"), QStringLiteral("y"));
    p->removeAttribute(QStringLiteral("id"));
    EXPECT_EQ(p->OuterHTML(), QStringLiteral("<p class=\"y\">Suma: <b>12</b></p>"));

    // A node that goes with its text is known to be gone.
    QPointer<QObject> bold = p->Elements().front()->ScriptGuard();
    p->setInnerText(QStringLiteral("<b>&</b>"));
    EXPECT_TRUE(bold.isNull());
    EXPECT_EQ(p->InnerHTML(), QStringLiteral("&lt;b&gt;&amp;&lt;/b&gt;"));

    TZulHtmlElement *div = document.getElementById(QStringLiteral("d"));
    div->setInnerHTML(QStringLiteral("<tr><td>a<span onclick=\"pascal:G\">b"));
    EXPECT_EQ(div->InnerHTML(), QStringLiteral("a<span onclick=\"pascal:G\">b</span>"));
    EXPECT_EQ(changes.size(), 4u);
    for (const auto &[element, layout] : changes)
        EXPECT_TRUE(layout);
    EXPECT_EQ(changes.back().first, div);

    // A change the bounds refuse leaves the element as it was.
    TZulHtmlLimits limits;
    limits.MaxNodes = 8;
    TZulHtmlDocument small(QStringLiteral("<p id=\"a\">x</p>"), limits);
    TZulHtmlElement *small_p = small.getElementById(QStringLiteral("a"));
    EXPECT_THROW(small_p->setInnerHTML(QStringLiteral("<i></i>").repeated(5)), ZulError);
    EXPECT_EQ(small_p->InnerHTML(), QStringLiteral("x"));
    small_p->setInnerHTML(QStringLiteral("<i></i>").repeated(4));
    EXPECT_EQ(small.NodeCount(), 8);
}

TEST(ZulHtmlDocument, FieldsShowTheirAttributeValuesUntilAValueIsSet)
{
    TZulHtmlDocument document(QStringLiteral(
        "<input id=\"i\" value=\"1\"><textarea id=\"t\">stary</textarea>"
        "<select id=\"s\"><option>Pierwsza</option><option value=\"2\" selected>Druga</option></select>"
        "<input type=\"radio\" name=\"r\" id=\"r1\" checked><input type=\"radio\" name=\"r\" id=\"r2\">"
        "<input type=\"checkbox\" id=\"c\">"));
    std::vector<bool> layouts;
    document.setOnChanged([&layouts](TZulHtmlElement *, bool layout) { layouts.push_back(layout); });
    auto field = [&document](const char *lId) { return document.getElementById(QString::fromLatin1(lId)); };
    EXPECT_EQ(field("i")->Value(), QStringLiteral("1"));
    EXPECT_EQ(field("t")->Value(), QStringLiteral("stary"));
    EXPECT_EQ(field("s")->Value(), QStringLiteral("2"));

    field("i")->setValue(QStringLiteral("wpisane"));
    EXPECT_EQ(field("i")->Value(), QStringLiteral("wpisane"));
    EXPECT_EQ(field("i")->getAttribute(QStringLiteral("value")), QStringLiteral("1"));
    field("t")->setValue(QStringLiteral("nowy"));
    EXPECT_EQ(field("t")->Value(), QStringLiteral("nowy"));

    // One radio button of a name is checked.
    EXPECT_TRUE(field("r1")->Checked());
    field("r2")->setChecked(true);
    EXPECT_FALSE(field("r1")->Checked());
    EXPECT_TRUE(field("r2")->Checked());
    EXPECT_FALSE(field("c")->Checked());
    field("c")->setChecked(true);
    EXPECT_TRUE(field("c")->Checked());
    // Values change what the fields show, not the layout.
    EXPECT_FALSE(layouts.empty());
    for (const bool layout : layouts)
        EXPECT_FALSE(layout);
}
