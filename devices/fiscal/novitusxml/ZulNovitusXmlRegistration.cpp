// The Novitus XML driver in the driver registry.
#include "devices/fiscal/front/ZulFiscalDriverRegistry.h"
#include "devices/fiscal/novitusxml/ZulFiscalPrinterNovitusXML.h"

void ZulRegisterNovitusXmlDriver()
{
    // It reads its own replies: its owner must run no receive thread beside it.
    TZulFiscalDriverRegistry::Register(
        TZulFiscalDriver::NovitusXML,
        [](const TZulFiscalDriverContext &c) {
            auto driver = std::make_unique<TZulFiscalPrinterNovitusXML>(c.Owner, c.Protocol);
            driver->SetMode(c.Mode);
            return driver;
        },
        true);
}
