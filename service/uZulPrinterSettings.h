// The service's settings: the record TCONFIG (uZulPrinterConfig.h) read from the sections
// "Developer" and "Settings" of the settings file (with the run counter and the automatic
// start at logon), the overrides of one run (command-line switches, the "file" switch, the
// program definition) and the home window's size in section "Window".
#pragma once

#include "service/uZulPrinterConfig.h"

#include <QString>

#include <cstdint>
#include <functional>

class IXMLNode;
class TZulPromptLine;

// Reading the settings file into the record, the settings file of a fresh install, and the
// home window's size.
class TZulSettingsFile
{
public:
    // Asked to register (lOn true) or remove the automatic start at logon with lArguments.
    using TAutoStartRequest = std::function<void(bool lOn, const QString &lArguments)>;

    // The defaults of the poll intervals, taken for a value below 1 (which would make a
    // channel poll without pause); values above kMaxInterval are taken as kMaxInterval.
    static constexpr int32_t kDefaultFrequency = 15;
    static constexpr int32_t kDefaultKVGateFrequency = 10;
    static constexpr int32_t kFastModeFrequency = 1800;
    static constexpr int32_t kMaxInterval = 86400;

    TZulSettingsFile() = delete;

    // Fills lConfig from lConfigFile: every key present replaces its field, a missing key (or
    // a number key that holds no number, or a port outside 0 to 65535) leaves the field as it
    // is. FastMode sets fFrequency to 1800. Increments the counter "Run" and writes the file
    // back; when the counter read 0 and the new value was stored, asks lAutoStart (when set)
    // for the automatic start with "/min". Never raises: a missing file reads as empty and is
    // made with "Run" 1; a file that cannot be read or written (an unreadable or foreign
    // encrypted file, a read-only folder) leaves the fields it could not read as they are and
    // asks for nothing, so the automatic start is never asked for at every start.
    static void Read(TCONFIG &lConfig, const QString &lConfigFile, const TAutoStartRequest &lAutoStart);
    // Read in its two steps: the keys alone, the file left as it is; then the counter with
    // the automatic start it may ask for.
    static void ReadKeysOnly(TCONFIG &lConfig, const QString &lConfigFile);
    static void CountRun(const QString &lConfigFile, const TAutoStartRequest &lAutoStart);
    // The settings file of a fresh install, written when lConfigFile names no file yet: each
    // channel's switch at its default, so the user finds them, and one simulated fiscal
    // printer, on which the service prints until a real one is configured.
    static void WriteDefaultFile(const QString &lConfigFile);

    // The keys "Width" and "Height" of section "Window", each lWidth or lHeight when missing.
    static void ReadWindowSize(const QString &lConfigFile, int32_t &lWidth, int32_t &lHeight);
    // Stores both keys; a file that cannot be written is left as it is.
    static void WriteWindowSize(const QString &lConfigFile, int32_t lWidth, int32_t lHeight);
};

// What changes the record for one run: the command-line switches, the "file" switch and
// the program definition's channel elements.
class TZulConfigOverrides
{
public:
    TZulConfigOverrides() = delete;

    // Registers the service's switches, in order: log, lowlog, logfile, lowlogfile, the
    // channels' switches in registry order (foldermonitor, ftpmonitor, httpserver,
    // tcpserver, xmlmonitor, kvgatemonitor; one value each), file (one value), min (none).
    static void RegisterSwitches(TZulPromptLine &lLine);
    // Each given switch sets its field: true for "1", "on", "yes", "tak" (any case), false
    // for any other value. A switch given without a value reads "yes", except lowlog,
    // logfile and lowlogfile, which read "no". A switch not given leaves its field.
    static void ApplySwitches(TCONFIG &lConfig, const TZulPromptLine &lLine);
    // Under the "file" switch: the channels the registry marks (folder, FTP, HTTP, TCP, URL
    // and gate) and the emulator are off for this run; the shop channel keeps its setting.
    static void ApplyFileSwitch(TCONFIG &lConfig);
    // lRoot is the program definition's root element (null: nothing happens). For each
    // element under its "program" element among the channels' elements (foldermonitor,
    // ftpmonitor, httpmonitor, tcpmonitor, xmlmonitor, kvgatemonitor, atommonitor) and
    // emulator whose text, trimmed and in lower case, is none of "1", "yes", "true", "tak",
    // the matching channel is switched off. An element never switches a channel on.
    static void ApplyProgramDefinition(TCONFIG &lConfig, const IXMLNode *lRoot);
};

// The automatic start at logon as an XDG autostart entry: a desktop file in the user's
// autostart folder that starts the program with its arguments.
class TZulAutoStart
{
public:
    // lFolder: the autostart folder (usually ~/.config/autostart); lProgram: the program
    // file; lName: the entry's name, which also names its file.
    TZulAutoStart(const QString &lFolder, const QString &lProgram, const QString &lName);
    // The user's autostart folder ($XDG_CONFIG_HOME/autostart or ~/.config/autostart).
    static QString UserFolder();

    // lOn: writes "<lName>.desktop" ("/" in the name as "_"; the folder created), starting the
    // program with lArguments (separated by blanks, each quoted in the entry); lOff: removes
    // it. False when the file cannot be written or removed, or an argument or the program
    // path holds a control character.
    [[nodiscard]] bool Set(bool lOn, const QString &lArguments) const;
    // The full name of the entry.
    QString EntryFile() const;

private:
    QString fFolder;
    QString fProgram;
    QString fName;
};
