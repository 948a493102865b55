// The system's Bluetooth pairing over QtBluetooth, and the pairing the program uses.
#include "devices/fiscal/front/ZulBluetoothPairing.h"

#include "core/ZulError.h"

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QBluetoothServiceDiscoveryAgent>
#include <QBluetoothServiceInfo>
#include <QEventLoop>
#include <QTimer>

#include <mutex>

namespace {

// Pairing and service lists over QtBluetooth, each waited for in a local event loop.
class QtBluetoothPairing final : public ZulBluetoothPairing
{
public:
    bool isPaired(const QString &address) override
    {
        QBluetoothLocalDevice local;
        return local.isValid()
               && local.pairingStatus(QBluetoothAddress(address)) != QBluetoothLocalDevice::Unpaired;
    }

    bool pair(const QString &address, int timeoutMs) override
    {
        QBluetoothLocalDevice local;
        if (!local.isValid())
            return false;
        const QBluetoothAddress device(address);
        QEventLoop loop;
        bool ended = false;
        const auto end = [&] {
            ended = true;
            loop.quit();
        };
        QObject::connect(&local, &QBluetoothLocalDevice::pairingFinished, &loop, end);
        QObject::connect(&local, &QBluetoothLocalDevice::errorOccurred, &loop, end);
        QTimer::singleShot(timeoutMs, &loop, end);
        local.requestPairing(device, QBluetoothLocalDevice::Paired);
        if (!ended)
            loop.exec();
        return local.pairingStatus(device) != QBluetoothLocalDevice::Unpaired;
    }

    QList<Service> services(const QString &address, int timeoutMs) override
    {
        QBluetoothServiceDiscoveryAgent agent;
        if (!agent.setRemoteAddress(QBluetoothAddress(address)))
            throw ZulError(agent.errorString());
        QEventLoop loop;
        bool ended = false;
        const auto end = [&] {
            ended = true;
            loop.quit();
        };
        QObject::connect(&agent, &QBluetoothServiceDiscoveryAgent::finished, &loop, end);
        QObject::connect(&agent, &QBluetoothServiceDiscoveryAgent::canceled, &loop, end);
        QObject::connect(&agent, &QBluetoothServiceDiscoveryAgent::errorOccurred, &loop, end);
        QTimer::singleShot(timeoutMs, &agent, &QBluetoothServiceDiscoveryAgent::stop);
        agent.start(QBluetoothServiceDiscoveryAgent::FullDiscovery);
        if (!ended && agent.isActive())
            loop.exec();
        if (agent.error() != QBluetoothServiceDiscoveryAgent::NoError)
            throw ZulError(agent.errorString());
        QList<Service> list;
        for (const QBluetoothServiceInfo &info : agent.discoveredServices())
            list.append({info.serviceName(), info.serviceUuid().toString(), info.serverChannel()});
        return list;
    }
};

std::mutex gPairingMutex;
std::shared_ptr<ZulBluetoothPairing> gPairing;

} // namespace

std::shared_ptr<ZulBluetoothPairing> ZulBluetoothPairing::current()
{
    std::lock_guard lock(gPairingMutex);
    if (!gPairing)
        gPairing = std::make_shared<QtBluetoothPairing>();
    return gPairing;
}

void ZulBluetoothPairing::setCurrent(std::shared_ptr<ZulBluetoothPairing> lPairing)
{
    std::lock_guard lock(gPairingMutex);
    gPairing = std::move(lPairing);
}
