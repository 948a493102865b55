// The HTML engine's hot paths, offscreen: a three-page invoice of 200 table rows laid out
// into its PDF file (goal: under 300 ms), and by the page program as the page printer does it;
// an HTML panel of 500 elements laid out again after a script changed one of them (goal:
// under 20 ms); the worst panels a panel's bounds let through, read and laid out (goal: under
// 100 ms each).
#include "bench/ZulBenchWidgets.h"
#include "framework/html/ZulHtmlPages.h"
#include "framework/html/ZulHtmlPagesApart.h"
#include "framework/html/ZulHtmlPanel.h"

#include <QBuffer>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

namespace {

QString invoice()
{
    QString rows;
    for (int i = 1; i <= 200; ++i)
        rows += QStringLiteral("<tr><td>%1</td><td>Towar numer %1, zażółć gęślą jaźń</td><td class=\"n\">%2 szt.</td>"
                               "<td class=\"n\">%3 zł</td><td class=\"n\">23%</td><td class=\"n\">%4 zł</td></tr>")
                    .arg(i)
                    .arg(i % 7 + 1)
                    .arg(i * 1.25, 0, 'f', 2)
                    .arg((i % 7 + 1) * i * 1.25, 0, 'f', 2);
    return QStringLiteral(
               "<html><head><title>Faktura VAT 1/2024</title><style>"
               "body { font-family: sans-serif; font-size: 9px }"
               ".seller { float: left; width: 48% } .buyer { float: right; width: 48%; text-align: right }"
               "table { clear: both; width: 100%; border-collapse: collapse; margin-top: 12px }"
               "th, td { border: 1px solid #888; padding: 0 4px } th { background: #dde }"
               ".n { text-align: right } .total { border: 2px solid #357; border-radius: 6px; padding: 6px;"
               " display: inline-block; margin-top: 10px }"
               "</style></head><body>"
               "<div class=\"seller\"><h2>Sprzedawca</h2>Firma ABC sp. z o.o.<br>ul. Długa 1<br>00-001 Warszawa</div>"
               "<div class=\"buyer\"><h2>Nabywca</h2>Jan Kowalski<br>ul. Krótka 2<br>30-001 Kraków</div>"
               "<table><tr><th>Lp.</th><th>Nazwa</th><th>Ilość</th><th>Cena</th><th>VAT</th><th>Wartość</th></tr>") +
           rows + QStringLiteral("</table><div class=\"total\">Razem do zapłaty: 123 456,78 zł</div></body></html>");
}

void BM_InvoiceOf200RowsToPdf(benchmark::State &state)
{
    const QString html = invoice();
    int pages = 0;
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        ZulHtmlToPdf(html, TZulHtmlPageSetup(), pdf);
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
        pages = int(QString::fromLatin1(pdf.data()).count(page));
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_InvoiceOf200RowsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// 125 blocks of a text, a bold word and a field: 500 elements below the body.
QString panelOf500Elements()
{
    QString html;
    for (int i = 0; i < 125; ++i)
        html += QStringLiteral("<div id=\"d%1\" class=\"row\"><span>Pozycja %1</span> <b>%2 zł</b><input value=\"%1\"></div>")
                    .arg(i)
                    .arg(i * 3);
    return html;
}

void BM_PanelOf500ElementsRelaidAfterAChange(benchmark::State &state)
{
    TZulHtmlPanel panel;
    panel.resize(600, 400);
    panel.setStyles(QStringLiteral("body { margin: 0px; font-family: arial; font-size:12px; } .row { padding: 2px }"));
    panel.setHtml(panelOf500Elements());
    panel.show();
    panel.Relayout();
    TZulHtmlElement *changed = panel.Document()->getElementById(QStringLiteral("d60"));
    int width = 100;
    for (auto _ : state) {
        width = width == 100 ? 200 : 100;
        changed->setAttribute(QStringLiteral("style"), QStringLiteral("width: %1px").arg(width));
        panel.Relayout();
    }
    state.counters["nodes"] = panel.Document()->NodeCount();  // the 500 elements, their texts, html, head and body
}
BENCHMARK(BM_PanelOf500ElementsRelaidAfterAChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worst panels the panel's bounds let through (TZulHtmlPanel::Limits, kMaxLayoutWork),
// read and laid out from the start as a window's panel is: each under 0.1 s is the goal.
QString nestedOf(const QString &lOpen, int lCount)
{
    return lOpen.repeated(lCount);
}

const struct
{
    const char *name;
    QString html;
} kWorstPanels[] = {
    // 2 000 nodes, the deepest 50 deep, most of them beside each other there.
    {"most elements nested deepest",
     nestedOf(QStringLiteral("<div>x"), 47) + QStringLiteral("<div>x</div>").repeated(951)},
    // 8 192 characters as one-letter words, each word and space an element of the engine.
    {"most words", QStringLiteral("<p>") + QStringLiteral("x ").repeated(4096) + QStringLiteral("<br>").repeated(1990)},
    // 124 KB: 400 elements, each with a word and a style of its own (290 bytes of declarations).
    {"most styles",
     QStringLiteral("<div style=\"%1\">x</div>")
         .arg(QStringLiteral("border:1px solid #123456;padding:1px 2px 3px 4px;margin:1px;color:#654321;").repeated(3) +
              QStringLiteral("font-weight:bold;text-align:right;background-color:#abcdef;width:50%"))
         .repeated(400)},
    // Floats holding a word and the next float, thirteen deep: the work bound's exponential case.
    {"floats nested to the work bound", nestedOf(QStringLiteral("<div style=\"float:left\">x"), 13)},
    // Tables four deep around words: the costliest unit of work.
    {"tables nested to the work bound",
     nestedOf(QStringLiteral("<table><tr><td>"), 4) + QStringLiteral("x ").repeated(950)},
};

void BM_WorstPanelLaidOut(benchmark::State &state)
{
    const auto &worst = kWorstPanels[state.range(0)];
    state.SetLabel(worst.name);
    TZulHtmlPanel panel;
    panel.resize(600, 400);
    panel.show();
    for (auto _ : state) {
        panel.setHtml(worst.html);
        panel.Relayout();
    }
    if (!panel.Refusal().isEmpty())
        state.SkipWithError(qPrintable(panel.Refusal()));
    state.counters["nodes"] = panel.Document()->NodeCount();
}
BENCHMARK(BM_WorstPanelLaidOut)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The invoice laid out by the page program kept ready between documents: what handing it to a
// process of its own adds.
void BM_InvoiceOf200RowsToPdfApart(benchmark::State &state)
{
    const QString html = invoice();
    for (auto _ : state) {
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        ZulHtmlToPdfApart(html, TZulHtmlPageSetup(), pdf);
    }
}
BENCHMARK(BM_InvoiceOf200RowsToPdfApart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return ZulBenchWidgetsMain(argc, argv, [] { benchmark::RunSpecifiedBenchmarks(); });
}
