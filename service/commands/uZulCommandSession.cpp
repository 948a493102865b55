#include "uZulCommandSession.h"

#include "uZulCommandLine.h"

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
