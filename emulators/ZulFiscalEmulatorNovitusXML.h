// TZulFiscalEmulatorNovitusXML: poses as a Novitus XML fiscal printer. It takes one packet at a
// time from a client, answers the queries it carries in one packet, prints receipts on the paper
// roll and keeps a minimal printer state, which lives in section "EmulatorNovitusXML" of the
// settings file between runs.
#pragma once

#include "emulators/ZulFiscalEmulatorBase.h"
#include "emulators/ZulFiscalEmulatorState.h"

#include <QStringList>

class IXMLNode;

class TZulFiscalEmulatorNovitusXML : public TZulFiscalEmulatorBase
{
public:
    // The error number a refused request leaves for "blad".
    static constexpr int32_t kRefused = 1046;

    explicit TZulFiscalEmulatorNovitusXML(TZulFiscalEmulator &AOwner);

    // Takes the bytes up to and including the first "</pakiet>" (all that came when it did not
    // come and they cannot begin a packet or reached kMaxCommandBytes) and handles them as one
    // request. A request that is no packet, or no XML, is refused: nothing
    // is answered and the error number becomes kRefused. False while the packet is not whole.
    bool emulateCommand(TZulEmulatorIO &IO) override;
    void LoadState(const QString &lConfigFile) override;
    void SaveState(const QString &lConfigFile) const override;

    // The emulated printer. Server thread.
    const TZulEmulatorState &State() const { return fState; }
    int32_t LastError() const { return fLastError; }

private:
    void handleRequest(const QByteArray &lRequest);
    // Handles one element; false when the elements after it are not to be handled.
    bool handleElement(const IXMLNode &lElement);
    void receipt(const IXMLNode &lElement);
    bool closeReceipt(const IXMLNode &lElement);
    void cancelReceipt();
    void item(const IXMLNode &lElement);
    void information(const QString &lAction);
    void transactionInformation();
    void rates();
    void clearReceipt();

    void printHeader();
    void printFooter(const QString &lTitle, bool lBlank) const;
    QString dateText() const;
    QString timeText() const;
    void sendPacket() const;
    void sendAnswer(const QByteArray &lPacket) const;

    TZulEmulatorState fState;
    TZulEmulatorState fStateAsRead;  // as the settings file had it, or as it started
    int32_t fLastError = 0;
    TZulEmulatorIO *fIO = nullptr; // the connection of the request being handled
    QStringList fAnswers;          // the answers of the request being handled
};
