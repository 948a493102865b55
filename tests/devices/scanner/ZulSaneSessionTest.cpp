// TZulSaneSession and TZulSaneDevice against stand-ins for zulsane (small shell programs): the
// list, outcomes taken as soon as they are whole while the child still cleans up, children
// that end without an outcome, and children that hang, ended by a cancel or by the bound.
#include "devices/scanner/ZulSaneSession.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Ignores the polite end (SIGTERM) and sleeps: a child stuck in a backend.
const char kHang[] = "trap '' TERM; exec sleep 600\n";

class SaneChildTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

    // zulsane played by a shell program whose body is lScript; short bounds.
    TZulSaneProgram program(const QByteArray &lScript)
    {
        const QString path = fDir.filePath(QStringLiteral("zulsane-%1").arg(++fPrograms));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + lScript);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TZulSaneProgram result{path};
        result.ListBound = 200ms;
        result.ScanBound = 200ms;
        result.Grace = 100ms;
        return result;
    }

    QTemporaryDir fDir;
    int fPrograms = 0;
};

// zulsane naming three backends: "test" and "pixma" list devices, "net" is played by lNet.
QByteArray threeBackends(const QByteArray &lNet)
{
    return "case \"$*\" in\n"
           "'backends') printf 'test\\nnet\\npixma\\n' ;;\n"
           "'list test') printf 'test:0\\tNoname\\tfrontend-tester\\tvirtual device\\n' ;;\n"
           "'list pixma') printf 'pixma:04A9\\tCANON\\tCanoScan\\tflatbed scanner\\n' ;;\n"
           "'list net') " + lNet + " ;;\n"
           "*) exit 3 ;;\n"
           "esac\n";
}

// Each backend is asked apart: the lines of those that answered, in the order of the
// configuration; one that fails or hangs costs only its own devices.
TEST_F(SaneChildTest, DevicesAreTheListedLinesOfEachBackendAndABackendThatFailsOrHangsCostsOnlyItsOwn)
{
    const struct
    {
        const char *name;
        QByteArray net;
    } cases[] = {
        {"answers", "printf 'net:host:test:1\\tNoname\\tfrontend-tester\\tvirtual device\\n'"},
        {"fails", "printf 'net:x\\tN\\tM\\tT\\n'; exit 1"},
        {"hangs", kHang},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TZulSaneProgram zulsane = program(threeBackends(c.net));
        zulsane.ListBound = 3s;  // far past what the backends that answer take
        const QList<TZulSaneDeviceInfo> devices = TZulSaneSession::Devices(zulsane);
        const bool net = c.name == std::string("answers");
        ASSERT_EQ(devices.size(), net ? 3 : 2);
        EXPECT_EQ(devices.at(0).Name, QStringLiteral("test:0"));
        EXPECT_EQ(devices.at(0).Vendor, QStringLiteral("Noname"));
        EXPECT_EQ(devices.at(0).Model, QStringLiteral("frontend-tester"));
        EXPECT_EQ(devices.at(0).Type, QStringLiteral("virtual device"));
        if (net) {
            EXPECT_EQ(devices.at(1).Name, QStringLiteral("net:host:test:1"));
        }
        EXPECT_EQ(devices.back().Name, QStringLiteral("pixma:04A9"));
    }
    EXPECT_TRUE(TZulSaneSession::Devices(program(kHang)).isEmpty());
}

// One backend asked by name: the others are never asked.
TEST_F(SaneChildTest, DevicesOfOneBackendAskOnlyThatBackend)
{
    const QList<TZulSaneDeviceInfo> devices =
        TZulSaneSession::Devices(program(threeBackends("exit 3")), QStringLiteral("pixma"));
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.at(0).Name, QStringLiteral("pixma:04A9"));
}

// A hung backend's wait ends once the caller gives it up, long before the list bound.
TEST_F(SaneChildTest, AListGivenUpEndsAtOnce)
{
    TZulSaneProgram slow = program(threeBackends(kHang));
    slow.ListBound = std::chrono::minutes(10);
    std::atomic<bool> givenUp{false};
    auto listing = std::async(std::launch::async, [&] {
        return TZulSaneSession::Devices(slow, QString(), [&] { return givenUp.load(); });
    });
    givenUp = true;
    EXPECT_EQ(listing.wait_for(std::chrono::minutes(1)), std::future_status::ready);
}

// The outcome counts once whole: a child that then hangs while cleaning up is ended, and the
// outcome stands. A child that ends without a whole outcome is an I/O error, never a success.
TEST_F(SaneChildTest, OutcomeIsTakenWhenWholeAndAnythingLessIsAnIoError)
{
    struct Case
    {
        const char *name;
        QByteArray script;
        int32_t status;
    };
    const Case cases[] = {
        {"image, then hangs", QByteArray("printf 'ZULSANE 0 12\\nP5\\n1 1\\n255\\n\\200'\n") + kHang, 0},
        {"jam, then hangs", QByteArray("printf 'ZULSANE 6 0\\n'\n") + kHang, 6},
        {"jam, exits", "printf 'ZULSANE 6 0\\n'\n", 6},
        {"nothing", "exit 0\n", 9},
        {"half an image", "printf 'ZULSANE 0 12\\nP5\\n1 1\\n'\n", 9},
        {"no header of ours", "printf 'hello\\n'\n", 9},
        {"no image in the bytes", "printf 'ZULSANE 0 3\\nabc'\n", 9},
        {"half an image, then hangs", QByteArray("printf 'ZULSANE 0 12\\nP5\\n'\n") + kHang, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TZulSaneDevice device(QStringLiteral("test:0"), program(c.script));
        const std::atomic<bool> cancelled{false};
        QImage image;
        EXPECT_EQ(device.Acquire({}, cancelled, image), c.status);
        EXPECT_EQ(image.isNull(), c.status != TZulSaneSession::StatusGood);
        if (!image.isNull()) {
            EXPECT_EQ(image.size(), QSize(1, 1));
            EXPECT_EQ(image.pixel(0, 0), qRgb(128, 128, 128));
        }
    }
    QImage image;
    EXPECT_EQ(TZulSaneDevice(QStringLiteral("test:0"), {fDir.filePath(QStringLiteral("missing"))})
                  .Acquire({}, std::atomic<bool>{false}, image),
              TZulSaneSession::StatusIoError);
}

TEST_F(SaneChildTest, ScanGetsTheDeviceAndTheOptionsInOrder)
{
    const QString arguments = fDir.filePath(QStringLiteral("arguments"));
    const TZulSaneDevice device(QStringLiteral("test:1"),
                                program("printf '%s\\n' \"$@\" > '" + arguments.toUtf8() +
                                        "'\nprintf 'ZULSANE 4 0\\n'\n"));
    QImage image;
    EXPECT_EQ(device.Acquire({{"mode", "Color"}, {"br-x", "40.5"}, {"test-picture", "Solid white"}},
                             std::atomic<bool>{false}, image),
              4);
    QFile file(arguments);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("scan\ntest:1\nmode=Color\nbr-x=40.5\ntest-picture=Solid white\n"));
}

// A child that does not answer is ended: by a cancel (status 2 cancelled) once it has had its
// grace to answer, or by the bound (an I/O error).
TEST_F(SaneChildTest, HangingChildIsEndedByCancelAndByTheBound)
{
    // The child tells through a pipe that it is ignoring SIGTERM before the cancel comes.
    const QString started = fDir.filePath(QStringLiteral("started"));
    ASSERT_EQ(mkfifo(QFile::encodeName(started).constData(), 0600), 0);
    TZulSaneProgram hanging = program("trap '' TERM; echo > '" + started.toUtf8() + "'; exec sleep 600\n");
    hanging.ScanBound = 10min;
    const TZulSaneDevice device(QStringLiteral("test:0"), hanging);
    std::atomic<bool> cancelled{false};
    QImage image;
    std::future<int32_t> scan = std::async(std::launch::async, [&] { return device.Acquire({}, cancelled, image); });
    QFile fifo(started);
    ASSERT_TRUE(fifo.open(QIODevice::ReadOnly));
    fifo.readLine();
    cancelled = true;
    EXPECT_EQ(scan.get(), TZulSaneSession::StatusCancelled);

    const TZulSaneDevice bounded(QStringLiteral("test:0"), program(kHang));
    EXPECT_EQ(bounded.Acquire({}, std::atomic<bool>{false}, image), TZulSaneSession::StatusIoError);
    EXPECT_TRUE(image.isNull());
}

} // namespace
