// The files an HTML text names (images, style sheets), read only from local folders the owner
// allows: a name with a scheme other than "file:" (http, https, ftp, data ...) is never
// fetched, a name that leads out of the allowed folders (.., links) is not read, and sizes are
// bounded, so a text from the network reaches neither the network nor other files.
//
//     TZulHtmlResources files(dataFolder, {dataFolder});
//     files.Image(QStringLiteral("logo.png"));   // dataFolder/logo.png, once read
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TZulHtmlResources
{
public:
    // lBase: the folder relative names start from; lRoots: the folders files may be read from
    // (none: no file is read).
    TZulHtmlResources(const QString &lBase, const QStringList &lRoots);

    // The image lSrc names, relative to lBaseUrl (a style sheet's file) when given, else to the
    // base folder; read once and kept. A null image when it is not allowed, not there, not an
    // image, or larger than the bounds.
    const QImage &Image(const QString &lSrc, const QString &lBaseUrl = QString());
    // Replaces the reading of images (an HTML panel's image event); a null image from it
    // shows nothing.
    void setImageLoader(std::function<QImage(const QString &lSrc)> lLoader) { fImageLoader = std::move(lLoader); }

    // The text of the style sheet lHref names (relative as above) and, in lFile, its file;
    // empty when it is not allowed, not there, too large, or when a document asks for more
    // style sheets than the bound (style sheets importing each other end there).
    QString StyleSheet(const QString &lHref, const QString &lBaseUrl, QString &lFile);

    // The local file lRef names when it lies within the allowed folders; empty otherwise.
    QString LocalFile(const QString &lRef, const QString &lBaseUrl = QString()) const;

    // The default reading of an image file: null when it is not allowed or too large.
    QImage ReadImage(const QString &lSrc, const QString &lBaseUrl = QString()) const;

    static constexpr int32_t kMaxImageSide = 10000;
    static constexpr int64_t kMaxImagePixels = 16 * 1024 * 1024;
    static constexpr int64_t kMaxImageBytes = 256 * 1024 * 1024;  // of all images of a document
    static constexpr int64_t kMaxStyleSheetBytes = 1024 * 1024;
    static constexpr int32_t kMaxStyleSheets = 32;

private:
    QString fBase;
    QStringList fRoots;  // canonical, each ending with "/"
    QHash<QString, QImage> fImages;
    int64_t fImageBytes = 0;
    int32_t fStyleSheets = 0;
    std::function<QImage(const QString &)> fImageLoader;
};
