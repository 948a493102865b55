// The application object's page printers: the list built from the settings' "GPrinter"
// sections, its lookups and the current page printer.
#include "service/uZulPrinter.h"

#include "framework/ZulApp.h"
#include "core/ZulIniFiles.h"
#include "devices/gprinter/uGPrinter.h"
#include "platform/ZulMainThread.h"

#include <QScopeGuard>

#include <exception>

bool TQamFiscalPrinter::InitGPrinters()
{
    bool result = false;
    ZulRunOnMainThread([&] { result = rebuildGPrinters(); });
    return result;
}

// A page printer a document still holds lives on until that document ends.
bool TQamFiscalPrinter::rebuildGPrinters()
{
    TZulApp::resetRegionalSettings();
    runHomeHook(QStringLiteral("fOnBeforeInitGPrinters"));
    const auto after = qScopeGuard([this] { runHomeHook(QStringLiteral("fOnAfterInitGPrinters")); });
    fGPrinters.Clear();
    try {
        const TIniFile ini(fConfigFile, QString(), true);
        for (const QString &section : ZulDeviceSections(ini, QStringLiteral("GPrinter"))) {
            runDeviceHook(QStringLiteral("fOnBeforeInitGPrinter"), ini, section, QStringLiteral("GPrinter"));
            const auto printer = makeGPrinter(ini, section);
            fGPrinters.Add(ini.ReadString(section, QStringLiteral("Name"), QString()), printer);
            if (ini.ReadBool(section, QStringLiteral("Default"), false) && !fGPrinters.Current())
                fGPrinters.setCurrent(printer);
        }
        if (!fGPrinters.Current() && fGPrinters.Count() > 0)
            fGPrinters.setCurrent(fGPrinters.Item(0));
        return true;
    } catch (const std::exception &e) {
        LogPrinter(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

std::shared_ptr<TZulGPrinter> TQamFiscalPrinter::makeGPrinter(const TIniFile &lINI, const QString &lSection)
{
    auto printer = TGPrinterList::Make();
    printer->setLog([this](TObject *, const QString &S) { LogPrinter(S); });
    printer->setLowLog([this](TObject *, const QString &S) { LowLogPrinter(S); });
    printer->setProcEvent([this] { WaitForMessages(); });
    // Page documents come from the network: their images and style sheets only from here.
    printer->setResourceFolder(APP ? APP->PATH.DATA : QString());
    static_cast<void>(printer->LoadSettings(&lINI, lSection));
    static_cast<void>(printer->Connect(lINI.ReadString(lSection, QStringLiteral("Port"), QString())));
    return printer;
}

// At the service's end: a page printer still held elsewhere must not log into it.
std::shared_ptr<TZulGPrinter> TQamFiscalPrinter::FindGPrinter(const QString &lName) const
{
    std::shared_ptr<TZulGPrinter> printer;
    ZulRunOnMainThread([&] { printer = fGPrinters.Find(lName); });
    return printer;
}

std::shared_ptr<TZulGPrinter> TQamFiscalPrinter::GPrinter() const
{
    std::shared_ptr<TZulGPrinter> printer;
    ZulRunOnMainThread([&] { printer = fGPrinters.Current(); });
    return printer;
}

bool TQamFiscalPrinter::InitGPrinter()
{
    const auto printer = GPrinter();
    return printer && printer->AutoConnect();
}
