#include "framework/html/ZulHtmlPages.h"

#include "core/ZulError.h"
#include "framework/html/ZulHtmlDocument.h"
#include "framework/html/ZulHtmlLayout.h"
#include "framework/html/ZulHtmlPageBreaks.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPxPerInch = 96;
constexpr double kDefaultMarginMm = 10;
const QSizeF kA4Mm(210, 297);

double pxOf(double lMm)
{
    return lMm / kMmPerInch * kPxPerInch;
}

// A CSS length in millimetres; negative when it is none.
double mmOf(const QString &lLength)
{
    static const QRegularExpression length(QStringLiteral("^([0-9]*\\.?[0-9]+)(mm|cm|in|pt|pc|px|q)?$"));
    const QRegularExpressionMatch match = length.match(lLength.trimmed().toLower());
    if (!match.hasMatch())
        return -1;
    const double value = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    if (unit == QLatin1String("cm"))
        return value * 10;
    if (unit == QLatin1String("in"))
        return value * kMmPerInch;
    if (unit == QLatin1String("pt"))
        return value * kMmPerInch / 72;
    if (unit == QLatin1String("pc"))
        return value * kMmPerInch / 6;
    if (unit == QLatin1String("px"))
        return value * kMmPerInch / kPxPerInch;
    if (unit == QLatin1String("q"))
        return value / 4;
    if (unit.isEmpty() && value != 0)
        return -1;
    return value;
}

QSizeF namedPaper(const QString &lName)
{
    static const std::pair<const char *, QSizeF> papers[] = {
        {"a3", {297, 420}}, {"a4", {210, 297}}, {"a5", {148, 210}}, {"a6", {105, 148}},
        {"b4", {250, 353}}, {"b5", {176, 250}}, {"letter", {215.9, 279.4}}, {"legal", {215.9, 355.6}},
        {"ledger", {279.4, 431.8}}};
    for (const auto &[name, size] : papers)
        if (lName == QLatin1String(name))
            return size;
    return QSizeF();
}

void readSize(const QString &lValue, TZulHtmlPageRule &lRule)
{
    std::vector<double> lengths;
    for (const QString &word : lValue.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("landscape"))
            lRule.Landscape = true;
        else if (const QSizeF paper = namedPaper(word); !paper.isEmpty())
            lRule.PageMm = paper;
        else if (const double mm = mmOf(word); mm > 0)
            lengths.push_back(mm);
    }
    if (lengths.size() == 1)
        lRule.PageMm = QSizeF(lengths[0], lengths[0]);
    else if (lengths.size() == 2)
        lRule.PageMm = QSizeF(lengths[0], lengths[1]);
}

void readMargin(const QString &lName, const QString &lValue, QMarginsF &lMargins)
{
    std::vector<double> mm;
    for (const QString &word : lValue.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        mm.push_back(std::max(0.0, mmOf(word)));
    if (mm.empty())
        return;
    if (lName == QLatin1String("margin")) {
        const double top = mm[0], right = mm.size() > 1 ? mm[1] : top, bottom = mm.size() > 2 ? mm[2] : top;
        const double left = mm.size() > 3 ? mm[3] : right;
        lMargins = QMarginsF(left, top, right, bottom);
    } else if (lName == QLatin1String("margin-top")) {
        lMargins.setTop(mm[0]);
    } else if (lName == QLatin1String("margin-right")) {
        lMargins.setRight(mm[0]);
    } else if (lName == QLatin1String("margin-bottom")) {
        lMargins.setBottom(mm[0]);
    } else if (lName == QLatin1String("margin-left")) {
        lMargins.setLeft(mm[0]);
    }
}

// The text of every <style> of the document.
QString styleSheetsOf(const TZulHtmlDocument &lDocument)
{
    QString sheets;
    lDocument.Root()->find([&sheets](const TZulHtmlElement &e) {
        if (e.TagName() == QLatin1String("style"))
            sheets += e.InnerText() + QLatin1Char('\n');
        return false;
    });
    return sheets;
}

class TPageWriter
{
public:
    TPageWriter(const TZulHtmlPageSetup &lSetup) : fSetup(lSetup) { fDeadline.setRemainingTime(lSetup.TimeLimitMs); }

    void write(const QString &lHtml, QIODevice &lOut)
    {
        TZulHtmlLimits limits = fSetup.Limits;
        limits.MaxReadMs = int32_t(std::min<qint64>(limits.MaxReadMs, fDeadline.remainingTime()));
        const TZulHtmlDocument document(lHtml, limits);
        const QPageLayout paper = paperFor(document);
        const QSizeF fullPx(pxOf(paper.fullRect(QPageLayout::Millimeter).width()),
                            pxOf(paper.fullRect(QPageLayout::Millimeter).height()));
        const QMarginsF margins = marginsPx(fullPx);
        const int contentWidth = int(fullPx.width() - margins.left() - margins.right());
        const int contentHeight = int(fullPx.height() - margins.top() - margins.bottom());

        TZulHtmlResources resources(fSetup.ResourceFolder,
                                    fSetup.ResourceFolder.isEmpty() ? QStringList() : QStringList{fSetup.ResourceFolder});
        TZulHtmlPainter::TSettings settings;
        settings.FontFamily = QStringLiteral("serif");
        settings.Print = true;
        settings.Viewport = QSize(contentWidth, contentHeight);
        TZulHtmlLayout layout(resources, settings);
        layout.Build(document, QString(), false);
        checkTime();
        layout.Render(contentWidth);
        checkTime();
        // What is wider than the paper is drawn smaller, so nothing falls off its side.
        const double shrink = std::min(1.0, double(contentWidth) / std::max(1, layout.Width()));
        const std::vector<TZulHtmlPageSpan> pages =
            ZulHtmlPageBreaks(*layout.Engine(), int(contentHeight / shrink), fSetup.MaxPages);
        checkTime();

        QPdfWriter writer(&lOut);
        if (!writer.setPageLayout(paper))
            throw ZulError(QStringLiteral("The PDF writer refuses the page size"));
        writer.setTitle(layout.Painter().Title());
        writer.setCreator(QStringLiteral("zulPrinter"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ZulError(QStringLiteral("The HTML document gave no PDF file"));
        const double scale = writer.resolution() / kPxPerInch;
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            const TZulHtmlPageSpan &page = pages[i];
            painter.resetTransform();
            painter.scale(scale, scale);
            painter.translate(margins.left(), margins.top());
            painter.scale(shrink, shrink);
            painter.translate(0, -page.DrawTop);
            layout.Painter().setBand(page.DrawTop, page.Top, page.Bottom);
            layout.Draw(painter, QRect(-TZulHtmlPainter::kFar / 2, page.DrawTop, TZulHtmlPainter::kFar,
                                       page.Bottom - page.DrawTop));
            checkTime();
        }
        painter.end();
    }

private:
    QPageLayout paperFor(const TZulHtmlDocument &lDocument)
    {
        fRule = ZulHtmlPageRule(styleSheetsOf(lDocument));
        const bool fromJob = fSetup.PageMm.has_value();
        QSizeF mm = fromJob ? *fSetup.PageMm : (fRule.PageMm.isEmpty() ? kA4Mm : fRule.PageMm);
        bool landscape = fSetup.Landscape || (!fromJob && fRule.Landscape);
        // Paper is named upright; a size wider than tall is upright paper turned.
        if (!fromJob && mm.width() > mm.height()) {
            mm.transpose();
            landscape = true;
        }
        const QPageSize size(mm, QPageSize::Millimeter);
        if (!size.isValid() || mm.width() <= 0 || mm.height() <= 0)
            throw ZulError(QStringLiteral("Invalid page size %1 x %2 mm").arg(mm.width()).arg(mm.height()));
        return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    }

    // The rule's margins, or the default, in pixels; none when they leave no room.
    QMarginsF marginsPx(const QSizeF &lFullPx) const
    {
        const QMarginsF mm = fRule.MarginsMm.value_or(
            QMarginsF(kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm));
        const QMarginsF px(pxOf(mm.left()), pxOf(mm.top()), pxOf(mm.right()), pxOf(mm.bottom()));
        if (px.left() + px.right() >= lFullPx.width() / 2 || px.top() + px.bottom() >= lFullPx.height() / 2)
            return QMarginsF();
        return px;
    }

    void checkTime() const
    {
        if (fDeadline.hasExpired())
            throw ZulError(QStringLiteral("Laying out the HTML document took longer than %1 ms").arg(fSetup.TimeLimitMs));
    }

    const TZulHtmlPageSetup &fSetup;
    QDeadlineTimer fDeadline;
    TZulHtmlPageRule fRule;
};

} // namespace

void ZulHtmlToPdf(const QString &lHtml, const TZulHtmlPageSetup &lSetup, QIODevice &lOut)
{
    const qint64 start = lOut.size();
    TPageWriter(lSetup).write(lHtml, lOut);
    if (lOut.size() <= start)
        throw ZulError(QStringLiteral("The HTML document gave no PDF file"));
}

TZulHtmlPageRule ZulHtmlPageRule(const QString &lStyleSheet)
{
    TZulHtmlPageRule rule;
    // "@page" without a page selector, then its declarations up to the closing brace.
    static const QRegularExpression page(QStringLiteral("@page\\s*\\{([^}]*)\\}"),
                                         QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator matches = page.globalMatch(lStyleSheet);
    while (matches.hasNext()) {
        const QString block = matches.next().captured(1);
        for (const QString &declaration : block.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const QString name = declaration.left(colon).trimmed().toLower();
            const QString value = declaration.mid(colon + 1).trimmed();
            if (name == QLatin1String("size")) {
                readSize(value, rule);
            } else if (name.startsWith(QLatin1String("margin"))) {
                QMarginsF margins = rule.MarginsMm.value_or(
                    QMarginsF(kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm));
                readMargin(name, value, margins);
                rule.MarginsMm = margins;
            }
        }
    }
    return rule;
}
