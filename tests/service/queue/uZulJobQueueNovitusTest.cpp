// The job queue end to end on a Novitus XML test printer over TCP: a receipt job and an
// invoice job dropped into the watched folder of the running program are printed, and their
// outcomes stored.
#include "tests/peers/NovitusPeer.h"
#include "tests/service/ZulRunningService.h"

#include <gtest/gtest.h>

namespace {

using zultest::RunningService;
using zultest::receipt;

QByteArray novitusOn(const NovitusPeer &lPeer)
{
    return "[FiscalPrinter1]\r\nName=novitus\r\nProtocol=novitus (xml)\r\nIP=127.0.0.1\r\nIPPort=" +
           QByteArray::number(lPeer.port()) + "\r\n";
}

// The document packets the printer took, in order: starts, lines and closes.
QStringList documentPackets(const NovitusPeer &lPeer)
{
    QStringList packets;
    for (const QString &packet : lPeer.commands())
        if (packet.startsWith(QLatin1String("<paragon")) || packet.startsWith(QLatin1String("<faktura")) ||
            packet.startsWith(QLatin1String("<pozycja")))
            packets.append(packet.section(QLatin1Char(' '), 0, 1));
    return packets;
}

TEST(JobQueueNovitus, AReceiptJobAndAnInvoiceJobPrintOnTheNovitusPrinterWithTheirOutcomeStored)
{
    NovitusPeer peer;
    ASSERT_TRUE(peer.startTcp());
    RunningService service(novitusOn(peer));
    service.start();
    service.drop("r1.xml", receipt("N1", "Chleb"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("N1"); })) << qPrintable(service.mainLog());
    service.drop("f1.xml", receipt("N2", "Masło", "type=\"invoice\" nip=\"5260250274\""));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("N2"); })) << qPrintable(service.mainLog());
    service.stop();

    EXPECT_EQ(service.document("N1")["pstatus"], "2") << service.document("N1")["perrorstr"].toStdString();
    EXPECT_EQ(service.document("N2")["pstatus"], "2") << service.document("N2")["perrorstr"].toStdString();
    EXPECT_EQ(service.document("N2")["ptype"], "2");
    const QStringList expected = {
        QString::fromUtf8(R"(<paragon akcja="poczatek")"), QString::fromUtf8(R"(<pozycja nazwa="Chleb")"),
        QString::fromUtf8(R"(<paragon akcja="zamknij")"),  QString::fromUtf8(R"(<faktura akcja="poczatek")"),
        QString::fromUtf8(R"(<pozycja nazwa="Masło")"),    QString::fromUtf8(R"(<faktura akcja="zamknij")"),
    };
    EXPECT_EQ(documentPackets(peer).join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(peer.document(), QStringLiteral("brak"));
}

} // namespace
