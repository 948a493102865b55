// The amounts and quantities in command arguments, read by one strict rule for every command
// that puts an amount on a fiscal document or moves money: an empty text is 0, a number as a
// whole (TZulUtils::TryS2D: a sign, digits, one "." or ",") is that number rounded half up,
// and any other text is refused, never read as 0 or as the digits it starts with.
//   const double price = ZulAmountArgument(lCall.Line, 1, 2, 1.0);  // "ITEM#Chleb#abc" raises
#pragma once

#include "service/commands/uZulCommandLine.h"

#include <QString>

#include <cstdint>
#include <optional>

class TZulCommandCall;

// Argument lIndex (from 0) of lLine rounded to lPlaces decimals; lMissing when the line has
// fewer arguments. Raises ZulError naming the text, the argument's place (from 1) and the
// command when the text is neither empty nor a number.
double ZulAmountArgument(const TZulCommandLine &lLine, qsizetype lIndex, int32_t lPlaces, double lMissing = 0);
// The line's whole argument text as one amount, as ZulAmountArgument reads an argument.
double ZulAmountArgumentText(const TZulCommandLine &lLine, int32_t lPlaces);
// The call's whole argument text as ZulAmountArgumentText reads it; empty, with the reason
// answered to the caller, when it is no number.
std::optional<double> ZulAmountTextOrRefusal(TZulCommandCall &lCall, int32_t lPlaces);
// The named value lName as an amount; lAbsent when the named block has no such name. Raises
// as ZulAmountArgument, naming the value.
double ZulNamedAmount(const TZulCommandLine &lLine, const QString &lName, int32_t lPlaces, double lAbsent);
