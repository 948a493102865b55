// The eService terminal's tables as data: the status codes of a status reply, the result
// codes of an end-of-transaction reply and the error texts, with the codes the driver sets
// itself.
#pragma once

#include <QString>

#include <cstdint>

// A decoded code and its text.
struct TZulEServiceCoded
{
    int32_t code = 999;
    QString text = QStringLiteral("Nieznany");
};

namespace ZulEServiceTexts {

// The code the status and result tables give for a value they do not list.
constexpr int32_t Unrecognised = 1499;

// The status of a status reply's field (hexadecimal; a text that is not hexadecimal reads
// as 0): "0A" gives 10 "Oczekiwanie na kopię", an unlisted value 1499 "Nierozpoznany".
TZulEServiceCoded Status(const QString &lField);
// The result of an end reply's field (hexadecimal, as Status): 0 "Zaakceptowano", 1
// "Odrzucona", 2 "Brak połączenia", 7 "Przerwane przez użytkownika", otherwise 1499
// "Nierozpoznany".
TZulEServiceCoded EndResult(const QString &lField);
// The error text of lCode, " Kod:" and the code; "Niewykryty kod błędu." for a code the
// table does not list.
QString ErrorText(int32_t lCode);

} // namespace ZulEServiceTexts
