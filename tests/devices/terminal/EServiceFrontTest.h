// The fixture of the eService tests that go through the terminal front: the front connected to
// the test terminal over loopback TCP or a pseudo-terminal, the frames it sent, the main and
// the terminal log, and clocks that let a test end the driver's waits at once.
#pragma once

#include "tests/peers/EServicePeer.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "devices/terminal/ZulPaymentTerminalEService.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

// Whole request frames, written out with their LRC: the XOR of every byte after STX up to and
// including ETX.
// "20" FS "1" ETX: 32^30=02, ^1C=1E, ^31=2F, ^03=2C.
inline const QByteArray StatusFrame = "\x02" "20\x1C" "1\x03\x2C";
// "26" FS "1" FS "1" ETX: 32^36=04, ^1C=18, ^31=29, ^1C=35, ^31=04, ^03=07.
inline const QByteArray InfoFrame = "\x02" "26\x1C" "1\x1C" "1\x03\x07";
// "22" FS "1" ETX: 32^32=00, ^1C=1C, ^31=2D, ^03=2E.
inline const QByteArray EndFrame = "\x02" "22\x1C" "1\x03\x2E";
// "25" FS "1" ETX: 32^35=07, ^1C=1B, ^31=2A, ^03=29.
inline const QByteArray BatchFrame = "\x02" "25\x1C" "1\x03\x29";
// "21" FS "1" FS "1" FS "1234" ETX, the sale of 12.34: 32^31=03, ^1C=1F, ^31=2E, ^1C=32,
// ^31=03, ^1C=1F, ^31=2E, ^32=1C, ^33=2F, ^34=1B, ^03=18.
inline const QByteArray SaleFrame = "\x02" "21\x1C" "1\x1C" "1\x1C" "1234\x03\x18";

// A clock on which every look comes lStepMs later (0: time stands still but for sleeps).
inline ZulDriverClock steppingClock(int64_t lStepMs)
{
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    ZulDriverClock clock;
    clock.nowMs = [now, lStepMs] { return now->fetch_add(lStepMs); };
    clock.sleepMs = [now](int32_t ms) { now->fetch_add(std::max(ms, 0)); };
    return clock;
}

// Every wait of the driver ends at its first look at the clock.
inline ZulDriverClock fastClock()
{
    return steppingClock(1000000);
}

// Lines logged from any thread.
class LogLines
{
public:
    void add(const QString &lLine)
    {
        std::lock_guard lock(fMutex);
        fLines.append(lLine);
    }
    QStringList lines() const
    {
        std::lock_guard lock(fMutex);
        return fLines;
    }
    bool contains(const QString &lText) const
    {
        const QStringList all = lines();
        return std::any_of(all.begin(), all.end(), [&](const QString &l) { return l.contains(lText); });
    }
    void clear()
    {
        std::lock_guard lock(fMutex);
        fLines.clear();
    }

private:
    mutable std::mutex fMutex;
    QStringList fLines;
};

enum class TerminalLink
{
    Tcp,
    Pty,
};

inline std::string linkName(const ::testing::TestParamInfo<TerminalLink> &lInfo)
{
    return lInfo.param == TerminalLink::Tcp ? "Tcp" : "Pty";
}

class EServiceFront : public ::testing::TestWithParam<TerminalLink>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tcp() ? fPeer.startTcp() : fPeer.startPty());
        fFront.setLog([this](TObject *, const QString &S) { fLog.add(S); });
        fFront.setLowLog([this](TObject *, const QString &S) { fLowLog.add(S); });
        // The test drives the timers itself: no event is served while the driver waits.
        fFront.setProcEvent([this] {
            if (fPump)
                fPump();
        });
        fFront.setTransactionEvent([this](TObject *, const TZulCardTransaction &lTransaction) {
            fFinished.append(lTransaction);
        });
        ASSERT_TRUE(connect()) << error();
        fPeer.clearJournal();
        fLog.clear();
        fLowLog.clear();
    }

    bool tcp() const { return GetParam() == TerminalLink::Tcp; }

    bool connect(bool lAutoDisconnect = false)
    {
        if (tcp())
            return fFront.Connect(QStringLiteral("eService"), QString(), QStringLiteral("127.0.0.1"), fPeer.port(),
                                  lAutoDisconnect);
        return fFront.Connect(QStringLiteral("eService"), fPeer.devicePath(), QString(), 0, lAutoDisconnect);
    }

    // The raw frames the terminal received, in order.
    QList<QByteArray> sent() const
    {
        QList<QByteArray> frames;
        for (const EServicePeer::Frame &frame : fPeer.journal())
            frames.append(frame.raw);
        return frames;
    }
    // The same without the EOT that ends a connection: a new connection may overtake it.
    QList<QByteArray> requests() const
    {
        QList<QByteArray> frames = sent();
        frames.removeAll(QByteArray(1, '\x04'));
        return frames;
    }
    // A clock on which a reply wait lasts about lLooks looks on either link.
    ZulDriverClock looksClock(int64_t lLooks) const
    {
        return steppingClock((tcp() ? TZulPaymentTerminalEService::TcpReplyMs
                                    : TZulPaymentTerminalEService::SerialReplyMs) / lLooks);
    }

    TZulPaymentTerminalEService &protocol() const
    {
        return *static_cast<TZulPaymentTerminalEService *>(fFront.Terminal());
    }
    void useClock(ZulDriverClock lClock)
    {
        fFront.setClock(lClock);
        protocol().SetClock(std::move(lClock));
    }

    QString status(int32_t &lCode, QStringList *lPrompt = nullptr)
    {
        QString desc;
        QString seq;
        EXPECT_TRUE(fFront.fncStatus(lCode, desc, seq, lPrompt)) << error();
        return desc;
    }

    std::string error() const { return fFront.LastErrorStr().toStdString(); }

    // The front goes first: its last disconnect still logs and talks to the terminal.
    EServicePeer fPeer;
    LogLines fLog;
    LogLines fLowLog;
    std::function<void()> fPump;
    QList<TZulCardTransaction> fFinished;
    TZulPaymentTerminal fFront;
};
