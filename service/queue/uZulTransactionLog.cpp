#include "service/queue/uZulTransactionLog.h"

#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulServiceText.h"

namespace {

const QString kTable = QStringLiteral("zul_trans");

// The header of a transaction: 4 a copy, 3 not accepted, 0 accepted.
int32_t headerOf(const TZulCardEnd &lEnd)
{
    if (lEnd.Type == 1)
        return 4;
    return lEnd.TerminalStatus != 0 ? 3 : 0;
}

// "1" when the customer's PIN verified an accepted transaction, "0" when not accepted; empty
// for other verification marks.
QString pinOf(const QString &lMark, int32_t lHeader)
{
    if (lMark != QLatin1String("A") && lMark != QLatin1String("B"))
        return QString();
    return lHeader == 0 ? QStringLiteral("1") : QStringLiteral("0");
}

// " WHERE" the rows left Requested.
QString requestedWhere()
{
    return QStringLiteral(" WHERE trstate=%1").arg(ZulCardState::Requested);
}

} // namespace

double TZulCardEnd::Amount() const
{
    bool isNumber = false;
    const int32_t hundredths = Record.value(12).trimmed().toInt(&isNumber);
    return (isNumber ? hundredths : 0) / 100.0;
}

bool TZulCardAmounts::Differ() const
{
    if (Asked.isEmpty() || Approved.isEmpty())
        return false;
    return qRound64(TZulUtils::CorrectS2D(Asked, 2) * 100) != qRound64(TZulUtils::CorrectS2D(Approved, 2) * 100);
}

TZulTransactionLog::TZulTransactionLog(TQamDatabase &lDb, QString lOwner) : fDb(lDb), fOwner(std::move(lOwner)) {}

int32_t TZulTransactionLog::Begin(int32_t lRequestType, double lAmount, int32_t lDocument)
{
    const auto row = fDb.InsertUpdateRow(kTable);
    row->AddL(QStringLiteral("trstate"), QStringLiteral("int"), ZulCardState::Requested);
    row->AddL(QStringLiteral("trtype"), QStringLiteral("int"), lRequestType);
    row->AddL(QStringLiteral("trrequest"), QStringLiteral("int"), lRequestType);
    row->AddS(QStringLiteral("tdate"), QStringLiteral("datetime"), ZulNowText());
    row->AddS(QStringLiteral("tamount"), QStringLiteral("varchar"), TZulUtils::CorrectD2S(lAmount, 2));
    row->AddL(QStringLiteral("iddoc"), QStringLiteral("int"), lDocument);
    row->AddS(QStringLiteral("powner"), QStringLiteral("varchar"), fOwner);
    const int32_t id = row->Execute(0);
    if (id < 1)
        throw ZulError(QStringLiteral("Nie zapisano transakcji kartą w bazie danych!"));
    fDb.SyncToDisk();
    return id;
}

void TZulTransactionLog::fillEnd(TQamInsertUpdateRow &lRow, const TZulCardEnd &lEnd) const
{
    const QStringList &r = lEnd.Record;
    const int32_t header = headerOf(lEnd);
    const bool chip = r.value(8) == QLatin1String("P");
    lRow.AddL(QStringLiteral("trtype"), QStringLiteral("int"), lEnd.TransactionType);
    lRow.AddL(QStringLiteral("trheader"), QStringLiteral("int"), header);
    lRow.AddL(QStringLiteral("termstatus"), QStringLiteral("int"), lEnd.TerminalStatus);
    lRow.AddS(QStringLiteral("tdate"), QStringLiteral("datetime"), ZulNowText());
    lRow.AddS(QStringLiteral("brandcard"), QStringLiteral("varchar"), r.value(7));
    lRow.AddS(QStringLiteral("maskednbr"), QStringLiteral("varchar"), r.value(4));
    lRow.AddS(QStringLiteral("nodocsale"), QStringLiteral("varchar"), r.value(10));
    lRow.AddS(QStringLiteral("trnumber"), QStringLiteral("varchar"), r.value(0));
    lRow.AddS(QStringLiteral("trcode"), QStringLiteral("varchar"), r.value(1));
    lRow.AddS(QStringLiteral("traid"), QStringLiteral("varchar"), r.value(16));
    lRow.AddS(QStringLiteral("trmid"), QStringLiteral("varchar"), r.value(3));
    lRow.AddS(QStringLiteral("trtc"), QStringLiteral("varchar"), chip && header == 0 ? r.value(15) : QString());
    lRow.AddS(QStringLiteral("trsale"), QStringLiteral("varchar"), TZulUtils::CorrectD2S(lEnd.Amount(), 2));
    lRow.AddS(QStringLiteral("trsalecurrency"), QStringLiteral("varchar"), r.value(22));
    lRow.AddS(QStringLiteral("traac"), QStringLiteral("varchar"), chip && header != 0 ? r.value(15) : QString());
    lRow.AddS(QStringLiteral("trpin"), QStringLiteral("varchar"), pinOf(r.value(13), header));
    lRow.AddS(QStringLiteral("trdate"), QStringLiteral("varchar"), r.value(5));
    lRow.AddS(QStringLiteral("trtime"), QStringLiteral("varchar"), r.value(6));
    lRow.AddL(QStringLiteral("trstate"), QStringLiteral("int"), ZulCardState::Ended);
}

void TZulTransactionLog::Complete(int32_t lID, const TZulCardEnd &lEnd)
{
    const auto row = fDb.InsertUpdateRow(kTable);
    fillEnd(*row, lEnd);
    if (row->Execute(lID) != lID)
        throw ZulError(QStringLiteral("Nie zapisano wyniku transakcji kartą %1!").arg(lID));
    fDb.SyncToDisk();
}

void TZulTransactionLog::Settle(int32_t lID, int32_t lState)
{
    TZulPrinterTables::Update(fDb, QStringLiteral("UPDATE zul_trans SET trstate=%1 WHERE id=%2 AND trstate=%3")
                                       .arg(lState)
                                       .arg(lID)
                                       .arg(ZulCardState::Requested));
    fDb.SyncToDisk();
}

int32_t TZulTransactionLog::Save(const TZulCardEnd &lEnd)
{
    const auto row = fDb.InsertUpdateRow(kTable);
    fillEnd(*row, lEnd);
    row->AddL(QStringLiteral("iddoc"), QStringLiteral("int"), 0);
    row->AddS(QStringLiteral("powner"), QStringLiteral("varchar"), fOwner);
    const int32_t id = row->Execute(0);
    fDb.SyncToDisk();
    return id;
}

int32_t TZulTransactionLog::State(int32_t lID) const
{
    const QString state = fDb.GetValueS(QStringLiteral("SELECT coalesce(trstate,%1) FROM zul_trans WHERE id=%2")
                                            .arg(ZulCardState::Ended)
                                            .arg(lID),
                                        QStringLiteral("-1"));
    return state.toInt();
}

TZulCardAmounts TZulTransactionLog::Amounts(int32_t lID) const
{
    const QString row = QStringLiteral(" FROM zul_trans WHERE id=%1").arg(lID);
    return {fDb.GetValueS(QStringLiteral("SELECT tamount") + row, QString()).trimmed(),
            fDb.GetValueS(QStringLiteral("SELECT trsale") + row, QString()).trimmed()};
}

int32_t TZulTransactionLog::OpenOrPaidFor(int32_t lDocument) const
{
    if (lDocument < 1)
        return 0;
    return fDb.GetValueI(QStringLiteral("SELECT id FROM zul_trans WHERE iddoc=%1 AND (trstate IN (%2,%3) OR "
                                        "(trstate=%4 AND termstatus=0)) ORDER BY id DESC")
                             .arg(lDocument)
                             .arg(ZulCardState::Requested)
                             .arg(ZulCardState::Unknown)
                             .arg(ZulCardState::Ended),
                         0);
}

void TZulTransactionLog::MarkInterrupted(TQamDatabase &lDb, const QString &lOwnerCondition)
{
    TZulPrinterTables::Update(lDb, QStringLiteral("UPDATE %1 SET trstate=%2").arg(kTable).arg(ZulCardState::Unknown) +
                                       requestedWhere() + QStringLiteral(" AND ") + lOwnerCondition);
}

QString TZulTransactionLog::RequestedRows()
{
    return kTable + requestedWhere();
}
