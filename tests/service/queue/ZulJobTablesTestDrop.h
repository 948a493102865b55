// The job tables have fixed names: a case on a shared database server starts and ends
// without them.
#pragma once

#include "database/ZulDatabases.h"
#include "tests/database/ZulDbTestServers.h"
#include "core/ZulError.h"

#include <QStringList>

namespace zultest {

// Drops the job tables on lDb (and on Firebird their id generators); what is not there
// is passed over.
inline void DropJobTables(TQamDatabase &lDb, TTestServer lServer)
{
    for (const char *table : {"zul_data", "zul_receipts", "zul_history", "zul_trans", "zul_instances"}) {
        QStringList statements{QStringLiteral("DROP TABLE %1").arg(table)};
        if (lServer == TTestServer::Firebird)
            statements.append(QStringLiteral("DROP GENERATOR %1_id_seq").arg(table));
        for (const QString &statement : statements) {
            try {
                lDb.ExecSQLInline(statement);
            } catch (const ZulError &) {
            }
        }
    }
    lDb.ClearBuffers();
}

} // namespace zultest
