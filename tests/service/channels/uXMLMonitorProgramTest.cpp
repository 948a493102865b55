// The polled job addresses channel of the running program: a shop's web address, served by
// the test, hands out a receipt; the program prints it on the simulated printer and posts
// its result back until the shop accepts it, then reports it no more.
#include "tests/service/ZulRunningService.h"

#include "tests/framework/ZulHttpTestPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

using ZulTest::HttpPeer;
using zultest::kLongWaitMs;
using zultest::receipt;
using zultest::Row;
using zultest::RunningService;

// The value of the form field lName in a multipart body; empty when it is not there.
QString formField(const HttpPeer::Request &lRequest, const QByteArray &lName)
{
    const QByteArray marker = "name=\"" + lName + "\"";
    const qsizetype at = lRequest.body.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype from = lRequest.body.indexOf("\r\n\r\n", at) + 4;
    const QByteArray type = lRequest.headers.value("content-type");
    const QByteArray boundary = "\r\n--" + type.mid(type.indexOf("boundary=") + 9);
    return QString::fromUtf8(lRequest.body.mid(from, lRequest.body.indexOf(boundary, from) - from));
}

// The shop: the first job request gets the receipt, later ones an empty document; the
// first report is refused, later ones accepted.
class Shop
{
public:
    Shop()
    {
        EXPECT_TRUE(fPeer.listen());
        fPeer.handler = [this](const HttpPeer::Request &lRequest) {
            std::lock_guard lock(fMutex);
            HttpPeer::Reply reply{200, "Content-Type: text/plain; charset=utf-8\r\n", "<root></root>"};
            if (formField(lRequest, "cmd") == u"results") {
                fReports.append(lRequest);
                reply.body = fReports.size() == 1 ? "NIE" : "OK";
            } else {
                fJobRequests.append(lRequest);
                if (fJobRequests.size() == 1)
                    reply.body = receipt(QStringLiteral("U1"), QStringLiteral("Chleb"));
            }
            return reply;
        };
    }
    QByteArray url() const { return fPeer.url("http") + "/sklep/api"; }
    QList<HttpPeer::Request> reports()
    {
        std::lock_guard lock(fMutex);
        return fReports;
    }
    QList<HttpPeer::Request> jobRequests()
    {
        std::lock_guard lock(fMutex);
        return fJobRequests;
    }

private:
    HttpPeer fPeer;
    std::mutex fMutex;
    QList<HttpPeer::Request> fReports;
    QList<HttpPeer::Request> fJobRequests;
};

// Serves the shop's requests until lDone holds; false when the time runs out.
bool serveUntil(const std::function<bool()> &lDone)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kLongWaitMs) {
        QCoreApplication::processEvents();
        try {
            if (lDone())
                return true;
        } catch (const std::exception &) {
            // The program holds the database for a moment: ask again.
        }
        QThread::msleep(20);
    }
    return false;
}

TEST(XMLMonitorProgram, ReceiptFromTheSecondAddressIsPrintedAndItsResultPostedUntilAccepted)
{
    Shop shop;
    RunningService service("XMLMonitor=1\r\nXMLMonitorURL2=" + shop.url() +
                           "\r\nXMLMonitorURL2Login=jan\r\nXMLMonitorURL2Pass=tajne\r\n"
                           "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n");
    service.start({QStringLiteral("/lowlogfile"), QStringLiteral("1")});
    ASSERT_TRUE(serveUntil([&] { return service.document("U1")["psend"] == u"1"; })) << qPrintable(service.mainLog());

    const Row document = service.document("U1");
    EXPECT_EQ(document["pstatus"], "2");
    EXPECT_EQ(document["psource"], "3");
    EXPECT_EQ(document["pxmlsource"], "2");
    const QList<HttpPeer::Request> reports = shop.reports();
    ASSERT_EQ(reports.size(), 2);  // refused, then accepted
    const QString expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n  <receipt id=\"U1\" status=\"2\" "
                             "idreceipt=\"" + document["prnodoc"] + "\" nodoc=\"" + document["prnodoc"] +
                             "\" ida=\"" + document["pridn"] + "\" idb=\"" + document["pridng"] + "\" date=\"" +
                             document["pprintdate"] + "\" />\r\n</root>";
    for (const HttpPeer::Request &report : reports) {
        EXPECT_EQ(formField(report, "results"), expected);
        EXPECT_EQ(report.target, "/sklep/api");
        EXPECT_EQ(report.headers.value("authorization"), "Basic amFuOnRham5l");
    }
    EXPECT_EQ(formField(shop.jobRequests().first(), "cmd"), "getreceipts");

    // Two more polls after the acceptance report nothing.
    const qsizetype polls = shop.jobRequests().size();
    ASSERT_TRUE(serveUntil([&] { return shop.jobRequests().size() >= polls + 2; }));
    EXPECT_EQ(shop.reports().size(), 2);
    service.stop();
    EXPECT_FALSE(service.mainLog().contains(QStringLiteral("tajne")));

    // The device log shows every post and its answer, each one line with its line breaks shown.
    const QString deviceLog = service.tree().read(service.tree().logFile("logsB-"));
    const QString address = QString::fromUtf8(shop.url());
    const QStringList posts{
        "#XMLMONITOR(POST) " + address + "[cmd=getreceipts;]",
        "#XMLMONITOR(RESULT):" + QString::fromUtf8(receipt(QStringLiteral("U1"), QStringLiteral("Chleb"))),
        "#XMLMONITOR(POST) " + address + " [cmd=results;results=" +
            QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("^13^^10^")) + ";]",
        "#XMLMONITOR(RESULT):^13^^10^NIE",
        "#XMLMONITOR(RESULT):^13^^10^OK",
    };
    for (const QString &lines : posts)
        EXPECT_TRUE(deviceLog.contains(lines)) << qPrintable(lines) << "\n---\n" << qPrintable(deviceLog);
    EXPECT_FALSE(deviceLog.contains(QStringLiteral("tajne")));
}

}  // namespace
