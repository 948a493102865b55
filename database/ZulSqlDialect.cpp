// Dialect rewriting and literals per server family.
#include "database/ZulSqlDialect.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"

namespace {

const QString kLimit = QStringLiteral(" limit ");

QString Num(int64_t N)
{
    return QString::number(N);
}

// "a" and "b" of a "limit a,b" clause that starts at lLimitPos; false without a comma.
bool SplitLimitClause(const QString &SQL, qsizetype lLimitPos, QString &a, QString &b)
{
    const qsizetype from = lLimitPos + kLimit.size();
    const qsizetype comma = SQL.indexOf(QLatin1Char(','), from);
    if (comma < 0)
        return false;
    a = SQL.mid(from, comma - from).trimmed();
    b = SQL.mid(comma + 1).trimmed();
    return true;
}

QString FirebirdDescribe(const QString &lTable)
{
    return QStringLiteral(
               "SELECT RDB$RELATION_FIELDS.RDB$FIELD_NAME AS COLUMN_NAME,RDB$TYPES.RDB$TYPE_NAME AS DATA_TYPE "
               "FROM RDB$RELATIONS INNER JOIN RDB$RELATION_FIELDS ON RDB$RELATIONS.RDB$RELATION_NAME = "
               "RDB$RELATION_FIELDS.RDB$RELATION_NAME LEFT JOIN RDB$FIELDS ON RDB$RELATION_FIELDS.RDB$FIELD_SOURCE "
               "= RDB$FIELDS.RDB$FIELD_NAME LEFT JOIN RDB$TYPES ON RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE "
               "WHERE RDB$RELATIONS.RDB$RELATION_NAME = '")
           + lTable.toUpper()
           + QStringLiteral("'AND RDB$RELATIONS.RDB$SYSTEM_FLAG = 0AND RDB$TYPES.RDB$FIELD_NAME='RDB$FIELD_TYPE'");
}

// Whether the text may hold a date placeholder: "_empty_date" or "_now_date" in any case.
// Every statement passes here, so it looks at the characters after each "_" only.
bool HasPlaceholder(const QString &SQL)
{
    const QStringView text(SQL);
    for (qsizetype at = text.indexOf(QLatin1Char('_')); at >= 0; at = text.indexOf(QLatin1Char('_'), at + 1)) {
        const QStringView rest = text.mid(at + 1);
        if (rest.startsWith(QLatin1String("empty_date"), Qt::CaseInsensitive)
            || rest.startsWith(QLatin1String("now_date"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

TQamServerKind ServerKindOf(const QString &lDBProtocol)
{
    static const struct
    {
        const char *protocol;
        TQamServerKind kind;
    } kKinds[] = {
        {"sqlite", TQamServerKind::SQLite},       {"mysql", TQamServerKind::MySQL},
        {"zul", TQamServerKind::MySQL},           {"postgresql", TQamServerKind::PostgreSQL},
        {"firebird", TQamServerKind::Firebird},   {"interbase", TQamServerKind::Firebird},
        {"iblite", TQamServerKind::Firebird},     {"ibtogo", TQamServerKind::Firebird},
        {"mssql", TQamServerKind::SqlServer},     {"oracle", TQamServerKind::Oracle},
        {"dbf", TQamServerKind::Dbf},
    };
    for (const auto &entry : kKinds)
        if (lDBProtocol == QLatin1String(entry.protocol))
            return entry.kind;
    return TQamServerKind::Other;
}

TQamSqlDialect::TQamSqlDialect(TQamServerKind lKind, const QString &lDBName)
    : fKind(lKind), fDBName(lDBName), fBackslashEscapes(lKind == TQamServerKind::MySQL), fClock(&Now)
{
}

QString TQamSqlDialect::ReplacePlaceholders(const QString &SQL) const
{
    if (!HasPlaceholder(SQL))
        return SQL;
    QString text = SQL;
    text.replace(QLatin1String("_empty_date_"), QLatin1String("NULL"), Qt::CaseInsensitive);
    text.replace(QLatin1String("_empty_datetime_"), QLatin1String("NULL"), Qt::CaseInsensitive);
    const TDateTime now = fClock();
    if (text.contains(QLatin1String("_now_date_"), Qt::CaseInsensitive))
        text.replace(QLatin1String("_now_date_"), addDate(now), Qt::CaseInsensitive);
    if (text.contains(QLatin1String("_now_datetime_"), Qt::CaseInsensitive))
        text.replace(QLatin1String("_now_datetime_"), addDateTime(now), Qt::CaseInsensitive);
    return text;
}

void TQamSqlDialect::RewriteSQL(QString &SQL, const QString &lVerb, int32_t &lOffset, int32_t &lCount) const
{
    if (SQL.isEmpty())
        return;
    SQL = ReplacePlaceholders(SQL);

    const bool showTables = SQL.compare(QLatin1String("show tables"), Qt::CaseInsensitive) == 0;
    const bool describe = lVerb == QLatin1String("describe");
    const bool desc = lVerb == QLatin1String("desc");
    const bool select = lVerb == QLatin1String("select");
    qsizetype limitPos = select ? SQL.indexOf(kLimit, 0, Qt::CaseInsensitive) : -1;
    if (limitPos < 1)
        limitPos = -1;

    switch (fKind) {
    case TQamServerKind::SQLite:
        if (describe || desc)
            SQL = QStringLiteral("PRAGMA table_info (") + SQL.mid(describe ? 9 : 5) + QLatin1Char(')');
        else if (showTables)
            SQL = QStringLiteral("SELECT name FROM sqlite_master");
        else if (select)
            RewriteSelectLimits(SQL, limitPos, lOffset, lCount);
        return;
    case TQamServerKind::Oracle:
        if (describe || desc)
            SQL = QStringLiteral("PRAGMA table_info (") + SQL.mid(9) + QLatin1Char(')');
        else if (showTables)
            SQL = QStringLiteral("SELECT table_name FROM tabs");
        return;
    case TQamServerKind::MySQL:
        if (desc)
            SQL = QStringLiteral("DESCRIBE ") + SQL.mid(5);
        else if (select)
            RewriteSelectLimits(SQL, limitPos, lOffset, lCount);
        return;
    case TQamServerKind::PostgreSQL:
        if (showTables)
            SQL = QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema='public' "
                                 "AND table_type='BASE TABLE'");
        else if (describe)
            SQL = QStringLiteral("select column_name, data_type,character_maximum_length from "
                                 "INFORMATION_SCHEMA.COLUMNS where table_name = '")
                  + SQL.mid(9) + QLatin1Char('\'');
        else if (select)
            RewriteSelectLimits(SQL, limitPos, lOffset, lCount);
        return;
    case TQamServerKind::Firebird:
        if (showTables)
            SQL = QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0");
        else if (describe)
            SQL = FirebirdDescribe(SQL.mid(9));
        else if (select)
            RewriteSelectLimits(SQL, limitPos, lOffset, lCount);
        return;
    case TQamServerKind::SqlServer:
        if (showTables)
            SQL = QStringLiteral("select name from ") + fDBName + QStringLiteral("..sysobjects where xtype = 'U';");
        else if (describe)
            SQL = QStringLiteral("SELECT column_name, data_type, character_maximum_length, column_default, "
                                 "is_nullable FROM information_schema.columns WHERE table_name = '")
                  + SQL.mid(9) + QLatin1Char('\'');
        else if (select)
            RewriteSelectLimits(SQL, limitPos, lOffset, lCount);
        return;
    case TQamServerKind::Dbf:
    case TQamServerKind::Other:
        return;
    }
}

void TQamSqlDialect::RewriteSelectLimits(QString &SQL, qsizetype lLimitPos, int32_t &lOffset, int32_t &lCount) const
{
    const bool both = lOffset > 0 && lCount > 0;
    const bool wanted = lOffset + lCount > 0;
    QString a;
    QString b;
    switch (fKind) {
    case TQamServerKind::SQLite:
    case TQamServerKind::MySQL:
        if (lLimitPos < 0 && wanted)
            SQL += QStringLiteral(" LIMIT ") + (both ? Num(lOffset) + QLatin1Char(',') + Num(lCount) : Num(lCount));
        return;
    case TQamServerKind::PostgreSQL:
        if (lLimitPos < 0) {
            if (wanted)
                SQL += QStringLiteral(" LIMIT ") + Num(lCount)
                       + (both ? QStringLiteral(" OFFSET ") + Num(lOffset) : QString());
        } else if (SplitLimitClause(SQL, lLimitPos, a, b)) {
            SQL = SQL.left(lLimitPos) + QStringLiteral(" LIMIT ") + b + QStringLiteral(" OFFSET ") + a;
        }
        return;
    case TQamServerKind::Firebird:
        if (lLimitPos < 0) {
            if (wanted)
                SQL.insert(7, QStringLiteral("FIRST ") + Num(lCount)
                                  + (both ? QStringLiteral(" SKIP ") + Num(lOffset) : QString()) + QLatin1Char(' '));
        } else if (SplitLimitClause(SQL, lLimitPos, a, b)) {
            SQL = SQL.left(lLimitPos);
            SQL.insert(7, QStringLiteral("FIRST ") + b + QStringLiteral(" SKIP ") + a + QLatin1Char(' '));
        } else {
            const QString n = SQL.mid(lLimitPos + kLimit.size()).trimmed();
            SQL = SQL.left(lLimitPos);
            SQL.insert(7, QStringLiteral("FIRST ") + n + QStringLiteral(" SKIP 0 "));
        }
        return;
    case TQamServerKind::SqlServer:
        lCount = lOffset + lCount;
        if (lLimitPos < 0) {
            if (lCount > 0)
                SQL.insert(7, QStringLiteral("TOP ") + Num(lCount) + QLatin1Char(' '));
        } else if (SplitLimitClause(SQL, lLimitPos, a, b)) {
            lOffset = a.toInt();
            lCount = b.toInt() + lOffset;
            SQL = SQL.left(lLimitPos);
            SQL.insert(7, QStringLiteral("TOP ") + Num(lCount) + QLatin1Char(' '));
        } else {
            const QString n = SQL.mid(lLimitPos + kLimit.size()).trimmed();
            SQL = SQL.left(lLimitPos);
            SQL.insert(7, QStringLiteral("TOP ") + n + QLatin1Char(' '));
        }
        return;
    default:
        return;
    }
}

QString TQamSqlDialect::DateTimeText(TDateTime N) const
{
    int hour = 0, min = 0, sec = 0, msec = 0;
    DecodeTime(N, hour, min, sec, msec);
    if (hour == 0 && min == 0 && sec == 0 && msec == 0)
        return FormatDateTime(QStringLiteral("yyyy-mm-dd"), N);
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), N);
}

QString TQamSqlDialect::SqlServerDate(const QString &lText) const
{
    return QStringLiteral("CAST('") + QString(lText).remove(QLatin1Char('-')) + QStringLiteral("' as datetime)");
}

QString TQamSqlDialect::addDateTime(TDateTime N) const
{
    const QString text = DateTimeText(N);
    return fKind == TQamServerKind::SqlServer ? SqlServerDate(text) : QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString TQamSqlDialect::addDate(TDateTime N) const
{
    const QString text = FormatDateTime(QStringLiteral("yyyy-mm-dd"), N);
    return fKind == TQamServerKind::SqlServer ? SqlServerDate(text) : QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString TQamSqlDialect::addDateTimeS(const QString &N) const
{
    if (fKind != TQamServerKind::SqlServer)
        return QLatin1Char('\'') + AddSlashes(N) + QLatin1Char('\'');
    TDateTime value = 0;
    if (!TryStrToDateTime(N, value))
        throw ZulError(QStringLiteral("'%1' is not a valid date and time").arg(N));
    return SqlServerDate(DateTimeText(value));
}

QString TQamSqlDialect::addDateS(const QString &N) const
{
    if (N.isEmpty())
        return QStringLiteral("NULL");
    if (fKind != TQamServerKind::SqlServer)
        return QLatin1Char('\'') + AddSlashes(N) + QLatin1Char('\'');
    TDateTime value = 0;
    if (!TryStrToDateTime(N, value))
        throw ZulError(QStringLiteral("'%1' is not a valid date").arg(N));
    return SqlServerDate(FormatDateTime(QStringLiteral("yyyy-mm-dd"), value));
}

QString TQamSqlDialect::addTimeStampS() const
{
    switch (fKind) {
    case TQamServerKind::Firebird:
        return QStringLiteral("CURRENT_TIMESTAMP");
    case TQamServerKind::Oracle:
        return QStringLiteral("sysdate");
    case TQamServerKind::SqlServer:
        return QStringLiteral("getdate()");
    case TQamServerKind::SQLite:
        return Num(TZulUtils::DateTimeToUnix(fClock()));
    default:
        return QStringLiteral("now()");
    }
}

QString TQamSqlDialect::TimeLast(int32_t TM) const
{
    QString expression;
    switch (fKind) {
    case TQamServerKind::SQLite:
        expression = Num(TZulUtils::DateTimeToUnix(fClock()) - TM);
        break;
    case TQamServerKind::MySQL:
        expression = QStringLiteral("DATE_ADD(now(),INTERVAL -") + Num(TM) + QStringLiteral(" SECOND)");
        break;
    case TQamServerKind::SqlServer:
        expression = QStringLiteral("dateadd(minute, -") + Num(TM / 60) + QStringLiteral(", getdate())");
        break;
    case TQamServerKind::Firebird:
        // A number subtracted from a time stamp counts days there, so the seconds go through DATEADD.
        expression = QStringLiteral("DATEADD(SECOND, -") + Num(TM) + QStringLiteral(", CURRENT_TIMESTAMP)");
        break;
    case TQamServerKind::Oracle:
        expression = QStringLiteral("sysdate-interval '") + Num(TM) + QStringLiteral("' second");
        break;
    default:
        expression = QStringLiteral("now()-interval '") + Num(TM) + QStringLiteral(" seconds'");
        break;
    }
    return QLatin1Char('(') + expression + QLatin1Char(')');
}

QString TQamSqlDialect::AddSlashes(const QString &S) const
{
    if (S.contains(QChar(0)))
        throw ZulError(QStringLiteral("A text holding a NUL character (0x00) cannot be written into a statement"));
    // Most values hold neither character: they are answered without a copy.
    QString text = S;
    if (text.contains(QLatin1Char('\'')))
        text.replace(QLatin1Char('\''), QLatin1String("''"));
    if (fBackslashEscapes && text.contains(QLatin1Char('\\')))
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return text;
}

QString TQamSqlDialect::QuoteValue(const QString &S, const QString &fType) const
{
    if (fType == QLatin1String("varchar") || fType == QLatin1String("text") || fType == QLatin1String("blob"))
        return QLatin1Char('\'') + AddSlashes(S) + QLatin1Char('\'');
    return S;
}

QString TQamSqlDialect::GetLikeCmd() const
{
    return fKind == TQamServerKind::PostgreSQL ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
}

QString TQamSqlDialect::PingSQL() const
{
    return fKind == TQamServerKind::Firebird ? QStringLiteral("SELECT 1 FROM RDB$RELATIONS") : QStringLiteral("SELECT 1");
}

QString TQamSqlDialect::LastInsertIdSQL(const QString &lTable) const
{
    switch (fKind) {
    case TQamServerKind::MySQL:
        return QStringLiteral("select last_insert_id()");
    case TQamServerKind::Oracle:
        return QStringLiteral("select ") + lTable + QStringLiteral("_id_seq.currval FROM dual");
    case TQamServerKind::Firebird:
        // One row whatever the table holds.
        return QStringLiteral("select gen_id(") + lTable + QStringLiteral("_id_seq,0) from RDB$DATABASE");
    case TQamServerKind::PostgreSQL:
        // currval is this session's value (the sequence's last_value may be another session's);
        // to_regclass makes a table without such a sequence answer NULL instead of an error.
        return QStringLiteral("SELECT currval(to_regclass('") + lTable + QStringLiteral("_id_seq'))");
    case TQamServerKind::SqlServer:
        return QStringLiteral("SELECT SCOPE_IDENTITY()");
    default:
        return QString();
    }
}
