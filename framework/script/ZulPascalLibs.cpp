#include "framework/script/ZulPascalLibs.h"

#include "core/ZulCrypt.h"
#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLBuffers.h"
#include "framework/ZulLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

// The first directive from lFrom: the lower-case form, or the upper-case one only when
// no lower-case one follows.
qsizetype findDirective(const QString &lText, const QString &lLower, qsizetype lFrom)
{
    const qsizetype at = lText.indexOf(lLower, lFrom);
    return at >= 0 ? at : lText.indexOf(lLower.toUpper(), lFrom);
}

QStringList directiveNames(const QString &lInner)
{
    QStringList names;
    for (const QString &part : lInner.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names.append(part.trimmed());
    return names;
}

bool matchesName(const QString &lKey, const QString &lLowerName)
{
    const QString file = QFileInfo(lKey).fileName();
    return file == lLowerName || file == lLowerName + QLatin1String(".pas") || file == lLowerName + QLatin1String(".kvp");
}

} // namespace

// ---- Registry ---------------------------------------------------------------------------

TZulScriptLibraries &TZulScriptLibraries::instance()
{
    static TZulScriptLibraries registry;
    return registry;
}

QString ZulScriptCodeFileName(const QString &lScriptFile)
{
    const QFileInfo script(lScriptFile);
    return script.path() + QLatin1String("/compiled32/") + script.fileName() + QLatin1String(".code");
}

void TZulScriptLibraries::AddFile(const QString &lFileName)
{
    const QFileInfo script(lFileName);
    if (!script.exists())
        return;
    if (script.size() > ZulMaxDefinitionFileBytes) {
        qCWarning(lcZulFramework).noquote() << "script file skipped:" << ZulTooLargeFileText(lFileName, script.size());
        return;
    }
    const QFileInfo code(ZulScriptCodeFileName(lFileName));
    if (code.exists() && code.lastModified() < script.lastModified())
        QFile::remove(code.filePath());
    QString text;
    if (script.suffix().toLower() != QLatin1String("kvp")) {
        text = TZulUtils::LoadTextFromFile(lFileName);
    } else {
        text = TZulCrypt::DecryptTextFromFile(lFileName, ScriptKey());
        if (text.trimmed() == QLatin1String("@@"))
            text.clear();
    }
    if (!text.trimmed().isEmpty())
        AddBufferedFile(lFileName, text, QString(), false);
}

void TZulScriptLibraries::AddBufferedFile(const QString &lFileName, const QString &lCode, const QString &lLibs,
                                          bool lAnalysed)
{
    QMutexLocker lock(&fLock);
    fFiles.insert(lFileName.toLower(), TQamBufFile{lFileName, lCode, lLibs, lAnalysed});
}

void TZulScriptLibraries::DelBufferedFile(const QString &lFileName)
{
    QMutexLocker lock(&fLock);
    fFiles.remove(lFileName.toLower());
}

bool TZulScriptLibraries::IsBufferedFile(const QString &lFileName) const
{
    QMutexLocker lock(&fLock);
    return fFiles.contains(lFileName.toLower());
}

bool TZulScriptLibraries::LoadCacheFile(const QString &lFileName, QString &Code, QString &Libs) const
{
    QMutexLocker lock(&fLock);
    const auto it = fFiles.constFind(lFileName.toLower());
    if (it == fFiles.constEnd())
        return false;
    Code = it->lCode;
    Libs = it->lLibs;
    return true;
}

QString TZulScriptLibraries::LoadCacheFile(const QString &lFileName) const
{
    QString code, libs;
    LoadCacheFile(lFileName, code, libs);
    return code;
}

QString TZulScriptLibraries::LoadCacheFileLibs(const QString &lFileName) const
{
    QString code, libs;
    LoadCacheFile(lFileName, code, libs);
    return libs;
}

std::optional<QString> TZulScriptLibraries::Digest(const QString &lFileName) const
{
    QMutexLocker lock(&fLock);
    const auto it = fFiles.constFind(lFileName.toLower());
    if (it == fFiles.constEnd())
        return std::nullopt;
    return TZulCrypt::MD5(it->lCode);
}

void TZulScriptLibraries::analyse(TQamBufFile &lEntry, const QString &lKey)
{
    // Marked first, so a library that uses itself is not analysed again.
    lEntry.lAnalysed = true;
    QStringList libs;
    TZulPreprocessor preprocessor(libs, lKey);
    const QString text = preprocessor.run(lEntry.lCode);
    lEntry.lCode = text;
    lEntry.lLibs = libs.join(QLatin1Char('\n'));
}

void TZulScriptLibraries::AnalyseBufferedFiles()
{
    QMutexLocker lock(&fLock);
    for (auto it = fFiles.begin(); it != fFiles.end(); ++it)
        if (!it->lAnalysed)
            analyse(*it, it.key());
}

void TZulScriptLibraries::AnalyseBufferFile(int lIndex)
{
    QMutexLocker lock(&fLock);
    if (lIndex < 0 || lIndex >= fFiles.size())
        return;
    auto it = std::next(fFiles.begin(), lIndex);
    if (!it->lAnalysed)
        analyse(*it, it.key());
}

void TZulScriptLibraries::ReloadBufferedFiles()
{
    QMutexLocker lock(&fLock);
    QStringList names;
    for (const TQamBufFile &entry : std::as_const(fFiles))
        names.append(entry.lFileName);
    for (const QString &name : std::as_const(names))
        AddFile(name);
    AnalyseBufferedFiles();
}

void TZulScriptLibraries::ClearBufferedFiles()
{
    QMutexLocker lock(&fLock);
    fFiles.clear();
}

void TZulScriptLibraries::ClearPrecompiledFiles(const QStringList &lFolders)
{
    const auto clear = [](const QString &lFolder) {
        const QDir dir(lFolder);
        for (const QString &name : dir.entryList({QStringLiteral("*.code")}, QDir::Files))
            QFile::remove(dir.filePath(name));
    };
    for (const QString &folder : lFolders) {
        clear(folder);
        const QString compiled = QDir(folder).filePath(QStringLiteral("compiled32"));
        if (QFileInfo(compiled).isDir())
            clear(compiled);
    }
}

void TZulScriptLibraries::setScriptKey(const QString &lKey)
{
    QMutexLocker lock(&fLock);
    fScriptKey = lKey;
}

QString TZulScriptLibraries::ScriptKey() const
{
    QMutexLocker lock(&fLock);
    return fScriptKey;
}

// ---- Preprocessor ---------------------------------------------------------------------

TZulPreprocessor::TZulPreprocessor(QStringList &lLibs, const QString &lFileName)
    : fLibs(lLibs), fFileName(lFileName)
{
}

QString TZulPreprocessor::run(const QString &Code)
{
    // The registry is held for the whole run: analysing a library preprocesses it too.
    QMutexLocker lock(&TZulScriptLibraries::instance().fLock);
    const QString folder = fFileName.isEmpty() ? QString() : QFileInfo(fFileName).absolutePath();
    return process(Code, folder, 0);
}

QString TZulPreprocessor::process(const QString &Code, const QString &lFolder, int lDepth)
{
    QString text = Code;
    text.replace(QLatin1String("{$self$}"), fFileName);
    text = uses(text);
    text = includes(text, lFolder, lDepth);
    return modules(text);
}

QString TZulPreprocessor::uses(QString lText)
{
    const QString marker = QStringLiteral("{$uses ");
    for (qsizetype at = findDirective(lText, marker, 0); at >= 0; at = findDirective(lText, marker, at + 5)) {
        if (at >= 2 && lText.at(at - 1) == QLatin1Char('\''))
            continue; // inside a string literal
        const qsizetype end = lText.indexOf(QLatin1Char('}'), at);
        if (end < 0)
            continue;
        QStringList found;
        for (const QString &name : directiveNames(lText.mid(at + marker.size(), end - at - marker.size())))
            if (findLibrary(name))
                found.append(name);
        const QString clause = found.isEmpty() ? QString() : QLatin1String("uses ") + found.join(QLatin1Char(',')) + QLatin1Char(';');
        lText.replace(at, end - at + 1, clause);
    }
    return lText;
}

QString TZulPreprocessor::includes(QString lText, const QString &lFolder, int lDepth)
{
    const QString marker = QStringLiteral("{$include ");
    qsizetype at = findDirective(lText, marker, 0);
    while (at >= 0) {
        const qsizetype end = lText.indexOf(QLatin1Char('}'), at);
        if (end < 0) {
            at = findDirective(lText, marker, at + 5);
            continue;
        }
        QString expansion;
        for (const QString &name : directiveNames(lText.mid(at + marker.size(), end - at - marker.size())))
            expansion += includeOne(name, lFolder, lDepth);
        lText.replace(at, end - at + 1, expansion);
        // The expansion was processed with its own folder and depth already.
        at = findDirective(lText, marker, at + expansion.size());
    }
    return lText;
}

QString TZulPreprocessor::includeOne(const QString &lName, const QString &lFolder, int lDepth)
{
    if (lDepth >= kMaxIncludeDepth)
        throw ZulError(QStringLiteral("Zbyt głęboko zagnieżdżone dyrektywy {$include}: ") + lName);
    // Relative names belong to the including file's folder, never the working folder.
    const QFileInfo info(lName);
    const QString path = info.isAbsolute() ? lName : lFolder.isEmpty() ? QString() : QDir(lFolder).filePath(lName);
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        if (QFileInfo(path).size() > ZulMaxDefinitionFileBytes)
            throw ZulError(ZulTooLargeFileText(path, QFileInfo(path).size()));
        const QString text = TZulUtils::LoadTextFromFile(path);
        depend(TZulScriptDependency::Kind::File, QFileInfo(path).absoluteFilePath(), text);
        return includes(text, QFileInfo(path).absolutePath(), lDepth + 1);
    }
    return findText(lName).value_or(QString());
}

QString TZulPreprocessor::modules(QString lText)
{
    const QString marker = QStringLiteral("{$ifmodule ");
    const QString endif = QStringLiteral("{$endif}");
    for (qsizetype at = findDirective(lText, marker, 0); at >= 0; at = findDirective(lText, marker, at + 8)) {
        const qsizetype end = lText.indexOf(QLatin1Char('}'), at);
        if (end < 0)
            continue;
        bool all = true;
        for (const QString &name : directiveNames(lText.mid(at + marker.size(), end - at - marker.size())))
            if (!(all = findLibrary(name)))
                break;
        if (all)
            continue;
        qsizetype blockEnd = -1;
        int level = 0;
        for (qsizetype from = at + 8;;) {
            const qsizetype close = lText.indexOf(endif, from, Qt::CaseInsensitive);
            if (close < 0)
                break;
            const qsizetype open = lText.indexOf(marker, from, Qt::CaseInsensitive);
            if (open >= 0 && open < close) {
                ++level;
                from = open + 1;
            } else if (level == 0) {
                blockEnd = close + endif.size();
                break;
            } else {
                --level;
                from = close + 1;
            }
        }
        if (blockEnd < 0)
            continue;
        // Line breaks stand in for the block, so later line numbers stay the same.
        const qsizetype breaks = lText.mid(at, blockEnd - at).count(QLatin1Char('\r'));
        lText.replace(at, blockEnd - at, QStringLiteral("\r\n").repeated(breaks));
    }
    return lText;
}

// Every entry whose file part is the name, or the name with ".pas" or ".kvp", in key
// order: analysed when not yet, its libraries put at the top of the list and its own
// name at the end.
bool TZulPreprocessor::findLibrary(const QString &lName)
{
    auto &files = TZulScriptLibraries::instance().fFiles;
    const QString lower = lName.trimmed().toLower();
    bool found = false;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!matchesName(it.key(), lower))
            continue;
        found = true;
        if (!it->lAnalysed)
            TZulScriptLibraries::instance().analyse(*it, it.key());
        const QStringList own = it->lLibs.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = own.size() - 1; i >= 0; --i)
            fLibs.prepend(own.at(i));
        fLibs.append(it->lFileName);
        depend(TZulScriptDependency::Kind::Registered, it.key(), it->lCode);
    }
    return found;
}

// The preprocessed text of the last matching entry.
std::optional<QString> TZulPreprocessor::findText(const QString &lName)
{
    auto &files = TZulScriptLibraries::instance().fFiles;
    const QString lower = lName.trimmed().toLower();
    std::optional<QString> text;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!matchesName(it.key(), lower))
            continue;
        if (!it->lAnalysed)
            TZulScriptLibraries::instance().analyse(*it, it.key());
        depend(TZulScriptDependency::Kind::Registered, it.key(), it->lCode);
        text = it->lCode;
    }
    return text;
}

void TZulPreprocessor::depend(TZulScriptDependency::Kind lKind, const QString &lName, const QString &lText)
{
    for (const TZulScriptDependency &known : std::as_const(fDependencies))
        if (known.kind == lKind && known.name == lName)
            return;
    fDependencies.append({lKind, lName, TZulCrypt::MD5(lText)});
}
