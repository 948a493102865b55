// The texts of the Farex printers' errors: the library's result class and code turned into
// the printer's own English text, kept exactly as the maker words it.
#pragma once

#include <QString>

#include <cstdint>

class TZulFarexErrors
{
public:
    TZulFarexErrors() = delete;

    // The text of result class P0 with code P1: class -4 codes 1 to 89, -5 code 1, -6 codes
    // 1 to 7, -1, -2 and -3; empty for any other result.
    static QString Message(int32_t P0, int32_t P1);
};
