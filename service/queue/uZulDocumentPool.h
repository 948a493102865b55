// TZulDocumentPool, the second stage of the job queue: takes the stored documents that wait
// for printing one by one, prints each on its fiscal printer (a page document's files on its
// page printer) and writes the outcome back to its zul_receipts row. A missing or unreachable device pauses the pool. Each document runs
// in a command session of its own that holds the document's printer; the application's
// current printer is never changed.
#pragma once

#include "service/queue/uZulChangeWatch.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class IXMLNode;
class IZulQueueContext;
class TZulCommandSession;
class TZulFiscalPrinter;
class TZulGPrinter;
class TZulPaymentTerminal;
class TQamDatabase;
class TQamTable;
struct TZulReceipt;
struct TZulReceiptPayments;

class TZulDocumentPool
{
public:
    explicit TZulDocumentPool(IZulQueueContext &lContext);

    // Prints every row in status Waiting or Retry (lID <= 0, by ascending id) or the row lID
    // whatever its status but Taken (a run is printing it). A row another run sharing the
    // database takes first is passed over. Each row is stored as Taken, with this run as its
    // owner, and put on the disk before its device
    // is driven, and gets its outcome right after: it is written with the next row's take, in
    // one commit, and on the disk with that take's flush; the last row's at the end of the
    // run, however the run ends; a row whose processing ends without an outcome (no document,
    // an unreadable one, an error raised on the way) is stored as Failed with the reason, so
    // it neither waits for ever nor prints again. lMust resumes a paused pool first. False
    // when the pool is paused, there is no database, or another run is in progress (it does
    // not wait). Once the program's end is asked for, no further row is taken. A run that printed something asks the channels for a poll (RunLoop). A run
    // for every row reads nothing while the database is unchanged since one found none.
    // An outcome the database could not take (a full disk) is kept, logged, and written
    // again at the start of every run, which takes no row until it is stored: a document that
    // printed never stays Taken, to be marked interrupted at the next start.
    bool RunPool(int32_t lID, bool lMust);

    // Carries out every `receipt` of the stored document lRoot for row lID, stopping at the
    // first that does not print; answers the number printed. A page document whose file fails
    // after others printed is stored as Failed, never printed again from its first file; one
    // whose first file fails waits for a retry like a missing device.
    int32_t ProcessRecipents(const IXMLNode *lRoot, int32_t lID, const QString &lPrinterName);

    // Settles the documents whose close went unanswered on lPrinter, now that it answers:
    // printed when its document count grew by one since, failed when it did not change; one
    // the count cannot settle stays for a person. Nothing without a database.
    void SettleUnknown(TZulFiscalPrinter &lPrinter);

private:
    struct TOutcome;
    class TDocumentRun;
    // An outcome not yet stored, and how to write it.
    struct TUnstored
    {
        int32_t ID;
        std::function<void(TQamDatabase &)> Write;
        bool Refused = false;  // the database refused it once (logged)
    };
    // The numbers the printer gives a printed document; these values without items.
    struct TDocumentNumbers
    {
        QString NoDoc = QStringLiteral("---");
        int32_t IdnDay = 0;
        int32_t IdnAll = 0;
    };
    int32_t runRow(int32_t lID, int32_t lStatus, const QString &lData, const QString &lPrinter);
    bool processReceipt(const IXMLNode &lNode, int32_t lNumber, int32_t lID, const QString &lPrinterName);
    std::shared_ptr<TZulFiscalPrinter> chooseDevice(const TZulReceipt &lDoc);
    bool processPage(const TZulReceipt &lDoc, int32_t lID);
    std::optional<TOutcome> printFiles(const TZulReceipt &lDoc, TZulGPrinter &lPrinter);
    std::optional<TOutcome> connect(const TZulReceipt &lDoc, TZulFiscalPrinter &lPrinter, TDocumentRun &lRun);
    std::optional<TOutcome> printFiscal(const TZulReceipt &lDoc, int32_t lID, TZulFiscalPrinter &lPrinter,
                                        TDocumentNumbers &lNumbers);
    std::optional<TOutcome> printReceipt(const TZulReceipt &lDoc, int32_t lID, TZulFiscalPrinter &lPrinter,
                                         const TZulReceiptPayments &lPay, TDocumentNumbers &lNumbers, bool &lStarted);
    static TOutcome paidNotPrinted(int32_t lCharge, const QString &lReason);
    static void printLinesBelow(const TZulReceipt &lDoc, TZulFiscalPrinter &lPrinter);
    std::optional<TOutcome> closeFailed(const TZulReceipt &lDoc, int32_t lID, TZulFiscalPrinter &lPrinter,
                                        TDocumentNumbers &lNumbers);
    void logSettled(int32_t lID, const QString &lRemoteId) const;
    std::optional<TOutcome> takeCardPayment(const TZulReceipt &lDoc, int32_t lID, double lAmount, int32_t &lCharge);
    bool paymentRunsOn(TZulPaymentTerminal &lTerminal);
    std::optional<TOutcome> acceptedCharge(int32_t lTransaction, int32_t &lCharge);
    void linkTransaction(int32_t lID, int32_t lTransaction);
    void readNumbers(TZulFiscalPrinter &lPrinter, TDocumentNumbers &lNumbers);
    int32_t retryStatus() const;
    void writeOutcome(int32_t lID, const TOutcome &lOutcome, const QString &lRemoteId);
    void logFailed(int32_t lID, const QString &lRemoteId, const QString &lText, int32_t lCode) const;
    void writePrinted(int32_t lID, const TZulReceipt &lReceipt, const TDocumentNumbers &lNumbers,
                      const QString &lCmdRes);
    static void writePrintedRow(TQamDatabase &lDb, int32_t lID, int32_t lType, const QString &lNow,
                                const QString &lPrinter, const TDocumentNumbers &lNumbers, const QString &lCmdRes);
    void failTakenRow(int32_t lID, const QString &lReason);
    int32_t runRows(TQamTable &lRows);
    bool take(TQamDatabase &lDb, int32_t lID, int32_t lStatus);
    void store(int32_t lID, std::function<void(TQamDatabase &)> lWrite);
    bool storeKept();
    bool outcomeRefused() const;
    QString runCommands(TZulCommandSession &lSession, const TZulReceipt &lReceipt);

    IZulQueueContext &fContext;
    std::atomic<bool> fLockRunPool{false};
    // The waiting documents, read only while the run is held.
    TZulChangeWatch fWaiting{QStringLiteral("zul_receipts")};
    std::vector<TUnstored> fUnstored;  // in the order they were to be written
    // The thread of the run in progress; the outcomes it stores wait for its next take.
    std::atomic<std::thread::id> fRunThread;
};
