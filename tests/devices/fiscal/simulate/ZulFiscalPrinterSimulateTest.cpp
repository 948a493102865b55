#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "devices/fiscal/simulate/ZulFiscalPrinterSimulate.h"

#include "core/ZulError.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include <functional>

// The simulated printer driven through the front, as the service drives it: what it prints
// goes to the device log, one line per printed line, and the front's main log gets one line
// per operation.
namespace {

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

class SimulatedPrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        front.setLowLog([this](TObject *sender, const QString &S) {
            EXPECT_EQ(sender, &front);
            device.append(S);
        });
        front.setLog([this](TObject *, const QString &S) { main.append(S); });
        ASSERT_TRUE(connect());
        device.clear();
        main.clear();
    }

    bool connect(bool lPrintVATID = false, bool lPrintVATIDLine = false)
    {
        return front.Connect(QStringLiteral("Symulacja"), QStringLiteral("COM3"), QString(), 0, QString(),
                             lPrintVATID, false, lPrintVATIDLine);
    }

    bool line(const QString &lName, double lQuantity, double lPrice, double lTotal)
    {
        return front.TransactionLine(lName, lQuantity, lPrice, lTotal, QStringLiteral("A"), 1, QStringLiteral("szt"),
                                     QString(), 0, QString(), 0, 0, QString());
    }

    bool end(bool lEndTransaction, double lTotal = 0)
    {
        return front.TransactionEnd(lTotal, lTotal, 0, 0, QString(), lEndTransaction, QString(), 0, 0);
    }

    TZulFiscalPrinter front;
    QStringList device;
    QStringList main;
};

TEST_F(SimulatedPrinter, ConnectLogsTheAttemptTheLinkAndTheDevice)
{
    TZulFiscalPrinter fresh;
    QStringList log;
    fresh.setLog([&log](TObject *, const QString &S) { log.append(S); });
    ASSERT_TRUE(fresh.Connect(QStringLiteral(" Simulation "), QStringLiteral("COM3"), QString(), 0, QString(), false,
                              false, false));

    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], QStringLiteral("Fiskal: Nawiązywanie połączenia... [COM3]"));
    EXPECT_EQ(log[1], QStringLiteral("Fiskal: Nawiązano połączenie na porcie COM3, protokół: ZulSimulate"));
    EXPECT_EQ(log[2], QStringLiteral("  Name: ZulPrinter v2.0"));
    EXPECT_TRUE(log[3].startsWith(QStringLiteral("  Date: ") + today())) << log[3].toStdString();
    EXPECT_EQ(fresh.Protocol(), QStringLiteral("ZulSimulate"));
    EXPECT_EQ(fresh.COM(), QStringLiteral("COM3"));
}

TEST_F(SimulatedPrinter, ConnectOverTcpNamesTheAddress)
{
    TZulFiscalPrinter fresh;
    QStringList log;
    fresh.setLog([&log](TObject *, const QString &S) { log.append(S); });
    ASSERT_TRUE(fresh.Connect(QStringLiteral("simulate"), QString(), QStringLiteral("10.0.0.5"), 6001, QString(), false,
                              false, false));

    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral("Fiskal: Nawiązywanie połączenia... [10.0.0.5:6001]"));
    EXPECT_EQ(log[1], QStringLiteral("Fiskal: Nawiązano połączenie z 10.0.0.5:6001, protokół: ZulSimulate"));
    EXPECT_EQ(fresh.IP(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(fresh.Port(), 6001);
}

// The simulated printer of a fresh install has no port: the lines leave the port out
// rather than showing it blank.
TEST_F(SimulatedPrinter, ConnectWithoutAPortLeavesThePortOut)
{
    TZulFiscalPrinter fresh;
    QStringList log;
    fresh.setLog([&log](TObject *, const QString &S) { log.append(S); });
    ASSERT_TRUE(fresh.Connect(QStringLiteral("simulation"), QString(), QString(), 0, QString(), false, false, false));

    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral("Fiskal: Nawiązywanie połączenia..."));
    EXPECT_EQ(log[1], QStringLiteral("Fiskal: Nawiązano połączenie, protokół: ZulSimulate"));
}

TEST_F(SimulatedPrinter, PrintsAReceiptWithLinesDiscountAndPayments)
{
    ASSERT_TRUE(front.TransactionStart(QStringLiteral("BAR1"), QString()));
    ASSERT_TRUE(line(QStringLiteral("Chleb"), 2, 3.5, 7));
    ASSERT_TRUE(line(QStringLiteral("Mleko 3,2% karton"), 0.5, 12.4, 6.2));
    ASSERT_TRUE(front.TransactionEnd(13.2, 10, 5, 0, QStringLiteral("Bon"), true, QStringLiteral("Rabat"), 0, 10));

    const QStringList expected = {
        QStringLiteral("*** HEADER ***"),
        QStringLiteral("  **PARAGON**  "),
        QStringLiteral("Chleb  3.50 2.00 7.00"),
        QStringLiteral("Mleko 3,2% karton  12.40 0.50 6.20"),
        QStringLiteral("*** FOOTER ***"),
    };
    EXPECT_EQ(device, expected);
    const QStringList expectedMain = {
        QStringLiteral("Fiskal: TransactionStart - SUCCESS"),
        QStringLiteral("Fiskal: DeviceStatusCode - SUCCESS"),
        QStringLiteral("Fiskal: TransactionLine - SUCCESS"),
        QStringLiteral("Fiskal: DeviceStatusCode - SUCCESS"),
        QStringLiteral("Fiskal: TransactionLine - SUCCESS"),
        QStringLiteral("Fiskal: TransactionEnd - SUCCESS"),
    };
    EXPECT_EQ(main, expectedMain);

    int32_t number = -1;
    QString idn;
    ASSERT_TRUE(front.LastDocNumber(number, false));
    ASSERT_TRUE(front.LastDocIdn(idn));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(idn, QStringLiteral("1/") + today());
    EXPECT_FALSE(front.InTransaction());
}

TEST_F(SimulatedPrinter, CutsItemNamesToTheLongestNameTheDriverPassesOn)
{
    ASSERT_TRUE(front.TransactionStart(QString(), QString()));
    ASSERT_TRUE(line(QStringLiteral("12345678901234567890123456789012345678901234567890"), 1, 1, 1));
    front.setMaxLenProductName(5);
    ASSERT_TRUE(line(QStringLiteral("Kawa mielona"), 3, 9.99, 29.97));

    ASSERT_EQ(device.size(), 4);
    EXPECT_EQ(device[2], QStringLiteral("1234567890123456789012345678901234567890  1.00 1.00 1.00"));
    EXPECT_EQ(device[3], QStringLiteral("Kawa   9.99 3.00 29.97"));
}

TEST_F(SimulatedPrinter, PrintsAnInvoiceWithCommentsAndLinesAfterTheTotals)
{
    ASSERT_TRUE(front.TransactionStartInvoice(QStringLiteral("FV/1/2024"), QStringLiteral("5252248481"),
                                              QStringLiteral("ul. Prosta 1"), QStringLiteral("14 dni"),
                                              QStringLiteral("przelew"), QStringLiteral("Firma"), QStringLiteral("Jan"),
                                              0));
    ASSERT_TRUE(front.InvoiceComments(QStringLiteral("Zamówienie 17")));
    ASSERT_TRUE(line(QStringLiteral("Usługa"), 1, 100, 100));
    ASSERT_TRUE(end(false, 100));
    EXPECT_TRUE(front.InTransaction());
    ASSERT_TRUE(front.LineAfterTransaction(3, QStringLiteral("[dblheight]  Dziękujemy ")));
    ASSERT_TRUE(front.LineAfterTransaction(4, QStringLiteral("Zapraszamy")));
    ASSERT_TRUE(front.EndLinesAfterTransaction());

    const QStringList expected = {
        QStringLiteral("*** HEADER ***"),   QStringLiteral("  **FAKTURA**  "),
        QStringLiteral("Zamówienie 17"),    QStringLiteral("Usługa  100.00 1.00 100.00"),
        QStringLiteral("3: Dziękujemy"),    QStringLiteral("4: Zapraszamy"),
        QStringLiteral("*** FOOTER ***"),
    };
    EXPECT_EQ(device, expected);
    EXPECT_EQ(main.last(), QStringLiteral("Fiskal: EndLines - SUCCESS"));
    int32_t number = 0;
    ASSERT_TRUE(front.LastDocNumber(number, true));
    EXPECT_EQ(number, 1);
}

TEST_F(SimulatedPrinter, ACancelledReceiptIsNotCounted)
{
    ASSERT_TRUE(front.TransactionStart(QString(), QString()));
    ASSERT_TRUE(line(QStringLiteral("Chleb"), 1, 3.5, 3.5));
    ASSERT_TRUE(front.TransactionCancel());
    ASSERT_TRUE(front.TransactionCancel());  // no document: nothing printed

    const QStringList expected = {
        QStringLiteral("*** HEADER ***"),
        QStringLiteral("  **PARAGON**  "),
        QStringLiteral("Chleb  3.50 1.00 3.50"),
        QStringLiteral("PARAGON ANULOWANY"),
    };
    EXPECT_EQ(device, expected);
    int32_t number = -1;
    ASSERT_TRUE(front.LastDocNumber(number, false));
    EXPECT_EQ(number, 0);
}

TEST_F(SimulatedPrinter, RefusalsBecomeFalseTheErrorTextAndOneLogLine)
{
    struct Case
    {
        const char *name;
        std::function<bool(TZulFiscalPrinter &)> call;
        QString error;
        qsizetype logLines = 1;  // a sale line logs its status query first
    };
    const QString notOffered = QStringLiteral("Funkcja nie jest obsługiwana!");
    const QString noDocument = QStringLiteral("Należy być w transakcji by użyć tej funkcji!");
    QStringList list;
    QString text;
    int32_t len = 0;
    const Case cases[] = {
        {"TransactionLine",
         [](TZulFiscalPrinter &f) {
             return f.TransactionLine(QStringLiteral("X"), 1, 1, 1, QStringLiteral("A"), 1, QString(), QString(), 0,
                                      QString(), 0, 0, QString());
         },
         noDocument, 2},
        {"InvoiceComments", [](TZulFiscalPrinter &f) { return f.InvoiceComments(QStringLiteral("x")); }, noDocument},
        {"TransactionEnd",
         [](TZulFiscalPrinter &f) { return f.TransactionEnd(1, 1, 0, 0, QString(), true, QString(), 0, 0); },
         noDocument},
        {"LineAfterTransaction", [](TZulFiscalPrinter &f) { return f.LineAfterTransaction(1, QStringLiteral("x")); },
         noDocument},
        {"EndLines", [](TZulFiscalPrinter &f) { return f.EndLinesAfterTransaction(); }, noDocument},
        {"ChangeProtocolTo", [](TZulFiscalPrinter &f) { return f.ChangeProtocolTo(QStringLiteral("xml")); },
         notOffered},
        {"SetContext", [](TZulFiscalPrinter &f) { return f.SetContext(QStringLiteral("x")); }, notOffered},
        {"GetPLUMaxLen", [&len](TZulFiscalPrinter &f) { return f.GetPLUMaxLen(len); }, notOffered},
        {"GetPLU", [&list](TZulFiscalPrinter &f) { return f.GetPLU(QStringLiteral("1"), list); }, notOffered},
        {"DelGROUP", [](TZulFiscalPrinter &f) { return f.DelGROUP(QStringLiteral("1")); }, notOffered},
        {"ReceiptCopy", [](TZulFiscalPrinter &f) { return f.ReceiptCopy(true); }, notOffered},
        {"ReportDay", [](TZulFiscalPrinter &f) { return f.ReportDay(45000); }, notOffered},
        {"ReportMonthly", [](TZulFiscalPrinter &f) { return f.ReportMonthly(45000); }, notOffered},
        {"ReportDayNoFiscal", [](TZulFiscalPrinter &f) { return f.ReportDayNoFiscal(); }, notOffered},
        {"ReportByDate", [](TZulFiscalPrinter &f) { return f.ReportByDate(true, 45000, 45001); }, notOffered},
        {"ReportComm", [](TZulFiscalPrinter &f) { return f.ReportComm(); }, notOffered},
        // Left to the base, which names the operation.
        {"sendCMD", [&text](TZulFiscalPrinter &f) { return f.sendCMD(QByteArray("x"), true, text); },
         QStringLiteral("Funkcja nie jest obsługiwana!:sendCMD")},
        {"Login", [](TZulFiscalPrinter &f) { return f.Login(QStringLiteral("1"), QStringLiteral("A")); },
         QStringLiteral("Funkcja nie jest obsługiwana!:Login")},
        {"LogoutExt", [](TZulFiscalPrinter &f) { return f.Logout(); },
         QStringLiteral("Funkcja nie jest obsługiwana!:LogoutExt")},
        {"FormPrint", [](TZulFiscalPrinter &f) { return f.FormPrint(QStringLiteral("x"), 40); },
         QStringLiteral("Funkcja nie jest obsługiwana!:FormPrint")},
        {"CardTransactionPrint", [](TZulFiscalPrinter &f) { return f.CardTransactionPrint(1, 0, {}); },
         QStringLiteral("Funkcja nie jest obsługiwana!:CardTransactionPrint")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        main.clear();
        EXPECT_FALSE(c.call(front));
        EXPECT_EQ(front.LastErrorStr(), c.error);
        EXPECT_EQ(front.LastErrorCode(), 250);
        ASSERT_EQ(main.size(), c.logLines);
        EXPECT_EQ(main.last(),
                  QStringLiteral("Fiskal: ") + QLatin1String(c.name) + QStringLiteral(" - FAIL ") + c.error);
    }
    EXPECT_TRUE(device.isEmpty());
}

TEST_F(SimulatedPrinter, RefusesASecondDocumentWhileOneIsOpen)
{
    ASSERT_TRUE(front.TransactionStart(QString(), QString()));
    EXPECT_FALSE(front.TransactionStart(QString(), QString()));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Próba otwarcia transakcji w trakcie istniejącej transakcji!"));
    EXPECT_FALSE(front.TransactionStartInvoice(QStringLiteral("FV/1"), QString(), QString(), QString(), QString(),
                                               QString(), QString(), 0));
    EXPECT_EQ(device.size(), 2);  // the first document's header and title only
}

TEST_F(SimulatedPrinter, PrintsANonFiscalForm)
{
    ASSERT_TRUE(front.FormStart(5, 1));
    ASSERT_TRUE(front.FormLine(QStringLiteral("Linia pierwsza"), 5, 1));
    ASSERT_TRUE(front.FormLine(QString(), 5, 2));
    ASSERT_TRUE(front.FormEnd(5));

    const QStringList expected = {
        QStringLiteral("*** HEADER ***"), QStringLiteral("Form: 5"),        QStringLiteral("FormLine:Linia pierwsza"),
        QStringLiteral("FormLine:"),      QStringLiteral("*** FOOTER ***"),
    };
    EXPECT_EQ(device, expected);
}

TEST_F(SimulatedPrinter, CountsCashInAndOutAndReportsIt)
{
    ASSERT_TRUE(front.CashIn(100));
    ASSERT_TRUE(front.CashOut(30));
    ASSERT_TRUE(front.CashBack(0.5));
    double cash = 0;
    ASSERT_TRUE(front.Cash(cash));
    EXPECT_DOUBLE_EQ(cash, 69.5);
    ASSERT_TRUE(front.ReportCash());

    const QStringList expected = {
        QStringLiteral("*** HEADER ***"), QStringLiteral("CashIn: 100.00"),    QStringLiteral("*** FOOTER ***"),
        QStringLiteral("*** HEADER ***"), QStringLiteral("CashOut: 30.00"),    QStringLiteral("*** FOOTER ***"),
        QStringLiteral("*** HEADER ***"), QStringLiteral("CashBack: 0.50"),    QStringLiteral("*** FOOTER ***"),
        QStringLiteral("*** HEADER ***"), QStringLiteral("CashReport: 69.50"), QStringLiteral("*** FOOTER ***"),
    };
    EXPECT_EQ(device, expected);
}

TEST_F(SimulatedPrinter, CashOperationsWorkInsideADocument)
{
    ASSERT_TRUE(front.TransactionStart(QString(), QString()));
    ASSERT_TRUE(front.CashIn(5));
    EXPECT_TRUE(front.InTransaction());
    EXPECT_EQ(device.size(), 5);
}

TEST_F(SimulatedPrinter, ReadsTheComputersClockAndStoresNoneOfItsOwn)
{
    TDateTime date = 0;
    ASSERT_TRUE(front.GetDateTime(date));
    EXPECT_LT(std::abs(DateTimeToQDateTime(date).secsTo(QDateTime::currentDateTime())), 60);
    ASSERT_TRUE(front.SetDateTime(1000));
    ASSERT_TRUE(front.GetDateTime(date));
    EXPECT_GT(date, 40000);
    EXPECT_TRUE(device.isEmpty());
}

TEST_F(SimulatedPrinter, KeepsTheRatesItIsGiven)
{
    QString rates;
    ASSERT_TRUE(front.GetVATRates(rates));
    EXPECT_EQ(rates, QStringLiteral("23#8#0#"));

    ASSERT_TRUE(front.SetVAT({QStringLiteral("23"), QStringLiteral("8"), QStringLiteral("5"), QStringLiteral("0")}));
    QStringList list;
    ASSERT_TRUE(front.GetVAT(list));
    const QStringList expected = {QStringLiteral("23"), QStringLiteral("8"), QStringLiteral("5"), QStringLiteral("0")};
    EXPECT_EQ(list, expected);
    ASSERT_TRUE(front.GetVATRates(rates));
    EXPECT_EQ(rates, QStringLiteral("23#8#5#0#"));
}

TEST_F(SimulatedPrinter, PrintsTheHeaderAndFooterItIsGiven)
{
    ASSERT_TRUE(front.SetHeader(QStringLiteral("Sklep Pod Lipą")));
    ASSERT_TRUE(front.SetFooter(QStringLiteral("Do zobaczenia")));
    QString header;
    QString footer;
    ASSERT_TRUE(front.GetHeader(header));
    ASSERT_TRUE(front.GetFooter(footer));
    EXPECT_EQ(header, QStringLiteral("Sklep Pod Lipą"));
    EXPECT_EQ(footer, QStringLiteral("Do zobaczenia"));

    ASSERT_TRUE(front.CashIn(1));
    const QStringList expected = {QStringLiteral("Sklep Pod Lipą"), QStringLiteral("CashIn: 1.00"),
                                  QStringLiteral("Do zobaczenia")};
    EXPECT_EQ(device, expected);
}

TEST_F(SimulatedPrinter, AnswersStatusQueriesAndFeedsPaper)
{
    int32_t code = 7;
    ASSERT_TRUE(front.DeviceStatusCode(code, true));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(front.InFiscalization());
    EXPECT_TRUE(front.CheckOptions(QStringLiteral("multiplepayments")));
    bool locked = true;
    EXPECT_TRUE(front.CheckTransactionItem(QStringLiteral("Chleb"), QStringLiteral("A"), locked));
    EXPECT_TRUE(front.OpenDrawer());
    EXPECT_TRUE(front.Beep());
    QString name;
    ASSERT_TRUE(front.GetVersionName(name));
    EXPECT_EQ(name, QStringLiteral("ZulPrinter v2.0"));
    EXPECT_TRUE(device.isEmpty());

    ASSERT_TRUE(front.Feed(2));
    EXPECT_EQ(device, QStringList(3, QString()));
    device.clear();
    ASSERT_TRUE(front.Feed(-1));
    EXPECT_TRUE(device.isEmpty());
    ASSERT_TRUE(front.PaperFeed());
    EXPECT_EQ(device, QStringList(1, QString()));
}

TEST_F(SimulatedPrinter, PrintsTheBuyerTaxNumberAfterTheTotals)
{
    TZulFiscalPrinter printing;
    QStringList printed;
    QStringList log;
    printing.setLowLog([&printed](TObject *, const QString &S) { printed.append(S); });
    ASSERT_TRUE(printing.Connect(QStringLiteral("simulate"), QStringLiteral("COM1"), QString(), 0, QString(), true,
                                 false, true));
    printing.setLog([&log](TObject *, const QString &S) { log.append(S); });

    ASSERT_TRUE(printing.TransactionStart(QString(), QStringLiteral("5252248481")));
    ASSERT_TRUE(printing.TransactionEnd(10, 10, 0, 0, QString(), true, QString(), 0, 0));

    const QStringList expected = {
        QStringLiteral("*** HEADER ***"),
        QStringLiteral("  **PARAGON**  "),
        QStringLiteral("25: NIP Nabywcy: 5252248481"),
        QStringLiteral("*** FOOTER ***"),
    };
    EXPECT_EQ(printed, expected);
    const QStringList expectedLog = {
        QStringLiteral("Fiskal: TransactionStart - SUCCESS"),
        QStringLiteral("Fiskal: LineAfterTransaction - SUCCESS"),
        QStringLiteral("Fiskal: EndLines - SUCCESS"),
        QStringLiteral("Fiskal: TransactionEnd - SUCCESS"),
    };
    EXPECT_EQ(log, expectedLog);
    int32_t number = 0;
    ASSERT_TRUE(printing.LastDocNumber(number, false));
    EXPECT_EQ(number, 1);
}

TEST_F(SimulatedPrinter, BuyerLinesOfAReceiptLeftOpenWaitForTheEndLines)
{
    TZulFiscalPrinter printing;
    QStringList printed;
    printing.setLowLog([&printed](TObject *, const QString &S) { printed.append(S); });
    ASSERT_TRUE(printing.Connect(QStringLiteral("simulate"), QStringLiteral("COM1"), QString(), 0, QString(), true,
                                 false, true));

    ASSERT_TRUE(printing.TransactionStart(QString(), QStringLiteral("5252248481")));
    ASSERT_TRUE(printing.TransactionEnd(10, 10, 0, 0, QString(), false, QString(), 0, 0));
    EXPECT_EQ(printed.size(), 2);
    ASSERT_TRUE(printing.LineAfterTransaction(26, QStringLiteral("Dziękujemy")));
    ASSERT_TRUE(printing.EndLinesAfterTransaction());

    const QStringList expected = {
        QStringLiteral("*** HEADER ***"),
        QStringLiteral("  **PARAGON**  "),
        QStringLiteral("26: Dziękujemy"),
        QStringLiteral("25: NIP Nabywcy: 5252248481"),
        QStringLiteral("*** FOOTER ***"),
    };
    EXPECT_EQ(printed, expected);
}

TEST_F(SimulatedPrinter, PrintsNoBuyerLineUnlessBothPrintFlagsAreSet)
{
    struct Case
    {
        bool printVATID;
        bool printVATIDLine;
    };
    const Case cases[] = {{false, false}, {true, false}, {false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.printVATID << c.printVATIDLine);
        TZulFiscalPrinter printing;
        QStringList printed;
        printing.setLowLog([&printed](TObject *, const QString &S) { printed.append(S); });
        ASSERT_TRUE(printing.Connect(QStringLiteral("simulate"), QStringLiteral("COM1"), QString(), 0, QString(),
                                     c.printVATID, false, c.printVATIDLine));
        ASSERT_TRUE(printing.TransactionStart(QString(), QStringLiteral("5252248481")));
        ASSERT_TRUE(printing.TransactionEnd(10, 10, 0, 0, QString(), true, QString(), 0, 0));
        const QStringList expected = {QStringLiteral("*** HEADER ***"), QStringLiteral("  **PARAGON**  "),
                                      QStringLiteral("*** FOOTER ***")};
        EXPECT_EQ(printed, expected);
    }
}

TEST_F(SimulatedPrinter, DisconnectFreesTheDriverAndAReconnectStartsAfresh)
{
    ASSERT_TRUE(front.TransactionStart(QString(), QString()));
    ASSERT_TRUE(end(true));
    ASSERT_TRUE(front.Disconnect());
    EXPECT_EQ(front.Printer(), nullptr);
    EXPECT_EQ(front.Protocol(), QStringLiteral("Nieznany"));
    EXPECT_FALSE(front.Beep());
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Brak połączenia z drukarką fiskalną!"));

    ASSERT_TRUE(front.AutoConnect());
    int32_t number = -1;
    ASSERT_TRUE(front.LastDocNumber(number, false));
    EXPECT_EQ(number, 0);
}

} // namespace
