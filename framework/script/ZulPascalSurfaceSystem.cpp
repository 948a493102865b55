// The system a script reaches: the process class TProcess with its enumerations, the
// shell functions ShellExecute, RunAsAdmin and RunCommand, and the registry class
// TRegistry with its root keys and SetRootKey.

#include "framework/script/ZulPascalSurfaceAreas.h"

#include "framework/script/ZulPascalBind.h"
#include "platform/ZulRegistry.h"
#include "platform/ZulShell.h"

#include <QFileInfo>
#include <QProcess>

#include <array>

namespace {

// ---- Processes ---------------------------------------------------------------------------------

const QStringList kProcessOptions = {
    QStringLiteral("poRunSuspended"),      QStringLiteral("poWaitOnExit"),     QStringLiteral("poUsePipes"),
    QStringLiteral("poStderrToOutPut"),    QStringLiteral("poNoConsole"),      QStringLiteral("poNewConsole"),
    QStringLiteral("poDefaultErrorMode"),  QStringLiteral("poNewProcessGroup"), QStringLiteral("poDebugProcess"),
    QStringLiteral("poDebugOnlyThisProcess"), QStringLiteral("poDetached"),    QStringLiteral("poPassInput"),
    QStringLiteral("poRunIdle")};
enum : int64_t { poWaitOnExit = 1, poUsePipes = 2, poStderrToOutPut = 3, poDetached = 10 };

// A program run for a script: what to start, how, and what it left.
struct TZulScriptProcess
{
    // The parameter list is a TStringList the script fills; the process holds one handle to it.
    TScriptValue ParametersHandle = TScriptValue::object(new TZulScriptStrings, ZulScriptClassOf<TZulScriptStrings>, true);
    QString Executable;
    QString CurrentDirectory;
    uint32_t Options = 0;
    int64_t ShowWindow = 0;
    int64_t Priority = 2; // ppNormal
    QProcess process;
    QByteArray output;
    QByteArray errors;

    bool has(int64_t lOption) const { return Options & (1u << lOption); }
    const QStringList &Parameters() const
    {
        return static_cast<TZulScriptStrings *>(ParametersHandle.rawObject()->instance)->Items;
    }

    void Execute()
    {
        output.clear();
        errors.clear();
        if (has(poDetached)) {
            QProcess::startDetached(Executable, Parameters(), CurrentDirectory);
            return;
        }
        process.setProgram(Executable);
        process.setArguments(Parameters());
        process.setWorkingDirectory(CurrentDirectory);
        process.setProcessChannelMode(has(poStderrToOutPut) ? QProcess::MergedChannels
                                      : has(poUsePipes)     ? QProcess::SeparateChannels
                                                            : QProcess::ForwardedChannels);
        process.start();
        if (!process.waitForStarted())
            throw TScriptValueError(QStringLiteral("EProcess"),
                                    QStringLiteral("Failed to execute %1: %2").arg(Executable, process.errorString()));
        process.closeWriteChannel();
        if (has(poWaitOnExit))
            WaitOnExit();
    }

    bool WaitOnExit()
    {
        if (process.state() != QProcess::NotRunning)
            process.waitForFinished(-1);
        output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
        return true;
    }
};

TZulScriptProcess &proc(void *p)
{
    return *static_cast<TZulScriptProcess *>(p);
}

// A set of options as the script writes it: an array of the enumeration's values, or the bits.
uint32_t optionBits(const TScriptValue &v)
{
    if (!v.isArray())
        return uint32_t(v.toInt());
    uint32_t bits = 0;
    for (const TScriptValue &item : v.rawArray()->items)
        bits |= 1u << item.toInt();
    return bits;
}

TScriptValue optionArray(uint32_t bits)
{
    std::vector<TScriptValue> items;
    for (int i = 0; i < 32; ++i)
        if (bits & (1u << i))
            items.emplace_back(int64_t(i));
    return TScriptValue::array(std::move(items));
}

void addProcessProperties(TScriptClass &c)
{
    c.property(
        QStringLiteral("Executable"), 0, [](void *p, TScriptArgs &) { return TScriptValue(proc(p).Executable); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { proc(p).Executable = v.toString(); });
    c.property(
        QStringLiteral("CurrentDirectory"), 0,
        [](void *p, TScriptArgs &) { return TScriptValue(proc(p).CurrentDirectory); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { proc(p).CurrentDirectory = v.toString(); });
    c.property(QStringLiteral("Parameters"), 0, [](void *p, TScriptArgs &) { return proc(p).ParametersHandle; });
    c.property(
        QStringLiteral("Options"), 0, [](void *p, TScriptArgs &) { return optionArray(proc(p).Options); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { proc(p).Options = optionBits(v); });
    c.property(
        QStringLiteral("ShowWindow"), 0, [](void *p, TScriptArgs &) { return TScriptValue(proc(p).ShowWindow); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { proc(p).ShowWindow = v.toInt(); });
    c.property(
        QStringLiteral("Priority"), 0, [](void *p, TScriptArgs &) { return TScriptValue(proc(p).Priority); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { proc(p).Priority = v.toInt(); });
    c.property(QStringLiteral("Running"), 0, [](void *p, TScriptArgs &) {
        return TScriptValue(proc(p).process.state() != QProcess::NotRunning);
    });
    for (const char *name : {"ExitStatus", "ExitCode"})
        c.property(QString::fromLatin1(name), 0,
                   [](void *p, TScriptArgs &) { return TScriptValue(int64_t(proc(p).process.exitCode())); });
    c.property(QStringLiteral("ProcessID"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue(int64_t(proc(p).process.processId())); });
    // The captured standard output and error (poUsePipes) as text, once the program ended.
    c.property(QStringLiteral("Output"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue(QString::fromLocal8Bit(proc(p).output)); });
    c.property(QStringLiteral("Stderr"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue(QString::fromLocal8Bit(proc(p).errors)); });
}

void addProcess(TScriptLibrary &lib)
{
    lib.addEnumeration(kProcessOptions);
    lib.addEnumeration({QStringLiteral("swoNone"), QStringLiteral("swoHIDE"), QStringLiteral("swoMaximize"),
                        QStringLiteral("swoMinimize"), QStringLiteral("swoRestore"), QStringLiteral("swoShow"),
                        QStringLiteral("swoShowDefault"), QStringLiteral("swoShowMaximized"),
                        QStringLiteral("swoShowMinimized"), QStringLiteral("swoshowMinNOActive"),
                        QStringLiteral("swoShowNA"), QStringLiteral("swoShowNoActivate"),
                        QStringLiteral("swoShowNormal")});
    lib.addEnumeration({QStringLiteral("suoUseShowWindow"), QStringLiteral("suoUseSize"),
                        QStringLiteral("suoUsePosition"), QStringLiteral("suoUseCountChars"),
                        QStringLiteral("suoUseFillAttribute")});
    lib.addEnumeration({QStringLiteral("ppHigh"), QStringLiteral("ppIdle"), QStringLiteral("ppNormal"),
                        QStringLiteral("ppRealTime")});

    TScriptClass &c = lib.addClass(QStringLiteral("TProcess"));
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {0, 1},
                  [cls](TScriptArgs &) { return TScriptValue::object(new TZulScriptProcess, cls, true); });
    ZulBindDestructor<TZulScriptProcess>(c);
    c.method(QStringLiteral("Execute"), {0, 0}, [](void *p, TScriptArgs &) {
        proc(p).Execute();
        return TScriptValue();
    });
    c.method(QStringLiteral("WaitOnExit"), {0, 0},
             [](void *p, TScriptArgs &) { return TScriptValue(proc(p).WaitOnExit()); });
    c.method(QStringLiteral("Terminate"), {1, 1}, [](void *p, TScriptArgs &) {
        proc(p).process.kill();
        proc(p).WaitOnExit();
        return TScriptValue(true);
    });
    addProcessProperties(c);
}

// ---- Shell -----------------------------------------------------------------------------

// The shell's answers: above 32 when started, 2 when the file was not found.
constexpr int64_t kShellStarted = 42;
constexpr int64_t kShellFileNotFound = 2;

bool startProgram(const QString &lProgram, const QStringList &lArguments, const QString &lFolder)
{
    return QProcess::startDetached(lProgram, lArguments, lFolder);
}

// Opens a document with its program, or starts a program with its parameters.
TScriptValue shellExecute(TScriptArgs &a)
{
    const QString file = a[2].toString();
    const QString parameters = a[3].toString();
    const QString folder = a[4].toString();
    const QFileInfo info(folder.isEmpty() || QFileInfo(file).isAbsolute() ? file : folder + QLatin1Char('/') + file);
    if (info.isFile() && info.isExecutable())
        return TScriptValue(startProgram(info.filePath(), QProcess::splitCommand(parameters), folder)
                                ? kShellStarted
                                : kShellFileNotFound);
    if (!info.exists() && !file.contains(QLatin1String("://")))
        return TScriptValue(kShellFileNotFound);
    ZulShell::Open(file);
    return TScriptValue(kShellStarted);
}

// Starts the program with the administrator's rights through the desktop's elevation tool.
TScriptValue runAsAdmin(TScriptArgs &a)
{
    return TScriptValue(
        startProgram(QStringLiteral("pkexec"), QStringList{a[0].toString()} + QProcess::splitCommand(a[1].toString()),
                     QString()));
}

// Runs the program with the ";"-separated parameters and waits: its standard output, or
// "@@" when it cannot be run or ends with a failure.
TScriptValue runCommand(TScriptArgs &a)
{
    QProcess process;
    process.setProgram(a[0].toString());
    process.setArguments(a[1].toString().split(QLatin1Char(';'), Qt::SkipEmptyParts));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return TScriptValue(QStringLiteral("@@"));
    return TScriptValue(QString::fromLocal8Bit(process.readAllStandardOutput()));
}

// ---- Registry --------------------------------------------------------------------------

struct TRootKey
{
    const char *name;
    uint32_t value;
};

constexpr uint32_t kCurrentUser = 0x80000001;
constexpr std::array<TRootKey, 7> kRootKeys{{{"HKEY_CLASSES_ROOT", 0x80000000},
                                             {"HKEY_CURRENT_USER", kCurrentUser},
                                             {"HKEY_LOCAL_MACHINE", 0x80000002},
                                             {"HKEY_USERS", 0x80000003},
                                             {"HKEY_PERFORMANCE_DATA", 0x80000004},
                                             {"HKEY_CURRENT_CONFIG", 0x80000005},
                                             {"HKEY_DYN_DATA", 0x80000006}}};

// The registry of the run-time library over the user's registry file: the current user's
// keys lie at its root, every other root key in a group of its name.
struct TZulScriptRegistry
{
    ZulRegistry registry;
    uint32_t RootKey = kCurrentUser;
    QString CurrentPath;

    QString rootGroup() const
    {
        if (RootKey == kCurrentUser)
            return QString();
        for (const TRootKey &root : kRootKeys)
            if (root.value == RootKey)
                return QString::fromLatin1(root.name) + QLatin1Char('\\');
        return QString::number(RootKey, 16) + QLatin1Char('\\');
    }

    bool OpenKey(const QString &lKey, bool lCanCreate)
    {
        const QString path = lKey.startsWith(QLatin1Char('\\')) ? lKey.mid(1)
                             : CurrentPath.isEmpty()           ? lKey
                                                               : CurrentPath + QLatin1Char('\\') + lKey;
        if (!registry.OpenKey(rootGroup() + path, lCanCreate))
            return false;
        CurrentPath = path;
        return true;
    }

    void CloseKey()
    {
        registry.CloseKey();
        CurrentPath.clear();
    }

    void setRootKey(uint32_t lRoot)
    {
        CloseKey();
        RootKey = lRoot;
    }
};

TZulScriptRegistry &reg(void *p)
{
    return *static_cast<TZulScriptRegistry *>(p);
}

void addRegistryValues(TScriptClass &c)
{
    c.method(QStringLiteral("ValueExists"), {1, 1},
             [](void *p, TScriptArgs &a) { return TScriptValue(reg(p).registry.ValueExists(a[0].toString())); });
    c.method(QStringLiteral("ReadString"), {1, 1}, [](void *p, TScriptArgs &a) {
        return TScriptValue(reg(p).registry.ReadValue(a[0].toString()).toString());
    });
    c.method(QStringLiteral("ReadInteger"), {1, 1}, [](void *p, TScriptArgs &a) {
        return TScriptValue(int64_t(reg(p).registry.ReadValue(a[0].toString()).toString().trimmed().toInt()));
    });
    c.method(QStringLiteral("ReadBool"), {1, 1}, [](void *p, TScriptArgs &a) {
        const QString text = reg(p).registry.ReadValue(a[0].toString()).toString().trimmed().toLower();
        return TScriptValue(text == QLatin1String("true") || text == QLatin1String("1"));
    });
    for (const char *name : {"WriteString", "WriteInteger", "WriteBool"})
        c.method(QString::fromLatin1(name), {2, 2}, [](void *p, TScriptArgs &a) {
            reg(p).registry.WriteValue(a[0].toString(), a[1].toString());
            return TScriptValue();
        });
}

void addRegistry(TScriptLibrary &lib)
{
    for (const TRootKey &root : kRootKeys)
        lib.addConstant(QString::fromLatin1(root.name), TScriptValue(int64_t(root.value)));
    lib.addConstant(QStringLiteral("KEY_ALL_ACCESS"), TScriptValue(int64_t(0xF003F)));
    lib.addConstant(QStringLiteral("CRegKey"), TScriptValue(QStringLiteral("Software\\Kivomar\\Zul Printer")));

    TScriptClass &c = lib.addClass(QStringLiteral("TRegistry"));
    ZulScriptClassOf<TZulScriptRegistry> = &c;
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {0, 1},
                  [cls](TScriptArgs &) { return TScriptValue::object(new TZulScriptRegistry, cls, true); });
    ZulBindDestructor<TZulScriptRegistry>(c);
    c.method(QStringLiteral("OpenKey"), {2, 2}, [](void *p, TScriptArgs &a) {
        return TScriptValue(reg(p).OpenKey(a[0].toString(), a[1].toBool()));
    });
    c.method(QStringLiteral("CloseKey"), {0, 0}, [](void *p, TScriptArgs &) {
        reg(p).CloseKey();
        return TScriptValue();
    });
    c.property(QStringLiteral("CurrentPath"), 0, [](void *p, TScriptArgs &) { return TScriptValue(reg(p).CurrentPath); });
    c.property(
        QStringLiteral("RootKey"), 0, [](void *p, TScriptArgs &) { return TScriptValue(int64_t(reg(p).RootKey)); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { reg(p).setRootKey(uint32_t(v.toInt())); });
    addRegistryValues(c);
}

// A TRegistry's root key set by the key's name in any case; true only when the name is one of
// the root keys, so a script learns that an abbreviation or a typo left the root as it was.
TScriptValue setRootKey(TScriptArgs &a)
{
    TScriptObjectBox *box = a[0].isObject() ? a[0].toObject() : nullptr;
    if (!box || !box->cls->inheritsFrom(ZulScriptClassOf<TZulScriptRegistry>))
        return TScriptValue(false);
    const QString name = a[1].toString().toUpper();
    for (const TRootKey &root : kRootKeys)
        if (name == QLatin1String(root.name)) {
            static_cast<TZulScriptRegistry *>(box->instance)->setRootKey(root.value);
            return TScriptValue(true);
        }
    return TScriptValue(false);
}

} // namespace

void ZulPascalSurfaceRegistry(TScriptLibrary &lib)
{
    addRegistry(lib);
}

void ZulPascalSurfaceProcess(TScriptLibrary &lib)
{
    addProcess(lib);
    lib.addFunction(QStringLiteral("ShellExecute"), {6, 6}, shellExecute);
    lib.addFunction(QStringLiteral("RunAsAdmin"), {2, 2}, runAsAdmin);
    lib.addFunction(QStringLiteral("RunCommand"), {3, 3}, runCommand);
}

void ZulPascalSurfaceSetRootKey(TScriptLibrary &lib)
{
    lib.addFunction(QStringLiteral("SetRootKey"), {2, 2}, setRootKey);
}
