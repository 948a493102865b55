#include "devices/gprinter/ZulCupsClient.h"

#include "core/ZulError.h"
#include "platform/ZulChildProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// What tool lName wrote, its errors included, once it ended. The tools speak English, so that
// their answer can be read.
QString runTool(const QString &lName, const QStringList &lArguments)
{
    const QString path = QStandardPaths::findExecutable(lName);
    if (path.isEmpty())
        throw ZulError(QStringLiteral("CUPS's %1 is not installed").arg(lName));
    TZulChildProcess tool;
    QString error;
    if (!tool.StartTool(path, lArguments, {{"LC_ALL", "C"}}, error))
        throw ZulError(QStringLiteral("CUPS's %1 cannot start: ").arg(lName) + error);
    QByteArray output;
    switch (tool.Exchange({}, {}, QDeadlineTimer(kZulCupsBound), output)) {
    case TZulChildProcess::TExchange::Ending:
        throw ZulError(QStringLiteral("The program is ending"));
    case TZulChildProcess::TExchange::TimedOut:
        throw ZulError(QStringLiteral("The CUPS server did not answer within %1 s").arg(kZulCupsBound.count()));
    case TZulChildProcess::TExchange::Answered:
    case TZulChildProcess::TExchange::OutputEnded:
        break;
    }
    return QString::fromLocal8Bit(output).trimmed();
}

} // namespace

QStringList ZulCupsQueues()
{
    QStringList queues;
    // lpstat says nothing at all when the server cannot be reached: no queue then.
    for (const QString &line : runTool(QStringLiteral("lpstat"), {QStringLiteral("-e")}).split(QLatin1Char('\n')))
        if (!line.isEmpty() && !line.startsWith(QLatin1String("lpstat:")))
            queues.append(line);
    return queues;
}

QString ZulCupsSubmit(const QString &lQueue, const QString &lFileName, const QString &lTitle)
{
    const QString answer = runTool(QStringLiteral("lp"), {QStringLiteral("-d"), lQueue, QStringLiteral("-t"), lTitle,
                                                         QStringLiteral("--"), lFileName});
    static const QRegularExpression taken(QStringLiteral("^request id is (\\S+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch job = taken.match(answer);
    if (job.hasMatch())
        return job.captured(1);
    // "lp: Destination "X" is not accepting jobs.", "lp: Error - The printer or class does not exist."
    QString reason = answer;
    reason.remove(QRegularExpression(QStringLiteral("^(\\S*/)?lp:\\s*(Error - )?")));
    throw ZulError(QStringLiteral("CUPS refused the job on %1: %2")
                       .arg(lQueue, reason.isEmpty() ? QStringLiteral("lp ended without an answer") : reason));
}
