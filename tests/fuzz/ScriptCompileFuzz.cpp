// Fuzz target: the script compiler on any text. Compiling must answer true or false
// with an error, whatever the text; nothing runs.
#include "script/ZulScriptEngine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One engine for every input, as a program compiles script after script with one.
    static TScriptEngine engine;
    static const bool resolving = [] {
        engine.setUnitResolver([](const QString &name) -> std::optional<QString> {
            if (name.compare(QLatin1String("Empty"), Qt::CaseInsensitive) == 0)
                return QString();
            return std::nullopt;
        });
        return true;
    }();
    (void)resolving;
    if (!engine.compile(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))))
        (void)engine.error().text();
    return 0;
}
