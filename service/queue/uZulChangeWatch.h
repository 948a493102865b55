// TZulChangeWatch: lets a pool's poll of its job table skip the read while nothing can have
// changed since an earlier read found nothing to do. Other programs sharing the database may
// store jobs at any moment; the table's change mark shows their commits as well as this
// program's own statements on the table (those on other tables, as a run's beat, do not
// count). Where the database cannot tell, every poll reads.
//
//   TZulChangeWatch watch(QStringLiteral("zul_data"));
//   if (watch.Unchanged(db)) return;   // still nothing to do
//   const auto rows = db.GetAll(sql);
//   watch.Saw(!rows || rows->GetEOF());
#pragma once

#include "database/ZulDatabases.h"
#include "database/ZulOwnChanges.h"

#include <optional>
#include <utility>

class TZulChangeWatch
{
public:
    explicit TZulChangeWatch(QString lTable) : fTable(std::move(lTable)) {}

    // Takes the database's mark; true when it equals the one taken before the last read that
    // found nothing. A database that fails to answer counts as changed.
    bool Unchanged(TQamDatabase &lDb)
    {
        try {
            // Taken before the database is asked: a change made meanwhile shows next time.
            const uint64_t own = ZulOwnChangesOf(fTable);
            fMark = lDb.ChangeMark();
            if (fMark)
                fMark->OwnChanges = own;
        } catch (const std::exception &) {
            fMark.reset();
        }
        return fMark && fMark == fNothingAt;
    }
    // After the read that followed Unchanged: whether it found nothing to do.
    void Saw(bool lNothing)
    {
        if (lNothing)
            fNothingAt = fMark;
        else
            fNothingAt.reset();
    }

private:
    QString fTable;
    std::optional<TQamChangeMark> fMark;
    std::optional<TQamChangeMark> fNothingAt;
};
