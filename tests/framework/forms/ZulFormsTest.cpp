// Windows built from small module definitions by the real registry, shown from scripts run
// by the real interpreter, offscreen with the fixed test font.
#include "framework/forms/ZulForms.h"

#include "framework/forms/ZulChoiceBox.h"
#include "framework/forms/ZulFormKinds.h"
#include "framework/forms/ZulFormWait.h"
#include "framework/forms/ZulFormsGrid.h"
#include "framework/forms/ZulPages.h"
#include "framework/forms/ZulShortCuts.h"

#include "framework/ZulApp.h"
#include "core/ZulXMLReader.h"
#include "framework/ZulFiles.h"
#include "framework/html/ZulHtmlLabel.h"
#include "framework/html/ZulHtmlPanel.h"
#include "framework/script/ZulPascal.h"
#include "framework/ZulWindowScriptWatch.h"
#include "tests/framework/ZulTestApp.h"
#include "tests/framework/ZulScriptMessageSink.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMetaProperty>
#include <QListWidget>
#include <QScrollArea>
#include <QStyle>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QUrl>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace {

class FormsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        fApp.reset();
    }

    // Starts the application with the module "t" holding lForms (form elements).
    void start(const QByteArray &lForms, ZulTest::StartedApp::Options lOptions = {})
    {
        lOptions.files.push_back({QStringLiteral("modules/t/t.xml"),
                                  "<module name=\"t\"><forms>" + lForms + "</forms></module>"});
        fApp = std::make_unique<ZulTest::StartedApp>(lOptions);
    }

    // Runs lCode's main block as a script of the application; its Result as text.
    QString run(const QString &lCode)
    {
        TZulPascal pascal(APP, nullptr, nullptr, APP->MainApp());
        pascal.setUsePrecompile(false);
        EXPECT_TRUE(pascal.LoadFromCode(lCode, QString()));
        static_cast<void>(pascal.CompileAndRun(true)); // a failing script shows its box
        return pascal.LastResult().toString();
    }

    // Builds the window lForm (one form element) with no application object; its creator.
    TZulFormCreator *build(const QByteArray &lForm)
    {
        fDocument.LoadFromCode(QString::fromUtf8(lForm));
        fDocument.setActive(true);
        fInfo.E = fDocument.DocumentElement();
        fInfo.Name = fInfo.E->getAttrS(QStringLiteral("name"));
        fBuilt = std::make_unique<TZulFormCreator>(&fInfo, fInfo.E, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        fBuilt->CreateForm(true);
        return fBuilt.get();
    }

    // Shows the window lName from a script; its creator.
    TZulFormCreator *show(const QString &lName, int lModal = 0)
    {
        run(QStringLiteral("begin APP.ShowForm(Self, '%1', '', %2); end.").arg(lName).arg(lModal));
        return APP->Forms.find(lName);
    }

    template <class T>
    static T *widget(TZulFormCreator *lCreator, const QString &lName)
    {
        return dynamic_cast<T *>(lCreator->FindComponent(lName));
    }

    // Clicks the link of lPanel whose href is lHref.
    static void clickLink(TZulHtmlPanel *lPanel, const QString &lHref)
    {
        const TZulHtmlElement *link = lPanel->Document()->Root()->find(
            [&lHref](const TZulHtmlElement &e) { return e.getAttribute(QStringLiteral("href")) == lHref; });
        ASSERT_NE(link, nullptr) << lHref.toStdString();
        QTest::mouseClick(lPanel->viewport(), Qt::LeftButton, {}, lPanel->BoxOf(link).center());
    }

    std::unique_ptr<ZulTest::StartedApp> fApp;
    QStringList fMessages;
    ZulTest::ScriptMessageSink fSink{fMessages};
    TXMLDocument fDocument;
    TZulFormInfo fInfo;
    std::unique_ptr<TZulFormCreator> fBuilt;
};

} // namespace

TEST_F(FormsTest, AWindowOpensFromAScriptLaysOutItsItemsAndRunsItsClickFunction)
{
    start(R"(<form name="f1" width="400" height="300"><script><![CDATA[
function fOnClick_b1(Sender, Item): string;
begin
  Home.SetValue('e2', Home.GetValue('e1', ''));
  Result := Item.Name + ':' + Sender.Name;
end;
]]></script>
<edit name="e1" width="150" caption="Imię"/><edit name="e2" width="150"/><edit name="e3" width="150" caption="@"/>
<button name="b1" text="A|B" width="80" height="30"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.f1"));
    ASSERT_NE(creator, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
    QWidget *form = creator->Form();
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_EQ(form->size(), QSize(400, 300));

    const struct
    {
        const char *name;
        QRect geometry;
    } placed[] = {{"layoute1", {5, 5, 150, 35}}, {"layoute2", {5, 45, 150, 35}}, {"layoute3", {5, 85, 150, 35}},
                  {"b1", {5, 125, 80, 30}}};
    for (const auto &row : placed)
        EXPECT_EQ(widget<QWidget>(creator, QString::fromLatin1(row.name))->geometry(), row.geometry) << row.name;
    EXPECT_EQ(widget<QLabel>(creator, QStringLiteral("labele1"))->text(), QStringLiteral("Imię:"));
    EXPECT_EQ(widget<QLabel>(creator, QStringLiteral("labele2"))->text(), QString());
    EXPECT_TRUE(widget<QLabel>(creator, QStringLiteral("labele3"))->isHidden());
    EXPECT_EQ(widget<QPushButton>(creator, QStringLiteral("b1"))->text(), QStringLiteral("A\nB"));

    auto *e1 = widget<QLineEdit>(creator, QStringLiteral("e1"));
    // The edit fills its panel below the caption label.
    EXPECT_EQ(e1->geometry().bottom(), 34);
    QTest::keyClicks(e1, QStringLiteral("Jan"));
    QTest::mouseClick(widget<QPushButton>(creator, QStringLiteral("b1")), Qt::LeftButton);
    EXPECT_EQ(creator->GetValue(QStringLiteral("e2"), QString()), QStringLiteral("Jan"));
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(QLatin1Char('|')).toStdString();
}

// ---- Placement ------------------------------------------------------------------------------

TEST_F(FormsTest, ItemsArePlacedByThePreviousItemTheirAlignmentAndTheirContainer)
{
    TZulFormCreator *creator = build(R"(<form name="p"><label name="l1" align="left"/><label name="l2"/><label name="l3" top="60" left="30" x="2" y="3"/>
<groupbox name="g" top="100" starty="40"><checkbox name="c1"/><checkbox name="c2" top="-1"/></groupbox>
<panel name="pn" top="300"><button name="bt" top="-1"/></panel>
<button name="w" top="400" width="-132"/><label/><panel top="500"><label/></panel></form>)");
    ASSERT_NE(creator, nullptr);
    const struct
    {
        const char *name;
        QPoint at;
    } placed[] = {
        {"l2", {5 + 65 + 10, 5}},   // to the right of a left-aligned item, at its top
        {"l3", {32, 63}},           // left and top given, then the x and y offsets
        {"c1", {5, 20}},            // a group box starts at y 20 whatever starty says
        {"c2", {5 + 97 + 10, 20}},  // top -1: beside the previous item
        {"bt", {5, 5}},             // top -1 on the first item of a container: the start
    };
    for (const auto &row : placed)
        EXPECT_EQ(widget<QWidget>(creator, QString::fromLatin1(row.name))->pos(), row.at) << row.name;
    // -132 stands for an absent width: the default stays.
    EXPECT_EQ(widget<QWidget>(creator, QStringLiteral("w"))->width(), 75);
    // Unnamed items are numbered in the order met, nested ones included.
    for (const char *name : {"zulItem0", "zulItem1", "zulItem2"})
        EXPECT_NE(creator->FindField(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(creator->FindField(QStringLiteral("zulItem2"))->Control());
}

TEST_F(FormsTest, AutoSizeTakesTheChildrensEdgesAndARepeatedNameOnlyReappliesSettings)
{
    TZulFormCreator *creator = build(R"(<form name="a"><panel name="box" autowidth="true" autoheight="true"><button name="b" left="20" top="10"/></panel>
<label name="x" text="first"/><label name="X" text="second" top="200"/>
<label name="Źdźbło" text="pierwsze"/><label name="źDŹBŁO" text="drugie"/></form>)");
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(widget<QWidget>(creator, QStringLiteral("box"))->size(), QSize(20 + 75, 10 + 25 + 5));
    EXPECT_EQ(creator->Items().Count(), 4);
    // Names match in any case, Polish letters too.
    EXPECT_EQ(widget<QLabel>(creator, QStringLiteral("x"))->text(), QStringLiteral("second"));
    EXPECT_EQ(widget<QLabel>(creator, QStringLiteral("ŹDŹBŁO"))->text(), QStringLiteral("drugie"));
}

TEST_F(FormsTest, ElementsWhosePlatformConditionsFailAreSkipped)
{
    start(R"(<form name="c"><label name="win" ifwindows="yes"/><label name="notwin" ifwindows="false"/>
<label name="nolinux" iflinux="no"/><label name="debug" ifdebug="true"/><label name="dev" ifdeveloper="yes"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.c"));
    ASSERT_NE(creator, nullptr);
    EXPECT_NE(creator->FindField(QStringLiteral("win")), nullptr);
    EXPECT_EQ(creator->FindField(QStringLiteral("notwin")), nullptr);
    EXPECT_NE(creator->FindField(QStringLiteral("nolinux")), nullptr);
    EXPECT_EQ(creator->FindField(QStringLiteral("debug")), nullptr);
    EXPECT_EQ(creator->FindField(QStringLiteral("dev")), nullptr);
    EXPECT_EQ(APP->getPlatform(), QStringLiteral("Windows"));
    EXPECT_EQ(APP->getPlatformBit(), QStringLiteral("32bit"));
}

// ---- Attributes and values ------------------------------------------------------------------

TEST_F(FormsTest, PropertyAttributesAndMarginsReachTheControl)
{
    TZulFormCreator *creator = build(R"(<form name="pr"><label name="hid" c:Visible="FALSE"/><label name="al" c:Align="alNowhere"/>
<panel name="m" marginleft="7"/><panel name="n"/><button name="cw" c:Width="90" width="60"/></form>)");
    ASSERT_NE(creator, nullptr);
    EXPECT_TRUE(widget<QWidget>(creator, QStringLiteral("hid"))->isHidden());
    EXPECT_EQ(TZulFormItemBase::getPropertyS(creator->FindFieldControl(QStringLiteral("al")), QStringLiteral("align")),
              QStringLiteral("alNone"));
    QObject *m = creator->FindFieldControl(QStringLiteral("m"));
    EXPECT_EQ(TZulFormItemBase::getPropertyS(m, QStringLiteral("Margins.Left")), QStringLiteral("7"));
    EXPECT_TRUE(TZulFormItemBase::getPropertyB(m, QStringLiteral("AlignWithMargins")));
    EXPECT_FALSE(TZulFormItemBase::getPropertyB(creator->FindFieldControl(QStringLiteral("n")),
                                                QStringLiteral("AlignWithMargins")));
    // The common attribute wins over the "c:" one.
    EXPECT_EQ(widget<QWidget>(creator, QStringLiteral("cw"))->width(), 60);
}

TEST(FormPropertyValueTest, AValueConvertedOnceSetsWhatSettingItByNameSets)
{
    struct TCase
    {
        const char *name;
        const char *value;
    };
    const TCase cases[] = {{"Caption", "Kwota:"}, {" WORDWRAP ", "true"}, {"Visible", "FALSE"}, {"Visible", "maybe"},
                           {"Align", "alClient"}, {"Align", "alNowhere"}, {"Margins.Left", "7"}, {"Width", "wide"},
                           {"NoSuchProperty", "1"}};
    for (const TCase &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString value = QString::fromLatin1(c.value);
        QWidget byName;
        QWidget converted;
        auto *labelByName = new QLabel(&byName);
        auto *labelConverted = new QLabel(&converted);
        QString errorByName;
        QString errorConverted;
        try {
            TZulFormItemBase::setPropertyS(labelByName, name, value);
        } catch (const ZulError &lError) {
            errorByName = QString::fromUtf8(lError.what());
        }
        try {
            if (const std::optional<TZulPropertyValue> property = TZulPropertyValue::Of(name, value))
                property->SetOn(labelConverted);
        } catch (const ZulError &lError) {
            errorConverted = QString::fromUtf8(lError.what());
        }
        EXPECT_EQ(errorConverted, errorByName) << c.name;
        EXPECT_EQ(errorByName.isEmpty(), qstrcmp(c.name, "Width") != 0) << c.name;
        for (const char *read : {"Caption", "WordWrap", "Visible", "Align", "Margins.Left", "Width"})
            EXPECT_EQ(TZulFormItemBase::getPropertyS(labelConverted, QString::fromLatin1(read)),
                      TZulFormItemBase::getPropertyS(labelByName, QString::fromLatin1(read)))
                << c.name << " " << read;
    }
}

// What is kept beside a control (its kind name, its alignment) goes with it: a control made
// later at a freed one's address has none, and sweeping out what freed controls left keeps
// everything of the live ones.
TEST(FormControlTablesTest, WhatIsKeptBesideAControlGoesWithItAndSurvivesSweepsWhileItLives)
{
    // Made twice in one place, so the second has the first one's address for certain.
    alignas(QWidget) std::byte place[sizeof(QWidget)];
    auto *freed = new (place) QWidget;
    ZulSetKindName(*freed, QStringLiteral("edit"));
    ZulAlign::Set(freed, TZulAlign::alClient);
    freed->~QWidget();
    auto *next = new (place) QWidget;
    EXPECT_TRUE(ZulKindName(*next).isEmpty());
    EXPECT_EQ(ZulAlign::Of(next), TZulAlign::alNone);
    next->~QWidget();

    std::vector<std::unique_ptr<QWidget>> live;
    for (int i = 0; i < 5000; ++i) {
        auto widget = std::make_unique<QWidget>();
        ZulSetKindName(*widget, QStringLiteral("label") + QString::number(i));
        ZulAlign::Set(widget.get(), i % 20 == 0 ? TZulAlign::alTop : TZulAlign::alBottom);
        if (i % 10 == 0)
            live.push_back(std::move(widget));
    }
    for (size_t i = 0; i < live.size(); ++i) {
        ASSERT_EQ(ZulKindName(*live[i]), QStringLiteral("label") + QString::number(i * 10));
        ASSERT_EQ(ZulAlign::Of(live[i].get()), i % 2 == 0 ? TZulAlign::alTop : TZulAlign::alBottom) << i;
    }
    ZulSetKindName(*live.front(), QStringLiteral("combobox"));
    EXPECT_EQ(ZulKindName(*live.front()), QStringLiteral("combobox"));
}

TEST_F(FormsTest, AValueThatDoesNotConvertEndsTheBuildWithAConversionError)
{
    start(R"(<form name="bad"><button name="b" c:Width="wide"/></form>)");
    EXPECT_THROW(APP->CreateOrReuseForm(nullptr, APP->Preloader()->Forms().find(QStringLiteral("t.bad")), false, nullptr,
                                        nullptr, nullptr, 0, nullptr, false, QString()),
                 ZulError);
    EXPECT_EQ(APP->Forms.Count(), 1); // only the home window's creator is left
}

TEST_F(FormsTest, ListCommandsFillAndSelectAChoiceOnlyComboBox)
{
    start(R"(<form name="v"><combobox name="cb"/><checkbox name="ch"/><edit name="ed" default="x"/><edit name="en"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.v"));
    ASSERT_NE(creator, nullptr);
    auto *combo = widget<QComboBox>(creator, QStringLiteral("cb"));
    const struct
    {
        const char *value;
        int index;
        const char *answer;
    } steps[] = {
        {"$$1:Jeden|2:Dwa", -1, ""}, // the list replaced, nothing selected yet
        {"2", 1, "2"},               // a value selects its line
        {"&&7", 1, "2"},             // a value no line has changes nothing
        {"##5", 1, "2"},             // an index beyond the last line changes nothing
        {"##0", 0, "1"},
        {"%%dwa", 1, "2"},           // by the shown text, in any case
        {"", -1, ""},                // the empty text clears the selection
    };
    for (const auto &step : steps) {
        creator->SetValue(QStringLiteral("cb"), QString::fromUtf8(step.value));
        EXPECT_EQ(combo->currentIndex(), step.index) << step.value;
        EXPECT_EQ(creator->GetValue(QStringLiteral("cb"), QStringLiteral("?")), QString::fromUtf8(step.answer))
            << step.value;
    }
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Jeden"));
    EXPECT_EQ(creator->GetValueData(QStringLiteral("cb"), QString()), QStringLiteral("Jeden\r\nDwa"));

    creator->SetValue(QStringLiteral("ch"), QStringLiteral("Yes"));
    EXPECT_EQ(creator->GetValue(QStringLiteral("ch"), QString()), QStringLiteral("1"));
    EXPECT_EQ(creator->GetValue(QStringLiteral("missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));

    creator->SetValue(QStringLiteral("ed"), QStringLiteral("changed"));
    creator->SetValue(QStringLiteral("en"), QStringLiteral("changed"));
    creator->EventFormClear();
    EXPECT_EQ(creator->GetValue(QStringLiteral("ed"), QString()), QStringLiteral("x"));
    EXPECT_EQ(creator->GetValue(QStringLiteral("en"), QString()), QString());
    creator->SetDefault(QStringLiteral("ed=;en=a%3Bb"));
    EXPECT_EQ(creator->GetValue(QStringLiteral("ed"), QStringLiteral("?")), QString());
}

// A window cleared again keeps lists its default text made, but one whose lines changed in
// between (a line added, removed or renamed) gets the default's lines back.
TEST_F(FormsTest, ClearingAgainRestoresTheDefaultLinesOfAListWhoseLinesChanged)
{
    start(R"(<form name="rl"><combobox name="cb" default="$$1:Jeden|2:Dwa"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.rl"));
    ASSERT_NE(creator, nullptr);
    auto *combo = widget<QComboBox>(creator, QStringLiteral("cb"));
    const auto lines = [combo] {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i) + QLatin1Char('=') + combo->itemData(i, Qt::UserRole).toString());
        return texts.join(QLatin1Char('|'));
    };
    const QString expected = QStringLiteral("Jeden=1|Dwa=2");
    ASSERT_EQ(lines(), expected);
    const std::function<void()> changes[] = {
        [combo] { combo->addItem(QStringLiteral("Trzy")); },
        [combo] { combo->removeItem(0); },
        [combo] { combo->setItemText(1, QStringLiteral("Inny")); },
        [combo] { combo->setItemData(0, QStringLiteral("9"), Qt::UserRole); },
        [combo] { combo->clear(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        combo->setCurrentIndex(0);
        creator->EventFormClear();
        EXPECT_EQ(lines(), expected) << i;
        EXPECT_EQ(combo->currentIndex(), -1) << i;
        changes[i]();
        creator->EventFormClear();
        EXPECT_EQ(lines(), expected) << i;
        EXPECT_EQ(combo->currentIndex(), -1) << i;
    }
}

// ---- Events ---------------------------------------------------------------------------------

TEST_F(FormsTest, ListTextsBreakIntoLinesAtBarsAndLineEndsOnceARun)
{
    start(R"(<form name="lb"><combobox name="cb"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.lb"));
    ASSERT_NE(creator, nullptr);
    auto *combo = widget<QComboBox>(creator, QStringLiteral("cb"));
    const struct
    {
        const char *list;
        int count;
        const char *texts;
        const char *lastValue;
    } cases[] = {
        {"@@a||b|", 2, "a\r\nb", ""},
        {"@@|a", 2, "\r\na", ""},
        {"@@a\r\n\nb\n", 2, "a\r\nb", ""},
        {"@@|", 1, "", ""},
        {"@@", 0, "", nullptr},
        {"$$1:x|y|3:z:w", 3, "x\r\ny\r\nz:w", "3"},
        {"$$|7:", 2, "\r\n", "7"},
    };
    for (const auto &c : cases) {
        creator->SetValue(QStringLiteral("cb"), QString::fromUtf8(c.list));
        ASSERT_EQ(combo->count(), c.count) << c.list;
        EXPECT_EQ(creator->GetValueData(QStringLiteral("cb"), QString()), QString::fromUtf8(c.texts)) << c.list;
        if (c.lastValue) {
            EXPECT_EQ(combo->itemData(c.count - 1, Qt::UserRole).toString(), QString::fromUtf8(c.lastValue)) << c.list;
        }
    }
    creator->SetValue(QStringLiteral("cb"), QStringLiteral("$$1:x|y"));
    creator->SetValue(QStringLiteral("cb"), QStringLiteral("y"));
    EXPECT_EQ(creator->GetValue(QStringLiteral("cb"), QString()), QStringLiteral("y"));
}

TEST_F(FormsTest, EventFunctionsRunForClicksChangesAndTheWindowsLife)
{
    start(R"(<form name="ev"><script><![CDATA[
var Seen: string;
function fOnFormCreate: string; begin Seen := Seen + 'create;'; end;
function fOnFormShow: string; begin Seen := Seen + 'show;'; end;
function fOnClick_b(Sender, Item): string; begin Seen := Seen + 'click;'; end;
function fOnChange_e(Sender, Item): string; begin Seen := Seen + 'change=' + Item.GetValue + ';'; end;
function fOnFormCloseQuery: string;
begin
  Seen := Seen + 'query;';
  if Home.GetValue('e', '') = 'stay' then Result := 'false';
end;
function Report: string; begin Result := Seen; end;
]]></script><button name="b" onclick="  "/><edit name="e"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.ev"));
    ASSERT_NE(creator, nullptr);
    const QPointer<QWidget> form = creator->Form();
    QTest::mouseClick(widget<QPushButton>(creator, QStringLiteral("b")), Qt::LeftButton);
    QTest::keyClicks(widget<QLineEdit>(creator, QStringLiteral("e")), QStringLiteral("stay"));
    form->close();
    EXPECT_TRUE(form->isVisible());
    const QString seen = ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("Report"))).toString();
    EXPECT_EQ(seen, QStringLiteral("create;show;click;change=s;change=st;change=sta;change=stay;query;"));

    creator->SetValue(QStringLiteral("e"), QString());
    form->close();
    EXPECT_FALSE(form->isVisible());
    ZulTest::WaitUntil([&] { return form.isNull(); });
    EXPECT_TRUE(form.isNull()) << "a window that does not buffer goes once closed";
    EXPECT_EQ(APP->Forms.find(QStringLiteral("t.ev")), nullptr);
}

// The window's timer runs the delayed show function at its second tick and then stops: an
// idle program is not woken four times a second by every open window.
TEST_F(FormsTest, TheWindowTimerStopsAfterTheDelayedShowFunction)
{
    start(R"(<form name="d"><script><![CDATA[
var Delayed: integer;
function fOnFormShowDelay: string; begin Delayed := Delayed + 1; end;
function Report: string; begin Result := IntToStr(Delayed); end;
]]></script></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.d"));
    ASSERT_NE(creator, nullptr);
    ZulTest::WaitUntil([&] { return creator->TimerTag() >= 2; });
    const QPointer<QWidget> form = creator->Form();
    QTest::qWait(600);
    EXPECT_EQ(creator->TimerTag(), 2);
    form->hide();
    form->show();
    QTest::qWait(600);
    EXPECT_EQ(creator->TimerTag(), 2);
    EXPECT_EQ(ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("Report"))).toString(), QStringLiteral("1"));
}

TEST_F(FormsTest, EscapeClosesASecondaryWindowButNotTheHomeWindow)
{
    start(R"(<form name="esc" buffering="1"><edit name="e"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.esc"));
    ASSERT_NE(creator, nullptr);
    QTest::keyClick(creator->Form(), Qt::Key_Escape);
    EXPECT_FALSE(creator->Form()->isVisible());
    QTest::keyClick(fApp->home.get(), Qt::Key_Escape);
    EXPECT_TRUE(fApp->home->isVisible());
}

TEST_F(FormsTest, ABufferedHiddenWindowIsReusedForTheSamePageOnly)
{
    start(R"(<form name="buf" buffering="1"><edit name="e" default="d"/></form>)");
    TZulFormInfo *info = APP->Preloader()->Forms().find(QStringLiteral("t.buf"));
    QWidget *first = APP->CreateOrReuseForm(nullptr, info, false, nullptr, nullptr, nullptr, 0, nullptr, true, QString());
    ASSERT_NE(first, nullptr);
    APP->FindFormCreator(first)->SetValue(QStringLiteral("e"), QStringLiteral("typed"));
    first->close();
    QWidget *again = APP->CreateOrReuseForm(nullptr, info, false, nullptr, nullptr, nullptr, 0, nullptr, true,
                                            QStringLiteral("e=given"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(APP->FindFormCreator(again)->GetValue(QStringLiteral("e"), QString()), QStringLiteral("given"));
    TObject page;
    again->close();
    QWidget *other = APP->CreateOrReuseForm(nullptr, info, false, nullptr, &page, nullptr, 0, nullptr, true, QString());
    EXPECT_NE(other, first);
    other->close();
}

TEST_F(FormsTest, AModalWindowClosedByItsOwnClickIsFreedAfterTheClickReturned)
{
    start(R"(<form name="modal"><script><![CDATA[
function fOnClick_ok(Sender, Item): string;
begin
  Home.Close;
  Result := Item.Name + ' still here';
end;
]]></script><button name="ok"/></form>)");
    QPointer<QWidget> seen;
    QString answer;
    QTimer::singleShot(0, [&] {
        TZulFormCreator *creator = APP->Forms.find(QStringLiteral("t.modal"));
        ASSERT_NE(creator, nullptr);
        seen = creator->Form();
        answer = ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExistsInLoadOrder(
                                      QStringLiteral("fOnClick_ok"),
                                      ZulFormEventArgs(creator->FindFieldControl(QStringLiteral("ok")),
                                                       creator->FindField(QStringLiteral("ok")))))
                     .toString();
    });
    EXPECT_EQ(run(QStringLiteral("begin if APP.ShowForm(Self, 't.modal', '', 1) = nil then Result := 'nil'; end.")),
              QStringLiteral("nil"));
    EXPECT_EQ(answer, QStringLiteral("ok still here"));
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(APP->ModalForms.Count(), 0);
    EXPECT_EQ(APP->Forms.find(QStringLiteral("t.modal")), nullptr);
}

TEST_F(FormsTest, AWindowOpenedFromAnotherThreadIsMadeOnTheMainThread)
{
    start(R"(<form name="worker"><edit name="e"/></form>)");
    QWidget *form = nullptr;
    QThread *madeOn = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        form = APP->ShowForm(nullptr, QStringLiteral("t.worker"), QStringLiteral("e=w"), 0);
        madeOn = form ? form->thread() : nullptr;
    }));
    worker->start();
    ASSERT_TRUE(ZulTest::WaitUntil([&] { return worker->isFinished(); }));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(madeOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(APP->FindFormCreator(form)->GetValue(QStringLiteral("e"), QString()), QStringLiteral("w"));
}

TEST_F(FormsTest, AnUnknownFormNameShowsTheErrorAndAnswersNil)
{
    start(R"(<form name="known"/>)");
    std::unique_ptr<QTimer> box = ZulTest::OnNextBox([](TfZulMessage *lBox) {
        EXPECT_TRUE(lBox->Msg->text().contains(QStringLiteral("Nie odnaleziono formularza o identyfikatorze: t.none")));
        lBox->close();
    });
    EXPECT_EQ(APP->ShowForm(nullptr, QStringLiteral("t.none"), QString(), 0), nullptr);
    ZulTest::Spin(50);
}

// ---- Inheritance, cache, tray ----------------------------------------------------------------

TEST_F(FormsTest, AnInheritingDefinitionIsBuiltOnItsBaseAndAddsItsScriptsAndItems)
{
    start(R"(<form name="base" caption="Base"><script><![CDATA[
function Who: string; begin Result := 'base'; end;
]]></script><edit name="e" caption="Stare"/></form>
<form name="orders" inherited="t.base" caption="Orders" cache="1"><script><![CDATA[
function Who: string; begin Result := 'orders'; end;
]]></script><edit name="E" caption="Nowe"/><edit name="f"/></form>)");
    show(QStringLiteral("t.orders"));
    // One window, one creator: the base's, switched to the inheriting definition.
    TZulFormCreator *creator = APP->Forms.find(QStringLiteral("t.base"));
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->FormInfo(), APP->Preloader()->Forms().find(QStringLiteral("t.orders")));
    EXPECT_EQ(creator->Form()->windowTitle(), QStringLiteral("Orders"));
    EXPECT_EQ(widget<QLabel>(creator, QStringLiteral("labele"))->text(), QStringLiteral("Nowe:"));
    EXPECT_EQ(widget<QWidget>(creator, QStringLiteral("layoutf"))->pos(), QPoint(5, 45));
    EXPECT_EQ(creator->Items().Count(), 2);  // "E" is the base's "e": names are read without regard to case
    EXPECT_EQ(creator->Interpreter()->Count(), 2);
    EXPECT_EQ(ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("Who"))).toString(), QStringLiteral("base"));
    // The cache stays off for an inheriting definition: every item keeps a live control.
    for (int32_t i = 0; i < creator->Items().Count(); ++i)
        EXPECT_EQ(creator->FindComponent(creator->Items()[i]->Name()), creator->Items()[i]->Control());
}

namespace {

// Shows lName without waiting and closes it again, waiting until a window that does not
// buffer has gone.
void showAndClose(const QString &lName)
{
    QPointer<QWidget> form = APP->ShowForm(nullptr, lName, QString(), 0);
    ASSERT_FALSE(form.isNull());
    form->close();
    ASSERT_TRUE(ZulTest::WaitUntil([&] { return form.isNull(); }));
}

QByteArray readFile(const QString &lName)
{
    QFile in(lName);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void writeFile(const QString &lName, const QByteArray &lText)
{
    QFile out(lName);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lText);
}

void setModified(const QString &lName, const QDateTime &lWhen)
{
    QFile file(lName);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(lWhen, QFileDevice::FileModificationTime));
}

} // namespace

TEST_F(FormsTest, AFormCacheIsWrittenReadBackAndBuiltAnewForAnEditedDefinition)
{
    const QByteArray module = R"(<module name="t"><forms><form name="cached" cache="1"><edit name="e" caption="Pierwszy"/>
<combobox name="c"/><button name="b" text="Z definicji"/></form></forms></module>)";
    ZulTest::StartedApp::Options options;
    options.files.push_back({QStringLiteral("modules/t/t.xml"), module});
    options.files.push_back({QStringLiteral("modules/t/compiled32/.keep"), QByteArray()});
    fApp = std::make_unique<ZulTest::StartedApp>(options);
    const QString definition = fApp->path(QStringLiteral("bin/modules/t/t.xml"));
    const QString cache = fApp->path(QStringLiteral("bin/modules/t/compiled32/t.cached.cache"));
    const QDateTime written = QDateTime::currentDateTime().addSecs(-60);
    setModified(definition, written);

    showAndClose(QStringLiteral("t.cached"));
    ASSERT_TRUE(QFile::exists(cache));
    // A cache read back applies no attributes: what the cache holds is what shows.
    const QByteArray text = readFile(cache);
    ASSERT_TRUE(text.contains("Z definicji"));
    writeFile(cache, QByteArray(text).replace("Z definicji", "Z pamięci"));
    setModified(cache, written.addSecs(10));
    QWidget *form = APP->ShowForm(nullptr, QStringLiteral("t.cached"), QString(), 0);
    TZulFormCreator *creator = APP->FindFormCreator(form);
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(widget<QPushButton>(creator, QStringLiteral("b"))->text(), QStringLiteral("Z pamięci"));
    EXPECT_EQ(widget<QLabel>(creator, QStringLiteral("labele"))->text(), QStringLiteral("Pierwszy:"));
    // The items work on the controls read from the cache.
    EXPECT_EQ(creator->FindField(QStringLiteral("e"))->Control(), creator->FindComponent(QStringLiteral("e")));
    EXPECT_EQ(creator->FindField(QStringLiteral("e"))->CaptionLabel(), creator->FindComponent(QStringLiteral("labele")));
    EXPECT_EQ(creator->FindField(QStringLiteral("e"))->Layout(), creator->FindComponent(QStringLiteral("layoute")));
    creator->SetValue(QStringLiteral("c"), QStringLiteral("$$1:Jeden"));
    creator->SetValue(QStringLiteral("c"), QStringLiteral("1"));
    EXPECT_EQ(creator->GetValue(QStringLiteral("c"), QString()), QStringLiteral("1"));
    QPointer<QWidget> guard(form);
    form->close();
    ASSERT_TRUE(ZulTest::WaitUntil([&] { return guard.isNull(); }));

    // A cache file written again after it was read is read again.
    writeFile(cache, QByteArray(text).replace("Z definicji", "Z kopii"));
    setModified(cache, written.addSecs(15));
    form = APP->ShowForm(nullptr, QStringLiteral("t.cached"), QString(), 0);
    creator = APP->FindFormCreator(form);
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(widget<QPushButton>(creator, QStringLiteral("b"))->text(), QStringLiteral("Z kopii"));
    guard = form;
    form->close();
    ASSERT_TRUE(ZulTest::WaitUntil([&] { return guard.isNull(); }));

    // The times of the files do not matter: a definition touched, its text as it was, keeps
    // its cache.
    setModified(definition, written.addSecs(20));
    showAndClose(QStringLiteral("t.cached"));
    EXPECT_TRUE(readFile(cache).contains("Z kopii"));

    // The definition edited while the program runs: the program still builds the definition it
    // read at its start, so the window shows as before and its cache stays as it is, also when
    // the edited file is older than the cache.
    writeFile(definition, QByteArray(module).replace("Z definicji", "Z nowej definicji"));
    setModified(definition, written.addSecs(-30));
    const QByteArray kept = readFile(cache);
    for (int i = 0; i < 2; ++i) {
        form = APP->ShowForm(nullptr, QStringLiteral("t.cached"), QString(), 0);
        creator = APP->FindFormCreator(form);
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(widget<QPushButton>(creator, QStringLiteral("b"))->text(), QStringLiteral("Z kopii"));
        guard = form;
        form->close();
        ASSERT_TRUE(ZulTest::WaitUntil([&] { return guard.isNull(); }));
    }
    EXPECT_EQ(readFile(cache), kept);
    // Started again, the program reads the edited definition: the window is built anew from it
    // and its cache written again, which the next start reads.
    for (const char *how : {"built anew", "from the new cache"}) {
        fApp->Restart();
        form = APP->ShowForm(nullptr, QStringLiteral("t.cached"), QString(), 0);
        creator = APP->FindFormCreator(form);
        ASSERT_NE(creator, nullptr) << how;
        EXPECT_EQ(creator->ListRows() != nullptr, how != std::string_view("built anew")) << how;
        EXPECT_EQ(widget<QPushButton>(creator, QStringLiteral("b"))->text(), QStringLiteral("Z nowej definicji")) << how;
        EXPECT_TRUE(readFile(cache).contains("Z nowej definicji")) << how;
    }
}

// A cache file that cannot be read (cut short by a crash, emptied by a full disk, not a cache)
// is named in the log once and the window built from its definition, which writes the cache
// again for the next window. Without the cache folder the window opens uncached and the log
// says why.
TEST_F(FormsTest, AnUnreadableFormCacheIsBuiltAnewAndWrittenAgain)
{
    const QByteArray module = R"(<module name="t"><forms><form name="cached" cache="1">
<button name="b" text="Z definicji"/></form></forms></module>)";
    ZulTest::StartedApp::Options options;
    options.files.push_back({QStringLiteral("modules/t/t.xml"), module});
    options.files.push_back({QStringLiteral("modules/t/compiled32/.keep"), QByteArray()});
    fApp = std::make_unique<ZulTest::StartedApp>(options);
    const QString cache = fApp->path(QStringLiteral("bin/modules/t/compiled32/t.cached.cache"));
    showAndClose(QStringLiteral("t.cached"));
    const QByteArray good = readFile(cache);
    ASSERT_TRUE(good.contains("Z definicji"));

    static QStringList warnings;
    // Opens the window, keeping the log's lines; whether it was read from the cache.
    const auto open = [this](const char *lHow) {
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &lMessage) { warnings.append(lMessage); });
        QPointer<QWidget> form = APP->ShowForm(nullptr, QStringLiteral("t.cached"), QString(), 0);
        qInstallMessageHandler(previous);
        EXPECT_TRUE(fMessages.isEmpty()) << lHow << ": " << fMessages.join(QLatin1Char('|')).toStdString();
        TZulFormCreator *creator = form ? APP->FindFormCreator(form) : nullptr;
        EXPECT_NE(creator, nullptr) << lHow;
        if (!creator)
            return false;
        EXPECT_EQ(widget<QPushButton>(creator, QStringLiteral("b"))->text(), QStringLiteral("Z definicji")) << lHow;
        const bool fromCache = creator->ListRows() != nullptr;
        form->close();
        EXPECT_TRUE(ZulTest::WaitUntil([&] { return form.isNull(); }));
        return fromCache;
    };
    const struct
    {
        const char *what;
        QByteArray text;
    } cases[] = {
        {"cut short", good.left(good.size() / 2)},
        {"empty", QByteArray()},
        {"not a cache", QByteArray("\x01\xfe garbage", 10)},
        {"an unknown control kind", QByteArray(good).replace("\"kind\":\"", "\"kind\":\"Nieznany")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(cache, c.text);
        EXPECT_FALSE(open(c.what));
        const QStringList named = warnings.filter(QStringLiteral("cannot be read"));
        ASSERT_EQ(named.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(named[0].contains(cache)) << named[0].toStdString();
        EXPECT_TRUE(readFile(cache).contains("Z definicji")) << "written anew";
        EXPECT_TRUE(open("from the cache written anew"));
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    }

    ASSERT_TRUE(QDir(QFileInfo(cache).absolutePath()).removeRecursively());
    EXPECT_FALSE(open("without the cache folder"));
    const QStringList named = warnings.filter(QStringLiteral("not written"));
    ASSERT_EQ(named.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(named[0].contains(QStringLiteral("does not exist"))) << named[0].toStdString();
    EXPECT_FALSE(QFile::exists(cache));
}

TEST_F(FormsTest, AWindowWithAGridAndABigLabelOpensAgainFromItsCache)
{
    const QByteArray module = R"(<module name="t"><forms><form name="cg" cache="1">
<biglabel name="head" caption="Zamówienia" width="300" height="40"/>
<grid name="g" width="300" height="120"><field name="ilosc"/></grid></form></forms></module>)";
    ZulTest::StartedApp::Options options;
    options.files.push_back({QStringLiteral("modules/t/t.xml"), module});
    options.files.push_back({QStringLiteral("modules/t/compiled32/.keep"), QByteArray()});
    fApp = std::make_unique<ZulTest::StartedApp>(options);
    setModified(fApp->path(QStringLiteral("bin/modules/t/t.xml")), QDateTime::currentDateTime().addSecs(-60));

    showAndClose(QStringLiteral("t.cg"));
    ASSERT_TRUE(QFile::exists(fApp->path(QStringLiteral("bin/modules/t/compiled32/t.cg.cache"))));
    QWidget *form = APP->ShowForm(nullptr, QStringLiteral("t.cg"), QString(), 0);
    TZulFormCreator *creator = APP->FindFormCreator(form);
    ASSERT_NE(creator, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(QLatin1Char('|')).toStdString();
    auto *grid = dynamic_cast<TZulGrid *>(creator->FindFieldControl(QStringLiteral("g")));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->size(), QSize(300, 120));
    EXPECT_EQ(ZulKindName(*creator->FindFieldControl(QStringLiteral("head"))), QStringLiteral("biglabel"));
    EXPECT_EQ(creator->FindFieldControl(QStringLiteral("head"))->objectName(), QStringLiteral("head"));
    EXPECT_EQ(creator->GetValue(QStringLiteral("head"), QString()), QStringLiteral("Zamówienia"));
}

// A window not yet shown leaves its controls to show with it: whether built or read from its
// cache, what the definition hides stays hidden once it shows, and the rest shows. A form
// built into a place already shown shows its controls too.
TEST_F(FormsTest, ControlsShowWithTheirWindowSaveThoseTheDefinitionHides)
{
    const QByteArray form = R"(<form name="v" cache="1"><edit name="e" caption="Widoczne"/><edit name="h" visible="0"/>
<label name="l" text="Etykieta"/><label name="lh" text="Ukryta" visible="false"/><button name="b" text="OK"/></form>)";
    ZulTest::StartedApp::Options options;
    options.files.push_back({QStringLiteral("modules/t/t.xml"), "<module name=\"t\"><forms>" + form + "</forms></module>"});
    options.files.push_back({QStringLiteral("modules/t/compiled32/.keep"), QByteArray()});
    fApp = std::make_unique<ZulTest::StartedApp>(options);
    setModified(fApp->path(QStringLiteral("bin/modules/t/t.xml")), QDateTime::currentDateTime().addSecs(-60));
    const auto expectShown = [this](TZulFormCreator *lCreator, const char *lHow) {
        for (const char *name : {"fFormLayout", "layoute", "labele", "e", "l", "b"})
            EXPECT_TRUE(widget<QWidget>(lCreator, QString::fromLatin1(name))->isVisible()) << lHow << " " << name;
        for (const char *name : {"layouth", "h", "lh"})
            EXPECT_FALSE(widget<QWidget>(lCreator, QString::fromLatin1(name))->isVisible()) << lHow << " " << name;
    };
    for (const char *how : {"built", "from its cache"}) {
        QPointer<QWidget> window = APP->ShowForm(nullptr, QStringLiteral("t.v"), QString(), 0);
        TZulFormCreator *creator = APP->FindFormCreator(window);
        ASSERT_NE(creator, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(creator->ListRows() != nullptr, how != std::string_view("built"));
        expectShown(creator, how);
        window->close();
        ASSERT_TRUE(ZulTest::WaitUntil([&] { return window.isNull(); }));
    }

    QWidget home;
    auto *place = new QWidget(&home);
    home.show();
    fDocument.LoadFromCode(QString::fromUtf8(form));
    fDocument.setActive(true);
    fInfo.E = fDocument.DocumentElement();
    fInfo.Name = QStringLiteral("v");
    TZulFormCreator inPlace(&fInfo, fInfo.E, nullptr, place, &home, nullptr, nullptr, nullptr);
    inPlace.CreateForm(true);
    expectShown(&inPlace, "in a shown place");
}

namespace {

// Each line of a combo box as "text=value/has value", then the line chosen.
QString comboLines(QObject *lControl)
{
    QComboBox *combo = ZulComboLines(lControl);
    if (!combo)
        return QString();
    QStringList lines;
    for (int i = 0; i < combo->count(); ++i)
        lines << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i, kZulValueRole).toString() + QLatin1Char('/') +
                     combo->itemData(i, kZulHasItemRole).toString();
    lines << QStringLiteral("chosen %1").arg(combo->currentIndex());
    return lines.join(QLatin1String(" | "));
}

} // namespace

TEST_F(FormsTest, AWindowFromItsCacheFillsItsListsFromTheirDefaultsAsABuiltOneDoes)
{
    // The create event fills one list otherwise: clearing the window gives it its default again.
    const QByteArray module = R"(<module name="t"><forms><form name="cl" cache="1"><script><![CDATA[
function fOnFormCreate: string; begin Home.SetValue('c', '$$9:Inna'); end;
function Lines: string; var d: TComboBox; begin d := TComboBox(Home.FindFieldControl('d'));
Result := IntToStr(d.Items.Count) + d.Items[1]; end;
]]></script><combobox name="c" default="$$1:Jeden|2:Dwa|Trzy"/><combobox name="d" default="@@Pierwsza|Druga"/>
</form></forms></module>)";
    ZulTest::StartedApp::Options options;
    options.files.push_back({QStringLiteral("modules/t/t.xml"), module});
    options.files.push_back({QStringLiteral("modules/t/compiled32/.keep"), QByteArray()});
    fApp = std::make_unique<ZulTest::StartedApp>(options);
    setModified(fApp->path(QStringLiteral("bin/modules/t/t.xml")), QDateTime::currentDateTime().addSecs(-60));
    TZulFormInfo *info = APP->Preloader()->Forms().find(QStringLiteral("t.cl"));
    const auto build = [info] {
        return APP->FindFormCreator(APP->CreateOrReuseForm(nullptr, info, false, nullptr, nullptr, nullptr, 0, nullptr, false, QString()));
    };

    TZulFormCreator *built = build();
    ASSERT_NE(built, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(built->ListRows(), nullptr);
    const QString c = comboLines(built->FindFieldControl(QStringLiteral("c")));
    const QString d = comboLines(built->FindFieldControl(QStringLiteral("d")));
    EXPECT_EQ(c, QStringLiteral("Jeden=1/true | Dwa=2/true | Trzy=Trzy/true | chosen -1"));
    EXPECT_EQ(d, QStringLiteral("Pierwsza=/false | Druga=/false | chosen -1"));
    delete built->Form();

    TZulFormCreator *cached = build();
    ASSERT_NE(cached, nullptr);
    ASSERT_NE(cached->ListRows(), nullptr);
    // Its lines are copied only when first needed.
    EXPECT_EQ(qobject_cast<QComboBox *>(cached->FindFieldControl(QStringLiteral("d")))->count(), 0);
    EXPECT_EQ(cached->GetValue(QStringLiteral("d"), QString()), QString());
    EXPECT_EQ(comboLines(cached->FindFieldControl(QStringLiteral("c"))), c);
    EXPECT_EQ(comboLines(cached->FindFieldControl(QStringLiteral("d"))), d);
    cached->SetValue(QStringLiteral("c"), QStringLiteral("2"));
    EXPECT_EQ(cached->GetValue(QStringLiteral("c"), QString()), QStringLiteral("2"));
    // A window's lines are its own: another window from the cache does not see them changed.
    ZulComboLines(cached->FindFieldControl(QStringLiteral("c")))->setItemText(0, QStringLiteral("Zmieniona"));
    TZulFormCreator *again = build();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(comboLines(again->FindFieldControl(QStringLiteral("c"))), c);
    EXPECT_EQ(ZulScriptValueOf(again->Interpreter()->RunFunctionIfExists(QStringLiteral("Lines"))).toString(), QStringLiteral("2Druga"));
    delete again->Form();
    cached->EventFormClear();
    EXPECT_EQ(comboLines(cached->FindFieldControl(QStringLiteral("c"))), c);
    delete cached->Form();
}

namespace {

// What an item read from its element and where it placed itself (its caption is left out: the
// settings a built window applies, and one from the cache does not, change it).
QString itemReading(const TZulFormItem &lItem)
{
    return QStringList{lItem.CMD(), lItem.DBName(), lItem.GetDefaultValue(), lItem.OnClick(),
                       lItem.ShortCut(), QString::number(lItem.AutoWidth()), QString::number(lItem.AutoHeight()),
                       QStringLiteral("%1,%2+%3,%4").arg(lItem.Left()).arg(lItem.Top()).arg(lItem.X()).arg(lItem.Y())}
        .join(QLatin1Char('|'));
}

} // namespace

// Windows read from a form cache take what their items read from the definition from memory
// kept with the cache: every item reads and places itself as in a window built anew, and a
// definition read again is what the next window's items read, though the cache stays as it was.
TEST_F(FormsTest, ItemsOfAWindowFromItsCacheReadTheirDefinitionAsABuiltOne)
{
    const QString form = QStringLiteral(R"(<form name="ri" cache="1">
<edit name="a" default="Pierwsza" dbname="pole_a" onclick="Klik" shortcut="F5"/>
<edit name="b" top="-1" caption="Obok"/>
<label name="c" text="Niżej" top="120" left="40" x="3" y="4"/>
<button name="d" text="Lewy" align="left" autowidth="true"/>
<button name="e" text="Po lewym"/>
<label text="Bez nazwy" autoheight="true"/>
</form>)");
    ZulTest::StartedApp::Options options;
    options.files.push_back({QStringLiteral("modules/t/t.xml"), "<module name=\"t\"><forms>" + form.toUtf8() + "</forms></module>"});
    options.files.push_back({QStringLiteral("modules/t/compiled32/.keep"), QByteArray()});
    fApp = std::make_unique<ZulTest::StartedApp>(options);
    setModified(fApp->path(QStringLiteral("bin/modules/t/t.xml")), QDateTime::currentDateTime().addSecs(-60));
    const auto build = [](TZulFormInfo *lInfo) {
        return APP->FindFormCreator(APP->CreateOrReuseForm(nullptr, lInfo, false, nullptr, nullptr, nullptr, 0, nullptr, false, QString()));
    };
    const auto readings = [](TZulFormCreator *lCreator) {
        QStringList all;
        for (const char *name : {"a", "b", "c", "d", "e"})
            all << itemReading(*lCreator->FindField(QString::fromLatin1(name)));
        return all.join(QLatin1Char('\n')).toStdString();
    };
    TZulFormInfo *info = APP->Preloader()->Forms().find(QStringLiteral("t.ri"));
    ASSERT_NE(info, nullptr);

    TZulFormCreator *built = build(info);
    ASSERT_NE(built, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(built->ItemReadings(), nullptr);
    const std::string expected = readings(built);
    EXPECT_EQ(expected, "edit|pole_a|Pierwsza|Klik|F5|0|0|5,5+0,0\n"
                        "edit|b|@empty@|||0|0|200,5+0,0\n"
                        "label|c|@empty@|||0|0|40,120+3,4\n"
                        "button|d|@empty@|||1|0|5,142+0,0\n"
                        "button|e|@empty@|||0|0|90,142+0,0");
    delete built->Form();
    // The first window from the cache reads the elements, the next one takes what it read.
    for (const char *how : {"first from the cache", "again from the cache"}) {
        TZulFormCreator *cached = build(info);
        ASSERT_NE(cached, nullptr);
        ASSERT_NE(cached->ItemReadings(), nullptr);
        EXPECT_EQ(readings(cached), expected) << how;
        // An unnamed item takes a made-up name, and that name is its field name.
        const TZulFormItem *unnamed = cached->Items()[cached->Items().Count() - 1];
        EXPECT_TRUE(unnamed->Name().startsWith(QLatin1String("zulItem"))) << how;
        EXPECT_EQ(unnamed->DBName(), unnamed->Name()) << how;
        EXPECT_TRUE(unnamed->AutoHeight()) << how;
        delete cached->Form();
    }

    // The same text read anew: its items read the new document through the cache's readings.
    TZulFormInfo same = *info;
    same.Document = APP->Preloader()->BXML().ParseXMLCode(info->E->FullTag() + info->E->getPlainText() + QStringLiteral("</form>"), false);
    ASSERT_NE(same.Document, nullptr);
    same.E = same.Document->DocumentElement();
    TZulFormCreator *sameText = build(&same);
    ASSERT_NE(sameText, nullptr);
    ASSERT_NE(sameText->ItemReadings(), nullptr);
    EXPECT_EQ(readings(sameText), expected);
    EXPECT_EQ(sameText->FindField(QStringLiteral("a"))->E()->Document(), same.Document.get());
    delete sameText->Form();
    // A form read anew with other attributes is another definition: built anew from it.
    TZulFormInfo again = *info;
    again.Document = APP->Preloader()->BXML().ParseXMLCode(
        QString(form).replace(QStringLiteral("Pierwsza"), QStringLiteral("Druga")).replace(QStringLiteral("Klik"), QStringLiteral("Inny")),
        false);
    ASSERT_NE(again.Document, nullptr);
    again.E = again.Document->DocumentElement();
    TZulFormCreator *reread = build(&again);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->ItemReadings(), nullptr);
    EXPECT_EQ(itemReading(*reread->FindField(QStringLiteral("a"))), QStringLiteral("edit|pole_a|Druga|Inny|F5|0|0|5,5+0,0"));
    EXPECT_EQ(reread->GetValue(QStringLiteral("a"), QString()), QStringLiteral("Druga"));
    delete reread->Form();
}

namespace {

// What a control and every widget shown inside it show and say of themselves: each readable
// property Qt declares that reads as text, then what only calls read (the lines of lists, the
// texts of tabs, a validator, a panel's HTML), then what it draws.
QStringList widgetState(QWidget &lWidget, const QString &lPath)
{
    QStringList state{lPath + QLatin1Char(' ') + QString::fromLatin1(lWidget.metaObject()->className())};
    const QMetaObject *meta = lWidget.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QVariant value = property.read(&lWidget);
        const QString name = QString::fromLatin1(property.name()) + QLatin1Char('=');
        if (value.metaType() == QMetaType::fromType<QFont>())
            state << name + value.value<QFont>().toString();
        else if (value.canConvert<QString>())
            state << name + value.toString();
        else if (value.canConvert<QRect>())
            state << name + QStringLiteral("%1,%2 %3x%4")
                                .arg(value.toRect().x()).arg(value.toRect().y()).arg(value.toRect().width()).arg(value.toRect().height());
    }
    if (auto *combo = qobject_cast<QComboBox *>(&lWidget))
        for (int i = 0; i < combo->count(); ++i)
            state << QStringLiteral("line=") + combo->itemText(i) + QLatin1Char('/') + combo->itemData(i, kZulValueRole).toString();
    if (auto *list = qobject_cast<QListWidget *>(&lWidget))
        for (int i = 0; i < list->count(); ++i)
            state << QStringLiteral("line=") + list->item(i)->text();
    if (auto *tabs = qobject_cast<QTabWidget *>(&lWidget))
        for (int i = 0; i < tabs->count(); ++i)
            state << QStringLiteral("tab=%1/%2").arg(tabs->tabText(i)).arg(tabs->isTabVisible(i));
    if (auto *edit = qobject_cast<QLineEdit *>(&lWidget))
        state << QStringLiteral("validator=") +
                     QString::fromLatin1(edit->validator() ? edit->validator()->metaObject()->className() : "none");
    if (auto *panel = dynamic_cast<TZulHtmlPanel *>(&lWidget))
        state << QStringLiteral("html=") + panel->Html() << QStringLiteral("refusal=") + panel->Refusal();
    if (auto *label = qobject_cast<QLabel *>(&lWidget))
        state << QStringLiteral("picture=%1x%2").arg(label->pixmap().width()).arg(label->pixmap().height());
    for (QString &line : state)
        line = lPath + QLatin1Char(' ') + line;
    // What is hidden counts as hidden, whatever its layout left behind.
    int child = 0;
    for (QObject *object : lWidget.children()) {
        auto *inner = qobject_cast<QWidget *>(object);
        if (!inner || inner->isWindow())
            continue;
        const QString path = lPath + QLatin1Char('/') + (inner->objectName().isEmpty() ? QString::number(child++) : inner->objectName());
        if (inner->isHidden())
            state << path + QStringLiteral(" hidden");
        else
            state << widgetState(*inner, path);
    }
    return state;
}

// The lines of lSeen missing from lOther.
std::string missing(const QStringList &lSeen, const QStringList &lOther)
{
    QStringList lines;
    for (const QString &line : lSeen)
        if (!lOther.contains(line))
            lines << line;
    return lines.join(QLatin1Char('\n')).toStdString();
}

// An item as a script and the user meet it: what the item reads, what its control (with its
// caption panel) says of itself, and what it draws.
struct TItemSeen
{
    QString read;
    QStringList state;
    QImage drawn;
};

TItemSeen itemSeen(TZulFormItem &lItem)
{
    QWidget *outer = lItem.Layout() ? static_cast<QWidget *>(lItem.Layout()) : lItem.Widget();
    TItemSeen seen;
    seen.read = QStringList{lItem.GetValue(), lItem.GetCaption(), QString::number(lItem.GetVisible()),
                            QString::number(lItem.IsEnabled()), QString::number(lItem.Width()),
                            QString::number(lItem.Height())}
                    .join(QLatin1Char('|'));
    if (!outer)
        return seen;
    seen.state = widgetState(*outer, lItem.Name());
    seen.drawn = outer->grab().toImage();
    return seen;
}

QByteArray pngOf(const QColor &lColour, const QSize &lSize)
{
    QImage image(lSize, QImage::Format_RGB32);
    image.fill(lColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Every kind of control, with the attributes its settings read, opened built and then three
// times from the form cache: each cached window reads, says of itself and draws what the built
// one does.
TEST_F(FormsTest, AWindowFromItsCacheShowsAndReadsAsTheWindowBuiltAnew)
{
    const char *const items[] = {
        R"(<label name="k_label" text="Etykieta" textalign="right" textvalign="bottom" fontstyle="bold" fontsize="11" width="120" height="30"/>)",
        R"(<labelhtml name="k_labelhtml" caption="&lt;b&gt;Gruby&lt;/b&gt; tekst &lt;img src='pic.png'&gt;" textalign="center" width="160" height="40"/>)",
        R"(<labelsimplehtml name="k_simple" text="&lt;i&gt;Prosty&lt;/i&gt; &lt;img src='pic.png'&gt;" fontsize="13" width="160" height="30"/>)",
        R"(<html name="k_html" align="none" width="200" height="80"><![CDATA[<p>Panel <b>HTML</b> <img src="pic.png"></p>]]></html>)",
        R"(<button name="k_button" text="Przycisk|Dwa" width="90" height="40"/>)",
        R"(<edit name="k_edit" caption="Pole" text="12" type="integer" textalign="right" maxlength="5"/>)",
        R"(<edit name="k_password" caption="Hasło" type="password" text="tajne"/>)",
        R"(<editbtn name="k_editbtn" caption="Z przyciskiem" default="plik.txt" readonly="1"/>)",
        R"(<memo name="k_memo" caption="Notatka" text="Linia pierwsza" wordwrap="0" fontsize="14"/>)",
        R"(<advmemo name="k_advmemo" caption="Zaawansowana" text="Tekst" fontfamily="Courier"/>)",
        R"(<spinedit name="k_spin" caption="Liczba" default="5" minvalue="1" maxvalue="9" textalign="center"/>)",
        R"(<listbox name="k_listbox" caption="Lista" default="@@Pierwsza|Druga"/>)",
        R"(<colorlistbox name="k_colorlist" caption="Kolory"/>)",
        R"(<combobox name="k_combo" caption="Wybór" default="$$1:Jeden|2:Dwa"/>)",
        R"(<combobox name="k_options" caption="Opcje"><option id="a">Stała A</option><option id="b" default="b">Stała B</option></combobox>)",
        R"(<comboedit name="k_comboedit" caption="Edycja" default="@@X|Y"/>)",
        R"(<colorbox name="k_colorbox" caption="Kolor"/>)",
        R"(<checkbox name="k_check" caption="Zaznacz" default="1" enabled="0"/>)",
        R"(<radio name="k_radio" text="Opcja" default="1"/>)",
        R"(<panel name="k_panel" width="120" height="50"><label name="k_inpanel" text="W panelu"/></panel>)",
        R"(<scrollbox name="k_scroll" align="none" width="120" height="60"><edit name="k_inscroll" caption="W przewijanym"/></scrollbox>)",
        R"(<groupbox name="k_group" caption="Grupa" width="150" height="70"><label name="k_ingroup" text="W grupie"/></groupbox>)",
        R"(<tabs name="k_tabs" tabposition="bottom" width="200" height="90"><tab name="k_tab1" caption="Pierwsza"><label name="k_intab" text="Na karcie"/></tab><tab name="k_tab2" caption="Druga" visible="0"/></tabs>)",
        R"(<tabs name="k_hiddentabs" tabposition="none" width="150" height="60"><tab name="k_tab3" caption="Jedyna"/></tabs>)",
        R"(<image name="k_image" file="pic.png" stretch="1" width="40" height="30"/>)",
        R"(<img name="k_img" src="pic.png" center="1" width="50" height="50"/>)",
        R"(<shape name="k_shape" width="30" height="30"/>)",
        R"(<bevel name="k_bevel" type="top" width="100" height="4"/>)",
        R"(<grid name="k_grid" width="200" height="80"><field name="ilosc" caption="Ilość"/></grid>)",
        R"(<biglabel name="k_big" caption="Duża" fontsize="18" textalign="center" fontstyle="italic" width="150" height="40"/>)",
    };
    QByteArray form = R"(<form name="k" cache="1" width="900" height="1400"><script><![CDATA[
function PanelHtml: string; begin Result := THtPanel(Home.FindFieldControl('k_html')).HTML; end;
]]></script>)";
    for (const char *item : items)
        form += item;
    form += "</form>";
    ZulTest::StartedApp::Options options;
    options.files.push_back({QStringLiteral("modules/t/t.xml"), "<module name=\"t\"><forms>" + form + "</forms></module>"});
    options.files.push_back({QStringLiteral("modules/t/compiled32/.keep"), QByteArray()});
    options.files.push_back({QStringLiteral("modules/t/pic.png"), pngOf(Qt::red, QSize(12, 8))});
    fApp = std::make_unique<ZulTest::StartedApp>(options);
    TZulFormInfo *info = APP->Preloader()->Forms().find(QStringLiteral("t.k"));
    ASSERT_NE(info, nullptr);
    // Each open: what every item is seen as, by name.
    const auto open = [this, info](bool lCached) {
        std::map<QString, TItemSeen> seen;
        QPointer<QWidget> window = APP->CreateOrReuseForm(nullptr, info, false, nullptr, nullptr, nullptr, 0, nullptr, false, QString());
        TZulFormCreator *creator = APP->FindFormCreator(window);
        EXPECT_NE(creator, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
        if (!creator)
            return seen;
        EXPECT_EQ(creator->ListRows() != nullptr, lCached);
        window->show();
        QCoreApplication::processEvents();
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        for (int32_t i = 0; i < creator->Items().Count(); ++i)
            seen[creator->Items()[i]->Name()] = itemSeen(*creator->Items()[i]);
        seen[QStringLiteral("the panel's HTML to a script")].read =
            ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("PanelHtml"))).toString();
        delete window;
        return seen;
    };

    const std::map<QString, TItemSeen> built = open(false);
    ASSERT_EQ(built.size(), std::size(items) + 8);  // the items inside others, the script's reading
    EXPECT_TRUE(built.at(QStringLiteral("the panel's HTML to a script")).read.contains(QLatin1String("<p>Panel <b>HTML</b>")));
    for (int round = 1; round <= 3; ++round) {
        const std::map<QString, TItemSeen> cached = open(true);
        ASSERT_EQ(cached.size(), built.size());
        for (const auto &[name, item] : built) {
            const TItemSeen &other = cached.at(name);
            EXPECT_EQ(other.read.toStdString(), item.read.toStdString()) << name.toStdString() << ", opened from the cache #" << round;
            EXPECT_EQ(missing(item.state, other.state), missing(other.state, item.state))
                << name.toStdString() << ", built (left) and opened from the cache #" << round << " (right)";
            EXPECT_TRUE(other.drawn == item.drawn) << name.toStdString() << " draws otherwise, opened from the cache #" << round;
        }
    }
}

// An HTML panel fills what its container leaves after the docked items, whatever its own
// position and size say, as the README tells window authors.
TEST_F(FormsTest, AnHtmlPanelFillsWhatTheDockedItemsLeave)
{
    start(R"(<form name="h" width="400" height="300"><label name="top" text="Nagłówek" align="top" height="30"/>)"
          R"(<html name="page" left="50" top="60" width="70" height="80"><![CDATA[<p>x</p>]]></html></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.h"));
    ASSERT_NE(creator, nullptr);
    auto *panel = qobject_cast<QWidget *>(creator->FindFieldControl(QStringLiteral("page")));
    auto *layout = widget<QWidget>(creator, QStringLiteral("fFormLayout"));
    ASSERT_TRUE(panel && layout);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->geometry(), QRect(0, 30, layout->width(), layout->height() - 30));
}

TEST_F(FormsTest, TheTrayIconReferenceGoesWithItsWindowAndASecondWindowMakesANewOne)
{
    start(R"(<form name="icon1"><tray name="ti" hideicon="true"/><label name="l"/></form>
<form name="icon2"><tray name="tj"/></form>)");
    QPointer<QWidget> first = APP->ShowForm(nullptr, QStringLiteral("t.icon1"), QString(), 0);
    ASSERT_NE(APP->TrayIcon(), nullptr);
    EXPECT_EQ(APP->TrayIcon()->objectName(), QStringLiteral("ti"));
    EXPECT_FALSE(APP->TrayIcon()->isVisible());
    // A second tray element while the first lives takes the same icon, without settings.
    QPointer<QWidget> second = APP->ShowForm(nullptr, QStringLiteral("t.icon2"), QString(), 0);
    EXPECT_EQ(APP->FindFormCreator(second)->FindFieldControl(QStringLiteral("tj")), static_cast<QObject *>(APP->TrayIcon()));
    second->close();
    first->close();
    ASSERT_TRUE(ZulTest::WaitUntil([&] { return first.isNull() && second.isNull(); }));
    EXPECT_EQ(APP->TrayIcon(), nullptr);

    // Shown where there is a tray; where there is none (offscreen here) hidden, without the
    // warning Qt gives for an icon it cannot place.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &lMessage) { warnings.append(lMessage); });
    QPointer<QWidget> third = APP->ShowForm(nullptr, QStringLiteral("t.icon2"), QString(), 0);
    qInstallMessageHandler(previous);
    ASSERT_NE(APP->TrayIcon(), nullptr);
    EXPECT_EQ(APP->TrayIcon()->objectName(), QStringLiteral("tj"));
    EXPECT_EQ(APP->TrayIcon()->isVisible(), QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_EQ(warnings.filter(QStringLiteral("systemTrayWindowChanged")), QStringList{});
}

TEST_F(FormsTest, TabsMenusAndLabelsFollowTheirAttributes)
{
    start(R"(<form name="k"><script><![CDATA[
var Clicked: string;
function Report: string; begin Result := Clicked; end;
function DoRun(Sender, Item): string; begin Clicked := 'run:' + Sender.Name; end;
]]></script>
<menu><item name="mnFile" text="Plik"><item name="mnRun" text="Uruchom" onclick="DoRun"/></item>
<item name="mnHidden" text="Ukryty" visible="0"/></menu>
<tabs name="tb" tabposition="bottom"><tab name="t1" caption="Pierwsza"><label name="inner" text="w środku" textalign="right"/></tab>
<tab name="t2" text="Druga"/></tabs>
<label name="big" caption="Nagłówek" fontstyle="Bold Italic" fontsize="14"/>
<memo name="m" wordwrap="yes" text="abc"/><spinedit name="s" minvalue="1" maxvalue="5" default="9"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.k"));
    ASSERT_NE(creator, nullptr);
    auto *tabs = widget<QTabWidget>(creator, QStringLiteral("tb"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Pierwsza"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Druga"));
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    creator->SetVisible(QStringLiteral("t2"), false);
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_FALSE(creator->FindField(QStringLiteral("t2"))->GetVisible());
    EXPECT_EQ(widget<QLabel>(creator, QStringLiteral("inner"))->parentWidget(), creator->FindComponent(QStringLiteral("t1")));
    EXPECT_TRUE(widget<QLabel>(creator, QStringLiteral("inner"))->alignment() & Qt::AlignRight);

    auto *big = widget<QLabel>(creator, QStringLiteral("big"));
    EXPECT_EQ(big->text(), QStringLiteral("Nagłówek"));
    EXPECT_TRUE(big->font().bold() && big->font().italic() && !big->font().underline());
    EXPECT_EQ(big->font().pointSize(), 14);
    creator->SetStyle(QStringLiteral("big"), QStringLiteral("color=red"));
    EXPECT_EQ(big->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    EXPECT_EQ(widget<QPlainTextEdit>(creator, QStringLiteral("m"))->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(creator->GetValue(QStringLiteral("m"), QString()), QStringLiteral("abc"));
    EXPECT_EQ(widget<QWidget>(creator, QStringLiteral("layoutm"))->size(), QSize(200, 180));
    EXPECT_EQ(creator->GetValueL(QStringLiteral("s"), 0), 5);

    QAction *run = creator->FindMenuItem(QStringLiteral("MNRUN"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->text(), QStringLiteral("Uruchom"));
    EXPECT_FALSE(creator->FindMenuItem(QStringLiteral("mnHidden"))->isVisible());
    run->trigger();
    EXPECT_EQ(ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("Report"))).toString(), QStringLiteral("run:mnRun"));
}

TEST_F(FormsTest, TheAutostartEntryQuotesTheProgramAndKeepsItsArgumentsOnOneLine)
{
    const ZulSavedEnvironment saved{"XDG_CONFIG_HOME"};
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    start(QByteArray());
    EXPECT_FALSE(APP->isAutoStart());
    APP->setAutoStart(true, QStringLiteral("  /min\nExec=/bin/evil $HOME  "));
    EXPECT_TRUE(APP->isAutoStart());
    const QStringList lines = QString::fromUtf8(readFile(APP->AutoStartFile())).split(QLatin1Char('\n'));
    const QStringList execs = lines.filter(QRegularExpression(QStringLiteral("^Exec=")));
    ASSERT_EQ(execs.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(execs.first(), QStringLiteral("Exec=\"") + fApp->path(QStringLiteral("bin/zulprinter")) +
                                 QStringLiteral("\" /min Exec=/bin/evil $HOME"));
    APP->setAutoStart(false, QString());
    EXPECT_FALSE(APP->isAutoStart());
}

TEST_F(FormsTest, TheWaitWindowIsMadeOnceFromTheRegisteredClassAndStaysForTheNextShow)
{
    start(QByteArray());
    APP->ShowWait(nullptr, QString());
    EXPECT_EQ(APP->WaitForm(), nullptr) << "nothing without a registered class";
    int made = 0;
    TZulApp::RegisterWaitForm([&made] {
        ++made;
        return new TfWait;
    });
    const auto unregister = qScopeGuard([] { TZulApp::RegisterWaitForm({}); });
    APP->ShowWait(nullptr, QString());
    auto *wait = dynamic_cast<TfWait *>(APP->WaitForm());
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->isVisible());
    EXPECT_EQ(wait->windowTitle(), QStringLiteral("Proszę czekać"));
    EXPECT_EQ(wait->size(), QSize(444, 92));
    EXPECT_EQ(wait->lMessage->text(), QStringLiteral("Proszę czekać..."));
    APP->HideWait();
    EXPECT_FALSE(wait->isVisible());
    APP->ShowWait(nullptr, QString());
    EXPECT_EQ(APP->WaitForm(), wait);
    EXPECT_EQ(made, 1);
}

// A link is an element too: its click runs the element click, its "pascal:" function, then the
// link click with its address.
TEST_F(FormsTest, HTMLPanelLinksCallTheirScriptFunctionsAndFormIsTheWindow)
{
    start(R"(<form name="h" caption="Okno {@appversion}"><script><![CDATA[
var Seen: string;
function fOnHTMLElementClick(Element): string; begin Seen := Seen + 'element;'; end;
function fShow(Element, Name): string; begin Seen := Seen + Name + ';'; end;
function fOnHTMLURLClick(Element, Href): string; begin Seen := Seen + Href + ';'; Result := ''; end;
function Report: string; begin Result := Seen + Form.Caption; end;
]]></script><html name="page"><![CDATA[<a href="pascal:fShow">pokaż</a> <a href="https://example.invalid/">www</a>]]></html>
<edit name="pw" type="password"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.h"));
    ASSERT_NE(creator, nullptr);
    auto *page = widget<TZulHtmlPanel>(creator, QStringLiteral("page"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Document()->Body()->InnerText().contains(QStringLiteral("pokaż")));
    clickLink(page, QStringLiteral("pascal:fShow"));
    clickLink(page, QStringLiteral("https://example.invalid/"));
    EXPECT_EQ(ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("Report"))).toString(),
              QStringLiteral("element;fShow;pascal:fShow;element;https://example.invalid/;Okno 1.0"));
    EXPECT_EQ(widget<QLineEdit>(creator, QStringLiteral("pw"))->echoMode(), QLineEdit::Password);
}

// A panel whose text is over a bound costs its window nothing: the window opens, and the panel
// shows why in place of the text.
TEST_F(FormsTest, AWindowWhoseHTMLPanelIsOverABoundOpensWithThePanelSayingWhy)
{
    start("<form name=\"h\"><html name=\"page\"><![CDATA[" + QByteArray("<div>x").repeated(3000) +
          "]]></html><edit name=\"e\"/></form>");
    TZulFormCreator *creator = show(QStringLiteral("t.h"));
    ASSERT_NE(creator, nullptr);
    auto *page = widget<TZulHtmlPanel>(creator, QStringLiteral("page"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Refusal(), QStringLiteral("The HTML document has more than 2000 elements"));
    EXPECT_NE(widget<QLineEdit>(creator, QStringLiteral("e")), nullptr);
}

// HTML labels are bounded as panels are: over a bound, each label of the window shows why, and
// the window opens.
TEST_F(FormsTest, AWindowWhoseHTMLLabelsAreOverABoundOpensWithTheLabelsSayingWhy)
{
    const QByteArray over = QByteArray("&lt;div&gt;x").repeated(3000);
    start("<form name=\"h\"><labelhtml name=\"l\" text=\"" + over + "\"/><labelsimplehtml name=\"s\" text=\"" + over +
          "\"/><edit name=\"e\"/></form>");
    TZulFormCreator *creator = show(QStringLiteral("t.h"));
    ASSERT_NE(creator, nullptr);
    for (const char *name : {"l", "s"}) {
        SCOPED_TRACE(name);
        auto *label = widget<TZulHtmlLabel>(creator, QString::fromLatin1(name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("<div>x").repeated(3000));
        EXPECT_EQ(label->Refusal(), QStringLiteral("The HTML document has more than 2000 elements"));
    }
    EXPECT_NE(widget<QLineEdit>(creator, QStringLiteral("e")), nullptr);
}

// ---- Script errors --------------------------------------------------------------------------

// Whatever way the toolkit reaches a window's script, a run error is shown in the error box
// and the program goes on: the windows still answer and later events still run.
TEST_F(FormsTest, AScriptErrorInAnyWindowEventIsShownAndTheProgramGoesOn)
{
    start(R"(<form name="w"><script><![CDATA[
var Zero, Runs: integer;
function Fail: string; begin Runs := Runs + 1; Zero := 5 div Zero; end;
function fOnClick_b(Sender, Item): string; begin Fail; end;
function fOnChange_e(Sender, Item): string; begin Fail; end;
function fOnClick_tab(Sender, Item): string; begin APP.ShowForm(Self, 't.lonetab', '', 0); end;
function fOnClick_width(Sender, Item): string; begin APP.ShowForm(Self, 't.badwidth', '', 0); end;
function fOnClick_pages(Sender, Item): string; begin APP.ShowForm(Self, 't.secondpages', '', 0); end;
function fOnClick_member(Sender, Item): string; begin Home.NoSuchMember(1); end;
function fOnClick_shown(Sender, Item): string; begin APP.ShowForm(Self, 't.show', '', 0); end;
function fMenu(Sender, Item): string; begin Fail; end;
function fLink(Element, Name): string; begin Fail; end;
function fKey: string; begin Fail; end;
function fOnFormShowDelay: string; begin Fail; end;
function Report: string; begin Result := IntToStr(Runs); end;
]]></script>
<menu><item name="mn" text="M" onclick="fMenu"/></menu>
<button name="b"/><edit name="e"/><button name="tab"/><button name="width"/><button name="pages"/>
<button name="member"/><button name="shown"/><multipage name="main"/>
<html name="page"><![CDATA[<a href="pascal:fLink">x</a>]]></html></form>
<form name="show"><script><![CDATA[
function fOnFormShow: string; var Zero: integer; begin Zero := 5 div Zero; end;
]]></script></form>
<form name="lonetab"><tab name="t" caption="T"/></form>
<form name="badwidth"><button name="b" c:Width="abc"/></form>
<form name="secondpages"><multipage name="second"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.w"));
    ASSERT_NE(creator, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
    creator->ShortCuts()->RegisterByPasCodeShortCut(QStringLiteral("ctrl+k"), QStringLiteral("fKey"), QStringLiteral("g"));
    ASSERT_TRUE(ZulTest::WaitUntil([&] { return !fMessages.isEmpty(); })) << "the delayed show function";
    const auto click = [&](const char *lName) {
        return [&creator, lName] { QTest::mouseClick(widget<QPushButton>(creator, QString::fromLatin1(lName)), Qt::LeftButton); };
    };
    const struct
    {
        const char *way;
        std::function<void()> act;
        const char *shown;
    } ways[] = {
        {"click", click("b"), "Division by zero"},
        {"change", [&] { QTest::keyClicks(widget<QLineEdit>(creator, QStringLiteral("e")), QStringLiteral("x")); },
         "Division by zero"},
        {"menu", [&] { qobject_cast<QAction *>(creator->FindComponent(QStringLiteral("mn")))->trigger(); },
         "Division by zero"},
        {"link", [&] { clickLink(widget<TZulHtmlPanel>(creator, QStringLiteral("page")), QStringLiteral("pascal:fLink")); },
         "Division by zero"},
        {"shortcut", [&] { QTest::keyClick(creator->Form(), Qt::Key_K, Qt::ControlModifier); }, "Division by zero"},
        {"tab outside tabs", click("tab"), "Invalid class typecast"},
        {"value that does not convert", click("width"), "abc"},
        {"second multipage", click("pages"), "Tylko jedna instancja zakładki MultiPage jest możliwa!"},
        {"wrong member", click("member"), "Unknown member 'nosuchmember'"},
        {"window show", click("shown"), "Division by zero"},
    };
    for (const auto &way : ways) {
        fMessages.clear();
        way.act();
        ZulTest::Spin(20);
        ASSERT_EQ(fMessages.size(), 1) << way.way << ": " << fMessages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(fMessages[0].startsWith(QStringLiteral("CodeRunError:\r\n"))) << way.way << ": " << fMessages[0].toStdString();
        EXPECT_TRUE(fMessages[0].contains(QString::fromUtf8(way.shown))) << way.way << ": " << fMessages[0].toStdString();
    }
    // The window lives on and runs its script again.
    EXPECT_TRUE(creator->Form()->isVisible());
    EXPECT_EQ(ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("Report"))).toString(), QStringLiteral("6"));
}

// ---- What the user sees ---------------------------------------------------------------------

// The element kinds that show a text show it: a big label's inner label (18 pt bold, 10 pixels
// from the left), a radio button's caption, the children of a scroll box inside its area.
TEST_F(FormsTest, BigLabelsRadiosAndScrollBoxesShowTheirTextsAndChildren)
{
    start(R"(<form name="w" width="400" height="400">
<biglabel name="head" caption="Zamówienia" height="40" width="300"/>
<biglabel name="sub" text="Lista" fontsize="12" textalign="right" fontstyle="italic"/>
<radio name="r1" text="Gotówka"/><radio name="r2" caption="Karta"/>
<scrollbox name="sb" height="100"><edit name="inside" caption="W środku"/><button name="deep" text="OK"/></scrollbox>
</form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.w"));
    ASSERT_NE(creator, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
    auto *head = widget<TZulLabel>(creator, QStringLiteral("head"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->Text(), QStringLiteral("Zamówienia"));
    EXPECT_EQ(creator->FindField(QStringLiteral("head"))->GetCaption(), QStringLiteral("Zamówienia"));
    EXPECT_EQ(head->mLabel()->font().pointSize(), 18);
    EXPECT_TRUE(head->mLabel()->font().bold());
    EXPECT_EQ(head->mLabel()->geometry(), QRect(10, 0, 290, 40));
    EXPECT_TRUE(head->mLabel()->alignment() & Qt::AlignVCenter);
    creator->SetCaption(QStringLiteral("head"), QStringLiteral("Faktury"));
    EXPECT_EQ(head->Text(), QStringLiteral("Faktury"));
    auto *sub = widget<TZulLabel>(creator, QStringLiteral("sub"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Text(), QStringLiteral("Lista"));
    EXPECT_EQ(sub->mLabel()->font().pointSize(), 12);
    EXPECT_TRUE(sub->mLabel()->font().italic());
    EXPECT_TRUE(sub->mLabel()->alignment() & Qt::AlignRight);

    EXPECT_EQ(widget<QAbstractButton>(creator, QStringLiteral("r1"))->text(), QStringLiteral("Gotówka"));
    EXPECT_EQ(widget<QAbstractButton>(creator, QStringLiteral("r2"))->text(), QStringLiteral("Karta"));

    auto *area = widget<QScrollArea>(creator, QStringLiteral("sb"));
    auto *inside = widget<QLineEdit>(creator, QStringLiteral("inside"));
    auto *deep = widget<QPushButton>(creator, QStringLiteral("deep"));
    ASSERT_TRUE(area && inside && deep);
    EXPECT_TRUE(area->widget()->isAncestorOf(inside) && area->widget()->isAncestorOf(deep));
    EXPECT_TRUE(inside->isVisible() && deep->isVisible());
    EXPECT_EQ(widget<QWidget>(creator, QStringLiteral("layoutinside"))->geometry().topLeft(), QPoint(5, 5));
    EXPECT_EQ(deep->geometry().topLeft(), QPoint(5, 45));
    // The area scrolls over its children.
    EXPECT_GE(area->widget()->height(), deep->geometry().bottom());
}

// A combo box without a default selects nothing; a window's title is its caption alone; a
// password is masked with "*"; colour lists show a swatch beside each colour's name.
TEST_F(FormsTest, ChoicesTitlesPasswordsAndColoursLookAsDefined)
{
    start(R"(<form name="w" caption="Kasa {@appversion}"><combobox name="cb"><option id="1">Jeden</option>
<option id="2">Dwa</option></combobox><combobox name="cd"><option id="1">Jeden</option>
<option id="2" default="2">Dwa</option></combobox><edit name="pw" type="password"/>
<colorbox name="colours"/><colorlistbox name="colourlist"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.w"));
    ASSERT_NE(creator, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
    auto *cb = widget<QComboBox>(creator, QStringLiteral("cb"));
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->count(), 2);
    EXPECT_EQ(cb->currentIndex(), -1);
    EXPECT_EQ(creator->GetValue(QStringLiteral("cb"), QStringLiteral("?")), QString());
    EXPECT_EQ(widget<QComboBox>(creator, QStringLiteral("cd"))->currentIndex(), 1);

    EXPECT_EQ(creator->Form()->windowTitle(), QStringLiteral("Kasa ") + APP->INFO.VERSION);
    // No display name of the program's: the window system would append it to every title.
    EXPECT_NE(APP->INFO.NAME, QCoreApplication::applicationName());
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(run(QStringLiteral("Result := Application.Title")), APP->INFO.NAME);

    auto *pw = widget<QLineEdit>(creator, QStringLiteral("pw"));
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, pw), int('*'));

    auto *colours = widget<QComboBox>(creator, QStringLiteral("colours"));
    auto *list = widget<QListWidget>(creator, QStringLiteral("colourlist"));
    ASSERT_TRUE(colours && list);
    EXPECT_EQ(colours->itemText(9), QStringLiteral("clRed"));
    EXPECT_EQ(colours->itemIcon(9).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(255, 0, 0));
    EXPECT_EQ(list->item(12)->text(), QStringLiteral("clBlue"));
    EXPECT_EQ(list->item(12)->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0, 0, 255));
}

// ---- APP's own services for scripts ------------------------------------------------------------

TEST_F(FormsTest, ScriptsReachTheApplicationsWindowServicesAndFields)
{
    start(R"(<form name="w" caption="Okno"><script><![CDATA[
function Open: string; var W: TForm;
begin
  W := APP.ShowFormByName(Self, 't.other', nil, nil, nil, 0, 'e=abc');
  Result := W.Caption + ':' + APP.FindFormCreator(W).GetValue('e', '');
  W := APP.CreateOrReuseForm(Self, APP.FindFormCreator(W).FormInfo, False, nil, nil, nil, 0, nil, True, 'e=xyz');
  Result := Result + '|' + APP.FindFormCreator(W).GetValue('e', '');
end;
function Lists: string; var I: Integer;
begin
  Result := IntToStr(APP.ModalForms.Count) + ':';
  for I := 0 to APP.Forms.Count - 1 do
    Result := Result + APP.Forms.getItemName(I) + '=' + APP.Forms[I].FormInfo.Name + ';';
  Result := Result + BoolToStr(APP.HomeForm = nil, True) + ':' + APP.Lang.ClassName + ':' + APP.Preloader.ClassName
    + ':' + APP.TrayIcon.Name + ':' + APP.S2Vis('v{@appversion}', nil);
end;
function Run: string;
const Code = 'procedure Put(T: string); begin APP.Forms.getItemByName(''t.w'').SetValue(''e'', T); end;'
  + ' procedure Put0; begin Put(''none''); end; procedure Put1(A); begin Put(VarToStr(A)); end;'
  + ' procedure Put2(A, B); begin Put(VarToStr(A) + ''/'' + VarToStr(B)); end;';
begin
  APP.RunPascal(Self, Code, 'Put0', Null, Null);
  Result := Home.GetValue('e', '');
  APP.RunPascal(Self, Code, 'Put1', 'x', Null);
  Result := Result + ' ' + Home.GetValue('e', '');
  APP.RunPascal(Self, Code, 'Put2', 1, 2);
  Result := Result + ' ' + Home.GetValue('e', '');
end;
]]></script><edit name="e"/><tray name="icon"/></form>
<form name="other" caption="Drugie"><edit name="e"/></form>)");
    TZulFormCreator *creator = show(QStringLiteral("t.w"));
    ASSERT_NE(creator, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
    const auto call = [&](const char *lName) {
        return ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QString::fromLatin1(lName))).toString();
    };
    EXPECT_EQ(call("Open"), QStringLiteral("Drugie:abc|xyz")) << fMessages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(call("Lists").toStdString(),
              (QStringLiteral("0:@Main=@Main;t.w=t.w;t.other=t.other;t.other=t.other;False:TZulLang:TZulFiles:icon:v")
               + APP->INFO.VERSION).toStdString())
        << fMessages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(call("Run").toStdString(), "none x 1/2") << fMessages.join(QLatin1Char('|')).toStdString();

    // With a tray icon the program hides to the tray and comes back.
    QWidget *home = APP->HomeForm();
    ASSERT_NE(home, nullptr);
    home->show();
    run(QStringLiteral("begin APP.HideApp; end."));
    EXPECT_FALSE(home->isVisible());
    run(QStringLiteral("begin APP.RestoreApp; end."));
    EXPECT_TRUE(home->isVisible());
    run(QStringLiteral("begin APP.ApplicationMinimize; end."));
    EXPECT_FALSE(home->isVisible());
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(QLatin1Char('|')).toStdString();
}

// ---- Window scripts that keep the program waiting -------------------------------------------

namespace {

QStringList gWarnings;
void keepWarning(QtMsgType, const QMessageLogContext &, const QString &lText)
{
    gWarnings.append(lText);
}

} // namespace

// A window script that keeps the program's events waiting past the bound is stopped, its error
// box and a log line say why, and the window goes on; time in an event loop the script opened
// itself (a modal window left open past the bound, ProcessMessages) does not count. The watch's
// clock gains a second at each look, so the bound passes within a busy loop's first 130 000 steps.
TEST_F(FormsTest, AWindowScriptIsStoppedOnlyWhenItKeepsTheEventsWaitingPastTheBound)
{
    int64_t clock = 0;
    TZulWindowScriptWatch::setClock([&clock] { return clock += 1000; });
    const auto restore = qScopeGuard([] { TZulWindowScriptWatch::setClock({}); });
    start(R"(<form name="w"><script><![CDATA[
var Done: string;
procedure Work; var i: integer; begin for i := 1 to 40000 do ; end;
function fOnClick_busy(Sender, Item): string; begin while True do ; end;
function fOnClick_modal(Sender, Item): string;
begin APP.ShowForm(Self, 't.box', '', 1); Work; Done := Done + 'modal;'; end;
function fOnClick_pump(Sender, Item): string; var i: integer;
begin for i := 1 to 20 do begin Work; Application.ProcessMessages; end; Done := Done + 'pump;'; end;
function Report: string; begin Result := Done; end;
]]></script><button name="busy"/><button name="modal"/><button name="pump"/></form>
<form name="box" caption="Okienko"/>)");
    TZulFormCreator *creator = show(QStringLiteral("t.w"));
    ASSERT_NE(creator, nullptr) << fMessages.join(QLatin1Char('|')).toStdString();
    // The modal window stays open two bounds long by the watch's clock.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&clock] {
        TZulFormCreator *box = APP->Forms.find(QStringLiteral("t.box"));
        if (box && box->Form() && box->Form()->isVisible()) {
            clock += 2 * TZulWindowScriptWatch::WindowScriptTimeLimitMs;
            box->Form()->close();
        }
    });
    closer.start(10);
    const struct
    {
        const char *button;
        bool stopped;
        const char *done;
    } runs[] = {{"busy", true, ""}, {"modal", false, "modal;"}, {"pump", false, "modal;pump;"}};
    for (const auto &run : runs) {
        fMessages.clear();
        gWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        QTest::mouseClick(widget<QPushButton>(creator, QString::fromLatin1(run.button)), Qt::LeftButton);
        qInstallMessageHandler(previous);
        ZulTest::Spin(20);
        EXPECT_EQ(ZulScriptValueOf(creator->Interpreter()->RunFunctionIfExists(QStringLiteral("Report"))).toString().toStdString(), run.done)
            << run.button;
        if (!run.stopped) {
            EXPECT_TRUE(fMessages.isEmpty()) << run.button << ": " << fMessages.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(gWarnings.filter(QStringLiteral("window script")).isEmpty()) << run.button;
            continue;
        }
        ASSERT_EQ(fMessages.size(), 1) << run.button;
        EXPECT_TRUE(fMessages[0].startsWith(QStringLiteral("CodeRunError:\r\nScript stopped"))) << fMessages[0].toStdString();
        EXPECT_TRUE(fMessages[0].endsWith(
            QStringLiteral("\r\nStopped: it kept the program's events waiting for more than 30 s"))) << fMessages[0].toStdString();
        EXPECT_TRUE(gWarnings.contains(
            QStringLiteral("A window script was stopped: it kept the program's events waiting for more than 30 s")))
            << gWarnings.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_TRUE(creator->Form()->isVisible());
}
