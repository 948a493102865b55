// Printing a PDF file on a printer queue: each page rendered to an image of at most
// 300 dpi that covers the whole paper, turned the way the page lies or as asked, all pages
// in one print job.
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

// The finest resolution a page is rendered at; a printer of a coarser one gets its own.
inline constexpr int kZulPdfMaxDpi = 300;

// Prints every page of lJob.FileName as one job on lJob.Queue; lOnPage gets each page's
// number (from 1) before the page is drawn. Throws ZulError with the reason when the file is
// no readable PDF, the job cannot start, a page cannot be added or the job fails to finish.
void ZulPrintPdf(const TZulPdfPrintJob &lJob, const std::function<void(int32_t)> &lOnPage);
