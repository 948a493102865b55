// The query cache and the statements that invalidate it.
#include "database/ZulQueryCache.h"

#include "database/ZulSqlStatement.h"

#include <QMap>

#include <atomic>
#include <cstring>

namespace {

std::atomic<int32_t> gNextID{0};

std::mutex gDatabasesMutex;
// The live cache of each database; a cache ends with the last connection holding it.
QMap<QString, std::weak_ptr<TQamQueriesCache>> gDatabases;

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Every name in the lower-cased text: runs of letters, digits, "_" and "$".
QSet<QString> NamesIn(const QString &lLower)
{
    QSet<QString> names;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= lLower.size(); ++i) {
        const bool inName = i < lLower.size() && IsNameChar(lLower.at(i));
        if (inName && start < 0)
            start = i;
        else if (!inName && start >= 0) {
            names.insert(lLower.mid(start, i - start));
            start = -1;
        }
    }
    return names;
}

// The table after the first " from ", up to the next blank.
QString FirstTable(const QString &lLower)
{
    const qsizetype from = lLower.indexOf(QLatin1String(" from "));
    if (from < 0)
        return QString();
    const QString rest = lLower.mid(from + 6).trimmed();
    qsizetype end = 0;
    while (end < rest.size() && !rest.at(end).isSpace())
        ++end;
    return rest.left(end);
}

int64_t SizeOf(const TQamResultData &lData)
{
    int64_t size = 0;
    for (const QVariantList &row : lData.Rows) {
        for (const QVariant &value : row) {
            if (value.typeId() == QMetaType::QByteArray)
                size += value.toByteArray().size();
            else if (value.typeId() == QMetaType::QString)
                size += value.toString().size();
            else
                size += 8;
        }
    }
    return size;
}

// A table name as a statement writes it, as the cache compares it: no quotes, no schema, lower case.
QString BareTableName(const QString &lName)
{
    QString name = lName;
    name.removeIf([](QChar c) {
        return c == QLatin1Char('`') || c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char(']');
    });
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot >= 0 ? name.mid(dot + 1) : name).toLower();
}

// Whether lVerb is the first word of a statement that only reads, in any case. The words are
// compared in ASCII: no other character lowers to a letter of theirs.
bool IsReadingVerb(QStringView lVerb)
{
    static const char *const kReads[] = {"select", "show", "describe", "desc", "explain", "pragma", "set"};
    for (const char *read : kReads) {
        const qsizetype length = qsizetype(std::strlen(read));
        if (lVerb.size() != length)
            continue;
        qsizetype i = 0;
        while (i < length && lVerb.at(i).unicode() < 0x80 && char(lVerb.at(i).unicode() | 0x20) == read[i])
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

// Whether SQL holds a statement after its first ";".
bool HoldsSeveralStatements(const QString &SQL)
{
    const qsizetype semicolon = SQL.indexOf(QLatin1Char(';'));
    return semicolon >= 0 && !QStringView(SQL).mid(semicolon + 1).trimmed().isEmpty();
}

} // namespace

// ---- TQamQueryCache ---------------------------------------------------------------------------

TQamQueryCache::TQamQueryCache(const QString &SQL, std::shared_ptr<const TQamResultData> lData)
    : fID(gNextID.fetch_add(1)), fQuery(SQL.trimmed()), fData(std::move(lData))
{
    const QString lower = fQuery.toLower();
    fTable = FirstTable(lower);
    fWords = NamesIn(lower);
    fSize = SizeOf(*fData);
}

// ---- TQamQueriesCache -------------------------------------------------------------------------

std::shared_ptr<TQamQueriesCache> TQamQueriesCache::ForDatabase(const QString &lIdentity)
{
    std::lock_guard<std::mutex> lock(gDatabasesMutex);
    std::shared_ptr<TQamQueriesCache> cache = gDatabases.value(lIdentity).lock();
    if (!cache) {
        cache = std::make_shared<TQamQueriesCache>();
        gDatabases.insert(lIdentity, cache);
    }
    // Forget the databases whose connections have all gone.
    for (auto it = gDatabases.begin(); it != gDatabases.end();)
        it = it.value().expired() ? gDatabases.erase(it) : std::next(it);
    return cache;
}

std::shared_ptr<const TQamQueryCache> TQamQueriesCache::FindQuery(const QString &SQL) const
{
    const QString query = SQL.trimmed();
    std::lock_guard<std::mutex> lock(fMutex);
    for (const std::shared_ptr<const TQamQueryCache> &copy : fQueries)
        if (copy->Query() == query)
            return copy;
    return nullptr;
}

uint64_t TQamQueriesCache::Epoch() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fEpoch;
}

std::shared_ptr<const TQamQueryCache> TQamQueriesCache::AddQueryResults(const QString &SQL,
                                                                        std::shared_ptr<const TQamResultData> lData,
                                                                        uint64_t lEpoch)
{
    auto copy = std::make_shared<const TQamQueryCache>(SQL, std::move(lData));
    if (copy->Size() > MaxSize)
        return nullptr;
    std::lock_guard<std::mutex> lock(fMutex);
    if (lEpoch != fEpoch)
        return nullptr;
    for (qsizetype i = 0; i < fQueries.size(); ++i) {
        if (fQueries.at(i)->Query() == copy->Query()) {
            DropAt(i);
            break;
        }
    }
    while (!fQueries.isEmpty() && (fQueries.size() >= MaxQueries || fSize + copy->Size() > MaxSize))
        DropAt(0);
    fQueries.append(copy);
    fSize += copy->Size();
    return copy;
}

void TQamQueriesCache::DropAt(qsizetype i)
{
    fSize -= fQueries.at(i)->Size();
    fQueries.removeAt(i);
}

void TQamQueriesCache::ClearCacheTable(const QString &lTable)
{
    const QString table = lTable.toLower();
    std::lock_guard<std::mutex> lock(fMutex);
    ++fEpoch;
    for (qsizetype i = fQueries.size() - 1; i >= 0; --i)
        if (fQueries.at(i)->Reads(table))
            DropAt(i);
}

bool TQamQueriesCache::Delete(int32_t lID)
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (qsizetype i = 0; i < fQueries.size(); ++i) {
        if (fQueries.at(i)->ID() == lID) {
            DropAt(i);
            return true;
        }
    }
    return false;
}

void TQamQueriesCache::Clear()
{
    std::lock_guard<std::mutex> lock(fMutex);
    ++fEpoch;
    fQueries.clear();
    fSize = 0;
}

int32_t TQamQueriesCache::Count() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return int32_t(fQueries.size());
}

int64_t TQamQueriesCache::Size() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fSize;
}

// ---- Statements -------------------------------------------------------------------------------

TQamCacheChange CacheChangeOf(const QString &SQL)
{
    const QString text = SQL.trimmed();
    qsizetype end = 0;
    while (end < text.size() && IsNameChar(text.at(end)))
        ++end;
    if (HoldsSeveralStatements(text))
        return {TQamCacheChange::Everything, QString()};
    if (IsReadingVerb(QStringView(text).left(end)))
        return {};
    const TQamStatementInfo info = ClassifyStatement(text);
    const QString table = BareTableName(info.Table);
    // "drop table if exists t" and the like name no table where the table stands.
    if (info.Type == stOther || table.isEmpty() || table == QLatin1String("if"))
        return {TQamCacheChange::Everything, QString()};
    return {TQamCacheChange::OneTable, table};
}
