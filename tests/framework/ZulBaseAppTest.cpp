#include "framework/ZulBaseApp.h"
#include "core/ZulError.h"
#include "tests/ZulTestApplication.h"

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment *const gApplication =
    ::testing::AddGlobalTestEnvironment(new ZulTestApplication);

// Opaque objects: the base only stores, compares and hands them on.
alignas(8) char gConnectionA, gConnectionB, gPascal, gNode;
TQamDatabase *const kDbA = reinterpret_cast<TQamDatabase *>(&gConnectionA);
TQamDatabase *const kDbB = reinterpret_cast<TQamDatabase *>(&gConnectionB);
TZulPascal *const kPascal = reinterpret_cast<TZulPascal *>(&gPascal);
IXMLNode *const kNode = reinterpret_cast<IXMLNode *>(&gNode);

// Writes down every call of the contract, in order, with what it was handed.
class RecordingApp : public TZulBaseApp
{
public:
    void Init() override { calls << QStringLiteral("Init"); }
    void RunConsole() override { calls << QStringLiteral("RunConsole"); }
    void RunGUI(QWidget *lForm) override
    {
        calls << QStringLiteral("RunGUI");
        form = lForm;
    }
    void AfterRunGUI() override { calls << QStringLiteral("AfterRunGUI"); }
    void AfterShowGUI() override { calls << QStringLiteral("AfterShowGUI"); }
    void BeforeRun() override { calls << QStringLiteral("BeforeRun"); }
    void BeforeEnd() override { calls << QStringLiteral("BeforeEnd"); }
    void BeforeClose() override { calls << QStringLiteral("BeforeClose"); }
    void RunTimer(int32_t lTimer) override { calls << QStringLiteral("RunTimer %1").arg(lTimer); }
    void InitPascal(TZulPascal *lPascal) override
    {
        calls << QStringLiteral("InitPascal");
        pascal = lPascal;
    }
    void WebAPIResultParseNode(const QString &CMD, IXMLNode *lNode) override
    {
        calls << QStringLiteral("WebAPIResultParseNode ") + CMD;
        node = lNode;
    }

    QStringList calls;
    QWidget *form = nullptr;
    TZulPascal *pascal = nullptr;
    IXMLNode *node = nullptr;
};

class RefusingApp : public TZulSimpleApp
{
public:
    RefusingApp() { throw ZulError(QStringLiteral("Brak licencji")); }
};

// Drives the whole contract once, in the order the framework uses it.
void driveContract(TZulBaseApp &lApp, QWidget *lForm)
{
    lApp.Init();
    lApp.BeforeRun();
    lApp.RunGUI(lForm);
    lApp.AfterRunGUI();
    lApp.AfterShowGUI();
    lApp.RunTimer(1);
    lApp.RunTimer(2);
    lApp.InitPascal(kPascal);
    lApp.WebAPIResultParseNode(QStringLiteral("config"), kNode);
    lApp.RunConsole();
    lApp.BeforeClose();
    lApp.BeforeEnd();
}

}  // namespace

TEST(ZulBaseApp, NoApplicationClassGivesTheDoNothingApplicationObject)
{
    struct Case
    {
        const char *what;
        TZulAppClass appClass;
    };
    const Case cases[] = {
        {"no class", TZulAppClass()},
        {"a class that makes nothing", [] { return std::unique_ptr<TZulBaseApp>(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TZulBaseApp> app = CreateAppObject(c.appClass);
        ASSERT_NE(dynamic_cast<TZulSimpleApp *>(app.get()), nullptr);
        EXPECT_EQ(app->DB(), nullptr);
        app->setDB(kDbA);
        int changes = 0;
        app->setOnDBChanged([&changes](TQamDatabase *, TQamDatabase *) { ++changes; });
        QWidget home;
        home.setWindowTitle(QStringLiteral("Home"));

        driveContract(*app, &home);

        // Nothing was drawn into the window, nothing shown, and the connection is as it was.
        EXPECT_TRUE(home.children().isEmpty());
        EXPECT_FALSE(home.isVisible());
        EXPECT_EQ(home.windowTitle(), QStringLiteral("Home"));
        EXPECT_EQ(app->DB(), kDbA);
        EXPECT_EQ(changes, 0);
    }
}

TEST(ZulBaseApp, ApplicationClassObjectGetsEveryCallWithWhatItWasHanded)
{
    std::unique_ptr<TZulBaseApp> app = CreateAppObject(ZulAppClassOf<RecordingApp>());
    auto *recording = dynamic_cast<RecordingApp *>(app.get());
    ASSERT_NE(recording, nullptr);
    QWidget home;

    driveContract(*app, &home);

    const QStringList expected = {
        "Init",       "BeforeRun",  "RunGUI",     "AfterRunGUI",        "AfterShowGUI",
        "RunTimer 1", "RunTimer 2", "InitPascal", "WebAPIResultParseNode config",
        "RunConsole", "BeforeClose", "BeforeEnd",
    };
    EXPECT_EQ(recording->calls, expected);
    EXPECT_EQ(recording->form, &home);
    EXPECT_EQ(recording->pascal, kPascal);
    EXPECT_EQ(recording->node, kNode);
}

TEST(ZulBaseApp, EachCreationMakesAFreshObjectOfTheClass)
{
    const TZulAppClass appClass = ZulAppClassOf<RecordingApp>();
    std::unique_ptr<TZulBaseApp> first = CreateAppObject(appClass);
    std::unique_ptr<TZulBaseApp> second = CreateAppObject(appClass);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    first->Init();
    EXPECT_EQ(static_cast<RecordingApp &>(*first).calls, QStringList{"Init"});
    EXPECT_TRUE(static_cast<RecordingApp &>(*second).calls.isEmpty());
}

TEST(ZulBaseApp, AClassWhoseConstructorThrowsPassesTheErrorOn)
{
    try {
        (void)CreateAppObject(ZulAppClassOf<RefusingApp>());
        FAIL() << "expected ZulError";
    } catch (const ZulError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Brak licencji"));
    }
}

TEST(ZulBaseApp, SettingTheConnectionReportsOnlyRealChanges)
{
    TZulSimpleApp app;
    std::vector<std::pair<TQamDatabase *, TQamDatabase *>> reported;
    app.setOnDBChanged([&](TQamDatabase *lOld, TQamDatabase *lNew) {
        EXPECT_EQ(app.DB(), lOld) << "the handler runs before the field changes";
        reported.emplace_back(lOld, lNew);
    });

    struct Step
    {
        TQamDatabase *set;
        size_t reportsAfter;
    };
    const Step steps[] = {
        {nullptr, 0},  // the connection already held
        {kDbA, 1},
        {kDbA, 1},
        {kDbB, 2},
        {nullptr, 3},
    };
    for (const Step &s : steps) {
        app.setDB(s.set);
        EXPECT_EQ(app.DB(), s.set);
        EXPECT_EQ(reported.size(), s.reportsAfter);
    }
    const std::vector<std::pair<TQamDatabase *, TQamDatabase *>> expected = {
        {nullptr, kDbA}, {kDbA, kDbB}, {kDbB, nullptr}};
    EXPECT_EQ(reported, expected);
}
