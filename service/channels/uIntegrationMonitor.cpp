#include "service/channels/uIntegrationMonitor.h"

#include "core/ZulError.h"
#include "database/ZulDatabases.h"
#include "database/ZulQamTable.h"
#include "framework/ZulWebClient.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulPrinterConfig.h"
#include "service/uZulSecretMask.h"

#include <QRegularExpression>
#include <QSet>

#include <exception>
#include <limits>

namespace {

const QString kError = QStringLiteral(" *** AtomStore *** Error: ");

TZulWebSettings webSettings()
{
    TZulWebSettings settings;
    settings.ConnectMs = 10000;
    settings.StallMs = 30000;
    settings.LongestAnswerSeconds = 300;
    // An orders answer is a receipt document's worth of orders, escaped once more in the envelope.
    settings.MaxAnswerBytes = qsizetype(4 * ZulMaxJobBytes);
    return settings;
}

QByteArray bodyOf(const TZulWebAnswer &lAnswer)
{
    if (!lAnswer.Ok)
        throw ZulError(lAnswer.Error);
    return lAnswer.Body;
}

// The framework's web client, given up as soon as the monitor is told to end.
TAtomTransport webTransport(const TZulThread &lMonitor)
{
    auto client = std::make_shared<TZulWebClient>(webSettings());
    client->Stopping = [&lMonitor] { return lMonitor.Terminated(); };
    return {[client](const QString &lURL) { return bodyOf(client->Get(lURL)); },
            [client](const QString &lURL, const QByteArray &lEnvelope, const QString &lSoapAction) {
                TZulWebRequest request;
                request.URL = lURL;
                request.Headers = {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"" + lSoapAction.toUtf8() + '"'};
                request.Body = lEnvelope;
                return bodyOf(client->Send(request));
            }};
}

}  // namespace

// ---- TAtomStore ---------------------------------------------------------------------------

TAtomStore::TAtomStore(TIntegrationMonitor *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks,
                       const QString &lImportFolder)
    : fOwner(lOwner), fSink(lSink), fJobs(lSink, lImportFolder), fHooks(std::move(lHooks)),
      fTransport(webTransport(*lOwner))
{
}

void TAtomStore::setEnabled(bool lEnabled)
{
    fOwner->setEnabled(lEnabled || fOwner->Enabled());
    if (fEnabled.exchange(lEnabled) == lEnabled)
        return;
    const TZulSwitchLines lines = ZulSwitchLines(QStringLiteral("AtomStore"));
    log(lEnabled ? lines.On : lines.Off);
}

QString TAtomStore::WsdlURL(const QString &lHost)
{
    QString url = lHost;
    if (!url.startsWith(QLatin1String("http")))
        url.prepend(QStringLiteral("http://"));
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url + QStringLiteral("atom_api/wsdl/atom_api");
}

void TAtomStore::RunLoop()
{
    if (!Enabled())
        return;
    const TAtomStoreSettings settings = Settings();
    if (settings.Host.isEmpty() || settings.UserName.isEmpty() || settings.Password.isEmpty()) {
        log(kError + QStringLiteral("Incorrect configuration!"));
        return;
    }
    TAtomApiPort port(fTransport);
    port.Override(settings.Binding);
    const TAtomAuth auth{settings.UserName, settings.Password};
    try {
        port.LoadWsdl(WsdlURL(settings.Host));
        const QString answer = port.CheckConnection(auth);
        if (answer != u"OK") {
            log(kError + QStringLiteral("Connection fail. Msg:") + answer);
            return;
        }
    } catch (const std::exception &e) {
        log(kError + QStringLiteral("Connection fail. Msg:") + ZulErrorText(e));
        return;
    }
    reportReceiptNumbers(port, auth);
    if (fOwner->Terminated())
        return;
    // The interface's order id is a 32-bit number: a larger one would ask for other orders.
    if (settings.OrderID < std::numeric_limits<int32_t>::min() || settings.OrderID > std::numeric_limits<int32_t>::max()) {
        log(kError + QStringLiteral("Incorrect configuration! AtomStoreMonitorID ") + QString::number(settings.OrderID) +
            QStringLiteral(" is out of range."));
        return;
    }
    QString orders;
    try {
        orders = port.GetOrdersSpecified(auth, QString(), int32_t(settings.OrderID), 0, 1,
                                         QStringLiteral("0000-00-00 00:00:00"));
    } catch (const std::exception &e) {
        log(kError + QStringLiteral("Receiving orders. Msg:") + ZulErrorText(e));
        return;
    }
    if (!orders.isEmpty() && !fOwner->Terminated())
        takeOrders(orders);
}

// The shop's printed and finally failed documents not reported yet; a failed one carries its
// error code as its number, and its reason goes to the main log once. Only the rows the shop
// confirmed are marked reported.
void TAtomStore::reportReceiptNumbers(TAtomApiPort &lPort, const TAtomAuth &lAuth)
{
    TQamDatabase *db = fHooks.Database ? fHooks.Database() : nullptr;
    if (!db)
        return;
    QList<TAtomReceiptNumber> numbers;
    QStringList ids;
    try {
        const auto rows = db->GetAll(
            QStringLiteral("SELECT id, premoteid, pstatus, prnodoc, perrorcode, perrorstr FROM zul_receipts WHERE (pstatus=%1 OR "
                           "pstatus=%2) AND (psend=%3) AND (premoteid!='') AND psource=%4 ORDER BY id")
                .arg(ZulDocumentStatus::Failed)
                .arg(ZulDocumentStatus::Done)
                .arg(ZulReportFlag::NotReported)
                .arg(ZulJobSource::AtomStore));
        for (; rows && !rows->GetEOF(); rows->Next()) {
            const auto column = [&rows](const char *lName) { return rows->FieldByName(QLatin1String(lName)); };
            const bool failed = column("pstatus").toInt() == ZulDocumentStatus::Failed;
            const QString order = column("premoteid").mid(TAtomOrders::kIdPrefix.size());
            numbers.append({order, failed ? column("perrorcode") : column("prnodoc")});
            ids.append(column("id"));
            if (failed && !fLoggedFailures.contains(ids.last())) {
                log(kError + QStringLiteral("Order ") + order + QStringLiteral(" refused. Msg:") + column("perrorstr") +
                    QStringLiteral(" (") + column("perrorcode") + QLatin1Char(')'));
                fLoggedFailures.insert(ids.last());
            }
        }
        if (numbers.isEmpty())
            return;
        if (lPort.SetReceiptNumbers(lAuth, TAtomOrders::ReceiptNumbers(numbers)) != u"OK")
            return;
        for (const QString &id : std::as_const(ids)) {
            db->ExecSQL(QStringLiteral("UPDATE zul_receipts SET psend=%1 WHERE id=%2").arg(ZulReportFlag::Reported).arg(id));
            fLoggedFailures.remove(id);
        }
    } catch (const std::exception &e) {
        log(kError + QStringLiteral("Sending status. Msg:") + ZulErrorText(e));
    }
}

void TAtomStore::takeOrders(const QString &lAnswer)
{
    QList<TAtomOrder> listed;
    try {
        listed = TAtomOrders::Read(lAnswer);
    } catch (const std::exception &e) {
        const QString message = ZulErrorText(e);
        log(kError + QStringLiteral("XML Parsing.") + (message.isEmpty() ? QString() : QStringLiteral(" Msg:") + message));
        return;
    }
    try {
        const QList<TAtomOrder> orders = newOrders(listed);
        if (orders.isEmpty())
            return;
        QString error;
        if (handOn(orders, error) >= 0)
            return;
        // One order the queue cannot take must not hold back the others: each goes alone, and
        // the one refused is remembered with its content.
        for (const TAtomOrder &order : std::as_const(orders)) {
            if (orders.size() > 1 && handOn({order}, error) >= 0)
                continue;
            fRefused.insert(order.Id, order.Digest);
            log(kError + QStringLiteral("Order ") + order.Id + QStringLiteral(" refused. Msg:") + error);
        }
    } catch (const std::exception &e) {
        // Not a refusal: the orders are asked for again at the next poll.
        log(kError + QStringLiteral("Storing orders. Msg:") + ZulErrorText(e));
    }
}

// The orders not stored yet (an order the shop lists again until its number is reported is
// stored already, as a document or inside a job the file pool has not split yet) and not
// refused before with the same content.
QList<TAtomOrder> TAtomStore::newOrders(const QList<TAtomOrder> &lOrders)
{
    QList<TAtomOrder> fresh;
    for (const TAtomOrder &order : lOrders) {
        if (fRefused.value(order.Id) != order.Digest)
            fresh.append(order);
    }
    TQamDatabase *db = fHooks.Database ? fHooks.Database() : nullptr;
    if (!db || fresh.isEmpty())
        return fresh;
    QStringList ids;
    for (const TAtomOrder &order : std::as_const(fresh))
        ids.append(QLatin1Char('\'') + db->AddSlashes(TAtomOrders::kIdPrefix + order.Id) + QLatin1Char('\''));
    QSet<QString> stored;
    const auto rows = db->GetAll(QStringLiteral("SELECT premoteid FROM zul_receipts WHERE psource=%1 AND premoteid IN (%2)")
                                     .arg(ZulJobSource::AtomStore)
                                     .arg(ids.join(QLatin1Char(','))));
    for (; rows && !rows->GetEOF(); rows->Next())
        stored.insert(rows->GetFields(0));
    static const QRegularExpression receiptId(QStringLiteral("<receipt id=\"([^\"]+)\""));
    const auto waiting = db->GetAll(QStringLiteral("SELECT pdata FROM zul_data WHERE psource=%1 AND pstatus IN (%2,%3)")
                                        .arg(ZulJobSource::AtomStore)
                                        .arg(ZulJobStatus::Accepted)
                                        .arg(ZulJobStatus::Taken));
    for (; waiting && !waiting->GetEOF(); waiting->Next()) {
        for (const QRegularExpressionMatch &match : receiptId.globalMatch(waiting->GetFields(0)))
            stored.insert(match.captured(1));
    }
    fresh.removeIf([&stored](const TAtomOrder &lOrder) { return stored.contains(TAtomOrders::kIdPrefix + lOrder.Id); });
    return fresh;
}

// The orders' document is on the disk as a stored job before the shop is asked again; the
// stored jobs then run. The sink's answer; raises ZulError when the document cannot be
// written, and what the sink raises.
int32_t TAtomStore::handOn(const QList<TAtomOrder> &lOrders, QString &lError)
{
    TZulJobFile job;
    job.FoundAs = fJobs.ImportFolder() + TAtomOrders::kIdPrefix + lOrders.last().Id + QStringLiteral(".xml");
    job.Source = ZulJobSource::AtomStore;
    const int32_t id = fJobs.HandOn(TAtomOrders::Document(lOrders), QStringLiteral(".xml"), job, lError);
    if (id > 0)
        fSink.RunStoredJobs();
    return id;
}

// A shop's answer may quote the password it was given: it is masked wherever it stands.
void TAtomStore::log(const QString &lLine) const
{
    if (!fHooks.Log)
        return;
    const QString password = Settings().Password;
    fHooks.Log(password.isEmpty() ? lLine : QString(lLine).replace(password, TZulSecretMask::Mask()));
}

// ---- TIntegrationMonitor ------------------------------------------------------------------

TIntegrationMonitor::TIntegrationMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks,
                                         const QString &lImportFolder, bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("IntegrationMonitor"), lCreateSuspended),
      fAtomStore(std::make_unique<TAtomStore>(this, lSink, std::move(lHooks), lImportFolder))
{
    setOnRunLoop([this] { fAtomStore->RunLoop(); });
}

// A worker frees itself once its body ended, so the store is no longer in use here.
TIntegrationMonitor::~TIntegrationMonitor() = default;

void TIntegrationMonitor::setEnabled(bool lEnabled)
{
    ZulSwitchChannel(*this, lEnabled, {}, {});
}

void TIntegrationMonitor::Configure(const TCONFIG &lConfig)
{
    TAtomStoreSettings settings = fAtomStore->Settings();
    settings.Host = lConfig.fAtomStoreHost;
    settings.UserName = lConfig.fAtomStoreUsername;
    settings.Password = lConfig.fAtomStorePassword;
    settings.OrderID = lConfig.fAtomStoreID;
    settings.Binding.Namespace = lConfig.fAtomStoreNamespace;
    settings.Binding.Endpoint = lConfig.fAtomStoreEndpoint;
    settings.Binding.SoapActions.clear();
    if (!lConfig.fAtomStoreSoapAction.isEmpty()) {
        for (const char *operation : {"CheckConnection", "SetReceiptNumbers", "GetOrdersSpecified"})
            settings.Binding.SoapActions.insert(QLatin1String(operation),
                                                lConfig.fAtomStoreSoapAction + QLatin1String(operation));
    }
    fAtomStore->setSettings(settings);
}

void TIntegrationMonitor::Switch(bool lOn)
{
    setEnabled(false);
    fAtomStore->setEnabled(lOn);
}
