// SANE for the process: the library is initialised once, when it is first used, and stays so
// until the process ends (ending it unloads the backends, whose threads and buffers may
// still be in use); its devices are listed, opened by name, given options and read into an
// image. Status numbers are SANE's own (SANE_Status: 0 good, 2 cancelled, 6 jammed, ...).
#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

// One device as SANE lists it.
struct TZulSaneDeviceInfo
{
    QString Name;    // "test:0", "pixma:04A91234_ABC": what sane_open takes
    QString Vendor;
    QString Model;   // the product name
    QString Type;
};

class TZulSaneDevice;

class TZulSaneSession
{
public:
    static constexpr int32_t StatusGood = 0;
    static constexpr int32_t StatusCancelled = 2;

    TZulSaneSession() = delete;

    // The devices SANE finds now, local and networked alike; empty when it finds none or
    // SANE could not start.
    static QList<TZulSaneDeviceInfo> Devices();
    // Opens the device lName (its SANE name); null with lStatus set when it cannot be opened.
    static std::unique_ptr<TZulSaneDevice> Open(const QString &lName, int32_t &lStatus);

    // SANE's text for a status number.
    static QString StatusText(int32_t lStatus);
};

// An open SANE device. One acquisition at a time; Cancel may come from any thread.
class TZulSaneDevice
{
public:
    explicit TZulSaneDevice(void *lHandle);
    ~TZulSaneDevice();
    TZulSaneDevice(const TZulSaneDevice &) = delete;
    TZulSaneDevice &operator=(const TZulSaneDevice &) = delete;

    // Sets the option named lName (its SANE name: "mode", "resolution", "br-x") from text:
    // "yes"/"no" or "1"/"0" for a switch, a number for a whole or fixed-point value (every
    // element of a vector), the text itself otherwise. SANE's status; 4 (invalid) for a name
    // the device lacks or a value of the wrong kind.
    int32_t SetOption(const QString &lName, const QString &lValue);

    // Scans one frame into lImage: starts, reads until the end of the frame and ends the
    // acquisition. Gray and colour at 1, 8 and 16 bits; colour sent in three passes is not
    // read (status 1, unsupported). Blocks; SANE's status, StatusGood with the image.
    int32_t Acquire(QImage &lImage);
    // Ends an acquisition in progress: Acquire answers StatusCancelled. Any thread.
    void Cancel();

private:
    int32_t readFrame(QByteArray &lData, int32_t lBytesPerLine, int32_t &lLines);

    void *fHandle;
};
