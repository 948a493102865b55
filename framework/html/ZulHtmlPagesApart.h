// An HTML page document laid out in a process of its own: the program zulhtmlpages beside
// this one. The engine's time grows much faster than the text (nested floats take minutes)
// and nothing stops it from within, so no thread of this program runs it: the caller waits,
// serving its events meanwhile, and at the time limit the process is ended and the document
// refused, whatever it was doing; when the program is asked to end, the process is ended too.
// The page program ends with this program, and at its time limit by itself. One is kept ready
// between documents: started for the first, used again while it runs, replaced once ended.
//
//     ZulHtmlToPdfApart(html, setup, file,
//                       [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
#pragma once

#include "core/ZulError.h"
#include "framework/html/ZulHtmlPages.h"

#include <functional>

class QIODevice;

// The document itself was refused: beyond the bounds or the time limit of laying it out, so
// laying it out again would end the same way.
class TZulHtmlRefused : public ZulError
{
public:
    using ZulError::ZulError;
};

// Writes lHtml as a PDF file into lOut (open for writing) as ZulHtmlToPdf does, laid out by
// the page program. While it works the calling thread runs lServeEvents (may be empty: the
// thread waits) over and over: it serves the thread's events, waiting for the next one, and
// the wait's end wakes the thread's event loop, so events are served as they come and the
// wait ends when the page program's work does. The time limit counts from the call and holds
// whatever the text is. Throws
// TZulHtmlRefused with the reason when the text is refused (ZulHtmlToPdf's reasons and the
// time limit); ZulError when the page program cannot be started or ends without a document,
// nothing could be written, or the program's end was asked for (the page program is ended
// then at once).
void ZulHtmlToPdfApart(const QString &lHtml, const TZulHtmlPageSetup &lSetup, QIODevice &lOut,
                       const std::function<void()> &lServeEvents = {});

// The page program's own work: each request on its standard input (the setup, the text) is
// answered on its standard output with the PDF file or the reason the text was refused, until
// the input ends. A layout that runs past its time limit ends the process. Needs the GUI
// application object the program makes.
int ZulHtmlPagesProgram();
