// The terminal front's own logic: a front without a protocol object, the protocol choice, the
// settings it reads, the class functions and the card slip it hands to a fiscal printer.
#include "devices/terminal/ZulPaymentTerminal.h"

#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "core/ZulError.h"
#include "core/ZulIniFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QString text(const char *lUtf8)
{
    return QString::fromUtf8(lUtf8);
}

TEST(ZulPaymentTerminal, WithoutAProtocolObjectEveryOperationFailsAndLogs)
{
    TZulPaymentTerminal front;
    QStringList log;
    front.setLog([&log](TObject *, const QString &S) { log.append(S); });
    EXPECT_FALSE(front.fncBegin(1.0));
    EXPECT_EQ(front.LastErrorCode(), 250);
    EXPECT_EQ(log, QStringList{text("Terminal: fncBegin - FAIL Protokół nie jest obsługiwany!")});
    EXPECT_FALSE(front.Disconnect());
    EXPECT_EQ(log.last(), text("Terminal: Disconnect - FAIL Brak połączenia z terminalem!"));
    EXPECT_EQ(front.COM(), QStringLiteral("Nieznany"));
    EXPECT_EQ(front.Port(), 0);
    EXPECT_EQ(front.lastStatusCode(), -1);
    EXPECT_EQ(front.lastTransaction(), QStringLiteral("Nieznany"));
    front.setRaiseError(true);
    EXPECT_THROW(front.fncBatchRead(), ZulError);
}

TEST(ZulPaymentTerminal, AnUnknownProtocolIsRefusedAndLeavesNoProtocolObject)
{
    TZulPaymentTerminal front;
    QStringList log;
    front.setLog([&log](TObject *, const QString &S) { log.append(S); });
    EXPECT_FALSE(front.Connect(QStringLiteral("posnet"), QStringLiteral("COM3"), QString(), 0, false));
    EXPECT_EQ(front.LastErrorStr(), text("Wybrany protokół nie jest obsługiwany!"));
    EXPECT_EQ(front.Terminal(), nullptr);
    EXPECT_EQ(log.last(), text("Error: Wybrany protokół nie jest obsługiwany!"));
    EXPECT_EQ(front.lastProtocol(), QStringLiteral("posnet"));
}

TEST(ZulPaymentTerminal, AClosedPortFailsTheConnectWithTheLinksMessage)
{
    TZulPaymentTerminal front;
    // Port 1 on loopback: nothing listens there.
    EXPECT_FALSE(front.Connect(QStringLiteral(" eService MCX "), QString(), QStringLiteral("127.0.0.1"), 1, false));
    EXPECT_TRUE(front.LastErrorStr().startsWith(QStringLiteral("127.0.0.1:1"))) << front.LastErrorStr().toStdString();
    EXPECT_EQ(front.Terminal(), nullptr);
}

TEST(ZulPaymentTerminal, PrintTransactionFollowsTheSettingsKey)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zul.ini"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[T0]\r\nPrintTransaction=0\r\n[T2]\r\nPrintTransaction=2\r\n[T1]\r\nPrintTransaction=1\r\nBaudRate=19200\r\n"
              "[None]\r\nParity=2\r\n");
    out.close();
    const TIniFile ini(file);
    const struct Case
    {
        const char *section;
        bool print;
    } cases[] = {{"T0", false}, {"T2", false}, {"T1", true}, {"None", true}};
    for (const Case &c : cases) {
        TZulPaymentTerminal front;
        QStringList lowLog;
        front.setLowLog([&lowLog](TObject *, const QString &S) { lowLog.append(S); });
        ASSERT_TRUE(front.LoadSettings(&ini, QString::fromLatin1(c.section)));
        EXPECT_EQ(front.PrintTransaction(), c.print) << c.section;
        EXPECT_EQ(lowLog, QStringList{QStringLiteral("Terminal: Load settings from file [") + file + QLatin1Char(']')});
    }
    TZulPaymentTerminal front;
    ASSERT_TRUE(front.LoadSettings(&ini, QStringLiteral("T1")));
    EXPECT_EQ(front.COMSettings().f_BaudRate, 19200);
    EXPECT_FALSE(front.LoadSettings(nullptr, QStringLiteral("T1")));
    EXPECT_FALSE(front.LoadSettings(dir.filePath(QStringLiteral("missing.ini"))));
}

TEST(ZulPaymentTerminal, ClassFunctions)
{
    EXPECT_EQ(TZulPaymentTerminal::EncodeString(QStringLiteral("a\r\nb\nc")), QStringLiteral("a|b|c"));
    EXPECT_EQ(TZulPaymentTerminal::EncodeString(QStringLiteral("a\n\n\nb")), QStringLiteral("a||b"));
    EXPECT_EQ(TZulPaymentTerminal::CurrToStrD(0.1), QStringLiteral("10"));
    EXPECT_EQ(TZulPaymentTerminal::CurrToStrD(12.345), QStringLiteral("1235"));
    EXPECT_EQ(TZulPaymentTerminal::getProtocols(), QStringLiteral("eService MCX"));
    EXPECT_TRUE(TZulPaymentTerminal::getComList().startsWith(QLatin1Char('|')));
    EXPECT_EQ(TZulPaymentTerminal::getComListArray().first(), QString());
}

// ---- Card slip --------------------------------------------------------------------------------

// A fiscal driver that only takes the card slip's texts.
class SlipPrinter : public TZulFiscalPrinterBase
{
public:
    using TZulFiscalPrinterBase::TZulFiscalPrinterBase;
    bool Connect(const QString &, const QString &, uint16_t, bool) override { return true; }
    bool Connected() override { return true; }
    bool Disconnect() override { return true; }
    bool GetVersionName(QString &) override { return true; }
    bool GetDateTime(TDateTime &) override { return true; }
    bool CardTransactionPrint(int32_t lTransactionType, int32_t lPrintType,
                              const TCardTransactionTexts &lTexts) override
    {
        ++fPrints;
        fType = lTransactionType;
        fPrintType = lPrintType;
        fTexts = lTexts;
        return true;
    }

    int fPrints = 0;
    int32_t fType = -1;
    int32_t fPrintType = -1;
    TCardTransactionTexts fTexts;
};

class CardSlip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fPrinter.setDriverFactory([this](TZulFiscalPrinter *lOwner, const TZulFiscalDriverChoice &) {
            auto driver = std::make_unique<SlipPrinter>(lOwner, QStringLiteral("Slip"));
            fSlip = driver.get();
            return driver;
        });
        ASSERT_TRUE(fPrinter.Connect(QStringLiteral("simulation"), QString(), QString(), 0, QString(), false, false,
                                     false))
            << fPrinter.LastErrorStr().toStdString();
        for (int line = 0; line < 50; ++line)
            fRecord.append(QStringLiteral("L%1").arg(line));
        fRecord[7] = QStringLiteral("VISA");
        fRecord[8] = QStringLiteral("P");
        fRecord[12] = QStringLiteral("1234");
        fRecord[13] = QStringLiteral("A");
    }

    const TCardTransactionTexts &print(int32_t lType, int32_t lPrintType, int32_t lStatus)
    {
        fTerminal.PrintTransactionData(lType, lPrintType, lStatus, fRecord, fPrinter);
        return fSlip->fTexts;
    }

    TZulFiscalPrinter fPrinter;
    SlipPrinter *fSlip = nullptr;
    TZulPaymentTerminal fTerminal;
    QStringList fRecord;
};

TEST_F(CardSlip, AnAcceptedChipSaleTakesItsLinesFromTheRecord)
{
    const TCardTransactionTexts &t = print(1, 0, 0);
    EXPECT_EQ(fSlip->fPrints, 1);
    EXPECT_EQ(fSlip->fType, 1);
    EXPECT_EQ(fSlip->fPrintType, 0);
    EXPECT_EQ(t.TransactionCash, QStringLiteral("L9"));
    EXPECT_EQ(t.TransactionNoDocSale, QStringLiteral("L10"));
    EXPECT_EQ(t.TransactionNumber, QStringLiteral("L0"));
    EXPECT_EQ(t.TransactionCode, QStringLiteral("L1"));
    EXPECT_EQ(t.TransactionMID, QStringLiteral("L3"));
    EXPECT_EQ(t.TransactionAID, QStringLiteral("L16"));
    EXPECT_EQ(t.TransactionTC, QStringLiteral("L15"));
    EXPECT_EQ(t.TransactionAAC, QString());
    EXPECT_EQ(t.TransactionARQC, QString());
    EXPECT_EQ(t.TransactionNoCard, QStringLiteral("VISAL4"));
    EXPECT_EQ(t.TransactionSale, QStringLiteral("12.34"));
    EXPECT_EQ(t.TransactionSaleCurrency, QStringLiteral("L22"));
    EXPECT_EQ(t.TransactionPIN, QStringLiteral("1"));
    EXPECT_EQ(t.TransactionRefusal, QString());
    EXPECT_EQ(t.TransactionCharge, QString());
    EXPECT_EQ(t.TransactionDate, QStringLiteral("L5"));
    EXPECT_EQ(t.TransactionTime, QStringLiteral("L6"));
    EXPECT_EQ(t.TransactionCashier, QString());
    EXPECT_EQ(t.TransactionVISAContactless, QString());
}

TEST_F(CardSlip, AContactlessMastercardShowsItsMarkAndTheCryptogramAsARQC)
{
    fRecord[7] = QStringLiteral("MasterCard");
    fRecord[8] = QStringLiteral("B");
    const TCardTransactionTexts &t = print(1, 0, 0);
    EXPECT_EQ(t.TransactionMasterContactless, QStringLiteral("1"));
    EXPECT_EQ(t.TransactionVISAContactless, QString());
    EXPECT_EQ(t.TransactionARQC, QStringLiteral("L15"));
    EXPECT_EQ(t.TransactionTC, QString());
    fRecord[7] = QStringLiteral("Visa Debit");
    EXPECT_EQ(print(1, 0, 0).TransactionVISAContactless, QStringLiteral("1"));
}

TEST_F(CardSlip, ARefusalMarksPinRefusalAnnulmentAndTheAAC)
{
    fRecord[13] = QStringLiteral("B");
    const TCardTransactionTexts &t = print(1, 0, 1);
    EXPECT_EQ(t.TransactionPIN, QStringLiteral("0"));
    EXPECT_EQ(t.TransactionRefusal, QStringLiteral("1"));
    EXPECT_EQ(t.TransactionAnnulled, QStringLiteral("1"));
    EXPECT_EQ(t.TransactionAAC, QStringLiteral("L15"));
    EXPECT_EQ(t.TransactionTC, QString());
    fRecord[13] = QStringLiteral("?");
    const TCardTransactionTexts &q = print(1, 0, 1);
    EXPECT_EQ(q.TransactionSignatureNotRequired, QStringLiteral("1"));
    EXPECT_EQ(q.TransactionCharge, QStringLiteral("1"));
    EXPECT_EQ(q.TransactionPIN, QString());
}

TEST_F(CardSlip, TheSignatureSlipAsksForTheSignatureWhateverTheRecordSays)
{
    fRecord[13] = QStringLiteral("?");
    const TCardTransactionTexts &t = print(6, 2, 1);
    EXPECT_EQ(fSlip->fPrintType, 2);
    EXPECT_EQ(t.TransactionCharge, QStringLiteral("1"));
    EXPECT_EQ(t.TransactionSignatureNotRequired, QStringLiteral("0"));
}

TEST_F(CardSlip, AnAmountThatIsNoNumberPrintsAsZeroAndAShortRecordAsEmptyLines)
{
    fRecord[12] = QStringLiteral("abc");
    EXPECT_EQ(print(1, 0, 0).TransactionSale, QStringLiteral("0.00"));
    fRecord = QStringList{QStringLiteral("N0")};
    const TCardTransactionTexts &t = print(1, 0, 0);
    EXPECT_EQ(t.TransactionNumber, QStringLiteral("N0"));
    EXPECT_EQ(t.TransactionSaleCurrency, QString());
    EXPECT_EQ(t.TransactionSale, QStringLiteral("0.00"));
}

} // namespace
