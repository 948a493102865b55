#include "framework/script/ZulPascal.h"

#include "framework/ZulAppContext.h"
#include "framework/ZulBaseApp.h"
#include "core/ZulCrypt.h"
#include "core/ZulError.h"
#include "framework/script/ZulFileDialog.h"
#include "framework/script/ZulPascalCode.h"
#include "framework/ZulScriptBoundary.h"
#include "framework/ZulWindowScriptWatch.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLBuffers.h"
#include "core/ZulXMLReader.h"

#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimer>

namespace {

// Every live interpreter, in order of creation, and every live window set of them.
QMutex gInterpretersLock;
std::vector<TZulPascal *> gInterpreters;
std::vector<TZulPascalExt *> gSets;

bool isUrl(const QString &lName)
{
    return lName.startsWith(QLatin1String("http:")) || lName.startsWith(QLatin1String("https:"));
}

// "name:arg:arg": a plain routine name, then ":"-separated text arguments. An assignment
// (":=") or any other text before the first ":" is program text.
bool isCallWithArguments(const QString &lText)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const qsizetype colon = lText.indexOf(QLatin1Char(':'));
    return colon > 0 && name.match(lText.left(colon)).hasMatch() && !lText.mid(colon + 1).startsWith(QLatin1Char('='));
}

QString fileNameOnly(const QString &lFileName)
{
    return QFileInfo(lFileName).fileName();
}

// Counts a run of the engine, so isRunning answers and a halt asked by Clear ends only this run.
class TRunning
{
public:
    TRunning(int &lCount, bool &lHalt) : fCount(lCount)
    {
        if (fCount++ == 0)
            lHalt = false;
    }
    ~TRunning() { --fCount; }
    TRunning(const TRunning &) = delete;
    TRunning &operator=(const TRunning &) = delete;

private:
    int &fCount;
};

} // namespace

// ---- TTimerEvent -------------------------------------------------------------------------

TTimerEvent::TTimerEvent(std::unique_ptr<QTimer> lTimer, const QString &lName, const QString &lFnc, quint64 lSerial)
    : fTimer(std::move(lTimer)), fName(lName), fFnc(lFnc), fSerial(lSerial)
{
}

TTimerEvent::~TTimerEvent() = default;

// ---- TZulPascal: life -----------------------------------------------------------------------

TZulPascal::TZulPascal(const TZulPascalSetup &lSetup, TObject *lFormCreator, TObject *lPage, TQamDatabase *lDB,
                       TZulBaseApp *lAPP)
    : fSetup(lSetup), fFormCreator(lFormCreator), fPage(lPage), fDB(lDB), fAPP(lAPP), fNullObject(std::make_unique<TNullObject>()),
      fConstants(std::make_shared<TScriptLibrary>()), fThread(QThread::currentThread())
{
    createDialogs();
    newEngine();
    fSetup.Init(*this, *fConstants);
    if (fAPP)
        fAPP->InitPascal(this);
    fSetup.AddConstants(*this, *fConstants);
    QMutexLocker lock(&gInterpretersLock);
    gInterpreters.push_back(this);
}

TZulPascal::~TZulPascal()
{
    fTimers.Clear();
    QMutexLocker lock(&gInterpretersLock);
    std::erase(gInterpreters, this);
}

// Self, the null object's class and the two file dialogs, for this interpreter's scripts.
void TZulPascal::createDialogs()
{
    fOpenDialog = std::make_unique<TZulFileDialog>(TZulFileDialog::TKind::Open);
    fSaveDialog = std::make_unique<TZulFileDialog>(TZulFileDialog::TKind::Save);
    fDialogs = ZulPascalDialogsLibrary(*fOpenDialog, *fSaveDialog);
}

void TZulPascal::newEngine()
{
    fScripter = std::make_unique<TScriptEngine>();
    fScripter->addLibrary(fConstants);
    fScripter->addLibrary(fDialogs);
    for (const auto &library : fLibraries)
        fScripter->addLibrary(library);
    fScripter->setUnitResolver([this](const QString &lName) -> std::optional<QString> {
        const auto it = fUnits.constFind(lName.toLower());
        if (it == fUnits.constEnd())
            return std::nullopt;
        return it->text;
    });
    fScripter->setStopCheck(
        [this] { return fHalt || (fStopCheck && fStopCheck()) || TZulWindowScriptWatch::Overdue(); });
    fScripter->setLimits(fLimits);
}

void TZulPascal::addLibrary(std::shared_ptr<const TScriptLibrary> lLibrary)
{
    fLibraries.push_back(lLibrary);
    fScripter->addLibrary(std::move(lLibrary));
}

void TZulPascal::setDB(TQamDatabase *lDB)
{
    if (lDB == fDB)
        return;
    fDB = lDB;
    fSetup.SetDB(*this, *fConstants, lDB);
}

void TZulPascal::setLimits(const TScriptLimits &lLimits)
{
    fLimits = lLimits;
    fScripter->setLimits(lLimits);
}

void TZulPascal::Halt()
{
    if (isRunning())
        fHalt = true;
}

void TZulPascal::Clear()
{
    // A script running now stops at its next poll; the engine itself stays until it returns.
    Halt();
    fSource.clear();
    fRawCode.clear();
    fDependencies.clear();
    fLibs.clear();
    fCompiled = false;
    fFromCodeFile = false;
    fFileName.clear();
    fPath.clear();
}

void TZulPascal::setFile(const QString &lFileName)
{
    fFileName = lFileName;
    fPath = lFileName.isEmpty() ? QString() : QFileInfo(lFileName).path() + QLatin1Char('/');
}

bool TZulPascal::encrypted() const
{
    return fFileName.endsWith(QLatin1String(".kvp"), Qt::CaseInsensitive);
}

// The compiled-code file of the loaded script; none without precompiling, for code given
// as text, and for an encrypted script (its processed text would lie there in clear).
QString TZulPascal::codeFileName() const
{
    if (!fUsePrecompile || fFileName.isEmpty() || encrypted())
        return QString();
    return ZulScriptCodeFileName(fFileName);
}

void TZulPascal::report(TMessageKind lKind, const QString &lText)
{
    ZulShowScriptMessage(lKind, lText);
}

// ---- Loading -------------------------------------------------------------------------------

bool TZulPascal::LoadFromFile(const QString &lFileName, const QString &fAddPath)
{
    Clear();
    QString name = lFileName;
    QString addPath = fAddPath;
    if (const qsizetype split = name.indexOf(QLatin1String("^^")); split >= 0) {
        addPath = name.left(split);
        name = name.mid(split + 2);
    }
    if (!isUrl(name) && isUrl(addPath))
        name = addPath + name;
    const bool absolute = (name.size() > 1 && name.at(1) == QLatin1Char(':')) || name.startsWith(QLatin1Char('/'));
    if (!QFileInfo::exists(name) && !absolute)
        name = addPath + name;

    auto &registry = TZulScriptLibraries::instance();
    if (!QFileInfo::exists(name) || name.endsWith(QLatin1String(".kvp"))) {
        if (!QFileInfo::exists(name))
            name = name.left(name.size() - 4) + QLatin1String(".kvp");
        if (fUseCacheFile && registry.IsBufferedFile(name))
            return loadFromRegistry(name);
        if (QFileInfo::exists(name)) {
            if (refusedAsTooLarge(name))
                return false;
            const QString text = TZulCrypt::DecryptTextFromFile(name, registry.ScriptKey());
            if (text.trimmed() != QLatin1String("@@")) {
                setFile(name);
                LoadLibraries(registry.LoadCacheFileLibs(name));
                return LoadFromCode(text, name);
            }
        }
    }
    if (fUseCacheFile && registry.IsBufferedFile(name))
        return loadFromRegistry(name);
    if (QFileInfo(name).isFile()) {
        if (refusedAsTooLarge(name))
            return false;
        const QString text = TZulUtils::LoadTextFromFile(name).trimmed();
        setFile(name);
        return LoadFromCode(text, name);
    }
    report(TMessageKind::Plain, QStringLiteral("Scripter Error - Nie odnaleziono pliku. \r\nFile:") + name);
    return false;
}

// A script file larger than a definition may be is reported and left unread.
bool TZulPascal::refusedAsTooLarge(const QString &lFileName)
{
    const qint64 size = QFileInfo(lFileName).size();
    if (size <= ZulMaxDefinitionFileBytes)
        return false;
    report(TMessageKind::Error, QStringLiteral("Scripter Error - ") + ZulTooLargeFileText(lFileName, size));
    return true;
}

bool TZulPascal::loadFromRegistry(const QString &lName)
{
    QString code, libs;
    TZulScriptLibraries::instance().LoadCacheFile(lName, code, libs);
    setFile(lName);
    LoadLibraries(libs);
    // The registered file was found; a preprocessing error in it LoadFromCode has shown.
    static_cast<void>(LoadFromCode(code, lName));
    return true;
}

bool TZulPascal::LoadFromCode(const QString &Code, const QString &lFileName)
{
    Clear();
    setFile(lFileName);
    if (Code.startsWith(QLatin1Char('[')))
        return LoadFromFile(Code.mid(1, Code.size() - 2), QString());
    fRawCode = Code;

    const QString codeFile = codeFileName();
    if (!codeFile.isEmpty()) {
        const auto compiled = TZulCompiledScript::read(codeFile);
        if (compiled && compiled->isFreshFor(codeFile, lFileName, Code)) {
            fSource = compiled->text;
            fLibs = compiled->libs;
            fDependencies = compiled->dependencies;
            fFromCodeFile = true;
            LoadLibraries(fLibs.join(QLatin1Char('\n')));
            return true;
        }
    }

    qsizetype uses = Code.indexOf(QLatin1String("{$uses "));
    if (uses < 0)
        uses = Code.indexOf(QLatin1String("{$USES "));
    fSource = Code;
    if (uses >= 0 && uses <= 100) {
        TZulPreprocessor preprocessor(fLibs, lFileName);
        try {
            fSource = preprocessor.run(Code);
        } catch (const ZulError &e) {
            if (fRaiseError)
                throw;
            report(TMessageKind::Error, e.message());
            return false;
        }
        fDependencies = preprocessor.dependencies();
        LoadLibraries(fLibs.join(QLatin1Char('\n')));
    }
    return true;
}

bool TZulPascal::LoadFromXML(IXMLNode *E, const QString &fAddPath, bool fAutoRun)
{
    Clear();
    if (!E)
        return false;
    if (E->NodeName() != QLatin1String("script"))
        if (IXMLNode *child = E->FindNode(QStringLiteral("script")))
            E = child;
    bool loaded = false;
    const QString src = E->getAttr(QStringLiteral("src"), QString()).trimmed();
    if (!src.isEmpty()) {
        loaded = LoadFromFile(src, fAddPath);
    } else {
        const QString text = E->getText();
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('<')))
            loaded = LoadFromCode(text, QString());
    }
    // A compile or run error has been shown; the answer says whether a script was loaded.
    static_cast<void>(CompileAndRun(fAutoRun));
    return loaded;
}

void TZulPascal::LoadLibraries(const QString &lLibs)
{
    if (lLibs.trimmed().isEmpty())
        return;
    QSet<QString> seen;
    for (const QString &line : lLibs.split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (name.isEmpty() || seen.contains(name.toLower()))
            continue;
        seen.insert(name.toLower());
        QString code, libs;
        if (!TZulScriptLibraries::instance().LoadCacheFile(name, code, libs))
            continue;
        fUnits.insert(QFileInfo(name).completeBaseName().toLower(), TUnit{code, name});
    }
}

// ---- Compiling and running -------------------------------------------------------------------

void TZulPascal::fail(const QString &lPrefix, const TScriptError &lError)
{
    QString text;
    const auto unit = fUnits.constFind(lError.unitName.toLower());
    if (lError.kind == TScriptError::Kind::Compile && !lError.unitName.isEmpty() && unit != fUnits.constEnd())
        text = QStringLiteral("CodeLibCompileError:\r\n") + lError.text() + QStringLiteral("\r\n (") + fileNameOnly(fFileName)
               + QStringLiteral(") File: ") + fileNameOnly(unit->fileName);
    else
        text = lPrefix + QStringLiteral("\r\n") + lError.text() + QStringLiteral("\r\nFile: ") + fileNameOnly(fFileName);
    if (fRaiseError)
        throw ZulError(text);
    report(TMessageKind::Error, text);
}

bool TZulPascal::CompileAndRun(bool fAutoRun)
{
    fSetup.AddConstants(*this, *fConstants);
    if (!fCompiled) {
        if (isRunning())
            return false;
        fLastResult = QString();
        if (!fScripter->compile(fSource)) {
            fail(QStringLiteral("CodeCompileError:"), fScripter->error());
            return false;
        }
        fCompiled = true;
        writeCodeFile();
    }
    if (!fAutoRun)
        return true;
    TScriptValue result;
    bool done = false;
    {
        TRunning running(fRunning, fHalt);
        done = fScripter->run(result);
    }
    if (!done) {
        fail(QStringLiteral("CodeRunError:"), fScripter->error());
        return false;
    }
    fLastResult = result;
    return true;
}

void TZulPascal::writeCodeFile()
{
    const QString codeFile = codeFileName();
    if (codeFile.isEmpty() || fFromCodeFile)
        return;
    TZulCompiledScript code{TZulCrypt::MD5(fRawCode), fDependencies, fLibs, fSource};
    code.write(codeFile); // a code file that cannot be written only costs the next load time
}

TZulRoutineAnswer TZulPascal::RunCode(bool lOnlyFunction, const QString &Code, const std::vector<TScriptValue> &Input)
{
    const QString text = Code.trimmed();
    if (text.isEmpty())
        return TZulRoutineAnswer(TScriptValue(false));
    QString name = text;
    std::vector<TScriptValue> args;
    if (isCallWithArguments(text)) {
        QStringList parts = text.split(QLatin1Char(':'));
        if (parts.last().isEmpty())
            parts.removeLast();
        name = parts.takeFirst();
        for (const QString &part : std::as_const(parts))
            args.emplace_back(part);
    }
    args.insert(args.end(), Input.begin(), Input.end());
    return CallRoutine(name, lOnlyFunction, args);
}

TZulRoutineAnswer TZulPascal::RunFunctionIfExists(const QString &Code, const std::vector<TScriptValue> &Input)
{
    return RunCode(true, Code, Input);
}

TZulRoutineAnswer TZulPascal::CallRoutine(const QString &lName, bool lOnlyFunction,
                                          const std::vector<TScriptValue> &lArgs)
{
    if (fCompiled) {
        TScriptValue result;
        TScriptCallResult answer;
        {
            TRunning running(fRunning, fHalt);
            answer = fScripter->call(lName, lArgs, result);
        }
        if (answer == TScriptCallResult::Done)
            return ZulRoutineAnswerOf(std::move(result));
        if (answer == TScriptCallResult::Failed)
            throw ZulError(QStringLiteral("CodeRunError:\r\n") + fScripter->error().text() + QStringLiteral("\r\nFile: ")
                           + fileNameOnly(fFileName));
    }
    return lOnlyFunction ? TZulRoutineAnswer::NotFound() : runAsProgram(lName);
}

// The text compiled and run alone in a fresh interpreter of the same owners; BREAKVALUE
// when it ran, not found when it did not compile or failed.
TZulRoutineAnswer TZulPascal::runAsProgram(const QString &lText)
{
    TZulPascal program(fSetup, fFormCreator, fPage, fDB, fAPP);
    program.setRaiseError(true);
    program.shareBoundsOf(*this);
    try {
        if (program.LoadFromCode(lText, QString()) && program.CompileAndRun(true))
            return ZulScriptBreak();
    } catch (const ZulError &) {
    }
    return TZulRoutineAnswer::NotFound();
}

// ---- Timers -------------------------------------------------------------------------------

QString TZulPascal::CreateTimer(const QString &lName, int lTimeout, const QString &lFnc)
{
    if (!fAPP)
        return QString();
    const QString name = lName.toLower();
    auto timer = std::make_unique<QTimer>();
    QTimer *raw = timer.get();
    raw->setInterval(lTimeout);
    QObject::connect(raw, &QTimer::timeout, raw, [this, raw] { TimerTick(raw); });
    raw->start();
    fTimers.Add(name, new TTimerEvent(std::move(timer), name, lFnc, ++fTimerSerial), 0);
    return name;
}

bool TZulPascal::DeleteTimer(const QString &lName)
{
    return fTimers.Remove(lName.toLower());
}

bool TZulPascal::DeleteAllTimers()
{
    fTimers.Clear();
    return true;
}

bool TZulPascal::SetStatusTimer(const QString &lName, bool lStatus)
{
    if (TTimerEvent *event = fTimers.getItemByName(lName.toLower()))
        lStatus ? event->Timer()->start() : event->Timer()->stop();
    return lStatus;
}

void TZulPascal::TimerTick(QTimer *lTimer)
{
    const auto eventOf = [this](auto matches) -> TTimerEvent * {
        for (int32_t i = 0; i < fTimers.Count(); ++i)
            if (matches(fTimers.getItem(i)))
                return fTimers.getItem(i);
        return nullptr;
    };
    TTimerEvent *event = eventOf([lTimer](TTimerEvent *e) { return e->Timer() == lTimer; });
    if (!event)
        return;
    lTimer->stop();
    const quint64 serial = event->Serial();
    const QString fnc = event->Fnc();
    ZulRunAtScriptBoundary([this, &fnc] { RunCode(true, fnc); });
    // The function may have deleted its own timer: only a timer still listed starts again.
    if (TTimerEvent *still = eventOf([serial](TTimerEvent *e) { return e->Serial() == serial; }))
        still->Timer()->start();
}

// ---- Class functions ------------------------------------------------------------------------

void TZulPascal::shareBoundsOf(const TZulPascal &lFrom)
{
    for (const auto &library : lFrom.fLibraries)
        addLibrary(library);
    setStopCheck(lFrom.fStopCheck);
    setLimits(lFrom.fLimits);
}

TZulPascal *TZulPascal::OfEngine(const TScriptEngine *lEngine)
{
    QMutexLocker lock(&gInterpretersLock);
    for (TZulPascal *pascal : gInterpreters)
        if (pascal->fScripter.get() == lEngine)
            return pascal;
    return nullptr;
}

TZulPascal *TZulPascal::FindInterpreterByFile(const QString &lFileName, TObject *lPage)
{
    if (lFileName.isEmpty())
        return nullptr;
    QMutexLocker lock(&gInterpretersLock);
    for (TZulPascal *pascal : gInterpreters)
        if (pascal->FileName().compare(lFileName, Qt::CaseInsensitive) == 0 && pascal->Page() == lPage)
            return pascal;
    return nullptr;
}

QString TZulPascal::Preprocesor(const QString &Code, QStringList &lLibs, const QString &fFileName)
{
    return TZulPreprocessor(lLibs, fFileName).run(Code);
}

// ---- TZulPascalExt ------------------------------------------------------------------------

TZulPascalExt::TZulPascalExt() : TZulList<TZulPascal>(true, false)
{
    QMutexLocker lock(&gInterpretersLock);
    gSets.push_back(this);
}

TZulPascalExt::~TZulPascalExt()
{
    QMutexLocker lock(&gInterpretersLock);
    std::erase(gSets, this);
}

void TZulPascal::FreeRemaining()
{
    for (;;) {
        TZulPascal *first = nullptr;
        {
            QMutexLocker lock(&gInterpretersLock);
            const auto own = std::find_if(gInterpreters.begin(), gInterpreters.end(),
                                          [](const TZulPascal *p) { return p->fThread == QThread::currentThread(); });
            if (own == gInterpreters.end())
                break;
            first = *own;
            for (TZulPascalExt *set : gSets)
                for (int32_t i = set->IndexOf(first); i >= 0; i = set->IndexOf(first)) {
                    set->setItem(i, nullptr);
                    set->Delete(i);
                }
        }
        delete first; // leaves the registry in its destructor
    }
    TZulScriptLibraries::instance().ClearBufferedFiles();
}

// Runs the interpreters in turn until one answers BREAKVALUE; the answer is that of the last one
// that ran, else not found; no result without interpreters. `lRan` tells whether one ran; `lRun`
// is told it as it goes.
TZulRoutineAnswer TZulPascalExt::walk(bool lBackwards, bool &lRan, const TRunOne &lRun)
{
    TZulRoutineAnswer result(std::nullopt);
    lRan = false;
    for (int32_t n = 0; n < Count(); ++n) {
        TZulPascal *pascal = getItem(lBackwards ? Count() - 1 - n : n);
        TZulRoutineAnswer answer = lRun(*pascal, lRan);
        // An interpreter without the function never hides the answer of one that ran it.
        if (!answer.Found()) {
            if (!lRan)
                result = std::move(answer);
            continue;
        }
        lRan = true;
        const bool stop = ZulScriptAsksBreak(answer);
        result = std::move(answer);
        if (stop)
            break;
    }
    return result;
}

TZulRoutineAnswer TZulPascalExt::RunFunctionIfExists(const QString &Code, const std::vector<TScriptValue> &Input)
{
    bool ran = false;
    return walk(true, ran, [&](TZulPascal &pascal, bool) { return pascal.RunFunctionIfExists(Code, Input); });
}

TZulRoutineAnswer TZulPascalExt::RunFunctionIfExistsInLoadOrder(const QString &Code,
                                                                 const std::vector<TScriptValue> &Input)
{
    bool ran = false;
    return walk(false, ran, [&](TZulPascal &pascal, bool) { return pascal.RunFunctionIfExists(Code, Input); });
}

// Once an interpreter has the function, the others only run it as a function too.
TZulRoutineAnswer TZulPascalExt::RunCode(const QString &Code, const std::vector<TScriptValue> &Input)
{
    bool found = false;
    TZulRoutineAnswer result = walk(true, found, [&](TZulPascal &pascal, bool lFound) {
        return pascal.RunCode(lFound, Code, Input);
    });
    if (!found)
        ZulShowScriptMessage(TZulScriptMessageKind::Error, QStringLiteral("Nie udało się odnaleźć funkcji: ") + Code);
    return result;
}

void TZulPascalExt::setDB(TQamDatabase *lDB)
{
    for (int32_t i = 0; i < Count(); ++i)
        getItem(i)->setDB(lDB);
}

bool TZulPascalExt::Running() const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (getItem(i)->isRunning())
            return true;
    return false;
}

void TZulPascalExt::Load(IXMLNode *lScript, const QString &lFolder, TObject *lCreator, TObject *lPage,
                         TQamDatabase *lDB)
{
    const IZulAppContext *app = ZulAppContext();
    auto *pascal = new TZulPascal(lCreator, lPage, lDB, app ? app->MainApp() : nullptr);
    AddObject(pascal);
    // A script that does not load or run has shown its error; the window goes on without it.
    static_cast<void>(pascal->LoadFromXML(lScript, lFolder, true));
}
