// Small parsing helpers shared by the core's text, number and XML routines.
#pragma once

#include <QChar>
#include <QStringView>
#include <cstdint>

// The value of a hexadecimal digit (either case), -1 for any other character.
inline int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The system's integer text: an optional sign, then decimal digits, or hexadecimal
// digits after "$", "x" or "0x" (which may name the whole 32-bit pattern: "$FFFFFFFF"
// is -1). False for anything else, a value beyond 32 bits included; stops at the
// first character that does not fit.
[[nodiscard]] bool TryParseInt32(QStringView text, int32_t &out);
