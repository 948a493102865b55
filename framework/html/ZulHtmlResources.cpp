#include "framework/html/ZulHtmlResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace {

QString withSlash(const QString &lFolder)
{
    return lFolder.endsWith(QLatin1Char('/')) ? lFolder : lFolder + QLatin1Char('/');
}

// The path a reference names: a relative name from lFrom, "file:" addresses as their path;
// empty for any other scheme.
QString pathOf(const QString &lRef, const QString &lFrom)
{
    const QString ref = lRef.trimmed();
    if (ref.isEmpty())
        return QString();
    const QUrl url(ref);
    const QString scheme = url.scheme().toLower();
    // One letter before ":" is a drive, not a scheme.
    if (scheme.size() > 1 && scheme != QLatin1String("file"))
        return QString();
    const QString path = scheme == QLatin1String("file") ? url.toLocalFile() : QUrl::fromPercentEncoding(ref.toUtf8());
    if (path.isEmpty())
        return QString();
    return QDir::isAbsolutePath(path) ? path : QDir(lFrom).filePath(path);
}

} // namespace

TZulHtmlResources::TZulHtmlResources(const QString &lBase, const QStringList &lRoots) : fBase(lBase)
{
    for (const QString &root : lRoots) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (!canonical.isEmpty())
            fRoots << withSlash(canonical);
    }
}

QString TZulHtmlResources::LocalFile(const QString &lRef, const QString &lBaseUrl) const
{
    const QString from = lBaseUrl.isEmpty() ? fBase : QFileInfo(lBaseUrl).path();
    const QString path = pathOf(lRef, from);
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();  // links and ".." resolved; empty when missing
    if (canonical.isEmpty() || !info.isFile())
        return QString();
    for (const QString &root : fRoots)
        if (canonical.startsWith(root))
            return canonical;
    return QString();
}

QImage TZulHtmlResources::ReadImage(const QString &lSrc, const QString &lBaseUrl) const
{
    const QString file = LocalFile(lSrc, lBaseUrl);
    if (file.isEmpty())
        return QImage();
    QImageReader reader(file);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
        int64_t(size.width()) * size.height() > kMaxImagePixels)
        return QImage();
    reader.setAllocationLimit(int(kMaxImagePixels * 4 / (1024 * 1024)));
    return reader.read();
}

const QImage &TZulHtmlResources::Image(const QString &lSrc, const QString &lBaseUrl)
{
    const QString key = lBaseUrl + QLatin1Char('\n') + lSrc;
    auto found = fImages.constFind(key);
    if (found != fImages.constEnd())
        return *found;
    QImage image = fImageLoader ? fImageLoader(lSrc) : ReadImage(lSrc, lBaseUrl);
    if (fImageBytes + image.sizeInBytes() > kMaxImageBytes)
        image = QImage();
    fImageBytes += image.sizeInBytes();
    return *fImages.insert(key, image);
}

QString TZulHtmlResources::StyleSheet(const QString &lHref, const QString &lBaseUrl, QString &lFile)
{
    lFile.clear();
    if (++fStyleSheets > kMaxStyleSheets)
        return QString();
    const QString file = LocalFile(lHref, lBaseUrl);
    QFile sheet(file);
    if (file.isEmpty() || sheet.size() > kMaxStyleSheetBytes || !sheet.open(QIODevice::ReadOnly))
        return QString();
    lFile = file;
    return QString::fromUtf8(sheet.read(kMaxStyleSheetBytes));
}
