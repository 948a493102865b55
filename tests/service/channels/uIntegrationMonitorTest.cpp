#include "service/channels/uIntegrationMonitor.h"

#include "database/ZulDatabases.h"
#include "tests/database/ZulDbTestServers.h"
#include "tests/framework/ZulHttpTestPeer.h"
#include "tests/peers/AtomStorePeer.h"
#include "tests/ZulTestApplication.h"
#include "service/queue/uZulPrinterTables.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace {

[[maybe_unused]] ::testing::Environment *const gApplication =
    ::testing::AddGlobalTestEnvironment(new ZulTestApplication);

const QString kLogin = QStringLiteral("api-sklep");
const QString kPassword = QStringLiteral("Tajne&Haslo<7>");

// Two orders as the shop sends them: the first with a payment and shipping cost and values
// that need escaping, the second without a client (skipped), the third with no external id.
const QByteArray kOrders =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><orders>"
    "<order><id>501</id><externalId> ZAM/501 </externalId><client><email>a@b.pl</email></client>"
    "<products><productName>Sól &amp; pieprz \"Żubr\" &lt;1kg&gt;</productName><quantity>2</quantity>"
    "<priceBrutto>3.50</priceBrutto><tax>23</tax></products>"
    "<products><productName>Chleb</productName><quantity>1</quantity><priceBrutto>4.00</priceBrutto><tax>5</tax></products>"
    "<paymentPrice>1.20</paymentPrice><paymentTaxValue></paymentTaxValue>"
    "<shippingPrice>12.99</shippingPrice><shippingTaxValue>0</shippingTaxValue><shippingQuantity>1</shippingQuantity>"
    "</order>"
    "<order><id>502</id><externalId>X</externalId><products><productName>Bez klienta</productName>"
    "<quantity>1</quantity><priceBrutto>1.00</priceBrutto><tax>23</tax></products></order>"
    "<order><id>503</id><externalId></externalId><client/>"
    "<products><productName>Mleko</productName><quantity>1</quantity><priceBrutto>2.99</priceBrutto><tax>5</tax></products>"
    "<paymentPrice>0</paymentPrice><paymentTaxValue>8</paymentTaxValue>"
    "<shippingPrice>0.00</shippingPrice><shippingTaxValue>8</shippingTaxValue><shippingQuantity>1</shippingQuantity>"
    "</order></orders>";

// The receipt document of kOrders, byte for byte (UTF-8).
const QByteArray kDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n <receipts>\r\n"
    " <receipt id=\"atom501\" barcode=\"ZAM/501\">\r\n"
    "   <item name=\"S\xC3\xB3l &amp; pieprz &quot;\xC5\xBBubr&quot; &lt;1kg&gt;\" quantity=\"2\" price=\"3.50\" vat=\"23\"/>\r\n"
    "   <item name=\"Chleb\" quantity=\"1\" price=\"4.00\" vat=\"5\"/>\r\n"
    "   <item name=\"Koszt z tytu\xC5\x82u formy p\xC5\x82""atno\xC5\x9B""ci\" quantity=\"1\" price=\"1.20\" vat=\"23\"/>\r\n"
    "   <item name=\"Przesylka\" quantity=\"1\" price=\"12.99\" vat=\"23\"/>\r\n"
    " </receipt>\r\n"
    " <receipt id=\"atom503\" barcode=\"AT/503\">\r\n"
    "   <item name=\"Mleko\" quantity=\"1\" price=\"2.99\" vat=\"5\"/>\r\n"
    " </receipt>\r\n"
    " </receipts>\r\n</root>\r\n";

struct Job
{
    QByteArray content;
    QString foundAs;
    int source = 0;
};

// The fixture is the channel's job sink (it stores one zul_receipts row per receipt id, as
// the queue does, unless told to refuse) and the shop, a loopback peer.
class IntegrationMonitor : public ::testing::Test, public IZulJobSink
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        ASSERT_TRUE(fShop.listen());
        const auto connection = TestServerOrSkip(TTestServer::SQLite, fDir.path());
        ASSERT_TRUE(connection);
        fDb = std::make_unique<TQamDatabase>(*connection, false);
        TZulPrinterTables::CreateOrExtend(*fDb);
    }
    void TearDown() override { EXPECT_TRUE(TZulThread::TerminateAllThread(5000)); }

    int32_t TakeJob(const TZulJobFile &lJob, QString &lError) override
    {
        QFile file(lJob.FileName);
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
        std::lock_guard lock(fMutex);
        fJobs.append({content, lJob.FoundAs, lJob.Source});
        if (fRaise)
            throw ZulError(QStringLiteral("dysk pełny"));
        if (!fRefuse.isEmpty() && content.contains(fRefuse)) {
            lError = QStringLiteral("XML Parser Error: odmowa");
            return -4;
        }
        static const QRegularExpression id(QStringLiteral("<receipt id=\"([^\"]+)\""));
        for (const auto &match : id.globalMatch(QString::fromUtf8(content)))
            fDb->ExecSQL(QStringLiteral("INSERT INTO zul_receipts (premoteid, psource, pstatus, psend) VALUES ('%1', 7, 1, 0)")
                             .arg(match.captured(1)));
        return 1;
    }
    bool IsStored(const QString &, const QString &) override { return false; }
    void SyncToDisk() override {}
    void RunStoredJobs() override {}

    // A suspended channel on the shop, switched on.
    TIntegrationMonitor *monitor(int64_t lOrderId = 500)
    {
        TZulChannelHooks hooks;
        hooks.Database = [this] { return fDb.get(); };
        hooks.Log = [this](const QString &l) {
            std::lock_guard lock(fMutex);
            fLog.append(l);
        };
        auto *m = new TIntegrationMonitor(nullptr, *this, std::move(hooks), fDir.filePath(QStringLiteral("xml/")), true);
        TAtomStoreSettings settings;
        settings.Host = QString::fromLatin1(fShop.host());
        settings.UserName = kLogin;
        settings.Password = kPassword;
        settings.OrderID = lOrderId;
        m->AtomStore().setSettings(settings);
        m->Switch(true);
        return m;
    }
    void poll(TIntegrationMonitor *lMonitor)
    {
        ZulTest::RunAside([lMonitor] { lMonitor->AtomStore().RunLoop(); });
    }
    QStringList log()
    {
        std::lock_guard lock(fMutex);
        return fLog;
    }
    QStringList errors()
    {
        QStringList found;
        for (const QString &line : log()) {
            if (line.contains(QLatin1String("Error")))
                found.append(line);
        }
        return found;
    }
    QStringList workFiles() const { return QDir(fDir.filePath(QStringLiteral("xml"))).entryList(QDir::Files); }
    void exec(const QString &lSql) { ASSERT_GE(fDb->ExecSQL(lSql), 0) << lSql.toStdString(); }
    QStringList column(const QString &lSql)
    {
        QStringList values;
        const auto rows = fDb->GetAll(lSql);
        for (; rows && !rows->GetEOF(); rows->Next())
            values.append(rows->GetFields(0));
        return values;
    }

    QTemporaryDir fDir;
    AtomStorePeer fShop{kLogin, kPassword};
    std::unique_ptr<TQamDatabase> fDb;
    std::mutex fMutex;
    QList<Job> fJobs;
    QStringList fLog;
    QByteArray fRefuse;
    bool fRaise = false;
};

TEST(AtomStore, TheWsdlAddressIsBuiltFromTheShopsAddress)
{
    const std::pair<const char *, const char *> cases[] = {
        {"sklep.example.pl", "http://sklep.example.pl/atom_api/wsdl/atom_api"},
        {"https://sklep.example.pl/", "https://sklep.example.pl/atom_api/wsdl/atom_api"},
        {"http://127.0.0.1:8080/shop", "http://127.0.0.1:8080/shop/atom_api/wsdl/atom_api"},
    };
    for (const auto &[host, url] : cases)
        EXPECT_EQ(TAtomStore::WsdlURL(QString::fromLatin1(host)), QString::fromLatin1(url)) << host;
}

TEST(AtomStore, ReceiptNumbersAreOneMessageWithTheFailedDocumentsCode)
{
    EXPECT_EQ(TAtomOrders::ReceiptNumbers({{"11", "101"}, {"12", "102"}, {"13", "-301"}}),
              "<orders><order><id>11</id><paragon>101</paragon></order><order><id>12</id><paragon>102</paragon></order>"
              "<order><id>13</id><paragon>-301</paragon></order></orders>");
}

TEST(AtomStore, AnAnswerThatIsNoOrdersDocumentRaises)
{
    EXPECT_THROW(TAtomOrders::Read(QStringLiteral("<orders><order><id>1</id>")), ZulError);
    EXPECT_THROW(TAtomOrders::Read(QStringLiteral("just text")), ZulError);
}

// Values from the shop are escaped and the document is UTF-8 under its UTF-8 declaration, so
// an "&", "<" or quote in a name and Polish letters print as they are.
TEST_F(IntegrationMonitor, OrdersBecomeOneEscapedUtf8ReceiptDocumentOfSource7)
{
    fShop.setOrders(kOrders);
    poll(monitor());

    ASSERT_EQ(fJobs.size(), 1) << log().join('\n').toStdString();
    EXPECT_EQ(fJobs[0].content, kDocument);
    EXPECT_EQ(fJobs[0].source, 7);
    EXPECT_TRUE(fJobs[0].foundAs.endsWith(QStringLiteral("atom503.xml"))) << fJobs[0].foundAs.toStdString();
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();

    // The calls: the login checked, then the orders asked for as the interface says.
    QStringList operations;
    for (const AtomStorePeer::Call &call : fShop.calls()) {
        operations.append(call.operation);
        EXPECT_EQ(call.login, kLogin);
        EXPECT_EQ(call.password, kPassword);
        EXPECT_EQ(call.soapAction, "\"urn:AtomApi#" + call.operation.toUtf8() + "\"");
    }
    EXPECT_EQ(operations, (QStringList{"CheckConnection", "GetOrdersSpecified"}));
    const QHash<QString, QString> arguments = fShop.calls("GetOrdersSpecified").at(0).arguments;
    EXPECT_EQ(arguments.value("fromOrderId"), "500");
    EXPECT_EQ(arguments.value("limit"), "0");
    EXPECT_EQ(arguments.value("receipt"), "1");
    EXPECT_EQ(arguments.value("timestamp"), "0000-00-00 00:00:00");
    EXPECT_EQ(arguments.value("orderStatusId"), "");
    EXPECT_EQ(fShop.requests().at(0).target, "/atom_api/wsdl/atom_api");
}

// An order the shop lists again before its number is reported is stored already: it is not
// handed on again (the queue would store it as a failed duplicate, reported to the shop).
TEST_F(IntegrationMonitor, AnOrderListedAgainIsNotHandedOnTwice)
{
    fShop.setOrders(kOrders);
    TIntegrationMonitor *m = monitor();
    poll(m);
    poll(m);
    EXPECT_EQ(fJobs.size(), 1);
}

// The file pool may split a stored job only later (another run holds it): its orders are
// stored already and the next poll does not hand them on again.
TEST_F(IntegrationMonitor, AnOrderWhoseJobWaitsForTheFilePoolIsNotHandedOnAgain)
{
    exec(QStringLiteral("INSERT INTO zul_data (psource, pstatus, pdata) VALUES (7, 0, '%1')")
             .arg(QString::fromUtf8(kDocument).replace(QLatin1String("atom503"), QLatin1String("atom999"))));
    fShop.setOrders(kOrders);
    poll(monitor());
    ASSERT_EQ(fJobs.size(), 1);
    EXPECT_TRUE(fJobs[0].content.contains("atom503"));
    EXPECT_FALSE(fJobs[0].content.contains("atom501"));
}

// Two printed shop documents and one failed one go in one message; a report the shop did not
// confirm is sent again at the next poll, a confirmed one never again. The failed order is
// logged once with its reason, however often its report goes.
TEST_F(IntegrationMonitor, ReceiptNumbersAreReportedUntilTheShopConfirmsThem)
{
    exec("INSERT INTO zul_receipts (premoteid, psource, pstatus, psend, prnodoc, perrorcode, perrorstr) VALUES "
         "('atom11', 7, 2, 0, '101', 0, ''), ('atom12', 7, 2, 0, '102', 0, ''), "
         "('atom13', 7, 6, 0, '', -500, 'Nieprawidłowa ilość'), ('atom14', 7, 1, 0, '', 0, ''), "
         "('atom15', 7, 2, 1, '105', 0, ''), ('U16', 3, 2, 0, '106', 0, ''), ('', 7, 2, 0, '107', 0, '')");
    fShop.setReportAnswers({QStringLiteral("NIE")});
    TIntegrationMonitor *m = monitor();
    poll(m);
    EXPECT_EQ(column("SELECT count(*) FROM zul_receipts WHERE psend=1"), QStringList{"1"});
    poll(m);
    poll(m);

    const QList<AtomStorePeer::Call> reports = fShop.calls("SetReceiptNumbers");
    ASSERT_EQ(reports.size(), 2);
    for (const AtomStorePeer::Call &report : reports)
        EXPECT_EQ(report.arguments.value("xml"),
                  "<orders><order><id>11</id><paragon>101</paragon></order><order><id>12</id><paragon>102</paragon>"
                  "</order><order><id>13</id><paragon>-500</paragon></order></orders>");
    EXPECT_EQ(column("SELECT premoteid FROM zul_receipts WHERE psend=1 ORDER BY id"),
              (QStringList{"atom11", "atom12", "atom13", "atom15"}));
    EXPECT_EQ(errors(), QStringList{QString::fromUtf8(" *** AtomStore *** Error: Order 13 refused. "
                                                      "Msg:Nieprawidłowa ilość (-500)")});
}

TEST_F(IntegrationMonitor, ARefusedLoginIsLoggedAndEndsThePoll)
{
    TIntegrationMonitor *m = monitor();
    TAtomStoreSettings settings = m->AtomStore().Settings();
    settings.Password = QStringLiteral("zle-haslo");
    m->AtomStore().setSettings(settings);
    poll(m);
    EXPECT_EQ(errors(), QStringList{" *** AtomStore *** Error: Connection fail. Msg:Nieprawidłowy login lub hasło"});
    EXPECT_TRUE(fShop.calls("GetOrdersSpecified").isEmpty());
}

TEST_F(IntegrationMonitor, GapsInTheSettingsAndAShopOutOfReachAreLogged)
{
    TIntegrationMonitor *m = monitor();
    TAtomStoreSettings settings = m->AtomStore().Settings();
    settings.Password.clear();
    m->AtomStore().setSettings(settings);
    poll(m);
    settings.Password = kPassword;
    settings.Host = QStringLiteral("127.0.0.1:1");
    m->AtomStore().setSettings(settings);
    poll(m);
    const QStringList found = errors();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0], " *** AtomStore *** Error: Incorrect configuration!");
    EXPECT_TRUE(found[1].startsWith(" *** AtomStore *** Error: Connection fail. Msg:")) << found[1].toStdString();
    EXPECT_TRUE(fShop.calls().isEmpty());
}

// Values set in the settings take the place of what the shop's WSDL says.
TEST_F(IntegrationMonitor, TheSettingsTakeThePlaceOfTheWsdlsValues)
{
    struct Case
    {
        const char *what;
        TAtomBinding binding;
        QString logged;
    };
    const Case cases[] = {
        {"namespace", {QStringLiteral("urn:Inny"), {}, {}}, QStringLiteral("Connection fail. Msg:Bad request:")},
        {"action", {{}, {}, {{QStringLiteral("CheckConnection"), QStringLiteral("urn:AtomApi#Inna")}}},
         QStringLiteral("Connection fail. Msg:Unknown SOAPAction")},
        {"endpoint", {{}, QStringLiteral("http://127.0.0.1:1/soap"), {}}, QStringLiteral("Connection fail. Msg:")},
    };
    TIntegrationMonitor *m = monitor();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TAtomStoreSettings settings = m->AtomStore().Settings();
        settings.Binding = c.binding;
        m->AtomStore().setSettings(settings);
        {
            std::lock_guard lock(fMutex);
            fLog.clear();
        }
        poll(m);
        ASSERT_EQ(errors().size(), 1);
        EXPECT_TRUE(errors()[0].startsWith(" *** AtomStore *** Error: " + c.logged)) << errors()[0].toStdString();
    }
    EXPECT_TRUE(fShop.calls("GetOrdersSpecified").isEmpty());
}

TEST_F(IntegrationMonitor, ADisabledStoreDoesNothing)
{
    TIntegrationMonitor *m = monitor();
    m->Switch(false);
    EXPECT_FALSE(m->Enabled());
    poll(m);
    EXPECT_TRUE(fShop.requests().isEmpty());
    EXPECT_EQ(log(), (QStringList{" *** AtomStore: Enabled", " *** AtomStore: Disabled"}));
}

// The interface's order id is 32 bits wide: a larger one is refused, never wrapped to
// another id.
TEST_F(IntegrationMonitor, AnOrderIdBeyond32BitsIsRefusedNotWrapped)
{
    fShop.setOrders(kOrders);
    poll(monitor(int64_t(1) << 32));
    EXPECT_TRUE(fShop.calls("GetOrdersSpecified").isEmpty());
    EXPECT_EQ(errors(), QStringList{" *** AtomStore *** Error: Incorrect configuration! AtomStoreMonitorID 4294967296 "
                                    "is out of range."});
    EXPECT_TRUE(fJobs.isEmpty());
}

// An order the queue refuses does not hold back the others of its poll, is logged once and
// is not handed on again while the shop lists it unchanged; changed, it is tried again.
TEST_F(IntegrationMonitor, ARefusedOrderIsRememberedAndNeverBlocksTheOthers)
{
    fShop.setOrders(AtomStorePeer::Orders({"1||A*1*1.00*23", "2||B*1*2.00*23", "3||C*1*3.00*23"}));
    fRefuse = "atom2\"";
    TIntegrationMonitor *m = monitor();
    poll(m);
    QStringList taken;
    for (const Job &job : std::as_const(fJobs))
        taken.append(QString::number(job.content.count("<receipt ")));
    EXPECT_EQ(taken, (QStringList{"3", "1", "1", "1"}));  // all refused, then one by one
    EXPECT_EQ(column("SELECT premoteid FROM zul_receipts ORDER BY id"), (QStringList{"atom1", "atom3"}));
    EXPECT_EQ(errors(), QStringList{" *** AtomStore *** Error: Order 2 refused. Msg:XML Parser Error: odmowa"});

    poll(m);
    EXPECT_EQ(fJobs.size(), 4);
    EXPECT_EQ(errors().size(), 1);

    fShop.setOrders(AtomStorePeer::Orders({"2||B*2*2.00*23"}));
    poll(m);
    EXPECT_EQ(fJobs.size(), 5);
}

// A sink that raises has refused nothing: the working file goes and the orders are asked
// for again at the next poll.
TEST_F(IntegrationMonitor, TheWorkingFileGoesWhenTheIntakeFails)
{
    fShop.setOrders(AtomStorePeer::Orders({"7||A*1*1.00*23"}));
    fRaise = true;
    TIntegrationMonitor *m = monitor();
    poll(m);
    EXPECT_EQ(errors(), QStringList{" *** AtomStore *** Error: Storing orders. Msg:dysk pełny"});
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
    fRaise = false;
    poll(m);
    EXPECT_EQ(fJobs.size(), 2);
    EXPECT_EQ(column("SELECT premoteid FROM zul_receipts"), QStringList{"atom7"});
}

// A shop that answers nothing does not hold the program's end: the call is given up as soon
// as the worker is told to end, long before its time-out (300 s).
TEST_F(IntegrationMonitor, AStalledShopIsGivenUpWhenTheWorkerEnds)
{
    fShop.stallAfter(0);
    TIntegrationMonitor *m = monitor();
    auto running = std::async(std::launch::async, [m] { m->AtomStore().RunLoop(); });
    QElapsedTimer clock;
    clock.start();
    while (fShop.requests().size() < 2 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(fShop.requests().size(), 2);  // the WSDL, then the stalled call
    clock.restart();
    m->Terminate();
    while (running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_LT(clock.elapsed(), 60000);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith(" *** AtomStore *** Error: Connection fail. Msg:")) << errors()[0].toStdString();
}

// The password travels only in the SOAP calls: no log line shows it, whatever fails, also
// where the shop quotes it in its answer.
TEST_F(IntegrationMonitor, ThePasswordNeverReachesTheLog)
{
    fShop.setOrders("<orders><order>");
    TIntegrationMonitor *m = monitor();
    poll(m);
    TAtomStoreSettings settings = m->AtomStore().Settings();
    settings.Password = QStringLiteral("Tajne-zle");
    m->AtomStore().setSettings(settings);
    fShop.setRefusal(QStringLiteral("Złe hasło: %1!"));
    poll(m);
    fShop.stallAfter(0);
    m->Terminate();
    poll(m);
    ASSERT_EQ(errors().size(), 3) << log().join('\n').toStdString();
    EXPECT_TRUE(errors()[0].startsWith(" *** AtomStore *** Error: XML Parsing. Msg:")) << errors()[0].toStdString();
    EXPECT_EQ(errors()[1], " *** AtomStore *** Error: Connection fail. Msg:Złe hasło: *****!");
    for (const QString &line : log())
        EXPECT_FALSE(line.contains(QStringLiteral("Tajne"))) << line.toStdString();
    EXPECT_TRUE(fShop.calls().at(0).envelope.contains("<password>Tajne&amp;Haslo&lt;7&gt;</password>"));
}

}  // namespace
