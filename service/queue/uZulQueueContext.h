// IZulQueueContext, all the job queue needs of the rest of the service: the database, the
// fiscal and page printers, the main log, the command interpreter and the pool's pause state. The
// application object provides it; the queue's units know nothing else of the service.
#pragma once

#include "service/uZulCardPayments.h"
#include "service/commands/uZulCommandSession.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TQamDatabase;
class TZulChangeMarks;
class TZulFiscalPrinter;
class TZulGPrinter;
class TZulPaymentTerminal;
class TZulTransactionLog;

class IZulQueueContext
{
public:
    virtual ~IZulQueueContext() = default;

    // The service database; null when the service runs without one.
    virtual TQamDatabase *Database() const = 0;
    // The change marks the pools' polls share; null when each poll asks the database.
    virtual TZulChangeMarks *ChangeMarks() { return nullptr; }
    // The tag of this run, stamped on the job rows it takes, so that runs sharing the
    // database never take one row twice nor mark another's work interrupted.
    virtual const QString &RunOwner() const = 0;

    // ---- Devices: any thread; the lists are read and rebuilt on the main thread ---------
    // The fiscal printer of that name as the device list looks it up ("@" falls back to the
    // current one); null when none matches.
    virtual std::shared_ptr<TZulFiscalPrinter> FindPrinter(const QString &lName) const = 0;
    // The current fiscal printer; null when there is none.
    virtual std::shared_ptr<TZulFiscalPrinter> Printer() const = 0;
    // Rebuilds the fiscal-printer list; false when reading the settings failed.
    virtual bool InitPrinters() = 0;
    // The page printer of that name as its list looks it up ("@" falls back to the current
    // one); null when none matches.
    virtual std::shared_ptr<TZulGPrinter> FindGPrinter(const QString &lName) const = 0;
    // The current page printer; null when there is none.
    virtual std::shared_ptr<TZulGPrinter> GPrinter() const = 0;
    // Rebuilds the page-printer list; false when reading the settings failed.
    virtual bool InitGPrinters() = 0;
    // The payment terminals; false when one is configured but cannot be driven (reported in
    // the main log).
    virtual bool InitTerminals() = 0;
    // The current payment terminal; null without one.
    virtual std::shared_ptr<TZulPaymentTerminal> Terminal() const = 0;
    // The card payment of zul_receipts row lDocument through the card-payment dialog on
    // lTerminal, waited for (see TZulCardPayments::PayDocument).
    virtual TZulCardOutcome PayByCard(std::shared_ptr<TZulPaymentTerminal> lTerminal, int32_t lDocument,
                                      double lAmount, const QString &lPrintConfirm) = 0;
    // The card transaction log; null without a database.
    virtual TZulTransactionLog *TransactionLog() = 0;
    // The ticks the printers stay connected after the last device use (or command that may use
    // them).
    static constexpr int32_t kIdleTicks = 60;
    // Restarts the countdown to the idle disconnection; called around every device use.
    virtual void setAutoDisconnectTimer(int32_t lValue) = 0;

    // ---- Logs and commands ----------------------------------------------------------------
    // One line of the main log.
    virtual void LogPrinter(const QString &S) = 0;
    // Runs one command line in lSession and appends its answers to lAnswers; true when the
    // command asks to break off the script it belongs to.
    virtual bool RunCmd(TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine) = 0;
    // The document type the command language's last transaction named; 0 for none.
    virtual int32_t LastDataTCPType() const = 0;

    // ---- The pool's pause state and settings ------------------------------------------------
    virtual bool DisablePool() const = 0;
    virtual void setDisablePool(bool lValue) = 0;
    // Resumes the document pool and asks the channels for a poll at their next tick.
    virtual void RunLoop() = 0;
    // A document whose device is missing fails for good instead of waiting (NoProbeOnError).
    virtual bool NoProbeOnError() const = 0;
    // A duplicate document is shown in a message as well as logged (ShowWarningDuplicateID).
    virtual bool ShowWarningDuplicateID() const = 0;
};

// The fiscal printer a job or document names: the current one for an empty name, else the
// one the list finds. The list is built first when it has no current printer (under
// AutoDisconnect the devices come up only when a job needs them). Null when none matches.
std::shared_ptr<TZulFiscalPrinter> ZulQueuePrinter(IZulQueueContext &lContext, const QString &lName);
// The page printer a document names, found the same way among the page printers.
std::shared_ptr<TZulGPrinter> ZulQueueGPrinter(IZulQueueContext &lContext, const QString &lName);
