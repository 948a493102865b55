#include "platform/ZulConnectionIntake.h"

#include "platform/ZulOpenFileLimit.h"
#include "platform/ZulSocketAcceptor.h"

#include <QTcpServer>

#include <algorithm>
#include <utility>

TZulConnectionIntake::TZulConnectionIntake(QString lName, TLogs lLogs, TAccept lAccept)
    : fName(std::move(lName)), fLogs(std::move(lLogs)), fAccept(std::move(lAccept))
{
}

TZulConnectionIntake::~TZulConnectionIntake() = default;

// The server's own accepting is paused for good and the acceptor takes the connections instead.
void TZulConnectionIntake::Take(QTcpServer &lServer)
{
    lServer.pauseAccepting();
    fAcceptor = std::make_unique<TZulSocketAcceptor>(
        lServer.socketDescriptor(),
        TZulSocketAcceptor::THandlers{
            fAccept,
            [this](const QString &lReason) {
                fLogs.Error(QStringLiteral(" *** ") + fName + QStringLiteral(": Error: ") + lReason +
                            QStringLiteral(": new connections wait until descriptors are free"));
            },
            [this] { fLogs.Status(fName + QStringLiteral(": Status: Accepting connections again")); },
        });
}

void TZulConnectionIntake::Release()
{
    fAcceptor.reset();
}

int TZulConnectionIntake::MaxConnections() const
{
    const uint64_t share = ZulOpenFileLimit() / kOpenFilesShare;
    return share > 0 ? int(std::min<uint64_t>(uint64_t(std::max(fMaxConnections, 0)), share)) : fMaxConnections;
}

bool TZulConnectionIntake::Admits(std::size_t lHeld)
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
