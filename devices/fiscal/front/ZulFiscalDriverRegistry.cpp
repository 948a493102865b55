// The fiscal driver registry: one maker per driver, registered once by the protocol folders.
#include "devices/fiscal/front/ZulFiscalDriverRegistry.h"

#include <QHash>

#include <mutex>

namespace {

struct Entry
{
    TZulFiscalDriverRegistry::TMaker maker;
    bool readsOwnReplies = false;
};

std::mutex gMutex;

QHash<TZulFiscalDriver, Entry> &entries()
{
    static QHash<TZulFiscalDriver, Entry> table;
    return table;
}

Entry entry(TZulFiscalDriver lDriver)
{
    std::lock_guard lock(gMutex);
    return entries().value(lDriver);
}

} // namespace

void TZulFiscalDriverRegistry::RegisterAll()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ZulRegisterSimulateDriver();
        ZulRegisterPosnetDrivers();
        ZulRegisterFarexDriver();
        ZulRegisterNovitusXmlDriver();
        ZulRegisterThermalDriver();
        ZulRegisterElzabDriver();
        ZulRegisterNetworkDriver();
    });
}

void TZulFiscalDriverRegistry::Register(TZulFiscalDriver lDriver, TMaker lMaker, bool lReadsOwnReplies)
{
    std::lock_guard lock(gMutex);
    entries().insert(lDriver, Entry{std::move(lMaker), lReadsOwnReplies});
}

bool TZulFiscalDriverRegistry::ReadsOwnReplies(TZulFiscalDriver lDriver)
{
    return entry(lDriver).readsOwnReplies;
}

std::unique_ptr<TZulFiscalPrinterBase> TZulFiscalDriverRegistry::Make(TZulFiscalDriver lDriver,
                                                                     const TZulFiscalDriverContext &lContext)
{
    const Entry found = entry(lDriver);
    return found.maker ? found.maker(lContext) : nullptr;
}
