// TQamSqlDialect: turns the layer's one MySQL-like SQL dialect (LIMIT offset,count,
// SHOW TABLES, DESCRIBE, date placeholders) into the dialect of the connected server,
// and writes literals (dates, time stamps, quoted texts) the way that server reads them.
#pragma once

#include "core/ZulDateTime.h"

#include <QString>
#include <cstdint>
#include <functional>

// The server families every dialect decision of the layer tells apart.
enum class TQamServerKind
{
    SQLite,
    MySQL,      // "mysql" and "zul"
    PostgreSQL,
    Firebird,   // "firebird", "interbase", "iblite", "ibtogo"
    SqlServer,  // "mssql"
    Oracle,
    Dbf,
    Other,
};

// The family of a normalised protocol text (TQamDatabasesConnection::DBProtocol).
TQamServerKind ServerKindOf(const QString &lDBProtocol);

class TQamSqlDialect
{
public:
    // lDBName names the SQL Server catalogue that "show tables" reads. Texts are quoted
    // with backslash escapes on MySQL until SetBackslashEscapes says otherwise.
    TQamSqlDialect(TQamServerKind lKind, const QString &lDBName);

    TQamServerKind Kind() const { return fKind; }

    // Whether the connected server reads "\" inside a quoted text as an escape character
    // (MySQL without NO_BACKSLASH_ESCAPES, PostgreSQL with standard_conforming_strings off).
    void SetBackslashEscapes(bool lOn) { fBackslashEscapes = lOn; }
    bool BackslashEscapes() const { return fBackslashEscapes; }

    // The clock that the date placeholders, addTimeStampS and TimeLast read; Now() unless set.
    void SetClock(std::function<TDateTime()> lClock) { fClock = std::move(lClock); }

    // Rewrites SQL in place for the server: the four date placeholders, SHOW TABLES and
    // DESCRIBE, and for the verb "select" the row limits offset (rows to skip) and count
    // (rows to return, 0 = all) or a LIMIT clause already in the text. On SQL Server, which
    // returns the skipped rows too, count becomes offset + count. Empty SQL stays as it is.
    void RewriteSQL(QString &SQL, const QString &lVerb, int32_t &lOffset, int32_t &lCount) const;

    // Date and date-time literals of a moment, and of a date text. The text forms raise
    // ZulError on SQL Server when the text is no date; an empty text gives "NULL".
    QString addDate(TDateTime N) const;
    QString addDateTime(TDateTime N) const;
    QString addDateS(const QString &N) const;
    QString addDateTimeS(const QString &N) const;
    // The server's expression for the current moment.
    QString addTimeStampS() const;
    // "(" + the server's expression for the moment TM seconds ago + ")".
    QString TimeLast(int32_t TM) const;
    // S escaped for use between single quotes on this server: "'" doubled, and "\"
    // doubled only where the server treats it as an escape character. Raises ZulError when S
    // holds a NUL character, which no server takes inside a quoted text and which would end
    // the statement there.
    QString AddSlashes(const QString &S) const;
    // S quoted and escaped (AddSlashes) for the types "varchar", "text" and "blob"; unchanged otherwise.
    QString QuoteValue(const QString &S, const QString &fType) const;
    // "ILIKE" on PostgreSQL, "LIKE" elsewhere.
    QString GetLikeCmd() const;

    // The statement Ping runs.
    QString PingSQL() const;
    // The query answering the id of the row the session inserted last into lTable; empty
    // where the server answers it with the statement (SQLite) or has no such query.
    QString LastInsertIdSQL(const QString &lTable) const;

private:
    QString ReplacePlaceholders(const QString &SQL) const;
    void RewriteSelectLimits(QString &SQL, qsizetype lLimitPos, int32_t &lOffset, int32_t &lCount) const;
    QString DateTimeText(TDateTime N) const;
    QString SqlServerDate(const QString &lText) const;

    TQamServerKind fKind;
    QString fDBName;
    bool fBackslashEscapes;
    std::function<TDateTime()> fClock;
};
