// The switch every channel worker shares.
#include "service/channels/uZulChannel.h"

#include "framework/ZulThread.h"

TZulSwitchLines ZulSwitchLines(const QString &lName, const QString &lOnDetail)
{
    const QString head = QStringLiteral(" *** ") + lName;
    return {head + QStringLiteral(": Enabled") + lOnDetail, head + QStringLiteral(": Disabled")};
}

bool ZulSwitchChannel(TZulThread &lWorker, bool lOn, const TZulSwitchLines &lLines,
                      const std::function<void(const QString &lLine)> &lLog)
{
    if (lOn == lWorker.Enabled())
        return false;
    const QString &line = lOn ? lLines.On : (lWorker.isRunning() ? lLines.Off : QString());
    if (!line.isEmpty() && lLog)
        lLog(line);
    lWorker.setEnabled(lOn);
    return true;
}
