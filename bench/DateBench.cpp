// Date recognition: detectDateTime and detectDate over the written forms job files
// and device replies carry, S2DT over process-format texts, and Qt's own reader of
// the same fixed-form texts as the baseline.
#include "core/ZulUtils.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QStringList>

namespace {

QStringList knownForms()
{
    return {
        QStringLiteral("15.03.2021"),
        QStringLiteral("15-03-21"),
        QStringLiteral("20210315"),
        QStringLiteral("5.03.2021"),
        QStringLiteral("2021/03/15 10:00"),
        QStringLiteral("2021-03-15T10:05:07+01:00"),
        QStringLiteral("5-mar-2021"),
        QStringLiteral("15-paź-2021"),
        QStringLiteral("15-Mar-21"),
        QStringLiteral("Mar-15-21"),
        QStringLiteral("2021-03-15 10:05:07"),
        QStringLiteral("15.03.2021 9:5"),
    };
}

// "yyyy-mm-dd hh:nn:ss" texts, one for each of 256 different moments.
QStringList fixedFormTexts()
{
    QStringList texts;
    for (int i = 0; i < 256; ++i)
        texts.append(QStringLiteral("20%1-%2-%3 %4:%5:%6")
                         .arg(10 + i % 30)
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                         .arg(i % 24, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .arg((i * 7) % 60, 2, 10, QLatin1Char('0')));
    return texts;
}

template <class Read>
void readAll(benchmark::State &state, const QStringList &texts, Read read)
{
    for (auto _ : state)
        for (const QString &text : texts)
            benchmark::DoNotOptimize(read(text));
    state.SetItemsProcessed(state.iterations() * texts.size());
}

void BM_DetectDateTime_KnownForms(benchmark::State &state)
{
    readAll(state, knownForms(), [](const QString &t) { return TZulUtils::detectDateTime(t); });
}

void BM_DetectDate_KnownForms(benchmark::State &state)
{
    readAll(state, knownForms(), [](const QString &t) { return TZulUtils::detectDate(t); });
}

void BM_S2DT_FixedForm(benchmark::State &state)
{
    readAll(state, fixedFormTexts(), [](const QString &t) { return S2DT(t, 0); });
}

void BM_DetectDateTime_FixedForm(benchmark::State &state)
{
    readAll(state, fixedFormTexts(), [](const QString &t) { return TZulUtils::detectDateTime(t); });
}

void BM_QDateTimeFromString_FixedForm(benchmark::State &state)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    readAll(state, fixedFormTexts(), [&format](const QString &t) { return QDateTime::fromString(t, format); });
}

} // namespace

BENCHMARK(BM_DetectDateTime_KnownForms);
BENCHMARK(BM_DetectDate_KnownForms);
BENCHMARK(BM_S2DT_FixedForm);
BENCHMARK(BM_DetectDateTime_FixedForm);
BENCHMARK(BM_QDateTimeFromString_FixedForm);
