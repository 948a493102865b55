// Amount text in both directions against the plain conversions it is built on:
// CorrectD2S beside std::to_chars and QString::number with two fixed places, and
// CorrectS2D beside QString::toDouble, over the same spread of amounts.
#include "core/ZulUtils.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <charconv>
#include <random>
#include <vector>

namespace {

constexpr size_t kSpread = 4096;

// Prices, totals and quantities as documents carry them: cents, three- and
// four-place values, halves that sit just below their binary half, negatives.
const std::vector<double> &amounts()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 random(20240601);
        std::vector<double> out;
        out.reserve(kSpread);
        for (size_t i = 0; out.size() < kSpread; ++i) {
            const auto whole = static_cast<double>(random() % 1000000);
            switch (i % 6) {
            case 0: out.push_back(whole / 100); break;
            case 1: out.push_back(whole / 1000); break;
            case 2: out.push_back(-whole / 100); break;
            case 3: out.push_back(whole / 100 + 0.005); break;
            case 4: out.push_back(static_cast<double>(random() % 100000000) / 10000); break;
            default: out.push_back(whole * 1234.5); break;
            }
        }
        return out;
    }();
    return values;
}

// Amount texts as they arrive: plain, with a decimal comma, grouped, with a currency word.
const std::vector<QString> &amountTexts()
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> out;
        out.reserve(kSpread);
        size_t i = 0;
        for (double value : amounts()) {
            QString text = QString::number(value, 'f', (i % 3) + 1);
            switch (i++ % 4) {
            case 1: text.replace(QLatin1Char('.'), QLatin1Char(',')); break;
            case 2: text += QStringLiteral(" zł"); break;
            case 3: text.prepend(QLatin1Char(' ')); break;
            default: break;
            }
            out.push_back(text);
        }
        return out;
    }();
    return texts;
}

// Plain texts for the baseline, which reads nothing but a plain number.
const std::vector<QString> &plainTexts()
{
    static const std::vector<QString> texts = [] {
        std::vector<QString> out;
        out.reserve(kSpread);
        size_t i = 0;
        for (double value : amounts())
            out.push_back(QString::number(value, 'f', (i++ % 3) + 1));
        return out;
    }();
    return texts;
}

void BM_CorrectD2S(benchmark::State &state)
{
    const auto &values = amounts();
    size_t i = 0;
    for (auto _ : state) {
        QString text = TZulUtils::CorrectD2S(values[i++ % kSpread], 2);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CorrectD2S);

void BM_ToCharsFixed2(benchmark::State &state)
{
    const auto &values = amounts();
    size_t i = 0;
    char buffer[64];
    for (auto _ : state) {
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, values[i++ % kSpread],
                                           std::chars_format::fixed, 2);
        benchmark::DoNotOptimize(written.ptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToCharsFixed2);

void BM_QStringNumberFixed2(benchmark::State &state)
{
    const auto &values = amounts();
    size_t i = 0;
    for (auto _ : state) {
        QString text = QString::number(values[i++ % kSpread], 'f', 2);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QStringNumberFixed2);

void BM_CorrectS2D(benchmark::State &state)
{
    const auto &texts = amountTexts();
    size_t i = 0;
    for (auto _ : state) {
        double value = TZulUtils::CorrectS2D(texts[i++ % kSpread], 2);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CorrectS2D);

void BM_CorrectS2DPlainTexts(benchmark::State &state)
{
    const auto &texts = plainTexts();
    size_t i = 0;
    for (auto _ : state) {
        double value = TZulUtils::CorrectS2D(texts[i++ % kSpread], 2);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CorrectS2DPlainTexts);

void BM_QStringToDouble(benchmark::State &state)
{
    const auto &texts = plainTexts();
    size_t i = 0;
    for (auto _ : state) {
        double value = texts[i++ % kSpread].toDouble();
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QStringToDouble);

// The same mixed texts; QString::toDouble refuses the comma and currency forms.
void BM_QStringToDoubleMixedTexts(benchmark::State &state)
{
    const auto &texts = amountTexts();
    size_t i = 0;
    for (auto _ : state) {
        double value = texts[i++ % kSpread].toDouble();
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QStringToDoubleMixedTexts);

} // namespace
