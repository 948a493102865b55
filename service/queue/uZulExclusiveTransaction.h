// TZulExclusiveTransaction: one thread's transaction on the shared connection of the job
// database. The connection is held for the transaction's length, so no statement of another
// thread lands in it or is undone by its rollback. Rolled back unless committed.
//
//   TZulExclusiveTransaction transaction(db);   // raises ZulError when it cannot begin
//   ...statements...
//   transaction.Commit();                       // raises ZulError when refused
#pragma once

#include "core/ZulError.h"
#include "database/ZulDatabases.h"

#include <QScopeGuard>

#include <exception>

class TZulExclusiveTransaction
{
public:
    explicit TZulExclusiveTransaction(TQamDatabase &lDb) : fDb(lDb)
    {
        fDb.SetBlock(true);
        // A begin that fails or raises (the write lock held elsewhere past the busy timeout)
        // must not keep the connection from the other threads.
        auto release = qScopeGuard([this] { fDb.SetBlock(false); });
        if (!fDb.BeginWriteTransaction())
            throw ZulError(QStringLiteral("Nie rozpoczęto transakcji"));
        release.dismiss();
    }
    ~TZulExclusiveTransaction()
    {
        if (!fCommitted) {
            try {
                fDb.Rollback();
            } catch (const std::exception &) {
                // The connection drops an unfinished transaction by itself.
            }
        }
        fDb.SetBlock(false);
    }
    TZulExclusiveTransaction(const TZulExclusiveTransaction &) = delete;
    TZulExclusiveTransaction &operator=(const TZulExclusiveTransaction &) = delete;

    void Commit()
    {
        fCommitted = fDb.Commit();
        if (!fCommitted)
            throw ZulError(QStringLiteral("Nie zatwierdzono transakcji"));
    }

private:
    TQamDatabase &fDb;
    bool fCommitted = false;
};
