// TZulInstances, the running programs that share one job database (several instances on one
// machine, several tills on one server). Each run is listed in zul_instances under its
// process tag and stamps the rows it takes with that tag (powner), so that work left taken
// is marked interrupted only when the run that took it is over, never while another run
// still prints it.
#pragma once

#include "platform/ZulProcessTag.h"
#include "service/queue/uZulChangeWatch.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TQamDatabase;

class TZulInstances
{
public:
    // Milliseconds of a steady clock.
    using TClock = std::function<int64_t()>;
    // What can be told of the run a tag names; ZulProcessTagState by default.
    using TRunState = std::function<ZulRunState(const QString &)>;
    // A run of another machine whose beat stays unchanged this long is taken as over.
    static constexpr int64_t StaleMs = 60000;

    // This run, tagged lOwnTag, on lDb.
    TZulInstances(TQamDatabase &lDb, QString lOwnTag, TClock lClock = {}, TRunState lRunState = {});

    // This run's tag, the owner it stamps on the rows it takes.
    const QString &Own() const { return fOwn; }

    // Lists this run; done before it takes any row. Raises ZulError when the database fails.
    void Join();
    // Shows that this run goes on: lists it again when another run took it for over, and
    // beats while a run of another machine is listed, the only kind that judges this run by
    // its beat. The list is read again only when the database may have changed since a read
    // found this run listed with no such run (through lMarks when given). Raises ZulError when
    // the database fails.
    void Beat(TZulChangeMarks *lMarks = nullptr);
    // Takes this run off the list at a clean end; its rows left taken are then marked by the
    // next sweep of any run.
    void Leave();

    // Marks what runs that are over left taken: jobs in zul_data Interrupted with -498,
    // documents in zul_receipts Failed with -499, not reported (as at a start), rows without
    // an owner (from before owners were kept) included; then takes those runs off the list.
    // A run of this machine is over when its process is; one of another machine when its
    // beat has not changed for StaleMs of this run's watching. Once a sweep left this run
    // listed alone, nothing can be over until the database changes: the next sweeps read
    // nothing until then (told through lMarks when given). Raises ZulError when an update
    // fails.
    void SweepInterrupted(TZulChangeMarks *lMarks = nullptr);

private:
    bool isOver(const QString &lTag, int64_t lBeat);
    QList<bool> holdRows(const QStringList &lRows);

    TQamDatabase &fDb;
    QString fOwn;
    TClock fClock;
    TRunState fRunState;
    TZulChangeWatch fListWatch{QStringLiteral("zul_instances")};
    // The list and the tables whose taken rows the sweep marks.
    TZulChangeWatch fSweepWatch{QStringList{QStringLiteral("zul_instances"), QStringLiteral("zul_data"),
                                            QStringLiteral("zul_receipts"), QStringLiteral("zul_trans")}};
    // The runs of other machines as last seen: their beat and when it last changed.
    struct TSeen
    {
        int64_t Beat = 0;
        int64_t ChangedAt = 0;
    };
    QHash<QString, TSeen> fSeen;
};
