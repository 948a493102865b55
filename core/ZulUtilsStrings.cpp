// Splitting, cleaning and encoding texts.
#include "core/ZulUtils.h"
#include "core/ZulTextParse.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringView>

#include <algorithm>

namespace {

const QString kSpcEncodePrefix = QStringLiteral("%SPCENCODE%");

bool isQuoteChar(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The value of a text made only of hexadecimal digits; -1 when any character is not one.
int hexValue(QStringView text)
{
    int value = 0;
    for (QChar c : text) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

// Position of sep in s at or after from. With quoteAware, a double or single quote
// opens a stretch closed by the next quote of the same kind, and a separator
// counts only when it starts outside every stretch. -1 when there is none.
qsizetype findSeparator(const QString &s, const QString &sep, qsizetype from, bool quoteAware)
{
    if (!quoteAware)
        return s.indexOf(sep, from);
    const QStringView view(s);
    QChar open;
    bool inQuote = false;
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        if (inQuote) {
            inQuote = c != open;
            continue;
        }
        if (view.sliced(i).startsWith(sep))
            return i;
        if (isQuoteChar(c)) {
            inQuote = true;
            open = c;
        }
    }
    return -1;
}

// One key=value item of the two-list ExplodeStr.
void addKeyValue(QStringList &keys, QStringList &values, const QString &item, const QString &sep,
                 bool lowerKey, bool quoteAware, bool trimQuotes)
{
    if (item.isEmpty())
        return;
    const qsizetype at = sep.isEmpty() ? -1 : findSeparator(item, sep, 0, quoteAware);
    QString key = at < 0 ? item : item.left(at);
    QString value = at < 0 ? QString() : item.mid(at + sep.size());
    if (key.isEmpty())
        return;
    if (lowerKey)
        key = key.toLower();
    if (quoteAware && trimQuotes) {
        key = TZulUtils::TrimQuotes(key);
        value = TZulUtils::TrimQuotes(value);
    }
    keys.append(key);
    values.append(value);
}

// How ExplodeStrExt cuts: a separator text, or any one of a set of separator
// characters; and the characters that open quoted stretches.
class ExtSplitter
{
public:
    ExtSplitter(const QString &sp, const QString &quote, bool addEmpty, bool trimQuote)
        : fAddEmpty(addEmpty), fTrimQuote(trimQuote)
    {
        if (sp == QLatin1String("@all@"))
            fSepChars = QStringLiteral(",;");
        else if (sp == QLatin1String("@all+space@"))
            fSepChars = QStringLiteral(",; ");
        else
            fSepText = sp;
        if (quote == QLatin1String("@all@"))
            fQuotes = QStringLiteral("\"'");
        else if (quote.size() == 1)
            fQuotes = quote;
    }

    void split(QStringList &out, const QString &s) const
    {
        if (s.isEmpty())
            return;
        if (fSepChars.isEmpty() && fSepText.isEmpty()) {
            addPart(out, s);
            return;
        }
        const QString text = closed(s);
        QChar open;
        bool inQuote = false;
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size();) {
            const QChar c = text[i];
            if (inQuote) {
                inQuote = c != open;
                ++i;
                continue;
            }
            if (const qsizetype len = separatorAt(text, i); len > 0) {
                addPart(out, text.mid(start, i - start));
                i += len;
                start = i;
                continue;
            }
            if (fQuotes.contains(c)) {
                inQuote = true;
                open = c;
            }
            ++i;
        }
        // A tail inside an unclosed quote is dropped; any other tail (a separator
        // text that overlaps the text's end) is kept.
        if (!inQuote && start < text.size())
            addPart(out, text.mid(start));
    }

private:
    // s with a separator appended unless it already ends with one.
    QString closed(const QString &s) const
    {
        if (!fSepChars.isEmpty())
            return fSepChars.contains(s.back()) ? s : s + QLatin1Char(';');
        return s.endsWith(fSepText) ? s : s + fSepText;
    }

    // Length of the separator starting at i, 0 when none does.
    qsizetype separatorAt(const QString &text, qsizetype i) const
    {
        if (!fSepChars.isEmpty())
            return fSepChars.contains(text[i]) ? 1 : 0;
        return QStringView(text).sliced(i).startsWith(fSepText) ? fSepText.size() : 0;
    }

    void addPart(QStringList &out, const QString &raw) const
    {
        QString part = raw.trimmed();
        if (fTrimQuote && !fQuotes.isEmpty()) {
            if (!part.isEmpty() && fQuotes.contains(part.front()) && part.back() == part.front())
                part = part.size() >= 2 ? part.mid(1, part.size() - 2).trimmed() : QString();
            if (!fSepText.isEmpty())
                for (QChar q : fQuotes)
                    part.replace(QString(2, q), QString(q));
        }
        if (fAddEmpty || !part.isEmpty())
            out.append(part);
    }

    QString fSepText;
    QString fSepChars;
    QString fQuotes;
    bool fAddEmpty;
    bool fTrimQuote;
};

// The plain text of an HTML fragment, read in one pass: tags and the content of
// title and style elements are dropped, entities are decoded, and (unless white
// space is kept) every run of white space becomes one space.
class HtmlText
{
public:
    HtmlText(const QString &html, bool keepWhiteSpace) : fSrc(html.trimmed()), fKeep(keepWhiteSpace) {}

    QString run()
    {
        bool inTag = false;
        qsizetype tagStart = 0;
        for (qsizetype i = 0; i < fSrc.size();) {
            const QChar c = fSrc[i];
            if (c == QLatin1Char('<')) {
                inTag = true;
                tagStart = ++i;
            } else if (inTag) {
                if (c == QLatin1Char('>')) {
                    inTag = false;
                    onTag(QStringView(fSrc).sliced(tagStart, i - tagStart));
                }
                ++i;
            } else if (fHidden) {
                ++i;
            } else if (c == QLatin1Char('&')) {
                i = readEntity(i);
            } else {
                addChar(c);
                ++i;
            }
        }
        return fOut;
    }

private:
    void onTag(QStringView text)
    {
        QStringView tag = text.trimmed();
        bool closing = false;
        if (tag.endsWith(QLatin1Char('/'))) {
            tag.chop(1);
            closing = true;
        } else if (tag.startsWith(QLatin1Char('/'))) {
            tag = tag.sliced(1);
            closing = true;
        }
        const QString name = tag.trimmed().toString().toLower();
        const bool lineBreak = name.startsWith(QLatin1String("br"))
            || (closing && (name.startsWith(QLatin1String("div")) || name == QLatin1String("p")));
        if (lineBreak && !fHidden)
            fOut += QLatin1String("\r\n");
        const QString head = name.left(5);
        if (head == QLatin1String("title") || head == QLatin1String("style"))
            fHidden = !closing;
    }

    // Reads the entity whose "&" is at amp; the position to read on from.
    qsizetype readEntity(qsizetype amp)
    {
        const qsizetype end = nextSemicolon(amp + 1);
        const QStringView name = QStringView(fSrc).sliced(amp + 1, end - amp - 1);
        const QString text = entityText(name);
        if (text.isEmpty()) {
            addChar(QLatin1Char('&'));
            return amp + 1;
        }
        fOut += text;
        fInRun = false;
        return end < fSrc.size() ? end + 1 : end;
    }

    // The text an entity name stands for; empty when it is not one we know.
    static QString entityText(QStringView name)
    {
        if (name == QLatin1String("nbsp"))
            return QStringLiteral(" ");
        if (name == QLatin1String("lt"))
            return QStringLiteral("<");
        if (name == QLatin1String("gt"))
            return QStringLiteral(">");
        if (name == QLatin1String("amp"))
            return QStringLiteral("&");
        if (name == QLatin1String("quot"))
            return QStringLiteral("\"");
        if (name.startsWith(QLatin1Char('#')))
            return numericEntity(name.sliced(1));
        return {};
    }

    // "65" or "x41" as a character; empty for no digits, a bad digit, 0 or no valid code point.
    // Stops at the first bad digit or once the value is out of range, so scanning stays linear.
    static QString numericEntity(QStringView number)
    {
        const bool hex = number.startsWith(QLatin1Char('x')) || number.startsWith(QLatin1Char('X'));
        const QStringView digits = hex ? number.sliced(1) : number;
        if (digits.isEmpty())
            return {};
        char32_t code = 0;
        for (QChar c : digits) {
            const int d = hex ? HexDigitValue(c) : (isAsciiDigit(c) ? c.unicode() - '0' : -1);
            if (d < 0)
                return {};
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
            if (code > 0x10FFFF)
                return {};
        }
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        return QString::fromUcs4(&code, 1);
    }

    // The next ";" at or after from, or the end of the text. The cached position only
    // moves forward, so all look-ups together read the text once.
    qsizetype nextSemicolon(qsizetype from)
    {
        if (fSemicolon < from) {
            const qsizetype at = fSrc.indexOf(QLatin1Char(';'), from);
            fSemicolon = at < 0 ? fSrc.size() : at;
        }
        return fSemicolon;
    }

    void addChar(QChar c)
    {
        const bool blank = c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n')
            || c == QLatin1Char('\t');
        if (fKeep) {
            fOut += c;
        } else if (blank) {
            if (!fInRun)
                fOut += QLatin1Char(' ');
            fInRun = true;
        } else if (c.unicode() > 0x20) {
            fOut += c;
            fInRun = false;
        }
    }

    const QString fSrc;
    const bool fKeep;
    QString fOut;
    bool fHidden = false;
    bool fInRun = false;
    qsizetype fSemicolon = -1;
};

// The Base64 text without ASCII white space, as bytes; false when it holds any
// other character outside the Base64 alphabet and "=".
bool base64Bytes(const QString &text, QByteArray &out)
{
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\f' || u == '\v')
            continue;
        const bool alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '+' || u == '/' || u == '=';
        if (!alphabet)
            return false;
        out.append(static_cast<char>(u));
    }
    return true;
}

} // namespace

void TZulUtils::ExplodeStr(QStringList &T, const QString &S, const QString &SP, bool AddEmpty)
{
    T.clear();
    if (SP.isEmpty()) {
        if (!S.isEmpty())
            T.append(S);
        return;
    }
    qsizetype from = 0;
    for (qsizetype at = S.indexOf(SP, from); at >= 0; at = S.indexOf(SP, from)) {
        const QString part = S.mid(from, at - from);
        if (AddEmpty || !part.isEmpty())
            T.append(part);
        from = at + SP.size();
    }
    if (from < S.size())
        T.append(S.mid(from));
}

void TZulUtils::ExplodeStrS(QStringList &T, const QString &S, const QString &SP, bool AddEmpty)
{
    ExplodeStr(T, S, SP, AddEmpty);
}

void TZulUtils::ExplodeStr(QStringList &T1, QStringList &T2, const QString &S, const QString &SP1,
                           const QString &SP2, bool LowerKey, bool ParamCudz, bool TrimParamCudz)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = SP1.isEmpty() ? -1 : findSeparator(S, SP1, from, ParamCudz);
        const qsizetype end = at < 0 ? S.size() : at;
        addKeyValue(T1, T2, S.mid(from, end - from), SP2, LowerKey, ParamCudz, TrimParamCudz);
        if (at < 0)
            return;
        from = at + SP1.size();
    }
}

void TZulUtils::ExplodeStrExt(QStringList &T, const QString &S, const QString &SP, bool AddEmpty,
                              const QString &Quote, bool TrimQuote)
{
    T.clear();
    ExtSplitter(SP, Quote, AddEmpty, TrimQuote).split(T, S);
}

QString TZulUtils::ExtractFromStringExt(const QString &S, int32_t Index, const QString &Sep, const QString &Def)
{
    QStringList parts;
    ExplodeStr(parts, S, Sep, true);
    if (Index < 0 || Index >= parts.size() || parts[Index].isEmpty())
        return Def;
    return parts[Index];
}

QString TZulUtils::ExtractFromString(const QString &S, int32_t Index, const QString &Sep)
{
    return ExtractFromStringExt(S, Index, Sep, QString());
}

QString TZulUtils::FindValueInLL(const QString &lName, const QStringList *L1, const QStringList *L2,
                                 const QString &lDefault)
{
    if (!L1 || !L2)
        return lDefault;
    for (qsizetype i = 0; i < L1->size(); ++i)
        if (L1->at(i).compare(lName, Qt::CaseInsensitive) == 0)
            return i < L2->size() ? L2->at(i) : lDefault;
    return lDefault;
}

QString TZulUtils::FindValueInL(const QString &lName, const QStringList *L, const QString &lDefault)
{
    if (!L)
        return lDefault;
    for (const QString &line : *L) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().toLower() == lName)
            return line.mid(eq + 1).trimmed();
    }
    return lDefault;
}

QString TZulUtils::ReplaceString(const QString &S, const QString &fromS, const QString &toS)
{
    if (fromS.isEmpty())
        return S;
    if (toS.contains(fromS, Qt::CaseInsensitive))
        return ReplaceString1(S, fromS, toS);
    // Some replacements recreate fromS on every pass and grow without end; the
    // limits stop them while leaving every shrinking replacement room to finish.
    const qsizetype maxPasses = S.size() + 1;
    const qsizetype maxSize = S.size() * 16 + toS.size();
    QString text = S;
    for (qsizetype pass = 0; pass < maxPasses && text.size() <= maxSize; ++pass) {
        QString next = ReplaceString1(text, fromS, toS);
        if (next == text)
            break;
        text = std::move(next);
    }
    return text;
}

QString TZulUtils::ReplaceString1(const QString &S, const QString &fromS, const QString &toS)
{
    if (fromS.isEmpty())
        return S;
    return QString(S).replace(fromS, toS, Qt::CaseInsensitive);
}

QString TZulUtils::TrimChars(const QString &S, const QString &chars)
{
    QString out;
    out.reserve(S.size());
    for (QChar c : S)
        if (!chars.contains(c, Qt::CaseInsensitive))
            out += c;
    return out.trimmed();
}

QString TZulUtils::TrimQuotes(const QString &S)
{
    if (S.isEmpty() || !isQuoteChar(S.front()) || S.back() != S.front())
        return S;
    return S.size() >= 2 ? S.mid(1, S.size() - 2) : QString();
}

QString TZulUtils::TrimNL(const QString &S)
{
    QString text = S;
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') || !out.endsWith(QLatin1Char(' ')))
            out += c;
    return out.trimmed();
}

QString TZulUtils::TrimHTML(const QString &S, bool lWhiteSpace)
{
    return HtmlText(S, lWhiteSpace).run();
}

QString TZulUtils::SimpleEncodeSpcChars(const QString &S)
{
    QString out;
    bool escaped = false;
    for (QChar c : S) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        if (plain) {
            out += c;
        } else {
            out += QLatin1Char('#') + QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'));
            escaped = true;
        }
    }
    return escaped ? kSpcEncodePrefix + out : out;
}

QString TZulUtils::SimpleDecodeSpcChars(const QString &S)
{
    if (!S.startsWith(kSpcEncodePrefix))
        return S;
    const QStringView text = QStringView(S).sliced(kSpcEncodePrefix.size());
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const int code = text[i] == QLatin1Char('#') && i + 5 <= text.size() ? hexValue(text.sliced(i + 1, 4)) : -1;
        if (code >= 0) {
            out += QChar(static_cast<char16_t>(code));
            i += 5;
        } else {
            out += text[i++];
        }
    }
    return out;
}

QString TZulUtils::StringToItem(const QString &S)
{
    QString text = S;
    text.replace(QLatin1Char('\r'), QLatin1String("#13"));
    text.replace(QLatin1Char('\n'), QLatin1String("#10"));
    return text;
}

QString TZulUtils::ItemToString(const QString &S)
{
    QString text = S;
    text.replace(QLatin1String("#13"), QLatin1String("\r"), Qt::CaseInsensitive);
    text.replace(QLatin1String("#10"), QLatin1String("\n"), Qt::CaseInsensitive);
    return text;
}

bool TZulUtils::isDigits(const QString &S)
{
    return !S.isEmpty() && std::all_of(S.begin(), S.end(), isAsciiDigit);
}

bool TZulUtils::isHex(const QString &S)
{
    return !S.isEmpty() && std::all_of(S.begin(), S.end(), [](QChar c) {
        return HexDigitValue(c) >= 0 || c == QLatin1Char('#') || c == QLatin1Char('$');
    });
}

bool TZulUtils::isAlpha(const QString &S)
{
    // The Polish letters of the Windows-1250 range, by code, as the system has always accepted them.
    static const QString extra = QStringLiteral(u"\u00A3\u00A5\u00AF\u00B3\u00B9\u00BF\u00C6\u00CA\u00D1\u00D3"
                                                u"\u00E6\u00EA\u00F1\u00F3");
    return !S.isEmpty() && std::all_of(S.begin(), S.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || extra.contains(c);
    });
}

QString TZulUtils::HexToStr(const QString &Value)
{
    const int code = Value.size() == 2 || Value.size() == 4 ? hexValue(Value) : -1;
    return QString(QChar(static_cast<char16_t>(code < 0 ? 0 : code)));
}

void TZulUtils::ClearStringList(TStringList *L)
{
    if (!L)
        return;
    for (int32_t i = 0; i < L->Count(); ++i)
        delete L->Objects(i);
    L->Clear();
}

QString TZulUtils::Base64Encode(const QString &lData)
{
    return Base64EncodeB(lData.toUtf8());
}

QString TZulUtils::Base64StrEnc(const QString &lData)
{
    return Base64Encode(lData);
}

QString TZulUtils::Base64EncodeB(const QByteArray &lData)
{
    return QString::fromLatin1(lData.toBase64());
}

QString TZulUtils::Base64EncodeStream(QIODevice *lStream)
{
    if (!lStream || !lStream->isReadable())
        return {};
    if (!lStream->isSequential() && !lStream->seek(0))
        return {};
    return Base64EncodeB(lStream->readAll());
}

QString TZulUtils::Base64Decode(const QString &lData)
{
    return QString::fromUtf8(Base64DecodeB(lData));
}

QString TZulUtils::Base64Str(const QString &lData)
{
    return Base64Decode(lData);
}

QString TZulUtils::Base64DecodeBinary(const QString &lData)
{
    return QString::fromLatin1(Base64DecodeB(lData));
}

QByteArray TZulUtils::Base64DecodeB(const QString &lData)
{
    QByteArray bytes;
    if (!base64Bytes(lData, bytes))
        return {};
    auto result = QByteArray::fromBase64Encoding(bytes, QByteArray::Base64Encoding
                                                            | QByteArray::AbortOnBase64DecodingErrors);
    return result ? result.decoded : QByteArray();
}

std::unique_ptr<QBuffer> TZulUtils::Base64Stream(const QString &lIn)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(Base64DecodeB(lIn));
    buffer->open(QIODevice::ReadWrite);
    return buffer;
}
