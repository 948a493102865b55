// The column metadata of tables, read once per table from the server's own catalogue:
// column names, their types in one normalised vocabulary ("int", "varchar(40)", "blob"),
// the primary-key column and the foreign-key columns. TQamTablesInfoCache keeps one entry
// per table for a connection until the connection clears its buffers.
#pragma once

#include "database/ZulDbResult.h"
#include "database/ZulSqlDialect.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

// What reading a table's catalogue needs of its connection: the server's kind and a query
// run as written. The connection implements it.
class TQamCatalogueSource
{
public:
    virtual TQamServerKind CatalogueServer() const = 0;
    // The rows of SQL; raises ZulError with the server's message when the query fails.
    virtual TQamResultData CatalogueQuery(const QString &SQL) = 0;

protected:
    ~TQamCatalogueSource() = default;
};

// A catalogue type in the normalised vocabulary: the base lower-cased and mapped ("int..."
// and "long" to "int", "float" to "double", "character varying" and "varying" to "varchar",
// "timestamp without time zone" to "timestamp", "smalldatetime" to "date", "clob" and
// "bytea" to "blob"), then "(" + size + ")" for a size that is neither empty nor "0".
QString NormaliseColumnType(const QString &lType);

class TQamTableInfoCache
{
public:
    // Reads the catalogue of lTable through lSource (nothing for an empty name). A table that
    // does not exist gives no columns. Raises ZulError with the server's message when a
    // catalogue query fails.
    TQamTableInfoCache(TQamCatalogueSource *lSource, const QString &lTable);

    const QString &Table() const { return fTable; }
    // Column names, lower-cased, in catalogue order; their types, parallel.
    const QStringList &Fields() const { return fFields; }
    const QStringList &Types() const { return fTypes; }
    // The type of a column (any case); empty when the table has no such column.
    QString FieldTypeByName(const QString &lName) const;
    // The type at catalogue position k; empty outside the columns.
    QString FieldTypeByIndex(int32_t k) const;
    bool FieldExists(const QString &lName) const;
    bool isForegin(const QString &lName) const;
    // The single-column primary key the catalogue names; "id" when it names none.
    const QString &PrimaryKey() const { return fPrimaryKey; }

private:
    void AnalyzeTable();
    void ReadMySQL();
    void ReadSQLite();
    void ReadSqlServer();
    void ReadPostgreSQL();
    void ReadFirebird();
    void AddField(const QString &lName, const QString &lType);
    // Sets the primary key from the key columns read; only a single-column key names one.
    void SetPrimaryKey(const QStringList &lKeyColumns);

    TQamCatalogueSource *fSource;
    QString fTable;
    QStringList fFields;
    QStringList fForegins;
    QStringList fTypes;
    QString fPrimaryKey = QStringLiteral("id");
};

// One entry per table name (compared without regard to case). Entries are shared: one
// handed out stays valid after Clear. Safe to use from several threads.
class TQamTablesInfoCache
{
public:
    explicit TQamTablesInfoCache(TQamCatalogueSource *lSource) : fSource(lSource) {}

    // The entry of a table; nothing when it was not read yet.
    std::shared_ptr<const TQamTableInfoCache> FindTable(const QString &lTable) const;
    // Reads a new entry and files it; nothing (and nothing filed) when reading raised.
    std::shared_ptr<const TQamTableInfoCache> AddTable(const QString &lTable);
    // FindTable, else AddTable.
    std::shared_ptr<const TQamTableInfoCache> Table(const QString &lTable);
    void Clear();

private:
    TQamCatalogueSource *fSource;
    mutable std::mutex fMutex;
    std::map<QString, std::shared_ptr<const TQamTableInfoCache>> fTables;   // by lower-cased name
    uint64_t fGeneration = 0;   // counts Clear: an entry read across a Clear is not filed
};
