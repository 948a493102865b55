#include "script/ZulScriptLexer.h"

#include <QHash>

namespace {

struct Keyword
{
    const char *text;
    TScriptTok kind;
};

constexpr Keyword kKeywords[] = {
    {"and", TScriptTok::KwAnd}, {"array", TScriptTok::KwArray}, {"begin", TScriptTok::KwBegin},
    {"case", TScriptTok::KwCase}, {"const", TScriptTok::KwConst}, {"div", TScriptTok::KwDiv},
    {"do", TScriptTok::KwDo}, {"downto", TScriptTok::KwDownto}, {"else", TScriptTok::KwElse},
    {"end", TScriptTok::KwEnd}, {"except", TScriptTok::KwExcept}, {"finally", TScriptTok::KwFinally},
    {"for", TScriptTok::KwFor}, {"function", TScriptTok::KwFunction}, {"if", TScriptTok::KwIf},
    {"in", TScriptTok::KwIn}, {"is", TScriptTok::KwIs}, {"mod", TScriptTok::KwMod},
    {"nil", TScriptTok::KwNil}, {"not", TScriptTok::KwNot}, {"of", TScriptTok::KwOf},
    {"on", TScriptTok::KwOn}, {"or", TScriptTok::KwOr}, {"procedure", TScriptTok::KwProcedure},
    {"program", TScriptTok::KwProgram}, {"raise", TScriptTok::KwRaise}, {"record", TScriptTok::KwRecord},
    {"repeat", TScriptTok::KwRepeat}, {"shl", TScriptTok::KwShl}, {"shr", TScriptTok::KwShr},
    {"then", TScriptTok::KwThen}, {"to", TScriptTok::KwTo}, {"try", TScriptTok::KwTry},
    {"type", TScriptTok::KwType}, {"unit", TScriptTok::KwUnit}, {"until", TScriptTok::KwUntil},
    {"uses", TScriptTok::KwUses}, {"var", TScriptTok::KwVar}, {"while", TScriptTok::KwWhile},
    {"xor", TScriptTok::KwXor}, {"interface", TScriptTok::KwInterface},
    {"implementation", TScriptTok::KwImplementation}, {"initialization", TScriptTok::KwInitialization},
    {"finalization", TScriptTok::KwFinalization}, {"forward", TScriptTok::KwForward},
    {"out", TScriptTok::KwOut}, {"with", TScriptTok::KwWith}, {"as", TScriptTok::KwAs},
};

const QHash<QString, TScriptTok> &keywords()
{
    static const QHash<QString, TScriptTok> table = [] {
        QHash<QString, TScriptTok> t;
        for (const Keyword &k : kKeywords)
            t.insert(QString::fromLatin1(k.text), k.kind);
        return t;
    }();
    return table;
}

class Lexer
{
public:
    explicit Lexer(const QString &text) : fText(text) {}

    std::vector<TScriptToken> run()
    {
        std::vector<TScriptToken> out;
        for (;;) {
            skipBlanks();
            TScriptToken t;
            t.line = fLine;
            t.column = column();
            if (fPos >= fText.size()) {
                out.push_back(t);
                return out;
            }
            read(t);
            out.push_back(std::move(t));
        }
    }

private:
    QChar at(qsizetype i) const { return i < fText.size() ? fText[i] : QChar(); }
    int column() const { return int(fPos - fLineStart) + 1; }

    void advance()
    {
        if (fText[fPos] == QLatin1Char('\n')) {
            ++fLine;
            fLineStart = fPos + 1;
        }
        ++fPos;
    }

    [[noreturn]] void fail(const QString &message, int line, int col) { throw TScriptLexError{message, line, col}; }

    void skipBlanks()
    {
        while (fPos < fText.size()) {
            const QChar c = fText[fPos];
            if (c.isSpace()) {
                advance();
            } else if (c == QLatin1Char('/') && at(fPos + 1) == QLatin1Char('/')) {
                while (fPos < fText.size() && fText[fPos] != QLatin1Char('\n'))
                    advance();
            } else if (c == QLatin1Char('{')) {
                skipUntil(QStringLiteral("}"));
            } else if (c == QLatin1Char('(') && at(fPos + 1) == QLatin1Char('*')) {
                skipUntil(QStringLiteral("*)"));
            } else {
                return;
            }
        }
    }

    void skipUntil(const QString &close)
    {
        const int line = fLine, col = column();
        const qsizetype end = fText.indexOf(close, fPos + 1);
        if (end < 0)
            fail(QStringLiteral("Unterminated comment"), line, col);
        while (fPos < end + close.size())
            advance();
    }

    void read(TScriptToken &t)
    {
        const QChar c = fText[fPos];
        if (c.isLetter() || c == QLatin1Char('_'))
            return readName(t);
        if (c.isDigit() || (c == QLatin1Char('$') && isHex(at(fPos + 1))))
            return readNumber(t);
        if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            return readString(t);
        readSymbol(t);
    }

    static bool isHex(QChar c)
    {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    }

    void readName(TScriptToken &t)
    {
        const qsizetype start = fPos;
        while (fPos < fText.size() && (fText[fPos].isLetterOrNumber() || fText[fPos] == QLatin1Char('_')))
            ++fPos;
        t.text = fText.mid(start, fPos - start);
        t.kind = keywords().value(t.text.toLower(), TScriptTok::Name);
    }

    void readNumber(TScriptToken &t)
    {
        const qsizetype start = fPos;
        if (fText[fPos] == QLatin1Char('$')) {
            ++fPos;
            while (fPos < fText.size() && isHex(fText[fPos]))
                ++fPos;
            t.kind = TScriptTok::Integer;
            t.integer = int64_t(fText.mid(start + 1, fPos - start - 1).toULongLong(nullptr, 16));
            return;
        }
        while (fPos < fText.size() && fText[fPos].isDigit())
            ++fPos;
        bool isFloat = false;
        if (at(fPos) == QLatin1Char('.') && at(fPos + 1).isDigit()) {
            isFloat = true;
            ++fPos;
            while (fPos < fText.size() && fText[fPos].isDigit())
                ++fPos;
        }
        if (at(fPos).toLower() == QLatin1Char('e')
            && (at(fPos + 1).isDigit()
                || ((at(fPos + 1) == QLatin1Char('-') || at(fPos + 1) == QLatin1Char('+')) && at(fPos + 2).isDigit()))) {
            isFloat = true;
            fPos += 2;
            while (fPos < fText.size() && fText[fPos].isDigit())
                ++fPos;
        }
        const QString digits = fText.mid(start, fPos - start);
        bool ok = false;
        if (!isFloat) {
            t.integer = digits.toLongLong(&ok);
            if (ok) {
                t.kind = TScriptTok::Integer;
                return;
            }
        }
        t.kind = TScriptTok::Float;
        t.number = digits.toDouble();
    }

    void readString(TScriptToken &t)
    {
        t.kind = TScriptTok::String;
        for (;;) {
            const QChar c = at(fPos);
            if (c == QLatin1Char('\'')) {
                const int line = fLine, col = column();
                ++fPos;
                for (;;) {
                    if (fPos >= fText.size() || fText[fPos] == QLatin1Char('\n'))
                        fail(QStringLiteral("Unterminated string"), line, col);
                    if (fText[fPos] == QLatin1Char('\'')) {
                        if (at(fPos + 1) == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            fPos += 2;
                            continue;
                        }
                        ++fPos;
                        break;
                    }
                    t.text += fText[fPos++];
                }
            } else if (c == QLatin1Char('#')) {
                ++fPos;
                const qsizetype start = fPos;
                bool ok = false;
                uint code;
                if (at(fPos) == QLatin1Char('$')) {
                    ++fPos;
                    while (fPos < fText.size() && isHex(fText[fPos]))
                        ++fPos;
                    code = fText.mid(start + 1, fPos - start - 1).toUInt(&ok, 16);
                } else {
                    while (fPos < fText.size() && fText[fPos].isDigit())
                        ++fPos;
                    code = fText.mid(start, fPos - start).toUInt(&ok, 10);
                }
                if (!ok || code > 0xFFFF)
                    fail(QStringLiteral("Invalid character code"), fLine, column());
                t.text += QChar(char16_t(code));
            } else {
                return;
            }
        }
    }

    void readSymbol(TScriptToken &t)
    {
        const QChar c = fText[fPos], n = at(fPos + 1);
        auto two = [&](TScriptTok kind) { t.kind = kind; fPos += 2; };
        auto one = [&](TScriptTok kind) { t.kind = kind; fPos += 1; };
        switch (c.unicode()) {
        case ':': return n == QLatin1Char('=') ? two(TScriptTok::Assign) : one(TScriptTok::Colon);
        case '+': return one(TScriptTok::Plus);
        case '-': return one(TScriptTok::Minus);
        case '*': return one(TScriptTok::Star);
        case '/': return one(TScriptTok::Slash);
        case '=': return one(TScriptTok::Equal);
        case '<':
            if (n == QLatin1Char('>'))
                return two(TScriptTok::NotEqual);
            return n == QLatin1Char('=') ? two(TScriptTok::LessEqual) : one(TScriptTok::Less);
        case '>': return n == QLatin1Char('=') ? two(TScriptTok::GreaterEqual) : one(TScriptTok::Greater);
        case '(': return one(TScriptTok::LParen);
        case ')': return one(TScriptTok::RParen);
        case '[': return one(TScriptTok::LBracket);
        case ']': return one(TScriptTok::RBracket);
        case ',': return one(TScriptTok::Comma);
        case ';': return one(TScriptTok::Semicolon);
        case '.': return n == QLatin1Char('.') ? two(TScriptTok::DotDot) : one(TScriptTok::Dot);
        case '^': return one(TScriptTok::Caret);
        case '@': return one(TScriptTok::At);
        default: fail(QStringLiteral("Illegal character '%1'").arg(c), fLine, column());
        }
    }

    const QString &fText;
    qsizetype fPos = 0;
    qsizetype fLineStart = 0;
    int fLine = 1;
};

} // namespace

std::vector<TScriptToken> ScriptTokenize(const QString &text)
{
    return Lexer(text).run();
}

QString ScriptTokenText(TScriptTok kind)
{
    static const char *const symbols[] = {
        "end of text", "name", "number", "number", "string", "':='", "'+'", "'-'", "'*'", "'/'", "'='",
        "'<>'", "'<'", "'>'", "'<='", "'>='", "'('", "')'", "'['", "']'", "','", "';'", "':'", "'.'",
        "'..'", "'^'", "'@'"};
    const int k = int(kind);
    if (k < int(std::size(symbols)))
        return QString::fromLatin1(symbols[k]);
    for (const Keyword &kw : kKeywords)
        if (kw.kind == kind)
            return QStringLiteral("'%1'").arg(QLatin1String(kw.text));
    return QStringLiteral("token");
}
