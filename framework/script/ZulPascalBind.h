// Binds C++ functions, methods, properties and fields to the script engine's host tables
// by their signatures: arguments are converted from script values, results back, and a
// non-const reference to a number, text or Boolean becomes a var parameter written back
// after the call. A host class is known to the binder once ZulScriptClassOf<T> is set.
// Objects are handed over as untyped pointers, so a class registered with a script parent
// must have that parent's C++ class as its first base. A QObject handed to a script, or an
// object that names a QObject living exactly as long as it (ScriptGuard()), is guarded:
// once it is gone the script gets a run error instead of reaching freed memory.
#pragma once

#include "framework/script/ZulScriptNoValue.h"
#include "script/ZulScriptHost.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>
#include <type_traits>
#include <utility>

// The script class of a C++ type; set while the classes are registered, read afterwards.
template <class T>
inline const TScriptClass *ZulScriptClassOf = nullptr;

// ---- Qt objects
// A Qt object reaches a script through a guarded handle, so a script that keeps it after the
// object is gone (its window closed) gets a run error, never a freed object. It is seen under
// the most specific class registered for it: the class of its form-item kind (ZulKindName),
// else of a C++ class without its own meta-object that a type test finds, else of
// its nearest registered Qt class, else TForm for a window; a class that
// does not refine the static one the caller asks for is not taken. Registered while the
// classes are built; the classes registered this way take the QObject's address as instance.
// A kind class is the class of every window element kind that names it (ZulFormKinds).
void ZulScriptRegisterKindClass(const TScriptClass &lClass);
void ZulScriptRegisterTypeClass(bool (*lIs)(const QObject &), const TScriptClass &lClass);
void ZulScriptRegisterQtClass(const QMetaObject &lMeta, const TScriptClass &lClass);
void ZulScriptRegisterWindowClass(const TScriptClass &lClass);
// The class lObject is seen under; lStatic when nothing registered refines it.
const TScriptClass *ZulScriptClassOfQt(const QObject &lObject, const TScriptClass *lStatic);

// The same object, or for what is no object (a number cast to TObject) the same value: how
// the lists find an item or a line's object.
bool ZulScriptSameItem(const TScriptValue &l, const TScriptValue &r);

// ---- Lists of lines
// A class whose instances hold lines (TStringList, a control's TStrings ...): lLines answers an
// instance's lines, so that Assign and AddStrings of any list take them.
using TZulLinesReader = QStringList (*)(void *lInstance);
void ZulScriptRegisterLinesClass(const TScriptClass &lClass, TZulLinesReader lLines);
// The lines lValue holds; throws a script error for a value of no such class, nil included.
QStringList ZulScriptLinesOf(const TScriptValue &lValue);
// Registers a list class of a control's lines (read by lRead, replaced by lWrite) and binds its
// LoadFromFile, SaveToFile (as TStringList reads and writes files), Assign and AddStrings.
using TZulLinesWriter = void (*)(void *lInstance, const QStringList &lLines);
void ZulBindLinesTransfer(TScriptClass &lClass, TZulLinesReader lRead, TZulLinesWriter lWrite);

// A list's Text: each line ended by CR LF.
inline QString ZulLinesText(const QStringList &lLines)
{
    QString text;
    for (const QString &line : lLines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// The lines of a Text: CR LF, CR or LF ends a line; a last line break adds no empty line.
inline QStringList ZulTextLines(QString lText)
{
    lText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (lText.endsWith(QLatin1Char('\n')))
        lText.chop(1);
    return lText.isEmpty() ? QStringList() : lText.split(QLatin1Char('\n'));
}

// A TStringList of the script: the list a script creates and hands to routines that fill one.
// Objects holds the object of each line (Objects[i]), as long as Items or shorter where the
// last lines carry none; a routine that rewrites Items empties it.
struct TZulScriptStrings
{
    enum TDuplicates { dupIgnore, dupAccept, dupError };

    QStringList Items;
    std::vector<TScriptValue> Objects;
    bool Sorted = false;
    bool CaseSensitive = false;
    TDuplicates Duplicates = dupIgnore;
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    bool StrictDelimiter = false;
};

namespace ZulPascalBind {

template <class T>
using Bare = std::remove_cvref_t<T>;

template <class T>
const TScriptClass *classOf()
{
    const TScriptClass *cls = ZulScriptClassOf<Bare<T>>;
    if (!cls)
        throw TScriptValueError(QStringLiteral("Exception"), QStringLiteral("Class not registered with the script"));
    return cls;
}

// The instance an object value holds when its class is T's or a descendant; null for nil.
template <class T>
T *instanceOf(const TScriptValue &v)
{
    TScriptObjectBox *box = v.toObject();
    if (!box)
        return nullptr;
    if (!box->cls->inheritsFrom(classOf<T>()))
        throw TScriptValueError(QStringLiteral("EInvalidCast"),
                                QStringLiteral("%1 is not a %2").arg(box->cls->name(), classOf<T>()->name()));
    return static_cast<T *>(box->instance);
}

// The object value of a host object the script does not own, guarded when it can be.
template <class T>
TScriptValue objectValue(T *lObject, const TScriptClass *lClass)
{
    auto *box = new TScriptObjectBox;
    box->instance = lObject;
    box->cls = lClass;
    if constexpr (requires { lObject->ScriptGuard(); }) {
        if (QObject *guard = lObject->ScriptGuard()) {
            box->guard = guard;
            box->guarded = true;
        }
    }
    return TScriptValue::fromBox(box);
}

// The object value of lObject, part of an object that lives as long as lGuard: the script
// gets a run error once lGuard is gone. Nil for no object.
template <class T>
TScriptValue partValue(T *lObject, QObject *lGuard, const TScriptClass *lClass = nullptr)
{
    if (!lObject)
        return TScriptValue::nil();
    auto *box = new TScriptObjectBox;
    box->instance = lObject;
    box->cls = lClass ? lClass : classOf<T>();
    box->guard = lGuard;
    box->guarded = true;
    return TScriptValue::fromBox(box);
}

// ---- Values to and from the script

// The handle of an object that offers a QObject going with it (ScriptGuard()): a script that
// keeps it after the object went gets a run error.
template <class O>
TScriptValue guardedObject(O *lObject, QObject *lGuard)
{
    TScriptValue v = TScriptValue::object(const_cast<std::remove_const_t<O> *>(lObject), classOf<O>());
    v.rawObject()->guard = lGuard;
    v.rawObject()->guarded = true;
    return v;
}

// The guarded handle of a Qt object, under its most specific class.
template <class O>
TScriptValue qtObject(O *lObject)
{
    const TScriptClass *own = classOf<O>();
    const TScriptClass *cls = ZulScriptClassOfQt(*lObject, own);
    TScriptValue v = cls == own ? TScriptValue::object(lObject, cls)
                                : TScriptValue::object(static_cast<QObject *>(lObject), cls);
    v.rawObject()->guard = lObject;
    v.rawObject()->guarded = true;
    return v;
}

template <class T>
T fromScript(const TScriptValue &v)
{
    using B = Bare<T>;
    if constexpr (std::is_same_v<B, QString>)
        return v.toString();
    else if constexpr (std::is_same_v<B, QByteArray>)
        return v.toString().toLatin1();
    else if constexpr (std::is_same_v<B, bool>)
        return v.toBool();
    else if constexpr (std::is_floating_point_v<B>)
        return B(v.toDouble());
    else if constexpr (std::is_integral_v<B>)
        return B(v.toInt());
    else if constexpr (std::is_pointer_v<B>)
        return instanceOf<std::remove_pointer_t<B>>(v);
    else
        static_assert(sizeof(B) == 0, "no script conversion for this type");
}

template <class T>
TScriptValue toScript(T &&value)
{
    using B = Bare<T>;
    if constexpr (std::is_same_v<B, QString>)
        return TScriptValue(QString(value));
    else if constexpr (std::is_same_v<B, std::optional<QString>>)
        return ZulScriptValueOf(value);
    else if constexpr (std::is_same_v<B, QByteArray>)
        return TScriptValue(QString::fromLatin1(value));
    else if constexpr (std::is_same_v<B, bool>)
        return TScriptValue(bool(value));
    else if constexpr (std::is_floating_point_v<B>)
        return TScriptValue(double(value));
    else if constexpr (std::is_integral_v<B>)
        return TScriptValue(int64_t(value));
    else if constexpr (std::is_pointer_v<B> && std::is_convertible_v<B, const QObject *>)
        return value ? qtObject(const_cast<std::remove_const_t<std::remove_pointer_t<B>> *>(value)) : TScriptValue::nil();
    else if constexpr (std::is_pointer_v<B> && requires { value->ScriptGuard(); })
        return value ? guardedObject(value, value->ScriptGuard()) : TScriptValue::nil();
    else if constexpr (std::is_pointer_v<B>)
        return value ? objectValue(const_cast<std::remove_const_t<std::remove_pointer_t<B>> *>(value),
                                   classOf<std::remove_pointer_t<B>>())
                     : TScriptValue::nil();
    else if constexpr (std::is_same_v<B, QStringList>) {
        auto *list = new TZulScriptStrings;
        list->Items = value;
        return TScriptValue::object(list, classOf<TZulScriptStrings>(), true);
    }
    else if constexpr (requires { value.release(); })
        return value ? TScriptValue::object(value.release(), classOf<typename B::element_type>(), true)
                     : TScriptValue::nil();
    else if constexpr (requires { value.use_count(); })
        // A shared object stays its owners'; the script reaches it while they hold it.
        return value ? TScriptValue::object(value.get(), classOf<typename B::element_type>()) : TScriptValue::nil();
    else if constexpr (std::is_class_v<B> && std::is_lvalue_reference_v<T>)
        // An object the callee owns, reached while the callee keeps it.
        return TScriptValue::object(const_cast<B *>(&value), classOf<B>());
    else
        static_assert(sizeof(B) == 0, "no script conversion for this type");
}

// ---- One argument of a call

// A reference to a host object (not a text or list): the object a script value holds.
template <class T>
inline constexpr bool isObjectRef = std::is_lvalue_reference_v<T> && std::is_class_v<Bare<T>>
                                    && !std::is_same_v<Bare<T>, QString> && !std::is_same_v<Bare<T>, QByteArray>
                                    && !std::is_same_v<Bare<T>, QStringList>;

template <class T>
inline constexpr bool isVar = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>
                              && !std::is_same_v<Bare<T>, QStringList> && !isObjectRef<T>;

// Holds the converted argument i; a var argument is written back by writeBack().
template <class T>
class TArg
{
public:
    TArg(TScriptArgs &a, int i) : fArgs(a), fIndex(i)
    {
        if (i < a.count())
            fValue = fromScript<Bare<T>>(a[i]);
    }
    T get() { return static_cast<T>(fValue); }
    void writeBack()
    {
        if constexpr (isVar<T>)
            fArgs[fIndex] = toScript(fValue);
    }

private:
    TScriptArgs &fArgs;
    int fIndex;
    Bare<T> fValue{};
};

template <class T>
    requires isObjectRef<T>
class TArg<T>
{
public:
    TArg(TScriptArgs &a, int i) : fObject(i < a.count() ? instanceOf<Bare<T>>(a[i]) : nullptr)
    {
        if (!fObject)
            throw TScriptValueError(QStringLiteral("EInvalidPointer"),
                                    QStringLiteral("A %1 is needed").arg(classOf<Bare<T>>()->name()));
    }
    T get() { return *fObject; }
    void writeBack() {}

private:
    Bare<T> *fObject;
};

// A string list argument is the list of a TStringList object; lines the callee rewrites lose
// their objects.
template <>
class TArg<QStringList &>
{
public:
    TArg(TScriptArgs &a, int i)
    {
        fStrings = i < a.count() ? instanceOf<TZulScriptStrings>(a[i]) : nullptr;
        if (!fStrings)
            throw TScriptValueError(QStringLiteral("EInvalidPointer"), QStringLiteral("A TStringList is needed"));
        fBefore = fStrings->Items;
    }
    QStringList &get() { return fStrings->Items; }
    void writeBack()
    {
        if (fStrings->Items != fBefore)
            fStrings->Objects.clear();
    }

private:
    TZulScriptStrings *fStrings;
    QStringList fBefore;
};

// An optional list: a TStringList object, or nil for none.
template <>
class TArg<QStringList *>
{
public:
    TArg(TScriptArgs &a, int i)
    {
        if (i < a.count())
            if (TZulScriptStrings *strings = instanceOf<TZulScriptStrings>(a[i]))
                fList = &strings->Items;
    }
    QStringList *get() { return fList; }
    void writeBack() {}

private:
    QStringList *fList = nullptr;
};

template <>
class TArg<const QStringList &>
{
public:
    TArg(TScriptArgs &a, int i)
    {
        if (i < a.count())
            if (TZulScriptStrings *strings = instanceOf<TZulScriptStrings>(a[i]))
                fList = strings->Items;
    }
    const QStringList &get() { return fList; }
    void writeBack() {}

private:
    QStringList fList;
};

// ---- Signatures

template <class F>
struct TTraits;

template <class R, class... A>
struct TTraits<R (*)(A...)>
{
    using Result = R;
    using Args = std::tuple<A...>;
    static constexpr int arity = sizeof...(A);
};

template <class R, class C, class... A>
struct TTraits<R (C::*)(A...)>
{
    using Result = R;
    using Class = C;
    using Args = std::tuple<A...>;
    static constexpr int arity = sizeof...(A);
};

template <class R, class C, class... A>
struct TTraits<R (C::*)(A...) const> : TTraits<R (C::*)(A...)>
{
};

template <class Args, size_t... I>
constexpr uint32_t varMaskOf(std::index_sequence<I...>)
{
    return ((isVar<std::tuple_element_t<I, Args>> ? (1u << I) : 0u) | ... | 0u);
}

// The shape of F's binding: minArgs < 0 means every argument is required.
template <class F>
constexpr TScriptSignature signatureOf(int minArgs = -1)
{
    using T = TTraits<F>;
    return {minArgs < 0 ? T::arity : minArgs, T::arity,
            varMaskOf<typename T::Args>(std::make_index_sequence<T::arity>())};
}

template <class Args, size_t... I>
auto makeArgs(TScriptArgs &a, std::index_sequence<I...>)
{
    return std::tuple<TArg<std::tuple_element_t<I, Args>>...>{TArg<std::tuple_element_t<I, Args>>(a, int(I))...};
}

// Calls fn with the converted arguments, writes var arguments back, converts the result.
template <class R, class Args, class Call>
TScriptValue invoke(TScriptArgs &a, Call &&fn)
{
    constexpr size_t n = std::tuple_size_v<Args>;
    auto args = makeArgs<Args>(a, std::make_index_sequence<n>());
    const auto writeBack = [&args] { std::apply([](auto &...arg) { (arg.writeBack(), ...); }, args); };
    if constexpr (std::is_void_v<R>) {
        std::apply([&fn](auto &...arg) { fn(arg.get()...); }, args);
        writeBack();
        return TScriptValue();
    } else {
        TScriptValue result = toScript(std::apply([&fn](auto &...arg) -> R { return fn(arg.get()...); }, args));
        writeBack();
        return result;
    }
}

} // namespace ZulPascalBind

// A plain or static function F as a script function or class function.
template <auto F>
TScriptNativeFunction ZulScriptFunction()
{
    using T = ZulPascalBind::TTraits<decltype(F)>;
    return [](TScriptArgs &a) {
        return ZulPascalBind::invoke<typename T::Result, typename T::Args>(
            a, [](auto &&...v) -> decltype(auto) { return F(std::forward<decltype(v)>(v)...); });
    };
}

// A member function M as a method of its class.
template <auto M>
TScriptNativeMethod ZulScriptMethod()
{
    using T = ZulPascalBind::TTraits<decltype(M)>;
    return [](void *self, TScriptArgs &a) {
        auto *object = static_cast<typename T::Class *>(self);
        return ZulPascalBind::invoke<typename T::Result, typename T::Args>(
            a, [object](auto &&...v) -> decltype(auto) { return (object->*M)(std::forward<decltype(v)>(v)...); });
    };
}

// Shorthands: bind F or M under a name, all arguments required unless minArgs says fewer.
template <auto F>
void ZulBindClassFunction(TScriptClass &lClass, const QString &lName, int minArgs = -1)
{
    lClass.classFunction(lName, ZulPascalBind::signatureOf<decltype(F)>(minArgs), ZulScriptFunction<F>());
}

template <auto F>
void ZulBindFunction(TScriptLibrary &lLibrary, const QString &lName, int minArgs = -1)
{
    lLibrary.addFunction(lName, ZulPascalBind::signatureOf<decltype(F)>(minArgs), ZulScriptFunction<F>());
}

template <auto M>
void ZulBindMethod(TScriptClass &lClass, const QString &lName, int minArgs = -1)
{
    lClass.method(lName, ZulPascalBind::signatureOf<decltype(M)>(minArgs), ZulScriptMethod<M>());
}

// A property read through the getter G (no arguments) and, when given, written through S.
template <auto G, auto S = nullptr>
void ZulBindProperty(TScriptClass &lClass, const QString &lName)
{
    using C = typename ZulPascalBind::TTraits<decltype(G)>::Class;
    TScriptNativeSetter setter;
    if constexpr (!std::is_null_pointer_v<decltype(S)>) {
        using V = std::tuple_element_t<0, typename ZulPascalBind::TTraits<decltype(S)>::Args>;
        setter = [](void *self, TScriptArgs &, const TScriptValue &v) {
            (static_cast<C *>(self)->*S)(ZulPascalBind::fromScript<ZulPascalBind::Bare<V>>(v));
        };
    }
    lClass.property(
        lName, 0, [](void *self, TScriptArgs &) { return ZulPascalBind::toScript((static_cast<C *>(self)->*G)()); },
        std::move(setter));
}

// A data member D of a record-like class, read and written.
template <class C, class V>
void ZulBindField(TScriptClass &lClass, const QString &lName, V C::*D)
{
    lClass.property(
        lName, 0, [D](void *self, TScriptArgs &) { return ZulPascalBind::toScript(V(static_cast<C *>(self)->*D)); },
        [D](void *self, TScriptArgs &, const TScriptValue &v) {
            static_cast<C *>(self)->*D = ZulPascalBind::fromScript<V>(v);
        });
}

// A destructor for objects a script owns.
template <class C>
void ZulBindDestructor(TScriptClass &lClass)
{
    lClass.destructor([](void *p) { delete static_cast<C *>(p); });
}
