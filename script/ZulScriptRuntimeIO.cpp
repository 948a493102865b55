// The IOUtils unit: whole files read and written as text (UTF-8 unless a byte-order mark says
// otherwise, written without one), paths taken apart and put together, folders made, listed
// and removed. A failure raises EInOutError with the path, never a silent false.
#include "script/ZulScriptRuntimeIO.h"

#include "script/ZulScriptHost.h"
#include "script/ZulScriptValue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>

#include <algorithm>

namespace {

[[noreturn]] void failIO(const QString &lMessage, const QString &lPath)
{
    throw TScriptValueError(QStringLiteral("EInOutError"), lMessage + QStringLiteral(": ") + lPath);
}

TScriptSignature sig(int minArgs, int maxArgs)
{
    return {minArgs, maxArgs, 0};
}

QString text(TScriptArgs &a, int i)
{
    return a[i].toString();
}

QString readAllText(const QString &lPath)
{
    QFile file(lPath);
    if (!file.open(QIODevice::ReadOnly))
        failIO(QStringLiteral("Cannot open file"), lPath);
    const QByteArray bytes = file.readAll();
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString result = decoder.decode(bytes);
    if (result.startsWith(QChar(0xFEFF)))
        result.remove(0, 1);
    return result;
}

// The text written whole: the file is replaced only once every byte is on the disk.
void writeAllText(const QString &lPath, const QString &lText)
{
    QSaveFile file(lPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(lText.toUtf8()) < 0 || !file.commit())
        failIO(QStringLiteral("Cannot write file"), lPath);
}

void appendAllText(const QString &lPath, const QString &lText)
{
    QFile file(lPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(lText.toUtf8()) < 0)
        failIO(QStringLiteral("Cannot write file"), lPath);
}

void copyFile(const QString &lFrom, const QString &lTo, bool lOverwrite)
{
    if (!QFileInfo(lFrom).isFile())
        failIO(QStringLiteral("File not found"), lFrom);
    if (QFileInfo::exists(lTo)) {
        if (!lOverwrite)
            failIO(QStringLiteral("File already exists"), lTo);
        if (!QFile::remove(lTo))
            failIO(QStringLiteral("Cannot delete file"), lTo);
    }
    if (!QFile::copy(lFrom, lTo))
        failIO(QStringLiteral("Cannot copy file"), lFrom);
}

// The entries of a folder matching a mask ("*" for all), with their folder's path.
TScriptValue entries(const QString &lFolder, const QString &lMask, QDir::Filters lKind)
{
    if (!QFileInfo(lFolder).isDir())
        failIO(QStringLiteral("Directory not found"), lFolder);
    std::vector<TScriptValue> items;
    QDirIterator it(lFolder, {lMask.isEmpty() ? QStringLiteral("*") : lMask}, lKind | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext())
        items.emplace_back(QDir::toNativeSeparators(it.next()));
    std::sort(items.begin(), items.end(),
              [](const TScriptValue &l, const TScriptValue &r) { return l.toString() < r.toString(); });
    return TScriptValue::array(std::move(items));
}

void addFile(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TFile"));
    c.classFunction(QStringLiteral("Exists"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(QFileInfo(text(a, 0)).isFile()); });
    c.classFunction(QStringLiteral("ReadAllText"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(readAllText(text(a, 0))); });
    c.classFunction(QStringLiteral("WriteAllText"), sig(2, 2), [](TScriptArgs &a) {
        writeAllText(text(a, 0), text(a, 1));
        return TScriptValue();
    });
    c.classFunction(QStringLiteral("AppendAllText"), sig(2, 2), [](TScriptArgs &a) {
        appendAllText(text(a, 0), text(a, 1));
        return TScriptValue();
    });
    c.classFunction(QStringLiteral("Copy"), sig(2, 3), [](TScriptArgs &a) {
        copyFile(text(a, 0), text(a, 1), a.count() > 2 && a[2].toBool());
        return TScriptValue();
    });
    c.classFunction(QStringLiteral("Move"), sig(2, 2), [](TScriptArgs &a) {
        if (!QFileInfo(text(a, 0)).isFile())
            failIO(QStringLiteral("File not found"), text(a, 0));
        if (QFileInfo::exists(text(a, 1)))
            failIO(QStringLiteral("File already exists"), text(a, 1));
        if (!QFile::rename(text(a, 0), text(a, 1)))
            failIO(QStringLiteral("Cannot move file"), text(a, 0));
        return TScriptValue();
    });
    c.classFunction(QStringLiteral("Delete"), sig(1, 1), [](TScriptArgs &a) {
        if (QFileInfo(text(a, 0)).isFile() && !QFile::remove(text(a, 0)))
            failIO(QStringLiteral("Cannot delete file"), text(a, 0));
        return TScriptValue();
    });
}

void addPath(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TPath"));
    c.classFunction(QStringLiteral("Combine"), sig(2, 2), [](TScriptArgs &a) {
        const QString second = text(a, 1);
        if (text(a, 0).isEmpty() || QDir::isAbsolutePath(second))
            return TScriptValue(second);
        return TScriptValue(QDir::cleanPath(text(a, 0) + QLatin1Char('/') + second));
    });
    c.classFunction(QStringLiteral("GetFileName"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(QFileInfo(text(a, 0)).fileName()); });
    c.classFunction(QStringLiteral("GetFileNameWithoutExtension"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(QFileInfo(text(a, 0)).completeBaseName()); });
    c.classFunction(QStringLiteral("GetExtension"), sig(1, 1), [](TScriptArgs &a) {
        const QString suffix = QFileInfo(text(a, 0)).suffix();
        return TScriptValue(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    });
    c.classFunction(QStringLiteral("GetDirectoryName"), sig(1, 1), [](TScriptArgs &a) {
        const qsizetype slash = text(a, 0).lastIndexOf(QLatin1Char('/'));
        return TScriptValue(slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : text(a, 0).left(slash));
    });
    c.classFunction(QStringLiteral("ChangeExtension"), sig(2, 2), [](TScriptArgs &a) {
        const QString path = text(a, 0);
        const QFileInfo info(path);
        const QString base = info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
        QString extension = text(a, 1);
        if (!extension.isEmpty() && !extension.startsWith(QLatin1Char('.')))
            extension.prepend(QLatin1Char('.'));
        return TScriptValue(base + extension);
    });
    c.classFunction(QStringLiteral("GetTempPath"), sig(0, 0),
                    [](TScriptArgs &) { return TScriptValue(QDir::tempPath() + QLatin1Char('/')); });
    c.classFunction(QStringLiteral("GetHomePath"), sig(0, 0), [](TScriptArgs &) { return TScriptValue(QDir::homePath()); });
}

void addDirectory(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TDirectory"));
    c.classFunction(QStringLiteral("Exists"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(QFileInfo(text(a, 0)).isDir()); });
    c.classFunction(QStringLiteral("CreateDirectory"), sig(1, 1), [](TScriptArgs &a) {
        if (!QDir().mkpath(text(a, 0)))
            failIO(QStringLiteral("Cannot create directory"), text(a, 0));
        return TScriptValue();
    });
    // A folder with entries goes only when asked to go with them.
    c.classFunction(QStringLiteral("Delete"), sig(1, 2), [](TScriptArgs &a) {
        const QString path = text(a, 0);
        if (!QFileInfo(path).isDir())
            failIO(QStringLiteral("Directory not found"), path);
        const bool done = a.count() > 1 && a[1].toBool() ? QDir(path).removeRecursively() : QDir().rmdir(path);
        if (!done)
            failIO(QStringLiteral("Cannot delete directory"), path);
        return TScriptValue();
    });
    c.classFunction(QStringLiteral("GetFiles"), sig(1, 2), [](TScriptArgs &a) {
        return entries(text(a, 0), a.count() > 1 ? text(a, 1) : QString(), QDir::Files);
    });
    c.classFunction(QStringLiteral("GetDirectories"), sig(1, 2), [](TScriptArgs &a) {
        return entries(text(a, 0), a.count() > 1 ? text(a, 1) : QString(), QDir::Dirs);
    });
}

} // namespace

void ScriptAddIOUtils(TScriptLibrary &lib)
{
    addFile(lib);
    addPath(lib);
    addDirectory(lib);
}
