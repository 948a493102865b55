// The Elzab driver in the driver registry.
#include "devices/fiscal/front/ZulFiscalDriverRegistry.h"
#include "devices/fiscal/elzab/ZulFiscalPrinterElzab.h"

void ZulRegisterElzabDriver()
{
    // The library owns the printer's link: the driver has no replies of its own to read.
    TZulFiscalDriverRegistry::Register(
        TZulFiscalDriver::Elzab,
        [](const TZulFiscalDriverContext &c) {
            return std::make_unique<TZulFiscalPrinterElzab>(c.Owner, c.Protocol, c.Library);
        },
        true);
}
