// The service's emulator host: set up from the settings at the fiscal-printer rebuild, taking
// up the state the last run left, and writing it back when the service ends.
#include "tests/emulators/ZulEmulatorTestHost.h"
#include "core/ZulIniFiles.h"
#include "tests/service/ZulServiceTestTree.h"

namespace {

using zultest::EmulatorClient;

class ServiceEmulator : public zultest::ServiceTest
{
};

TEST_F(ServiceEmulator, RunsTheHostTheSettingsAskForAndKeepsItsStateAcrossRuns)
{
    TQamFiscalPrinter &service = startOn("[Settings]\r\nEmulator=1\r\nEmulatorPort=0\r\n"
                                         "[EmulatorPosnet]\r\nNUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU=41\r\n"
                                         "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\n");
    TZulFiscalEmulator *host = service.Emulator();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->Enabled());
    EXPECT_EQ(host->Protocol(), QStringLiteral("Posnet"));
    EmulatorClient client(host->ListeningPort());
    EXPECT_EQ(client.Exchange("\x02scnt\t#E484\x03"), "\x02scnt\trd0\thn0\tbn41\tfn0\tnu123456789\t#85F3\x03");
    EXPECT_EQ(client.Exchange("\x02trinit\t#911D\x03"), "\x02trinit\t#911D\x03");
    client.Close();

    // A rebuild keeps the host and its state.
    EXPECT_TRUE(service.InitPrinters());
    EXPECT_EQ(service.Emulator(), host);
    EXPECT_TRUE(fTree.read(fTree.logFile("logsEmu-"))
                    .contains(QStringLiteral(" *** FiscalEmulator: Enabled (Port: 0, Protocol: Posnet) BETA!")));

    fApp.reset();
    const TIniFile ini(fTree.configFile(), QString(), true);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("EmulatorPosnet"), QStringLiteral("NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU"), 0), 41);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("EmulatorPosnet"), QStringLiteral("NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA"), 0), 1);
    EXPECT_EQ(ini.ReadString(QStringLiteral("FiscalPrinter1"), QStringLiteral("Name"), QString()), QStringLiteral("kasa1"));
}

// An emulator nobody switched on or used adds nothing to the settings file.
TEST_F(ServiceEmulator, AnEmulatorThatDidNotRunWritesNoKeys)
{
    const QByteArray settings = "[Settings]\r\nEmulator=0\r\n"
                                "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\n";
    TQamFiscalPrinter &service = startOn(settings);
    ASSERT_NE(service.Emulator(), nullptr);
    fApp.reset();
    // The start counter is the program's own.
    EXPECT_EQ(fTree.read(fTree.configFile()).toUtf8(),
              "[Settings]\r\nRun=1\r\nEmulator=0\r\n[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\n");
}

} // namespace
