#include "service/queue/uZulCommandScript.h"

#include "core/ZulUtils.h"
#include "service/queue/uZulQueueContext.h"
#include "service/queue/uZulReceiptDocument.h"

#include <QRegularExpression>

bool ZulIsCommandScript(const QString &lJobName, const QString &lText)
{
    if (!lJobName.isEmpty())
        return TZulUtils::URLExtractFileExt(lJobName).toLower() == QLatin1String(".in");
    return !lText.isEmpty() && !lText.contains(QLatin1String("<root")) && !lText.contains(QLatin1String("<receipt"));
}

QStringList ZulRunCommandScript(IZulQueueContext &lContext, TZulCommandSession &lSession, const QString &lScript)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList answers;
    for (const QString &rawLine : lScript.split(lineBreak)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        const TZulReceiptCommandAction action = ZulCommandActionOf(line);
        if (action == TZulReceiptCommandAction::ClearResults) {
            answers.clear();
        } else if (action == TZulReceiptCommandAction::Run && lContext.RunCmd(lSession, answers, line)) {
            lContext.RunCmd(lSession, answers, QStringLiteral("ROLLBACK"));
            break;
        }
    }
    return answers;
}
