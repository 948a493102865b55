// The SQLite backend on SQLCipher's C API.
#define SQLITE_HAS_CODEC 1
#include "database/ZulDbBackendSQLite.h"

#include "core/ZulError.h"
#include "database/ZulStatementShape.h"

#include <QFile>
#include <QScopeGuard>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Statements kept by their shape on one connection; all are dropped when one more comes.
constexpr int kKeptShapes = 64;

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
    // The integer kinds the other servers tell apart: INT is a plain integer there.
    if (type.contains("BIGINT") || type.contains("INT8"))
        return QMetaType(QMetaType::LongLong);
    if (type.contains("INT"))
        return QMetaType(QMetaType::Int);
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

int Bind(sqlite3_stmt *s, int lIndex, const QVariant &lValue)
{
    if (lValue.isNull())
        return sqlite3_bind_null(s, lIndex);
    switch (lValue.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = lValue.toByteArray();
        return sqlite3_bind_blob64(s, lIndex, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return sqlite3_bind_int64(s, lIndex, lValue.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(s, lIndex, lValue.toDouble());
    default: {
        const QByteArray text = lValue.toString().toUtf8();
        return sqlite3_bind_text64(s, lIndex, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

// The parameter index of the value at lIndex taken out of lShape's statement; 0 when none.
int ShapeValueIndex(sqlite3_stmt *lStatement, const TQamStatementShape &lShape, size_t lIndex)
{
    if (!lShape.Named())
        return int(lIndex + 1);
    char name[TQamStatementShape::kParameterRoom];
    TQamStatementShape::ValueParameter(lIndex, name);
    return sqlite3_bind_parameter_index(lStatement, name);
}

// Whether lSql holds the word "pragma" in any case; only a pragma changes the journal or
// locking mode. Every statement passes here: a byte compare each, no case folding.
bool MentionsPragma(const QByteArray &lSql)
{
    static constexpr char kWord[] = "pragma";
    constexpr qsizetype kLength = sizeof kWord - 1;
    const char *text = lSql.constData();
    for (qsizetype i = 0; i + kLength <= lSql.size(); ++i) {
        qsizetype matched = 0;
        while (matched < kLength && (text[i + matched] | 0x20) == kWord[matched])
            ++matched;
        if (matched == kLength)
            return true;
    }
    return false;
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
    // A transaction that read before it wrote, and saw another connection commit meanwhile,
    // can never write: its snapshot is old. Said apart from "database is locked", which
    // passes and is worth waiting out.
    if (lWhat.isEmpty() && sqlite3_extended_errcode(fDb) == SQLITE_BUSY_SNAPSHOT)
        throw ZulError(QStringLiteral("The database changed since this transaction read it: roll it back and start it again"));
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
    ForgetShapes();
    for (sqlite3_stmt *&statement : fKept) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    {
        const std::lock_guard<std::mutex> lock(fDataVersionLock);
        for (sqlite3_stmt **statement : {&fDataVersion, &fJournalMode, &fLockingMode}) {
            sqlite3_finalize(*statement);
            *statement = nullptr;
        }
        ForgetLogIndex();
    }
    sqlite3_close_v2(fDb);
    fDb = nullptr;
}

void TQamSQLiteBackend::ExecKept(TKept lWhich)
{
    static const char *const kTexts[] = {"BEGIN", "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
    if (fDb == nullptr)
        throw ZulError(QStringLiteral("The SQLite database is not open"));
    const auto which = size_t(lWhich);
    sqlite3_stmt *&statement = fKept[which];
    if (statement == nullptr && sqlite3_prepare_v2(fDb, kTexts[which], -1, &statement, nullptr) != SQLITE_OK)
        Fail(QString());
    const int rc = sqlite3_step(statement);
    const QString failure = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(fDb));
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE)
        Fail(failure);
}

TQamResultData TQamSQLiteBackend::Exec(const QString &SQL)
{
    if (fDb == nullptr)
        throw ZulError(QStringLiteral("The SQLite database is not open"));
    ZulRefuseNulCharacters(SQL);
    const QByteArray text = SQL.toUtf8();
    const std::unique_lock<std::mutex> modes = pragmaRuns(text);
    TQamResultData result;
    if (ExecShaped(text, nullptr, result))
        return result;
    const char *tail = text.constData();
    const char *const end = tail + text.size();
    while (tail < end) {
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(fDb, tail, int(end - tail), &raw, &tail) != SQLITE_OK)
            Fail(QString());
        if (raw == nullptr)
            continue; // blanks or a comment
        Statement statement(raw);
        Collect(raw, result);
    }
    result.LastInsertId = sqlite3_last_insert_rowid(fDb);
    return result;
}

bool TQamSQLiteBackend::ExecShaped(const QByteArray &lSql, const QVariantMap *lNamed, TQamResultData &lResult)
{
    TQamStatementShape shape;
    if (!(lNamed != nullptr ? shape.LiftBesideNames(lSql) : shape.Lift(lSql)))
        return false;
    sqlite3_stmt *statement = ShapedStatement(shape);
    if (statement == nullptr)
        return false;
    const auto reset = qScopeGuard([statement] {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    });
    for (size_t i = 0; i < shape.Values().size(); ++i) {
        const TQamShapeValue &value = shape.Values()[i];
        const int index = ShapeValueIndex(statement, shape, i);
        const int rc = value.IsText ? sqlite3_bind_text64(statement, index, value.Text.isEmpty() ? "" : value.Text.constData(),
                                                          sqlite3_uint64(value.Text.size()), SQLITE_STATIC, SQLITE_UTF8)
                                    : sqlite3_bind_int64(statement, index, value.Number);
        if (rc != SQLITE_OK)
            Fail(QString());
    }
    if (lNamed != nullptr)
        BindNamed(statement, *lNamed);
    Collect(statement, lResult);
    lResult.LastInsertId = sqlite3_last_insert_rowid(fDb);
    return true;
}

void TQamSQLiteBackend::BindNamed(sqlite3_stmt *lStatement, const QVariantMap &lValues) const
{
    for (auto it = lValues.begin(); it != lValues.end(); ++it) {
        const int index = sqlite3_bind_parameter_index(lStatement, (QLatin1Char(':') + it.key()).toUtf8().constData());
        if (index > 0 && Bind(lStatement, index, it.value()) != SQLITE_OK)
            Fail(QString());
    }
}

sqlite3_stmt *TQamSQLiteBackend::ShapedStatement(const TQamStatementShape &lShape)
{
    const QByteArray &text = lShape.Text();
    if (sqlite3_stmt *kept = fShapes.value(text))
        return kept;
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(fDb, text.constData(), int(text.size()), &raw, &tail) != SQLITE_OK
        || raw == nullptr)
        return nullptr;
    Statement statement(raw);
    const bool oneStatement = QByteArray(tail, int(text.constData() + text.size() - tail)).trimmed().isEmpty();
    if (!oneStatement)
        return nullptr;
    if (!lShape.Named() && sqlite3_bind_parameter_count(raw) != int(lShape.Values().size()))
        return nullptr;
    for (size_t i = 0; i < lShape.Values().size(); ++i)
        if (ShapeValueIndex(raw, lShape, i) <= 0)
            return nullptr;
    if (fShapes.size() >= kKeptShapes)
        ForgetShapes();
    if (fShapes.isEmpty())
        fShapes.reserve(kKeptShapes);
    fShapes.insert(text, statement.release());
    return raw;
}

void TQamSQLiteBackend::ForgetShapes()
{
    for (sqlite3_stmt *statement : std::as_const(fShapes))
        sqlite3_finalize(statement);
    fShapes.clear();
}

void TQamSQLiteBackend::Collect(sqlite3_stmt *lStatement, TQamResultData &lResult) const
{
    int rc = sqlite3_step(lStatement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail(QString());
    // The columns are read after the first step: a kept statement whose tables changed is
    // prepared again inside it and may then answer other columns.
    const int columns = sqlite3_column_count(lStatement);
    if (columns > 0) {
        lResult = TQamResultData();
        for (int i = 0; i < columns; ++i) {
            lResult.ColumnNames.append(QString::fromUtf8(sqlite3_column_name(lStatement, i)));
            lResult.ColumnTypes.append(TypeOfDeclaration(sqlite3_column_decltype(lStatement, i)));
        }
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(lStatement)) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(ValueOf(lStatement, i));
        lResult.Rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE)
        Fail(QString());
    if (columns == 0)
        lResult.RowsAffected = sqlite3_changes(fDb);
}

TQamResultData TQamSQLiteBackend::ExecBound(const QString &SQL, const QVariantMap &lValues)
{
    if (fDb == nullptr)
        throw ZulError(QStringLiteral("The SQLite database is not open"));
    ZulRefuseNulCharacters(SQL, &lValues);
    const QByteArray text = SQL.toUtf8();
    const std::unique_lock<std::mutex> modes = pragmaRuns(text);
    TQamResultData result;
    if (ExecShaped(text, &lValues, result))
        return result;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(fDb, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        Fail(QString());
    if (raw == nullptr)
        return result;
    Statement statement(raw);
    BindNamed(raw, lValues);
    Collect(raw, result);
    result.LastInsertId = sqlite3_last_insert_rowid(fDb);
    return result;
}

void TQamSQLiteBackend::BeginTransaction()
{
    ExecKept(TKept::Begin);
}

void TQamSQLiteBackend::BeginWriteTransaction()
{
    ExecKept(TKept::BeginWrite);
}

void TQamSQLiteBackend::Commit()
{
    ExecKept(TKept::Commit);
}

void TQamSQLiteBackend::Rollback()
{
    ExecKept(TKept::Rollback);
}

bool TQamSQLiteBackend::InTransaction() const
{
    return fDb != nullptr && sqlite3_get_autocommit(fDb) == 0;
}

void TQamSQLiteBackend::SyncToDisk()
{
    if (fDb == nullptr)
        return;
    sqlite3_file *log = nullptr;
    if (sqlite3_file_control(fDb, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || log == nullptr
        || log->pMethods == nullptr)
        return;
    if (log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK)
        Fail(QStringLiteral("Cannot flush the SQLite write-ahead log of \"%1\"").arg(fSettings.Path));
}

int64_t TQamSQLiteBackend::DataVersion()
{
    if (fDb == nullptr)
        throw ZulError(QStringLiteral("The SQLite database is not open"));
    const std::lock_guard<std::mutex> lock(fDataVersionLock);
    // In WAL mode no other connection can take the file out of it while this one has it
    // open; only this connection's own pragmas can.
    const uint64_t pragmas = fPragmas;
    if (fModesFoundAt != pragmas) {
        ForgetLogIndex();
        fSharesLogIndex = SharesLogIndex();
        fModesFoundAt = pragmas;
    }
    if (!fSharesLogIndex)
        return AskDataVersion();
    // Read before the version: a commit between the two shows as a header that moved.
    const std::optional<TLogHeader> header = ReadLogHeader();
    if (header && fVersionSeen && *header == fVersionSeen->LogHeader)
        return fVersionSeen->Version;
    fVersionSeen.reset();
    const int64_t version = AskDataVersion();
    if (header)
        fVersionSeen = TVersionSeen{.LogHeader = *header, .Version = version};
    return version;
}

// While the log's shared header reads as it did when the version was asked, the version
// holds; the header is read as SQLite's readers read it, without the connection.
std::optional<int64_t> TQamSQLiteBackend::KnownDataVersion()
{
    const std::lock_guard<std::mutex> lock(fDataVersionLock);
    if (fLogIndex == nullptr || !fVersionSeen || fModesFoundAt != fPragmas.load())
        return std::nullopt;
    const std::optional<TLogHeader> header = ReadLogHeader();
    if (!header || *header != fVersionSeen->LogHeader)
        return std::nullopt;
    return fVersionSeen->Version;
}

// A pragma may take the connection out of WAL mode, and SQLite then unmaps the log's index:
// KnownDataVersion, which reads it without the connection, waits until the pragma ran.
std::unique_lock<std::mutex> TQamSQLiteBackend::pragmaRuns(const QByteArray &lSql)
{
    if (!MentionsPragma(lSql))
        return {};
    std::unique_lock<std::mutex> modes(fDataVersionLock);
    ++fPragmas;
    return modes;
}

int64_t TQamSQLiteBackend::AskDataVersion()
{
    if (fDataVersion == nullptr && sqlite3_prepare_v2(fDb, "PRAGMA data_version", -1, &fDataVersion, nullptr) != SQLITE_OK)
        Fail(QString());
    const int rc = sqlite3_step(fDataVersion);
    const int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(fDataVersion, 0) : 0;
    sqlite3_reset(fDataVersion);
    if (rc != SQLITE_ROW)
        Fail(QString());
    return version;
}

void TQamSQLiteBackend::ForgetLogIndex()
{
    fModesFoundAt.reset();
    fSharesLogIndex = false;
    fLogIndex = nullptr;
    fVersionSeen.reset();
}

// The index begins with two copies of its header; a commit writes the second, then the
// first, and a reader takes the first, then the second, with a barrier between, as SQLite's
// own readers do: copies that differ mean a commit is under way. The index stays mapped
// while the connection stays in WAL mode.
std::optional<TQamSQLiteBackend::TLogHeader> TQamSQLiteBackend::ReadLogHeader()
{
    constexpr int kIndexRegion = 32768;  // SQLite maps the index in pieces of this size
    constexpr size_t kInitialised = 12;  // the header's "isInit" byte
    if (fLogIndex == nullptr) {
        sqlite3_file *file = nullptr;
        volatile void *region = nullptr;
        if (sqlite3_file_control(fDb, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr
            || file->pMethods == nullptr || file->pMethods->iVersion < 2 || file->pMethods->xShmMap == nullptr
            || file->pMethods->xShmMap(file, 0, kIndexRegion, 0, &region) != SQLITE_OK || region == nullptr)
            return std::nullopt;
        fLogIndex = static_cast<const volatile unsigned char *>(region);
    }
    TLogHeader first;
    TLogHeader second;
    std::memcpy(first.data(), const_cast<const unsigned char *>(fLogIndex), first.size());
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::memcpy(second.data(), const_cast<const unsigned char *>(fLogIndex) + first.size(), second.size());
    if (first != second || first[kInitialised] == 0)
        return std::nullopt;
    return first;
}

// A connection in shared-cache mode shares its journal mode with the other connections of
// that cache, whose pragmas it does not see: it always asks.
bool TQamSQLiteBackend::SharesLogIndex()
{
    return !fSettings.SharedCache && StepText(fJournalMode, "PRAGMA journal_mode") == "wal"
           && StepText(fLockingMode, "PRAGMA locking_mode") == "normal";
}

QByteArray TQamSQLiteBackend::StepText(sqlite3_stmt *&lStatement, const char *lSql)
{
    if (lStatement == nullptr && sqlite3_prepare_v2(fDb, lSql, -1, &lStatement, nullptr) != SQLITE_OK)
        Fail(QString());
    QByteArray text;
    if (sqlite3_step(lStatement) == SQLITE_ROW)
        text = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(lStatement, 0)));
    sqlite3_reset(lStatement);
    return text.toLower();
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
