// TZulThermalErrors: the texts of the Thermal devices' error numbers.
#pragma once

#include <QString>

#include <cstdint>

class TZulThermalErrors
{
public:
    TZulThermalErrors() = delete;

    // The text of lCode (the Emar texts when lEmar); the default text for an unknown code.
    static QString Message(int32_t lCode, bool lEmar);
    // Message, " Kod:" and the code.
    static QString errorText(int32_t lCode, bool lEmar);
};
