// The fiscal printers' error tables as data: entries of a code and its text, sorted by code,
// looked up by binary search. The drivers' tables share the text for a code no table lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

struct TZulErrorEntry
{
    int32_t code;
    const char16_t *text;
};

// The text of a code no table lists, as the devices' software words it.
inline constexpr char16_t ZulUnknownErrorText[] =
    u"Niewykryty kod błędu. (Przyczyną błędu może być nieprawidłowo podana stawka VAT lub przekroczony limit "
    u"dozwolonej ilości znaków w polu Nazwa.)";

// Whether the codes of lTable rise strictly, as the lookup needs.
template <std::size_t N>
constexpr bool ZulSortedByCode(const TZulErrorEntry (&lTable)[N])
{
    for (std::size_t i = 1; i < N; ++i)
        if (lTable[i - 1].code >= lTable[i].code)
            return false;
    return true;
}

// The code's text in lTable, or nullptr.
template <std::size_t N>
const char16_t *ZulFindErrorText(const TZulErrorEntry (&lTable)[N], int32_t lCode)
{
    const auto it = std::lower_bound(std::begin(lTable), std::end(lTable), lCode,
                                     [](const TZulErrorEntry &e, int32_t c) { return e.code < c; });
    return it != std::end(lTable) && it->code == lCode ? it->text : nullptr;
}
