// The SQLite backend on SQLCipher's C API.
#define SQLITE_HAS_CODEC 1
#include "ZulDbBackendSQLite.h"

#include "ZulError.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

struct StatementDeleter
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

QMetaType TypeOfDeclaration(const char *lDeclared)
{
    if (lDeclared == nullptr)
        return QMetaType();
    const QByteArray type = QByteArray(lDeclared).toUpper();
    if (type.contains("INT"))
        return QMetaType(QMetaType::LongLong);
    if (type.contains("REAL") || type.contains("FLOA") || type.contains("DOUB"))
        return QMetaType(QMetaType::Double);
    if (type.contains("BLOB"))
        return QMetaType(QMetaType::QByteArray);
    return QMetaType(QMetaType::QString);
}

QVariant ValueOf(sqlite3_stmt *s, int i)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                                          sqlite3_column_bytes(s, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i)));
    default:
        return QVariant();
    }
}

QString Quoted(const QString &lText)
{
    return QLatin1Char('\'') + QString(lText).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

TQamSQLiteBackend::TQamSQLiteBackend(TQamSQLiteSettings lSettings) : fSettings(std::move(lSettings))
{
}

TQamSQLiteBackend::~TQamSQLiteBackend()
{
    Close();
}

void TQamSQLiteBackend::Fail(const QString &lWhat) const
{
    throw ZulError(lWhat.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(fDb)) : lWhat);
}

void TQamSQLiteBackend::Open()
{
    if (fDb != nullptr)
        return;
    const QString file = fSettings.Path;
    if (file.trimmed().isEmpty())
        throw ZulError(QStringLiteral("No SQLite database file given"));
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
                      | (fSettings.SharedCache ? SQLITE_OPEN_SHAREDCACHE : 0);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw ZulError(QStringLiteral("Cannot open the SQLite file \"%1\": %2").arg(file, message));
    }
    fDb = db;
    if (!fSettings.Key.isEmpty()) {
        const QByteArray key = fSettings.Key.toUtf8();
        sqlite3_key(fDb, key.constData(), int(key.size()));
    }
    sqlite3_busy_timeout(fDb, fSettings.BusyTimeoutMs);
    // The first read tells a wrong password (or a file that is no database) at once.
    if (sqlite3_exec(fDb, "PRAGMA read_uncommitted = 1; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                     nullptr)
        != SQLITE_OK) {
        QString message = QString::fromUtf8(sqlite3_errmsg(fDb));
        if (sqlite3_errcode(fDb) == SQLITE_NOTADB)
            message += fSettings.Key.isEmpty() ? QStringLiteral(" (an encrypted file needs its password)")
                                               : QStringLiteral(" (wrong password?)");
        Close();
        throw ZulError(QStringLiteral("Cannot open the SQLite file \"%1\": %2").arg(file, message));
    }
    fOpen = true;
}

void TQamSQLiteBackend::Close()
{
    if (fDb == nullptr)
        return;
    fOpen = false;
    sqlite3_close_v2(fDb);
    fDb = nullptr;
}

void TQamSQLiteBackend::ExecPlain(const char *SQL)
{
    if (fDb == nullptr)
        throw ZulError(QStringLiteral("The SQLite database is not open"));
    if (sqlite3_exec(fDb, SQL, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(QString());
}

TQamResultData TQamSQLiteBackend::Exec(const QString &SQL)
{
    if (fDb == nullptr)
        throw ZulError(QStringLiteral("The SQLite database is not open"));
    const QByteArray text = SQL.toUtf8();
    const char *tail = text.constData();
    const char *const end = tail + text.size();
    TQamResultData result;
    while (tail < end) {
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(fDb, tail, int(end - tail), &raw, &tail) != SQLITE_OK)
            Fail(QString());
        if (raw == nullptr)
            continue; // blanks or a comment
        Statement statement(raw);
        const int columns = sqlite3_column_count(raw);
        if (columns > 0) {
            result = TQamResultData();
            for (int i = 0; i < columns; ++i) {
                result.ColumnNames.append(QString::fromUtf8(sqlite3_column_name(raw, i)));
                result.ColumnTypes.append(TypeOfDeclaration(sqlite3_column_decltype(raw, i)));
            }
        }
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.append(ValueOf(raw, i));
            result.Rows.append(std::move(row));
        }
        if (rc != SQLITE_DONE)
            Fail(QString());
        if (columns == 0)
            result.RowsAffected = sqlite3_changes(fDb);
    }
    result.LastInsertId = sqlite3_last_insert_rowid(fDb);
    return result;
}

void TQamSQLiteBackend::BeginTransaction()
{
    ExecPlain("BEGIN");
}

void TQamSQLiteBackend::Commit()
{
    ExecPlain("COMMIT");
}

void TQamSQLiteBackend::Rollback()
{
    ExecPlain("ROLLBACK");
}

bool TQamSQLiteBackend::InTransaction() const
{
    return fDb != nullptr && sqlite3_get_autocommit(fDb) == 0;
}

QStringList TQamSQLiteBackend::TableNames()
{
    const TQamResultData data =
        Exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"));
    QStringList names;
    for (const QVariantList &row : data.Rows)
        names.append(row.value(0).toString());
    return names;
}

void TQamSQLiteBackend::ChangeKey(const QString &lKey)
{
    if (fDb == nullptr)
        throw ZulError(QStringLiteral("The SQLite database is not open"));
    if (InTransaction())
        throw ZulError(QStringLiteral("The password of a SQLite file cannot change inside a transaction"));
    const QString copy = fSettings.Path + QStringLiteral(".rekey");
    QFile::remove(copy);
    try {
        // sqlcipher_export writes every object into a database attached with the new key,
        // which also turns a plain file into an encrypted one and back.
        Exec(QStringLiteral("ATTACH DATABASE %1 AS rekeyed KEY %2").arg(Quoted(copy), Quoted(lKey)));
        const qlonglong version = Exec(QStringLiteral("PRAGMA user_version")).Rows.value(0).value(0).toLongLong();
        Exec(QStringLiteral("SELECT sqlcipher_export('rekeyed'); PRAGMA rekeyed.user_version = %1").arg(version));
        Exec(QStringLiteral("DETACH DATABASE rekeyed"));
    } catch (const ZulError &) {
        sqlite3_exec(fDb, "DETACH DATABASE rekeyed", nullptr, nullptr, nullptr);
        QFile::remove(copy);
        throw;
    }
    Close();
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(fSettings.Path).constData()) != 0) {
        QFile::remove(copy);
        Open();
        throw ZulError(QStringLiteral("Cannot replace the SQLite file \"%1\"").arg(fSettings.Path));
    }
    fSettings.Key = lKey;
    Open();
}
