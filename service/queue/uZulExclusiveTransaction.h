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

#include <exception>

class TZulExclusiveTransaction
{
public:
    explicit TZulExclusiveTransaction(TQamDatabase &lDb) : fDb(lDb)
    {
        fDb.SetBlock(true);
        if (!fDb.BeginWriteTransaction()) {
            fDb.SetBlock(false);
            throw ZulError(QStringLiteral("Nie rozpoczęto transakcji"));
        }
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
