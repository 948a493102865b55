// An HTML page document laid out in a process of its own: the program zulhtmlpages beside
// this one. The engine's time grows much faster than the text (nested floats take minutes)
// and nothing stops it from within, so no thread of this program runs it: the caller waits,
// serving its events meanwhile, and at the time limit the process is ended and the document
// refused, whatever it was doing; when the program is asked to end, the process is ended too.
//
//     ZulHtmlToPdfApart(html, setup, file, [] { QCoreApplication::processEvents(); });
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

// How often the waiting caller's lWhileWaiting runs.
inline constexpr int kZulHtmlPagesWaitStepMs = 20;

// Writes lHtml as a PDF file into lOut (open for writing) as ZulHtmlToPdf does, laid out by
// the page program; lWhileWaiting (may be empty) runs every kZulHtmlPagesWaitStepMs while it
// works. The time limit counts from the call and holds whatever the text is. Throws
// TZulHtmlRefused with the reason when the text is refused (ZulHtmlToPdf's reasons and the
// time limit); ZulError when the page program cannot be started or ends without a document,
// nothing could be written, or the program's end was asked for (the page program is ended
// then at once).
void ZulHtmlToPdfApart(const QString &lHtml, const TZulHtmlPageSetup &lSetup, QIODevice &lOut,
                       const std::function<void()> &lWhileWaiting = {});

// The page program's own work: the setup from its argument, the text from its standard
// input, the PDF file to its standard output, or a refusal's reason there with exit code 1.
// Needs the GUI application object the program makes.
int ZulHtmlPagesProgram(const QStringList &lArguments);
