// TZulTransactionLog, the card transactions in zul_trans: a row is written before a sale
// request goes to the terminal and completed with the outcome, so that a charge is never
// lost and never asked for twice. A row whose outcome nobody read stays for a person.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class TQamDatabase;

// zul_trans.trstate: how far a transaction is known. Rows written without a state (an
// older version's) count as ended.
namespace ZulCardState {
constexpr int32_t Ended = 0;       // the terminal's end record is stored
constexpr int32_t Requested = 1;   // the request went (or was about to go) to the terminal
constexpr int32_t Unknown = 2;     // the terminal may have charged: a person decides
constexpr int32_t NotStarted = 3;  // the terminal reported it ready: nothing was charged
} // namespace ZulCardState

// One transaction's end as the terminal reported it.
struct TZulCardEnd
{
    int32_t TransactionType = 0;  // the terminal's type of the transaction
    int32_t Type = 0;             // 1 a copy of a slip, 0 otherwise
    QStringList Record;           // the 50-line transaction record
    int32_t TerminalStatus = 0;   // the end result, 0 accepted

    // The amount the record names (its line 12, in hundredths); 0 when it names none.
    double Amount() const;
};

// What a request asked for and what the terminal's end record names, as stored ("12.34").
struct TZulCardAmounts
{
    QString Asked;     // empty for a row no request began (met at a connect, an older version's)
    QString Approved;  // empty until the end is stored

    // The end record names another amount than the request asked for.
    bool Differ() const;
};

class TZulTransactionLog
{
public:
    // The log on lDb for the run lOwner (the tag the job rows carry).
    TZulTransactionLog(TQamDatabase &lDb, QString lOwner);

    // Writes the row of a request about to go to the terminal: state Requested, the request's
    // type (0 sale, 1 reversal, 3 refund) in trrequest and in trtype (which the end record's
    // type then replaces), amount and the zul_receipts row it serves (0 none), on the disk
    // before it answers. Answers the row id. Raises ZulError when the row cannot
    // be written: then no request may go out.
    int32_t Begin(int32_t lRequestType, double lAmount, int32_t lDocument);
    // Stores the end record in row lID: the columns of SaveTransactionLog, state Ended.
    // Raises ZulError when the row cannot be written.
    void Complete(int32_t lID, const TZulCardEnd &lEnd);
    // Row lID while still Requested becomes lState (Unknown or NotStarted).
    void Settle(int32_t lID, int32_t lState);
    // Inserts a row of an ended transaction no request of this log began (met at a connect)
    // and answers its id; -1 when the insert failed.
    int32_t Save(const TZulCardEnd &lEnd);

    // The state of row lID; -1 when there is no such row.
    int32_t State(int32_t lID) const;
    // The amounts of row lID; both empty when there is no such row.
    TZulCardAmounts Amounts(int32_t lID) const;
    // The newest row serving document lDocument that is Requested or Unknown, or that ended
    // accepted; 0 when there is none. A sale for such a document must not be asked again.
    int32_t OpenOrPaidFor(int32_t lDocument) const;

    // Rows left Requested by runs that are over (the rows whose owner meets lOwnerCondition)
    // become Unknown. Raises as TZulPrinterTables::Update.
    static void MarkInterrupted(TQamDatabase &lDb, const QString &lOwnerCondition);
    // The rows left Requested, whatever their owner, as the FROM and WHERE of a query: with
    // none of them MarkInterrupted has nothing to mark.
    static QString RequestedRows();

private:
    void fillEnd(class TQamInsertUpdateRow &lRow, const TZulCardEnd &lEnd) const;

    TQamDatabase &fDb;
    QString fOwner;
};
