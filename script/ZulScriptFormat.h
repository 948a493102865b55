// Number texts of the runtime library as Delphi writes them, with "." as the
// decimal separator and "," between thousands: Format, FormatFloat and decimal
// rounding of a double (half away from zero, on the double's exact value).
#pragma once

#include "script/ZulScriptValue.h"

#include <vector>

// The digits of |v| rounded to `decimals` places, as "123.45" (no sign).
QString ScriptFixedDigits(double v, int decimals);
// Delphi's Format: %[index:][-][width][.precision](d|u|e|f|g|n|m|p|s|x) and %%.
// Throws TScriptValueError (EConvertError) for a bad pattern or a missing argument,
// TScriptAbort when the text would pass maxLength characters.
QString ScriptFormat(const QString &pattern, const std::vector<TScriptValue> &args, qsizetype maxLength);
// Delphi's FormatFloat: 0 # . , E+ E- "literal" 'literal' and up to three sections (;).
QString ScriptFormatFloat(const QString &pattern, double v);
// Delphi's FormatDateTime: y m d h n s z, ddd/dddd and mmm/mmmm in English, m after h
// as minutes, am/pm, c, t, tt, the separators / and :, and "quoted" or 'quoted' text.
// Throws TScriptAbort when the text would pass maxLength characters.
QString ScriptFormatDateTime(const QString &pattern, double dt, qsizetype maxLength);
