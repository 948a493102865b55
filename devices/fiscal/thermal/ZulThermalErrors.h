// The messages of the Thermal-family printers' error codes: the error number a printer gives
// for a refused command, and the few codes the driver sets itself, turned into the Polish text
// the log, the front's last error and the service's answers carry. The texts are the devices'
// own and stay exactly as the devices word them.
#pragma once

#include <QString>

#include <cstdint>

class TZulThermalErrors
{
public:
    TZulThermalErrors() = delete;

    // The message of a code no table lists.
    static QString DefaultMessage();

    // The code's message alone. lEmar is true in the Emar family mode (mode 3): six further codes
    // (135, 153-156, 255) have their own text there; in every other mode they, like any code the
    // table does not list (zero and negative codes included), get DefaultMessage(). Never fails.
    static QString Message(int32_t lCode, bool lEmar);

    // errorText: the text the driver stores and raises: the code's message, " Kod:" and the code
    // in decimal digits ("Błąd danych Kod:4", "... Kod:-1"). Never fails.
    static QString errorText(int32_t lCode, bool lEmar);
};
