// Process-wide format settings: the separators and date and time patterns that
// number and date texts are read and written with. The application base object
// fixes them once at start, before any worker thread runs; core routines read them.
#pragma once

#include <QString>

#include <optional>

struct TZulFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator;                      // null: no thousands separator
    QChar DateSeparator = QLatin1Char('-');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    QString LongDateFormat = QStringLiteral("yyyy-mm-dd");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString CurrencyString;                       // no currency sign
    int NegCurrFormat = 1;                        // "-" before the amount, no space
    int CurrencyDecimals = 2;                     // the regional currency digits
};

// The settings in force. Defaults are the ones the application fixes at start.
const TZulFormatSettings &ZulFormatSettings();

// Replaces the settings; call only at start or while no other thread reads them.
void SetZulFormatSettings(const TZulFormatSettings &settings);

// A number written with the process decimal separator, blanks around it allowed; with a
// separator other than "." a text holding "." is no number. Nothing for any other text,
// an infinite or not-a-number value included.
std::optional<double> ReadProcessDecimal(const QString &lText);
