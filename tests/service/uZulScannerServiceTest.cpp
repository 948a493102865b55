// The service with scanners configured on SANE's test backend: the list comes up at the
// fourth tick, the lookup finds its scanners, and a scan through one ends as a scan row of
// the service's own database that the document pool leaves alone.
#include "tests/ZulSaneTestBackend.h"
#include "tests/service/ZulServiceTestTree.h"
#include "devices/scanner/uScanner.h"
#include "service/queue/uZulPrinterTables.h"

namespace {

using namespace zultest;

const QByteArray kTwoScanners = "[Scanner1]\r\nName=skaner\r\nPort=test:0\r\n"
                                "[Scanner2]\r\nName=drugi\r\nPort=test:1\r\nDefault=1\r\n"
                                "[Scanner3]\r\nName=brak\r\nPort=TEST:0\r\n";

class ScannerServiceTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        if (!ZulUseSaneTestBackend() || !TZulScanner::getScannersArray().contains(QStringLiteral("test:0")))
            GTEST_SKIP() << "SANE's test backend is not installed (sane-utils, libsane1)";
        ServiceTest::SetUp();
    }
    static QMap<QString, QString> documentRow(TQamFiscalPrinter &lService, int64_t lId)
    {
        for (const auto &row : documentRows(lService))
            if (row.value(QStringLiteral("id")).toLongLong() == lId)
                return row;
        return {};
    }
};

TEST_F(ScannerServiceTest, ScannersComeUpAtTheFourthTickAndAScanEndsInTheServiceDatabase)
{
    fTree.writeConfig(kTwoScanners);
    TQamFiscalPrinter &service = start();
    tick(service, 1, 3);
    EXPECT_EQ(service.FindScanner(QStringLiteral("skaner")), nullptr);
    tick(service, 4, 4);

    const auto scanner = service.FindScanner(QStringLiteral(" SKANER "));
    ASSERT_NE(scanner, nullptr);
    // Each scanner's device is looked for apart: its outcome comes through the events.
    EXPECT_TRUE(serveEventsUntil([&] { return scanner->Connected(); }));
    EXPECT_EQ(scanner->LastCom(), QStringLiteral("test:0"));
    ASSERT_NE(service.Scanner(), nullptr);
    EXPECT_EQ(service.Scanner(), service.FindScanner(QStringLiteral("drugi")));
    EXPECT_EQ(service.FindScanner(QStringLiteral("@")), service.Scanner());
    EXPECT_TRUE(serveEventsUntil([&] { return service.Scanner()->Connected(); }));
    const auto missing = service.FindScanner(QStringLiteral("brak"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(serveEventsUntil([&] { return missing->LastErrorStr() == QStringLiteral("Scanner not found!"); }));
    EXPECT_FALSE(missing->Connected());
    EXPECT_TRUE(service.InitScanner());

    const int64_t id = scanner->Scan(false, ZulJobSource::Http);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(serveEventsUntil([&] { return documentRow(service, id).value("pstatus") != "3"; }));
    const auto row = documentRow(service, id);
    EXPECT_EQ(row.value("pstatus"), "4");
    EXPECT_EQ(row.value("ptype"), "4");
    EXPECT_EQ(row.value("psource"), "6");
    EXPECT_EQ(row.value("pprinter"), "test:0");
    EXPECT_TRUE(QByteArray::fromBase64(row.value("pdata").toLatin1()).startsWith("BM"));

    // The document pool never takes a scan row, not even when asked for it by id.
    EXPECT_TRUE(service.RunPool(int32_t(id), true));
    EXPECT_TRUE(service.RunPool(0, true));
    EXPECT_EQ(documentRow(service, id), row);

    const QString mainLog = fTree.read(fTree.logFile("logsA-"));
    EXPECT_TRUE(mainLog.contains(QStringLiteral("Skaner: Nawiązano połączenie z test:0"))) << qPrintable(mainLog);
    EXPECT_TRUE(mainLog.contains(QStringLiteral("Skaner: Błąd połączenia z TEST:0")));
    EXPECT_TRUE(mainLog.contains(QStringLiteral("Error: Scanner not found!")));
    EXPECT_TRUE(fTree.read(fTree.logFile("logsB-")).contains(QStringLiteral("Skaner: Complete.")));
}

TEST_F(ScannerServiceTest, WithoutScannerSectionsThereIsNoCurrentScanner)
{
    TQamFiscalPrinter &service = start();
    EXPECT_TRUE(service.InitScanners());
    EXPECT_EQ(service.Scanner(), nullptr);
    EXPECT_FALSE(service.InitScanner());
}

} // namespace
