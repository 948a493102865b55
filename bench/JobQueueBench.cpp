// 1 000 one-line receipt jobs through the job queue of the service on its SQLite database
// and the simulated printer: the intake of each job file (one zul_data row each, handed on
// together and put on the disk once for all of them as by a poll of the folder channel), the file pool
// splitting them into zul_receipts rows, and the document pool printing them; each stage from
// an event loop, as the program's channels and timer run them.
// Reports jobs per second for the whole road and the milliseconds of each stage.
// The baseline: as many bare SQLite commits of one small row each, every one put on the disk
// (write-ahead log, one flush a commit) in a file of the same temporary folder; run both with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true so their rounds take
// turns, and compare the medians.
// Beside it, the intake alone of 200 jobs without and with a trivial "xml" filter script
// (its compiled-code file made by a first job), in milliseconds per job; and 300 receipts
// sent one at a time beside a stored history of none and of 60 000 receipts, in CPU
// milliseconds per job, which the history must not move.
#include "bench/ZulBenchServiceTree.h"
#include "platform/ZulEventLoop.h"
#include "framework/ZulApp.h"
#include "database/ZulDatabases.h"
#include "service/uZulPrinter.h"
#include "service/queue/uZulJobIntake.h"
#include "service/queue/uZulPrinterTables.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <memory>

namespace {

constexpr int kJobs = 1000;

// A trivial "xml" filter script in the service's tree.
void addXmlFilter(const ZulBenchServiceTree &lTree)
{
    lTree.write(QStringLiteral("bin/modules/filtr.xml"),
                "<module name=\"bench\"><filters><filter name=\"f\" type=\"xml\" src=\"f.pas\"/></filters></module>");
    lTree.write(QStringLiteral("bin/modules/f.pas"),
                "function fOnConvert(lFile, lText: string): string; begin Result := lText; end;");
}

// Runs lWork as the program runs its channels' and pools' work: from its event loop, whose
// turn ends with one write of the lines logged meanwhile.
void inEventLoop(const std::function<void()> &lWork)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        lWork();
        loop.quit();
    });
    loop.exec();
}

void BM_JobQueueOneLineReceipts(benchmark::State &state)
{
    double intakeMs = 0;
    double splitMs = 0;
    double printMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ZulBenchServiceTree tree;
        TZulApp app(ZulAppClassOf<TQamFiscalPrinter>(), tree.program(), {});
        auto &service = *dynamic_cast<TQamFiscalPrinter *>(app.MainApp());
        service.InitPrinters();
        std::vector<TZulJobFile> jobs;
        for (int i = 0; i < kJobs; ++i) {
            const QString file = tree.path(QStringLiteral("jobs/j%1.xml").arg(i));
            jobs.push_back({file, file, QString(), ZulJobSource::Folder});
            ZulBenchWrite(file, QStringLiteral("<root><receipts><receipt id=\"B%1\"><item name=\"Towar %1\" "
                                               "price=\"1.99\" vat=\"A\"/></receipt></receipts></root>")
                                    .arg(i)
                                    .toUtf8());
        }
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        inEventLoop([&] {
            // The folder channel hands a poll's jobs on together and puts them on the disk
            // before it lets their files go.
            for (const TZulJobTaken &taken : service.JobIntake().TakeJobs(jobs))
                if (taken.Raised || taken.Answer <= 0)
                    state.SkipWithError("a job was not stored");
            service.JobIntake().SyncToDisk();
        });
        intakeMs += clock.restart();
        inEventLoop([&] { service.RunFiscalPool(0); });
        splitMs += clock.restart();
        inEventLoop([&] { service.RunPool(0, false); });
        printMs += clock.elapsed();

        state.PauseTiming();
        const int printed = service.Database()->CountSQL(QStringLiteral("SELECT count(*) FROM zul_receipts WHERE pstatus=2"));
        if (printed != kJobs)
            state.SkipWithError("not every job printed");
        state.ResumeTiming();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["jobs/s"] = benchmark::Counter(kJobs * rounds, benchmark::Counter::kIsRate);
    state.counters["intake_ms"] = intakeMs / rounds;
    state.counters["store_split_ms"] = splitMs / rounds;
    state.counters["print_ms"] = printMs / rounds;
}
BENCHMARK(BM_JobQueueOneLineReceipts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BareSqliteCommits(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QTemporaryDir dir;
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("bare.db"))).constData(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                     "CREATE TABLE t (id INTEGER PRIMARY KEY, pstatus INT, pdata TEXT)",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t (pstatus, pdata) VALUES (1, ?)", -1, &insert, nullptr);
        const QByteArray text = "<root><receipts><receipt id=\"B1\"><item name=\"Towar 1\" price=\"1.99\" "
                                "vat=\"A\"/></receipt></receipts></root>";
        state.ResumeTiming();

        for (int i = 0; i < kJobs; ++i) {
            sqlite3_bind_text(insert, 1, text.constData(), int(text.size()), SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }

        state.PauseTiming();
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["commits/s"] = benchmark::Counter(double(kJobs) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareSqliteCommits)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ParseFile of kIntakeJobs jobs; state.range(0) 1 with the trivial filter, 0 without.
void BM_JobIntakeFilter(benchmark::State &state)
{
    constexpr int kIntakeJobs = 200;
    double intakeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ZulBenchServiceTree tree;
        if (state.range(0) != 0)
            addXmlFilter(tree);
        TZulApp app(ZulAppClassOf<TQamFiscalPrinter>(), tree.program(), {});
        auto &service = *dynamic_cast<TQamFiscalPrinter *>(app.MainApp());
        QStringList files;
        for (int i = 0; i <= kIntakeJobs; ++i) {
            files.append(tree.path(QStringLiteral("jobs/j%1.xml").arg(i)));
            ZulBenchWrite(files.last(), QStringLiteral("<root><receipts><receipt id=\"B%1\"><item name=\"Towar %1\" "
                                               "price=\"1.99\" vat=\"A\"/></receipt></receipts></root>")
                                    .arg(i)
                                    .toUtf8());
        }
        QString error;
        // The first job makes the filter's compiled-code file.
        if (service.ParseFile(files.takeFirst(), QStringLiteral("j.xml"), false, ZulJobSource::Folder, error, 0, {}) <= 0)
            state.SkipWithError(qPrintable(error));
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        for (const QString &file : files) {
            if (service.ParseFile(file, file, false, ZulJobSource::Folder, error, 0, QString()) <= 0)
                state.SkipWithError(qPrintable(error));
        }
        intakeMs += clock.elapsed();
    }
    state.counters["ms_per_job"] = intakeMs / static_cast<double>(state.iterations()) / kIntakeJobs;
}
BENCHMARK(BM_JobIntakeFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// kHistoryJobs one-line receipts through the whole queue (intake, split, print) beside a
// history of state.range(0) printed receipts and their jobs, stored before the round: a
// receipt must cost the same beside years of receipts as on the first day. Reports the
// process's CPU milliseconds per job; compare the rounds with 0 and with 60 000 rows.
void BM_ReceiptsBesideHistory(benchmark::State &state)
{
    constexpr int kHistoryJobs = 300;
    const int64_t stored = state.range(0);
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ZulBenchServiceTree tree;
        TZulApp app(ZulAppClassOf<TQamFiscalPrinter>(), tree.program(), {});
        auto &service = *dynamic_cast<TQamFiscalPrinter *>(app.MainApp());
        service.InitPrinters();
        TQamDatabase &db = *service.Database();
        const QString rows = QStringLiteral(" WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1)")
                                 .arg(stored);
        if (stored > 0
            && (db.ExecSQL(QStringLiteral("INSERT INTO zul_data (psource, pdate, pstatus, pdata, pfilename, pkind)")
                           + rows
                           + QStringLiteral(" SELECT 4, '2024-01-02 10:00:00', 2, '<root><receipts><receipt "
                                            "id=\"H'||i||'\"><item name=\"Towar\" price=\"1.99\" vat=\"A\"/>"
                                            "</receipt></receipts></root>', 'h'||i||'.xml', 0 FROM n"))
                    < 0
                || db.ExecSQL(QStringLiteral("INSERT INTO zul_receipts (iddoc, psource, ptype, pdate, pstatus, "
                                             "perrorcode, premoteid, premotestep, pdata, psend, pprinter, pridn)")
                              + rows
                              + QStringLiteral(" SELECT i, 4, 1, '2024-01-02 10:00:00', 2, 0, 'H'||i, '1', '<root>"
                                               "<receipts><receipt id=\"H'||i||'\"><item name=\"Towar\" "
                                               "price=\"1.99\" vat=\"A\"/></receipt></receipts></root>', 1, '', i "
                                               "FROM n"))
                       < 0))
            state.SkipWithError("the history was not stored");
        std::vector<TZulJobFile> jobs;
        for (int i = 0; i < kHistoryJobs; ++i) {
            const QString file = tree.path(QStringLiteral("jobs/j%1.xml").arg(i));
            jobs.push_back({file, file, QString(), ZulJobSource::Folder});
            ZulBenchWrite(file, QStringLiteral("<root><receipts><receipt id=\"B%1\"><item name=\"Towar %1\" "
                                               "price=\"1.99\" vat=\"A\"/></receipt></receipts></root>")
                                    .arg(i)
                                    .toUtf8());
        }
        state.ResumeTiming();

        const std::clock_t start = std::clock();
        // One job at a time, as a shop sends its receipts.
        for (const TZulJobFile &job : jobs) {
            inEventLoop([&] {
                for (const TZulJobTaken &taken : service.JobIntake().TakeJobs({job}))
                    if (taken.Raised || taken.Answer <= 0)
                        state.SkipWithError("a job was not stored");
                service.JobIntake().SyncToDisk();
                service.RunFiscalPool(0);
                service.RunPool(0, false);
            });
        }
        cpuMs += 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC;

        state.PauseTiming();
        if (db.CountSQL(QStringLiteral("SELECT count(*) FROM zul_receipts WHERE pstatus=2")) != stored + kHistoryJobs)
            state.SkipWithError("not every job printed");
        state.ResumeTiming();
    }
    state.counters["cpu_ms_per_job"] = cpuMs / static_cast<double>(state.iterations()) / kHistoryJobs;
}
BENCHMARK(BM_ReceiptsBesideHistory)->Arg(0)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ZulUsePlainEventLoop();
    QApplication qtApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
