// Server connections through QtSql drivers.
#include "database/ZulDbBackendQt.h"

#include "database/ZulDatabaseLink.h"
#include "database/ZulDbTimings.h"
#include "core/ZulError.h"
#include "database/ZulSqlDialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace {

QString ErrorText(const QSqlError &lError)
{
    const QString server = lError.databaseText().trimmed();
    return server.isEmpty() ? lError.driverText().trimmed() : server;
}

// An ODBC connection-string value, in braces when it holds a character that would end it.
QString OdbcValue(const QString &lValue)
{
    static const QString kSpecial = QStringLiteral(";{}=");
    bool needsBraces = lValue != lValue.trimmed();
    for (QChar c : lValue)
        needsBraces = needsBraces || kSpecial.contains(c);
    if (!needsBraces)
        return lValue;
    return QLatin1Char('{') + QString(lValue).replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
}

// Whether a statement changes rows (the drivers count affected rows only for those).
bool IsDataChange(const QString &SQL)
{
    const QString text = SQL.trimmed();
    for (const char *verb : {"insert", "update", "delete"})
        if (text.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
            return true;
    return false;
}

QString MySQLOptions(const TQamDatabasesConnection &lCDB, const TQamDatabaseTimings &lTimings)
{
    QStringList options = {
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(lTimings.ConnectTimeoutS),
        QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(lTimings.CommandTimeoutS),
        QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(lTimings.CommandTimeoutS),
        QStringLiteral("CLIENT_COMPRESS"),
    };
    if (!lCDB.SSLCACert().isEmpty()) {
        if (lCDB.SSLCACert() == QLatin1String("!")) {
            // SSL without certificate files: naming a cipher list is what switches it on.
            options.append(QStringLiteral("SSL_CIPHER=ALL"));
        } else {
            options.append(QStringLiteral("SSL_CA=") + lCDB.SSLCACert());
            options.append(QStringLiteral("SSL_CERT=") + lCDB.SSLCert());
            options.append(QStringLiteral("SSL_KEY=") + lCDB.SSLKey());
        }
    }
    return options.join(QLatin1Char(';'));
}

QString SqlServerConnectionString(const TQamDatabasesConnection &lCDB, const QString &lHost, int32_t lPort)
{
    QStringList parts = {
        QStringLiteral("DRIVER={FreeTDS}"),
        QStringLiteral("SERVER=") + OdbcValue(lHost),
        QStringLiteral("PORT=") + QString::number(lPort > 0 ? lPort : 1433),
        QStringLiteral("DATABASE=") + OdbcValue(lCDB.Database()),
    };
    if (lCDB.Login().isEmpty() && lCDB.Pass().isEmpty()) {
        parts.append(QStringLiteral("Trusted_Connection=Yes"));
    } else {
        parts.append(QStringLiteral("UID=") + OdbcValue(lCDB.Login()));
        parts.append(QStringLiteral("PWD=") + OdbcValue(lCDB.Pass()));
    }
    parts.append(QStringLiteral("TDS_Version=7.4"));
    parts.append(QStringLiteral("ClientCharset=UTF-8"));
    return parts.join(QLatin1Char(';'));
}

} // namespace

TQamQtSqlSettings QtSqlSettingsFor(const TQamDatabasesConnection &lCDB, const QString &lHost, int32_t lPort,
                                   const TQamDatabaseTimings &lTimings)
{
    TQamQtSqlSettings s;
    s.Host = lHost;
    s.Port = lPort > 0 ? lPort : -1;
    s.User = lCDB.Login();
    s.Password = lCDB.Pass();
    s.Database = lCDB.Database();
    switch (ServerKindOf(lCDB.DBProtocol())) {
    case TQamServerKind::PostgreSQL:
        s.Driver = QStringLiteral("QPSQL");
        s.Options = QStringLiteral("connect_timeout=%1").arg(lTimings.ConnectTimeoutS);
        break;
    case TQamServerKind::MySQL:
        // "zul" shares MySQL's dialect but names no server of its own.
        if (lCDB.DBProtocol() == QLatin1String("mysql")) {
            s.Driver = QStringLiteral("QMYSQL");
            s.Options = MySQLOptions(lCDB, lTimings);
        }
        break;
    case TQamServerKind::Firebird:
        s.Driver = QStringLiteral("QIBASE");
        s.Options = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
        if (lCDB.Protocol().toLower() == QLatin1String("firebirdembedded")) {
            s.Host.clear();
            s.Port = -1;
            s.User = QStringLiteral("sysdba");
            s.Password = QStringLiteral("gravelpin");
        }
        break;
    case TQamServerKind::SqlServer:
        s.Driver = QStringLiteral("QODBC");
        s.Database = SqlServerConnectionString(lCDB, lHost, lPort);
        s.Host.clear();
        s.Port = -1;
        s.Options =
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(lTimings.ConnectTimeoutS);
        break;
    case TQamServerKind::Oracle:
        s.Driver = QStringLiteral("QOCI");
        break;
    default:
        break;
    }
    return s;
}

TQamQtSqlBackend::TQamQtSqlBackend(TQamQtSqlSettings lSettings) : fSettings(std::move(lSettings))
{
}

TQamQtSqlBackend::~TQamQtSqlBackend()
{
    Close();
}

void TQamQtSqlBackend::Open()
{
    if (!fName.isEmpty())
        return;
    if (!QSqlDatabase::isDriverAvailable(fSettings.Driver))
        throw ZulError(QStringLiteral("The database driver %1 is not installed").arg(fSettings.Driver));
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("zul.database.%1").arg(++counter);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(fSettings.Driver, name);
        db.setHostName(fSettings.Host);
        db.setPort(fSettings.Port);
        db.setUserName(fSettings.User);
        db.setPassword(fSettings.Password);
        db.setDatabaseName(fSettings.Database);
        db.setConnectOptions(fSettings.Options);
        if (!db.open())
            failure = ErrorText(db.lastError());
    }
    if (!failure.isNull()) {
        QSqlDatabase::removeDatabase(name);
        throw ZulError(failure.isEmpty() ? QStringLiteral("Cannot connect to the database server") : failure);
    }
    fName = name;
    fOpen = true;
}

void TQamQtSqlBackend::Close()
{
    if (fName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(fName, false);
        if (fInTransaction && db.isOpen())
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(fName);
    fName.clear();
    fOpen = false;
    fInTransaction = false;
}

bool TQamQtSqlBackend::IsOpen() const
{
    return fOpen;
}

TQamResultData TQamQtSqlBackend::Exec(const QString &SQL)
{
    return Run(SQL, nullptr);
}

TQamResultData TQamQtSqlBackend::ExecBound(const QString &SQL, const QVariantMap &lValues)
{
    return Run(SQL, &lValues);
}

TQamResultData TQamQtSqlBackend::Run(const QString &SQL, const QVariantMap *lValues)
{
    if (fName.isEmpty())
        throw ZulError(QStringLiteral("Lost connection: the database connection is not open"));
    ZulRefuseNulCharacters(SQL, lValues);
    // QIBASE commits a statement outside a transaction by itself and drops that commit's
    // failure (a refused DDL change, an update conflict): such a statement runs in a
    // transaction of its own here, whose commit is checked.
    if (fSettings.Driver == QLatin1String("QIBASE") && !fInTransaction) {
        BeginTransaction();
        try {
            TQamResultData result = ExecQuery(SQL, lValues);
            Commit();
            return result;
        } catch (const ZulError &) {
            if (fInTransaction) {
                QSqlDatabase db = QSqlDatabase::database(fName, false);
                db.rollback();
                fInTransaction = false;
            }
            throw;
        }
    }
    return ExecQuery(SQL, lValues);
}

TQamResultData TQamQtSqlBackend::ExecQuery(const QString &SQL, const QVariantMap *lValues)
{
    QSqlQuery query(QSqlDatabase::database(fName, false));
    // QIBASE answers a statement with a single result row (INSERT ... RETURNING, EXECUTE
    // PROCEDURE) as its first row over and over when the query is forward-only.
    query.setForwardOnly(fSettings.Driver != QLatin1String("QIBASE"));
    bool ran = false;
    if (lValues != nullptr) {
        ran = query.prepare(SQL);
        for (auto it = lValues->begin(); ran && it != lValues->end(); ++it)
            query.bindValue(QLatin1Char(':') + it.key(), it.value());
        ran = ran && query.exec();
    } else {
        ran = query.exec(SQL);
    }
    if (!ran)
        throw ZulError(ErrorText(query.lastError()));
    TQamResultData result;
    if (query.isSelect()) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            result.ColumnNames.append(record.fieldName(i));
            result.ColumnTypes.append(record.field(i).metaType());
        }
        while (query.next()) {
            QVariantList row;
            row.reserve(record.count());
            for (int i = 0; i < record.count(); ++i)
                row.append(query.value(i));
            result.Rows.append(std::move(row));
        }
        if (query.lastError().isValid())
            throw ZulError(ErrorText(query.lastError()));
    } else if (IsDataChange(SQL)) {
        result.RowsAffected = query.numRowsAffected();
    }
    // QPSQL answers lastInsertId with a query of its own ("SELECT lastval()") whose failure
    // would abort the transaction in progress; the layer asks PostgreSQL itself.
    if (fSettings.Driver != QLatin1String("QPSQL")) {
        const QVariant id = query.lastInsertId();
        if (id.isValid())
            result.LastInsertId = id.toLongLong();
    }
    return result;
}

void TQamQtSqlBackend::BeginTransaction()
{
    if (fName.isEmpty())
        throw ZulError(QStringLiteral("Lost connection: the database connection is not open"));
    QSqlDatabase db = QSqlDatabase::database(fName, false);
    if (!db.transaction())
        throw ZulError(ErrorText(db.lastError()));
    fInTransaction = true;
}

void TQamQtSqlBackend::Commit()
{
    QSqlDatabase db = QSqlDatabase::database(fName, false);
    if (db.commit()) {
        fInTransaction = false;
        return;
    }
    const QString failure = ErrorText(db.lastError());
    db.rollback();
    fInTransaction = false;
    throw ZulError(failure);
}

void TQamQtSqlBackend::Rollback()
{
    QSqlDatabase db = QSqlDatabase::database(fName, false);
    fInTransaction = false;
    if (!db.rollback())
        throw ZulError(ErrorText(db.lastError()));
}

bool TQamQtSqlBackend::InTransaction() const
{
    return fInTransaction && fOpen;
}

QStringList TQamQtSqlBackend::TableNames()
{
    if (fName.isEmpty())
        throw ZulError(QStringLiteral("Lost connection: the database connection is not open"));
    return QSqlDatabase::database(fName, false).tables(QSql::Tables);
}
