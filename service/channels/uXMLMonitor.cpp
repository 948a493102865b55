#include "service/channels/uXMLMonitor.h"

#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "database/ZulQamTable.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"
#include "service/uZulPrinterConfig.h"
#include "service/uZulSecretMask.h"
#include "service/queue/uZulPrinterTables.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>
#include <memory>

namespace {

TZulWebSettings clientSettings()
{
    TZulWebSettings settings;
    settings.UserAgent = QStringLiteral("ZulPrinter");
    settings.ConnectMs = 10000;
    settings.StallMs = 30000;
    settings.LongestAnswerSeconds = 300;
    settings.MaxAnswerBytes = TXMLMonitor::kMaxAnswerBytes;
    settings.TlsUpTo12 = true;
    settings.KeepCookies = true;
    return settings;
}

bool hasScheme(const QString &lAddress)
{
    return lAddress.startsWith(QLatin1String("http://")) || lAddress.startsWith(QLatin1String("https://"));
}

// Adds the "name=value" pairs of lText split at ";" to the form; a pair without a name is
// skipped.
void addPairs(TZulWebForm &lForm, const QString &lText, bool lTrim)
{
    for (const QString &pair : lText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? pair : pair.left(eq);
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        if (name.trimmed().isEmpty())
            continue;
        if (lTrim)
            lForm.addText(name.trimmed(), value.trimmed());
        else
            lForm.addText(name, value);
    }
}

// The status a report sends: printed 2 (1 in the old version), failed rows negative.
int32_t reportedStatus(int32_t lStatus, bool lOldStatusVersion)
{
    if (lStatus == ZulDocumentStatus::Done)
        return lOldStatusVersion ? 1 : 2;
    return -lStatus;
}

// A field's value as the device log shows it: a password or token masked.
QString shownValue(const QString &lName, const QString &lValue)
{
    return TZulSecretMask::IsSecretKey(lName) && !lValue.isEmpty() ? TZulSecretMask::Mask() : lValue;
}

// The fields as the device log shows them: "name=value;" each.
QString fieldsText(const TZulWebForm &lFields)
{
    QString text;
    for (const TZulWebForm::Part &part : lFields.Parts()) {
        const QString name = QString::fromUtf8(part.Name);
        text += name + QLatin1Char('=') + shownValue(name, QString::fromUtf8(part.Data)) + QLatin1Char(';');
    }
    return text;
}

QString escapeAngles(QString lText)
{
    return lText.replace(QLatin1Char('<'), QStringLiteral("&lt;")).replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

}  // namespace

TXMLMonitor::TXMLMonitor(TObject *lOwner, IZulJobSink &lSink, TZulChannelHooks lHooks, const QString &lImportFolder,
                         bool lCreateSuspended)
    : TZulThread(lOwner, QStringLiteral("XMLMonitor"), lCreateSuspended),
      fSink(lSink),
      fJobs(lSink, lImportFolder),
      fHooks(std::move(lHooks)),
      fClient(clientSettings())
{
    fClient.Stopping = [this] { return Terminated(); };
    setOnRunLoop([this] { URLPoll(); });
}

// A worker frees itself once its body ended, so the client is no longer in use here.
TXMLMonitor::~TXMLMonitor() = default;

void TXMLMonitor::setEnabled(bool lEnabled)
{
    ZulSwitchChannel(*this, lEnabled, ZulSwitchLines(QStringLiteral("XMLMonitor")), fHooks.Log);
}

void TXMLMonitor::Configure(const TCONFIG &lConfig)
{
    TXMLMonitorSettings settings = Settings();
    settings.Addresses[0] = {lConfig.fXMLURL1, lConfig.fXMLURL1Login, lConfig.fXMLURL1Pass, settings.Addresses[0].Token};
    settings.Addresses[1] = {lConfig.fXMLURL2, lConfig.fXMLURL2Login, lConfig.fXMLURL2Pass, settings.Addresses[1].Token};
    settings.Addresses[2] = {lConfig.fXMLURL3, lConfig.fXMLURL3Login, lConfig.fXMLURL3Pass, settings.Addresses[2].Token};
    setSettings(settings);
    setInterval(lConfig.fFrequency);
}

void TXMLMonitor::URLPoll()
{
    const TXMLMonitorSettings settings = Settings();
    for (int32_t n = 1; n <= 3; ++n) {
        if (Terminated())
            return;
        if (settings.Addresses[size_t(n - 1)].URL.isEmpty())
            continue;
        try {
            ReportResults(n, settings);
            if (!Terminated())
                RequestReceipts(n, settings);
        } catch (const std::exception &e) {
            log(QStringLiteral("#XMLMONITOR(ERROR):-1#") + ZulErrorText(e));
        }
    }
}

QString TXMLMonitor::AddressURL(const QString &lAddress)
{
    return hasScheme(lAddress) ? lAddress : QStringLiteral("http://") + lAddress;
}

// An address that is no web address (too long or too short for one, a drive letter or an
// absolute path, or a document itself) is read locally: an existing file's text, else the
// address's own text.
bool TXMLMonitor::localAnswer(const QString &lAddress, QString &lAnswer) const
{
    if (hasScheme(lAddress))
        return false;
    const bool local = lAddress.size() > 79 || lAddress.size() <= 1 ||
                       lAddress.at(1) == QLatin1Char(':') || lAddress.startsWith(QLatin1Char('/')) ||
                       lAddress.contains(QLatin1String("<root"));
    if (!local)
        return false;
    if (lAddress.size() < 100 && QFileInfo(lAddress).isFile() && QFileInfo(lAddress).size() <= kMaxAnswerBytes)
        lAnswer = TZulUtils::LoadTextFromFile(lAddress);
    else
        lAnswer = lAddress;
    return true;
}

bool TXMLMonitor::RequestReceipts(int32_t lIndex, const TXMLMonitorSettings &lSettings)
{
    const TXMLMonitorAddress &address = lSettings.Addresses[size_t(lIndex - 1)];
    QString answer;
    if (!localAnswer(address.URL, answer)) {
        const QString url = AddressURL(address.URL);
        TZulWebForm fields;
        if (!lSettings.InField.isEmpty()) {
            fields.addText(lSettings.InField, lSettings.InParams);
            log(QStringLiteral("POST ") + url + QStringLiteral(" [") + lSettings.InField + QLatin1Char(':') +
                lSettings.InParams + QLatin1Char(']'));
            lowLog(QStringLiteral("#XMLMONITOR(POST) ") + url + QStringLiteral(" [") + lSettings.InField +
                   QLatin1Char(':') + shownValue(lSettings.InField, lSettings.InParams) + QLatin1Char(']'));
        } else {
            fields.addText(QStringLiteral("cmd"), QStringLiteral("getreceipts"));
            addPairs(fields, lSettings.InParams, false);
            log(QStringLiteral("POST ") + url + QStringLiteral(" [cmd:getreceipts]"));
            lowLog(QStringLiteral("#XMLMONITOR(POST) ") + url + QLatin1Char('[') + fieldsText(fields) + QLatin1Char(']'));
        }
        const TZulWebAnswer result = post(url, fields, address, lSettings.AuthMethod);
        if (!result.Ok) {
            log(QStringLiteral("#XMLMONITOR(ERROR):-1#") + result.Error);
            return false;
        }
        answer = result.Text();
        lowLog(QStringLiteral("#XMLMONITOR(RESULT):") + answer);
    }
    const QString lower = answer.toLower();
    if (answer.trimmed().isEmpty() || lower.contains(QLatin1String("<body")) || lower.contains(QLatin1String("<html>"))) {
        log(QStringLiteral("#XMLMONITOR(ERROR):-2#Nieprawidłowa odpowiedź serwera."));
        return false;
    }
    return queueAnswer(lIndex, answer);
}

// The answer is on the disk as a stored job before the next request tells the address it
// came; the stored jobs then run.
bool TXMLMonitor::queueAnswer(int32_t lIndex, const QString &lAnswer)
{
    TZulJobFile job;
    job.Source = ZulJobSource::XmlUrl;
    job.SenderRef = lIndex;
    QString error;
    const int32_t id = fJobs.HandOn(lAnswer.toUtf8(), QStringLiteral(".xml"), job, error);
    fSink.RunStoredJobs();
    return id > 0;
}

bool TXMLMonitor::ReportResults(int32_t lIndex, const TXMLMonitorSettings &lSettings)
{
    TQamDatabase *db = fHooks.Database ? fHooks.Database() : nullptr;
    if (!db)
        return false;
    const std::unique_ptr<TQamTable> rows = db->GetAll(
        QStringLiteral("SELECT id, premoteid, pstatus, prnodoc, pridn, pridng, pprintdate, perrorcode, perrorstr "
                       "FROM zul_receipts WHERE pstatus IN (%1,%2,%3) AND psend=%4 AND premoteid<>'' "
                       "AND psource=%5 AND pxmlsource=%6 ORDER BY id")
            .arg(ZulDocumentStatus::Done)
            .arg(ZulDocumentStatus::Retry)
            .arg(ZulDocumentStatus::Failed)
            .arg(ZulReportFlag::NotReported)
            .arg(ZulJobSource::XmlUrl)
            .arg(lIndex));
    if (!rows || rows->GetEOF())
        return false;
    QString report = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n");
    QList<int64_t> ids;
    for (; !rows->GetEOF(); rows->Next()) {
        const auto column = [&rows](const char *lName) { return rows->FieldByName(QLatin1String(lName)); };
        const int32_t status = column("pstatus").toInt();
        report += QStringLiteral("  <receipt id=\"") + column("premoteid") + QStringLiteral("\" status=\"") +
                  QString::number(reportedStatus(status, lSettings.OldStatusVersion)) +
                  QStringLiteral("\" idreceipt=\"") + column("prnodoc") + QStringLiteral("\" nodoc=\"") +
                  column("prnodoc") + QStringLiteral("\" ida=\"") + column("pridn") + QStringLiteral("\" idb=\"") +
                  column("pridng") + QStringLiteral("\" date=\"") + column("pprintdate") + QLatin1Char('"');
        if (status != ZulDocumentStatus::Done)
            report += QStringLiteral(" errorcode=\"") + column("perrorcode") + QStringLiteral("\" errorstr=\"") +
                      escapeAngles(column("perrorstr")) + QLatin1Char('"');
        report += QStringLiteral(" />\r\n");
        ids.append(column("id").toLongLong());
    }
    report += QStringLiteral("</root>\r\n");

    const TXMLMonitorAddress &address = lSettings.Addresses[size_t(lIndex - 1)];
    const QString url = AddressURL(address.URL);
    TZulWebForm fields;
    if (!lSettings.OutField.isEmpty()) {
        static const QRegularExpression wrapper(
            QStringLiteral("<\\?xml version=\"1\\.0\" encoding=\"utf-8\"\\?>|<root>|</root>"),
            QRegularExpression::CaseInsensitiveOption);
        const QString lines = QString(report).remove(wrapper);
        QString value = lSettings.OutParams;
        value.replace(QStringLiteral("{%RESULT%}"), lines, Qt::CaseInsensitive);
        fields.addText(lSettings.OutField, value);
        log(QStringLiteral("POST ") + url + QStringLiteral(" [") + lSettings.OutField + QLatin1Char(':') + value +
            QLatin1Char(']'));
    } else {
        fields.addText(QStringLiteral("cmd"), QStringLiteral("results"));
        fields.addText(QStringLiteral("results"), report.trimmed());
        addPairs(fields, lSettings.InParams, true);
        log(QStringLiteral("POST ") + url + QStringLiteral(" [cmd:results]"));
    }
    lowLog(QStringLiteral("#XMLMONITOR(POST) ") + url + QStringLiteral(" [") + fieldsText(fields) + QLatin1Char(']'));
    const TZulWebAnswer result = post(url, fields, address, lSettings.AuthMethod);
    if (!result.Ok) {
        log(QStringLiteral("#XMLMONITOR(ERROR):-3#") + result.Error);
        return false;
    }
    lowLog(QStringLiteral("#XMLMONITOR(RESULT):\r\n") + result.Text());
    if (!ReportAccepted(result.Text()))
        return false;
    for (const int64_t id : ids)
        db->ExecSQL(QStringLiteral("UPDATE zul_receipts SET psend=1 WHERE id=") + QString::number(id));
    return true;
}

bool TXMLMonitor::ReportAccepted(const QString &lAnswer)
{
    const QString lower = lAnswer.toLower();
    if (lower == u"ok" || lAnswer == u"1" || lower.contains(QLatin1String("<root>ok</root>")))
        return true;
    try {
        TXMLDocument document;
        document.LoadFromCode(lAnswer);
        document.setActive(true);
        const IXMLNode *root = document.DocumentElement();
        return root && root->getText().trimmed().toLower() == u"ok";
    } catch (const std::exception &) {
        return false;
    }
}

// One form post with the address's credentials.
TZulWebAnswer TXMLMonitor::post(const QString &lURL, TZulWebForm lForm, const TXMLMonitorAddress &lAddress,
                                int32_t lAuthMethod)
{
    QList<QByteArray> headers;
    if (lAuthMethod == 0 && !lAddress.Login.isEmpty()) {
        headers.append("Authorization: Basic " +
                       TZulUtils::Base64Encode(lAddress.Login + QLatin1Char(':') + lAddress.Pass).toUtf8());
    } else if (lAuthMethod == 1) {
        if (!lAddress.Login.trimmed().isEmpty()) {
            lForm.addText(QStringLiteral("login"), lAddress.Login.trimmed());
            lForm.addText(QStringLiteral("pass"), lAddress.Pass.trimmed());
        } else if (!lAddress.Token.trimmed().isEmpty()) {
            lForm.addText(QStringLiteral("token"), lAddress.Token.trimmed());
        }
    }
    return fClient.Post(lURL, lForm, headers);
}

void TXMLMonitor::log(const QString &lLine) const
{
    if (fHooks.Log)
        fHooks.Log(lLine);
}

void TXMLMonitor::lowLog(const QString &lLine) const
{
    if (fHooks.LowLog)
        fHooks.LowLog(lLine);
}
