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
//
// TZulChangeMarks lets the polls of one wake-up of the program share one question to the
// database: while the application tick's duties run (Share), a mark taken less than kFreshMs
// ago is handed out again. The changes of this program always count at once; a commit of
// another program made within those milliseconds shows at the next poll. Any other poll
// asks the database.
#pragma once

#include "database/ZulDatabases.h"
#include "database/ZulOwnChanges.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

class TZulChangeMarks
{
public:
    // Milliseconds of a steady clock.
    using TClock = std::function<int64_t()>;
    static constexpr int64_t kFreshMs = 20;

    explicit TZulChangeMarks(TClock lClock = {})
        : fClock(lClock ? std::move(lClock) : TClock([] {
              return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
          }))
    {
    }

    void setShared(bool lShared)
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        fShared = lShared;
    }
    // lDb's mark (see TQamDatabase::ChangeMark); raises what the database raises.
    std::optional<TQamChangeMark> Take(TQamDatabase &lDb)
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        const int64_t now = fClock();
        if (fShared && fTaken && fDb == &lDb && now >= fTakenAt && now - fTakenAt < kFreshMs)
            return fTaken;
        fTaken.reset();
        fTaken = lDb.ChangeMark();
        fDb = &lDb;
        fTakenAt = now;
        return fTaken;
    }

private:
    std::mutex fMutex;
    TClock fClock;
    bool fShared = false;
    const TQamDatabase *fDb = nullptr;
    std::optional<TQamChangeMark> fTaken;
    int64_t fTakenAt = 0;
};

class TZulChangeWatch
{
public:
    explicit TZulChangeWatch(QString lTable) : fTables{std::move(lTable)} {}
    // A watch of several tables: this program's statements on any of them count.
    explicit TZulChangeWatch(QStringList lTables) : fTables(std::move(lTables)) {}

    // Takes the database's mark (through lMarks when given); true when it equals the one taken
    // before the last read that found nothing. A database that fails to answer counts as changed.
    bool Unchanged(TQamDatabase &lDb, TZulChangeMarks *lMarks = nullptr)
    {
        try {
            // Taken before the database is asked: a change made meanwhile shows next time.
            uint64_t own = 0;
            for (const QString &table : fTables)
                own += ZulOwnChangesOf(table);
            fMark = lMarks ? lMarks->Take(lDb) : lDb.ChangeMark();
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
    QStringList fTables;
    std::optional<TQamChangeMark> fMark;
    std::optional<TQamChangeMark> fNothingAt;
};
