// Making a script interpreter with the whole script surface and running an empty script: an
// interpreter of the service (the framework's classes, the service's classes and Main, the
// constants), as a window or a command makes one, and a job filter's interpreter (the
// framework's classes only). The host tables are built once, by the first interpreter of the
// process (its time is the first figure), and shared read-only by every later one.
// To compare with an earlier surface, build this same file in a checkout of that surface
// and run both with the same options.
#include "bench/ZulBenchServiceTree.h"
#include "platform/ZulEventLoop.h"
#include "framework/ZulApp.h"
#include "framework/script/ZulPascal.h"
#include "service/uZulPrinter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// The service, started once for every benchmark.
struct Service
{
    ZulBenchServiceTree tree;
    TZulApp app{ZulAppClassOf<TQamFiscalPrinter>(), tree.program(), {}};
    TQamFiscalPrinter &printer = *dynamic_cast<TQamFiscalPrinter *>(app.MainApp());
};

Service *gService = nullptr;

// One interpreter made, given an empty script, compiled, run and freed.
bool runEmpty(bool lWithService)
{
    TQamFiscalPrinter &printer = gService->printer;
    TZulPascal pascal(lWithService ? static_cast<TObject *>(&gService->app) : nullptr, nullptr, printer.DB(),
                      lWithService ? &printer : nullptr);
    pascal.setUsePrecompile(false);
    return pascal.LoadFromCode(QStringLiteral("begin end."), QString()) && pascal.CompileAndRun(true);
}

// The first interpreter of the process, which builds the shared host tables.
void BM_FirstInterpreter(benchmark::State &state)
{
    for (auto _ : state)
        if (!runEmpty(true))
            state.SkipWithError("the empty script did not run");
}
BENCHMARK(BM_FirstInterpreter)->Unit(benchmark::kMicrosecond)->Iterations(1);

void BM_ServiceInterpreterEmptyScript(benchmark::State &state)
{
    for (auto _ : state)
        if (!runEmpty(true))
            state.SkipWithError("the empty script did not run");
}
BENCHMARK(BM_ServiceInterpreterEmptyScript)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_FilterInterpreterEmptyScript(benchmark::State &state)
{
    for (auto _ : state)
        if (!runEmpty(false))
            state.SkipWithError("the empty script did not run");
}
BENCHMARK(BM_FilterInterpreterEmptyScript)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ZulUsePlainEventLoop();
    QApplication qtApp(argc, argv);
    Service service;
    gService = &service;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
