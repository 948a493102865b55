// The Posnet drivers in the driver registry.
#include "devices/fiscal/front/ZulFiscalDriverRegistry.h"
#include "devices/fiscal/posnet/ZulFiscalPrinterPosnet.h"
#include "devices/fiscal/posnet/ZulFiscalPrinterPosnetOnline.h"

void ZulRegisterPosnetDrivers()
{
    // Both read their own replies: their owner must run no receive thread beside them.
    TZulFiscalDriverRegistry::Register(
        TZulFiscalDriver::Posnet,
        [](const TZulFiscalDriverContext &c) { return std::make_unique<TZulFiscalPrinterPosnet>(c.Owner, c.Protocol); },
        true);
    TZulFiscalDriverRegistry::Register(
        TZulFiscalDriver::PosnetOnline,
        [](const TZulFiscalDriverContext &c) {
            return std::make_unique<TZulFiscalPrinterPosnetOnline>(c.Owner, c.Protocol);
        },
        true);
}
