// TZulApp, the application base object: the one object of the process (APP) that brings
// the program up before its first window exists (format settings, folders and modes, the
// program definition, the single-instance guard, the settings file, the application
// object, the definition registry) and takes it down again. TfHome is the home window shell.
#pragma once

#include "ZulBaseApp.h"
#include "ZulXMLBuffers.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>

class TZulFiles;
class TZulPromptLine;
class ZulNamedMutex;

// The program's folders and files. Written only during start-up, before any worker thread
// exists; read from every thread.
struct TPATHS
{
    QString APP;          // folder of the program file, with a trailing separator
    QString APPHOME;      // the program's home folder; always APP
    QString DATA;         // the data folder, with a trailing separator
    QString TMP;          // the system's temporary folder, with a trailing separator
    QString S;            // the path separator
    QString MODULES;      // APP + "modules"
    QString PLUGINS;      // reserved; nothing sets it
    QString CACHE;        // APPHOME + "cache"
    QString CONFIGFILE;   // full name of the settings file
    QString REGISTRYKEY;  // the per-user registry key; the application object sets it
};

// Program information from the program definition. Written only during start-up.
struct TINFO
{
    QString NAME = QStringLiteral("zulSystem v2.0");  // "title"
    QString NAME1;                                     // "subtitle1", else NAME
    QString NAME2;                                     // "subtitle2", cleared without subtitle1
    QString DIRNAME;                                   // "dir": folder name of the data folder
    QString URL;                                       // "url", else the first of URLS
    QString URLUPDATE;                                 // "updateurl"
    QString VERSION;                                   // "version"
    int32_t INTVERSION = 0;                            // VersionToInt(VERSION)
    QString FULLVERSION;                               // VERSION + " (64bit)" on a 64-bit build
    QString PRODUCENT;                                 // reserved; nothing sets it
    QString ID;                                        // "id"
};

// The version text as an integer of major, minor and release, two digits each: the text
// split at ".", padded with "0" parts to three, each part given a leading "0" when shorter
// than two characters or cut to two when longer. "3.12.1.40" gives 31201, "1.5" 10500,
// "3" 30000; a text whose parts are not decimal digits (the empty text included) gives 0.
int32_t VersionToInt(const QString &lVersion);

class TZulApp;
// The application base object of the process; set while one exists, from the start of its
// construction to the end of its destruction.
extern TZulApp *APP;

class TZulApp : public TObject
{
public:
    // The whole start-up, on the main thread, for the running program (QCoreApplication's
    // program file and arguments). Never throws: a start that cannot go on shows its text
    // (standard error, and a plain message box where a display exists) and leaves
    // Initialized false with a non-zero ExitCode. A refused second instance, a missing or
    // damaged program definition, and an application object whose constructor or Init
    // throws end the start that way.
    explicit TZulApp(const TZulAppClass &lMainAppClass);
    // The same start-up for another program file and command line (the arguments after
    // the program's path).
    TZulApp(const TZulAppClass &lMainAppClass, const QString &lProgramFile, const QStringList &lArguments);
    // Takes the program down: the application object's BeforeEnd first, while everything
    // else exists; the command-line parser and the definition registry; the application
    // object; last the single-instance guard. APP is cleared at the very end.
    ~TZulApp() override;
    TZulApp(const TZulApp &) = delete;
    TZulApp &operator=(const TZulApp &) = delete;

    TPATHS PATH;
    TINFO INFO;

    // Called once by the main block after the home window exists: the application
    // object's BeforeRun, RunGUI(lForm) and AfterRunGUI. Always true.
    bool RunGUI(QWidget *lForm);
    // Called by the home window while it is made: with a form definition "@Main" in the
    // registry the window becomes HomeForm, captioned NAME + " v" + VERSION; without one
    // nothing happens and the window stays empty.
    void CreateMainForm(QWidget *lForm);
    // Fixes the process-wide format settings: "." decimals, no thousands separator, dates
    // "yyyy-mm-dd" with "-", times "hh:nn:ss" with ":", no currency text, a leading "-" on
    // negative amounts, two currency decimals; and the C library's numeric locale "C",
    // whatever the user's locale. Call on the main thread while no worker thread runs.
    static void resetRegionalSettings();
    // A "developer.ini" or "developer.txt" file lies in the program folder.
    bool isDEVELOPER() const { return fDeveloper; }

    // Start-up completed; false for a refused second instance and for a failed start.
    bool Initialized() const { return fInitialized; }
    // The exit code for a start that did not initialise: 1; 0 otherwise.
    int ExitCode() const { return fExitCode; }
    // Portable mode: the data folder lies in the program folder.
    bool USBMode() const { return fUSBMode; }
    // Base addresses of the maker's web service, tried in order; the default one first.
    const QStringList &URLS() const { return fURLS; }
    const TZulAppClass &MainAppClass() const { return fMainAppClass; }
    // The command-line parser; null once destruction has freed it.
    TZulPromptLine *CMDLines() const { return fCMDLines.get(); }
    // The application object; null before it is made and after it is freed.
    TZulBaseApp *MainApp() const { return fMainApp.get(); }
    // The module definition registry; null once destruction has freed it.
    TZulFiles *Preloader() const { return fPreloader.get(); }
    // The parsed program definition, shared with the registry's cache; null without one
    // and once destruction has freed the registry.
    const TXMLBuffers::Document &XMLHomeFile() const { return fXMLHomeFile; }
    // Full name of the program definition file that was read.
    const QString &StartFile() const { return fStartFile; }
    // The program definition has an "oldskin" element.
    bool OldSkin() const { return fOldSkin; }
    // The text of the program definition's "skin" element.
    const QString &SkinName() const { return fSkinName; }
    // The home window once built from "@Main"; null before and without that definition.
    QWidget *HomeForm() const { return fHomeForm; }

private:
    void start(const QString &lProgramFile, const QStringList &lArguments);
    [[nodiscard]] bool loadPaths(const QString &lProgramFile);
    [[nodiscard]] bool loadProgramDefinition(const QString &lExe);
    void readProgramInformation();
    void setDataFolder();
    [[nodiscard]] bool createApplicationObject();
    [[nodiscard]] bool holdSingleInstance();
    void setConfigFile();
    [[nodiscard]] bool initApplicationObject();
    void scanDefinitions();
    void fail(const QString &lText);

    std::unique_ptr<TZulPromptLine> fCMDLines;
    std::unique_ptr<TZulFiles> fPreloader;
    QStringList fURLS;
    TZulAppClass fMainAppClass;
    std::unique_ptr<TZulBaseApp> fMainApp;
    std::unique_ptr<ZulNamedMutex> fInstanceMutex;
    TXMLBuffers::Document fXMLHomeFile;
    QString fStartFile;
    QString fSkinName;
    QPointer<QWidget> fHomeForm;
    int fExitCode = 0;
    bool fUSBMode = true;
    bool fDeveloper = false;
    bool fInitialized = false;
    bool fOldSkin = false;
};

// The home window shell: a plain window captioned "Home", centred on the screen. Made by
// the main block after a successful start; while it is made it hands itself to
// APP->CreateMainForm, which fills it from the form definition "@Main".
class TfHome : public QWidget
{
public:
    TfHome();
};
