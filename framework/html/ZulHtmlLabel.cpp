#include "framework/html/ZulHtmlLabel.h"

#include "core/ZulError.h"
#include "framework/html/ZulHtmlPanel.h"

#include <QPainter>

namespace {

constexpr int kNaturalWidth = 4096;

QString alignmentName(Qt::Alignment lAlignment)
{
    if (lAlignment & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (lAlignment & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

} // namespace

TZulHtmlLabel::TZulHtmlLabel(QWidget *lParent) : QLabel(lParent)
{
    // The label's own rich-text engine has nothing to do.
    setTextFormat(Qt::PlainText);
}

TZulHtmlLabel::~TZulHtmlLabel()
{
    // The layout holds the document's and the notice's elements by address: it goes first.
    fLayout.reset();
}

void TZulHtmlLabel::setFolders(const QString &lBase, const QStringList &lRoots)
{
    fLayout.reset();
    fResources = TZulHtmlResources(lBase, lRoots);
    update();
}

void TZulHtmlLabel::setHtml(const QString &lHtml)
{
    const QString previous = text();
    setText(lHtml);
    if (const QString refusal = Refusal(); !refusal.isEmpty()) {
        setText(previous);
        throw ZulError(refusal);
    }
}

QString TZulHtmlLabel::Refusal() const
{
    laidOut(contentsRect().width());
    return TZulHtmlPanel::RefusalOf(fNotice.get());
}

TZulHtmlLayout &TZulHtmlLabel::laidOut(int lWidth) const
{
    const QString styles = QStringLiteral("body { margin: 0; color: %1; text-align: %2; %3 }")
                               .arg(palette().color(foregroundRole()).name(), alignmentName(alignment()),
                                    wordWrap() ? QString() : QStringLiteral("white-space: nowrap;"));
    const QString key = text() + QLatin1Char('\n') + styles + font().key();
    if (!fLayout || key != fText) {
        fText = key;
        // The layout holds the old document's elements by address: it goes first.
        fLayout.reset();
        QString refusal;
        try {
            fDocument = std::make_unique<TZulHtmlDocument>(text(), TZulHtmlPanel::Limits());
        } catch (const std::exception &e) {
            fDocument = std::make_unique<TZulHtmlDocument>(QString());
            refusal = ZulErrorText(e);
        }
        TZulHtmlPainter::TSettings settings;
        settings.FontFamily = font().family();
        settings.FontSize = font().pixelSize() > 0 ? font().pixelSize() : qRound(font().pointSizeF() * 96 / 72);
        fLayout = std::make_unique<TZulHtmlLayout>(fResources, settings);
        fNotice = TZulHtmlPanel::BuildWithinBounds(*fLayout, *fDocument, styles, false, refusal);
        fWidth = -1;
    }
    if (lWidth != fWidth) {
        fWidth = lWidth;
        fLayout->Painter().setViewport(QSize(lWidth, height()));
        fContentWidth = fLayout->Render(lWidth);
    }
    return *fLayout;
}

void TZulHtmlLabel::paintEvent(QPaintEvent *)
{
    const QRect area = contentsRect();
    TZulHtmlLayout &layout = laidOut(area.width());
    int top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - layout.Height()) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - layout.Height();
    QPainter painter(this);
    painter.translate(area.left(), top);
    layout.Draw(painter, QRect(0, area.top() - top, area.width(), area.height()));
}

QSize TZulHtmlLabel::sizeHint() const
{
    const int margins = contentsMargins().left() + contentsMargins().right();
    laidOut(kNaturalWidth);
    const int width = std::min(fContentWidth, kNaturalWidth);
    return QSize(width + margins, laidOut(width).Height() + contentsMargins().top() + contentsMargins().bottom());
}

QSize TZulHtmlLabel::minimumSizeHint() const
{
    return wordWrap() ? QSize(0, 0) : sizeHint();
}

bool TZulHtmlLabel::hasHeightForWidth() const
{
    return wordWrap();
}

int TZulHtmlLabel::heightForWidth(int lWidth) const
{
    const int margins = contentsMargins().left() + contentsMargins().right();
    return laidOut(std::max(1, lWidth - margins)).Height() + contentsMargins().top() + contentsMargins().bottom();
}
