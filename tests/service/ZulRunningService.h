// The built program running on a test tree whose folder channel polls every second: job
// files dropped into its watched folder, its database read through a connection of the
// test's own, and the receipts a Posnet test printer received.
#pragma once

#include "tests/peers/PosnetPeer.h"
#include "database/ZulDatabases.h"
#include "tests/service/ZulServiceTestTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QMap>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace zultest {

using Row = QMap<QString, QString>;

inline constexpr int kLongWaitMs = 60000;

// One line to the command server over a connection of its own, and the answer line; empty when
// none came within lTimeoutMs.
inline QByteArray AskTcp(quint16 lPort, const QByteArray &lLine, int lTimeoutMs = kWaitMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, lPort);
    if (!socket.waitForConnected(lTimeoutMs))
        return {};
    socket.write(lLine);
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    while (!answer.endsWith("\r\n") && clock.elapsed() < lTimeoutMs &&
           socket.waitForReadyRead(static_cast<int>(lTimeoutMs - clock.elapsed())))
        answer += socket.readAll();
    return answer;
}

// Where the program keeps its jobs: its own "jobs" folder and "database.dat" unless told.
struct TRunningServiceSharing
{
    QString JobsFolder;    // a watched folder shared with other programs
    QString DatabaseLink;  // DatabaseURL: a database shared with other programs
};

class RunningService
{
public:
    explicit RunningService(const QByteArray &lPrinters, const TRunningServiceSharing &lSharing = {})
        : fJobsFolder(lSharing.JobsFolder.isEmpty() ? fTree.path(QStringLiteral("jobs/")) : lSharing.JobsFolder),
          fDatabaseLink(lSharing.DatabaseLink.isEmpty() ? fTree.dataFolder() + QStringLiteral("database.dat")
                                                        : lSharing.DatabaseLink)
    {
        QByteArray settings = "[Settings]\r\nFolderMonitor=1\r\nFolderMonitorFolder=" + fJobsFolder.toUtf8() +
                              "\r\nFrequency=1\r\n";
        if (!lSharing.DatabaseLink.isEmpty())
            settings += "DatabaseURL=" + lSharing.DatabaseLink.toUtf8() + "\r\n";
        fTree.writeConfig(settings + lPrinters);
        QDir().mkpath(fJobsFolder);
    }
    ~RunningService() { stop(); }

    QString jobsFolder() const { return fJobsFolder; }
    // The running program's process id; 0 when it does not run.
    qint64 processId() const { return fProgram ? fProgram->processId() : 0; }
    const ServiceTree &tree() const { return fTree; }

    // lInChild as startProgram takes it.
    void start(const QStringList &lArguments = {}, const std::function<void()> &lInChild = {})
    {
        fProgram =
            startProgram(fTree, QStringList{QStringLiteral("/logfile"), QStringLiteral("1")} + lArguments, {}, lInChild);
        ASSERT_TRUE(fProgram->waitForStarted(kWaitMs)) << fProgram->errorString().toStdString();
    }
    // An orderly end, as a service manager asks for it.
    void stop()
    {
        if (!fProgram || fProgram->state() == QProcess::NotRunning)
            return;
        fProgram->terminate();
        EXPECT_TRUE(fProgram->waitForFinished(kWaitMs));
        EXPECT_EQ(fProgram->exitCode(), 0) << fProgram->readAllStandardError().constData();
    }
    // The end a power cut or an out-of-memory kill brings.
    void kill()
    {
        fProgram->kill();
        ASSERT_TRUE(fProgram->waitForFinished(kWaitMs));
    }

    // Writes a job file under another name first, so the channel never sees half of it.
    void drop(const QString &lName, const QByteArray &lContent) const
    {
        const QString path = fJobsFolder + lName;
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path + QStringLiteral(".part"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lContent);
        out.close();
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".part"), path));
    }

    // The rows of a query on the program's database, read through a connection of our own.
    std::vector<Row> rows(const QString &lSQL) const
    {
        std::vector<Row> result;
        const auto db = TQamDatabase::CreateByLinkText(fDatabaseLink);
        const auto table = db->GetAll(lSQL);
        for (; table && !table->GetEOF(); table->Next()) {
            Row r;
            for (int32_t i = 0; i < table->GetColCount(); ++i)
                r[table->GetColumnName(i).toLower()] = table->GetFields(i);
            result.push_back(r);
        }
        return result;
    }
    int count(const QString &lSQL) const
    {
        const std::vector<Row> found = rows(lSQL);
        return found.empty() ? 0 : found.front().first().toInt();
    }
    // Waits until lDone holds; false when the time runs out.
    bool waitUntil(const std::function<bool()> &lDone, int lTimeoutMs = kLongWaitMs) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < lTimeoutMs) {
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
    Row document(const QString &lRemoteId) const
    {
        const std::vector<Row> found =
            rows(QStringLiteral("SELECT * FROM zul_receipts WHERE premoteid='%1' ORDER BY id").arg(lRemoteId));
        return found.empty() ? Row() : found.back();
    }
    bool settled(const QString &lRemoteId, int lCount = 1) const
    {
        return count(QStringLiteral("SELECT count(*) FROM zul_receipts WHERE premoteid='%1' AND pstatus IN (2,6)")
                         .arg(lRemoteId)) >= lCount;
    }
    QString mainLog() const { return fTree.read(fTree.logFile("logsA-")); }
    // What the program wrote on its error output so far.
    QString errorOutput() const { return QString::fromUtf8(fProgram->readAllStandardError()); }

private:
    ServiceTree fTree;
    QString fJobsFolder;
    QString fDatabaseLink;
    std::unique_ptr<QProcess> fProgram;
};

inline QByteArray receipt(const QString &lId, const QString &lItem, const QByteArray &lAttributes = {})
{
    return "<root><receipts><receipt id=\"" + lId.toUtf8() + "\" " + lAttributes + "><item name=\"" +
           lItem.toUtf8() + "\" price=\"2.50\" quantity=\"2\" vat=\"A\"/></receipt></receipts></root>";
}

// The receipt frames the peer received, one text per frame: mnemonic and item name.
inline QStringList receiptFrames(const PosnetPeer &lPeer)
{
    QStringList frames;
    for (const QString &frame : lPeer.journal()) {
        const QString mnemonic = frame.section(QLatin1Char('\t'), 0, 0);
        if (mnemonic == u"trline")
            frames.append(QStringLiteral("trline ") + frame.section(QLatin1Char('\t'), 1, 1).mid(2));
        else if (mnemonic.startsWith(QLatin1String("tr")))
            frames.append(mnemonic);
    }
    return frames;
}

inline QByteArray posnetOn(const PosnetPeer &lPeer)
{
    return "[FiscalPrinter1]\r\nName=posnet\r\nProtocol=posnet\r\nIP=127.0.0.1\r\nIPPort=" +
           QByteArray::number(lPeer.port()) + "\r\n";
}

inline PosnetPeer::Rule answering(PosnetPeer::Answer lAnswer, int32_t lCode = 0, int lTimes = 0)
{
    PosnetPeer::Rule rule;
    rule.answer = lAnswer;
    rule.errorCode = lCode;
    rule.times = lTimes;
    return rule;
}


// How often each item name was printed: a receipt counts when its "trend" follows its line.
inline std::map<QString, int> printedReceipts(const PosnetPeer &lPeer)
{
    std::map<QString, int> printed;
    QString open;
    for (const QString &frame : receiptFrames(lPeer)) {
        if (frame == u"trinit")
            open.clear();
        else if (frame.startsWith(QLatin1String("trline ")))
            open = frame.mid(7);
        else if (frame == u"trend" && !open.isEmpty())
            ++printed[open];
    }
    return printed;
}

} // namespace zultest
