#include "service/queue/uZulQueueContext.h"

std::shared_ptr<TZulFiscalPrinter> ZulQueuePrinter(IZulQueueContext &lContext, const QString &lName)
{
    if (!lContext.Printer())
        lContext.InitPrinters();
    return lName.isEmpty() ? lContext.Printer() : lContext.FindPrinter(lName);
}

std::shared_ptr<TZulGPrinter> ZulQueueGPrinter(IZulQueueContext &lContext, const QString &lName)
{
    if (!lContext.GPrinter())
        lContext.InitGPrinters();
    return lName.isEmpty() ? lContext.GPrinter() : lContext.FindGPrinter(lName);
}
