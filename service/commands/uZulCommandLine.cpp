#include "service/commands/uZulCommandLine.h"

#include "core/ZulUtils.h"

#include <array>
#include <utility>

namespace {

const QLatin1Char kSeparator('#');
// The separator as a text, made once: a line is parsed for every command a channel sends.
const QString kSeparatorText(kSeparator);
const QString kPairSeparator(QLatin1Char('='));

// The control characters are U+0000 to U+001F and U+007F to U+009F.
bool isBlankOrControl(QChar lChar)
{
    const char16_t code = lChar.unicode();
    return lChar.isSpace() || code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

// lLine without white space and control characters at either end.
QString trimmedLine(const QString &lLine)
{
    qsizetype first = 0;
    qsizetype last = lLine.size();
    while (first < last && isBlankOrControl(lLine.at(first)))
        ++first;
    while (last > first && isBlankOrControl(lLine.at(last - 1)))
        --last;
    return lLine.mid(first, last - first);
}

// lName in capitals. A name that has no character from "a" on, as channels mostly send it, is
// in capitals already and is kept as it is, unconverted.
QString upperName(QString lName)
{
    for (const QChar c : std::as_const(lName)) {
        if (c.unicode() >= u'a')
            return std::move(lName).toUpper();
    }
    return lName;
}

// Takes a leading "{word}" off lLine and answers the word, lower-cased. Without a closing
// brace the line stays as it is and the word is empty.
QString takeProtocolFilter(QString &lLine)
{
    if (!lLine.startsWith(QLatin1Char('{')))
        return {};
    const qsizetype close = lLine.indexOf(QLatin1Char('}'));
    if (close < 0)
        return {};
    const QString word = lLine.mid(1, close - 1).toLower();
    lLine = lLine.mid(close + 1).trimmed();
    return word;
}

// Cuts the named block "[...]" out of lArguments and answers its inside. A "[" that opens the
// argument text is an ordinary character: such a text has no block.
QString takeNamedBlock(QString &lArguments)
{
    const qsizetype open = lArguments.indexOf(QLatin1Char('['));
    if (open <= 0)
        return {};
    const qsizetype close = lArguments.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0)
        return {};
    const QString block = lArguments.mid(open + 1, close - open - 1);
    lArguments.remove(open, close - open + 1);
    return block;
}

} // namespace

TZulCommandLine TZulCommandLine::Parse(const QString &lLine)
{
    TZulCommandLine parsed;
    parsed.Text = trimmedLine(lLine);
    QString line = parsed.Text;
    if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('/'))) {
        parsed.Comment = true;
        return parsed;
    }
    if (line.startsWith(kSeparator))
        line.remove(0, 1);
    parsed.ProtocolFilter = takeProtocolFilter(line);
    parsed.FullLine = line;

    const qsizetype separator = line.indexOf(kSeparator);
    parsed.Name = upperName((separator < 0 ? line : line.left(separator)).trimmed());
    if (separator >= 0)
        parsed.ArgumentText = line.mid(separator + 1);
    const QString block = takeNamedBlock(parsed.ArgumentText);

    if (!parsed.ArgumentText.isEmpty())
        TZulUtils::ExplodeStr(parsed.Arguments, parsed.ArgumentText, kSeparatorText, true);
    if (!block.isEmpty())
        TZulUtils::ExplodeStr(parsed.NamedKeys, parsed.NamedValues, block, kSeparatorText, kPairSeparator, true, false,
                              false);
    return parsed;
}

QString TZulCommandLine::Named(const QString &lName) const
{
    const qsizetype index = NamedKeys.indexOf(lName.toLower());
    return index < 0 ? QString() : NamedValues.value(index);
}

bool TZulCommandLine::HasNamed(const QString &lName) const
{
    return NamedKeys.contains(lName.toLower());
}

QString TZulCommandLine::WholeArgumentText() const
{
    const qsizetype separator = FullLine.indexOf(kSeparator);
    return separator < 0 ? QString() : FullLine.mid(separator + 1);
}

bool ZulProtocolFilterMatches(const QString &lFilter, const QString &lLastProtocol)
{
    static const std::array<QLatin1StringView, 7> kFamilies = {
        QLatin1StringView("thermal"), QLatin1StringView("posnet"), QLatin1StringView("novitus"),
        QLatin1StringView("elzab"),   QLatin1StringView("emar"),   QLatin1StringView("farex"),
        QLatin1StringView("innova")};
    if (lFilter.isEmpty())
        return true;
    const QString protocol = lLastProtocol.toLower();
    for (const QLatin1StringView family : kFamilies) {
        if (lFilter == family)
            return protocol.contains(family);
    }
    return protocol == lFilter;
}
