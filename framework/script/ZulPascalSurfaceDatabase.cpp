// The database classes a script sees: the connection TQamDatabase, the result table
// TQamTable and the row writer TQamInsertUpdateRow.

#include "framework/script/ZulPascalSurfaceAreas.h"

#include "database/ZulDatabases.h"
#include "database/ZulInsertUpdateRow.h"
#include "framework/script/ZulPascalBind.h"
#include "database/ZulQamTable.h"

#define ZUL_METHOD(cls, C, N, ...) ZulBindMethod<&C::N>(cls, QStringLiteral(#N) __VA_OPT__(, ) __VA_ARGS__)
#define ZUL_READ(cls, C, N) ZulBindProperty<&C::N>(cls, QStringLiteral(#N))

namespace {

void addDatabaseQueries(TScriptClass &c)
{
    ZUL_METHOD(c, TQamDatabase, ExecSQL);
    ZUL_METHOD(c, TQamDatabase, ExecSQLRows);
    ZUL_METHOD(c, TQamDatabase, ExecSQLInline);
    ZUL_METHOD(c, TQamDatabase, GetUniTable);
    ZUL_METHOD(c, TQamDatabase, GetAll);
    ZUL_METHOD(c, TQamDatabase, GetRows);
    ZUL_METHOD(c, TQamDatabase, GetTable);
    ZUL_METHOD(c, TQamDatabase, GetRow);
    ZUL_METHOD(c, TQamDatabase, GetTableInline);
    ZUL_METHOD(c, TQamDatabase, GetRowInline);
    ZUL_METHOD(c, TQamDatabase, GetValue);
    ZUL_METHOD(c, TQamDatabase, GetValueS);
    ZUL_METHOD(c, TQamDatabase, GetValueI);
    ZUL_METHOD(c, TQamDatabase, GetValueL);
    ZUL_METHOD(c, TQamDatabase, GetValueD);
    ZUL_METHOD(c, TQamDatabase, GetValueC);
    ZUL_METHOD(c, TQamDatabase, GetValueB);
    ZUL_METHOD(c, TQamDatabase, CountSQL);
    ZUL_METHOD(c, TQamDatabase, SumSQL);
    ZUL_METHOD(c, TQamDatabase, RowExists);
    ZUL_METHOD(c, TQamDatabase, DeleteRow);
    ZUL_METHOD(c, TQamDatabase, RowToXML);
    ZUL_METHOD(c, TQamDatabase, SetValue);
    ZUL_METHOD(c, TQamDatabase, DuplicateRow);
    ZUL_METHOD(c, TQamDatabase, InsertUpdateRow);
    ZUL_METHOD(c, TQamDatabase, GetLastInsertRowID);
    ZUL_METHOD(c, TQamDatabase, ClearCachedQuery);
}

void addDatabaseTables(TScriptClass &c)
{
    ZUL_METHOD(c, TQamDatabase, CreateTable);
    ZUL_METHOD(c, TQamDatabase, AlterTable);
    ZUL_METHOD(c, TQamDatabase, GetCreateStructure);
    ZUL_METHOD(c, TQamDatabase, CreateTrigger);
    ZUL_METHOD(c, TQamDatabase, TableExists);
    ZUL_METHOD(c, TQamDatabase, TablesAsString);
    ZUL_METHOD(c, TQamDatabase, TablesAsArray);
    ZUL_METHOD(c, TQamDatabase, ClearBuffers);
    ZUL_METHOD(c, TQamDatabase, TableInfo);
    ZUL_METHOD(c, TQamDatabase, Fields);
    ZUL_METHOD(c, TQamDatabase, PrimaryKeyForTable);
    ZUL_METHOD(c, TQamDatabase, FieldExists);
    ZUL_METHOD(c, TQamDatabase, FieldForegin);
    ZUL_METHOD(c, TQamDatabase, FieldType);
    ZUL_METHOD(c, TQamDatabase, FieldTypeExt);
    ZUL_METHOD(c, TQamDatabase, FieldEncrypted);
    ZUL_METHOD(c, TQamDatabase, AddEncryptedField);
    ZUL_METHOD(c, TQamDatabase, AddFieldsWithPrefix);
    ZUL_METHOD(c, TQamDatabase, RenameTable);
    ZUL_METHOD(c, TQamDatabase, EmptyTable);
    ZUL_METHOD(c, TQamDatabase, SetCounterTable);
    ZUL_METHOD(c, TQamDatabase, ForeginKeysDisabled);
    ZUL_METHOD(c, TQamDatabase, ForeginKeysRestore);
}

void addDatabaseState(TScriptClass &c)
{
    ZUL_METHOD(c, TQamDatabase, ConnectionActive);
    ZUL_METHOD(c, TQamDatabase, SQLiteChangePassword);
    ZUL_METHOD(c, TQamDatabase, CheckLink);
    ZUL_METHOD(c, TQamDatabase, addDate);
    ZUL_METHOD(c, TQamDatabase, addDateTime);
    ZUL_METHOD(c, TQamDatabase, addDateS);
    ZUL_METHOD(c, TQamDatabase, addDateTimeS);
    ZUL_METHOD(c, TQamDatabase, addTimeStampS);
    ZUL_METHOD(c, TQamDatabase, TimeLast);
    ZUL_METHOD(c, TQamDatabase, AddSlashes);
    ZUL_METHOD(c, TQamDatabase, QuoteValue);
    ZUL_METHOD(c, TQamDatabase, GetLikeCmd);
    ZUL_METHOD(c, TQamDatabase, Lock);
    ZUL_METHOD(c, TQamDatabase, Unlock);
    ZUL_METHOD(c, TQamDatabase, SetBlock);
    ZUL_METHOD(c, TQamDatabase, Ping);
    ZUL_METHOD(c, TQamDatabase, TestZConnection);
    ZUL_METHOD(c, TQamDatabase, BeginTransaction);
    ZUL_METHOD(c, TQamDatabase, Start);
    ZUL_METHOD(c, TQamDatabase, Commit);
    ZUL_METHOD(c, TQamDatabase, Rollback);
    ZUL_METHOD(c, TQamDatabase, InTransaction);
    ZUL_METHOD(c, TQamDatabase, SyncToDisk);
    ZUL_METHOD(c, TQamDatabase, getQueryTimeAvg);
    ZUL_METHOD(c, TQamDatabase, getQueryTimeAvgS);
    ZulBindClassFunction<&TQamDatabase::Version>(c, QStringLiteral("Version"));
    ZUL_READ(c, TQamDatabase, LockHolder);
    ZUL_READ(c, TQamDatabase, Protocol);
    ZUL_READ(c, TQamDatabase, TransactionCount);
    ZUL_READ(c, TQamDatabase, LastQueryTime);
    ZUL_READ(c, TQamDatabase, LastQueryTimeS);
    ZUL_READ(c, TQamDatabase, LastQueryDateTime);
    ZUL_READ(c, TQamDatabase, LastTable);
    ZUL_READ(c, TQamDatabase, LastQuery);
    ZUL_READ(c, TQamDatabase, CountSQLAll);
    ZUL_READ(c, TQamDatabase, CountSQLInsert);
    ZUL_READ(c, TQamDatabase, CountSQLUpdate);
    ZUL_READ(c, TQamDatabase, CountSQLDelete);
    ZUL_READ(c, TQamDatabase, CountSQLSelect);
    ZUL_READ(c, TQamDatabase, CountSQLSelectCache);
    ZUL_READ(c, TQamDatabase, IsLocalMirror);
    ZulBindProperty<&TQamDatabase::Desc, &TQamDatabase::SetDesc>(c, QStringLiteral("Desc"));
    ZulBindProperty<&TQamDatabase::DeleteByRow, &TQamDatabase::SetDeleteByRow>(c, QStringLiteral("DeleteByRow"));
    ZulBindProperty<&TQamDatabase::ReconnectIfFail, &TQamDatabase::SetReconnectIfFail>(
        c, QStringLiteral("ReconnectIfFail"));
    ZulBindProperty<&TQamDatabase::SubQuery1, &TQamDatabase::SetSubQuery1>(c, QStringLiteral("SubQuery1"));
    ZulBindProperty<&TQamDatabase::SubQuery2, &TQamDatabase::SetSubQuery2>(c, QStringLiteral("SubQuery2"));
    ZulBindProperty<&TQamDatabase::SubQuery3, &TQamDatabase::SetSubQuery3>(c, QStringLiteral("SubQuery3"));
    ZulBindProperty<&TQamDatabase::SubQuery4, &TQamDatabase::SetSubQuery4>(c, QStringLiteral("SubQuery4"));
}

void addTable(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TQamTable"));
    ZulScriptClassOf<TQamTable> = &c;
    ZulBindDestructor<TQamTable>(c);
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {2, 3}, [cls](TScriptArgs &a) {
        auto *db = ZulPascalBind::fromScript<TQamDatabase *>(a[0]);
        auto table = std::make_unique<TQamTable>(db, a[1].toString(), a.count() > 2 && a[2].toBool());
        return TScriptValue::object(table.release(), cls, true);
    });
    ZUL_READ(c, TQamTable, DB);
    ZUL_READ(c, TQamTable, Query);
    ZUL_READ(c, TQamTable, Table);
    ZUL_READ(c, TQamTable, CacheID);
    ZUL_READ(c, TQamTable, FromCache);
    ZUL_METHOD(c, TQamTable, Next);
    ZUL_METHOD(c, TQamTable, Previous);
    ZUL_METHOD(c, TQamTable, MoveFirst);
    ZUL_METHOD(c, TQamTable, MoveLast);
    ZUL_METHOD(c, TQamTable, GetEOF);
    ZUL_METHOD(c, TQamTable, GetColCount);
    ZUL_METHOD(c, TQamTable, GetRowCount);
    ZulBindProperty<&TQamTable::GetEOF>(c, QStringLiteral("EOF"));
    ZulBindProperty<&TQamTable::GetColCount>(c, QStringLiteral("ColCount"));
    ZulBindProperty<&TQamTable::GetRowCount>(c, QStringLiteral("RowCount"));
    ZUL_METHOD(c, TQamTable, SkipLeadingRows);
    ZUL_METHOD(c, TQamTable, GetColumnName);
    ZUL_METHOD(c, TQamTable, GetColumnType);
    ZUL_METHOD(c, TQamTable, GetColumnTypeByName);
    ZUL_METHOD(c, TQamTable, FieldExists);
    ZUL_METHOD(c, TQamTable, IDName);
    ZUL_METHOD(c, TQamTable, ID);
    ZUL_METHOD(c, TQamTable, GetFields);
    ZUL_METHOD(c, TQamTable, GetAnsiFields);
    ZUL_METHOD(c, TQamTable, GetFieldByName);
    ZUL_METHOD(c, TQamTable, FieldByName);
    ZUL_METHOD(c, TQamTable, FieldByNameIfExists);
    ZUL_METHOD(c, TQamTable, GetFieldValueS);
    ZUL_METHOD(c, TQamTable, GetFieldValueAS);
    ZUL_METHOD(c, TQamTable, GetFieldValueL);
    ZUL_METHOD(c, TQamTable, GetFieldValueD);
    ZUL_METHOD(c, TQamTable, GetFieldValueB);
    ZUL_METHOD(c, TQamTable, GetIntFieldByName);
    ZUL_METHOD(c, TQamTable, GetAnsiFieldByName);
    ZUL_METHOD(c, TQamTable, GetFloatFieldByName);
    ZUL_METHOD(c, TQamTable, FieldAsString);
    ZUL_METHOD(c, TQamTable, FieldAsAnsiString);
    ZUL_METHOD(c, TQamTable, FieldAsInteger);
    ZUL_METHOD(c, TQamTable, FieldAsDouble);
    ZUL_METHOD(c, TQamTable, FieldAsBinaryString);
    ZUL_METHOD(c, TQamTable, FieldAsBlobBase64);
    ZUL_METHOD(c, TQamTable, FieldToFile);
    ZUL_METHOD(c, TQamTable, FieldAsStreamFile);
    ZUL_METHOD(c, TQamTable, FieldByNameAsStreamFile);
    ZUL_METHOD(c, TQamTable, ConvertToText);
    ZUL_METHOD(c, TQamTable, ConvertToXML);
}

void addInsertUpdateRow(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TQamInsertUpdateRow"));
    ZulScriptClassOf<TQamInsertUpdateRow> = &c;
    ZulBindDestructor<TQamInsertUpdateRow>(c);
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {2, 2}, [cls](TScriptArgs &a) {
        auto *db = ZulPascalBind::fromScript<TQamDatabase *>(a[0]);
        return TScriptValue::object(new TQamInsertUpdateRow(db, a[1].toString()), cls, true);
    });
    // Add(name, type, meta type, value, verify) or Add(name, type, value, verify).
    c.method(QStringLiteral("Add"), {4, 5}, [](void *p, TScriptArgs &a) {
        auto *row = static_cast<TQamInsertUpdateRow *>(p);
        if (a.count() == 5)
            row->Add(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(), a[4].toBool(), QByteArray());
        else
            row->Add(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toBool(), QByteArray());
        return TScriptValue();
    });
    ZUL_METHOD(c, TQamInsertUpdateRow, AddS);
    ZUL_METHOD(c, TQamInsertUpdateRow, AddL);
    ZUL_METHOD(c, TQamInsertUpdateRow, AddEI);
    ZUL_METHOD(c, TQamInsertUpdateRow, AddF);
    ZUL_METHOD(c, TQamInsertUpdateRow, AddD);
    ZUL_METHOD(c, TQamInsertUpdateRow, AddED);
    ZUL_METHOD(c, TQamInsertUpdateRow, AddB);
    ZUL_METHOD(c, TQamInsertUpdateRow, AddX);
    ZUL_METHOD(c, TQamInsertUpdateRow, AddStandardFields);
    ZUL_METHOD(c, TQamInsertUpdateRow, LoadDataFromQueryExt);
    ZUL_METHOD(c, TQamInsertUpdateRow, LoadDataFromQuery);
    ZUL_METHOD(c, TQamInsertUpdateRow, LoadDataFormQuery);
    ZUL_METHOD(c, TQamInsertUpdateRow, FindExists);
    ZUL_METHOD(c, TQamInsertUpdateRow, GetValue);
    ZUL_METHOD(c, TQamInsertUpdateRow, Clear);
    ZUL_METHOD(c, TQamInsertUpdateRow, Execute);
    ZUL_METHOD(c, TQamInsertUpdateRow, ExecuteS);
    ZUL_READ(c, TQamInsertUpdateRow, Count);
    ZUL_READ(c, TQamInsertUpdateRow, Query);
    ZUL_READ(c, TQamInsertUpdateRow, TableName);
    ZUL_READ(c, TQamInsertUpdateRow, TablePrimaryKey);
}

} // namespace

void ZulPascalSurfaceDatabase(TScriptLibrary &lib)
{
    TScriptClass &db = lib.addClass(QStringLiteral("TQamDatabase"));
    ZulScriptClassOf<TQamDatabase> = &db;
    addDatabaseQueries(db);
    addDatabaseTables(db);
    addDatabaseState(db);
    addTable(lib);
    addInsertUpdateRow(lib);
}
