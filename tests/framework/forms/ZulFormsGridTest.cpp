// The data grid over real tables on the database servers the tests have, in windows built
// by the real registry with scripts run by the real interpreter, offscreen.
#include "framework/forms/ZulFormsGrid.h"

#include "framework/ZulApp.h"
#include "framework/ZulFormVCLMessage.h"
#include "framework/forms/ZulForms.h"
#include "tests/database/ZulDbTestServers.h"
#include "tests/framework/ZulTestApp.h"

#include <QApplication>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class FormsGridTest : public TServerDatabaseTest
{
protected:
    void TearDown() override
    {
        fApp.reset();
        DropTablesAndClose({fTable});
    }

    // Opens the server with lRows rows: name "n<i>", qty i.
    bool openWithRows(int lRows)
    {
        if (!OpenServer())
            return false;
        CreateTestTables({fTable});
        QStringList values;
        for (int i = 1; i <= lRows; ++i)
            values << QStringLiteral("('n%1', %1)").arg(i);
        if (!values.isEmpty())
            db->ExecSQL(QStringLiteral("insert into %1 (name, qty) values ").arg(fTable) + values.join(QLatin1Char(',')));
        return true;
    }

    // Shows a window holding lGrid ("%T" the table) and lScript; answers the grid "g".
    TZulGrid *showGrid(const QString &lGrid, const QString &lScript = QString(), bool lDeveloper = false)
    {
        ZulTest::StartedApp::Options options;
        options.developer = lDeveloper;
        options.files.push_back(
            {QStringLiteral("modules/t/t.xml"),
             (QStringLiteral("<module name=\"t\"><forms><form name=\"g\" width=\"600\" height=\"400\"><script><![CDATA[") +
              lScript + QStringLiteral("]]></script><edit name=\"log\"/>") +
              QString(lGrid).replace(QLatin1String("%T"), fTable) + QStringLiteral("</form></forms></module>"))
                 .toUtf8()});
        fApp = std::make_unique<ZulTest::StartedApp>(options);
        QWidget *form = APP->ShowFormByName(nullptr, QStringLiteral("t.g"), db.get(), nullptr, nullptr, 0, QString());
        fCreator = APP->FindFormCreator(form);
        return fCreator ? dynamic_cast<TZulGrid *>(fCreator->FindFieldControl(QStringLiteral("g"))) : nullptr;
    }

    QString fTable = UniqueTableName();
    std::unique_ptr<ZulTest::StartedApp> fApp;
    TZulFormCreator *fCreator = nullptr;
};

} // namespace

TEST_P(FormsGridTest, RowsArriveInPagesUntilEveryRowIsLoaded)
{
    if (!openWithRows(250))
        return;
    TZulGrid *grid = showGrid(QStringLiteral(R"(<grid name="g" width="500" height="300" table="%T"><query orderby="id"/>)"
                                             R"(<field name="name@n"/><field name="qty"/></grid>)"));
    ASSERT_NE(grid, nullptr);
    // The key column comes from the table's primary key, 5 pixels wide.
    EXPECT_EQ(grid->IDName(), QStringLiteral("id"));
    EXPECT_EQ(grid->Grid()->columnWidth(0), 5);
    EXPECT_TRUE(grid->Query().contains(QStringLiteral("name AS n"))) << grid->Query().toStdString();
    EXPECT_EQ(grid->Columns()[1]->FullSearch(), QStringLiteral("name"));
    EXPECT_EQ(grid->RowCount(), 1 + 110);
    EXPECT_FALSE(grid->AllRowsLoaded());
    grid->RunNextPage();
    EXPECT_EQ(grid->RowCount(), 1 + 220);
    grid->RunNextPage();
    EXPECT_EQ(grid->RowCount(), 1 + 250);
    EXPECT_TRUE(grid->AllRowsLoaded());
    QSet<QString> ids;
    for (int row = 1; row < grid->RowCount(); ++row) {
        ids.insert(grid->GetCellEx(0, row));
        EXPECT_EQ(grid->DisplayText(1, row), QStringLiteral("n") + grid->GetCellEx(2, row));
    }
    EXPECT_EQ(ids.size(), 250);

    grid->Grid()->setCurrentIndex(grid->Grid()->model()->index(4, 1));
    EXPECT_EQ(grid->ItemIndex(), 5);
    EXPECT_EQ(grid->SelectedItemID(), 5);
    EXPECT_EQ(grid->DeleteRow(-1), 250);

    // The window's new database reaches the grid, which loads again from it.
    fCreator->setDB(nullptr);
    EXPECT_EQ(grid->DB(), nullptr);
    fCreator->setDB(db.get());
    EXPECT_EQ(grid->RowCount(), 1 + 110);
}

TEST_P(FormsGridTest, ScrollingToTheEndLoadsTheNextPage)
{
    if (!openWithRows(150))
        return;
    TZulGrid *grid = showGrid(QStringLiteral(R"(<grid name="g" width="500" height="300" table="%T"><query orderby="id"/><field name="name"/></grid>)"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->RowCount(), 1 + 110);
    grid->Grid()->scrollToBottom();
    EXPECT_EQ(grid->RowCount(), 1 + 150);
    EXPECT_TRUE(grid->AllRowsLoaded());
}

TEST_P(FormsGridTest, CellsAreFormattedByTheirColumnsAndValuesAreShownWhole)
{
    if (!openWithRows(0))
        return;
    db->ExecSQL(QStringLiteral("insert into %1 (name, qty) values ('a|b', 0), ('\u00fax{#y#}z', 2), ('zz', 7)")
                    .arg(fTable));
    TZulGrid *grid = showGrid(
        QStringLiteral(R"(<grid name="g" width="500" height="300" table="%T"><query orderby="id"/><field name="name"/>)"
                       R"(<field name="qty" type="int" mtype="datecheck"/>)"
                       R"(<field name="qty@s" type="int" mtype="select"><option id="2">dwa</option>)"
                       R"(<option id="@default">inne: @value</option></field></grid>)"),
        QStringLiteral("procedure fOnDblClickg(Grid: TObject); begin Home.SetValue('log', 'dbl'); end;"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->RowCount(), 4);
    const struct
    {
        int col, row;
        const char *shown;
    } cells[] = {
        {1, 1, "a\r\nb"},               // "|" is a line break
        {2, 1, "---"},                  // datecheck of 0
        {1, 2, "\u00fax{#y#}z"},        // the text as the database holds it
        {3, 2, "dwa"},                  // a select value
        {3, 3, "inne: 7"},              // "@default" for a value no option has
    };
    for (const auto &cell : cells) {
        EXPECT_EQ(grid->DisplayText(cell.col, cell.row), QString::fromUtf8(cell.shown)) << cell.shown;
        EXPECT_EQ(grid->GetCellEx(cell.col, cell.row), QString::fromUtf8(cell.shown)) << cell.shown;
    }
    // Formatted once: a later display does not format again.
    EXPECT_EQ(grid->DisplayText(1, 1), QStringLiteral("a\r\nb"));

    const QTableView *view = grid->Grid();
    const QRect cell = view->visualRect(view->model()->index(0, 1));
    // A double click is a press and release, then a second press that double-clicks.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(fCreator->GetValue(QStringLiteral("log"), QString()), QStringLiteral("dbl"));
}

TEST_P(FormsGridTest, DateTimesAreShownAsPeopleSayThemCountedFromTheGridsClock)
{
    if (!openWithRows(0))
        return;
    db->ExecSQL(QStringLiteral("insert into %1 (name, stamp) values ('a', '2026-03-18 14:30:00'), "
                               "('b', '2026-03-17 00:00:00'), ('c', '2026-03-20 09:05:00'), "
                               "('d', '2025-01-05 10:00:00'), ('e', null)")
                    .arg(fTable));
    TZulGrid *grid = showGrid(QStringLiteral(
        R"(<grid name="g" width="500" height="300" table="%T"><query orderby="id"/>)"
        R"(<field name="stamp@f" type="datetime" mtype="datetimefriendly"/>)"
        R"(<field name="stamp@t" type="datetime" mtype="friendlytimedistance"/>)"
        R"(<field name="stamp@d" type="datetime" mtype="date"/></grid>)"));
    ASSERT_NE(grid, nullptr);
    // Wednesday 18 March 2026, 10:00.
    grid->setClock([] { return EncodeDateTime(2026, 3, 18, 10, 0, 0, 0); });
    grid->Refresh();
    ASSERT_EQ(grid->RowCount(), 6);
    grid->SetCellEx(2, 5, QStringLiteral("jutro?"));
    grid->SetCellEx(3, 5, QStringLiteral("jutro?"));
    const struct
    {
        int row;
        const char *friendly, *distance, *date;
    } rows[] = {
        {1, "dziś,\r\n 14:30", "dziś, 14:30", "2026-03-18"},
        {2, "wczoraj", "wczoraj", "2026-03-17"},
        {3, "piątek,\r\n 09:05", "piątek, 09:05", "2026-03-20"},
        {4, "2025-01-05\r\n 10:00:00", "2025-01-05 10:00:00", "2025-01-05"},
        // No value; then texts that are no date-time: kept, or "---" for a date.
        {5, "---", "jutro?", "---"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(grid->DisplayText(1, row.row), QString::fromUtf8(row.friendly)) << row.row;
        EXPECT_EQ(grid->DisplayText(2, row.row), QString::fromUtf8(row.distance)) << row.row;
        EXPECT_EQ(grid->DisplayText(3, row.row), QString::fromUtf8(row.date)) << row.row;
    }
}

TEST_P(FormsGridTest, AFailingQueryIsShownNotLeftAsAnEmptyGrid)
{
    if (!openWithRows(3))
        return;
    QString shown;
    std::unique_ptr<QTimer> box = ZulTest::OnNextBox([&shown](TfZulMessage *lBox) {
        shown = lBox->Msg->text();
        lBox->close();
    });
    TZulGrid *grid = showGrid(QStringLiteral(R"(<grid name="g" width="500" height="300" table="%T"><query orderby="no_such_column"/>)"
                                             R"(<field name="name"/></grid>)"));
    ASSERT_NE(grid, nullptr);
    ZulTest::Spin(100);
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_TRUE(shown.contains(QStringLiteral("Tabela: ") + fTable)) << shown.toStdString();
}

// The window clears its grid right after building it: a table that is missing is reported once.
TEST_P(FormsGridTest, AGridOverAMissingTableShowsItsErrorOnce)
{
    if (!OpenServer())
        return;
    QStringList shown;
    const auto closer = ZulTest::CloseBoxesInto(shown);
    TZulGrid *grid = showGrid(QStringLiteral(R"(<grid name="g" width="500" height="300" table="no_such_table_h49">)"
                                             R"(<field name="name"/></grid>)"));
    ASSERT_NE(grid, nullptr);
    ZulTest::Spin(100);
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("no_such_table_h49"))) << shown[0].toStdString();
    // Asked again later, the grid shows the failure again.
    grid->Refresh();
    ZulTest::Spin(50);
    EXPECT_EQ(shown.size(), 2);
}

// A script failing while the grid loads or shows a cell is reported, in developer mode, with its
// place; the grid goes on with the text it had.
TEST_P(FormsGridTest, ScriptErrorsOfCellsAreReportedWithTheirPlace)
{
    if (!openWithRows(2))
        return;
    QStringList shown;
    const auto closer = ZulTest::CloseBoxesInto(shown);
    TZulGrid *grid = showGrid(
        QStringLiteral(R"(<grid name="g" width="500" height="300" table="%T"><query orderby="id"/><field name="name"/></grid>)"),
        QStringLiteral("var Zero: Integer;\n"
                       "function fOnGetCellData_g(G, T, C, R, V): string;\n"
                       "begin Result := V; if R = 2 then Result := IntToStr(1 div Zero); end;\n"
                       "function fOnDisplayCellData_g(G, C, R, V): string;\n"
                       "begin Result := V; if V = 'n1' then raise Exception.Create('pokaz'); end;"),
        true);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->DisplayText(1, 1), QStringLiteral("n1"));
    EXPECT_EQ(grid->DisplayText(1, 1), QStringLiteral("n1"));
    ZulTest::Spin(50);
    const auto at = [&](const QString &lPlace) {
        return shown.filter(QStringLiteral("Table: ") + fTable + QLatin1Char(':') + lPlace);
    };
    // One box for the load, though both cells of the row fail and the window loads the grid
    // again right after building it.
    ASSERT_EQ(at(QStringLiteral("GetCellData")).size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(at(QStringLiteral("GetCellData"))[0].contains(QStringLiteral("Division by zero")));
    ASSERT_EQ(at(QStringLiteral("GetDispText")).size(), 1) << "once, not at every paint";
    EXPECT_TRUE(at(QStringLiteral("GetDispText"))[0].contains(QStringLiteral("pokaz")));
    // Loaded again later, the grid shows the failure again, once.
    grid->Refresh();
    ZulTest::Spin(50);
    EXPECT_EQ(at(QStringLiteral("GetCellData")).size(), 2);
}

// A cell function that gives no value for one cell leaves that cell as read and is asked for the next.
TEST_P(FormsGridTest, ACellFunctionGivingNoValueIsStillAskedForTheNextCells)
{
    if (!openWithRows(2))
        return;
    TZulGrid *grid = showGrid(
        QStringLiteral(R"(<grid name="g" width="500" height="300" table="%T"><query orderby="id"/><field name="name"/></grid>)"),
        QStringLiteral("function fOnGetCellData_g(G, T, C, R, V): string;\n"
                       "begin if R = 1 then Result := NOVALUE else Result := V + '!'; end;"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->DisplayText(1, 1), QStringLiteral("n1"));
    EXPECT_EQ(grid->DisplayText(1, 2), QStringLiteral("n2!"));
}

// A page loads while the grid has the keyboard focus: the focus stays, so the next key goes on.
TEST_P(FormsGridTest, TheGridKeepsTheKeyboardFocusWhileItsPagesLoad)
{
    if (!openWithRows(250))
        return;
    TZulGrid *grid = showGrid(QStringLiteral(R"(<grid name="g" width="500" height="300" table="%T"><query orderby="id"/>)"
                                             R"(<field name="name"/></grid>)"));
    ASSERT_NE(grid, nullptr);
    QWidget *window = grid->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    grid->Grid()->setFocus();
    grid->Grid()->setCurrentIndex(grid->Grid()->model()->index(0, 1));
    ASSERT_TRUE(grid->Grid()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->RowCount(), 1 + 220);
    EXPECT_TRUE(grid->Grid()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->RowCount(), 1 + 250);
    EXPECT_EQ(grid->ItemIndex(), 220);
}

TEST_P(FormsGridTest, RowsAddedByScriptsAndTheHeaderRowThatStays)
{
    if (!OpenServer())
        return;
    TZulGrid *grid = showGrid(QStringLiteral(R"(<grid name="g" width="500" height="300"><field name="kod"/><field name="opis"/></grid>)"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->DeleteRow(-1), 1);
    EXPECT_EQ(grid->AddRow(QStringLiteral("kod=7;opis=\"jeden|dwa\"")), 1);
    EXPECT_EQ(grid->DisplayText(1, 1), QStringLiteral("jeden\r\ndwa"));
    EXPECT_EQ(grid->GetCellEx(0, 0), QStringLiteral("Kod"));
    EXPECT_EQ(grid->DeleteRow(1), 1);
}

// The fixed rows and columns a definition names are kept for scripts; absent, they are the
// header row and the key column when there is one. The grid shows one header row regardless.
TEST_P(FormsGridTest, FixedRowsAndColumnsAreKeptAndAbsentOnesFollowTheKeyColumn)
{
    if (!openWithRows(1))
        return;
    TZulGrid *grid = showGrid(QStringLiteral(R"(<grid name="g" table="%T" fixedcols="2" fixedrows="3"><field name="name"/></grid>)"
                                             R"(<grid name="keyed" table="%T"><field name="name"/></grid>)"
                                             R"(<grid name="free"><field name="kod"/></grid>)"));
    ASSERT_NE(grid, nullptr);
    const auto gridNamed = [this](const char *lName) {
        return dynamic_cast<TZulGrid *>(fCreator->FindFieldControl(QString::fromLatin1(lName)));
    };
    const struct
    {
        const char *name;
        int32_t cols, rows;
    } cases[] = {{"g", 2, 3}, {"keyed", 1, 1}, {"free", 0, 1}};
    for (const auto &c : cases) {
        TZulGrid *each = gridNamed(c.name);
        ASSERT_NE(each, nullptr) << c.name;
        EXPECT_EQ(each->FixedCols(), c.cols) << c.name;
        EXPECT_EQ(each->FixedRows(), c.rows) << c.name;
    }
    EXPECT_EQ(grid->GetCellEx(1, 0), QStringLiteral("Name")) << "one header row";
    EXPECT_EQ(grid->DisplayText(1, 1), QStringLiteral("n1"));
}

INSTANTIATE_TEST_SUITE_P(Servers, FormsGridTest,
                         ::testing::Values(TTestServer::SQLite, TTestServer::PostgreSQL, TTestServer::MariaDB),
                         TestServerParamName);
