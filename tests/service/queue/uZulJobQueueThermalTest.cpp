// The job queue end to end on a Thermal test printer over TCP, in the Thermal and the Innova
// mode: a receipt job with a document discount paid by card and in cash, dropped into the
// watched folder of the running program, is printed and its outcome stored.
#include "tests/peers/ThermalPeer.h"
#include "tests/service/ZulRunningService.h"

#include <gtest/gtest.h>

namespace {

using zultest::RunningService;

QByteArray thermalOn(const ThermalPeer &lPeer, const QByteArray &lProtocol)
{
    return "[FiscalPrinter1]\r\nName=thermal\r\nProtocol=" + lProtocol + "\r\nIP=127.0.0.1\r\nIPPort=" +
           QByteArray::number(lPeer.port()) + "\r\n";
}

// 20.00 less a discount of 5.00, paid with 10.00 by card and 5.00 in cash.
QByteArray discountedReceipt(const QString &lId)
{
    return "<root><receipts><receipt id=\"" + lId.toUtf8() +
           "\" card=\"10.00\" cash=\"5.00\" discounttype=\"1\" discountvalue=\"5.00\" discountname=\"Rabat\">"
           "<item name=\"Chleb żytni\" price=\"10.00\" quantity=\"2\" vat=\"A\"/></receipt></receipts></root>";
}

// The document frames the printer took, in order: starts, lines and closes.
QStringList documentFrames(const ThermalPeer &lPeer)
{
    QStringList frames;
    for (const ThermalPeer::Frame &frame : lPeer.frames())
        if (frame.command == u"$h" || frame.command == u"$l" || frame.command == u"$e" || frame.command == u"$x" ||
            frame.command == u"$y")
            frames.append(frame.text);
    return frames;
}

TEST(JobQueueThermal, AReceiptWithADiscountPaidByCardAndCashPrintsInTheThermalAndTheInnovaMode)
{
    for (const QByteArray &protocol : {QByteArray("thermal"), QByteArray("innova")}) {
        SCOPED_TRACE(protocol.toStdString());
        ThermalPeer peer;
        ASSERT_TRUE(peer.startTcp());
        RunningService service(thermalOn(peer, protocol));
        service.start();
        service.drop("r1.xml", discountedReceipt("T1"));
        ASSERT_TRUE(service.waitUntil([&] { return service.settled("T1"); })) << qPrintable(service.mainLog());
        service.stop();

        EXPECT_EQ(service.document("T1")["pstatus"], "2") << service.document("T1")["perrorstr"].toStdString();
        const QStringList expected = {
            QStringLiteral("0$h"),
            QString::fromUtf8("1$lChleb żytni\r2\rA/10.00/20.00/"),
            QStringLiteral("0;0;0;3;1;1;0;0;0;0;0$x\r\r\r\r\r\rPlatnicza\rCzek\rBon\r"
                           "20.00/5.00/5.00/10.00/0.00/0.00/0.0/0.0/0.00/"),
        };
        EXPECT_EQ(documentFrames(peer).join('\n').toStdString(), expected.join('\n').toStdString());
        EXPECT_EQ(peer.transaction(), ThermalPeer::Transaction::None);
        EXPECT_EQ(peer.receiptCount(), 13);
    }
}

} // namespace
