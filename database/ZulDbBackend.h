// TQamDbBackend: one open connection to one database (a server through QtSql, a SQLite
// file through SQLCipher, a folder of DBF files) as TQamDatabase drives it: open, run a
// statement and answer it fully fetched, control the server transaction, close.
#pragma once

#include "database/ZulDbResult.h"
#include "core/ZulError.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Raises ZulError when the statement, or a text bound to it, holds a NUL character: servers
// read a statement only up to its first NUL (SQLite, PostgreSQL) and refuse it inside a text,
// so such a statement would run cut short or fail with a misleading error. Bytes bound as a
// blob may hold any value. Every backend that sends statements to a server calls it first.
inline void ZulRefuseNulCharacters(const QString &SQL, const QVariantMap *lValues = nullptr)
{
    if (SQL.contains(QChar(0)))
        throw ZulError(QStringLiteral("A statement holding a NUL character (0x00) is not run"));
    if (lValues == nullptr)
        return;
    for (const QVariant &value : *lValues) {
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
            throw ZulError(QStringLiteral("A text holding a NUL character (0x00) is not stored"));
    }
}

class TQamDbBackend
{
public:
    virtual ~TQamDbBackend() = default;

    // Whether the backend must be opened, used and closed on one and the same thread
    // (QtSql connections). Other backends may move between threads, one call at a time.
    virtual bool ThreadAffine() const = 0;

    // Opens the connection. Raises ZulError with the server's or the file's message.
    virtual void Open() = 0;
    // Closes it; closing a closed backend does nothing. A transaction still open is rolled back.
    virtual void Close() = 0;
    // May be asked from any thread, also while another call runs.
    virtual bool IsOpen() const = 0;

    // Runs one statement (a text of several statements where the server accepts that) and
    // answers every row. Raises ZulError with the server's message; a backend that is not
    // open raises too.
    virtual TQamResultData Exec(const QString &SQL) = 0;
    // Runs one statement with named parameters: ":name" in the text, the map's key without
    // the colon; bytes bind as a blob, text as text, a null value as NULL. Raises ZulError
    // with the server's message, and where the backend takes no parameters.
    virtual TQamResultData ExecBound(const QString &SQL, const QVariantMap &lValues)
    {
        Q_UNUSED(lValues);
        throw ZulError(QStringLiteral("This database takes no statement parameters: ") + SQL);
    }

    // Server transaction. Each raises ZulError with the server's message on failure.
    virtual void BeginTransaction() = 0;
    // A transaction that is going to write. A backend whose transactions take their write
    // lock only at their first write takes it at once.
    virtual void BeginWriteTransaction() { BeginTransaction(); }
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Whether a server transaction is open on this connection.
    virtual bool InTransaction() const = 0;

    // Puts every committed transaction on the disk. A server's commit is there when it
    // returns, so by default this does nothing. Raises ZulError when the disk refuses.
    virtual void SyncToDisk() {}

    // A number that changes whenever another connection commits a change to the database;
    // -1 where the backend cannot tell. Raises ZulError on failure.
    virtual int64_t DataVersion() { return -1; }
    // DataVersion's last answer where the backend can tell, without using the connection,
    // that it still holds; empty otherwise. Any thread, while another uses the connection.
    virtual std::optional<int64_t> KnownDataVersion() { return std::nullopt; }

    // The names of the database's tables. Raises ZulError on failure.
    virtual QStringList TableNames() = 0;
};
