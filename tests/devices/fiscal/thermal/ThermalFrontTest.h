// The fixture of the Thermal tests that go through the front: the front connected to the test
// printer over loopback TCP or a pseudo-terminal, the frames it sent and the device log.
#pragma once

#include "tests/peers/ThermalPeer.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <memory>

// A clock on which every look comes ten seconds later: a wait of many seconds ends after a
// few short reads of the link.
inline ZulDriverClock thermalFastClock()
{
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    ZulDriverClock clock;
    clock.nowMs = [now] { return now->fetch_add(10000); };
    clock.sleepMs = [now](int32_t ms) { now->fetch_add(std::max(ms, 0)); };
    return clock;
}

inline ThermalPeer::Rule thermalRule(ThermalPeer::Answer lAnswer, int32_t lCode = 4, int lTimes = 0)
{
    ThermalPeer::Rule rule;
    rule.answer = lAnswer;
    rule.errorCode = lCode;
    rule.times = lTimes;
    return rule;
}

enum class ThermalLink
{
    Tcp,
    Pty,
};

class ThermalFront : public ::testing::Test
{
protected:
    explicit ThermalFront(const char *lKeyword = "thermal", ThermalLink lLink = ThermalLink::Tcp)
        : fKeyword(lKeyword), fLink(lLink)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(fLink == ThermalLink::Tcp ? fPeer.startTcp() : fPeer.startPty());
        fFront.setLowLog([this](TObject *, const QString &S) { fLowLog.append(S); });
        ASSERT_TRUE(connect()) << error();
        fPeer.clearJournal();
        fLowLog.clear();
    }

    bool connect(bool lAutoDisconnect = false)
    {
        if (fLink == ThermalLink::Tcp)
            return fFront.Connect(fKeyword, QString(), "127.0.0.1", fPeer.port(), QString(), false, lAutoDisconnect,
                                  false);
        return fFront.Connect(fKeyword, fPeer.devicePath(), QString(), 0, QString(), false, lAutoDisconnect, false);
    }

    // The frames the driver sent, as they came, without the single status bytes and the error
    // queries after refused commands.
    QList<QByteArray> sent() const
    {
        QList<QByteArray> frames;
        for (const ThermalPeer::Frame &frame : fPeer.frames())
            if (frame.raw.startsWith('\x1b') && frame.command != QLatin1String("#n"))
                frames.append(frame.raw);
        return frames;
    }

    // Every wait of the driver ends after a few reads: for silent and cut replies.
    void useFastClock() { fFront.Printer()->SetClock(thermalFastClock()); }

    std::string error() const { return fFront.LastErrorStr().toStdString(); }

    const char *fKeyword;
    ThermalLink fLink;
    ThermalPeer fPeer;
    TZulFiscalPrinter fFront;
    QStringList fLowLog;
};

// Frames as one text, a line each with bytes outside printable ASCII in hexadecimal, so that a
// difference shows where it is.
inline std::string frameLines(const QList<QByteArray> &lFrames)
{
    std::string text;
    for (const QByteArray &frame : lFrames) {
        for (const char c : frame) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 32 && b < 127) {
                text += c;
            } else {
                static constexpr char Hex[] = "0123456789ABCDEF";
                text += '<';
                text += Hex[b >> 4];
                text += Hex[b & 15];
                text += '>';
            }
        }
        text += '\n';
    }
    return text;
}

#define EXPECT_FRAMES(actual, ...) EXPECT_EQ(frameLines(actual), frameLines(QList<QByteArray>{__VA_ARGS__}))
