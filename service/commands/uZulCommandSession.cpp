#include "uZulCommandSession.h"

#include "uZulCommandLine.h"

bool TZulCommandJournal::Record(const TZulCommandLine &lLine)
{
    const bool starts = lLine.Name == u"RECEIPT" || lLine.Name == u"START" || lLine.Name == u"INVOICE";
    if (starts) {
        fLines.clear();
        fType = lLine.Name == u"INVOICE" ? Invoice : Receipt;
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
