// The job tables' commands and the card-transaction log: records of the service database's
// rows, by id or the newest hundred. Without a database each says so, and why.
#include "service/commands/uZulCommandCall.h"
#include "service/commands/uZulCommandRecords.h"

#include "database/ZulDatabases.h"
#include "core/ZulUtils.h"

namespace {

const QString kCardColumns = QStringLiteral(
    "id,termstatus,tdate,brandcard,nodocsale,trnumber,trcode,traid,trmid,trtc,trsale,maskednbr,trtype");

// The argument text read as a row id; 0, which no row has, when it is no number. Only the
// number reaches the statement, never the text.
QString requestedId(const TZulCommandCall &lCall)
{
    return QString::number(TZulUtils::S2I(lCall.Line.ArgumentText, 0));
}

// The row of lSql when exactly one came back; null without a database.
std::unique_ptr<TQamTable> singleRow(TZulCommandCall &lCall, const QString &lSql)
{
    TQamDatabase *db = lCall.Host.Database();
    return db ? db->GetRow(lSql) : nullptr;
}

// Every row of lSql as a record, joined by ";"; empty without a database.
QString records(TZulCommandCall &lCall, const QString &lSql)
{
    TQamDatabase *db = lCall.Host.Database();
    const std::unique_ptr<TQamTable> rows = db ? db->GetRows(lSql) : nullptr;
    return rows ? ZulRowRecords(*rows) : QString();
}

// False, with the answer that says so, when the service runs without its database.
bool hasDatabase(TZulCommandCall &lCall)
{
    if (lCall.Host.Database())
        return true;
    lCall.NoDatabase();
    return false;
}

// Sent as it stands: the English text is not translated.
void answerNotFound(TZulCommandCall &lCall)
{
    lCall.ErrorText(QStringLiteral("620#Not found!"));
}

// A job: its status and error, then the ids of the documents it was split into.
bool cmdFile(TZulCommandCall &lCall)
{
    if (!hasDatabase(lCall))
        return false;
    if (lCall.Line.ArgumentText.isEmpty()) {
        lCall.Ok(records(lCall, QStringLiteral("SELECT id,pstatus,perrorcode FROM zul_data ORDER BY id DESC LIMIT 100")));
        return false;
    }
    const QString id = requestedId(lCall);
    const std::unique_ptr<TQamTable> job =
        singleRow(lCall, QStringLiteral("SELECT id,pstatus,perrorcode,perrorstr FROM zul_data WHERE id=") + id);
    if (!job) {
        answerNotFound(lCall);
        return false;
    }
    const QString documents =
        records(lCall, QStringLiteral("SELECT id FROM zul_receipts WHERE iddoc=%1 ORDER BY id").arg(id));
    lCall.Ok(ZulRowRecord(*job) + QLatin1Char('|') + documents);
    return false;
}

bool cmdDocument(TZulCommandCall &lCall)
{
    if (!hasDatabase(lCall))
        return false;
    if (lCall.Line.ArgumentText.isEmpty()) {
        lCall.Ok(records(lCall, QStringLiteral("SELECT id,pstatus,perrorcode,pdate,ptype,idtrans FROM zul_receipts "
                                               "ORDER BY id DESC LIMIT 100")));
        return false;
    }
    const std::unique_ptr<TQamTable> document =
        singleRow(lCall, QStringLiteral("SELECT id,pstatus,perrorcode,perrorstr,pdate,ptype,prnodoc,pridn,pridng,"
                                        "idtrans FROM zul_receipts WHERE id=") +
                             requestedId(lCall));
    if (document)
        lCall.Ok(ZulRowRecord(*document));
    else
        answerNotFound(lCall);
    return false;
}

// A single card transaction keeps the ";" that ends its record.
void answerCardTransaction(TZulCommandCall &lCall, const QString &lSql)
{
    const std::unique_ptr<TQamTable> transaction = singleRow(lCall, lSql);
    if (transaction)
        lCall.Ok(ZulRowRecord(*transaction) + QLatin1Char(';'));
    else
        answerNotFound(lCall);
}

bool cmdCardTransactions(TZulCommandCall &lCall)
{
    if (!hasDatabase(lCall))
        return false;
    const QString select = QStringLiteral("SELECT ") + kCardColumns + QStringLiteral(" FROM zul_trans");
    if (lCall.Line.ArgumentText.isEmpty())
        lCall.Ok(records(lCall, select + QStringLiteral(" ORDER BY id DESC LIMIT 100")));
    else
        answerCardTransaction(lCall, select + QStringLiteral(" WHERE id=") + requestedId(lCall));
    return false;
}

bool cmdLastCardTransaction(TZulCommandCall &lCall)
{
    if (!hasDatabase(lCall))
        return false;
    answerCardTransaction(lCall, QStringLiteral("SELECT ") + kCardColumns +
                                     QStringLiteral(" FROM zul_trans ORDER BY id DESC"));
    return false;
}

constexpr TZulCommandGuard kPermission = TZulCommandGuard::Permission;

const TZulCommandEntry kCommands[] = {
    {"FILES", kPermission, &cmdFile, "the newest jobs, or the job of an id with its documents"},
    {"FILE", kPermission, &cmdFile, "the newest jobs, or the job of an id with its documents"},
    {"DOCUMENTS", kPermission, &cmdDocument, "the newest documents, or the document of an id"},
    {"DOCUMENT", kPermission, &cmdDocument, "the newest documents, or the document of an id"},
    {"CARDTRANSACTIONS", kPermission, &cmdCardTransactions,
     "the newest card transactions, or the transaction of an id"},
    {"LASTCARDTRANSACTION", kPermission, &cmdLastCardTransaction, "the newest card transaction"},
};

} // namespace

std::span<const TZulCommandEntry> ZulJobCommands()
{
    return kCommands;
}
