// SysUtils with Delphi's meaning. File names take "/" and "\" alike as the folder delimiter,
// so a script written for Windows names its parts the same; the file routines answer false
// on failure, as Delphi's do.
#include "script/ZulScriptRuntimeSysUtils.h"

#include "script/ZulScriptHost.h"
#include "script/ZulScriptValue.h"

#include "core/ZulDateTime.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

TScriptSignature sig(int minArgs, int maxArgs, uint32_t varMask = 0)
{
    return {minArgs, maxArgs, varMask};
}

QString text(TScriptArgs &a, int i)
{
    return a[i].toString();
}

bool isDelimiter(QChar lChar)
{
    return lChar == QLatin1Char('/') || lChar == QLatin1Char('\\');
}

// The index of the last folder delimiter; -1 when there is none.
qsizetype lastDelimiter(const QString &lName)
{
    for (qsizetype i = lName.size() - 1; i >= 0; --i)
        if (isDelimiter(lName[i]))
            return i;
    return -1;
}

// The index of the extension's dot in the name part; -1 when there is none.
qsizetype extensionDot(const QString &lName)
{
    const qsizetype dot = lName.lastIndexOf(QLatin1Char('.'));
    return dot > lastDelimiter(lName) ? dot : -1;
}

QString filePath(const QString &lName)
{
    return lName.left(lastDelimiter(lName) + 1);
}

QString withoutTrailingDelimiter(const QString &lName)
{
    return lName.size() > 1 && isDelimiter(lName.back()) ? lName.chopped(1) : lName;
}

void addFileNames(TScriptLibrary &lib)
{
    lib.addConstant(QStringLiteral("PathDelim"), TScriptValue(QStringLiteral("/")));
    lib.addFunction(QStringLiteral("ExtractFilePath"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(filePath(text(a, 0))); });
    lib.addFunction(QStringLiteral("ExtractFileDir"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(withoutTrailingDelimiter(filePath(text(a, 0)))); });
    lib.addFunction(QStringLiteral("ExtractFileName"), sig(1, 1), [](TScriptArgs &a) {
        const QString name = text(a, 0);
        return TScriptValue(name.mid(lastDelimiter(name) + 1));
    });
    lib.addFunction(QStringLiteral("ExtractFileExt"), sig(1, 1), [](TScriptArgs &a) {
        const QString name = text(a, 0);
        const qsizetype dot = extensionDot(name);
        return TScriptValue(dot < 0 ? QString() : name.mid(dot));
    });
    lib.addFunction(QStringLiteral("ChangeFileExt"), sig(2, 2), [](TScriptArgs &a) {
        const QString name = text(a, 0);
        const qsizetype dot = extensionDot(name);
        return TScriptValue((dot < 0 ? name : name.left(dot)) + text(a, 1));
    });
    lib.addFunction(QStringLiteral("IncludeTrailingPathDelimiter"), sig(1, 1), [](TScriptArgs &a) {
        const QString name = text(a, 0);
        return TScriptValue(!name.isEmpty() && isDelimiter(name.back()) ? name : name + QLatin1Char('/'));
    });
    lib.addFunction(QStringLiteral("ExcludeTrailingPathDelimiter"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(withoutTrailingDelimiter(text(a, 0))); });
    lib.addFunction(QStringLiteral("ExpandFileName"), sig(1, 1), [](TScriptArgs &a) {
        return TScriptValue(QDir::cleanPath(QFileInfo(text(a, 0)).absoluteFilePath()));
    });
    lib.addFunction(QStringLiteral("GetCurrentDir"), sig(0, 0), [](TScriptArgs &) { return TScriptValue(QDir::currentPath()); });
}

void addFiles(TScriptLibrary &lib)
{
    lib.addFunction(QStringLiteral("FileExists"), sig(1, 1), [](TScriptArgs &a) {
        const QFileInfo info(text(a, 0));
        return TScriptValue(info.exists() && !info.isDir());
    });
    lib.addFunction(QStringLiteral("DirectoryExists"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(QFileInfo(text(a, 0)).isDir()); });
    lib.addFunction(QStringLiteral("ForceDirectories"), sig(1, 1), [](TScriptArgs &a) {
        const QString name = text(a, 0);
        return TScriptValue(!name.isEmpty() && QDir().mkpath(name));
    });
    lib.addFunction(QStringLiteral("CreateDir"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(QDir().mkdir(text(a, 0))); });
    lib.addFunction(QStringLiteral("RemoveDir"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(QDir().rmdir(text(a, 0))); });
    lib.addFunction(QStringLiteral("DeleteFile"), sig(1, 1), [](TScriptArgs &a) {
        const QString name = text(a, 0);
        return TScriptValue(!QFileInfo(name).isDir() && QFile::remove(name));
    });
    // A file of the new name is never replaced.
    lib.addFunction(QStringLiteral("RenameFile"), sig(2, 2), [](TScriptArgs &a) {
        const QString to = text(a, 1);
        return TScriptValue(!QFileInfo::exists(to) && QDir().rename(text(a, 0), to));
    });
}

void addConversions(TScriptLibrary &lib)
{
    lib.addFunction(QStringLiteral("TryStrToInt"), sig(2, 2, 0b10), [](TScriptArgs &a) {
        int64_t v;
        if (!ScriptTryStrToInt(text(a, 0), v))
            return TScriptValue(false);
        a[1] = TScriptValue(v);
        return TScriptValue(true);
    });
    lib.addFunction(QStringLiteral("TryStrToFloat"), sig(2, 2, 0b10), [](TScriptArgs &a) {
        double v;
        if (!ScriptTryStrToFloat(text(a, 0), v))
            return TScriptValue(false);
        a[1] = TScriptValue(v);
        return TScriptValue(true);
    });
    lib.addFunction(QStringLiteral("TryStrToDate"), sig(2, 2, 0b10), [](TScriptArgs &a) {
        TDateTime v;
        if (!TryStrToDate(text(a, 0), v))
            return TScriptValue(false);
        a[1] = TScriptValue(v);
        return TScriptValue(true);
    });
    lib.addFunction(QStringLiteral("StrToInt64"), sig(1, 1), [](TScriptArgs &a) {
        int64_t v;
        if (!ScriptTryStrToInt(text(a, 0), v))
            throw TScriptValueError(QStringLiteral("EConvertError"),
                                    QStringLiteral("'%1' is not a valid integer value").arg(text(a, 0)));
        return TScriptValue(v);
    });
    lib.addFunction(QStringLiteral("StrToInt64Def"), sig(2, 2), [](TScriptArgs &a) {
        int64_t v;
        return ScriptTryStrToInt(text(a, 0), v) ? TScriptValue(v) : TScriptValue(a[1].toInt());
    });
}

// "True" and "False" in any case, or a number (0 is false).
bool tryStrToBool(const QString &lText, bool &lOut)
{
    const QString t = lText.trimmed();
    double number;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        lOut = true;
    else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        lOut = false;
    else if (ScriptTryStrToFloat(t, number))
        lOut = number != 0;
    else
        return false;
    return true;
}

int sign(int lValue)
{
    return lValue < 0 ? -1 : (lValue > 0 ? 1 : 0);
}

void addStringsAndBooleans(TScriptLibrary &lib)
{
    lib.addFunction(QStringLiteral("StrToBool"), sig(1, 1), [](TScriptArgs &a) {
        bool v;
        if (!tryStrToBool(text(a, 0), v))
            throw TScriptValueError(QStringLiteral("EConvertError"),
                                    QStringLiteral("'%1' is not a valid boolean value").arg(text(a, 0)));
        return TScriptValue(v);
    });
    lib.addFunction(QStringLiteral("StrToBoolDef"), sig(2, 2), [](TScriptArgs &a) {
        bool v;
        return TScriptValue(tryStrToBool(text(a, 0), v) ? v : a[1].toBool());
    });
    lib.addFunction(QStringLiteral("AnsiPos"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(int64_t(text(a, 1).indexOf(text(a, 0)) + 1));
    });
    lib.addFunction(QStringLiteral("AnsiCompareStr"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(int64_t(sign(QCollator().compare(text(a, 0), text(a, 1)))));
    });
    lib.addFunction(QStringLiteral("AnsiCompareText"), sig(2, 2), [](TScriptArgs &a) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return TScriptValue(int64_t(sign(collator.compare(text(a, 0), text(a, 1)))));
    });
    lib.addFunction(QStringLiteral("AnsiSameText"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(text(a, 0).compare(text(a, 1), Qt::CaseInsensitive) == 0);
    });
    lib.addFunction(QStringLiteral("LastDelimiter"), sig(2, 2), [](TScriptArgs &a) {
        const QString delimiters = text(a, 0);
        const QString s = text(a, 1);
        for (qsizetype i = s.size() - 1; i >= 0; --i)
            if (delimiters.contains(s[i]))
                return TScriptValue(int64_t(i + 1));
        return TScriptValue(int64_t(0));
    });
    lib.addFunction(QStringLiteral("Abort"), sig(0, 0), [](TScriptArgs &) -> TScriptValue {
        throw TScriptValueError(QStringLiteral("EAbort"), QStringLiteral("Operation aborted"));
    });
}

} // namespace

void ScriptAddSysUtils(TScriptLibrary &lib)
{
    addFileNames(lib);
    addFiles(lib);
    addConversions(lib);
    addStringsAndBooleans(lib);
}
