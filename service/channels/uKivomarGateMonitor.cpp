#include "service/channels/uKivomarGateMonitor.h"

#include "framework/ZulApp.h"
#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "database/ZulQamTable.h"
#include "service/uZulPrinterConfig.h"
#include "service/queue/uZulPrinterTables.h"

#include <QFile>
#include <QXmlStreamReader>

#include <exception>
#include <optional>

namespace {

// A list of documents is Base64 of jobs of at most ZulMaxJobBytes; a few of them fit.
constexpr qsizetype kLargestAnswer = qsizetype(4 * ZulMaxJobBytes);

const QString kNothingWaiting = QStringLiteral("<root></root>");

TZulWebSettings clientSettings()
{
    TZulWebSettings settings;
    settings.UserAgent = QStringLiteral("zulPrinter");
    settings.ConnectMs = 5000;
    settings.StallMs = 15000;
    settings.LongestAnswerSeconds = 120;
    settings.MaxAnswerBytes = kLargestAnswer;
    settings.TlsUpTo12 = true;
    settings.KeepCookies = true;
    return settings;
}

// The status the gate is told: a document that finally failed is sent negated.
int32_t gateStatus(int32_t lStatus)
{
    return lStatus == 5 || lStatus == 6 ? -lStatus : lStatus;
}

}  // namespace

// ---- The channel --------------------------------------------------------------------------

const QString TKVGateMonitor::kDefaultGateURL = QStringLiteral("https://gate.kivomar.pl");

TKVGateMonitor::TKVGateMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks,
                               const QString &lImportFolder, bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("KivomarGateMonitor"), lCreateSuspended),
      fSink(lSink),
      fJobs(lSink, lImportFolder),
      fHooks(std::move(lHooks)),
      fClient(clientSettings())
{
    fClient.Stopping = [this] { return Terminated(); };
    setOnRunLoop([this] { GatePoll(); });
}

// A worker frees itself once its body ended, so the client is no longer in use here.
TKVGateMonitor::~TKVGateMonitor() = default;

void TKVGateMonitor::setEnabled(bool lEnabled)
{
    ZulSwitchChannel(*this, lEnabled, ZulSwitchLines(QStringLiteral("KVGateMonitor")), fHooks.Log);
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
        const QString answer = get(GateURL() + QStringLiteral("/api/ZULPRINTER/gen"));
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
                post(url, reportFields(*rows, gateStatus(rows->GetFieldValueL(QStringLiteral("pstatus")))));
            if (answer.trimmed() == u"+OK")
                db->ExecSQL(QStringLiteral("UPDATE zul_receipts SET psend=1 WHERE id=") + id);
        } catch (const std::exception &e) {
            log(QStringLiteral("ERROR:-2#") + ZulErrorText(e));
        }
    }
}

TZulWebForm TKVGateMonitor::reportFields(const TQamTable &lRow, int32_t lStatus) const
{
    TZulWebForm fields;
    if (lStatus < 0) {
        fields.addText(QStringLiteral("errorcode"), lRow.GetFieldValueS(QStringLiteral("perrorcode")).trimmed());
        fields.addText(QStringLiteral("errorstr"), lRow.GetFieldValueS(QStringLiteral("perrorstr")).trimmed());
    }
    fields.addText(QStringLiteral("status"), QString::number(lStatus));
    fields.addText(QStringLiteral("nodoc"), lRow.GetFieldValueS(QStringLiteral("prnodoc")));
    fields.addText(QStringLiteral("ida"), lRow.GetFieldValueS(QStringLiteral("pridn")));
    fields.addText(QStringLiteral("idb"), lRow.GetFieldValueS(QStringLiteral("pridng")));
    fields.addText(QStringLiteral("date"), lRow.GetFieldValueS(QStringLiteral("pprintdate")));
    fields.addText(QStringLiteral("nres"), lRow.GetFieldValueS(QStringLiteral("pcmdres")));
    for (int32_t i = 0; i < lRow.GetColCount(); ++i)
        fields.addText(QStringLiteral("field_") + lRow.GetColumnName(i).toLower(), lRow.GetFields(i));
    return fields;
}

void TKVGateMonitor::GateList()
{
    TZulWebForm form;
    form.addText(QStringLiteral("key"), Key());
    if (const std::optional<QString> caption = fHooks.HomeCaption ? fHooks.HomeCaption() : std::nullopt)
        form.addText(QStringLiteral("caption"), *caption);
    if (APP) {
        form.addText(QStringLiteral("version"), APP->INFO.VERSION);
        form.addText(QStringLiteral("name"), APP->INFO.NAME);
    }
    QString answer;
    try {
        answer = post(GateURL() + QStringLiteral("/api/ZULPRINTER/list"), form);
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
                takeItem(text.toLatin1(), gateId);
                ++lTaken;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError())
        throw ZulError(xml.errorString());
}

// The document is on the disk as a stored job before the gate is asked again; a job the sink
// refuses is kept by the sink with its error.
void TKVGateMonitor::takeItem(const QByteArray &lBase64, int32_t lGateId)
{
    TZulJobFile job;
    job.Source = ZulJobSource::KVGate;
    job.SenderRef = lGateId;
    QString error;
    static_cast<void>(fJobs.HandOn(QByteArray::fromBase64(lBase64), QStringLiteral(".xml"), job, error));
}

// The answer's body as UTF-8 text, also for an error status; raises ZulError when no
// answer came.
QString TKVGateMonitor::get(const QString &lURL)
{
    const TZulWebAnswer answer = fClient.Get(lURL);
    if (!answer.Ok)
        throw ZulError(answer.Error);
    return answer.Text();
}

QString TKVGateMonitor::post(const QString &lURL, const TZulWebForm &lForm)
{
    const TZulWebAnswer answer = fClient.Post(lURL, lForm);
    if (!answer.Ok)
        throw ZulError(answer.Error);
    return answer.Text();
}

void TKVGateMonitor::log(const QString &lLine) const
{
    if (fHooks.Log)
        fHooks.Log(lLine);
}
