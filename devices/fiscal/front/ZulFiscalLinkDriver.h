// TZulFiscalLinkDriver: the base of the drivers that talk to the device themselves over the
// base's link (Bluetooth, TCP or serial) under one busy flag. It connects, answers whether the
// link is open and disconnects once for them; a driver says how it opens its link, how it
// greets the device, and what a disconnect forgets.
#pragma once

#include "devices/ZulLinkBusy.h"
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include <QString>

#include <cstdint>

class TZulFiscalLinkDriver : public TZulFiscaPrinterBase
{
public:
    using TZulFiscaPrinterBase::TZulFiscaPrinterBase;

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
    // Opens the link to the kept address; false with the error recorded and nothing open.
    [[nodiscard]] virtual bool openLink() = 0;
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
