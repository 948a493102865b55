// The main of a bench of windows: the registered benchmarks run headless in a widget
// application on the program's event loop with the windows' font, inside what lRun sets up
// around them.
//
//   int main(int argc, char **argv) { return ZulBenchWidgetsMain(argc, argv, [] { benchmark::RunSpecifiedBenchmarks(); }); }
#pragma once

#include "platform/ZulEventLoop.h"
#include "platform/ZulRuntimeFolder.h"

#include <QApplication>
#include <QFont>

#include <benchmark/benchmark.h>

#include <functional>

inline int ZulBenchWidgetsMain(int argc, char **argv, const std::function<void()> &lRun)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ZulUseRuntimeFolder();
    ZulUsePlainEventLoop();
    QApplication qtApp(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    benchmark::Initialize(&argc, argv);
    lRun();
    benchmark::Shutdown();
    return 0;
}
