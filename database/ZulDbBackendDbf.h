// TQamDbfBackend: a folder of dBASE (.dbf) files read as tables through libshp's DBF
// reader. It answers "SELECT * FROM table" and "SELECT a, b FROM table"; writing is not
// supported. Texts are decoded with the code page the file names (Windows-1250 when none).
#pragma once

#include "database/ZulDbBackend.h"

#include <atomic>

class TQamDbfBackend : public TQamDbBackend
{
public:
    // lFolder holds the tables, one file "name.dbf" each (the name without regard to case).
    explicit TQamDbfBackend(const QString &lFolder);

    bool ThreadAffine() const override { return false; }
    // Raises ZulError when the folder does not exist.
    void Open() override;
    void Close() override { fOpen = false; }
    bool IsOpen() const override { return fOpen; }
    // Raises ZulError for any other statement, an unknown table or column, or a damaged file.
    TQamResultData Exec(const QString &SQL) override;
    // DBF files have no transactions: each of these raises ZulError.
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override { return false; }
    QStringList TableNames() override;

private:
    // The table files of the folder, "*.dbf" in any case.
    QStringList TableFiles() const;
    QString TableFile(const QString &lTable) const;

    QString fFolder;
    std::atomic<bool> fOpen{false};
};
