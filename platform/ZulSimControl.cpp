#include "platform/ZulSimControl.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

TZulSimSetting TZulSimSetting::Parse(const char *lText)
{
    const std::string text = lText ? std::string(lText) : std::string();
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        return {text, std::string()};
    return {text.substr(0, eq), text.substr(eq + 1)};
}

int ZulSimIntegers(const std::string &lText, int32_t *lOut, int lMax)
{
    const char *at = lText.c_str();
    int read = 0;
    while (read < lMax) {
        if (read > 0) {
            if (*at != ',')
                break;
            ++at;
        }
        char *end = nullptr;
        errno = 0;
        const long number = std::strtol(at, &end, 10);
        if (end == at || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
            break;
        lOut[read++] = static_cast<int32_t>(number);
        at = end;
    }
    return read;
}

int ZulSimNamedIntegers(const std::string &lText, std::string &lName, int32_t *lOut, int lMax)
{
    const size_t comma = lText.find(',');
    if (comma == std::string::npos)
        return -1;
    lName = lText.substr(0, comma);
    return ZulSimIntegers(lText.substr(comma + 1), lOut, lMax);
}

int32_t ZulSimCopyJournal(const std::string &lJournal, char *lBuffer, int32_t lSize)
{
    if (lBuffer && lSize > 0) {
        const size_t room = static_cast<size_t>(lSize - 1);
        const size_t n = lJournal.size() < room ? lJournal.size() : room;
        std::memcpy(lBuffer, lJournal.data(), n);
        lBuffer[n] = '\0';
    }
    return static_cast<int32_t>(lJournal.size());
}
