// The shop platform channel of the running program: a shop on loopback lists three orders, the
// program prints two on a Posnet test printer, refuses the third in its document pool (logged
// once with its reason) and reports all three back to the shop; a shop that refuses the login
// is logged with the channel's text.
#include "tests/service/ZulRunningService.h"

#include "tests/peers/AtomStorePeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using zultest::kLongWaitMs;
using zultest::posnetOn;
using zultest::printedReceipts;
using zultest::Row;
using zultest::RunningService;

const QString kLogin = QStringLiteral("api-sklep");
const QString kPassword = QStringLiteral("Sklep-Haslo-77");

QByteArray shopSettings(const AtomStorePeer &lShop, const QString &lPassword)
{
    return "AtomStoreMonitor=1\r\nAtomStoreMonitorHost=" + lShop.host() + "\r\nAtomStoreMonitorLogin=" +
           kLogin.toUtf8() + "\r\nAtomStoreMonitorPass=" + lPassword.toUtf8() + "\r\nAtomStoreMonitorID=800\r\n";
}

// Serves the shop while the program runs until lDone holds, asking the program for a poll of
// its channels now and then (the shop channel polls every 10 s); false when the time runs out.
bool serveUntil(const RunningService &lService, const std::function<bool()> &lDone)
{
    QElapsedTimer clock;
    clock.start();
    int polls = 0;
    while (clock.elapsed() < kLongWaitMs) {
        QCoreApplication::processEvents();
        try {
            if (lDone())
                return true;
        } catch (const std::exception &) {
            // The program holds the database for a moment: ask again.
        }
        if (clock.elapsed() / 1500 >= polls)
            lService.drop(QStringLiteral("poll%1.in").arg(++polls), "RUNLOOP\r\nEXECUTE\r\n");
        QThread::msleep(20);
    }
    return false;
}

TEST(IntegrationMonitorProgram, TwoOrdersPrintAndTheirReceiptNumbersReachTheShop)
{
    PosnetPeer printer;
    ASSERT_TRUE(printer.startTcp());
    AtomStorePeer shop(kLogin, kPassword);
    ASSERT_TRUE(shop.listen());
    shop.setOrders(AtomStorePeer::Orders({QStringLiteral("801|ZAM-801|Chleb żytni*1*4.50*23"),
                                          QStringLiteral("802||Masło*2*7.99*23"),
                                          QStringLiteral("803||Woda*1e12*1.00*23")}));
    RunningService service(shopSettings(shop, kPassword) + posnetOn(printer));
    service.start();
    ASSERT_TRUE(serveUntil(service, [&] { return service.settled("atom801") && service.settled("atom802"); }))
        << qPrintable(service.mainLog());
    ASSERT_TRUE(serveUntil(service, [&] {
        return service.document("atom801")["psend"] == u"1" && service.document("atom802")["psend"] == u"1" &&
               service.document("atom803")["psend"] == u"1";
    })) << qPrintable(service.mainLog());

    const Row first = service.document("atom801");
    const Row second = service.document("atom802");
    EXPECT_EQ(first["pstatus"], "2");
    EXPECT_EQ(second["pstatus"], "2");
    EXPECT_EQ(first["psource"], "7");
    const std::map<QString, int> printed = printedReceipts(printer);
    EXPECT_EQ(printed, (std::map<QString, int>{{QStringLiteral("Chleb żytni"), 1}, {QStringLiteral("Masło"), 1}}));

    // The numbers reached the shop (in one message or two, as the prints finished).
    QString reported;
    for (const AtomStorePeer::Call &call : shop.calls(QStringLiteral("SetReceiptNumbers")))
        reported += call.arguments.value(QStringLiteral("xml"));
    EXPECT_TRUE(reported.contains("<order><id>801</id><paragon>" + first["prnodoc"] + "</paragon></order>"))
        << qPrintable(reported);
    EXPECT_TRUE(reported.contains("<order><id>802</id><paragon>" + second["prnodoc"] + "</paragon></order>"))
        << qPrintable(reported);
    const Row refused = service.document("atom803");
    EXPECT_EQ(refused["pstatus"], "6");
    EXPECT_TRUE(reported.contains("<order><id>803</id><paragon>" + refused["perrorcode"] + "</paragon></order>"))
        << qPrintable(reported);
    service.stop();
    const QString refusal = " *** AtomStore *** Error: Order 803 refused. Msg:" + refused["perrorstr"];
    EXPECT_EQ(service.mainLog().count(refusal), 1) << qPrintable(service.mainLog());
    EXPECT_FALSE(service.mainLog().contains(kPassword));
}

TEST(IntegrationMonitorProgram, ARefusedLoginIsLogged)
{
    AtomStorePeer shop(kLogin, kPassword);
    ASSERT_TRUE(shop.listen());
    RunningService service(shopSettings(shop, QStringLiteral("Zle-Haslo-12")) +
                           "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n");
    service.start();
    const QString refused =
        QStringLiteral(" *** AtomStore *** Error: Connection fail. Msg:Nieprawidłowy login lub hasło");
    ASSERT_TRUE(serveUntil(service, [&] { return service.mainLog().contains(refused); })) << qPrintable(service.mainLog());
    EXPECT_TRUE(shop.calls(QStringLiteral("GetOrdersSpecified")).isEmpty());
    service.stop();
    EXPECT_FALSE(service.mainLog().contains(QStringLiteral("Zle-Haslo")));
}

}  // namespace
