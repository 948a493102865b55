#include "ZulBaseApp.h"
#include "ZulTestApplication.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment *const gApplication =
    ::testing::AddGlobalTestEnvironment(new ZulTestApplication);

// Opaque connections: the base only stores and compares them.
alignas(8) char gConnectionA, gConnectionB;
TQamDatabase *const kDbA = reinterpret_cast<TQamDatabase *>(&gConnectionA);
TQamDatabase *const kDbB = reinterpret_cast<TQamDatabase *>(&gConnectionB);

class RecordingApp : public TZulSimpleApp
{
public:
    void Init() override { ++fInits; }
    int fInits = 0;
};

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
        std::unique_ptr<TZulBaseApp> app = CreateAppObject(c.appClass);
        ASSERT_NE(dynamic_cast<TZulSimpleApp *>(app.get()), nullptr) << c.what;
        // The whole contract can be driven without effect.
        app->Init();
        app->BeforeRun();
        app->RunGUI(nullptr);
        app->AfterRunGUI();
        app->AfterShowGUI();
        app->RunTimer(1);
        app->InitPascal(nullptr);
        app->WebAPIResultParseNode(QStringLiteral("config"), nullptr);
        app->BeforeClose();
        app->BeforeEnd();
        EXPECT_EQ(app->DB(), nullptr) << c.what;
    }
}

TEST(ZulBaseApp, ApplicationClassMakesItsOwnObject)
{
    std::unique_ptr<TZulBaseApp> app = CreateAppObject(ZulAppClassOf<RecordingApp>());
    auto *recording = dynamic_cast<RecordingApp *>(app.get());
    ASSERT_NE(recording, nullptr);
    app->Init();
    EXPECT_EQ(recording->fInits, 1);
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
