// The engine's API as the program's interpreter object uses it: compile, run,
// call by name, routine names, error places, and the bounds that stop a script.
#include "script/ZulScriptEngine.h"
#include "tests/script/ZulScriptTestHost.h"

#include "platform/ZulThreadStack.h"

#include <QObject>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace {

TEST(ZulScriptEngine, RunAnswersTheValueTheMainBlockLeftInResult)
{
    TScriptEngine engine;
    ASSERT_TRUE(engine.compile(QStringLiteral("var a: integer;\na := 20;\nResult := a + 22;")));
    TScriptValue result;
    ASSERT_TRUE(engine.run(result));
    EXPECT_EQ(result.toInt(), 42);
}

TEST(ZulScriptEngine, CallRunsANamedRoutineWithArgumentsAndSeesGlobalsOfTheRun)
{
    TScriptEngine engine;
    ASSERT_TRUE(engine.compile(QStringLiteral(
        "var Prefix;\n"
        "function Greet(Name: string; Times: integer = 1): string;\n"
        "var i: integer;\n"
        "begin\n"
        "  for i := 1 to Times do Result := Result + Prefix + Name;\n"
        "end;\n"
        "procedure Nothing; begin end;\n"
        "Prefix := '>';\n")));
    TScriptValue result;
    ASSERT_TRUE(engine.run(result));
    EXPECT_EQ(engine.call(QStringLiteral("GREET"), {TScriptValue("ab"), TScriptValue(2)}, result),
              TScriptCallResult::Done);
    EXPECT_EQ(result.toString(), QStringLiteral(">ab>ab"));
    EXPECT_EQ(engine.call(QStringLiteral("greet"), {TScriptValue("x")}, result), TScriptCallResult::Done);
    EXPECT_EQ(result.toString(), QStringLiteral(">x"));
    EXPECT_EQ(engine.call(QStringLiteral("Missing"), {}, result), TScriptCallResult::NotFound);
    EXPECT_EQ(engine.call(QStringLiteral("Greet"), {}, result), TScriptCallResult::Failed);
    EXPECT_EQ(engine.routineNames(), QStringList({QStringLiteral("Greet"), QStringLiteral("Nothing")}));
}

TEST(ZulScriptEngine, ErrorsCarryKindMessagePlaceAndUnit)
{
    TScriptEngine engine;
    engine.setUnitResolver([](const QString &name) -> std::optional<QString> {
        if (name.compare(QLatin1String("Tools"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("function Half(x): integer;\nbegin\n  Result := x div 0;\nend;\n");
        return std::nullopt;
    });
    ASSERT_FALSE(engine.compile(QStringLiteral("uses Tools;\nWriteX(1);")));
    EXPECT_EQ(engine.error().kind, TScriptError::Kind::Compile);
    EXPECT_EQ(engine.error().text(), QStringLiteral("Undeclared identifier: 'WriteX' at line 2, column 1"));

    ASSERT_TRUE(engine.compile(QStringLiteral("uses Tools;\n\nHalf(3);")));
    TScriptValue result;
    ASSERT_FALSE(engine.run(result));
    EXPECT_EQ(engine.error().kind, TScriptError::Kind::Run);
    EXPECT_EQ(engine.error().className, QStringLiteral("EDivByZero"));
    EXPECT_EQ(engine.error().text(), QStringLiteral("Division by zero at line 3, column 3 in unit Tools"));

    EXPECT_FALSE(engine.compile(QStringLiteral("uses Nowhere;")));
    EXPECT_EQ(engine.error().text(), QStringLiteral("Unit not found: 'Nowhere' at line 1, column 6"));
}

// Scripts that would run forever or exhaust memory end with a run error that no
// script handler can swallow.
TEST(ZulScriptEngine, BoundsEndRunawayScriptsWithARunError)
{
    struct Case
    {
        const char *script;
        const char *message;
    };
    const Case cases[] = {
        {"while True do try except end;", "Script stopped"},
        {"procedure P; begin try P; except end; end;\nP;", "Stack overflow"},
        {"var s: string;\ns := 'x';\nwhile True do try s := s + s; except end;", "Out of memory"},
        {"var a;\na := VarArrayCreate([0, 100000000], varVariant);", "Out of memory"},
    };
    for (const Case &c : cases) {
        TScriptEngine engine;
        int polls = 0;
        engine.setStopCheck([&polls] { return ++polls > 100; });
        TScriptLimits limits;
        limits.maxDepth = 200;
        limits.maxStringLength = 1 << 20;
        engine.setLimits(limits);
        ASSERT_TRUE(engine.compile(QString::fromLatin1(c.script))) << c.script;
        TScriptValue result;
        EXPECT_FALSE(engine.run(result)) << c.script;
        EXPECT_TRUE(engine.error().message.contains(QLatin1String(c.message)))
            << c.script << ": " << engine.error().text().toStdString();
        // The engine stays usable after the bound.
        ASSERT_TRUE(engine.compile(QStringLiteral("Result := 1;")));
        EXPECT_TRUE(engine.run(result));
    }
}

// A loop of few steps that each make, grow or walk a long text or array is checked as
// often as its cost says, not once in thousands of steps: the stop check comes after
// each costly step.
TEST(ZulScriptEngine, CostlyStepsBringTheStopCheckNearer)
{
    struct Case
    {
        const char *script;
        int steps;
    };
    const Case cases[] = {
        {"var i: integer; s: string;\nfor i := 1 to 200 do s := StringOfChar('x', 1000000);", 200},
        {"var i: integer; s: string;\nfor i := 1 to 200 do begin s := ''; s := s + StringOfChar('x', 1000000); end;", 200},
        {"var i, n: integer; s: string;\ns := StringOfChar('x', 1000000);\nfor i := 1 to 200 do n := Pos('y', s);", 200},
        {"var i: integer; a: array of string;\nfor i := 1 to 200 do begin SetLength(a, 0); SetLength(a, 100000); end;", 200},
    };
    for (const Case &c : cases) {
        TScriptEngine engine;
        int polls = 0;
        engine.setStopCheck([&polls] { ++polls; return false; });
        ASSERT_TRUE(engine.compile(QString::fromLatin1(c.script))) << c.script;
        TScriptValue result;
        ASSERT_TRUE(engine.run(result)) << c.script << ": " << engine.error().text().toStdString();
        EXPECT_GE(polls, c.steps - 1) << c.script; // the last step ends the loop before a poll
    }
}

// One step that makes or copies a long text or array asks the stop check as it goes: the time
// bound holds however long the step takes. Each script is run first without its last step,
// to count the checks before it (a call after the setup takes the check its cost brought
// near); the stop check then answers "stop" from the first check after those, which only the
// last step itself can ask (nothing polls after it).
TEST(ZulScriptEngine, OneHugeStepAsksTheStopCheckAsItGoes)
{
    struct Case
    {
        const char *before;
        const char *step;
    };
    const Case cases[] = {
        {"", "s := StringOfChar('x', 10000000);"},
        {"a := StringOfChar('x', 6000000);", "s := a + a;"},
        {"a := StringOfChar('x', 10000000); s := 'y';", "s := s + a;"},
        {"a := StringOfChar('x', 10000000);", "s := Copy(a, 2, 9000000);"},
        {"", "SetLength(s, 10000000);"},
        {"", "SetLength(v, 2000000);"},
        {"SetLength(v, 2000000);", "w := Copy(v, 0, 2000000);"},
    };
    const QString head = QStringLiteral("var a, s: string; v, w: array of string; i: integer;\n");
    for (const Case &c : cases) {
        TScriptEngine engine;
        int checks = 0;
        engine.setStopCheck([&checks] { ++checks; return false; });
        const QString before = head + QString::fromLatin1(c.before) + QStringLiteral("\ni := Length(a);\n");
        ASSERT_TRUE(engine.compile(before)) << c.before;
        TScriptValue result;
        ASSERT_TRUE(engine.run(result)) << c.before;
        const int setupChecks = checks;

        TScriptEngine stopped;
        checks = 0;
        stopped.setStopCheck([&checks, setupChecks] { return ++checks > setupChecks; });
        ASSERT_TRUE(stopped.compile(before + QString::fromLatin1(c.step))) << c.step;
        EXPECT_FALSE(stopped.run(result)) << c.step;
        EXPECT_TRUE(stopped.error().message.contains(QLatin1String("Script stopped")))
            << c.step << ": " << stopped.error().text().toStdString();
    }
}

// What an engine's strings and arrays hold together is bounded, across its runs: a script
// that keeps too much ends with "Out of memory", which no handler catches; what it lets go
// no longer counts.
TEST(ZulScriptEngine, TheMemoryAScriptHoldsIsBounded)
{
    TScriptEngine engine;
    TScriptLimits limits;
    limits.maxMemory = 64 * 1024 * 1024;
    engine.setLimits(limits);
    ASSERT_TRUE(engine.compile(QStringLiteral(
        "var Kept: array of string;\n"
        "procedure Keep(n: integer);\n"
        "var i: integer;\n"
        "begin\n"
        "  for i := 1 to n do begin SetLength(Kept, Length(Kept) + 1); Kept[High(Kept)] := StringOfChar('x', 4000000); end;\n"
        "end;\n"
        "procedure Churn;\n"
        "var i: integer; s: string;\n"
        "begin\n"
        "  for i := 1 to 100 do s := StringOfChar('y', 10000000);\n"
        "end;\n"
        "procedure Hoard;\n"
        "begin\n"
        "  try Keep(20); except end;\n"
        "end;\n"
        "procedure Drop; begin SetLength(Kept, 0); end;\n")));
    TScriptValue result;
    ASSERT_TRUE(engine.run(result));
    EXPECT_EQ(engine.call(QStringLiteral("Churn"), {}, result), TScriptCallResult::Done) << engine.error().text().toStdString();
    // 8 MB a call: seven calls keep 56 MB ...
    for (int call = 0; call < 7; ++call)
        ASSERT_EQ(engine.call(QStringLiteral("Keep"), {TScriptValue(1)}, result), TScriptCallResult::Done) << call;
    // ... and an eighth would pass 64 MB.
    EXPECT_EQ(engine.call(QStringLiteral("Keep"), {TScriptValue(1)}, result), TScriptCallResult::Failed);
    EXPECT_EQ(engine.error().message, QStringLiteral("Out of memory"));
    ASSERT_EQ(engine.call(QStringLiteral("Drop"), {}, result), TScriptCallResult::Done);
    EXPECT_EQ(engine.call(QStringLiteral("Hoard"), {}, result), TScriptCallResult::Failed);
    EXPECT_EQ(engine.error().message, QStringLiteral("Out of memory"));
    ASSERT_EQ(engine.call(QStringLiteral("Drop"), {}, result), TScriptCallResult::Done);
    EXPECT_EQ(engine.call(QStringLiteral("Keep"), {TScriptValue(7)}, result), TScriptCallResult::Done)
        << engine.error().text().toStdString();
}

// Stopping every run (the program ending) ends a script running on another thread at its
// next poll; a run that starts afterwards is not stopped.
TEST(ZulScriptEngine, StoppingEveryRunEndsARunawayScriptOnAnotherThread)
{
    std::atomic<bool> running{false};
    QString outcome;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        TScriptEngine engine;
        TScriptLibrary flag;
        flag.addFunction(QStringLiteral("Started"), {0, 0, 0}, [&running](TScriptArgs &) {
            running = true;
            return TScriptValue();
        });
        engine.addLibrary(std::make_shared<TScriptLibrary>(flag));
        if (!engine.compile(QStringLiteral("Started;\nwhile True do try except end;")))
            return;
        TScriptValue result;
        if (!engine.run(result))
            outcome = engine.error().message;
    }));
    thread->start();
    while (!running)
        QThread::msleep(1);
    TScriptContext::stopAllRuns();
    ASSERT_TRUE(thread->wait(10000));
    EXPECT_EQ(outcome, QStringLiteral("Script stopped"));

    TScriptEngine after;
    ASSERT_TRUE(after.compile(QStringLiteral("var i: integer;\nfor i := 1 to 100000 do ;\nResult := i;")));
    TScriptValue result;
    ASSERT_TRUE(after.run(result)) << after.error().text().toStdString();
}

// Calls Depth(n) (recursing n deep below the call) on a thread of the stack size given;
// answers the error text, empty when it succeeded.
QString recurseOnThread(size_t stackSize, int n)
{
    QString outcome;
    std::unique_ptr<QThread> thread(QThread::create([&outcome, n] {
        TScriptEngine engine;
        if (!engine.compile(QStringLiteral("function Depth(n: integer): integer;\n"
                                           "begin\n"
                                           "  if n = 0 then Result := 0 else Result := 1 + Depth(n - 1);\n"
                                           "end;"))) {
            outcome = engine.error().text();
            return;
        }
        TScriptValue result;
        if (engine.call(QStringLiteral("Depth"), {TScriptValue(n)}, result) != TScriptCallResult::Done)
            outcome = engine.error().message;
        else if (result.toInt() != n)
            outcome = QStringLiteral("wrong result %1").arg(result.toInt());
    }));
    thread->setStackSize(uint(stackSize));
    thread->start();
    thread->wait();
    return outcome;
}

// The deepest recursion the default bound allows fits the stack of the program's worker
// threads, sanitizer build included. (One call more is the bound's run error, as in
// BoundsEndRunawayScriptsWithARunError; unwinding 10 000 frames takes seconds under ASan.)
TEST(ZulScriptEngine, RecursionReachesTheDefaultDepthOnAWorkerThread)
{
    EXPECT_EQ(recurseOnThread(kZulWorkerStackSize, 10000), QString());
}

// On a thread whose stack ends long before the depth bound, the run stops with the same
// error before the stack runs out.
TEST(ZulScriptEngine, RecursionOnASmallStackStopsWithARunErrorNotACrash)
{
    EXPECT_EQ(recurseOnThread(1 << 20, 10000), QStringLiteral("Stack overflow"));
    EXPECT_EQ(recurseOnThread(1 << 20, 50), QString());
}

TEST(ZulScriptEngine, HostObjectFreedByItsOwnerGivesARunErrorNotACrash)
{
    auto lib = std::make_shared<TScriptLibrary>();
    TScriptClass &cls = lib->addClass(QStringLiteral("TThing"));
    cls.property(QStringLiteral("Name"), 0,
                 [](void *self, TScriptArgs &) { return TScriptValue(static_cast<QObject *>(self)->objectName()); });
    auto *thing = new QObject;
    thing->setObjectName(QStringLiteral("first"));
    lib->setObject(QStringLiteral("Thing"), TScriptValue::qobject(thing, &cls));
    TScriptEngine engine;
    engine.addLibrary(lib);
    ASSERT_TRUE(engine.compile(QStringLiteral("Result := Thing.Name;")));
    TScriptValue result;
    ASSERT_TRUE(engine.run(result));
    EXPECT_EQ(result.toString(), QStringLiteral("first"));
    delete thing;
    EXPECT_FALSE(engine.run(result));
    EXPECT_TRUE(engine.error().message.contains(QLatin1String("freed"))) << engine.error().text().toStdString();
}

// A var parameter changes the host's value only when the host passed a reference to it, as an
// event passes CanClose; a plain argument is a copy.
TEST(ZulScriptEngine, VarParameterOfACalledRoutineChangesTheHostsValueOnlyThroughAReference)
{
    TScriptEngine engine;
    ASSERT_TRUE(engine.compile(QStringLiteral("function Bump(var x): integer; begin x := x + 1; Result := x; end;\n"
                                              "function Plus(a, b: integer): integer; begin a := a + b; Result := a; end;")));
    TScriptValue result;
    const TScriptValue arg(5);
    ASSERT_EQ(engine.call(QStringLiteral("Bump"), {arg}, result), TScriptCallResult::Done);
    EXPECT_EQ(result.toInt(), 6);
    EXPECT_EQ(arg.toInt(), 5);

    TScriptValue shared(5);
    ASSERT_EQ(engine.call(QStringLiteral("Bump"), {TScriptValue::ref(&shared)}, result), TScriptCallResult::Done);
    EXPECT_EQ(shared.toInt(), 6);
    ASSERT_EQ(TScriptEngine::callReference(engine.routineReference(QStringLiteral("Bump")), {TScriptValue::ref(&shared)},
                                           result),
              TScriptCallResult::Done);
    EXPECT_EQ(shared.toInt(), 7);
    ASSERT_EQ(engine.call(QStringLiteral("Plus"), {TScriptValue::ref(&shared), TScriptValue(3)}, result),
              TScriptCallResult::Done);
    EXPECT_EQ(result.toInt(), 10);
    EXPECT_EQ(shared.toInt(), 7) << "a value parameter never writes through";
}

TEST(ZulScriptEngine, NestedRoutinesAreNoEntryPoints)
{
    TScriptEngine engine;
    ASSERT_TRUE(engine.compile(QStringLiteral(
        "function Outer(x): integer;\n"
        "  function Inner: integer; begin Result := x + 1; end;\n"
        "begin Result := Inner; end;\n")));
    TScriptValue result;
    EXPECT_EQ(engine.call(QStringLiteral("Inner"), {}, result), TScriptCallResult::NotFound);
    EXPECT_TRUE(engine.routineReference(QStringLiteral("Inner")).isNull());
    EXPECT_EQ(engine.routineNames(), QStringList({QStringLiteral("Outer")}));
    ASSERT_EQ(engine.call(QStringLiteral("Outer"), {TScriptValue(4)}, result), TScriptCallResult::Done);
    EXPECT_EQ(result.toInt(), 5);
}

// A host keeps a script routine as an event handler and calls it after the run; the
// handler sees the script's globals, reports its failure, and is inert once the
// program it belongs to is gone.
TEST(ZulScriptEngine, RoutineReferenceIsCalledBackLaterAndOutlivesItsProgramHarmlessly)
{
    TScriptValue kept;
    auto lib = std::make_shared<TScriptLibrary>();
    lib->addFunction(QStringLiteral("Keep"), {1, 1}, [&kept](TScriptArgs &a) {
        kept = a[0];
        return TScriptValue();
    });
    auto engine = std::make_unique<TScriptEngine>();
    engine->addLibrary(lib);
    ASSERT_TRUE(engine->compile(QStringLiteral(
        "var Total: integer;\n"
        "function OnValue(v: integer): integer; begin Total := Total + v; Result := Total; end;\n"
        "procedure Fail(v); begin raise Exception.Create('bad ' + IntToStr(v)); end;\n"
        "Total := 10;\n"
        "Keep(@OnValue);\n")));
    TScriptValue result;
    ASSERT_TRUE(engine->run(result));
    ASSERT_TRUE(ScriptIsRoutineReference(kept));
    ASSERT_EQ(TScriptEngine::callReference(kept, {TScriptValue(5)}, result), TScriptCallResult::Done);
    EXPECT_EQ(result.toInt(), 15);
    ASSERT_EQ(TScriptEngine::callReference(kept, {TScriptValue(1)}, result), TScriptCallResult::Done);
    EXPECT_EQ(result.toInt(), 16);

    TScriptError error;
    const TScriptValue fail = engine->routineReference(QStringLiteral("fail"));
    ASSERT_EQ(TScriptEngine::callReference(fail, {TScriptValue(7)}, result, &error), TScriptCallResult::Failed);
    EXPECT_EQ(error.message, QStringLiteral("bad 7"));
    EXPECT_EQ(error.line, 3);
    EXPECT_EQ(TScriptEngine::callReference(TScriptValue(3), {}, result), TScriptCallResult::NotFound);

    ASSERT_TRUE(engine->compile(QStringLiteral("function OnValue(v): integer; begin Result := 0; end;")));
    EXPECT_EQ(TScriptEngine::callReference(kept, {TScriptValue(1)}, result), TScriptCallResult::NotFound);
    const TScriptValue fresh = engine->routineReference(QStringLiteral("OnValue"));
    engine.reset();
    EXPECT_EQ(TScriptEngine::callReference(fresh, {TScriptValue(1)}, result), TScriptCallResult::NotFound);
}

TEST(ZulScriptValue, OperatorsFollowDelphiVariants)
{
    using namespace ScriptOps;
    EXPECT_EQ(add(TScriptValue("1"), TScriptValue(2)).toInt(), 3);
    EXPECT_EQ(add(TScriptValue("a"), TScriptValue("b")).toString(), QStringLiteral("ab"));
    EXPECT_TRUE(divide(TScriptValue(7), TScriptValue(2)).isDouble());
    EXPECT_EQ(mod(TScriptValue(-7), TScriptValue(2)).toInt(), -1);
    EXPECT_EQ(intDiv(TScriptValue(-7), TScriptValue(2)).toInt(), -3);
    EXPECT_EQ(add(TScriptValue(INT64_MAX), TScriptValue(1)).toInt(), INT64_MIN);
    EXPECT_TRUE(equal(TScriptValue(2), TScriptValue(2.0)));
    EXPECT_LT(compare(TScriptValue("B"), TScriptValue("a")), 0);
    EXPECT_THROW(add(TScriptValue("x"), TScriptValue(1)), TScriptValueError);
    EXPECT_THROW(intDiv(TScriptValue(1), TScriptValue(0)), TScriptValueError);
}

TEST(ZulScriptValue, ArraysCopyOnWriteAndStringsShare)
{
    TScriptValue a = TScriptValue::array({TScriptValue(1), TScriptValue(2)});
    TScriptValue b = a;
    b.uniqueArray().items[0] = TScriptValue(9);
    EXPECT_EQ(a.rawArray()->items[0].toInt(), 1);
    EXPECT_EQ(b.rawArray()->items[0].toInt(), 9);
    TScriptValue s("abc");
    TScriptValue t = s;
    t.uniqueString() += QLatin1String("d");
    EXPECT_EQ(s.toString(), QStringLiteral("abc"));
    EXPECT_EQ(t.toString(), QStringLiteral("abcd"));
}

TEST(ZulScriptValue, FloatTextsAreDelphis)
{
    const std::pair<double, const char *> cases[] = {
        {0.1 + 0.2, "0.3"}, {1e20, "1E20"}, {1.5e-7, "1.5E-7"}, {0.0001, "0.0001"}, {-2.5, "-2.5"},
        {123456789012345.0, "123456789012345"}, {1e15, "1E15"}, {3.0, "3"},
    };
    for (auto [v, text] : cases)
        EXPECT_EQ(ScriptFloatToStr(v), QString::fromLatin1(text)) << v;
}

} // namespace
