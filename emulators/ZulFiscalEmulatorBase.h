// TZulFiscalEmulatorBase, the base of the protocol emulators: the client connection a command
// comes on, the emulated printer's state, and the paper roll on which its printouts are laid
// out in the emulator log, each printout written in one piece when it ends.
#pragma once

#include "emulators/ZulFiscalEmulatorState.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

// A client connection as a protocol emulator sees it: the bytes that came and are not yet
// taken, and the way back to the client. Used on the host's server thread only.
class TZulEmulatorIO
{
public:
    virtual ~TZulEmulatorIO() = default;
    // The bytes received and not yet taken; an emulator removes what it takes from the front.
    // The host never lets it grow past TZulFiscalEmulatorBase::kMaxCommandBytes.
    virtual QByteArray &Input() = 0;
    // Writes the bytes to the client, unchanged and in order.
    virtual void Write(const QByteArray &lBytes) = 0;
};

// What a protocol emulator needs of its host: the logs, the way back to a client and the
// clock. The emulator host implements it.
class TZulEmulatorHost
{
public:
    // The lines of a printout, each after "EMU:", to the emulator log in one piece.
    virtual void LogRoll(const QStringList &lLines) const = 0;
    // "EMU:" and S to the device log.
    virtual void LowLogs(const QString &S) const = 0;
    // Writes the bytes, unchanged, to the connection H.
    virtual void ServerSendTXT(const QByteArray &S, TZulEmulatorIO &H) const = 0;
    // The clock of the printouts and the answers.
    virtual QDateTime Now() const = 0;

protected:
    ~TZulEmulatorHost() = default;
};

class TZulFiscalEmulatorBase
{
public:
    // The most bytes one command may take: an emulator takes a command that has not ended by
    // then as it is, and refuses it.
    static constexpr qsizetype kMaxCommandBytes = 64 * 1024;
    // The roll's width when an emulator is made.
    static constexpr int32_t kPaperWidth = 40;
    // The most lines of a document kept back before they are written all the same.
    static constexpr qsizetype kMaxPendingLines = 1000;

    TZulFiscalEmulatorBase(TZulEmulatorHost &AOwner, const QString &lProtocol);
    // Writes the lines still kept back.
    virtual ~TZulFiscalEmulatorBase();
    TZulFiscalEmulatorBase(const TZulFiscalEmulatorBase &) = delete;
    TZulFiscalEmulatorBase &operator=(const TZulFiscalEmulatorBase &) = delete;

    TZulEmulatorHost &Owner() const { return fOwner; }
    // "Posnet" or "NovitusXML".
    const QString &Protocol() const { return fProtocol; }
    int32_t PaperWidth() const { return PAPIER_WIDTH; }

    // Takes one command from the front of IO's input when a whole one is there (or the input
    // reached kMaxCommandBytes), carries it out and answers it on IO; false when the input
    // holds no whole command yet, which then stays for the next call. Server thread. The
    // base raises ZulError "Funkcja nie jest obsługiwana!:emulateCommand".
    virtual bool emulateCommand(TZulEmulatorIO &IO);
    // The emulated printer's state from, and to, its section of the settings file:
    // "Emulator" and the protocol ("EmulatorPosnet"). Saving writes only what changed since
    // the state was read.
    void LoadState(const QString &lConfigFile);
    void SaveState(const QString &lConfigFile) const;
    // The emulated printer. Server thread.
    const TZulEmulatorState &State() const { return fState; }

    // Called by the host after each command: the lines printed since the last printout ended are
    // written to the emulator log in one piece, unless a document is still open; a document's
    // lines are written when it ends (or is cancelled, or its close fails).
    void CommandDone() const;

    // ---- The paper roll (W is PAPIER_WIDTH) ---------------------------------------------------
    // The lines are kept back until the printout ends (endPrintout).
    // "@empty@" in any case writes the bare "EMU:" line; otherwise each line of the text
    // (split at line feeds, no line after a final one) padded to W between two bars; a longer
    // line is not cut.
    void printLine(const QString &S) const;
    // W dashes.
    void printSeparator() const;
    // The text trimmed and centred on W characters, an odd surplus on the left.
    void printCentered(const QString &S) const;
    // The left text in the left half, the right text right-aligned in the right half; both
    // trimmed.
    void printTwoColumns(const QString &lLeft, const QString &lRight) const;
    // Three trimmed texts: right-aligned in W div 3, centred in W div 3, right-aligned in the rest.
    void printThreeColumns(const QString &S1, const QString &S2, const QString &S3) const;
    // The label at the left edge and the value at the right edge, neither trimmed.
    void printLeftRight(const QString &lLabel, const QString &lValue) const;
    // The template with its fields (runs of "#", "<" and ">") filled from the values (one per
    // line of lValues) starting at index lFirst; right-aligned unless the run's last "<" or
    // ">" is a "<"; values never cut, missing ones blank. An empty template gives the values
    // text itself. Printed with printLine when lPrint.
    QString fillTemplate(const QString &lValues, const QString &lTemplate, int32_t lFirst, bool lPrint) const;
    // The left template filled from value 0 and the right one from value 1, on one line as a
    // label and a value.
    void printTemplatePair(const QString &lValues, const QString &lLeft, const QString &lRight) const;

    // S padded with C until it is at least lLen long, never cut: alignment 0 appends, 1 puts
    // in front, any other centres (a filler in front, then one after while still short, so an
    // odd surplus lands on the left). C must not be empty.
    static QString FillS(const QString &S, int32_t lLen, int32_t lAlign, const QString &C);

protected:
    // Writes the lines kept back to the emulator log in one piece: the printout has ended.
    void endPrintout() const;

    int32_t PAPIER_WIDTH = kPaperWidth;
    TZulEmulatorState fState;
    TZulEmulatorState fStateAsRead;  // as the settings file had it, or as it started

private:
    QString stateSection() const;

    TZulEmulatorHost &fOwner;
    QString fProtocol;
    // The lines of the printout in progress; printing is a const operation of the roll.
    mutable QStringList fPending;
};
