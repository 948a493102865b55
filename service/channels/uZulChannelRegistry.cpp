#include "service/channels/uZulChannelRegistry.h"

#include "service/channels/uFTPMonitor.h"
#include "service/channels/uFolderMonitor.h"
#include "service/channels/uHTTPMonitor.h"
#include "service/channels/uIntegrationMonitor.h"
#include "service/channels/uKivomarGateMonitor.h"
#include "service/channels/uTCPMonitor.h"
#include "service/channels/uXMLMonitor.h"
#include "service/uZulPrinterConfig.h"

const QList<TZulChannelEntry> &ZulChannels()
{
    static const QList<TZulChannelEntry> kChannels = {
        {QStringLiteral("FolderMonitor"), QStringLiteral("FolderMonitor"), &TCONFIG::fFolderMonitor,
         QStringLiteral("foldermonitor"), QStringLiteral("/foldermonitor [1/0] - uruchomienie monitora folderów"),
         QStringLiteral("foldermonitor"), true,
         [](const TZulChannelNeeds &lNeeds) -> IZulChannel * {
             return new TFolderMonitor(lNeeds.Owner, lNeeds.Sink, lNeeds.Hooks);
         }},
        {QStringLiteral("FTPMonitor"), QStringLiteral("FTPMonitor"), &TCONFIG::fFTPMonitor,
         QStringLiteral("ftpmonitor"), QStringLiteral("/ftpmonitor [1/0] - uruchomienie monitora FTP/SFTP"),
         QStringLiteral("ftpmonitor"), true,
         [](const TZulChannelNeeds &lNeeds) -> IZulChannel * {
             return new TFTPMonitor(lNeeds.Owner, lNeeds.Sink, lNeeds.Hooks, lNeeds.DataFolder, lNeeds.ImportFolder);
         }},
        {QStringLiteral("HTTPServer"), QStringLiteral("HTTPServer"), &TCONFIG::fHTTPServer,
         QStringLiteral("httpserver"), QStringLiteral("/httpserver [1/0] - uruchomienie serwera HTTP (WWW)"),
         QStringLiteral("httpmonitor"), true,
         [](const TZulChannelNeeds &lNeeds) -> IZulChannel * {
             return new THTTPMonitor(lNeeds.Owner, lNeeds.Sink, lNeeds.Hooks, lNeeds.Runner, lNeeds.ImportFolder);
         }},
        {QStringLiteral("TCPServer"), QStringLiteral("TCPServer"), &TCONFIG::fTCPServer,
         QStringLiteral("tcpserver"), QStringLiteral("/tcpserver [1/0] - uruchomienie serwera TCP/IP"),
         QStringLiteral("tcpmonitor"), true,
         [](const TZulChannelNeeds &lNeeds) -> IZulChannel * {
             return new TTCPMonitor(lNeeds.Owner, lNeeds.Hooks, lNeeds.Runner);
         }},
        {QStringLiteral("XMLMonitor"), QStringLiteral("XMLMonitor"), &TCONFIG::fXMLMonitor,
         QStringLiteral("xmlmonitor"), QStringLiteral("/xmlmonitor [1/0] - uruchomienie monitora XML"),
         QStringLiteral("xmlmonitor"), true,
         [](const TZulChannelNeeds &lNeeds) -> IZulChannel * {
             return new TXMLMonitor(lNeeds.Owner, lNeeds.Sink, lNeeds.Hooks, lNeeds.ImportFolder);
         }},
        {QStringLiteral("KVGateMonitor"), QStringLiteral("KVGateMonitor"), &TCONFIG::fKVGateMonitor,
         QStringLiteral("kvgatemonitor"), QStringLiteral("/kvgatemonitor [1/0] - uruchomienie monitora Kivomar Gate"),
         QStringLiteral("kvgatemonitor"), true,
         [](const TZulChannelNeeds &lNeeds) -> IZulChannel * {
             return new TKVGateMonitor(lNeeds.Owner, lNeeds.Sink, lNeeds.Hooks, lNeeds.ImportFolder);
         }},
        // The shop channel has no command-line switch and keeps its setting under "file".
        {QStringLiteral("AtomStoreMonitor"), QStringLiteral("AtomStoreMonitor"), &TCONFIG::fAtomStoreMonitor,
         QString(), QString(), QStringLiteral("atommonitor"), false,
         [](const TZulChannelNeeds &lNeeds) -> IZulChannel * {
             return new TIntegrationMonitor(lNeeds.Owner, lNeeds.Sink, lNeeds.Hooks, lNeeds.ImportFolder);
         }},
    };
    return kChannels;
}
