// Column metadata from each server's catalogue, and the per-connection cache of it.
#include "database/ZulTableMetadata.h"

#include "core/ZulError.h"

namespace {

// A table name inside a quoted SQL text.
QString Quoted(const QString &lName)
{
    return QLatin1Char('\'') + QString(lName).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString Text(const QVariantList &lRow, qsizetype lColumn)
{
    return lRow.value(lColumn).toString();
}

} // namespace

QString NormaliseColumnType(const QString &lType)
{
    QString base = lType;
    QString size;
    const qsizetype open = lType.indexOf(QLatin1Char('('));
    if (open >= 0) {
        base = lType.left(open);
        const qsizetype close = lType.indexOf(QLatin1Char(')'), open);
        size = lType.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
    }
    base = base.trimmed().toLower();
    if (base.startsWith(QLatin1String("int")) || base == QLatin1String("long"))
        base = QStringLiteral("int");
    else if (base == QLatin1String("float"))
        base = QStringLiteral("double");
    else if (base == QLatin1String("timestamp without time zone"))
        base = QStringLiteral("timestamp");
    else if (base == QLatin1String("character varying") || base == QLatin1String("varying"))
        base = QStringLiteral("varchar");
    else if (base == QLatin1String("smalldatetime"))
        base = QStringLiteral("date");
    else if (base == QLatin1String("clob") || base == QLatin1String("bytea"))
        base = QStringLiteral("blob");
    if (!size.isEmpty() && size != QLatin1String("0"))
        base += QLatin1Char('(') + size + QLatin1Char(')');
    return base;
}

// ---- One table ---------------------------------------------------------------------------

TQamTableInfoCache::TQamTableInfoCache(TQamCatalogueSource *lSource, const QString &lTable)
    : fSource(lSource), fTable(lTable)
{
    if (!fTable.isEmpty())
        AnalyzeTable();
}

void TQamTableInfoCache::AnalyzeTable()
{
    switch (fSource->CatalogueServer()) {
    case TQamServerKind::MySQL:
        ReadMySQL();
        break;
    case TQamServerKind::SQLite:
        ReadSQLite();
        break;
    case TQamServerKind::SqlServer:
        ReadSqlServer();
        break;
    case TQamServerKind::PostgreSQL:
        ReadPostgreSQL();
        break;
    case TQamServerKind::Firebird:
        ReadFirebird();
        break;
    default:
        break;
    }
}

void TQamTableInfoCache::AddField(const QString &lName, const QString &lType)
{
    fFields.append(lName.toLower());
    fTypes.append(NormaliseColumnType(lType));
}

void TQamTableInfoCache::SetPrimaryKey(const QStringList &lKeyColumns)
{
    if (lKeyColumns.size() == 1)
        fPrimaryKey = lKeyColumns.first();
}

void TQamTableInfoCache::ReadMySQL()
{
    QStringList keys;
    const TQamResultData columns = fSource->CatalogueQuery(QStringLiteral("DESCRIBE `%1`").arg(fTable));
    for (const QVariantList &row : columns.Rows) {
        AddField(Text(row, 0), Text(row, 1));
        if (Text(row, 3).toUpper() == QLatin1String("PRI"))
            keys.append(Text(row, 0).toLower());
    }
    SetPrimaryKey(keys);
    // Only references count: the key-column view also lists primary and unique keys.
    const TQamResultData foreign = fSource->CatalogueQuery(
        QStringLiteral("SELECT COLUMN_NAME,CONSTRAINT_NAME, REFERENCED_TABLE_NAME,REFERENCED_COLUMN_NAME FROM "
                       "INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE COLUMN_NAME<>'id' AND TABLE_NAME = %1 AND "
                       "TABLE_SCHEMA=DATABASE() AND REFERENCED_TABLE_NAME IS NOT NULL")
            .arg(Quoted(fTable)));
    for (const QVariantList &row : foreign.Rows)
        fForegins.append(Text(row, 0).toLower());
}

// SQLite's own catalogue pragmas, which read the CREATE text the way SQLite itself does
// (types with commas, quoted names and table constraints included).
void TQamTableInfoCache::ReadSQLite()
{
    QStringList keys;
    const TQamResultData columns = fSource->CatalogueQuery(QStringLiteral("PRAGMA table_info(%1)").arg(Quoted(fTable)));
    const qsizetype name = columns.ColumnIndex(QStringLiteral("name"));
    const qsizetype type = columns.ColumnIndex(QStringLiteral("type"));
    const qsizetype pk = columns.ColumnIndex(QStringLiteral("pk"));
    for (const QVariantList &row : columns.Rows) {
        const QString declared = Text(row, type).trimmed();
        AddField(Text(row, name), declared.isEmpty() ? QStringLiteral("varchar") : declared);
        if (row.value(pk).toInt() > 0)
            keys.append(Text(row, name).toLower());
    }
    SetPrimaryKey(keys);
    const TQamResultData foreign = fSource->CatalogueQuery(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(Quoted(fTable)));
    const qsizetype from = foreign.ColumnIndex(QStringLiteral("from"));
    for (const QVariantList &row : foreign.Rows)
        fForegins.append(Text(row, from).toLower());
}

void TQamTableInfoCache::ReadSqlServer()
{
    QString table = fTable;
    if (table.startsWith(QLatin1Char('[')) && table.endsWith(QLatin1Char(']')))
        table = table.mid(1).chopped(1);
    const TQamResultData columns = fSource->CatalogueQuery(
        QStringLiteral("SELECT column_name, data_type, character_maximum_length, column_default, is_nullable FROM "
                       "information_schema.columns WHERE table_name = %1")
            .arg(Quoted(table)));
    for (const QVariantList &row : columns.Rows) {
        QString type = Text(row, 1);
        const QString length = Text(row, 2);
        if (!length.isEmpty() && length.toLower() != QLatin1String("null"))
            type += QLatin1Char('(') + length + QLatin1Char(')');
        AddField(Text(row, 0), type);
    }
    const TQamResultData key = fSource->CatalogueQuery(
        QStringLiteral("SELECT column_name FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE "
                       "OBJECTPROPERTY(OBJECT_ID(constraint_name), 'IsPrimaryKey') = 1 AND table_name = %1")
            .arg(Quoted(table)));
    if (!key.Rows.isEmpty())
        fPrimaryKey = Text(key.Rows.first(), 0);
}

// PostgreSQL folds unquoted names to lower case; only the current schema's table counts.
void TQamTableInfoCache::ReadPostgreSQL()
{
    const QString table = Quoted(fTable.toLower());
    const TQamResultData columns = fSource->CatalogueQuery(
        QStringLiteral("SELECT column_name, udt_name, character_maximum_length FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                       "table_name = %1 AND table_schema = current_schema() ORDER BY ordinal_position")
            .arg(table));
    for (const QVariantList &row : columns.Rows) {
        QString type = Text(row, 1);
        if (!row.value(2).isNull() && !Text(row, 2).isEmpty())
            type += QLatin1Char('(') + Text(row, 2) + QLatin1Char(')');
        AddField(Text(row, 0), type);
    }
    QStringList keys;
    const TQamResultData constraints = fSource->CatalogueQuery(
        QStringLiteral("SELECT k.column_name, c.constraint_type FROM information_schema.table_constraints c JOIN "
                       "information_schema.key_column_usage k ON k.constraint_name = c.constraint_name AND "
                       "k.table_schema = c.table_schema AND k.table_name = c.table_name WHERE c.table_name = %1 AND "
                       "c.table_schema = current_schema() AND c.constraint_type IN ('PRIMARY KEY', 'FOREIGN KEY') "
                       "ORDER BY k.ordinal_position")
            .arg(table));
    for (const QVariantList &row : constraints.Rows) {
        if (Text(row, 1) == QLatin1String("PRIMARY KEY"))
            keys.append(Text(row, 0).toLower());
        else
            fForegins.append(Text(row, 0).toLower());
    }
    SetPrimaryKey(keys);
}

// Firebird's catalogue pads names to the width of its CHAR columns: every name is trimmed.
void TQamTableInfoCache::ReadFirebird()
{
    const QString table = Quoted(fTable.toUpper());
    const TQamResultData columns = fSource->CatalogueQuery(
        QStringLiteral("SELECT RDB$RELATION_FIELDS.RDB$FIELD_NAME AS COLUMN_NAME,RDB$TYPES.RDB$TYPE_NAME AS DATA_TYPE,"
                       "RDB$FIELDS.RDB$CHARACTER_LENGTH FROM RDB$RELATIONS INNER JOIN RDB$RELATION_FIELDS ON "
                       "RDB$RELATIONS.RDB$RELATION_NAME = RDB$RELATION_FIELDS.RDB$RELATION_NAME "
                       "LEFT JOIN RDB$FIELDS ON RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = RDB$FIELDS.RDB$FIELD_NAME "
                       "LEFT JOIN RDB$TYPES ON RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE "
                       "WHERE RDB$RELATIONS.RDB$RELATION_NAME = %1 "
                       "AND RDB$RELATIONS.RDB$SYSTEM_FLAG = 0 AND RDB$TYPES.RDB$FIELD_NAME='RDB$FIELD_TYPE' "
                       "ORDER BY RDB$RELATION_FIELDS.RDB$FIELD_POSITION")
            .arg(table));
    for (const QVariantList &row : columns.Rows) {
        QString type = Text(row, 1).trimmed();
        if (!row.value(2).isNull())
            type += QLatin1Char('(') + Text(row, 2) + QLatin1Char(')');
        AddField(Text(row, 0).trimmed(), type);
    }
    QStringList keys;
    const TQamResultData constraints = fSource->CatalogueQuery(
        QStringLiteral("SELECT s.RDB$FIELD_NAME, c.RDB$CONSTRAINT_TYPE FROM RDB$RELATION_CONSTRAINTS c JOIN "
                       "RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$RELATION_NAME = %1 "
                       "AND c.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'FOREIGN KEY') ORDER BY s.RDB$FIELD_POSITION")
            .arg(table));
    for (const QVariantList &row : constraints.Rows) {
        if (Text(row, 1).trimmed() == QLatin1String("PRIMARY KEY"))
            keys.append(Text(row, 0).trimmed().toLower());
        else
            fForegins.append(Text(row, 0).trimmed().toLower());
    }
    SetPrimaryKey(keys);
}

QString TQamTableInfoCache::FieldTypeByName(const QString &lName) const
{
    const qsizetype at = fFields.indexOf(lName.toLower());
    return at < 0 ? QString() : fTypes.value(at);
}

QString TQamTableInfoCache::FieldTypeByIndex(int32_t k) const
{
    return k < 0 ? QString() : fTypes.value(k);
}

bool TQamTableInfoCache::FieldExists(const QString &lName) const
{
    return fFields.contains(lName.toLower());
}

bool TQamTableInfoCache::isForegin(const QString &lName) const
{
    return fForegins.contains(lName.toLower());
}

// ---- The cache ----------------------------------------------------------------------------

std::shared_ptr<const TQamTableInfoCache> TQamTablesInfoCache::FindTable(const QString &lTable) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    const auto found = fTables.find(lTable.toLower());
    return found == fTables.end() ? nullptr : found->second;
}

std::shared_ptr<const TQamTableInfoCache> TQamTablesInfoCache::AddTable(const QString &lTable)
{
    // Read without the cache's lock: the catalogue query waits for the connection, and a
    // thread holding the connection may be asking the cache meanwhile.
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        generation = fGeneration;
    }
    std::shared_ptr<const TQamTableInfoCache> entry;
    try {
        entry = std::make_shared<const TQamTableInfoCache>(fSource, lTable);
    } catch (const ZulError &) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(fMutex);
    // A table changed while it was read (the buffers were cleared meanwhile) is read again next time.
    if (generation == fGeneration)
        fTables[lTable.toLower()] = entry;
    return entry;
}

std::shared_ptr<const TQamTableInfoCache> TQamTablesInfoCache::Table(const QString &lTable)
{
    if (auto entry = FindTable(lTable))
        return entry;
    return AddTable(lTable);
}

void TQamTablesInfoCache::Clear()
{
    std::lock_guard<std::mutex> lock(fMutex);
    fTables.clear();
    ++fGeneration;
}
