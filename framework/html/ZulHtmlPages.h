// An HTML text printed as a page document: read within bounds, laid out by the engine on
// pages of a size in millimetres (turned when asked), broken into pages as ZulHtmlPageBreaks
// says and written as a PDF file titled with the text's <title>. A text's @page rule gives
// the margins (10 mm when it has none) and, when the job names no paper, the paper.
//
//     TZulHtmlPageSetup setup;
//     setup.PageMm = {80, 200};
//     setup.ResourceFolder = dataFolder;
//     ZulHtmlToPdf(html, setup, file);
#pragma once

#include "framework/html/ZulHtmlParser.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>

class QIODevice;

struct TZulHtmlPageSetup
{
    std::optional<QSizeF> PageMm;  // the paper, width x height; none: the text's @page size, else A4
    bool Landscape = false;  // the paper turned, its longer side across
    QString ResourceFolder;  // images and style sheets are read from here only; empty: none
    TZulHtmlLimits Limits;
    int32_t MaxPages = 500;
    int32_t TimeLimitMs = 30000;  // laying out and writing one document
};

// Writes lHtml as a PDF file into lOut (open for writing). Throws ZulError when the text is
// beyond the limits, takes longer than the time limit, the paper is no valid size, or
// nothing could be written.
void ZulHtmlToPdf(const QString &lHtml, const TZulHtmlPageSetup &lSetup, QIODevice &lOut);

// What a text's @page rule says: the paper (empty when it names none), whether it is
// turned, and the margins in millimetres (none when it names none).
struct TZulHtmlPageRule
{
    QSizeF PageMm;
    bool Landscape = false;
    std::optional<QMarginsF> MarginsMm;
};
TZulHtmlPageRule ZulHtmlPageRule(const QString &lStyleSheet);
