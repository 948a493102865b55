// TCONFIG, the service's settings record: one field per key of the settings file, with its
// default. The settings file fills it (uZulPrinterSettings.h); the channels and the
// application object read it.
#pragma once

#include "core/ZulClasses.h"
#include "service/commands/uZulCommandHost.h"

#include <QString>

#include <cstdint>

// The settings record. Public fields only; each field's comment names the key that fills it.
class TCONFIG : public TObject
{
public:
    // The defaults: every channel's switch (marked "channel switch") off, the folder channel
    // watching lDataFolder (ending with the separator) and the service database
    // lDataFolder + "database.dat".
    explicit TCONFIG(const QString &lDataFolder = QString())
        : fDataFolder(lDataFolder), fFolderFolder(lDataFolder), fDBURL(lDataFolder + QStringLiteral("database.dat"))
    {
    }

    QString fDataFolder;                                      // the data folder, ending with the separator

    bool fTCPServer = false;                                  // TCPServer, channel switch
    uint16_t fTCPPort = 7361;                                 // TCPServerPort
    QString fTCPPassword = ZulBuiltInPassword();              // TCPServerPass
    bool fHTTPServer = false;                                 // HTTPServer, channel switch
    uint16_t fHTTPPort = 8001;                                // HTTPServerPort
    QString fHTTPPassword = ZulBuiltInPassword();             // HTTPServerPass
    uint16_t fHTTPSSLPort = 443;                              // HTTPServerSSLPort
    bool fFolderMonitor = false;                              // FolderMonitor, channel switch
    QString fFolderFolder;                                    // FolderMonitorFolder
    bool fFTPMonitor = false;                                 // FTPMonitor, channel switch
    QString fFTPFolder;                                       // FTPMonitorFolder
    QString fFTPUsername;                                     // FTPMonitorLogin
    QString fFTPPassword;                                     // FTPMonitorPass
    uint16_t fFTPPort = 0;                                    // FTPMonitorPort
    QString fFTPHost;                                         // FTPMonitorHost
    bool fFTPPassive = false;                                 // FTPMonitorMode
    bool fXMLMonitor = false;                                 // XMLMonitor, channel switch
    QString fXMLURL1, fXMLURL1Login, fXMLURL1Pass;            // XMLMonitorURL1, ...Login, ...Pass
    QString fXMLURL2, fXMLURL2Login, fXMLURL2Pass;            // XMLMonitorURL2, ...
    QString fXMLURL3, fXMLURL3Login, fXMLURL3Pass;            // XMLMonitorURL3, ...
    bool fKVGateMonitor = false;                              // KVGateMonitor, channel switch
    QString fKVGateMonitorKey;                                // KVGateMonitorKey
    QString fKVGateMonitorURL;                                // KVGateMonitorURL, else the maker's gate
    int32_t fKVGateMonitorFreq = 10;                          // KVGateMonitorFreq, seconds
    bool fAtomStoreMonitor = false;                           // AtomStoreMonitor, channel switch
    QString fAtomStoreUsername;                               // AtomStoreMonitorLogin
    QString fAtomStorePassword;                               // AtomStoreMonitorPass
    QString fAtomStoreHost;                                   // AtomStoreMonitorHost
    int64_t fAtomStoreID = 0;                                 // AtomStoreMonitorID
    QString fAtomStoreNamespace;                              // AtomStoreMonitorNamespace, else the WSDL's
    QString fAtomStoreEndpoint;                               // AtomStoreMonitorEndpoint, else the WSDL's
    QString fAtomStoreSoapAction;                             // AtomStoreMonitorSOAPAction + operation, else the WSDL's
    int32_t fFrequency = 15;                                  // Frequency, seconds (FastMode: 1800)
    bool fShowLog = false;                                    // Developer Log
    bool fShowLowLog = false;                                 // Developer LowLog
    bool fLogFile = false;                                    // Developer LogFile
    bool fLowLogFile = false;                                 // Developer LowLogFile
    bool fAutoDisconnect = false;                             // AutoDisconnect
    bool fMinimizeOnClose = true;                             // MinimizeOnClose
    bool fAutoPing = false;                                   // AutoPing
    bool fNoProbeOnError = false;                             // NoProbeOnError
    bool fShowWarningDuplicateID = false;                     // ShowWarningDuplicateID
    bool fEmulator = false;                                   // Emulator
    int32_t fEmulatorPort = 7371;                             // EmulatorPort
    QString fEmulatorProtocol = QStringLiteral("Posnet");     // EmulatorProtocol
    QString fDBURL;                                           // DatabaseURL
};
