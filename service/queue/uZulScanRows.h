// TZulScanRows: the scanners' records as scan rows of the job table zul_receipts (type
// Scan): a row starts Scanning and ends Scanned with the image in pdata, ScanCancelled, or
// Failed with the scanner's error; a row still scanning StaleSeconds after it started is
// ended Failed with ScanTimeout "Timout!" when the next scan starts.
#pragma once

#include "devices/scanner/ZulScanRecords.h"

#include <functional>

class TQamDatabase;

class TZulScanRows : public IZulScanRecords
{
public:
    static constexpr int32_t StaleSeconds = 900;

    // lDatabase: the service database; every call raises ZulError while it gives none.
    explicit TZulScanRows(std::function<TQamDatabase *()> lDatabase) : fDatabase(std::move(lDatabase)) {}

    int64_t ScanStarted(int32_t lSource, const QString &lScanner, const QDateTime &lNow) override;
    // The image goes in while the row still reads Scanning, so no reader sees Scanned
    // without it.
    void ScanDone(int64_t lId, const QByteArray &lBase64Bitmap) override;
    void ScanCancelled(int64_t lId) override;
    void ScanFailed(int64_t lId, int32_t lCode, const QString &lError) override;

private:
    TQamDatabase &database() const;

    std::function<TQamDatabase *()> fDatabase;
};
