// Pairing with a Bluetooth device and reading its services: what the front's Connect needs
// beyond the shared discovery. The program's pairing works over QtBluetooth; tests put in
// their own.
#pragma once

#include <QList>
#include <QString>

#include <memory>

class ZulBluetoothPairing
{
public:
    struct Service
    {
        QString name;
        QString uuid;
        int channel = 0;  // the RFCOMM channel
    };

    virtual ~ZulBluetoothPairing() = default;
    // The device at address ("00:11:22:33:44:55") is paired with this computer.
    virtual bool isPaired(const QString &address) = 0;
    // Pairs with the device, waiting at most timeoutMs; true once it is paired.
    [[nodiscard]] virtual bool pair(const QString &address, int timeoutMs) = 0;
    // The device's services, read within timeoutMs. Throws ZulError with the reason when
    // they cannot be read.
    virtual QList<Service> services(const QString &address, int timeoutMs) = 0;

    // The pairing the program uses: the one put in, else the system's, made on first use.
    static std::shared_ptr<ZulBluetoothPairing> current();
    // Puts in the pairing the program uses (null: the system's).
    static void setCurrent(std::shared_ptr<ZulBluetoothPairing> lPairing);
};
