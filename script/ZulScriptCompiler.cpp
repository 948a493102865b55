#include "script/ZulScriptCompiler.h"

#include "script/ZulScriptEval.h"
#include "script/ZulScriptLexer.h"

#include <map>
#include <optional>

namespace {

using Tok = TScriptTok;
using TypeKind = TScriptTypeInfo::Kind;

struct UnitScope;

struct Symbol
{
    enum class Kind { None, Local, VarParam, Global, Routine, Constant, Unit, HostFunction, HostClass,
                      HostObject, Type };
    Kind kind = Kind::None;
    int slot = -1;
    TScriptValue *cell = nullptr;
    TScriptRoutine *routine = nullptr;
    TScriptValue value;
    const UnitScope *unit = nullptr;
    const TScriptFunction *function = nullptr;
    const TScriptClass *cls = nullptr;
    const TScriptTypeInfo *type = nullptr;
    bool writable = false; // HostObject: a host variable the script may write
    int hops = 0; // Local, VarParam: enclosing routines out from where the name is used
    const TScriptTypeInfo *varType = nullptr; // VarParam: the declared type (nothing converts through it)
};

struct UnitScope
{
    QHash<QString, Symbol> names;
    std::vector<const UnitScope *> uses;
    bool done = false;
};

struct RoutineScope
{
    TScriptRoutine *routine = nullptr;
    RoutineScope *parent = nullptr; // the enclosing routine's scope of a nested routine
    QHash<QString, Symbol> names;
    QString ownName; // a function's own name, assignable as its Result
    std::vector<int> handling; // slots of the exceptions being handled, innermost last

    int addSlot(const TScriptTypeInfo *type)
    {
        routine->slotTypes.push_back(type);
        return routine->slotCount++;
    }
};

// What one compile shares across the program and its units.
struct CompileState
{
    CompileState(TScriptProgram &lProgram, const std::vector<std::shared_ptr<const TScriptLibrary>> &lLibraries,
                 const TScriptUnitResolver &lResolver)
        : program(lProgram), libraries(lLibraries), resolver(lResolver)
    {
    }

    TScriptProgram &program;
    const std::vector<std::shared_ptr<const TScriptLibrary>> &libraries;
    const TScriptUnitResolver &resolver;
    std::map<QString, std::unique_ptr<UnitScope>> units;
    TScriptContext constContext{TScriptLimits{64, 256, 1 << 20, 1 << 20}};
    std::map<int, const TScriptTypeInfo *> hostRecords;
};

const QHash<QString, TypeKind> &simpleTypes()
{
    static const QHash<QString, TypeKind> table = [] {
        QHash<QString, TypeKind> t;
        for (const char *n : {"integer", "int64", "longint", "cardinal", "word", "byte", "shortint", "smallint",
                              "longword", "uint64", "nativeint", "int32", "uint32"})
            t.insert(QString::fromLatin1(n), TypeKind::Integer);
        for (const char *n : {"double", "real", "extended", "single", "currency", "tdatetime", "tdate", "ttime", "comp"})
            t.insert(QString::fromLatin1(n), TypeKind::Double);
        for (const char *n : {"string", "ansistring", "widestring", "unicodestring", "shortstring", "char",
                              "widechar", "ansichar", "pchar"})
            t.insert(QString::fromLatin1(n), TypeKind::String);
        for (const char *n : {"boolean", "bytebool", "wordbool", "longbool"})
            t.insert(QString::fromLatin1(n), TypeKind::Boolean);
        for (const char *n : {"variant", "olevariant", "tobject", "pointer"})
            t.insert(QString::fromLatin1(n), TypeKind::Variant);
        return t;
    }();
    return table;
}

class UnitCompiler
{
public:
    UnitCompiler(CompileState &state, UnitScope &scope, int unitIndex, const QString &unitName, const QString &text)
        : fState(state), fProgram(state.program), fScope(scope), fUnitIndex(unitIndex), fUnitName(unitName)
    {
        try {
            fTokens = ScriptTokenize(text);
        } catch (const TScriptLexError &e) {
            throw TScriptCompileError{e.message, e.line, e.column, unitName};
        }
        fUnit = fProgram.units[size_t(unitIndex)].get();
    }

    void compileUnit()
    {
        auto main = std::make_unique<TScriptRoutine>();
        main->name = QStringLiteral("main");
        main->unit = fUnitIndex;
        fMain = main.get();
        fUnit->main = std::move(main);
        RoutineScope mainScope;
        mainScope.routine = fMain;
        fMain->resultSlot = mainScope.addSlot(nullptr);
        mainScope.names.insert(QStringLiteral("result"), localSymbol(fMain->resultSlot, nullptr));
        fRoutine = &mainScope;
        auto body = std::make_unique<TBlockStmt>();
        topLevel(*body);
        fMain->body = std::move(body);
        fRoutine = nullptr;
        resolvePending();
        for (auto &r : fUnit->routines)
            if (!r->body)
                fail(QStringLiteral("Unsatisfied forward declaration: '%1'").arg(r->name), r->line, r->column);
        finishLocals(*fMain);
        fScope.done = true;
        if (fUnitIndex > 0)
            fProgram.unitOrder.push_back(fUnitIndex); // after the units it uses
    }

private:
    // ---- tokens

    const TScriptToken &tok() const { return fTokens[fPos]; }
    const TScriptToken &peek(int n = 1) const { return fTokens[std::min(fPos + size_t(n), fTokens.size() - 1)]; }
    bool is(Tok k) const { return tok().kind == k; }
    bool isName(const char *lower) const { return is(Tok::Name) && tok().text.toLower() == QLatin1String(lower); }
    const TScriptToken &next() { return fTokens[fPos < fTokens.size() - 1 ? fPos++ : fPos]; }
    bool accept(Tok k)
    {
        if (!is(k))
            return false;
        next();
        return true;
    }

    [[noreturn]] void fail(const QString &message, int line, int column) const
    {
        throw TScriptCompileError{message, line, column, fUnitName};
    }
    [[noreturn]] void fail(const QString &message) const { fail(message, tok().line, tok().column); }

    const TScriptToken &expect(Tok k)
    {
        if (!is(k))
            fail(QStringLiteral("%1 expected but %2 found").arg(ScriptTokenText(k), found()));
        return next();
    }
    QString found() const
    {
        if (is(Tok::Name))
            return QStringLiteral("'%1'").arg(tok().text);
        return ScriptTokenText(tok().kind);
    }
    QString expectName() { return expect(Tok::Name).text; }

    template<typename N>
    std::unique_ptr<N> at(std::unique_ptr<N> node, const TScriptToken &t) const
    {
        node->line = t.line;
        node->column = t.column;
        node->unit = fUnitIndex;
        return node;
    }
    template<typename N, typename... A>
    std::unique_ptr<N> make(const TScriptToken &t, A &&...args) const
    {
        return at(std::make_unique<N>(std::forward<A>(args)...), t);
    }

    // ---- symbols

    static Symbol localSymbol(int slot, const TScriptTypeInfo *type)
    {
        Symbol s;
        s.kind = Symbol::Kind::Local;
        s.slot = slot;
        s.type = type;
        return s;
    }

    Symbol lookup(const QString &lower) const
    {
        int hops = 0;
        for (const RoutineScope *r = fRoutine; r; r = r->parent, ++hops) {
            auto it = r->names.constFind(lower);
            if (it != r->names.constEnd()) {
                Symbol s = *it;
                if (s.kind == Symbol::Kind::Local || s.kind == Symbol::Kind::VarParam)
                    s.hops = hops;
                return s;
            }
        }
        auto it = fScope.names.constFind(lower);
        if (it != fScope.names.constEnd())
            return *it;
        for (auto u = fScope.uses.rbegin(); u != fScope.uses.rend(); ++u) {
            auto found = (*u)->names.constFind(lower);
            if (found != (*u)->names.constEnd())
                return *found;
        }
        return lookupHost(lower);
    }

    Symbol lookupHost(const QString &lower) const
    {
        Symbol s;
        for (auto lib = fState.libraries.rbegin(); lib != fState.libraries.rend(); ++lib) {
            if (TScriptValue *cell = (*lib)->findObject(lower)) {
                s.kind = Symbol::Kind::HostObject;
                s.cell = cell;
                s.writable = (*lib)->isVariable(lower);
            } else if (const TScriptFunction *fn = (*lib)->findFunction(lower)) {
                s.kind = Symbol::Kind::HostFunction;
                s.function = fn;
            } else if (const TScriptClass *cls = (*lib)->findClass(lower)) {
                s.kind = Symbol::Kind::HostClass;
                s.cls = cls;
            } else if (const TScriptValue *value = (*lib)->findConstant(lower)) {
                s.kind = Symbol::Kind::Constant;
                s.value = *value;
            } else if (const TScriptHostRecord *record = (*lib)->findRecord(lower)) {
                s.kind = Symbol::Kind::Type;
                s.type = hostRecordType(*record);
            } else {
                continue;
            }
            return s;
        }
        return s;
    }

    // The program's type entry for a host record type, made once per compile.
    const TScriptTypeInfo *hostRecordType(const TScriptHostRecord &record) const
    {
        const TScriptTypeInfo *&type = fState.hostRecords[record.id()];
        if (!type) {
            fProgram.types.push_back(std::make_unique<TScriptTypeInfo>());
            fProgram.types.back()->kind = TypeKind::Record;
            fProgram.types.back()->record = record.id();
            type = fProgram.types.back().get();
        }
        return type;
    }

    void declare(const QString &name, const Symbol &s, const TScriptToken &t)
    {
        QHash<QString, Symbol> &names = inRoutine() ? fRoutine->names : fScope.names;
        const QString lower = name.toLower();
        if (names.contains(lower) && !(s.kind == Symbol::Kind::Routine && names[lower].routine == s.routine))
            fail(QStringLiteral("Identifier redeclared: '%1'").arg(name), t.line, t.column);
        names.insert(lower, s);
    }

    bool inRoutine() const { return fRoutine && fRoutine->routine != fMain; }

    // ---- top level

    void topLevel(TBlockStmt &mainBody)
    {
        if (accept(Tok::KwProgram) || accept(Tok::KwUnit)) {
            expectName();
            while (accept(Tok::Dot))
                expectName();
            expect(Tok::Semicolon);
        }
        for (;;) {
            switch (tok().kind) {
            case Tok::End: return;
            case Tok::KwUses: usesClause(); break;
            case Tok::KwVar: next(); varSection(); break;
            case Tok::KwConst: next(); constSection(); break;
            case Tok::KwType: next(); typeSection(); break;
            case Tok::KwProcedure:
            case Tok::KwFunction: routineDeclaration(); break;
            case Tok::KwInterface: next(); fInterface = true; break;
            case Tok::KwImplementation: next(); fInterface = false; break;
            case Tok::KwInitialization:
                next();
                statementList(mainBody, {Tok::KwFinalization, Tok::KwEnd});
                if (accept(Tok::KwFinalization)) {
                    TBlockStmt ignored;
                    statementList(ignored, {Tok::KwEnd});
                }
                expect(Tok::KwEnd);
                accept(Tok::Dot);
                break;
            case Tok::KwBegin: {
                auto block = compound();
                if (!accept(Tok::Dot))
                    accept(Tok::Semicolon);
                mainBody.body.push_back(std::move(block));
                break;
            }
            case Tok::KwEnd:
                if (peek().kind == Tok::Dot) { // the end of a unit without initialization
                    next();
                    next();
                    break;
                }
                [[fallthrough]];
            default:
                if (auto s = statement())
                    mainBody.body.push_back(std::move(s));
                if (!is(Tok::End) && !accept(Tok::Semicolon))
                    fail(QStringLiteral("';' expected but %1 found").arg(found()));
                break;
            }
        }
    }

    void usesClause()
    {
        next();
        do {
            const TScriptToken &t = tok();
            QString name = expectName();
            while (accept(Tok::Dot))
                name += QLatin1Char('.') + expectName();
            if (accept(Tok::KwIn))
                expect(Tok::String);
            if (isRuntimeUnit(name))
                continue;
            fScope.uses.push_back(&useUnit(name, t));
            Symbol s;
            s.kind = Symbol::Kind::Unit;
            s.unit = fScope.uses.back();
            fScope.names.insert(name.toLower(), s);
        } while (accept(Tok::Comma));
        expect(Tok::Semicolon);
    }

    // A runtime library unit the host does not give a text of its own for.
    bool isRuntimeUnit(const QString &name) const
    {
        return ScriptIsRuntimeUnit(name) && !(fState.resolver && fState.resolver(name));
    }

    const UnitScope &useUnit(const QString &name, const TScriptToken &t)
    {
        const QString lower = name.toLower();
        auto it = fState.units.find(lower);
        if (it != fState.units.end()) {
            if (!it->second->done)
                fail(QStringLiteral("Circular unit reference to '%1'").arg(name), t.line, t.column);
            return *it->second;
        }
        const std::optional<QString> text = fState.resolver ? fState.resolver(name) : std::nullopt;
        if (!text)
            fail(QStringLiteral("Unit not found: '%1'").arg(name), t.line, t.column);
        UnitScope &scope = *(fState.units[lower] = std::make_unique<UnitScope>());
        auto unit = std::make_unique<TScriptUnit>();
        unit->name = name;
        fProgram.units.push_back(std::move(unit));
        UnitCompiler(fState, scope, int(fProgram.units.size() - 1), name, *text).compileUnit();
        return scope;
    }

    // ---- declarations

    // In a bare program a statement may follow a var section directly: a declaration
    // is names followed by ':', '=' or ';' (the last unless the name is a routine).
    bool atDeclaration() const
    {
        size_t i = fPos;
        if (fTokens[i].kind != Tok::Name)
            return false;
        while (fTokens[i + 1].kind == Tok::Comma && fTokens[i + 2].kind == Tok::Name)
            i += 2;
        const Tok after = fTokens[i + 1].kind;
        if (after == Tok::Colon || after == Tok::Equal)
            return true;
        if (after != Tok::Semicolon)
            return false;
        const Symbol::Kind k = lookup(fTokens[fPos].text.toLower()).kind;
        return k != Symbol::Kind::Routine && k != Symbol::Kind::HostFunction;
    }

    void varSection()
    {
        while (atDeclaration()) {
            std::vector<const TScriptToken *> names{&next()};
            while (accept(Tok::Comma))
                names.push_back(&expect(Tok::Name));
            const TScriptTypeInfo *type = nullptr;
            if (accept(Tok::Colon))
                type = parseType();
            TScriptValue init = ScriptInitialValue(fProgram, type);
            if (accept(Tok::Equal))
                init = typedValue(type);
            expect(Tok::Semicolon);
            for (const TScriptToken *n : names)
                declareVariable(*n, type, init);
        }
    }

    void declareVariable(const TScriptToken &name, const TScriptTypeInfo *type, const TScriptValue &init)
    {
        Symbol s;
        if (inRoutine()) {
            s = localSymbol(fRoutine->addSlot(type), type);
            fRoutine->routine->locals.resize(size_t(fRoutine->routine->slotCount - fRoutine->routine->paramCount));
            fRoutine->routine->locals.back() = init;
        } else {
            fUnit->globals.push_back(init);
            s.kind = Symbol::Kind::Global;
            s.cell = &fUnit->globals.back();
            s.type = type;
        }
        declare(name.text, s, name);
    }

    void constSection()
    {
        while (atDeclaration()) {
            const TScriptToken &name = next();
            const TScriptTypeInfo *type = nullptr;
            if (accept(Tok::Colon))
                type = parseType();
            expect(Tok::Equal);
            Symbol s;
            s.kind = Symbol::Kind::Constant;
            s.value = typedValue(type);
            expect(Tok::Semicolon);
            declare(name.text, s, name);
        }
    }

    // The value of a typed constant or an initialised variable.
    TScriptValue typedValue(const TScriptTypeInfo *type)
    {
        const bool structured = type && (type->kind == TypeKind::Record || type->kind == TypeKind::StaticArray
                                         || type->kind == TypeKind::DynArray);
        if (structured && is(Tok::LParen))
            return typedConstant(type);
        if (structured && type->kind == TypeKind::StaticArray && isCharType(type->element))
            return charArrayConstant(type);
        return constantValue(type);
    }

    // A static array of Char given as a text: its characters, then #0 up to the array's length.
    TScriptValue charArrayConstant(const TScriptTypeInfo *type)
    {
        const TScriptToken &t = tok();
        const TScriptValue text = constantValue();
        if (!text.isString())
            fail(QStringLiteral("Incompatible types: array of Char expected"), t.line, t.column);
        TScriptValue v = ScriptInitialValue(fProgram, type);
        std::vector<TScriptValue> &items = v.uniqueArray().items;
        if (size_t(text.rawString().size()) > items.size())
            fail(QStringLiteral("String length is larger than array of char length"), t.line, t.column);
        for (qsizetype i = 0; i < text.rawString().size(); ++i)
            items[size_t(i)] = TScriptValue(QString(text.rawString()[i]));
        return v;
    }

    // (a, b, c) for an array constant, (x: 1; y: 2) for a record constant.
    TScriptValue typedConstant(const TScriptTypeInfo *type)
    {
        expect(Tok::LParen);
        if (type->kind == TypeKind::Record) {
            TScriptValue v = ScriptInitialValue(fProgram, type);
            const TScriptRecordType &rec = ScriptRecordTypeOf(fProgram, type->record);
            do {
                const TScriptToken &field = expect(Tok::Name);
                const int index = rec.index.value(field.text.toLower(), -1);
                if (index < 0)
                    fail(QStringLiteral("Unknown field '%1'").arg(field.text), field.line, field.column);
                expect(Tok::Colon);
                v.uniqueArray().items[size_t(index)] = constantValue(rec.types[size_t(index)]);
            } while (accept(Tok::Semicolon) && !is(Tok::RParen));
            expect(Tok::RParen);
            return v;
        }
        std::vector<TScriptValue> items;
        do {
            items.push_back(is(Tok::LParen) && type->element ? typedConstant(type->element)
                                                             : constantValue(type->element));
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        TScriptValue v = TScriptValue::array(std::move(items), type->kind == TypeKind::StaticArray ? type->low : 0);
        v.rawArray()->index = type->index;
        return v;
    }

    void typeSection()
    {
        while (atDeclaration()) {
            const TScriptToken &name = next();
            expect(Tok::Equal);
            fTypeName = name.text;
            Symbol s;
            s.kind = Symbol::Kind::Type;
            s.type = parseType();
            fTypeName.clear();
            expect(Tok::Semicolon);
            declare(name.text, s, name);
        }
    }

    const TScriptTypeInfo *newType(TypeKind kind)
    {
        fProgram.types.push_back(std::make_unique<TScriptTypeInfo>());
        fProgram.types.back()->kind = kind;
        return fProgram.types.back().get();
    }

    const TScriptTypeInfo *simpleType(TypeKind kind)
    {
        static_assert(int(TypeKind::Boolean) < 8);
        if (!fSimple[int(kind)])
            fSimple[int(kind)] = newType(kind);
        return fSimple[int(kind)];
    }

    const TScriptTypeInfo *parseType()
    {
        if (accept(Tok::KwArray))
            return arrayType();
        if (accept(Tok::KwRecord))
            return recordType();
        if (is(Tok::LParen))
            return enumType();
        if (accept(Tok::Caret)) {
            expectName();
            return nullptr;
        }
        if (isName("set")) { // a set is an array of its members, empty at the start
            next();
            expect(Tok::KwOf);
            parseType();
            return newType(TypeKind::DynArray);
        }
        if (!is(Tok::Name) || peek().kind == Tok::DotDot)
            return subrangeType();
        const TScriptToken &name = expect(Tok::Name);
        const QString lower = name.text.toLower();
        if (lower == QLatin1String("string") && accept(Tok::LBracket)) {
            constantValue();
            expect(Tok::RBracket);
        }
        if (isCharName(lower))
            return charType();
        auto simple = simpleTypes().constFind(lower);
        if (simple != simpleTypes().constEnd())
            return *simple == TypeKind::Variant ? nullptr : simpleType(*simple);
        const Symbol s = lookup(lower);
        if (s.kind == Symbol::Kind::Type)
            return s.type;
        return nullptr; // a host class or a type the engine does not need to know
    }

    struct OrdinalRange
    {
        TScriptOrdinal kind;
        int64_t low, high;
    };

    // lo..hi of integer or enumeration constants: integers that keep the bounds for Low and
    // High; of characters: characters that keep them; of Booleans: Booleans.
    const TScriptTypeInfo *subrangeType()
    {
        const TScriptToken &t = tok();
        const std::optional<OrdinalRange> range = ordinalRange();
        if (!range || range->low > range->high)
            fail(QStringLiteral("Invalid subrange type"), t.line, t.column);
        if (range->kind == TScriptOrdinal::Boolean)
            return simpleType(TypeKind::Boolean);
        return ordinalType(range->low, range->high,
                           range->kind == TScriptOrdinal::Char ? TypeKind::String : TypeKind::Integer);
    }

    // The kind and ordinals of two bounds of one ordinal kind; none for any other pair.
    static std::optional<OrdinalRange> ordinalRange(const TScriptValue &lo, const TScriptValue &hi)
    {
        auto kindOf = [](const TScriptValue &v) -> std::optional<TScriptOrdinal> {
            if (v.isInteger())
                return TScriptOrdinal::Integer;
            if (v.isBoolean())
                return TScriptOrdinal::Boolean;
            if (v.isString() && v.rawString().size() == 1)
                return TScriptOrdinal::Char;
            return std::nullopt;
        };
        const std::optional<TScriptOrdinal> kind = kindOf(lo);
        if (!kind || kind != kindOf(hi))
            return std::nullopt;
        return OrdinalRange{*kind, ScriptOrdinalOf(lo), ScriptOrdinalOf(hi)};
    }

    // lo..hi of constants.
    std::optional<OrdinalRange> ordinalRange()
    {
        const TScriptValue lo = constantValue();
        expect(Tok::DotDot);
        const TScriptValue hi = constantValue();
        return ordinalRange(lo, hi);
    }

    // An index range of a static array: lo..hi, or the name of an ordinal type with bounds.
    OrdinalRange arrayBounds()
    {
        const TScriptToken &t = tok();
        if (is(Tok::Name) && (peek().kind == Tok::RBracket || peek().kind == Tok::Comma)) {
            const std::optional<TScriptValue> lo = typeBoundOf(t.text.toLower(), true);
            const std::optional<TScriptValue> hi = typeBoundOf(t.text.toLower(), false);
            if (const std::optional<OrdinalRange> range = lo && hi ? ordinalRange(*lo, *hi) : std::nullopt) {
                next();
                return *range;
            }
        }
        if (const std::optional<OrdinalRange> range = ordinalRange())
            return *range;
        fail(QStringLiteral("Invalid array bounds"), t.line, t.column);
    }

    const TScriptTypeInfo *arrayType()
    {
        if (accept(Tok::KwOf)) {
            if (accept(Tok::KwConst))
                return newType(TypeKind::DynArray);
            auto *t = const_cast<TScriptTypeInfo *>(newType(TypeKind::DynArray));
            t->element = parseType();
            return t;
        }
        expect(Tok::LBracket);
        std::vector<OrdinalRange> bounds;
        do {
            const TScriptToken &t = tok();
            const OrdinalRange range = arrayBounds();
            if (range.high >= range.low && uint64_t(range.high) - uint64_t(range.low) > (1 << 24))
                fail(QStringLiteral("Invalid array bounds"), t.line, t.column);
            bounds.push_back(range);
        } while (accept(Tok::Comma));
        expect(Tok::RBracket);
        expect(Tok::KwOf);
        const TScriptTypeInfo *element = parseType();
        for (auto b = bounds.rbegin(); b != bounds.rend(); ++b) {
            auto *t = const_cast<TScriptTypeInfo *>(newType(TypeKind::StaticArray));
            t->low = b->low;
            t->high = b->high;
            t->index = b->kind;
            t->element = element;
            element = t;
        }
        return element;
    }

    const TScriptTypeInfo *recordType()
    {
        TScriptRecordType rec;
        rec.name = fTypeName;
        while (is(Tok::Name)) {
            std::vector<QString> names{next().text};
            while (accept(Tok::Comma))
                names.push_back(expectName());
            expect(Tok::Colon);
            const TScriptTypeInfo *type = parseType();
            for (const QString &n : names) {
                rec.index.insert(n.toLower(), int(rec.fields.size()));
                rec.fields << n;
                rec.types.push_back(type);
            }
            if (!accept(Tok::Semicolon))
                break;
        }
        expect(Tok::KwEnd);
        fProgram.records.push_back(std::move(rec));
        auto *t = const_cast<TScriptTypeInfo *>(newType(TypeKind::Record));
        t->record = int(fProgram.records.size() - 1);
        return t;
    }

    // An enumeration's values are integer constants; its type keeps their bounds for Low and High.
    const TScriptTypeInfo *enumType()
    {
        expect(Tok::LParen);
        int64_t ordinal = 0, low = INT64_MAX, high = INT64_MIN;
        do {
            const TScriptToken &name = expect(Tok::Name);
            if (accept(Tok::Equal))
                ordinal = constantValue().toInt();
            low = std::min(low, ordinal);
            high = std::max(high, ordinal);
            Symbol s;
            s.kind = Symbol::Kind::Constant;
            s.value = TScriptValue(ordinal);
            ordinal = int64_t(uint64_t(ordinal) + 1);
            declare(name.text, s, name);
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        return ordinalType(low, high);
    }

    static bool isCharName(const QString &lower)
    {
        return lower == QLatin1String("char") || lower == QLatin1String("widechar") || lower == QLatin1String("ansichar");
    }

    // Char: a string type that keeps the characters' bounds.
    const TScriptTypeInfo *charType()
    {
        if (!fChar)
            fChar = ordinalType(0, 0xFFFF, TypeKind::String);
        return fChar;
    }

    static bool isCharType(const TScriptTypeInfo *type)
    {
        return type && type->kind == TypeKind::String && type->high >= type->low;
    }

    // An ordinal type with bounds: integers (or an enumeration's ordinals), or characters.
    const TScriptTypeInfo *ordinalType(int64_t low, int64_t high, TypeKind kind = TypeKind::Integer)
    {
        auto *t = const_cast<TScriptTypeInfo *>(newType(kind));
        t->low = low;
        t->high = high;
        return t;
    }

    // ---- routines

    void routineDeclaration()
    {
        const bool isFunction = next().kind == Tok::KwFunction;
        const TScriptToken &nameTok = expect(Tok::Name);
        if (is(Tok::Dot))
            fail(QStringLiteral("Scripts declare no classes: method '%1' not allowed").arg(nameTok.text));
        const QString lower = nameTok.text.toLower();
        const Symbol previous = (inRoutine() ? fRoutine->names : fScope.names).value(lower);
        TScriptRoutine *r = previous.kind == Symbol::Kind::Routine && !previous.routine->body ? previous.routine : nullptr;
        const bool redeclared = r != nullptr;
        if (!r) {
            fUnit->routines.push_back(std::make_unique<TScriptRoutine>());
            r = fUnit->routines.back().get();
            r->name = nameTok.text;
            r->unit = fUnitIndex;
            r->line = nameTok.line;
            r->column = nameTok.column;
            r->isFunction = isFunction;
            r->level = inRoutine() ? fRoutine->routine->level + 1 : 0;
            Symbol s;
            s.kind = Symbol::Kind::Routine;
            s.routine = r;
            declare(nameTok.text, s, nameTok);
        }
        RoutineScope scope;
        scope.routine = r;
        scope.parent = r->level > 0 ? fRoutine : nullptr;
        const TScriptTypeInfo *resultType = nullptr;
        std::vector<std::pair<QString, Symbol>> params = parameters(r, redeclared);
        if (isFunction && accept(Tok::Colon))
            resultType = parseType();
        expect(Tok::Semicolon);
        while (isName("overload") || isName("stdcall") || isName("register") || isName("cdecl")) {
            next();
            expect(Tok::Semicolon);
        }
        if (accept(Tok::KwForward) || fInterface) {
            if (fInterface == false)
                expect(Tok::Semicolon);
            if (!redeclared)
                r->slotTypes.clear();
            fForwardResult[r] = resultType;
            return;
        }
        if (redeclared && !resultType)
            resultType = fForwardResult[r];
        for (auto &[n, s] : params)
            scope.names.insert(n, s);
        r->slotCount = r->paramCount;
        r->slotTypes.resize(size_t(r->paramCount));
        for (auto &[n, s] : params)
            r->slotTypes[size_t(s.slot)] = s.type;
        if (isFunction) {
            r->resultSlot = scope.addSlot(resultType);
            r->locals.push_back(ScriptInitialValue(fProgram, resultType));
            scope.names.insert(QStringLiteral("result"), localSymbol(r->resultSlot, resultType));
            scope.ownName = lower;
        }
        RoutineScope *outer = fRoutine;
        fRoutine = &scope;
        for (;;) {
            if (accept(Tok::KwVar))
                varSection();
            else if (accept(Tok::KwConst))
                constSection();
            else if (accept(Tok::KwType))
                typeSection();
            else if (is(Tok::KwProcedure) || is(Tok::KwFunction))
                routineDeclaration();
            else
                break;
        }
        if (!is(Tok::KwBegin))
            fail(QStringLiteral("'begin' expected but %1 found").arg(found()));
        auto body = compound();
        expect(Tok::Semicolon);
        fRoutine = outer;
        // A body of one statement runs that statement directly.
        if (body->body.size() == 1)
            r->body = std::move(body->body.front());
        else
            r->body = std::move(body);
        finishLocals(*r);
    }

    // The start values of the slots after the parameters, so a call copies them in.
    void finishLocals(TScriptRoutine &r)
    {
        r.locals.resize(size_t(r.slotCount - r.paramCount));
    }

    std::vector<std::pair<QString, Symbol>> parameters(TScriptRoutine *r, bool redeclared)
    {
        std::vector<std::pair<QString, Symbol>> out;
        if (!accept(Tok::LParen))
            return redeclared ? previousParameters(r) : out;
        if (redeclared) { // the body repeats the declared list; its names are what counts
            r->paramCount = 0;
            r->varParams.clear();
            r->defaults.clear();
        }
        while (!is(Tok::RParen)) {
            bool byRef = false;
            if (accept(Tok::KwVar) || accept(Tok::KwOut))
                byRef = true;
            else
                accept(Tok::KwConst);
            std::vector<QString> names{expectName()};
            while (accept(Tok::Comma))
                names.push_back(expectName());
            const TScriptTypeInfo *type = nullptr;
            if (accept(Tok::Colon))
                type = parseType();
            std::optional<TScriptValue> def;
            if (accept(Tok::Equal))
                def = constantValue(type);
            for (const QString &n : names) {
                Symbol s;
                s.kind = byRef ? Symbol::Kind::VarParam : Symbol::Kind::Local;
                s.slot = r->paramCount++;
                s.type = byRef ? nullptr : type;
                s.varType = byRef ? type : nullptr;
                r->varParams.push_back(byRef);
                if (def)
                    r->defaults.push_back(*def);
                else if (!r->defaults.empty())
                    fail(QStringLiteral("Default value required for '%1'").arg(n));
                out.emplace_back(n.toLower(), s);
            }
            if (!accept(Tok::Semicolon))
                break;
        }
        expect(Tok::RParen);
        r->minArgs = r->paramCount - int(r->defaults.size());
        if (r->paramCount > 64)
            fail(QStringLiteral("Too many parameters for '%1'").arg(r->name));
        r->varMask = 0;
        r->convertsParams = false;
        for (int i = 0; i < r->paramCount; ++i) {
            if (r->varParams[size_t(i)])
                r->varMask |= uint64_t(1) << i;
            else if (const TScriptTypeInfo *type = out[size_t(i)].second.type;
                     type && (converting(type) || type->kind == TypeKind::DynArray)) // an open array counts from 0
                r->convertsParams = true;
        }
        r->slotTypes.clear();
        for (auto &[n, s] : out)
            r->slotTypes.push_back(s.type);
        fParamNames[r] = out;
        return out;
    }

    std::vector<std::pair<QString, Symbol>> previousParameters(TScriptRoutine *r) { return fParamNames[r]; }

    // ---- statements

    void statementList(TBlockStmt &block, std::initializer_list<Tok> ends)
    {
        auto atEnd = [&] {
            for (Tok k : ends)
                if (is(k))
                    return true;
            return is(Tok::End);
        };
        while (!atEnd()) {
            if (auto s = statement())
                block.body.push_back(std::move(s));
            if (atEnd())
                break;
            expect(Tok::Semicolon);
        }
    }

    std::unique_ptr<TBlockStmt> compound()
    {
        const TScriptToken &t = expect(Tok::KwBegin);
        auto block = make<TBlockStmt>(t);
        statementList(*block, {Tok::KwEnd});
        expect(Tok::KwEnd);
        return block;
    }

    // Bounds the parser's own recursion, so absurdly nested text fails to compile.
    struct NestingGuard
    {
        UnitCompiler &c;
        explicit NestingGuard(UnitCompiler &compiler) : c(compiler)
        {
            if (++c.fNesting > 400)
                c.fail(QStringLiteral("Text nested too deeply"));
        }
        ~NestingGuard() { --c.fNesting; }
    };

    TStmtP statement()
    {
        NestingGuard nesting(*this);
        const TScriptToken &t = tok();
        switch (t.kind) {
        case Tok::Semicolon:
        case Tok::KwEnd:
        case Tok::KwElse:
        case Tok::KwUntil:
        case Tok::KwExcept:
        case Tok::KwFinally: return nullptr;
        case Tok::KwBegin: return compound();
        case Tok::KwIf: return ifStatement();
        case Tok::KwWhile: return whileStatement();
        case Tok::KwRepeat: return repeatStatement();
        case Tok::KwFor: return forStatement();
        case Tok::KwCase: return caseStatement();
        case Tok::KwTry: return tryStatement();
        case Tok::KwRaise: return raiseStatement();
        case Tok::KwWith: return withStatement();
        case Tok::Name: {
            const QString lower = t.text.toLower();
            const bool local = fRoutine && fRoutine->names.contains(lower);
            if (!local && (lower == QLatin1String("exit") || lower == QLatin1String("break")
                           || lower == QLatin1String("continue")))
                return jumpStatement(lower);
            break;
        }
        default: break;
        }
        return simpleStatement();
    }

    TStmtP jumpStatement(const QString &lower)
    {
        const TScriptToken &t = next();
        if (lower == QLatin1String("break") || lower == QLatin1String("continue")) {
            if (fLoopDepth == 0)
                fail(QStringLiteral("'%1' outside a loop").arg(t.text), t.line, t.column);
            return make<TJumpStmt>(t, lower == QLatin1String("break") ? TExec::Break : TExec::Continue);
        }
        auto s = make<TJumpStmt>(t, TExec::Exit);
        if (accept(Tok::LParen)) {
            if (!is(Tok::RParen)) {
                if (fRoutine->routine->resultSlot < 0)
                    fail(QStringLiteral("Exit with a value in a procedure"), t.line, t.column);
                s->resultSlot = fRoutine->routine->resultSlot;
                s->type = fRoutine->routine->slotTypes[size_t(s->resultSlot)];
                s->value = expression();
            }
            expect(Tok::RParen);
        }
        return s;
    }

    TStmtP simpleStatement()
    {
        const TScriptToken &t = tok();
        TExprP target = designator(true);
        const TScriptTypeInfo *targetType = fLastType;
        if (accept(Tok::Assign)) {
            if (!target->assignable())
                fail(QStringLiteral("Left side cannot be assigned to"), t.line, t.column);
            TExprP value = expression();
            return assignment(t, std::move(target), std::move(value), targetType);
        }
        if (!dynamic_cast<TCallRoutineExpr *>(target.get()) && !dynamic_cast<TCallHostExpr *>(target.get())
            && !dynamic_cast<TMemberExpr *>(target.get()) && !dynamic_cast<TStaticCallExpr *>(target.get())
            && !dynamic_cast<TIndexExpr *>(target.get()) && !dynamic_cast<TWithOrOuterExpr *>(target.get()))
            fail(QStringLiteral("Statement expected but expression found"), t.line, t.column);
        auto s = make<TExprStmt>(t);
        s->expr = std::move(target);
        return s;
    }

    static const TScriptTypeInfo *converting(const TScriptTypeInfo *type)
    {
        return type && type->kind >= TypeKind::Integer && type->kind <= TypeKind::Boolean ? type : nullptr;
    }

    TStmtP assignment(const TScriptToken &t, TExprP target, TExprP value, const TScriptTypeInfo *targetType)
    {
        const TScriptTypeInfo *type = converting(targetType);
        auto *local = dynamic_cast<TLocalExpr *>(target.get());
        if (local && typeid(*local) != typeid(TLocalExpr))
            local = nullptr;
        auto *global = dynamic_cast<TGlobalExpr *>(target.get());
        if (local) {
            auto *ll = dynamic_cast<TLocalLocalExpr *>(value.get());
            auto *li = dynamic_cast<TLocalIntExpr *>(value.get());
            if ((ll && ll->op == TBinOp::Add && ll->left == local->slot)
                || (li && li->op == TBinOp::Add && li->slot == local->slot)) {
                auto s = make<TAddAssignVarStmt>(t);
                s->slot = local->slot;
                if (ll)
                    s->addendSlot = ll->right;
                else
                    s->addend = make<TLiteralExpr>(t, TScriptValue(li->value));
                s->type = type;
                return s;
            }
        }
        auto *add = dynamic_cast<TBinaryExpr *>(value.get());
        const bool sameLeft = add && add->op == TBinOp::Add && sameVariable(target.get(), add->left.get());
        if (sameLeft && (local || global)) {
            auto s = make<TAddAssignVarStmt>(t);
            if (local)
                s->slot = local->slot;
            else
                s->cell = global->cell;
            if (auto *l = dynamic_cast<TLocalExpr *>(add->right.get()); l && typeid(*l) == typeid(TLocalExpr))
                s->addendSlot = l->slot;
            else if (auto *g = dynamic_cast<TGlobalExpr *>(add->right.get()))
                s->addendCell = g->cell;
            else
                s->addend = std::move(add->right);
            s->type = type;
            return s;
        }
        if (sameLeft) {
            auto s = make<TAddAssignStmt>(t);
            s->target = std::move(target);
            s->addend = std::move(add->right);
            s->type = type;
            return s;
        }
        if (local) {
            auto s = make<TAssignLocalStmt>(t);
            s->slot = local->slot;
            s->value = std::move(value);
            s->type = type;
            return s;
        }
        auto s = make<TAssignStmt>(t);
        s->target = std::move(target);
        s->value = std::move(value);
        s->type = type;
        return s;
    }

    static bool sameVariable(TExpr *a, TExpr *b)
    {
        if (auto *x = dynamic_cast<TLocalExpr *>(a))
            if (auto *y = dynamic_cast<TLocalExpr *>(b); y && typeid(*y) == typeid(TLocalExpr))
                return typeid(*x) == typeid(TLocalExpr) && x->slot == y->slot;
        if (auto *x = dynamic_cast<TGlobalExpr *>(a))
            if (auto *y = dynamic_cast<TGlobalExpr *>(b))
                return x->cell == y->cell;
        if (auto *x = dynamic_cast<TVarParamExpr *>(a))
            if (auto *y = dynamic_cast<TVarParamExpr *>(b))
                return x->slot == y->slot;
        return false;
    }

    TStmtP body()
    {
        return statement();
    }

    TStmtP ifStatement()
    {
        auto s = make<TIfStmt>(next());
        s->cond = expression();
        expect(Tok::KwThen);
        s->then = body();
        if (accept(Tok::KwElse))
            s->otherwise = body();
        return s;
    }

    TStmtP loopBody()
    {
        ++fLoopDepth;
        TStmtP b = body();
        --fLoopDepth;
        return b;
    }

    TStmtP whileStatement()
    {
        auto s = make<TWhileStmt>(next());
        s->cond = expression();
        expect(Tok::KwDo);
        s->body = loopBody();
        return s;
    }

    TStmtP repeatStatement()
    {
        auto s = make<TRepeatStmt>(next());
        ++fLoopDepth;
        statementList(s->body, {Tok::KwUntil});
        --fLoopDepth;
        expect(Tok::KwUntil);
        s->cond = expression();
        return s;
    }

    TStmtP forStatement()
    {
        auto s = make<TForStmt>(next());
        const TScriptToken &v = tok();
        s->var = designator(false);
        if (!s->var->assignable())
            fail(QStringLiteral("Variable expected for the loop counter"), v.line, v.column);
        if (accept(Tok::KwIn))
            return forInStatement(std::move(s->var), *s);
        if (auto *local = dynamic_cast<TLocalExpr *>(s->var.get()); local && typeid(*local) == typeid(TLocalExpr))
            s->localSlot = local->slot;
        else if (auto *global = dynamic_cast<TGlobalExpr *>(s->var.get()); global && !global->readOnly)
            s->globalCell = global->cell;
        expect(Tok::Assign);
        s->from = expression();
        if (accept(Tok::KwDownto))
            s->down = true;
        else
            expect(Tok::KwTo);
        s->to = expression();
        expect(Tok::KwDo);
        s->body = loopBody();
        return s;
    }

    TStmtP forInStatement(TExprP var, const TNode &at)
    {
        auto s = std::make_unique<TForInStmt>();
        s->line = at.line;
        s->column = at.column;
        s->unit = at.unit;
        s->var = std::move(var);
        s->collection = expression();
        expect(Tok::KwDo);
        s->body = loopBody();
        return s;
    }

    TStmtP caseStatement()
    {
        auto s = make<TCaseStmt>(next());
        s->selector = expression();
        expect(Tok::KwOf);
        while (!is(Tok::KwElse) && !is(Tok::KwEnd) && !isName("otherwise")) {
            TCaseStmt::Branch b;
            do {
                const TScriptValue lo = constantValue();
                const TScriptValue hi = accept(Tok::DotDot) ? constantValue() : lo;
                b.labels.emplace_back(lo, hi);
            } while (accept(Tok::Comma));
            expect(Tok::Colon);
            b.body = body();
            s->branches.push_back(std::move(b));
            if (!accept(Tok::Semicolon))
                break;
        }
        if (accept(Tok::KwElse) || (isName("otherwise") && (next(), true))) {
            auto block = make<TBlockStmt>(tok());
            statementList(*block, {Tok::KwEnd});
            s->otherwise = std::move(block);
        }
        expect(Tok::KwEnd);
        return s;
    }

    TStmtP tryStatement()
    {
        const TScriptToken &t = next();
        TBlockStmt block;
        statementList(block, {Tok::KwExcept, Tok::KwFinally});
        if (accept(Tok::KwFinally)) {
            auto s = make<TTryFinallyStmt>(t);
            s->body.body = std::move(block.body);
            statementList(s->final, {Tok::KwEnd});
            expect(Tok::KwEnd);
            return s;
        }
        expect(Tok::KwExcept);
        auto s = make<TTryExceptStmt>(t);
        s->body.body = std::move(block.body);
        s->currentSlot = fRoutine->addSlot(nullptr);
        fRoutine->handling.push_back(s->currentSlot);
        if (is(Tok::KwOn)) {
            while (accept(Tok::KwOn)) {
                TTryExceptStmt::Handler h;
                QString varName;
                const TScriptToken *varTok = nullptr;
                if (is(Tok::Name) && peek().kind == Tok::Colon) {
                    varTok = &next();
                    varName = varTok->text.toLower();
                    next();
                }
                const TScriptToken &clsTok = expect(Tok::Name);
                h.cls = classNamed(clsTok);
                expect(Tok::KwDo);
                std::optional<Symbol> hidden;
                if (varTok) {
                    h.slot = fRoutine->addSlot(nullptr);
                    if (fRoutine->names.contains(varName))
                        hidden = fRoutine->names[varName];
                    fRoutine->names.insert(varName, localSymbol(h.slot, nullptr));
                }
                h.body = body();
                if (varTok) {
                    if (hidden)
                        fRoutine->names.insert(varName, *hidden);
                    else
                        fRoutine->names.remove(varName);
                }
                s->handlers.push_back(std::move(h));
                if (!accept(Tok::Semicolon))
                    break;
            }
            if (accept(Tok::KwElse)) {
                s->otherwise = make<TBlockStmt>(tok());
                statementList(*s->otherwise, {Tok::KwEnd});
            }
        } else {
            s->otherwise = make<TBlockStmt>(tok());
            statementList(*s->otherwise, {Tok::KwEnd});
        }
        fRoutine->handling.pop_back();
        expect(Tok::KwEnd);
        return s;
    }

    const TScriptClass *classNamed(const TScriptToken &t)
    {
        const Symbol s = lookup(t.text.toLower());
        if (s.kind != Symbol::Kind::HostClass)
            fail(QStringLiteral("Class expected: '%1'").arg(t.text), t.line, t.column);
        return s.cls;
    }

    // The objects and records of a with statement sit in hidden slots while its body
    // compiles; a name in the body that the script does not declare is a member of
    // one of them (a record's field known now, an object's member found when run).
    TStmtP withStatement()
    {
        auto s = make<TWithStmt>(next());
        const size_t outer = fWith.size();
        do {
            const int slot = fRoutine->addSlot(nullptr);
            TExprP e = expression();
            const TScriptTypeInfo *type = fLastType;
            s->items.emplace_back(slot, std::move(e));
            fWith.push_back({slot, type && type->kind == TypeKind::Record ? type->record : -1});
        } while (accept(Tok::Comma));
        expect(Tok::KwDo);
        s->body = body();
        fWith.resize(outer);
        return s;
    }

    // The with slots a name may be a member of, innermost first; empty when none.
    // A record whose type is known answers for its own fields ahead of the script's names.
    std::vector<int> withSlots(const QString &lower, bool &knownField) const
    {
        std::vector<int> slots;
        knownField = false;
        for (auto w = fWith.rbegin(); w != fWith.rend(); ++w) {
            if (w->record < 0) {
                slots.push_back(w->slot);
            } else if (ScriptRecordTypeOf(fProgram, w->record).index.contains(lower)) {
                slots.push_back(w->slot);
                knownField = slots.size() == 1;
            }
        }
        return slots;
    }

    // The declared type of a record type's field; null when unknown.
    const TScriptTypeInfo *fieldType(int record, const QString &lower) const
    {
        const TScriptRecordType &rec = ScriptRecordTypeOf(fProgram, record);
        const int index = rec.index.value(lower, -1);
        return index < 0 ? nullptr : rec.types[size_t(index)];
    }

    int withIndex(int slot) const
    {
        for (size_t i = 0; i < fWith.size(); ++i)
            if (fWith[i].slot == slot)
                return int(i);
        return -1;
    }

    TExprP withMember(const TScriptToken &t, std::vector<int> slots)
    {
        auto o = make<TWithObjectExpr>(t);
        o->program = &fProgram;
        o->slots = std::move(slots);
        o->name = t.text.toLower();
        o->written = t.text;
        auto m = make<TMemberExpr>(t);
        m->program = &fProgram;
        m->object = std::move(o);
        m->name = t.text.toLower();
        m->className = m->name == QLatin1String("classname");
        if (accept(Tok::LParen)) {
            argumentList(m->args, Tok::RParen);
        } else if (accept(Tok::LBracket)) {
            argumentList(m->args, Tok::RBracket);
            m->indexed = true;
        }
        return m;
    }

    TStmtP raiseStatement()
    {
        const TScriptToken &t = next();
        auto s = make<TRaiseStmt>(t);
        if (is(Tok::Semicolon) || is(Tok::KwEnd) || is(Tok::KwElse) || is(Tok::End)) {
            if (fRoutine->handling.empty())
                fail(QStringLiteral("'raise' without an exception outside an exception handler"), t.line, t.column);
            s->reraiseSlot = fRoutine->handling.back();
            return s;
        }
        s->value = expression();
        return s;
    }

    // ---- expressions

    // A constant expression's value, converted for the declared type (none: as it is);
    // a value the type cannot take is a compile error at the expression.
    TScriptValue constantValue(const TScriptTypeInfo *type = nullptr)
    {
        const TScriptToken &t = tok();
        TExprP e = expression();
        if (!e->isConstant())
            fail(QStringLiteral("Constant expression expected"), t.line, t.column);
        try {
            TFrame frame{nullptr, &fState.constContext};
            return ScriptConvert(type, e->eval(frame));
        } catch (const TScriptValueError &err) {
            fail(err.message(), t.line, t.column);
        } catch (const TScriptAbort &abort) {
            fail(abort.message, t.line, t.column);
        }
    }

    // A binary operator on locals and constant integers becomes a node that reads them directly.
    TExprP specialize(TExprP e)
    {
        auto *bin = dynamic_cast<TBinaryExpr *>(e.get());
        if (!bin || (bin->op > TBinOp::Mul && bin->op < TBinOp::Eq))
            return e;
        auto *left = dynamic_cast<TLocalExpr *>(bin->left.get());
        if (!left || typeid(*left) != typeid(TLocalExpr))
            return e;
        TExprP out;
        if (auto *right = dynamic_cast<TLiteralExpr *>(bin->right.get()); right && right->value.isInteger())
            out = std::make_unique<TLocalIntExpr>(bin->op, left->slot, right->value.rawInt());
        else if (auto *r = dynamic_cast<TLocalExpr *>(bin->right.get()); r && typeid(*r) == typeid(TLocalExpr))
            out = std::make_unique<TLocalLocalExpr>(bin->op, left->slot, r->slot);
        else
            return e;
        out->line = e->line;
        out->column = e->column;
        out->unit = e->unit;
        return out;
    }

    TExprP fold(TExprP e, const TScriptToken &t)
    {
        if (!e->isConstant())
            return specialize(std::move(e));
        if (dynamic_cast<TLiteralExpr *>(e.get()))
            return e;
        try {
            TFrame frame{nullptr, &fState.constContext};
            return make<TLiteralExpr>(t, e->eval(frame));
        } catch (const TScriptValueError &) {
            return e; // fails when run, with the statement's position
        } catch (const TScriptAbort &) {
            return e; // a bound reached: the run ends there, with the statement's position
        }
    }

    TExprP expression()
    {
        const TScriptToken &t = tok();
        TExprP left = simpleExpression();
        for (;;) {
            const TScriptToken &op = tok();
            TBinOp bop;
            switch (op.kind) {
            case Tok::Equal: bop = TBinOp::Eq; break;
            case Tok::NotEqual: bop = TBinOp::Ne; break;
            case Tok::Less: bop = TBinOp::Lt; break;
            case Tok::Greater: bop = TBinOp::Gt; break;
            case Tok::LessEqual: bop = TBinOp::Le; break;
            case Tok::GreaterEqual: bop = TBinOp::Ge; break;
            case Tok::KwIn: next(); left = inExpression(op, std::move(left)); continue;
            case Tok::KwIs: {
                next();
                const TScriptToken &c = expect(Tok::Name);
                left = make<TIsExpr>(op, std::move(left), classNamed(c));
                continue;
            }
            default: return left;
            }
            next();
            left = fold(make<TBinaryExpr>(op, bop, std::move(left), simpleExpression()), t);
        }
    }

    TExprP inExpression(const TScriptToken &op, TExprP left)
    {
        if (accept(Tok::LBracket)) {
            auto s = make<TInSetExpr>(op);
            s->operand = std::move(left);
            while (!is(Tok::RBracket)) {
                TExprP lo = expression();
                TExprP hi = accept(Tok::DotDot) ? expression() : nullptr;
                s->items.emplace_back(std::move(lo), std::move(hi));
                if (!accept(Tok::Comma))
                    break;
            }
            expect(Tok::RBracket);
            return s;
        }
        auto s = make<TInArrayExpr>(op);
        s->operand = std::move(left);
        s->array = simpleExpression();
        return s;
    }

    TExprP simpleExpression()
    {
        const TScriptToken &t = tok();
        TExprP left = term();
        for (;;) {
            const TScriptToken &op = tok();
            switch (op.kind) {
            case Tok::Plus: next(); left = fold(make<TBinaryExpr>(op, TBinOp::Add, std::move(left), term()), t); break;
            case Tok::Minus: next(); left = fold(make<TBinaryExpr>(op, TBinOp::Sub, std::move(left), term()), t); break;
            case Tok::KwOr: next(); left = fold(make<TLogicalExpr>(op, false, std::move(left), term()), t); break;
            case Tok::KwXor: next(); left = fold(make<TBinaryExpr>(op, TBinOp::Xor, std::move(left), term()), t); break;
            default: return left;
            }
        }
    }

    TExprP term()
    {
        const TScriptToken &t = tok();
        TExprP left = factor();
        for (;;) {
            const TScriptToken &op = tok();
            TBinOp bop;
            switch (op.kind) {
            case Tok::Star: bop = TBinOp::Mul; break;
            case Tok::Slash: bop = TBinOp::Div; break;
            case Tok::KwDiv: bop = TBinOp::IntDiv; break;
            case Tok::KwMod: bop = TBinOp::Mod; break;
            case Tok::KwShl: bop = TBinOp::Shl; break;
            case Tok::KwShr: bop = TBinOp::Shr; break;
            case Tok::KwAnd: next(); left = fold(make<TLogicalExpr>(op, true, std::move(left), factor()), t); continue;
            case Tok::KwAs: next(); expect(Tok::Name); continue;
            default: return left;
            }
            next();
            left = fold(make<TBinaryExpr>(op, bop, std::move(left), factor()), t);
        }
    }

    TExprP factor()
    {
        NestingGuard nesting(*this);
        const TScriptToken &t = tok();
        switch (t.kind) {
        case Tok::KwNot: next(); return fold(make<TUnaryExpr>(t, true, factor()), t);
        case Tok::Minus: next(); return fold(make<TUnaryExpr>(t, false, factor()), t);
        case Tok::Plus: next(); return factor();
        default: return designator(false);
        }
    }

    // A primary with its postfix chain: .member, [index], (call).
    TExprP designator(bool statementStart)
    {
        TExprP e = primary(statementStart);
        const TScriptTypeInfo *type = fLastType;
        for (;;) {
            const TScriptToken &t = tok();
            if (accept(Tok::Dot)) {
                const TScriptToken &name = expect(Tok::Name);
                auto m = make<TMemberExpr>(name);
                m->program = &fProgram;
                m->object = std::move(e);
                m->name = name.text.toLower();
                m->className = m->name == QLatin1String("classname");
                if (accept(Tok::LParen)) {
                    argumentList(m->args, Tok::RParen);
                } else if (accept(Tok::LBracket)) {
                    argumentList(m->args, Tok::RBracket);
                    m->indexed = true;
                }
                type = type && type->kind == TypeKind::Record && !m->indexed && m->args.args.empty()
                           ? fieldType(type->record, m->name) : nullptr;
                e = std::move(m);
            } else if (accept(Tok::LBracket)) {
                auto x = make<TIndexExpr>(t);
                x->base = std::move(e);
                argumentList(x->indices, Tok::RBracket);
                type = elementType(type, x->indices.args.size());
                e = std::move(x);
                openArrayIndex(e);
            } else if (is(Tok::Caret)) {
                next();
            } else {
                fLastType = type;
                return e;
            }
        }
    }

    // The declared type of an item n indices into a value of the type: an array's
    // element, a string's character.
    const TScriptTypeInfo *elementType(const TScriptTypeInfo *type, size_t n)
    {
        for (; type && n > 0; --n)
            if (type->kind == TypeKind::StaticArray || type->kind == TypeKind::DynArray)
                type = type->element;
            else if (type->kind == TypeKind::String)
                type = charType();
            else
                return nullptr;
        return type;
    }

    // x[i, ...] on a var open array: x[i] counted from 0, then the other indices on its item.
    void openArrayIndex(TExprP &e) const
    {
        auto &x = static_cast<TIndexExpr &>(*e);
        if (!dynamic_cast<TOpenArrayViewExpr *>(x.base.get()))
            return;
        x.fromZero = true;
        if (x.indices.args.size() == 1)
            return;
        auto outer = std::make_unique<TIndexExpr>();
        outer->line = x.line;
        outer->column = x.column;
        outer->unit = x.unit;
        outer->indices.args.assign(std::make_move_iterator(x.indices.args.begin() + 1),
                                   std::make_move_iterator(x.indices.args.end()));
        x.indices.args.resize(1);
        outer->base = std::move(e);
        e = std::move(outer);
    }

    void argumentList(TArgList &list, Tok close)
    {
        while (!is(close)) {
            list.args.push_back(expression());
            if (!accept(Tok::Comma))
                break;
        }
        expect(close);
    }

    TExprP primary(bool statementStart)
    {
        const TScriptToken &t = tok();
        fLastType = nullptr;
        switch (t.kind) {
        case Tok::Integer: next(); return make<TLiteralExpr>(t, TScriptValue(t.integer));
        case Tok::Float: next(); return make<TLiteralExpr>(t, TScriptValue(t.number));
        case Tok::String: next(); return make<TLiteralExpr>(t, TScriptValue(t.text));
        case Tok::KwNil: next(); return make<TLiteralExpr>(t, TScriptValue::nil());
        case Tok::LParen: {
            next();
            TExprP e = expression();
            expect(Tok::RParen);
            return e;
        }
        case Tok::LBracket: {
            next();
            auto a = make<TArrayLiteralExpr>(t);
            while (!is(Tok::RBracket)) {
                a->items.push_back(expression());
                if (!accept(Tok::Comma))
                    break;
            }
            expect(Tok::RBracket);
            return a;
        }
        case Tok::At: return routineReference();
        case Tok::Name: return name(statementStart);
        default: fail(QStringLiteral("Expression expected but %1 found").arg(found()));
        }
    }

    // @Name of one of the script's routines; a nested routine has no frame to run
    // in once its enclosing routine returned, so it cannot be referred to.
    TExprP routineReference()
    {
        next();
        const TScriptToken &t = expect(Tok::Name);
        const Symbol s = lookup(t.text.toLower());
        if (s.kind != Symbol::Kind::Routine)
            fail(QStringLiteral("Routine expected after '@': '%1'").arg(t.text), t.line, t.column);
        if (s.routine->level > 0)
            fail(QStringLiteral("A nested routine cannot be referred to: '%1'").arg(t.text), t.line, t.column);
        return make<TRoutineRefExpr>(t, s.routine);
    }

    TExprP name(bool statementStart)
    {
        const TScriptToken &t = next();
        const QString lower = t.text.toLower();
        if (fRoutine && !fRoutine->ownName.isEmpty() && lower == fRoutine->ownName && is(Tok::Assign) && statementStart) {
            fLastType = fRoutine->routine->slotTypes[size_t(fRoutine->routine->resultSlot)];
            return make<TLocalExpr>(t, fRoutine->routine->resultSlot);
        }
        bool knownField = false;
        std::vector<int> with = fWith.empty() ? std::vector<int>() : withSlots(lower, knownField);
        if (knownField) {
            const TScriptTypeInfo *type = fieldType(fWith[size_t(withIndex(with.front()))].record, lower);
            TExprP m = withMember(t, std::move(with));
            fLastType = type;
            return m;
        }
        Symbol s = lookup(lower);
        using K = Symbol::Kind;
        if (s.kind == K::None && !with.empty())
            return withMember(t, std::move(with));
        if (!with.empty() && (s.kind == K::HostObject || s.kind == K::Constant || s.kind == K::HostFunction))
            return withOrOuter(t, std::move(with), s);
        switch (s.kind) {
        case K::Local:
            fLastType = s.type;
            if (s.hops > 0)
                return make<TOuterLocalExpr>(t, s.hops, s.slot, false);
            return make<TLocalExpr>(t, s.slot);
        case K::VarParam: {
            TExprP p = s.hops > 0 ? TExprP(make<TOuterLocalExpr>(t, s.hops, s.slot, true))
                                  : TExprP(make<TVarParamExpr>(t, s.slot));
            if (s.varType && s.varType->kind == TypeKind::DynArray) // an open array: indexed from 0
                return make<TOpenArrayViewExpr>(t, std::move(p));
            return p;
        }
        case K::Global: fLastType = s.type; return make<TGlobalExpr>(t, s.cell);
        case K::HostObject:
        case K::Constant:
        case K::HostFunction: return outerName(t, s);
        case K::Routine: return routineCall(t, s.routine);
        case K::HostClass: return classMember(t, s.cls);
        case K::Unit: return unitMember(t, *s.unit);
        case K::Type: return typeCast(t, s.type);
        case K::None: break;
        }
        auto simple = simpleTypes().constFind(lower);
        if (simple != simpleTypes().constEnd() && is(Tok::LParen)) {
            if (TExprP cast = ordinalCast(t, lower))
                return cast;
            return typeCast(t, *simple == TypeKind::Variant ? nullptr : simpleType(*simple));
        }
        if (is(Tok::Dot) || is(Tok::LBracket) || is(Tok::Assign))
            fail(QStringLiteral("Undeclared identifier: '%1'").arg(t.text), t.line, t.column);
        // Perhaps a routine declared further down the unit: settled at the unit's end.
        auto call = make<TCallRoutineExpr>(t);
        call->name = t.text;
        if (accept(Tok::LParen))
            argumentList(call->args, Tok::RParen);
        fPending.push_back(call.get());
        return call;
    }

    TExprP outerName(const TScriptToken &t, const Symbol &s)
    {
        if (s.kind == Symbol::Kind::HostObject)
            return make<TGlobalExpr>(t, s.cell, !s.writable);
        if (s.kind == Symbol::Kind::Constant)
            return make<TLiteralExpr>(t, s.value);
        return hostCall(t, s.function);
    }

    // Which of the two a name inside a with means is settled when run: the with objects'
    // classes are known only then. Where the outer name cannot stand as written (a routine
    // without its arguments, say), the name is a member.
    TExprP withOrOuter(const TScriptToken &t, std::vector<int> with, const Symbol &s)
    {
        const size_t start = fPos;
        TExprP member = withMember(t, std::move(with));
        const size_t end = fPos;
        const size_t pending = fPending.size();
        fPos = start;
        TExprP outer;
        try {
            outer = outerName(t, s);
        } catch (const TScriptCompileError &) {
        }
        fLastType = nullptr;
        if (!outer || fPos != end) {
            fPending.resize(pending);
            fPos = end;
            return member;
        }
        auto x = make<TWithOrOuterExpr>(t);
        x->probe = static_cast<const TWithObjectExpr *>(static_cast<TMemberExpr &>(*member).object.get());
        x->member = std::move(member);
        x->outer = std::move(outer);
        return x;
    }

    TExprP typeCast(const TScriptToken &t, const TScriptTypeInfo *type)
    {
        expect(Tok::LParen);
        TExprP e = expression();
        expect(Tok::RParen);
        return fold(make<TConvertExpr>(t, converting(type), std::move(e)), t);
    }

    TExprP routineCall(const TScriptToken &t, TScriptRoutine *r)
    {
        auto call = make<TCallRoutineExpr>(t);
        call->name = r->name;
        call->routine = r;
        if (r->level > 0) // the caller is the enclosing routine, or nested in it
            call->hops = fRoutine->routine->level - r->level + 1;
        if (accept(Tok::LParen))
            argumentList(call->args, Tok::RParen);
        if (r->body || !r->slotTypes.empty() || r->paramCount > 0)
            checkRoutineArgs(*call);
        else
            fPending.push_back(call.get());
        return call;
    }

    void checkRoutineArgs(TCallRoutineExpr &call)
    {
        const TScriptRoutine &r = *call.routine;
        const int n = int(call.args.args.size());
        if (n < r.minArgs || n > r.paramCount)
            fail(n < r.minArgs ? QStringLiteral("Not enough actual parameters for '%1'").arg(r.name)
                               : QStringLiteral("Too many actual parameters for '%1'").arg(r.name),
                 call.line, call.column);
        for (int i = 0; i < n; ++i)
            if (r.varParams[size_t(i)] && !call.args.args[size_t(i)]->assignable())
                fail(QStringLiteral("Variable required for argument %1 of '%2'").arg(i + 1).arg(r.name),
                     call.args.args[size_t(i)]->line, call.args.args[size_t(i)]->column);
    }

    void checkHostArgs(const TScriptSignature &sig, const TArgList &args, const QString &name, const TScriptToken &t)
    {
        const int n = int(args.args.size());
        if (n < sig.minArgs)
            fail(QStringLiteral("Not enough actual parameters for '%1'").arg(name), t.line, t.column);
        if (sig.maxArgs >= 0 && n > sig.maxArgs)
            fail(QStringLiteral("Too many actual parameters for '%1'").arg(name), t.line, t.column);
        for (int i = 0; i < n && i < 32; ++i)
            if ((sig.varMask >> i) & 1 && !args.args[size_t(i)]->assignable())
                fail(QStringLiteral("Variable required for argument %1 of '%2'").arg(i + 1).arg(name),
                     args.args[size_t(i)]->line, args.args[size_t(i)]->column);
    }

    TExprP hostCall(const TScriptToken &t, const TScriptFunction *fn)
    {
        if (TExprP bound = typeBound(t, fn))
            return bound;
        if (TExprP sized = typedSetLength(t, fn))
            return sized;
        auto call = make<TCallHostExpr>(t);
        call->function = fn;
        if (accept(Tok::LParen))
            argumentList(call->args, Tok::RParen);
        checkHostArgs(fn->signature, call->args, fn->name, t);
        return openArrayBound(t, std::move(call));
    }

    // Low, High or Length of a var open array answered from the caller's item count, so a
    // loop asking each time copies nothing; any other call as it is.
    TExprP openArrayBound(const TScriptToken &t, std::unique_ptr<TCallHostExpr> call)
    {
        if (call->args.args.size() != 1 || !dynamic_cast<TOpenArrayViewExpr *>(call->args.args[0].get()))
            return call;
        using B = TOpenArrayBoundExpr::Bound;
        std::optional<B> bound;
        for (auto [name, b] : {std::pair{"Low", B::Low}, {"High", B::High}, {"Length", B::Length}})
            if (call->function->name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                bound = b;
        if (!bound)
            return call;
        auto x = make<TOpenArrayBoundExpr>(t);
        x->function = call->function;
        x->args = std::move(call->args);
        x->bound = *bound;
        return x;
    }

    // Low(T) and High(T) of an ordinal or static array type name: the type's bound, a
    // constant. Null (nothing read) when the call is not of that form.
    TExprP typeBound(const TScriptToken &t, const TScriptFunction *fn)
    {
        const bool low = fn->name.compare(QLatin1String("Low"), Qt::CaseInsensitive) == 0;
        if ((!low && fn->name.compare(QLatin1String("High"), Qt::CaseInsensitive) != 0) || !is(Tok::LParen)
            || peek().kind != Tok::Name || peek(2).kind != Tok::RParen)
            return nullptr;
        std::optional<TScriptValue> bound = typeBoundOf(peek().text.toLower(), low);
        if (!bound)
            return nullptr;
        next();
        next();
        next();
        return make<TLiteralExpr>(t, *bound);
    }

    // SetLength(v, ...) of a variable declared as a dynamic array: its new items start as
    // the element type's values (0 for integers). Null (nothing read) for any other call.
    TExprP typedSetLength(const TScriptToken &t, const TScriptFunction *fn)
    {
        if (fn->name.compare(QLatin1String("SetLength"), Qt::CaseInsensitive) != 0 || !is(Tok::LParen)
            || peek().kind != Tok::Name || peek(2).kind != Tok::Comma)
            return nullptr;
        const Symbol s = lookup(peek().text.toLower());
        const TScriptTypeInfo *type = s.kind == Symbol::Kind::VarParam ? s.varType : s.type;
        if ((s.kind != Symbol::Kind::Local && s.kind != Symbol::Kind::Global && s.kind != Symbol::Kind::VarParam)
            || !type || type->kind != TypeKind::DynArray)
            return nullptr;
        auto call = make<TSetLengthExpr>(t);
        call->function = fn;
        call->program = &fProgram;
        call->type = type;
        next();
        argumentList(call->args, Tok::RParen);
        checkHostArgs(fn->signature, call->args, fn->name, t);
        return call;
    }

    std::optional<TScriptValue> typeBoundOf(const QString &lower, bool low) const
    {
        const Symbol s = lookup(lower);
        if (s.kind == Symbol::Kind::Type)
            return declaredTypeBound(s.type, low);
        if (s.kind != Symbol::Kind::None)
            return std::nullopt;
        if (const std::optional<OrdinalRange> range = ordinalTypeRange(lower))
            return ScriptOrdinalValue(range->kind, low ? range->low : range->high);
        return std::nullopt;
    }

    // The range of a built-in ordinal type's name.
    static std::optional<OrdinalRange> ordinalTypeRange(const QString &lower)
    {
        struct Range
        {
            const char *name;
            TScriptOrdinal kind;
            int64_t low, high;
        };
        using O = TScriptOrdinal;
        static constexpr Range ranges[] = {
            {"integer", O::Integer, INT32_MIN, INT32_MAX}, {"longint", O::Integer, INT32_MIN, INT32_MAX},
            {"int32", O::Integer, INT32_MIN, INT32_MAX}, {"int64", O::Integer, INT64_MIN, INT64_MAX},
            {"nativeint", O::Integer, INT64_MIN, INT64_MAX}, {"cardinal", O::Integer, 0, UINT32_MAX},
            {"longword", O::Integer, 0, UINT32_MAX}, {"uint32", O::Integer, 0, UINT32_MAX},
            {"word", O::Integer, 0, UINT16_MAX}, {"byte", O::Integer, 0, UINT8_MAX},
            {"smallint", O::Integer, INT16_MIN, INT16_MAX}, {"shortint", O::Integer, INT8_MIN, INT8_MAX},
            {"boolean", O::Boolean, 0, 1}, {"char", O::Char, 0, 0xFFFF}, {"widechar", O::Char, 0, 0xFFFF},
            {"ansichar", O::Char, 0, UINT8_MAX},
        };
        for (const Range &r : ranges)
            if (lower == QLatin1String(r.name))
                return OrdinalRange{r.kind, r.low, r.high};
        return std::nullopt;
    }

    // Byte(x), Integer(c), Char(n): the operand's ordinal in the type's range. Null (nothing
    // read) for a name that is no integer or character type.
    TExprP ordinalCast(const TScriptToken &t, const QString &lower)
    {
        const std::optional<OrdinalRange> range = ordinalTypeRange(lower);
        if (!range || range->kind == TScriptOrdinal::Boolean)
            return nullptr;
        auto cast = make<TOrdinalCastExpr>(t);
        cast->kind = range->kind;
        cast->low = range->low;
        cast->high = range->high;
        expect(Tok::LParen);
        cast->operand = expression();
        const bool variable = isVariable(*cast->operand);
        cast->variant = !fLastType && variable;
        cast->character = cast->operand->isConstant() || (variable && isCharType(fLastType));
        expect(Tok::RParen);
        return fold(std::move(cast), t);
    }

    // A variable, or an item of one, read as it is stored (not a parameter passed by reference).
    static bool isVariable(const TExpr &e)
    {
        if (const auto *outer = dynamic_cast<const TOuterLocalExpr *>(&e))
            return !outer->byRef;
        return typeid(e) == typeid(TLocalExpr) || typeid(e) == typeid(TGlobalExpr) || typeid(e) == typeid(TIndexExpr);
    }

    // The bound of a declared type: an enumeration's or subrange's, a static array's index,
    // False or True of a Boolean type. None for a type without bounds.
    static std::optional<TScriptValue> declaredTypeBound(const TScriptTypeInfo *type, bool low)
    {
        if (!type)
            return std::nullopt;
        if (type->kind == TypeKind::Boolean)
            return TScriptValue(!low);
        if (type->high < type->low)
            return std::nullopt;
        const int64_t bound = low ? type->low : type->high;
        switch (type->kind) {
        case TypeKind::Integer: return TScriptValue(bound);
        case TypeKind::String: return ScriptOrdinalValue(TScriptOrdinal::Char, bound);
        case TypeKind::StaticArray: return ScriptOrdinalValue(type->index, bound);
        default: return std::nullopt;
        }
    }

    TExprP classMember(const TScriptToken &t, const TScriptClass *cls)
    {
        if (is(Tok::LParen)) // a cast to the class: the value as it is
            return typeCast(t, nullptr);
        expect(Tok::Dot);
        const TScriptToken &name = expect(Tok::Name);
        const TScriptMember m = cls->find(name.text.toLower());
        if (m.kind != TScriptMember::Kind::Constructor && m.kind != TScriptMember::Kind::ClassFunction)
            fail(QStringLiteral("Unknown class member: '%1.%2'").arg(cls->name(), name.text), name.line, name.column);
        auto call = make<TStaticCallExpr>(name);
        call->function = m.function;
        if (accept(Tok::LParen))
            argumentList(call->args, Tok::RParen);
        checkHostArgs(m.function->signature, call->args, m.function->name, name);
        return call;
    }

    TExprP unitMember(const TScriptToken &t, const UnitScope &unit)
    {
        expect(Tok::Dot);
        const TScriptToken &name = expect(Tok::Name);
        auto it = unit.names.constFind(name.text.toLower());
        if (it == unit.names.constEnd())
            fail(QStringLiteral("Undeclared identifier: '%1.%2'").arg(t.text, name.text), name.line, name.column);
        const Symbol &s = *it;
        using K = Symbol::Kind;
        switch (s.kind) {
        case K::Global: fLastType = s.type; return make<TGlobalExpr>(name, s.cell);
        case K::Constant: return make<TLiteralExpr>(name, s.value);
        case K::Routine: return routineCall(name, s.routine);
        default: fail(QStringLiteral("Undeclared identifier: '%1.%2'").arg(t.text, name.text), name.line, name.column);
        }
    }

    // Calls of names that were unknown where they were written: now the unit's routines.
    void resolvePending()
    {
        for (TCallRoutineExpr *call : fPending) {
            if (!call->routine) {
                const Symbol s = fScope.names.value(call->name.toLower());
                if (s.kind != Symbol::Kind::Routine)
                    fail(QStringLiteral("Undeclared identifier: '%1'").arg(call->name), call->line, call->column);
                call->routine = s.routine;
            }
            checkRoutineArgs(*call);
        }
    }

    CompileState &fState;
    TScriptProgram &fProgram;
    UnitScope &fScope;
    int fUnitIndex;
    QString fUnitName;
    TScriptUnit *fUnit = nullptr;
    std::vector<TScriptToken> fTokens;
    size_t fPos = 0;
    TScriptRoutine *fMain = nullptr;
    RoutineScope *fRoutine = nullptr;
    bool fInterface = false;
    int fLoopDepth = 0;
    int fNesting = 0;
    QString fTypeName;
    const TScriptTypeInfo *fLastType = nullptr; // declared type of the last variable named
    const TScriptTypeInfo *fSimple[8] = {};
    const TScriptTypeInfo *fChar = nullptr;
    std::vector<TCallRoutineExpr *> fPending;
    struct WithEntry
    {
        int slot;
        int record; // the record type when known, else -1
    };
    std::vector<WithEntry> fWith;
    std::map<TScriptRoutine *, const TScriptTypeInfo *> fForwardResult;
    std::map<TScriptRoutine *, std::vector<std::pair<QString, Symbol>>> fParamNames;
};

} // namespace

std::unique_ptr<TScriptProgram> ScriptCompile(const QString &text,
                                              const std::vector<std::shared_ptr<const TScriptLibrary>> &libraries,
                                              const TScriptUnitResolver &resolver)
{
    auto program = std::make_unique<TScriptProgram>();
    program->units.push_back(std::make_unique<TScriptUnit>());
    CompileState state(*program, libraries, resolver);
    UnitScope scope;
    UnitCompiler(state, scope, 0, QString(), text).compileUnit();
    return program;
}
