// An HTML panel's bounds, which HTML labels share: a text the engine could not lay out quickly
// on the main thread is not laid out, the panel or label showing why in its place; a text at
// each bound is shown.
#include "framework/html/ZulHtmlLabel.h"
#include "framework/html/ZulHtmlPanel.h"

#include "core/ZulError.h"

#include <gtest/gtest.h>

namespace {

// The nodes of an empty text: html, head, body.
int32_t emptyNodes()
{
    return TZulHtmlDocument(QString(), TZulHtmlPanel::Limits()).NodeCount();
}

// Paragraphs of a word and a break: lNodes nodes in all.
QString textOfNodes(int32_t lNodes)
{
    const int32_t room = lNodes - emptyNodes();
    return QStringLiteral("<p>x</p>").repeated(room / 2) + (room % 2 ? QStringLiteral("<br>") : QString());
}

// A word in a paragraph whose attribute makes the text lBytes long.
QString attributeOfSize(qsizetype lBytes)
{
    const QString open = QStringLiteral("<p title=\""), close = QStringLiteral("\">x");
    return open + QString(lBytes - open.size() - close.size(), QLatin1Char('a')) + close;
}

QString nested(const QString &lOpen, int lCount)
{
    return lOpen.repeated(lCount);
}

// Floats holding a word and the next float: each one doubles the work of what is in it.
QString nestedFloats(int lCount)
{
    return nested(QStringLiteral("<div style=\"float:left\">x"), lCount);
}

const QString kTooCostly = QStringLiteral(
    "The HTML document nests floats, inline blocks and tables too deep for its size to be laid out here");

struct TBoundCase
{
    const char *bound;
    QString atBound;
    QString over;
    QString why;
};

// A text at each bound and one just over it.
std::vector<TBoundCase> boundCases()
{
    const TZulHtmlLimits limits = TZulHtmlPanel::Limits();
    return {
        {"elements", textOfNodes(limits.MaxNodes), textOfNodes(limits.MaxNodes + 1),
         QStringLiteral("The HTML document has more than 2000 elements")},
        {"start tags", textOfNodes(limits.MaxNodes), nested(QStringLiteral("<div>"), 3000),
         QStringLiteral("The HTML document has more than 2000 elements")},
        {"size", attributeOfSize(limits.MaxBytes), attributeOfSize(limits.MaxBytes + 1),
         QStringLiteral("The HTML document is larger than 131072 bytes")},
        {"characters", QStringLiteral("<p>%1</p>").arg(QString(8192, QLatin1Char('x'))),
         QStringLiteral("<p>%1</p>").arg(QString(8193, QLatin1Char('x'))),
         QStringLiteral("The HTML document has more than 8192 characters of text")},
        // html and body are two deep.
        {"nesting", nested(QStringLiteral("<div>x"), 48), nested(QStringLiteral("<div>x"), 49),
         QStringLiteral("The HTML document nests elements more than 50 deep")},
        {"work", nestedFloats(13), nestedFloats(14), kTooCostly},
        // 8 000 words and spaces within two tables count 32 000; within three, 64 000.
        {"work of a large text", nested(QStringLiteral("<table><tr><td>"), 2) + QStringLiteral("x ").repeated(4000),
         nested(QStringLiteral("<table><tr><td>"), 3) + QStringLiteral("x ").repeated(4000), kTooCostly},
    };
}

} // namespace

// Setting a text over a bound (the layout work's included) throws the reason and keeps what the
// panel showed; a window's own text over one is shown as the reason in its place.
TEST(HtmlPanel, ATextOverABoundIsRefusedKeepingThePanelsTextOrShownAsTheReasonWhileATextAtTheBoundIsShown)
{
    for (const auto &c : boundCases()) {
        SCOPED_TRACE(c.bound);
        TZulHtmlPanel panel;
        panel.resize(400, 300);
        panel.setHtml(c.atBound);
        EXPECT_EQ(panel.Refusal(), QString());
        EXPECT_FALSE(panel.BoxOf(panel.Document()->Body()).isEmpty());
        const QString shown = panel.Html();

        try {
            panel.setHtml(c.over);
            ADD_FAILURE() << "no error";
        } catch (const ZulError &e) {
            EXPECT_EQ(e.message(), c.why);
        }
        EXPECT_EQ(panel.Refusal(), QString());
        EXPECT_EQ(panel.Html(), shown);
        EXPECT_FALSE(panel.BoxOf(panel.Document()->Body()).isEmpty());

        panel.showHtml(c.over);
        EXPECT_EQ(panel.Refusal(), c.why);
        EXPECT_TRUE(panel.BoxOf(panel.Document()->Body()).isEmpty());
        EXPECT_EQ(panel.ElementAt(QPoint(5, 5)), nullptr);
    }
}

// A script's change that takes the text over a bound is laid out as any other: the panel says
// why, and shows the text again once the change is undone.
TEST(HtmlPanel, AChangeOverTheWorkBoundShowsWhyUntilItIsUndone)
{
    TZulHtmlPanel panel;
    panel.resize(400, 300);
    panel.setHtml(QStringLiteral("<div id=\"d\">") + nestedFloats(10) + QStringLiteral("</div>"));
    TZulHtmlElement *holder = panel.Document()->getElementById(QStringLiteral("d"));
    const QString shown = holder->InnerHTML();
    holder->setInnerHTML(nestedFloats(15));
    EXPECT_EQ(panel.Refusal(), kTooCostly);
    holder->setInnerHTML(shown);
    EXPECT_EQ(panel.Refusal(), QString());
}

// A label is laid out on the main thread as a panel is, within the same bounds: over one it
// shows why in place of its text, and setting such a text as HTML throws the reason and keeps
// the text the label had.
TEST(HtmlLabel, ATextOverAPanelsBoundIsNotLaidOutAndTheLabelSaysWhyWhileATextAtTheBoundIsShown)
{
    for (const auto &c : boundCases()) {
        SCOPED_TRACE(c.bound);
        TZulHtmlLabel label;
        label.setWordWrap(true);
        label.resize(400, 300);
        label.setHtml(c.atBound);
        EXPECT_EQ(label.Refusal(), QString());
        EXPECT_GT(label.heightForWidth(400), 0);

        try {
            label.setHtml(c.over);
            ADD_FAILURE() << "no error";
        } catch (const ZulError &e) {
            EXPECT_EQ(e.message(), c.why);
        }
        EXPECT_EQ(label.Refusal(), QString());
        EXPECT_EQ(label.text(), c.atBound);
        label.setText(c.over);
        EXPECT_EQ(label.Refusal(), c.why);
    }
}
