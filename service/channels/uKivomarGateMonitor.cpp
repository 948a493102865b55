#include "service/channels/uKivomarGateMonitor.h"

#include "framework/ZulApp.h"
#include "framework/ZulCurl.h"
#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "database/ZulQamTable.h"
#include "core/ZulUtils.h"
#include "service/uZulPrinterSettings.h"
#include "service/queue/uZulPrinterTables.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <exception>
#include <optional>

namespace {

constexpr int32_t kConnectMs = 5000;
constexpr int32_t kStallMs = 15000;
constexpr long kLongestAnswerSeconds = 120;
// A list of documents is Base64 of jobs of at most ZulMaxJobBytes; a few of them fit.
constexpr qsizetype kLargestAnswer = qsizetype(4 * ZulMaxJobBytes);

const QString kNothingWaiting = QStringLiteral("<root></root>");

size_t appendBody(char *lData, size_t lSize, size_t lCount, void *lBody)
{
    auto *body = static_cast<QByteArray *>(lBody);
    const size_t bytes = lSize * lCount;
    if (body->size() + qsizetype(bytes) > kLargestAnswer)
        return 0;  // libcurl ends the transfer with a write error
    body->append(lData, qsizetype(bytes));
    return bytes;
}

int stopWhenAsked(void *lClient, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *client = static_cast<const TKVGateClient *>(lClient);
    return client->Stopping && client->Stopping() ? 1 : 0;
}

// The status the gate is told: a document that finally failed is sent negated.
int32_t gateStatus(int32_t lStatus)
{
    return lStatus == 5 || lStatus == 6 ? -lStatus : lStatus;
}

}  // namespace

// ---- The client ---------------------------------------------------------------------------

TKVGateClient::TKVGateClient() : fShare(curl_share_init())
{
    curl_share_setopt(fShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

// The handle goes before the share it uses.
TKVGateClient::~TKVGateClient()
{
    fCurl.reset();
    curl_share_cleanup(fShare);
}

QString TKVGateClient::Get(const QString &lURL)
{
    fCurl = std::make_unique<TZulCurl>();
    fCurl->setText(CURLOPT_URL, lURL);
    curl_easy_setopt(fCurl->handle(), CURLOPT_HTTPGET, 1L);
    return perform();
}

QString TKVGateClient::Post(const QString &lURL, const TFields &lFields)
{
    fCurl = std::make_unique<TZulCurl>();
    fCurl->setText(CURLOPT_URL, lURL);
    curl_mime *form = curl_mime_init(fCurl->handle());
    for (const auto &[name, value] : lFields) {
        curl_mimepart *part = curl_mime_addpart(form);
        curl_mime_name(part, name.toUtf8().constData());
        const QByteArray data = value.toUtf8();
        curl_mime_data(part, data.constData(), size_t(data.size()));
        curl_mime_type(part, "text/plain; charset=utf-8");
        curl_mime_encoder(part, "8bit");
    }
    curl_easy_setopt(fCurl->handle(), CURLOPT_MIMEPOST, form);
    try {
        const QString answer = perform();
        curl_mime_free(form);
        return answer;
    } catch (...) {
        curl_mime_free(form);
        throw;
    }
}

QString TKVGateClient::perform()
{
    CURL *h = fCurl->handle();
    fCurl->setText(CURLOPT_PROTOCOLS_STR, QStringLiteral("http,https"));
    fCurl->setText(CURLOPT_REDIR_PROTOCOLS_STR, QStringLiteral("http,https"));
    fCurl->setText(CURLOPT_PROXY, QString());
    fCurl->setText(CURLOPT_USERAGENT, QStringLiteral("zulPrinter"));
    // The cookies live in the share, from one request to the next; an empty file name
    // switches them on.
    curl_easy_setopt(h, CURLOPT_SHARE, fShare);
    fCurl->setText(CURLOPT_COOKIEFILE, QString());
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_0) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kLongestAnswerSeconds);
    fCurl->setTimeouts(kConnectMs, kStallMs);
    fCurl->addHeader("Accept: text/html, */*");
    fCurl->addHeader("Expect:");
    fCurl->setHeaders();
    fBody.clear();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &fBody);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, stopWhenAsked);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    const bool done = fCurl->perform();
    QString answer = QString::fromUtf8(fBody);
    fBody.clear();
    if (!done)
        throw ZulError(fCurl->ErrorText());
    return answer;
}

// ---- The channel --------------------------------------------------------------------------

const QString TKVGateMonitor::kDefaultGateURL = QStringLiteral("https://gate.kivomar.pl");

TKVGateMonitor::TKVGateMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks,
                               bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("KivomarGateMonitor"), lCreateSuspended),
      fSink(lSink),
      fHooks(std::move(lHooks)),
      fImportFolder(APP ? APP->PATH.DATA + QStringLiteral("xml") + QDir::separator() : QString())
{
    fClient.Stopping = [this] { return Terminated(); };
    setOnRunLoop([this] { GatePoll(); });
}

// A worker frees itself once its body ended, so the client is no longer in use here.
TKVGateMonitor::~TKVGateMonitor() = default;

QString TKVGateMonitor::Key() const
{
    std::lock_guard lock(fMutex);
    return fKey;
}

void TKVGateMonitor::setKey(const QString &lKey)
{
    std::lock_guard lock(fMutex);
    fKey = lKey;
}

QString TKVGateMonitor::GateURL() const
{
    std::lock_guard lock(fMutex);
    return fGateURL;
}

void TKVGateMonitor::setGateURL(const QString &lURL)
{
    std::lock_guard lock(fMutex);
    fGateURL = lURL;
}

QString TKVGateMonitor::ImportFolder() const
{
    std::lock_guard lock(fMutex);
    return fImportFolder;
}

void TKVGateMonitor::setImportFolder(const QString &lFolder)
{
    std::lock_guard lock(fMutex);
    fImportFolder = lFolder;
}

void TKVGateMonitor::setEnabled(bool lEnabled)
{
    if (lEnabled == Enabled())
        return;
    if (lEnabled)
        log(QStringLiteral(" *** KVGateMonitor: Enabled"));
    else if (isRunning())
        log(QStringLiteral(" *** KVGateMonitor: Disabled"));
    TZulThread::setEnabled(lEnabled);
}

void TKVGateMonitor::Configure(const TCONFIG &lConfig)
{
    setKey(lConfig.fKVGateMonitorKey);
    setGateURL(lConfig.fKVGateMonitorURL.isEmpty() ? kDefaultGateURL : lConfig.fKVGateMonitorURL);
    setInterval(lConfig.fKVGateMonitorFreq);
}

QString TKVGateMonitor::genKey()
{
    try {
        const QString answer = fClient.Get(GateURL() + QStringLiteral("/api/ZULPRINTER/gen"));
        if (answer.startsWith(QStringLiteral("+OK#")))
            return answer.mid(4);
    } catch (const std::exception &e) {
        log(QStringLiteral(" *** KVGateMonitor: ERROR! ") + ZulErrorText(e));
    }
    return {};
}

void TKVGateMonitor::GatePoll()
{
    if (Key().isEmpty())
        return;
    try {
        GateReport();
        if (!Terminated())
            GateList();
    } catch (const std::exception &e) {
        log(QStringLiteral("KVGateMonitor:-3#") + ZulErrorText(e));
    }
}

void TKVGateMonitor::GateReport()
{
    TQamDatabase *db = fHooks.Database ? fHooks.Database() : nullptr;
    if (!db)
        return;
    const auto rows = db->GetRows(QStringLiteral(
        "SELECT r.*, t.* FROM zul_receipts r LEFT JOIN zul_trans t ON t.id=r.idtrans WHERE (r.pstatus=6 OR "
        "r.pstatus=5 OR r.pstatus=2) AND (r.psend=0) AND r.psource=9"));
    if (!rows)
        return;
    for (; !rows->GetEOF() && !Terminated(); rows->Next()) {
        // The receipt's own id is the first column named "id": the card transaction's comes later.
        const QString id = rows->GetFields(0);
        try {
            const QString url = GateURL() + QStringLiteral("/api/ZULPRINTER/setstatus?key=") + Key() +
                                QStringLiteral("&id=") + rows->GetFieldValueS(QStringLiteral("pxmlsource"));
            const QString answer =
                fClient.Post(url, reportFields(*rows, gateStatus(rows->GetFieldValueL(QStringLiteral("pstatus")))));
            if (answer.trimmed() == u"+OK")
                db->ExecSQL(QStringLiteral("UPDATE zul_receipts SET psend=1 WHERE id=") + id);
        } catch (const std::exception &e) {
            log(QStringLiteral("ERROR:-2#") + ZulErrorText(e));
        }
    }
}

TKVGateClient::TFields TKVGateMonitor::reportFields(const TQamTable &lRow, int32_t lStatus) const
{
    TKVGateClient::TFields fields;
    if (lStatus < 0) {
        fields.append({QStringLiteral("errorcode"), lRow.GetFieldValueS(QStringLiteral("perrorcode")).trimmed()});
        fields.append({QStringLiteral("errorstr"), lRow.GetFieldValueS(QStringLiteral("perrorstr")).trimmed()});
    }
    fields.append({QStringLiteral("status"), QString::number(lStatus)});
    fields.append({QStringLiteral("nodoc"), lRow.GetFieldValueS(QStringLiteral("prnodoc"))});
    fields.append({QStringLiteral("ida"), lRow.GetFieldValueS(QStringLiteral("pridn"))});
    fields.append({QStringLiteral("idb"), lRow.GetFieldValueS(QStringLiteral("pridng"))});
    fields.append({QStringLiteral("date"), lRow.GetFieldValueS(QStringLiteral("pprintdate"))});
    fields.append({QStringLiteral("nres"), lRow.GetFieldValueS(QStringLiteral("pcmdres"))});
    for (int32_t i = 0; i < lRow.GetColCount(); ++i)
        fields.append({QStringLiteral("field_") + lRow.GetColumnName(i).toLower(), lRow.GetFields(i)});
    return fields;
}

void TKVGateMonitor::GateList()
{
    TKVGateClient::TFields form{{QStringLiteral("key"), Key()}};
    if (const std::optional<QString> caption = fHooks.HomeCaption ? fHooks.HomeCaption() : std::nullopt)
        form.append({QStringLiteral("caption"), *caption});
    if (APP) {
        form.append({QStringLiteral("version"), APP->INFO.VERSION});
        form.append({QStringLiteral("name"), APP->INFO.NAME});
    }
    QString answer;
    try {
        answer = fClient.Post(GateURL() + QStringLiteral("/api/ZULPRINTER/list"), form);
    } catch (const std::exception &e) {
        log(QStringLiteral("KVGateMonitor:-1#Problem z połączeniem z serwerem Kivomar! (") + ZulErrorText(e) +
            QLatin1Char(')'));
        return;
    }
    if (!answer.isEmpty() && answer != kNothingWaiting && fHooks.LowLog)
        fHooks.LowLog(QStringLiteral("ZULGATERES(") + answer + QLatin1Char(')'));
    const QString lower = answer.toLower();
    if (answer.trimmed().isEmpty() || lower.contains(QStringLiteral("<body")) ||
        lower.contains(QStringLiteral("<html>"))) {
        log(QStringLiteral("KVGateMonitor:-2#Nieprawidłowa odpowiedź serwera."));
        return;
    }
    if (answer == kNothingWaiting)
        return;
    int32_t taken = 0;
    try {
        takeItems(answer, taken);
        if (taken > 0)
            log(QStringLiteral("KVGate [") + QString::number(taken) + QLatin1Char(']'));
    } catch (const std::exception &) {
        log(QStringLiteral("KVGateMonitor:-2#Nieprawidłowy plik XML."));
    }
    // The documents stored before a fault run as well.
    if (taken > 0)
        fSink.RunStoredJobs();
}

// Hands on each `item` of the root in document order, counting them in lTaken; raises
// ZulError on a malformed answer once the items before the fault are handed on (they stay
// stored).
void TKVGateMonitor::takeItems(const QString &lAnswer, int32_t &lTaken)
{
    const QString folder = ImportFolder();
    QDir().mkpath(folder);
    QXmlStreamReader xml(lAnswer);
    int depth = 0;
    while (!xml.atEnd() && !Terminated()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && xml.name() == u"item") {
                const int32_t gateId = xml.attributes().value(QStringLiteral("id")).toInt();
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (xml.hasError())
                    break;  // an item cut short is not a document
                --depth;
                takeItem(text.toLatin1(), gateId, folder);
                ++lTaken;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError())
        throw ZulError(xml.errorString());
}

// The document is stored by the sink before its file goes; a job the sink refuses is kept
// by the sink with its error, so the file goes in any case.
void TKVGateMonitor::takeItem(const QByteArray &lBase64, int32_t lGateId, const QString &lFolder)
{
    const QString name =
        QDir(lFolder).filePath(QStringLiteral("import") + QString::number(TZulUtils::Random(0, 99999)) +
                               QStringLiteral(".xml"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromBase64(lBase64)) < 0)
        throw ZulError(QStringLiteral("Nie można zapisać pliku ") + name);
    file.close();
    TZulJobFile job;
    job.FileName = name;
    job.FoundAs = name;
    job.Source = ZulJobSource::KVGate;
    job.SenderRef = lGateId;
    QString error;
    try {
        fSink.TakeJob(job, error);
    } catch (...) {
        QFile::remove(name);
        throw;
    }
    QFile::remove(name);
}

void TKVGateMonitor::log(const QString &lLine) const
{
    if (fHooks.Log)
        fHooks.Log(lLine);
}
