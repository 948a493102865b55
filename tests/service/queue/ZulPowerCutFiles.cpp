#include "tests/service/queue/ZulPowerCutFiles.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <string>

namespace zultest {
namespace {

std::mutex gMutex;
std::map<std::string, QByteArray> gFlushed; // file path → its content at its last flush
sqlite3_vfs *gReal = nullptr;
sqlite3_vfs gVfs;
sqlite3_io_methods gMethods;

// Our file: the real layer's file object follows it in the same allocation.
struct File
{
    sqlite3_file base;
    sqlite3_file *real;
    const char *path; // SQLite keeps the name unchanged until the file is closed
};
constexpr int kFileSize = (sizeof(File) + 7) / 8 * 8;

sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

QByteArray contentOf(sqlite3_file *lReal)
{
    sqlite3_int64 size = 0;
    if (lReal->pMethods->xFileSize(lReal, &size) != SQLITE_OK)
        return {};
    QByteArray bytes(qsizetype(size), '\0');
    if (size > 0 && lReal->pMethods->xRead(lReal, bytes.data(), int(size), 0) != SQLITE_OK)
        return {};
    return bytes;
}

int fileSync(sqlite3_file *f, int flags)
{
    const File *file = reinterpret_cast<File *>(f);
    const int rc = file->real->pMethods->xSync(file->real, flags);
    if (rc == SQLITE_OK && file->path) {
        std::lock_guard lock(gMutex);
        gFlushed[file->path] = contentOf(file->real);
    }
    return rc;
}

void fillMethods()
{
    gMethods.iVersion = 3;
    gMethods.xClose = [](sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); };
    gMethods.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
        return real(f)->pMethods->xRead(real(f), b, n, o);
    };
    gMethods.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
        return real(f)->pMethods->xWrite(real(f), b, n, o);
    };
    gMethods.xTruncate = [](sqlite3_file *f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); };
    gMethods.xSync = fileSync;
    gMethods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *n) { return real(f)->pMethods->xFileSize(real(f), n); };
    gMethods.xLock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); };
    gMethods.xUnlock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
    gMethods.xCheckReservedLock = [](sqlite3_file *f, int *r) {
        return real(f)->pMethods->xCheckReservedLock(real(f), r);
    };
    gMethods.xFileControl = [](sqlite3_file *f, int op, void *a) {
        return real(f)->pMethods->xFileControl(real(f), op, a);
    };
    gMethods.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
    gMethods.xDeviceCharacteristics = [](sqlite3_file *f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
    };
    gMethods.xShmMap = [](sqlite3_file *f, int p, int s, int e, void volatile **m) {
        return real(f)->pMethods->xShmMap(real(f), p, s, e, m);
    };
    gMethods.xShmLock = [](sqlite3_file *f, int o, int n, int fl) {
        return real(f)->pMethods->xShmLock(real(f), o, n, fl);
    };
    gMethods.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
    gMethods.xShmUnmap = [](sqlite3_file *f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); };
    gMethods.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
        return real(f)->pMethods->xFetch(real(f), o, n, p);
    };
    gMethods.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
        return real(f)->pMethods->xUnfetch(real(f), o, p);
    };
}

int vfsOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = reinterpret_cast<File *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + kFileSize);
    file->path = name;
    const int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
    file->base.pMethods = rc == SQLITE_OK && file->real->pMethods ? &gMethods : nullptr;
    return rc;
}

// A deleted file leaves nothing behind.
int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    {
        std::lock_guard lock(gMutex);
        gFlushed.erase(name);
    }
    return gReal->xDelete(gReal, name, syncDir);
}

bool writeFile(const QString &lPath, const QByteArray &lBytes)
{
    QFile out(lPath);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(lBytes) == lBytes.size();
}

} // namespace

void PowerCutFiles::Install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gReal = sqlite3_vfs_find(nullptr);
        fillMethods();
        gVfs = *gReal;  // the real layer's own data and helpers
        gVfs.zName = "zul-power-cut";
        gVfs.pNext = nullptr;
        gVfs.szOsFile = kFileSize + gReal->szOsFile;
        gVfs.xOpen = vfsOpen;
        gVfs.xDelete = vfsDelete;
        sqlite3_vfs_register(&gVfs, 1);
    });
}

bool PowerCutFiles::CopyAfterPowerCut(const QString &lDatabase, const QString &lCopy)
{
    const std::string database = QFile::encodeName(QFileInfo(lDatabase).absoluteFilePath()).toStdString();
    std::lock_guard lock(gMutex);
    const auto main = gFlushed.find(database);
    const auto log = gFlushed.find(database + "-wal");
    if (main == gFlushed.end() && log == gFlushed.end())
        return false;
    QFile::remove(lCopy + QStringLiteral("-wal"));
    return writeFile(lCopy, main != gFlushed.end() ? main->second : QByteArray()) &&
           (log == gFlushed.end() || writeFile(lCopy + QStringLiteral("-wal"), log->second));
}

} // namespace zultest
