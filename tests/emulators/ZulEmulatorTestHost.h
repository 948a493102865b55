// The emulator host as the tests drive it: its log lines captured, its clock fixed at
// 2024-05-17 09:05:07, and clients on loopback that send bytes and read whole Posnet frames
// or Novitus XML packets.
#pragma once

#include "emulators/ZulFiscalEmulator.h"
#include "emulators/ZulFiscalEmulatorBase.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringList>
#include <QTcpSocket>
#include <QThread>
#include <QTime>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace zultest {

inline constexpr int kEmulatorWaitMs = 15000;

// Waits for a condition that the server thread brings about; false when the time runs out.
inline bool WaitUntil(const std::function<bool()> &lDone)
{
    QElapsedTimer clock;
    clock.start();
    while (!lDone() && clock.elapsed() < kEmulatorWaitMs)
        QThread::yieldCurrentThread();
    return lDone();
}

// Lines that the server thread writes while the test reads them.
class CapturedLines
{
public:
    void Append(const QString &lLine)
    {
        std::lock_guard lock(fMutex);
        fLines.append(lLine);
    }
    QStringList Lines() const
    {
        std::lock_guard lock(fMutex);
        return fLines;
    }
    void Clear()
    {
        std::lock_guard lock(fMutex);
        fLines.clear();
    }

private:
    mutable std::mutex fMutex;
    QStringList fLines;
};

// A client with blocking calls: the server answers on its own thread.
class EmulatorClient
{
public:
    explicit EmulatorClient(uint16_t lPort)
    {
        fSocket.connectToHost(QHostAddress::LocalHost, lPort);
        EXPECT_TRUE(fSocket.waitForConnected(kEmulatorWaitMs));
    }
    // A socket already connected to the host, its descriptor now the client's.
    struct Connected
    {
        int Descriptor;
    };
    explicit EmulatorClient(Connected lSocket) { EXPECT_TRUE(fSocket.setSocketDescriptor(lSocket.Descriptor)); }
    void Send(const QByteArray &lBytes)
    {
        fSocket.write(lBytes);
        while (fSocket.bytesToWrite() > 0 && fSocket.waitForBytesWritten(kEmulatorWaitMs)) {
        }
    }
    // What came until lCount frames (ETX bytes) came, the connection closed or the time ran out.
    QByteArray Frames(int lCount = 1)
    {
        QElapsedTimer clock;
        clock.start();
        while (fReceived.count('\x03') < lCount && clock.elapsed() < kEmulatorWaitMs) {
            if (fSocket.bytesAvailable() == 0 && !fSocket.waitForReadyRead(100) &&
                fSocket.state() != QAbstractSocket::ConnectedState)
                break;
            fReceived += fSocket.readAll();
        }
        return std::exchange(fReceived, {});
    }
    // What came until lCount Novitus XML packets ended, the connection closed or the time ran out.
    QByteArray Packets(int lCount = 1)
    {
        QElapsedTimer clock;
        clock.start();
        while (fReceived.count("</pakiet>") < lCount && clock.elapsed() < kEmulatorWaitMs) {
            if (fSocket.bytesAvailable() == 0 && !fSocket.waitForReadyRead(100) &&
                fSocket.state() != QAbstractSocket::ConnectedState)
                break;
            fReceived += fSocket.readAll();
        }
        return std::exchange(fReceived, {});
    }
    QByteArray Exchange(const QByteArray &lRequest, int lAnswers = 1)
    {
        Send(lRequest);
        return Frames(lAnswers);
    }
    // Sends lByte again and again, one at a time with a short wait for the close between
    // them, until the server closes the connection; false when it is still open at the end
    // of the time.
    bool TrickleUntilClosed(char lByte)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kEmulatorWaitMs) {
            fSocket.write(&lByte, 1);
            fSocket.waitForBytesWritten(100);
            if (fSocket.state() == QAbstractSocket::UnconnectedState || fSocket.waitForDisconnected(50))
                return true;
        }
        return false;
    }
    bool ClosedByServer()
    {
        return fSocket.state() == QAbstractSocket::UnconnectedState || fSocket.waitForDisconnected(kEmulatorWaitMs);
    }
    void Close() { fSocket.abort(); }

private:
    QTcpSocket fSocket;
    QByteArray fReceived;
};

class EmulatorTest : public ::testing::Test
{
protected:
    void SetUp() override { fHost = makeHost(); }

    std::unique_ptr<TZulFiscalEmulator> makeHost()
    {
        TZulEmulatorHooks hooks;
        hooks.LogEmulator = [this](const QStringList &lLines) {
            for (const QString &line : lLines)
                fEmulatorLog.Append(line);
            fEmulatorPieces.Append(lLines.join(QLatin1Char('\n')));
        };
        hooks.MainLog = [this](const QString &S) { fMainLog.Append(S); };
        auto host = std::make_unique<TZulFiscalEmulator>(nullptr, std::move(hooks));
        host->setClock([] { return QDateTime(QDate(2024, 5, 17), QTime(9, 5, 7)); });
        host->setPort(0);
        return host;
    }

    // Switches the host on at a port the system chooses.
    uint16_t listen()
    {
        fHost->setEnabled(true);
        const uint16_t port = fHost->ListeningPort();
        EXPECT_NE(port, 0);
        return port;
    }

    // The paper roll so far: the emulator log without the connection and switch lines.
    QStringList roll() const
    {
        QStringList paper;
        for (const QString &line : fEmulatorLog.Lines())
            if (line == u"EMU:" || line.startsWith(u"EMU:|"))
                paper.append(line);
        return paper;
    }

    // The pieces in which the paper roll reached the log, each a printout's lines joined by
    // line feeds.
    QStringList rollPieces() const
    {
        QStringList pieces;
        for (const QString &piece : fEmulatorPieces.Lines())
            if (piece == u"EMU:" || piece.startsWith(u"EMU:|") || piece.startsWith(u"EMU:\n"))
                pieces.append(piece);
        return pieces;
    }

    TZulFiscalEmulatorBase &emulator() const { return *fHost->Emulator(); }

    CapturedLines fEmulatorLog;
    CapturedLines fEmulatorPieces; // each piece the log took, its lines joined by line feeds
    CapturedLines fMainLog;
    std::unique_ptr<TZulFiscalEmulator> fHost;
};

} // namespace zultest
