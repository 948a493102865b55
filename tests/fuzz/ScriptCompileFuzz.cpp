// Fuzz target: the script compiler on any text. Compiling must answer true or false
// with an error, whatever the text; nothing runs.
#include "script/ZulScriptEngine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TScriptEngine engine;
    engine.setUnitResolver([](const QString &name) -> std::optional<QString> {
        if (name.compare(QLatin1String("Empty"), Qt::CaseInsensitive) == 0)
            return QString();
        return std::nullopt;
    });
    if (!engine.compile(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))))
        (void)engine.error().text();
    return 0;
}
