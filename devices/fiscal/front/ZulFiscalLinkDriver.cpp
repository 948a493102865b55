#include "devices/fiscal/front/ZulFiscalLinkDriver.h"

bool TZulFiscalLinkDriver::Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool lAutoDisconnect)
{
    if (!lAutoDisconnect && Connected())
        return true;
    (void)Disconnect();
    fCOM = lCom;
    fIP = lIP;
    fPort = lPort;
    ClearLastError();
    return openLink() && greetDevice();
}

bool TZulFiscalLinkDriver::FastConnected()
{
    return LinkOpen();
}

bool TZulFiscalLinkDriver::Disconnect()
{
    forgetDocument();
    CloseLinkWhenFree(fBusy);
    return true;
}

void TZulFiscalLinkDriver::forgetDocument() {}

void TZulFiscalLinkDriver::ownerWait(int32_t lMs) const
{
    if (fOwner)
        fOwner->Wait(lMs);
    else
        Sleep(lMs);
}
