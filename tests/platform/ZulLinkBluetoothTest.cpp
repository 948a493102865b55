#include "platform/ZulLinkBluetooth.h"

#include "tests/platform/ZulLinkTestPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using Address = ZulLinkBluetooth::Address;

TEST(ZulLinkBluetooth, AddressesParseIntoSocketOrder)
{
    struct Case
    {
        const char *text;
        Address bytes;
    };
    const Case cases[] = {
        {"00:11:22:33:44:55", {0x55, 0x44, 0x33, 0x22, 0x11, 0x00}},
        {"aa:BB:cc:DD:ee:FF", {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA}},
        {"01:00:00:00:00:00", {0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
    };
    for (const Case &c : cases) {
        const std::optional<Address> parsed = ZulLinkBluetooth::parseAddress(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.bytes) << c.text;
    }
}

TEST(ZulLinkBluetooth, TextsThatAreNotAnAddressAreRefused)
{
    const char *const texts[] = {
        "",
        "@",
        "00:11:22:33:44",
        "00:11:22:33:44:55:66",
        "00-11-22-33-44-55",
        "0:11:22:33:44:555",
        "00:11:22:33:44:5G",
        " 0:11:22:33:44:55",
        "+0:11:22:33:44:55",
        "00:11:22:33:44:55:",
    };
    for (const char *text : texts)
        EXPECT_FALSE(ZulLinkBluetooth::parseAddress(QString::fromLatin1(text)).has_value()) << text;
}

TEST(ZulLinkBluetooth, BadAddressesAndChannelsFailBeforeAnySocket)
{
    struct Case
    {
        const char *address;
        int channel;
        const char *error;
    };
    const Case cases[] = {
        {"@", 1, "Invalid Bluetooth address: @"},
        {"00:11:22:33:44:55", 0, "Invalid RFCOMM channel: 0"},
        {"00:11:22:33:44:55", 31, "Invalid RFCOMM channel: 31"},
    };
    for (const Case &c : cases) {
        ZulLinkBluetooth link;
        EXPECT_FALSE(link.open(QString::fromLatin1(c.address), c.channel, 500));
        EXPECT_EQ(link.lastError(), QString::fromLatin1(c.error));
    }
}

// No Bluetooth adapter exists where the tests run: the system either has no Bluetooth
// sockets at all or cannot reach the device. Either way the open fails with a reason.
TEST(ZulLinkBluetooth, OpeningWithoutAnAdapterFailsWithTheSystemsReason)
{
    ZulLinkBluetooth link;

    EXPECT_FALSE(link.open(QStringLiteral("00:11:22:33:44:55"), 1, 500));

    EXPECT_FALSE(link.isOpen());
    const QString error = link.lastError();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Bluetooth RFCOMM socket: "))
                || error.startsWith(QStringLiteral("00:11:22:33:44:55 channel 1: ")))
        << error.toStdString();
    EXPECT_GT(error.size(), 30) << "the system's message follows";
}

}  // namespace

TEST(ZulLinkBluetooth, AnAdapterIsPresentOnlyWhenTheSystemListsOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_FALSE(ZulLinkBluetooth::adapterPresent(folder.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(ZulLinkBluetooth::adapterPresent(folder.path()));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("hci0")));
    EXPECT_TRUE(ZulLinkBluetooth::adapterPresent(folder.path()));
}
