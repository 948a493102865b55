#include "devices/gprinter/ZulPdfPrint.h"

#include "core/ZulError.h"

#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QPrinterInfo>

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

// Turns the paper for page lIndex: as the job asks, or for AsPages the way the page lies.
// Called before the page is begun.
void turnPaper(QPrinter &lPrinter, const QPdfDocument &lDoc, int lIndex, TZulPageOrientation lOrientation)
{
    if (lOrientation == TZulPageOrientation::AsPages) {
        const QSizeF page = lDoc.pagePointSize(lIndex);
        lOrientation = page.width() > page.height() ? TZulPageOrientation::Landscape : TZulPageOrientation::Portrait;
    }
    lPrinter.setPageOrientation(lOrientation == TZulPageOrientation::Landscape ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait);
}

// The whole paper in the painter's units and the image that covers it at the printer's
// resolution, at most kZulPdfMaxDpi.
struct TPaper
{
    QRectF Target;
    QSize Image;
};

TPaper paperOf(QPrinter &lPrinter)
{
    constexpr double kMmPerInch = 25.4;
    const QSizeF mm = lPrinter.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double dotsPerMm = std::min(kZulPdfMaxDpi, lPrinter.resolution()) / kMmPerInch;
    return {QRectF(QPointF(0, 0), lPrinter.paperRect(QPrinter::DevicePixel).size()),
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

    QPrinter printer(QPrinterInfo::printerInfo(lJob.Queue), QPrinter::HighResolution);
    printer.setPrinterName(lJob.Queue);
    printer.setFullPage(true);
    turnPaper(printer, doc, 0, lJob.Orientation);
    const QString title = doc.metaData(QPdfDocument::MetaDataField::Title).toString();
    printer.setDocName(title.isEmpty() ? lJob.UntitledName : title);

    QPainter painter;
    if (!painter.begin(&printer))
        throw ZulError(QStringLiteral("Cannot start the print job on ") + lJob.Queue);
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0) {
            turnPaper(printer, doc, i, lJob.Orientation);
            if (!printer.newPage()) {
                painter.end();
                throw ZulError(QStringLiteral("Cannot start page %1").arg(i + 1));
            }
        }
        if (lOnPage)
            lOnPage(i + 1);
        const TPaper paper = paperOf(printer);
        painter.drawImage(paper.Target, renderPage(doc, i, paper.Image));
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw ZulError(QStringLiteral("The print job on %1 failed").arg(lJob.Queue));
}
