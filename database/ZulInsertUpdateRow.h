// TQamInsertUpdateRow: collects typed column values for one row of one table and writes
// them with one INSERT or UPDATE in the words of the connection's server. Values are
// normalised on the way in (types from the table, trimmed texts, dates as "yyyy-mm-dd",
// empty numbers as 0, encrypted columns encrypted, empty foreign keys as NULL) and rendered
// per column type and server on the way out; blobs are written after the statement.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TQamDatabase;
class TQamTable;

// One column value of a row.
struct TQamInsertRowItem
{
    QString Name;          // lower-cased
    QString Type;          // without its size: "varchar", "int", "datetime", "blob", ...
    QString MetaType;      // how the value is rendered: the type, or "add_time", "currency", ...
    QString Value;         // the value as it will be rendered
    QByteArray AnsiValue;  // the bytes given for a blob column; empty: the value's UTF-8 bytes
    int32_t Length = -1;   // the declared size; -1 when none
};

class TQamInsertUpdateRow
{
public:
    // Value markers.
    static const QString NullValue;          // "@NULL": written as NULL
    static const QString ForeignNull;        // "foreginnull": an empty foreign key, written as NULL
    static const QString FileValuePrefix;    // "@#@%" + file name: a blob column takes the file's content

    // An empty builder of TableName on M; "table#key" names the key column (else "id").
    TQamInsertUpdateRow(TQamDatabase *M, const QString &TableName);

    // Adds (or replaces, when an item of exactly that lower-case name exists) the column N of
    // type T and meta type T2 with the value V and the blob bytes AnsiV. With Verify a column
    // the table lacks is dropped silently. An empty T takes the table's type. Values of an
    // encrypted column are encrypted; a value already encrypted leaves the column out.
    void Add(const QString &N, const QString &T, const QString &T2, const QString &V, bool Verify,
             const QByteArray &AnsiV);
    void Add(const QString &N, const QString &T, const QString &V, bool Verify, const QByteArray &AnsiV);
    // A text value; the meta type is T; no column check.
    void AddS(const QString &N, const QString &T, const QString &V);
    void AddL(const QString &N, const QString &T, int32_t V);
    void AddEI(const QString &N, const QString &T, const QString &T2, int32_t V, bool Verify);
    void AddF(const QString &N, const QString &T, double V);
    void AddD(const QString &N, const QString &T, double V) { AddF(N, T, V); }
    void AddED(const QString &N, const QString &T, const QString &T2, double V, bool Verify);
    // "1" or "0".
    void AddB(const QString &N, const QString &T, bool B);
    // A text value with an explicit meta type; no column check.
    void AddX(const QString &N, const QString &T, const QString &T2, const QString &V);
    // add_time and modyf_time with the time now (types from the table), and with IDU above 0
    // add_id_user and modyf_id_user; each only when the table has the column. An update
    // leaves add_time and add_id_user as the insert wrote them.
    void AddStandardFields(int32_t IDU);

    // Adds the columns of the single row Query answers: all of them with an empty Template,
    // else the pairs "target=source;..." (an empty source: the target's name; a source the
    // row lacks: an empty value). Types come from the table; columns it lacks are dropped.
    // Answers the result set (the caller's), nothing (and adds nothing) unless exactly one
    // row came back. Raises what the query raises.
    std::unique_ptr<TQamTable> LoadDataFromQueryExt(const QString &Query, const QString &Template);
    void LoadDataFromQuery(const QString &Query, const QString &Template);
    void LoadDataFormQuery(const QString &Query, const QString &Template) { LoadDataFromQuery(Query, Template); }

    // An item of exactly that (lower-case) name; GetValue its value, else lDef.
    bool FindExists(const QString &lName) const;
    QString GetValue(const QString &lName, const QString &lDef) const;
    int32_t Count() const { return int32_t(fLista.size()); }
    const std::vector<TQamInsertRowItem> &List() const { return fLista; }
    // The last statement built.
    const QString &Query() const { return fQuery; }
    const QString &TableName() const { return fTableName; }
    const QString &TablePrimaryKey() const { return fTablePrimaryKey; }
    void Clear();

    // Inserts (ID below 1) or updates the row ID. Answers the new row's id for an insert (the
    // server's own for that connection), -1 when the insert failed; ID for an update. -1 with
    // no items or a lost connection that cannot be resumed; nothing runs then. Raises ZulError
    // for a value that should be a date and is none (nothing runs), and what ExecSQL raises.
    int32_t Execute(int32_t ID);
    // The same with the id as text ("", "0" and "-1" insert).
    int32_t ExecuteS(const QString &ID);
    // Updates every row that meets lCondition (an SQL condition on the table's columns) with
    // the items; blob columns are not written. Answers how many rows changed; -1 with no
    // items, a lost connection that cannot be resumed, or a statement that did not run.
    // Raises as Execute.
    int64_t UpdateWhere(const QString &lCondition);

private:
    int32_t ExecuteInsert();
    int32_t ExecuteUpdate(const QString &ID);
    // The items' "name=value" pairs of an UPDATE, joined by commas.
    QString UpdateAssignments() const;
    void AddUniqueRowId();
    // The statement text of a value in an INSERT; may turn a Unix time into its date-time text.
    QString InsertValue(TQamInsertRowItem &lItem) const;
    // "name=value" for an UPDATE; empty when the item writes nothing.
    QString UpdateAssignment(const TQamInsertRowItem &lItem) const;
    QString IntegerValue(const TQamInsertRowItem &lItem) const;
    QString DoubleValue(const TQamInsertRowItem &lItem) const;
    QString DateValue(const QString &lValue) const;
    QString DateTimeValue(const QString &lText) const;
    QString ServerClock() const;
    QString OtherValue(const QString &lValue) const;
    // "key=value" for a row key: a number as written, any other key as a quoted text.
    QString KeyCondition(const QString &lRowKey) const;
    void WriteBlobs(const QString &lRowKey);
    bool BlobsGoWithTheRow() const;
    static QByteArray BlobValue(const TQamInsertRowItem &lItem);
    QString QuotedTable() const;
    bool IsDateTimeItem(const TQamInsertRowItem &lItem) const;
    bool IsServerClockItem(const TQamInsertRowItem &lItem) const;

    std::vector<TQamInsertRowItem> fLista;
    QString fTableName;
    QString fTablePrimaryKey = QStringLiteral("id");
    int32_t fAddIDIndex = -1;
    TQamDatabase *fQamDB;
    QString fQuery;
};
