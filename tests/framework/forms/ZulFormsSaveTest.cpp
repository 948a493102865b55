// SaveForm writes a window's values into a table row on every database server the tests have.
#include "framework/forms/ZulForms.h"

#include "framework/ZulApp.h"
#include "framework/ZulFiles.h"
#include "tests/database/ZulDbTestServers.h"
#include "tests/framework/ZulTestApp.h"

namespace {

class FormsSaveTest : public TServerDatabaseTest
{
protected:
    void TearDown() override
    {
        fApp.reset();
        DropTablesAndClose({fTable});
    }

    QString fTable = UniqueTableName();
    std::unique_ptr<ZulTest::StartedApp> fApp;
};

} // namespace

TEST_P(FormsSaveTest, AFirstSaveInsertsARowAndKeepsItsIdSoTheNextSaveUpdatesIt)
{
    if (!OpenServer())
        return;
    CreateTestTables({fTable});
    ZulTest::StartedApp::Options options;
    options.files.push_back(
        {QStringLiteral("modules/t/t.xml"),
         QStringLiteral("<module name=\"t\"><forms><form name=\"row\" table=\"%1\"><edit name=\"name\"/>"
                        "<edit name=\"ilosc\" dbname=\"qty\"/><edit name=\"other\"/></form></forms></module>")
             .arg(fTable)
             .toUtf8()});
    fApp = std::make_unique<ZulTest::StartedApp>(options);
    QWidget *form = APP->ShowFormByName(nullptr, QStringLiteral("t.row"), db.get(), nullptr, nullptr, 0, QString());
    TZulFormCreator *creator = APP->FindFormCreator(form);
    ASSERT_NE(creator, nullptr);
    creator->SetValue(QStringLiteral("name"), QStringLiteral("Chleb"));
    creator->SetValue(QStringLiteral("ilosc"), QStringLiteral("2"));
    creator->SetValue(QStringLiteral("other"), QStringLiteral("not a column"));
    ASSERT_TRUE(creator->SaveForm());
    const int32_t id = creator->ID();
    EXPECT_GT(id, 0);
    creator->SetValue(QStringLiteral("ilosc"), QStringLiteral("5"));
    ASSERT_TRUE(creator->SaveForm());
    EXPECT_EQ(creator->ID(), id);
    EXPECT_EQ(db->CountSQL(QStringLiteral("select count(*) from ") + fTable), 1);
    EXPECT_EQ(db->GetValueS(QStringLiteral("select name from ") + fTable, QString()), QStringLiteral("Chleb"));
    EXPECT_EQ(db->GetValueS(QStringLiteral("select qty from ") + fTable, QString()), QStringLiteral("5"));

    // A save that fails answers false.
    creator->setTableName(QStringLiteral("no_such_table_here"));
    EXPECT_FALSE(creator->SaveForm());
}

// The row builder itself is tested on every server with the database layer; here one
// embedded and two client-server databases show the window's part.
INSTANTIATE_TEST_SUITE_P(Servers, FormsSaveTest,
                         ::testing::Values(TTestServer::SQLite, TTestServer::PostgreSQL, TTestServer::MariaDB),
                         TestServerParamName);
