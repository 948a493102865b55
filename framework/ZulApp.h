// TZulApp, the application base object: the one object of the process (APP) that brings
// the program up before its first window exists (format settings, folders and modes, the
// program definition, the single-instance guard, the settings file, the application
// object, the definition registry) and takes it down again; its timer is the program's
// heartbeat that serves the alert queue, and it shows the message boxes. TfHome is the home
// window shell.
#pragma once

#include "framework/ZulAlerts.h"
#include "framework/ZulAppContext.h"
#include "framework/ZulBaseApp.h"
#include "framework/ZulFormVCLMessage.h"
#include "framework/ZulWebAPI.h"
#include "core/ZulXMLBuffers.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IXMLNode;
class QSystemTrayIcon;
class TIniFile;
class TQamDatabase;
class TScriptValue;
class TZulAppWebApiHost;
class TZulFiles;
class TZulFormCreator;
class TZulLang;
struct TZulFormInfo;
class TZulPages;
class TZulPromptLine;
class ZulNamedMutex;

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

class TZulApp : public TObject, public IZulAppContext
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
    // else exists; the script interpreters still registered; the command-line parser and
    // the definition registry; the application object; last the single-instance guard.
    // APP is cleared at the very end.
    ~TZulApp() override;
    TZulApp(const TZulApp &) = delete;
    TZulApp &operator=(const TZulApp &) = delete;

    TPATHS PATH;
    TINFO INFO;
    const TPATHS &Paths() const override { return PATH; }
    // This object as scripts see it (APP).
    TScriptValue ScriptObject() override;

    // Called once by the main block after the home window exists: the application
    // object's BeforeRun, RunGUI(lForm) and AfterRunGUI. Always true.
    bool RunGUI(QWidget *lForm);
    // Asks the web-service worker, when there is one, for its automatic check.
    void BeforeRun();
    // Switches the web-service worker off and tells it to end, then waits up to 300 times
    // 10 ms (serving the main thread's events) for it to end. Main thread.
    void BeforeEnd();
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
    // lCaption with its text variables replaced: "{@appname}" (NAME + " v" + VERSION),
    // "{@appversion}", "{@appproducent}", "{@appid}", the folders "{@pathapp}",
    // "{@pathapphome}", "{@pathdata}", "{@pathtmp}", "{@pathsep}", "{@pathmodules}",
    // "{@pathplugins}", "{@pathcache}", and "{@loadfile:NAME}" (the file's text, a relative
    // NAME also looked for beside the program; "File NAME not found!" when missing). A
    // braced name that is no variable stays; "" and "@empty@" come back unchanged. An
    // inserted text is taken as it stands: variables inside it stay, so a file naming itself
    // is inserted once. lSender is not used. Any thread: it reads only what start-up wrote.
    QString S2Vis(const QString &lCaption, TObject *lSender) const override;

    // Start-up completed; false for a refused second instance and for a failed start.
    bool Initialized() const { return fInitialized; }
    // The exit code for a start that did not initialise: 1; 0 otherwise.
    int ExitCode() const { return fExitCode; }
    // Portable mode: the data folder lies in the program folder.
    bool USBMode() const { return fUSBMode; }
    // Base addresses of the maker's web service, tried in order; empty when the program
    // definition names none: the web service is then never called.
    const QStringList &URLS() const { return fURLS; }
    // The certificates the web service's TLS certificate must be signed by (a PEM file, the
    // program definition's "webapicafile", a relative name in the program folder); the
    // system's trusted ones when empty.
    const QString &URLSCAFile() const { return fURLSCAFile; }
    const TZulAppClass &MainAppClass() const { return fMainAppClass; }
    // The command-line parser; null once destruction has freed it.
    TZulPromptLine *CMDLines() const { return fCMDLines.get(); }
    // The application object; null before it is made and after it is freed.
    TZulBaseApp *MainApp() const override { return fMainApp.get(); }
    // The module definition registry; null once destruction has freed it.
    // The application's page control ("multipage"); null when there is none, also once it
    // was freed.
    TZulPages *Pages() const override;
    void setPages(TZulPages *lPages) override;
    TZulFiles *Preloader() const override { return fPreloader.get(); }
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
    QWidget *HomeForm() const override { return fHomeForm; }
    QWidget *InnermostModalForm() const override { return ModalForms.Count() > 0 ? ModalForms.getItem(-1) : nullptr; }

    // ---- Windows and scripts
    // The application's one tray icon, set by the first "tray" item; not owned, null without
    // one or once the window that made it is gone. With
    // lHideWhileShown the icon shows only while the home window is hidden.
    QSystemTrayIcon *TrayIcon() const override { return fTrayIcon; }
    void setTrayIcon(QSystemTrayIcon *lIcon, bool lHideWhileShown) override;
    // Only with a tray icon: hides the home window (minimised) and shows the icon when it is
    // shown only then. Main thread.
    void HideApp();
    // Only with a tray icon: hides the icon when it is shown only while the window is hidden,
    // shows the home window in its normal state and brings it to the front. Main thread.
    void RestoreApp() override;
    // The home window was minimised: HideApp.
    void ApplicationMinimize() override;
    // Runs Code in a fresh interpreter with this object as its form creator, no page or
    // database, and the application object: without fncName its main code; with it, the
    // main code and then the function fncName when it exists, with lArgs. Errors are
    // reported by the interpreter's boxes (a failed call is logged); the interpreter is freed
    // in every case. Always false; Sender is not used. Any thread.
    bool RunPascal(TObject *Sender, const QString &Code, const QString &fncName,
                   const std::vector<TScriptValue> &lArgs);
    // A script the maker's web service asks for (a script alert): RunPascal of its code,
    // stopped after ServiceScriptTimeLimitMs or when the program begins to end, either logged
    // with its reason. The program's events, but no user input, are served while it runs, so
    // the command servers and the timer's work go on. Main thread.
    static constexpr int32_t ServiceScriptTimeLimitMs = 30000;
    void RunServiceScript(const QString &lCode);
    void setServiceScriptTimeLimit(int32_t lMs) { fServiceScriptTimeLimitMs = lMs; }

    // ---- Translation
    // The translation service (language files encrypted with the fixed password, never
    // written); null when the start failed before it was made and once destruction freed it.
    TZulLang *Lang() const override { return fLang.get(); }
    // The message translation of TranslateMessage; any thread.
    QString TL(const QString &lString, const QString &lName, const QString &lType) const;
    // lString translated in section "Messages" under lName:lType; unchanged without a service.
    QString TLRun(const QString &lString, const QString &lName, const QString &lType) const;
    // The common message translation: TL keyed by the text's digest, type "Msg". The text
    // itself when no translation is known; the arguments after "#" fill "%1%".."%5%".
    QString TTL(const QString &lString) const override;
    // Protects a text passed as a message argument: every "#" becomes U+0163.
    static QString TTLP(const QString &lString);
    // The service's TransDefault; lDefault without a service.
    QString TTLC(const QString &lString, const QString &lDefault) const;
    // The language (country) code in upper case; "PL" when empty or without a service.
    QString TTLName() const;
    QString TTCName() const;

    // ---- Timer and alerts
    // The application timer's period, milliseconds.
    static constexpr int32_t kTimerMs = 250;
    // Queues an alert (lType: a TAlertType) unless an identical one (sender, page, type
    // and texts) is still queued; carried out on the main thread by a later tick. Any
    // thread; does nothing once shutdown has begun. The framework passes null senders.
    void SendMessageAlert(TObject *lFrom, TObject *lPage, int32_t lType, const QString &lMsg1 = {},
                          const QString &lMsg2 = {}, const QString &lMsg3 = {}, const QString &lMsg4 = {},
                          const QString &lMsg5 = {}, const QString &lMsg6 = {});
    // Queue an information, error or warning box with lMsg. Any thread.
    void ShowMessageInfoThread(const QString &lMsg);
    void ShowMessageErrorThread(const QString &lMsg);
    void ShowMessageAlertThread(const QString &lMsg);
    // Queues a question box; Buttons in the numbering of MessageBox. Nothing reports the
    // answer. Any thread.
    void MessageBoxThread(const QString &lTitle, const QString &lMsg, int32_t DlgType, int32_t Buttons,
                          const QString &IDMessage, const QString &lCode);
    // Queues the orderly close (CloseRun). Any thread.
    void Close();
    // One application tick, main thread: counts it, carries out the first queued alert
    // unless an earlier tick's alert is still being carried out (a question waiting for its
    // answer), removes it whatever the outcome, then calls the application object's
    // RunTimer with the count. Exceptions of an alert or of RunTimer are logged and end
    // there. Does nothing once shutdown has begun.
    void TimerTick();
    // The orderly close: the application object's BeforeClose, then the home window closes.
    void CloseRun();
    // Ends the message loop at once, without BeforeClose.
    void APPTerminate() override;
    // The tick count: 0 at start, one more at the beginning of every tick.
    int32_t TimerTag() const { return fTimerTag; }
    // The timer runs from the home window built from "@Main" on, until shutdown begins.
    bool TimerEnabled() const;
    int32_t TimerInterval() const;
    // Sets the timer's period in milliseconds (values below 1 count as 1).
    void setTimerInterval(int32_t lMs);
    // Alerts waiting to be carried out (the one being carried out included).
    int32_t AlertCount() const { return fAlerts->Count(); }
    // Where notification alerts go: the desktop's notification service unless replaced.
    TZulNotificationCentre *Notifications() const { return fNotifications.get(); }
    void setNotifications(std::unique_ptr<TZulNotificationCentre> lCentre) { fNotifications = std::move(lCentre); }
    // Runs a script alert's code; a successful start sets RunPascal, a test may set its own.
    // Without one a script alert is logged and dropped.
    using TZulScriptRunner = std::function<void(const QString &lCode)>;
    void setScriptRunner(TZulScriptRunner lRunner) { fScriptRunner = std::move(lRunner); }

    // ---- Message boxes
    // Message boxes are shown on the main thread only; the ShowMessageError, -Info and
    // -Alert calls queue their box when called elsewhere, every other call then shows
    // nothing and answers ID_NONE (no text, lDefault).
    // The plain box with lMsg, centred on the screen and waited for; no translation, no markup.
    void ShowMessage(const QString &lMsg) override;
    // MessageBoxQuery with a default title for an empty lTitle: "Błąd" for an error,
    // "Potwierdzenie" for a confirmation, "Uwaga" otherwise.
    int32_t showMessageDlg(const QString &lMsg, int32_t DlgType, TMsgDlgButtons Buttons, const QString &lTitle);
    // An error, information or warning box with only OK: not waited for unless a window is
    // open modally.
    void ShowMessageErrorTitle(const QString &lMsg, const QString &lTitle);
    void ShowMessageInfoTitle(const QString &lMsg, const QString &lTitle);
    void ShowMessageAlertTitle(const QString &lMsg, const QString &lTitle);
    // As the ...Title calls with the default title; queued when called off the main thread.
    void ShowMessageError(const QString &lMsg) override;
    void ShowMessageInfo(const QString &lMsg) override;
    void ShowMessageAlert(const QString &lMsg);
    // ShowDebugErrorExt without lSpc and lMsgException.
    void ShowDebugError(const QString &lMsg, bool lShow);
    // In developer mode and with lAShow only: an error box telling that code failed, with
    // lMsg and lMsgException. lSpc is not used.
    void ShowDebugErrorExt(const QString &lSpc, const QString &lMsgException, const QString &lMsg,
                           bool lAShow) override;
    // A box with Buttons in this numbering: 1 Yes, 2 No, 4 Cancel, 8 OK, 16 Abort, 32 Retry,
    // 64 Ignore, 128 All, 256 No to all, 512 Yes to all; answers an ID_ code.
    int32_t MessageBox(const QString &lTitle, const QString &lMsg, int32_t DlgType, int32_t Buttons,
                       const QString &IDMessage);
    // TZulMessageBoxes::MessageBoxQuery, waited for unless the buttons are only OK.
    int32_t MessageBoxQuery(const QString &lTitle, const QString &lMsg, int32_t DlgType, TMsgDlgButtons Buttons,
                            const QString &IDMessage, const QString &lP1, const QString &lP2, const QString &lCode);
    // TZulMessageBoxes::InputBox, waited for; nothing unless confirmed.
    std::optional<QString> InputBox(TObject *Sender, const QString &lTitle, const QString &lCaption,
                                    const QString &lDefault, const QString &lDesc);
    // TZulMessageBoxes::InputSelectBox: the chosen line's index, lDefault when cancelled.
    int32_t InputSelectBox(TObject *Sender, const QString &lTitle, const QString &lCaption, const QStringList &lList,
                           int32_t lDefault, const QString &lDesc);
    // Windows shown modally by ShowForm, innermost last; not owned. While one is open every
    // message box is owned by the innermost one and waited for.
    TZulList<QWidget> ModalForms{false};

    // ---- Windows from form definitions (main thread; a call from another thread is carried
    // out on the main thread and waited for)
    // The form creators of open windows, by definition name; the list does not own them: a
    // creator goes with its window (FormDestroyed), the rest when this object goes.
    TZulList<TZulFormCreator> Forms{false};
    // Opens the window of the definition lFormName: a script interpreter as Sender lends
    // its page, window (as parent) and database. lShowModal 0 shows it and returns; another
    // value waits until it closes (a window that does not buffer is then freed and null
    // answered). An unknown name shows "Nie odnaleziono formularza o identyfikatorze: NAME"
    // and answers null. lDefault: "name=value;..." for the items.
    QWidget *ShowForm(TObject *Sender, const QString &lFormName, const QString &lDefault, int32_t lShowModal);
    QWidget *ShowFormByName(TObject *Sender, const QString &lFormName, TQamDatabase *lDB, TObject *lPage,
                            QWidget *lParent, int32_t lShowModal, const QString &lDefault);
    // Reuses a hidden buffered window of the same definition and page (cleared, then given
    // lDefault), else builds one (on its inherited definition first when it names one);
    // with lShow shows it. lAsBase builds an inherited base: no events, not cleared, not
    // shown. lForm: the window to fill (the home window). Throws what building throws.
    QWidget *CreateOrReuseForm(TObject *Sender, TZulFormInfo *lFormInfo, bool lAsBase, TQamDatabase *lDB,
                               TObject *lPage, QWidget *lParent, int32_t lShowModal, QWidget *lForm, bool lShow,
                               const QString &lDefault);
    // The creator of the window lForm; null when none.
    TZulFormCreator *FindFormCreator(const QWidget *lForm) const;
    // Called by a creator whose window is being destroyed: the creator leaves Forms and is freed.
    void FormDestroyed(TZulFormCreator *lCreator) override;

    // ---- The wait window
    using TZulWaitFormClass = std::function<QWidget *()>;
    // The maker of the wait window ShowWait shows.
    static void RegisterWaitForm(TZulWaitFormClass lFormClass);
    // Shows the wait window, made by the registered maker on the first call; nothing
    // without one. The arguments are not used.
    void ShowWait(TObject *Sender, const QString &lMessage);
    // Hides the wait window; it stays for the next ShowWait.
    void HideWait();
    QWidget *WaitForm() const { return fWaitForm; }

    // ---- Platform conditions and queries
    // The element's conditions "ifwindows", "iflinux", "ifmacos", "ifios", "ifandroid",
    // "ifmobile", "ifdebug", "ifdeveloper" all hold: an empty or missing one holds, "true",
    // "1" or "yes" (any case) hold when the platform query is true, any other text when it
    // is false. lDB is not used.
    bool testXMLNode(IXMLNode *E, TQamDatabase *lDB) const override;
    // Definitions written for installations rely on these answers: "Windows", "32bit".
    static QString getPlatform() { return QStringLiteral("Windows"); }
    static QString getPlatformBit() { return QStringLiteral("32bit"); }
    static bool isWindows() { return true; }
    static bool is32bit() { return true; }
    static bool isVCL() { return true; }
    static bool isMacOS() { return false; }
    static bool isLinux() { return false; }
    static bool isAndroid() { return false; }
    static bool isIOS() { return false; }
    static bool isMobile() { return false; }
    static bool is64bit() { return false; }
    static bool isFMX() { return false; }
    static bool isDEBUG() { return false; }
    static bool isARM() { return false; }

    // ---- Start with the desktop session
    // The desktop's autostart entry of the program (~/.config/autostart/NAME.desktop) exists.
    bool isAutoStart() const;
    // lStatus true writes the entry: the program file quoted, then a space and lParams
    // trimmed (line breaks become spaces, so nothing can follow on another line); false
    // removes it. Nothing when the autostart folder cannot be made.
    void setAutoStart(bool lStatus, const QString &lParams);
    // The autostart entry's file name.
    QString AutoStartFile() const;

    // ---- Utilities
    // Processes waiting window events; only on the main thread.
    static void ProcessMessages();
    // SkinName := lSkinName; applies the Fusion style with the skin's style sheet (an error
    // box for an unknown skin name).
    void setSkin(const QString &lSkinName);
    // Console output and input: nothing in the windowed program.
    void Writeln(const QString &) {}
    void Write(const QString &) {}
    QString ReadLn() { return {}; }
    void Logs(const QString &lText) { Writeln(lText); }
    // A fixed two-character text.
    static QString getUniqueComputerHash() { return QStringLiteral("Q7"); }
    // The INI store lFileName, encrypted with the program's built-in password; the caller
    // frees it.
    TIniFile *OpenSecuredIniFile(const QString &lFileName);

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
    void startWebService();
    void watchMinimize(QWidget *lForm);
    void fail(const QString &lText);
    // Runs one step of the start; a step that throws fails the start with its text.
    [[nodiscard]] bool startStep(const std::function<void()> &lStep);
    // ---- Translation
    void createTranslation();
    std::unique_ptr<TZulLang> fLang;

    std::unique_ptr<TZulPromptLine> fCMDLines;
    std::unique_ptr<TZulFiles> fPreloader;
    QStringList fURLS;
    QString fURLSCAFile;
    TZulAppClass fMainAppClass;
    std::unique_ptr<TZulBaseApp> fMainApp;
    std::unique_ptr<ZulNamedMutex> fInstanceMutex;
    TXMLBuffers::Document fXMLHomeFile;
    QString fProgramFile;
    QString fStartFile;
    QString fSkinName;
    QPointer<QWidget> fHomeForm;
    QPointer<QSystemTrayIcon> fTrayIcon;
    bool fTrayHideWhileShown = false;
    std::unique_ptr<TZulAppWebApiHost> fWebApiHost;  // outlives the worker's body
    int fExitCode = 0;
    bool fUSBMode = true;
    QPointer<QWidget> fPages;
    bool fDeveloper = false;
    bool fInitialized = false;
    bool fOldSkin = false;

    // ---- Windows
    void destroyForms();
    QWidget *showBuilt(TZulFormCreator *lCreator, QWidget *lForm, int32_t lShowModal);
    TZulFormCreator *buildInherited(TObject *Sender, TZulFormInfo *lFormInfo, TQamDatabase *lDB, TObject *lPage,
                                    QWidget *lParent, int32_t lShowModal, QWidget *lForm, const QString &lDefault);
    QPointer<QWidget> fWaitForm;

    // ---- Timer and alerts
    std::unique_ptr<QTimer> createTimer();
    // Starts the timer for lTicks periods, whose ticks then run together.
    void armTimer(int32_t lTicks);
    void hurryTimer();
    void closeAlerts();
    void serveAlert(const TAlertSystem &lAlert);
    void askQuestion(const TAlertSystem &lAlert);
    void notify(const TAlertSystem &lAlert);
    void runScript(const QString &lCode);
    // RunPascal with the stop check; true when the code (and the function) ran to the end.
    bool runPascal(const QString &Code, const QString &fncName, const std::vector<TScriptValue> &lArgs,
                   std::function<bool()> lStopCheck);
    std::unique_ptr<TZulAlertQueue> fAlerts = std::make_unique<TZulAlertQueue>();
    std::unique_ptr<QTimer> fTimer = createTimer();
    std::unique_ptr<TZulNotificationCentre> fNotifications = std::make_unique<TZulDesktopNotifications>();
    TZulScriptRunner fScriptRunner;
    int32_t fServiceScriptTimeLimitMs = ServiceScriptTimeLimitMs;
    int32_t fTimerTag = 0;
    bool fServingAlert = false;
    static constexpr int32_t kIdleTicksPerWake = 4;
    int32_t fTickMs = kTimerMs;
    int32_t fTicksArmed = 1;
    QElapsedTimer fArmedAt;
};

// The home window shell: a plain window captioned "Home", centred on the screen. Made by
// the main block after a successful start; while it is made it hands itself to
// APP->CreateMainForm, which fills it from the form definition "@Main".
class TfHome : public QWidget
{
public:
    TfHome();
};

// The host over the application base object: its web-service addresses, program
// information, translation, alert queue, data folder and application object.
class TZulAppWebApiHost : public TZulWebApiHost
{
public:
    explicit TZulAppWebApiHost(TZulApp *lApp) : fApp(lApp) {}
    QStringList ServiceUrls() const override;
    QList<std::pair<QString, QString>> InstallationFields() const override;
    void SendMessageAlert(int32_t lType, const QString &lMsg1, const QString &lMsg2, const QString &lMsg3) override;
    void ShowMessageError(const QString &lMsg) override;
    QString ExpandFileName(const QString &lName) const override;
    QString DataFolder() const override;
    TZulBaseApp *MainApp() const override;
    // What the application object says (WebAPIMaySave); true without one.
    bool MaySave(const QString &lFile) const override;
    QString CAFile() const override;
    // The application object's to log (WebAPISaveRefused); a warning without one.
    void SaveRefused(const QString &lName) const override;

private:
    TZulApp *fApp;
};
