// Parsing a 1 MB receipt document and a 100 KB form definition with the system's
// XML reader, beside QXmlStreamReader reading every token of the same UTF-8 bytes.
// Both start from the bytes, as a job body or a definition file arrives.
#include "core/ZulXMLReader.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

namespace {

// Receipts with sale items, extra lines and commands, up to about 1 MB.
const QByteArray &receiptDocument()
{
    static const QByteArray bytes = [] {
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n <receipts>\r\n");
        for (int r = 0; text.size() < 1024 * 1024; ++r) {
            text += QStringLiteral("  <receipt id=\"R%1\" step=\"1\" type=\"receipt\" printer=\"@POSNET\" "
                                   "cash=\"-1\" barcode=\"590%1\" vatid=\"\">\r\n")
                        .arg(r);
            for (int i = 0; i < 12; ++i)
                text += QStringLiteral("   <item name=\"Chleb żytni &amp; ziarna %1\" quantity=\"1.000\" "
                                       "price=\"%2.99\" vat=\"A\" discount=\"0\" unit=\"szt.\" plu=\"%3\"/>\r\n")
                            .arg(i)
                            .arg(i + 3)
                            .arg(r * 12 + i);
            text += QStringLiteral("   <line>Dziękujemy za zakupy &#8211; zapraszamy ponownie</line>\r\n"
                                   "   <command><![CDATA[OPENDRAWER#1]]></command>\r\n  </receipt>\r\n");
        }
        text += QStringLiteral(" </receipts>\r\n</root>\r\n");
        return text.toUtf8();
    }();
    return bytes;
}

// A window definition of pages with edits, labels, grids and a script, about 100 KB.
const QByteArray &formDefinition()
{
    static const QByteArray bytes = [] {
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                      "<form name=\"fMain\" caption=\"Okno główne\" width=\"800\" height=\"600\">\r\n");
        for (int p = 0; text.size() < 100 * 1024; ++p) {
            text += QStringLiteral(" <page name=\"p%1\" caption=\"Strona %1\">\r\n").arg(p);
            for (int e = 0; e < 8; ++e)
                text += QStringLiteral("  <edit name=\"e%1_%2\" caption=\"Pole %2\" left=\"10\" top=\"%3\" "
                                       "width=\"200\" field=\"pfield%2\" hint=\"Wartość &quot;%2&quot;\"/>\r\n"
                                       "  <label name=\"l%1_%2\" caption=\"[[b]]Opis[[/b]] pola\" top=\"%3\"/>\r\n")
                            .arg(p)
                            .arg(e)
                            .arg(e * 24);
            text += QStringLiteral("  <grid name=\"g%1\" sql=\"SELECT * FROM zul_receipts WHERE pstatus&lt;3\">\r\n")
                        .arg(p);
            for (int c = 0; c < 6; ++c)
                text += QStringLiteral("   <column field=\"c%1\" caption=\"Kolumna %1\" width=\"80\"/>\r\n").arg(c);
            text += QStringLiteral("  </grid>\r\n  <!-- zdarzenia strony -->\r\n"
                                   "  <script><![CDATA[procedure fOnShow; begin if a < b then x := 1; end;]]>"
                                   "</script>\r\n </page>\r\n");
        }
        text += QStringLiteral("</form>\r\n");
        return text.toUtf8();
    }();
    return bytes;
}

void parseWithReader(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        TXMLDocument document;
        document.LoadFromCode(QString::fromUtf8(bytes));
        document.setActive(true);
        benchmark::DoNotOptimize(document.DocumentElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

void parseWithStreamReader(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        QXmlStreamReader reader(bytes);
        int64_t tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        if (reader.hasError())
            state.SkipWithError(reader.errorString().toStdString().c_str());
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

void BM_ReceiptZulReader(benchmark::State &state) { parseWithReader(state, receiptDocument()); }
void BM_ReceiptQXmlStreamReader(benchmark::State &state) { parseWithStreamReader(state, receiptDocument()); }
void BM_FormZulReader(benchmark::State &state) { parseWithReader(state, formDefinition()); }
void BM_FormQXmlStreamReader(benchmark::State &state) { parseWithStreamReader(state, formDefinition()); }

BENCHMARK(BM_ReceiptZulReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptQXmlStreamReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormZulReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormQXmlStreamReader)->Unit(benchmark::kMicrosecond);

}  // namespace
