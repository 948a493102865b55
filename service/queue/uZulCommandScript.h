// Command scripts: the command-language lines a ".in" job or a stored row carries, run one
// by one in the script's own session.
#pragma once

#include <QString>
#include <QStringList>

class IZulQueueContext;
class TZulCommandSession;

// Whether a job is a command script rather than a receipt document. A job file says so by its
// name: the extension ".in" (any letter case), whatever its text. A job without a name, as a
// document row other programs may store, says so by its text: a text that is not empty and
// holds neither "<root" nor "<receipt" is a command script.
[[nodiscard]] bool ZulIsCommandScript(const QString &lJobName, const QString &lText);

// Runs each line of lScript in lSession: blank lines and "EXECUTE" are skipped, a clear line
// ("CLEARRESULTS" and its forms) drops the answers gathered so far, and a command that asks
// to break off ends the script after a "ROLLBACK". Answers the answers left at the end.
// Raises what the command interpreter raises.
QStringList ZulRunCommandScript(IZulQueueContext &lContext, TZulCommandSession &lSession, const QString &lScript);
