// The runtime library: the exception classes and the string, number, date and
// variant routines a shop script uses, with Delphi's meaning, the rest of SysUtils, and the
// DateUtils and IOUtils units.
#include "script/ZulScriptEngine.h"
#include "script/ZulScriptRuntimeDateUtils.h"
#include "script/ZulScriptRuntimeIO.h"
#include "script/ZulScriptRuntimeSysUtils.h"
#include "script/ZulScriptFormat.h"
#include "script/ZulScriptNodes.h"

#include "core/ZulDateTime.h"
#include "core/ZulFormatSettings.h"

#include <cmath>
#include <random>

namespace {

struct ExceptionData
{
    QString message;
};

[[noreturn]] void fail(const char *cls, const QString &message)
{
    throw TScriptValueError(QString::fromLatin1(cls), message);
}

TScriptSignature sig(int minArgs, int maxArgs, uint32_t varMask = 0)
{
    return {minArgs, maxArgs, varMask};
}

const char *const kExceptionClasses[][2] = {
    {"EAbort", "Exception"}, {"EConvertError", "Exception"}, {"EMathError", "Exception"},
    {"EZeroDivide", "EMathError"}, {"EInvalidOp", "EMathError"}, {"EOverflow", "EMathError"},
    {"EIntError", "Exception"}, {"EDivByZero", "EIntError"}, {"ERangeError", "EIntError"},
    {"EIntOverflow", "EIntError"}, {"EVariantError", "Exception"},
    {"EVariantTypeCastError", "EVariantError"}, {"EVariantInvalidOpError", "EVariantError"},
    {"EVariantBadIndexError", "EVariantError"}, {"EAccessViolation", "Exception"},
    {"EInOutError", "Exception"}, {"EListError", "Exception"}, {"EStringListError", "EListError"},
    {"EStackOverflow", "Exception"},
    {"EOutOfMemory", "Exception"},
};

void addExceptionClass(TScriptLibrary &lib, const QString &name, const TScriptClass *parent)
{
    TScriptClass &cls = lib.addClass(name, parent);
    const TScriptClass *self = &cls;
    cls.constructor(QStringLiteral("Create"), sig(0, 1), [self](TScriptArgs &a) {
        return TScriptValue::object(new ExceptionData{a.count() ? a[0].toString() : QString()}, self, true);
    });
    cls.constructor(QStringLiteral("CreateFmt"), sig(2, 2), [self](TScriptArgs &a) {
        std::vector<TScriptValue> args;
        if (a[1].type() == TScriptType::Array)
            args = a[1].rawArray()->items;
        return TScriptValue::object(
            new ExceptionData{ScriptFormat(a[0].toString(), args, a.context().limits().maxStringLength,
                                           ScriptFormatSettingsOf(a, 2))},
            self, true);
    });
    if (!parent) {
        cls.property(QStringLiteral("Message"), 0,
                     [](void *self, TScriptArgs &) { return TScriptValue(static_cast<ExceptionData *>(self)->message); },
                     [](void *self, TScriptArgs &, const TScriptValue &v) {
                         static_cast<ExceptionData *>(self)->message = v.toString();
                     });
        cls.destructor([](void *self) { delete static_cast<ExceptionData *>(self); });
    }
}

QString str(const TScriptArgs &a, int i) { return a[i].toString(); }
int64_t num(const TScriptArgs &a, int i) { return a[i].toInt(); }

// The ordinal `by` places after v: a character steps through the characters (wrapping
// at the ends of their range, as Delphi does without range checks), a Boolean from False
// to True (any other ordinal is true, as in Delphi), anything else as an integer.
TScriptValue ordinalStep(const TScriptValue &v, int64_t by)
{
    const int64_t next = int64_t(uint64_t(ScriptOrdinalOf(v)) + uint64_t(by));
    if (v.isBoolean())
        return TScriptValue(next != 0);
    if (v.isString() && v.rawString().size() == 1)
        return ScriptOrdinalValue(TScriptOrdinal::Char, next);
    return TScriptValue(next);
}

void addStrings(TScriptLibrary &lib)
{
    lib.addFunction(QStringLiteral("Length"), sig(1, 1), [](TScriptArgs &a) {
        const TScriptValue &v = a[0];
        if (v.type() == TScriptType::Array)
            return TScriptValue(int64_t(v.rawArray()->items.size()));
        return TScriptValue(int64_t(v.isString() ? v.rawString().size() : v.toString().size()));
    });
    lib.addFunction(QStringLiteral("Copy"), sig(1, 3), [](TScriptArgs &a) {
        if (a[0].type() == TScriptType::Array) { // counted from 0
            const auto &items = a[0].rawArray()->items;
            const int64_t from = a.count() > 1 ? std::clamp<int64_t>(num(a, 1), 0, int64_t(items.size())) : 0;
            const int64_t count = a.count() > 2 ? std::clamp<int64_t>(num(a, 2), 0, int64_t(items.size()) - from)
                                                : int64_t(items.size()) - from;
            std::vector<TScriptValue> copied;
            copied.reserve(size_t(count));
            a.context().inParts(qsizetype(count), qsizetype(sizeof(TScriptValue)), [&](qsizetype lFrom, qsizetype lTo) {
                copied.insert(copied.end(), items.begin() + from + lFrom, items.begin() + from + lTo);
            });
            return TScriptValue::array(std::move(copied));
        }
        if (a.count() == 1) // the whole string
            return TScriptValue(str(a, 0));
        const QString s = str(a, 0);
        const int64_t index = std::max<int64_t>(num(a, 1), 1);
        const int64_t count = a.count() > 2 ? num(a, 2) : s.size();
        if (index > s.size() || count <= 0)
            return TScriptValue(QString());
        return TScriptValue(ScriptJoined(&a.context(), QStringView(s).mid(qsizetype(index - 1), qsizetype(std::min<int64_t>(count, s.size())))));
    });
    lib.addFunction(QStringLiteral("Pos"), sig(2, 3), [](TScriptArgs &a) {
        const QString sub = str(a, 0);
        if (sub.isEmpty())
            return TScriptValue(int64_t(0));
        const int64_t from = a.count() > 2 ? std::max<int64_t>(num(a, 2), 1) : 1;
        return TScriptValue(int64_t(str(a, 1).indexOf(sub, qsizetype(from - 1)) + 1));
    });
    lib.addFunction(QStringLiteral("Delete"), sig(3, 3, 1), [](TScriptArgs &a) {
        QString s = str(a, 0);
        const int64_t index = num(a, 1), count = num(a, 2);
        if (index >= 1 && index <= s.size() && count > 0)
            s.remove(qsizetype(index - 1), qsizetype(std::min<int64_t>(count, s.size())));
        a[0] = TScriptValue(std::move(s));
        return TScriptValue();
    });
    lib.addFunction(QStringLiteral("Insert"), sig(3, 3, 2), [](TScriptArgs &a) {
        QString s = str(a, 1);
        const QString part = str(a, 0);
        a.context().checkStringLength(s.size() + part.size());
        const int64_t index = std::clamp<int64_t>(num(a, 2), 1, s.size() + 1);
        s.insert(qsizetype(index - 1), part);
        a[1] = TScriptValue(std::move(s));
        return TScriptValue();
    });
    auto trim = [](const QString &s, bool left, bool right) {
        qsizetype b = 0, e = s.size();
        while (left && b < e && s[b] <= QLatin1Char(' '))
            ++b;
        while (right && e > b && s[e - 1] <= QLatin1Char(' '))
            --e;
        return s.mid(b, e - b);
    };
    lib.addFunction(QStringLiteral("Trim"), sig(1, 1), [trim](TScriptArgs &a) { return TScriptValue(trim(str(a, 0), true, true)); });
    lib.addFunction(QStringLiteral("TrimLeft"), sig(1, 1), [trim](TScriptArgs &a) { return TScriptValue(trim(str(a, 0), true, false)); });
    lib.addFunction(QStringLiteral("TrimRight"), sig(1, 1), [trim](TScriptArgs &a) { return TScriptValue(trim(str(a, 0), false, true)); });
    auto asciiCase = [](QString s, bool upper) {
        for (QChar &c : s)
            if (upper ? (c >= QLatin1Char('a') && c <= QLatin1Char('z')) : (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
                c = QChar(c.unicode() + (upper ? -32 : 32));
        return s;
    };
    lib.addFunction(QStringLiteral("UpperCase"), sig(1, 1), [asciiCase](TScriptArgs &a) { return TScriptValue(asciiCase(str(a, 0), true)); });
    lib.addFunction(QStringLiteral("LowerCase"), sig(1, 1), [asciiCase](TScriptArgs &a) { return TScriptValue(asciiCase(str(a, 0), false)); });
    lib.addFunction(QStringLiteral("AnsiUpperCase"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(str(a, 0).toUpper()); });
    lib.addFunction(QStringLiteral("AnsiLowerCase"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(str(a, 0).toLower()); });
    lib.addFunction(QStringLiteral("QuotedStr"), sig(1, 1), [](TScriptArgs &a) {
        QString s = str(a, 0);
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return TScriptValue(QLatin1Char('\'') + s + QLatin1Char('\''));
    });
    lib.addConstant(QStringLiteral("rfReplaceAll"), TScriptValue(int64_t(0)));
    lib.addConstant(QStringLiteral("rfIgnoreCase"), TScriptValue(int64_t(1)));
    lib.addFunction(QStringLiteral("StringReplace"), sig(4, 4), [](TScriptArgs &a) {
        bool all = false, ignoreCase = false;
        if (a[3].type() == TScriptType::Array)
            for (const TScriptValue &flag : a[3].rawArray()->items)
                (flag.toInt() == 0 ? all : ignoreCase) = true;
        const QString s = str(a, 0), from = str(a, 1), to = str(a, 2);
        if (from.isEmpty())
            return TScriptValue(s);
        const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (to.size() > from.size())
            a.context().checkStringLength(s.size() + (all ? s.count(from, cs) : 1) * (to.size() - from.size()));
        if (all)
            return TScriptValue(QString(s).replace(from, to, cs));
        const qsizetype at = s.indexOf(from, 0, cs);
        return TScriptValue(at < 0 ? s : s.left(at) + to + s.mid(at + from.size()));
    });
    lib.addFunction(QStringLiteral("StringOfChar"), sig(2, 2), [](TScriptArgs &a) {
        const QString c = str(a, 0);
        const int64_t n = num(a, 1);
        a.context().checkStringLength(n);
        return TScriptValue(c.isEmpty() || n <= 0 ? QString() : ScriptRepeated(&a.context(), c[0], qsizetype(n)));
    });
    lib.addFunction(QStringLiteral("CompareText"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(int64_t(str(a, 0).compare(str(a, 1), Qt::CaseInsensitive)));
    });
    lib.addFunction(QStringLiteral("CompareStr"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(int64_t(str(a, 0).compare(str(a, 1))));
    });
    lib.addFunction(QStringLiteral("SameText"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(str(a, 0).compare(str(a, 1), Qt::CaseInsensitive) == 0);
    });
    lib.addFunction(QStringLiteral("Format"), sig(2, 3), [](TScriptArgs &a) {
        std::vector<TScriptValue> args;
        if (a[1].type() == TScriptType::Array)
            args = a[1].rawArray()->items;
        else
            args.push_back(a[1]);
        return TScriptValue(ScriptFormat(str(a, 0), args, a.context().limits().maxStringLength, ScriptFormatSettingsOf(a, 2)));
    });
}

void addNumbers(TScriptLibrary &lib)
{
    lib.addFunction(QStringLiteral("IntToStr"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(QString::number(num(a, 0))); });
    lib.addFunction(QStringLiteral("IntToHex"), sig(2, 2), [](TScriptArgs &a) {
        const int64_t digits = num(a, 1);
        a.context().checkStringLength(digits);
        return TScriptValue(QString::number(qulonglong(num(a, 0)), 16).toUpper().rightJustified(qsizetype(std::max<int64_t>(digits, 0)), QLatin1Char('0')));
    });
    lib.addFunction(QStringLiteral("StrToInt"), sig(1, 1), [](TScriptArgs &a) {
        int64_t v;
        if (!ScriptTryStrToInt(str(a, 0), v))
            fail("EConvertError", QStringLiteral("'%1' is not a valid integer value").arg(str(a, 0)));
        return TScriptValue(v);
    });
    lib.addFunction(QStringLiteral("StrToIntDef"), sig(2, 2), [](TScriptArgs &a) {
        int64_t v;
        return ScriptTryStrToInt(str(a, 0), v) ? TScriptValue(v) : TScriptValue(num(a, 1));
    });
    lib.addFunction(QStringLiteral("FloatToStr"), sig(1, 2), [](TScriptArgs &a) {
        return TScriptValue(ScriptFloatToStr(a[0].toDouble(), ScriptFormatSettingsOf(a, 1)));
    });
    lib.addFunction(QStringLiteral("StrToFloat"), sig(1, 2), [](TScriptArgs &a) {
        double v;
        if (!ScriptTryStrToFloat(str(a, 0), v, ScriptFormatSettingsOf(a, 1)))
            fail("EConvertError", QStringLiteral("'%1' is not a valid floating point value").arg(str(a, 0)));
        return TScriptValue(v);
    });
    lib.addFunction(QStringLiteral("StrToFloatDef"), sig(2, 3), [](TScriptArgs &a) {
        double v;
        return ScriptTryStrToFloat(str(a, 0), v, ScriptFormatSettingsOf(a, 2)) ? TScriptValue(v) : TScriptValue(a[1].toDouble());
    });
    lib.addFunction(QStringLiteral("FormatFloat"), sig(2, 3), [](TScriptArgs &a) {
        return TScriptValue(ScriptFormatFloat(str(a, 0), a[1].toDouble(), ScriptFormatSettingsOf(a, 2)));
    });
    lib.addFunction(QStringLiteral("BoolToStr"), sig(1, 2), [](TScriptArgs &a) {
        const bool b = a[0].toBool();
        if (a.count() > 1 && a[1].toBool())
            return TScriptValue(b ? QStringLiteral("True") : QStringLiteral("False"));
        return TScriptValue(b ? QStringLiteral("-1") : QStringLiteral("0"));
    });
    auto step = [](TScriptArgs &a, int64_t sign) {
        const int64_t by = a.count() > 1 ? num(a, 1) : 1;
        TScriptValue &v = a[0];
        if (v.isDouble())
            v = TScriptValue(v.rawDouble() + double(sign) * double(by));
        else
            v = ordinalStep(v, int64_t(uint64_t(sign) * uint64_t(by)));
        return TScriptValue();
    };
    lib.addFunction(QStringLiteral("Inc"), sig(1, 2, 1), [step](TScriptArgs &a) { return step(a, 1); });
    lib.addFunction(QStringLiteral("Dec"), sig(1, 2, 1), [step](TScriptArgs &a) { return step(a, -1); });
    // A set is an array of its members: Include adds a member once, Exclude removes it.
    lib.addFunction(QStringLiteral("Include"), sig(2, 2, 1), [](TScriptArgs &a) {
        a[0] = ScriptOps::add(a[0].isEmpty() ? TScriptValue::array(0, -1) : a[0], TScriptValue::array({a[1]}));
        return TScriptValue();
    });
    lib.addFunction(QStringLiteral("Exclude"), sig(2, 2, 1), [](TScriptArgs &a) {
        if (!a[0].isEmpty())
            a[0] = ScriptOps::sub(a[0], TScriptValue::array({a[1]}));
        return TScriptValue();
    });
    lib.addFunction(QStringLiteral("Ord"), sig(1, 1), [](TScriptArgs &a) {
        const TScriptValue &v = a[0];
        if (v.isString() && v.rawString().size() != 1)
            fail("EConvertError", QStringLiteral("Ord needs one character"));
        return TScriptValue(ScriptOrdinalOf(v));
    });
    lib.addFunction(QStringLiteral("Chr"), sig(1, 1), [](TScriptArgs &a) {
        return TScriptValue(QString(QChar(char16_t(num(a, 0) & 0xFFFF))));
    });
    lib.addFunction(QStringLiteral("Succ"), sig(1, 1), [](TScriptArgs &a) { return ordinalStep(a[0], 1); });
    lib.addFunction(QStringLiteral("Pred"), sig(1, 1), [](TScriptArgs &a) { return ordinalStep(a[0], -1); });
    lib.addFunction(QStringLiteral("Odd"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue((num(a, 0) & 1) != 0); });
    auto toInt = [](double d) {
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            fail("EInvalidOp", QStringLiteral("Invalid floating point operation"));
        return TScriptValue(int64_t(d));
    };
    lib.addFunction(QStringLiteral("Round"), sig(1, 1), [toInt](TScriptArgs &a) { return toInt(std::nearbyint(a[0].toDouble())); });
    lib.addFunction(QStringLiteral("Trunc"), sig(1, 1), [toInt](TScriptArgs &a) { return toInt(std::trunc(a[0].toDouble())); });
    lib.addFunction(QStringLiteral("Int"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(std::trunc(a[0].toDouble())); });
    lib.addFunction(QStringLiteral("Frac"), sig(1, 1), [](TScriptArgs &a) {
        const double d = a[0].toDouble();
        return TScriptValue(d - std::trunc(d));
    });
    lib.addFunction(QStringLiteral("Abs"), sig(1, 1), [](TScriptArgs &a) {
        if (a[0].isInteger()) // wraps for the lowest Int64, as integer arithmetic does
            return TScriptValue(a[0].rawInt() < 0 ? int64_t(0 - uint64_t(a[0].rawInt())) : a[0].rawInt());
        return TScriptValue(std::fabs(a[0].toDouble()));
    });
    lib.addFunction(QStringLiteral("Sqr"), sig(1, 1), [](TScriptArgs &a) {
        if (a[0].isInteger())
            return TScriptValue(int64_t(uint64_t(a[0].rawInt()) * uint64_t(a[0].rawInt())));
        return TScriptValue(a[0].toDouble() * a[0].toDouble());
    });
    lib.addFunction(QStringLiteral("Sqrt"), sig(1, 1), [](TScriptArgs &a) {
        const double d = a[0].toDouble();
        if (d < 0)
            fail("EInvalidOp", QStringLiteral("Invalid floating point operation"));
        return TScriptValue(std::sqrt(d));
    });
    lib.addFunction(QStringLiteral("Power"), sig(2, 2), [](TScriptArgs &a) { return TScriptValue(std::pow(a[0].toDouble(), a[1].toDouble())); });
    lib.addFunction(QStringLiteral("Exp"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(std::exp(a[0].toDouble())); });
    lib.addFunction(QStringLiteral("Ln"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(std::log(a[0].toDouble())); });
    auto pick = [](TScriptArgs &a, bool max) {
        const bool second = max ? ScriptOps::compare(a[1], a[0]) > 0 : ScriptOps::compare(a[1], a[0]) < 0;
        return second ? a[1] : a[0];
    };
    lib.addFunction(QStringLiteral("Max"), sig(2, 2), [pick](TScriptArgs &a) { return pick(a, true); });
    lib.addFunction(QStringLiteral("Min"), sig(2, 2), [pick](TScriptArgs &a) { return pick(a, false); });
    lib.addFunction(QStringLiteral("Random"), sig(0, 1), [](TScriptArgs &a) {
        thread_local std::mt19937_64 generator{std::random_device{}()};
        if (a.count() == 0)
            return TScriptValue(std::uniform_real_distribution<double>(0.0, 1.0)(generator));
        const int64_t range = num(a, 0);
        if (range <= 0)
            return TScriptValue(int64_t(0));
        return TScriptValue(std::uniform_int_distribution<int64_t>(0, range - 1)(generator));
    });
    lib.addFunction(QStringLiteral("Randomize"), sig(0, 0), [](TScriptArgs &) { return TScriptValue(); });
    lib.addConstant(QStringLiteral("Pi"), TScriptValue(M_PI));
    lib.addConstant(QStringLiteral("MaxInt"), TScriptValue(int64_t(2147483647)));
}

void addDates(TScriptLibrary &lib)
{
    lib.addFunction(QStringLiteral("Now"), sig(0, 0), [](TScriptArgs &) { return TScriptValue(Now()); });
    lib.addFunction(QStringLiteral("Date"), sig(0, 0), [](TScriptArgs &) { return TScriptValue(Date()); });
    lib.addFunction(QStringLiteral("Time"), sig(0, 0), [](TScriptArgs &) { return TScriptValue(TimeOf(Now())); });
    lib.addFunction(QStringLiteral("EncodeDate"), sig(3, 3), [](TScriptArgs &a) {
        TDateTime d;
        if (!TryEncodeDate(int(num(a, 0)), int(num(a, 1)), int(num(a, 2)), d))
            fail("EConvertError", QStringLiteral("Invalid argument to date encode"));
        return TScriptValue(d);
    });
    lib.addFunction(QStringLiteral("EncodeTime"), sig(4, 4), [](TScriptArgs &a) {
        TDateTime d;
        if (!TryEncodeTime(int(num(a, 0)), int(num(a, 1)), int(num(a, 2)), int(num(a, 3)), d))
            fail("EConvertError", QStringLiteral("Invalid argument to time encode"));
        return TScriptValue(d);
    });
    lib.addFunction(QStringLiteral("DecodeDate"), sig(4, 4, 0b1110), [](TScriptArgs &a) {
        int y, m, d;
        DecodeDate(a[0].toDouble(), y, m, d);
        a[1] = TScriptValue(int64_t(y));
        a[2] = TScriptValue(int64_t(m));
        a[3] = TScriptValue(int64_t(d));
        return TScriptValue();
    });
    lib.addFunction(QStringLiteral("DecodeTime"), sig(5, 5, 0b11110), [](TScriptArgs &a) {
        int h, n, s, ms;
        DecodeTime(a[0].toDouble(), h, n, s, ms);
        a[1] = TScriptValue(int64_t(h));
        a[2] = TScriptValue(int64_t(n));
        a[3] = TScriptValue(int64_t(s));
        a[4] = TScriptValue(int64_t(ms));
        return TScriptValue();
    });
    lib.addFunction(QStringLiteral("IncDay"), sig(1, 2), [](TScriptArgs &a) {
        return TScriptValue(a[0].toDouble() + double(a.count() > 1 ? num(a, 1) : 1));
    });
    lib.addFunction(QStringLiteral("IncMonth"), sig(1, 2), [](TScriptArgs &a) {
        const double dt = a[0].toDouble();
        int y, m, d;
        DecodeDate(dt, y, m, d);
        const int64_t by = a.count() > 1 ? num(a, 1) : 1;
        if (by > 120000 || by < -120000) // past any year a date can have
            fail("EConvertError", QStringLiteral("Invalid argument to date encode"));
        const int64_t months = int64_t(y) * 12 + (m - 1) + by;
        y = int(months / 12);
        m = int(months % 12) + 1;
        TDateTime day;
        if (!TryEncodeDate(y, m, std::min(d, DaysInAMonth(y, m)), day))
            fail("EConvertError", QStringLiteral("Invalid argument to date encode"));
        return TScriptValue(ComposeDateTime(day, TimeOf(dt)));
    });
    lib.addFunction(QStringLiteral("DayOfWeek"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(int64_t(DayOfWeek(a[0].toDouble()))); });
    lib.addFunction(QStringLiteral("FormatDateTime"), sig(2, 3), [](TScriptArgs &a) {
        return TScriptValue(ScriptFormatDateTime(str(a, 0), a[1].toDouble(), a.context().limits().maxStringLength,
                                                 ScriptFormatSettingsOf(a, 2)));
    });
    lib.addFunction(QStringLiteral("DateToStr"), sig(1, 2), [](TScriptArgs &a) {
        return TScriptValue(ScriptDateToStr(a[0].toDouble(), ScriptFormatSettingsOf(a, 1)));
    });
    lib.addFunction(QStringLiteral("TimeToStr"), sig(1, 2), [](TScriptArgs &a) {
        return TScriptValue(ScriptTimeToStr(a[0].toDouble(), ScriptFormatSettingsOf(a, 1)));
    });
    lib.addFunction(QStringLiteral("DateTimeToStr"), sig(1, 2), [](TScriptArgs &a) {
        return TScriptValue(ScriptDateTimeToStr(a[0].toDouble(), ScriptFormatSettingsOf(a, 1)));
    });
    lib.addFunction(QStringLiteral("StrToDate"), sig(1, 2), [](TScriptArgs &a) {
        TDateTime d;
        if (!TryStrToDate(str(a, 0), d, ScriptFormatSettingsOf(a, 1).ForReading()))
            fail("EConvertError", QStringLiteral("'%1' is not a valid date").arg(str(a, 0)));
        return TScriptValue(d);
    });
    lib.addFunction(QStringLiteral("StrToDateTime"), sig(1, 2), [](TScriptArgs &a) {
        TDateTime d;
        if (!TryStrToDateTime(str(a, 0), d, ScriptFormatSettingsOf(a, 1).ForReading()))
            fail("EConvertError", QStringLiteral("'%1' is not a valid date and time").arg(str(a, 0)));
        return TScriptValue(d);
    });
}

void addVariants(TScriptLibrary &lib)
{
    lib.addConstant(QStringLiteral("True"), TScriptValue(true));
    lib.addConstant(QStringLiteral("False"), TScriptValue(false));
    lib.addConstant(QStringLiteral("Unassigned"), TScriptValue());
    lib.addFunction(QStringLiteral("Null"), sig(0, 0), [](TScriptArgs &) { return TScriptValue::null(); });
    const char *const varTypes[][2] = {{"varEmpty", "0"}, {"varNull", "1"}, {"varSmallint", "2"}, {"varInteger", "3"},
                                       {"varSingle", "4"}, {"varDouble", "5"}, {"varCurrency", "6"}, {"varDate", "7"},
                                       {"varBoolean", "11"}, {"varVariant", "12"}, {"varInt64", "20"},
                                       {"varString", "256"}, {"varUString", "258"}, {"varArray", "8192"}};
    for (auto &t : varTypes)
        lib.addConstant(QString::fromLatin1(t[0]), TScriptValue(int64_t(std::atoi(t[1]))));
    lib.addFunction(QStringLiteral("VarType"), sig(1, 1), [](TScriptArgs &a) {
        static const int64_t codes[] = {0, 1, 11, 20, 5, 258, 9, 8204};
        const TScriptType t = a[0].type();
        return TScriptValue(codes[int(t) < 8 ? int(t) : 0]);
    });
    lib.addFunction(QStringLiteral("VarIsNull"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(a[0].isNull()); });
    lib.addFunction(QStringLiteral("VarIsEmpty"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(a[0].isUnassigned()); });
    lib.addFunction(QStringLiteral("VarIsArray"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(a[0].isArray()); });
    lib.addFunction(QStringLiteral("VarToStr"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(a[0].toString()); });
    lib.addFunction(QStringLiteral("VarArrayCreate"), sig(2, 2), [](TScriptArgs &a) {
        if (a[0].type() != TScriptType::Array || a[0].rawArray()->items.size() < 2)
            fail("EVariantError", QStringLiteral("VarArrayCreate needs the bounds [low, high]"));
        const int64_t low = a[0].rawArray()->items[0].toInt(), high = a[0].rawArray()->items[1].toInt();
        a.context().checkArrayLength(high - low + 1);
        return TScriptValue::array(low, high);
    });
    auto bound = [](TScriptArgs &a, bool high) {
        if (a[0].type() != TScriptType::Array)
            fail("EVariantInvalidOpError", QStringLiteral("Invalid variant operation"));
        const TScriptArrayBox &box = *a[0].rawArray();
        return ScriptOrdinalValue(box.index, high ? box.low + int64_t(box.items.size()) - 1 : box.low);
    };
    lib.addFunction(QStringLiteral("VarArrayHighBound"), sig(1, 2), [bound](TScriptArgs &a) { return bound(a, true); });
    lib.addFunction(QStringLiteral("VarArrayLowBound"), sig(1, 2), [bound](TScriptArgs &a) { return bound(a, false); });
    lib.addFunction(QStringLiteral("High"), sig(1, 1), [bound](TScriptArgs &a) {
        if (a[0].isString())
            return TScriptValue(int64_t(a[0].rawString().size()));
        return bound(a, true);
    });
    lib.addFunction(QStringLiteral("Low"), sig(1, 1), [bound](TScriptArgs &a) {
        if (a[0].isString())
            return TScriptValue(int64_t(1));
        return bound(a, false);
    });
    // SetLength(s, n) for a string; SetLength(a, n1, n2, ...) sizes an array and the
    // arrays in it, one dimension each, keeping what they held (the compiler calls
    // ScriptSetLength itself for a variable of a declared array type).
    lib.addFunction(QStringLiteral("SetLength"), sig(2, -1, 1), [](TScriptArgs &a) {
        TScriptValue &v = a[0];
        if (v.isString() && a.count() == 2) {
            const int64_t n = num(a, 1);
            a.context().checkStringLength(n);
            QString &s = v.uniqueString();
            ScriptResize(&a.context(), s, qsizetype(std::max<int64_t>(n, 0)), QLatin1Char(' '));
            v.recount();
            return TScriptValue();
        }
        std::vector<TScriptValue> lengths;
        for (int i = 1; i < a.count(); ++i)
            lengths.push_back(a[i]);
        ScriptSetLength(a.context(), v, lengths.data(), int(lengths.size()), nullptr, nullptr);
        return TScriptValue();
    });
    lib.addFunction(QStringLiteral("Assigned"), sig(1, 1), [](TScriptArgs &a) {
        const TScriptValue &v = a[0];
        return TScriptValue(v.isObject() && v.rawObject() && v.rawObject()->instance);
    });
    lib.addFunction(QStringLiteral("FreeAndNil"), sig(1, 1, 1), [](TScriptArgs &a) {
        if (a[0].isObject() && a[0].rawObject())
            a[0].rawObject()->destroy();
        a[0] = TScriptValue::nil();
        return TScriptValue();
    });
}

std::shared_ptr<const TScriptLibrary> buildRuntime()
{
    auto lib = std::make_shared<TScriptLibrary>();
    addExceptionClass(*lib, QStringLiteral("Exception"), nullptr);
    for (auto &e : kExceptionClasses)
        addExceptionClass(*lib, QString::fromLatin1(e[0]), lib->findClass(QString::fromLatin1(e[1]).toLower()));
    addStrings(*lib);
    addNumbers(*lib);
    addDates(*lib);
    addVariants(*lib);
    ScriptAddFormatSettings(*lib);
    ScriptAddSysUtils(*lib);
    ScriptAddDateUtils(*lib);
    ScriptAddIOUtils(*lib);
    return lib;
}

} // namespace

std::shared_ptr<const TScriptLibrary> ScriptRuntimeLibrary()
{
    static const std::shared_ptr<const TScriptLibrary> runtime = buildRuntime();
    return runtime;
}

bool ScriptIsRuntimeUnit(const QString &name)
{
    static const QStringList units{QStringLiteral("system"), QStringLiteral("classes"), QStringLiteral("sysutils"),
                                   QStringLiteral("dateutils"), QStringLiteral("ioutils")};
    QString lower = name.toLower();
    if (lower.startsWith(QLatin1String("system.")))
        lower.remove(0, 7);
    return units.contains(lower);
}

const TScriptClass *ScriptExceptionClass(const QString &name)
{
    const auto &lib = ScriptRuntimeLibrary();
    const TScriptClass *cls = lib->findClass(name.toLower());
    return cls ? cls : lib->findClass(QStringLiteral("exception"));
}

TScriptValue ScriptMakeException(const QString &className, const QString &message)
{
    return TScriptValue::object(new ExceptionData{message}, ScriptExceptionClass(className), true);
}

QString ScriptExceptionMessage(const TScriptValue &object)
{
    if (!object.isObject() || !object.rawObject() || !object.rawObject()->alive())
        return QString();
    const TScriptObjectBox *box = object.rawObject();
    if (box->cls->inheritsFrom(ScriptExceptionClass(QStringLiteral("Exception"))))
        return static_cast<ExceptionData *>(box->instance)->message;
    return box->cls->name();
}
