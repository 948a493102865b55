// 10 000 single-row inserts into a SQLite file inside one transaction: through
// TQamDatabase::ExecSQL (rewriting, classification, locks, row id, counters), and the
// same statement texts through sqlite3_exec of the same SQLite library as the baseline.
// Then a 10 000-row read: GetRows walked row by row with every field read as text, the
// same query repeated from the query cache, and sqlite3_prepare/step of the same query
// turning every field into the same text the layer gives and keeping it, as the layer does.
#include "database/ZulDatabases.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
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

// A declared type whose NULL the layer reads as "0": INT (not BIGINT) and floating point.
bool NullReadsZero(const char *lDeclared)
{
    const QByteArray type = QByteArray(lDeclared != nullptr ? lDeclared : "").toUpper();
    if (type.contains("BIGINT") || type.contains("INT8"))
        return false;
    return type.contains("INT") || type.contains("REAL") || type.contains("FLOA") || type.contains("DOUB");
}

// A number as the layer writes it: the shortest text that reads back, unless that needs an
// exponent or more than fifteen significant digits; then fifteen significant digits.
QString FloatText(double lValue)
{
    QString text = QString::number(lValue, 'g', QLocale::FloatingPointShortest);
    int digits = 0;
    for (QChar c : text)
        if (c.isDigit() && (digits > 0 || c != QLatin1Char('0')))
            ++digits;
    if (text.contains(QLatin1Char('e')) || digits > 15 || (lValue != 0 && std::fabs(lValue) < 1e-4))
        text = QString::number(lValue, 'g', 15);
    return text;
}

// Field i of the current row as the layer's text: integers in decimal, floating point as
// FloatText, text and blobs read as UTF-8, NULL "0" or empty by the column's declared type.
QString FieldText(sqlite3_stmt *s, int i, bool lNullReadsZero)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT:
        return FloatText(sqlite3_column_double(s, i));
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
    case SQLITE_BLOB:
        return QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i));
    default:
        return lNullReadsZero ? QStringLiteral("0") : QString();
    }
}

// Every field of every row of the read query as text, row after row.
std::vector<QString> PlainTexts(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, kReadQuery, -1, &statement, nullptr);
    const int columns = sqlite3_column_count(statement);
    std::vector<bool> nullReadsZero;
    for (int i = 0; i < columns; ++i)
        nullReadsZero.push_back(NullReadsZero(sqlite3_column_decltype(statement, i)));
    std::vector<QString> texts;
    while (sqlite3_step(statement) == SQLITE_ROW)
        for (int i = 0; i < columns; ++i)
            texts.push_back(FieldText(statement, i, nullReadsZero[i]));
    sqlite3_finalize(statement);
    return texts;
}

// Whether the baseline's texts are the layer's, field for field.
bool SameTextsAsLayer(const std::vector<QString> &lTexts)
{
    const auto db = TQamDatabase::CreateSQLite(FilledDatabase(), QString());
    const std::unique_ptr<TQamTable> rows = db->GetRows(QString::fromLatin1(kReadQuery));
    size_t at = 0;
    for (; !rows->GetEOF(); rows->Next())
        for (int32_t i = 0; i < rows->GetColCount(); ++i)
            if (at >= lTexts.size() || lTexts[at++] != rows->GetFields(i))
                return false;
    return at == lTexts.size();
}

void BM_PlainSqlite3PrepareStep(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(FilledDatabase()).constData(), &db);
    if (!SameTextsAsLayer(PlainTexts(db)))
        state.SkipWithError("the plain texts differ from the layer's");
    for (auto _ : state) {
        const std::vector<QString> texts = PlainTexts(db);
        int64_t characters = 0;
        for (const QString &text : texts)
            characters += text.size();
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
