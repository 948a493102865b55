// The calculator a grid cell is edited with where the window's script asks for it, in a window
// built by the real registry with its script run by the real interpreter, offscreen.
#include "framework/forms/ZulCalcEdit.h"

#include "framework/ZulApp.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulFormsGrid.h"
#include "tests/framework/ZulTestApp.h"

#include <QCoreApplication>
#include <QFrame>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(Calculator, KeysWorkAsOnAPocketCalculator)
{
    const struct
    {
        const char *start, *keys, *shown;
    } cases[] = {
        {"", "2+3*4=", "20"},      // left to right
        {"12.50", "*2=", "25"},    // from the line's number
        {"", "2+-3=", "-1"},       // a second operation replaces the first
        {"", "5+=", "10"},         // "=" repeats the shown number
        {"", "0.5.5+1=", "1.55"},  // one decimal point
        {"", "7/0=", "E"},         // division by zero
        {"", "7/0=+4", "4"},       // ... and a new start after it
        {"9", "3C1+1=", "2"},      // "C" starts again from 0
        {"", "1/3=", "0.3333333333"},
    };
    for (const auto &c : cases) {
        TZulCalculator calculator;
        calculator.Reset(QString::fromLatin1(c.start));
        for (const char *key = c.keys; *key; ++key)
            calculator.Press(QString(QLatin1Char(*key)));
        EXPECT_EQ(calculator.Display(), QString::fromLatin1(c.shown)) << c.start << " " << c.keys;
    }
}

TEST(CalculatorEditor, TheScriptChoosesItAndItsResultIsTheCellsNewValue)
{
    ZulTest::StartedApp::Options options;
    options.files.push_back({QStringLiteral("modules/t/t.xml"), R"(<module name="t"><forms><form name="g" width="600" height="400"><script><![CDATA[
function fOnCanEditCell_g(Grid: TObject; Row, Col: integer): string; begin Result := 'true'; end;
function fOnGetEditorType_g(Grid: TObject; Row, Col: integer): string;
begin if Col = 0 then Result := 'CalculatorDropDown' else Result := ''; end;
procedure fOnEditCellDone_g(Grid: TObject; Row, Col: integer); begin Home.SetValue('log', IntToStr(Row) + ':' + IntToStr(Col)); end;
]]></script><edit name="log"/><grid name="g" width="500" height="300"><field name="ilosc"/><field name="opis"/></grid>
</form></forms></module>)"});
    ZulTest::StartedApp app(options);
    QWidget *form = APP->ShowFormByName(nullptr, QStringLiteral("t.g"), nullptr, nullptr, nullptr, 0, QString());
    TZulFormCreator *creator = APP->FindFormCreator(form);
    ASSERT_NE(creator, nullptr);
    auto *grid = dynamic_cast<TZulGrid *>(creator->FindFieldControl(QStringLiteral("g")));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->AddRow(QStringLiteral("ilosc=12;opis=abc")), 1);
    QTableView *view = grid->Grid();

    EXPECT_FALSE(grid->CalculatorEditor(1, 1));
    grid->EditCell(0, 1);
    const QModelIndex cell = view->model()->index(0, 0);
    auto *editor = dynamic_cast<TZulCalcEdit *>(view->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("12"));
    ASSERT_FALSE(editor->actions().isEmpty());
    editor->actions().first()->trigger();
    QFrame *calculator = editor->Calculator();
    ASSERT_NE(calculator, nullptr);
    for (const char *key : {"*", "3", "="}) {
        auto *button = calculator->findChild<QToolButton *>(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The result is in the line, the calculator gone and the cell still being edited.
    EXPECT_EQ(editor->text(), QStringLiteral("36"));
    EXPECT_EQ(editor->Calculator(), nullptr);
    ASSERT_EQ(view->indexWidget(cell), editor);

    // Return ends the editing once the events queued by it are handled.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->GetCellEx(0, 1), QStringLiteral("36"));
    EXPECT_EQ(creator->GetValue(QStringLiteral("log"), QString()), QStringLiteral("1:0"));
}
