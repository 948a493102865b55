// An element tree laid out by the engine: the element at a point, boxes, selectors, drawing,
// and texts that would make the engine take without end (tables nested deep, huge spans).
#include "framework/html/ZulHtmlLayout.h"

#include "framework/html/ZulHtmlDocument.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

class HtmlLayout : public ::testing::Test
{
protected:
    TZulHtmlLayout &lay(const QString &lHtml, int lWidth = 400)
    {
        fDocument = std::make_unique<TZulHtmlDocument>(lHtml);
        fLayout = std::make_unique<TZulHtmlLayout>(fResources, TZulHtmlPainter::TSettings());
        fLayout->Build(*fDocument, QStringLiteral("body { margin: 0; font-size: 12px }"), true);
        fLayout->Render(lWidth);
        return *fLayout;
    }
    TZulHtmlElement *byId(const char *lId) const { return fDocument->getElementById(QString::fromLatin1(lId)); }

    TZulHtmlResources fResources{QString(), {}};
    std::unique_ptr<TZulHtmlDocument> fDocument;
    std::unique_ptr<TZulHtmlLayout> fLayout;
};

} // namespace

TEST_F(HtmlLayout, FindsTheInnermostElementAtAPointAndTheBoxesOfElements)
{
    TZulHtmlLayout &layout = lay(QStringLiteral(
        "<div id=\"pay\" style=\"position:absolute; left:10px; top:10px; width:100px; height:40px; padding:5px\">"
        "Zapłać <b id=\"b\">teraz</b></div>"
        "<div id=\"right\" style=\"float:right; width:50px; height:50px; border:2px solid red\"></div>"
        "<input id=\"in\" style=\"position:absolute; left:10px; top:100px\">"));
    const QRect pay = layout.BoxOf(byId("pay"));
    EXPECT_EQ(pay, QRect(10, 10, 110, 50));
    EXPECT_EQ(layout.ElementAt(QPoint(100, 50)), byId("pay"));
    const QRect bold = layout.BoxOf(byId("b"));
    ASSERT_FALSE(bold.isEmpty());
    EXPECT_EQ(layout.ElementAt(bold.center()), byId("b"));
    EXPECT_EQ(layout.BoxOf(byId("right")), QRect(346, 0, 54, 54));
    EXPECT_EQ(layout.ElementAt(QPoint(370, 20)), byId("right"));
    EXPECT_EQ(layout.BoxOf(byId("in")).topLeft(), QPoint(10, 100));
    // Below everything: the page itself.
    EXPECT_EQ(layout.ElementAt(QPoint(200, 300))->TagName(), QStringLiteral("html"));
}

TEST_F(HtmlLayout, SelectorsPickElementsInDocumentOrder)
{
    TZulHtmlLayout &layout = lay(QStringLiteral(
        "<ul id=\"u\"><li class=\"x\" id=\"a\">1</li><li id=\"b\">2</li><li class=\"x\" id=\"c\">3</li></ul>"
        "<p class=\"x\" id=\"p\">4</p>"));
    EXPECT_EQ(layout.Select(QStringLiteral(".x"), nullptr),
              (std::vector<TZulHtmlElement *>{byId("a"), byId("c"), byId("p")}));
    EXPECT_EQ(layout.Select(QStringLiteral("li:nth-child(2)"), nullptr), std::vector<TZulHtmlElement *>{byId("b")});
    EXPECT_EQ(layout.Select(QStringLiteral(".x"), byId("u")), (std::vector<TZulHtmlElement *>{byId("a"), byId("c")}));
    EXPECT_EQ(layout.Select(QStringLiteral("#p, li[id=\"b\"], #p"), nullptr), (std::vector<TZulHtmlElement *>{byId("b"), byId("p")}));
    EXPECT_TRUE(layout.Select(QStringLiteral("))"), nullptr).empty());
}

TEST_F(HtmlLayout, DrawsBackgroundsBordersWithRoundedCornersAndText)
{
    TZulHtmlLayout &layout = lay(QStringLiteral(
        "<div style=\"position:absolute; left:10px; top:10px; width:100px; height:60px; background:#0000ff;"
        " border:4px solid #ff0000; border-radius:20px\"></div>"
        "<p style=\"position:absolute; top:90px; color:#00ff00; font-size:30px; margin:0\">██</p>"));
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    layout.Draw(painter, image.rect());
    painter.end();
    EXPECT_EQ(image.pixelColor(60, 40), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(60, 12), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(11, 11), QColor(Qt::white));  // outside the rounded corner
    EXPECT_EQ(image.pixelColor(10, 100), QColor(Qt::green));
}

// Without the bounds these take the engine minutes, or all memory.
TEST_F(HtmlLayout, TablesNestedDeepAndHugeSpansAreLaidOutInBoundedTime)
{
    TZulHtmlLayout &nested = lay(QStringLiteral("<table><tr><td>").repeated(30) + QStringLiteral("<span id=\"in\">x</span>"));
    EXPECT_FALSE(nested.BoxOf(byId("in")).isEmpty());
    TZulHtmlLayout &spans = lay(QStringLiteral(
        "<table><tr><td colspan=\"2000000000\" rowspan=\"99999999\" id=\"a\">a</td><td colspan=\"-4\">b</td></tr>"
        "<tr><td id=\"c\">c</td></tr></table>"));
    EXPECT_FALSE(spans.BoxOf(byId("a")).isEmpty());
    EXPECT_FALSE(spans.BoxOf(byId("c")).isEmpty());
    QString cells;
    for (int i = 0; i < 400; ++i)
        cells += QStringLiteral("<tr><td colspan=\"1000\">%1</td></tr>").arg(i);
    TZulHtmlLayout &large = lay(QStringLiteral("<table>") + cells + QStringLiteral("</table>"));
    EXPECT_GT(large.Height(), 400 * 10);
}
