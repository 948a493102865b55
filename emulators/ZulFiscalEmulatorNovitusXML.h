// TZulFiscalEmulatorNovitusXML: poses as a Novitus XML fiscal printer. It takes one packet at a
// time from a client, answers the queries it carries in one packet, prints receipts on the paper
// roll and keeps a minimal printer state, which lives in section "EmulatorNovitusXML" of the
// settings file between runs.
#pragma once

#include "emulators/ZulFiscalEmulatorBase.h"

#include <QStringList>

class IXMLNode;

class TZulFiscalEmulatorNovitusXML : public TZulFiscalEmulatorBase
{
public:
    // The error numbers a refused request leaves for the error query: no packet, no XML, or an
    // element it cannot carry out; a close whose amount is not the receipt's sum.
    static constexpr int32_t kRefused = 1046;
    static constexpr int32_t kWrongTotal = 2005;

    explicit TZulFiscalEmulatorNovitusXML(TZulEmulatorHost &AOwner);

    // Takes the bytes up to and including the first "</pakiet>" (all that came when it did not
    // come and they cannot begin a packet or reached kMaxCommandBytes) and handles them as one
    // request, its answers in one packet in the packet's code page, every value escaped. A
    // request that is no packet, or no XML, is refused: nothing is answered and the error
    // number becomes kRefused. The error query answers the error of the last request refused
    // since the previous query, 0 when none was. False while the packet is not whole.
    bool emulateCommand(TZulEmulatorIO &IO) override;

    int32_t LastError() const { return fLastError; }

private:
    void handleRequest(const QByteArray &lRequest);
    // Handles one element; false when the elements after it are not to be handled.
    bool handleElement(const IXMLNode &lElement);
    void receipt(const IXMLNode &lElement);
    bool closeReceipt(const IXMLNode &lElement);
    void cancelReceipt();
    void item(const IXMLNode &lElement);
    void receiptDiscount(const IXMLNode &lElement);
    void errorQuery();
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

    int32_t fLastError = 0;
    TZulEmulatorIO *fIO = nullptr; // the connection of the request being handled
    QStringList fAnswers;          // the answers of the request being handled
};
