// TZulPascal: one script interpreter of the program. Loads a script (a plain or an
// encrypted ".kvp" file, a text, a definition element, or a file of the library
// registry), keeps a compiled-code file next to it, compiles and runs its main block,
// calls its routines by name, and offers it timers that call its routines.
// TZulPascalExt is the ordered set of interpreters of one window; it runs a named
// routine in them until one asks to stop. Interpreters belong to the thread that made
// them; the process-wide list of live interpreters is guarded.
#pragma once

#include "core/ZulClasses.h"
#include "framework/ZulScriptBoundary.h"
#include "framework/forms/ZulFormScripts.h"
#include "framework/script/ZulPascalLibs.h"
#include "framework/script/ZulScriptRoutineAnswer.h"
#include "script/ZulScriptEngine.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IXMLNode;
class QThread;
class QTimer;
class TQamDatabase;
class TZulBaseApp;
class TZulFileDialog;

// Stands in for a missing Home, Page, Form, DB or Main.
class TNullObject : public TObject
{
};

// One script timer: its window timer, its lower-case name and the text it runs.
class TTimerEvent : public TObject
{
public:
    TTimerEvent(std::unique_ptr<QTimer> lTimer, const QString &lName, const QString &lFnc, quint64 lSerial);
    ~TTimerEvent() override;

    QTimer *Timer() const { return fTimer.get(); }
    const QString &Name() const { return fName; }
    const QString &Fnc() const { return fFnc; }
    quint64 Serial() const { return fSerial; }

private:
    std::unique_ptr<QTimer> fTimer;
    QString fName;
    QString fFnc;
    quint64 fSerial;
};

class TZulPascal;

// What the program's script surface (ZulPascalSurface.h) does for an interpreter: offers it
// the shared classes and registers its own objects, sets its constants before every
// compilation, and offers a new connection as DB.
struct TZulPascalSetup
{
    void (*Init)(TZulPascal &lPascal, TScriptLibrary &lOwn);
    void (*AddConstants)(const TZulPascal &lPascal, TScriptLibrary &lOwn);
    void (*SetDB)(const TZulPascal &lPascal, TScriptLibrary &lOwn, TQamDatabase *lDB);
};

class TZulPascal : public TObject
{
public:
    // How the interpreter shows a message when errors are not raised (ZulShowScriptMessage).
    using TMessageKind = TZulScriptMessageKind;
    using TMessageSink = TZulScriptMessageSink;
    static void setMessageSink(TMessageSink lSink) { ZulSetScriptMessageSink(std::move(lSink)); }
    // Shows lText as interpreters show their messages: through the sink, else the application's boxes.
    static void ShowMessage(TMessageKind lKind, const QString &lText) { ZulShowScriptMessage(lKind, lText); }

    // The owners are opaque to the interpreter; lAPP gets InitPascal while the engine is set up.
    // Set up by the program's script surface, with which this constructor is defined.
    TZulPascal(TObject *lFormCreator, TObject *lPage, TQamDatabase *lDB, TZulBaseApp *lAPP);
    TZulPascal(const TZulPascalSetup &lSetup, TObject *lFormCreator, TObject *lPage, TQamDatabase *lDB,
               TZulBaseApp *lAPP);
    ~TZulPascal() override;
    TZulPascal(const TZulPascal &) = delete;
    TZulPascal &operator=(const TZulPascal &) = delete;

    TObject *FormCreator() const { return fFormCreator; }
    TObject *Page() const { return fPage; }
    void setPage(TObject *lPage) { fPage = lPage; }
    TQamDatabase *DB() const { return fDB; }
    // Also offers the new connection to the script as DB.
    void setDB(TQamDatabase *lDB);
    TZulBaseApp *App() const { return fAPP; }
    bool RaiseError() const { return fRaiseError; }
    void setRaiseError(bool lRaise) { fRaiseError = lRaise; }
    const QString &FileName() const { return fFileName; }
    const QString &Path() const { return fPath; }
    bool UseCacheFile() const { return fUseCacheFile; }
    void setUseCacheFile(bool lUse) { fUseCacheFile = lUse; }
    bool UsePrecompile() const { return fUsePrecompile; }
    void setUsePrecompile(bool lUse) { fUsePrecompile = lUse; }
    const TScriptValue &LastResult() const { return fLastResult; }
    TNullObject *NullObject() const { return fNullObject.get(); }
    // The file dialogs scripts see as OpenDialog and SaveDialog.
    TZulFileDialog *OpenDialog() const { return fOpenDialog.get(); }
    TZulFileDialog *SaveDialog() const { return fSaveDialog.get(); }
    // True when the last load took its text from a fresh compiled-code file.
    bool LoadedFromCodeFile() const { return fFromCodeFile; }

    // Host tables offered to the script, kept across loads.
    void addLibrary(std::shared_ptr<const TScriptLibrary> lLibrary);
    // Takes lFrom's host tables, bounds and stop check: a second interpreter a script starts
    // (program text RunCode runs, an engine the script makes) runs as its maker does.
    void shareBoundsOf(const TZulPascal &lFrom);
    // The live interpreter whose engine lEngine is; null when none is.
    static TZulPascal *OfEngine(const TScriptEngine *lEngine);
    // A bound the caller asks for: polled while the script runs, true stops it (a run
    // error); and the engine's depth, stack and size limits.
    void setStopCheck(std::function<bool()> lCheck) { fStopCheck = std::move(lCheck); }
    void setLimits(const TScriptLimits &lLimits);

    void Clear();
    bool isRunning() const { return fRunning > 0; }
    // Stops the run in progress at the engine's next poll; nothing when none runs.
    void Halt();
    bool Compiled() const { return fCompiled; }
    // The processed text of the loaded script, as the engine compiles it.
    const QString &SourceCode() const { return fSource; }
    // Loads a script file (a ".kvp" one decrypted with the scripts' key); a file larger than
    // ZulMaxDefinitionFileBytes is reported ("Scripter Error - Plik ... jest za duży ...")
    // and left unread, and answers false like a missing one.
    [[nodiscard]] bool LoadFromFile(const QString &lFileName, const QString &fAddPath);
    [[nodiscard]] bool LoadFromCode(const QString &Code, const QString &lFileName);
    [[nodiscard]] bool LoadFromXML(IXMLNode *E, const QString &fAddPath, bool fAutoRun);
    [[nodiscard]] bool CompileAndRun(bool fAutoRun);
    TZulRoutineAnswer RunCode(bool lOnlyFunction, const QString &Code, const std::vector<TScriptValue> &Input = {});
    TZulRoutineAnswer RunFunctionIfExists(const QString &Code, const std::vector<TScriptValue> &Input = {});
    // Loads the registered library files (one per line) as units of the script.
    void LoadLibraries(const QString &lLibs);

    QString CreateTimer(const QString &lName, int lTimeout, const QString &lFnc);
    bool DeleteTimer(const QString &lName);
    bool DeleteAllTimers();
    bool SetStatusTimer(const QString &lName, bool lStatus);
    const TZulList<TTimerEvent> &Timers() const { return fTimers; }
    // The tick of a script timer: runs its function with the timer off, then turns it
    // on again unless the timer was deleted meanwhile.
    void TimerTick(QTimer *lTimer);

    [[nodiscard]] static bool parseResult(const TScriptValue &V, QString &S)
    {
        return ZulScriptAnswer(ZulRoutineAnswerOf(V), S);
    }
    static bool resultIsTrue(const QString &S) { return ZulScriptAnswerIsTrue(S); }
    static bool resultIsFalse(const QString &S) { return ZulScriptAnswerIsFalse(S); }
    // The first live interpreter of the file (any case) and page; none for an empty name.
    static TZulPascal *FindInterpreterByFile(const QString &lFileName, TObject *lPage);
    // Runs lPreprocessed over Code; see TZulPreprocessor.
    static QString Preprocesor(const QString &Code, QStringList &lLibs, const QString &fFileName);
    // At the end of the program: frees the interpreters of the calling thread still
    // registered, first made first, each taken out of the window sets holding it, then
    // empties the library registry. One that belongs to another thread (a filter still
    // running there, perhaps on that thread's stack) is left to that thread.
    static void FreeRemaining();

private:
    struct TUnit
    {
        QString text;
        QString fileName;
    };

    void newEngine();
    void createDialogs();
    bool loadPlainOrCached(const QString &lName);
    bool loadFromRegistry(const QString &lName);
    bool refusedAsTooLarge(const QString &lFileName);
    void setFile(const QString &lFileName);
    QString codeFileName() const;
    bool encrypted() const;
    void fail(const QString &lPrefix, const TScriptError &lError);
    void report(TMessageKind lKind, const QString &lText);
    TZulRoutineAnswer CallRoutine(const QString &lName, bool lOnlyFunction, const std::vector<TScriptValue> &lArgs);
    TZulRoutineAnswer runAsProgram(const QString &lText);
    void writeCodeFile();

    TZulPascalSetup fSetup;
    TObject *fFormCreator;
    TObject *fPage;
    TQamDatabase *fDB;
    TZulBaseApp *fAPP;
    bool fRaiseError = false;
    QString fFileName;
    QString fPath;
    bool fUseCacheFile = true;
    bool fUsePrecompile = true;
    std::unique_ptr<TNullObject> fNullObject;
    std::unique_ptr<TZulFileDialog> fOpenDialog;
    std::unique_ptr<TZulFileDialog> fSaveDialog;
    std::shared_ptr<const TScriptLibrary> fDialogs; // this interpreter's own: not handed on to others
    std::unique_ptr<TScriptEngine> fScripter;
    std::vector<std::shared_ptr<const TScriptLibrary>> fLibraries;
    std::shared_ptr<TScriptLibrary> fConstants;
    TScriptLimits fLimits;
    std::function<bool()> fStopCheck;
    TScriptValue fLastResult;
    TZulList<TTimerEvent> fTimers{true, false};
    quint64 fTimerSerial = 0;

    // The loaded script: its processed text, the units of its libraries, what made it.
    QString fSource;
    QString fRawCode;
    QList<TZulScriptDependency> fDependencies;
    QStringList fLibs;
    QHash<QString, TUnit> fUnits; // by lower-case unit name
    bool fCompiled = false;
    bool fFromCodeFile = false;
    bool fHalt = false;
    int fRunning = 0;
    QThread *fThread; // the thread that made the interpreter
};

class TZulPascalExt : public TZulList<TZulPascal>
{
public:
    TZulPascalExt();
    ~TZulPascalExt();
    TZulPascalExt(const TZulPascalExt &) = delete;
    TZulPascalExt &operator=(const TZulPascalExt &) = delete;

    // One of the interpreters is running a script.
    bool Running() const;
    // Adds an interpreter of the window lCreator (page lPage, connection lDB) and runs the
    // script element lScript in it; one that does not load or run has shown its error.
    void Load(IXMLNode *lScript, const QString &lFolder, TObject *lCreator, TObject *lPage, TQamDatabase *lDB);
    // Last interpreter to first (RunFunctionIfExists), or first to last in the order they were
    // loaded (RunFunctionIfExistsInLoadOrder), until one answers BREAKVALUE. The answer is that
    // of the last interpreter that ran the function.
    TZulRoutineAnswer RunFunctionIfExists(const QString &Code, const std::vector<TScriptValue> &Input = {});
    TZulRoutineAnswer RunFunctionIfExistsInLoadOrder(const QString &Code, const std::vector<TScriptValue> &Input = {});
    // Last to first, running the text as program text until some interpreter has the function.
    TZulRoutineAnswer RunCode(const QString &Code, const std::vector<TScriptValue> &Input = {});
    void setDB(TQamDatabase *lDB);

private:
    using TRunOne = std::function<TZulRoutineAnswer(TZulPascal &, bool lRanBefore)>;
    TZulRoutineAnswer walk(bool lBackwards, bool &lRan, const TRunOne &lRun);
};
