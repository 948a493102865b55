// Keyboard shortcuts of windows built by the real registry, pressed through QTest offscreen.
#include "framework/forms/ZulShortCuts.h"

#include "framework/ZulApp.h"
#include "framework/forms/ZulForms.h"
#include "framework/script/ZulPascal.h"
#include "tests/framework/ZulTestApp.h"

#include <QLineEdit>
#include <QTest>

namespace {

class ShortCutsTest : public ::testing::Test
{
protected:
    void TearDown() override { fApp.reset(); }

    // Shows the window "t.s" made of lItems with a script that counts its functions' calls
    // in the edit "log".
    TZulFormCreator *show(const QByteArray &lItems)
    {
        ZulTest::StartedApp::Options options;
        options.files.push_back({QStringLiteral("modules/t/t.xml"),
                                 R"(<module name="t"><forms><form name="s" buffering="1"><script><![CDATA[
procedure fSave; begin Home.SetValue('log', Home.GetValue('log', '') + 'S'); end;
procedure fOnClick_b(Sender, Item: TObject); begin Home.SetValue('log', Home.GetValue('log', '') + 'B'); end;
]]></script><edit name="log"/><edit name="e"/>)" +
                                     lItems + "</form></forms></module>"});
        fApp = std::make_unique<ZulTest::StartedApp>(options);
        QWidget *form = APP->ShowFormByName(nullptr, QStringLiteral("t.s"), nullptr, nullptr, nullptr, 0, QString());
        return APP->FindFormCreator(form);
    }

    static QString log(TZulFormCreator *lCreator) { return lCreator->GetValue(QStringLiteral("log"), QString()); }

    std::unique_ptr<ZulTest::StartedApp> fApp;
};

} // namespace

TEST(ShortCutNames, NamesAreNormalisedWithTheirModifiersInOneOrder)
{
    const struct
    {
        const char *name;
        const char *normalised;
    } names[] = {
        {"ctrl + s", "CTRL+S"},         {"CTRL+S", "CTRL+S"},          {"Shift+Ctrl+a", "CTRL+SHIFT+A"},
        {"alt+ctrl+x", "CTRL+ALT+X"},   {"cmd+alt+F5", "CMD+ALT+F5"},  {"delete", "DELETE"},
        {"pgdown", "PGDOWN"},           {" 7 ", "7"},                  {"f12", "F12"},
        {"F13", ""},                    {"ctrl+F13", "CTRL+"},         {"ab", ""},
        {"ctrl+shift+ctrl+q", "CTRL+SHIFT+Q"}, {"", ""},
    };
    for (const auto &row : names)
        EXPECT_EQ(TZulShortCuts::Detect(QString::fromUtf8(row.name)), QString::fromUtf8(row.normalised)) << row.name;
}

TEST(ShortCutNames, RegistrationAnswersFalseAlwaysAndGroupsAreClearedInAnyCase)
{
    TZulShortCuts shortCuts(nullptr);
    EXPECT_FALSE(shortCuts.RegisterByPasCodeShortCut(QStringLiteral("ctrl + s"), QStringLiteral("fA"), QStringLiteral("G")));
    EXPECT_FALSE(shortCuts.RegisterByPasCodeShortCut(QStringLiteral("CTRL+S"), QStringLiteral("fB"), QStringLiteral("G")));
    EXPECT_EQ(shortCuts.Count(), 1);
    EXPECT_EQ(shortCuts.Find(QStringLiteral("ctrl+s"))->Code, QStringLiteral("fB"));
    EXPECT_FALSE(shortCuts.RegisterByPasCodeShortCut(QStringLiteral("F13"), QStringLiteral("fC"), QStringLiteral("G")));
    EXPECT_FALSE(shortCuts.RegisterByObjectShortCut(QStringLiteral("F3"), static_cast<TZulFormItem *>(nullptr),
                                                    QStringLiteral("G")));
    EXPECT_EQ(shortCuts.Count(), 1);
    // Modifiers without a key: registered, never fires.
    int calls = 0;
    EXPECT_FALSE(shortCuts.RegisterByFncCodeShortCut(
        QStringLiteral("ctrl+F13"), [&calls](TObject *, const QString &, TObject *) { ++calls; }, QStringLiteral("H"),
        QString(), nullptr));
    EXPECT_NE(shortCuts.Find(QStringLiteral("ctrl+F13")), nullptr);
    EXPECT_FALSE(shortCuts.KeyDown(0, Qt::ControlModifier));
    EXPECT_EQ(calls, 0);

    EXPECT_FALSE(shortCuts.CanShortCut(QStringLiteral("esc")));
    EXPECT_FALSE(shortCuts.CanShortCut(QStringLiteral("f10")));
    EXPECT_FALSE(shortCuts.CanShortCut(QStringLiteral("Ctrl+S")));
    EXPECT_TRUE(shortCuts.CanShortCut(QStringLiteral("Ctrl+D")));
    EXPECT_TRUE(shortCuts.ClearByGroup(QStringLiteral("g")));
    EXPECT_EQ(shortCuts.Count(), 1);
    EXPECT_TRUE(shortCuts.CanShortCut(QStringLiteral("Ctrl+S")));
}

TEST_F(ShortCutsTest, KeysFireOnlyWithExactModifiersAndNeverReachTheControl)
{
    TZulFormCreator *creator = show(R"(<button name="b" shortcut="delete"/>)");
    ASSERT_NE(creator, nullptr);
    TZulShortCuts *shortCuts = creator->ShortCuts();
    shortCuts->RegisterByPasCodeShortCut(QStringLiteral("alt+ctrl+x"), QStringLiteral("fSave"), QStringLiteral("Moje"));
    shortCuts->RegisterByPasCodeShortCut(QStringLiteral("f5"), QStringLiteral("btn:b"), QStringLiteral("Moje"));
    auto *edit = qobject_cast<QLineEdit *>(creator->FindFieldControl(QStringLiteral("e")));
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(log(creator), QStringLiteral("S"));
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(log(creator), QStringLiteral("S"));
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_EQ(log(creator), QStringLiteral("SBB"));

    // The item's shortcut is in group "Standard"; after clearing it Delete reaches the edit.
    shortCuts->ClearByGroup(QStringLiteral("STANDARD"));
    edit->setText(QStringLiteral("ab"));
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
    EXPECT_EQ(log(creator), QStringLiteral("SBB"));
}

TEST_F(ShortCutsTest, AKeyWhosePressNoShortcutTookIsTriedAgainOnItsRelease)
{
    TZulFormCreator *creator = show("");
    ASSERT_NE(creator, nullptr);
    creator->ShortCuts()->RegisterByPasCodeShortCut(QStringLiteral("ctrl+s"), QStringLiteral("fSave"), QStringLiteral("Moje"));
    auto *edit = qobject_cast<QLineEdit *>(creator->FindFieldControl(QStringLiteral("e")));
    edit->setFocus();

    // S pressed alone, Ctrl held by the time it is let go: the combination runs once.
    QTest::keyPress(edit, Qt::Key_S);
    QTest::keyRelease(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(log(creator), QStringLiteral("S"));
    // Taken on its press: not run again on its release.
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(log(creator), QStringLiteral("SS"));
    // A release whose press this window never saw runs nothing.
    QTest::keyRelease(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(log(creator), QStringLiteral("SS"));
}

TEST_F(ShortCutsTest, EscapeClosesTheWindowUnlessAShortcutClaimsIt)
{
    TZulFormCreator *creator = show("");
    ASSERT_NE(creator, nullptr);
    creator->ShortCuts()->RegisterByPasCodeShortCut(QStringLiteral("ESC"), QStringLiteral("fSave"), QStringLiteral("Moje"));
    QTest::keyClick(creator->Form(), Qt::Key_Escape);
    EXPECT_TRUE(creator->Form()->isVisible());
    EXPECT_EQ(log(creator), QStringLiteral("S"));
    creator->ShortCuts()->Clear();
    QTest::keyClick(creator->Form(), Qt::Key_Escape);
    EXPECT_FALSE(creator->Form()->isVisible());
}
