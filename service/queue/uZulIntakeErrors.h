// The codes with which the job intake refuses a job (ParseFile's answers below 0); the
// commands that take a job directly refuse it with the same codes.
#pragma once

#include <cstdint>

namespace ZulIntakeError {
constexpr int32_t FileNotFound = -1;   // "File [" + name + "] not found!"
constexpr int32_t BadXml = -2;         // "XML Parser Error: " + the parser's message
constexpr int32_t NoRootElement = -3;  // "XML Parser Error: " + "Nieprawidłowa struktura pliku!"
constexpr int32_t UnknownFormat = -4;  // "XML Parser Error: " + "Nierozpoznany format pliku XML!"
constexpr int32_t FilterRefused = -5;  // a script filter failed: the filter and its reason
constexpr int32_t TooLarge = -6;       // the file is larger than MaxJobBytes
constexpr int32_t Unstorable = -7;     // its text holds a NUL character, which no database stores as text
} // namespace ZulIntakeError
