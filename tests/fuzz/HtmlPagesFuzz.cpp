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
#include <memory>

namespace {

// Fonts need a GUI application, made once for the whole run. It ends when the run does,
// before the statics Qt made for the fonts it loaded: freed with them, its font caches
// would be left behind.
std::unique_ptr<QGuiApplication> gui;

void makeGui()
{
    static int argc = 1;
    static char name[] = "html_pages_fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    gui = std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

extern "C" void ZulFuzzTargetEnd()
{
    gui.reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!gui)
        makeGui();
    TZulHtmlLimits limits;
    limits.MaxBytes = 1 << 16;
    limits.MaxNodes = 2000;
    limits.MaxTextChars = 1 << 15;
    limits.MaxParserBytes = 16 << 20;
    limits.MaxReadMs = 2000;
    try {
        const TZulHtmlDocument document(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)), limits);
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
    return 0;
}
