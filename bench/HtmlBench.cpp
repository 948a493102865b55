// The HTML engine's hot paths, offscreen: a three-page invoice of 200 table rows laid out
// into its PDF file as the page printer does it (goal: under 300 ms), and an HTML panel of 500
// elements laid out again after a script changed one of them (goal: under 20 ms).
#include "bench/ZulBenchWidgets.h"
#include "framework/html/ZulHtmlPages.h"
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

} // namespace

int main(int argc, char **argv)
{
    return ZulBenchWidgetsMain(argc, argv, [] { benchmark::RunSpecifiedBenchmarks(); });
}
