// Fuzz target: an HTML text from the network laid out as a page document. The text is read,
// laid out at A4's width, broken into pages and each page drawn on an image, with small bounds
// so each input runs fast; any text must end in pages or the engine's own bounded errors.
#include "core/ZulError.h"
#include "framework/html/ZulHtmlDocument.h"
#include "framework/html/ZulHtmlLayout.h"
#include "framework/html/ZulHtmlPageBreaks.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Lays lText out as the run does with every input: read, laid out at A4's width, broken into
// pages and each page drawn.
void layOut(const QString &lText)
{
    TZulHtmlLimits limits;
    limits.MaxBytes = 1 << 16;
    limits.MaxNodes = 2000;
    limits.MaxTextChars = 1 << 15;
    limits.MaxParserBytes = 16 << 20;
    limits.MaxReadMs = 2000;
    try {
        const TZulHtmlDocument document(lText, limits);
        TZulHtmlResources resources(QString(), {});
        TZulHtmlPainter::TSettings settings;
        settings.Print = true;
        TZulHtmlLayout layout(resources, settings);
        layout.Build(document, QString(), false);
        layout.Render(718);
        QImage page(80, 100, QImage::Format_RGB32);
        QPainter painter(&page);
        for (const TZulHtmlPageSpan &span : ZulHtmlPageBreaks(*layout.Engine(), 1046, 20)) {
            if (span.Bottom < span.Top || span.DrawTop > span.Top)
                __builtin_trap();
            layout.Painter().setBand(span.DrawTop, span.Top, span.Bottom);
            layout.Draw(painter, QRect(0, span.DrawTop, 718, span.Bottom - span.DrawTop));
        }
    } catch (const ZulError &) {
    }
}

// Fonts need a GUI application, made once for the whole run and ended as the program exits,
// the same way whether libFuzzer or the replay runs the target. It must end before the
// statics Qt makes for the fonts and pages it uses (freed with them, its font caches would be
// left behind), so its end is registered once a page with text in several fonts has been
// laid out and drawn: exit runs what was registered last first.
QGuiApplication *gui = nullptr;

void endGui()
{
    delete gui;
    gui = nullptr;
}

void makeGui()
{
    static int argc = 1;
    static char name[] = "html_pages_fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    gui = new QGuiApplication(argc, argv);
    layOut(QStringLiteral("<h1>Ag</h1><p>Zażółć <b>gęślą</b> <i>jaźń</i> <tt>0,00</tt></p>"
                          "<table><tr><td style=\"font-family: serif\">1</td></tr></table>"));
    std::atexit(endGui);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!gui)
        makeGui();
    layOut(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
