// TQamQtSqlBackend: a server connection through a QtSql driver (QPSQL, QMYSQL, QIBASE,
// QODBC for SQL Server, QOCI), and the driver settings each server type gets from a
// connection description. A QtSql connection belongs to the thread that opened it.
#pragma once

#include "database/ZulDbBackend.h"

#include <atomic>
#include <cstdint>

class TQamDatabasesConnection;
struct TQamDatabaseTimings;

struct TQamQtSqlSettings
{
    QString Driver;       // QtSql driver name; empty when no driver serves the server type
    QString Host;
    int32_t Port = -1;    // -1: the client's default
    QString User;
    QString Password;
    QString Database;     // database name, server-side file path or ODBC connection string
    QString Options;      // the driver's connect options, "NAME=value;..."
};

// The driver settings for a server description. lHost and lPort replace the description's
// address (an SSH tunnel's local end); lPort 0 or less keeps the client's default.
// Nothing here connects; a server type without a driver gives an empty Driver.
TQamQtSqlSettings QtSqlSettingsFor(const TQamDatabasesConnection &lCDB, const QString &lHost, int32_t lPort,
                                   const TQamDatabaseTimings &lTimings);

class TQamQtSqlBackend : public TQamDbBackend
{
public:
    explicit TQamQtSqlBackend(TQamQtSqlSettings lSettings);
    // Closes the connection; runs on the thread that opened it.
    ~TQamQtSqlBackend() override;

    TQamQtSqlBackend(const TQamQtSqlBackend &) = delete;
    TQamQtSqlBackend &operator=(const TQamQtSqlBackend &) = delete;

    bool ThreadAffine() const override { return true; }
    // Raises ZulError with the server's message, or saying that the driver is not installed.
    void Open() override;
    void Close() override;
    bool IsOpen() const override;
    TQamResultData Exec(const QString &SQL) override;
    TQamResultData ExecBound(const QString &SQL, const QVariantMap &lValues) override;
    void BeginTransaction() override;
    // A commit the server refuses ends the transaction (it is rolled back) and raises.
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    QStringList TableNames() override;

    const TQamQtSqlSettings &Settings() const { return fSettings; }

private:
    // lValues: the named parameters of the statement, none when null.
    TQamResultData Run(const QString &SQL, const QVariantMap *lValues);
    TQamResultData ExecQuery(const QString &SQL, const QVariantMap *lValues);

    TQamQtSqlSettings fSettings;
    QString fName;   // the QtSql connection name while open
    // Read from any thread: whether the connection is open and inside a transaction.
    std::atomic<bool> fOpen{false};
    std::atomic<bool> fInTransaction{false};
};
