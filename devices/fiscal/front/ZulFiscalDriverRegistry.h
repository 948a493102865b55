// The fiscal driver registry: each protocol folder registers the drivers it makes, and the
// front makes a driver by its choice through here, so that it includes none of them.
#pragma once

#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The drivers a protocol keyword selects.
enum class TZulFiscalDriver
{
    None,
    Simulate,
    Farex,
    Posnet,
    PosnetOnline,
    NetworkPrinter,
    NovitusXML,
    Thermal,
    Elzab,
};

// The outcome of the protocol keyword: the driver, the protocol name it is created with
// and, for the Novitus XML driver, its mode (0 the offline model, 1 the online model).
struct TZulFiscalDriverChoice
{
    TZulFiscalDriver Driver = TZulFiscalDriver::None;
    QString Protocol;
    int32_t Mode = 0;
};

// What a driver is made with: its owner, the protocol name, the library the settings name in
// place of the maker's own (empty for the maker's own), and the model the keyword chose (see
// TZulFiscalDriverChoice::Mode).
struct TZulFiscalDriverContext
{
    ZulFiscalPrinterOwner *Owner = nullptr;
    QString Protocol;
    QString Library;
    int32_t Mode = 0;
};

class TZulFiscalDriverRegistry
{
public:
    using TMaker = std::function<std::unique_ptr<TZulFiscalPrinterBase>(const TZulFiscalDriverContext &)>;

    TZulFiscalDriverRegistry() = delete;

    // Registers every protocol this program carries; the first call does it, later calls
    // nothing. Called by the front, so that no registration depends on static initialisers
    // a linker may drop.
    static void RegisterAll();
    // Makes lDriver's drivers with lMaker. lReadsOwnReplies: the driver reads its replies
    // itself, so its owner must run no receive thread beside it.
    static void Register(TZulFiscalDriver lDriver, TMaker lMaker, bool lReadsOwnReplies);
    // The registered driver reads its own replies; false for one not registered.
    static bool ReadsOwnReplies(TZulFiscalDriver lDriver);
    // A new driver of lDriver; null when none is registered for it.
    static std::unique_ptr<TZulFiscalPrinterBase> Make(TZulFiscalDriver lDriver, const TZulFiscalDriverContext &lContext);
};

// The registration function of each protocol folder, called by RegisterAll.
void ZulRegisterSimulateDriver();
void ZulRegisterPosnetDrivers();
void ZulRegisterFarexDriver();
void ZulRegisterNovitusXmlDriver();
void ZulRegisterThermalDriver();
void ZulRegisterElzabDriver();
void ZulRegisterNetworkDriver();
