// TStringList of the classes library: what routines that fill a list are handed, and the
// list a script keeps its lines in. As Delphi's: case-insensitive unless CaseSensitive; a
// Sorted list keeps its order on Add and ignores a line it holds already; CommaText and
// DelimitedText quote and split as Delphi does; Names and Values read "name=value" lines;
// files are read in the code page their bytes show (UTF-8 or Windows-1250) and written as
// UTF-8 with a byte-order mark.

#include "framework/script/ZulPascalSurfaceAreas.h"

#include "core/ZulUtils.h"
#include "framework/script/ZulPascalBind.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>

namespace {

TZulScriptStrings &strings(void *p)
{
    return *static_cast<TZulScriptStrings *>(p);
}

void checkIndex(const TZulScriptStrings &s, int64_t i)
{
    if (i < 0 || i >= s.Items.size())
        throw TScriptValueError(QStringLiteral("EStringListError"), QStringLiteral("List index out of bounds (%1)").arg(i));
}

void checkUnsorted(const TZulScriptStrings &s)
{
    if (s.Sorted)
        throw TScriptValueError(QStringLiteral("EStringListError"), QStringLiteral("Operation not allowed on sorted list"));
}

Qt::CaseSensitivity caseOf(const TZulScriptStrings &s)
{
    return s.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

qsizetype indexOf(const TZulScriptStrings &s, const QString &lText)
{
    for (qsizetype i = 0; i < s.Items.size(); ++i)
        if (s.Items[i].compare(lText, caseOf(s)) == 0)
            return i;
    return -1;
}

QCollator collatorOf(const TZulScriptStrings &s)
{
    QCollator collator;
    collator.setCaseSensitivity(caseOf(s));
    return collator;
}

void sort(TZulScriptStrings &s)
{
    const QCollator collator = collatorOf(s);
    std::stable_sort(s.Items.begin(), s.Items.end(),
                     [&collator](const QString &l, const QString &r) { return collator.compare(l, r) < 0; });
}

// The index of the line added: in order in a sorted list, where a line it holds stays alone.
qsizetype add(TZulScriptStrings &s, const QString &lText)
{
    if (!s.Sorted) {
        s.Items << lText;
        return s.Items.size() - 1;
    }
    const QCollator collator = collatorOf(s);
    const auto at = std::lower_bound(s.Items.begin(), s.Items.end(), lText,
                                     [&collator](const QString &l, const QString &r) { return collator.compare(l, r) < 0; });
    const qsizetype index = at - s.Items.begin();
    if (at == s.Items.end() || collator.compare(*at, lText) != 0)
        s.Items.insert(index, lText);
    return index;
}

bool isBlank(QChar lChar)
{
    return lChar.unicode() >= 1 && lChar.unicode() <= ' ';
}

QString delimitedText(const TZulScriptStrings &s, QChar lDelimiter, QChar lQuote, bool lStrict)
{
    if (s.Items.size() == 1 && s.Items[0].isEmpty())
        return QString(2, lQuote);
    QStringList parts;
    for (const QString &line : s.Items) {
        const bool quote = line.contains(lQuote) || line.contains(lDelimiter)
                           || (!lStrict && std::any_of(line.begin(), line.end(), [](QChar c) { return c <= QChar(' '); }));
        if (!quote) {
            parts << line;
            continue;
        }
        QString doubled = line;
        doubled.replace(lQuote, QString(2, lQuote));
        parts << lQuote + doubled + lQuote;
    }
    return parts.join(lDelimiter);
}

// A quoted part from lAt (at its opening quote): up to the closing quote, a doubled quote
// read as one; the rest of the text when it is never closed.
QString quotedPart(const QString &lText, qsizetype &lAt, QChar lQuote)
{
    QString part;
    for (++lAt; lAt < lText.size(); ++lAt) {
        if (lText[lAt] != lQuote) {
            part += lText[lAt];
        } else if (lAt + 1 < lText.size() && lText[lAt + 1] == lQuote) {
            part += lQuote;
            ++lAt;
        } else {
            ++lAt;
            break;
        }
    }
    return part;
}

void setDelimitedText(TZulScriptStrings &s, const QString &lText, QChar lDelimiter, QChar lQuote, bool lStrict)
{
    s.Items.clear();
    qsizetype at = 0;
    const auto skipBlanks = [&] {
        while (!lStrict && at < lText.size() && isBlank(lText[at]))
            ++at;
    };
    skipBlanks();
    while (at < lText.size()) {
        QString part;
        if (lText[at] == lQuote) {
            part = quotedPart(lText, at, lQuote);
        } else {
            const qsizetype from = at;
            while (at < lText.size() && lText[at] != lDelimiter && (lStrict || lText[at] > QChar(' ')))
                ++at;
            part = lText.mid(from, at - from);
        }
        add(s, part);
        skipBlanks();
        if (at < lText.size() && lText[at] == lDelimiter) {
            if (at + 1 == lText.size())
                add(s, QString());
            ++at;
            skipBlanks();
        }
    }
}

qsizetype indexOfName(const TZulScriptStrings &s, const QString &lName)
{
    for (qsizetype i = 0; i < s.Items.size(); ++i) {
        const qsizetype eq = s.Items[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(s.Items[i]).left(eq).compare(lName, caseOf(s)) == 0)
            return i;
    }
    return -1;
}

QString valueAt(const TZulScriptStrings &s, qsizetype lIndex)
{
    const qsizetype eq = s.Items[lIndex].indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : s.Items[lIndex].mid(eq + 1);
}

void addListMembers(TScriptClass &c)
{
    c.method(QStringLiteral("Insert"), {2, 2}, [](void *p, TScriptArgs &a) {
        TZulScriptStrings &s = strings(p);
        checkUnsorted(s);
        const int64_t at = a[0].toInt();
        if (at != s.Items.size())
            checkIndex(s, at);
        s.Items.insert(qsizetype(at), a[1].toString());
        return TScriptValue();
    });
    c.method(QStringLiteral("Exchange"), {2, 2}, [](void *p, TScriptArgs &a) {
        TZulScriptStrings &s = strings(p);
        checkUnsorted(s);
        checkIndex(s, a[0].toInt());
        checkIndex(s, a[1].toInt());
        s.Items.swapItemsAt(qsizetype(a[0].toInt()), qsizetype(a[1].toInt()));
        return TScriptValue();
    });
    c.method(QStringLiteral("Move"), {2, 2}, [](void *p, TScriptArgs &a) {
        TZulScriptStrings &s = strings(p);
        checkUnsorted(s);
        checkIndex(s, a[0].toInt());
        checkIndex(s, a[1].toInt());
        s.Items.move(qsizetype(a[0].toInt()), qsizetype(a[1].toInt()));
        return TScriptValue();
    });
    c.method(QStringLiteral("AddStrings"), {1, 1}, [](void *p, TScriptArgs &a) {
        const QStringList lines = ZulPascalBind::instanceOf<TZulScriptStrings>(a[0])->Items;
        for (const QString &line : lines)
            add(strings(p), line);
        return TScriptValue();
    });
    c.method(QStringLiteral("Assign"), {1, 1}, [](void *p, TScriptArgs &a) {
        const QStringList lines = ZulPascalBind::instanceOf<TZulScriptStrings>(a[0])->Items;
        strings(p).Items.clear();
        for (const QString &line : lines)
            add(strings(p), line);
        return TScriptValue();
    });
    c.method(QStringLiteral("Sort"), {0, 0}, [](void *p, TScriptArgs &) {
        sort(strings(p));
        return TScriptValue();
    });
    c.property(
        QStringLiteral("Sorted"), 0, [](void *p, TScriptArgs &) { return TScriptValue(strings(p).Sorted); },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            strings(p).Sorted = v.toBool();
            if (strings(p).Sorted)
                sort(strings(p));
        });
    c.property(
        QStringLiteral("CaseSensitive"), 0, [](void *p, TScriptArgs &) { return TScriptValue(strings(p).CaseSensitive); },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            strings(p).CaseSensitive = v.toBool();
            if (strings(p).Sorted)
                sort(strings(p));
        });
}

// A character property: the first character of the text written, which must not be empty.
QChar oneCharacter(const TScriptValue &v)
{
    const QString text = v.toString();
    if (text.isEmpty())
        throw TScriptValueError(QStringLiteral("EConvertError"), QStringLiteral("A character is needed"));
    return text[0];
}

void addTextMembers(TScriptClass &c)
{
    c.property(
        QStringLiteral("CommaText"), 0,
        [](void *p, TScriptArgs &) {
            return TScriptValue(delimitedText(strings(p), QLatin1Char(','), QLatin1Char('"'), false));
        },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            setDelimitedText(strings(p), v.toString(), QLatin1Char(','), QLatin1Char('"'), false);
        });
    c.property(
        QStringLiteral("DelimitedText"), 0,
        [](void *p, TScriptArgs &) {
            const TZulScriptStrings &s = strings(p);
            return TScriptValue(delimitedText(s, s.Delimiter, s.QuoteChar, s.StrictDelimiter));
        },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            TZulScriptStrings &s = strings(p);
            setDelimitedText(s, v.toString(), s.Delimiter, s.QuoteChar, s.StrictDelimiter);
        });
    c.property(
        QStringLiteral("Delimiter"), 0, [](void *p, TScriptArgs &) { return TScriptValue(QString(strings(p).Delimiter)); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { strings(p).Delimiter = oneCharacter(v); });
    c.property(
        QStringLiteral("QuoteChar"), 0, [](void *p, TScriptArgs &) { return TScriptValue(QString(strings(p).QuoteChar)); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { strings(p).QuoteChar = oneCharacter(v); });
    c.property(
        QStringLiteral("StrictDelimiter"), 0,
        [](void *p, TScriptArgs &) { return TScriptValue(strings(p).StrictDelimiter); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { strings(p).StrictDelimiter = v.toBool(); });
}

void addNameValueMembers(TScriptClass &c)
{
    c.method(QStringLiteral("IndexOfName"), {1, 1},
             [](void *p, TScriptArgs &a) { return TScriptValue(int64_t(indexOfName(strings(p), a[0].toString()))); });
    c.property(QStringLiteral("Names"), 1, [](void *p, TScriptArgs &a) {
        checkIndex(strings(p), a[0].toInt());
        const QString &line = strings(p).Items[qsizetype(a[0].toInt())];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        return TScriptValue(eq < 0 ? QString() : line.left(eq));
    });
    c.property(
        QStringLiteral("ValueFromIndex"), 1,
        [](void *p, TScriptArgs &a) {
            checkIndex(strings(p), a[0].toInt());
            return TScriptValue(valueAt(strings(p), qsizetype(a[0].toInt())));
        },
        [](void *p, TScriptArgs &a, const TScriptValue &v) {
            TZulScriptStrings &s = strings(p);
            checkIndex(s, a[0].toInt());
            checkUnsorted(s);
            QString &line = s.Items[qsizetype(a[0].toInt())];
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            line = (eq < 0 ? line : line.left(eq)) + QLatin1Char('=') + v.toString();
        });
    // Writing an empty value deletes the line of the name; a new name adds a line.
    c.property(
        QStringLiteral("Values"), 1,
        [](void *p, TScriptArgs &a) {
            const qsizetype i = indexOfName(strings(p), a[0].toString());
            return TScriptValue(i < 0 ? QString() : valueAt(strings(p), i));
        },
        [](void *p, TScriptArgs &a, const TScriptValue &v) {
            TZulScriptStrings &s = strings(p);
            const QString name = a[0].toString();
            const QString value = v.toString();
            const qsizetype i = indexOfName(s, name);
            if (value.isEmpty()) {
                if (i >= 0)
                    s.Items.removeAt(i);
            } else if (i < 0) {
                add(s, name + QLatin1Char('=') + value);
            } else {
                s.Items[i] = name + QLatin1Char('=') + value;
                if (s.Sorted)
                    sort(s);
            }
        });
}

void addFileMembers(TScriptClass &c)
{
    c.method(QStringLiteral("LoadFromFile"), {1, 1}, [](void *p, TScriptArgs &a) {
        const QString name = a[0].toString();
        if (!QFileInfo(name).isFile())
            throw TScriptValueError(QStringLiteral("EInOutError"), QStringLiteral("Cannot open file: ") + name);
        QStringList lines;
        TZulUtils::LoadLinesFromFile(name, lines);
        TZulScriptStrings &s = strings(p);
        s.Items.clear();
        for (const QString &line : std::as_const(lines))
            add(s, line);
        return TScriptValue();
    });
    c.method(QStringLiteral("SaveToFile"), {1, 1}, [](void *p, TScriptArgs &a) {
        const QString name = a[0].toString();
        if (TZulUtils::SaveTextToUTF8File(strings(p).Items.join(QStringLiteral("\r\n")), name).isEmpty())
            throw TScriptValueError(QStringLiteral("EInOutError"), QStringLiteral("Cannot write file: ") + name);
        return TScriptValue();
    });
}

} // namespace

void ZulPascalSurfaceStringList(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TStringList"));
    ZulScriptClassOf<TZulScriptStrings> = &c;
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {0, 0},
                  [cls](TScriptArgs &) { return TScriptValue::object(new TZulScriptStrings, cls, true); });
    ZulBindDestructor<TZulScriptStrings>(c);
    c.method(QStringLiteral("Add"), {1, 1},
             [](void *p, TScriptArgs &a) { return TScriptValue(int64_t(add(strings(p), a[0].toString()))); });
    c.method(QStringLiteral("Clear"), {0, 0}, [](void *p, TScriptArgs &) {
        strings(p).Items.clear();
        return TScriptValue();
    });
    c.method(QStringLiteral("Delete"), {1, 1}, [](void *p, TScriptArgs &a) {
        checkIndex(strings(p), a[0].toInt());
        strings(p).Items.removeAt(a[0].toInt());
        return TScriptValue();
    });
    c.method(QStringLiteral("IndexOf"), {1, 1},
             [](void *p, TScriptArgs &a) { return TScriptValue(int64_t(indexOf(strings(p), a[0].toString()))); });
    c.property(QStringLiteral("Count"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue(int64_t(strings(p).Items.size())); });
    c.property(
        QStringLiteral("Strings"), 1,
        [](void *p, TScriptArgs &a) {
            checkIndex(strings(p), a[0].toInt());
            return TScriptValue(strings(p).Items[a[0].toInt()]);
        },
        [](void *p, TScriptArgs &a, const TScriptValue &v) {
            checkIndex(strings(p), a[0].toInt());
            checkUnsorted(strings(p));
            strings(p).Items[a[0].toInt()] = v.toString();
        },
        true);
    c.property(
        QStringLiteral("Text"), 0,
        [](void *p, TScriptArgs &) { return TScriptValue(ZulLinesText(strings(p).Items)); },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            TZulScriptStrings &s = strings(p);
            s.Items.clear();
            for (const QString &line : ZulTextLines(v.toString()))
                add(s, line);
        });
    addListMembers(c);
    addTextMembers(c);
    addNameValueMembers(c);
    addFileMembers(c);
}
