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
    if (LiftFrom(begin, end, select))
        return true;
    fText.clear();
    fValues.clear();
    return false;
}

bool TQamStatementShape::LiftFrom(const char *lBegin, const char *lEnd, bool lSelect)
{
    // A SELECT gives only the values of its own WHERE: a value before it may name a result
    // column ("SELECT 1" answers a column named "1"), and its limits stay as written.
    bool lifting = !lSelect;
    bool sawWhere = false;
    int depth = 0; // of the parentheses around p
    // The text is written through a pointer: without names it never grows longer than lSql.
    fText.resize(lEnd - lBegin);
    qsizetype filled = 0;
    const auto put = [&](const char *lFrom, qsizetype lSize) {
        if (filled + lSize > fText.size())
            fText.resize(std::max(fText.size() * 2, filled + lSize));
        std::memcpy(fText.data() + filled, lFrom, size_t(lSize));
        filled += lSize;
    };
    fValues.reserve(16);
    const char *copied = lBegin; // the text up to here is in fText already
    const auto takeOut = [&](const char *lValueBegin, const char *lValueEnd, TQamShapeValue lValue) {
        put(copied, lValueBegin - copied);
        if (fNamed) {
            char name[kParameterRoom];
            put(name, ValueParameter(fValues.size(), name));
        } else {
            put("?", 1);
        }
        fValues.push_back(std::move(lValue));
        copied = lValueEnd;
    };
    const char *p = lBegin;
    bool doubled = false;
    while (p < lEnd) {
        const char c = *p;
        if (KindOf(c) == CharKind::Plain) {
            ++p;
            continue;
        }
        const bool afterWord = p > lBegin && (IsWordChar(p[-1]) || p[-1] == '.');
        const char *next = p + 1;
        if (c == '\'' && !afterWord) {
            next = QuotedEnd(p, lEnd, '\'', doubled);
            if (next == nullptr)
                return false;
            if (!lifting) {
                p = next;
                continue;
            }
            TQamShapeValue value;
            value.IsText = true;
            value.Text = QByteArray(p + 1, int(next - p - 2));
            if (doubled)
                value.Text.replace("''", "'");
            takeOut(p, next, std::move(value));
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            next = QuotedEnd(p, lEnd, c == '[' ? ']' : c, doubled);
            if (next == nullptr)
                return false;
        } else if (c == '-' && next < lEnd && *next == '-') {
            const void *lineEnd = std::memchr(p, '\n', size_t(lEnd - p));
            next = lineEnd != nullptr ? static_cast<const char *>(lineEnd) : lEnd;
        } else if (c == '/' && next < lEnd && *next == '*') {
            const char *close = std::strstr(p + 2, "*/");
            next = close != nullptr && close < lEnd ? close + 2 : lEnd;
        } else if (c == ':' && fNamed && next < lEnd && IsWordChar(*next)) {
            while (next < lEnd && IsWordChar(*next))
                ++next;
            // A name of the statement's own that looks like one given to a value.
            if (QByteArray::fromRawData(p + 1, int(next - p - 1)).startsWith(kValueName))
                return false;
        } else if (c == '?' || c == ':' || c == '@' || c == '$' || c == '#' || c == ';') {
            return false;
        } else if (IsDigit(c) && !afterWord) {
            next = NumberEnd(p, lEnd);
            TQamShapeValue value;
            bool whole = next - p <= kMaxDigits;
            for (const char *d = p; whole && d < next; ++d) {
                whole = IsDigit(*d);
                value.Number = value.Number * 10 + (*d - '0');
            }
            if (whole && lifting)
                takeOut(p, next, std::move(value));
        } else if (IsWordChar(c) && !afterWord) {
            while (next < lEnd && IsWordChar(*next))
                ++next;
            if (IsRefusedWord(p, next))
                return false;
            if (lSelect) {
                if (p != lBegin && IsSelectRefusedWord(p, next))
                    return false;
                if (depth == 0 && !sawWhere && WordIs(p, next, "WHERE"))
                    lifting = sawWhere = true;
                else if (depth == 0 && WordIs(p, next, "LIMIT"))
                    lifting = false;
            }
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
        p = next;
    }
    put(copied, lEnd - copied);
    fText.resize(filled);
    return !lSelect || sawWhere;
}
