// The Posnet emulator's printouts: the header and footer around every printout, the time text,
// and the numbered non-fiscal forms.
#include "emulators/ZulFiscalEmulatorPosnet.h"
#include "emulators/ZulPosnetEmulatorForms.h"

namespace {

constexpr int32_t kFiscal = 1;
constexpr int32_t kNonFiscal = 2;
constexpr int32_t kReceipt = 3;
constexpr int32_t kHeaderTextOnly = 4;
constexpr int32_t kCancelled = 3;

} // namespace

QString TZulFiscalEmulatorPosnet::timeText(const QDateTime &lMoment)
{
    return lMoment.toString(QStringLiteral("HH:mm:ss")).left(5);
}

QString TZulFiscalEmulatorPosnet::dateText() const
{
    return Owner().Now().toString(QStringLiteral("yyyy-MM-dd"));
}

void TZulFiscalEmulatorPosnet::printHeaderText() const
{
    if (!fState.PRINTER_HEADER.isEmpty())
        printCentered(fState.PRINTER_HEADER);
}

// Every header, of whatever kind, is a printout of its own and takes the next number.
void TZulFiscalEmulatorPosnet::printHeader(int32_t lKind)
{
    ++fState.NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA;
    if (lKind == kHeaderTextOnly) {
        printHeaderText();
        return;
    }
    printSeparator();
    printCentered(QStringLiteral("P O S N E T"));
    printCentered(QStringLiteral("D R U K A R K A  F I S K A L N A"));
    printHeaderText();
    printCentered(QStringLiteral("123-123-12-12"));
    printTwoColumns(dateText(), QString::number(fState.NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA));
    if (lKind == kFiscal)
        printCentered(QStringLiteral("F I S K A L N Y"));
    else if (lKind == kNonFiscal)
        printCentered(QStringLiteral("N I E F I S K A L N Y"));
    else if (lKind == kReceipt)
        printCentered(QStringLiteral("P A R A G O N   F I S K A L N Y"));
}

void TZulFiscalEmulatorPosnet::printFooter(int32_t lKind, bool lEmptyLine) const
{
    if (lKind == kFiscal)
        printCentered(QStringLiteral("F I S K A L N Y"));
    else if (lKind == kNonFiscal)
        printCentered(QStringLiteral("N I E F I S K A L N Y"));
    else if (lKind == kCancelled)
        printCentered(QStringLiteral("A N U L O W A N Y"));
    printThreeColumns(QLatin1Char('#') + FillS(fState.NUMER_KASY, 3, 0, QStringLiteral("0")),
                      fState.KASJER, timeText(Owner().Now()));
    printCentered(QStringLiteral("1234567890"));
    printSeparator();
    if (lEmptyLine)
        printLine(QStringLiteral("@empty@"));
}

// The non-fiscal header always; the title lines when the form has that variant.
bool TZulFiscalEmulatorPosnet::printFormHeader(int32_t lForm, int32_t lVariant)
{
    printHeader(kNonFiscal);
    const std::optional<QStringList> title = TZulPosnetEmulatorForms::Title(lForm, lVariant);
    if (!title)
        return false;
    for (const QString &line : *title)
        printCentered(line);
    return true;
}

bool TZulFiscalEmulatorPosnet::printFormLine(int32_t lForm, int32_t lLine, const QString &lValues) const
{
    const std::optional<TZulPosnetFormLine> line = TZulPosnetEmulatorForms::Line(lForm, lLine);
    if (!line)
        return false;
    switch (line->Kind) {
    case TZulPosnetFormLine::TKind::Templates:
        for (qsizetype i = 0; i < line->Texts.size(); ++i)
            fillTemplate(lValues, line->Texts[i], line->FirstValues.value(i), true);
        break;
    case TZulPosnetFormLine::TKind::Pair:
        printTemplatePair(lValues, line->Texts.value(0), line->Texts.value(1));
        break;
    case TZulPosnetFormLine::TKind::Label:
        printLeftRight(line->Texts.value(0), lValues);
        break;
    }
    return true;
}

bool TZulFiscalEmulatorPosnet::printFormFooter() const
{
    printFooter(kNonFiscal, true);
    return true;
}
