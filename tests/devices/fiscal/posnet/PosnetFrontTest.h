// The fixture of the Posnet tests that go through the front: the front connected over
// loopback TCP to the test printer, the frames it sent and the device log it wrote.
#pragma once

#include "tests/peers/PosnetPeer.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include <gtest/gtest.h>

#include <QList>

using Frames = QList<QByteArray>;

inline const QByteArray TrInit("\x02trinit\t#911D\x03");
inline const QByteArray TrCancel("\x02trcancel\t#C231\x03");

inline PosnetPeer::Rule refuse(int32_t lCode)
{
    PosnetPeer::Rule rule;
    rule.answer = PosnetPeer::Answer::Error;
    rule.errorCode = lCode;
    return rule;
}

class PosnetFront : public ::testing::Test
{
protected:
    // The fixture connects the driver lKeyword ("posnet", "posnet online") chooses.
    explicit PosnetFront(const char *lKeyword) : fKeyword(lKeyword) {}

    void SetUp() override
    {
        ASSERT_TRUE(fPeer.startTcp());
        fFront.setLowLog([this](TObject *, const QString &S) { fLowLog.append(S); });
        ASSERT_TRUE(connect(fKeyword)) << error();
        fPeer.clearJournal();
    }

    bool connect(const char *lKeyword)
    {
        return fFront.Connect(lKeyword, QString(), "127.0.0.1", fPeer.port(), QString(), false, false, false);
    }

    // The frames the driver sent, without the clock and status queries the front makes
    // before its operations.
    Frames sent() const
    {
        Frames frames;
        for (const QByteArray &frame : fPeer.rawJournal())
            if (!frame.startsWith("\x02rtcget\t") && !frame.startsWith("\x02sprn\t"))
                frames.append(frame);
        return frames;
    }

    std::string error() const { return fFront.LastErrorStr().toStdString(); }

    const char *fKeyword;
    PosnetPeer fPeer;
    TZulFiscalPrinter fFront;
    QStringList fLowLog;
};
