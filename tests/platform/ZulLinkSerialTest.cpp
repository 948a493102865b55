#include "platform/ZulLinkSerial.h"

#include "tests/platform/ZulLinkTestPrinters.h"
#include "tests/ZulTestDeviceEnds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using Parity = ZulSerialSettings::Parity;
using StopBits = ZulSerialSettings::StopBits;
using FlowControl = ZulSerialSettings::FlowControl;
using Clock = std::chrono::steady_clock;
using zultest::PseudoTerminal;


class ZulLinkSerialOnPty : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(device.path().isEmpty()) << "no pseudo-terminal available"; }

    PseudoTerminal device;
    ZulLinkSerial link;
};

// A terminal as a program other than ours may have left it: cooked, echoing, translating.
termios cookedTerminal()
{
    termios tio{};
    tio.c_iflag = ICRNL | IXON | IXANY | INPCK | ISTRIP;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    tio.c_cflag = CS7 | PARENB | CREAD | HUPCL;
    return tio;
}

TEST(ZulLinkSerial, PortNamesMapToDevices)
{
    struct Case
    {
        const char *name;
        const char *path;
    };
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM3", "/dev/ttyS2"},
        {"COM12", "/dev/ttyS11"},
        {"COM", "/dev/ttyS0"},
        {"COMx", "/dev/ttyS0"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-Posnet_Thermal-if00", "/dev/serial/by-id/usb-Posnet_Thermal-if00"},
        {"COM0", ""},
        {"COM-2", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZulLinkSerial::devicePath(QString::fromLatin1(c.name)), QString::fromLatin1(c.path)) << c.name;
}

// A value that is no port name ("host:port" in Port) opens /dev/ttyS0: log lines name it.
TEST(ZulLinkSerial, ALogNamesTheDeviceAMistakenPortNameOpens)
{
    const struct
    {
        const char *name;
        const char *described;
    } cases[] = {
        {"COM3", "COM3"},
        {"com2", "com2"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"127.0.0.1:19503", "127.0.0.1:19503 (/dev/ttyS0)"},
        {"COM0", "COM0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZulLinkSerial::describe(QString::fromLatin1(c.name)), QString::fromLatin1(c.described)) << c.name;
}

TEST(ZulSerialSettings, SettingCodesTranslateAndABaudRateBelowOneMeans9600EightNoneOne)
{
    struct Case
    {
        int baud, parity, stopBits, byteSize, rsMode, stream;
        int wantBaud, wantByteSize;
        Parity wantParity;
        StopBits wantStopBits;
        FlowControl wantFlow;
        bool wantRs485;
    };
    const Case cases[] = {
        {0, 2, 2, 7, 1, 2, 9600, 8, Parity::None, StopBits::One, FlowControl::None, false},
        {-5, 1, 2, 7, 1, 1, 9600, 8, Parity::None, StopBits::One, FlowControl::None, false},
        {19200, 1, 2, 7, 1, 1, 19200, 7, Parity::Odd, StopBits::Two, FlowControl::XonXoff, true},
        {9600, 2, 1, 8, 0, 2, 9600, 8, Parity::Even, StopBits::One, FlowControl::Hardware, false},
        {9600, 3, 3, 5, 2, 0, 9600, 5, Parity::Mark, StopBits::OneAndHalf, FlowControl::None, false},
        {9600, 4, 1, 8, 0, 0, 9600, 8, Parity::Space, StopBits::One, FlowControl::None, false},
        // Unknown codes and data bits of 0 keep a new port's values.
        {115200, 7, 0, 0, 0, 5, 115200, 8, Parity::None, StopBits::One, FlowControl::None, false},
        {115200, -1, 4, -3, 0, -1, 115200, 8, Parity::None, StopBits::One, FlowControl::None, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "baud " << c.baud << " parity " << c.parity << " stop " << c.stopBits);
        const ZulSerialSettings s =
            ZulSerialSettings::fromCodes(c.baud, c.parity, c.stopBits, c.byteSize, c.rsMode, c.stream);
        EXPECT_EQ(s.baudRate, c.wantBaud);
        EXPECT_EQ(s.byteSize, c.wantByteSize);
        EXPECT_EQ(s.parity, c.wantParity);
        EXPECT_EQ(s.stopBits, c.wantStopBits);
        EXPECT_EQ(s.flowControl, c.wantFlow);
        EXPECT_EQ(s.rs485, c.wantRs485);
    }
}

TEST(ZulLinkSerial, TermiosCarriesTheLineSettingsInRawMode)
{
    struct Case
    {
        ZulSerialSettings settings;
        speed_t speed;
        tcflag_t cflag;  // CSIZE, parity and stop bits, hardware flow
        tcflag_t iflag;  // software flow
    };
    const tcflag_t cflagMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    const tcflag_t iflagMask = IXON | IXOFF;
    const Case cases[] = {
        {{9600, 8, Parity::None, StopBits::One, FlowControl::None, false}, B9600, CS8, 0},
        {{19200, 7, Parity::Even, StopBits::One, FlowControl::None, false}, B19200, CS7 | PARENB, 0},
        {{57600, 8, Parity::Odd, StopBits::Two, FlowControl::None, false}, B57600, CS8 | PARENB | PARODD | CSTOPB, 0},
        {{115200, 8, Parity::Mark, StopBits::One, FlowControl::None, false}, B115200, CS8 | PARENB | PARODD | CMSPAR, 0},
        {{2400, 6, Parity::Space, StopBits::One, FlowControl::None, false}, B2400, CS6 | PARENB | CMSPAR, 0},
        {{4800, 5, Parity::None, StopBits::OneAndHalf, FlowControl::None, false}, B4800, CS5 | CSTOPB, 0},
        {{9600, 8, Parity::None, StopBits::One, FlowControl::Hardware, false}, B9600, CS8 | CRTSCTS, 0},
        {{9600, 8, Parity::None, StopBits::One, FlowControl::XonXoff, false}, B9600, CS8, IXON | IXOFF},
        {{921600, 8, Parity::None, StopBits::One, FlowControl::None, false}, B921600, CS8, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "baud " << c.settings.baudRate << " bits " << c.settings.byteSize);
        termios tio = cookedTerminal();
        QString error;
        ASSERT_TRUE(ZulLinkSerial::toTermios(c.settings, tio, error));
        EXPECT_EQ(::cfgetispeed(&tio), c.speed);
        EXPECT_EQ(::cfgetospeed(&tio), c.speed);
        EXPECT_EQ(tio.c_cflag & cflagMask, c.cflag);
        EXPECT_EQ(tio.c_iflag & iflagMask, c.iflag);
        EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
        EXPECT_EQ(tio.c_iflag & (ICRNL | IXANY | INPCK | ISTRIP), 0u) << "input passes unchanged";
        EXPECT_EQ(tio.c_oflag & OPOST, 0u) << "output passes unchanged";
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(tio.c_cc[VMIN], 1);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
    }
}

TEST(ZulLinkSerial, TermiosRefusesRatesAndSizesTheLineCannotTake)
{
    struct Case
    {
        int baudRate, byteSize;
        const char *error;
    };
    const Case cases[] = {
        {12345, 8, "Unsupported baud rate: 12345"},
        {9600, 9, "Unsupported number of data bits: 9"},
        {9600, 4, "Unsupported number of data bits: 4"},
    };
    for (const Case &c : cases) {
        ZulSerialSettings settings;
        settings.baudRate = c.baudRate;
        settings.byteSize = c.byteSize;
        termios tio = cookedTerminal();
        QString error;
        EXPECT_FALSE(ZulLinkSerial::toTermios(settings, tio, error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        EXPECT_EQ(tio.c_lflag, cookedTerminal().c_lflag) << "left untouched";
    }
}

// A pseudo-terminal keeps speed, stop bits, the parity kind and flow control as set, but
// always reports 8 data bits and no parity enabled: those are checked on termios above.
TEST_F(ZulLinkSerialOnPty, OpenAppliesTheSettingsToThePort)
{
    struct Case
    {
        ZulSerialSettings settings;
        speed_t speed;
        tcflag_t cflag;  // PARODD, CMSPAR, CSTOPB, CRTSCTS
        tcflag_t iflag;  // IXON, IXOFF
    };
    const Case cases[] = {
        {{9600, 8, Parity::None, StopBits::One, FlowControl::None, false}, B9600, 0, 0},
        {{19200, 7, Parity::Mark, StopBits::Two, FlowControl::Hardware, false}, B19200, PARODD | CMSPAR | CSTOPB | CRTSCTS, 0},
        {{115200, 8, Parity::Space, StopBits::One, FlowControl::XonXoff, false}, B115200, CMSPAR, IXON | IXOFF},
        {{4800, 8, Parity::Odd, StopBits::OneAndHalf, FlowControl::None, false}, B4800, PARODD | CSTOPB, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "baud " << c.settings.baudRate);
        ASSERT_TRUE(link.open(device.path(), c.settings)) << link.lastError().toStdString();
        const termios tio = device.settings();
        EXPECT_EQ(::cfgetospeed(&tio), c.speed);
        EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR | CSTOPB | CRTSCTS), c.cflag);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), c.iflag);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
        link.close();
    }
}

TEST_F(ZulLinkSerialOnPty, RS485IsToleratedWhereThePortHasNoSuchMode)
{
    ZulSerialSettings settings;
    settings.rs485 = true;

    ASSERT_TRUE(link.open(device.path(), settings)) << link.lastError().toStdString();

    EXPECT_TRUE(link.isOpen());
    EXPECT_FALSE(link.rs485Active());
}

TEST_F(ZulLinkSerialOnPty, BytesPassUnchangedBothWays)
{
    // Frame bytes, line ends, Polish letters in Windows-1250 and the bytes a cooked
    // terminal would act on (interrupt, end of file, erase, XON, XOFF, suspend).
    const QByteArray request("\x02trline\tnaZa\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9\t#1A2B\x03\r\n");
    const char replyBytes[] = "\x02" "ok\t\x03\x04\x7f\x11\x13\x1a\r\n\x00\xff\t#0000\x03";
    const QByteArray reply(replyBytes, sizeof replyBytes - 1);
    ASSERT_TRUE(link.open(device.path(), ZulSerialSettings()));

    ASSERT_TRUE(link.write(request, 1000)) << link.lastError().toStdString();
    EXPECT_EQ(device.receive(request.size()), request);

    device.send(reply);
    const ZulLinkRead first = link.readUntil('\x03', 2000, 100);
    const ZulLinkRead second = link.readUntil('\x03', 2000, 100);
    EXPECT_EQ(first.status, ZulLinkStatus::Ok);
    EXPECT_EQ(first.bytes + second.bytes, reply);
}

TEST_F(ZulLinkSerialOnPty, ReadTimesOutWithNothingAfterItsTimeOut)
{
    ASSERT_TRUE(link.open(device.path(), ZulSerialSettings()));

    const auto start = Clock::now();
    const ZulLinkRead read = link.readUntil('\x03', 150, 100);
    const auto waited = Clock::now() - start;

    EXPECT_EQ(read.status, ZulLinkStatus::TimedOut);
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the time-out bounds the wait";
}

TEST_F(ZulLinkSerialOnPty, CloseFromAnotherThreadWakesABlockedReader)
{
    ASSERT_TRUE(link.open(device.path(), ZulSerialSettings()));
    ZulLinkRead read;
    std::thread reader([&] { read = link.readSome(100, 60000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it block

    link.close();
    reader.join();

    EXPECT_EQ(read.status, ZulLinkStatus::Closed);
    EXPECT_FALSE(link.isOpen());
}

TEST_F(ZulLinkSerialOnPty, APortIsHeldByOneLinkAtATime)
{
    ASSERT_TRUE(link.open(device.path(), ZulSerialSettings()));
    ZulLinkSerial second;

    EXPECT_FALSE(second.open(device.path(), ZulSerialSettings()));
    EXPECT_EQ(second.lastError(), device.path() + QStringLiteral(": Device or resource busy"));

    link.close();
    EXPECT_TRUE(second.open(device.path(), ZulSerialSettings())) << second.lastError().toStdString();
}

TEST_F(ZulLinkSerialOnPty, ADeviceThatGoesAwayEndsTheReadAsClosed)
{
    ASSERT_TRUE(link.open(device.path(), ZulSerialSettings()));

    device.closeDevice();
    const ZulLinkRead read = link.readSome(100, 5000);

    EXPECT_EQ(read.status, ZulLinkStatus::Closed);
    EXPECT_FALSE(link.lastError().isEmpty());
}

TEST(ZulLinkSerial, OpenFailuresSayWhyAndLeaveTheLinkClosed)
{
    struct Case
    {
        const char *port;
        const char *error;
    };
    const Case cases[] = {
        {"COM0", "Invalid serial port name: COM0"},
        {"/dev/zul-no-such-port", "/dev/zul-no-such-port: No such file or directory"},
        {"/dev/null", "/dev/null: Inappropriate ioctl for device"},  // not a terminal
    };
    for (const Case &c : cases) {
        ZulLinkSerial link;
        EXPECT_FALSE(link.open(QString::fromLatin1(c.port), ZulSerialSettings()));
        EXPECT_EQ(link.lastError(), QString::fromLatin1(c.error));
        EXPECT_FALSE(link.isOpen());
    }
}

TEST_F(ZulLinkSerialOnPty, SettingsThePortCannotTakeFailTheOpenAndReleaseThePort)
{
    ZulSerialSettings oddRate;
    oddRate.baudRate = 12345;

    EXPECT_FALSE(link.open(device.path(), oddRate));
    EXPECT_EQ(link.lastError(), device.path() + QStringLiteral(": Unsupported baud rate: 12345"));
    EXPECT_FALSE(link.isOpen());

    ZulLinkSerial next;
    EXPECT_TRUE(next.open(device.path(), ZulSerialSettings())) << "the failed open let go of the port";
}

}  // namespace
