// Building Novitus XML sale-line packets with a discount and Polish letters, and parsing the
// printer's answer to the error query that follows them, a million packets a run. A driver
// builds one packet and parses one reply per command; the packet code must stay far below
// the link's time (about ten such packets a second at 9600 baud).
#include "devices/fiscal/novitusxml/ZulNovitusElements.h"
#include "devices/fiscal/novitusxml/ZulNovitusPacket.h"
#include "core/ZulXMLReader.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

namespace {

constexpr int64_t PacketsPerRun = 1'000'000;

const TZulNovitusItem &saleItem()
{
    static const TZulNovitusItem item{QStringLiteral("Chleb żytni z ziarnami – Łódź \"Piekarz\""),
                                      0,
                                      45000,
                                      2,
                                      QStringLiteral("szt."),
                                      1,
                                      QStringLiteral("Promocja świąteczna"),
                                      1250,
                                      0};
    return item;
}

QByteArray saleLine()
{
    return TZulNovitusPacket::Encode(TZulNovitusPacket::Wrap(TZulNovitusElements::itemLine(saleItem(), 40)),
                                     TZulNovitusWire::Windows1250);
}

// The answer to the error query, as the printer sends it.
const QByteArray ErrorAnswer = R"(<pakiet><blad akcja="odczytaj" wartosc="0"></blad></pakiet>)";

int32_t parseErrorAnswer(const QByteArray &lBytes)
{
    TZulNovitusReplyReader reader;
    (void)reader.add(lBytes);
    const TZulNovitusReply reply(TZulNovitusPacket::Decode(reader.packet(), TZulNovitusWire::Windows1250));
    const IXMLNode *answer = reply.answerNamed(u"blad");
    return answer ? answer->getAttr(QStringLiteral("wartosc"), int32_t(-1)) : -1;
}

void BM_BuildSaleLine(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(saleLine());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildSaleLine)->Iterations(PacketsPerRun);

void BM_ParseErrorAnswer(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseErrorAnswer(ErrorAnswer));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseErrorAnswer)->Iterations(PacketsPerRun);

// One command's packet work: the sale line built and the error query's answer parsed.
void BM_BuildAndParse(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(saleLine());
        benchmark::DoNotOptimize(parseErrorAnswer(ErrorAnswer));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildAndParse)->Iterations(PacketsPerRun);

} // namespace
