#include "service/queue/uZulJobIntake.h"

#include "framework/ZulApp.h"
#include "core/ZulCrypt.h"
#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "framework/ZulFiles.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"
#include "platform/ZulEndingWait.h"
#include "service/queue/uZulCommandScript.h"
#include "service/queue/uZulExclusiveTransaction.h"
#include "service/queue/uZulJobFilters.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/queue/uZulQueueContext.h"
#include "service/queue/uZulReceiptDocument.h"
#include "service/uZulServiceText.h"
#include "service/queue/uZulSingleRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace {

const QString kXmlParserError = QStringLiteral("XML Parser Error: ");
constexpr int32_t kRetryWriteMs = 100;

bool extensionIs(const QString &lFileName, const char *lExt)
{
    return TZulUtils::URLExtractFileExt(lFileName).toLower() == QLatin1String(lExt);
}

// The element's text between its start and end tags, as written.
QString innerContent(const IXMLNode &lNode)
{
    return lNode.getPlainText();
}

bool hasContent(const IXMLNode &lNode)
{
    return lNode.FieldCount() > 0 || !innerContent(lNode).trimmed().isEmpty();
}

// The first `receipt` of the first `receipts`, when it has content.
bool hasFirstReceipt(const IXMLNode &lRoot)
{
    const IXMLNode *receipts = lRoot.FindNode(QStringLiteral("receipts"));
    const IXMLNode *receipt = receipts ? receipts->FindNode(QStringLiteral("receipt")) : nullptr;
    return receipt && hasContent(*receipt);
}

// Reads the `receipt` lReceipt, number lNumber of its job, as the document pool reads it. An
// empty answer when it reads; else its refusal: failed with -500 and the reader's text, which
// names the place.
std::optional<TZulRowOutcome> refusalOf(const IXMLNode &lReceipt, int32_t lNumber, const QString &lPrinterName)
{
    TZulReceipt receipt;
    QString error;
    if (TZulReceiptReader::ReadReceipt(lReceipt, lNumber, lPrinterName, receipt, error))
        return std::nullopt;
    return TZulRowOutcome{ZulDocumentStatus::Failed, ZulJobError::BadXml, error};
}

// The position (from 1) of the job text's first NUL character, which no text column holds
// and which would cut a statement short; 0 when it has none.
qsizetype firstNul(const QString &lText)
{
    return lText.indexOf(QChar(0)) + 1;
}

// lText as a refused job's row keeps it: each NUL character written as "[NUL]".
QString storableText(QString lText)
{
    return firstNul(lText) > 0 ? lText.replace(QChar(0), QLatin1String("[NUL]")) : lText;
}

// zul_receipts.ptype of a document of lType.
int32_t documentType(TZulReceiptType lType)
{
    switch (lType) {
    case TZulReceiptType::Receipt:
        return ZulDocumentType::Receipt;
    case TZulReceiptType::Invoice:
        return ZulDocumentType::Invoice;
    case TZulReceiptType::Document:
        return ZulDocumentType::Document;
    case TZulReceiptType::Unknown:
        break;
    }
    return ZulDocumentType::Other;
}

// What became of reading a job file.
enum class TJobFileRead
{
    Read,
    NotFound,
    TooLarge,  // left unread
};

// The bytes of the job file lFileName into lBytes, its size into lSize: the file is opened
// once, and its size, asked of the open file, decides whether it is read, in one piece (a
// channel hands a file on once it is whole). Raises ZulError when a file that is there cannot
// be read.
TJobFileRead readJobFile(const QString &lFileName, QByteArray &lBytes, int64_t &lSize)
{
    QFile file(lFileName);
    const auto unreadable = [&] {
        return ZulError(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(lFileName), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (!file.exists())
            return TJobFileRead::NotFound;
        throw unreadable();
    }
    lSize = file.size();
    if (lSize > ZulMaxJobBytes)
        return TJobFileRead::TooLarge;
    lBytes.resize(lSize);
    const int64_t read = lSize > 0 ? file.read(lBytes.data(), lSize) : 0;
    if (read < 0)
        throw unreadable();
    lBytes.truncate(read);
    return TJobFileRead::Read;
}

// Why a job text is no receipt document.
enum class TJobTextFault
{
    None,
    BadXml,         // the XML reader refused it (lMessage says why)
    NoRootElement,
    UnknownFormat,  // its root is not `root`
};

// Parses lCode as data: include directives and scripts stay text.
TJobTextFault parseJobText(TXMLDocument &lXml, const QString &lCode, QString &lMessage)
{
    lXml.LoadFromCode(lCode);
    try {
        lXml.setActive(true);
    } catch (const ZulError &e) {
        lMessage = e.message();
        return TJobTextFault::BadXml;
    }
    if (!lXml.DocumentElement())
        return TJobTextFault::NoRootElement;
    if (lXml.DocumentElement()->NodeName().compare(QLatin1String("root"), Qt::CaseInsensitive) != 0)
        return TJobTextFault::UnknownFormat;
    return TJobTextFault::None;
}

// The intake's answer and text for a refused job text.
void intakeFault(TJobTextFault lFault, const QString &lMessage, int32_t &lCode, QString &lError)
{
    switch (lFault) {
    case TJobTextFault::BadXml:
        lCode = ZulIntakeError::BadXml;
        lError = kXmlParserError + lMessage;
        break;
    case TJobTextFault::NoRootElement:
        lCode = ZulIntakeError::NoRootElement;
        lError = kXmlParserError + ZulTTL(ZulJobError::NoRootElementText);
        break;
    case TJobTextFault::UnknownFormat:
        lCode = ZulIntakeError::UnknownFormat;
        lError = kXmlParserError + ZulTTL(ZulJobError::UnknownFormatText);
        break;
    case TJobTextFault::None:
        break;
    }
}

// The file pool's error code and text for a job text that is no receipt document.
void splitFault(TJobTextFault lFault, const QString &lMessage, int32_t &lCode, QString &lError)
{
    switch (lFault) {
    case TJobTextFault::BadXml:
        lCode = ZulJobError::BadXml;
        lError = ZulJobError::BadXmlText + lMessage + QLatin1Char(')');
        break;
    case TJobTextFault::NoRootElement:
        lCode = ZulJobError::NoRootElement;
        lError = ZulTTL(ZulJobError::NoRootElementText);
        break;
    case TJobTextFault::UnknownFormat:
        lCode = ZulJobError::UnknownFormat;
        lError = ZulTTL(ZulJobError::UnknownFormatText);
        break;
    case TJobTextFault::None:
        break;
    }
}

// Takes a waiting job for this run; false when another run took it first.
bool takeJob(TQamDatabase &lDb, int32_t lID, const QString &lOwner)
{
    return TZulPrinterTables::TakeRow(lDb, TZulJobTable::Jobs, lID, ZulJobStatus::Accepted, lOwner);
}

// Takes a waiting receipt document's job as Done at once: it is split in the same
// transaction, which no one sees before its end, and only a failed split writes its outcome
// (markFailed). False when another run took it first.
bool takeJobToSplit(TQamDatabase &lDb, int32_t lID, const QString &lOwner)
{
    return TZulPrinterTables::TakeRow(lDb, TZulJobTable::Jobs, lID, ZulJobStatus::Accepted, lOwner,
                                      ZulJobStatus::Done);
}

// A run job: Done, or Failed with lCode and lError when lCode is not 0.
void markRun(TQamDatabase &lDb, int32_t lID, int32_t lCode, const QString &lError)
{
    TZulPrinterTables::WriteOutcome(lDb, TZulJobTable::Jobs, lID,
                                    {lCode != 0 ? ZulJobStatus::Failed : ZulJobStatus::Done, lCode, lError});
}

// A job taken by takeJobToSplit whose split failed with lCode and lError.
void markFailed(TQamDatabase &lDb, int32_t lID, int32_t lCode, const QString &lError)
{
    if (lCode != 0)
        markRun(lDb, lID, lCode, lError);
}

// The kind of a job, decided once, as it is taken, by its name.
int32_t jobKind(const QString &lFileName)
{
    return ZulIsCommandScript(lFileName, QString()) ? ZulJobKind::Script : ZulJobKind::Document;
}

} // namespace

struct TZulJobIntake::TStoredJob
{
    QString FileName;
    QString Data;
    QString MD5;
    int32_t Source = 0;
    int32_t XmlSource = 0;
    QString PrinterName;
    int32_t Kind = ZulJobKind::Document;
    int32_t Status = ZulJobStatus::Accepted;
    int32_t ErrorCode = 0;
    QString ErrorText;
};

// A received job file checked: the row to store (none: nothing to store), for a refused job
// its code and text, and the tree parsed from a receipt document.
struct TZulJobIntake::TCheckedJob
{
    std::optional<TStoredJob> Row;
    int32_t Refused = 0;
    QString Error;
    bool Xml = false;
    std::unique_ptr<TXMLDocument> Parsed;
};

TZulJobIntake::TZulJobIntake(IZulQueueContext &lContext) : fContext(lContext) {}

// ---- Intake ---------------------------------------------------------------------------------

int32_t TZulJobIntake::ParseFile(const QString &lFileName, const QString &lOrgFileName, bool autoRunPool,
                                 int32_t source, QString &Err, int32_t XMLURLSource, const QString &lPrinterName)
{
    Err.clear();
    if (!fContext.Database())
        return 0;
    TCheckedJob job = checkJob({lFileName, lOrgFileName, lPrinterName, source, XMLURLSource});
    Err = job.Error;
    if (!job.Row)
        return 0;
    return stored(storeJob(*job.Row), job, autoRunPool);
}

// The database is left alone. A refused job is logged and gets a Failed row to store: the
// sender's file never vanishes unseen.
TZulJobIntake::TCheckedJob TZulJobIntake::checkJob(const TZulJobFile &lFile)
{
    TCheckedJob checked;
    TStoredJob job;
    job.FileName = lFile.FoundAs;
    job.Source = lFile.Source;
    job.XmlSource = lFile.SenderRef;
    job.PrinterName = lFile.PrinterName;
    job.Kind = jobKind(lFile.FoundAs);
    const auto refuse = [&](int32_t lCode, const QString &lError) {
        job.Data = storableText(std::move(job.Data));
        job.Status = ZulJobStatus::Failed;
        job.ErrorCode = lCode;
        job.ErrorText = lError;
        log(QStringLiteral(" *** Odrzucono plik: ") + job.FileName + QStringLiteral(" (Msg:") + lError + QLatin1Char(')'));
        checked.Row = std::move(job);
        checked.Refused = lCode;
        checked.Error = lError;
        return std::move(checked);
    };
    QByteArray bytes;
    int64_t size = 0;
    switch (readJobFile(lFile.FileName, bytes, size)) {
    case TJobFileRead::NotFound:
        return refuse(ZulIntakeError::FileNotFound, QStringLiteral("File [%1] not found!").arg(lFile.FileName));
    case TJobFileRead::TooLarge:
        return refuse(ZulIntakeError::TooLarge, QStringLiteral("Plik [%1] jest za duży (%2 B, najwięcej %3 B)!")
                                                    .arg(lFile.FileName)
                                                    .arg(size)
                                                    .arg(ZulMaxJobBytes));
    case TJobFileRead::Read:
        break;
    }
    job.MD5 = TZulCrypt::MD5B(bytes);
    checked.Xml = extensionIs(lFile.FoundAs, ".xml");
    try {
        if (!jobText(lFile.FileName, lFile.FoundAs, checked.Xml, lFile.PrinterName, bytes, job.Data)) {
            log(QStringLiteral(" *** Filtr pominął plik: ") + lFile.FoundAs);
            return checked;
        }
    } catch (const ZulJobPostponed &) {
        throw;
    } catch (const std::exception &e) {
        job.Data = TZulUtils::LoadTextFromFile(lFile.FileName);
        return refuse(ZulIntakeError::FilterRefused, ZulErrorText(e));
    }
    if (const qsizetype nul = firstNul(job.Data); nul > 0)
        return refuse(ZulIntakeError::Unstorable,
                      QStringLiteral("Plik [%1] zawiera znak NUL (0x00) na pozycji %2, którego nie można zapisać!")
                          .arg(lFile.FoundAs)
                          .arg(nul));
    // The tree parsed here is the one the file pool splits while the row keeps this text.
    checked.Parsed = std::make_unique<TXMLDocument>();
    if (checked.Xml) {
        QString message;
        const TJobTextFault fault = parseJobText(*checked.Parsed, job.Data, message);
        if (fault != TJobTextFault::None) {
            int32_t code = 0;
            QString error;
            intakeFault(fault, message, code, error);
            return refuse(code, error);
        }
        if (!hasFirstReceipt(*checked.Parsed->DocumentElement())) {
            log(QStringLiteral(" *** Plik bez dokumentów do wydruku pominięty: ") + lFile.FoundAs);
            return checked;
        }
    }
    checked.Row = std::move(job);
    return checked;
}

// The answer for lJob stored as row lID. With autoRunPool the file pool runs the row at once
// on the tree parsed by the check; otherwise the tree is kept for the pool's run.
int32_t TZulJobIntake::stored(int32_t lID, TCheckedJob &lJob, bool autoRunPool)
{
    if (lJob.Refused != 0)
        return lJob.Refused;
    const TStoredJob &job = *lJob.Row;
    if (autoRunPool) {
        const TZulSingleRun run(fLockRunFiscalPool);
        if (run.Held()) {
            runJobRow(lID, job, lJob.Xml ? lJob.Parsed->DocumentElement() : nullptr);
            return lID;
        }
    }
    // The row holds the text trimmed; blanks after the root element are no part of its tree.
    if (lJob.Xml && job.Kind == ZulJobKind::Document && !job.Data.isEmpty() && !job.Data.front().isSpace())
        fParsed.Keep(lID, job.Data.trimmed(), std::move(lJob.Parsed));
    return lID;
}

// The job's text: a filter's answer, else the file's text; false when a filter answered that
// nothing is to be taken. lBytes are the file's bytes, read before: no script ran since, so
// without filters they are the text, and an "xml" filter is handed their text. After filters
// that did not answer the file is read again, as one may have rewritten it. Raises what
// FilterFiles raises.
bool TZulJobIntake::jobText(const QString &lFileName, const QString &lOrgFileName, bool lXml,
                            const QString &lPrinterName, const QByteArray &lBytes, QString &lText)
{
    const QString type = lXml ? QStringLiteral("xml") : QStringLiteral("file");
    const QList<TZulJobFilter> filters = declaredFilters(type);
    if (filters.isEmpty()) {
        lText = TZulUtils::TextFromBytes(lBytes);
        return true;
    }
    const QString read = lXml ? TZulUtils::TextFromBytes(lBytes) : QString();
    const bool filtered = runFilters(filters, lFileName, lOrgFileName, lText, type, lXml ? QString() : lPrinterName,
                                     lXml ? &read : nullptr);
    if (!filtered)
        lText = TZulUtils::LoadTextFromFile(lFileName);
    return !lText.isEmpty() || !filtered;
}

int32_t TZulJobIntake::storeJob(const TStoredJob &lJob)
{
    TQamDatabase *db = fContext.Database();
    const auto row = db->InsertUpdateRow(QStringLiteral("zul_data"));
    row->AddS(QStringLiteral("pfilename"), QStringLiteral("varchar"), lJob.FileName);
    row->AddS(QStringLiteral("pdate"), QStringLiteral("datetime"), ZulNowText());
    row->AddL(QStringLiteral("pstatus"), QStringLiteral("int"), lJob.Status);
    row->AddS(QStringLiteral("pdata"), QStringLiteral("text"), lJob.Data);
    row->AddS(QStringLiteral("pmd5"), QStringLiteral("varchar"), lJob.MD5);
    row->AddL(QStringLiteral("psource"), QStringLiteral("int"), lJob.Source);
    row->AddL(QStringLiteral("pxmlsource"), QStringLiteral("int"), lJob.XmlSource);
    row->AddS(QStringLiteral("pprintername"), QStringLiteral("varchar"), lJob.PrinterName);
    row->AddL(QStringLiteral("pkind"), QStringLiteral("int"), lJob.Kind);
    if (lJob.Status == ZulJobStatus::Failed) {
        row->AddL(QStringLiteral("perrorcode"), QStringLiteral("int"), lJob.ErrorCode);
        row->AddS(QStringLiteral("perrorstr"), QStringLiteral("varchar"),
                  lJob.ErrorText.left(TZulPrinterTables::ErrorTextSize));
    }
    const int32_t id = row->Execute(0);
    if (id <= 0)
        throw ZulError(QStringLiteral("Nie zapisano zadania: %1").arg(lJob.FileName));
    return id;
}

bool TZulJobIntake::IsStored(const QString &lFileName, const QString &lOrgFileName)
{
    TQamDatabase *db = fContext.Database();
    if (!db || !TZulUtils::FileExists(lFileName))
        return false;
    // Without a digest nothing can be told apart: the job counts as not stored.
    const QString md5 = TZulCrypt::MD5File(lFileName);
    return !md5.isEmpty() && db->RowExists(QStringLiteral("zul_data"),
                                           QStringLiteral("pfilename='%1' AND pmd5='%2'")
                                               .arg(db->AddSlashes(lOrgFileName), db->AddSlashes(md5)));
}

bool TZulJobIntake::FilterFiles(const QString &lFileName, const QString &lOrgFileName, QString &lCode,
                                const QString &lType, const QString &lPrinterName)
{
    return runFilters(declaredFilters(lType), lFileName, lOrgFileName, lCode, lType, lPrinterName, nullptr);
}

// The filters the module definitions declare, when one of them is of type lType; none else.
QList<TZulJobFilter> TZulJobIntake::declaredFilters(const QString &lType) const
{
    if (!APP || !APP->Preloader())
        return {};
    const QList<TZulJobFilter> filters = TZulJobFilters::Declared(*APP->Preloader());
    if (std::none_of(filters.begin(), filters.end(), [&](const TZulJobFilter &f) { return f.Type == lType; }))
        return {};
    return filters;
}

// FilterFiles with lFilters declared; an "xml" filter is handed lFileText as the file's text
// when given.
bool TZulJobIntake::runFilters(const QList<TZulJobFilter> &lFilters, const QString &lFileName,
                               const QString &lOrgFileName, QString &lCode, const QString &lType,
                               const QString &lPrinterName, const QString *lFileText)
{
    lCode.clear();
    if (lFilters.isEmpty())
        return false;
    std::vector<TScriptValue> args;
    if (lType == u"xml") {
        args = {TScriptValue(lFileName), TScriptValue(lFileText ? *lFileText : TZulUtils::LoadTextFromFile(lFileName))};
    } else if (lFileName.isEmpty()) {
        return false;
    } else if (lType == u"file" && QFileInfo(lFileName).isFile()) {
        args = {TScriptValue(lFileName), TScriptValue(lOrgFileName), TScriptValue(lPrinterName)};
    } else if (lType == u"folder" && QFileInfo(lFileName).isDir()) {
        args = {TScriptValue(lFileName)};
    } else {
        return false;
    }
    return TZulJobFilters(fContext.Database(), APP->MainApp()).Run(lFilters, lType, args, lCode);
}

// ---- The file pool --------------------------------------------------------------------------

bool TZulJobIntake::RunFiscalPool(int32_t lID)
{
    TQamDatabase *db = fContext.Database();
    if (!db)
        return false;
    const TZulSingleRun run(fLockRunFiscalPool);
    if (!run.Held())
        return false;
    if (lID <= 0 && fAccepted.Unchanged(*db, fContext.ChangeMarks()))
        return true;
    QString sql = QStringLiteral("SELECT id, pdata, pfilename, psource, pxmlsource, pprintername, pkind FROM zul_data "
                                 "WHERE pstatus=%1")
                      .arg(ZulJobStatus::Accepted);
    sql += lID > 0 ? QStringLiteral(" AND id=%1").arg(lID) : QStringLiteral(" ORDER BY id");
    const auto rows = db->GetAll(sql);
    if (lID <= 0)
        fAccepted.Saw(!rows || rows->GetEOF());
    // On a SQLite file every commit takes the file's locks: the documents of several jobs in
    // a row are split in one transaction, which a command script ends before it is taken.
    const bool batching = db->Dialect().Kind() == TQamServerKind::SQLite;
    std::optional<TZulExclusiveTransaction> batch;
    int32_t batched = 0;
    const auto endBatch = [&] {
        if (batch)
            batch->Commit();
        batch.reset();
        batched = 0;
    };
    for (; rows && !rows->GetEOF(); rows->Next()) {
        TStoredJob job;
        job.Data = rows->GetFieldValueS(QStringLiteral("pdata"));
        job.FileName = rows->GetFieldValueS(QStringLiteral("pfilename"));
        job.Source = rows->GetFieldValueL(QStringLiteral("psource"));
        job.XmlSource = rows->GetFieldValueL(QStringLiteral("pxmlsource"));
        job.PrinterName = rows->GetFieldValueS(QStringLiteral("pprintername"));
        job.Kind = rows->GetFieldValueL(QStringLiteral("pkind"));
        const int32_t id = rows->GetFieldValueL(QStringLiteral("id"));
        const std::unique_ptr<TXMLDocument> parsed = fParsed.Take(id, job.Data);
        const IXMLNode *root = parsed ? parsed->DocumentElement() : nullptr;
        if (!batching || job.Kind != ZulJobKind::Document) {
            endBatch();
            runJobRow(id, job, root);
            continue;
        }
        if (!batch)
            batch.emplace(*db);
        splitInBatch(id, job, root);
        if (++batched == kSplitBatchJobs)
            endBatch();
    }
    endBatch();
    return true;
}

// A job is taken by one conditional statement, so of the runs sharing the database only one
// runs it; the others pass over it quietly. A command script is on the disk as taken before
// its commands drive any device. A receipt document is split in one transaction with its
// status, so a kill leaves it waiting, whole, and an error leaves none of its documents
// behind. The outcome is stored even when running it raised.
void TZulJobIntake::runJobRow(int32_t lID, const TStoredJob &lJob, const IXMLNode *lParsedRoot)
{
    TQamDatabase &db = *fContext.Database();
    int32_t code = 0;
    QString error;
    try {
        if (lJob.Kind == ZulJobKind::Script) {
            if (!takeJob(db, lID, fContext.RunOwner()))
                return;
            db.SyncToDisk();
            RunCommandScript(lJob.Data, lJob.FileName, lJob.Source, lJob.XmlSource, lJob.PrinterName, 0);
        } else {
            TZulExclusiveTransaction transaction(db);
            if (!takeJobToSplit(db, lID, fContext.RunOwner()))
                return;
            splitJob(lID, lJob, lParsedRoot, code, error);
            markFailed(db, lID, code, error);
            transaction.Commit();
            return;
        }
    } catch (const std::exception &e) {
        failRun(lID, e);
        return;
    }
    markRun(db, lID, code, error);
}

// A receipt document's job inside a batch's transaction, under a savepoint of its own: an
// error undoes this job's take and documents alone, and the job fails as in runJobRow.
void TZulJobIntake::splitInBatch(int32_t lID, const TStoredJob &lJob, const IXMLNode *lParsedRoot)
{
    TQamDatabase &db = *fContext.Database();
    TZulPrinterTables::Update(db, QStringLiteral("SAVEPOINT zul_job"));
    try {
        if (takeJobToSplit(db, lID, fContext.RunOwner())) {
            int32_t code = 0;
            QString error;
            splitJob(lID, lJob, lParsedRoot, code, error);
            markFailed(db, lID, code, error);
        }
    } catch (const std::exception &e) {
        TZulPrinterTables::Update(db, QStringLiteral("ROLLBACK TO zul_job"));
        failRun(lID, e);
    }
    TZulPrinterTables::Update(db, QStringLiteral("RELEASE zul_job"));
}

// A job whose run raised lError: Failed with it, and logged.
void TZulJobIntake::failRun(int32_t lID, const std::exception &lError)
{
    log(QStringLiteral(" *** Błąd przy przetwarzaniu pliku! (Msg:") + ZulErrorText(lError) + QLatin1Char(')'));
    markRun(*fContext.Database(), lID, ZulJobError::Processing, ZulJobError::ProcessingText + ZulErrorText(lError));
}

// The job's text is parsed here unless the intake hands its tree on. A text the parser
// refuses is a failed job (nothing of it is split).
void TZulJobIntake::splitJob(int32_t lID, const TStoredJob &lJob, const IXMLNode *lParsedRoot, int32_t &lErrorCode,
                             QString &lErrorText)
{
    TXMLDocument xml;
    if (!lParsedRoot) {
        QString message;
        const TJobTextFault fault = parseJobText(xml, lJob.Data, message);
        if (fault != TJobTextFault::None) {
            splitFault(fault, message, lErrorCode, lErrorText);
            return;
        }
        lParsedRoot = xml.DocumentElement();
    }
    SplitReceipts(lID, lParsedRoot, lJob.FileName, lJob.Source, lJob.XmlSource, lErrorCode, lErrorText,
                  lJob.PrinterName);
}

// ---- Command scripts ------------------------------------------------------------------------

void TZulJobIntake::RunCommandScript(const QString &lScript, const QString &lFileName, int32_t lSource,
                                     int32_t, const QString &lPrinterName, int32_t lRecordId)
{
    TZulCommandSession session(lSource, ZulQueuePrinter(fContext, lPrinterName));
    session.setRecordId(lRecordId);
    const QStringList answers = ZulRunCommandScript(fContext, session, lScript);
    if (!lFileName.isEmpty())
        writeAnswers(TZulUtils::URLChangeFileExt(lFileName, ".out"), answers);
}

void TZulJobIntake::writeAnswers(const QString &lFileName, const QStringList &lAnswers)
{
    QByteArray bytes;
    for (const QString &answer : lAnswers)
        bytes += answer.toUtf8() + "\r\n";
    if (TZulUtils::SaveBinaryToFile(bytes, lFileName))
        return;
    // A pause the program's end cuts short; the retry is made either way.
    static_cast<void>(ZulPumpingWait(kRetryWriteMs, kRetryWriteMs, {}));
    if (!TZulUtils::SaveBinaryToFile(bytes, lFileName))
        log(QStringLiteral(" *** Problem z zapisem pliku: ") + lFileName +
            QStringLiteral(" (Msg:Nie można zapisać pliku)"));
}

// ---- Splitting ------------------------------------------------------------------------------

bool TZulJobIntake::SplitReceipts(int32_t lID, const IXMLNode *lRoot, const QString &lFileName, int32_t lSource,
                                  int32_t lSenderRef, int32_t &lErrorCode, QString &lErrorText,
                                  const QString &lPrinterName)
{
    if (!fContext.Database() || !lRoot)
        return false;
    QStringList duplicates;
    std::optional<TZulRowOutcome> firstRefusal;
    int32_t number = 0;
    ZulForEachReceipt(*lRoot, [&](const IXMLNode &lReceipt) {
        ++number;
        if (!hasContent(lReceipt))
            return true;
        const std::optional<TZulRowOutcome> refusal = refusalOf(lReceipt, number, lPrinterName);
        if (!storeDocument(lReceipt, lID, lSource, lSenderRef, lPrinterName, refusal ? &*refusal : nullptr))
            duplicates.append(lReceipt.getAttrS(QStringLiteral("id")));
        if (refusal) {
            log(QStringLiteral(" *** Odrzucono dokument: ") + lFileName + QStringLiteral(" (Msg:") +
                refusal->ErrorText + QLatin1Char(')'));
            if (!firstRefusal)
                firstRefusal = refusal;
        }
        return true;
    });
    if (firstRefusal) {
        lErrorCode = firstRefusal->ErrorCode;
        lErrorText = firstRefusal->ErrorText;
    } else if (!duplicates.isEmpty()) {
        lErrorCode = ZulJobError::Processing;
        lErrorText = ZulJobError::DuplicateText;
    }
    for (const QString &id : duplicates) {
        const QString message = QStringLiteral("Dokument o tym numerze ID (%1) już istnieje! Wydruk pominięty.").arg(id);
        log(QStringLiteral(" *** XML ::: ") + message);
        if (fContext.ShowWarningDuplicateID() && APP)
            APP->ShowMessageInfoThread(message);
    }
    return true;
}

// One zul_receipts row for lReceipt: waiting, or failed with lRefused when it does not read;
// false when its id and step are stored already (the row is then stored as failed, a duplicate).
bool TZulJobIntake::storeDocument(const IXMLNode &lReceipt, int32_t lID, int32_t lSource, int32_t lSenderRef,
                                  const QString &lPrinterName, const TZulRowOutcome *lRefused)
{
    TQamDatabase &db = *fContext.Database();
    const QString id = lReceipt.getAttrS(QStringLiteral("id"));
    const QString step = lReceipt.getAttr(QStringLiteral("step"), QStringLiteral("1"));
    QString printer = lReceipt.getAttrS(QStringLiteral("printer"));
    if (printer.isEmpty())
        printer = lPrinterName;
    const bool duplicate = !id.isEmpty() && db.RowExists(QStringLiteral("zul_receipts"),
                                                         QStringLiteral("premoteid='%1' AND premotestep='%2'")
                                                             .arg(db.AddSlashes(id), db.AddSlashes(step)));
    const QString document = QStringLiteral("<root><receipts>") + lReceipt.FullTag() + innerContent(lReceipt) +
                             QStringLiteral("</receipt></receipts></root>");
    const auto row = db.InsertUpdateRow(QStringLiteral("zul_receipts"));
    row->AddS(QStringLiteral("pdate"), QStringLiteral("datetime"), ZulNowText());
    row->AddS(QStringLiteral("premoteid"), QStringLiteral("varchar"), id);
    row->AddS(QStringLiteral("premotestep"), QStringLiteral("varchar"), step);
    row->AddL(QStringLiteral("psource"), QStringLiteral("int"), lSource);
    row->AddL(QStringLiteral("pxmlsource"), QStringLiteral("int"), lSenderRef);
    row->AddL(QStringLiteral("psend"), QStringLiteral("int"), ZulReportFlag::NotReported);
    row->Add(QStringLiteral("pdata"), QStringLiteral("blob"), QString(), false, document.toUtf8());
    row->AddL(QStringLiteral("iddoc"), QStringLiteral("int"), lID);
    row->AddL(QStringLiteral("ptype"), QStringLiteral("int"),
              documentType(ZulReceiptTypeOf(lReceipt.getAttrS(QStringLiteral("type")))));
    row->AddS(QStringLiteral("pprinter"), QStringLiteral("varchar"), printer);
    const TZulRowOutcome failed = duplicate ? TZulRowOutcome{ZulDocumentStatus::Failed, ZulJobError::Processing,
                                                             ZulJobError::DuplicateText}
                                  : lRefused ? *lRefused
                                             : TZulRowOutcome{ZulDocumentStatus::Waiting};
    TZulPrinterTables::AddOutcome(*row, TZulJobTable::Documents, failed);
    if (row->Execute(0) <= 0)
        throw ZulError(QStringLiteral("Nie zapisano dokumentu zadania %1").arg(lID));
    return !duplicate;
}

void TZulJobIntake::log(const QString &lLine) const
{
    fContext.LogPrinter(lLine);
}

// ---- The job sink ---------------------------------------------------------------------------

// Without a database nothing can be stored: the channel is told so and leaves the job where
// the sender put it, never letting it go as a job with nothing to store.
int32_t TZulJobIntake::TakeJob(const TZulJobFile &lJob, QString &lError)
{
    if (!fContext.Database())
        throw ZulError(QStringLiteral("Brak bazy danych zadań, plik pozostaje: ") + lJob.FoundAs);
    return ParseFile(lJob.FileName, lJob.FoundAs, false, lJob.Source, lError, lJob.SenderRef, lJob.PrinterName);
}

// Every job is checked first (filters, parsing) with the database left alone; then the rows
// are stored in one transaction, which the disk sees as one commit. A commit the database
// refuses stores none of them, and each job raises what it raised. A statement that undoes
// the whole transaction (SQLite does so on a full disk) ends the storing: a row stored after
// it would stand alone, committed, while its job raised and would be taken again.
std::vector<TZulJobTaken> TZulJobIntake::TakeJobs(const std::vector<TZulJobFile> &lJobs)
{
    TQamDatabase *db = fContext.Database();
    if (!db)
        return IZulJobSink::TakeJobs(lJobs);
    std::vector<TZulJobTaken> taken(lJobs.size());
    std::vector<TCheckedJob> checked(lJobs.size());
    for (size_t i = 0; i < lJobs.size(); ++i) {
        try {
            checked[i] = checkJob(lJobs[i]);
            taken[i].Error = checked[i].Error;
        } catch (...) {
            taken[i].Raised = std::current_exception();
        }
    }
    std::vector<int32_t> ids(lJobs.size(), 0);
    try {
        TZulExclusiveTransaction transaction(*db);
        for (size_t i = 0; i < lJobs.size(); ++i) {
            if (taken[i].Raised || !checked[i].Row)
                continue;
            try {
                if (!db->InTransaction())
                    throw ZulError(QStringLiteral("Nie zapisano zadania: %1").arg(checked[i].Row->FileName));
                ids[i] = storeJob(*checked[i].Row);
            } catch (...) {
                taken[i].Raised = std::current_exception();
            }
        }
        transaction.Commit();
    } catch (...) {
        for (TZulJobTaken &job : taken)
            if (!job.Raised)
                job.Raised = std::current_exception();
        return taken;
    }
    for (size_t i = 0; i < lJobs.size(); ++i)
        if (!taken[i].Raised && checked[i].Row)
            taken[i].Answer = stored(ids[i], checked[i], false);
    return taken;
}

void TZulJobIntake::SyncToDisk()
{
    if (TQamDatabase *db = fContext.Database())
        db->SyncToDisk();
}

void TZulJobIntake::RunStoredJobs()
{
    RunFiscalPool(0);
}
