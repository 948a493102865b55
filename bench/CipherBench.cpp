// The password text cipher on the sizes it meets: a settings value (1 KB) and a settings
// file or script (64 KB), sealed to its Base64 text form and opened again.
#include "core/ZulCrypt.h"

#include <benchmark/benchmark.h>

namespace {

QString sampleText(qsizetype length)
{
    const QString line = QStringLiteral("Zażółć gęślą jaźń; Klucz=Wartość 12345\r\n");
    QString text;
    while (text.size() < length)
        text += line;
    text.truncate(length);
    return text;
}

void XORTextCrypt(benchmark::State &state)
{
    const QString text = sampleText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TZulCrypt::XORTextCrypt(text, QStringLiteral("hasło")));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

void XORTextDecrypt(benchmark::State &state)
{
    const QString text = sampleText(state.range(0));
    const QString sealed = TZulCrypt::XORTextCrypt(text, QStringLiteral("hasło"));
    for (auto _ : state)
        benchmark::DoNotOptimize(TZulCrypt::XORTextDecrypt(sealed, QStringLiteral("hasło")));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

} // namespace

BENCHMARK(XORTextCrypt)->Arg(1024)->Arg(64 * 1024);
BENCHMARK(XORTextDecrypt)->Arg(1024)->Arg(64 * 1024);
