// The list of running instances and the sweep of the work that runs which are over left taken.
#include "service/queue/uZulInstances.h"

#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "database/ZulInsertUpdateRow.h"
#include "platform/ZulProcessTag.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/queue/uZulTransactionLog.h"

#include <QElapsedTimer>
#include <QStringList>


namespace {

int64_t steadyMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

} // namespace

TZulInstances::TZulInstances(TQamDatabase &lDb, QString lOwnTag, TClock lClock, TRunState lRunState)
    : fDb(lDb), fOwn(std::move(lOwnTag)), fClock(lClock ? std::move(lClock) : TClock(steadyMs)),
      fRunState(lRunState ? std::move(lRunState) : TRunState(ZulProcessTagState))
{
}

void TZulInstances::Join()
{
    // Through the row builder: it numbers the row the server's way (a generator on Firebird).
    const auto row = fDb.InsertUpdateRow(QStringLiteral("zul_instances"));
    row->AddS(QStringLiteral("pinstance"), QStringLiteral("varchar"), fOwn);
    row->AddL(QStringLiteral("pbeat"), QStringLiteral("int"), 0);
    if (row->Execute(0) <= 0)
        throw ZulError(QStringLiteral("Nie wykonano: INSERT INTO zul_instances"));
}

// A run of this machine is judged by its process, so a beat that no run of another machine
// watches would only write to the database every time for nothing.
void TZulInstances::Beat(TZulChangeMarks *lMarks)
{
    if (fListWatch.Unchanged(fDb, lMarks))
        return;
    bool listed = false;
    bool watched = false;
    for (const QVariantList &row : fDb.RunQuery(QStringLiteral("SELECT pinstance FROM zul_instances")).Rows) {
        const QString tag = row.value(0).toString();
        if (tag == fOwn)
            listed = true;
        else if (fRunState(tag) == ZulRunState::OtherMachine)
            watched = true;
    }
    const QString beat =
        QStringLiteral("UPDATE zul_instances SET pbeat=pbeat+1 WHERE pinstance='%1'").arg(fDb.AddSlashes(fOwn));
    if (!listed || (watched && TZulPrinterTables::UpdateRows(fDb, beat) == 0))
        Join();
    fListWatch.Saw(listed && !watched);
}

void TZulInstances::Leave()
{
    TZulPrinterTables::Update(fDb,
                              QStringLiteral("DELETE FROM zul_instances WHERE pinstance='%1'").arg(fDb.AddSlashes(fOwn)));
}

bool TZulInstances::isOver(const QString &lTag, int64_t lBeat)
{
    if (lTag == fOwn)
        return false;
    switch (fRunState(lTag)) {
    case ZulRunState::Running:
        return false;
    case ZulRunState::Ended:
        return true;
    case ZulRunState::OtherMachine:
        break;
    }
    const int64_t now = fClock();
    auto seen = fSeen.find(lTag);
    if (seen == fSeen.end() || seen->Beat != lBeat) {
        fSeen.insert(lTag, TSeen{lBeat, now});
        return false;
    }
    return now - seen->ChangedAt >= StaleMs;
}

// Rows are taken by listed runs, and a run that is not listed finds nothing until it joins:
// with this run alone on the list after a sweep, only a change of the database (another run
// joining, another program taking rows) can give the next sweep anything to mark.
void TZulInstances::SweepInterrupted(TZulChangeMarks *lMarks)
{
    if (fSweepWatch.Unchanged(fDb, lMarks))
        return;
    QStringList over;
    bool listed = false;
    bool others = false;
    for (const QVariantList &row : fDb.RunQuery(QStringLiteral("SELECT pinstance, pbeat FROM zul_instances")).Rows) {
        const QString tag = row.value(0).toString();
        if (isOver(tag, row.value(1).toLongLong())) {
            over.append(QLatin1Char('\'') + fDb.AddSlashes(tag) + QLatin1Char('\''));
            fSeen.remove(tag);
        } else if (tag == fOwn) {
            listed = true;
        } else {
            others = true;
        }
    }
    // Runs that are over leave the list first: a row is then marked only when its owner is
    // not listed, and a run that joins meanwhile is listed before it takes anything.
    if (!over.isEmpty())
        TZulPrinterTables::Update(
            fDb, QStringLiteral("DELETE FROM zul_instances WHERE pinstance IN (%1)").arg(over.join(QLatin1Char(','))));
    const QString ownerOver =
        QStringLiteral("(powner IS NULL OR powner='' OR powner NOT IN (SELECT pinstance FROM zul_instances))");
    // The updates lock their tables for writing: a read first finds the tables that hold
    // taken rows at all, and only those are updated. Each read is a plain one that the
    // database keeps prepared.
    const QList<bool> due = holdRows({TZulPrinterTables::TakenRows(TZulJobTable::Jobs),
                                      TZulPrinterTables::TakenRows(TZulJobTable::Documents),
                                      TZulTransactionLog::RequestedRows()});
    if (due[0])
        TZulPrinterTables::MarkInterrupted(fDb, TZulJobTable::Jobs, ownerOver);
    if (due[1])
        TZulPrinterTables::MarkInterrupted(fDb, TZulJobTable::Documents, ownerOver);
    if (due[2])
        TZulTransactionLog::MarkInterrupted(fDb, ownerOver);
    fSweepWatch.Saw(listed && !others);
}

// For each of lRows (the FROM and WHERE of a query) whether it finds any row.
QList<bool> TZulInstances::holdRows(const QStringList &lRows)
{
    QList<bool> hold;
    for (const QString &rows : lRows) {
        const QString sql = QStringLiteral("SELECT count(*) FROM ") + rows;
        const TQamResultData found = fDb.RunQuery(sql);
        if (found.Rows.isEmpty())
            throw ZulError(QStringLiteral("Nie wykonano: %1").arg(sql));
        hold.append(found.Rows.first().value(0).toLongLong() > 0);
    }
    return hold;
}
