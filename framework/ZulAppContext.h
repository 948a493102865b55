// IZulAppContext, all that windows built from definitions and their scripts need of the
// application base object: its texts and translation, the home window and the window list,
// the tray icon, the page control, message boxes, the folders and the application object.
// The application base object provides it while it exists; forms/ and script/ know nothing
// else of it, so a window is built and tested with a small context of its own, or none.
//
//     if (IZulAppContext *app = ZulAppContext())
//         caption = app->S2Vis(caption, nullptr);
#pragma once

#include <QString>

class IXMLNode;
class QSystemTrayIcon;
class QWidget;
class TObject;
class TQamDatabase;
class TScriptValue;
class TZulBaseApp;
class TZulFiles;
class TZulFormCreator;
class TZulLang;
class TZulPages;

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

class IZulAppContext
{
public:
    virtual ~IZulAppContext() = default;

    // ---- Texts
    // lCaption with the program's text variables replaced ("{@appname}", the folders ...).
    virtual QString S2Vis(const QString &lCaption, TObject *lSender) const = 0;
    // The common message translation of lString; the text itself when none is known.
    virtual QString TTL(const QString &lString) const = 0;
    // The translation service; null without one.
    virtual TZulLang *Lang() const = 0;

    // ---- Windows
    // The home window; null before it is built.
    virtual QWidget *HomeForm() const = 0;
    // The innermost window open modally; null when none is.
    virtual QWidget *InnermostModalForm() const { return nullptr; }
    // The element's platform conditions all hold.
    virtual bool testXMLNode(IXMLNode *E, TQamDatabase *lDB) const = 0;
    // The window of lCreator is being destroyed: the creator leaves the window list and is freed.
    virtual void FormDestroyed(TZulFormCreator *lCreator) = 0;
    // The definition registry; null once it is freed.
    virtual TZulFiles *Preloader() const = 0;
    // The application's one page control; null without one.
    virtual TZulPages *Pages() const = 0;
    virtual void setPages(TZulPages *lPages) = 0;
    // The application's one tray icon; not owned, null without one.
    virtual QSystemTrayIcon *TrayIcon() const = 0;
    virtual void setTrayIcon(QSystemTrayIcon *lIcon, bool lHideWhileShown) = 0;
    // Shows the home window from the tray; hides it to the tray.
    virtual void RestoreApp() = 0;
    virtual void ApplicationMinimize() = 0;
    // Ends the message loop at once.
    virtual void APPTerminate() = 0;

    // ---- Message boxes
    virtual void ShowMessage(const QString &lMsg) = 0;
    virtual void ShowMessageError(const QString &lMsg) = 0;
    // An information box; a context without one shows the plain box.
    virtual void ShowMessageInfo(const QString &lMsg) { ShowMessage(lMsg); }
    // In developer mode and with lAShow only: an error box telling that code failed.
    virtual void ShowDebugErrorExt(const QString &lSpc, const QString &lMsgException, const QString &lMsg,
                                   bool lAShow) = 0;

    // ---- The application
    // The application object; null before it is made and after it is freed.
    virtual TZulBaseApp *MainApp() const = 0;
    virtual const TPATHS &Paths() const = 0;
    // The application base object as scripts see it (APP).
    virtual TScriptValue ScriptObject() = 0;
};

// The context of the running application base object; null while there is none.
IZulAppContext *ZulAppContext();
// Set by the application base object for its lifetime (null when it goes); a test may set
// a context of its own. Main thread, while no window or script runs.
void ZulSetAppContext(IZulAppContext *lContext);
