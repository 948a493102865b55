// XMLDATA: a job handed in as one command line. Its XML is written to a file of its own, taken
// in as a job of the command channel, split into documents by the file pool at once, and
// answered with the job's id and its documents' ids; printing follows in the document pool.
#include "service/commands/uZulCommandCall.h"

#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "core/ZulTranslate.h"
#include "service/queue/uZulIntakeErrors.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulDataFolder.h"

#include <QDir>
#include <QTemporaryFile>

#include <exception>
#include <memory>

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

// lText as a UTF-8 file (with its byte order mark, so it is never read in another code page)
// of a name no other request shares, in the folder "tcpfile" of the data folder. The file
// goes when the answer's object goes, however the command ends. Raises ZulError when the
// file cannot be written.
std::unique_ptr<QTemporaryFile> writeJobFile(const QString &lDataFolder, const QString &lText)
{
    const QString folder = lDataFolder + ZulDataFolder::CommandFiles;
    if (!QDir().mkpath(folder))
        throw ZulError(QStringLiteral("Nie utworzono folderu: ") + folder);
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("tcpxmlXXXXXX.xml"));
    if (!file->open())
        throw ZulError(QStringLiteral("Nie utworzono pliku w folderze: ") + folder);
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + lText.toUtf8();
    if (file->write(bytes) != bytes.size() || !file->flush())
        throw ZulError(QStringLiteral("Nie zapisano pliku: ") + file->fileName());
    file->close();
    return file;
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
    int32_t id = 0;
    QString error;
    {
        const std::unique_ptr<QTemporaryFile> file = writeJobFile(lCall.Host.DataFolder(), lXml);
        id = lCall.Host.TakeJobFile(file->fileName(), ZulJobSource::XmlData, error);
    }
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
