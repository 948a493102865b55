// SANE through the program zulsane, one child process per list or scan, so that no backend
// runs in this process: backends cancel their reader threads asynchronously, which can leave
// a lock of the process held for ever, and a jammed device may hang in any call. A child that
// hangs is ended; its outcome is taken as soon as it is whole. Status numbers are SANE's own
// (SANE_Status: 0 good, 2 cancelled, 6 jammed, ...).
#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

// One device as SANE lists it.
struct TZulSaneDeviceInfo
{
    QString Name;    // "test:0", "pixma:04A91234_ABC": what zulsane scan takes
    QString Vendor;
    QString Model;   // the product name
    QString Type;
};

// The zulsane program and how long its runs may take.
struct TZulSaneProgram
{
    QString Path;
    std::chrono::milliseconds ListBound{std::chrono::seconds(30)};
    std::chrono::milliseconds ScanBound{std::chrono::minutes(10)};
    // How long a child may take to exit once its outcome is whole, or to answer a cancel.
    std::chrono::milliseconds Grace{std::chrono::seconds(2)};

    // zulsane next to the running program.
    static TZulSaneProgram Installed();
};

// Options by SANE name ("mode", "resolution", "br-x") and value as text, set in this order.
using TZulSaneOptions = QList<QPair<QString, QString>>;

class TZulSaneSession
{
public:
    static constexpr int32_t StatusGood = 0;
    static constexpr int32_t StatusCancelled = 2;
    // A child that ended or was ended without a whole outcome.
    static constexpr int32_t StatusIoError = 9;

    TZulSaneSession() = delete;

    // The devices SANE finds now, local and networked alike, backend by backend in the order
    // of SANE's configuration: each backend is asked in a child of its own, all at once, so
    // one that hangs or fails costs only its own devices (those that did not come within the
    // program's list bound). lBackend, when given, is the only one asked. Ends early, with
    // the backends that answered so far, once lGiveUp answers true or the program's end is
    // asked. Blocks the calling thread.
    static QList<TZulSaneDeviceInfo> Devices(const TZulSaneProgram &lProgram = TZulSaneProgram::Installed(),
                                             const QString &lBackend = {},
                                             const std::function<bool()> &lGiveUp = {});
};

// A SANE device by name; each acquisition opens it in a child of its own.
class TZulSaneDevice
{
public:
    explicit TZulSaneDevice(QString lName, TZulSaneProgram lProgram = TZulSaneProgram::Installed());

    // Sets lOptions in order and scans one frame into lImage: text values are "yes"/"no" or
    // "1"/"0" for a switch, a number for a whole or fixed-point value (every element of a
    // vector), the text itself otherwise; a name the device lacks or a value of the wrong kind
    // is status 4 (invalid). Gray and colour at 1, 8 and 16 bits; colour sent in three passes
    // is status 1 (unsupported). Blocks until the outcome is whole, lCancelled turns true
    // (StatusCancelled) or the scan bound passes (StatusIoError); SANE's status, StatusGood
    // with the image.
    int32_t Acquire(const TZulSaneOptions &lOptions, const std::atomic<bool> &lCancelled, QImage &lImage) const;

private:
    QString fName;
    TZulSaneProgram fProgram;
};
