#include "script/ZulScriptFormat.h"

#include "script/ZulScriptContext.h"
#include "script/ZulScriptHost.h"

#include "core/ZulDateTime.h"
#include "core/ZulFormatSettings.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The most digits a double's text carries: after the point for %f, %n and %m, and
// significant ones for %e; a larger precision writes as many.
constexpr int kMaxDecimals = 18;
constexpr int kMaxDigits = 17;

[[noreturn]] void formatError(const QString &pattern)
{
    throw TScriptValueError(QStringLiteral("EConvertError"),
                            QStringLiteral("Format '%1' invalid or incompatible with argument").arg(pattern));
}

// Digits written with "." as the decimal point, as the settings write them: their decimal
// separator, and with lThousands their separator between groups of three whole digits.
QString localised(const QString &digits, const TScriptFormatSettings &settings, bool lThousands)
{
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? digits : digits.left(dot);
    if (lThousands && !settings.ThousandSeparator.isNull())
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, settings.ThousandSeparator);
    return dot < 0 ? whole : whole + settings.DecimalSeparator + digits.mid(dot + 1);
}

const TScriptHostRecord *gSettingsRecord = nullptr;

const char *const kSettingsFields[] = {"DecimalSeparator", "ThousandSeparator", "DateSeparator",  "TimeSeparator",
                                       "ShortDateFormat",  "LongDateFormat",    "ShortTimeFormat", "LongTimeFormat",
                                       "ShortMonthNames",  "LongMonthNames",    "ShortDayNames",   "LongDayNames"};

QStringList names(std::initializer_list<const char *> lNames)
{
    QStringList list;
    for (const char *name : lNames)
        list << QString::fromLatin1(name);
    return list;
}

TScriptValue namesValue(const QStringList &lNames)
{
    std::vector<TScriptValue> items;
    for (const QString &name : lNames)
        items.emplace_back(name);
    return TScriptValue::array(std::move(items), 1);
}

// The names an array field holds when it holds lCount texts; else lDefault.
QStringList namesOf(const TScriptValue &lValue, const QStringList &lDefault)
{
    if (!lValue.isArray() || lValue.rawArray()->items.size() != size_t(lDefault.size()))
        return lDefault;
    QStringList list;
    for (const TScriptValue &item : lValue.rawArray()->items)
        list << item.toString();
    return list;
}

QChar characterOf(const TScriptValue &lValue, QChar lDefault)
{
    const QString text = lValue.isEmpty() ? QString() : lValue.toString();
    return text.isEmpty() ? lDefault : text[0];
}

QString textOf(const TScriptValue &lValue, const QString &lDefault)
{
    const QString text = lValue.isEmpty() ? QString() : lValue.toString();
    return text.isEmpty() ? lDefault : text;
}

// "d.ddddE+ddd" with `digits` significant digits, Delphi's %e shape.
QString scientific(double v, int digits, int expDigits, bool plusSign)
{
    if (v == 0)
        return QStringLiteral("0.") + QString(digits - 1, QLatin1Char('0')) + QStringLiteral("E+") + QString(expDigits, QLatin1Char('0'));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(v));
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    const int exponent = s.mid(e + 1).toInt();
    QString exp = QString::number(std::abs(exponent)).rightJustified(expDigits, QLatin1Char('0'));
    return s.left(e) + QLatin1Char('E') + (exponent < 0 ? QStringLiteral("-") : (plusSign ? QStringLiteral("+") : QString())) + exp;
}

} // namespace

TScriptFormatSettings TScriptFormatSettings::Initial()
{
    const TZulFormatSettings &process = ZulFormatSettings();
    TScriptFormatSettings settings;
    settings.DecimalSeparator = process.DecimalSeparator;
    settings.ThousandSeparator = QLatin1Char(',');
    settings.DateSeparator = process.DateSeparator;
    settings.TimeSeparator = process.TimeSeparator;
    settings.ShortDateFormat = process.ShortDateFormat;
    settings.LongDateFormat = process.LongDateFormat;
    settings.ShortTimeFormat = QStringLiteral("hh:nn");
    settings.LongTimeFormat = process.LongTimeFormat;
    settings.ShortMonthNames = names({"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    settings.LongMonthNames = names({"January", "February", "March", "April", "May", "June", "July", "August",
                                     "September", "October", "November", "December"});
    settings.ShortDayNames = names({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
    settings.LongDayNames = names({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
    return settings;
}

TScriptFormatSettings TScriptFormatSettings::FromRecord(const TScriptValue &lRecord)
{
    if (!gSettingsRecord || !gSettingsRecord->holds(lRecord))
        throw TScriptValueError(QStringLiteral("EConvertError"), QStringLiteral("TFormatSettings expected"));
    const std::vector<TScriptValue> &f = lRecord.rawArray()->items;
    TScriptFormatSettings s = Initial();
    s.DecimalSeparator = characterOf(f[0], s.DecimalSeparator);
    s.ThousandSeparator = characterOf(f[1], QChar()); // empty: no separator
    s.DateSeparator = characterOf(f[2], s.DateSeparator);
    s.TimeSeparator = characterOf(f[3], s.TimeSeparator);
    s.ShortDateFormat = textOf(f[4], s.ShortDateFormat);
    s.LongDateFormat = textOf(f[5], s.LongDateFormat);
    s.ShortTimeFormat = textOf(f[6], s.ShortTimeFormat);
    s.LongTimeFormat = textOf(f[7], s.LongTimeFormat);
    s.ShortMonthNames = namesOf(f[8], s.ShortMonthNames);
    s.LongMonthNames = namesOf(f[9], s.LongMonthNames);
    s.ShortDayNames = namesOf(f[10], s.ShortDayNames);
    s.LongDayNames = namesOf(f[11], s.LongDayNames);
    return s;
}

TScriptValue TScriptFormatSettings::ToRecord() const
{
    const auto character = [](QChar c) { return TScriptValue(c.isNull() ? QString() : QString(c)); };
    return gSettingsRecord->make({character(DecimalSeparator), character(ThousandSeparator), character(DateSeparator),
                                  character(TimeSeparator), TScriptValue(ShortDateFormat), TScriptValue(LongDateFormat),
                                  TScriptValue(ShortTimeFormat), TScriptValue(LongTimeFormat), namesValue(ShortMonthNames),
                                  namesValue(LongMonthNames), namesValue(ShortDayNames), namesValue(LongDayNames)});
}

TZulFormatSettings TScriptFormatSettings::ForReading() const
{
    TZulFormatSettings reading = ZulFormatSettings();
    reading.DecimalSeparator = DecimalSeparator;
    reading.DateSeparator = DateSeparator;
    reading.TimeSeparator = TimeSeparator;
    reading.ShortDateFormat = ShortDateFormat;
    reading.LongDateFormat = LongDateFormat;
    reading.LongTimeFormat = LongTimeFormat;
    return reading;
}

void ScriptAddFormatSettings(TScriptLibrary &lib)
{
    QStringList fields;
    for (const char *field : kSettingsFields)
        fields << QString::fromLatin1(field);
    gSettingsRecord = &lib.addRecord(QStringLiteral("TFormatSettings"), fields);
}

TScriptFormatSettings ScriptFormatSettingsOf(const TScriptArgs &a, int lIndex)
{
    if (a.count() > lIndex)
        return TScriptFormatSettings::FromRecord(a[lIndex]);
    const TScriptValue *own = a.context().formatSettings();
    return own ? TScriptFormatSettings::FromRecord(*own) : TScriptFormatSettings::Initial();
}

QString ScriptFloatToStr(double v, const TScriptFormatSettings &lSettings)
{
    QString text = ScriptFloatToStr(v);
    if (lSettings.DecimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), lSettings.DecimalSeparator);
    return text;
}

bool ScriptTryStrToFloat(const QString &text, double &out, const TScriptFormatSettings &lSettings)
{
    if (lSettings.DecimalSeparator == QLatin1Char('.'))
        return ScriptTryStrToFloat(text, out);
    if (text.contains(QLatin1Char('.')))
        return false;
    return ScriptTryStrToFloat(QString(text).replace(lSettings.DecimalSeparator, QLatin1Char('.')), out);
}

QString ScriptFixedDigits(double v, int decimals)
{
    // Rounded on the 15 significant digits a double carries, halves away from zero:
    // 1.005 is "1.01" as Delphi writes it, though its binary value lies below.
    v = std::fabs(v);
    QString digits;
    int exponent = 0;
    if (v != 0) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.14e", v);
        for (const char *p = buf; *p && *p != 'e'; ++p)
            if (*p != '.')
                digits += QLatin1Char(*p);
        exponent = std::atoi(std::strchr(buf, 'e') + 1);
    }
    // Place the digits so that the whole part has exponent + 1 of them.
    QString whole, frac;
    if (digits.isEmpty()) {
        whole = QStringLiteral("0");
    } else if (exponent >= 0) {
        if (digits.size() < exponent + 1)
            digits += QString(exponent + 1 - digits.size(), QLatin1Char('0'));
        whole = digits.left(exponent + 1);
        frac = digits.mid(exponent + 1);
    } else {
        whole = QStringLiteral("0");
        frac = QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    if (frac.size() < decimals + 1)
        frac += QString(decimals + 1 - frac.size(), QLatin1Char('0'));
    const bool up = frac[decimals] >= QLatin1Char('5');
    QString all = whole + frac.left(decimals);
    if (up) {
        qsizetype i = all.size() - 1;
        for (; i >= 0; --i) {
            if (all[i] == QLatin1Char('9')) {
                all[i] = QLatin1Char('0');
            } else {
                all[i] = QChar(all[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            all.prepend(QLatin1Char('1'));
    }
    const qsizetype w = all.size() - decimals;
    return decimals > 0 ? all.left(w) + QLatin1Char('.') + all.mid(w) : all;
}

QString ScriptFormat(const QString &pattern, const std::vector<TScriptValue> &args, qsizetype maxLength,
                     const TScriptFormatSettings &settings)
{
    QString out;
    size_t next = 0;
    // A width or precision past the text bound could only build a text past it.
    auto bounded = [maxLength](int64_t n) {
        if (n > maxLength)
            throw TScriptAbort{QStringLiteral("Out of memory: string too long")};
        return int(n);
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= pattern.size())
            formatError(pattern);
        if (pattern[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // A width, precision or index: digits, or "*" for the next argument; -1 when none.
        auto number = [&]() -> int64_t {
            if (i < pattern.size() && pattern[i] == QLatin1Char('*')) {
                ++i;
                if (next >= args.size())
                    formatError(pattern);
                return std::clamp<int64_t>(args[next++].toInt(), -1, INT32_MAX);
            }
            int64_t n = -1;
            for (; i < pattern.size() && pattern[i] >= QLatin1Char('0') && pattern[i] <= QLatin1Char('9'); ++i)
                n = std::min<int64_t>((n < 0 ? 0 : n * 10) + pattern[i].digitValue(), INT32_MAX);
            return n;
        };
        int64_t first = number();
        if (i < pattern.size() && pattern[i] == QLatin1Char(':')) {
            ++i;
            next = size_t(std::max<int64_t>(first, 0));
            first = -1;
        }
        bool left = false;
        if (first < 0 && i < pattern.size() && pattern[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        const int width = bounded(first >= 0 ? first : number());
        int precision = -1;
        if (i < pattern.size() && pattern[i] == QLatin1Char('.')) {
            ++i;
            precision = bounded(std::max<int64_t>(number(), 0));
        }
        if (i >= pattern.size() || next >= args.size())
            formatError(pattern);
        const TScriptValue &arg = args[next++];
        const QChar type = pattern[i].toLower();
        QString text;
        try {
            switch (type.unicode()) {
            case 'd':
            case 'u': {
                if (!arg.isInteger() && !(arg.isRef() && arg.rawRef()->isInteger()))
                    formatError(pattern);
                const int64_t v = arg.toInt();
                text = QString::number(v < 0 ? 0 - qulonglong(v) : qulonglong(v));
                if (precision > text.size())
                    text = text.rightJustified(precision, QLatin1Char('0'));
                if (v < 0)
                    text.prepend(QLatin1Char('-'));
                break;
            }
            case 'x': text = QString::number(qulonglong(arg.toInt()), 16).toUpper();
                if (precision > text.size())
                    text = text.rightJustified(precision, QLatin1Char('0'));
                break;
            case 'f':
            case 'n':
            case 'm': {
                if (!arg.isNumber())
                    formatError(pattern);
                const double v = arg.toDouble();
                text = localised(ScriptFixedDigits(v, precision < 0 ? 2 : std::min(precision, kMaxDecimals)), settings,
                                 type != QLatin1Char('f'));
                if (v < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]"))))
                    text.prepend(QLatin1Char('-'));
                break;
            }
            case 'e': {
                if (!arg.isNumber())
                    formatError(pattern);
                const double v = arg.toDouble();
                text = localised(scientific(v, precision < 0 ? 15 : std::clamp(precision, 1, kMaxDigits), 3, true),
                                 settings, false);
                if (v < 0)
                    text.prepend(QLatin1Char('-'));
                break;
            }
            case 'g':
                if (!arg.isNumber())
                    formatError(pattern);
                text = ScriptFloatToStr(arg.toDouble(), settings);
                break;
            case 's':
                if (!arg.isString() && !arg.isEmpty() && !(arg.isRef()))
                    formatError(pattern);
                text = arg.toString();
                if (precision >= 0)
                    text = text.left(precision);
                break;
            default: formatError(pattern);
            }
        } catch (const TScriptValueError &) {
            formatError(pattern);
        }
        if (width > text.size())
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        bounded(int64_t(out.size()) + text.size());
        out += text;
    }
    return out;
}

QString ScriptFormatFloat(const QString &pattern, double v, const TScriptFormatSettings &settings)
{
    // Sections: positive;negative;zero.
    QStringList sections;
    {
        QString cur;
        QChar quote;
        for (QChar c : pattern) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char(';')) {
                sections << cur;
                cur.clear();
                continue;
            }
            cur += c;
        }
        sections << cur;
    }
    QString section = sections[0];
    bool sign = v < 0;
    if (v < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false;
    }
    if (v == 0 && sections.size() > 2 && !sections[2].isEmpty())
        section = sections[2];
    if (section.isEmpty())
        return ScriptFloatToStr(v, settings);

    // Read the number's layout from the section's placeholders.
    int intZeros = 0, decZeros = 0, decHashes = 0;
    bool seenDot = false, thousands = false, expo = false, expPlus = false;
    int expDigits = 0;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (expo) {
            if (c == QLatin1Char('0'))
                ++expDigits;
        } else if (c == QLatin1Char('0')) {
            (seenDot ? decZeros : intZeros)++;
        } else if (c == QLatin1Char('#')) {
            if (seenDot)
                ++decHashes;
        } else if (c == QLatin1Char('.')) {
            seenDot = true;
        } else if (c == QLatin1Char(',')) {
            thousands = true;
        } else if (c.toUpper() == QLatin1Char('E') && i + 1 < section.size()
                   && (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            expo = true;
            expPlus = section[i + 1] == QLatin1Char('+');
            ++i;
        }
    }
    const int decimals = decZeros + decHashes;
    QString number;
    QString expText;
    if (expo) {
        int exponent = v == 0 ? 0 : int(std::floor(std::log10(std::fabs(v))));
        const int intDigits = std::max(intZeros, 1);
        exponent -= intDigits - 1;
        double mant = std::fabs(v) / std::pow(10.0, exponent);
        number = ScriptFixedDigits(mant, decimals);
        expText = QString::number(std::abs(exponent)).rightJustified(std::max(expDigits, 1), QLatin1Char('0'));
        expText.prepend(exponent < 0 ? QStringLiteral("-") : (expPlus ? QStringLiteral("+") : QString()));
    } else {
        number = ScriptFixedDigits(v, decimals);
    }
    QString whole = number.section(QLatin1Char('.'), 0, 0);
    QString frac = number.contains(QLatin1Char('.')) ? number.section(QLatin1Char('.'), 1) : QString();
    while (frac.size() > decZeros && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (whole == QLatin1String("0") && intZeros == 0)
        whole.clear();
    if (whole.size() < intZeros)
        whole = whole.rightJustified(intZeros, QLatin1Char('0'));
    if (v == 0 || (whole.count(QLatin1Char('0')) == whole.size() && frac.count(QLatin1Char('0')) == frac.size()))
        sign = false;
    whole = localised(whole, settings, thousands);

    // Write the section: literals as they stand, the number at the first placeholder.
    QString out;
    bool placed = false;
    quote = QChar();
    bool inExp = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (inExp) {
            if (c != QLatin1Char('0'))
                out += c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (!placed) {
                placed = true;
                out += whole;
                if (!frac.isEmpty())
                    out += settings.DecimalSeparator + frac;
            }
        } else if (c.toUpper() == QLatin1Char('E') && i + 1 < section.size()
                   && (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            out += c + expText;
            ++i;
            inExp = true;
        } else {
            out += c;
        }
    }
    return sign ? QLatin1Char('-') + out : out;
}

namespace {

// FormatDateTime at a nesting level: the patterns the settings hold (c, ddddd, dddddd, t, tt)
// are written two levels deep at most, as Delphi does, so a pattern naming itself ends.
QString formatDateTime(const QString &pattern, double dt, qsizetype maxLength, const TScriptFormatSettings &settings,
                       int level)
{
    const auto nested = [&](const QString &lPattern) {
        return level < 2 ? formatDateTime(lPattern, dt, maxLength, settings, level + 1) : QString();
    };
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(dt, year, month, day, hour, minute, second, msec);
    const int dow = DayOfWeek(dt);
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    QString out;
    bool afterHour = false; // m after h means minutes
    const QString p = pattern;
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < p.size() && p[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < p.size()) {
        const QChar c = p[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = p.indexOf(c, i + 1);
            out += p.mid(i + 1, (end < 0 ? p.size() : end) - i - 1);
            i = end < 0 ? p.size() : end + 1;
            continue;
        }
        if (p.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        const qsizetype n = run(lc);
        switch (lc.unicode()) {
        case 'y': out += n <= 2 ? two(year % 100) : QString::number(year).rightJustified(4, QLatin1Char('0')); break;
        case 'm':
            if (afterHour && n <= 2)
                out += n == 1 ? QString::number(minute) : two(minute);
            else if (n == 1)
                out += QString::number(month);
            else if (n == 2)
                out += two(month);
            else if (month >= 1)
                out += (n == 3 ? settings.ShortMonthNames : settings.LongMonthNames).value(month - 1);
            break;
        case 'd':
            if (n == 1)
                out += QString::number(day);
            else if (n == 2)
                out += two(day);
            else if (n <= 4 && dow >= 1)
                out += (n == 3 ? settings.ShortDayNames : settings.LongDayNames).value(dow - 1);
            else if (n == 5)
                out += nested(settings.ShortDateFormat);
            else
                out += nested(settings.LongDateFormat);
            break;
        case 'h': out += n == 1 ? QString::number(hour) : two(hour); break;
        case 'n': out += n == 1 ? QString::number(minute) : two(minute); break;
        case 's': out += n == 1 ? QString::number(second) : two(second); break;
        case 'z': out += n == 1 ? QString::number(msec) : QString::number(msec).rightJustified(3, QLatin1Char('0')); break;
        case 'c':
            out += nested(settings.ShortDateFormat);
            if (TimeOf(dt) != 0)
                out += QLatin1Char(' ') + nested(settings.LongTimeFormat);
            break;
        case 't': out += nested(n == 1 ? settings.ShortTimeFormat : settings.LongTimeFormat); break;
        case '/': out += settings.DateSeparator; break;
        case ':': out += settings.TimeSeparator; break;
        default: out += p.mid(i, n ? n : 1); break;
        }
        if (out.size() > maxLength)
            throw TScriptAbort{QStringLiteral("Out of memory: string too long")};
        if (lc == QLatin1Char('h'))
            afterHour = true;
        else if (lc.isLetter())
            afterHour = false;
        i += n ? n : 1;
    }
    return out;
}

} // namespace

QString ScriptFormatDateTime(const QString &pattern, double dt, qsizetype maxLength,
                             const TScriptFormatSettings &settings)
{
    return formatDateTime(pattern, dt, maxLength, settings, 0);
}

QString ScriptDateToStr(double dt, const TScriptFormatSettings &settings)
{
    return IsValidDateTime(dt) ? ScriptFormatDateTime(QStringLiteral("ddddd"), dt, INT32_MAX, settings) : QString();
}

QString ScriptTimeToStr(double dt, const TScriptFormatSettings &settings)
{
    return IsValidDateTime(dt) ? ScriptFormatDateTime(QStringLiteral("tt"), dt, INT32_MAX, settings) : QString();
}

QString ScriptDateTimeToStr(double dt, const TScriptFormatSettings &settings)
{
    return IsValidDateTime(dt) ? ScriptFormatDateTime(QStringLiteral("c"), dt, INT32_MAX, settings) : QString();
}
