// Building Posnet command frames from text with Polish letters and parsing the printer's
// replies with their fields read back, a million frames a run. A driver builds and parses one
// frame per exchange; the frame code must stay far below the link's time.
#include "devices/fiscal/posnet/ZulPosnetFrame.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

namespace {

constexpr int64_t FramesPerRun = 1'000'000;

const QString ItemName = QStringLiteral("Chleb żytni z ziarnami – Łódź");

QByteArray saleLine()
{
    return TZulPosnetCommand(u"trline")
        .add("na", ItemName)
        .add("vt", u"0")
        .add("pr", u"1230")
        .add("il", u"2")
        .add("jm", u"szt.")
        .frame();
}

// The reply as a printer sends it, built once.
const QByteArray &headerReply()
{
    static const QByteArray reply =
        TZulPosnetCommand(u"hdrget").add("tx", u"Sklep Żółw, ul. Łąkowa 5, Gdańsk").add("nu", u"1").frame();
    return reply;
}

void BM_BuildFrame(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(saleLine());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildFrame)->Iterations(FramesPerRun);

void BM_ParseReply(benchmark::State &state)
{
    const QByteArray &reply = headerReply();
    for (auto _ : state) {
        const TZulPosnetReply parsed = TZulPosnetReply::Parse(reply);
        benchmark::DoNotOptimize(parsed.resultParam(u"tx"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseReply)->Iterations(FramesPerRun);

// One exchange's frame work: the command built, the reply parsed and a field read.
void BM_BuildAndParse(benchmark::State &state)
{
    const QByteArray &reply = headerReply();
    for (auto _ : state) {
        benchmark::DoNotOptimize(saleLine());
        const TZulPosnetReply parsed = TZulPosnetReply::Parse(reply);
        benchmark::DoNotOptimize(parsed.resultParam(u"tx"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildAndParse)->Iterations(FramesPerRun);

} // namespace
