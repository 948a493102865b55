// Table descriptions: the compact text ("name;varchar;40;;1@qty;int;;0") that tables are
// created and extended from, read into columns; and the SQL text each server needs to
// create such a table, add a column to it, and carry out an ALTER TABLE statement.
// Only text is made here: TQamDatabase runs it.
#pragma once

#include "database/ZulSqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// One column of a table description.
struct TQamColumnDescription
{
    QString Name;          // empty: the part adds no column
    QString Type;          // the type name without its size ("varchar")
    QString Size;          // field 2; else the size in parentheses of field 1; else "150"
    QString Default;       // empty: no default clause
    bool Index = false;    // "1" or "true": an index on the column
    QString ForeignTable;  // empty: no foreign key; else the table whose "id" the column refers to
    QString ForeignRule;   // "NULL" (ON DELETE SET NULL) or the upper-cased rule written after "#"
};

// A table name with its key: "t" has the key "id", "t#" none, "t#nr" the key "nr" and
// "t#a,b" the composite key "a,b". Both parts lower-cased.
struct TQamTableName
{
    QString Table;
    QString Key;
};

TQamTableName SplitTableKey(const QString &lTableName);

// The columns of a table description, in order: parts separated by "@" (empty parts
// skipped), each split at ";" (empty fields kept, missing ones read as empty); the whole
// text lower-cased first. Never fails: a part with no name comes back with an empty Name.
QList<TQamColumnDescription> ParseTableDescription(const QString &fTableBody);

// The parts of an ALTER TABLE statement: "alter table <table> <action> <target>".
struct TQamAlterStatement
{
    QString Table;    // as written
    QString Action;   // lower case: "add", "drop", "modify", "change", "rename", ...
    QString Target;   // the rest after the action
};

// Reads "ALTER TABLE t ACTION target" (the words in any case). lTrim trims the pieces
// between the steps (every server but Firebird does). Never fails: missing parts are empty.
TQamAlterStatement ParseAlterStatement(const QString &SQL, bool lTrim);

// Statements that create a table: the CREATE TABLE itself, what must follow it for the
// key (a generator or sequence) and the index statements, whose failure does not count.
struct TQamCreateStatements
{
    QString Create;
    QStringList KeySupport;
    QStringList Indexes;
};

// Statements that extend a table by one column.
struct TQamAddColumnStatements
{
    QString Add;          // empty when the server cannot have this column (Firebird "start", "max")
    QString Index;        // empty without an index flag
    QString ForeignKey;   // empty without a foreign table, and on servers that get none
};

class TQamTableSql
{
public:
    explicit TQamTableSql(TQamServerKind lKind) : fKind(lKind) {}

    // The column type of a lower-case type name (without size) and a size, for this server.
    QString ColumnTypeSQL(const QString &lType, const QString &lSize) const;
    // The column type with its default clause.
    QString ColumnDefinition(const TQamColumnDescription &lColumn) const;

    // CREATE [TEMPORARY] TABLE for a table name with key (see SplitTableKey) and its columns.
    TQamCreateStatements CreateTable(const QString &lTableName, const QList<TQamColumnDescription> &lColumns,
                                     bool lTemporary) const;
    // ALTER TABLE ... ADD for one column; lIndexNo numbers the index name.
    TQamAddColumnStatements AddColumn(const QString &lTable, const TQamColumnDescription &lColumn,
                                      int32_t lIndexNo) const;

    // An ALTER TABLE statement in SQL Server's words (sp_rename, ALTER COLUMN, DROP COLUMN,
    // types renamed); any other action unchanged.
    static QString SqlServerAlterTable(const QString &SQL);
    // A PostgreSQL "modify" target ("c varchar(10)") as ALTER COLUMN ... TYPE for lTable.
    static QString PostgreSQLModifyColumn(const QString &lTable, const QString &lTarget);

private:
    // Whether the server keeps foreign keys of table descriptions (MySQL and SQLite).
    bool KeepsForeignKeys() const;
    QString KeyClause(const QString &lKey) const;
    QString ForeignKeyClause(const QString &lColumn, const QString &lTable, const QString &lRule) const;

    TQamServerKind fKind;
};
