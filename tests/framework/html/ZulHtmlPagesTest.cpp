// HTML texts written as PDF page documents, read back with poppler's tools: the paper, the
// turn and the title, where the pages break, and texts beyond the bounds.
#include "framework/html/ZulHtmlPages.h"

#include "core/ZulError.h"
#include "tests/ZulPdfWords.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

// pdfinfo's page size in whole points ("595 x 842") and the title of lFileName.
std::pair<QString, QString> sizeAndTitle(const QString &lFileName)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {lFileName});
    process.waitForFinished(60000);
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("Title:\\s+(.*)")).match(info);
    return {QStringLiteral("%1 x %2").arg(qRound(size.captured(1).toDouble())).arg(qRound(size.captured(2).toDouble())),
            title.captured(1).trimmed()};
}

class HtmlPages : public ::testing::Test
{
protected:
    // Writes lHtml into the test's file and answers its words.
    std::vector<ZulPdfWord> print(const QString &lHtml, const TZulHtmlPageSetup &lSetup = {})
    {
        EXPECT_TRUE(fFile.open());
        fFile.resize(0);
        ZulHtmlToPdf(lHtml, lSetup, fFile);
        fFile.flush();
        return ZulPdfWord::Of(fFile.fileName());
    }

    QTemporaryFile fFile;
};

QString longTable(int lRows)
{
    QString rows;
    for (int i = 1; i <= lRows; ++i)
        rows += QStringLiteral("<tr><td>Wiersz%1</td><td>Towar numer %1<br>drugi wiersz</td><td>%2,00 zł</td></tr>")
                    .arg(i)
                    .arg(i * 3);
    return QStringLiteral("<style>td { border: 1px solid black; padding: 3px }</style><table>") + rows +
           QStringLiteral("</table>");
}

} // namespace

TEST_F(HtmlPages, PaperIsTheJobsOrElseTheTextsPageRuleTurnedAsAskedAndTitledWithTheTextsTitle)
{
    const struct
    {
        std::optional<QSizeF> mm;
        bool landscape;
        const char *style;
        const char *size;
    } cases[] = {
        {QSizeF(210, 297), false, "", "595 x 842"},
        {QSizeF(210, 297), true, "", "842 x 595"},
        {QSizeF(80, 200), false, "@page { size: A5 }", "227 x 567"},
        {std::nullopt, false, "", "595 x 842"},
        {std::nullopt, false, "@page { size: A5 landscape; margin: 0 }", "595 x 420"},
        {std::nullopt, false, "@page { size: 100mm 50mm }", "283 x 142"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        TZulHtmlPageSetup setup;
        setup.PageMm = c.mm;
        setup.Landscape = c.landscape;
        print(QStringLiteral("<html><head><title>Faktura 7</title><style>%1</style></head><body>Zamówienie</body></html>")
                  .arg(QString::fromLatin1(c.style)),
              setup);
        EXPECT_EQ(sizeAndTitle(fFile.fileName()), std::make_pair(QString::fromLatin1(c.size), QStringLiteral("Faktura 7")));
    }
}

TEST(HtmlPageRule, ReadsThePaperAndTheMarginsOfAPageRule)
{
    const struct
    {
        const char *css;
        QSizeF mm;
        bool landscape;
        std::optional<QMarginsF> margins;
    } cases[] = {
        {"p { margin: 0 }", {}, false, std::nullopt},
        {"@page { size: a4 }", {210, 297}, false, std::nullopt},
        {"@PAGE{size:Letter landscape;margin:1cm}", {215.9, 279.4}, true, QMarginsF(10, 10, 10, 10)},
        {"@page { margin: 5mm 2cm; }", {}, false, QMarginsF(20, 5, 20, 5)},
        {"@page { margin-left: 1in; size: 80mm 200mm }", {80, 200}, false, QMarginsF(25.4, 10, 10, 10)},
        {"@page :first { size: a3 } @page { size: auto }", {}, false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.css);
        const TZulHtmlPageRule rule = ZulHtmlPageRule(QString::fromLatin1(c.css));
        EXPECT_EQ(rule.PageMm, c.mm);
        EXPECT_EQ(rule.Landscape, c.landscape);
        EXPECT_EQ(rule.MarginsMm, c.margins);
    }
}

// Rows of two lines each: a page ends between two rows, within its bottom margin, and the
// next page goes on with the next row.
TEST_F(HtmlPages, ALongTableBreaksBetweenRowsWithNoLineCut)
{
    const std::vector<ZulPdfWord> words = print(longTable(120));
    int lastPage = 0;
    for (int i = 1; i <= 120; ++i) {
        const QString number = QString::number(i);
        const ZulPdfWord first = ZulPdfWord::Find(words, QStringLiteral("Wiersz") + number);
        ASSERT_GT(first.Page, 0) << i;
        EXPECT_GE(first.Page, lastPage);
        lastPage = first.Page;
    }
    EXPECT_GE(lastPage, 3);
    int drugi = 0;
    for (const ZulPdfWord &word : words) {
        // Inside the 10 mm margins of an A4 page.
        EXPECT_GE(word.Top, 28.3) << word.Text.toStdString();
        EXPECT_LE(word.Bottom, 842 - 28.3) << word.Text.toStdString();
        drugi += word.Text == QLatin1String("drugi");
    }
    EXPECT_EQ(drugi, 120);
    // Each row's two lines and its price are on its page.
    for (size_t i = 0; i + 2 < words.size(); ++i) {
        if (!words[i].Text.startsWith(QLatin1String("Wiersz")))
            continue;
        for (size_t j = i + 1; j < words.size() && !words[j].Text.startsWith(QLatin1String("Wiersz")); ++j) {
            EXPECT_EQ(words[j].Page, words[i].Page) << words[i].Text.toStdString();
        }
    }
}

TEST_F(HtmlPages, FloatsStandSideBySideAndElementsBreakThePageWhereTheyAsk)
{
    const std::vector<ZulPdfWord> words = print(QStringLiteral(
        "<div style=\"float:left; width:45%\">Sprzedawca</div><div style=\"float:right; width:45%\">Nabywca</div>"
        "<p style=\"clear:both; page-break-after:always\">Pierwsza</p><p>Druga</p>"
        "<div style=\"break-before:page\">Trzecia</div>"));
    const ZulPdfWord seller = ZulPdfWord::Find(words, QStringLiteral("Sprzedawca"));
    const ZulPdfWord buyer = ZulPdfWord::Find(words, QStringLiteral("Nabywca"));
    EXPECT_EQ(seller.Page, 1);
    EXPECT_EQ(buyer.Page, 1);
    EXPECT_NEAR(seller.Top, buyer.Top, 0.5);
    EXPECT_GT(buyer.Left, 595 / 2);
    EXPECT_EQ(ZulPdfWord::Find(words, QStringLiteral("Pierwsza")).Page, 1);
    EXPECT_EQ(ZulPdfWord::Find(words, QStringLiteral("Druga")).Page, 2);
    EXPECT_EQ(ZulPdfWord::Find(words, QStringLiteral("Trzecia")).Page, 3);
}

TEST_F(HtmlPages, WhatIsWiderThanThePaperIsDrawnSmallerToFitIt)
{
    const std::vector<ZulPdfWord> words = print(
        QStringLiteral("<table><tr><td style=\"width:1500px\">Lewo</td><td>Prawo</td></tr></table>"));
    const ZulPdfWord right = ZulPdfWord::Find(words, QStringLiteral("Prawo"));
    ASSERT_EQ(right.Page, 1);
    EXPECT_LE(right.Right, 595 - 28);
}

TEST_F(HtmlPages, TextsBeyondTheBoundsAreRefused)
{
    auto errorOf = [this](const QString &lHtml, const TZulHtmlPageSetup &lSetup) {
        try {
            print(lHtml, lSetup);
            return QString();
        } catch (const ZulError &e) {
            return e.message();
        }
    };
    TZulHtmlPageSetup few;
    few.MaxPages = 3;
    EXPECT_EQ(errorOf(QStringLiteral("<div style=\"height:5000px\">x</div>"), few),
              QStringLiteral("The HTML document has more than 3 pages"));
    TZulHtmlPageSetup noTime;
    noTime.TimeLimitMs = 0;
    EXPECT_EQ(errorOf(QStringLiteral("<p>x</p>"), noTime), QStringLiteral("Laying out the HTML document took longer than 0 ms"));
    TZulHtmlPageSetup small;
    small.Limits.MaxNodes = 10;
    EXPECT_EQ(errorOf(longTable(5), small), QStringLiteral("The HTML document has more than 10 elements"));
    TZulHtmlPageSetup noPaper;
    noPaper.PageMm = QSizeF(-5, 100);
    EXPECT_EQ(errorOf(QStringLiteral("x"), noPaper), QStringLiteral("Invalid page size -5 x 100 mm"));

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(ZulHtmlToPdf(QStringLiteral("x"), {}, readOnly), ZulError);
}
