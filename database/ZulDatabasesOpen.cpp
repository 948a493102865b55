// Opening connections per server type, the local mirror, the registry of connections,
// cloning and the SQLite file maintenance functions.
#include "database/ZulDatabases.h"

#include "database/ZulDbBackendDbf.h"
#include "database/ZulDbBackendQt.h"
#include "database/ZulDbBackendSQLite.h"
#include "database/ZulDbTimings.h"
#include "core/ZulError.h"
#include "database/ZulFirebirdFiles.h"
#include "database/ZulSshTunnel.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace {

std::mutex gRegistryMutex;
std::vector<TQamDatabase *> gRegistry;

constexpr int32_t kMySQLMaxLimit = 67108864;

bool IsEmbeddedFirebird(const TQamDatabasesConnection &lCDB)
{
    return lCDB.Protocol().toLower() == QLatin1String("firebirdembedded");
}

// The port a server listens on when the description names none.
int32_t DefaultPort(TQamServerKind lKind)
{
    switch (lKind) {
    case TQamServerKind::MySQL:
        return 3306;
    case TQamServerKind::PostgreSQL:
        return 5432;
    case TQamServerKind::Firebird:
        return 3050;
    case TQamServerKind::SqlServer:
        return 1433;
    case TQamServerKind::Oracle:
        return 1521;
    default:
        return 0;
    }
}

// Runs lStep and ignores its failure: the housekeeping after a MySQL connect never fails it.
template <class Step>
void Quietly(Step &&lStep)
{
    try {
        lStep();
    } catch (const ZulError &) {
    }
}

} // namespace

TQamDatabase::TQamDatabase() : fDialect(TQamServerKind::Other, QString()), fLock(false)
{
}

TQamDatabase::TQamDatabase(const TQamDatabasesConnection &uCDB, bool lReconnectIfFail)
    : fCDB(&uCDB), fDialect(ServerKindOf(fCDB.DBProtocol()), fCDB.DBName()), fLock(false)
{
    fReconnectIfFail = lReconnectIfFail;
    try {
        Connect();
    } catch (...) {
        DropBackend();
        throw;
    }
    fReconnectIfFail = true;
    Register();
}

std::unique_ptr<TQamDatabase> TQamDatabase::CreateByLinkText(const QString &lLink)
{
    const std::unique_ptr<TQamDatabasesConnection> cdb = CreateCon(lLink);
    auto db = std::make_unique<TQamDatabase>(*cdb, false);
    db->SetReconnectIfFail(false);
    return db;
}

std::unique_ptr<TQamDatabase> TQamDatabase::CreateSQLite(const QString &fDB, const QString &fPass)
{
    const QString password = fPass == QLatin1String("@inline") ? QString() : fPass;
    auto db = std::make_unique<TQamDatabase>(TQamDatabasesConnection(QStringLiteral("sqlite"), fDB, password), false);
    db->SetReconnectIfFail(false);
    return db;
}

std::unique_ptr<TQamDatabase> TQamDatabase::CreateFirebird(const QString &fDB)
{
    auto db = std::make_unique<TQamDatabase>(TQamDatabasesConnection(QStringLiteral("firebirdembedded"), fDB, QString()),
                                             false);
    db->SetReconnectIfFail(false);
    return db;
}

std::unique_ptr<TQamDatabase> TQamDatabase::CreateRemote(const QString &lProtocol, const QString &lHost, int32_t lPort,
                                                         const QString &lLogin, const QString &lPass, const QString &lDB,
                                                         const QString &lHostTunnel, const QString &lSSHHost,
                                                         int32_t lSSHPort, const QString &lSSHUser,
                                                         const QString &lSSHPass)
{
    const TQamDatabasesConnection cdb(lProtocol, lHost, lPort, lLogin, lPass, lDB, lHostTunnel, QString(), QString(),
                                      lSSHHost, lSSHPort, lSSHUser, lSSHPass, QString(), 21, QString(), QString(),
                                      QString(), QString(), QString(), QString());
    auto db = std::make_unique<TQamDatabase>(cdb, false);
    db->SetReconnectIfFail(false);
    return db;
}

TQamDatabase::~TQamDatabase()
{
    Unregister();
    DropBackend();
}

void TQamDatabase::Connect()
{
    fCrypt.SetPassword(QStringLiteral("Kt_3wQNRm"));
    fConnectionEncrypted.clear();
    fConnectionDLL.clear();
    fConnectionDirect = true;
    fCanSumCountSQL = true;
    try {
        const TQamServerKind kind = fDialect.Kind();
        if (kind == TQamServerKind::SQLite || kind == TQamServerKind::Dbf)
            OpenFileDatabase();
        else
            OpenServer();
    } catch (const ZulError &) {
        const QString mirror = fCDB.LocalMirror();
        if (mirror.isEmpty() || !QFile::exists(mirror))
            throw;
        DropBackend();
        OpenLocalMirror();
    }
    ++fCountSQLConnect;
}

void TQamDatabase::UseBackend(std::unique_ptr<TQamDbBackend> lBackend)
{
    fWorker.reset();
    if (lBackend->ThreadAffine())
        fWorker = std::make_unique<TQamDbWorker>();
    fBackend = std::move(lBackend);
}

void TQamDatabase::OpenBackend()
{
    TQamConnectionLockGuard guard(fLock, QString(), DatabaseTimings().FileLockWaitMs);
    OpenOnOwnThread();
}

void TQamDatabase::OpenOnOwnThread()
{
    if (!fWorker) {
        fBackend->Open();
        return;
    }
    // Some client libraries wait minutes for a server that accepts and never answers; the
    // connection's own time-out bounds the wait here, whatever the library does.
    const int32_t seconds = DatabaseTimings().ConnectTimeoutS + 2;
    TQamDbBackend *backend = fBackend.get();
    if (!fWorker->RunFor([backend] { backend->Open(); }, seconds * 1000))
        throw ZulError(QStringLiteral("Cannot connect: the database server gave no answer within %1 s").arg(seconds));
}

void TQamDatabase::DropBackend()
{
    if (fWorker && fWorker->Stuck()) {
        // The thread still waits in the client library: it frees the connection when it returns.
        std::shared_ptr<TQamDbBackend> leftover(std::move(fBackend));
        fWorker->Abandon([leftover] {});
    } else if (fWorker) {
        fWorker->Run([this] { fBackend.reset(); });
    }
    fBackend.reset();
    fWorker.reset();
    fTunnel.reset();
}

void TQamDatabase::OpenFileDatabase()
{
    fLock.SetFileDatabase(true);
    if (fDialect.Kind() == TQamServerKind::Dbf) {
        UseBackend(std::make_unique<TQamDbfBackend>(fCDB.Database()));
        OpenBackend();
        return;
    }
    TQamSQLiteSettings settings;
    settings.Path = fCDB.Database();
    settings.Key = fCDB.Pass();
    settings.BusyTimeoutMs = DatabaseTimings().SQLiteBusyTimeoutMs;
    UseBackend(std::make_unique<TQamSQLiteBackend>(settings));
    OpenBackend();
    if (!fCDB.Pass().isEmpty())
        fConnectionEncrypted = QStringLiteral("AES256");
}

void TQamDatabase::OpenLocalMirror()
{
    fCDB.BecomeLocalSQLite(fCDB.LocalMirror());
    fDialect = TQamSqlDialect(TQamServerKind::SQLite, fCDB.DBName());
    fIsLocalMirror = true;
    fLock.SetFileDatabase(true);
    TQamSQLiteSettings settings;
    settings.Path = fCDB.Database();
    settings.BusyTimeoutMs = DatabaseTimings().MirrorBusyTimeoutMs;
    settings.SharedCache = true;
    UseBackend(std::make_unique<TQamSQLiteBackend>(settings));
    OpenBackend();
}

void TQamDatabase::OpenServer()
{
    const TQamDatabaseTimings &timings = DatabaseTimings();
    const TQamServerKind kind = fDialect.Kind();
    if (!fCDB.HostTunnel().isEmpty() && fCDB.DBProtocol() != QLatin1String("zul"))
        throw ZulError(QStringLiteral("HTTP tunnels (%1) are not supported: reach the server directly or through "
                                      "an SSH tunnel")
                           .arg(fCDB.HostTunnel()));
    QString host = fCDB.Host();
    int32_t port = fCDB.Port();
    if (!fCDB.SSHHost().isEmpty()) {
        TQamSshTunnelSettings ssh;
        ssh.Host = fCDB.SSHHost();
        ssh.Port = fCDB.SSHPort();
        ssh.User = fCDB.SSHUser();
        ssh.Password = fCDB.SSHPass();
        ssh.KeyStoreFolder = TQamSshTunnel::KeyStoreFolder();
        ssh.TargetHost = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
        ssh.TargetPort = port > 0 ? port : DefaultPort(kind);
        ssh.TimeoutS = timings.ConnectTimeoutS;
        fTunnel = std::make_unique<TQamSshTunnel>(ssh);
        fTunnel->Open();
        host = QStringLiteral("127.0.0.1");
        port = fTunnel->LocalPort();
    }

    const TQamQtSqlSettings settings = QtSqlSettingsFor(fCDB, host, port, timings);
    if (settings.Driver.isEmpty())
        throw ZulError(QStringLiteral("Unknown database server type \"%1\"").arg(fCDB.Protocol()));
    if (IsEmbeddedFirebird(fCDB) && !QFile::exists(fCDB.Database()))
        CreateFirebirdDatabase(fCDB.Database());
    UseBackend(std::make_unique<TQamQtSqlBackend>(settings));

    try {
        OpenBackend();
    } catch (const ZulError &error) {
        if (kind == TQamServerKind::Firebird)
            throw ZulError(error.message().toLower());
        if (kind != TQamServerKind::MySQL)
            throw;
        // MySQL gets a second attempt, whatever the first failure was.
        OpenBackend();
    }
    AfterServerOpened();
}

void TQamDatabase::AfterServerOpened()
{
    switch (fDialect.Kind()) {
    case TQamServerKind::PostgreSQL:
        ExecSQLInline(QStringLiteral("SET CLIENT_ENCODING TO 'UTF8'"));
        // With standard_conforming_strings on (the default) a backslash is an ordinary character.
        fDialect.SetBackslashEscapes(
            RunQuery(QStringLiteral("SHOW standard_conforming_strings")).Rows.value(0).value(0).toString()
            != QLatin1String("on"));
        break;
    case TQamServerKind::MySQL:
        AfterMySQLOpened();
        break;
    default:
        break;
    }
}

void TQamDatabase::AfterMySQLOpened()
{
    Quietly([this] { ExecSQLInline(QStringLiteral("SET GLOBAL binlog_format = 'MIXED'")); });
    Quietly([this] { ExecSQLInline(QStringLiteral("SET SESSION binlog_format = 'MIXED'")); });
    const auto readPacket = [this] {
        fMySQL_MAX_ALLOWED_PACKET =
            RunQuery(QStringLiteral("SHOW VARIABLES LIKE 'max_allowed%'")).Rows.value(0).value(1).toInt();
    };
    Quietly(readPacket);
    if (fMySQL_MAX_ALLOWED_PACKET < kMySQLMaxLimit) {
        try {
            ExecSQLInline(QStringLiteral("SET GLOBAL max_allowed_packet = %1").arg(kMySQLMaxLimit));
            Quietly(readPacket);
        } catch (const ZulError &error) {
            if (!error.message().toLower().contains(QLatin1String("access denied")))
                Quietly([this] {
                    ExecSQLInline(QStringLiteral("SET GLOBAL max_allowed_packet = %1").arg(kMySQLMaxLimit / 2));
                });
        }
    }
    Quietly([this] {
        const TQamResultData status = RunQuery(QStringLiteral("SHOW STATUS LIKE 'Ssl_cipher'"));
        const qsizetype value = status.ColumnIndex(QStringLiteral("Value"));
        fMySQLSSL = value >= 0 ? status.Rows.value(0).value(value).toString() : QString();
        if (!fMySQLSSL.isEmpty())
            fConnectionEncrypted = fMySQLSSL;
    });
    Quietly([this] {
        const QString mode = RunQuery(QStringLiteral("SELECT @@SESSION.sql_mode")).Rows.value(0).value(0).toString();
        fDialect.SetBackslashEscapes(!mode.contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive));
    });
}

void TQamDatabase::Register()
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    gRegistry.push_back(this);
}

void TQamDatabase::Unregister()
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    for (TQamDatabase *db : gRegistry)
        if (db->InheritedFrom() == this)
            db->SetInheritedFrom(nullptr);
    std::erase(gRegistry, this);
}

QList<TQamDatabase *> TQamDatabase::OpenConnections()
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    return QList<TQamDatabase *>(gRegistry.begin(), gRegistry.end());
}

TQamDatabase *TQamDatabase::EmptyDB()
{
    static TQamDatabase placeholder;
    return &placeholder;
}

QString TQamDatabase::Version()
{
    return QStringLiteral("QamDatabases 16.1.1");
}

bool TQamDatabase::ConnectionActive() const
{
    return fBackend && fBackend->IsOpen();
}

std::unique_ptr<TQamDatabase> TQamDatabase::CloneDB(QThread *lFromThread, const QString &lDesc, bool lReconnectIfFail)
{
    if (!ConnectionActive())
        return nullptr;
    std::unique_ptr<TQamDatabase> clone;
    try {
        clone = std::make_unique<TQamDatabase>(fCDB, lReconnectIfFail);
    } catch (const ZulError &) {
        return nullptr;
    }
    clone->fOnLog = fOnLog;
    clone->fOnTrigger = fOnTrigger;
    clone->SetFieldPass(FieldPass());
    clone->fExtraField1 = fExtraField1;
    clone->fDBUniQ = fDBUniQ;
    clone->fDeleteByRow = fDeleteByRow;
    clone->fDesc = lDesc;
    clone->SetInheritedFrom(this);
    if (lFromThread != nullptr) {
        clone->fInThread = true;
        clone->fFromThread = lFromThread;
    }
    return clone;
}

int32_t TQamDatabase::SQLiteCheckIntegrity(const QString &lFileName)
{
    if (!QFile::exists(lFileName))
        return -1;
    try {
        const std::unique_ptr<TQamDatabase> db = CreateSQLite(lFileName, QString());
        const TQamResultData answer = db->RunQuery(QStringLiteral("PRAGMA integrity_check"));
        if (answer.Rows.size() == 1 && answer.Rows.first().value(0).toString().toLower() == QLatin1String("ok"))
            return 1;
    } catch (const ZulError &) {
    }
    return -2;
}

int32_t TQamDatabase::SQLiteRebuild(const QString &lFileName)
{
    if (!QFile::exists(lFileName))
        return -1;
    try {
        const std::unique_ptr<TQamDatabase> db = CreateSQLite(lFileName, QString());
        return db->ExecSQL(QStringLiteral("VACUUM")) >= 0 ? 1 : -2;
    } catch (const ZulError &) {
        return -2;
    }
}

bool TQamDatabase::SQLiteChangePassword(const QString &S)
{
    auto *sqlite = dynamic_cast<TQamSQLiteBackend *>(fBackend.get());
    if (sqlite == nullptr || fIsLocalMirror)
        return false;
    {
        // Another connection of the process would go on writing to the file being replaced.
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        const QString path = fCDB.Database();
        const auto sameFile = [this, &path](TQamDatabase *db) {
            return db != this && db->fDialect.Kind() == TQamServerKind::SQLite && db->fCDB.Database() == path;
        };
        if (std::any_of(gRegistry.begin(), gRegistry.end(), sameFile))
            return false;
    }
    TQamConnectionLockGuard guard(fLock, QStringLiteral("SQLiteChangePassword"), DatabaseTimings().FileLockWaitMs);
    try {
        sqlite->ChangeKey(S);
    } catch (const ZulError &error) {
        Log(QStringLiteral("***ERROR: SQLiteChangePassword [") + error.message() + QLatin1Char(']'), 0);
        return false;
    }
    fCDB.SetPass(S);
    fConnectionEncrypted = S.isEmpty() ? QString() : QStringLiteral("AES256");
    return true;
}

std::unique_ptr<TQamDatabasesConnection> TQamDatabase::CreateCon(const QString &lLink)
{
    return TQamDatabasesConnection::FromLink(lLink);
}

bool TQamDatabase::Check(const TQamDatabasesConnection &uCDB) const
{
    const QString own = fCDB.Link();
    const QString other = uCDB.Link();
    const QString sqlite = QStringLiteral("sqlite@");
    if (own.startsWith(sqlite) && other.startsWith(sqlite)) {
        const auto databaseField = [](const QString &lLink) {
            const qsizetype end = lLink.indexOf(QLatin1Char('@'), 7);
            return lLink.mid(7, end < 0 ? -1 : end - 7);
        };
        return databaseField(own) == databaseField(other);
    }
    return own == other;
}

bool TQamDatabase::CheckLink(const QString &lLink) const
{
    return Check(*CreateCon(lLink));
}

QStringList &TQamDatabase::Protocols(QStringList &L)
{
    L.append(DatabaseProtocolNames());
    return L;
}

QString TQamDatabase::Protocols()
{
    return DatabaseProtocolNames().join(QStringLiteral("\r\n"));
}
