// TZulPosnetModel: what sets the online generation of Posnet printers apart from the classic
// one, in one place. The shared driver asks its model and never tests the generation itself.
#pragma once

#include "devices/fiscal/posnet/ZulPosnetErrors.h"

#include <QString>

struct TZulPosnetModel
{
    static const TZulPosnetModel &Classic();
    static const TZulPosnetModel &Online();

    // The wording of the refusals.
    TZulPosnetErrorTable errorTable;
    // TCP reads are paced (see TZulPosnetTransport).
    bool pacedTcp;
    // The clock is set to the second; otherwise to the minute.
    bool clockSeconds;
    // An invoice opens bare and its buyer, number and kind follow as commands of their own;
    // the buyer must then have a name.
    bool invoiceInSteps;
    // A refused line cancels the document before the error is raised.
    bool cancelsRefusedLine;
    // An other payment named "przelew" goes as a transfer.
    bool transferPayment;
    // Every form line is cut to 36 characters; otherwise only those of the default forms.
    bool shortFormLines;
    // The device log names the port and protocol at each serial attempt and notes a failed
    // greeting.
    bool detailedConnectLog;
    // The version name of a printer of this generation says "online".
    bool onlineName;

    // The device-log line of a serial port just opened.
    QString serialOpenedLine(const QString &lCom) const;
    // The device-log warning for a printer whose version name suggests the other
    // generation; empty when the name fits.
    QString versionWarning(const QString &lVersion) const;
};
