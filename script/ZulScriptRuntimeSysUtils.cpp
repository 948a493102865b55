// SysUtils with Delphi's meaning. File names take "/" and "\" alike as the folder delimiter,
// so a script written for Windows names its parts the same; the file routines answer false
// on failure, as Delphi's do. FindFirst and FindNext walk a folder as Windows lists it: masks
// with "*" and "?" in any letter case ("*.*" is every name), "." and ".." among the folders,
// hidden entries (a name starting with ".") and folders only when the attributes ask for them.
#include "script/ZulScriptRuntimeSysUtils.h"

#include "script/ZulScriptContext.h"
#include "script/ZulScriptHost.h"
#include "script/ZulScriptValue.h"

#include "core/ZulDateTime.h"
#include "core/ZulFormatSettings.h"
#include "script/ZulScriptFormat.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

// ---- Searching a folder

enum : int64_t {
    faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faVolumeID = 0x08, faDirectory = 0x10, faArchive = 0x20,
    faNormal = 0x80, faSymLink = 0x400, faAnyFile = 0x1FF
};
// The answers of FindFirst and FindNext besides 0: as Windows gives them.
enum : int64_t { kFileNotFound = 2, kPathNotFound = 3, kNoMoreFiles = 18 };

// A moment as the packed date and time of a file: the date in the high word, the time (in two
// seconds) in the low one.
int64_t fileDate(TDateTime lDt)
{
    int year, month, day, hour, minute, second, ms;
    DecodeDateTime(lDt, year, month, day, hour, minute, second, ms);
    if (year < 1980 || year > 2107)
        return 0;
    const int64_t date = ((year - 1980) << 9) | (month << 5) | day;
    return (date << 16) | (hour << 11) | (minute << 5) | (second / 2);
}

int64_t attributesOf(const QFileInfo &lInfo, const QString &lName)
{
    int64_t attr = lInfo.isDir() ? faDirectory : faArchive;
    if (!lInfo.isWritable())
        attr |= faReadOnly;
    if (lName.startsWith(QLatin1Char('.')) && lName != QLatin1String(".") && lName != QLatin1String(".."))
        attr |= faHidden;
    if (lInfo.isSymLink())
        attr |= faSymLink;
    return attr;
}

// One entry found: Name, Size, Attr, Time and TimeStamp, in this order.
TScriptValue entryOf(const QFileInfo &lInfo, const QString &lName)
{
    const QDateTime modified = lInfo.lastModified();
    const TDateTime stamp = QDateTimeToDateTime(modified);
    return TScriptValue::array({TScriptValue(lName), TScriptValue(int64_t(lInfo.isDir() ? 0 : lInfo.size())),
                                TScriptValue(attributesOf(lInfo, lName)), TScriptValue(fileDate(stamp)),
                                TScriptValue(stamp)});
}

// A mask as an expression: "*" any text, "?" one character, everything else itself.
QString maskExpression(const QString &lMask)
{
    QString expression = QStringLiteral("\\A");
    for (QChar c : lMask) {
        if (c == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return expression + QStringLiteral("\\z");
}

// The entries of the folder lPath names (its last part is the mask) that lAttr lets through,
// sorted by name; nothing, with lFolderMissing set, when the folder does not exist.
std::vector<TScriptValue> searchFolder(const QString &lPath, int64_t lAttr, bool &lFolderMissing, TScriptContext &lContext)
{
    const qsizetype cut = lastDelimiter(lPath);
    const QString folder = cut < 0 ? QStringLiteral(".") : lPath.left(cut + 1);
    QString mask = lPath.mid(cut + 1);
    if (mask == QLatin1String("*.*"))
        mask = QStringLiteral("*");
    QDir dir(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    lFolderMissing = !dir.exists();
    if (lFolderMissing)
        return {};
    const QRegularExpression matches(maskExpression(mask), QRegularExpression::CaseInsensitiveOption);
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    std::vector<TScriptValue> found;
    for (const QString &name : std::as_const(names)) {
        if (!matches.match(name).hasMatch())
            continue;
        const QFileInfo info(dir.filePath(name));
        const int64_t attr = attributesOf(info, name);
        if ((attr & (faDirectory | faHidden | faSysFile)) & ~lAttr)
            continue;
        found.push_back(entryOf(info, name));
        lContext.checkArrayLength(qsizetype(found.size()));
    }
    return found;
}

// The search record lRecord with the first of lRest taken into it; lRest keeps the others.
TScriptValue nextEntry(const TScriptHostRecord &lRecord, const TScriptValue &lSearch, std::vector<TScriptValue> lRest)
{
    const std::vector<TScriptValue> entry = lRest.front().rawArray()->items;
    lRest.erase(lRest.begin());
    const TScriptValue excluded = lRecord.holds(lSearch) ? lRecord.field(lSearch, QStringLiteral("ExcludeAttr")) : TScriptValue(int64_t(0));
    return lRecord.make({entry[3], entry[1], entry[2], entry[0], excluded, TScriptValue(int64_t(1)),
                         TScriptValue::array(std::move(lRest)), entry[4]});
}

void addSearch(TScriptLibrary &lib)
{
    const std::pair<const char *, int64_t> attributes[] = {
        {"faReadOnly", faReadOnly}, {"faHidden", faHidden},   {"faSysFile", faSysFile}, {"faVolumeID", faVolumeID},
        {"faDirectory", faDirectory}, {"faArchive", faArchive}, {"faNormal", faNormal}, {"faSymLink", faSymLink},
        {"faAnyFile", faAnyFile}};
    for (const auto &[name, value] : attributes)
        lib.addConstant(QString::fromLatin1(name), TScriptValue(value));
    // FindData holds the entries not yet taken; FindHandle is 1 while a search is open.
    const TScriptHostRecord &rec = lib.addRecord(
        QStringLiteral("TSearchRec"), {QStringLiteral("Time"), QStringLiteral("Size"), QStringLiteral("Attr"),
                                       QStringLiteral("Name"), QStringLiteral("ExcludeAttr"), QStringLiteral("FindHandle"),
                                       QStringLiteral("FindData"), QStringLiteral("TimeStamp")});
    lib.addFunction(QStringLiteral("FindFirst"), sig(3, 3, 0b100), [&rec](TScriptArgs &a) {
        bool folderMissing = false;
        std::vector<TScriptValue> found = searchFolder(text(a, 0), a[1].toInt(), folderMissing, a.context());
        if (found.empty())
            return TScriptValue(folderMissing ? kPathNotFound : kFileNotFound);
        a[2] = nextEntry(rec, a[2], std::move(found));
        return TScriptValue(int64_t(0));
    });
    lib.addFunction(QStringLiteral("FindNext"), sig(1, 1, 0b1), [&rec](TScriptArgs &a) {
        const TScriptValue rest = rec.field(a[0], QStringLiteral("FindData"));
        if (!rest.isArray() || rest.rawArray()->items.empty())
            return TScriptValue(kNoMoreFiles);
        a[0] = nextEntry(rec, a[0], rest.rawArray()->items);
        return TScriptValue(int64_t(0));
    });
    lib.addFunction(QStringLiteral("FindClose"), sig(1, 1, 0b1), [&rec](TScriptArgs &a) {
        if (rec.holds(a[0])) {
            std::vector<TScriptValue> &fields = a[0].uniqueArray().items;
            fields[size_t(rec.fieldIndex(QStringLiteral("FindHandle")))] = TScriptValue(int64_t(0));
            fields[size_t(rec.fieldIndex(QStringLiteral("FindData")))] = TScriptValue();
        }
        return TScriptValue();
    });
    lib.addFunction(QStringLiteral("FileDateToDateTime"), sig(1, 1), [](TScriptArgs &a) {
        const int64_t packed = a[0].toInt();
        const int date = int((packed >> 16) & 0xFFFF);
        const int time = int(packed & 0xFFFF);
        TDateTime day, moment;
        if (!TryEncodeDate((date >> 9) + 1980, (date >> 5) & 15, date & 31, day)
            || !TryEncodeTime(time >> 11, (time >> 5) & 63, (time & 31) * 2, 0, moment))
            throw TScriptValueError(QStringLiteral("EConvertError"), QStringLiteral("Invalid argument to date encode"));
        return TScriptValue(ComposeDateTime(day, moment));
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
    lib.addFunction(QStringLiteral("TryStrToFloat"), sig(2, 3, 0b10), [](TScriptArgs &a) {
        double v;
        if (!ScriptTryStrToFloat(text(a, 0), v, ScriptFormatSettingsOf(a, 2)))
            return TScriptValue(false);
        a[1] = TScriptValue(v);
        return TScriptValue(true);
    });
    lib.addFunction(QStringLiteral("TryStrToDate"), sig(2, 3, 0b10), [](TScriptArgs &a) {
        TDateTime v;
        if (!TryStrToDate(text(a, 0), v, ScriptFormatSettingsOf(a, 2).ForReading()))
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
    addSearch(lib);
    addConversions(lib);
    addStringsAndBooleans(lib);
}
