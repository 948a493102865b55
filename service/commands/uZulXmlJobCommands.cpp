// XMLDATA: a job handed in as one command line. Its XML is handed on as the channels hand on
// a document they fetched (TZulFetchedJobs), as a job of the command channel, split into documents by the file pool at once, and
// answered with the job's id and its documents' ids; printing follows in the document pool.
#include "service/commands/uZulCommandCall.h"

#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "core/ZulTranslate.h"
#include "service/queue/uZulFetchedJobs.h"
#include "service/queue/uZulIntakeErrors.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulDataFolder.h"

#include <exception>

namespace {

// "+ERR#601#" with the intake's code and text.
void refused(TZulCommandCall &lCall, int32_t lCode, const QString &lText)
{
    lCall.ErrorText(QStringLiteral("601#%1#").arg(lCode) + lText);
}

// Text that cannot be the XML sent: unpaired surrogates, or the replacement characters a
// channel puts where the bytes it read were not UTF-8. Printed, they would mangle a fiscal
// document, so such a job is refused whole.
bool isBrokenText(const QString &lText)
{
    return !lText.isValidUtf16() || lText.contains(QChar::ReplacementCharacter);
}

// The command host as the sink of the hand-off: it takes the job file in without running the
// pools, and the job database puts the stored jobs on the disk. A command line is never
// fetched twice, so no job of it is stored already.
class TCommandJobSink : public IZulJobSink
{
public:
    TCommandJobSink(IZulCommandHost &lHost, TQamDatabase &lDb) : fHost(lHost), fDb(lDb) {}

    int32_t TakeJob(const TZulJobFile &lJob, QString &lError) override
    {
        return fHost.TakeJobFile(lJob.FileName, lJob.Source, lError);
    }
    bool IsStored(const QString &, const QString &) override { return false; }
    void SyncToDisk() override { fDb.SyncToDisk(); }
    void RunStoredJobs() override { fHost.RunFilePool(0); }

private:
    IZulCommandHost &fHost;
    TQamDatabase &fDb;
};

// lText as a UTF-8 file (with its byte order mark, so it is never read in another code page)
// of a name no other request shares, beginning "tcpxml", in the folder "tcpfile" of the data folder,
// taken in as a job of the command channel. Answers the intake's answer.
int32_t handOnXml(TZulCommandCall &lCall, TQamDatabase &lDb, const QString &lText, QString &lError)
{
    TCommandJobSink sink(lCall.Host, lDb);
    const TZulFetchedJobs jobs(sink, lCall.Host.DataFolder() + ZulDataFolder::CommandFiles, QStringLiteral("tcpxml"));
    TZulJobFile job;
    job.Source = ZulJobSource::XmlData;
    return jobs.HandOn(QByteArrayLiteral("\xEF\xBB\xBF") + lText.toUtf8(), QStringLiteral(".xml"), job, lError);
}

// The ids of the job's documents, joined by ";".
QString documentIds(TQamDatabase &lDb, int32_t lID)
{
    QStringList ids;
    const auto rows = lDb.GetRows(QStringLiteral("SELECT id FROM zul_receipts WHERE iddoc=%1 ORDER BY id").arg(lID));
    for (; rows && !rows->GetEOF(); rows->Next())
        ids.append(rows->GetFields(0));
    return ids.join(QLatin1Char(';'));
}

// The answer for the stored job lID after the file pool's run. A job still waiting was left
// for the run in progress, which had started before it was stored, or for the next one: it
// will be split and printed, so it is answered as stored, without documents yet.
void answerJob(TZulCommandCall &lCall, TQamDatabase &lDb, int32_t lID)
{
    const auto row = lDb.GetRow(QStringLiteral("SELECT id, pstatus, perrorcode, perrorstr FROM zul_data WHERE id=%1").arg(lID));
    if (!row || row->GetEOF()) {
        lCall.Error(602, QStringLiteral("Nie odnaleziono rekordu!"));
        return;
    }
    const int32_t status = row->GetFields(1).toInt();
    if (status == ZulJobStatus::Accepted) {
        lCall.Ok(QStringLiteral("%1#").arg(lID));
        return;
    }
    if (status != ZulJobStatus::Done) {
        lCall.ErrorText(QStringLiteral("603#%1#%2#%3#%4").arg(lID).arg(row->GetFields(1), row->GetFields(2), row->GetFields(3)));
        return;
    }
    lCall.Ok(QStringLiteral("%1#").arg(lID) + documentIds(lDb, lID));
}

void takeXmlJob(TZulCommandCall &lCall, TQamDatabase &lDb, const QString &lXml)
{
    QString error;
    const int32_t id = handOnXml(lCall, lDb, lXml, error);
    if (id < 1) {
        refused(lCall, id, error.isEmpty() ? ZulTTL(QStringLiteral("Zadanie bez dokumentów do wydruku pominięte!")) : error);
        return;
    }
    // Command scripts the pools run pass the interpreter's wait at once.
    lCall.ReleaseTurn();
    lCall.Host.RunFilePool(id);
    answerJob(lCall, lDb, id);
}

// The XML is the whole argument text: "[...]" in it is content, never a named block.
bool cmdXmlData(TZulCommandCall &lCall)
{
    const QString xml = lCall.Line.WholeArgumentText();
    TQamDatabase *db = lCall.Host.Database();
    if (!db) {
        refused(lCall, 0, ZulTTL(QStringLiteral("Brak bazy danych zadań!")));
        return false;
    }
    if (isBrokenText(xml)) {
        refused(lCall, ZulIntakeError::BadXml,
                QStringLiteral("XML Parser Error: ") + ZulTTL(QStringLiteral("Tekst zawiera znaki spoza UTF-8!")));
        return false;
    }
    try {
        takeXmlJob(lCall, *db, xml);
    } catch (const std::exception &e) {
        lCall.ErrorText(QStringLiteral("600#") + ZulErrorText(e));
    }
    return false;
}

const TZulCommandEntry kCommands[] = {
    {"XMLDATA", TZulCommandGuard::Permission, &cmdXmlData,
     "takes the XML job of the argument text in, splits it and answers its id and its documents' ids", false, true},
};

} // namespace

std::span<const TZulCommandEntry> ZulXmlJobCommands()
{
    return kCommands;
}
