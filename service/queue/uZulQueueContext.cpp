#include "uZulQueueContext.h"

std::shared_ptr<TZulFiscalPrinter> ZulQueuePrinter(IZulQueueContext &lContext, const QString &lName)
{
    if (!lContext.Printer())
        lContext.InitPrinters();
    return lName.isEmpty() ? lContext.Printer() : lContext.FindPrinter(lName);
}
