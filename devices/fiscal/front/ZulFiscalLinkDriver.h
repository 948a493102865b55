// TZulFiscalLinkDriver: the base of the drivers that talk to the device themselves over the
// base's link (Bluetooth, TCP or serial) under one busy flag. It connects, answers whether the
// link is open and disconnects once for them. It opens the link the address names (the owner's
// Bluetooth socket, TCP, or the serial port with its retries); a driver says what differs in
// that, how it greets the device, and what a disconnect forgets.
#pragma once

#include "devices/ZulLinkBusy.h"
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include <QString>

#include <cstdint>

class TZulFiscalLinkDriver : public TZulFiscalPrinterBase
{
public:
    using TZulFiscalPrinterBase::TZulFiscalPrinterBase;

    // With lAutoDisconnect false and Connected: true at once. Otherwise disconnects, keeps
    // lCom, lIP and lPort, forgets the last error, opens the link (openLink) and greets the
    // device (greetDevice); false when either fails.
    bool Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool lAutoDisconnect) override;
    // The link is open; nothing is sent.
    bool FastConnected() override;
    // Forgets what the driver keeps of the device's open document (forgetDocument) and closes
    // the link once a running exchange has ended. Always true.
    bool Disconnect() override;

protected:
    // Opens the link to the kept address: the owner's Bluetooth socket (openBluetoothLink)
    // when the owner uses one, TCP when an IP is kept, else the serial port (openSerialLink).
    // TCP logs "LANConnection:IP=<ip>, Port=<port>" and, failing,
    // "LANConnection:Error[<error>]". False with the error recorded and nothing open.
    [[nodiscard]] bool openLink();
    // One attempt at the link to the kept address (ConnectLink here).
    [[nodiscard]] virtual bool reopenLink();
    // One attempt (reopenLink) here.
    [[nodiscard]] virtual bool openBluetoothLink();
    // Up to three attempts (after "RSConf:Import settings" when settings were given), each
    // logged by logSerialAttempt; between them a pause of 500 ms through the owner and the
    // serial fall-back, with hardware flow control before the third. Logs serialOpenedLine
    // when open, "Error[<error>]" after the last failure.
    [[nodiscard]] virtual bool openSerialLink();
    // The serial settings line of attempt lAttempt here.
    virtual void logSerialAttempt(int lAttempt);
    // "Connect:<port>" here.
    virtual QString serialOpenedLine() const;
    // What the driver asks the device once the link is open; false fails the connect.
    [[nodiscard]] virtual bool greetDevice() = 0;
    // Nothing here: a driver that tracks the device's open document forgets it.
    virtual void forgetDocument();
    // Waits lMs milliseconds through the owner, which pumps its messages meanwhile; without an
    // owner, sleeps.
    void ownerWait(int32_t lMs) const;

    // Held by every exchange on the link.
    TZulLinkBusy fBusy;
};
