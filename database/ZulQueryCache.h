// The query cache: the rows of a SELECT that a caller marked as cacheable, kept so that
// later identical queries need no server, and dropped as soon as a statement may have
// changed a table the query reads. One cache serves every connection of the process to the
// same database, so that a write through any of them reaches it.
#pragma once

#include "database/ZulDbResult.h"

#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

// One cached query: its rows, shared read-only with every result set that reads them, so
// that dropping the copy never pulls rows from under a reader.
class TQamQueryCache
{
public:
    // A copy of the rows of the query SQL, with the next serial number of the process.
    TQamQueryCache(const QString &SQL, std::shared_ptr<const TQamResultData> lData);

    int32_t ID() const { return fID; }
    // The query text, trimmed.
    const QString &Query() const { return fQuery; }
    // The table after the query's first " from ", lower-cased; empty when there is none.
    const QString &Table() const { return fTable; }
    // Characters of all text values plus bytes of all binary values.
    int64_t Size() const { return fSize; }
    const std::shared_ptr<const TQamResultData> &Data() const { return fData; }
    int32_t FieldCount() const { return int32_t(fData->ColumnNames.size()); }
    int32_t RecordCount() const { return int32_t(fData->Rows.size()); }
    // The position of a column, without regard to case; -1 when absent.
    int32_t FindField(const QString &FieldName) const { return int32_t(fData->ColumnIndex(FieldName)); }
    // Whether the query names lTable (lower case) anywhere: after FROM, in a join, in a sub-query.
    bool Reads(const QString &lTable) const { return fWords.contains(lTable); }

private:
    int32_t fID;
    QString fQuery;
    QString fTable;
    int64_t fSize = 0;
    QSet<QString> fWords;   // every name the query text holds, lower-cased
    std::shared_ptr<const TQamResultData> fData;
};

// The cached queries of one database.
class TQamQueriesCache
{
public:
    // Bounds that keep a long-running process from filling its memory with copies.
    static constexpr int32_t MaxQueries = 256;
    static constexpr int64_t MaxSize = int64_t(64) << 20;

    // The cache every connection to the database lIdentity shares; a new one when no
    // connection holds one.
    static std::shared_ptr<TQamQueriesCache> ForDatabase(const QString &lIdentity);

    // The copy of the query SQL (the same text after trimming, letter case included), or nothing.
    std::shared_ptr<const TQamQueryCache> FindQuery(const QString &SQL) const;
    // A mark to take before the query runs: a copy is filed only when no table changed since.
    uint64_t Epoch() const;
    // Files the rows of SQL, replacing an older copy of the same query, and answers the copy.
    // Nothing is filed (and nothing answered) when something changed since lEpoch or the
    // rows alone pass MaxSize; the oldest copies make room for the bounds.
    std::shared_ptr<const TQamQueryCache> AddQueryResults(const QString &SQL,
                                                          std::shared_ptr<const TQamResultData> lData,
                                                          uint64_t lEpoch);
    // Drops every copy whose query reads lTable (any case).
    void ClearCacheTable(const QString &lTable);
    // Drops the copy with that serial number; false when there is none.
    bool Delete(int32_t lID);
    void Clear();
    int32_t Count() const;
    int64_t Size() const;

private:
    void DropAt(qsizetype i);

    mutable std::mutex fMutex;
    QList<std::shared_ptr<const TQamQueryCache>> fQueries;   // oldest first
    int64_t fSize = 0;
    uint64_t fEpoch = 0;   // grows with every change
};

// What a statement may have changed, as the query cache sees it.
struct TQamCacheChange
{
    enum Kind
    {
        Nothing,      // a read: select, show, describe, explain, pragma, set
        OneTable,     // update, delete from, insert into, alter, create or drop table
        Everything,   // anything else, and a text of several statements
    };
    Kind What = Nothing;
    QString Table;   // OneTable: lower case, without quotes or schema
};

TQamCacheChange CacheChangeOf(const QString &SQL);
