// Receipts per second through the Posnet and the Novitus XML emulator: one loopback client
// prints one-line receipts paid in cash, each command waiting for its answer (Posnet: trinit,
// trline, trpayment, trend; Novitus XML: start, item, payment and close, each followed by the
// error query as the driver sends it). Roll off: no log is written; roll on: the paper roll goes
// through the service's logs to its daily file; roll and device log: the device log's lines too
// (the Novitus XML emulator logs each answer), as the service writes both with LowLogFile=1.
#include "emulators/ZulFiscalEmulator.h"
#include "service/uZulPrinterLogs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

struct TProtocol
{
    const char *Name;
    QByteArray End; // what ends an answer
    std::vector<QByteArray> Receipt;
};

const TProtocol kPosnet = {
    "Posnet",
    "\x03",
    {
        "\x02trinit\t#911D\x03",
        "\x02trline\tnaChleb\tvt0\tpr250\til2\t#D27E\x03",
        "\x02trpayment\tty0\twa500\tre0\t#3D81\x03",
        "\x02trend\t#2902\x03",
    },
};

const QByteArray kErrorQuery = "<pakiet><blad akcja=\"odczytaj\"/></pakiet>";

const TProtocol kNovitusXML = {
    "NovitusXML",
    "</pakiet>",
    {
        "<pakiet><paragon akcja=\"poczatek\" tryb=\"online\" apteczny=\"nie\"></paragon></pakiet>" + kErrorQuery,
        "<pakiet><pozycja nazwa=\"Chleb\" ilosc=\"2\" stawka=\"A\" cena=\"2.50\" kwota=\"5.00\" "
        "akcja=\"sprzedaz\"></pozycja></pakiet>" +
            kErrorQuery,
        "<pakiet><platnosc typ=\"gotowka\" akcja=\"dodaj\" wartosc=\"5.00\"></platnosc></pakiet>" + kErrorQuery,
        "<pakiet><paragon akcja=\"zamknij\" kwota=\"5.00\"></paragon></pakiet>" + kErrorQuery,
    },
};

// The emulator host on a port of its own, its lines to the service's logs in a folder of its own.
class Printer
{
public:
    Printer(const TProtocol &lProtocol, bool lRoll, bool lDeviceLog)
        : fLogs(fFolder.path() + QLatin1Char('/'), [](TZulLog) { return true; })
    {
        TZulEmulatorHooks hooks;
        if (lRoll)
            hooks.LogEmulator = [this](const QStringList &lLines) { fLogs.LogEmulatorLines(lLines); };
        if (lDeviceLog)
            hooks.LowLog = [this](const QString &S) { fLogs.LowLogPrinter(nullptr, S); };
        fHost = std::make_unique<TZulFiscalEmulator>(nullptr, std::move(hooks));
        fHost->setProtocol(QString::fromLatin1(lProtocol.Name));
        fHost->setPort(0);
        fHost->setEnabled(true);
        if (fHost->ListeningPort() == 0)
            qFatal("the emulator does not listen");
    }
    uint16_t Port() const { return fHost->ListeningPort(); }

private:
    QTemporaryDir fFolder;
    TZulPrinterLogs fLogs;
    std::unique_ptr<TZulFiscalEmulator> fHost;
};

// Sends each command and waits for its answer.
void printReceipt(QTcpSocket &lSocket, const TProtocol &lProtocol)
{
    for (const QByteArray &command : lProtocol.Receipt) {
        lSocket.write(command);
        lSocket.flush();
        QByteArray answer;
        while (!answer.endsWith(lProtocol.End)) {
            if (lSocket.bytesAvailable() == 0 && !lSocket.waitForReadyRead(10000))
                qFatal("no answer to %s", command.constData());
            answer += lSocket.readAll();
        }
    }
}

void BM_Receipts(benchmark::State &state, const TProtocol &lProtocol)
{
    // 0 nothing logged, 1 the roll, 2 the roll and the device log.
    const int64_t logs = state.range(0);
    Printer printer(lProtocol, logs >= 1, logs >= 2);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, printer.Port());
    if (!socket.waitForConnected(10000))
        qFatal("cannot connect");
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    int64_t receipts = 0;
    for (auto _ : state) {
        printReceipt(socket, lProtocol);
        // The memo lines the logs hand to the main thread, as the service's event loop takes them.
        if (++receipts % 64 == 0)
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(receipts);
    static const char *const labels[] = {"roll off, receipts/s", "roll on, receipts/s",
                                         "roll and device log on, receipts/s"};
    state.SetLabel(labels[logs]);
}

BENCHMARK_CAPTURE(BM_Receipts, Posnet, kPosnet)->DenseRange(0, 2)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_Receipts, NovitusXML, kNovitusXML)->DenseRange(0, 2)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
