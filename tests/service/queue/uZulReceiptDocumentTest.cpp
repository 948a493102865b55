#include "service/queue/uZulReceiptDocument.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &lText, std::ostream *lOut)
{
    *lOut << '"' << lText.toStdString() << '"';
}

namespace {

QString Job(const char *lReceipts)
{
    return QStringLiteral("<root><receipts>") + QString::fromUtf8(lReceipts) + QStringLiteral("</receipts></root>");
}

// The one receipt of a job that must read.
TZulReceipt ReadOne(const QString &lCode, const QString &lPrinterName = QString())
{
    TZulReceiptDocument document;
    QString error;
    EXPECT_TRUE(TZulReceiptReader::Read(lCode, lPrinterName, document, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(document.Receipts.size(), 1u);
    return document.Receipts.empty() ? TZulReceipt() : document.Receipts.front();
}

TEST(ZulReceiptDocument, ReadsReceiptWithItemsAndPayments)
{
    const TZulReceipt r = ReadOne(Job(R"(
        <receipt id="A-17" step="3" type="Receipt" printer="  Posnet 1 " barcode="590123" vatid="PL5260001246"
                 cash="10,5" card="20.25" other="4" othername="Bon" discountname="Stały klient"
                 discounttype="2" discountvalue="1.255" symbol="Dziękujemy" terminal="true" printconfirm="2">
          <item name=" Chleb " vatrate="B" price="3.495" quantity="2.123456" total="7.42" unit="szt"
                pkwiu="10.71.11" desc="razowy" discount="1" discountname="Promocja" discountvalue="0.5"/>
          <item name="Mleko" price="2.35" quantity="0.333"/>
        </receipt>)"));
    EXPECT_EQ(r.Id, "A-17");
    EXPECT_EQ(r.Step, "3");
    EXPECT_EQ(r.Type, TZulReceiptType::Receipt);
    EXPECT_EQ(r.Kind(), TZulReceiptKind::Fiscal);
    EXPECT_EQ(r.Printer, "Posnet 1");
    EXPECT_EQ(r.Barcode, "590123");
    EXPECT_EQ(r.VatId, "PL5260001246");
    EXPECT_DOUBLE_EQ(r.Cash, 10.5);
    EXPECT_DOUBLE_EQ(r.Card, 20.25);
    EXPECT_DOUBLE_EQ(r.Other, 4);
    EXPECT_EQ(r.OtherName, "Bon");
    EXPECT_EQ(r.DiscountName, "Stały klient");
    EXPECT_EQ(r.DiscountType, 2);
    EXPECT_DOUBLE_EQ(r.DiscountValue, 1.26);
    EXPECT_FALSE(r.HasTotal);
    EXPECT_EQ(r.Symbol, "Dziękujemy");
    EXPECT_TRUE(r.Terminal);
    EXPECT_EQ(r.PrintConfirm, "2");

    ASSERT_EQ(r.Items.size(), 2u);
    const TZulReceiptItem &bread = r.Items[0];
    EXPECT_EQ(bread.Name, "Chleb");
    EXPECT_EQ(bread.VatRate, "B");
    EXPECT_DOUBLE_EQ(bread.Price, 3.5);
    EXPECT_DOUBLE_EQ(bread.Quantity, 2.12346);
    EXPECT_DOUBLE_EQ(bread.Total, 7.42);
    EXPECT_EQ(bread.Unit, "szt");
    EXPECT_EQ(bread.Pkwiu, "10.71.11");
    EXPECT_EQ(bread.Desc, "razowy");
    EXPECT_EQ(bread.Discount, 1);
    EXPECT_EQ(bread.DiscountName, "Promocja");
    EXPECT_DOUBLE_EQ(bread.DiscountValue, 0.5);

    // Defaults: rate "23", and the total is price times quantity rounded half up (0.78255).
    const TZulReceiptItem &milk = r.Items[1];
    EXPECT_EQ(milk.VatRate, "23");
    EXPECT_DOUBLE_EQ(milk.Quantity, 0.333);
    EXPECT_DOUBLE_EQ(milk.Total, 0.78);
    EXPECT_EQ(milk.Discount, 0);
    EXPECT_DOUBLE_EQ(r.ItemsSum(), 7.70);
}

TEST(ZulReceiptDocument, AppliesDefaultsToABareReceipt)
{
    const TZulReceipt r = ReadOne(Job(R"(<receipt><command name="x"/></receipt>)"), QStringLiteral(" Elzab "));
    EXPECT_EQ(r.Id, "");
    EXPECT_EQ(r.Step, "1");
    EXPECT_EQ(r.Type, TZulReceiptType::Receipt);
    EXPECT_EQ(r.Printer, "Elzab");
    EXPECT_EQ(r.InvoiceType, 0);
    EXPECT_FALSE(r.Terminal);
    EXPECT_DOUBLE_EQ(r.Cash, 0);
    EXPECT_EQ(r.Kind(), TZulReceiptKind::Commands);
}

TEST(ZulReceiptDocument, ReadsFirstNameBeforeItsAlias)
{
    struct Case
    {
        const char *receipt;
        const char *vatId;
        double cash, card, discountValue;
        int32_t discountType;
        const char *discountName;
    };
    const Case cases[] = {
        {R"(<receipt vatid="111" nip="222" cash="1" cach="2" card="3" visa="4"/>)", "111", 1, 3, 0, 0, ""},
        {R"(<receipt nip="222" cach="2" visa="4" rabatprc="5" rabatnarzut="1" rabatname="R"/>)", "222", 2, 4, 5, 1,
         "R"},
        {R"(<receipt discountvalue="6" rabatprc="5" discounttype="2" rabatnarzut="1" discountname="D" rabatname="R"/>)",
         "", 0, 0, 6, 2, "D"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.receipt);
        const TZulReceipt r = ReadOne(Job(c.receipt));
        EXPECT_EQ(r.VatId, c.vatId);
        EXPECT_DOUBLE_EQ(r.Cash, c.cash);
        EXPECT_DOUBLE_EQ(r.Card, c.card);
        EXPECT_DOUBLE_EQ(r.DiscountValue, c.discountValue);
        EXPECT_EQ(r.DiscountType, c.discountType);
        EXPECT_EQ(r.DiscountName, c.discountName);
    }
}

TEST(ZulReceiptDocument, ReadsItemAliasesAndMakesAnUnsetDiscountKindOne)
{
    struct Case
    {
        const char *item;
        const char *vatRate;
        int32_t discount;
        double value, percent;
        const char *name;
    };
    const Case cases[] = {
        {R"(<item vat="A" price="5" rabatvalue="2" rabatname="R"/>)", "A", 1, 2, 0, "R"},
        {R"(<item vatrate="C" vat="A" rabatproc="10"/>)", "C", 1, 0, 10, ""},
        {R"(<item discount="0" discountvalue="0"/>)", "23", 0, 0, 0, ""},
        {R"(<item discount="2" rabatnarzut="4" discountvalueproc="5" rabatproc="7"/>)", "23", 2, 0, 5, ""},
        {R"(<item rabatnarzut="4"/>)", "23", 4, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const TZulReceipt r = ReadOne(Job((QStringLiteral("<receipt>") + c.item + "</receipt>").toUtf8().constData()));
        ASSERT_EQ(r.Items.size(), 1u);
        EXPECT_EQ(r.Items[0].VatRate, c.vatRate);
        EXPECT_EQ(r.Items[0].Discount, c.discount);
        EXPECT_DOUBLE_EQ(r.Items[0].DiscountValue, c.value);
        EXPECT_DOUBLE_EQ(r.Items[0].DiscountValueProc, c.percent);
        EXPECT_EQ(r.Items[0].DiscountName, c.name);
    }
}

TEST(ZulReceiptDocument, ResolvesWholeTotalPaymentsAgainstTheDocumentTotal)
{
    // Items: 10.00, 3 x 1.11 = 3.33 less 10 % (0.333) = 3.00 (running sum rounded), 5.00 less 0.50.
    const char *items = R"(<item price="10"/><item price="1.11" quantity="3" discountvalueproc="10"/>
                           <item price="5" discountvalue="0.5"/>)";
    struct Case
    {
        const char *attributes;
        double total, cash, card, other;
    };
    const Case cases[] = {
        {R"(cash="-1")", 17.50, 17.50, 0, 0},
        {R"(cash="-1" card="-1")", 17.50, 0, 17.50, 0},
        {R"(cash="-1" card="-1" other="-1")", 17.50, 0, 0, 17.50},
        {R"(card="-1" cash="5")", 17.50, 0, 17.50, 0},
        {R"(cash="-1" total="20")", 20, 20, 0, 0},
        {R"(cash="12" card="5.5")", 17.50, 12, 5.5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attributes);
        const QString code = QStringLiteral("<root><receipts><receipt ") + c.attributes + ">" + items +
                             "</receipt></receipts></root>";
        const TZulReceipt r = ReadOne(code);
        EXPECT_DOUBLE_EQ(r.ItemsSum(), 17.50);
        EXPECT_DOUBLE_EQ(r.DocumentTotal(), c.total);
        const TZulReceiptPayments p = r.Payments();
        EXPECT_DOUBLE_EQ(p.Cash, c.cash);
        EXPECT_DOUBLE_EQ(p.Card, c.card);
        EXPECT_DOUBLE_EQ(p.Other, c.other);
    }
}

// Each line counts with the one adjustment its printer is sent: a discount less, a mark-up
// more, a percentage before an amount and rounded once on its amount.
TEST(ZulReceiptDocument, CountsEachLineWithTheAdjustmentItsPrinterIsSent)
{
    struct Case
    {
        const char *item;
        double sum;
    };
    const Case cases[] = {
        {R"(<item price="10" discount="1" discountvalue="1"/>)", 9.00},
        {R"(<item price="10" discount="2" discountvalue="1"/>)", 11.00},
        {R"(<item price="10" discount="2" discountvalueproc="10"/>)", 11.00},
        {R"(<item price="10" discountvalueproc="10" discountvalue="3"/>)", 9.00},
        {R"(<item price="10" discount="2" discountvalueproc="10" discountvalue="3"/>)", 11.00},
        {R"(<item price="0.15" discountvalueproc="10"/>)", 0.13},
        {R"(<item price="0.15" discount="2" discountvalueproc="10"/>)", 0.17},
        {R"(<item price="10" discount="1" discountvalue="-1"/>)", 10.00},
        {R"(<item price="10" discount="1" discountvalue="10"/>)", 0.00},
        {R"(<item price="10" discount="2" discountvalue="1"/><item price="5" discountvalue="0.5"/>)", 15.50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_DOUBLE_EQ(ReadOne(Job((QStringLiteral("<receipt>") + c.item + "</receipt>").toUtf8().constData()))
                             .ItemsSum(),
                         c.sum);
    }
}

// What no printer could be sent as the document means it is refused with its place named.
TEST(ZulReceiptDocument, RefusesALineOrAPaymentNoPrinterCouldCarry)
{
    struct Case
    {
        const char *receipt;
        const char *error;
    };
    const Case cases[] = {
        {R"(<receipt><item price="10" discountvalue="12"/></receipt>)",
         "Rabat 12.00 przekracza wartość pozycji 10.00 (receipt 1, item 1)"},
        {R"(<receipt><item price="10"/><item price="2" quantity="3" discount="1" rabatvalue="6.01"/></receipt>)",
         "Rabat 6.01 przekracza wartość pozycji 6.00 (receipt 1, item 2)"},
        {R"(<receipt><item price="10" discount="3" discountvalue="1"/></receipt>)",
         "Nieznany rodzaj rabatu/narzutu 3 (receipt 1, item 1)"},
        {R"(<receipt cash="2" card="5" other="5.20" othername="@"><item price="12.20"/></receipt>)",
         "Inna płatność 5.20 o nazwie \"@\", która oznacza brak innej płatności (receipt 1)"},
        {R"(<receipt other="-1" othername="@"><item price="12.20"/></receipt>)",
         "Inna płatność -1.00 o nazwie \"@\", która oznacza brak innej płatności (receipt 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.receipt);
        TZulReceiptDocument document;
        QString error;
        EXPECT_FALSE(TZulReceiptReader::Read(Job(c.receipt), QString(), document, error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
    // "@" without an amount is no other payment; a mark-up may exceed its line.
    ReadOne(Job(R"(<receipt cash="20" othername="@"><item price="10" discount="2" discountvalue="12"/></receipt>)"));
}

TEST(ZulReceiptDocument, ReadsInvoiceWithBuyerDataAndPolishLetters)
{
    const TZulReceipt r = ReadOne(Job(R"(
        <Receipt TYPE="INVOICE" NIP="PL 526-000-12-46" nodoc="FV 12/2024" invoicetype="3"
                 buyer="Zakład Usług Łączności &quot;Żuraw&quot;, ul. Świętokrzyska 5" paymentdate="14 dni"
                 paymentform="przelew" person1="Jan Kowalski" person2="Zofia Wąż">
          <ITEM name="Usługa serwisowa &amp; dojazd" price="100" vatrate="A"/>
        </Receipt>)"));
    EXPECT_EQ(r.Type, TZulReceiptType::Invoice);
    EXPECT_EQ(r.Kind(), TZulReceiptKind::Fiscal);
    EXPECT_EQ(r.VatId, "PL 526-000-12-46");
    EXPECT_EQ(r.NoDoc, "FV 12/2024");
    EXPECT_EQ(r.InvoiceType, 3);
    EXPECT_EQ(r.Buyer, "Zakład Usług Łączności \"Żuraw\", ul. Świętokrzyska 5");
    EXPECT_EQ(r.PaymentDate, "14 dni");
    EXPECT_EQ(r.PaymentForm, "przelew");
    EXPECT_EQ(r.Person1, "Jan Kowalski");
    EXPECT_EQ(r.Person2, "Zofia Wąż");
    ASSERT_EQ(r.Items.size(), 1u);
    EXPECT_EQ(r.Items[0].Name, "Usługa serwisowa & dojazd");
    EXPECT_DOUBLE_EQ(r.Items[0].Total, 100);
}

TEST(ZulReceiptDocument, ReadsLinesCommandsAndFilesInDocumentOrder)
{
    const TZulReceipt r = ReadOne(Job(R"(
        <receipt type="receipt">
          <line caption="Zapraszamy ponownie" sh="T"/>
          <command name=" clearresults "/>
          <line caption="Mała wysokość" sh="t" id="7"/>
          <command/>
          <line caption="" code="3"/>
          <command name="#Execute"/>
          <line caption="Kod" code="12" id="7"/>
          <command name="PRINT#Łódź"/>
          <file type="html" width="800" height="600" rotate="tak"><![CDATA[<p>Zażółć</p>]]></file>
          <file type="pdf">JVBERi0=</file>
        </receipt>)"));
    ASSERT_EQ(r.Lines.size(), 4u);
    EXPECT_EQ(r.Lines[0].PrintedText(), "[DBLHEIGHT]Zapraszamy ponownie");
    EXPECT_EQ(r.Lines[0].Code, 25);
    EXPECT_EQ(r.Lines[1].PrintedText(), "Mała wysokość");
    EXPECT_EQ(r.Lines[1].Code, 7);
    EXPECT_EQ(r.Lines[2].PrintedText(), "");
    EXPECT_EQ(r.Lines[3].Code, 12);

    ASSERT_EQ(r.Commands.size(), 3u);
    EXPECT_EQ(r.Commands[0].Action, TZulReceiptCommandAction::ClearResults);
    EXPECT_EQ(r.Commands[1].Action, TZulReceiptCommandAction::Ignore);
    EXPECT_EQ(r.Commands[2].Name, "PRINT#Łódź");
    EXPECT_EQ(r.Commands[2].Action, TZulReceiptCommandAction::Run);

    ASSERT_EQ(r.Files.size(), 2u);
    EXPECT_EQ(r.Files[0].Type, "html");
    EXPECT_EQ(r.Files[0].Width, 800);
    EXPECT_EQ(r.Files[0].Height, 600);
    EXPECT_TRUE(r.Files[0].Rotate);
    EXPECT_EQ(r.Files[0].Data, "<p>Zażółć</p>");
    EXPECT_EQ(r.Files[1].Type, "pdf");
    EXPECT_EQ(r.Files[1].Width, 0);
    EXPECT_FALSE(r.Files[1].Rotate);
    EXPECT_EQ(r.Files[1].Data, "JVBERi0=");
    // A file makes a page document whatever the type says.
    EXPECT_EQ(r.Kind(), TZulReceiptKind::Page);
}

TEST(ZulReceiptDocument, SortsDocumentsIntoTheirKinds)
{
    struct Case
    {
        const char *receipt;
        TZulReceiptType type;
        TZulReceiptKind kind;
    };
    const Case cases[] = {
        {R"(<receipt><item price="1"/></receipt>)", TZulReceiptType::Receipt, TZulReceiptKind::Fiscal},
        {R"(<receipt type="document"/>)", TZulReceiptType::Document, TZulReceiptKind::Page},
        {R"(<receipt type="Document"><item price="1"/></receipt>)", TZulReceiptType::Document,
         TZulReceiptKind::Page},
        {R"(<receipt type="invoice"><file type="pdf">x</file></receipt>)", TZulReceiptType::Invoice,
         TZulReceiptKind::Page},
        {R"(<receipt type="paragon"><item price="1"/></receipt>)", TZulReceiptType::Unknown,
         TZulReceiptKind::Fiscal},
        {R"(<receipt type="invoice"><command name="X"/></receipt>)", TZulReceiptType::Invoice,
         TZulReceiptKind::Commands},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.receipt);
        const TZulReceipt r = ReadOne(Job(c.receipt));
        EXPECT_EQ(r.Type, c.type);
        EXPECT_EQ(r.Kind(), c.kind);
    }
}

TEST(ZulReceiptDocument, TakesOnlyTheExactSmallTrueAsTerminal)
{
    const struct
    {
        const char *receipt;
        bool terminal;
    } cases[] = {
        {R"(<receipt terminal="true"/>)", true},
        {R"(<receipt terminal="True"/>)", false},
        {R"(<receipt terminal="1"/>)", false},
        {R"(<receipt terminal="tak"/>)", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.receipt);
        EXPECT_EQ(ReadOne(Job(c.receipt)).Terminal, c.terminal);
    }
}

TEST(ZulReceiptDocument, ReadsEveryReceiptOfEveryReceiptsInOrder)
{
    TZulReceiptDocument document;
    QString error;
    ASSERT_TRUE(TZulReceiptReader::Read(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT><Receipts><receipt id=\"1\"/>"
                       "<receipt id=\"2\" printer=\"@Kasa\"/></Receipts><receipts/>"
                       "<receipts><receipt id=\"3\"/></receipts></ROOT>"),
        QStringLiteral("Drukarka"), document, error))
        << error.toStdString();
    ASSERT_EQ(document.Receipts.size(), 3u);
    EXPECT_EQ(document.Receipts[0].Id, "1");
    EXPECT_EQ(document.Receipts[0].Printer, "Drukarka");
    EXPECT_EQ(document.Receipts[1].Id, "2");
    EXPECT_EQ(document.Receipts[1].Printer, "@Kasa");
    EXPECT_EQ(document.Receipts[2].Id, "3");
}

TEST(ZulReceiptDocument, RefusesMalformedDocumentsWithAClearError)
{
    struct Case
    {
        const char *code;
        const char *error;
    };
    const Case cases[] = {
        {"", "Nieprawidłowa struktura pliku!"},
        {"tylko tekst", "Nieprawidłowa struktura pliku!"},
        {"<paragony><receipts><receipt/></receipts></paragony>", "Nierozpoznany format pliku XML!"},
        {"<root/>", "Brak elementu receipts!"},
        {"<root><receipt/></root>", "Brak elementu receipts!"},
        {"<root><receipts/><receipts></receipts></root>", "Brak elementu receipt!"},
        {"<root><receipts><item/></receipts></root>", "Brak elementu receipt!"},
        {R"(<root><receipts><receipt cash="abc"/></receipts></root>)",
         "Nieprawidłowa kwota \"abc\" w atrybucie cash (receipt 1)"},
        {R"(<root><receipts><receipt/><receipt visa="1x2"/></receipts></root>)",
         "Nieprawidłowa kwota \"1x2\" w atrybucie visa (receipt 2)"},
        {R"(<root><receipts><receipt><item price="1"/><item price="dziesięć"/></receipt></receipts></root>)",
         "Nieprawidłowa kwota \"dziesięć\" w atrybucie price (receipt 1, item 2)"},
        {R"(<root><receipts><receipt total="--5"/></receipts></root>)",
         "Nieprawidłowa kwota \"--5\" w atrybucie total (receipt 1)"},
        {R"(<root><receipts><receipt><item quantity="0x10"/></receipt></receipts></root>)",
         "Nieprawidłowa kwota \"0x10\" w atrybucie quantity (receipt 1, item 1)"},
        {R"(<root><receipts><receipt><item price="4.5x"/></receipt></receipts></root>)",
         "Nieprawidłowa kwota \"4.5x\" w atrybucie price (receipt 1, item 1)"},
        {R"(<root><receipts><receipt><item price="1e3"/></receipt></receipts></root>)",
         "Nieprawidłowa kwota \"1e3\" w atrybucie price (receipt 1, item 1)"},
        {R"(<root><receipts><receipt><item quantity="2x"/></receipt></receipts></root>)",
         "Nieprawidłowa kwota \"2x\" w atrybucie quantity (receipt 1, item 1)"},
        {R"(<root><receipts><receipt cash="5 EUR"/></receipts></root>)",
         "Nieprawidłowa kwota \"5 EUR\" w atrybucie cash (receipt 1)"},
        {R"(<root><receipts><receipt card="1.234,56"/></receipts></root>)",
         "Nieprawidłowa kwota \"1.234,56\" w atrybucie card (receipt 1)"},
        {R"(<root><receipts><receipt card="12 34,50 zł"/></receipts></root>)",
         "Nieprawidłowa kwota \"12 34,50 zł\" w atrybucie card (receipt 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        TZulReceiptDocument document;
        document.Receipts.resize(2);
        QString error;
        EXPECT_FALSE(TZulReceiptReader::Read(QString::fromUtf8(c.code), QString(), document, error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_TRUE(document.Receipts.empty());
    }
}

// The bounds of what a fiscal printer's conversion holds: the edges are taken, one step past
// them is refused.
TEST(ZulReceiptDocument, TakesAmountsAndPercentagesOnlyWithinTheirRange)
{
    struct Case
    {
        const char *receipt;
        const char *error;  // empty: read
    };
    const Case cases[] = {
        {R"(<receipt cash="99999999.99" other="-99999999.99"><item quantity="99999999.99" price="0.01" rabatproc="100"/></receipt>)",
         ""},
        {R"(<receipt><item price="-99999999.99" discountvalueproc="0"/></receipt>)", ""},
        {R"(<receipt card="100000000"/>)",
         "Kwota \"100000000\" w atrybucie card (receipt 1) jest poza zakresem od -99999999.99 do 99999999.99"},
        {R"(<receipt><item quantity="-100000000"/></receipt>)",
         "Kwota \"-100000000\" w atrybucie quantity (receipt 1, item 1) jest poza zakresem od -99999999.99 do "
         "99999999.99"},
        {R"(<receipt><item price="1" rabatproc="100.01"/></receipt>)",
         "Procent \"100.01\" w atrybucie rabatproc (receipt 1, item 1) jest poza zakresem od 0 do 100"},
        {R"(<receipt><item price="1" discountvalueproc="-1"/></receipt>)",
         "Procent \"-1\" w atrybucie discountvalueproc (receipt 1, item 1) jest poza zakresem od 0 do 100"},
        {R"(<receipt><item price="60000000"/><item price="60000000"/></receipt>)",
         "Suma pozycji 120000000.00 (receipt 1) jest poza zakresem od -99999999.99 do 99999999.99"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.receipt);
        TZulReceiptDocument document;
        QString error;
        const QString code = QStringLiteral("<root><receipts>%1</receipts></root>").arg(QString::fromUtf8(c.receipt));
        EXPECT_EQ(TZulReceiptReader::Read(code, QString(), document, error), *c.error == 0);
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

TEST(ZulReceiptDocument, RefusesTextTheXmlReaderCannotRead)
{
    TZulReceiptDocument document;
    QString error;
    EXPECT_FALSE(TZulReceiptReader::Read(QStringLiteral("<root><receipts><receipt>"), QString(), document, error));
    EXPECT_TRUE(error.startsWith("Błąd przy przetwarzaniu pliku XML (Msg:")) << error.toStdString();
}

TEST(ZulReceiptDocument, ReadsZeroAndEmptyAmountsAsZeroOrDefault)
{
    const TZulReceipt r = ReadOne(Job(R"(<receipt cash="0" card="0,00" other="-0.00" total="0.001">
                                           <item price="" quantity="" total="0.004"/></receipt>)"));
    EXPECT_DOUBLE_EQ(r.Cash, 0);
    EXPECT_DOUBLE_EQ(r.Card, 0);
    EXPECT_DOUBLE_EQ(r.Other, 0);
    EXPECT_TRUE(r.HasTotal);
    EXPECT_DOUBLE_EQ(r.Total, 0);
    ASSERT_EQ(r.Items.size(), 1u);
    EXPECT_DOUBLE_EQ(r.Items[0].Price, 0);
    EXPECT_DOUBLE_EQ(r.Items[0].Quantity, 1);
    EXPECT_DOUBLE_EQ(r.Items[0].Total, 0);
}

TEST(ZulReceiptDocument, KeepsIncludeDirectivesOfAJobAsText)
{
    const TZulReceipt r = ReadOne(Job(R"(<receipt><line caption="{$include /etc/passwd}"/></receipt>)"));
    ASSERT_EQ(r.Lines.size(), 1u);
    EXPECT_EQ(r.Lines[0].Caption, "{$include /etc/passwd}");
}

} // namespace
