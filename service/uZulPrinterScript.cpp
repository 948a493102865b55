// What a script sees of the service: the application object as Main (class
// TQamFiscalPrinter), its settings record TCONFIG, the channels TXMLMonitor, THTTPMonitor,
// TTCPMonitor and TKVGateMonitor, the emulator host TZulFiscalEmulator, the device lists and
// the device classes TZulFiscalPrinter, TZulPaymentTerminal, TZulGPrinter and TZulScanner.
// The folder, FTP and shop channels are not offered: Main answers nil for them.

#include "service/uZulPrinter.h"

#include "framework/ZulApp.h"

#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/script/ZulPascalSurface.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "devices/gprinter/uGPrinter.h"
#include "devices/scanner/uScanner.h"
#include "emulators/ZulFiscalEmulator.h"
#include "service/channels/uFTPMonitor.h"
#include "service/channels/uFolderMonitor.h"
#include "service/channels/uHTTPMonitor.h"
#include "service/channels/uIntegrationMonitor.h"
#include "service/channels/uKivomarGateMonitor.h"
#include "service/channels/uTCPMonitor.h"
#include "service/channels/uXMLMonitor.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/queue/uZulQueueContext.h"
#include "service/uZulCardPayments.h"
#include "service/uZulPrinterDevices.h"
#include "service/uZulPrinterLogs.h"
#include "platform/ZulMainThread.h"

#include <QWidget>

#define ZUL_METHOD(cls, C, N, ...) ZulBindMethod<&C::N>(cls, QStringLiteral(#N) __VA_OPT__(, ) __VA_ARGS__)
#define ZUL_READ(cls, C, N) ZulBindProperty<&C::N>(cls, QStringLiteral(#N))
#define ZUL_FIELD(cls, C, N) ZulBindField(cls, QStringLiteral(#N), &C::N)

namespace {

void addConfig(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TCONFIG"));
    ZulScriptClassOf<TCONFIG> = &c;
    ZUL_FIELD(c, TCONFIG, fTCPServer);
    ZUL_FIELD(c, TCONFIG, fTCPPort);
    ZUL_FIELD(c, TCONFIG, fTCPPassword);
    ZUL_FIELD(c, TCONFIG, fHTTPServer);
    ZUL_FIELD(c, TCONFIG, fHTTPPort);
    ZUL_FIELD(c, TCONFIG, fHTTPPassword);
    ZUL_FIELD(c, TCONFIG, fHTTPSSLPort);
    ZUL_FIELD(c, TCONFIG, fFolderMonitor);
    ZUL_FIELD(c, TCONFIG, fFolderFolder);
    ZUL_FIELD(c, TCONFIG, fFTPMonitor);
    ZUL_FIELD(c, TCONFIG, fFTPFolder);
    ZUL_FIELD(c, TCONFIG, fFTPUsername);
    ZUL_FIELD(c, TCONFIG, fFTPPassword);
    ZUL_FIELD(c, TCONFIG, fFTPPort);
    ZUL_FIELD(c, TCONFIG, fFTPHost);
    ZUL_FIELD(c, TCONFIG, fFTPPassive);
    ZUL_FIELD(c, TCONFIG, fXMLMonitor);
    ZUL_FIELD(c, TCONFIG, fXMLURL1);
    ZUL_FIELD(c, TCONFIG, fXMLURL1Login);
    ZUL_FIELD(c, TCONFIG, fXMLURL1Pass);
    ZUL_FIELD(c, TCONFIG, fXMLURL2);
    ZUL_FIELD(c, TCONFIG, fXMLURL2Login);
    ZUL_FIELD(c, TCONFIG, fXMLURL2Pass);
    ZUL_FIELD(c, TCONFIG, fXMLURL3);
    ZUL_FIELD(c, TCONFIG, fXMLURL3Login);
    ZUL_FIELD(c, TCONFIG, fXMLURL3Pass);
    ZUL_FIELD(c, TCONFIG, fKVGateMonitor);
    ZUL_FIELD(c, TCONFIG, fKVGateMonitorKey);
    ZUL_FIELD(c, TCONFIG, fKVGateMonitorFreq);
    ZUL_FIELD(c, TCONFIG, fAtomStoreMonitor);
    ZUL_FIELD(c, TCONFIG, fAtomStoreUsername);
    ZUL_FIELD(c, TCONFIG, fAtomStorePassword);
    ZUL_FIELD(c, TCONFIG, fAtomStoreHost);
    ZUL_FIELD(c, TCONFIG, fAtomStoreID);
    ZUL_FIELD(c, TCONFIG, fFrequency);
    ZUL_FIELD(c, TCONFIG, fShowLog);
    ZUL_FIELD(c, TCONFIG, fShowLowLog);
    ZUL_FIELD(c, TCONFIG, fLogFile);
    ZUL_FIELD(c, TCONFIG, fLowLogFile);
    ZUL_FIELD(c, TCONFIG, fAutoDisconnect);
    ZUL_FIELD(c, TCONFIG, fMinimizeOnClose);
    ZUL_FIELD(c, TCONFIG, fAutoPing);
    ZUL_FIELD(c, TCONFIG, fNoProbeOnError);
    ZUL_FIELD(c, TCONFIG, fShowWarningDuplicateID);
    ZUL_FIELD(c, TCONFIG, fEmulator);
    ZUL_FIELD(c, TCONFIG, fEmulatorPort);
    ZUL_FIELD(c, TCONFIG, fEmulatorProtocol);
    ZUL_FIELD(c, TCONFIG, fDBURL);
}

void addFiscalPrinterOperations(TScriptClass &c)
{
    ZUL_METHOD(c, TZulFiscalPrinter, Connected);
    ZUL_METHOD(c, TZulFiscalPrinter, FastConnected);
    ZUL_METHOD(c, TZulFiscalPrinter, Disconnect);
    ZUL_METHOD(c, TZulFiscalPrinter, DeviceStatusCode);
    ZUL_METHOD(c, TZulFiscalPrinter, InFiscalization);
    ZUL_METHOD(c, TZulFiscalPrinter, Feed);
    ZUL_METHOD(c, TZulFiscalPrinter, OpenDrawer);
    ZUL_METHOD(c, TZulFiscalPrinter, PaperFeed);
    ZUL_METHOD(c, TZulFiscalPrinter, Beep);
    ZUL_METHOD(c, TZulFiscalPrinter, GetDateTime);
    ZUL_METHOD(c, TZulFiscalPrinter, SetDateTime);
    ZUL_METHOD(c, TZulFiscalPrinter, GetVersionName);
    ZUL_METHOD(c, TZulFiscalPrinter, GetVATRates);
    ZUL_METHOD(c, TZulFiscalPrinter, GetVAT);
    ZUL_METHOD(c, TZulFiscalPrinter, SetVAT);
    ZUL_METHOD(c, TZulFiscalPrinter, GetHeader);
    ZUL_METHOD(c, TZulFiscalPrinter, SetHeader);
    ZUL_METHOD(c, TZulFiscalPrinter, GetFooter);
    ZUL_METHOD(c, TZulFiscalPrinter, SetFooter);
    ZUL_METHOD(c, TZulFiscalPrinter, ChangeProtocolTo);
    ZUL_METHOD(c, TZulFiscalPrinter, CheckOptions);
    ZUL_METHOD(c, TZulFiscalPrinter, SetContext);
    ZUL_METHOD(c, TZulFiscalPrinter, GetPLUMaxLen);
    ZUL_METHOD(c, TZulFiscalPrinter, GetPLU);
    ZUL_METHOD(c, TZulFiscalPrinter, SetPLU);
    ZUL_METHOD(c, TZulFiscalPrinter, DelPLU);
    ZUL_METHOD(c, TZulFiscalPrinter, GetUSER);
    ZUL_METHOD(c, TZulFiscalPrinter, SetUSER);
    ZUL_METHOD(c, TZulFiscalPrinter, DelUSER);
    ZUL_METHOD(c, TZulFiscalPrinter, GetGROUP);
    ZUL_METHOD(c, TZulFiscalPrinter, SetGROUP);
    ZUL_METHOD(c, TZulFiscalPrinter, DelGROUP);
    ZUL_METHOD(c, TZulFiscalPrinter, sendCMD);
    ZUL_METHOD(c, TZulFiscalPrinter, LockTransaction);
    ZUL_METHOD(c, TZulFiscalPrinter, UnlockTransaction);
    ZUL_READ(c, TZulFiscalPrinter, TransactionLocked);
}

void addFiscalPrinterDocuments(TScriptClass &c)
{
    ZUL_METHOD(c, TZulFiscalPrinter, TransactionStart);
    ZUL_METHOD(c, TZulFiscalPrinter, TransactionStartInvoice);
    ZUL_METHOD(c, TZulFiscalPrinter, TransactionCancel);
    ZUL_METHOD(c, TZulFiscalPrinter, TransactionLine);
    ZUL_METHOD(c, TZulFiscalPrinter, InTransaction);
    ZUL_METHOD(c, TZulFiscalPrinter, InvoiceComments);
    ZUL_METHOD(c, TZulFiscalPrinter, TransactionEnd);
    ZUL_METHOD(c, TZulFiscalPrinter, LineAfterTransaction);
    ZUL_METHOD(c, TZulFiscalPrinter, EndLinesAfterTransaction);
    ZUL_METHOD(c, TZulFiscalPrinter, CheckTransactionItem);
    ZUL_METHOD(c, TZulFiscalPrinter, ReceiptCopy);
    ZUL_METHOD(c, TZulFiscalPrinter, LastDocNumber);
    ZUL_METHOD(c, TZulFiscalPrinter, LastDocIdn);
    ZUL_METHOD(c, TZulFiscalPrinter, Login);
    ZUL_METHOD(c, TZulFiscalPrinter, LogoutExt);
    ZUL_METHOD(c, TZulFiscalPrinter, Logout);
    ZUL_METHOD(c, TZulFiscalPrinter, CashIn);
    ZUL_METHOD(c, TZulFiscalPrinter, CashOut);
    ZUL_METHOD(c, TZulFiscalPrinter, CashBack);
    ZUL_METHOD(c, TZulFiscalPrinter, Cash);
    ZUL_METHOD(c, TZulFiscalPrinter, ReportCash);
    ZUL_METHOD(c, TZulFiscalPrinter, ReportDay);
    ZUL_METHOD(c, TZulFiscalPrinter, ReportMonthly);
    ZUL_METHOD(c, TZulFiscalPrinter, ReportDayNoFiscal);
    ZUL_METHOD(c, TZulFiscalPrinter, ReportByDate);
    ZUL_METHOD(c, TZulFiscalPrinter, ReportComm);
    ZUL_METHOD(c, TZulFiscalPrinter, FormPrint);
    ZUL_METHOD(c, TZulFiscalPrinter, FormStart);
    ZUL_METHOD(c, TZulFiscalPrinter, FormLine);
    ZUL_METHOD(c, TZulFiscalPrinter, FormEnd);
}

void addFiscalPrinter(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulFiscalPrinter"));
    ZulScriptClassOf<TZulFiscalPrinter> = &c;
    ZulBindClassFunction<&TZulFiscalPrinter::TTL>(c, QStringLiteral("TTL"));
    ZUL_METHOD(c, TZulFiscalPrinter, Logs);
    ZUL_METHOD(c, TZulFiscalPrinter, ProcessMessages);
    ZUL_METHOD(c, TZulFiscalPrinter, Wait);
    ZUL_METHOD(c, TZulFiscalPrinter, getSupportedProtocols);
    ZulBindMethod<static_cast<bool (TZulFiscalPrinter::*)(const QString &)>(&TZulFiscalPrinter::LoadSettings)>(
        c, QStringLiteral("LoadSettings"));
    ZUL_METHOD(c, TZulFiscalPrinter, Connect);
    ZUL_METHOD(c, TZulFiscalPrinter, AutoConnect);
    addFiscalPrinterOperations(c);
    addFiscalPrinterDocuments(c);
    ZUL_METHOD(c, TZulFiscalPrinter, LastErrorStr);
    ZUL_METHOD(c, TZulFiscalPrinter, LastErrorCode);
    ZUL_METHOD(c, TZulFiscalPrinter, isLastError);
    ZulBindProperty<&TZulFiscalPrinter::RaiseError, &TZulFiscalPrinter::setRaiseError>(c, QStringLiteral("RaiseError"));
    ZulBindProperty<&TZulFiscalPrinter::Buffeing, &TZulFiscalPrinter::setBuffeing>(c, QStringLiteral("Buffeing"));
    ZulBindProperty<static_cast<bool (TZulFiscalPrinter::*)() const>(&TZulFiscalPrinter::Blocking),
                    &TZulFiscalPrinter::setBlocking>(c, QStringLiteral("Blocking"));
    ZulBindProperty<&TZulFiscalPrinter::lastProtocol, &TZulFiscalPrinter::setLastProtocol>(c, QStringLiteral("lastProtocol"));
    ZulBindProperty<&TZulFiscalPrinter::lastCom, &TZulFiscalPrinter::setLastCom>(c, QStringLiteral("lastCom"));
    ZulBindProperty<&TZulFiscalPrinter::lastIP, &TZulFiscalPrinter::setLastIP>(c, QStringLiteral("lastIP"));
    ZulBindProperty<&TZulFiscalPrinter::lastIPPort, &TZulFiscalPrinter::setLastIPPort>(c, QStringLiteral("lastIPPort"));
    ZulBindProperty<&TZulFiscalPrinter::lastCharset, &TZulFiscalPrinter::setLastCharset>(c, QStringLiteral("lastCharset"));
    ZUL_READ(c, TZulFiscalPrinter, COM);
    ZUL_READ(c, TZulFiscalPrinter, Protocol);
    ZUL_READ(c, TZulFiscalPrinter, IP);
    ZUL_READ(c, TZulFiscalPrinter, Port);
    ZulBindProperty<&TZulFiscalPrinter::Delay, &TZulFiscalPrinter::setDelay>(c, QStringLiteral("Delay"));
    ZulBindProperty<&TZulFiscalPrinter::PingInterval, &TZulFiscalPrinter::setPingInterval>(c, QStringLiteral("PingInterval"));
    ZulBindProperty<&TZulFiscalPrinter::MaxLenProductName, &TZulFiscalPrinter::setMaxLenProductName>(
        c, QStringLiteral("MaxLenProductName"));
    ZulBindProperty<&TZulFiscalPrinter::CharSet, &TZulFiscalPrinter::setCharSet>(c, QStringLiteral("CharSet"));
    ZulBindProperty<&TZulFiscalPrinter::DiscountMode, &TZulFiscalPrinter::setDiscountMode>(c, QStringLiteral("DiscountMode"));
    ZulBindProperty<&TZulFiscalPrinter::TerminalCode, &TZulFiscalPrinter::setTerminalCode>(c, QStringLiteral("TerminalCode"));
    ZUL_READ(c, TZulFiscalPrinter, BluetoothDevice);
    ZUL_READ(c, TZulFiscalPrinter, BluetoothName);
}

void addPaymentTerminal(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulPaymentTerminal"));
    ZulScriptClassOf<TZulPaymentTerminal> = &c;
    ZulBindClassFunction<&TZulPaymentTerminal::getComListArray>(c, QStringLiteral("getComListArray"));
    ZulBindClassFunction<&TZulPaymentTerminal::getComList>(c, QStringLiteral("getComList"));
    ZulBindClassFunction<&TZulPaymentTerminal::getProtocolsArray>(c, QStringLiteral("getProtocolsArray"));
    ZulBindClassFunction<&TZulPaymentTerminal::getProtocols>(c, QStringLiteral("getProtocols"));
    ZulBindClassFunction<&TZulPaymentTerminal::getSupportedProtocols>(c, QStringLiteral("getSupportedProtocols"));
    ZulBindClassFunction<&TZulPaymentTerminal::EncodeString>(c, QStringLiteral("EncodeString"));
    ZUL_METHOD(c, TZulPaymentTerminal, Logs);
    ZUL_METHOD(c, TZulPaymentTerminal, ProcessMessages);
    ZUL_METHOD(c, TZulPaymentTerminal, Wait);
    ZulBindMethod<static_cast<bool (TZulPaymentTerminal::*)(const QString &)>(&TZulPaymentTerminal::LoadSettings)>(
        c, QStringLiteral("LoadSettings"));
    ZUL_METHOD(c, TZulPaymentTerminal, Connect);
    ZUL_METHOD(c, TZulPaymentTerminal, AutoConnect);
    ZUL_METHOD(c, TZulPaymentTerminal, Connected);
    ZUL_METHOD(c, TZulPaymentTerminal, Disconnect);
    ZUL_METHOD(c, TZulPaymentTerminal, fncStatus);
    ZUL_METHOD(c, TZulPaymentTerminal, fncBegin);
    ZUL_METHOD(c, TZulPaymentTerminal, fncReverseBegin);
    ZUL_METHOD(c, TZulPaymentTerminal, fncRefundBegin);
    ZUL_METHOD(c, TZulPaymentTerminal, fncEnd);
    ZUL_METHOD(c, TZulPaymentTerminal, fncDataInput);
    ZUL_METHOD(c, TZulPaymentTerminal, fncConnectTMS);
    ZUL_METHOD(c, TZulPaymentTerminal, fncBatchRead);
    ZUL_METHOD(c, TZulPaymentTerminal, fncTermInfo);
    ZUL_METHOD(c, TZulPaymentTerminal, sendButton);
    ZUL_METHOD(c, TZulPaymentTerminal, PrintTransactionData);
    ZUL_METHOD(c, TZulPaymentTerminal, LastErrorStr);
    ZUL_METHOD(c, TZulPaymentTerminal, LastErrorCode);
    ZUL_METHOD(c, TZulPaymentTerminal, isLastError);
    ZulBindProperty<&TZulPaymentTerminal::RaiseError, &TZulPaymentTerminal::setRaiseError>(c, QStringLiteral("RaiseError"));
    ZUL_READ(c, TZulPaymentTerminal, COM);
    ZUL_READ(c, TZulPaymentTerminal, IP);
    ZUL_READ(c, TZulPaymentTerminal, Protocol);
    ZUL_READ(c, TZulPaymentTerminal, Port);
    ZUL_READ(c, TZulPaymentTerminal, lastStatusCode);
    ZUL_READ(c, TZulPaymentTerminal, lastStatusStr);
    ZUL_READ(c, TZulPaymentTerminal, lastStatusExt);
    ZUL_READ(c, TZulPaymentTerminal, lastTransaction);
    ZUL_READ(c, TZulPaymentTerminal, lastProtocol);
    ZUL_READ(c, TZulPaymentTerminal, lastCom);
    ZUL_READ(c, TZulPaymentTerminal, lastIP);
    ZUL_READ(c, TZulPaymentTerminal, lastIPPort);
    ZulBindProperty<&TZulPaymentTerminal::lastLogStr, &TZulPaymentTerminal::setLastLogStr>(c, QStringLiteral("lastLogStr"));
    ZulBindProperty<&TZulPaymentTerminal::PrintTransaction, &TZulPaymentTerminal::setPrintTransaction>(
        c, QStringLiteral("PrintTransaction"));
    ZulBindProperty<&TZulPaymentTerminal::Blocking, &TZulPaymentTerminal::setBlocking>(c, QStringLiteral("Blocking"));
}

void addGPrinter(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulGPrinter"));
    ZulScriptClassOf<TZulGPrinter> = &c;
    ZulBindClassFunction<&TZulGPrinter::getPrintersArray>(c, QStringLiteral("getPrintersArray"));
    ZulBindClassFunction<&TZulGPrinter::getPrinters>(c, QStringLiteral("getPrinters"));
    ZulBindClassFunction<&TZulGPrinter::TTL>(c, QStringLiteral("TTL"));
    ZulBindMethod<static_cast<bool (TZulGPrinter::*)(const QString &)>(&TZulGPrinter::LoadSettings)>(
        c, QStringLiteral("LoadSettings"));
    ZUL_METHOD(c, TZulGPrinter, Connect);
    ZUL_METHOD(c, TZulGPrinter, AutoConnect);
    ZUL_METHOD(c, TZulGPrinter, Disconnect);
    ZUL_METHOD(c, TZulGPrinter, Logs);
    ZUL_READ(c, TZulGPrinter, LastCom);
    ZUL_READ(c, TZulGPrinter, LastErrorStr);
    ZUL_READ(c, TZulGPrinter, Connected);
}

void addScanner(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulScanner"));
    ZulScriptClassOf<TZulScanner> = &c;
    ZulBindClassFunction<&TZulScanner::getScannersArray>(c, QStringLiteral("getScannersArray"));
    ZulBindClassFunction<&TZulScanner::getScanners>(c, QStringLiteral("getScanners"));
    ZulBindMethod<static_cast<bool (TZulScanner::*)(const QString &)>(&TZulScanner::LoadSettings)>(
        c, QStringLiteral("LoadSettings"));
    ZUL_METHOD(c, TZulScanner, Logs);
    ZUL_METHOD(c, TZulScanner, Connect);
    ZUL_METHOD(c, TZulScanner, AutoConnect);
    ZUL_METHOD(c, TZulScanner, Disconnect);
    ZUL_METHOD(c, TZulScanner, Scan);
    ZUL_METHOD(c, TZulScanner, SetOption);
    ZUL_READ(c, TZulScanner, LastCom);
    ZUL_READ(c, TZulScanner, LastErrorStr);
    ZUL_READ(c, TZulScanner, Connected);
    ZulBindProperty<&TZulScanner::RaiseError, &TZulScanner::setRaiseError>(c, QStringLiteral("RaiseError"));
}

// A device list: Count, the fronts by position (default) and their names, Find and the current one's name.
template <class T>
void addDeviceList(TScriptLibrary &lib, const QString &lName)
{
    using TList = TZulDeviceList<T>;
    TScriptClass &c = lib.addClass(lName);
    ZulScriptClassOf<TList> = &c;
    ZUL_READ(c, TList, Count);
    ZUL_READ(c, TList, CurrentName);
    ZUL_METHOD(c, TList, Find);
    c.property(QStringLiteral("Items"), 1, ZulScriptMethod<&TList::Item>(), {}, true);
    c.property(QStringLiteral("Names"), 1, ZulScriptMethod<&TList::Name>());
}

// The service whose channels the scripts reach.
TQamFiscalPrinter *runningService()
{
    return APP ? dynamic_cast<TQamFiscalPrinter *>(APP->MainApp()) : nullptr;
}

// Whether a worker (a channel, the emulator host) is switched on.
template <class T>
void addEnabled(TScriptClass &c)
{
    c.property(QStringLiteral("Enabled"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue(static_cast<T *>(p)->Enabled()); });
}

// One value of the polled job addresses' settings, read and written through a copy of them.
template <class V, class Field>
void addXMLSetting(TScriptClass &c, const QString &lName, Field lField)
{
    c.property(
        lName, 0,
        [lField](void *p, TScriptArgs &) {
            TXMLMonitorSettings settings = static_cast<TXMLMonitor *>(p)->Settings();
            return ZulPascalBind::toScript(V(lField(settings)));
        },
        [lField](void *p, TScriptArgs &, const TScriptValue &v) {
            auto *monitor = static_cast<TXMLMonitor *>(p);
            TXMLMonitorSettings settings = monitor->Settings();
            lField(settings) = ZulPascalBind::fromScript<V>(v);
            monitor->setSettings(settings);
        });
}

void addXMLMonitor(TScriptLibrary &lib)
{
    TScriptClass &xml = lib.addClass(QStringLiteral("TXMLMonitor"));
    ZulScriptClassOf<TXMLMonitor> = &xml;
    addEnabled<TXMLMonitor>(xml);
    for (size_t i = 0; i < 3; ++i) {
        const QString url = QStringLiteral("URL%1").arg(i + 1);
        addXMLSetting<QString>(xml, url, [i](TXMLMonitorSettings &s) -> QString & { return s.Addresses[i].URL; });
        addXMLSetting<QString>(xml, url + QStringLiteral("Login"),
                               [i](TXMLMonitorSettings &s) -> QString & { return s.Addresses[i].Login; });
        addXMLSetting<QString>(xml, url + QStringLiteral("Pass"),
                               [i](TXMLMonitorSettings &s) -> QString & { return s.Addresses[i].Pass; });
        addXMLSetting<QString>(xml, url + QStringLiteral("Token"),
                               [i](TXMLMonitorSettings &s) -> QString & { return s.Addresses[i].Token; });
    }
    addXMLSetting<int32_t>(xml, QStringLiteral("AuthMethod"), [](TXMLMonitorSettings &s) -> int32_t & { return s.AuthMethod; });
    addXMLSetting<QString>(xml, QStringLiteral("InField"), [](TXMLMonitorSettings &s) -> QString & { return s.InField; });
    addXMLSetting<QString>(xml, QStringLiteral("InParams"), [](TXMLMonitorSettings &s) -> QString & { return s.InParams; });
    addXMLSetting<QString>(xml, QStringLiteral("outField"), [](TXMLMonitorSettings &s) -> QString & { return s.OutField; });
    addXMLSetting<QString>(xml, QStringLiteral("outParams"), [](TXMLMonitorSettings &s) -> QString & { return s.OutParams; });
    addXMLSetting<bool>(xml, QStringLiteral("OldStatusVersion"),
                        [](TXMLMonitorSettings &s) -> bool & { return s.OldStatusVersion; });
    ZUL_READ(xml, TXMLMonitor, DB);
}

void addChannels(TScriptLibrary &lib)
{
    addXMLMonitor(lib);

    TScriptClass &http = lib.addClass(QStringLiteral("THTTPMonitor"));
    ZulScriptClassOf<THTTPMonitor> = &http;
    addEnabled<THTTPMonitor>(http);
    ZUL_READ(http, THTTPMonitor, Port);
    ZUL_READ(http, THTTPMonitor, SSLPort);
    ZUL_READ(http, THTTPMonitor, Password);

    TScriptClass &tcp = lib.addClass(QStringLiteral("TTCPMonitor"));
    ZulScriptClassOf<TTCPMonitor> = &tcp;
    addEnabled<TTCPMonitor>(tcp);
    ZUL_READ(tcp, TTCPMonitor, Port);
    ZUL_READ(tcp, TTCPMonitor, ClientCount);
    ZUL_READ(tcp, TTCPMonitor, ClientList);
    ZUL_METHOD(tcp, TTCPMonitor, ServerSendTXT);
    // The TCP password is the settings record's, which the command language checks.
    tcp.property(
        QStringLiteral("Password"), 0,
        [](void *, TScriptArgs &) { return TScriptValue(runningService() ? runningService()->CONFIG().fTCPPassword : QString()); },
        [](void *, TScriptArgs &, const TScriptValue &v) {
            if (TQamFiscalPrinter *service = runningService())
                service->CONFIG().fTCPPassword = v.toString();
        });

    TScriptClass &gate = lib.addClass(QStringLiteral("TKVGateMonitor"));
    ZulScriptClassOf<TKVGateMonitor> = &gate;
    addEnabled<TKVGateMonitor>(gate);
    ZUL_READ(gate, TKVGateMonitor, Key);
    ZUL_READ(gate, TKVGateMonitor, DB);
    ZUL_METHOD(gate, TKVGateMonitor, genKey);

    TScriptClass &emulator = lib.addClass(QStringLiteral("TZulFiscalEmulator"));
    ZulScriptClassOf<TZulFiscalEmulator> = &emulator;
    addEnabled<TZulFiscalEmulator>(emulator);
    ZUL_READ(emulator, TZulFiscalEmulator, Port);
    ZUL_READ(emulator, TZulFiscalEmulator, Protocol);
    ZUL_READ(emulator, TZulFiscalEmulator, ClientCount);
    ZUL_READ(emulator, TZulFiscalEmulator, ClientList);
}

TQamFiscalPrinter &service(void *p)
{
    return *static_cast<TQamFiscalPrinter *>(p);
}

// The channel of that registry name as its class, nil while it does not exist.
template <class T>
void addChannelProperty(TScriptClass &c, const QString &lProperty, const QString &lChannel)
{
    c.property(lProperty, 0, [lChannel](void *p, TScriptArgs &) {
        return ZulPascalBind::toScript(dynamic_cast<T *>(service(p).Channel(lChannel)));
    });
}

// The same, assignable: nil ends the channel, so the next InitTasks makes a new one and the
// one forgotten does not poll on beside it; the channel itself changes nothing.
template <class T>
void addAssignableChannel(TScriptClass &c, const QString &lProperty, const QString &lChannel)
{
    c.property(
        lProperty, 0,
        [lChannel](void *p, TScriptArgs &) {
            return ZulPascalBind::toScript(dynamic_cast<T *>(service(p).Channel(lChannel)));
        },
        [lChannel, lProperty](void *p, TScriptArgs &, const TScriptValue &v) {
            T *channel = ZulPascalBind::instanceOf<T>(v);
            ZulRunOnMainThread([&] {
                if (channel == dynamic_cast<T *>(service(p).Channel(lChannel)))
                    return;
                if (channel)
                    throw TScriptValueError(QStringLiteral("EInvalidOperation"),
                                            lProperty + QStringLiteral(" takes only nil or the channel itself"));
                service(p).EndChannel(lChannel);
            });
        });
}

// A channel whose members scripts do not reach: its object while the channel exists, nil
// before, so Assigned tells a script whether it was made. Its class, known by its name only to
// ClassName, has no members.
template <class T>
void addMemberlessChannel(TScriptClass &c, const QString &lProperty, const QString &lChannel, const char *lClass)
{
    static const TScriptClass memberless(QString::fromLatin1(lClass), nullptr);
    c.property(lProperty, 0, [lChannel](void *p, TScriptArgs &) {
        auto *channel = dynamic_cast<T *>(service(p).Channel(lChannel));
        return channel ? TScriptValue::qobject(channel, &memberless) : TScriptValue::nil();
    });
}

void addChannelProperties(TScriptClass &c)
{
    addAssignableChannel<TXMLMonitor>(c, QStringLiteral("XMLMonitor"), QStringLiteral("XMLMonitor"));
    addAssignableChannel<TKVGateMonitor>(c, QStringLiteral("KVGateMonitor"), QStringLiteral("KVGateMonitor"));
    addChannelProperty<THTTPMonitor>(c, QStringLiteral("HTTPMonitor"), QStringLiteral("HTTPServer"));
    addChannelProperty<TTCPMonitor>(c, QStringLiteral("TCPMonitor"), QStringLiteral("TCPServer"));
    addMemberlessChannel<TFolderMonitor>(c, QStringLiteral("FolderMonitor"), QStringLiteral("FolderMonitor"),
                                         "TFolderMonitor");
    addMemberlessChannel<TFTPMonitor>(c, QStringLiteral("FTPMonitor"), QStringLiteral("FTPMonitor"), "TFTPMonitor");
    addMemberlessChannel<TIntegrationMonitor>(c, QStringLiteral("IntegrationMonitor"), QStringLiteral("AtomStoreMonitor"),
                                              "TIntegrationMonitor");
    ZUL_READ(c, TQamFiscalPrinter, Emulator);
}

// The TCP connections authorised with that password, by the names ServerSendTXT takes.
QStringList authorizedClients(TQamFiscalPrinter &lService, TZulPassword lBy)
{
    QStringList clients;
    ZulRunOnMainThread([&] {
        if (auto *server = dynamic_cast<TTCPMonitor *>(lService.Channel(QStringLiteral("TCPServer"))))
            clients = server->AuthorizedList(lBy);
    });
    return clients;
}

void addAuthorization(TScriptClass &c)
{
    c.property(QStringLiteral("AuthorizedList"), 0, [](void *p, TScriptArgs &) {
        return ZulPascalBind::toScript(authorizedClients(service(p), TZulPassword::Channel));
    });
    c.property(QStringLiteral("AuthorizedListMP"), 0, [](void *p, TScriptArgs &) {
        return ZulPascalBind::toScript(authorizedClients(service(p), TZulPassword::Service));
    });
    // Type 1 asks for PASSWORD's list, any other for PASSWORDZUL's.
    c.method(QStringLiteral("checkAuthorized"), {2, 2}, [](void *p, TScriptArgs &a) {
        const TZulPassword by = a[1].toInt() == 1 ? TZulPassword::Channel : TZulPassword::Service;
        return TScriptValue(authorizedClients(service(p), by).contains(a[0].toString()));
    });
}

// The open card-payment dialog as a window, nil when none is open. Assigning nil closes it
// as its close button does (refused while a payment runs); the dialog itself changes nothing.
void addTerminalForm(TScriptClass &c)
{
    c.property(
        QStringLiteral("TerminalForm"), 0,
        [](void *p, TScriptArgs &) {
            QWidget *form = nullptr;
            ZulRunOnMainThread([&] { form = service(p).CardPayments().TerminalForm(); });
            return ZulPascalBind::toScript(form);
        },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            QWidget *value = ZulPascalBind::instanceOf<QWidget>(v);
            ZulRunOnMainThread([&] {
                QWidget *form = service(p).CardPayments().TerminalForm();
                if (value == form)
                    return;
                if (value)
                    throw TScriptValueError(QStringLiteral("EInvalidOperation"),
                                            QStringLiteral("TerminalForm takes only nil or the open dialog"));
                form->close();
            });
        });
}

// The card-payment dialog's bridge, on the current payment terminal.
void addCardPayments(TScriptClass &c)
{
    // Read and written as the plain status the dialog and the payment commands go by.
    c.property(
        QStringLiteral("LastTerminalFormStatus"), 0,
        [](void *p, TScriptArgs &) { return TScriptValue(int64_t(service(p).CardPayments().LastTerminalFormStatus())); },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            service(p).CardPayments().setLastTerminalFormStatus(int32_t(v.toInt()));
        });
    c.property(QStringLiteral("LastTerminalFormStatusStr"), 0, [](void *p, TScriptArgs &) {
        return TScriptValue(service(p).CardPayments().LastTerminalFormStatusStr());
    });
    c.method(QStringLiteral("showTerminalForm"), {5, 5}, [](void *p, TScriptArgs &a) {
        return TScriptValue(service(p).CardPayments().showTerminalForm(
            service(p).Terminal(), a[0].toDouble(), a[1].toBool(), a[2].toBool(), a[3].toString(), a[4].toInt()));
    });
    c.method(QStringLiteral("waitForTerminalEnd"), {0, 0}, [](void *p, TScriptArgs &) {
        return TScriptValue(int64_t(service(p).CardPayments().waitForTerminalEnd()));
    });
    c.method(QStringLiteral("SaveTransactionLog"), {4, 4}, [](void *p, TScriptArgs &a) {
        TZulScriptStrings *lines = ZulPascalBind::instanceOf<TZulScriptStrings>(a[2]);
        return TScriptValue(int64_t(service(p).CardPayments().SaveTransactionLog(
            a[0].toInt(), a[1].toInt(), lines ? lines->Items : QStringList(), a[3].toInt())));
    });
}

// Logs, message pumps and waits.
void addServiceUtilities(TScriptClass &c)
{
    c.method(QStringLiteral("LogEmulator"), {1, 1}, [](void *p, TScriptArgs &a) {
        service(p).Logs().LogEmulator(nullptr, a[0].toString());
        return TScriptValue();
    });
    c.method(QStringLiteral("ProcessMessages2"), {0, 0}, [](void *p, TScriptArgs &) {
        service(p).ProcessMessages();
        return TScriptValue();
    });
    ZUL_METHOD(c, TQamFiscalPrinter, Wait);
    ZUL_METHOD(c, TQamFiscalPrinter, PostXML);
}

// Main as one interpreter sees it: the service's class with RunCmd, whose commands run in a
// session of this interpreter's own, made at its first command. A SETPRINTER a script runs
// chooses the printer of that script's later commands only.
const TScriptClass *interpreterMainClass(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TQamFiscalPrinterMain"), ZulScriptClassOf<TQamFiscalPrinter>);
    auto session = std::make_shared<std::unique_ptr<TZulCommandSession>>();
    c.method(QStringLiteral("RunCmd"), {1, 1}, [session](void *p, TScriptArgs &a) {
        TQamFiscalPrinter &app = service(p);
        if (!*session)
            *session = std::make_unique<TZulCommandSession>(ZulJobSource::CommandLanguage, ZulQueuePrinter(app, {}));
        QStringList answers;
        app.RunCmd(**session, answers, a[0].toString());
        return TScriptValue(answers.join(QStringLiteral("\r\n")));
    });
    return &c;
}

void addApplicationMethods(TScriptClass &c)
{
    ZUL_METHOD(c, TQamFiscalPrinter, ReloadSettings);
    ZUL_METHOD(c, TQamFiscalPrinter, InitPrinters);
    ZUL_METHOD(c, TQamFiscalPrinter, InitPrinter);
    ZUL_METHOD(c, TQamFiscalPrinter, InitTerminals);
    ZUL_METHOD(c, TQamFiscalPrinter, InitTerminal);
    ZUL_METHOD(c, TQamFiscalPrinter, InitGPrinters);
    ZUL_METHOD(c, TQamFiscalPrinter, InitGPrinter);
    ZUL_METHOD(c, TQamFiscalPrinter, InitScanners);
    ZUL_METHOD(c, TQamFiscalPrinter, InitScanner);
    ZUL_METHOD(c, TQamFiscalPrinter, InitTasks);
    ZUL_METHOD(c, TQamFiscalPrinter, DisconnectAll);
    ZUL_METHOD(c, TQamFiscalPrinter, FindPrinter);
    ZUL_METHOD(c, TQamFiscalPrinter, FindGPrinter);
    ZUL_METHOD(c, TQamFiscalPrinter, FindScanner);
    ZUL_METHOD(c, TQamFiscalPrinter, FindTerminal);
    ZUL_METHOD(c, TQamFiscalPrinter, getActualPrinterName);
    ZUL_METHOD(c, TQamFiscalPrinter, LogPrinter);
    ZUL_METHOD(c, TQamFiscalPrinter, LowLogPrinter);
    ZUL_METHOD(c, TQamFiscalPrinter, LowLogTerminal);
    ZUL_METHOD(c, TQamFiscalPrinter, ParseFile);
    ZUL_METHOD(c, TQamFiscalPrinter, RunFiscalPool);
    ZUL_METHOD(c, TQamFiscalPrinter, RunPool);
    ZUL_METHOD(c, TQamFiscalPrinter, RunLoop);
    ZUL_METHOD(c, TQamFiscalPrinter, ProcessRecipents);
    ZUL_METHOD(c, TQamFiscalPrinter, FilterFiles);
    ZUL_METHOD(c, TQamFiscalPrinter, ProcessMessages);
}

void addApplication(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TQamFiscalPrinter"), ZulScriptClassOf<TZulBaseApp>);
    ZulScriptClassOf<TQamFiscalPrinter> = &c;
    addApplicationMethods(c);
    c.property(QStringLiteral("CONFIG"), 0, [](void *p, TScriptArgs &) {
        return TScriptValue::object(&static_cast<TQamFiscalPrinter *>(p)->CONFIG(), ZulScriptClassOf<TCONFIG>);
    });
    ZUL_READ(c, TQamFiscalPrinter, Printer);
    ZUL_READ(c, TQamFiscalPrinter, Terminal);
    ZUL_READ(c, TQamFiscalPrinter, GPrinter);
    ZUL_READ(c, TQamFiscalPrinter, Scanner);
    ZUL_READ(c, TQamFiscalPrinter, Printers);
    ZUL_READ(c, TQamFiscalPrinter, Terminals);
    ZUL_READ(c, TQamFiscalPrinter, GPrinters);
    ZUL_READ(c, TQamFiscalPrinter, Scanners);
    addChannelProperties(c);
    addCardPayments(c);
    addTerminalForm(c);
    addAuthorization(c);
    addServiceUtilities(c);
}

std::shared_ptr<const TScriptLibrary> buildServiceClasses()
{
    ZulPascalSurface::Classes(); // the framework's classes are the parents of these
    auto lib = std::make_shared<TScriptLibrary>();
    addConfig(*lib);
    addChannels(*lib);
    addFiscalPrinter(*lib);
    addPaymentTerminal(*lib);
    addGPrinter(*lib);
    addScanner(*lib);
    addDeviceList<TZulFiscalPrinter>(*lib, QStringLiteral("TPrinterList"));
    addDeviceList<TZulPaymentTerminal>(*lib, QStringLiteral("TTerminalList"));
    addDeviceList<TZulGPrinter>(*lib, QStringLiteral("TGPrinterList"));
    addDeviceList<TZulScanner>(*lib, QStringLiteral("TScannerList"));
    addApplication(*lib);
    return lib;
}

std::shared_ptr<const TScriptLibrary> serviceClasses()
{
    static const std::shared_ptr<const TScriptLibrary> classes = buildServiceClasses();
    return classes;
}

} // namespace

void TQamFiscalPrinter::InitPascal(TZulPascal *lPascal)
{
    if (!lPascal)
        return;
    lPascal->addLibrary(serviceClasses());
    auto main = std::make_shared<TScriptLibrary>();
    main->setObject(QStringLiteral("Main"), TScriptValue::object(this, interpreterMainClass(*main)));
    lPascal->addLibrary(std::move(main));
}
