// The CUPS server asked through its own tools (lpstat, lp), each run as a child process: a
// server that does not answer (stopped, wedged, far away) holds the caller for the bound at
// most, and the program's end ends the wait at once. A refusal comes back in CUPS's own words.
// Blocks the calling thread; any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// How long one question to CUPS may take.
inline constexpr std::chrono::seconds kZulCupsBound{30};

// The queues the server offers ("QUEUE" or "QUEUE/INSTANCE"); none when it cannot be reached.
// Throws ZulError when the tool cannot run, the server does not answer within the bound or the
// program's end is asked.
QStringList ZulCupsQueues();

// Hands the file lFileName to lQueue as one job titled lTitle and answers the job's id
// ("ZulPdf-12"). Throws ZulError with CUPS's reason when the server refuses the job (no such
// queue, not accepting jobs, any other error), and as ZulCupsQueues when it does not answer.
QString ZulCupsSubmit(const QString &lQueue, const QString &lFileName, const QString &lTitle);
