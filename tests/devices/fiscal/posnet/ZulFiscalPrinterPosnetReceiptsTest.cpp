// The Posnet driver's documents through the front, against the test printer over loopback
// TCP: receipts and invoices frame by frame, payments and change, refusals and the cancel
// that follows them, the document counters, the free-text form and the card printout.
#include "devices/fiscal/posnet/ZulFiscalPrinterPosnet.h"

#include "tests/devices/fiscal/front/CloseReceipts.h"
#include "tests/devices/fiscal/front/OutOfRangeAmounts.h"
#include "tests/devices/fiscal/posnet/PosnetFrontTest.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using A = PosnetPeer::Answer;

class ZulFiscalPrinterPosnetReceipts : public PosnetFront
{
protected:
    ZulFiscalPrinterPosnetReceipts() : PosnetFront("posnet") {}

    bool line(const QString &lName, double lQuantity, double lPrice, const QString &lVAT)
    {
        return fFront.TransactionLine(lName, lQuantity, lPrice, lQuantity * lPrice, lVAT, 1, QString(), QString(), 0,
                                      QString(), 0, 0, QString());
    }
};

// ---- Receipts ------------------------------------------------------------------------------

TEST_F(ZulFiscalPrinterPosnetReceipts, PrintsAOneLineReceiptPaidExactlyInCash)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line("Chleb", 1, 4.5, "A")) << error();
    ASSERT_TRUE(fFront.TransactionEnd(4.5, 4.5, 0, 0, QString(), true, QString(), 0, 0)) << error();

    EXPECT_EQ(sent(), (Frames{
                          TrInit,
                          "\x02trline\tnaChleb\tvt0\tpr450\til1\tjmszt.\top\t#2E0F\x03",
                          "\x02trpayment\tty0\twa450\tre0\t#03F5\x03",
                          "\x02trend\tto450\tfp450\tre0\tfe1\t#0FCA\x03",
                      }));
}

TEST_F(ZulFiscalPrinterPosnetReceipts, GivesChangeAndSendsPolishLettersInWindows1250)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line(QString::fromUtf8("Żurek łódzki"), 2, 12.30, "8")) << error();
    ASSERT_TRUE(fFront.TransactionEnd(24.60, 30, 0, 0, QString(), true, QString(), 0, 0)) << error();

    EXPECT_EQ(sent(), (Frames{
                          TrInit,
                          "\x02trline\tna\xaf" "urek \xb3\xf3" "dzki\tvt1\tpr1230\til2\tjmszt.\top\t#3A47\x03",
                          "\x02trpayment\tty0\twa3000\tre0\t#7BF1\x03",
                          "\x02trpayment\tty0\twa540\tre1\t#CF76\x03",
                          "\x02trend\tto2460\tfp3000\tre540\tfe1\t#7903\x03",
                      }));
}

TEST_F(ZulFiscalPrinterPosnetReceipts, SendsTextInTheCodePageTheConnectNames)
{
    // Mazovia: Ż is A1, ó A2 and ł 92.
    ASSERT_TRUE(fFront.Connect("posnet", QString(), "127.0.0.1", fPeer.port(), "Mazovia", false, false, false))
        << error();
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    fPeer.clearJournal();
    ASSERT_TRUE(fFront.TransactionLine(QString::fromUtf8("Żółw"), 1, 1, 1, "A", 1, "kg", QString(), 0, QString(), 0, 0,
                                       QString()))
        << error();

    EXPECT_EQ(sent(), (Frames{"\x02trline\tna\xa1\xa2\x92w\tvt0\tpr100\til1\tjmkg\top\t#829C\x03"}));
}

TEST_F(ZulFiscalPrinterPosnetReceipts, EndsWithPaymentsAndDiscountsAsGiven)
{
    struct Case
    {
        const char *what;
        double total, cash, card, other;
        const char *otherName;
        int32_t discountType; // 0 a percentage, 1 an amount
        double discount;
        Frames payments; // the frames after "trinit" and the line
    };
    const Case cases[] = {
        {"a card payment without another payment named \"Bon\" is a voucher", 24.60, 0, 24.60, 0, "Bon", 0, 0,
         {"\x02trpayment\tty4\twa2460\tna\tre0\t#D638\x03", "\x02trend\tto2460\tfp2460\tre0\tfe1\t#8B5C\x03"}},
        {"a card payment named \"Czek\" is a cheque", 24.60, 0, 24.60, 0, "Czek", 0, 0,
         {"\x02trpayment\tty3\twa2460\tna\tre0\t#BEA7\x03", "\x02trend\tto2460\tfp2460\tre0\tfe1\t#8B5C\x03"}},
        {"an other payment named \"KREDYT\" is a credit", 24.60, 0, 0, 24.60, "KREDYT", 0, 0,
         {"\x02trpayment\tty5\twa2460\tna\tre0\t#7E1C\x03", "\x02trend\tto2460\tfp2460\tre0\tfe1\t#8B5C\x03"}},
        {"cash short of the total is raised to cover it", 24.60, 20, 0, 0, "", 0, 0,
         {"\x02trpayment\tty0\twa2460\tre0\t#3E9A\x03", "\x02trend\tto2460\tfp2460\tre0\tfe1\t#8B5C\x03"}},
        {"cash beside a card covers what the card leaves", 24.60, 10, 10, 0, "", 0, 0,
         {"\x02trpayment\tty2\twa1000\tnaPlatnicza\tre0\t#31FC\x03", "\x02trpayment\tty0\twa1460\tre0\t#13DE\x03",
          "\x02trend\tto2460\tfp2460\tre0\tfe1\t#8B5C\x03"}},
        {"cash beside a voucher covers what the voucher leaves", 24.60, 10, 0, 4.60, "Voucher", 0, 0,
         {"\x02trpayment\tty0\twa2000\tre0\t#90D2\x03", "\x02trpayment\tty7\twa460\tna\tre0\t#0352\x03",
          "\x02trend\tto2460\tfp2460\tre0\tfe1\t#8B5C\x03"}},
        {"a card short of the total without cash goes as given, for the printer to judge", 24.60, 0, 10, 0, "", 0, 0,
         {"\x02trpayment\tty2\twa1000\tnaPlatnicza\tre0\t#31FC\x03", "\x02trend\tto2460\tfp1000\tfe1\t#98E7\x03"}},
        {"\"@\" sends no change line", 24.60, 30, 0, 0, "@", 0, 0,
         {"\x02trpayment\tty0\twa3000\tre0\t#7BF1\x03", "\x02trend\tto2460\tfp3000\tre540\tfe1\t#7903\x03"}},
        {"no payment given is cash for the whole total", 24.60, 0, 0, 0, "", 0, 0,
         {"\x02trpayment\tty0\twa2460\tre0\t#3E9A\x03", "\x02trend\tto2460\tfp2460\tre0\tfe1\t#8B5C\x03"}},
        {"a 10 % discount on 100.00 closes at 90.00", 100, 0, 0, 0, "", 0, 10,
         {"\x02trdiscntbill\tnaRabat\trd1\trp1000\t#88CF\x03", "\x02trpayment\tty0\twa9000\tre0\t#9469\x03",
          "\x02trend\tto9000\tfp9000\tre0\tfe1\t#1814\x03"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fPeer.clearJournal();
        ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
        ASSERT_TRUE(line("Chleb", 1, c.total, "A")) << error();
        ASSERT_TRUE(fFront.TransactionEnd(c.total, c.cash, c.card, c.other, c.otherName, true, "Rabat",
                                          c.discountType, c.discount))
            << error();
        EXPECT_EQ(sent().mid(2), c.payments);
    }
}

TEST_F(ZulFiscalPrinterPosnetReceipts, CancelsARefusedEndAndReportsTheDeviceText)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line("Chleb", 1, 4.5, "A")) << error();
    fPeer.setRule("trend", refuse(2));

    EXPECT_FALSE(fFront.TransactionEnd(4.5, 4.5, 0, 0, QString(), true, QString(), 0, 0));
    EXPECT_EQ(fFront.LastErrorStr(), QString::fromUtf8("Brak obowiązkowego pola Kod:2"));
    EXPECT_EQ(sent().mid(2), (Frames{
                                 "\x02trpayment\tty0\twa450\tre0\t#03F5\x03",
                                 "\x02trend\tto450\tfp450\tre0\tfe1\t#0FCA\x03",
                                 TrCancel,
                             }));
}

// An amount no receipt can carry stops the operation with the driver's text before the
// printer gets the line or the total: no wrapped-around number reaches it.
TEST_F(ZulFiscalPrinterPosnetReceipts, RefusesAmountsOutOfRangeBeforeSendingTheLineOrTheTotal)
{
    const QStringList lineCommands = {"trline"};
    const QStringList endCommands = {"trdiscntbill", "trpayment", "trend"};
    for (const char *keyword : {"posnet", "posnet online"}) {
        ASSERT_TRUE(connect(keyword)) << error();
        for (const OutOfRangeAmount &c : kOutOfRangeAmounts) {
            SCOPED_TRACE(std::string(keyword) + ": " + c.what);
            ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
            fPeer.clearJournal();
            EXPECT_FALSE(offer(fFront, c));
            EXPECT_EQ(fFront.LastErrorStr(), QString::fromUtf8(c.error));
            for (const QString &frame : fPeer.journal())
                for (const QString &command : c.refusedAtTheEnd() ? endCommands : lineCommands)
                    EXPECT_FALSE(frame.startsWith(command + QLatin1Char('\t'))) << frame.toStdString();
            static_cast<void>(fFront.TransactionCancel());
        }
    }
}

TEST_F(ZulFiscalPrinterPosnetReceipts, RefusesAVATRateThePrinterLacksWithoutSending)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    fPeer.clearJournal();
    EXPECT_FALSE(line("Chleb", 1, 4.5, "x"));
    EXPECT_EQ(fFront.LastErrorStr(), QString::fromUtf8("Drukarka nie obsługuje tej stawki VAT: x"));
    EXPECT_EQ(sent(), Frames{});
}

TEST_F(ZulFiscalPrinterPosnetReceipts, SendsSaleLinesWithSlotsExactAmountsAndLineDiscounts)
{
    struct Case
    {
        const char *what;
        double quantity, price;
        const char *vat, *unit, *pkwiu, *desc;
        int32_t discount;
        const char *discountName;
        double percent, value;
        QByteArray frame;
    };
    const Case cases[] = {
        {"exempt rate, no product code on a receipt", 1, 3.99, "zw", "", "10.51", "", 0, "", 0, 0,
         "\x02trline\tnaMleko\tvt4\tpr399\til1\tjmszt.\top\t#4398\x03"},
        {"slot by name, a half hundredth rounded up", 1.5, 2.345, "ptub", "l", "", "@", 0, "", 0, 0,
         "\x02trline\tnaMleko\tvt1\tpr235\til1.5\tjml\t#7163\x03"},
        {"rate 23 with a percentage discount", 1, 10, "23", "@", "", "Opis", 1, "Promocja", 12.5, 0,
         "\x02trline\tnaMleko\tvt0\tpr1000\til1\topOpis\trd1\trnPromocja\trp1250\t#6011\x03"},
        {"a mark-up by amount", 1, 10, "A", "", "", "", 2, "@", 0, 1.005,
         "\x02trline\tnaMleko\tvt0\tpr1000\til1\tjmszt.\top\trd0\trw101\t#0986\x03"},
    };
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fPeer.clearJournal();
        ASSERT_TRUE(fFront.TransactionLine("Mleko", c.quantity, c.price, 0, c.vat, 1, c.unit, c.pkwiu, c.discount,
                                           c.discountName, c.percent, c.value, c.desc))
            << error();
        EXPECT_EQ(sent(), Frames{c.frame});
    }
}

TEST_F(ZulFiscalPrinterPosnetReceipts, PrintsABarcodeAndLinesAfterTheReceipt)
{
    ASSERT_TRUE(fFront.TransactionStart("1234567890123456789012345678901234", QString())) << error();
    ASSERT_TRUE(fFront.LineAfterTransaction(25, QString::fromUtf8("Dziękujemy"))) << error();
    ASSERT_TRUE(fFront.LineAfterTransaction(1, "12345")) << error();
    ASSERT_TRUE(fFront.LineAfterTransaction(0, QString::fromUtf8("[dblheight]  Numer   zamówienia\r\n77"))) << error();
    ASSERT_TRUE(fFront.EndLinesAfterTransaction()) << error();

    EXPECT_EQ(sent(), (Frames{
                          TrInit,
                          "\x02" "ftrcfg\tbc123456789012345678901234567890\t#6F34\x03",
                          "\x02trftrln\tid33\tnaDzi\xea" "kujemy\t#54BC\x03",
                          "\x02trftrln\tid1\tna12345\t#AD5E\x03",
                          "\x02trftrln\tid33\tnaNumer  zam\xf3wienia 77\tshT\t#CD21\x03",
                          "\x02trftrend\t#33A3\x03",
                      }));
}

TEST_F(ZulFiscalPrinterPosnetReceipts, AsksTheDeviceAboutItemsAndOpenDocuments)
{
    fPeer.setReply("dbchkplu", {"vv0", "bl1"});
    bool locked = false;
    ASSERT_TRUE(fFront.CheckTransactionItem("Cukier", "8", locked)) << error();
    EXPECT_TRUE(locked);
    EXPECT_EQ(sent(), Frames{"\x02" "dbchkplu\tvt1\tnaCukier\t#E47C\x03"});

    EXPECT_FALSE(fFront.InTransaction());
    fPeer.setReply("scomm", {"fs1", "tz0", "ts1", "hr1", "nu0"});
    EXPECT_TRUE(fFront.InTransaction());
}

// ---- Invoices ------------------------------------------------------------------------------

TEST_F(ZulFiscalPrinterPosnetReceipts, PrintsAnInvoiceWithItsBuyer)
{
    ASSERT_TRUE(fFront.TransactionStartInvoice("FV/7/2026", "5260001246",
                                               QString::fromUtf8("Firma Żak|ul. Polna 1|00-001 Warszawa"), "14 dni",
                                               "przelew", "Jan Nowak", "Anna Kowalska", 0))
        << error();
    ASSERT_TRUE(fFront.TransactionLine(QString::fromUtf8("Ser żółty"), 0.125, 40, 5, "23", 1, "kg", "10.71.11.0", 0,
                                       QString(), 0, 0, QString()))
        << error();
    ASSERT_TRUE(fFront.InvoiceComments(QString::fromUtf8("Zapłacono\r\nprzelewem"))) << error();
    ASSERT_TRUE(fFront.TransactionEnd(5, 0, 0, 0, QString(), true, QString(), 0, 0)) << error();
    int32_t number = 0;
    ASSERT_TRUE(fFront.LastDocNumber(number, false)) << error();

    EXPECT_EQ(number, 8);
    EXPECT_EQ(sent(), (Frames{
                          "\x02trfvinit\tnbFV/7/2026\tni5260001246\tnaFirma \xaf"
                          "ak\nul. Polna 1\n00-001 Warszawa\tpd14 dni\tptprzelew\tscJan Nowak\tssAnna Kowalska\t"
                          "#55C3\x03",
                          "\x02trline\tnaSer \xbf\xf3\xb3ty\tvt0\tpr4000\til0.125\tjmkg\top\tnp10.71.11.0\t#676C\x03",
                          "\x02trfvcomment\tncZap\xb3" "acono\nprzelewem\t#6613\x03",
                          "\x02trend\tto500\t#C7C4\x03",
                          "\x02scnt\t#E484\x03",
                      }));
}

TEST_F(ZulFiscalPrinterPosnetReceipts, RefusesAnInvoiceWithoutBuyerBeforeOpeningIt)
{
    for (const char *buyer : {"", " | "}) {
        SCOPED_TRACE(buyer);
        EXPECT_FALSE(fFront.TransactionStartInvoice("FV/8/2026", "5260001246", buyer, "14 dni", "przelew", QString(),
                                                    QString(), 0));
        EXPECT_EQ(fFront.LastErrorStr(), "Brak danych nabywcy faktury!");
        EXPECT_EQ(sent(), Frames{});
    }
}

// ---- Document counters ---------------------------------------------------------------------

TEST_F(ZulFiscalPrinterPosnetReceipts, ReadsTheReceiptCountersAfterAReceipt)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    int32_t running = 0;
    int32_t ofDay = 0;
    ASSERT_TRUE(fFront.LastDocNumber(running, false)) << error();
    ASSERT_TRUE(fFront.LastDocNumber(ofDay, true)) << error();
    EXPECT_EQ(running, 345);
    EXPECT_EQ(ofDay, 67);
}

TEST_F(ZulFiscalPrinterPosnetReceipts, NamesTheDocumentByCounterDateAndRunningNumber)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    QString identifier;
    ASSERT_TRUE(fFront.LastDocIdn(identifier)) << error();
    EXPECT_EQ(identifier, "67/" + QDate::currentDate().toString("yyyy-MM-dd") + "/345");
}

TEST_F(ZulFiscalPrinterPosnetReceipts, ReportsUnreadCountersAsAnErrorNotAsNumberMinusOne)
{
    // A clock on which every look comes a second later: the unanswered sends end after a few
    // short reads each.
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    ZulDriverClock clock;
    clock.nowMs = [now] { return now->fetch_add(1000); };
    clock.sleepMs = [now](int32_t ms) { now->fetch_add(ms); };
    fFront.Printer()->SetClock(clock);

    struct Case
    {
        const char *what;
        PosnetPeer::Rule rule;
        const char *message;
    };
    PosnetPeer::Rule silent;
    silent.answer = A::Silent;
    const Case cases[] = {
        {"refused", refuse(2), "Brak obowiązkowego pola Kod:2"},
        {"unanswered", silent, "Brak odpowiedzi z drukarki Kod:9988"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fPeer.setRule("scnt", c.rule);
        int32_t number = 77;
        EXPECT_FALSE(fFront.LastDocNumber(number, false));
        EXPECT_EQ(number, 77);
        EXPECT_EQ(fFront.LastErrorStr(), QString::fromUtf8(c.message));
    }
}

// The counters are asked again while nothing comes back, but a device that stays silent holds
// the link no longer than one query does (100 read tries of 215 ms on TCP).
TEST_F(ZulFiscalPrinterPosnetReceipts, UnansweredCountersTakeNoLongerThanOneQuery)
{
    // A clock on which every look comes half a second later: it adds up the driver's waits.
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    ZulDriverClock clock;
    clock.nowMs = [now] { return now->fetch_add(500); };
    clock.sleepMs = [now](int32_t ms) { now->fetch_add(std::max(ms, 0)); };
    fFront.Printer()->SetClock(clock);
    PosnetPeer::Rule silent;
    silent.answer = A::Silent;
    fPeer.setRule("scnt", silent);

    int32_t number = 0;
    EXPECT_FALSE(fFront.LastDocNumber(number, false));
    EXPECT_EQ(fFront.LastErrorStr(), QString::fromUtf8("Brak odpowiedzi z drukarki Kod:9988"));
    EXPECT_GT(fPeer.journal().filter(QRegularExpression("^scnt\t")).size(), 1);
    // Twice one query's wait, for the looks of the clock.
    EXPECT_LE(now->load(), 2 * 100 * 215);
}

// ---- Forms and the card printout -----------------------------------------------------------

TEST_F(ZulFiscalPrinterPosnetReceipts, PrintsFreeTextOnForm200WithEmptyLinesTheDeviceTakes)
{
    ASSERT_TRUE(fFront.FormPrint("Ala||ma kota", 0)) << error();
    ASSERT_TRUE(fFront.FormLine("Razem [<bl1#T##T#sh2#T#>]", 200, 5)) << error();

    EXPECT_EQ(sent(), (Frames{
                          "\x02" "formstart\tfn200\tfh11\t#E2C6\x03",
                          "\x02" "formline\ts1Ala\tfn200\tfl144\t#415C\x03",
                          "\x02" "formline\tfn200\tfl144\t#291E\x03",
                          "\x02" "formline\ts1ma kota\tfn200\tfl144\t#9446\x03",
                          "\x02" "formend\tfn200\t#73B1\x03",
                          "\x02" "formline\ts1Razem\tfn200\tfl5\tbl1\tsh2\t#CDD7\x03",
                      }));
}

TEST_F(ZulFiscalPrinterPosnetReceipts, PrintsAnEmptyFormTextAsNothing)
{
    EXPECT_FALSE(fFront.FormPrint("", 0));
    EXPECT_EQ(sent(), Frames{});
}

TEST_F(ZulFiscalPrinterPosnetReceipts, PrintsTheCardPaymentOnForm22)
{
    struct Case
    {
        const char *what;
        int32_t type, printType;
        TCardTransactionTexts texts;
        Frames frames;
    };
    TCardTransactionTexts refused;
    refused.TransactionCash = "001";
    refused.TransactionCashier = "Anna";
    refused.TransactionNoDocSale = "123";
    refused.TransactionTID = "T1";
    refused.TransactionUID = "U1";
    refused.TransactionNumber = "42";
    refused.TransactionPrice = "12,30";
    refused.TransactionRefusal = "1";
    refused.TransactionDate = "2026-12-12";
    refused.TransactionTime = "10:00:00";
    TCardTransactionTexts refund;
    refund.TransactionNoDocSale = "123";
    refund.TransactionPrice = "12,30";
    refund.TransactionSignatureNotRequired = "0";
    refund.TransactionPIN = "0";
    const Case cases[] = {
        {"a refused sale", 0, 0, refused,
         {"\x02" "formstart\tfn22\tfh7\t#EF02\x03", "\x02" "formline\tfn22\tfl29\t#9773\x03",
          "\x02" "formline\ts1001\nAnna\tfn22\tfl0\t#2EB5\x03", "\x02" "formline\ts1123\tfn22\tfl1\t#B795\x03",
          "\x02" "formline\ts1T1\nU1\tfn22\tfl3\t#3C22\x03", "\x02" "formline\ts142\tfn22\tfl2\t#FE4A\x03",
          "\x02" "formline\ts112,30\tfn22\tfl16\t#53DC\x03", "\x02" "formline\ts1ODMOWA\tfn22\tfl14\t#578A\x03",
          "\x02" "formline\ts1DATA: 2026-12-12\n\tfn22\tfl130\t#8D8B\x03",
          "\x02" "formline\ts1GODZINA: 10:00:00\n\tfn22\tfl130\t#E103\x03", "\x02" "formend\tfn22\t#5069\x03"}},
        {"a refund, without the sale document number", 6, 1, refund,
         {"\x02" "formstart\tfn22\tfh2\t#10F7\x03", "\x02" "formline\tfn22\tfl30\t#1ADB\x03",
          "\x02" "formline\ts1PLN\n12,30\tfn22\tfl58\t#A974\x03", "\x02" "formline\tfn22\tfl25\t#D21E\x03",
          "\x02" "formline\tfn22\tfl26\t#874D\x03",
          "\x02" "formline\ts1Nieprawid\xb3owy kod PIN\tfn22\tfl14\t#7953\x03",
          "\x02" "formend\tfn22\t#5069\x03"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fPeer.clearJournal();
        ASSERT_TRUE(fFront.CardTransactionPrint(c.type, c.printType, c.texts)) << error();
        EXPECT_EQ(sent(), c.frames);
    }
}

TEST_F(ZulFiscalPrinterPosnetReceipts, StopsTheCardPrintoutAtARefusedLineWithoutFormEnd)
{
    TCardTransactionTexts texts;
    texts.TransactionNumber = "42";
    fPeer.setRule("formline", refuse(2));
    EXPECT_FALSE(fFront.CardTransactionPrint(0, 3, texts));
    EXPECT_EQ(sent(), (Frames{"\x02" "formstart\tfn22\tfh0\t#7695\x03", "\x02" "formline\ts142\tfn22\tfl2\t#FE4A\x03"}));
}

TEST_F(ZulFiscalPrinterPosnetReceipts, PaysEveryCloseAsTheSplitGivesIt)
{
    // The close as the printer is given it: the payments, change as a payment of its own, and
    // the end with the total due; a card payment alone carries the other payment's name.
    const char *const expected[] = {
        R"(trpayment ty0 wa2000 re0 | trpayment ty0 wa780 re1 | trend to1220 fp2000 re780 fe1)",
        R"(trpayment ty0 wa1220 re0 | trend to1220 fp1220 re0 fe1)",
        R"(trpayment ty2 wa1220 naTalon re0 | trend to1220 fp1220 re0 fe1)",
        R"(trpayment ty2 wa720 naTalon re0 | trpayment ty0 wa500 re0 | trend to1220 fp1220 re0 fe1)",
        R"(trpayment ty2 wa500 naPlatnicza re0 | trpayment ty0 wa200 re0 | trpayment ty6 wa520 naTalon re0 | trend to1220 fp1220 re0 fe1)",
        R"(trpayment ty0 wa1220 re0 | trend to1220 fp1220 re0 fe1)",
        R"(trpayment ty0 wa1220 re0 | trend to1220 fp1220 re0 fe1)",
        R"(trpayment ty0 wa1220 re0 | trend to1220 fp1220 re0 fe1)",
        R"(trpayment ty0 wa1001 re0 | trend to1001 fp1001 re0 fe1)",
        R"(trdiscntbill naRabat rd1 rp1000 | trpayment ty0 wa1102 re0 | trend to1102 fp1102 re0 fe1)",
        R"(trdiscntbill naRabat rd1 rw120 | trpayment ty2 wa500 naTalon re0 | trpayment ty0 wa600 re0 | trend to1100 fp1100 re0 fe1)",
    };
    static_assert(std::size(expected) == std::size(CloseReceipts));
    int i = 0;
    for (const CloseReceipt &c : CloseReceipts) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
        fPeer.clearJournal();
        ASSERT_TRUE(fFront.TransactionEnd(c.total, c.cash, c.card, c.other, QStringLiteral("Talon"), true,
                                          QStringLiteral("Rabat"), closeDiscountKind(c), closeDiscount(c)))
            << error();
        QStringList close;
        for (const QString &frame : fPeer.journal())
            if (frame.startsWith(QLatin1String("tr")))
                close.append(QString(frame).replace(QLatin1Char('\t'), QLatin1Char(' ')).trimmed());
        EXPECT_EQ(close.join(QLatin1String(" | ")), QString::fromUtf8(expected[i++]));
    }
}

} // namespace
