// Windows built from small module definitions by the real registry, shown from scripts run
// by the real interpreter, offscreen with the fixed test font.
#include "framework/forms/ZulForms.h"

#include "framework/ZulApp.h"
#include "framework/ZulFiles.h"
#include "framework/script/ZulPascal.h"
#include "tests/framework/ZulTestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class FormsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TZulPascal::setMessageSink([this](TZulPascal::TMessageKind, const QString &lText) { fMessages << lText; });
    }
    void TearDown() override
    {
        fApp.reset();
        TZulPascal::setMessageSink({});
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
        pascal.CompileAndRun(true);
        return pascal.LastResult().toString();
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

    std::unique_ptr<ZulTest::StartedApp> fApp;
    QStringList fMessages;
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
