// The script engine beside Python 3 and Lua 5.4 on the same four programs: fib(27)
// recursive, a 10 million step loop adding integers, 1 million calls of an
// object's method (a bound C++ method for the engine, a method of the language's
// own object for the others) and a 1 million character string built by appending.
// Each script lies in bench/script/; Python and Lua time their own work and print
// the seconds, so their start-up is left out as the engine's compile is.
#include "script/ZulScriptEngine.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace {

QString scriptPath(const char *name)
{
    return QStringLiteral(ZUL_BENCH_SCRIPT_DIR "/") + QString::fromLatin1(name);
}

struct Accumulator
{
    int64_t total = 0;
};

void runEngine(benchmark::State &state, const char *script)
{
    QFile file(scriptPath(script));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("script file missing");
        return;
    }
    Accumulator acc;
    auto lib = std::make_shared<TScriptLibrary>();
    TScriptClass &cls = lib->addClass(QStringLiteral("TAccumulator"));
    cls.method(QStringLiteral("Add"), {1, 1}, [](void *self, TScriptArgs &a) {
        static_cast<Accumulator *>(self)->total += a[0].toInt();
        return TScriptValue();
    });
    cls.property(QStringLiteral("Total"), 0,
                 [](void *self, TScriptArgs &) { return TScriptValue(static_cast<Accumulator *>(self)->total); });
    lib->setObject(QStringLiteral("Acc"), TScriptValue::object(&acc, &cls));
    TScriptEngine engine;
    engine.addLibrary(lib);
    if (!engine.compile(QString::fromUtf8(file.readAll()))) {
        state.SkipWithError(engine.error().text().toStdString().c_str());
        return;
    }
    TScriptValue result;
    for (auto _ : state) {
        if (!engine.run(result)) {
            state.SkipWithError(engine.error().text().toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(result);
    }
}

// Runs the interpreter on the script each iteration and takes the time it prints.
void runExternal(benchmark::State &state, const char *program, const char *script)
{
    if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
        state.SkipWithError("interpreter not installed");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        process.start(QString::fromLatin1(program), {scriptPath(script)});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("interpreter failed");
            return;
        }
        bool ok = false;
        const double seconds = process.readAllStandardOutput().trimmed().toDouble(&ok);
        if (!ok) {
            state.SkipWithError("no time printed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

#define ZUL_SCRIPT_BENCH(name, pas, py, lua)                                                          \
    void BM_##name##_Engine(benchmark::State &state) { runEngine(state, pas); }                        \
    void BM_##name##_Python(benchmark::State &state) { runExternal(state, "python3", py); }            \
    void BM_##name##_Lua(benchmark::State &state) { runExternal(state, "lua5.4", lua); }               \
    BENCHMARK(BM_##name##_Engine)->Unit(benchmark::kMillisecond)->MinTime(1.0);                       \
    BENCHMARK(BM_##name##_Python)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);     \
    BENCHMARK(BM_##name##_Lua)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)

ZUL_SCRIPT_BENCH(Fib27, "fib.pas", "fib.py", "fib.lua");
ZUL_SCRIPT_BENCH(Loop10M, "loop.pas", "loop.py", "loop.lua");
ZUL_SCRIPT_BENCH(HostMethod1M, "method.pas", "method.py", "method.lua");
ZUL_SCRIPT_BENCH(Append1M, "append.pas", "append.py", "append.lua");

} // namespace
