// Printing a PDF file on a CUPS queue: each page rendered to an image of kZulPdfDpi that covers
// the whole page, the page turned the way it lies or as asked, all pages drawn into one PDF
// file that CUPS takes as one job and fits to the printer's paper.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

enum class TZulPageOrientation
{
    AsPages,    // each page the way it lies: landscape when wider than tall
    Portrait,
    Landscape,
};

struct TZulPdfPrintJob
{
    QString FileName;
    QString Queue;        // the printer queue's name as the system lists it
    TZulPageOrientation Orientation = TZulPageOrientation::AsPages;
    QString UntitledName; // the job's title when the PDF has none
};

// The resolution a page is rendered at.
inline constexpr int kZulPdfDpi = 300;

// Prints every page of lJob.FileName as one job on lJob.Queue; lOnPage gets each page's
// number (from 1) before the page is drawn. Throws ZulError with the reason when the file is
// no readable PDF, a page cannot be drawn, or CUPS refuses the job (in its own words) or does
// not answer (see ZulCupsClient.h).
void ZulPrintPdf(const TZulPdfPrintJob &lJob, const std::function<void(int32_t)> &lOnPage);
