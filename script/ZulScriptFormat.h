// Number and date texts of the runtime library as Delphi writes them: Format, FormatFloat,
// FormatDateTime and decimal rounding of a double (half away from zero, on the double's exact
// value), under the format settings a script holds (FormatSettings, TFormatSettings).
#pragma once

#include "script/ZulScriptValue.h"

#include <QStringList>

#include <vector>

class TScriptArgs;
class TScriptLibrary;
struct TZulFormatSettings;

// The format settings of a script: the separators, the date and time patterns and the month and
// day names that the number and date routines write and read with.
struct TScriptFormatSettings
{
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar DateSeparator;
    QChar TimeSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QStringList ShortMonthNames; // January first
    QStringList LongMonthNames;
    QStringList ShortDayNames;   // Sunday first
    QStringList LongDayNames;

    // What a script starts with: the process's separators and date and time patterns, ","
    // between thousands, the hours and minutes as the short time, the English names.
    static TScriptFormatSettings Initial();
    // The settings a TFormatSettings record holds; a field the script left empty or gave the
    // wrong shape keeps its starting value. Throws TScriptValueError for any other value.
    static TScriptFormatSettings FromRecord(const TScriptValue &lRecord);
    TScriptValue ToRecord() const;
    // The settings core's date readers take.
    TZulFormatSettings ForReading() const;
};

// Registers the record type TFormatSettings.
void ScriptAddFormatSettings(TScriptLibrary &lib);
// The settings a routine formats with: its argument lIndex when given (a TFormatSettings, else a
// script error), otherwise the engine's FormatSettings.
TScriptFormatSettings ScriptFormatSettingsOf(const TScriptArgs &a, int lIndex);
// A double as FloatToStr writes it with the settings' decimal separator.
QString ScriptFloatToStr(double v, const TScriptFormatSettings &lSettings);
// Reads a number written with the settings' decimal separator (no thousands separators).
bool ScriptTryStrToFloat(const QString &text, double &out, const TScriptFormatSettings &lSettings);

// The digits of |v| rounded to `decimals` places, as "123.45" (no sign).
QString ScriptFixedDigits(double v, int decimals);
// Delphi's Format: %[index:][-][width][.precision](d|u|e|f|g|n|m|p|s|x) and %%.
// Throws TScriptValueError (EConvertError) for a bad pattern or a missing argument,
// TScriptAbort when the text would pass maxLength characters.
QString ScriptFormat(const QString &pattern, const std::vector<TScriptValue> &args, qsizetype maxLength,
                     const TScriptFormatSettings &settings);
// Delphi's FormatFloat: 0 # . , E+ E- "literal" 'literal' and up to three sections (;).
QString ScriptFormatFloat(const QString &pattern, double v, const TScriptFormatSettings &settings);
// Delphi's FormatDateTime: y m d h n s z, ddd/dddd and mmm/mmmm with the settings' names, m
// after h as minutes, am/pm, c, ddddd, dddddd, t, tt, the separators / and :, and "quoted" or
// 'quoted' text. Throws TScriptAbort when the text would pass maxLength characters.
QString ScriptFormatDateTime(const QString &pattern, double dt, qsizetype maxLength,
                             const TScriptFormatSettings &settings);
// DateToStr, TimeToStr and DateTimeToStr (the time left out at midnight) with the settings.
QString ScriptDateToStr(double dt, const TScriptFormatSettings &settings);
QString ScriptTimeToStr(double dt, const TScriptFormatSettings &settings);
QString ScriptDateTimeToStr(double dt, const TScriptFormatSettings &settings);
