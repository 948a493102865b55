// The lexer of the script language: turns a unit's text into tokens with their
// line and column (both from 1). Names and keywords are case-insensitive; string
// literals join quoted parts and #nn / #$hh characters into one text.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

enum class TScriptTok : uint8_t
{
    End, Name, Integer, Float, String,
    // symbols
    Assign, Plus, Minus, Star, Slash, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual,
    LParen, RParen, LBracket, RBracket, Comma, Semicolon, Colon, Dot, DotDot, Caret, At,
    // keywords
    KwAnd, KwArray, KwBegin, KwCase, KwConst, KwDiv, KwDo, KwDownto, KwElse, KwEnd, KwExcept,
    KwFinally, KwFor, KwFunction, KwIf, KwIn, KwIs, KwMod, KwNil, KwNot, KwOf, KwOn, KwOr,
    KwProcedure, KwProgram, KwRaise, KwRecord, KwRepeat, KwShl, KwShr, KwThen, KwTo, KwTry,
    KwType, KwUnit, KwUntil, KwUses, KwVar, KwWhile, KwXor, KwInterface, KwImplementation,
    KwInitialization, KwFinalization, KwForward, KwOut, KwWith, KwAs,
};

struct TScriptToken
{
    TScriptTok kind = TScriptTok::End;
    int line = 1;
    int column = 1;
    QString text;      // a name as written, a string literal's value
    int64_t integer = 0;
    double number = 0;
};

// Thrown for text that is no token (an unclosed string or comment, a stray character).
struct TScriptLexError
{
    QString message;
    int line;
    int column;
};

// The tokens of a text, ending with one End token. Throws TScriptLexError.
std::vector<TScriptToken> ScriptTokenize(const QString &text);
// The text of a token kind for messages ("':='", "'end'", "name").
QString ScriptTokenText(TScriptTok kind);
