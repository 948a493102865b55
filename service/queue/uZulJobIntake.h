// TZulJobIntake, the first stage of the job queue: a received job file is checked and
// stored as one zul_data row (ParseFile); the file pool then runs each new row as a command
// script, answers written beside the file, or splits its receipt document into one
// zul_receipts row per `receipt`, the document pool's input.
#pragma once

#include "service/queue/uZulChangeWatch.h"
#include "service/queue/uZulIntakeErrors.h"
#include "service/queue/uZulJobSink.h"
#include "service/queue/uZulParsedJobs.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <exception>

class IXMLNode;
class IZulQueueContext;
struct TZulRowOutcome;
struct TZulJobFilter;

class TZulJobIntake : public IZulJobSink
{
public:
    explicit TZulJobIntake(IZulQueueContext &lContext);

    // Checks and stores the job file lFileName, received as lOrgFileName. Answers the new
    // zul_data row id; 0 when there was nothing to store (a filter answered "@false", a
    // receipt document without a first `receipt` with content), logged in the main log; a
    // ZulIntakeError code with Err set when the job is refused. A refused job is stored as
    // well, in status Failed with its code and Err, and logged, so that it never vanishes.
    // With autoRunPool the file pool runs for the new row, on the tree parsed here, before
    // the answer (unless a run is in progress). Without a service database: 0. Raises what
    // the database raises while storing. The row is committed; a caller that lets go of the
    // job's source puts it on the disk first (TQamDatabase::SyncToDisk), so that it outlives
    // a power cut too.
    int32_t ParseFile(const QString &lFileName, const QString &lOrgFileName, bool autoRunPool, int32_t source,
                      QString &Err, int32_t XMLURLSource, const QString &lPrinterName);

    // Runs the script filters of type lType ("xml", "file", "folder") the module definitions
    // declare (TZulJobFilters): "xml" with lFileName and its text, "file" with lFileName,
    // lOrgFileName and lPrinterName when the file exists, "folder" with lFileName when the
    // folder exists. True with lCode the first answer (empty for "@false"); false with lCode
    // empty when no filter answers. Raises ZulError with the reason when a filter cannot
    // run, fails or runs too long: the job is refused, never taken unconverted.
    bool FilterFiles(const QString &lFileName, const QString &lOrgFileName, QString &lCode, const QString &lType,
                     const QString &lPrinterName);

    // Runs every zul_data row in status Accepted (lID <= 0, by ascending id) or the row lID
    // when it is Accepted: Taken, then Done, or Failed with the row's error. The row's kind,
    // stored when the job was taken, says how: a command script is stored as Taken and put
    // on the disk before its commands run; a receipt document is split in one transaction
    // with its status, so an interrupted split leaves the job waiting, whole. On a SQLite
    // database up to kSplitBatchJobs such jobs in a row share that transaction, each under a
    // savepoint: an interrupted batch leaves all its jobs waiting, whole, and an error fails
    // the one job alone.
    // False without a database or while another run is in progress (it does not wait). A run
    // for every row reads nothing while the database is unchanged since one found none.
    bool RunFiscalPool(int32_t lID);
    static constexpr int32_t kSplitBatchJobs = 64;

    // Runs lScript (ZulRunCommandScript) in a session of its own whose printer is the one
    // lPrinterName names (the current one when empty), and writes the answers to lFileName
    // with ".out" when a file name is given.
    void RunCommandScript(const QString &lScript, const QString &lFileName, int32_t lSource, int32_t lSenderRef,
                          const QString &lPrinterName, int32_t lRecordId);

    // Stores one zul_receipts row per `receipt` with content under lRoot. One that does not
    // read (TZulReceiptReader::ReadReceipt: an amount that is no number or out of range) is
    // stored failed with -500 and the reader's text, which names the place, logged, and never
    // prints; it fails the job with that code and text (the first such one), while the job's
    // other documents print. A `receipt` whose
    // id and step are stored already is kept as a Failed row with -505 and the duplicate
    // text (so a corrected job resent under a used id is seen, not swallowed), logged, and
    // makes the job fail with -505. The file pool calls it inside the job's transaction, so
    // the rows of one job are stored together or not at all. False without a database or a
    // root.
    bool SplitReceipts(int32_t lID, const IXMLNode *lRoot, const QString &lFileName, int32_t lSource,
                       int32_t lSenderRef, int32_t &lErrorCode, QString &lErrorText, const QString &lPrinterName);

    // Whether a zul_data row holds the job received as lOrgFileName with the content of the
    // file lFileName (the same MD5 digest).
    bool IsStored(const QString &lFileName, const QString &lOrgFileName) override;

    // ---- The job sink (IZulJobSink) ---------------------------------------------------
    // ParseFile without running the pool, for the job's printer and source.
    int32_t TakeJob(const TZulJobFile &lJob, QString &lError) override;
    // TakeJob of each job, the rows stored in one transaction.
    std::vector<TZulJobTaken> TakeJobs(const std::vector<TZulJobFile> &lJobs) override;
    // The service database's SyncToDisk; nothing without a database.
    void SyncToDisk() override;
    // RunFiscalPool for every waiting row.
    void RunStoredJobs() override;

private:
    struct TStoredJob;
    struct TCheckedJob;
    TCheckedJob checkJob(const TZulJobFile &lFile);
    int32_t stored(int32_t lID, TCheckedJob &lJob, bool autoRunPool);
    bool jobText(const QString &lFileName, const QString &lOrgFileName, bool lXml, const QString &lPrinterName,
                 const QByteArray &lBytes, QString &lText);
    QList<TZulJobFilter> declaredFilters(const QString &lType) const;
    bool runFilters(const QList<TZulJobFilter> &lFilters, const QString &lFileName, const QString &lOrgFileName,
                    QString &lCode, const QString &lType, const QString &lPrinterName, const QString *lFileText);
    int32_t storeJob(const TStoredJob &lJob);
    void runJobRow(int32_t lID, const TStoredJob &lJob, const IXMLNode *lParsedRoot);
    void splitInBatch(int32_t lID, const TStoredJob &lJob, const IXMLNode *lParsedRoot);
    void failRun(int32_t lID, const std::exception &lError);
    void splitJob(int32_t lID, const TStoredJob &lJob, const IXMLNode *lParsedRoot, int32_t &lErrorCode,
                  QString &lErrorText);
    bool storeDocument(const IXMLNode &lReceipt, int32_t lID, int32_t lSource, int32_t lSenderRef,
                       const QString &lPrinterName, const TZulRowOutcome *lRefused);
    void writeAnswers(const QString &lFileName, const QStringList &lAnswers);
    void log(const QString &lLine) const;

    IZulQueueContext &fContext;
    std::atomic<bool> fLockRunFiscalPool{false};
    // The accepted jobs, read only while the run is held.
    TZulChangeWatch fAccepted{QStringLiteral("zul_data")};
    TZulParsedJobs fParsed;     // the trees of jobs stored and not yet run
};
