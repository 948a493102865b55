#include "devices/gprinter/ZulHtmlPdf.h"

#include "core/ZulError.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

void ZulHtmlToPdf(const QString &lHtml, const QSizeF &lPageMm, bool lLandscape, QIODevice &lOut)
{
    const qint64 start = lOut.size();
    {
        QPdfWriter writer(&lOut);
        const QPageLayout layout(QPageSize(lPageMm, QPageSize::Millimeter),
                                 lLandscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
        if (!writer.setPageLayout(layout))
            throw ZulError(QStringLiteral("Invalid page size %1 x %2 mm").arg(lPageMm.width()).arg(lPageMm.height()));
        QTextDocument doc;
        doc.setHtml(lHtml);
        // The page's <title> names the PDF, and so the print job.
        writer.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
        doc.print(&writer);
    }
    if (lOut.size() <= start)
        throw ZulError(QStringLiteral("The HTML document gave no PDF file"));
}
