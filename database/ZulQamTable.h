// TQamTable: the rows a SELECT answered, read by the caller that ran the query: navigation,
// field values by index and by name in the layer's text form (encrypted and Base64-marked
// values unwrapped where the getter says so), blobs, and two renderings of the whole result
// (a fixed-width text table and an XML fragment per row).
#pragma once

#include "database/ZulDbResult.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class QBuffer;
class TQamDatabase;

// How the layer reads a field as a yes/no: "1", "yes", "true", "ok" and "tak" (trimmed, any
// case) are true, any other text false.
bool QamTrueText(const QString &lText);

class TQamTable
{
public:
    // Runs SQL (a leading "@" dropped) on DB through TQamDatabase::OpenResult, from the
    // query cache when lCache and the cache holds it. Without a connection, or when the
    // query stays unopened, the result reads as empty. Raises ZulError with the server's
    // message for an ordinary SQL error.
    TQamTable(TQamDatabase *DB, const QString &SQL, bool lCache);
    // A result over rows already fetched; lCacheID names the cached copy they are, -1 none.
    TQamTable(TQamDatabase *DB, const QString &SQL, std::shared_ptr<const TQamResultData> lData,
              int32_t lCacheID = -1, bool lFromCache = false);

    TQamTable(const TQamTable &) = delete;
    TQamTable &operator=(const TQamTable &) = delete;

    TQamDatabase *DB() const { return fDB; }
    const QString &Query() const { return fQuery; }
    // The table after the query's first " from ", up to the next blank; empty when none.
    const QString &Table() const { return fTable; }
    // The serial number of the cached rows in use; -1 when the rows are not cached.
    int32_t CacheID() const { return fCacheID; }
    // The rows came from the query cache and the query did not run.
    bool FromCache() const { return fFromCache; }

    // ---- Navigation --------------------------------------------------------------------------
    // Each answers GetEOF() after moving; Previous answers whether the cursor is now at or
    // before the first row. The cursor is this result's own.
    bool Next();
    bool Previous();
    bool MoveFirst();
    bool MoveLast();
    // Past the last row; true for a result without rows.
    bool GetEOF() const;
    int32_t GetColCount() const;
    // The rows, less those skipped by SkipLeadingRows.
    int32_t GetRowCount() const;
    // Moves past the first lRows rows, which belong to an offset the server could not apply.
    void SkipLeadingRows(int32_t lRows);

    // ---- Columns -------------------------------------------------------------------------------
    // The name as the server reports it; empty for an index out of range.
    QString GetColumnName(int32_t I) const;
    // The type of the table's column I, counted in the table's own order, as the
    // connection's column metadata gives it ("int", "varchar(40)"); empty when unknown.
    QString GetColumnType(int32_t I) const;
    // The type of the table's column of that name; empty when unknown.
    QString GetColumnTypeByName(const QString &FieldName) const;
    // The result has the column (without regard to case).
    bool FieldExists(const QString &FieldName) const;
    // The table's primary-key column: "id" unless the connection names another.
    QString IDName() const;
    // The primary key of the current row as an integer; -1 when no table is known, the
    // column is missing or the value is no number.
    int32_t ID() const;

    // ---- Values of the current row (empty, "0" or 0 off the rows or for a bad index) ----------
    // The text form: blobs decoded (UTF-8; Windows-1250 on SQL Server), a NULL of a small
    // integer or floating-point column "0", other NULLs empty, dates in the process format;
    // then an encrypted value decrypted.
    QString GetFields(int32_t I) const;
    // GetFields in the ANSI code page; a blob's own bytes.
    QByteArray GetAnsiFields(int32_t I) const;
    // GetFields of the named column, with a "%base64%" value decoded (UTF-8). Raises ZulError
    // when the result has no such column.
    QString GetFieldByName(const QString &FieldName) const;
    QString FieldByName(const QString &FieldName) const { return GetFieldByName(FieldName); }
    // GetFields / GetAnsiFields of the named column when it exists, else Default.
    QString FieldByNameIfExists(const QString &FieldName, const QString &Default) const;
    QByteArray FieldByNameIfExistsAnsi(const QString &FieldName, const QByteArray &Default) const;
    QString GetFieldValueS(const QString &FieldName) const { return FieldByNameIfExists(FieldName, QString()); }
    QByteArray GetFieldValueAS(const QString &FieldName) const;
    // The named value as an integer / a number in the process format; 0 when missing, NULL or no number.
    int32_t GetFieldValueL(const QString &FieldName) const;
    double GetFieldValueD(const QString &FieldName) const;
    // True for "1", "yes", "true", "ok" and "tak" in any case.
    bool GetFieldValueB(const QString &FieldName) const;
    // GetFieldByName read as an integer, 0 when no number; raises as GetFieldByName.
    int32_t GetIntFieldByName(const QString &FieldName) const;
    // GetAnsiFields of the named column; raises as GetFieldByName.
    QByteArray GetAnsiFieldByName(const QString &FieldName) const;
    // The named value as a number; 0 when missing or no number.
    double GetFloatFieldByName(const QString &FieldName) const;

    // The server's value as text (no "0" for NULL), then decrypted.
    QString FieldAsString(int32_t I) const;
    QByteArray FieldAsAnsiString(int32_t I) const;
    int32_t FieldAsInteger(int32_t I) const;
    double FieldAsDouble(int32_t I) const;
    // A blob's bytes, another value's ANSI text; then decrypted.
    QByteArray FieldAsBlob(int32_t I) const;
    // A blob as "%base64%" and its Base64 text, another value as FieldAsString; not decrypted.
    QString FieldAsBinaryString(int32_t I) const;

    // ---- Blobs -----------------------------------------------------------------------------------
    // A stream over FieldAsBlob, positioned at 0; nothing for a bad index or off the rows.
    std::unique_ptr<QBuffer> FieldAsStream(int32_t i) const;
    // A blob as "%base64%" and its Base64 text in lines of 76 characters (CR LF), another
    // value's ANSI text; then decrypted.
    QString FieldAsBlobBase64(int32_t I) const;
    // Writes FieldAsBlob of the named column to FileName, or to a new file in the temporary
    // folder when FileName is empty, and answers the file's name. Raises ZulError when the
    // column is missing or the file cannot be written.
    QString FieldToFile(const QString &FieldName, const QString &FileName) const;
    // Writes FieldAsBlob to lFileName, a "%base64%" value decoded; with CorrectBOM a leading
    // UTF-8 byte-order mark is dropped. True when the blob was not empty. Raises ZulError
    // when the file cannot be written.
    bool FieldAsStreamFile(int32_t i, const QString &lFileName, bool CorrectBOM) const;
    // The same for a named column; raises ZulError when the column is missing.
    bool FieldByNameAsStreamFile(const QString &FieldName, const QString &lFileName, bool CorrectBOM) const;

    // ---- Renderings ------------------------------------------------------------------------------
    // The whole result as a text table (columns at most 25 characters wide, CR LF lines);
    // leaves the cursor after the last row.
    QString ConvertToText();
    // The current row as an XML element groupName: one child element per column; an empty
    // date reads empty; a value longer than 300 characters or holding "<" or ">" becomes
    // "<![CDATA[%base64%" + the Base64 of its bytes + "]]>" with Attachments, else empty;
    // "&" is written as "&amp;". Add is inserted before the closing tag unchanged.
    QString ConvertToXML(const QString &Add, bool Attachments, const QString &groupName) const;

private:
    const QVariant *Value(int32_t I) const;
    QMetaType Type(int32_t I) const;
    bool IsBlob(int32_t I) const;
    // The named column's index; raises ZulError when there is none.
    int32_t IndexOrRaise(const QString &FieldName) const;
    // The server's value as text; empty for a NULL or no value.
    QString TextForm(const QVariant *lValue) const;
    QByteArray Bytes(int32_t I) const;
    QString Decrypt(QString S) const;
    QByteArray DecryptAnsi(const QByteArray &S) const;

    TQamDatabase *fDB;
    QString fQuery;
    QString fTable;
    std::shared_ptr<const TQamResultData> fData;
    int32_t fCursor = 0;
    int32_t fdecLimitA = 0;
    int32_t fCacheID = -1;
    bool fFromCache = false;
};
