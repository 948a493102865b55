// The masking of secrets in log lines, command answers and the settings text.
#include "service/uZulSecretMask.h"

#include "database/ZulDatabaseLink.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QRegularExpression kPasswordCommand(QStringLiteral("PASSWORD(?:ZUL)?#"),
                                          QRegularExpression::CaseInsensitiveOption);
// A name is a run of letters, digits and "_"; SET stands where no name goes on.
const QRegularExpression kSetCommand(QStringLiteral(R"((?<![\p{L}\p{N}_])SET#[^#]*#([^#]*)#)"),
                                     QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kNamedValue(QStringLiteral(R"(([\p{L}\p{N}_]+)[ \t]*=[ \t]*)"));
// The short form of a link text begins with a server type and "#".
const QRegularExpression kShortLink(QStringLiteral(R"((?<![\p{L}\p{N}_]))"
                                                   R"((?:mysql|mariadb|mssql|postgres[a-z]*|firebird[a-z]*|)"
                                                   R"(interbase|oracle|sqlite[a-z0-9]*)#)"),
                                    QRegularExpression::CaseInsensitiveOption);
// The password of a web address's user part: scheme://user:password@host.
const QRegularExpression kAddressPassword(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^\s/@:#]*:)[^\s/@]+@)"));

const QString kLongLinkSeparator = QStringLiteral("@#");

// What stands before a link text's server type in a line.
bool EndsWord(QChar lChar)
{
    return lChar.isSpace() || QStringLiteral("#=<>()[]\"':;,").contains(lChar);
}

// Masks lLine from lFrom to the end of its line: the end of the text, or a line break that the
// TCP channel logs as "^13^" or "^10^". A ")" at the very end stays when the line opened a "("
// before lFrom, so that "CMD(...)" keeps its shape. Answers where the mask ends.
qsizetype MaskRest(QString &lLine, qsizetype lFrom)
{
    qsizetype end = lLine.size();
    for (const QLatin1StringView escapedBreak : {QLatin1StringView("^13^"), QLatin1StringView("^10^")}) {
        const qsizetype at = lLine.indexOf(escapedBreak, lFrom);
        if (at >= 0)
            end = std::min(end, at);
    }
    if (end == lLine.size() && end > lFrom && lLine.at(end - 1) == QLatin1Char(')') &&
        lLine.left(lFrom).contains(QLatin1Char('(')))
        --end;
    if (end <= lFrom)
        return lFrom;
    lLine.replace(lFrom, end - lFrom, TZulSecretMask::Mask());
    return lFrom + TZulSecretMask::Mask().size();
}

// Masks the rest of the line after every match of lRule that lIsSecret picks.
template <typename TIsSecret>
void MaskAfterEach(QString &lLine, const QRegularExpression &lRule, TIsSecret lIsSecret)
{
    qsizetype from = 0;
    for (QRegularExpressionMatch match = lRule.match(lLine); match.hasMatch(); match = lRule.match(lLine, from))
        from = lIsSecret(match) ? MaskRest(lLine, match.capturedEnd()) : match.capturedEnd();
}

// A link text runs to the end of the line: the long form from the word before its first
// "@#", the short form from its server type.
QString MaskLinkText(const QString &lText)
{
    qsizetype start = lText.indexOf(kLongLinkSeparator);
    if (start >= 1) {
        while (start > 0 && !EndsWord(lText.at(start - 1)))
            --start;
    } else {
        const QRegularExpressionMatch shortLink = kShortLink.match(lText);
        if (!shortLink.hasMatch())
            return lText;
        start = shortLink.capturedStart();
    }
    return lText.left(start) + TQamDatabasesConnection::MaskedLink(lText.mid(start), TZulSecretMask::Mask());
}

QString MaskAddresses(const QString &lText)
{
    QString text = MaskLinkText(lText);
    if (text.contains(QLatin1String("://")))
        text.replace(kAddressPassword, QStringLiteral("\\1") + TZulSecretMask::Mask() + QLatin1Char('@'));
    return text;
}

// Only a line with "=" or "@", or with a "#" right after three letters or digits, can carry a
// secret: every rule without "=" or "@" ends on a word of at least three ("SET#", "PASSWORD#",
// "mysql#"). Answers such as "+OK#0", which the command servers log for every request, are
// then passed over without a search.
// The characters before a "#" are looked at only when one comes. Letters pass with one
// comparison; the rest below "A" with a look at one bit.
bool MayHoldSecret(const QString &lText)
{
    constexpr qsizetype kShortestWord = 3;
    constexpr uint64_t kMarks = (uint64_t(1) << '#') | (uint64_t(1) << '=');
    const auto isWordCharacter = [](QChar c) { return c.isLetterOrNumber(); };
    const QChar *text = lText.constData();
    const qsizetype size = lText.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t code = text[i].unicode();
        if (code > u'@')
            continue;
        if (code == u'@')
            return true;
        if (((kMarks >> code) & 1) == 0)
            continue;
        if (code == u'=' || (i >= kShortestWord && std::all_of(text + i - kShortestWord, text + i, isWordCharacter)))
            return true;
    }
    return false;
}

QString MaskLogLine(QString lLine)
{
    if (!MayHoldSecret(lLine))
        return lLine;
    const auto always = [](const QRegularExpressionMatch &) { return true; };
    const auto secretKey = [](const QRegularExpressionMatch &lMatch) {
        return TZulSecretMask::IsSecretKey(lMatch.captured(1));
    };
    // Each rule is tried only on a line holding the text it cannot match without: the command
    // servers log every request, and most lines hold none of them.
    if (lLine.contains(QLatin1String("password"), Qt::CaseInsensitive))
        MaskAfterEach(lLine, kPasswordCommand, always);
    if (lLine.contains(QLatin1String("set#"), Qt::CaseInsensitive))
        MaskAfterEach(lLine, kSetCommand, secretKey);
    if (lLine.contains(QLatin1Char('=')))
        MaskAfterEach(lLine, kNamedValue, secretKey);
    return MaskAddresses(lLine);
}

} // namespace

const QString &TZulSecretMask::Mask()
{
    static const QString kMask = QStringLiteral("*****");
    return kMask;
}

bool TZulSecretMask::IsSecretKey(const QString &lKey)
{
    const QString key = lKey.trimmed().toLower();
    return key.contains(QLatin1String("pass")) || key.contains(QLatin1String("token")) ||
           key.contains(QLatin1String("secret")) || key.endsWith(QLatin1String("key"));
}

QString TZulSecretMask::SettingValue(const QString &lKey, const QString &lValue)
{
    if (!IsSecretKey(lKey))
        return MaskAddresses(lValue);
    return lValue.trimmed().isEmpty() ? lValue : Mask();
}

QString TZulSecretMask::SettingsText(const QStringList &lLines)
{
    QString text;
    for (const QString &line : lLines) {
        const QString trimmed = line.trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (trimmed.startsWith(QLatin1Char('[')) || equals < 0)
            text += MaskAddresses(line);
        else
            text += line.left(equals + 1) + SettingValue(line.left(equals), line.mid(equals + 1));
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString TZulSecretMask::LogText(const QString &lText)
{
    if (!MayHoldSecret(lText))
        return lText;
    QStringList lines = lText.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const bool carriageReturn = line.endsWith(QLatin1Char('\r'));
        if (carriageReturn)
            line.chop(1);
        line = MaskLogLine(line);
        if (carriageReturn)
            line += QLatin1Char('\r');
    }
    return lines.join(QLatin1Char('\n'));
}
