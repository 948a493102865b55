#include "emulators/ZulFiscalEmulatorBase.h"

#include "core/ZulError.h"

#include <QStringList>

#include <utility>

namespace {

constexpr int32_t kLeft = 0;
constexpr int32_t kRight = 1;
constexpr int32_t kCentred = 2;

const QString kSpace = QStringLiteral(" ");

// The text's lines: split at every line feed, the empty ones between kept, none after a final one.
QStringList linesOf(const QString &lText)
{
    QStringList lines = lText.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isFieldChar(QChar c)
{
    return c == u'#' || c == u'<' || c == u'>';
}

// A field's alignment: the run's last "<" or ">" decides; "#" alone is right-aligned.
int32_t fieldAlignment(QStringView lRun)
{
    for (qsizetype i = lRun.size() - 1; i >= 0; --i) {
        if (lRun[i] == u'<')
            return kLeft;
        if (lRun[i] == u'>')
            return kRight;
    }
    return kRight;
}

} // namespace

TZulFiscalEmulatorBase::TZulFiscalEmulatorBase(TZulEmulatorHost &AOwner, const QString &lProtocol)
    : fOwner(AOwner), fProtocol(lProtocol)
{
}

TZulFiscalEmulatorBase::~TZulFiscalEmulatorBase()
{
    endPrintout();
}

bool TZulFiscalEmulatorBase::emulateCommand(TZulEmulatorIO &)
{
    throw ZulError(QStringLiteral("Funkcja nie jest obsługiwana!:emulateCommand"));
}

void TZulFiscalEmulatorBase::LoadState(const QString &lConfigFile)
{
    fState.Load(lConfigFile, stateSection());
    fStateAsRead = fState;
}

void TZulFiscalEmulatorBase::SaveState(const QString &lConfigFile) const
{
    fState.Save(lConfigFile, stateSection(), fStateAsRead);
}

QString TZulFiscalEmulatorBase::stateSection() const
{
    return QStringLiteral("Emulator") + fProtocol;
}

void TZulFiscalEmulatorBase::CommandDone() const
{
    if (fState.TRYB_TRANSAKCJI == TZulEmulatorState::kNoDocument)
        endPrintout();
}

void TZulFiscalEmulatorBase::endPrintout() const
{
    if (!fPending.isEmpty())
        fOwner.LogRoll(std::exchange(fPending, {}));
}

void TZulFiscalEmulatorBase::printLine(const QString &S) const
{
    if (S.compare(u"@empty@", Qt::CaseInsensitive) == 0) {
        fPending.append(QString());
    } else {
        for (const QString &line : linesOf(S))
            fPending.append(QLatin1Char('|') + FillS(line, PAPIER_WIDTH, kLeft, kSpace) +
                            QLatin1Char('|'));
    }
    if (fPending.size() >= kMaxPendingLines)
        endPrintout();
}

void TZulFiscalEmulatorBase::printSeparator() const
{
    printCentered(FillS(QStringLiteral("-"), PAPIER_WIDTH, kLeft, QStringLiteral("-")));
}

void TZulFiscalEmulatorBase::printCentered(const QString &S) const
{
    printLine(FillS(S.trimmed(), PAPIER_WIDTH, kCentred, kSpace));
}

void TZulFiscalEmulatorBase::printTwoColumns(const QString &lLeft, const QString &lRight) const
{
    const int32_t half = PAPIER_WIDTH / 2;
    printLine(FillS(lLeft.trimmed(), half, kLeft, kSpace) +
              FillS(lRight.trimmed(), PAPIER_WIDTH - half, kRight, kSpace));
}

void TZulFiscalEmulatorBase::printThreeColumns(const QString &S1, const QString &S2, const QString &S3) const
{
    const int32_t third = PAPIER_WIDTH / 3;
    printLine(FillS(S1.trimmed(), third, kRight, kSpace) +
              FillS(S2.trimmed(), third, kCentred, kSpace) +
              FillS(S3.trimmed(), PAPIER_WIDTH - 2 * third, kRight, kSpace));
}

void TZulFiscalEmulatorBase::printLeftRight(const QString &lLabel, const QString &lValue) const
{
    printLine(FillS(lLabel, PAPIER_WIDTH - int32_t(lValue.size()), kLeft, kSpace) + lValue);
}

QString TZulFiscalEmulatorBase::fillTemplate(const QString &lValues, const QString &lTemplate, int32_t lFirst,
                                             bool lPrint) const
{
    if (lTemplate.isEmpty()) {
        if (lPrint)
            printLine(lValues);
        return lValues;
    }
    const QStringList values = linesOf(lValues);
    QString result;
    result.reserve(lTemplate.size());
    qsizetype at = 0;
    int32_t next = lFirst;
    while (at < lTemplate.size()) {
        if (!isFieldChar(lTemplate[at])) {
            result.append(lTemplate[at++]);
            continue;
        }
        const qsizetype start = at;
        while (at < lTemplate.size() && isFieldChar(lTemplate[at]))
            ++at;
        const QStringView run = QStringView(lTemplate).sliced(start, at - start);
        result.append(FillS(values.value(next), int32_t(run.size()), fieldAlignment(run), kSpace));
        ++next;
    }
    if (lPrint)
        printLine(result);
    return result;
}

void TZulFiscalEmulatorBase::printTemplatePair(const QString &lValues, const QString &lLeft,
                                               const QString &lRight) const
{
    printLeftRight(fillTemplate(lValues, lLeft, 0, false), fillTemplate(lValues, lRight, 1, false));
}

QString TZulFiscalEmulatorBase::FillS(const QString &S, int32_t lLen, int32_t lAlign, const QString &C)
{
    if (C.isEmpty())
        return S;
    QString result = S;
    while (result.size() < lLen) {
        if (lAlign == 0) {
            result.append(C);
        } else if (lAlign == 1) {
            result.prepend(C);
        } else {
            result.prepend(C);
            if (result.size() < lLen)
                result.append(C);
        }
    }
    return result;
}
