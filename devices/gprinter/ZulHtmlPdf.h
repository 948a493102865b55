// Laying an HTML text out into a PDF file with the rich-text engine (QTextDocument), which
// knows a subset of HTML 4 and CSS 2.1.
#pragma once

#include <QSizeF>
#include <QString>

class QIODevice;

// Writes lHtml as a PDF file into lOut (open for writing) on pages of lPageMm (width x
// height in millimetres), turned to landscape when lLandscape, titled with the HTML's
// <title>. Throws ZulError when the page size is not valid or nothing was written.
void ZulHtmlToPdf(const QString &lHtml, const QSizeF &lPageMm, bool lLandscape, QIODevice &lOut);
