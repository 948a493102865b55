// The description of a database connection and its link text.
#include "database/ZulDatabaseLink.h"

#include <QFileInfo>

#include <initializer_list>

namespace {

const QString kLongSeparator = QStringLiteral("@#");
const QString kShortSeparator = QStringLiteral("#");

QString Part(const QStringList &lParts, int lIndex)
{
    return lIndex < lParts.size() ? lParts.at(lIndex) : QString();
}

int32_t PortOf(const QString &lText)
{
    bool ok = false;
    const int32_t value = lText.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The description of a link text split into its fields: protocol, database, login,
// password, host, port and HTTP tunnel; the other fields are never read back.
std::unique_ptr<TQamDatabasesConnection> FromFields(const QString &lProtocol, const QString &lDatabase,
                                                    const QString &lLogin, const QString &lPass,
                                                    const QString &lHost, const QString &lPort,
                                                    const QString &lHostTunnel)
{
    return std::make_unique<TQamDatabasesConnection>(lProtocol, lHost, PortOf(lPort), lLogin, lPass, lDatabase,
                                                     lHostTunnel, QString(), QString(), QString(), 22, QString(),
                                                     QString(), QString(), 21, QString(), QString(), QString(),
                                                     QString(), QString(), QString());
}

} // namespace

TQamDatabasesConnection::TQamDatabasesConnection(const QString &lProtocol, const QString &lDatabase,
                                                 const QString &lPass)
    : fProtocol(lProtocol), fPass(lPass), fDatabase(lDatabase), fSQLiteDirect(true)
{
    Normalize();
}

TQamDatabasesConnection::TQamDatabasesConnection(
    const QString &lProtocol, const QString &lHost, int32_t lPort, const QString &lLogin, const QString &lPass,
    const QString &lDatabase, const QString &lHostTunnel, const QString &lCloudKey, const QString &lDBTitle,
    const QString &lSSHHost, int32_t lSSHPort, const QString &lSSHUser, const QString &lSSHPass,
    const QString &lFTPHost, int32_t lFTPPort, const QString &lFTPUser, const QString &lFTPPass,
    const QString &lFTPFolder, const QString &lSSLKey, const QString &lSSLCert, const QString &lSSLCACert)
    : fProtocol(lProtocol), fHost(lHost), fHostTunnel(lHostTunnel), fCloudKey(lCloudKey), fDBTitle(lDBTitle),
      fLogin(lLogin), fPass(lPass), fDatabase(lDatabase), fPort(lPort), fSSLCaCert(lSSLCACert),
      fSSLCert(lSSLCert), fSSLKey(lSSLKey), fSSHHost(lSSHHost), fSSHPort(lSSHPort), fSSHUser(lSSHUser),
      fSSHPass(lSSHPass), fFTPHost(lFTPHost), fFTPPort(lFTPPort), fFTPUser(lFTPUser), fFTPPass(lFTPPass),
      fFTPFolder(lFTPFolder), fSQLiteDirect(true)
{
    Normalize();
}

TQamDatabasesConnection::TQamDatabasesConnection(const TQamDatabasesConnection *lO)
{
    if (lO == nullptr)
        return;
    *this = *lO;
    Normalize();
}

std::unique_ptr<TQamDatabasesConnection> TQamDatabasesConnection::Clone() const
{
    return std::make_unique<TQamDatabasesConnection>(this);
}

void TQamDatabasesConnection::Normalize()
{
    fMySQLTableType = QStringLiteral("InnoDB");
    fMySQLCodeChars = QStringLiteral("utf8");
    for (QString *field : {&fProtocol, &fDatabase, &fLogin, &fPass, &fHost, &fHostTunnel, &fSSHHost, &fSSHUser,
                           &fSSHPass, &fFTPHost, &fFTPUser, &fFTPPass})
        *field = field->trimmed();

    const QString lower = fProtocol.toLower();
    fDBProtocol = lower;
    static const struct
    {
        const char *prefix;
        const char *protocol;
    } kPrefixes[] = {{"firebird", "firebird"}, {"interbase", "interbase"}, {"oracle", "oracle"},
                     {"sqlite", "sqlite"},     {"mssql", "mssql"},         {"mariadb", "mysql"}};
    for (const auto &entry : kPrefixes) {
        if (lower.startsWith(QLatin1String(entry.prefix))) {
            fDBProtocol = QLatin1String(entry.protocol);
            break;
        }
    }

    const bool fileProtocol = fDBProtocol == QLatin1String("sqlite") || lower == QLatin1String("firebirdembedded");
    if (fileProtocol && !fHost.isEmpty() && fDatabase.isEmpty()) {
        fDatabase = fHost;
        fHost.clear();
    }
    fDBName = fDatabase;
    if (fSSHPort <= 0)
        fSSHPort = 22;
    if (fFTPPort <= 0)
        fFTPPort = 21;
    if (fDBProtocol == QLatin1String("sqlite"))
        fSQLiteDirect = true;
}

void TQamDatabasesConnection::BecomeLocalSQLite(const QString &lPath)
{
    fDBProtocol = QStringLiteral("sqlite");
    fDatabase = lPath;
    fDBName = lPath;
    fHost.clear();
    fLogin.clear();
    fPass.clear();
    fPort = 0;
    fSQLiteDirect = true;
}

std::unique_ptr<TQamDatabasesConnection> TQamDatabasesConnection::FromLink(const QString &lLink)
{
    if (!lLink.contains(kShortSeparator)) {
        const bool firebird = QFileInfo(lLink).suffix().compare(QLatin1String("fdb"), Qt::CaseInsensitive) == 0;
        return std::make_unique<TQamDatabasesConnection>(
            firebird ? QStringLiteral("firebirdembedded") : QStringLiteral("sqlite"), lLink, QString());
    }
    if (lLink.indexOf(kLongSeparator) >= 1) {
        const QStringList p = lLink.split(kLongSeparator, Qt::KeepEmptyParts);
        return FromFields(Part(p, 0), Part(p, 1), Part(p, 2), Part(p, 3), Part(p, 4), Part(p, 5), Part(p, 6));
    }
    const QStringList p = lLink.split(kShortSeparator, Qt::KeepEmptyParts);
    return FromFields(Part(p, 0), Part(p, 5), Part(p, 3), Part(p, 4), Part(p, 1), Part(p, 2), Part(p, 6));
}

QString TQamDatabasesConnection::MaskedLink(const QString &lLink, const QString &lMask)
{
    if (!lLink.contains(kShortSeparator))
        return lLink;
    const bool longForm = lLink.indexOf(kLongSeparator) >= 1;
    const QString &separator = longForm ? kLongSeparator : kShortSeparator;
    static const std::initializer_list<qsizetype> kLongSecrets = {3, 7, 12, 16};
    static const std::initializer_list<qsizetype> kShortSecrets = {4};
    QStringList fields = lLink.split(separator, Qt::KeepEmptyParts);
    for (const qsizetype field : longForm ? kLongSecrets : kShortSecrets) {
        if (field < fields.size() && !fields.at(field).isEmpty())
            fields[field] = lMask;
    }
    return fields.join(separator);
}

QString TQamDatabasesConnection::Link() const
{
    const QStringList fields = {fProtocol, fDatabase, fLogin, fPass, fHost, QString::number(fPort), fHostTunnel,
                                fCloudKey, fDBTitle, fSSHHost, QString::number(fSSHPort), fSSHUser, fSSHPass,
                                fFTPHost, QString::number(fFTPPort), fFTPUser, fFTPPass, fFTPFolder, fSSLKey,
                                fSSLCert, fSSLCaCert};
    return fields.join(kLongSeparator);
}

QString TQamDatabasesConnection::descPath() const
{
    if (!fCloudKey.isEmpty())
        return QStringLiteral("Cloud:") + fDBTitle;
    QString text = QStringLiteral("Database: ");
    text += fProtocol == QLatin1String("firebirdembedded") ? QStringLiteral("Firebird (Embeded)") : fProtocol;
    text += QStringLiteral("::");
    if (!fHost.isEmpty())
        text += fHost + QLatin1Char('/');
    const qsizetype cut = std::max(fDatabase.lastIndexOf(QLatin1Char('\\')), fDatabase.lastIndexOf(QLatin1Char('/')));
    text += fDatabase.mid(cut + 1);
    if (!fHostTunnel.isEmpty())
        text += QStringLiteral(" (Tunnel)");
    if (!fSSHHost.isEmpty())
        text += QStringLiteral(" (SSHTunnel)");
    return text;
}

QStringList DatabaseProtocolNames()
{
    return {QStringLiteral("MySQL"),      QStringLiteral("MariaDB"), QStringLiteral("MSSQL"),
            QStringLiteral("Firebird"),   QStringLiteral("Interbase"), QStringLiteral("PostgreSQL"),
            QStringLiteral("SQLite"),     QStringLiteral("DBF"),     QStringLiteral("ZUL")};
}
