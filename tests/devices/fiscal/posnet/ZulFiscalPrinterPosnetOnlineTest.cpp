// The Posnet Online driver through the front, against the test printer over loopback TCP:
// what sets it apart from the Posnet driver, frame by frame: the invoice of every type with
// its buyer, the transfer payment, the cancel after a refused command, the online error
// texts, the clock's seconds and the warning about a printer not named online.
#include "devices/fiscal/posnet/ZulFiscalPrinterPosnetOnline.h"

#include "tests/devices/fiscal/posnet/PosnetFrontTest.h"

#include <QDateTime>

namespace {

const QByteArray InvoiceInit("\x02trfvinit\t#C8BA\x03");
const QByteArray Buyer("\x02trfvbuyer\tnaFirma ABC\tni5260001246\tsc0\tadul. Polna 1\n00-001 Warszawa\t#759C\x03");
const QByteArray Number("\x02trfvnumber\tnbFV/7/2026\tsc0\t#BAF2\x03");
const QString BuyerText = QStringLiteral("Firma ABC|ul. Polna 1|00-001 Warszawa");

class ZulFiscalPrinterPosnetOnline : public PosnetFront
{
protected:
    ZulFiscalPrinterPosnetOnline() : PosnetFront("posnet online") {}
};

TEST_F(ZulFiscalPrinterPosnetOnline, IsChosenByItsKeywordAndWarnsOfAPrinterNotNamedOnline)
{
    EXPECT_NE(dynamic_cast<TZulFiscalPrinterPosnetOnline *>(fFront.Printer()), nullptr);
    EXPECT_EQ(fFront.Printer()->Protocol(), "PosnetOnline");
    EXPECT_TRUE(fLowLog.contains(QString::fromUtf8("  OSTRZEŻENIE: Czy to na pewno drukarka ONLINE??")));
}

TEST_F(ZulFiscalPrinterPosnetOnline, OpensAnInvoiceOfEveryTypeWithItsBuyer)
{
    struct Case
    {
        int32_t type;
        const char *vatid;
        Frames frames;
    };
    const QByteArray noVatid("\x02trfvbuyer\tnaFirma ABC\tni \tsc0\tadul. Polna 1\n00-001 Warszawa\t#D45C\x03");
    const Case cases[] = {
        {0, "", {InvoiceInit, noVatid, Number}},
        {1, "5260001246", {InvoiceInit, Buyer, Number, "\x02trfvcashmet\tcm1\tsc0\t#47E2\x03"}},
        {2, "5260001246", {InvoiceInit, Buyer, Number, "\x02trfvselfbill\tsb1\tsc0\t#D1A8\x03"}},
        {3, "5260001246", {InvoiceInit, Buyer, Number, "\x02trfvreverse\tre1\tsc0\t#084D\x03"}},
        {4, "5260001246", {InvoiceInit, Buyer, Number, "\x02trfvtoursrv\tts1\tsc0\t#1B85\x03"}},
        {5, "5260001246",
         {InvoiceInit, Buyer, Number,
          "\x02trfvothergoods\tog1\tsc0\tgdProcedura mar\xbfy - towary u\xbfywane\t#E086\x03"}},
        {6, "5260001246",
         {InvoiceInit, Buyer, Number,
          "\x02trfvothergoods\tog1\tsc0\tgdProcedura mar\xbfy - dzie\xb3" "a sztuki\t#4D94\x03"}},
        {7, "5260001246",
         {InvoiceInit, Buyer, Number,
          "\x02trfvothergoods\tog1\tsc0\tgdProcedura mar\xbfy - przedmioty kolekcjonerskie i antyki\t#59B3\x03"}},
        {8, "5260001246", {InvoiceInit, Buyer, Number}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        fPeer.clearJournal();
        ASSERT_TRUE(fFront.TransactionStartInvoice("FV/7/2026", c.vatid, BuyerText, "14 dni", "przelew", "Jan Nowak",
                                                   "Anna Kowalska", c.type))
            << error();
        EXPECT_EQ(sent(), c.frames);
        ASSERT_TRUE(fFront.TransactionCancel()) << error();
    }
}

TEST_F(ZulFiscalPrinterPosnetOnline, CancelsAnInvoiceTheDeviceRefusesAndReportsTheOnlineText)
{
    fPeer.setRule("trfvnumber", refuse(12));
    EXPECT_FALSE(fFront.TransactionStartInvoice("FV/7/2026", "5260001246", BuyerText, "", "", "", "", 2));
    EXPECT_EQ(fFront.LastErrorStr(), "Nie można wykonać rozkazu w trybie natychmiastowym Kod:12");
    EXPECT_EQ(sent(), (Frames{InvoiceInit, Buyer, Number, TrCancel}));
}

TEST_F(ZulFiscalPrinterPosnetOnline, RefusesAnInvoiceWithoutBuyerNameBeforeOpeningIt)
{
    for (const char *buyer : {"", "|ul. Polna 1"}) {
        SCOPED_TRACE(buyer);
        EXPECT_FALSE(fFront.TransactionStartInvoice("FV/7/2026", "5260001246", buyer, "", "", "", "", 0));
        EXPECT_EQ(fFront.LastErrorStr(), "Brak danych nabywcy faktury!");
        EXPECT_EQ(sent(), Frames{});
    }
}

TEST_F(ZulFiscalPrinterPosnetOnline, CancelsARefusedSaleLine)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    fPeer.setRule("trline", refuse(12));
    EXPECT_FALSE(fFront.TransactionLine("Chleb", 1, 4.5, 4.5, "A", 1, QString(), QString(), 0, QString(), 0, 0,
                                        QString()));
    EXPECT_EQ(fFront.LastErrorStr(), "Nie można wykonać rozkazu w trybie natychmiastowym Kod:12");
    EXPECT_EQ(sent(), (Frames{TrInit, "\x02trline\tnaChleb\tvt0\tpr450\til1\tjmszt.\top\t#2E0F\x03", TrCancel}));
}

TEST_F(ZulFiscalPrinterPosnetOnline, TakesATransferAsItsOwnPaymentType)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    fPeer.clearJournal();
    ASSERT_TRUE(fFront.TransactionEnd(24.60, 0, 0, 24.60, "Przelew", true, QString(), 0, 0)) << error();
    EXPECT_EQ(sent(), (Frames{"\x02trpayment\tty8\twa2460\tna\tre0\t#476F\x03",
                              "\x02trend\tto2460\tfp2460\tre0\tfe1\t#8B5C\x03"}));
}

TEST_F(ZulFiscalPrinterPosnetOnline, SetsTheClockWithSeconds)
{
    const TDateTime date = QDateTimeToDateTime(QDateTime(QDate(2020, 10, 8), QTime(14, 5, 9)));
    ASSERT_TRUE(fFront.SetDateTime(date)) << error();
    EXPECT_EQ(sent(), Frames{"\x02rtcset\tda2020-10-08;14:05:09\t#15F7\x03"});
}

} // namespace
