// The Elzab driver in the driver registry.
#include "ZulFiscalDriverRegistry.h"
#include "ZulFiscalPrinterElzab.h"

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
