// The project's own Posnet and Novitus XML drivers, through their front, print a receipt on the
// emulator over loopback TCP: the paper roll shows the receipt, and the settings file the
// counters it moved.
#include "tests/emulators/ZulEmulatorTestHost.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using zultest::EmulatorTest;

// A settings file with one section of the service's own.
QString settingsFile(const QTemporaryDir &lFolder)
{
    const QString config = lFolder.filePath(QStringLiteral("config.ini"));
    QFile file(config);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\r\nEmulator=1\r\n");
    return config;
}

QByteArray contentsOf(const QString &lFile)
{
    QFile file(lFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST_F(EmulatorTest, ThePosnetDriverPrintsAReceiptOnTheEmulator)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config.ini"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\r\nEmulator=1\r\n");
    }
    fHost->setConfigFile(config);
    const uint16_t port = listen();

    TZulFiscalPrinter front;
    ASSERT_TRUE(front.Connect("posnet", QString(), "127.0.0.1", port, QString(), false, false, false))
        << front.LastErrorStr().toStdString();
    ASSERT_TRUE(front.TransactionStart(QString(), QString())) << front.LastErrorStr().toStdString();
    ASSERT_TRUE(front.TransactionLine(QString::fromUtf8("Żurek łódzki"), 2, 12.30, 24.60, "A", 1, QString(), QString(),
                                      0, QString(), 0, 0, QString()))
        << front.LastErrorStr().toStdString();
    ASSERT_TRUE(front.TransactionEnd(24.60, 30, 0, 0, QString(), true, QString(), 0, 0))
        << front.LastErrorStr().toStdString();
    static_cast<void>(front.Disconnect());

    // The change goes back as a payment of its own with another flag: it is not printed.
    EXPECT_EQ(roll(), (QStringList{
                          "EMU:|----------------------------------------|",
                          "EMU:|               P O S N E T              |",
                          "EMU:|    D R U K A R K A  F I S K A L N A    |",
                          "EMU:|          My Company Sp. z o.o.         |",
                          "EMU:|              123-123-12-12             |",
                          "EMU:|2024-05-17                             1|",
                          "EMU:|     P A R A G O N   F I S K A L N Y    |",
                          "EMU:|Żurek łódzki         2szt. x12,30 24,60A|",
                          "EMU:|----------------------------------------|",
                          "EMU:|SPRZEDAŻ OPODATK. A                24,60|",
                          "EMU:|PTU A 23,00 %                       4,60|",
                          "EMU:|SUMA PTU                            4,60|",
                          "EMU:|SUMA PLN                           24,60|",
                          "EMU:|         #000  KIEROWNIK           09:05|",
                          "EMU:|               1234567890               |",
                          "EMU:|----------------------------------------|",
                          "EMU:|GOTÓWKA                        30,00 PLN|",
                          "EMU:|RESZTA                          5,40 PLN|",
                          "EMU:|----------------------------------------|",
                          "EMU:",
                      }));

    fHost.reset();
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One header and one receipt printed: only what changed is written.
    EXPECT_EQ(file.readAll(), QByteArray(
                  "[Settings]\r\n"
                  "Emulator=1\r\n"
                  "[EmulatorPosnet]\r\n"
                  "NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU=1\r\n"
                  "NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA=1\r\n"));
}

TEST_F(EmulatorTest, TheNovitusXMLDriverPrintsAReceiptOnTheEmulator)
{
    QTemporaryDir folder;
    const QString config = settingsFile(folder);
    // The protocol first: the Posnet emulator leaves no section of its own behind.
    fHost->setProtocol(QStringLiteral("NovitusXML"));
    fHost->setConfigFile(config);
    const uint16_t port = listen();

    TZulFiscalPrinter front;
    ASSERT_TRUE(front.Connect("novitus (xml)", QString(), "127.0.0.1", port, QString(), false, false, false))
        << front.LastErrorStr().toStdString();
    ASSERT_TRUE(front.TransactionStart(QString(), QString())) << front.LastErrorStr().toStdString();
    ASSERT_TRUE(front.TransactionLine(QString::fromUtf8("Żurek łódzki"), 2, 12.30, 24.60, "A", 1, QString(), QString(),
                                      0, QString(), 0, 0, QString()))
        << front.LastErrorStr().toStdString();
    ASSERT_TRUE(front.TransactionEnd(24.60, 30, 0, 0, QString(), true, QString(), 0, 0))
        << front.LastErrorStr().toStdString();
    static_cast<void>(front.Disconnect());

    // Payments are not printed.
    EXPECT_EQ(roll(), (QStringList{
                          "EMU:|----------------------------------------|",
                          "EMU:|              N O V I T U S             |",
                          "EMU:|    D R U K A R K A  F I S K A L N A    |",
                          "EMU:|          My Company Sp. z o.o.         |",
                          "EMU:|              123-123-12-12             |",
                          "EMU:|2024-05-17                             1|",
                          "EMU:|     P A R A G O N   F I S K A L N Y    |",
                          "EMU:|Żurek łódzki          2szt. x12,30 24,60|",
                          "EMU:|----------------------------------------|",
                          "EMU:|SPRZEDAŻ OPODATK. A                24,60|",
                          "EMU:|PTU A 23,00 %                       4,60|",
                          "EMU:|SUMA PTU                            4,60|",
                          "EMU:|SUMA PLN                           24,60|",
                          "EMU:|         #000  KIEROWNIK           09:05|",
                          "EMU:|               1234567890               |",
                          "EMU:|----------------------------------------|",
                      }));

    fHost.reset();
    // One header and one receipt printed: only what changed is written.
    EXPECT_EQ(contentsOf(config), QByteArray(
                  "[Settings]\r\n"
                  "Emulator=1\r\n"
                  "[EmulatorNovitusXML]\r\n"
                  "NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU=1\r\n"
                  "NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA=1\r\n"));
}

// A fractional quantity and a line discount count in the total the driver closes with; a close
// that does not add up fails with the error the emulator printed.
TEST_F(EmulatorTest, TheNovitusXMLDriverClosesWithQuantitiesAndDiscountsOrLearnsWhyNot)
{
    fHost->setProtocol(QStringLiteral("NovitusXML"));
    const uint16_t port = listen();

    TZulFiscalPrinter front;
    ASSERT_TRUE(front.Connect("novitus (xml)", QString(), "127.0.0.1", port, QString(), false, false, false))
        << front.LastErrorStr().toStdString();
    ASSERT_TRUE(front.TransactionStart(QString(), QString())) << front.LastErrorStr().toStdString();
    ASSERT_TRUE(front.TransactionLine(QStringLiteral("Woda"), 1.5, 4.00, 6.00, "A", 1, QString(), QString(), 1,
                                      QStringLiteral("Promocja"), 10, 0, QString()))
        << front.LastErrorStr().toStdString();
    EXPECT_TRUE(front.TransactionEnd(5.40, 10, 0, 0, QString(), true, QString(), 0, 0))
        << front.LastErrorStr().toStdString();
    EXPECT_TRUE(roll().contains(QStringLiteral("EMU:|Woda                  1,5szt. x4,00 6,00|")));
    EXPECT_TRUE(roll().contains(QStringLiteral("EMU:|SUMA PLN                            5,40|")));

    ASSERT_TRUE(front.TransactionStart(QString(), QString())) << front.LastErrorStr().toStdString();
    ASSERT_TRUE(front.TransactionLine(QStringLiteral("Chleb"), 2, 3.50, 7.00, "A", 1, QString(), QString(), 0,
                                      QString(), 0, 0, QString()))
        << front.LastErrorStr().toStdString();
    EXPECT_FALSE(front.TransactionEnd(7.01, 10, 0, 0, QString(), true, QString(), 0, 0));
    EXPECT_TRUE(front.LastErrorStr().contains(QStringLiteral("2005"))) << front.LastErrorStr().toStdString();
    static_cast<void>(front.Disconnect());
}

// A percentage off the whole receipt is rounded once, on its amount, by the driver as by the
// emulator: 10 % of 0.15 is 0.02, and both close at 0.13.
TEST_F(EmulatorTest, TheDriversCloseAPercentOffTheReceiptAtTheEmulatorsSum)
{
    for (const char *protocol : {"Posnet", "NovitusXML"}) {
        SCOPED_TRACE(protocol);
        fHost->setProtocol(QString::fromLatin1(protocol));
        const uint16_t port = listen();
        TZulFiscalPrinter front;
        ASSERT_TRUE(front.Connect(QString::fromLatin1(protocol) == u"Posnet" ? "posnet" : "novitus (xml)", QString(),
                                  "127.0.0.1", port, QString(), false, false, false))
            << front.LastErrorStr().toStdString();
        ASSERT_TRUE(front.TransactionStart(QString(), QString())) << front.LastErrorStr().toStdString();
        ASSERT_TRUE(front.TransactionLine(QStringLiteral("Woda"), 1, 0.15, 0.15, "A", 1, QString(), QString(), 0,
                                          QString(), 0, 0, QString()))
            << front.LastErrorStr().toStdString();
        EXPECT_TRUE(front.TransactionEnd(0.15, 0, 0, 0, QString(), true, QStringLiteral("Rabat"), 0, 10))
            << front.LastErrorStr().toStdString();
        EXPECT_TRUE(roll().contains(QStringLiteral("EMU:|SUMA PLN                            0,13|")))
            << roll().join('\n').toStdString();
        static_cast<void>(front.Disconnect());
        fHost->setEnabled(false);
        fEmulatorLog.Clear();
    }
}

} // namespace
