// IZulScanRecords: where a scanner keeps the record of each scan and its outcome. The
// scanner knows nothing of how: the service keeps them as scan rows of its job table.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

class IZulScanRecords
{
public:
    virtual ~IZulScanRecords() = default;

    // Records a scan started at lNow on the scanner lScanner for the channel lSource, after
    // ending as timed out the records of scans still running that started long before lNow.
    // Answers the new record's id (above 0). Raises ZulError when it cannot be stored.
    virtual int64_t ScanStarted(int32_t lSource, const QString &lScanner, const QDateTime &lNow) = 0;
    // The outcomes of the running scan lId; a record that is no longer running is left
    // alone. Raise ZulError when the outcome cannot be stored.
    // The image, a Base64 BMP.
    virtual void ScanDone(int64_t lId, const QByteArray &lBase64Bitmap) = 0;
    virtual void ScanCancelled(int64_t lId) = 0;
    virtual void ScanFailed(int64_t lId, int32_t lCode, const QString &lError) = 0;
};
