// Command scripts: the command-language lines a ".in" job or a stored row carries, run one
// by one in the script's own session.
#pragma once

#include <QString>
#include <QStringList>

class IZulQueueContext;
class TZulCommandSession;

// Runs each line of lScript in lSession: blank lines and "EXECUTE" are skipped, a clear line
// ("CLEARRESULTS" and its forms) drops the answers gathered so far, and a command that asks
// to break off ends the script after a "ROLLBACK". Answers the answers left at the end.
// Raises what the command interpreter raises.
QStringList ZulRunCommandScript(IZulQueueContext &lContext, TZulCommandSession &lSession, const QString &lScript);
