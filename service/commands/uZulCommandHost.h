// IZulCommandHost, what the command interpreter and its commands ask of the service around
// them: the program's name, the channels' password, the devices, the clocks, the database,
// the settings file, the pools and the application's close.
#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TQamDatabase;
class TZulFiscalPrinter;
class TZulGPrinter;
class TZulPaymentTerminal;
class TZulCardPayments;
class TZulScanner;

// A configured device family by its list names, in list order.
template <class T>
using TZulDeviceEntries = std::vector<std::pair<QString, std::shared_ptr<T>>>;
using TZulFiscalPrinterEntries = TZulDeviceEntries<TZulFiscalPrinter>;

// The channels' password until the user sets one of their own. Everyone knows it, so it
// authorises only a channel whose peer is on this machine.
inline QString ZulBuiltInPassword()
{
    return QStringLiteral("QormaTelix");
}

// What the password a channel sent comes to.
enum class TZulPasswordCheck
{
    Accepted,
    Wrong,            // not the password the channel is set to (two empty ones match)
    BuiltInFromAfar,  // the built-in one, from a peer that is not local
};

// The one rule of the channels' passwords: lGiven must be lExpected, and the built-in password
// authorises only a local peer. Whether the peer is local is for the server that took the
// request to judge (the HTTP server also counts a page of another site as not local).
[[nodiscard]] inline TZulPasswordCheck ZulCheckPassword(const QString &lGiven, const QString &lExpected,
                                                        bool lLocalPeer)
{
    if (lGiven != lExpected)
        return TZulPasswordCheck::Wrong;
    if (lExpected == ZulBuiltInPassword() && !lLocalPeer)
        return TZulPasswordCheck::BuiltInFromAfar;
    return TZulPasswordCheck::Accepted;
}

class IZulCommandHost
{
public:
    virtual ~IZulCommandHost() = default;
    // The program's name and version as the greeting gives them.
    virtual QString ProgramTitle() const = 0;
    // The password a channel sends with PASSWORD; empty when the channels need none.
    virtual QString CommandPassword() const = 0;
    // The service's current fiscal printer, the printers set up first when there is none; null
    // when there is still none.
    virtual std::shared_ptr<TZulFiscalPrinter> InitialisePrinters() = 0;
    // The fiscal printers as the service lists them now; a session chooses among them.
    virtual TZulFiscalPrinterEntries FiscalPrinters() const = 0;
    // The payment terminals, page printers and scanners as the service lists them now, and
    // the service's current one of each (null when there is none); a session chooses among them.
    virtual TZulDeviceEntries<TZulPaymentTerminal> Terminals() const = 0;
    virtual std::shared_ptr<TZulPaymentTerminal> CurrentTerminal() const = 0;
    virtual TZulDeviceEntries<TZulGPrinter> GPrinters() const = 0;
    virtual std::shared_ptr<TZulGPrinter> CurrentGPrinter() const = 0;
    virtual TZulDeviceEntries<TZulScanner> Scanners() const = 0;
    virtual std::shared_ptr<TZulScanner> CurrentScanner() const = 0;
    // The wall clock the date and time commands answer.
    virtual QDateTime LocalNow() const = 0;
    // A command beyond the greetings arrived: the automatic disconnection of the printers
    // starts its idle count again.
    virtual void CommandArrived() = 0;
    // The clock that bounds the wait for a running command.
    virtual std::chrono::steady_clock::time_point Monotonic() const = 0;
    // One step of that wait: serve the calls queued to this thread, then pause briefly.
    virtual void WaitStep() = 0;
    // A command connected lPrinter: the documents whose close went unanswered on it are settled
    // by its document count, as the document pool settles them before its next document there.
    virtual void PrinterConnected(TZulFiscalPrinter &lPrinter) = 0;
    // Writes lLine to the service's main log.
    virtual void LogPrinter(const QString &lLine) = 0;

    // The service's job database; null when the service runs without one.
    virtual TQamDatabase *Database() = 0;
    // Why the service runs without its job database (a damaged file, a server out of
    // reach); empty when it has one or knows no reason.
    virtual QString DatabaseProblem() const = 0;
    // The full name of the settings file.
    virtual QString SettingsFile() const = 0;
    // The data folder, with a trailing separator.
    virtual QString DataFolder() const = 0;
    // Reads the settings file again; lReinitPrinters sets the fiscal printers up anew.
    virtual void ReloadSettings(bool lReinitPrinters) = 0;
    // Asks for the orderly close of the application; it follows on the main thread.
    virtual void CloseApplication() = 0;
    // Resumes the document pool and asks every channel for an immediate poll.
    virtual void RunLoop() = 0;
    // One run of the document pool over every waiting document.
    virtual void RunDocumentPool() = 0;
    // One run of the file pool: the stored job lID, or every waiting one for 0.
    virtual void RunFilePool(int32_t lID) = 0;
    // The script hook "fOnTimer" of every open window that has scripts.
    virtual void RunFormTimers() = 0;
    // Takes the job file lFileName in as a job of channel lSource without running the pools;
    // the new job row's id, or a negative error code with lError set.
    [[nodiscard]] virtual int32_t TakeJobFile(const QString &lFileName, int32_t lSource, QString &lError) = 0;
    // The card-payment dialog's bridge and the card transaction log; null when there is none.
    virtual TZulCardPayments *CardPayments() = 0;
};
