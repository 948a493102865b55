// Tags that name one run of a program: the machine, its boot, the process id and the
// process's start time. A process id the system hands out again later gets another tag, so
// a tag found in a shared table tells whether the run that wrote it still goes on.
#pragma once

#include <QString>

#include <cstdint>

// What can be told of the run a tag names.
enum class ZulRunState {
    Running,      // a run of this machine that still goes on
    Ended,        // a run of this machine (this boot or an earlier one) that is over
    OtherMachine  // a run of another machine: only that machine can tell
};

// The tag of this process's run.
QString ZulOwnProcessTag();
// The tag of the running process lPid of this machine; empty when no such process runs.
QString ZulProcessTag(int64_t lPid);
// The state of the run lTag names; a text that is no tag counts as Ended.
ZulRunState ZulProcessTagState(const QString &lTag);
