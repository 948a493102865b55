// The command interpreter's own cost per line: the parse and dispatch of "DATE" on a host of
// the bench's own, and of the status command "CONNECTED" on a simulated fiscal printer, beside
// a loop that only splits the same "DATE" lines at "#". Each reports lines per second
// (items_per_second).
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "service/commands/uZulCommandInterpreter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A service that answers at once: a fixed clock, no devices of its own, no database.
class BenchHost final : public IZulCommandHost
{
public:
    QString ProgramTitle() const override { return QStringLiteral("zulPrinter v3.1.0"); }
    QString CommandPassword() const override { return {}; }
    std::shared_ptr<TZulFiscalPrinter> InitialisePrinters() override { return {}; }
    TZulFiscalPrinterEntries FiscalPrinters() const override { return {}; }
    TZulDeviceEntries<TZulPaymentTerminal> Terminals() const override { return {}; }
    std::shared_ptr<TZulPaymentTerminal> CurrentTerminal() const override { return {}; }
    TZulDeviceEntries<TZulGPrinter> GPrinters() const override { return {}; }
    std::shared_ptr<TZulGPrinter> CurrentGPrinter() const override { return {}; }
    TZulDeviceEntries<TZulScanner> Scanners() const override { return {}; }
    std::shared_ptr<TZulScanner> CurrentScanner() const override { return {}; }
    TZulCardPayments *CardPayments() override { return nullptr; }
    QDateTime LocalNow() const override { return fNow; }
    void CommandArrived() override {}
    void PrinterConnected(TZulFiscalPrinter &) override {}
    std::chrono::steady_clock::time_point Monotonic() const override { return std::chrono::steady_clock::now(); }
    void WaitStep() override {}
    void LogPrinter(const QString &) override {}
    TQamDatabase *Database() override { return nullptr; }
    QString DatabaseProblem() const override { return {}; }
    QString SettingsFile() const override { return {}; }
    QString DataFolder() const override { return {}; }
    void ReloadSettings(bool) override {}
    void CloseApplication() override {}
    void RunLoop() override {}
    void RunDocumentPool() override {}
    void RunFilePool(int32_t) override {}
    void RunFormTimers() override {}
    int32_t TakeJobFile(const QString &, int32_t, QString &) override { return -1; }

private:
    const QDateTime fNow{QDate(2026, 3, 7), QTime(8, 5, 9)};
};

const QString kDate = QStringLiteral("DATE");

void BM_SplitDateLines(benchmark::State &state)
{
    for (auto _ : state) {
        QStringList parts = kDate.split(QLatin1Char('#'));
        benchmark::DoNotOptimize(parts);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitDateLines);

// Runs lLine in lSession over and over; the answers of one line are dropped before the next.
void runLines(benchmark::State &state, TZulCommandSession &lSession, const QString &lLine, const QString &lAnswer)
{
    BenchHost host;
    TZulCommandInterpreter interpreter(host);
    QStringList answers;
    for (auto _ : state) {
        answers.clear();
        interpreter.Run(lSession, answers, lLine);
        benchmark::DoNotOptimize(answers);
    }
    if (answers != QStringList{lAnswer})
        state.SkipWithError(qPrintable(QStringLiteral("unexpected answer: ") + answers.join(QLatin1Char('|'))));
    state.SetItemsProcessed(state.iterations());
}

void BM_RunDate(benchmark::State &state)
{
    TZulCommandSession session(0, nullptr);
    runLines(state, session, kDate, QStringLiteral("+OK#2026-03-07"));
}
BENCHMARK(BM_RunDate);

void BM_RunConnectedOnASimulatedPrinter(benchmark::State &state)
{
    auto printer = std::make_shared<TZulFiscalPrinter>();
    if (!printer->Connect(QStringLiteral("simulation"), QString(), QString(), 0, QString(), false, false, false)) {
        state.SkipWithError("the simulated printer did not connect");
        return;
    }
    TZulCommandSession session(0, printer);
    runLines(state, session, QStringLiteral("CONNECTED"), QStringLiteral("+OK#1"));
}
BENCHMARK(BM_RunConnectedOnASimulatedPrinter);

} // namespace
