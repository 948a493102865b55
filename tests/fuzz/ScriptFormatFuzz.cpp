// Fuzz target: the runtime's text-building routines. The input is a pattern, a NUL,
// then argument texts separated by NULs; each argument is passed as the integer,
// the number or the text it reads as. Format, FormatFloat and FormatDateTime must
// answer a text within the bound or throw the engine's own errors.
#include "script/ZulScriptContext.h"
#include "script/ZulScriptFormat.h"

#include <QByteArrayList>

#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype kMaxLength = 1 << 16;

TScriptValue argumentOf(const QString &text)
{
    int64_t i;
    if (ScriptTryStrToInt(text, i))
        return TScriptValue(i);
    double d;
    if (ScriptTryStrToFloat(text, d))
        return TScriptValue(d);
    return TScriptValue(text);
}

template<typename F>
void guarded(F &&build)
{
    try {
        const QString text = build();
        if (text.size() > kMaxLength * 2)
            __builtin_trap();
    } catch (const TScriptValueError &) {
    } catch (const TScriptAbort &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const QString pattern = QString::fromUtf8(parts.front());
    std::vector<TScriptValue> args;
    for (qsizetype i = 1; i < parts.size(); ++i)
        args.push_back(argumentOf(QString::fromUtf8(parts[i])));
    const double number = args.empty() ? 0.0 : (args.front().isNumber() ? args.front().toDouble() : 0.0);
    const TScriptFormatSettings settings = TScriptFormatSettings::Initial();
    guarded([&] { return ScriptFormat(pattern, args, kMaxLength, settings); });
    guarded([&] { return ScriptFormatFloat(pattern, number, settings); });
    guarded([&] { return ScriptFormatDateTime(pattern, number, kMaxLength, settings); });
    return 0;
}
