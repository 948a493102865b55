// The shop channel's road for one large poll: an orders answer of 1 000 orders of 10 products
// each turned into the receipt document and taken in by the job sink of the service on its
// SQLite database (stored, on the disk, split into its documents), beside a job of the same
// size taken in through the polled job addresses channel's road (the answer written to a file
// and taken in as it is). Reports the milliseconds of each stage.
#include "bench/ZulBenchServiceTree.h"
#include "platform/ZulEventLoop.h"
#include "framework/ZulApp.h"
#include "database/ZulDatabases.h"
#include "service/channels/uAtomOrders.h"
#include "service/queue/uZulJobIntake.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulPrinter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kOrders = 1000;
constexpr int kProducts = 10;

// The shop's answer: orders with a client, ten products, a payment and a shipping cost.
QString ordersAnswer()
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><orders>");
    for (int order = 1; order <= kOrders; ++order) {
        text += QStringLiteral("<order><id>%1</id><externalId>ZAM/%1</externalId><client><email>k%1@sklep.pl</email>"
                               "</client>")
                    .arg(order);
        for (int product = 1; product <= kProducts; ++product)
            text += QStringLiteral("<products><productName>Towar &amp; usługa %1</productName><quantity>2</quantity>"
                                   "<priceBrutto>%2.99</priceBrutto><tax>23</tax></products>")
                        .arg(product)
                        .arg(product);
        text += QStringLiteral("<paymentPrice>1.50</paymentPrice><paymentTaxValue>23</paymentTaxValue>"
                               "<shippingPrice>12.99</shippingPrice><shippingTaxValue>0</shippingTaxValue>"
                               "<shippingQuantity>1</shippingQuantity></order>");
    }
    return text + QStringLiteral("</orders>");
}

// Runs lRoad on a fresh service per round; lRoad answers the stages' milliseconds.
template <class Road>
void run(benchmark::State &state, Road lRoad)
{
    double convertMs = 0;
    double intakeMs = 0;
    double splitMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ZulBenchServiceTree tree;
        TZulApp app(ZulAppClassOf<TQamFiscalPrinter>(), tree.program(), {});
        auto &service = *dynamic_cast<TQamFiscalPrinter *>(app.MainApp());
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        const QString file = tree.path(QStringLiteral("work/atom%1.xml").arg(kOrders));
        convertMs += lRoad(file);
        QString error;
        TZulJobFile job{file, file, QString(), ZulJobSource::AtomStore};
        clock.restart();
        if (service.JobIntake().TakeJob(job, error) <= 0)
            state.SkipWithError(qPrintable(QStringLiteral("refused: ") + error));
        service.Database()->SyncToDisk();
        intakeMs += clock.restart();
        service.RunFiscalPool(0);
        splitMs += clock.elapsed();

        state.PauseTiming();
        if (service.Database()->CountSQL(QStringLiteral("SELECT count(*) FROM zul_receipts")) != kOrders)
            state.SkipWithError("not every order stored");
        state.ResumeTiming();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["convert_ms"] = convertMs / rounds;
    state.counters["intake_ms"] = intakeMs / rounds;
    state.counters["split_ms"] = splitMs / rounds;
}

// The shop channel: the answer read, converted and written as the receipt document.
void BM_ShopOrdersToStoredJob(benchmark::State &state)
{
    const QString answer = ordersAnswer();
    run(state, [&answer](const QString &lFile) {
        QElapsedTimer clock;
        clock.start();
        ZulBenchWrite(lFile, TAtomOrders::Document(TAtomOrders::Read(answer)));
        return double(clock.elapsed());
    });
}
BENCHMARK(BM_ShopOrdersToStoredJob)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The conversion alone: the answer read and the receipt document written.
void BM_ShopOrdersConversion(benchmark::State &state)
{
    const QString answer = ordersAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize(TAtomOrders::Document(TAtomOrders::Read(answer)));
}
BENCHMARK(BM_ShopOrdersConversion)->Unit(benchmark::kMillisecond)->UseRealTime();

// The polled job addresses channel: the same document, as an address answers it, written as
// it came.
void BM_UrlAnswerToStoredJob(benchmark::State &state)
{
    const QString document = QString::fromUtf8(TAtomOrders::Document(TAtomOrders::Read(ordersAnswer())));
    run(state, [&document](const QString &lFile) {
        QElapsedTimer clock;
        clock.start();
        ZulBenchWrite(lFile, document.toUtf8());
        return double(clock.elapsed());
    });
}
BENCHMARK(BM_UrlAnswerToStoredJob)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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
