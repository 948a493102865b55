// TZulFiscalEmulatorPosnet: poses as a Posnet fiscal printer. It takes one Posnet frame at a
// time from a client, checks it, carries out the command it names against the emulated
// printer's state, prints what the printer would print on the paper roll and answers with a
// Posnet frame. Its state lives in section "EmulatorPosnet" of the settings file between runs.
#pragma once

#include "emulators/ZulFiscalEmulatorBase.h"

#include <QDateTime>
#include <QStringList>

class TZulLineAdjustment;

class TZulFiscalEmulatorPosnet : public TZulFiscalEmulatorBase
{
public:
    explicit TZulFiscalEmulatorPosnet(TZulEmulatorHost &AOwner);

    // Takes the bytes up to and including the first ETX (or kMaxCommandBytes of them when no
    // ETX came by then) and answers them: "ERR\t?6" for a frame that does not run from STX to
    // ETX or has no check value, "ERR\t?5" for a wrong one (upper-case digits only), "ERR\t?1"
    // for an unknown mnemonic, "ERR\t?2\t", the mnemonic, a TAB and the tag for a missing
    // field; otherwise the command's answer. False while no ETX came and the bound is not
    // reached: the bytes wait for the rest of the frame.
    bool emulateCommand(TZulEmulatorIO &IO) override;

private:
    struct TCommand;
    static const TCommand kCommands[];

    void handleFrame(const QByteArray &lFrame);
    void sendReply(const QString &lText) const;
    void answer() const;
    void answerWith(const QStringList &lFields) const;
    bool missingField(const char *lRequired) const;
    // Answers "ERR", "?" and the code, and the mnemonic.
    void refuse(int32_t lCode) const;
    // Refuses an adjustment a sum of lBase cannot carry (TZulLineAdjustment::Fits); false when
    // it fits.
    bool outOfRange(const TZulLineAdjustment &lAdjustment, double lBase) const;
    // The adjustment the fields of the line being handled carry.
    TZulLineAdjustment lineAdjustment() const;

    // ---- The fields of the command being handled -----------------------------------------------
    bool hasParam(const char *lTag) const;
    QString getParam(const char *lTag) const;
    bool getParamBool(const char *lTag) const;
    double getParamFloat(const char *lTag, double lDefault = 0) const;
    int32_t getParamInt(const char *lTag) const;
    bool isParamDate(const char *lTag) const;
    double hundredths(const char *lTag) const;

    // ---- Commands ----------------------------------------------------------------------------
    void rtcset();
    void rtcget();
    void vatset();
    void vatget();
    void notImplementedLine();
    void hdrset();
    void hdrget();
    void ftrinfoset();
    void ftrinfoget();
    void opendrwr();
    void papfeed();
    void prnparamget();
    void prnwidthset();
    void prnwidthget();
    void dspcfgget();
    void currget();
    void notImplemented();
    void cashstaterep();
    void formstart();
    void formline();
    void formend();
    void trinit();
    void trfvinit();
    void trline();
    void trnipset();
    void trdiscntbill();
    void trpayment();
    void trend();
    void trendFailed(int32_t lCode);
    void trcancel();
    void trftrln();
    void trftrend();
    void stocash();
    void login();
    void logout();
    void cashierPrintout(const QString &lTitle);
    void cash();
    void scomm();
    void stot();
    void scnt();
    void sprn();
    void sdev();
    void sid();
    void acknowledge();

    void startDocument(int32_t lMode);
    void printPayment(const QString &lEntry) const;
    void printRates() const;

    // ---- Printouts ---------------------------------------------------------------------------
    // Kinds of header: 1 fiscal, 2 non-fiscal, 3 receipt, 4 the header text alone; of footer: 1
    // fiscal, 2 non-fiscal, 3 cancelled, others no kind line.
    void printHeader(int32_t lKind);
    void printFooter(int32_t lKind, bool lEmptyLine) const;
    void printHeaderText() const;
    // The moment's time as hh:nn.
    static QString timeText(const QDateTime &lMoment);
    QString dateText() const;
    bool printFormHeader(int32_t lForm, int32_t lVariant);
    bool printFormLine(int32_t lForm, int32_t lLine, const QString &lValues) const;
    bool printFormFooter() const;

    TZulEmulatorIO *fIO = nullptr;   // the connection of the command being handled
    QString fMnemonic;               // the command being handled
    QStringList fFields;             // its fields, tag and value each
};
