// Table descriptions and the SQL text that creates and extends their tables per server.
#include "database/ZulTableDescription.h"

namespace {

const QString kDefaultSize = QStringLiteral("150");

// The field of a ";"-separated column description; missing fields read as empty.
QString Field(const QStringList &lFields, qsizetype lIndex)
{
    return lFields.value(lIndex);
}

// One column type of the type table: the text per server family.
struct TypeRow
{
    const char *type;
    const char *mysql;
    const char *sqlite;
    const char *firebird;
    const char *postgresql;
    const char *sqlserver;
    const char *oracle;
};

// "%s" stands for "(" + size + ")"; nullptr for the type name unchanged.
constexpr TypeRow kTypes[] = {
    {"varchar", "varchar%s", "VARCHAR%s", "varchar%s", "varchar%s", "varchar%s", "varchar%s"},
    {"nvarchar", "nvarchar%s", "NVARCHAR", "nvarchar", "nvarchar", "varchar%s", "nvarchar"},
    {"nchar", "char%s", "NCHAR", "nchar", "nchar", "nchar", "nchar"},
    {"float", "double", "DOUBLE", "float", "float", "float", "float"},
    {"double", "double", "DOUBLE", "float", "float", "float", "float"},
    {"uniqueidentifier", "varchar(200)", "UNIQUEIDENTIFIER", nullptr, nullptr, nullptr, nullptr},
    {"tinyint", "int", "TINYINT", "tinyint", "tinyint", "int", "tinyint"},
    {"smallint", "int", "SMALLINT", "smallint", "smallint", "smallint", "smallint"},
    {"int", "int", "INT", "int", "bigint", "int", "int"},
    {"numeric", "int", "NUMERIC", "numeric", "numeric", "numeric", "numeric"},
    {"bit", "int", "BIT", "bit", "bit", "bit", "bit"},
    {"datetime2", "datetime", "DATETIME2", "datetime2", "datetime2", "datetime2", "datetime2"},
    {"datetime", "datetime", "DATETIME", "timestamp", "timestamp", "datetime", "date"},
    {"date", "date", "DATE", "date", "date", "datetime", "date"},
    {"timestamp", "timestamp", "TIMESTAMP", "timestamp", "timestamp", "datetime not null default (getdate())",
     "date"},
    {"blob", "longblob", "BLOB", "blob", "bytea", "varbinary(max)", "clob"},
    {"longblob", "longblob", "BLOB", "blob", "bytea", "varbinary(max)", "clob"},
    {"text", "longtext", "TEXT", "blob", "text", "varchar(max)", "text"},
    {"longtext", "longtext", "TEXT", "blob", "text", "varchar(max)", "longtext"},
};

const char *TypeFor(const TypeRow &lRow, TQamServerKind lKind)
{
    switch (lKind) {
    case TQamServerKind::MySQL:
        return lRow.mysql;
    case TQamServerKind::SQLite:
        return lRow.sqlite;
    case TQamServerKind::Firebird:
        return lRow.firebird;
    case TQamServerKind::PostgreSQL:
        return lRow.postgresql;
    case TQamServerKind::SqlServer:
        return lRow.sqlserver;
    case TQamServerKind::Oracle:
        return lRow.oracle;
    default:
        return nullptr;
    }
}

// The rule of a foreign-table field: "zul_data#cascade" gives the table zul_data and the
// rule "CASCADE"; without "#" after the first character the rule is "NULL".
void SplitForeignTable(const QString &lField, QString &lTable, QString &lRule)
{
    const qsizetype hash = lField.indexOf(QLatin1Char('#'), 1);
    if (hash < 0) {
        lTable = lField;
        lRule = QStringLiteral("NULL");
        return;
    }
    lTable = lField.left(hash);
    lRule = lField.mid(hash + 1).toUpper();
}

// The first word of lText from lFrom (up to a blank), and where the rest begins.
QString Word(const QString &lText, qsizetype lFrom, qsizetype &lRest)
{
    const qsizetype blank = lText.indexOf(QLatin1Char(' '), lFrom);
    if (blank < 0) {
        lRest = lText.size();
        return lText.mid(lFrom);
    }
    lRest = blank + 1;
    return lText.mid(lFrom, blank - lFrom);
}

// Firebird reserves these words: a described column of such a name is left out there.
bool ReservedOnFirebird(const QString &lName)
{
    return lName == QLatin1String("start") || lName == QLatin1String("max");
}

} // namespace

TQamTableName SplitTableKey(const QString &lTableName)
{
    const QString name = lTableName.trimmed().toLower();
    const qsizetype hash = name.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return {name, QStringLiteral("id")};
    return {name.left(hash), name.mid(hash + 1)};
}

QList<TQamColumnDescription> ParseTableDescription(const QString &fTableBody)
{
    QList<TQamColumnDescription> columns;
    const QStringList parts = fTableBody.toLower().split(QLatin1Char('@'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QStringList fields = part.split(QLatin1Char(';'));
        TQamColumnDescription column;
        column.Name = Field(fields, 0).trimmed();
        QString type = Field(fields, 1).trimmed();
        QString sizeInType;
        const qsizetype open = type.indexOf(QLatin1Char('('));
        if (open >= 0) {
            const qsizetype close = type.indexOf(QLatin1Char(')'), open);
            sizeInType = type.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
            type = type.left(open).trimmed();
        }
        column.Type = type;
        column.Size = Field(fields, 2).trimmed();
        if (column.Size.isEmpty())
            column.Size = sizeInType.isEmpty() ? kDefaultSize : sizeInType;
        column.Default = Field(fields, 3);
        const QString index = Field(fields, 4).trimmed();
        column.Index = index == QLatin1String("1") || index == QLatin1String("true");
        const QString foreign = Field(fields, 5).trimmed();
        if (!foreign.isEmpty())
            SplitForeignTable(foreign, column.ForeignTable, column.ForeignRule);
        columns.append(column);
    }
    return columns;
}

TQamAlterStatement ParseAlterStatement(const QString &SQL, bool lTrim)
{
    const auto clean = [lTrim](const QString &S) { return lTrim ? S.trimmed() : S; };
    TQamAlterStatement statement;
    // The text after "alter table ".
    const QString text = clean(SQL.mid(12));
    qsizetype rest = 0;
    statement.Table = Word(text, 0, rest);
    const QString afterTable = clean(text.mid(rest));
    statement.Action = Word(afterTable, 0, rest).toLower();
    statement.Target = clean(afterTable.mid(rest));
    return statement;
}

QString TQamTableSql::ColumnTypeSQL(const QString &lType, const QString &lSize) const
{
    for (const TypeRow &row : kTypes) {
        if (lType != QLatin1String(row.type))
            continue;
        const char *pattern = TypeFor(row, fKind);
        if (pattern == nullptr)
            return lType;
        return QString::fromLatin1(pattern).replace(QLatin1String("%s"), QLatin1Char('(') + lSize + QLatin1Char(')'));
    }
    return fKind == TQamServerKind::SQLite ? lType.toUpper() : lType;
}

QString TQamTableSql::ColumnDefinition(const TQamColumnDescription &lColumn) const
{
    QString sql = ColumnTypeSQL(lColumn.Type, lColumn.Size);
    if (lColumn.Default.isEmpty())
        return sql;
    const QString &type = lColumn.Type;
    const bool dateType = type == QLatin1String("date") || type == QLatin1String("datetime");
    if (fKind == TQamServerKind::SqlServer && dateType)
        return sql;
    QString value = lColumn.Default;
    if (value == QLatin1String("1899-12-30"))
        value = QStringLiteral("1900-12-30");
    if (fKind == TQamServerKind::SqlServer)
        value.remove(QLatin1Char('-'));
    static const QStringList kQuoted = {QStringLiteral("varchar"), QStringLiteral("blob"), QStringLiteral("longblob"),
                                        QStringLiteral("text"),    QStringLiteral("date"), QStringLiteral("datetime")};
    if (kQuoted.contains(type))
        return sql + QStringLiteral(" default '") + value + QLatin1Char('\'');
    return sql + QStringLiteral(" default ") + value;
}

bool TQamTableSql::KeepsForeignKeys() const
{
    return fKind == TQamServerKind::MySQL || fKind == TQamServerKind::SQLite;
}

QString TQamTableSql::KeyClause(const QString &lKey) const
{
    if (lKey.isEmpty())
        return QString();
    const bool single = !lKey.contains(QLatin1Char(','));
    const QString primary = QStringLiteral("PRIMARY KEY(") + lKey + QStringLiteral("),");
    if (!single)
        return fKind == TQamServerKind::MySQL ? primary : QString();
    switch (fKind) {
    case TQamServerKind::SQLite:
        return lKey + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT,");
    case TQamServerKind::MySQL:
        return lKey + QStringLiteral(" INT NOT NULL AUTO_INCREMENT,") + primary;
    case TQamServerKind::Firebird:
        return lKey + QStringLiteral(" INTEGER, ") + primary;
    case TQamServerKind::Oracle:
        return lKey + QStringLiteral(" INT, ") + primary;
    case TQamServerKind::PostgreSQL:
        return lKey + QStringLiteral(" SERIAL,") + primary;
    case TQamServerKind::SqlServer:
        return lKey + QStringLiteral(" INT NOT NULL IDENTITY(1,1),");
    default:
        return lKey + QStringLiteral(" INT NOT NULL AUTO_INCREMENT, ") + primary;
    }
}

QString TQamTableSql::ForeignKeyClause(const QString &lColumn, const QString &lTable, const QString &lRule) const
{
    const QString onDelete = lRule == QLatin1String("NULL") ? QStringLiteral("SET NULL") : QStringLiteral("CASCADE");
    return QStringLiteral("FOREIGN KEY (") + lColumn + QStringLiteral(") REFERENCES ") + lTable
           + QStringLiteral("(id) ON DELETE ") + onDelete + QStringLiteral(" ON UPDATE CASCADE");
}

TQamCreateStatements TQamTableSql::CreateTable(const QString &lTableName, const QList<TQamColumnDescription> &lColumns,
                                               bool lTemporary) const
{
    const TQamTableName name = SplitTableKey(lTableName);
    const bool compositeKey = name.Key.contains(QLatin1Char(','));
    TQamCreateStatements out;
    QString sql = QStringLiteral("CREATE ") + (lTemporary ? QStringLiteral("TEMPORARY ") : QString())
                  + QStringLiteral("TABLE ") + name.Table + QStringLiteral(" (") + KeyClause(name.Key);
    QString foreignKeys;
    for (const TQamColumnDescription &column : lColumns) {
        if (fKind == TQamServerKind::Firebird && ReservedOnFirebird(column.Name))
            continue;
        if (column.Name.isEmpty() || column.Name == name.Key)
            continue;
        sql += column.Name + QLatin1Char(' ') + ColumnDefinition(column) + QLatin1Char(',');
        if (column.Index)
            out.Indexes.append(QStringLiteral("CREATE INDEX i%1%2 ON %1 (%3)")
                                   .arg(name.Table)
                                   .arg(out.Indexes.size())
                                   .arg(column.Name));
        if (KeepsForeignKeys() && !column.ForeignTable.isEmpty()) {
            const QString rule = compositeKey ? QStringLiteral("DELETE") : column.ForeignRule;
            foreignKeys += ForeignKeyClause(column.Name, column.ForeignTable, rule) + QLatin1Char(',');
        }
    }
    sql += foreignKeys;
    if (sql.endsWith(QLatin1Char(',')))
        sql.chop(1);
    sql += QLatin1Char(')');
    if (fKind == TQamServerKind::MySQL)
        sql += QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_polish_ci");
    out.Create = sql;
    if (fKind == TQamServerKind::Firebird)
        out.KeySupport.append(QStringLiteral("CREATE GENERATOR ") + name.Table + QStringLiteral("_id_seq"));
    else if (fKind == TQamServerKind::Oracle)
        out.KeySupport.append(QStringLiteral("CREATE SEQUENCE ") + name.Table
                              + QStringLiteral("_id_seq START WITH 1 INCREMENT BY 1"));
    return out;
}

TQamAddColumnStatements TQamTableSql::AddColumn(const QString &lTable, const TQamColumnDescription &lColumn,
                                                int32_t lIndexNo) const
{
    TQamAddColumnStatements out;
    if (fKind == TQamServerKind::Firebird && ReservedOnFirebird(lColumn.Name))
        return out;
    out.Add = QStringLiteral("ALTER TABLE ") + lTable + QStringLiteral(" ADD ") + lColumn.Name + QLatin1Char(' ')
              + ColumnDefinition(lColumn);
    if (lColumn.Index)
        out.Index = QStringLiteral("CREATE INDEX i%1%2 ON %1 (%3)").arg(lTable).arg(lIndexNo).arg(lColumn.Name);
    if (KeepsForeignKeys() && !lColumn.ForeignTable.isEmpty())
        out.ForeignKey = QStringLiteral("ALTER TABLE ") + lTable + QStringLiteral(" ADD ")
                         + ForeignKeyClause(lColumn.Name, lColumn.ForeignTable, lColumn.ForeignRule);
    return out;
}

QString TQamTableSql::SqlServerAlterTable(const QString &SQL)
{
    const QString sql = QString(SQL).replace(QLatin1String(" rename to "), QLatin1String(" rename "));
    const TQamAlterStatement statement = ParseAlterStatement(sql, true);
    QString target = statement.Target;
    static const char *const kRenames[][2] = {
        {" double", " float"},          {" longblob", " varchar(max)"}, {" blob", " varchar(max)"},
        {" text", " varchar(max)"},     {" datetime", " matetime"},     {" date", " datetime"},
        {" matetime", " datetime"},
    };
    for (const auto &rename : kRenames)
        target.replace(QLatin1String(rename[0]), QLatin1String(rename[1]));
    const QString &action = statement.Action;
    const QString head = QStringLiteral("ALTER TABLE ") + statement.Table;
    if (action == QLatin1String("rename"))
        return QStringLiteral("sp_rename ") + statement.Table + QStringLiteral(", ") + target;
    if (action == QLatin1String("modify") || action == QLatin1String("change"))
        return head + QStringLiteral(" ALTER COLUMN ") + target;
    if (action == QLatin1String("drop"))
        return head + QStringLiteral(" DROP COLUMN ") + target;
    if (action == QLatin1String("add"))
        return head + QStringLiteral(" ADD ") + target;
    return sql;
}

QString TQamTableSql::PostgreSQLModifyColumn(const QString &lTable, const QString &lTarget)
{
    QString target = lTarget;
    const qsizetype blank = target.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        target.insert(blank, QStringLiteral(" type "));
    return QStringLiteral("ALTER TABLE ") + lTable + QStringLiteral(" ALTER COLUMN ") + target;
}
