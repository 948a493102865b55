// The test control of the simulated vendor libraries: the "key=value" settings a test steers a
// simulation with, the numbers in their values, and the journal it reads back. Plain C++
// without Qt, for the libraries that stand in for a printer maker's own.
//
//   const TZulSimSetting s = TZulSimSetting::Parse("fail=OpenPort,2,3");  // "fail", "OpenPort,2,3"
//   int32_t n[2] = {}; std::string name;
//   ZulSimNamedIntegers(s.value, name, n, 2);                              // 2: "OpenPort", {2, 3}
#pragma once

#include <cstdint>
#include <string>

struct TZulSimSetting
{
    std::string key;    // the text before the first "=", the whole text without one
    std::string value;  // the text after it; empty without one

    // Reads a setting; a null text reads as an empty key.
    static TZulSimSetting Parse(const char *lText);
};

// Reads up to lMax integers separated by commas from the start of lText into lOut, each after
// optional blanks and a sign, and answers how many it read; it stops at the first that is not
// there. Entries of lOut past those read are left as they were.
int ZulSimIntegers(const std::string &lText, int32_t *lOut, int lMax);

// A value "name,n1,n2,...": lName the text before the first comma, then ZulSimIntegers of the
// rest. -1 (lName and lOut untouched) when there is no comma.
int ZulSimNamedIntegers(const std::string &lText, std::string &lName, int32_t *lOut, int lMax);

// Copies lJournal into lBuffer, at most lSize - 1 bytes and a terminating zero (nothing when
// lBuffer is null or lSize below 1), and answers the journal's whole length.
int32_t ZulSimCopyJournal(const std::string &lJournal, char *lBuffer, int32_t lSize);
