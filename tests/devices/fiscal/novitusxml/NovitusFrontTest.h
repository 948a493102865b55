// The fixture of the Novitus XML tests that go through the front: the front connected to the
// test printer over loopback TCP or a pseudo-terminal, the packets it sent and the device log.
#pragma once

#include "tests/peers/NovitusPeer.h"
#include "tests/devices/fiscal/novitusxml/NovitusTestText.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <memory>

inline const QString ClockQuery = QStringLiteral(R"(<informacja akcja="data" wersja="" data=""></informacja>)");
inline const QString ErrorQuery = QStringLiteral(R"(<blad akcja="odczytaj" wartosc=""></blad>)");
inline const QString StatusQuery = QStringLiteral("<dle_pl/>");
// The texts of a reply that never came, one that came unreadable and one without the answer
// asked for.
inline constexpr const char *NoReply = "Brak odpowiedzi z drukarki Kod:985";
inline constexpr const char *Unreadable = "Nieczytelna odpowiedź drukarki Kod:985";
inline constexpr const char *NoAnswer = "Odpowiedź drukarki bez żądanej wartości Kod:986";

inline NovitusPeer::Rule peerRule(NovitusPeer::Answer lAnswer, int32_t lCode = 0, int lTimes = 0)
{
    NovitusPeer::Rule rule;
    rule.answer = lAnswer;
    rule.errorCode = lCode;
    rule.times = lTimes;
    return rule;
}

// A clock on which every look comes ten seconds later: a wait of many seconds ends after a
// few short reads of the link.
inline ZulDriverClock novitusFastClock()
{
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    ZulDriverClock clock;
    clock.nowMs = [now] { return now->fetch_add(10000); };
    clock.sleepMs = [now](int32_t ms) { now->fetch_add(std::max(ms, 0)); };
    return clock;
}

enum class NovitusLink
{
    Tcp,
    Pty,
};

class NovitusFront : public ::testing::Test
{
protected:
    explicit NovitusFront(const char *lKeyword = "novitus (xml)", NovitusLink lLink = NovitusLink::Tcp)
        : fKeyword(lKeyword), fLink(lLink)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(fLink == NovitusLink::Tcp ? fPeer.startTcp() : fPeer.startPty());
        fFront.setLowLog([this](TObject *, const QString &S) { fLowLog.append(S); });
        ASSERT_TRUE(connect()) << error();
        fPeer.clearJournal();
        fLowLog.clear();
    }

    bool connect(bool lAutoDisconnect = false)
    {
        if (fLink == NovitusLink::Tcp)
            return fFront.Connect(fKeyword, QString(), "127.0.0.1", fPeer.port(), QString(), false, lAutoDisconnect,
                                  false);
        return fFront.Connect(fKeyword, fPeer.devicePath(), QString(), 0, QString(), false, lAutoDisconnect, false);
    }

    // The packets the driver sent, without the error queries after its commands and the clock
    // and status queries the front makes before its operations.
    QStringList sent() const
    {
        QStringList packets = fPeer.commands();
        packets.removeAll(ClockQuery);
        packets.removeAll(StatusQuery);
        return packets;
    }

    // Every wait of the driver ends after a few reads: for silent and broken replies.
    void useFastClock() { fFront.Printer()->SetClock(novitusFastClock()); }

    std::string error() const { return fFront.LastErrorStr().toStdString(); }

    const char *fKeyword;
    NovitusLink fLink;
    NovitusPeer fPeer;
    TZulFiscalPrinter fFront;
    QStringList fLowLog;
};

// The packets lPackets as one text, a line each, so that a difference shows where it is.
inline std::string packetLines(const QStringList &lPackets)
{
    return lPackets.join(QLatin1Char('\n')).toStdString();
}

#define EXPECT_PACKETS(actual, ...) EXPECT_EQ(packetLines(actual), packetLines(QStringList{__VA_ARGS__}))
