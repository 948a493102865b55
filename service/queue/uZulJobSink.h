// IZulJobSink, what every channel hands its jobs to: the job queue's intake. A channel puts
// each job it receives into a file first (so a job outlives the channel's connection) and
// hands the file on; the sink checks and stores it.
#pragma once

#include "core/ZulError.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <vector>

// The largest job file taken: a job is read whole, so a larger one is refused unread.
constexpr int64_t ZulMaxJobBytes = int64_t(32) << 20;

// What TakeJob raises when the program began to end while the job was being checked (its
// filter script was stopped): nothing is stored, and the channel leaves the job where it
// found it, for the next run to take.
class ZulJobPostponed : public ZulError
{
public:
    using ZulError::ZulError;
};

// One received job.
struct TZulJobFile
{
    QString FileName;     // the file to read
    QString FoundAs;      // the name under which the channel received it
    QString PrinterName;  // the fiscal printer the channel meant it for; empty: the current one
    int32_t Source = 0;   // the source code of the channel
    int32_t SenderRef = 0;  // the sender's own number for the job (the polled address, the gate's document id); 0: none
};

// What became of one job handed on with others (IZulJobSink::TakeJobs).
struct TZulJobTaken
{
    int32_t Answer = 0;         // as TakeJob answers
    QString Error;              // as TakeJob's lError
    std::exception_ptr Raised;  // what TakeJob would have raised; the job is then not stored
};

class IZulJobSink
{
public:
    virtual ~IZulJobSink() = default;

    // Checks and stores lJob. Answers the stored row's id, 0 when there was nothing to store,
    // below 0 when the job was refused (lError says why; the refused job is stored too).
    // Raises what the database raises while storing.
    [[nodiscard]] virtual int32_t TakeJob(const TZulJobFile &lJob, QString &lError) = 0;
    // TakeJob of each of lJobs (the jobs of one poll), answered in their order; a sink may
    // store them in one commit.
    [[nodiscard]] virtual std::vector<TZulJobTaken> TakeJobs(const std::vector<TZulJobFile> &lJobs)
    {
        std::vector<TZulJobTaken> taken(lJobs.size());
        for (size_t i = 0; i < lJobs.size(); ++i) {
            try {
                taken[i].Answer = TakeJob(lJobs[i], taken[i].Error);
            } catch (...) {
                taken[i].Raised = std::current_exception();
            }
        }
        return taken;
    }
    // Whether the job received as lFoundAs with the content of lFileName is stored already.
    [[nodiscard]] virtual bool IsStored(const QString &lFileName, const QString &lFoundAs) = 0;
    // Puts the jobs stored so far on the disk; a channel calls it before it lets go of their
    // sources. Raises when the disk refuses.
    virtual void SyncToDisk() = 0;
    // Runs the stored jobs that wait (the file pool).
    virtual void RunStoredJobs() = 0;
};
