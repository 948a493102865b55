#include "service/commands/uZulCommandSession.h"

#include "service/commands/uZulCommandLine.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include <exception>

bool TZulCommandJournal::Record(const TZulCommandLine &lLine)
{
    const QLatin1StringView invoice("INVOICE");
    const bool starts =
        lLine.Name == QLatin1StringView("RECEIPT") || lLine.Name == QLatin1StringView("START") || lLine.Name == invoice;
    if (starts) {
        fLines.clear();
        fType = lLine.Name == invoice ? Invoice : Receipt;
    }
    if (fType != None)
        fLines.append(lLine.Name + QLatin1Char('#') + lLine.ArgumentText);
    return starts;
}

void TZulCommandJournal::Clear()
{
    fLines.clear();
    fType = None;
}

bool TZulCommandDocument::LockedElsewhere(const std::shared_ptr<TZulFiscalPrinter> &lPrinter) const
{
    return lPrinter && lPrinter->TransactionLocked() && !HoldsLock(lPrinter);
}

bool TZulCommandDocument::TakeLock(const std::shared_ptr<TZulFiscalPrinter> &lPrinter)
{
    if (HoldsLock(lPrinter))
        return true;
    ReleaseLock();
    if (!lPrinter->LockTransaction())
        return false;
    fLocked = lPrinter;
    return true;
}

void TZulCommandDocument::ReleaseLock()
{
    if (fLocked)
        static_cast<void>(fLocked->UnlockTransaction());
    fLocked.reset();
}

QStringList ZulCancelOpenDocument(TZulCommandSession &lSession, const TZulCommandLineRunner &lRunner)
{
    QStringList answers;
    if (!lRunner || !lSession.Document().HoldsLock(lSession.Printer()))
        return answers;
    try {
        static_cast<void>(lRunner(lSession, answers, TZulCommandLine::Parse(QStringLiteral("ROLLBACK"))));
    } catch (const std::exception &e) {
        answers.append(QStringLiteral("+ERR#") + ZulErrorText(e));
    }
    return answers;
}
