// Embedded Firebird file creation through the client library's C entry points.
#include "database/ZulFirebirdFiles.h"

#include "core/ZulError.h"

#include <QLibrary>

#include <cstdint>

namespace {

// The few client-library types and entry points used here, as the library exports them.
using IscStatus = intptr_t;
using IscHandle = unsigned int;
using ExecuteImmediate = IscStatus (*)(IscStatus *, IscHandle *, IscHandle *, unsigned short, const char *,
                                       unsigned short, const void *);
using DetachDatabase = IscStatus (*)(IscStatus *, IscHandle *);
using Interpret = int (*)(char *, unsigned int, const IscStatus **);

constexpr int kStatusSize = 20;
constexpr unsigned short kSqlDialect = 3;

QString StatusText(Interpret lInterpret, const IscStatus *lStatus)
{
    QStringList lines;
    char line[512];
    const IscStatus *cursor = lStatus;
    while (lInterpret != nullptr && lInterpret(line, sizeof line, &cursor) > 0)
        lines.append(QString::fromUtf8(line));
    return lines.isEmpty() ? QStringLiteral("Firebird refused to create the database") : lines.join(QLatin1Char(' '));
}

} // namespace

void CreateFirebirdDatabase(const QString &lPath)
{
    QLibrary client(QStringLiteral("fbclient"), 2);
    const auto execute = reinterpret_cast<ExecuteImmediate>(client.resolve("isc_dsql_execute_immediate"));
    const auto detach = reinterpret_cast<DetachDatabase>(client.resolve("isc_detach_database"));
    const auto interpret = reinterpret_cast<Interpret>(client.resolve("fb_interpret"));
    if (execute == nullptr || detach == nullptr)
        throw ZulError(QStringLiteral("The Firebird client library is not installed: %1").arg(client.errorString()));

    const QString path = QString(lPath).replace(QLatin1Char('\''), QLatin1String("''"));
    const QByteArray statement =
        (QStringLiteral("CREATE DATABASE '") + path
         + QStringLiteral("' USER 'sysdba' PASSWORD 'gravelpin' PAGE_SIZE 4096 DEFAULT CHARACTER SET UTF8"))
            .toUtf8();
    IscStatus status[kStatusSize] = {};
    IscHandle database = 0;
    IscHandle transaction = 0;
    execute(status, &database, &transaction, 0, statement.constData(), kSqlDialect, nullptr);
    if (status[0] == 1 && status[1] != 0)
        throw ZulError(StatusText(interpret, status));
    detach(status, &database);
}
