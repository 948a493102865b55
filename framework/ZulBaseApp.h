// The contract between the framework and the program built on it: the application
// object. TZulApp creates it from the factory the main block hands over and drives it
// only through the operations below and its DB property; TZulSimpleApp does nothing.
#pragma once

#include "core/ZulClasses.h"

#include <cstdint>
#include <functional>
#include <memory>

class IXMLNode;
class QString;
class QWidget;
class TQamDatabase;
class TZulPascal;

class TZulBaseApp : public TObject
{
public:
    // Called by the DB writer when the connection really changes, with the old and the
    // new connection, before the field takes the new one. TZulApp sets it to re-point
    // the form creators that used the old connection; the others keep theirs.
    using TZulDBChanged = std::function<void(TQamDatabase *lOld, TQamDatabase *lNew)>;

    TZulBaseApp() = default;
    ~TZulBaseApp() override = default;
    TZulBaseApp(const TZulBaseApp &) = delete;
    TZulBaseApp &operator=(const TZulBaseApp &) = delete;

    // Once, on the main thread, after the command line was parsed and the settings file
    // name set, before the module registry scans its folders. May throw (an unreachable
    // database server); TZulApp handles that.
    virtual void Init() = 0;
    // The entry of a console start; the windowed program never calls it.
    virtual void RunConsole() = 0;
    // With the home window, right after BeforeRun, on the main thread.
    virtual void RunGUI(QWidget *lForm) = 0;
    // Right after RunGUI; the message loop starts after it returns.
    virtual void AfterRunGUI() = 0;
    // Once the home window is shown, at the first tick of its form timer.
    virtual void AfterShowGUI() = 0;
    // In TZulApp::RunGUI, after the web service's automatic check was queued.
    virtual void BeforeRun() = 0;
    // First of all in TZulApp's destruction, while everything else still exists; always
    // called, also when the message loop was ended directly.
    virtual void BeforeEnd() = 0;
    // In the orderly close, before the home window is closed; not called when the
    // message loop was ended directly.
    virtual void BeforeClose() = 0;
    // At every application tick, after that tick's alert, with the tick count (1 first).
    virtual void RunTimer(int32_t lTimer) = 0;
    // While a script interpreter given the application object is set up, after the
    // framework registered its own names. lPascal may be null.
    virtual void InitPascal(TZulPascal *lPascal) = 0;
    // On the web-service worker thread, once per "command" element of a reply, with its
    // name lower-cased. Must not touch windows.
    virtual void WebAPIResultParseNode(const QString &CMD, IXMLNode *lNode) = 0;
    // On the web-service worker thread, for each file a reply's "save" would write (its full
    // name, inside the data folder): false keeps the file as it is. Must not touch windows.
    virtual bool WebAPIMaySave(const QString &lFile)
    {
        static_cast<void>(lFile);
        return true;
    }
    // On the web-service worker thread, for each file a reply's "save" names that lies outside
    // the data folder or is reached through a symbolic link in it, as the reply named it: the
    // file was not written. Must not touch windows.
    virtual void WebAPISaveRefused(const QString &lName) { static_cast<void>(lName); }

    // The application object's database connection; not owned (the descendant opens and
    // frees it). Null until the descendant sets one.
    TQamDatabase *DB() const { return fDB; }
    // Setting the connection already held does nothing. Any other value first runs the
    // OnDBChanged handler (when set) with the old and the new one, then is stored.
    void setDB(TQamDatabase *lDB);
    void setOnDBChanged(TZulDBChanged lHandler) { fOnDBChanged = std::move(lHandler); }

protected:
    TQamDatabase *fDB = nullptr;

private:
    TZulDBChanged fOnDBChanged;
};

// The application object used when the main block hands over no class: every operation
// does nothing.
class TZulSimpleApp : public TZulBaseApp
{
public:
    void Init() override {}
    void RunConsole() override {}
    void RunGUI(QWidget *) override {}
    void AfterRunGUI() override {}
    void AfterShowGUI() override {}
    void BeforeRun() override {}
    void BeforeEnd() override {}
    void BeforeClose() override {}
    void RunTimer(int32_t) override {}
    void InitPascal(TZulPascal *) override {}
    void WebAPIResultParseNode(const QString &, IXMLNode *) override {}
};

// The "class" the main block hands to TZulApp: a factory that makes the application
// object with its parameterless constructor. ZulAppClassOf<TQamFiscalPrinter>() makes one;
// an empty TZulAppClass stands for "no class".
using TZulAppClass = std::function<std::unique_ptr<TZulBaseApp>()>;

template <class T>
TZulAppClass ZulAppClassOf()
{
    return [] { return std::unique_ptr<TZulBaseApp>(std::make_unique<T>()); };
}

// The application object of lClass, or a TZulSimpleApp when lClass is empty or makes
// nothing. Exceptions of the class's constructor pass through.
std::unique_ptr<TZulBaseApp> CreateAppObject(const TZulAppClass &lClass);
