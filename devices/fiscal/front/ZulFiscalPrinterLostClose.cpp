// The fiscal-printer front's check of a close whose answer was lost: the document count noted
// before the close and compared with the printer's count once the link is made again.
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinterGuarded.h"

// ---- A close whose answer was lost ----------------------------------------------------------

void TZulFiscalPrinter::NoteDocumentCount(bool lInvoice)
{
    fNotedInvoice = lInvoice;
    fNotedCount.reset();
    if (fCountUnanswered)
        return;
    int32_t count = 0;
    // Quietly: a printer that gives no count prints as before, without a line in the log.
    try {
        if (guarded(Check::None, QString(), [&](TZulFiscalPrinterBase &p) { return p.DocumentCount(count, lInvoice); }))
            fNotedCount = count;
        else
            fCountUnanswered = AnswerLost();
    } catch (const ZulError &) {
    }
    fLastErrorStr.clear();
}

bool TZulFiscalPrinter::AnswerLost() const
{
    return fPrinter && fPrinter->AnswerLost();
}

TZulCloseOutcome TZulFiscalPrinter::CheckClose()
{
    const bool linesFollow = std::exchange(fCloseBeforeLines, false);
    if (!AnswerLost())
        return TZulCloseOutcome::Refused;
    if (!fNotedCount)
        return TZulCloseOutcome::Unknown;
    const QString closeError = fLastErrorStr;
    const TZulCloseOutcome outcome = CompareDocumentCount(*fNotedCount, fNotedInvoice);
    fLastErrorStr = closeError;
    // An end without its end flag that the count shows printed closed the document before the
    // lines after it, as an answered one does.
    fDocumentCounted = linesFollow && outcome == TZulCloseOutcome::Printed;
    return outcome;
}

TZulCloseOutcome TZulFiscalPrinter::CompareDocumentCount(int32_t lBefore, bool lInvoice)
{
    if (fCountUnanswered)
        return TZulCloseOutcome::NoCount;
    int32_t count = 0;
    try {
        if (!AutoConnect())
            return TZulCloseOutcome::NoCount;
        if (!guarded(Check::None, QStringLiteral("DocumentCount"),
                     [&](TZulFiscalPrinterBase &p) { return p.DocumentCount(count, lInvoice); })) {
            fCountUnanswered = AnswerLost();
            return TZulCloseOutcome::NoCount;
        }
    } catch (const ZulError &) {
        fCountUnanswered = AnswerLost();
        return TZulCloseOutcome::NoCount;
    }
    if (count == lBefore + 1)
        return TZulCloseOutcome::Printed;
    return count == lBefore ? TZulCloseOutcome::NotPrinted : TZulCloseOutcome::Unknown;
}
