// Paths, files and code pages of TZulUtils: taking paths and addresses apart, copying,
// moving, listing and deleting files and folders, ZIP archives, reading text files
// whose code page nobody declared, writing text and bytes, registry values and the
// user's folders.
#include "core/ZulUtils.h"

#include "core/ZulCodePages.h"
#include "core/ZulCrypt.h"
#include "core/ZulError.h"
#include "platform/ZulRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <zip.h>
#include <unzip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// ---- Paths ------------------------------------------------------------------

bool isUrlSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

qsizetype lastUrlSeparator(const QString &s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (isUrlSeparator(s[i]))
            return i;
    return -1;
}

// The position of a query "?" from the second character on; -1 when there is none.
qsizetype queryStart(const QString &s)
{
    return s.indexOf(QLatin1Char('?'), 1);
}

// lExt with a "." in front when it has none; "" stays "".
QString dottedExt(const QString &lExt)
{
    if (lExt.isEmpty() || lExt.startsWith(QLatin1Char('.')))
        return lExt;
    return QLatin1Char('.') + lExt;
}

// A file path with the extension of its name replaced (this platform's separator only).
QString changeFileExt(const QString &path, const QString &lExt)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? path.left(dot) : path;
    return stem + dottedExt(lExt);
}

QString withoutTrailingSeparator(const QString &path)
{
    if (!path.isEmpty() && isUrlSeparator(path.back()))
        return path.chopped(1);
    return path;
}

// True when something, a dangling link too, stands under the name.
bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// True when the canonical path lies at or below the canonical folder.
bool isWithin(const QString &folder, const QString &path)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// The path with every link of its existing part resolved; the part that does not
// exist yet is appended as written (after "." and ".." were folded).
QString resolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    return QFileInfo(existing).canonicalFilePath() + rest;
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The relative paths ("/" separated, sorted) of the files, or of the files and folders,
// below a folder. Links to folders are listed, not descended into.
QStringList treeEntries(const QString &folder, QDir::Filters filters)
{
    QStringList entries;
    const QDir base(folder);
    QDirIterator it(folder, filters | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(base.relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

bool copyTree(const QString &source, const QString &dest)
{
    if (!QDir().mkpath(dest))
        return false;
    for (const QString &entry : treeEntries(source, QDir::AllEntries)) {
        const QFileInfo from(source + QLatin1Char('/') + entry);
        const QString to = dest + QLatin1Char('/') + entry;
        if (from.isDir()) {
            if (!QDir().mkpath(to))
                return false;
            continue;
        }
        if (nameTaken(to) && !QFile::remove(to))
            return false;
        if (!QFile::copy(from.filePath(), to))
            return false;
    }
    return true;
}

// ---- Text files -------------------------------------------------------------

// Continuation bytes after a lead byte against those after an ASCII byte, block by block.
bool bytesMayBeUtf8(QByteArrayView bytes)
{
    constexpr qsizetype BlockSize = 128;
    int64_t utf8 = 0;
    int64_t other = 0;
    for (qsizetype start = 0; start < bytes.size(); start += BlockSize) {
        const qsizetype end = std::min(start + BlockSize, bytes.size());
        for (qsizetype i = start + 1; i < end; ++i) {
            const auto byte = static_cast<uint8_t>(bytes[i]);
            if (byte < 0x80 || byte > 0xBF)
                continue;
            const auto before = static_cast<uint8_t>(bytes[i - 1]);
            if (before >= 0xC0)
                ++utf8;
            else if (before < 0x80)
                ++other;
        }
    }
    return utf8 >= other;
}

// The bytes as strict UTF-8 (a byte-order mark skipped); "" when they are not valid UTF-8.
QString strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

bool isBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

bool hasPrefix(const QByteArray &bytes, const char *prefix)
{
    return bytes.startsWith(QByteArrayView(prefix));
}

QString utf16Text(QStringConverter::Encoding byteOrder, const QByteArray &bytesAfterMark)
{
    QStringDecoder decoder(byteOrder, QStringConverter::Flag::Stateless);
    return decoder.decode(bytesAfterMark);
}

// The text of a file whose code page is not named: UTF-16 by its byte-order mark, UTF-8
// when it looks like it (or carries the UTF-8 mark) and is valid, Windows-1250 otherwise.
QString recognisedText(const QByteArray &bytes)
{
    if (hasPrefix(bytes, "\xFF\xFE"))
        return utf16Text(QStringConverter::Utf16LE, bytes.mid(2));
    if (hasPrefix(bytes, "\xFE\xFF"))
        return utf16Text(QStringConverter::Utf16BE, bytes.mid(2));
    if (hasPrefix(bytes, "\xEF\xBB\xBF") || bytesMayBeUtf8(bytes)) {
        const QString text = strictUtf8(bytes);
        if (!isBlank(text))
            return text;
    }
    return TZulCodePages::Decode(bytes, TZulCodePage::Windows1250);
}

QString decodedText(const QByteArray &bytes, const QString &charset)
{
    if (charset == u"cp852" || charset == u"ibm852")
        return TZulCodePages::Decode(bytes, TZulCodePage::Cp852);
    if (charset == u"iso-8859-2" || charset == u"iso8859-2" || charset == u"iso88592")
        return TZulCodePages::Decode(bytes, TZulCodePage::Iso8859_2);
    return recognisedText(bytes);
}

// Calls lLine with each line of text, in order: lines end at CR LF, CR or LF, and a line
// break at the very end adds no empty line.
template <typename TOnLine>
void forEachLine(QStringView text, TOnLine &&lLine)
{
    const QChar *c = text.begin();
    const QChar *const end = text.end();
    while (c < end) {
        const QChar *start = c;
        while (c < end && *c != QLatin1Char('\r') && *c != QLatin1Char('\n'))
            ++c;
        lLine(QStringView(start, c));
        if (c < end && *c == QLatin1Char('\r'))
            ++c;
        if (c < end && *c == QLatin1Char('\n'))
            ++c;
    }
}

// The lines of text (forEachLine).
QStringList splitLines(const QString &text)
{
    QStringList lines;
    forEachLine(text, [&](QStringView lLine) { lines.append(lLine.toString()); });
    return lines;
}

// The lines of text, each followed by CR LF.
QString linesEndingCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    forEachLine(text, [&](QStringView lLine) {
        out += lLine;
        out += QLatin1StringView("\r\n");
    });
    return out;
}

// "file:///tmp/a" names "/tmp/a" here; "file://a" names "a".
QString withoutFileScheme(const QString &name)
{
    const QString scheme = QStringLiteral("file://");
    return name.startsWith(scheme) ? name.mid(scheme.size()) : name;
}

// The bytes of the text file nFile (a "file://" address taken); false when it is missing
// or cannot be read.
bool readTextFile(const QString &nFile, QByteArray &bytes)
{
    const QString name = withoutFileScheme(nFile);
    if (!TZulUtils::FileExists(name))
        return false;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// Replaces the file as a whole; on failure the old content stays and error holds the cause.
bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString &error)
{
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
    return false;
}

void writeWholeFileOrRaise(const QString &fileName, const QByteArray &bytes)
{
    QString error;
    if (!writeWholeFile(fileName, bytes, error))
        throw ZulError(error);
}

// ---- ZIP archives -----------------------------------------------------------

// General-purpose flag bits of a ZIP entry.
constexpr uLong ZipEncryptedFlag = 1u << 0;
constexpr uLong ZipUtf8NameFlag = 1u << 11;
constexpr qint64 ZipChunk = 64 * 1024;

struct ZipCloser
{
    void operator()(void *zip) const { zipClose(zip, nullptr); }
};
struct UnzipCloser
{
    void operator()(void *unz) const { unzClose(unz); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;
using UnzipHandle = std::unique_ptr<void, UnzipCloser>;

tm_zip zipTime(const QDateTime &moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    tm_zip t{};
    t.tm_year = static_cast<uInt>(std::max(date.year(), 1980));
    t.tm_mon = static_cast<uInt>(date.month() - 1);
    t.tm_mday = static_cast<uInt>(date.day());
    t.tm_hour = static_cast<uInt>(time.hour());
    t.tm_min = static_cast<uInt>(time.minute());
    t.tm_sec = static_cast<uInt>(time.second());
    return t;
}

bool addFileToZip(zipFile zip, const QString &source, const QString &entryName)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    zip_fileinfo info{};
    info.tmz_date = zipTime(QFileInfo(in).lastModified());
    const QByteArray name = entryName.toUtf8();
    const int zip64 = in.size() >= 0xFFFFFFFFLL ? 1 : 0;
    if (zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, ZipUtf8NameFlag, zip64)
        != ZIP_OK)
        return false;
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(ZipChunk);
        ok = !chunk.isEmpty()
             && zipWriteInFileInZip(zip, chunk.constData(), static_cast<unsigned>(chunk.size())) == ZIP_OK;
    }
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

bool writeZip(const QString &archive, const QString &folder, const QStringList &files, const QString &prefix,
              const TZulZipProgressEvent &event, TObject *object)
{
    ZipHandle zip(zipOpen64(QFile::encodeName(archive).constData(), APPEND_STATUS_CREATE));
    if (!zip)
        return false;
    const int64_t last = files.size() - 1;
    for (int64_t i = 0; i <= last; ++i) {
        const QString &file = files[i];
        if (!addFileToZip(zip.get(), folder + QLatin1Char('/') + file, prefix + file))
            return false;
        if (event)
            event(archive, i, last, object);
    }
    return zipClose(zip.release(), nullptr) == ZIP_OK;
}

// One entry of an archive being extracted, checked before anything is written.
struct UnzipEntry
{
    QString path;       // relative, "/" separated, no "." or ".." parts
    bool folder = false;
};

ZulError unzipError(const QString &text, const QString &subject)
{
    return ZulError(QStringLiteral("%1: %2").arg(text, subject));
}

// Entry names are UTF-8 when flagged or valid as such; otherwise the DOS code page
// that Polish archivers write (DOS Latin-2).
QString entryName(const QByteArray &raw, uLong flags)
{
    if (flags & ZipUtf8NameFlag)
        return QString::fromUtf8(raw);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(raw);
    return decoder.hasError() ? TZulCodePages::Decode(raw, TZulCodePage::Cp852) : text;
}

// The entry's relative path with "\" read as "/" and empty and "." parts dropped; raises
// for an absolute path, a drive, a ".." part or a NUL character.
QString safeRelativePath(const QString &name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = path.startsWith(QLatin1Char('/'))
                          || (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter());
    if (absolute || path.contains(QChar(0)))
        throw unzipError(QStringLiteral("Archive entry leaves the target folder"), name);
    QStringList parts;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == u"..")
            throw unzipError(QStringLiteral("Archive entry leaves the target folder"), name);
        if (part != u".")
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// True when root/path, following the links that already stand on the way, stays in root.
bool landsInside(const QString &root, const QString &path)
{
    QString at = root;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        at += QLatin1Char('/') + part;
        const QFileInfo info(at);
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (target.isEmpty() || !isWithin(root, target))
                return false;
        } else if (!info.exists()) {
            return true;
        }
    }
    return true;
}

std::vector<UnzipEntry> checkedEntries(unzFile unz, const QString &archive, const QString &root)
{
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(unz, &global) != UNZ_OK)
        throw unzipError(QStringLiteral("Not a readable ZIP archive"), archive);
    if (global.number_entry > static_cast<ZPOS64_T>(TZulUtils::MaxUnzipEntries))
        throw unzipError(QStringLiteral("Archive holds too many entries"), archive);
    std::vector<UnzipEntry> entries;
    uint64_t total = 0;
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        const int status = i == 0 ? unzGoToFirstFile(unz) : unzGoToNextFile(unz);
        unz_file_info64 info{};
        if (status != UNZ_OK || unzGetCurrentFileInfo64(unz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw unzipError(QStringLiteral("Not a readable ZIP archive"), archive);
        QByteArray raw(static_cast<qsizetype>(info.size_filename), '\0');
        if (unzGetCurrentFileInfo64(unz, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0, nullptr, 0)
            != UNZ_OK)
            throw unzipError(QStringLiteral("Not a readable ZIP archive"), archive);
        const QString name = entryName(raw, info.flag);
        if (info.flag & ZipEncryptedFlag)
            throw unzipError(QStringLiteral("Archive entry is encrypted"), name);
        total += info.uncompressed_size;
        if (total > static_cast<uint64_t>(TZulUtils::MaxUnzipBytes))
            throw unzipError(QStringLiteral("Archive unpacks to too many bytes"), archive);
        UnzipEntry entry{safeRelativePath(name), name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))};
        if (!entry.path.isEmpty() && !landsInside(root, entry.path))
            throw unzipError(QStringLiteral("Archive entry leaves the target folder"), name);
        entries.push_back(entry);
    }
    return entries;
}

// The entry opened for reading, closed again on every way out.
class OpenEntry
{
public:
    explicit OpenEntry(unzFile unz) : fUnz(unz), fOpen(unzOpenCurrentFile(unz) == UNZ_OK) {}
    ~OpenEntry()
    {
        if (fOpen)
            unzCloseCurrentFile(fUnz);
    }
    OpenEntry(const OpenEntry &) = delete;
    OpenEntry &operator=(const OpenEntry &) = delete;

    bool isOpen() const { return fOpen; }
    // Closes the entry; false when its checksum does not match what was read.
    bool close()
    {
        fOpen = false;
        return unzCloseCurrentFile(fUnz) == UNZ_OK;
    }

private:
    unzFile fUnz;
    bool fOpen;
};

// Writes the current entry to target; raises when the entry is damaged, the archive
// unpacks to more than the bound, or the file cannot be written. written counts the
// bytes of the whole archive so far.
void extractCurrent(unzFile unz, const QString &target, uint64_t &written)
{
    OpenEntry entry(unz);
    if (!entry.isOpen())
        throw unzipError(QStringLiteral("Archive entry is damaged"), target);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw unzipError(out.errorString(), target);
    QByteArray chunk(ZipChunk, '\0');
    int read = 0;
    while ((read = unzReadCurrentFile(unz, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
        written += static_cast<uint64_t>(read);
        if (written > static_cast<uint64_t>(TZulUtils::MaxUnzipBytes))
            throw unzipError(QStringLiteral("Archive unpacks to too many bytes"), target);
        if (out.write(chunk.constData(), read) != read)
            throw unzipError(out.errorString(), target);
    }
    if (!entry.close() || read < 0)
        throw unzipError(QStringLiteral("Archive entry is damaged"), target);
    if (!out.flush())
        throw unzipError(out.errorString(), target);
}

void extractEntries(unzFile unz, const std::vector<UnzipEntry> &entries, const QString &root)
{
    uint64_t written = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const UnzipEntry &entry = entries[i];
        if ((i == 0 ? unzGoToFirstFile(unz) : unzGoToNextFile(unz)) != UNZ_OK)
            throw unzipError(QStringLiteral("Not a readable ZIP archive"), root);
        if (entry.path.isEmpty())
            continue; // the target folder itself ("./")
        const QString target = root + QLatin1Char('/') + entry.path;
        // Checked again right before writing: a link may have appeared meanwhile.
        if (!landsInside(root, entry.path))
            throw unzipError(QStringLiteral("Archive entry leaves the target folder"), entry.path);
        const QString folder = entry.folder ? target : QFileInfo(target).path();
        if (!QDir().mkpath(folder))
            throw unzipError(QStringLiteral("Cannot create folder"), folder);
        if (!entry.folder)
            extractCurrent(unz, target, written);
    }
}

} // namespace

// ---- Paths and addresses ------------------------------------------------------

QString TZulUtils::URLExtractFileName(const QString &S)
{
    const QString text = S.trimmed();
    return text.mid(lastUrlSeparator(text) + 1);
}

QString TZulUtils::URLExtractFilePath(const QString &S)
{
    const QString text = S.trimmed();
    return text.left(lastUrlSeparator(text) + 1);
}

QString TZulUtils::URLExtractFileExt(const QString &S)
{
    const qsizetype query = queryStart(S);
    const QString path = query >= 0 ? S.left(query) : S;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path[i];
        if (c == QLatin1Char('.'))
            return path.mid(i);
        if (isUrlSeparator(c) || c == QLatin1Char(':'))
            break;
    }
    return QString();
}

QString TZulUtils::URLExtractFileNameNoExt(const QString &S)
{
    const QString name = URLExtractFileName(S);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

QString TZulUtils::URLChangeFileExt(const QString &S, const QString &lExt)
{
    return URLExtractFilePath(S) + URLExtractFileNameNoExt(S) + dottedExt(lExt);
}

QString TZulUtils::URLDecode(const QString &S)
{
    QString text = S;
    return text.replace(QStringLiteral("%20"), QStringLiteral(" ")).trimmed();
}

QString TZulUtils::URLEncode(const QString &S)
{
    return S.trimmed().replace(QLatin1Char(' '), QStringLiteral("%20"));
}

QString TZulUtils::URLAddParams(const QString &URL, const QString &S)
{
    const QChar joint = queryStart(URL) >= 0 ? QLatin1Char('&') : QLatin1Char('?');
    return URL + joint + S;
}

// ---- Files and folders -----------------------------------------------------------

int64_t TZulUtils::FileSize(const QString &aFile)
{
    const QFileInfo info(aFile);
    return !aFile.isEmpty() && info.isFile() ? info.size() : 0;
}

bool TZulUtils::FileCopy(const QString &aSource, const QString &aDestination)
{
    return FileExists(aSource) && !aDestination.isEmpty() && !nameTaken(aDestination)
           && QFile::copy(aSource, aDestination);
}

bool TZulUtils::FileRename(const QString &aSource, const QString &aDestination)
{
    return !aSource.isEmpty() && !aDestination.isEmpty() && FileExists(aSource) && !nameTaken(aDestination)
           && QFile::rename(aSource, aDestination);
}

bool TZulUtils::FileRenameExt(const QString &aSource, const QString &aExt)
{
    return FileRename(aSource, changeFileExt(aSource, aExt));
}

bool TZulUtils::FileDelete(const QString &aFile)
{
    return !FileExists(aFile) || QFile::remove(aFile);
}

bool TZulUtils::FileExists(const QString &aName)
{
    const QFileInfo info(aName);
    return !aName.isEmpty() && info.exists() && !info.isDir();
}

bool TZulUtils::DirectoryExists(const QString &aName)
{
    return !aName.isEmpty() && QFileInfo(aName).isDir();
}

bool TZulUtils::CreateDirectory(const QString &aDirectory)
{
    const QString folder = withoutTrailingSeparator(aDirectory);
    return !folder.isEmpty() && QDir().mkpath(folder);
}

bool TZulUtils::CopyDirectory(const QString &aSource, const QString &aDest)
{
    const QString source = withoutTrailingSeparator(aSource);
    const QString dest = withoutTrailingSeparator(aDest);
    if (!DirectoryExists(source))
        return true;
    if (dest.isEmpty() || isWithin(resolvedPath(source), resolvedPath(dest)))
        return false;
    return copyTree(source, dest);
}

bool TZulUtils::MoveDirectory(const QString &aSource, const QString &aDest)
{
    const QString source = withoutTrailingSeparator(aSource);
    const QString dest = withoutTrailingSeparator(aDest);
    if (!DirectoryExists(source))
        return true;
    if (dest.isEmpty() || nameTaken(dest) || isWithin(resolvedPath(source), resolvedPath(dest)))
        return false;
    if (!QDir().mkpath(QFileInfo(dest).path()))
        return false;
    if (QDir().rename(source, dest))
        return true;
    if (copyTree(source, dest) && QDir(source).removeRecursively())
        return true;
    QDir(dest).removeRecursively();
    return false;
}

void TZulUtils::DeleteDirectory(const QString &aDirectory, bool lRecursive)
{
    const QString folder = withoutTrailingSeparator(aDirectory);
    if (!DirectoryExists(folder))
        return;
    std::error_code error;
    if (lRecursive)
        std::filesystem::remove_all(fsPath(folder), error);
    else
        std::filesystem::remove(fsPath(folder), error);
    if (error)
        throw ZulError(QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(error.message())));
}

void TZulUtils::DirectoryList(const QString &aDirectory, const QString &aMask, QStringList &L)
{
    if (!DirectoryExists(aDirectory))
        return;
    // "*.*" matches every file, those without a dot too, as it always has on Windows.
    const QString mask = aMask.isEmpty() || aMask == u"*.*" ? QStringLiteral("*") : aMask;
    const QDir folder(aDirectory);
    const QStringList names = folder.entryList({mask}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names)
        L.append(folder.filePath(name));
}

// ---- ZIP archives ---------------------------------------------------------------------

bool TZulUtils::ZIPFolder(const QString &aFile, const QString &aPath, bool lInFolder,
                          const TZulZipProgressEvent &lEvent, TObject *lObject)
{
    const QString folder = withoutTrailingSeparator(aPath);
    if (aFile.isEmpty() || !DirectoryExists(folder))
        return false;
    if (nameTaken(aFile) && !QFile::remove(aFile))
        return false;
    const QString folderName = folder.mid(lastUrlSeparator(folder) + 1);
    const QString prefix = lInFolder && !folderName.isEmpty() ? folderName + QLatin1Char('/') : QString();
    if (writeZip(aFile, folder, treeEntries(folder, QDir::Files), prefix, lEvent, lObject))
        return true;
    QFile::remove(aFile);
    return false;
}

void TZulUtils::UnzipFile(const QString &aFile, const QString &aPath)
{
    QFile archive(aFile);
    if (!archive.open(QIODevice::ReadOnly))
        throw unzipError(archive.errorString(), aFile);
    archive.close();
    UnzipHandle unz(unzOpen64(QFile::encodeName(aFile).constData()));
    if (!unz)
        throw unzipError(QStringLiteral("Not a readable ZIP archive"), aFile);
    const QString folder = withoutTrailingSeparator(aPath);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw unzipError(QStringLiteral("Cannot create folder"), aPath);
    const QString root = QFileInfo(folder).canonicalFilePath();
    const std::vector<UnzipEntry> entries = checkedEntries(unz.get(), aFile, root);
    extractEntries(unz.get(), entries, root);
}

// ---- Text files -------------------------------------------------------------------------

bool TZulUtils::FileMayBeUTF8(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return bytesMayBeUtf8(file.readAll());
}

void TZulUtils::LoadLinesFromFileExt(const QString &nFile, QStringList &L, const QString &lCharset,
                                     const QString & /*lPassword*/)
{
    QByteArray bytes;
    if (readTextFile(nFile, bytes))
        L = splitLines(decodedText(bytes, lCharset.trimmed().toLower()));
}

void TZulUtils::LoadLinesFromFile(const QString &nFile, QStringList &L)
{
    LoadLinesFromFileExt(nFile, L, QString(), QString());
}

QString TZulUtils::LoadTextFromFile(const QString &nFile)
{
    QByteArray bytes;
    return readTextFile(nFile, bytes) ? TextFromBytes(bytes) : QString();
}

QString TZulUtils::TextFromBytes(const QByteArray &lBytes)
{
    return linesEndingCrLf(decodedText(lBytes, QString()));
}

QString TZulUtils::SaveTextToUTF8File(const QString &lContent, const QString &lFileName, const QString &lPassword)
{
    if (!lPassword.isEmpty())
        return TZulCrypt::EncryptTextToFile(lContent, lFileName, lPassword) == 0 ? lFileName : QString();
    QString error;
    return writeWholeFile(lFileName, TextToUTF8FileBytes(lContent), error) ? lFileName : QString();
}

QByteArray TZulUtils::TextToUTF8FileBytes(const QString &lContent)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : splitLines(lContent))
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

bool TZulUtils::SaveBinaryToFile(const QByteArray &lContent, const QString &lFileName)
{
    QString error;
    return !lFileName.isEmpty() && writeWholeFile(lFileName, lContent, error);
}

QByteArray TZulUtils::StreamToBytes(QIODevice *lIn)
{
    if (!lIn || !lIn->isReadable())
        return QByteArray();
    if (!lIn->isSequential() && !lIn->seek(0))
        return QByteArray();
    return lIn->readAll();
}

bool TZulUtils::StreamToFile(QIODevice *lIn, const QString &lFileName)
{
    writeWholeFileOrRaise(lFileName, StreamToBytes(lIn));
    return true;
}

bool TZulUtils::StreamBytesToFile(const QByteArray &lIn, const QString &lFileName)
{
    writeWholeFileOrRaise(lFileName, lIn);
    return true;
}

bool TZulUtils::StringBytesToFile(const QString &lIn, const QString &lFileName)
{
    writeWholeFileOrRaise(lFileName, lIn.toLatin1());
    return true;
}

// ---- Registry and the user's folders ------------------------------------------------

int32_t TZulUtils::ReadIntFromReg(const ZulRegistry *Reg, const QString &Name, int32_t Def)
{
    if (!Reg)
        return Def;
    bool ok = false;
    const int32_t value = Reg->ReadValue(Name).toString().trimmed().toInt(&ok);
    return ok ? value : Def;
}

bool TZulUtils::ReadBoolFromReg(const ZulRegistry *Reg, const QString &Name, bool Def)
{
    if (!Reg)
        return Def;
    const QString text = Reg->ReadValue(Name).toString().trimmed();
    bool ok = false;
    const int64_t number = text.toLongLong(&ok);
    if (ok)
        return number != 0;
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return Def;
}

QString TZulUtils::ReadStringFromReg(const ZulRegistry *Reg, const QString &Name, const QString &Def)
{
    if (!Reg)
        return Def;
    const QVariant value = Reg->ReadValue(Name);
    return value.isValid() ? value.toString() : Def;
}

QString TZulUtils::GetAppDir()
{
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (folder != user)
            return folder;
    throw ZulError(QStringLiteral("Could not determine My Documents path"));
}

QString TZulUtils::GetMyDocumentsDir()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        throw ZulError(QStringLiteral("Could not determine My Documents path"));
    return folder;
}

QString TZulUtils::GetTempDir()
{
    const QString folder = QDir::tempPath();
    if (folder.isEmpty())
        return QString();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

uint32_t TZulUtils::GetTickCount()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}
