// Combo box lines from option elements, fixed and from queries, on the database servers the
// tests have; windows built by the real registry, offscreen.
#include "framework/forms/ZulFormOptions.h"

#include "framework/ZulApp.h"
#include "framework/ZulFormVCLMessage.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulFormsVCL.h"
#include "tests/database/ZulDbTestServers.h"
#include "tests/framework/ZulTestApp.h"

#include <QComboBox>
#include <QTimer>

namespace {

class FormOptionsTest : public TServerDatabaseTest
{
protected:
    void TearDown() override
    {
        fApp.reset();
        DropTablesAndClose({fTable});
    }

    // Opens the server with the table holding rows (name, qty); false when it is absent.
    bool openWithRows()
    {
        if (!OpenServer())
            return false;
        CreateTestTables({fTable});
        for (const auto &[name, qty] : {std::pair{"Jabłko", 1}, {"", 2}, {"Gruszka", 3}})
            db->ExecSQL(QStringLiteral("insert into %1 (name, qty) values ('%2', %3)")
                            .arg(fTable, QString::fromUtf8(name))
                            .arg(qty));
        return true;
    }

    // Shows the window of the combo box lCombo (its element text, "%T" the table) and
    // answers the combo box.
    QComboBox *showCombo(const QString &lCombo)
    {
        ZulTest::StartedApp::Options options;
        options.files.push_back({QStringLiteral("modules/t/t.xml"),
                                 (QStringLiteral("<module name=\"t\"><forms><form name=\"o\">") +
                                  QString(lCombo).replace(QLatin1String("%T"), fTable) +
                                  QStringLiteral("</form></forms></module>"))
                                     .toUtf8()});
        fApp = std::make_unique<ZulTest::StartedApp>(options);
        fForm = APP->ShowFormByName(nullptr, QStringLiteral("t.o"), db.get(), nullptr, nullptr, 0, QString());
        TZulFormCreator *creator = APP->FindFormCreator(fForm);
        return creator ? qobject_cast<QComboBox *>(creator->FindFieldControl(QStringLiteral("c"))) : nullptr;
    }

    static QStringList lines(const QComboBox *lCombo)
    {
        QStringList result;
        for (int i = 0; i < lCombo->count(); ++i)
            result << lCombo->itemData(i, kZulValueRole).toString() + QLatin1Char('=') + lCombo->itemText(i);
        return result;
    }

    QString fTable = UniqueTableName();
    std::unique_ptr<ZulTest::StartedApp> fApp;
    QWidget *fForm = nullptr;
};

} // namespace

TEST_P(FormOptionsTest, FixedAndQueriedOptionsFillTheComboAndTheDefaultCarriesOver)
{
    if (!openWithRows())
        return;
    QComboBox *combo = showCombo(QStringLiteral(
        R"(<combobox name="c"><option id="x" default="3" addwhere="a=1">Stały</option>)"
        R"(<option table="%T" id="qty" orderby="qty" noempty="true">{name} ({qty})</option></combobox>)"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(lines(combo), (QStringList{QStringLiteral("x=Stały"), QStringLiteral("1=Jabłko (1)"),
                                         QStringLiteral("2=(2)"), QStringLiteral("3=Gruszka (3)")}));
    // The default of the first option selects a row of the second.
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(combo->itemData(0, kZulValueExtRole).toString(), QStringLiteral("a=1"));

    // Refilled without clearing: appended after the old lines.
    TZulOptionLists::LoadComboParams(combo, APP->FindFormCreator(fForm)->FindField(QStringLiteral("c"))->E(),
                                     db.get(), false, QString());
    EXPECT_EQ(combo->count(), 8);
}

TEST_P(FormOptionsTest, NoEmptySkipsEmptyCaptionsAndFirstSelectsTheFirstLine)
{
    if (!openWithRows())
        return;
    QComboBox *combo = showCombo(QStringLiteral(
        R"(<combobox name="c"><option table="%T" id="qty" where="qty &gt; 0" orderby="qty" noempty="true" )"
        R"(default="@first">{name}</option></combobox>)"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(lines(combo), (QStringList{QStringLiteral("1=Jabłko"), QStringLiteral("3=Gruszka")}));
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_P(FormOptionsTest, AMissingTableOrAFailingQueryIsShownNotLeftAsAnEmptyList)
{
    if (!OpenServer())
        return;
    const struct
    {
        const char *option;
        const char *shown;
    } cases[] = {
        {R"(<option table="zt_no_such_table">{name}</option>)", "brak tabeli zt_no_such_table"},
        {R"(<option table="%T" getfields="no_such_column">{name}</option>)", "błąd zapytania do tabeli"},
    };
    CreateTestTables({fTable});
    for (const auto &row : cases) {
        QString shown;
        std::unique_ptr<QTimer> box = ZulTest::OnNextBox([&shown](TfZulMessage *lBox) {
            shown = lBox->Msg->text();
            lBox->close();
        });
        QComboBox *combo = showCombo(QStringLiteral("<combobox name=\"c\">") + QString::fromUtf8(row.option) +
                                     QStringLiteral("</combobox>"));
        ASSERT_NE(combo, nullptr);
        ZulTest::Spin(100);
        EXPECT_EQ(combo->count(), 0);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(row.shown))) << shown.toStdString();
        fApp.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FormOptionsTest,
                         ::testing::Values(TTestServer::SQLite, TTestServer::PostgreSQL, TTestServer::MariaDB),
                         TestServerParamName);
