// One answer line of the command language, read into its error or its values.
#include "devices/fiscal/network/ZulResultCMD.h"

#include "core/ZulError.h"
#include "core/ZulTranslate.h"
#include "core/ZulUtils.h"

namespace {

// Blanks and control characters off both ends, as the command server's own trim does.
QString trimmedLine(const QString &S)
{
    qsizetype from = 0;
    qsizetype to = S.size();
    while (from < to && S.at(from).unicode() <= ' ')
        ++from;
    while (to > from && S.at(to - 1).unicode() <= ' ')
        --to;
    return S.mid(from, to - from);
}

} // namespace

QString TResultCMD::InvalidAnswerText()
{
    return ZulTTL(QStringLiteral("Nieprawidłowa odpowiedź serwera. Odpowiedź: "));
}

void TResultCMD::Parse(const QString &S)
{
    fLastResult = trimmedLine(S);
    fParams.clear();
    if (!fLastResult.startsWith(QLatin1Char('+'))) {
        fErrorStr = InvalidAnswerText() + fLastResult;
        return;
    }
    const QString rest = fLastResult.mid(1);
    if (rest.startsWith(QLatin1String("ERR#"))) {
        fErrorStr = rest.mid(4);
    } else if (rest.startsWith(QLatin1String("OK"))) {
        QString values = rest.mid(2);
        if (values.startsWith(QLatin1Char('#')))
            values.remove(0, 1);
        TZulUtils::ExplodeStr(fParams, values, QStringLiteral("#"), true);
    } else {
        fErrorStr = InvalidAnswerText() + fLastResult;
    }
}

void TResultCMD::Fail(const QString &lText)
{
    fLastResult = trimmedLine(lText);
    fParams.clear();
    fErrorStr = InvalidAnswerText() + fLastResult;
}

QString TResultCMD::Value(int lIndex) const
{
    if (lIndex < 1 || lIndex > fParams.size())
        throw ZulError(QStringLiteral("List index out of bounds (%1)").arg(lIndex - 1));
    return fParams.at(lIndex - 1);
}
