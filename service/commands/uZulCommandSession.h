// TZulCommandSession, the frame one command runs in: the devices it addresses (the current
// fiscal printer, payment terminal, page printer and scanner), the channel it came from and where its
// answers go. The document pool, each command script and each connection have their own
// session, so choosing a printer in one never changes it for another.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class TZulFiscalPrinter;
class TZulGPrinter;
class TZulPaymentTerminal;
class TZulScanner;
struct TZulCommandLine;

// The password a channel was authorised with: PASSWORD's or PASSWORDZUL's.
enum class TZulPassword
{
    Channel,
    Service,
};

// The transaction journal: the command lines of the document a session builds through the
// language, from its RECEIPT, START or INVOICE line on, kept for the record COMMIT makes.
class TZulCommandJournal
{
public:
    enum TType : int32_t
    {
        None = 0,
        Receipt = 1,
        Invoice = 2,
    };

    // A document's first line starts the journal afresh; from then on every line is kept as
    // its name, "#" and its argument text. True when lLine started a document.
    [[nodiscard]] bool Record(const TZulCommandLine &lLine);
    // Empties the journal: the document was recorded or given up.
    void Clear();

    TType Type() const { return fType; }
    const QStringList &Lines() const { return fLines; }

private:
    TType fType = None;
    QStringList fLines;
};

// The document a session builds through the language beside its journal: the running total
// of its sale lines, its buyer's tax number, whether the printer's count showed its close
// printed when the close's answer was lost, and the fiscal printer whose transaction lock it
// holds. The lock keeps the document pool and every other session out of the document until
// it ends; a session that ends with the lock held lets it go.
class TZulCommandDocument
{
public:
    TZulCommandDocument() = default;
    ~TZulCommandDocument() { ReleaseLock(); }
    TZulCommandDocument(const TZulCommandDocument &) = delete;
    TZulCommandDocument &operator=(const TZulCommandDocument &) = delete;

    double Total() const { return fTotal; }
    void setTotal(double lValue) { fTotal = lValue; }
    const QString &VATID() const { return fVATID; }
    void setVATID(const QString &lValue) { fVATID = lValue; }
    bool CountPrinted() const { return fCountPrinted; }
    void setCountPrinted(bool lValue) { fCountPrinted = lValue; }

    // True when this document holds lPrinter's transaction lock.
    bool HoldsLock(const std::shared_ptr<TZulFiscalPrinter> &lPrinter) const
    {
        return fLocked && fLocked == lPrinter;
    }
    // True when lPrinter's transaction lock is taken, by another session or the document pool.
    bool LockedElsewhere(const std::shared_ptr<TZulFiscalPrinter> &lPrinter) const;
    // Takes lPrinter's transaction lock for this document (LockTransaction); true when the
    // document holds it, also when it held it already. False leaves the printer's error.
    [[nodiscard]] bool TakeLock(const std::shared_ptr<TZulFiscalPrinter> &lPrinter);
    // Lets the lock this document holds go; nothing when it holds none.
    void ReleaseLock();

private:
    double fTotal = 0;
    QString fVATID;
    bool fCountPrinted = false;
    std::shared_ptr<TZulFiscalPrinter> fLocked;
};

class TZulCommandSession
{
public:
    // Receives the answers of finished commands (an answer file, a connection); may be empty.
    using TAnswerSink = std::function<void(const QStringList &lAnswers)>;

    // A session of channel lSource whose commands address lPrinter until one chooses another.
    TZulCommandSession(int32_t lSource, std::shared_ptr<TZulFiscalPrinter> lPrinter, TAnswerSink lSink = {})
        : fSource(lSource), fPrinter(std::move(lPrinter)), fSink(std::move(lSink))
    {
    }

    // The source code of the channel the commands came from.
    int32_t Source() const { return fSource; }
    // The job row the commands belong to; 0 for none.
    int32_t RecordId() const { return fRecordId; }
    void setRecordId(int32_t lValue) { fRecordId = lValue; }

    // The fiscal printer the session's commands address; null for none.
    const std::shared_ptr<TZulFiscalPrinter> &Printer() const { return fPrinter; }
    void setPrinter(std::shared_ptr<TZulFiscalPrinter> lPrinter) { fPrinter = std::move(lPrinter); }
    // The payment terminal, page printer and scanner the session's commands address; null
    // until a command's guard takes the service's current one or a command chooses another.
    const std::shared_ptr<TZulPaymentTerminal> &Terminal() const { return fTerminal; }
    void setTerminal(std::shared_ptr<TZulPaymentTerminal> lTerminal) { fTerminal = std::move(lTerminal); }
    const std::shared_ptr<TZulGPrinter> &GPrinter() const { return fGPrinter; }
    void setGPrinter(std::shared_ptr<TZulGPrinter> lPrinter) { fGPrinter = std::move(lPrinter); }
    const std::shared_ptr<TZulScanner> &Scanner() const { return fScanner; }
    void setScanner(std::shared_ptr<TZulScanner> lScanner) { fScanner = std::move(lScanner); }

    // Whether guarded commands ask for an authorised channel: on for the network channels,
    // off for command scripts and documents, which the service itself took in.
    bool VerifyPermission() const { return fVerifyPermission; }
    void setVerifyPermission(bool lValue) { fVerifyPermission = lValue; }
    // Set once the channel sent the right password, and by which of the two commands; it
    // lasts as long as the session, so a new connection never inherits a closed one's
    // authorisation.
    bool Authorized() const { return fAuthorizedBy[0] || fAuthorizedBy[1]; }
    bool AuthorizedBy(TZulPassword lBy) const { return fAuthorizedBy[int(lBy)]; }
    void setAuthorized(TZulPassword lBy) { fAuthorizedBy[int(lBy)] = true; }
    // Whether the channel's peer is on this machine: the built-in password, known to
    // everyone, authorises only such a channel. On for the service's own sessions.
    bool LocalPeer() const { return fLocalPeer; }
    void setLocalPeer(bool lValue) { fLocalPeer = lValue; }

    TZulCommandJournal &Journal() { return fJournal; }
    const TZulCommandJournal &Journal() const { return fJournal; }
    TZulCommandDocument &Document() { return fDocument; }

    // Hands lAnswers to the session's sink; nothing without one.
    void Deliver(const QStringList &lAnswers) const
    {
        if (fSink)
            fSink(lAnswers);
    }

private:
    int32_t fSource;
    int32_t fRecordId = 0;
    std::shared_ptr<TZulFiscalPrinter> fPrinter;
    std::shared_ptr<TZulPaymentTerminal> fTerminal;
    std::shared_ptr<TZulGPrinter> fGPrinter;
    std::shared_ptr<TZulScanner> fScanner;
    bool fVerifyPermission = false;
    bool fAuthorizedBy[2] = {false, false};
    bool fLocalPeer = true;
    TZulCommandJournal fJournal;
    TZulCommandDocument fDocument;
    TAnswerSink fSink;
};

// The command interpreter's entry: runs one command line in lSession and appends its answers
// to lAnswers; true when the command asks to break off the script it belongs to.
using TZulCommandRunner =
    std::function<bool(TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine)>;
// The same entry for a line its channel took apart already to look at it first: the command
// servers, which answer some lines themselves.
using TZulCommandLineRunner =
    std::function<bool(TZulCommandSession &lSession, QStringList &lAnswers, const TZulCommandLine &lLine)>;

// Cancels on the printer the document lSession left open, running its ROLLBACK through lRunner,
// for a session that ends (its client went away, its server stopped): the next document then
// finds the printer free, not this one's lines in it. The cancel's answers; none when the
// session holds no document.
QStringList ZulCancelOpenDocument(TZulCommandSession &lSession, const TZulCommandLineRunner &lRunner);
