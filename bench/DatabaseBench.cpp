// 10 000 single-row inserts into a SQLite file inside one transaction: through
// TQamDatabase::ExecSQL (rewriting, classification, locks, row id, counters), and the
// same statement texts through sqlite3_exec of the same SQLite library as the baseline.
// Then a 10 000-row read: GetRows walked row by row with every field read as text, the
// same query repeated from the query cache, and sqlite3_prepare/step of the same query.
#include "ZulDatabases.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRows = 10000;

const char *const kCreate = "CREATE TABLE zul_data (id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(100), "
                            "pstatus INT, amount DOUBLE)";

// The statements both sides run, written once.
const QStringList &Statements()
{
    static const QStringList statements = [] {
        QStringList list;
        for (int i = 0; i < kRows; ++i)
            list.append(QStringLiteral("INSERT INTO zul_data (name, pstatus, amount) VALUES ('paragon %1', %2, %3.50)")
                            .arg(i)
                            .arg(i % 4)
                            .arg(i % 1000));
        return list;
    }();
    return statements;
}

const std::vector<QByteArray> &Utf8Statements()
{
    static const std::vector<QByteArray> statements = [] {
        std::vector<QByteArray> list;
        for (const QString &statement : Statements())
            list.push_back(statement.toUtf8());
        return list;
    }();
    return statements;
}

void BM_LayerInsertsInOneTransaction(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList &statements = Statements();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto db = TQamDatabase::CreateSQLite(dir.filePath(QStringLiteral("layer%1.db").arg(++round)), QString());
        db->ExecSQLInline(QString::fromLatin1(kCreate));
        state.ResumeTiming();

        db->BeginTransaction();
        for (const QString &statement : statements)
            benchmark::DoNotOptimize(db->ExecSQL(statement));
        db->Commit();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void BM_PlainSqlite3ExecInOneTransaction(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::vector<QByteArray> &statements = Utf8Statements();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("plain%1.db").arg(++round))).constData(), &db);
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const QByteArray &statement : statements)
            benchmark::DoNotOptimize(sqlite3_exec(db, statement.constData(), nullptr, nullptr, nullptr));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

const char *const kReadQuery = "SELECT id, name, pstatus, amount FROM zul_data";

// A file holding the 10 000 rows, made once for all the read benchmarks.
QString FilledDatabase()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString name = dir.filePath(QStringLiteral("read.db"));
        const auto db = TQamDatabase::CreateSQLite(name, QString());
        db->ExecSQLInline(QString::fromLatin1(kCreate));
        db->BeginTransaction();
        for (const QString &statement : Statements())
            db->ExecSQL(statement);
        db->Commit();
        return name;
    }();
    return file;
}

// Reads every field of every row as the layer's text.
int64_t WalkRows(TQamTable &lRows)
{
    int64_t characters = 0;
    for (; !lRows.GetEOF(); lRows.Next())
        for (int32_t i = 0; i < lRows.GetColCount(); ++i)
            characters += lRows.GetFields(i).size();
    return characters;
}

void BM_LayerGetRows(benchmark::State &state)
{
    const auto db = TQamDatabase::CreateSQLite(FilledDatabase(), QString());
    const QString query = QString::fromLatin1(kReadQuery);
    for (auto _ : state) {
        const std::unique_ptr<TQamTable> rows = db->GetRows(query);
        benchmark::DoNotOptimize(WalkRows(*rows));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void BM_LayerCachedGetRows(benchmark::State &state)
{
    const auto db = TQamDatabase::CreateSQLite(FilledDatabase(), QString());
    const QString query = QStringLiteral("[cache]") + QString::fromLatin1(kReadQuery);
    db->GetRows(query);   // files the rows
    for (auto _ : state) {
        const std::unique_ptr<TQamTable> rows = db->GetRows(query);
        if (!rows->FromCache())
            state.SkipWithError("the query did not come from the cache");
        benchmark::DoNotOptimize(WalkRows(*rows));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void BM_PlainSqlite3PrepareStep(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(FilledDatabase()).constData(), &db);
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, kReadQuery, -1, &statement, nullptr);
        int64_t characters = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            characters += sqlite3_column_int64(statement, 0);
            characters += sqlite3_column_bytes(statement, 1);
            characters += sqlite3_column_int64(statement, 2);
            benchmark::DoNotOptimize(sqlite3_column_double(statement, 3));
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(characters);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

BENCHMARK(BM_LayerInsertsInOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite3ExecInOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerGetRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerCachedGetRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite3PrepareStep)->Unit(benchmark::kMillisecond);

} // namespace
