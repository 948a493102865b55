// The Novitus XML driver through the front against the test printer over loopback TCP and a
// pseudo-terminal: the connection and its set-up, every packet of receipts and invoices written
// out, refusals and their texts, silent, split, cut and garbage replies, Polish letters both
// ways, escaping, document numbers and reports.
#include "NovitusFrontTest.h"

#include "ZulFiscalPrinterNovitusXML.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

using A = NovitusPeer::Answer;

QString u8(const char *lText)
{
    return QString::fromUtf8(lText);
}

const char *const ConnectPackets[] = {
    R"(<informacja akcja="wersja" wersja="" data=""></informacja>)",
    R"(<stawki_ptu akcja="odczytaj" />)",
    R"(<informacja akcja="data" wersja="" data=""></informacja>)",
    R"(<informacja akcja="transakcja" typ=""></informacja>)",
    R"(<enq_pl />)",
    R"(<naglowek akcja="odczytaj" />)",
    R"(<naglowek akcja="odczytaj" />)",
    R"(<dle_pl/>)",
    R"(<informacja akcja="data" wersja="" data=""></informacja>)",
    R"(<informacja akcja="data" wersja="" data=""></informacja>)",
};

class NovitusConnect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fPeer.startTcp());
        fFront.setLowLog([this](TObject *, const QString &S) { fLowLog.append(S); });
    }

    bool connect(const char *lKeyword = "novitus (xml)")
    {
        return fFront.Connect(lKeyword, QString(), "127.0.0.1", fPeer.port(), QString(), false, false, false);
    }

    std::string error() const { return fFront.LastErrorStr().toStdString(); }

    NovitusPeer fPeer;
    TZulFiscalPrinter fFront;
    QStringList fLowLog;
};

TEST_F(NovitusConnect, IdentifiesTheDeviceReadsItsSetUpAndLogsIt)
{
    ASSERT_TRUE(connect()) << error();
    QStringList expected;
    for (const char *packet : ConnectPackets)
        expected.append(u8(packet));
    EXPECT_PACKETS(fPeer.journal(), expected);

    auto *driver = dynamic_cast<TZulFiscalPrinterNovitusXML *>(fFront.Printer());
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->Mode(), 0);
    EXPECT_EQ(driver->VATRates().PTU_A, 2300);
    EXPECT_EQ(driver->VATRates().PTU_B, 800);
    EXPECT_EQ(driver->VATRates().PTU_E, 10000);
    QString version;
    ASSERT_TRUE(fFront.GetVersionName(version));
    EXPECT_TEXT(version, u8("NOVITUS HD II ONLINE 2.02"));
    EXPECT_TRUE(fLowLog.contains(u8("LANConnection:IP=127.0.0.1, Port=") + QString::number(fPeer.port())));
    EXPECT_TRUE(fLowLog.contains(u8("  Name:NOVITUS HD II ONLINE 2.02")));
    EXPECT_TRUE(fLowLog.contains(u8("  Nagłówek:Sklep Żółw\r\nul. Łąkowa 5, Gdańsk\r\n")));
    EXPECT_TRUE(fLowLog.contains(u8("<-<pakiet><dle_pl/></pakiet>")));
}

} // namespace
