// Building Thermal sale-line frames with Polish letters in Mazovia and their checksum, and
// reading the data of the printer's reply frames, a million frames a run. A driver builds one
// frame per command and reads one reply per query; the frame code must stay far below the
// link's time (about twenty such frames a second at 9600 baud).
#include "devices/fiscal/thermal/ZulThermalFrame.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

namespace {

constexpr int64_t FramesPerRun = 1'000'000;

const QString &saleBody()
{
    static const QString body = QStringLiteral("1;2$l") +
                                TZulThermalFrame::Field(QStringLiteral("Chleb żytni z ziarnami – Łódź Źródło")) +
                                QStringLiteral("\r2. szt.\rA/4.50/9.00/1.25/");
    return body;
}

QByteArray saleFrame()
{
    return TZulThermalFrame::Frame(TZulThermalFrame::Encode(saleBody(), TZulCodePage::Mazovia), true);
}

// The reply to the status query 23, as the printer sends it.
const QByteArray StatusReply = "\x1bP1#X0;0;0;0;0;0;0;0;0/23.00/8.00/5.00/0.00/100/101/101/12/"
                               "0.00/0.00/0.00/0.00/0.00/0.00/0.00/150.00/ABC12345678\x1b\\";

QByteArray parseReply(const QByteArray &lReply)
{
    QByteArray data;
    (void)TZulThermalFrame::ParseReply(lReply, data);
    return data;
}

void BM_BuildSaleFrame(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(saleFrame());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildSaleFrame)->Iterations(FramesPerRun);

void BM_ParseStatusReply(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseReply(StatusReply));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseStatusReply)->Iterations(FramesPerRun);

// One query's frame work: the frame built and the reply read.
void BM_BuildAndParse(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(saleFrame());
        benchmark::DoNotOptimize(parseReply(StatusReply));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildAndParse)->Iterations(FramesPerRun);

} // namespace
