// TStringList of the classes library: what routines that fill a list are handed, and the
// list a script keeps its lines in. As Delphi's: case-insensitive unless CaseSensitive; a
// Sorted list keeps its order on Add, and a line it holds already is ignored, added again or
// refused as Duplicates says; Find searches it by halves; each line may carry an object
// (Objects); CommaText and DelimitedText quote and split as Delphi does; Names and Values
// read "name=value" lines; files are read in the code page their bytes show (UTF-8 or
// Windows-1250) and written as UTF-8 with a byte-order mark.

#include "framework/script/ZulPascalSurfaceAreas.h"

#include "core/ZulUtils.h"
#include "framework/script/ZulPascalBind.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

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

// The object of line i; nil where the line carries none.
TScriptValue objectAt(const TZulScriptStrings &s, qsizetype i)
{
    return size_t(i) < s.Objects.size() ? s.Objects[size_t(i)] : TScriptValue::nil();
}

// Objects as long as Items, so a line's object moves with it.
std::vector<TScriptValue> &objects(TZulScriptStrings &s)
{
    s.Objects.resize(size_t(s.Items.size()), TScriptValue::nil());
    return s.Objects;
}

void insertLine(TZulScriptStrings &s, qsizetype i, const QString &lText, const TScriptValue &lObject)
{
    objects(s).insert(s.Objects.begin() + i, lObject);
    s.Items.insert(i, lText);
}

void removeLine(TZulScriptStrings &s, qsizetype i)
{
    objects(s).erase(s.Objects.begin() + i);
    s.Items.removeAt(i);
}

void clearLines(TZulScriptStrings &s)
{
    s.Items.clear();
    s.Objects.clear();
}

void sort(TZulScriptStrings &s)
{
    const QCollator collator = collatorOf(s);
    std::vector<qsizetype> order(size_t(s.Items.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype l, qsizetype r) { return collator.compare(s.Items[l], s.Items[r]) < 0; });
    QStringList items;
    std::vector<TScriptValue> lineObjects;
    for (qsizetype i : order) {
        items << s.Items[i];
        lineObjects.push_back(objectAt(s, i));
    }
    s.Items = items;
    s.Objects = std::move(lineObjects);
}

// Delphi's search by halves: true when a line equals lText, lIndex then at it (the first of
// equal lines when duplicates are accepted), else where lText would be inserted.
bool find(const TZulScriptStrings &s, const QString &lText, qsizetype &lIndex)
{
    const QCollator collator = collatorOf(s);
    bool found = false;
    qsizetype low = 0;
    qsizetype high = s.Items.size() - 1;
    while (low <= high) {
        const qsizetype i = (low + high) / 2;
        const int c = collator.compare(s.Items[i], lText);
        if (c < 0) {
            low = i + 1;
        } else {
            high = i - 1;
            if (c == 0) {
                found = true;
                if (s.Duplicates != TZulScriptStrings::dupAccept)
                    low = i;
            }
        }
    }
    lIndex = low;
    return found;
}

// The index of the line added: at the end of an unsorted list, in order in a sorted one, where
// a line it holds already is kept alone (its index answered), added again or refused.
qsizetype add(TZulScriptStrings &s, const QString &lText, const TScriptValue &lObject = TScriptValue::nil())
{
    qsizetype index = s.Items.size();
    if (s.Sorted && find(s, lText, index)) {
        if (s.Duplicates == TZulScriptStrings::dupIgnore)
            return index;
        if (s.Duplicates == TZulScriptStrings::dupError)
            throw TScriptValueError(QStringLiteral("EStringListError"),
                                    QStringLiteral("String list does not allow duplicates"));
    }
    insertLine(s, index, lText, lObject);
    return index;
}

// Replaces the lines by lLines, without objects.
void setLines(TZulScriptStrings &s, const QStringList &lLines)
{
    clearLines(s);
    for (const QString &line : lLines)
        add(s, line);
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
    clearLines(s);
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

// The list a TStringList argument holds; an error for nil.
TZulScriptStrings &listArg(const TScriptValue &lValue)
{
    TZulScriptStrings *list = ZulPascalBind::instanceOf<TZulScriptStrings>(lValue);
    if (!list)
        throw TScriptValueError(QStringLiteral("EInvalidPointer"), QStringLiteral("A TStringList is needed"));
    return *list;
}

void addListMembers(TScriptClass &c)
{
    c.method(QStringLiteral("Insert"), {2, 2}, [](void *p, TScriptArgs &a) {
        TZulScriptStrings &s = strings(p);
        checkUnsorted(s);
        const int64_t at = a[0].toInt();
        if (at != s.Items.size())
            checkIndex(s, at);
        insertLine(s, qsizetype(at), a[1].toString(), TScriptValue::nil());
        return TScriptValue();
    });
    c.method(QStringLiteral("Exchange"), {2, 2}, [](void *p, TScriptArgs &a) {
        TZulScriptStrings &s = strings(p);
        checkUnsorted(s);
        checkIndex(s, a[0].toInt());
        checkIndex(s, a[1].toInt());
        s.Items.swapItemsAt(qsizetype(a[0].toInt()), qsizetype(a[1].toInt()));
        std::swap(objects(s)[size_t(a[0].toInt())], s.Objects[size_t(a[1].toInt())]);
        return TScriptValue();
    });
    c.method(QStringLiteral("Move"), {2, 2}, [](void *p, TScriptArgs &a) {
        TZulScriptStrings &s = strings(p);
        checkUnsorted(s);
        checkIndex(s, a[0].toInt());
        checkIndex(s, a[1].toInt());
        const qsizetype from = qsizetype(a[0].toInt());
        const qsizetype to = qsizetype(a[1].toInt());
        const QString line = s.Items[from];
        const TScriptValue object = objectAt(s, from);
        removeLine(s, from);
        insertLine(s, to, line, object);
        return TScriptValue();
    });
    // Lines and their objects of another list.
    c.method(QStringLiteral("AddStrings"), {1, 1}, [](void *p, TScriptArgs &a) {
        const TZulScriptStrings from = listArg(a[0]);
        for (qsizetype i = 0; i < from.Items.size(); ++i)
            add(strings(p), from.Items[i], objectAt(from, i));
        return TScriptValue();
    });
    c.method(QStringLiteral("Assign"), {1, 1}, [](void *p, TScriptArgs &a) {
        TScriptObjectBox *box = a[0].toObject();
        if (box && box->cls->inheritsFrom(ZulScriptClassOf<TZulScriptStrings>)) {
            const TZulScriptStrings from = listArg(a[0]);
            clearLines(strings(p));
            for (qsizetype i = 0; i < from.Items.size(); ++i)
                add(strings(p), from.Items[i], objectAt(from, i));
        } else {
            setLines(strings(p), ZulScriptLinesOf(a[0]));
        }
        return TScriptValue();
    });
    c.method(QStringLiteral("Sort"), {0, 0}, [](void *p, TScriptArgs &) {
        sort(strings(p));
        return TScriptValue();
    });
    c.method(QStringLiteral("Find"), {2, 2, 0b10}, [](void *p, TScriptArgs &a) {
        qsizetype index = 0;
        const bool found = find(strings(p), a[0].toString(), index);
        a[1] = TScriptValue(int64_t(index));
        return TScriptValue(found);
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
    c.property(
        QStringLiteral("Duplicates"), 0,
        [](void *p, TScriptArgs &) { return TScriptValue(int64_t(strings(p).Duplicates)); },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            const int64_t value = v.toInt();
            if (value < TZulScriptStrings::dupIgnore || value > TZulScriptStrings::dupError)
                throw TScriptValueError(QStringLiteral("ERangeError"), QStringLiteral("Range check error"));
            strings(p).Duplicates = TZulScriptStrings::TDuplicates(value);
        });
}

// The objects of the lines: any value a script keeps (an object, or a number cast to TObject).
void addObjectMembers(TScriptClass &c)
{
    c.method(QStringLiteral("AddObject"), {2, 2}, [](void *p, TScriptArgs &a) {
        return TScriptValue(int64_t(add(strings(p), a[0].toString(), a[1])));
    });
    c.method(QStringLiteral("InsertObject"), {3, 3}, [](void *p, TScriptArgs &a) {
        TZulScriptStrings &s = strings(p);
        checkUnsorted(s);
        const int64_t at = a[0].toInt();
        if (at != s.Items.size())
            checkIndex(s, at);
        insertLine(s, qsizetype(at), a[1].toString(), a[2]);
        return TScriptValue();
    });
    c.method(QStringLiteral("IndexOfObject"), {1, 1}, [](void *p, TScriptArgs &a) {
        const TZulScriptStrings &s = strings(p);
        for (qsizetype i = 0; i < s.Items.size(); ++i)
            if (ZulScriptSameItem(objectAt(s, i), a[0]))
                return TScriptValue(int64_t(i));
        return TScriptValue(int64_t(-1));
    });
    c.property(
        QStringLiteral("Objects"), 1,
        [](void *p, TScriptArgs &a) {
            checkIndex(strings(p), a[0].toInt());
            return objectAt(strings(p), qsizetype(a[0].toInt()));
        },
        [](void *p, TScriptArgs &a, const TScriptValue &v) {
            checkIndex(strings(p), a[0].toInt());
            objects(strings(p))[size_t(a[0].toInt())] = v;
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
                    removeLine(s, i);
            } else if (i < 0) {
                add(s, name + QLatin1Char('=') + value);
            } else {
                s.Items[i] = name + QLatin1Char('=') + value;
                if (s.Sorted)
                    sort(s);
            }
        });
}

// The lines of a file in the code page its bytes show; EInOutError when there is no such file.
QStringList readLinesFile(const QString &lName)
{
    if (!QFileInfo(lName).isFile())
        throw TScriptValueError(QStringLiteral("EInOutError"), QStringLiteral("Cannot open file: ") + lName);
    QStringList lines;
    TZulUtils::LoadLinesFromFile(lName, lines);
    return lines;
}

// Writes the lines, each ended by CR LF, as UTF-8 with a byte-order mark.
void writeLinesFile(const QStringList &lLines, const QString &lName)
{
    if (TZulUtils::SaveTextToUTF8File(lLines.join(QStringLiteral("\r\n")), lName).isEmpty())
        throw TScriptValueError(QStringLiteral("EInOutError"), QStringLiteral("Cannot write file: ") + lName);
}

void addFileMembers(TScriptClass &c)
{
    c.method(QStringLiteral("LoadFromFile"), {1, 1}, [](void *p, TScriptArgs &a) {
        setLines(strings(p), readLinesFile(a[0].toString()));
        return TScriptValue();
    });
    c.method(QStringLiteral("SaveToFile"), {1, 1}, [](void *p, TScriptArgs &a) {
        writeLinesFile(strings(p).Items, a[0].toString());
        return TScriptValue();
    });
}

} // namespace

void ZulPascalSurfaceStringList(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TStringList"));
    ZulScriptClassOf<TZulScriptStrings> = &c;
    ZulScriptRegisterLinesClass(c, [](void *p) { return strings(p).Items; });
    lib.addEnumeration({QStringLiteral("dupIgnore"), QStringLiteral("dupAccept"), QStringLiteral("dupError")});
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {0, 0},
                  [cls](TScriptArgs &) { return TScriptValue::object(new TZulScriptStrings, cls, true); });
    ZulBindDestructor<TZulScriptStrings>(c);
    c.method(QStringLiteral("Add"), {1, 1},
             [](void *p, TScriptArgs &a) { return TScriptValue(int64_t(add(strings(p), a[0].toString()))); });
    c.method(QStringLiteral("Clear"), {0, 0}, [](void *p, TScriptArgs &) {
        clearLines(strings(p));
        return TScriptValue();
    });
    c.method(QStringLiteral("Delete"), {1, 1}, [](void *p, TScriptArgs &a) {
        checkIndex(strings(p), a[0].toInt());
        removeLine(strings(p), qsizetype(a[0].toInt()));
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
        [](void *p, TScriptArgs &, const TScriptValue &v) { setLines(strings(p), ZulTextLines(v.toString())); });
    addListMembers(c);
    addObjectMembers(c);
    addTextMembers(c);
    addNameValueMembers(c);
    addFileMembers(c);
}

void ZulBindLinesTransfer(TScriptClass &c, TZulLinesReader lRead, TZulLinesWriter lWrite)
{
    ZulScriptRegisterLinesClass(c, lRead);
    c.method(QStringLiteral("LoadFromFile"), {1, 1, 0}, [lWrite](void *p, TScriptArgs &a) {
        lWrite(p, readLinesFile(a[0].toString()));
        return TScriptValue();
    });
    c.method(QStringLiteral("SaveToFile"), {1, 1, 0}, [lRead](void *p, TScriptArgs &a) {
        writeLinesFile(lRead(p), a[0].toString());
        return TScriptValue();
    });
    c.method(QStringLiteral("Assign"), {1, 1, 0}, [lWrite](void *p, TScriptArgs &a) {
        lWrite(p, ZulScriptLinesOf(a[0]));
        return TScriptValue();
    });
    c.method(QStringLiteral("AddStrings"), {1, 1, 0}, [lRead, lWrite](void *p, TScriptArgs &a) {
        lWrite(p, lRead(p) + ZulScriptLinesOf(a[0]));
        return TScriptValue();
    });
}
