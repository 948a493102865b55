// Tables from table descriptions: CREATE and ALTER per server, the table-name list, the
// column questions the metadata cache answers, the ALTER TABLE translation (with SQLite's
// table rebuild), and the other table operations.
#include "database/ZulDatabases.h"

#include "database/ZulDbBackend.h"
#include "database/ZulDbTimings.h"
#include "core/ZulError.h"
#include "database/ZulTableDescription.h"

#include <QMap>
#include <QRegularExpression>

namespace {

// A name inside a quoted SQL text, and a SQLite identifier.
QString QuotedText(const QString &S)
{
    return QLatin1Char('\'') + QString(S).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString QuotedName(const QString &S)
{
    return QLatin1Char('"') + QString(S).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Runs a statement whose failure does not count (indexes, foreign keys).
void Optional(TQamDatabase &lDb, const QString &SQL)
{
    try {
        lDb.ExecSQLInline(SQL);
    } catch (const ZulError &) {
    }
}

// The column an ALTER TABLE target names first ("c", "column c varchar(10)" -> "c").
QString TargetColumn(const QString &lTarget, QString &lRest)
{
    QString target = lTarget.trimmed();
    if (target.startsWith(QLatin1String("column "), Qt::CaseInsensitive))
        target = target.mid(7).trimmed();
    const qsizetype blank = target.indexOf(QLatin1Char(' '));
    lRest = blank < 0 ? QString() : target.mid(blank + 1).trimmed();
    return blank < 0 ? target : target.left(blank);
}

// The statements that rebuild a SQLite table with one column dropped (empty lNewName) or
// changed to lNewName with the definition lDefinition: the copy with the same columns,
// defaults, key, foreign keys, indexes and triggers, the rows copied by name. Raises
// ZulError for a missing table or column and for dropping a key column.
class TSQLiteRebuild
{
public:
    TSQLiteRebuild(TQamDatabase &lDb, const QString &lTable, const QString &lColumn, const QString &lNewName,
                   const QString &lDefinition)
        : fDb(lDb), fTable(lTable), fColumn(lColumn), fNewName(lNewName), fDefinition(lDefinition),
          fDrop(lNewName.isEmpty())
    {
        ReadColumns();
        ReadKey();
        ReadForeignKeys();
        ReadIndexes();
        ReadTriggers();
    }

    QStringList Statements() const
    {
        const QString copy = QuotedName(QStringLiteral("tmp_") + fTable);
        QStringList statements = {
            QStringLiteral("DROP TABLE IF EXISTS ") + copy,
            QStringLiteral("CREATE TABLE %1 (%2)").arg(copy, fDefinitions.join(QLatin1Char(','))),
            QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                .arg(copy, fNewNames.join(QLatin1Char(',')), fOldNames.join(QLatin1Char(',')), QuotedName(fTable)),
            QStringLiteral("DROP TABLE ") + QuotedName(fTable),
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(copy, QuotedName(fTable)),
        };
        return statements + fAfter;
    }

private:
    QString Table() const { return QuotedText(fTable); }
    bool IsTarget(const QString &lName) const { return lName.compare(fColumn, Qt::CaseInsensitive) == 0; }
    QString Renamed(const QString &lName) const { return IsTarget(lName) ? fNewName : lName; }
    bool InvolvesDropped(const QStringList &lNames) const
    {
        return fDrop && lNames.contains(fColumn, Qt::CaseInsensitive);
    }

    void ReadColumns()
    {
        fCreateSql = fDb.RunQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=%1")
                                      .arg(Table()))
                         .Rows.value(0).value(0).toString();
        if (fCreateSql.isEmpty())
            throw ZulError(QStringLiteral("no such table: %1").arg(fTable));
        bool found = false;
        for (const QVariantList &row : fDb.RunQuery(QStringLiteral("PRAGMA table_info(%1)").arg(Table())).Rows) {
            const QString name = row.value(1).toString();
            const bool key = row.value(5).toInt() > 0;
            found = found || IsTarget(name);
            if (IsTarget(name) && fDrop) {
                if (key)
                    throw ZulError(QStringLiteral("cannot drop the key column %1 of %2").arg(name, fTable));
                continue;
            }
            QString definition = QuotedName(Renamed(name)) + QLatin1Char(' ');
            if (IsTarget(name)) {
                definition += fDefinition;
            } else {
                definition += row.value(2).toString();
                if (row.value(3).toInt() != 0)
                    definition += QStringLiteral(" NOT NULL");
                if (!row.value(4).isNull())
                    definition += QStringLiteral(" DEFAULT ") + row.value(4).toString();
            }
            if (key)
                fKeys.append(fDefinitions.size());
            fDefinitions.append(definition);
            fOldNames.append(QuotedName(name));
            fNewNames.append(QuotedName(Renamed(name)));
        }
        if (!found)
            throw ZulError(QStringLiteral("no such column: %1").arg(fColumn));
    }

    // An INTEGER key column is the row id (with its AUTOINCREMENT); any other key a constraint.
    void ReadKey()
    {
        if (fKeys.size() == 1) {
            QString &definition = fDefinitions[fKeys.first()];
            const QString type = definition.section(QLatin1Char(' '), 1, 1);
            if (type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
                definition += QStringLiteral(" PRIMARY KEY");
                if (fCreateSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
                    definition += QStringLiteral(" AUTOINCREMENT");
                return;
            }
        }
        QStringList names;
        for (int key : fKeys)
            names.append(fNewNames.at(key));
        if (!names.isEmpty())
            fDefinitions.append(QStringLiteral("PRIMARY KEY(") + names.join(QLatin1Char(',')) + QLatin1Char(')'));
    }

    // One constraint per reference; those of a dropped column go with it.
    void ReadForeignKeys()
    {
        struct Reference
        {
            QString table, onUpdate, onDelete;
            QStringList from, to;
        };
        QMap<int, Reference> references;
        for (const QVariantList &row : fDb.RunQuery(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(Table())).Rows) {
            Reference &reference = references[row.value(0).toInt()];
            reference.table = row.value(2).toString();
            reference.onUpdate = row.value(5).toString();
            reference.onDelete = row.value(6).toString();
            reference.from.append(row.value(3).toString());
            if (!row.value(4).toString().isEmpty())
                reference.to.append(QuotedName(row.value(4).toString()));
        }
        for (const Reference &reference : references) {
            if (InvolvesDropped(reference.from))
                continue;
            QStringList from;
            for (const QString &name : reference.from)
                from.append(QuotedName(Renamed(name)));
            const QString to = reference.to.isEmpty()
                                   ? QString()
                                   : QLatin1Char('(') + reference.to.join(QLatin1Char(',')) + QLatin1Char(')');
            fDefinitions.append(QStringLiteral("FOREIGN KEY (%1) REFERENCES %2%3 ON UPDATE %4 ON DELETE %5")
                                    .arg(from.join(QLatin1Char(',')), QuotedName(reference.table), to,
                                         reference.onUpdate, reference.onDelete));
        }
    }

    // Indexes made by CREATE INDEX and by UNIQUE, made again on the new columns.
    void ReadIndexes()
    {
        for (const QVariantList &row : fDb.RunQuery(QStringLiteral("PRAGMA index_list(%1)").arg(Table())).Rows) {
            const QString name = row.value(1).toString();
            const QString origin = row.value(3).toString();
            if (origin == QLatin1String("pk"))
                continue;
            QStringList columns;
            for (const QVariantList &part :
                 fDb.RunQuery(QStringLiteral("PRAGMA index_info(%1)").arg(QuotedText(name))).Rows)
                columns.append(part.value(2).toString());
            // An index on an expression has no column names: it cannot be carried over by name.
            if (InvolvesDropped(columns) || columns.contains(QString()))
                continue;
            QStringList quoted;
            for (const QString &column : columns)
                quoted.append(QuotedName(Renamed(column)));
            const QString newName =
                origin == QLatin1String("c") ? name : QStringLiteral("zu_%1_%2").arg(fTable).arg(fAfter.size());
            fAfter.append(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                              .arg(row.value(2).toInt() != 0 ? QStringLiteral("UNIQUE ") : QString(),
                                   QuotedName(newName), QuotedName(fTable), quoted.join(QLatin1Char(','))));
        }
    }

    void ReadTriggers()
    {
        const QString triggers = QStringLiteral("SELECT sql FROM sqlite_master WHERE type='trigger' AND tbl_name=%1");
        for (const QVariantList &row : fDb.RunQuery(triggers.arg(Table())).Rows)
            fAfter.append(row.value(0).toString());
    }

    TQamDatabase &fDb;
    QString fTable;
    QString fColumn;
    QString fNewName;
    QString fDefinition;
    bool fDrop;
    QString fCreateSql;
    QStringList fDefinitions;
    QStringList fOldNames;
    QStringList fNewNames;
    QList<int> fKeys;     // positions in fDefinitions of the key columns
    QStringList fAfter;   // indexes and triggers, made once the copy has the table's name
};

} // namespace

// ---- Creating and extending --------------------------------------------------------------

// Dropping a Firebird table leaves its generator behind: a table made again under the same
// name uses it on, rather than failing to make it twice.
bool TQamDatabase::KeyCounterExists(const QString &lTable)
{
    if (fDialect.Kind() != TQamServerKind::Firebird)
        return false;
    const QString name = QuotedText((lTable + QStringLiteral("_id_seq")).toUpper());
    const QString query = QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME=%1");
    return !RunQuery(query.arg(name)).Rows.isEmpty();
}

bool TQamDatabase::CreateTable(const QString &lTableName, const QString &fTableBody, bool Temporary)
{
    const TQamTableSql tableSql(fDialect.Kind());
    const TQamCreateStatements statements =
        tableSql.CreateTable(lTableName, ParseTableDescription(fTableBody), Temporary);
    ExecSQL(statements.Create);
    for (const QString &statement : statements.KeySupport)
        if (!KeyCounterExists(SplitTableKey(lTableName).Table))
            ExecSQL(statement);
    for (const QString &index : statements.Indexes)
        Optional(*this, index);
    ClearBuffers();
    return true;
}

bool TQamDatabase::AlterTable(const QString &lTableName, const QString &fTableBody)
{
    const TQamTableName name = SplitTableKey(lTableName);
    // Another connection may have made the table since this one listed them.
    RefreshTableList();
    if (!TableExists(name.Table))
        return CreateTable(lTableName, fTableBody, false);

    // Read afresh: a column another connection added meanwhile is not added twice.
    const TQamTableInfoCache existing(this, name.Table);
    const TQamTableSql tableSql(fDialect.Kind());
    const QList<TQamColumnDescription> columns = ParseTableDescription(fTableBody);
    QStringList indexes;
    QStringList foreignKeys;
    bool added = false;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const TQamColumnDescription &column = columns.at(i);
        if (column.Name.isEmpty() || existing.FieldExists(column.Name))
            continue;
        const TQamAddColumnStatements statements = tableSql.AddColumn(name.Table, column, int32_t(i));
        if (statements.Add.isEmpty())
            continue;
        ExecSQL(statements.Add);
        added = true;
        if (!statements.Index.isEmpty())
            indexes.append(statements.Index);
        if (!statements.ForeignKey.isEmpty())
            foreignKeys.append(statements.ForeignKey);
    }
    for (const QString &index : indexes)
        Optional(*this, index);
    if (fDialect.Kind() != TQamServerKind::SQLite)
        for (const QString &foreignKey : foreignKeys)
            Optional(*this, foreignKey);
    if (added)
        ClearBuffers();
    return true;
}

QString TQamDatabase::GetCreateStructure(const QString &fTableName)
{
    QStringList names;
    QStringList types;
    TableInfo(fTableName, names, types);
    QString structure;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) == QLatin1String("id"))
            continue;
        structure += names.at(i) + QLatin1Char(';') + types.value(i).section(QLatin1Char(' '), 0, 0)
                     + QStringLiteral(";250;;0;@");
    }
    return structure;
}

// ---- ALTER TABLE per server ----------------------------------------------------------------

QString TQamDatabase::TranslateAlterTable(const QString &SQL)
{
    switch (fDialect.Kind()) {
    case TQamServerKind::SQLite: {
        const TQamAlterStatement statement = ParseAlterStatement(SQL, true);
        const QString &action = statement.Action;
        if (action == QLatin1String("add") || action == QLatin1String("rename"))
            return SQL;
        QString rest;
        const QString column = TargetColumn(statement.Target, rest);
        if (action == QLatin1String("drop")) {
            SQLiteRebuildTable(statement.Table, column, QString(), QString());
        } else if (action == QLatin1String("modify")) {
            SQLiteRebuildTable(statement.Table, column, column, rest);
        } else if (action == QLatin1String("change")) {
            QString definition;
            const QString newName = TargetColumn(rest, definition);
            SQLiteRebuildTable(statement.Table, column, newName, definition);
        }
        return QString();
    }
    case TQamServerKind::SqlServer:
        return TQamTableSql::SqlServerAlterTable(SQL);
    case TQamServerKind::Firebird: {
        const QString sql = QString(SQL).replace(QLatin1String(" rename to "), QLatin1String(" rename "));
        const TQamAlterStatement statement = ParseAlterStatement(sql, false);
        if (statement.Action != QLatin1String("rename"))
            return sql;
        const QString from = QuotedText(statement.Table.toUpper());
        const QString to = QuotedText(statement.Target.toUpper());
        ExecSQLInline(QStringLiteral("UPDATE RDB$RELATIONS SET RDB$RELATION_NAME=%1 WHERE RDB$RELATION_NAME=%2")
                          .arg(to, from));
        ExecSQLInline(QStringLiteral("UPDATE RDB$RELATION_FIELDS SET RDB$RELATION_NAME=%1 WHERE RDB$RELATION_NAME=%2 "
                                     "and RDB$SYSTEM_FLAG=0")
                          .arg(to, from));
        return QString();
    }
    case TQamServerKind::PostgreSQL: {
        const TQamAlterStatement statement = ParseAlterStatement(SQL, true);
        if (statement.Action != QLatin1String("modify"))
            return SQL;
        ExecSQLInline(TQamTableSql::PostgreSQLModifyColumn(statement.Table, statement.Target));
        return QString();
    }
    default:
        return SQL;
    }
}

// SQLite has no way to drop or change a column in place that keeps everything else: the
// table is copied into a new one with the column changed, inside one transaction, and the
// copy takes the old one's name, indexes and triggers. Any failure rolls all of it back.
void TQamDatabase::SQLiteRebuildTable(const QString &lTable, const QString &lColumn, const QString &lNewName,
                                      const QString &lDefinition)
{
    // With foreign keys enforced, dropping the old table would delete or orphan the rows
    // that refer to it; enforcement is off while the table is replaced (SQLite allows that
    // only outside a transaction).
    const bool ownTransaction = !InTransaction();
    const bool enforced = RunQuery(QStringLiteral("PRAGMA foreign_keys")).Rows.value(0).value(0).toInt() != 0;
    if (enforced && !ownTransaction)
        throw ZulError(QStringLiteral("The table %1 cannot be rebuilt inside a transaction while foreign keys are "
                                      "enforced")
                           .arg(lTable));
    if (enforced)
        ExecSQLInline(QStringLiteral("PRAGMA foreign_keys = OFF"));
    const auto restore = [&] {
        if (enforced)
            ExecSQLInline(QStringLiteral("PRAGMA foreign_keys = ON"));
        ClearBuffers();
    };
    try {
        // Holding the write lock from the start: the copy is read before it is written, and
        // no other connection may change the table in between.
        if (ownTransaction && !BeginWriteTransaction())
            throw ZulError(QStringLiteral("The table %1 cannot be rebuilt: no transaction could be started").arg(lTable));
        // Read inside the transaction, so that the copy matches the table it replaces.
        const TSQLiteRebuild rebuild(*this, lTable, lColumn, lNewName, lDefinition);
        for (const QString &statement : rebuild.Statements())
            ExecSQLInline(statement);
        if (ownTransaction && !Commit())
            throw ZulError(QStringLiteral("The rebuilt table %1 could not be committed").arg(lTable));
    } catch (...) {
        if (ownTransaction && InTransaction())
            Rollback();
        restore();
        throw;
    }
    restore();
}

// ---- Table names ---------------------------------------------------------------------------

void TQamDatabase::RefreshTableList()
{
    if (!fBackend)
        return;
    QStringList names;
    try {
        TQamConnectionLockGuard guard(fLock, QString(), DatabaseTimings().FileLockWaitMs);
        EnsureOpen();
        OnOwnThread([this, &names] { names = fBackend->TableNames(); });
    } catch (const ZulError &error) {
        if (!TestZConnection(error.message()))
            return;
        QString sql = QStringLiteral("show tables");
        int32_t offset = 0;
        int32_t count = 0;
        fDialect.RewriteSQL(sql, QStringLiteral("show"), offset, count);
        for (const QVariantList &row : RunQuery(sql).Rows)
            names.append(row.value(0).toString());
    }
    for (QString &name : names) {
        name = name.trimmed();
        if (name.startsWith(QLatin1Char('`')) && name.size() > 1)
            name = name.mid(1).chopped(1);
    }
    std::lock_guard<std::mutex> lock(fTableListMutex);
    fTableList = names;
    fTableListRead = true;
}

QStringList TQamDatabase::TableList()
{
    {
        std::lock_guard<std::mutex> lock(fTableListMutex);
        if (fTableListRead)
            return fTableList;
    }
    RefreshTableList();
    std::lock_guard<std::mutex> lock(fTableListMutex);
    return fTableList;
}

bool TQamDatabase::TableExists(const QString &TableName)
{
    return TableList().contains(TableName.trimmed(), Qt::CaseInsensitive);
}

QString TQamDatabase::Tables()
{
    QString text;
    for (const QString &name : TableList())
        text += name + QLatin1Char(';');
    return text;
}

void TQamDatabase::Tables(QStringList &L)
{
    L = TableList();
}

bool TQamDatabase::ClearBuffers()
{
    {
        std::lock_guard<std::mutex> lock(fTableListMutex);
        fTableList.clear();
        fTableListRead = false;
    }
    fTablesCache.Clear();
    ClearCachedQuery(-1);
    return true;
}

// ---- Column metadata -----------------------------------------------------------------------

void TQamDatabase::TableInfo(const QString &T, QStringList &L1, QStringList &L2)
{
    const std::shared_ptr<const TQamTableInfoCache> info = fTablesCache.Table(T);
    L1 = info ? info->Fields() : QStringList();
    L2 = info ? info->Types() : QStringList();
}

void TQamDatabase::Fields(QStringList &L, const QString &fTableName)
{
    const std::shared_ptr<const TQamTableInfoCache> info = fTablesCache.Table(fTableName);
    L = info ? info->Fields() : QStringList();
}

QString TQamDatabase::PrimaryKeyForTable(const QString &TableName)
{
    const std::shared_ptr<const TQamTableInfoCache> info = fTablesCache.Table(TableName);
    return info ? info->PrimaryKey() : QStringLiteral("id");
}

bool TQamDatabase::FieldExists(const QString &FieldName, const QString &TableName)
{
    if (TableName.trimmed().isEmpty())
        return false;
    const std::shared_ptr<const TQamTableInfoCache> info = fTablesCache.Table(TableName);
    return info && info->FieldExists(FieldName.section(QLatin1Char('.'), -1));
}

bool TQamDatabase::FieldForegin(const QString &FieldName, const QString &TableName)
{
    const std::shared_ptr<const TQamTableInfoCache> info = fTablesCache.Table(TableName);
    return info && info->isForegin(FieldName);
}

QString TQamDatabase::FieldType(const QString &FieldName, const QString &TableName)
{
    const std::shared_ptr<const TQamTableInfoCache> info = fTablesCache.Table(TableName);
    return info ? info->FieldTypeByName(FieldName) : QString();
}

QString TQamDatabase::FieldTypeExt(const QString &FieldName, const QString &TableName, int32_t &Len)
{
    const QString type = FieldType(FieldName, TableName).toLower();
    Len = -1;
    const qsizetype open = type.indexOf(QLatin1Char('('));
    if (open < 0)
        return type;
    bool ok = false;
    const int32_t size = type.mid(open + 1, type.indexOf(QLatin1Char(')'), open) - open - 1).toInt(&ok);
    Len = ok ? size : -1;
    return type.left(open);
}

bool TQamDatabase::FieldEncrypted(const QString &FieldName, const QString &TableName)
{
    return fCrypt.FieldEncrypted(TableName, FieldName);
}

bool TQamDatabase::AddEncryptedField(const QString &lTableName, const QString &lFieldName, bool rozeslij)
{
    fCrypt.Add(lTableName, lFieldName);
    if (TQamDatabase *parent = InheritedFrom(); rozeslij && parent != nullptr)
        parent->AddEncryptedField(lTableName, lFieldName, false);
    return false;
}

QString TQamDatabase::AddFieldsWithPrefix(const QString &lTable, const QString &lPrefix)
{
    QStringList names;
    Fields(names, lTable);
    QString text;
    for (const QString &name : names)
        if (name.size() == 7 && name.startsWith(QLatin1Char('z')) && name.at(3) == QLatin1Char('_')
            && name.at(4).isDigit())
            text += QLatin1Char(',') + lPrefix + name;
    return text;
}

// ---- Other table operations ----------------------------------------------------------------

bool TQamDatabase::CreateTrigger(const QString &Table, const QString &Name, const QString &Query)
{
    static const QRegularExpression kOldId(QStringLiteral(":oldid:"), QRegularExpression::CaseInsensitiveOption);
    const QString body = QString(Query).replace(kOldId, QStringLiteral("OLD.id"));
    const QString head = QStringLiteral("CREATE TRIGGER del_") + Name + QStringLiteral(" BEFORE DELETE ON ") + Table;
    switch (fDialect.Kind()) {
    case TQamServerKind::SQLite:
        ExecSQL(head + QStringLiteral("\r\nFOR EACH ROW\r\nBEGIN\r\n") + body + QStringLiteral(";\r\nEND;"));
        return true;
    case TQamServerKind::MySQL:
        ExecSQL(head + QStringLiteral("\r\nFOR EACH ROW BEGIN \r\n") + body + QStringLiteral(";\r\nEND\r\n"));
        return true;
    default:
        return false;
    }
}

bool TQamDatabase::RenameTable(const QString &OldName, const QString &NewName)
{
    if (!TableExists(OldName) || TableExists(NewName))
        return false;
    const int32_t result = ExecSQL(QStringLiteral("ALTER TABLE ") + OldName + QStringLiteral(" RENAME TO ") + NewName);
    ClearBuffers();
    return result >= 0;
}

bool TQamDatabase::EmptyTable(const QString &TableName, bool Empty)
{
    if (!TableExists(TableName))
        return true;
    if (Empty)
        ExecSQL(QStringLiteral("DELETE FROM ") + TableName);
    return !RowExists(TableName, QString());
}

int32_t TQamDatabase::SetCounterTable(const QString &fTableName, int32_t Value)
{
    if (!FieldExists(QStringLiteral("id"), fTableName))
        return Value;
    int32_t counter = Value;
    if (Value < 0)
        counter = RunQuery(QStringLiteral("SELECT max(id) FROM ") + fTableName).Rows.value(0).value(0).toInt() + 1;
    const QString sequence = fTableName + QStringLiteral("_id_seq");
    const QString n = QString::number(counter);
    switch (fDialect.Kind()) {
    case TQamServerKind::PostgreSQL:
        ExecSQLInline(QStringLiteral("SELECT setval('%1', %2,false)").arg(sequence, n));
        break;
    case TQamServerKind::Oracle:
        ExecSQLInline(QStringLiteral("DROP SEQUENCE ") + sequence);
        ExecSQLInline(QStringLiteral("CREATE SEQUENCE %1 START WITH %2 INCREMENT BY 1").arg(sequence, n));
        break;
    case TQamServerKind::Firebird:
        // A generator hands out its value plus one: the next row is to get the counter itself.
        ExecSQLInline(QStringLiteral("SET GENERATOR %1 TO %2").arg(sequence).arg(counter - 1));
        break;
    case TQamServerKind::MySQL:
        ExecSQLInline(QStringLiteral("ALTER TABLE %1 AUTO_INCREMENT=%2").arg(fTableName, n));
        break;
    case TQamServerKind::SqlServer:
        ExecSQLInline(QStringLiteral("DBCC CHECKIDENT ('%1',RESEED,%2)").arg(fTableName, n));
        break;
    default:
        break;
    }
    return Value;
}

void TQamDatabase::ForeginKeysDisabled()
{
    if (fDialect.Kind() == TQamServerKind::MySQL)
        ExecSQLInline(
            QStringLiteral("/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */"));
    else if (fDialect.Kind() == TQamServerKind::SQLite)
        ExecSQLInline(QStringLiteral("PRAGMA foreign_keys = OFF"));
}

void TQamDatabase::ForeginKeysRestore()
{
    if (fDialect.Kind() == TQamServerKind::MySQL)
        ExecSQLInline(QStringLiteral("/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */"));
    else if (fDialect.Kind() == TQamServerKind::SQLite)
        ExecSQLInline(QStringLiteral("PRAGMA foreign_keys = ON"));
}

std::unique_ptr<TQamInsertUpdateRow> TQamDatabase::InsertUpdateRow(const QString &fTableName)
{
    return std::make_unique<TQamInsertUpdateRow>(this, fTableName);
}
