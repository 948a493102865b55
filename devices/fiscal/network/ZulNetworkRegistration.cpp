// The network printer client in the driver registry.
#include "devices/fiscal/front/ZulFiscalDriverRegistry.h"
#include "devices/fiscal/network/ZulFiscalPrinterZulPrinter.h"

void ZulRegisterNetworkDriver()
{
    // It reads its answers itself, a line at a time on its own clock: its owner must run no
    // receive thread beside it.
    TZulFiscalDriverRegistry::Register(
        TZulFiscalDriver::NetworkPrinter,
        [](const TZulFiscalDriverContext &c) { return std::make_unique<TZulFiscalPrinterZulPrinter>(c.Owner, c.Protocol); },
        true);
}
