// The gate channel of the running program: a gate on loopback hands out one document; the
// program prints it, posts its result back, and writes the gate's answer to the device log;
// its list request names the home window's caption.
#include "tests/service/ZulRunningService.h"

#include "tests/framework/ZulHttpTestPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

using ZulTest::HttpPeer;
using zultest::kLongWaitMs;
using zultest::receipt;
using zultest::RunningService;

// Serves the gate until lDone holds; false when the time runs out.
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

TEST(KVGateMonitorProgram, TheGatesAnswerGoesToTheDeviceLogAndTheListNamesTheHomeWindowsCaption)
{
    const QByteArray list = "<root><item id=\"5\">" + receipt(QStringLiteral("G1"), QStringLiteral("Chleb")).toBase64() +
                            "</item></root>";
    HttpPeer gate;
    ASSERT_TRUE(gate.listen());
    std::mutex mutex;
    QList<HttpPeer::Request> lists;
    gate.handler = [&](const HttpPeer::Request &lRequest) {
        std::lock_guard lock(mutex);
        HttpPeer::Reply reply{200, "Content-Type: text/xml\r\n", "+OK"};
        if (lRequest.target == "/api/ZULPRINTER/list") {
            lists.append(lRequest);
            reply.body = lists.size() == 1 ? list : QByteArray("<root></root>");
        }
        return reply;
    };
    RunningService service("KVGateMonitor=1\r\nKVGateMonitorKey=K-77\r\nKVGateMonitorFreq=1\r\nKVGateMonitorURL=" +
                           gate.url() + "\r\n[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n");
    service.start({QStringLiteral("/lowlogfile"), QStringLiteral("1")});
    ASSERT_TRUE(serveUntil([&] { return service.document("G1")["psend"] == u"1"; })) << qPrintable(service.mainLog());
    service.stop();

    const QString deviceLog = service.tree().read(service.tree().logFile("logsB-"));
    EXPECT_EQ(deviceLog.count(QStringLiteral("ZULGATERES(")), 1) << qPrintable(deviceLog);
    EXPECT_TRUE(deviceLog.contains("ZULGATERES(" + QString::fromLatin1(list) + ")")) << qPrintable(deviceLog);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(lists.isEmpty());
    // The home window is captioned with the program's name and version, which the request
    // carries as well.
    const auto field = [&lists](const QByteArray &lName) {
        const QByteArray &body = lists[0].body;
        const qsizetype at = body.indexOf("name=\"" + lName + "\"");
        if (at < 0)
            return QByteArray("(missing)");
        const qsizetype from = body.indexOf("\r\n\r\n", at) + 4;
        return body.mid(from, body.indexOf("\r\n--", from) - from);
    };
    EXPECT_EQ(field("key"), "K-77");
    EXPECT_EQ(field("caption"), field("name") + " v" + field("version"));
    EXPECT_EQ(field("name"), "zulPrinter");
}

}  // namespace
