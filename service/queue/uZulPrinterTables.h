// The service's job tables (zul_data, zul_receipts, zul_history, zul_trans, zul_instances) and the codes
// their columns carry: created or extended at every start, and the jobs and documents that
// the previous run left half done marked so that none is lost and none prints twice.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class TQamDatabase;
class TQamInsertUpdateRow;

// zul_data.pstatus: the state of an accepted job file.
namespace ZulJobStatus {
constexpr int32_t Accepted = 0;     // waiting for the file pool
constexpr int32_t Taken = 1;        // taken by the file pool
constexpr int32_t Done = 2;         // split into documents, or run as a command script
constexpr int32_t Failed = 3;       // with perrorcode and perrorstr
constexpr int32_t Interrupted = 5;  // found taken at the next start
} // namespace ZulJobStatus

// zul_data.pkind: how the file pool runs a job, decided once, when the job is taken.
namespace ZulJobKind {
constexpr int32_t Document = 0;  // a receipt document, split into zul_receipts rows
constexpr int32_t Script = 1;    // a command script (a ".in" file), run line by line
} // namespace ZulJobKind

// zul_receipts.pstatus: the state of a single document (or scan).
namespace ZulDocumentStatus {
constexpr int32_t Waiting = 0;        // waiting for the document pool
constexpr int32_t Taken = 1;          // taken by the document pool
constexpr int32_t Done = 2;           // printed or done
constexpr int32_t Scanning = 3;       // scan in progress
constexpr int32_t Scanned = 4;        // scanned
constexpr int32_t Retry = 5;          // the device was missing or unreachable: tried again
constexpr int32_t Failed = 6;         // failed for good, with perrorcode and perrorstr
constexpr int32_t ScanCancelled = 7;  // scan cancelled
// The printer may have printed it: its close reached the printer, whose answer was lost. Never
// printed again by the pool; settled by the printer's document count (pdoccount before it) when
// the printer next connects for a document.
constexpr int32_t Unknown = 8;
} // namespace ZulDocumentStatus

// zul_receipts.ptype.
namespace ZulDocumentType {
constexpr int32_t Other = 0;     // a "type" that is none of the below
constexpr int32_t Receipt = 1;   // "type" empty or "receipt"
constexpr int32_t Invoice = 2;   // "invoice"
constexpr int32_t Document = 3;  // "document": a page document
constexpr int32_t Scan = 4;
} // namespace ZulDocumentType

// psource of both tables: the channel a job came through; also the source of a command session.
namespace ZulJobSource {
constexpr int32_t DocumentCommands = -1;  // the commands embedded in a queued document
constexpr int32_t CommandLanguage = 0;  // the command language without a source of its own, the TCP server
constexpr int32_t FileSwitch = 2;       // the switch "file"; a stored command script run again
constexpr int32_t XmlUrl = 3;           // polled job address (pxmlsource: the address, 1 to 3)
constexpr int32_t Folder = 4;           // watched folder
constexpr int32_t Ftp = 5;              // FTP or SFTP folder
constexpr int32_t Http = 6;             // HTTP server
constexpr int32_t AtomStore = 7;        // shop platform
constexpr int32_t XmlData = 8;          // the command XMLDATA
constexpr int32_t KVGate = 9;           // gate service (pxmlsource: the gate item's id)
} // namespace ZulJobSource

// zul_receipts.psend: whether the result was reported back to the sender.
namespace ZulReportFlag {
constexpr int32_t NotReported = 0;
constexpr int32_t Reported = 1;
} // namespace ZulReportFlag

// zul_data.perrorcode and the texts that go with the codes.
namespace ZulJobError {
constexpr int32_t Interrupted = -498;     // "Nie ukończono wydruku!"
constexpr int32_t BadXml = -500;          // "Błąd przy przetwarzaniu pliku XML (Msg:" + message + ")"
constexpr int32_t NoRootElement = -501;   // "Nieprawidłowa struktura pliku!", translated
constexpr int32_t UnknownFormat = -502;   // "Nierozpoznany format pliku XML!", translated
constexpr int32_t Processing = -505;      // a duplicate document, or any other processing error
inline const QString InterruptedText = QStringLiteral("Nie ukończono wydruku!");
inline const QString BadXmlText = QStringLiteral("Błąd przy przetwarzaniu pliku XML (Msg:");
inline const QString NoRootElementText = QStringLiteral("Nieprawidłowa struktura pliku!");
inline const QString UnknownFormatText = QStringLiteral("Nierozpoznany format pliku XML!");
inline const QString DuplicateText = QStringLiteral("Dokument o tym numerze ID już istnieje!");
inline const QString ProcessingText = QStringLiteral("Błąd przy przetwarzaniu pliku: ");
} // namespace ZulJobError

// zul_receipts.perrorcode and the texts that go with the codes; a failed fiscal-printer
// operation stores the device's own code and text.
namespace ZulDocumentError {
constexpr int32_t PrinterNotFound = -400;       // PrinterNotFoundText followed by the device name
constexpr int32_t NotConnected = -401;
constexpr int32_t UnknownType = -404;
constexpr int32_t CloseUnanswered = -405;       // the close's answer was lost: UnknownText or NotPrintedText
constexpr int32_t CardPaidNotPrinted = -447;    // its sale was accepted: it waits to print with it
constexpr int32_t CardAmountDiffers = -448;     // the terminal accepted another amount than asked
constexpr int32_t CardPaymentNotStarted = -449; // no sale went to the terminal: the document waits
constexpr int32_t PagePrinterOrTerminal = -450; // the page printer's error, or NoTerminalText
constexpr int32_t TerminalNotConnected = -451;
constexpr int32_t CardPaymentUnsettled = -452;  // a sale of the document has no known outcome
constexpr int32_t CardPaymentBusy = -453;       // another card payment runs: the document waits
constexpr int32_t TerminalDialogBase = -460;    // the card-payment dialog's status s gives -(460 + s)
constexpr int32_t Interrupted = -499;           // found taken at the next start
constexpr int32_t ScanTimeout = 999;
inline const QString PrinterNotFoundText = QStringLiteral("Nie odnaleziono drukarki:");
inline const QString NotConnectedText = QStringLiteral("Nie udało się połączyć z drukarką!");
inline const QString UnknownTypeText = QStringLiteral("Nierozpoznany typ dokumentu");
// Followed by the printer's error in parentheses.
inline const QString UnknownText = QStringLiteral("Nie wiadomo, czy dokument został wydrukowany - sprawdź drukarkę!");
inline const QString NotPrintedText =
    QStringLiteral("Dokument nie został wydrukowany (brak odpowiedzi drukarki na jego zamknięcie)");
inline const QString NoTerminalText = QStringLiteral("Brak zainicjowanego terminala płatniczego!");
inline const QString TerminalNotConnectedText = QStringLiteral("Brak połączenia z terminalem płatniczym!");
// With the zul_trans row's id.
inline const QString CardPaymentUnsettledText =
    QStringLiteral("Wynik płatności kartą nieznany (transakcja %1) - sprawdź terminal!");
inline const QString CardPaymentBusyText = QStringLiteral("Trwa inna płatność kartą!");
// With the zul_trans row's id.
inline const QString CardPaidText = QStringLiteral("Płatność kartą zaakceptowana (transakcja %1)");
// Followed by what stopped the receipt.
inline const QString CardPaidNotPrintedText = QStringLiteral(" - paragon czeka na wydruk: ");
// With the amount approved, the amount asked and the zul_trans row's id.
inline const QString CardAmountDiffersText =
    QStringLiteral("Terminal zaakceptował kwotę %1 zamiast %2 (transakcja %3) - sprawdź terminal!");
inline const QString CardPaymentNotStartedText = QStringLiteral("Płatność kartą nie została rozpoczęta");
inline const QString InterruptedText = QStringLiteral("Przerwano drukowanie dokumentu - sprawdź drukarkę!");
inline const QString ScanTimeoutText = QStringLiteral("Timout!");
} // namespace ZulDocumentError

// The main log's lines about a document's outcome, whoever ended it: lID its zul_receipts row,
// lRemoteId the sender's id (empty for a document of the command language).
namespace ZulDocumentLog {
// Failed for good: the reason and its code.
QString Failed(int32_t lID, const QString &lRemoteId, const QString &lText, int32_t lCode);
// The close's answer was lost and the printer's count does not tell yet.
QString Unknown(int32_t lID, const QString &lRemoteId);
// The close's answer was lost and the printer's count grew by one: printed.
QString CountPrinted(int32_t lID, const QString &lRemoteId);
} // namespace ZulDocumentLog

// The two tables a job's outcome is written to.
enum class TZulJobTable
{
    Jobs,       // zul_data
    Documents,  // zul_receipts
};

// The outcome of one job or document: its status and, for a failure (a job Failed or
// Interrupted, a document Failed, Retry or Unknown), the error code and text. A document whose
// close went unanswered keeps what settles it once its printer answers again: the printer's
// document count before the close and the printer's list name.
struct TZulRowOutcome
{
    int32_t Status = 0;
    int32_t ErrorCode = 0;
    QString ErrorText = QString();
    std::optional<int32_t> DocumentCount = std::nullopt;
    QString Printer = QString();
};

class TZulPrinterTables
{
public:
    TZulPrinterTables() = delete;

    // Creates the job tables on lDb, or adds the columns an existing table lacks; rows that
    // are there stay. Jobs stored before zul_data had pkind get their kind from their file
    // name, as it was decided then. Raises ZulError when a table cannot be created or
    // extended, and when a described column is still missing afterwards (a connection that
    // ran nothing). Programs starting together on one server may each make the same table,
    // column or index: a step that fails because another made it first is taken again.
    static void CreateOrExtend(TQamDatabase &lDb);

    // What runs that are over left taken in lTable, the rows whose owner meets lOwnerCondition
    // (an SQL condition on powner; TZulInstances decides which runs are over). Jobs in
    // zul_data: status Interrupted with -498 and "Nie ukończono wydruku!". Documents in
    // zul_receipts: status Failed with -499 and "Przerwano drukowanie dokumentu - sprawdź
    // drukarkę!", not yet reported; the printer may or may not have printed such a document,
    // so it is neither lost nor printed again without a person deciding. Rows in other states
    // are left alone. Raises ZulError when the update fails or finds no connection.
    static void MarkInterrupted(TQamDatabase &lDb, TZulJobTable lTable, const QString &lOwnerCondition);
    // The taken rows of lTable, whatever their owner, as the FROM and WHERE of a query: with
    // none of them MarkInterrupted has nothing to mark there.
    static QString TakenRows(TZulJobTable lTable);

    // The longest error text the tables keep in perrorstr.
    static constexpr int32_t ErrorTextSize = 245;

    // Adds lOutcome to lRow of lTable: the status, and for a failure the code, the text cut to
    // ErrorTextSize and, for a document, its result as not yet reported back; a printed document
    // (Done) with no error, also to be reported back; for a document with a DocumentCount, that
    // count and its printer. Every writer of an outcome adds it so.
    static void AddOutcome(TQamInsertUpdateRow &lRow, TZulJobTable lTable, const TZulRowOutcome &lOutcome);
    // Stores lOutcome (AddOutcome) in row lID of lTable. With lOnlyFromStatus >= 0 only a row
    // still in that status changes. Raises as Update.
    static void WriteOutcome(TQamDatabase &lDb, TZulJobTable lTable, int32_t lID, const TZulRowOutcome &lOutcome,
                             int32_t lOnlyFromStatus = -1);

    // Takes row lID of lTable for the run lOwner: Taken (lAsStatus when given, for a take
    // whose outcome is known before its transaction ends), stamped with the owner, only from
    // lFromStatus, the status the caller read. True when this call took it; false when
    // another run took or changed the row first, so that a row is never taken twice. Raises
    // as Update.
    static bool TakeRow(TQamDatabase &lDb, TZulJobTable lTable, int32_t lID, int32_t lFromStatus,
                        const QString &lOwner, int32_t lAsStatus = -1);

    // Whether the document of zul_receipts row lID (its id and step) is held by a row stored
    // before it that is no refused duplicate itself: two runs sharing the database may split
    // resent jobs at one time, each before it sees the other's rows. The earlier row wins.
    // Raises ZulError when the query fails.
    static bool HeldByEarlierDocument(TQamDatabase &lDb, int32_t lID);

    // Runs a statement that changes the job tables. Raises ZulError naming it when it fails
    // or finds no connection.
    static void Update(TQamDatabase &lDb, const QString &SQL);
    // Update for a statement whose count of changed rows decides what follows: answers it.
    static int64_t UpdateRows(TQamDatabase &lDb, const QString &SQL);

private:
    // The whole of CreateOrExtend once; raises at the first step that fails.
    static void createOrExtendOnce(TQamDatabase &lDb);
    // Stores lOutcome in the rows of lTable that meet lCondition. Raises as Update.
    static void writeOutcomeWhere(TQamDatabase &lDb, TZulJobTable lTable, const TZulRowOutcome &lOutcome,
                                  const QString &lCondition);
};
