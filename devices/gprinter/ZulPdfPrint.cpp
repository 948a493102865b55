#include "devices/gprinter/ZulPdfPrint.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "devices/gprinter/ZulCupsClient.h"

#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace {

QString loadErrorText(QPdfDocument::Error lError)
{
    switch (lError) {
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("file not found");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("not a PDF file");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("the file is protected by a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("unsupported security scheme");
    default:
        return QStringLiteral("cannot read the file");
    }
}

// The layout of page lIndex: its own size, no margins, turned as the job asks, or for AsPages
// the way the page lies.
QPageLayout layoutOf(const QPdfDocument &lDoc, int lIndex, TZulPageOrientation lOrientation)
{
    const QSizeF page = lDoc.pagePointSize(lIndex);
    if (lOrientation == TZulPageOrientation::AsPages)
        lOrientation = page.width() > page.height() ? TZulPageOrientation::Landscape : TZulPageOrientation::Portrait;
    const QSizeF upright(std::min(page.width(), page.height()), std::max(page.width(), page.height()));
    return QPageLayout(QPageSize(upright, QPageSize::Point), lOrientation == TZulPageOrientation::Landscape
                                                                 ? QPageLayout::Landscape
                                                                 : QPageLayout::Portrait,
                       QMarginsF());
}

// The whole page in the painter's units and the image that covers it at kZulPdfDpi.
struct TPaper
{
    QRectF Target;
    QSize Image;
};

TPaper paperOf(const QPdfWriter &lWriter)
{
    constexpr double kMmPerInch = 25.4;
    const QPageLayout layout = lWriter.pageLayout();
    const QSizeF mm = layout.fullRect(QPageLayout::Millimeter).size();
    const double dotsPerMm = kZulPdfDpi / kMmPerInch;
    return {QRectF(QPointF(0, 0), QSizeF(layout.fullRectPixels(kZulPdfDpi).size())),
            QSize(static_cast<int>(std::lround(mm.width() * dotsPerMm)),
                  static_cast<int>(std::lround(mm.height() * dotsPerMm)))};
}

// Page lIndex as an opaque image of lSize: white where the page draws nothing.
QImage renderPage(QPdfDocument &lDoc, int lIndex, const QSize &lSize)
{
    const QImage rendered = lDoc.render(lIndex, lSize);
    if (rendered.isNull())
        throw ZulError(QStringLiteral("Cannot render page %1").arg(lIndex + 1));
    QImage page(lSize, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, rendered);
    return page;
}

} // namespace

void ZulPrintPdf(const TZulPdfPrintJob &lJob, const std::function<void(int32_t)> &lOnPage)
{
    QPdfDocument doc;
    const QPdfDocument::Error loaded = doc.load(lJob.FileName);
    if (loaded != QPdfDocument::Error::None)
        throw ZulError(QStringLiteral("Cannot open the PDF document: ") + loadErrorText(loaded));
    if (doc.pageCount() < 1)
        throw ZulError(QStringLiteral("The PDF document has no pages"));
    const QString docTitle = doc.metaData(QPdfDocument::MetaDataField::Title).toString();
    const QString title = docTitle.isEmpty() ? lJob.UntitledName : docTitle;

    QTemporaryFile pages(TZulUtils::GetTempDir() + QStringLiteral("file_print_XXXXXX.pdf"));
    if (!pages.open())
        throw ZulError(QStringLiteral("Cannot make a temporary file: ") + pages.errorString());
    {
        QPdfWriter writer(&pages);
        writer.setResolution(kZulPdfDpi);
        writer.setTitle(title);
        writer.setPageLayout(layoutOf(doc, 0, lJob.Orientation));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ZulError(QStringLiteral("Cannot start the print job on ") + lJob.Queue);
        for (int i = 0; i < doc.pageCount(); ++i) {
            if (i > 0) {
                writer.setPageLayout(layoutOf(doc, i, lJob.Orientation));
                if (!writer.newPage()) {
                    painter.end();
                    throw ZulError(QStringLiteral("Cannot start page %1").arg(i + 1));
                }
            }
            if (lOnPage)
                lOnPage(i + 1);
            const TPaper paper = paperOf(writer);
            painter.drawImage(paper.Target, renderPage(doc, i, paper.Image));
        }
        if (!painter.end())
            throw ZulError(QStringLiteral("The print job on %1 failed").arg(lJob.Queue));
    }
    if (!pages.flush())
        throw ZulError(QStringLiteral("Cannot write the temporary file: ") + pages.errorString());
    static_cast<void>(ZulCupsSubmit(lJob.Queue, pages.fileName(), title));
}
