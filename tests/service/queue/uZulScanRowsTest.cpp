// TZulScanner against SANE's test backend (device test:0), recording its scans as the
// queue's scan rows (TZulScanRows) in a SQLite service database with the job table
// zul_receipts: connection by name, the scan row and its outcomes (image, cancel, jam),
// scans that keep their own rows, the sweep of stale rows, a scan without a database, and
// the scan window's buttons.
#include "devices/scanner/uScanner.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/queue/uZulScanRows.h"

#include "database/ZulDatabases.h"
#include "tests/ZulSaneTestBackend.h"
#include "devices/scanner/ZulScanWindow.h"
#include "tests/ZulTestApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace {

[[maybe_unused]] ::testing::Environment *const gApplication =
    ::testing::AddGlobalTestEnvironment(new ZulTestApplication);

// zul_receipts as the service creates it.
const char kReceipts[] = "id;INT@iddoc;INT@psource;int@ptype;int@pdate;datetime@pstatus;INT@perrorcode;INT@"
                         "perrorstr;VARCHAR;245@prnodoc;VARCHAR@pridn;VARCHAR@pridng;VARCHAR@premoteid;VARCHAR@"
                         "premotestep;VARCHAR@pdata;BLOB@psend;INT@pprintdate;DATETIME@pxmlsource;INT@pcmdres;TEXT@"
                         "pprinter;VARCHAR@idtrans;INT@powner;VARCHAR";

// Serves the main thread's events until lDone holds or 15 s have passed.
bool serveEventsUntil(const std::function<bool()> &lDone)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (lDone() || clock.elapsed() > 15000)
            loop.quit();
    });
    check.start(2);
    if (!lDone())
        loop.exec();
    return lDone();
}

// One zul_receipts row by column name (small letters); empty when the row is missing.
using Row = QMap<QString, QVariant>;

class ScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ZulUseSaneTestBackend() || !TZulScanner::getScannersArray().contains(QStringLiteral("test:0")))
            GTEST_SKIP() << "SANE's test backend is not installed (sane-utils, libsane1)";
        ASSERT_TRUE(fDir.isValid());
        fDb = TQamDatabase::CreateByLinkText(fDir.filePath(QStringLiteral("database.dat")));
        fDb->CreateTable(QStringLiteral("zul_receipts"), QString::fromLatin1(kReceipts), false);
        fScanner = std::make_unique<TZulScanner>();
        fScanner->setLog([this](TObject *, const QString &S) { fLog.append(S); });
        fScanner->setLowLog([this](TObject *, const QString &S) { fLowLog.append(S); });
        fScanner->setRecordsProvider([this] { return &fRows; });
    }
    void TearDown() override
    {
        fScanner.reset();
        fDb.reset();
    }

    // test:0 with the backend's defaults: the backend keeps a device's options for the
    // process's life, past the scanner that set them.
    bool connectTestScanner()
    {
        const std::pair<const char *, const char *> defaults[] = {
            {"read-return-value", "Default"}, {"mode", "Gray"}, {"depth", "8"}, {"resolution", "50"},
            {"br-x", "80"}, {"br-y", "100"}, {"test-picture", "Solid black"},
        };
        for (const auto &[name, value] : defaults)
            fScanner->SetOption(QString::fromLatin1(name), QString::fromLatin1(value));
        return fScanner->Connect(QStringLiteral("test:0")) && serveEventsUntil([this] { return fScanner->Connected(); });
    }
    // Serves events until lScanner's device search has ended: connected, or its error set.
    static bool searched(const TZulScanner &lScanner)
    {
        return serveEventsUntil([&] { return lScanner.Connected() || !lScanner.LastErrorStr().isEmpty(); });
    }
    Row row(int64_t lId) const
    {
        const TQamResultData data = fDb->RunQuery(QStringLiteral("SELECT * FROM zul_receipts WHERE id=%1").arg(lId));
        Row result;
        for (const QVariantList &values : data.Rows)
            for (qsizetype i = 0; i < values.size(); ++i)
                result[data.ColumnNames.at(i).toLower()] = values.at(i);
        return result;
    }
    int status(int64_t lId) const { return row(lId).value(QStringLiteral("pstatus")).toInt(); }
    // Serves events until the row has left status 3; its status then.
    int outcome(int64_t lId) const
    {
        EXPECT_TRUE(serveEventsUntil([&] { return status(lId) != ZulDocumentStatus::Scanning; })) << "row " << lId;
        return status(lId);
    }
    int64_t insertRow(const QString &lDate, int lStatus) const
    {
        return fDb->ExecSQL(QStringLiteral("INSERT INTO zul_receipts (pdate, pstatus, ptype, perrorcode) VALUES "
                                           "('%1', %2, 4, 0)")
                                .arg(lDate)
                                .arg(lStatus));
    }
    TZulScanWindow *window() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *scanWindow = dynamic_cast<TZulScanWindow *>(widget); scanWindow && scanWindow->isVisible())
                return scanWindow;
        return nullptr;
    }
    static void press(TZulScanWindow *lWindow, const char *lButton)
    {
        ASSERT_NE(lWindow, nullptr);
        auto *button = lWindow->findChild<QPushButton *>(QString::fromLatin1(lButton));
        ASSERT_NE(button, nullptr) << lButton;
        button->click();
    }

    QTemporaryDir fDir;
    std::unique_ptr<TQamDatabase> fDb;
    TZulScanRows fRows{[this] { return fDb.get(); }};
    std::unique_ptr<TZulScanner> fScanner;
    QStringList fLog;
    QStringList fLowLog;
};

// ---- Connection -----------------------------------------------------------------------------

TEST_F(ScannerTest, ConnectsByDeviceNameThenModelNameWithLetterCaseCounting)
{
    struct Case
    {
        const char *port;
        bool connects;
    };
    const Case cases[] = {
        {"test:0", true}, {"test:1", true}, {"frontend-tester", true},
        {"TEST:0", false}, {"Frontend-Tester", false}, {"test", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        TZulScanner scanner;
        // The search runs apart; its outcome comes through the events.
        EXPECT_TRUE(scanner.Connect(QString::fromLatin1(c.port)));
        EXPECT_TRUE(searched(scanner));
        EXPECT_EQ(scanner.Connected(), c.connects);
        EXPECT_EQ(scanner.LastErrorStr(), c.connects ? QString() : QStringLiteral("Scanner not found!"));
        EXPECT_EQ(scanner.LastCom(), QString::fromLatin1(c.port));
    }
    EXPECT_EQ(TZulScanner::getScanners(), QStringLiteral("test:0|test:1"));
}

TEST_F(ScannerTest, FailedConnectIsLoggedAsAnErrorAndScansNothing)
{
    EXPECT_TRUE(fScanner->Connect(QStringLiteral("Test:0")));
    EXPECT_TRUE(searched(*fScanner));
    EXPECT_EQ(fLog, QStringList({QStringLiteral("Skaner: Nawiązywanie połączenia... [Test:0]"),
                                 QStringLiteral("Skaner: Błąd połączenia z Test:0"),
                                 QStringLiteral("Error: Scanner not found!")}));
    EXPECT_EQ(fScanner->Scan(false, 4), 0);
    EXPECT_EQ(fDb->RunQuery(QStringLiteral("SELECT count(*) FROM zul_receipts")).Rows.value(0).value(0).toInt(), 0);
}

// A scan asked for while the device is still sought waits for the search, serving the events.
TEST_F(ScannerTest, AScanAskedForWhileTheDeviceIsSoughtWaitsForTheSearch)
{
    ASSERT_TRUE(fScanner->Connect(QStringLiteral("test:0")));
    const int64_t id = fScanner->Scan(false, 4);
    ASSERT_GT(id, 0) << fScanner->LastErrorStr().toStdString();
    EXPECT_EQ(outcome(id), 4);
}

// ---- Outcomes -------------------------------------------------------------------------------

TEST_F(ScannerTest, ScanStoresABase64BitmapOfTheSizeTheOptionsAsk)
{
    struct Case
    {
        QList<QPair<QString, QString>> options;
        int width, height;
        QRgb pixel;
    };
    const Case cases[] = {
        // The backend's default: 80 x 100 mm at 50 dpi, grey, solid black.
        {{}, 157, 196, qRgb(0, 0, 0)},
        {{{"mode", "Color"}, {"resolution", "127"}, {"br-x", "40"}, {"br-y", "20"}, {"test-picture", "Solid white"}},
         200, 100, qRgb(255, 255, 255)},
        // Line art: a set bit is black.
        {{{"mode", "Gray"}, {"depth", "1"}, {"br-x", "8"}, {"br-y", "4"}, {"test-picture", "Solid black"}}, 40, 20,
         qRgb(0, 0, 0)},
        {{{"mode", "Color"}, {"depth", "16"}, {"test-picture", "Solid white"}}, 40, 20, qRgb(255, 255, 255)},
    };
    ASSERT_TRUE(connectTestScanner());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        for (const auto &[name, value] : c.options)
            fScanner->SetOption(name, value);
        const int64_t id = fScanner->Scan(false, 4);
        ASSERT_GT(id, 0);
        const Row started = row(id);
        EXPECT_EQ(started.value("pstatus").toInt(), 3);
        EXPECT_EQ(started.value("ptype").toInt(), 4);
        EXPECT_EQ(started.value("psource").toInt(), 4);
        EXPECT_EQ(started.value("psend").toInt(), 0);
        EXPECT_EQ(started.value("pprinter").toString(), QStringLiteral("test:0"));

        ASSERT_EQ(outcome(id), 4);
        const Row done = row(id);
        EXPECT_EQ(done.value("perrorcode").toInt(), 0);
        EXPECT_EQ(done.value("perrorstr").toString(), QString());
        const QByteArray bitmap = QByteArray::fromBase64(done.value("pdata").toByteArray());
        ASSERT_GT(bitmap.size(), 26);
        EXPECT_EQ(bitmap.left(2), QByteArray("BM"));
        const auto field = [&](int lAt) { return qFromLittleEndian<int32_t>(bitmap.constData() + lAt); };
        EXPECT_EQ(field(18), c.width);
        EXPECT_EQ(std::abs(field(22)), c.height);
        const QImage image = QImage::fromData(bitmap, "BMP");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixel(c.width / 2, c.height / 2), c.pixel);
    }
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("Skaner: Acquire...")));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("Skaner: Complete.")));
}

TEST_F(ScannerTest, ReadStatusOfTheDeviceDecidesTheRow)
{
    struct Case
    {
        const char *readStatus;
        int status;
        int errorCode;
        const char *errorText;
        const char *lastError;
    };
    const Case cases[] = {
        {"SANE_STATUS_CANCELLED", 7, 0, "", "Scanning canceled!"},
        {"SANE_STATUS_JAMMED", 6, 6, "Scanning error! Code: 6", "Scanning error! Code: 6"},
        {"SANE_STATUS_COVER_OPEN", 6, 8, "Scanning error! Code: 8", "Scanning error! Code: 8"},
        {"SANE_STATUS_IO_ERROR", 6, 9, "Scanning error! Code: 9", "Scanning error! Code: 9"},
    };
    ASSERT_TRUE(connectTestScanner());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.readStatus);
        fLowLog.clear();
        fScanner->SetOption(QStringLiteral("read-return-value"), QString::fromLatin1(c.readStatus));
        const int64_t id = fScanner->Scan(false, 2);
        ASSERT_GT(id, 0);
        EXPECT_EQ(outcome(id), c.status);
        const Row done = row(id);
        EXPECT_EQ(done.value("perrorcode").toInt(), c.errorCode);
        EXPECT_EQ(done.value("perrorstr").toString(), QString::fromLatin1(c.errorText));
        EXPECT_TRUE(done.value("pdata").toByteArray().isEmpty());
        EXPECT_EQ(fScanner->LastErrorStr(), QString::fromLatin1(c.lastError));
        EXPECT_FALSE(fLowLog.contains(QStringLiteral("Skaner: Acquire...")));
    }
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("Skaner:Scanning error! Code: 9")));
}

TEST_F(ScannerTest, AnOptionTheDeviceRefusesFailsTheScanWithSanesStatus)
{
    ASSERT_TRUE(connectTestScanner());
    fScanner->SetOption(QStringLiteral("no-such-option"), QStringLiteral("1"));
    const int64_t id = fScanner->Scan(false, 0);
    EXPECT_EQ(outcome(id), 6);
    EXPECT_EQ(row(id).value("perrorcode").toInt(), 4);  // SANE_STATUS_INVAL
}

// Each scan's outcome goes to its own row, however close together they were started.
TEST_F(ScannerTest, TwoScansInARowKeepTheirOwnRows)
{
    ASSERT_TRUE(connectTestScanner());
    const int64_t first = fScanner->Scan(false, 0);
    fScanner->SetOption(QStringLiteral("read-return-value"), QStringLiteral("SANE_STATUS_JAMMED"));
    const int64_t second = fScanner->Scan(false, 0);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    EXPECT_EQ(outcome(first), 4);
    EXPECT_EQ(outcome(second), 6);
    EXPECT_FALSE(row(first).value("pdata").toByteArray().isEmpty());
    EXPECT_EQ(row(second).value("perrorcode").toInt(), 6);
}

// A command of another thread scans: the acquisition starts on the main thread, which the
// caller waits for.
TEST_F(ScannerTest, ScanFromAnotherThreadStartsOnTheMainThread)
{
    ASSERT_TRUE(connectTestScanner());
    std::future<int64_t> scan = std::async(std::launch::async, [this] { return fScanner->Scan(false, 9); });
    ASSERT_TRUE(serveEventsUntil([&] { return scan.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const int64_t id = scan.get();
    ASSERT_GT(id, 0);
    EXPECT_EQ(outcome(id), 4);
    EXPECT_EQ(row(id).value("psource").toInt(), 9);
}

// A scan's outcome only changes a row still scanning: a late event leaves a swept row alone.
TEST_F(ScannerTest, LateOutcomeLeavesAFinishedRowAlone)
{
    ASSERT_TRUE(connectTestScanner());
    const int64_t id = fScanner->Scan(false, 0);
    // Another run decided this row before the image came.
    fDb->ExecSQL(QStringLiteral("UPDATE zul_receipts SET pstatus=6, perrorcode=999, perrorstr='Timout!' WHERE id=%1")
                     .arg(id));
    ASSERT_TRUE(serveEventsUntil([&] { return fLowLog.contains(QStringLiteral("Skaner: Complete.")); }));
    const Row done = row(id);
    EXPECT_EQ(done.value("pstatus").toInt(), 6);
    EXPECT_EQ(done.value("perrorcode").toInt(), 999);
    EXPECT_TRUE(done.value("pdata").toByteArray().isEmpty());
}

TEST_F(ScannerTest, ScanSweepsRowsScanningForNineHundredSecondsOrMore)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0, 0));
    fScanner->setClock([now] { return now; });
    const int64_t stale = insertRow(QStringLiteral("2026-03-02 09:44:59"), 3);       // 901 s before
    const int64_t recent = insertRow(QStringLiteral("2026-03-02 09:45:01"), 3);      // 899 s before
    const int64_t finished = insertRow(QStringLiteral("2026-03-02 08:00:00"), 4);    // long done
    ASSERT_TRUE(connectTestScanner());
    const int64_t id = fScanner->Scan(false, 0);
    EXPECT_EQ(row(id).value("pdate").toString().left(19), QStringLiteral("2026-03-02 10:00:00"));

    const Row swept = row(stale);
    EXPECT_EQ(swept.value("pstatus").toInt(), 6);
    EXPECT_EQ(swept.value("perrorcode").toInt(), 999);
    EXPECT_EQ(swept.value("perrorstr").toString(), QStringLiteral("Timout!"));
    EXPECT_EQ(status(recent), 3);
    EXPECT_EQ(status(finished), 4);
    EXPECT_EQ(outcome(id), 4);
}

TEST_F(ScannerTest, ScanWithoutAServiceDatabaseIsAnErrorAndWritesNothing)
{
    ASSERT_TRUE(connectTestScanner());
    fLog.clear();
    fScanner->setRecordsProvider([] { return nullptr; });
    EXPECT_EQ(fScanner->Scan(false, 0), 0);
    EXPECT_EQ(fScanner->LastErrorStr(), QStringLiteral("No service database!"));
    EXPECT_EQ(fLog, QStringList({QStringLiteral("Error: No service database!"),
                                 QStringLiteral("Skaner: Scan - FAIL No service database!")}));
    EXPECT_EQ(fDb->RunQuery(QStringLiteral("SELECT count(*) FROM zul_receipts")).Rows.value(0).value(0).toInt(), 0);
}

TEST_F(ScannerTest, DisconnectLogsSuccessAndEndsTheConnection)
{
    ASSERT_TRUE(connectTestScanner());
    fLog.clear();
    EXPECT_TRUE(fScanner->Disconnect());
    EXPECT_FALSE(fScanner->Connected());
    EXPECT_EQ(fLog, QStringList({QStringLiteral("Skaner: Disconnect - SUCCESS")}));
    EXPECT_EQ(fScanner->Scan(false, 0), 0);
    EXPECT_TRUE(fScanner->AutoConnect());
}

// ---- The scan window ------------------------------------------------------------------------

TEST_F(ScannerTest, ScanWindowScansOnScanAndCancelsOnCancel)
{
    ASSERT_TRUE(connectTestScanner());

    const int64_t scanned = fScanner->Scan(true, 0);
    TZulScanWindow *first = window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isModal());
    press(first, "btnScan");
    EXPECT_EQ(outcome(scanned), 4);
    EXPECT_EQ(window(), nullptr);

    const int64_t cancelled = fScanner->Scan(true, 0);
    // Nothing is scanned while the window waits.
    QCoreApplication::processEvents();
    EXPECT_EQ(status(cancelled), 3);
    press(window(), "btnCancel");
    EXPECT_EQ(outcome(cancelled), 7);
    EXPECT_TRUE(row(cancelled).value("pdata").toByteArray().isEmpty());
    EXPECT_EQ(window(), nullptr);
}

} // namespace
