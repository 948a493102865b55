#include "database/ZulStatementShape.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>

namespace {

// The longest run of digits that is surely an int64.
constexpr int kMaxDigits = 18;

// What a character is to the scan, looked up once a character.
enum class CharKind : unsigned char {
    Plain, // means nothing here: blanks, commas, operators
    Word,  // part of a name or a number: letters, digits, '_', '$', bytes of UTF-8
    Mark,  // opens or ends something, or refuses the statement: quotes, comments, parameters
};

struct CharKinds
{
    CharKind Of[256] = {};

    constexpr CharKinds()
    {
        for (int c = 0; c < 256; ++c) {
            const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                              || c == '$' || c >= 0x80;
            Of[c] = word ? CharKind::Word : CharKind::Plain;
        }
        for (const char c : "'\"`[-/:?@$#;()")
            if (c != 0)
                Of[static_cast<unsigned char>(c)] = CharKind::Mark;
    }
};

constexpr CharKinds kCharKinds;

CharKind KindOf(char c)
{
    return kCharKinds.Of[static_cast<unsigned char>(c)];
}

bool IsWordChar(char c)
{
    return KindOf(c) == CharKind::Word || c == '$';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool WordIs(const char *lBegin, const char *lEnd, const char *lWord)
{
    const size_t length = std::strlen(lWord);
    if (size_t(lEnd - lBegin) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = lBegin[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != lWord[i])
            return false;
    }
    return true;
}

// Words after which a value must stay in the text: a number after ORDER BY or GROUP BY is a
// column's position, RETURNING names its columns by their text, and SQLite plans a pattern
// match (LIKE, GLOB, MATCH, REGEXP) on its pattern, preparing it again for each bound one.
bool IsRefusedWord(const char *lBegin, const char *lEnd)
{
    // Most words are names: only a word of a refused word's length and first letter is compared.
    const ptrdiff_t length = lEnd - lBegin;
    if (length < 4 || length > 9 || std::strchr("OoGgRrLlMm", *lBegin) == nullptr)
        return false;
    static const char *const kRefused[] = {"ORDER", "GROUP", "RETURNING", "LIKE", "GLOB", "MATCH", "REGEXP"};
    for (const char *word : kRefused)
        if (WordIs(lBegin, lEnd, word))
            return true;
    return false;
}

// Words that end a SELECT's simple form: another SELECT (a sub-select), a compound's
// operator. Whether its values may become parameters is then not looked into.
bool IsSelectRefusedWord(const char *lBegin, const char *lEnd)
{
    return WordIs(lBegin, lEnd, "SELECT") || WordIs(lBegin, lEnd, "UNION") || WordIs(lBegin, lEnd, "INTERSECT")
           || WordIs(lBegin, lEnd, "EXCEPT");
}

// The end of a quoted part opened at lBegin by its quote character; a doubled quote is one
// quote inside it, and sets lDoubled. Null when it is not closed.
const char *QuotedEnd(const char *lBegin, const char *lEnd, char lClose, bool &lDoubled)
{
    lDoubled = false;
    for (const char *p = lBegin + 1; p < lEnd; ++p) {
        p = static_cast<const char *>(std::memchr(p, lClose, size_t(lEnd - p)));
        if (p == nullptr)
            return nullptr;
        if (p + 1 < lEnd && p[1] == lClose && lClose != ']') {
            ++p;
            lDoubled = true;
            continue;
        }
        return p + 1;
    }
    return nullptr;
}

// The end of a number's token at lBegin: digits, letters, dots and an exponent's sign.
const char *NumberEnd(const char *lBegin, const char *lEnd)
{
    const char *p = lBegin;
    while (p < lEnd && (IsWordChar(*p) || *p == '.')) {
        const char c = *p++;
        if ((c == 'e' || c == 'E') && p < lEnd && (*p == '+' || *p == '-'))
            ++p;
    }
    return p;
}

} // namespace

// The prefix of the names LiftBesideNames gives the values it takes out.
constexpr char kValueName[] = "zulshape";

// One pass over a statement: the text written so far with its values taken out, the values,
// and where the pass stands in a SELECT. Each step answers where the pass goes on after the
// token at p, or null when the statement is refused.
class TQamStatementShape::Scan
{
public:
    Scan(TQamStatementShape &lShape, const char *lBegin, const char *lEnd, bool lSelect)
        : fShape(lShape), fBegin(lBegin), fEnd(lEnd), fSelect(lSelect), fLifting(!lSelect), fCopied(lBegin)
    {
        // The text is written through a pointer: without names it never grows longer than lSql.
        fShape.fText.resize(lEnd - lBegin);
        fShape.fValues.reserve(16);
    }

    // The statement's shape into fShape; false when the statement is refused.
    bool run()
    {
        for (const char *p = fBegin; p < fEnd;) {
            p = KindOf(*p) == CharKind::Plain ? p + 1 : step(p);
            if (p == nullptr)
                return false;
        }
        put(fCopied, fEnd - fCopied);
        fShape.fText.resize(fFilled);
        return !fSelect || fSawWhere;
    }

private:
    // The token at p, whose first character is no plain one.
    const char *step(const char *p)
    {
        const char c = *p;
        const bool followsWord = p > fBegin && (IsWordChar(p[-1]) || p[-1] == '.');
        if (c == '\'' && !followsWord)
            return afterText(p);
        if (c == '\'' || c == '"' || c == '`' || c == '[')
            return afterQuoted(p, c == '[' ? ']' : c);
        if (c == '-' && p + 1 < fEnd && p[1] == '-')
            return afterLineComment(p);
        if (c == '/' && p + 1 < fEnd && p[1] == '*')
            return afterBlockComment(p);
        if (c == ':' && fShape.fNamed && p + 1 < fEnd && IsWordChar(p[1]))
            return afterOwnName(p);
        if (c == '?' || c == ':' || c == '@' || c == '$' || c == '#' || c == ';')
            return nullptr;
        if (IsDigit(c) && !followsWord)
            return afterNumber(p);
        if (IsWordChar(c) && !followsWord)
            return afterWord(p);
        if (c == '(')
            ++fDepth;
        else if (c == ')')
            --fDepth;
        return p + 1;
    }

    // A quoted text: taken out as a value where values are lifted.
    const char *afterText(const char *p)
    {
        bool doubled = false;
        const char *next = QuotedEnd(p, fEnd, '\'', doubled);
        if (next == nullptr || !fLifting)
            return next;
        TQamShapeValue value;
        value.IsText = true;
        value.Text = QByteArray(p + 1, int(next - p - 2));
        if (doubled)
            value.Text.replace("''", "'");
        takeOut(p, next, std::move(value));
        return next;
    }

    // A quoted name (or a text right after a word), which stays as it is.
    const char *afterQuoted(const char *p, char lClose) const
    {
        bool doubled = false;
        return QuotedEnd(p, fEnd, lClose, doubled);
    }

    const char *afterLineComment(const char *p) const
    {
        const void *lineEnd = std::memchr(p, '\n', size_t(fEnd - p));
        return lineEnd != nullptr ? static_cast<const char *>(lineEnd) : fEnd;
    }

    const char *afterBlockComment(const char *p) const
    {
        const char *close = std::strstr(p + 2, "*/");
        return close != nullptr && close < fEnd ? close + 2 : fEnd;
    }

    // A named parameter of the statement's own; refused when it looks like one given to a value.
    const char *afterOwnName(const char *p) const
    {
        const char *next = p + 1;
        while (next < fEnd && IsWordChar(*next))
            ++next;
        if (QByteArray::fromRawData(p + 1, int(next - p - 1)).startsWith(kValueName))
            return nullptr;
        return next;
    }

    // A number: a whole one that surely fits an int64 is taken out where values are lifted.
    const char *afterNumber(const char *p)
    {
        const char *next = NumberEnd(p, fEnd);
        TQamShapeValue value;
        bool whole = next - p <= kMaxDigits;
        for (const char *d = p; whole && d < next; ++d) {
            whole = IsDigit(*d);
            value.Number = value.Number * 10 + (*d - '0');
        }
        if (whole && fLifting)
            takeOut(p, next, std::move(value));
        return next;
    }

    // A word: refused ones end the scan; in a SELECT, its own WHERE starts the lifting and
    // its LIMIT stops it.
    const char *afterWord(const char *p)
    {
        const char *next = p + 1;
        while (next < fEnd && IsWordChar(*next))
            ++next;
        if (IsRefusedWord(p, next))
            return nullptr;
        if (fSelect) {
            if (p != fBegin && IsSelectRefusedWord(p, next))
                return nullptr;
            if (fDepth == 0 && !fSawWhere && WordIs(p, next, "WHERE"))
                fLifting = fSawWhere = true;
            else if (fDepth == 0 && WordIs(p, next, "LIMIT"))
                fLifting = false;
        }
        return next;
    }

    // The text before the value, then its parameter in its place.
    void takeOut(const char *lValueBegin, const char *lValueEnd, TQamShapeValue lValue)
    {
        put(fCopied, lValueBegin - fCopied);
        if (fShape.fNamed) {
            char name[kParameterRoom];
            put(name, ValueParameter(fShape.fValues.size(), name));
        } else {
            put("?", 1);
        }
        fShape.fValues.push_back(std::move(lValue));
        fCopied = lValueEnd;
    }

    void put(const char *lFrom, qsizetype lSize)
    {
        QByteArray &text = fShape.fText;
        if (fFilled + lSize > text.size())
            text.resize(std::max(text.size() * 2, fFilled + lSize));
        std::memcpy(text.data() + fFilled, lFrom, size_t(lSize));
        fFilled += lSize;
    }

    TQamStatementShape &fShape;
    const char *const fBegin;
    const char *const fEnd;
    const bool fSelect;
    // A SELECT gives only the values of its own WHERE: a value before it may name a result
    // column ("SELECT 1" answers a column named "1"), and its limits stay as written.
    bool fLifting;
    bool fSawWhere = false;
    int fDepth = 0;            // of the parentheses around the scan
    const char *fCopied;       // the text up to here is in fText already
    qsizetype fFilled = 0;     // the bytes of fText written
};

bool TQamStatementShape::Lift(const QByteArray &lSql)
{
    fNamed = false;
    return LiftAny(lSql);
}

bool TQamStatementShape::LiftBesideNames(const QByteArray &lSql)
{
    fNamed = true;
    return LiftAny(lSql);
}

int TQamStatementShape::ValueParameter(size_t lIndex, char (&lOut)[kParameterRoom])
{
    constexpr size_t prefix = sizeof(kValueName) - 1;
    lOut[0] = ':';
    std::memcpy(lOut + 1, kValueName, prefix);
    char *const end = std::to_chars(lOut + 1 + prefix, lOut + kParameterRoom - 1, lIndex + 1).ptr;
    *end = '\0';
    return int(end - lOut);
}

bool TQamStatementShape::LiftAny(const QByteArray &lSql)
{
    fText.clear();
    fValues.clear();
    const char *begin = lSql.constData();
    const char *end = begin + lSql.size();
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n'))
        ++begin;
    const char *word = begin;
    while (word < end && IsWordChar(*word))
        ++word;
    const bool select = WordIs(begin, word, "SELECT");
    if (!select && !WordIs(begin, word, "INSERT") && !WordIs(begin, word, "UPDATE") && !WordIs(begin, word, "DELETE")
        && !WordIs(begin, word, "REPLACE"))
        return false;
    // SQLite reads a statement text only up to a zero byte; a bound text would go past it.
    if (std::memchr(begin, 0, size_t(end - begin)) != nullptr)
        return false;
    if (Scan(*this, begin, end, select).run())
        return true;
    fText.clear();
    fValues.clear();
    return false;
}
