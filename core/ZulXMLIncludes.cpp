#include "core/ZulXMLIncludes.h"

#include "core/ZulCrypt.h"
#include "core/ZulError.h"
#include "core/ZulUtils.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString kLowerDirective = QStringLiteral("{$include ");
const QString kUpperDirective = QStringLiteral("{$INCLUDE ");
constexpr qsizetype kDirectiveLength = 10;
// The search for the next directive goes on this far behind the start of the one before.
constexpr qsizetype kSearchStep = 5;

qsizetype nextDirective(const QString &text, qsizetype from)
{
    const qsizetype lower = text.indexOf(kLowerDirective, from);
    return lower >= 0 ? lower : text.indexOf(kUpperDirective, from);
}

// The real path of an existing folder, ending with "/"; empty when it does not exist.
QString realFolder(const QString &folder)
{
    QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isDir())
        return QString();
    if (!real.endsWith(QLatin1Char('/')))
        real += QLatin1Char('/');
    return real;
}

}  // namespace

TXMLIncludes::TXMLIncludes(const QString &lFileName, const QString &lSecureKey, const QStringList &lFolders)
    : fFolder(TZulUtils::URLExtractFilePath(lFileName)), fSecureKey(lSecureKey)
{
    for (const QString &folder : lFolders) {
        const QString real = realFolder(folder);
        if (!real.isEmpty())
            fFolders.append(real);
    }
    const QString self = lFileName.isEmpty() ? QString() : QFileInfo(lFileName).canonicalFilePath();
    fOrigins.push_back({self, -1, 0});
}

QString TXMLIncludes::Expand(const QString &lCode)
{
    QString text = lCode;
    for (qsizetype at = nextDirective(text, 0); at >= 0; at = nextDirective(text, at + kSearchStep)) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), at);
        // No "}" behind this directive means none behind any later one either.
        if (close < 0)
            break;
        expandAt(text, at, close);
    }
    return text;
}

void TXMLIncludes::expandAt(QString &text, qsizetype at, qsizetype close)
{
    if (++fDirectives > kMaxDirectives)
        throw ZulError(QStringLiteral("Zbyt wiele dyrektyw {$include, ponad %1").arg(kMaxDirectives));
    const int32_t origin = originAt(at);
    const QStringList names =
        text.mid(at + kDirectiveLength, close - at - kDirectiveLength).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString joined;
    std::vector<Region> pieces;
    for (const QString &name : names) {
        const Candidate file = resolve(name.trimmed());
        if (file.real.isEmpty() || beingIncluded(origin, file.real))
            continue;
        const QString piece = readFile(file, origin);
        if (piece.isEmpty())
            continue;
        fOrigins.push_back({file.real, origin, fOrigins[origin].depth + 1});
        pieces.push_back({joined.size(), joined.size() + piece.size(), static_cast<int32_t>(fOrigins.size() - 1)});
        joined += piece;
    }
    const qsizetype removed = close + 1 - at;
    text.replace(at, removed, joined);
    moveRegions(at, removed, joined.size());
    for (const Region &piece : pieces)
        fRegions.push_back({at + piece.from, at + piece.to, piece.origin});
}

TXMLIncludes::Candidate TXMLIncludes::resolve(const QString &lName) const
{
    const QString encrypted = TZulUtils::URLChangeFileExt(lName, QStringLiteral(".zul"));
    for (const QString &name : {lName, encrypted, fFolder + lName, fFolder + encrypted}) {
        if (!TZulUtils::FileExists(name))
            continue;
        const QString real = QFileInfo(name).canonicalFilePath();
        if (allowed(real))
            return {name, real};
    }
    return {};
}

bool TXMLIncludes::allowed(const QString &real) const
{
    return !real.isEmpty() && std::any_of(fFolders.begin(), fFolders.end(), [&](const QString &folder) {
        return real.startsWith(folder);
    });
}

bool TXMLIncludes::beingIncluded(int32_t origin, const QString &real) const
{
    for (int32_t at = origin; at >= 0; at = fOrigins[at].parent)
        if (fOrigins[at].file == real)
            return true;
    return false;
}

// The text one file contributes, read from its real path so that a link changed after
// the folder check cannot lead elsewhere.
QString TXMLIncludes::readFile(const Candidate &file, int32_t origin)
{
    if (fOrigins[origin].depth + 1 > kMaxDepth)
        throw ZulError(QStringLiteral("Zbyt głębokie zagnieżdżenie plików dołączanych, ponad %1 (plik [%2])")
                           .arg(QString::number(kMaxDepth), file.name));
    if (++fFiles > kMaxFiles)
        throw ZulError(QStringLiteral("Zbyt wiele plików dołączanych, ponad %1").arg(kMaxFiles));
    fBytes += TZulUtils::FileSize(file.real);
    if (fBytes > kMaxIncludedBytes)
        throw ZulError(QStringLiteral("Pliki dołączane są zbyt duże, ponad %1 bajtów (plik [%2])")
                           .arg(QString::number(kMaxIncludedBytes), file.name));
    if (TZulUtils::URLExtractFileExt(file.name) == QLatin1String(".xml"))
        return TZulUtils::LoadTextFromFile(file.real);
    if (fSecureKey.isEmpty())
        return QString();
    bool oldMethod = false;
    const QString text = TZulCrypt::DecryptTextFromFileExt(file.real, fSecureKey, oldMethod);
    return text.trimmed() == QLatin1String("@@") ? QString() : text;
}

// The deepest included text that holds the position; the document itself when none does.
int32_t TXMLIncludes::originAt(qsizetype at) const
{
    int32_t origin = 0;
    for (const Region &region : fRegions)
        if (region.from <= at && at < region.to && fOrigins[region.origin].depth > fOrigins[origin].depth)
            origin = region.origin;
    return origin;
}

// Follows the replacement of `removed` characters at `at` by `inserted` ones: a region
// around the directive grows with it, later ones move, a region's part inside the
// directive goes away.
void TXMLIncludes::moveRegions(qsizetype at, qsizetype removed, qsizetype inserted)
{
    const qsizetype end = at + removed;
    const qsizetype shift = inserted - removed;
    for (Region &region : fRegions) {
        if (region.from > at)
            region.from = region.from >= end ? region.from + shift : at + inserted;
        if (region.to > at)
            region.to = region.to >= end ? region.to + shift : at;
    }
    fRegions.erase(std::remove_if(fRegions.begin(), fRegions.end(),
                                  [](const Region &region) { return region.from >= region.to; }),
                   fRegions.end());
}
