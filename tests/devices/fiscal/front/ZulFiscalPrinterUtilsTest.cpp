#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "platform/ZulProgramEnd.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Utils = TZulFiscalPrinterUtils;
using Clock = std::chrono::steady_clock;

// ---- Numbers and amounts -------------------------------------------------------------------

TEST(TZulFiscalPrinterUtils, CorrectD2SRoundsHalvesUpAndWritesPlainAmounts)
{
    struct Case
    {
        double value;
        int32_t precision;
        const char *expected;
    };
    const Case cases[] = {
        {1.005, 2, "1.01"},              // stored just below the half
        {2.675, 2, "2.68"},
        {0, 2, "0.00"},
        {1000000, 2, "1000000.00"},      // no thousands separator
        {1234.565, 2, "1234.57"},
        {-2.5, 2, "-2.50"},
        {1.2345, 0, "1.23"},             // 0: the currency decimals, 2
        {1.2351, -3, "1.24"},
        {12.3445, 3, "12.345"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "0.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Utils::CorrectD2S(c.value, c.precision), QString::fromLatin1(c.expected));
    }
}

TEST(TZulFiscalPrinterUtils, RoundCorrectNudgesPositiveHalvesOnly)
{
    EXPECT_DOUBLE_EQ(Utils::RoundCorrect(1.005, 2), 1.006);  // a tenth of the last place added
    EXPECT_DOUBLE_EQ(Utils::RoundCorrect(1.004, 2), 1.004);
    EXPECT_DOUBLE_EQ(Utils::RoundCorrect(-1.005, 2), -1.005);
    EXPECT_EQ(Utils::RoundCorrect(std::numeric_limits<double>::infinity(), 2), 0);
}

TEST(TZulFiscalPrinterUtils, CorrectD2DAndCurrToStrDWorkInHundredths)
{
    EXPECT_DOUBLE_EQ(Utils::CorrectD2D(1.005), 1.01);
    EXPECT_DOUBLE_EQ(Utils::CorrectD2D(2.675), 2.68);
    EXPECT_DOUBLE_EQ(Utils::CorrectD2D(-1.005), -1.0);

    struct Case
    {
        double value;
        const char *expected;
    };
    const Case cases[] = {
        {12.345, "1235"}, {0.1 + 0.2, "30"}, {12.30, "1230"}, {0.5, "50"}, {-1.5, "-150"},
        {0, "0"},         {1e20, "10000000000000000000000"},  // beyond any integer type: still exact text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Utils::CurrToStrD(c.value), QString::fromLatin1(c.expected));
    }
}

TEST(TZulFiscalPrinterUtils, FloatToStrDWritesFixedDecimalsAndTrimsOnRequest)
{
    struct Case
    {
        double value;
        int32_t precision;
        bool trunc;
        const char *expected;
    };
    const Case cases[] = {
        {2.5, 3, true, "2.5"},   {3, 2, true, "3"},       {100, 0, true, "100"},   {2.5, 3, false, "2.500"},
        {-0.1, 2, true, "-0.1"}, {1050, 2, true, "1050"}, {0.25, 1, false, "0.3"}, {3, -1, false, "3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Utils::FloatToStrD(c.value, c.precision, c.trunc), QString::fromLatin1(c.expected));
    }
}

TEST(TZulFiscalPrinterUtils, StrToFloatDGivesZeroForAnythingButANumber)
{
    struct Case
    {
        const char *text;
        double expected;
    };
    const Case cases[] = {
        {"12.5", 12.5}, {" 7 ", 7}, {"-0.25", -0.25}, {"1e3", 1000},
        {"12,5", 0},    {"abc", 0}, {"", 0},          {"inf", 0},     {"nan", 0}, {"1.5 zł", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Utils::StrToFloatD(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(TZulFiscalPrinterUtils, StrToIntDReadsTheWholePartOrGivesTheDefault)
{
    struct Case
    {
        const char *text;
        int32_t def;
        int32_t expected;
    };
    const Case cases[] = {
        {" 12,50 ", 0, 12},   {"12.99", 0, 12},         {"abc", 7, 7},
        {"-5", 0, -5},        {"", 3, 3},               {"$1F", 0, 31},
        {" 3 , 4", 0, 3},     {"1 2", 9, 9},            {"2147483648", 1, 1},
        {"-2147483648", 0, std::numeric_limits<int32_t>::min()},
        {"2147483647", 0, 2147483647},                  {".5", 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utils::StrToIntD(QString::fromLatin1(c.text), c.def), c.expected);
    }
}

TEST(TZulFiscalPrinterUtils, BooleansTravelAsOneAndZero)
{
    EXPECT_EQ(Utils::BoolToInt(true), 1);
    EXPECT_EQ(Utils::BoolToInt(false), 0);
    EXPECT_EQ(Utils::BoolToStrD(true), QStringLiteral("1"));
    EXPECT_EQ(Utils::BoolToStrD(false), QStringLiteral("0"));
    EXPECT_EQ(Utils::BoolToStrD(int32_t(1)), QStringLiteral("1"));
    EXPECT_EQ(Utils::BoolToStrD(int32_t(2)), QStringLiteral("0"));
    EXPECT_EQ(Utils::BoolToStrD(int32_t(-1)), QStringLiteral("0"));

    for (const char *text : {"1", "t", "T"})
        EXPECT_TRUE(Utils::StrToBoolD(QString::fromLatin1(text))) << text;
    for (const char *text : {"true", "0", "", "TRUE", " 1"})
        EXPECT_FALSE(Utils::StrToBoolD(QString::fromLatin1(text))) << text;
}

// ---- Text ------------------------------------------------------------------------------------

TEST(TZulFiscalPrinterUtils, HexAndBinaryTextsHaveFixedWidths)
{
    EXPECT_EQ(Utils::W2H(6699), QStringLiteral("1A2B"));
    EXPECT_EQ(Utils::W2H(0), QStringLiteral("0000"));
    EXPECT_EQ(Utils::W2H(65535), QStringLiteral("FFFF"));
    EXPECT_EQ(Utils::B2H(10), QStringLiteral("0A"));
    EXPECT_EQ(Utils::B2H(255), QStringLiteral("FF"));
    EXPECT_EQ(Utils::I2Binary(5), QStringLiteral("00000101"));
    EXPECT_EQ(Utils::I2Binary(128), QStringLiteral("10000000"));
}

TEST(TZulFiscalPrinterUtils, WordWrapCutsAtWhiteSpaceOrHardAtTheWidth)
{
    struct Case
    {
        const char *text;
        int32_t width;
        const char *separator;
        const char *expected;
    };
    const Case cases[] = {
        {"abc de", 5, "|", "abc|de"},
        {"abcdefgh", 5, "|", "abcde|fgh"},       // a word longer than the width is cut hard
        {"abcde", 5, "|", "abcde"},
        {"abcde f", 5, "|", "abcde|f"},
        {"one two three four", 9, "\n", "one two\nthree\nfour"},
        {"a\tb c", 3, "|", "a|b|c"},               // a tab is white space too
        {" abcdefg", 5, "|", " abcd|efg"},         // a blank in first place does not count
        {"", 5, "|", ""},
        {"abc def", 0, "|", "abc def"},            // no width: unchanged, not a hang
        {"abc def", -3, "|", "abc def"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utils::WordWrap(QString::fromLatin1(c.text), c.width, QString::fromLatin1(c.separator)),
                  QString::fromLatin1(c.expected));
    }
}

TEST(TZulFiscalPrinterUtils, ExplodeStrKeepsEmptyPiecesOnlyOnRequest)
{
    struct Case
    {
        const char *text;
        bool addEmpty;
        QStringList expected;
    };
    const Case cases[] = {
        {"a||b|", true, {"a", "", "b"}},
        {"a||b|", false, {"a", "b"}},
        {"a|b", false, {"a", "b"}},
        {"|", true, {""}},
        {"", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList pieces = {QStringLiteral("old")};
        Utils::ExplodeStr(pieces, QString::fromLatin1(c.text), QStringLiteral("|"), c.addEmpty);
        EXPECT_EQ(pieces, c.expected);
    }
}

// ---- Code pages ------------------------------------------------------------------------------

TEST(TZulFiscalPrinterUtils, MazoviaMapsEveryPolishLetterBothWays)
{
    // The Windows-1250 characters of the Mazovia codes 86 8D 91 92 A4 A2 9E A6 A7 8F 95 90 9C
    // A5 A3 98 A0 A1.
    const QString letters = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    const QString device = QString::fromUtf16(u"†Ť‘’¤˘ž¦§Ź•\u0090śĄŁ\u0098\u00A0ˇ");

    EXPECT_EQ(Utils::Mazovia(letters, 0), device);
    EXPECT_EQ(Utils::Mazovia(device, 1), letters);
    EXPECT_EQ(Utils::Mazovia(QStringLiteral("Ą"), 0), QStringLiteral("Ź"));
    EXPECT_EQ(Utils::Mazovia(QStringLiteral("ś"), 2), QStringLiteral("ž"));
}

TEST(TZulFiscalPrinterUtils, EachCharacterIsConvertedOnlyOnce)
{
    // Ł becomes ś, which is itself a letter the table maps; it must stay ś.
    EXPECT_EQ(Utils::Mazovia(QStringLiteral("Łś"), 0), QStringLiteral("śž"));
    // From the device: ś is Ł, Ą is Ń and Ź is Ą, none of them converted again.
    EXPECT_EQ(Utils::Mazovia(QStringLiteral("śĄŹ"), 1), QStringLiteral("ŁŃĄ"));
}

TEST(TZulFiscalPrinterUtils, ConvertingTowardsTheDeviceDropsLineBreaksAndFromItKeepsThem)
{
    EXPECT_EQ(Utils::Mazovia(QStringLiteral("a\r\nb\nc\r"), 0), QStringLiteral("abc"));
    EXPECT_EQ(Utils::Mazovia(QStringLiteral("a\r\nb"), 1), QStringLiteral("a\r\nb"));
    EXPECT_EQ(Utils::ISO88592(QStringLiteral("a\r\nb"), 0), QStringLiteral("ab"));
    EXPECT_EQ(Utils::ISO88592(QStringLiteral("a\r\nb"), 1), QStringLiteral("a\r\nb"));
    EXPECT_EQ(Utils::NOPL(QStringLiteral("a\r\nb"), 0), QStringLiteral("ab"));
}

TEST(TZulFiscalPrinterUtils, Iso88592ChangesOnlyTheSixLettersThatDifferFromWindows1250)
{
    // ISO 8859-2 codes B1 B6 BC A1 A6 AC read in Windows-1250.
    EXPECT_EQ(Utils::ISO88592(QStringLiteral("ąśźĄŚŹ"), 0), QString::fromUtf16(u"±¶Ľˇ¦¬"));
    EXPECT_EQ(Utils::ISO88592(QString::fromUtf16(u"±¶Ľˇ¦¬"), 1), QStringLiteral("ąśźĄŚŹ"));
    EXPECT_EQ(Utils::ISO88592(QStringLiteral("ćęłńóżĆĘŁŃÓŻ"), 0), QStringLiteral("ćęłńóżĆĘŁŃÓŻ"));
}

TEST(TZulFiscalPrinterUtils, NoplWritesPlainLatinLettersTowardsTheDeviceOnly)
{
    EXPECT_EQ(Utils::NOPL(QStringLiteral("ąćęłńóśżźĄĆĘŁŃÓŚŻŹ"), 0), QStringLiteral("acelnoszzACELNOSZZ"));
    EXPECT_EQ(Utils::NOPL(QStringLiteral("Zażółć\r\ngęślą"), 1), QStringLiteral("Zażółć\r\ngęślą"));
}

// ---- Devices and protocols -------------------------------------------------------------------

TEST(TZulFiscalPrinterUtils, TheProtocolListHasTheThirteenNamesInOrder)
{
    EXPECT_EQ(Utils::getProtocols(),
              QStringLiteral("Posnet|Posnet Online|Thermal|Innova (Thermal)|Novitus (Thermal)|Novitus (XML)|"
                             "Novitus Online (XML)|Elzab (Thermal)|Epson (Thermal)|Emar (Thermal)|Elzab|Farex|"
                             "zulPrinter"));
    EXPECT_EQ(Utils::getProtocolsArray().size(), 13);
}

TEST(TZulFiscalPrinterUtils, SerialPortsAreListedAsDevicePaths)
{
    const QStringList ports = Utils::getComListArray();

    for (const QString &port : ports)
        EXPECT_TRUE(port.startsWith(QStringLiteral("/dev/"))) << port.toStdString();
    EXPECT_EQ(Utils::getComList(), ports.join(QLatin1Char('|')));
    EXPECT_FALSE(Utils::BluetoothDiscoverDevices(100));
}

// A Bluetooth service whose discoveries end on a thread of their own, finding the devices
// the test gives it: at once, or when the test lets them end; or never, or fail to start.
class FakeBluetooth : public ZulBluetoothService
{
public:
    ~FakeBluetooth() override
    {
        letEnd();
        if (fEnder.joinable())
            fEnder.join();
    }
    bool startDiscovery(int timeoutMs) override
    {
        timeoutGiven = timeoutMs;
        if (!starts)
            return false;
        if (ends) {
            if (fEnder.joinable())
                fEnder.join();
            fEnder = std::thread([this] {
                {
                    std::unique_lock lock(fMutex);
                    fMayEnd.wait(lock, [this] { return !fHoldEnd; });
                    fDevices = fNextDevices;
                }
                fHandler();
            });
        }
        return true;
    }
    QString errorString() const override { return QStringLiteral("Adapter off"); }
    QList<ZulBluetoothDeviceInfo> discoveredDevices() const override
    {
        std::lock_guard lock(fMutex);
        return fDevices;
    }
    void setFinishedHandler(std::function<void()> handler) override { fHandler = std::move(handler); }
    // The devices the discoveries from now on find.
    void setNextDevices(QList<ZulBluetoothDeviceInfo> devices)
    {
        std::lock_guard lock(fMutex);
        fNextDevices = std::move(devices);
    }
    // Discoveries from now on end only after letEnd().
    void hold()
    {
        std::lock_guard lock(fMutex);
        fHoldEnd = true;
    }
    // Lets a held discovery end.
    void letEnd()
    {
        {
            std::lock_guard lock(fMutex);
            fHoldEnd = false;
        }
        fMayEnd.notify_all();
    }

    // Read and written on the test's thread only, where the discoveries start.
    bool starts = true;
    bool ends = true;
    int timeoutGiven = 0;

private:
    // The ender threads read these: they change only under fMutex.
    bool fHoldEnd = false;
    QList<ZulBluetoothDeviceInfo> fNextDevices;
    mutable std::mutex fMutex;
    std::condition_variable fMayEnd;
    QList<ZulBluetoothDeviceInfo> fDevices;
    std::function<void()> fHandler;
    std::thread fEnder;
};

class TZulFiscalPrinterBluetooth : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Utils::SetBluetoothLog([this](TObject *Sender, const QString &S) {
            std::lock_guard lock(mutex);
            EXPECT_EQ(Sender, nullptr);
            logs.append(S);
        });
    }
    void TearDown() override
    {
        Utils::SetBluetoothService(nullptr);
        Utils::SetBluetoothLog(nullptr);
    }
    QStringList logged()
    {
        std::lock_guard lock(mutex);
        return logs;
    }
    // The entries after the serial ports.
    static QStringList devicesOf(const QStringList &list)
    {
        return list.mid(Utils::getComListArray().size());
    }

    std::mutex mutex;
    QStringList logs;
};

TEST_F(TZulFiscalPrinterBluetooth, WithoutAServiceOnlyTheSerialPortsAreListedAndNothingIsLogged)
{
    Utils::SetBluetoothService(nullptr);

    EXPECT_EQ(Utils::getComBluetoothListArray(100, true), Utils::getComListArray());
    EXPECT_EQ(logged(), QStringList());
    EXPECT_EQ(Utils::DiscoveryState(), 0);
}

TEST_F(TZulFiscalPrinterBluetooth, AWaitingCallerGetsTheDevicesOfTheDiscoveryItStarted)
{
    auto service = std::make_shared<FakeBluetooth>();
    service->setNextDevices({{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("POSNET")},
                             {QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("Thermal 2")}});
    Utils::SetBluetoothService(service);

    const QStringList list = Utils::getComBluetoothListArray(5000, true);

    EXPECT_EQ(devicesOf(list), QStringList({QStringLiteral("@00-11-22-33-44-55/POSNET:POSNET"),
                                            QStringLiteral("@AA-BB-CC-DD-EE-FF/Thermal 2:Thermal 2")}));
    EXPECT_EQ(service->timeoutGiven, 5000);
    EXPECT_EQ(Utils::DiscoveryState(), 0);
    EXPECT_EQ(logged(), QStringList({QStringLiteral("Bluetooth: Searching..."), QStringLiteral("Bluetooth: Finish (2)"),
                                     QStringLiteral("Bluetooth: Device found (POSNET)"),
                                     QStringLiteral("Bluetooth: Device found (Thermal 2)")}));
    EXPECT_EQ(Utils::getComBluetoothList(5000, true).section(QLatin1Char('|'), -2),
              QStringLiteral("@00-11-22-33-44-55/POSNET:POSNET|@AA-BB-CC-DD-EE-FF/Thermal 2:Thermal 2"));
}

TEST_F(TZulFiscalPrinterBluetooth, ACallerThatDoesNotWaitGetsTheDevicesOfTheDiscoveryBefore)
{
    auto service = std::make_shared<FakeBluetooth>();
    service->setNextDevices({{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("A")}});
    service->hold();
    Utils::SetBluetoothService(service);

    EXPECT_EQ(devicesOf(Utils::getComBluetoothListArray(100, false)), QStringList());
    EXPECT_EQ(Utils::DiscoveryState(), 1) << "running with nobody waiting";
    service->letEnd();
    EXPECT_TRUE(Utils::WaitForDiscoveryEnd(5000));
    EXPECT_EQ(Utils::DiscoveryState(), 0);

    // The second discovery is held until the caller has read the devices: its end must not
    // replace them first.
    service->hold();
    service->setNextDevices({});
    EXPECT_EQ(devicesOf(Utils::getComBluetoothListArray(100, false)), QStringList({QStringLiteral("@00-11-22-33-44-55/A:A")}));
    service->letEnd();
    EXPECT_TRUE(Utils::WaitForDiscoveryEnd(5000));
}

TEST_F(TZulFiscalPrinterBluetooth, AWaitForTheEndOfADiscoveryIsBoundedByItsTimeOut)
{
    auto service = std::make_shared<FakeBluetooth>();
    service->hold();
    Utils::SetBluetoothService(service);
    (void)Utils::getComBluetoothListArray(100, false);

    EXPECT_FALSE(Utils::WaitForDiscoveryEnd(30));
    EXPECT_EQ(Utils::DiscoveryState(), 1);
    service->letEnd();
    EXPECT_TRUE(Utils::WaitForDiscoveryEnd(5000));
}

TEST_F(TZulFiscalPrinterBluetooth, ADiscoveryThatCannotStartIsLoggedAndLeavesNoOneWaiting)
{
    auto service = std::make_shared<FakeBluetooth>();
    service->starts = false;
    Utils::SetBluetoothService(service);

    EXPECT_EQ(devicesOf(Utils::getComBluetoothListArray(100, true)), QStringList());

    EXPECT_EQ(Utils::DiscoveryState(), 0);
    EXPECT_EQ(logged(), QStringList({QStringLiteral("Bluetooth: Searching..."), QStringLiteral("Bluetooth: Error! Adapter off")}));
}

TEST_F(TZulFiscalPrinterBluetooth, AWaitForADiscoveryThatNeverEndsIsBounded)
{
    auto service = std::make_shared<FakeBluetooth>();
    service->ends = false;
    Utils::SetBluetoothService(service);

    const auto start = Clock::now();
    const QStringList list = Utils::getComBluetoothListArray(10, true);
    const auto waited = Clock::now() - start;

    EXPECT_EQ(devicesOf(list), QStringList());
    EXPECT_GE(waited, std::chrono::milliseconds(10 + Utils::DiscoveryGraceMs));
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_EQ(Utils::DiscoveryState(), 0) << "later callers do not wait for the lost discovery";
    EXPECT_EQ(logged().value(1), QStringLiteral("Bluetooth: Error! Discovery did not end"));
}

// A caller waiting for a discovery that never ends gives up when the program's end is asked
// for, on the main thread (serving its events) and on any other: its time-out is an hour.
TEST_F(TZulFiscalPrinterBluetooth, AWaitForADiscoveryEndsWithTheProgram)
{
    constexpr int32_t kHour = 3600 * 1000;
    // The main thread is the application's.
    static int argc = 1;
    static char name[] = "devices_tests";
    static char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    const auto waitOn = [](bool lMainThread) {
        QStringList list;
        const auto wait = [&list] { list = Utils::getComBluetoothListArray(kHour, true); };
        if (lMainThread) {
            wait();
        } else {
            std::thread(wait).join();
        }
        return list;
    };
    for (const bool mainThread : {true, false}) {
        SCOPED_TRACE(mainThread ? "main thread" : "another thread");
        auto service = std::make_shared<FakeBluetooth>();
        service->ends = false;
        Utils::SetBluetoothService(service);
        // Asked once the wait has begun, as a signal handler asks it: no event comes with it.
        std::thread end([] {
            while (Utils::DiscoveryState() != 2)
                std::this_thread::yield();
            ZulAskProgramEnd();
        });
        const QStringList list = waitOn(mainThread);
        end.join();
        ZulForgetProgramEnd();
        EXPECT_EQ(devicesOf(list), QStringList());
        EXPECT_EQ(Utils::DiscoveryState(), 0) << "later callers do not wait for it";
        EXPECT_FALSE(logged().contains(QStringLiteral("Bluetooth: Error! Discovery did not end")));
    }
}

} // namespace
