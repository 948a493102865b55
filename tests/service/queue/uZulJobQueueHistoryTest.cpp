// The job queue beside the history its tables keep: every statement a job's way through the
// queue runs (the intake, the file pool, the document pool with its settling of unknown
// closes, a card payment's look-up) finds its rows through an index or the key, so that a
// receipt costs the same after years of receipts as on the first day. SQLite tells how it
// would run each statement (EXPLAIN QUERY PLAN): none may read a job table whole.
#include "service/uZulPrinter.h"

#include "database/ZulDatabases.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/queue/uZulTransactionLog.h"
#include "tests/service/ZulServiceTestTree.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

using zultest::ServiceTest;

// The statements lDb runs while it lives, as its log gives them; the log's earlier listener
// still gets every line.
class StatementsRun
{
public:
    explicit StatementsRun(TQamDatabase &lDb) : fDb(lDb), fEarlier(lDb.OnLogEvent())
    {
        fDb.SetOnLogEvent([this](TQamDatabase *lFrom, const QString &lLine, int32_t lMs) {
            if (fEarlier)
                fEarlier(lFrom, lLine, lMs);
            fLines.append(lLine);
        });
    }
    ~StatementsRun() { fDb.SetOnLogEvent(fEarlier); }
    StatementsRun(const StatementsRun &) = delete;
    StatementsRun &operator=(const StatementsRun &) = delete;

    // The statements that read or change rows, as written.
    QStringList readingRows() const
    {
        static const QRegularExpression verb(QStringLiteral("^\\s*(SELECT|UPDATE|DELETE)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        QStringList statements;
        for (QString line : fLines) {
            line.remove(QStringLiteral(" /* THREAD */ "));
            line.remove(QStringLiteral(" /* [CACHED] */"));
            if (verb.match(line).hasMatch())
                statements.append(line);
        }
        return statements;
    }

private:
    TQamDatabase &fDb;
    TQamDBEventLog fEarlier;
    QStringList fLines;
};

// The steps of SQLite's plan for lStatement that read a job table whole.
QStringList tableScans(TQamDatabase &lDb, const QString &lStatement)
{
    static const QRegularExpression scan(QStringLiteral("^SCAN (TABLE )?zul_"));
    const TQamResultData plan = lDb.RunQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + lStatement);
    EXPECT_FALSE(plan.Rows.isEmpty()) << "no plan for: " << qPrintable(lStatement);
    QStringList scans;
    for (const QVariantList &step : plan.Rows)
        if (scan.match(step.value(step.size() - 1).toString()).hasMatch())
            scans.append(step.value(step.size() - 1).toString());
    return scans;
}

void expectNoTableScan(TQamDatabase &lDb, const QStringList &lStatements)
{
    for (const QString &statement : lStatements)
        EXPECT_EQ(tableScans(lDb, statement), QStringList()) << qPrintable(statement);
}

class QueueBesideHistory : public ServiceTest
{
protected:
    // A receipt job through the intake and the file pool; its document then printed by the
    // document pool.
    void printOne(TQamFiscalPrinter &lService, const QByteArray &lId)
    {
        const QString name = QStringLiteral("in/") + QString::fromLatin1(lId) + QStringLiteral(".xml");
        fTree.write(name, "<root><receipts><receipt id=\"" + lId + "\"><item name=\"Chleb\" price=\"4.50\" "
                          "vat=\"A\"/></receipt></receipts></root>");
        QString error;
        ASSERT_GT(lService.ParseFile(fTree.path(name), fTree.path(name), false, ZulJobSource::Folder, error, 0, {}), 0)
            << qPrintable(error);
        ASSERT_TRUE(lService.RunFiscalPool(0));
        ASSERT_TRUE(lService.RunPool(0, false));
    }
};

TEST_F(QueueBesideHistory, NoStatementOfAReceiptsWayReadsAJobTableWhole)
{
    TQamFiscalPrinter &service =
        startOn("[FiscalPrinter1]\r\nName=kasa\r\nProtocol=simulation\r\nDefault=1\r\n");
    TQamDatabase &db = *service.Database();
    // An unknown close waiting to be settled: the pool looks for such rows before a receipt.
    ASSERT_GE(db.ExecSQL(QStringLiteral("INSERT INTO zul_receipts (pstatus, pdoccount, pprinter, premoteid) VALUES "
                                        "(%1, 5, 'inna', 'U1')")
                             .arg(ZulDocumentStatus::Unknown)),
              0);
    printOne(service, "H0");

    const StatementsRun run(db);
    printOne(service, "H1");
    const QStringList statements = run.readingRows();
    EXPECT_EQ(db.CountSQL(QStringLiteral("SELECT count(*) FROM zul_receipts WHERE pstatus=%1")
                               .arg(ZulDocumentStatus::Done)),
              2);
    // The capture saw the steps asked about: the waiting jobs, documents and unknown closes.
    EXPECT_FALSE(statements.filter(QStringLiteral("FROM zul_data")).isEmpty()) << qPrintable(statements.join(QLatin1Char('\n')));
    EXPECT_FALSE(statements.filter(QStringLiteral("pdoccount IS NOT NULL")).isEmpty())
        << qPrintable(statements.join(QLatin1Char('\n')));
    expectNoTableScan(db, statements);
}

TEST_F(QueueBesideHistory, ADocumentsCardTransactionsAreFoundWithoutReadingTheOthers)
{
    TQamFiscalPrinter &service = startOn("[FiscalPrinter1]\r\nName=kasa\r\nProtocol=simulation\r\n");
    TQamDatabase &db = *service.Database();
    const TZulTransactionLog transactions(db, QStringLiteral("test"));
    QStringList statements;
    {
        const StatementsRun run(db);
        EXPECT_EQ(transactions.OpenOrPaidFor(12), 0);
        statements = run.readingRows();
    }
    ASSERT_FALSE(statements.isEmpty());
    expectNoTableScan(db, statements);
}

} // namespace
