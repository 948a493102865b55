#include "service/channels/uZulServerPort.h"

#include "platform/ZulOpenFileLimit.h"
#include "platform/ZulSocketAcceptor.h"

#include <QTcpServer>

#include <algorithm>

TZulServerPort::TZulServerPort(QTcpServer &lServer, QString lName, TLogs lLogs, TAccept lAccept)
    : fServer(lServer), fName(std::move(lName)), fLogs(std::move(lLogs)), fAccept(std::move(lAccept))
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
    fAcceptor.reset();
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
        acceptConnections();
        return;
    }
    const QString error = fServer.errorString();
    if (error != fLastError)
        fLogs.Error(QStringLiteral(" *** ") + fName + QStringLiteral(": Error: ") + error);
    fLastError = error;
    fRetry.start(fRetryMs);
}

// The server's own accepting spins on a connection it cannot take: it is paused for good and
// the acceptor takes the connections instead.
void TZulServerPort::acceptConnections()
{
    fServer.pauseAccepting();
    fAcceptor = std::make_unique<TZulSocketAcceptor>(
        fServer.socketDescriptor(),
        TZulSocketAcceptor::THandlers{
            fAccept,
            [this](const QString &lReason) {
                fLogs.Error(QStringLiteral(" *** ") + fName + QStringLiteral(": Error: ") + lReason +
                            QStringLiteral(": new connections wait until descriptors are free"));
            },
            [this] { fLogs.Status(fName + QStringLiteral(": Status: Accepting connections again")); },
        });
}

int TZulServerPort::MaxConnections() const
{
    const uint64_t share = ZulOpenFileLimit() / kOpenFilesShare;
    return share > 0 ? int(std::min<uint64_t>(uint64_t(std::max(fMaxConnections, 0)), share)) : fMaxConnections;
}

bool TZulServerPort::Admits(std::size_t lHeld)
{
    const int bound = MaxConnections();
    const bool admits = lHeld < std::size_t(std::max(bound, 0));
    if (admits == !fRefusing)
        return admits;
    fRefusing = !admits;
    fLogs.Error(admits ? fName + QStringLiteral(": Connections below the bound again: new ones are taken")
                : fName + QStringLiteral(": Too many connections (%1): new ones are refused").arg(bound));
    return admits;
}
