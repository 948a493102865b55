// The Thermal driver in the driver registry.
#include "devices/fiscal/front/ZulFiscalDriverRegistry.h"
#include "devices/fiscal/thermal/ZulFiscalPrinterThermal.h"

void ZulRegisterThermalDriver()
{
    // It reads its own replies: its owner must run no receive thread beside it.
    TZulFiscalDriverRegistry::Register(
        TZulFiscalDriver::Thermal,
        [](const TZulFiscalDriverContext &c) { return std::make_unique<TZulFiscalPrinterThermal>(c.Owner, c.Protocol); },
        true);
}
