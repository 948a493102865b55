// The query runner and its variants, the one-value readers, the row operations built on
// them, blob updates, and the query cache's bookkeeping: which statements make cached
// queries stale, and when a result may be served from or filed in the cache.
#include "database/ZulDatabases.h"

#include "database/ZulDbBackend.h"
#include "database/ZulDbTimings.h"
#include "database/ZulOwnChanges.h"
#include "core/ZulError.h"
#include "core/ZulFormatSettings.h"
#include "database/ZulSqlStatement.h"
#include "core/ZulUtils.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>
#include <mutex>

namespace {

const QString kDatabaseLocked = QStringLiteral("database is locked");
const QString kCacheMark = QStringLiteral("[cache]");
const QString kBlobReason = QStringLiteral("UPDATE BLOB");

// Attempts of a query that meets "database is locked": 201 in all.
constexpr int kLockedAttempts = 201;
// Repetitions of a query the server failed with a passing fault.
constexpr int kRepeats = 3;

// The first word of the query in lower case; empty when the query is one word.
QString VerbOf(const QString &lQuery)
{
    for (qsizetype i = 0; i < lQuery.size(); ++i)
        if (lQuery.at(i).isSpace())
            return lQuery.left(i).toLower();
    return QString();
}

bool IsOneOf(const QString &lVerb, std::initializer_list<const char *> lVerbs)
{
    for (const char *verb : lVerbs)
        if (lVerb == QLatin1String(verb))
            return true;
    return false;
}

// The key of the query cache: connections with the same key read the same data.
QString CacheIdentity(const TQamDatabasesConnection &lCDB, bool lLocalMirror)
{
    if (ServerKindOf(lCDB.DBProtocol()) == TQamServerKind::SQLite)
        return QStringLiteral("sqlite@") + QFileInfo(lCDB.Database()).absoluteFilePath();
    return (lLocalMirror ? QStringLiteral("mirror@") : QString()) + lCDB.Link();
}

// Firebird's catalogue keeps names in CHAR columns: without this they carry their padding.
void TrimCatalogueNames(TQamResultData &lData)
{
    for (QVariantList &row : lData.Rows) {
        for (QVariant &value : row) {
            if (value.typeId() != QMetaType::QString)
                continue;
            QString text = value.toString();
            qsizetype end = text.size();
            while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
                --end;
            if (end < text.size())
                value = QVariant(text.left(end));
        }
    }
}

// The table of a "table#key" text.
QString TableOfKeyText(const QString &lTable)
{
    const qsizetype hash = lTable.indexOf(QLatin1Char('#'));
    return hash > 0 ? lTable.left(hash) : lTable;
}

// A condition written with or without its leading "where".
QString WhereClause(const QString &lCondition)
{
    return lCondition.left(6).toLower() == QLatin1String("where ") ? lCondition : QStringLiteral("WHERE ") + lCondition;
}

// The statements of the whole process that changed a table: a connection of this program
// cannot see the commits of another one in SQLite's data version when they share a cache.
std::atomic<uint64_t> gChangingStatements{0};

// The same statements by table (lower case); those whose table is not known count for all.
class TOwnChangesByTable
{
public:
    void Note(const TQamCacheChange &lChange)
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        if (lChange.What == TQamCacheChange::Everything)
            ++fAnyTable;
        else
            ++fByTable[lChange.Table];
    }
    uint64_t Of(const QString &lTable) const
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        return fAnyTable + fByTable.value(lTable.toLower());
    }

private:
    mutable std::mutex fMutex;
    uint64_t fAnyTable = 0;
    QHash<QString, uint64_t> fByTable;
};

TOwnChangesByTable gOwnChangesByTable;

} // namespace

// ---- Query cache bookkeeping ----------------------------------------------------------------------

TQamQueriesCache &TQamDatabase::QueriesCache()
{
    std::lock_guard<std::mutex> lock(fCacheMutex);
    if (!fQueriesCache)
        fQueriesCache = TQamQueriesCache::ForDatabase(CacheIdentity(fCDB, fIsLocalMirror));
    return *fQueriesCache;
}

void TQamDatabase::ClearCachedQuery(int32_t ID)
{
    if (ID < 0)
        QueriesCache().Clear();
    else
        QueriesCache().Delete(ID);
}

void TQamDatabase::NoteStatementRan(const QString &SQL, int64_t lRowsChanged)
{
    const TQamCacheChange change = CacheChangeOf(SQL);
    if (change.What == TQamCacheChange::Nothing)
        return;
    // One INSERT, UPDATE or DELETE that changed no row left its table as it was: a sweep that
    // finds nothing to mark sends no poll back to read the table.
    if (change.What != TQamCacheChange::OneTable || lRowsChanged != 0) {
        ++gChangingStatements;
        gOwnChangesByTable.Note(change);
    }
    TQamQueriesCache &cache = QueriesCache();
    if (change.What == TQamCacheChange::Everything)
        cache.Clear();
    else
        cache.ClearCacheTable(change.Table);
    // Other connections may file the table's old rows until the change is committed.
    if (fTransactionCount > 0 || (fBackend && fBackend->InTransaction())) {
        std::lock_guard<std::mutex> lock(fCacheMutex);
        if (change.What == TQamCacheChange::Everything)
            fAllWrittenInTransaction = true;
        else if (!fTablesWrittenInTransaction.contains(change.Table))
            fTablesWrittenInTransaction.append(change.Table);
    }
}

uint64_t ZulOwnChangesOf(const QString &lTable)
{
    return gOwnChangesByTable.Of(lTable);
}

std::optional<TQamChangeMark> TQamDatabase::ChangeMark()
{
    if (!fBackend || !fBackend->IsOpen())
        return std::nullopt;
    // Taken before the server is asked: a change made meanwhile shows at the next mark.
    const uint64_t own = gChangingStatements;
    // Told without the connection while nothing moved: the poll waits for no statement.
    if (const std::optional<int64_t> known = fBackend->KnownDataVersion())
        return TQamChangeMark{own, *known};
    int64_t version = -1;
    {
        TQamConnectionLockGuard guard(fLock, QStringLiteral("ChangeMark"), DatabaseTimings().FileLockWaitMs);
        OnOwnThread([this, &version] { version = fBackend->DataVersion(); });
    }
    if (version < 0)
        return std::nullopt;
    return TQamChangeMark{own, version};
}

void TQamDatabase::NoteTransactionEnded()
{
    QStringList tables;
    bool all = false;
    {
        std::lock_guard<std::mutex> lock(fCacheMutex);
        tables.swap(fTablesWrittenInTransaction);
        std::swap(all, fAllWrittenInTransaction);
    }
    if (all)
        QueriesCache().Clear();
    for (const QString &table : tables)
        QueriesCache().ClearCacheTable(table);
}

bool TQamDatabase::CacheUsable()
{
    // Inside a transaction the cache could answer rows without the transaction's own
    // changes, and rows filed there could be rolled back.
    return fTransactionCount <= 0 && !InServerTransaction();
}

// ---- Running a query ----------------------------------------------------------------------------

bool TQamDatabase::TryReopen()
{
    try {
        TQamConnectionLockGuard guard(fLock, QString(), DatabaseTimings().FileLockWaitMs);
        EnsureOpen();
    } catch (const ZulError &error) {
        Log(QStringLiteral("***ERROR: ") + error.message(), 0);
    }
    return ConnectionActive();
}

TQamResultData TQamDatabase::FetchWithAttempts(const QString &lQuery, bool &lOpened)
{
    const TQamDatabaseTimings &timings = DatabaseTimings();
    int repeats = 0;
    for (int attempt = 1;; ++attempt) {
        QString failure;
        {
            std::lock_guard<std::mutex> lock(fInfoMutex);
            fLastQueryMs = QDateTime::currentMSecsSinceEpoch();
        }
        try {
            TQamResultData data = ExecUnderLock(lQuery, lQuery);
            lOpened = true;
            return data;
        } catch (const ZulError &error) {
            failure = error.message();
        }
        Log(QStringLiteral("***ERROR: ") + lQuery + QStringLiteral(" [") + failure + QLatin1Char(']'), 0);
        if (failure == kDatabaseLocked) {
            if (attempt >= kLockedAttempts)
                break;
            if (!fInThread)
                timings.Pause(timings.LockedPauseMs);
        } else if (!TestZConnection(failure) || ++repeats > kRepeats) {
            break;
        }
    }
    lOpened = false;
    return TQamResultData();
}

std::shared_ptr<const TQamResultData> TQamDatabase::OpenResult(const QString &lQuery, bool lCache, bool &lFromCache,
                                                               int32_t &lCacheID)
{
    lFromCache = false;
    lCacheID = -1;
    if (!fBackend || (!ConnectionActive() && !TryReopen()))
        return nullptr;
    const bool useCache = lCache && CacheUsable();
    TQamQueriesCache &cache = QueriesCache();
    if (useCache) {
        if (const std::shared_ptr<const TQamQueryCache> copy = cache.FindQuery(lQuery)) {
            ++fCountSQLSelectCache;
            lFromCache = true;
            lCacheID = copy->ID();
            return copy->Data();
        }
    }
    const uint64_t epoch = cache.Epoch();
    if (fCanSumCountSQL)
        ++fCountSQL;
    ++fCountSQLSelect;
    bool opened = false;
    auto data = std::make_shared<TQamResultData>(FetchWithAttempts(lQuery, opened));
    if (!opened)
        return nullptr;
    if (fDialect.Kind() == TQamServerKind::Firebird && lQuery.contains(QLatin1String("RDB$"), Qt::CaseInsensitive))
        TrimCatalogueNames(*data);
    if (useCache) {
        if (const std::shared_ptr<const TQamQueryCache> copy = cache.AddQueryResults(lQuery, data, epoch))
            lCacheID = copy->ID();
    }
    return data;
}

std::unique_ptr<TQamTable> TQamDatabase::GetUniTable(const QString &SQL, int32_t LimitA, int32_t LimitB, bool lCache)
{
    if (!fBackend)
        return nullptr;
    QString query = SQL.trimmed();
    if (LimitA > 0 && LimitB <= 0) {
        LimitB = LimitA;
        LimitA = 0;
    }
    if (query.startsWith(kCacheMark)) {
        query = query.mid(kCacheMark.size()).trimmed();
        lCache = true;
    }
    const QString verb = VerbOf(query);
    if (IsOneOf(verb, {"insert", "update", "delete", "alter", "drop", "grant"})) {
        ExecSQL(query);
        return nullptr;
    }
    int32_t offset = LimitA;
    int32_t count = LimitB;
    fDialect.RewriteSQL(query, verb, offset, count);
    for (int i = 0; i < 4; ++i) {
        if (fSubQuery[i].isEmpty())
            continue;
        QString sub = fSubQuery[i];
        int32_t noOffset = 0;
        int32_t noCount = 0;
        fDialect.RewriteSQL(sub, verb, noOffset, noCount);
        query.replace(QStringLiteral("%subquery%1%").arg(i + 1), sub);
    }

    QElapsedTimer timer;
    timer.start();
    {
        std::lock_guard<std::mutex> lock(fInfoMutex);
        flastQuery = query;
    }
    auto table = std::make_unique<TQamTable>(this, query, lCache);
    // SQL Server answers the rows of the offset too: the result starts after them.
    if (fDialect.Kind() == TQamServerKind::SqlServer && verb == QLatin1String("select") && offset > 0
        && table->GetRowCount() > 0)
        table->SkipLeadingRows(offset);
    if (table->FromCache())
        return table;
    const int32_t ms = int32_t(timer.elapsed());
    NoteStatementTime(ms);
    Log(lCache ? query + QStringLiteral(" /* [CACHED] */") : query, ms);
    return table;
}

std::unique_ptr<TQamTable> TQamDatabase::GetRow(const QString &SQL)
{
    std::unique_ptr<TQamTable> table = GetUniTable(SQL, 1, 0, false);
    return table && table->GetRowCount() == 1 ? std::move(table) : nullptr;
}

std::unique_ptr<TQamTable> TQamDatabase::GetTableInline(const QString &SQL)
{
    if (!fBackend)
        return nullptr;
    QString query = SQL.trimmed();
    if (query.isEmpty())
        return nullptr;
    const bool quiet = query.startsWith(QLatin1Char('@'));
    QString verb = VerbOf(query);
    if (quiet)
        verb.remove(0, 1);
    if (IsOneOf(verb, {"insert", "update", "delete", "alter", "drop", "create"})) {
        ExecSQLInline(query);
        return nullptr;
    }
    if (quiet)
        query.remove(0, 1);
    if (!ConnectionActive() && !TryReopen())
        return std::make_unique<TQamTable>(this, query, nullptr);
    if (fCanSumCountSQL)
        ++fCountSQL;
    ++fCountSQLSelect;
    QElapsedTimer timer;
    timer.start();
    auto data = std::make_shared<TQamResultData>(ExecUnderLock(query, query));
    if (fDialect.Kind() == TQamServerKind::Firebird && query.contains(QLatin1String("RDB$"), Qt::CaseInsensitive))
        TrimCatalogueNames(*data);
    const int32_t ms = int32_t(timer.elapsed());
    NoteStatementTime(ms);
    if (!quiet)
        Log(query, ms);
    return std::make_unique<TQamTable>(this, query, std::move(data));
}

std::unique_ptr<TQamTable> TQamDatabase::GetRowInline(const QString &SQL)
{
    std::unique_ptr<TQamTable> table = GetTableInline(SQL);
    return table && table->GetRowCount() == 1 ? std::move(table) : nullptr;
}

// ---- One value ----------------------------------------------------------------------------------

QString TQamDatabase::GetValue(const QString &SQL, const QString &Def, int32_t NrField)
{
    const std::unique_ptr<TQamTable> table = GetTable(SQL, 1, 0);
    if (!table || table->GetEOF() || NrField < 0 || NrField >= table->GetColCount())
        return Def;
    return table->GetFields(NrField);
}

QByteArray TQamDatabase::GetAnsiValue(const QString &SQL, const QByteArray &Def, int32_t NrField)
{
    const std::unique_ptr<TQamTable> table = GetTable(SQL, 1, 0);
    if (!table || table->GetEOF() || NrField < 0 || NrField >= table->GetColCount())
        return Def;
    return table->GetAnsiFields(NrField);
}

int32_t TQamDatabase::GetValueI(const QString &SQL, int32_t Def)
{
    const QString text = GetValueS(SQL, QString()).trimmed();
    return text.isEmpty() ? Def : TZulUtils::S2I(text, Def);
}

double TQamDatabase::GetValueD(const QString &SQL, double Def)
{
    return ReadProcessDecimal(GetValueS(SQL, QString())).value_or(Def);
}

double TQamDatabase::GetValueC(const QString &SQL, double Def)
{
    return std::round(GetValueD(SQL, Def) * 10000.0) / 10000.0;
}

bool TQamDatabase::GetValueB(const QString &SQL, bool Def)
{
    const QString text = GetValueS(SQL, QString());
    return text.trimmed().isEmpty() ? Def : QamTrueText(text);
}

std::optional<QMap<QString, QString>> TQamDatabase::GetValuesDict(const QString &SQL)
{
    const std::unique_ptr<TQamTable> table = GetTable(SQL, 1, 0);
    if (!table || table->GetEOF())
        return std::nullopt;
    QMap<QString, QString> values;
    for (int32_t i = 0; i < table->GetColCount(); ++i)
        values.insert(table->GetColumnName(i), table->GetFields(i));
    return values;
}

// ---- Rows -----------------------------------------------------------------------------------------

bool TQamDatabase::RowExists(const QString &Table, const QString &Where)
{
    QString sql = QStringLiteral("SELECT 1 FROM ") + TableOfKeyText(Table);
    if (!Where.trimmed().isEmpty())
        sql += QLatin1Char(' ') + WhereClause(Where.trimmed());
    const std::unique_ptr<TQamTable> table = GetTable(sql, 1, 0);
    return table && !table->GetEOF();
}

bool TQamDatabase::DeleteRow(const QString &fTableName, const QString &IDorWHERE)
{
    const QString argument = IDorWHERE.trimmed();
    static const QRegularExpression kId(QStringLiteral("^[0-9]+$"));
    if (kId.match(argument).hasMatch()) {
        ExecSQL(QStringLiteral("DELETE FROM ") + fTableName + QStringLiteral(" WHERE id=") + argument);
        return true;
    }
    const QString condition = WhereClause(argument);
    if (!fDeleteByRow) {
        ExecSQL(QStringLiteral("DELETE FROM ") + fTableName + QLatin1Char(' ') + condition);
        return true;
    }
    // The ids are read before the rows are deleted: the transaction holds the write lock
    // from its start, so that no other connection's commit comes in between.
    const bool own = !InTransaction();
    if (own)
        BeginWriteTransaction();
    try {
        const std::unique_ptr<TQamTable> rows =
            GetRows(QStringLiteral("SELECT id FROM ") + fTableName + QLatin1Char(' ') + condition);
        for (; rows && !rows->GetEOF(); rows->Next())
            ExecSQL(QStringLiteral("DELETE FROM ") + fTableName + QStringLiteral(" WHERE id=")
                    + QString::number(rows->FieldAsInteger(0)));
    } catch (...) {
        if (own)
            Rollback();
        throw;
    }
    if (own)
        Commit();
    return true;
}

QString TQamDatabase::RowToXML(const QString &SQL)
{
    QString xml;
    const std::unique_ptr<TQamTable> rows = GetRows(SQL);
    for (; rows && !rows->GetEOF(); rows->Next())
        xml += rows->ConvertToXML(QString(), true, QStringLiteral("row"));
    return xml;
}

// ---- Blobs ----------------------------------------------------------------------------------------

void TQamDatabase::ExecBlobUpdate(const QString &Tabela, const QString &Pole, const QString &Where,
                                  const QByteArray &lData)
{
    if (!fBackend)
        return;
    const QString sql = QStringLiteral("UPDATE ") + Tabela + QStringLiteral(" SET ") + Pole
                        + QStringLiteral("=:field WHERE ") + Where;
    const QVariantMap values = {{QStringLiteral("field"), QVariant(lData)}};
    {
        TQamConnectionLockGuard guard(fLock, kBlobReason, DatabaseTimings().FileLockWaitMs);
        EnsureOpen();
        const auto ran = qScopeGuard([this, &sql] { NoteStatementRan(sql); });
        OnOwnThread([this, &sql, &values] { fBackend->ExecBound(sql, values); });
    }
    std::lock_guard<std::mutex> lock(fInfoMutex);
    fLastQueryMs = QDateTime::currentMSecsSinceEpoch();
}

void TQamDatabase::UpdateBlobSQL(const QString &Tabela, const QString &Pole, const QString &Where,
                                 const QString &FileName, const QByteArray &Bufor, const QString &fType,
                                 const QString &fmType, bool fUproszczone)
{
    Q_UNUSED(fType);
    Q_UNUSED(fmType);
    Q_UNUSED(fUproszczone);
    if (!fBackend)
        return;
    QByteArray data;
    if (!FileName.isEmpty()) {
        // Read before anything changes: a file that cannot be read leaves the column as it was.
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            throw ZulError(QStringLiteral("Cannot read the file \"%1\": %2").arg(FileName, file.errorString()));
        data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw ZulError(QStringLiteral("Cannot read the file \"%1\": %2").arg(FileName, file.errorString()));
    } else {
        data = BlobBytes(Bufor);
    }
    ExecBlobUpdate(Tabela, Pole, Where, data);
}

QByteArray TQamDatabase::BlobBytes(const QByteArray &Bufor)
{
    if (Bufor.startsWith(kBase64Mark.toLatin1()))
        return TZulUtils::Base64DecodeB(QString::fromLatin1(Bufor.mid(kBase64Mark.size())));
    return Bufor;
}

void TQamDatabase::UpdateBlobSQLStream(const QString &Tabela, const QString &Pole, const QString &Where,
                                       QIODevice *MS)
{
    if (!fBackend)
        return;
    QByteArray data;
    if (MS != nullptr && (MS->isSequential() || MS->seek(0)))
        data = MS->readAll();
    ExecBlobUpdate(Tabela, Pole, Where, data);
    static const QRegularExpression kKeyId(QStringLiteral("^\\s*(\\w+)=([0-9]+)\\s*$"));
    const QRegularExpressionMatch key = kKeyId.match(Where);
    if (key.hasMatch() && key.captured(2).toInt() > 0 && fOnTrigger)
        fOnTrigger(this, stUpdate, Tabela, key.captured(2).toInt(), key.captured(1), false, true);
}

// ---- Row copies -------------------------------------------------------------------------------------

int32_t TQamDatabase::SetValue(const QString &Tab, const QString &N1, const QString &W1, const QString &N2,
                               const QString &W2)
{
    const int32_t id = GetValueI(QStringLiteral("SELECT id FROM ") + Tab + QStringLiteral(" WHERE ") + N2
                                     + QLatin1Char('=') + QuoteValue(W2, QStringLiteral("varchar")),
                                 0);
    const std::unique_ptr<TQamInsertUpdateRow> row = InsertUpdateRow(Tab);
    row->AddS(N1, QStringLiteral("varchar"), W1);
    row->AddS(N2, QStringLiteral("varchar"), W2);
    return row->Execute(id);
}

int32_t TQamDatabase::DuplicateRow(const QString &fTableName, int32_t ID)
{
    if (!TableExists(fTableName))
        return 0;
    const std::unique_ptr<TQamTable> source =
        GetRow(QStringLiteral("SELECT * FROM ") + fTableName + QStringLiteral(" WHERE id=") + QString::number(ID));
    if (!source)
        return 0;
    QStringList names;
    QStringList types;
    TableInfo(fTableName, names, types);
    const QString key = PrimaryKeyForTable(fTableName).toLower();
    const std::unique_ptr<TQamInsertUpdateRow> row = InsertUpdateRow(fTableName);
    for (int32_t i = 0; i < source->GetColCount(); ++i) {
        const QString name = source->GetColumnName(i).toLower();
        const qsizetype k = names.indexOf(name);
        if (name == key || name == QLatin1String("zuluniq") || k < 0)
            continue;
        const QString type = types.at(k) == QLatin1String("varchar(-1)") ? QStringLiteral("blob") : types.at(k);
        // No meta type of ours: a "timestamp" column given "timestamp" would take the clock's time.
        row->Add(name, type, source->GetFields(i), false, source->FieldAsBlob(i));
    }
    return row->Execute(0);
}

int32_t TQamDatabase::CopyRow(const QString &fTableName, int32_t ID, const QString &fDescTable, const QString &fCols,
                              bool fPomin)
{
    if (!TableExists(fTableName) || !TableExists(fDescTable))
        return 0;
    const std::unique_ptr<TQamTable> source =
        GetRow(QStringLiteral("SELECT * FROM ") + fTableName + QStringLiteral(" WHERE id=") + QString::number(ID));
    return source ? CopyRowData(*source, fDescTable, fCols, fPomin, false) : 0;
}

int32_t TQamDatabase::CopyRowData(const TQamTable &T, const QString &fDescTable, const QString &fCols, bool fPomin,
                                  bool fWithID)
{
    if (!TableExists(fDescTable) || T.GetEOF())
        return 0;
    QStringList leftOut;
    QMap<QString, QString> renamed;
    const bool renaming = fCols.startsWith(QLatin1Char('*'));
    for (const QString &entry : fCols.mid(renaming ? 1 : 0).toLower().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (renaming && equals > 0)
            renamed.insert(entry.left(equals).trimmed(), entry.mid(equals + 1).trimmed());
        else if (!renaming)
            leftOut.append(entry.trimmed());
    }
    QStringList names;
    QStringList types;
    TableInfo(fDescTable, names, types);
    const std::unique_ptr<TQamInsertUpdateRow> row = InsertUpdateRow(fDescTable);
    for (int32_t i = fWithID ? 0 : 1; i < T.GetColCount(); ++i) {
        const QString name = T.GetColumnName(i).toLower();
        const qsizetype k = names.indexOf(name);
        if (k < 0 || leftOut.contains(name) || name == QLatin1String("zuluniq"))
            continue;
        const QString type = types.at(k) == QLatin1String("varchar(-1)") ? QStringLiteral("blob") : types.at(k);
        row->Add(renamed.value(name, name), type, T.GetFields(i), fPomin, T.FieldAsBlob(i));
    }
    return row->Execute(0);
}
