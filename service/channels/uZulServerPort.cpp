#include "service/channels/uZulServerPort.h"

#include <QTcpServer>

TZulServerPort::TZulServerPort(QTcpServer &lServer, QString lName, TLogs lLogs, TAccept lAccept)
    : fServer(lServer), fName(std::move(lName)), fLogs(std::move(lLogs)), fIntake(fName, fLogs, std::move(lAccept))
{
    fRetry.setSingleShot(true);
    QObject::connect(&fRetry, &QTimer::timeout, &fRetry, [this] { tryListen(); });
}

TZulServerPort::~TZulServerPort()
{
    Stop();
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
    fIntake.Release();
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
        fIntake.Take(fServer);
        return;
    }
    const QString error = fServer.errorString();
    if (error != fLastError)
        fLogs.Error(QStringLiteral(" *** ") + fName + QStringLiteral(": Error: ") + error);
    fLastError = error;
    fRetry.start(fRetryMs);
}
