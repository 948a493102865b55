#include "service/channels/uZulServerPort.h"

#include <QTcpServer>

#include <algorithm>

TZulServerPort::TZulServerPort(QTcpServer &lServer, QString lName, TLogs lLogs)
    : fServer(lServer), fName(std::move(lName)), fLogs(std::move(lLogs))
{
    fRetry.setSingleShot(true);
    QObject::connect(&fRetry, &QTimer::timeout, &fRetry, [this] { tryListen(); });
}

void TZulServerPort::Start(uint16_t lPort)
{
    Stop();
    fPort = lPort;
    fLastError.clear();
    tryListen();
}

void TZulServerPort::Stop()
{
    fRetry.stop();
    fServer.close();
}

void TZulServerPort::setRetryInterval(int lMs)
{
    fRetryMs = lMs;
    if (fRetry.isActive())
        fRetry.start(fRetryMs);
}

void TZulServerPort::tryListen()
{
    fServer.setListenBacklogSize(kListenQueue);
    if (fServer.listen(QHostAddress::Any, fPort)) {
        fLastError.clear();
        fLogs.Status(fName + QStringLiteral(": Status: Listening on port %1").arg(fServer.serverPort()));
        return;
    }
    const QString error = fServer.errorString();
    if (error != fLastError)
        fLogs.Error(QStringLiteral(" *** ") + fName + QStringLiteral(": Error: ") + error);
    fLastError = error;
    fRetry.start(fRetryMs);
}

bool TZulServerPort::Admits(std::size_t lHeld)
{
    const bool admits = lHeld < std::size_t(std::max(fMaxConnections, 0));
    if (admits == !fRefusing)
        return admits;
    fRefusing = !admits;
    fLogs.Error(admits ? fName + QStringLiteral(": Connections below the bound again: new ones are taken")
                : fName + QStringLiteral(": Too many connections (%1): new ones are refused").arg(fMaxConnections));
    return admits;
}
