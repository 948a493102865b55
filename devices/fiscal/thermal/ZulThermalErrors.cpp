// The Thermal error texts (a stand-in with the default text only).
#include "ZulThermalErrors.h"

QString TZulThermalErrors::Message(int32_t, bool)
{
    return QString::fromUtf8("Niewykryty kod błędu. (Przyczyną błędu może być nieprawidłowo podana stawka VAT lub "
                             "przekroczony limit dozwolonej ilości znaków w polu Nazwa.)");
}

QString TZulThermalErrors::errorText(int32_t lCode, bool lEmar)
{
    return Message(lCode, lEmar) + QStringLiteral(" Kod:") + QString::number(lCode);
}
