// The emulator host: its protocols, switching its server on and off, its clients, a port it
// cannot have, and the emulated printer's state in the settings file across runs.
#include "tests/emulators/ZulEmulatorTestHost.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

using zultest::EmulatorClient;
using zultest::EmulatorTest;

TEST(ZulFiscalEmulatorProtocols, ListsPosnetThenNovitusXML)
{
    EXPECT_EQ(TZulFiscalEmulator::getProtocols(), QStringLiteral("Posnet|NovitusXML"));
    EXPECT_EQ(TZulFiscalEmulator::getSupportedProtocols(), QStringLiteral("Posnet\r\nNovitusXML\r\n"));
    EXPECT_EQ(TZulFiscalEmulator::getProtocolsArray(), (QStringList{"Posnet", "NovitusXML"}));
}

TEST_F(EmulatorTest, KeepsItsEmulatorForTheSameProtocolAndHasNoneForAnUnknownOne)
{
    TZulFiscalEmulatorBase *posnet = fHost->Emulator();
    ASSERT_NE(posnet, nullptr);
    EXPECT_EQ(fHost->Protocol(), QStringLiteral("Posnet"));

    fHost->setProtocol(QStringLiteral("  POSNET "));
    EXPECT_EQ(fHost->Emulator(), posnet);

    fHost->setProtocol(QStringLiteral("Thermal"));
    EXPECT_EQ(fHost->Emulator(), nullptr);
    EXPECT_EQ(fHost->Protocol(), QString());
    listen();
    EXPECT_EQ(fEmulatorLog.Lines(), QStringList{" *** FiscalEmulator: Enabled (Port: 0, Protocol: ) BETA!"});
}

TEST_F(EmulatorTest, WritesOneLineForEachRealSwitch)
{
    fHost->setEnabled(false);
    listen();
    fHost->setEnabled(true);
    fHost->setEnabled(false);
    fHost->setEnabled(false);

    EXPECT_EQ(fEmulatorLog.Lines(), (QStringList{" *** FiscalEmulator: Enabled (Port: 0, Protocol: Posnet) BETA!",
                                                 " *** FiscalEmulator: Disabled"}));
    EXPECT_FALSE(fHost->Enabled());
}

TEST_F(EmulatorTest, SwitchingOffDisconnectsEveryClient)
{
    const uint16_t port = listen();
    EmulatorClient first(port);
    EmulatorClient second(port);
    ASSERT_TRUE(zultest::WaitUntil([&] { return fHost->ClientCount() == 2; }));
    EXPECT_EQ(fHost->ClientList(), (QStringList{"127.0.0.1", "127.0.0.1"}));
    EXPECT_EQ(fMainLog.Lines(), QStringList{QStringLiteral("FiscalEmulator: Status: Listening on port %1").arg(port)});

    fHost->setEnabled(false);

    EXPECT_TRUE(first.ClosedByServer());
    EXPECT_TRUE(second.ClosedByServer());
    EXPECT_EQ(fHost->ClientCount(), 0);
    const QString connected = QStringLiteral("EMU:Połączono...127.0.0.1  // 127.0.0.1  @ 2024-05-17->09:05:07");
    const QString disconnected = QStringLiteral("EMU:Rozłączono... 127.0.0.1  // 127.0.0.1  @ 2024-05-17->09:05:07");
    EXPECT_EQ(fEmulatorLog.Lines().count(connected), 2);
    EXPECT_EQ(fEmulatorLog.Lines().count(disconnected), 2);
}

TEST_F(EmulatorTest, APortItCannotHaveIsReportedAndTheHostStaysOn)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any));
    fHost->setPort(holder.serverPort());

    fHost->setEnabled(true);

    EXPECT_TRUE(fHost->Enabled());
    EXPECT_EQ(fHost->ListeningPort(), 0);
    EXPECT_EQ(fHost->ClientCount(), 0);
    ASSERT_EQ(fMainLog.Lines().size(), 1);
    EXPECT_TRUE(fMainLog.Lines().at(0).startsWith(u" *** FiscalEmulator: Error: ")) << fMainLog.Lines().at(0).toStdString();

    // The next switch-off and switch-on tries again.
    holder.close();
    fHost->setEnabled(false);
    EXPECT_NE(listen(), 0);
}

// The host starts with a Posnet emulator before it knows the settings file; the state the last
// run left is taken up when it gets the file, and written back when the host goes.
TEST_F(EmulatorTest, TakesUpThePrinterStateTheLastRunLeftAndWritesItBack)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config.ini"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\r\nEmulator=1\r\n[EmulatorPosnet]\r\nLICZNIK_RAPORTOW_DOBOWYCH=3\r\n"
                   "NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA=7\r\nNUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU=5\r\n"
                   "NUMER_OSTATNIO_WYDRUKOWANEJ_FAKTURY=2\r\nKASJER=ANNA\r\nPTU_B=5\r\n");
    }
    fHost->setConfigFile(config);
    EmulatorClient client(listen());
    EXPECT_EQ(client.Exchange("\x02scnt\t#E484\x03"), "\x02scnt\trd3\thn7\tbn5\tfn2\tnu123456789\t#45A5\x03");

    EXPECT_EQ(client.Exchange("\x02trinit\t#911D\x03"), "\x02trinit\t#911D\x03");
    client.Close();
    fHost.reset();

    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The keys the file had stay where they were, with their new values; nothing is added
    // that the run did not change.
    EXPECT_EQ(file.readAll(), QByteArray(
                  "[Settings]\r\n"
                  "Emulator=1\r\n"
                  "[EmulatorPosnet]\r\n"
                  "LICZNIK_RAPORTOW_DOBOWYCH=3\r\n"
                  "NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA=8\r\n"
                  "NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU=5\r\n"
                  "NUMER_OSTATNIO_WYDRUKOWANEJ_FAKTURY=2\r\n"
                  "KASJER=ANNA\r\n"
                  "PTU_B=5\r\n"));
}

} // namespace
