#include "service/channels/uIntegrationMonitor.h"

#include "core/ZulError.h"
#include "database/ZulDatabases.h"
#include "database/ZulQamTable.h"
#include "framework/ZulCurl.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulPrinterSettings.h"
#include "service/uZulSecretMask.h"

#include <QDir>
#include <QSet>
#include <QTemporaryFile>

#include <exception>
#include <limits>

namespace {

constexpr int32_t kConnectMs = 10000;
constexpr int32_t kStallMs = 30000;
// No answer, however slowly it trickles in, takes longer than this.
constexpr long kLongestAnswerSeconds = 300;
// An orders answer is a receipt document's worth of orders, escaped once more in the envelope.
constexpr qsizetype kLargestAnswer = qsizetype(4 * ZulMaxJobBytes);

const QString kError = QStringLiteral(" *** AtomStore *** Error: ");

size_t appendAnswer(char *lData, size_t lSize, size_t lCount, void *lAnswer)
{
    auto *answer = static_cast<QByteArray *>(lAnswer);
    const size_t bytes = lSize * lCount;
    if (answer->size() + qsizetype(bytes) > kLargestAnswer)
        return 0;  // libcurl ends the transfer with a write error
    answer->append(lData, qsizetype(bytes));
    return bytes;
}

int stopWhenTerminated(void *lMonitor, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const TZulThread *>(lMonitor)->Terminated() ? 1 : 0;
}

// One request with libcurl; lEnvelope null for a GET.
QByteArray request(const TZulThread &lMonitor, const QString &lURL, const QByteArray *lEnvelope,
                   const QString &lSoapAction)
{
    TZulCurl curl;
    CURL *h = curl.handle();
    curl.setText(CURLOPT_PROTOCOLS_STR, QStringLiteral("http,https"));
    curl.setText(CURLOPT_REDIR_PROTOCOLS_STR, QStringLiteral("http,https"));
    curl.setText(CURLOPT_PROXY, QString());
    curl.setText(CURLOPT_USERAGENT, QStringLiteral("zulPrinter"));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kLongestAnswerSeconds);
    curl.setTimeouts(kConnectMs, kStallMs);
    curl.addHeader("Expect:");
    if (lEnvelope) {
        curl.addHeader("Content-Type: text/xml; charset=utf-8");
        curl.addHeader("SOAPAction: \"" + lSoapAction.toUtf8() + '"');
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(lEnvelope->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, lEnvelope->constData());
    }
    curl.setHeaders();
    curl.setText(CURLOPT_URL, lURL);
    QByteArray answer;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendAnswer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, stopWhenTerminated);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &lMonitor);
    curl.performOrThrow();
    return answer;
}

TAtomTransport curlTransport(const TZulThread &lMonitor)
{
    return {[&lMonitor](const QString &lURL) { return request(lMonitor, lURL, nullptr, QString()); },
            [&lMonitor](const QString &lURL, const QByteArray &lEnvelope, const QString &lSoapAction) {
                return request(lMonitor, lURL, &lEnvelope, lSoapAction);
            }};
}

}  // namespace

// ---- TAtomStore ---------------------------------------------------------------------------

TAtomStore::TAtomStore(TIntegrationMonitor *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks,
                       const QString &lWorkFolder)
    : fOwner(lOwner), fSink(lSink), fHooks(std::move(lHooks)), fWorkFolder(lWorkFolder),
      fTransport(curlTransport(*lOwner))
{
    QDir().mkpath(fWorkFolder);
}

TAtomStoreSettings TAtomStore::Settings() const
{
    std::lock_guard lock(fMutex);
    return fSettings;
}

void TAtomStore::setSettings(const TAtomStoreSettings &lSettings)
{
    std::lock_guard lock(fMutex);
    fSettings = lSettings;
}

bool TAtomStore::Enabled() const
{
    std::lock_guard lock(fMutex);
    return fEnabled;
}

void TAtomStore::setEnabled(bool lEnabled)
{
    fOwner->setEnabled(lEnabled || fOwner->Enabled());
    {
        std::lock_guard lock(fMutex);
        if (lEnabled == fEnabled)
            return;
        fEnabled = lEnabled;
    }
    log(lEnabled ? QStringLiteral(" *** AtomStore: Enabled") : QStringLiteral(" *** AtomStore: Disabled"));
}

void TAtomStore::setTransport(TAtomTransport lTransport)
{
    fTransport = std::move(lTransport);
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
// error code as its number. Only the rows the shop confirmed are marked reported.
void TAtomStore::reportReceiptNumbers(TAtomApiPort &lPort, const TAtomAuth &lAuth)
{
    TQamDatabase *db = fHooks.Database ? fHooks.Database() : nullptr;
    if (!db)
        return;
    QList<TAtomReceiptNumber> numbers;
    QStringList ids;
    try {
        const auto rows = db->GetAll(
            QStringLiteral("SELECT id, premoteid, pstatus, prnodoc, perrorcode FROM zul_receipts WHERE (pstatus=%1 OR "
                           "pstatus=%2) AND (psend=%3) AND (premoteid!='') AND psource=%4 ORDER BY id")
                .arg(ZulDocumentStatus::Failed)
                .arg(ZulDocumentStatus::Done)
                .arg(ZulReportFlag::NotReported)
                .arg(ZulJobSource::AtomStore));
        for (; rows && !rows->GetEOF(); rows->Next()) {
            const auto column = [&rows](const char *lName) { return rows->FieldByName(QLatin1String(lName)); };
            const bool failed = column("pstatus").toInt() == ZulDocumentStatus::Failed;
            numbers.append({column("premoteid").mid(TAtomOrders::kIdPrefix.size()),
                            failed ? column("perrorcode") : column("prnodoc")});
            ids.append(column("id"));
        }
        if (numbers.isEmpty())
            return;
        if (lPort.SetReceiptNumbers(lAuth, TAtomOrders::ReceiptNumbers(numbers)) != u"OK")
            return;
        for (const QString &id : std::as_const(ids))
            db->ExecSQL(QStringLiteral("UPDATE zul_receipts SET psend=%1 WHERE id=%2").arg(ZulReportFlag::Reported).arg(id));
    } catch (const std::exception &e) {
        log(kError + QStringLiteral("Sending status. Msg:") + ZulErrorText(e));
    }
}

void TAtomStore::takeOrders(const QString &lAnswer)
{
    QList<TAtomOrder> orders;
    try {
        orders = newOrders(TAtomOrders::Read(lAnswer));
    } catch (const std::exception &e) {
        const QString message = ZulErrorText(e);
        log(kError + QStringLiteral("XML Parsing.") + (message.isEmpty() ? QString() : QStringLiteral(" Msg:") + message));
        return;
    }
    if (orders.isEmpty())
        return;
    try {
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
// stored already) and not refused before with the same content.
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
    fresh.removeIf([&stored](const TAtomOrder &lOrder) { return stored.contains(TAtomOrders::kIdPrefix + lOrder.Id); });
    return fresh;
}

// Writes the orders' document to a fresh working file, has the sink store it and runs the
// stored jobs; the file goes in any case. The sink's answer; raises ZulError when the file
// cannot be written, and what the sink raises.
int32_t TAtomStore::handOn(const QList<TAtomOrder> &lOrders, QString &lError)
{
    QTemporaryFile file(QDir(fWorkFolder).filePath(QStringLiteral("atomXXXXXX.xml")));
    const QByteArray document = TAtomOrders::Document(lOrders);
    if (!file.open() || file.write(document) != document.size() || !file.flush())
        throw ZulError(file.errorString());
    const QString foundAs = QDir(fWorkFolder).filePath(TAtomOrders::kIdPrefix + lOrders.last().Id + QStringLiteral(".xml"));
    const int32_t id = fSink.TakeJob({file.fileName(), foundAs, QString(), ZulJobSource::AtomStore}, lError);
    fSink.SyncToDisk();
    file.close();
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
                                         const QString &lDataFolder, bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("IntegrationMonitor"), lCreateSuspended),
      fAtomStore(std::make_unique<TAtomStore>(this, lSink, std::move(lHooks),
                                              lDataFolder + QStringLiteral("atom") + QDir::separator()))
{
    setOnRunLoop([this] { fAtomStore->RunLoop(); });
}

// A worker frees itself once its body ended, so the store is no longer in use here.
TIntegrationMonitor::~TIntegrationMonitor() = default;

void TIntegrationMonitor::setEnabled(bool lEnabled)
{
    if (lEnabled != Enabled())
        TZulThread::setEnabled(lEnabled);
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
