// TZulFiscalLinkDriver: the base of the drivers that talk to the device themselves over the
// base's link (Bluetooth, TCP or serial) under one busy flag. It connects, answers whether the
// device still answers and disconnects once for them. It opens the link the address names (the
// owner's Bluetooth socket, TCP, or the serial port with its retries) and gives a device that
// fails to identify itself a second chance; a driver says what differs in that, how it greets
// the device, and what a disconnect forgets.
#pragma once

#include "devices/ZulLinkBusy.h"
#include "devices/ZulLinkOpening.h"
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include <QString>

#include <cstdint>
#include <functional>

class TZulFiscalLinkDriver : public TZulFiscalPrinterBase
{
public:
    using TZulFiscalPrinterBase::TZulFiscalPrinterBase;

    // With lAutoDisconnect false and Connected: true at once. Otherwise disconnects, keeps
    // lCom, lIP and lPort, forgets the last error, opens the link (openLink) and greets the
    // device (greetDevice); false when either fails.
    bool Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool lAutoDisconnect) override;
    // The link is open and the device answers the driver's check (answersCheck); otherwise
    // disconnects and answers false. Never raises.
    bool Connected() override;
    // The link is open; nothing is sent.
    bool FastConnected() override;
    // Forgets what the driver keeps of the device's open document (forgetDocument) and closes
    // the link once a running exchange has ended. Always true.
    bool Disconnect() override;

protected:
    // How the owner's Bluetooth socket is opened: the attempts, with a pause of 3 x 100 ms
    // pumping the owner's messages between them, and what is logged.
    struct BluetoothOpening
    {
        enum class Log
        {
            Nothing,
            Failure,     // "Error[<error>]" when the last attempt fails
            EachAttempt, // "Bluetooth: Connecting..." before each, "Bluetooth: Fail! [<error>]" after each failure
        };
        int attempts = 1;
        Log log = Log::Nothing;
    };

    // Opens the link to the kept address: the owner's Bluetooth socket (openBluetoothLink)
    // when the owner uses one, TCP when an IP is kept, else the serial port (openSerialLink);
    // see ZulLinkOpening for TCP and the serial port. False with the error recorded and
    // nothing open.
    [[nodiscard]] bool openLink();
    // One attempt at the link to the kept address (ConnectLink here).
    [[nodiscard]] virtual bool reopenLink();
    // One attempt, logging nothing, here.
    virtual BluetoothOpening bluetoothOpening() const;
    // The three attempts of ZulLinkOpening::openSerial here.
    [[nodiscard]] virtual bool openSerialLink();
    // The serial settings line of attempt lAttempt here.
    virtual void logSerialAttempt(int lAttempt);
    // "Connect:<port>" here.
    virtual QString serialOpenedLine() const;
    // What the driver asks the device once the link is open; false fails the connect.
    [[nodiscard]] virtual bool greetDevice() = 0;
    // What Connected asks the device: true when it answers.
    [[nodiscard]] virtual bool answersCheck() = 0;
    // Nothing here: a driver that tracks the device's open document forgets it.
    virtual void forgetDocument();
    // Waits lMs milliseconds through the owner, which pumps its messages meanwhile; without an
    // owner, sleeps.
    void ownerWait(int32_t lMs) const;

    // lIdentify, the device's first answer on a new link. When it fails and the device gets a
    // second chance (secondGreeting): the failure logged (logFailedGreeting), 500 ms, a
    // disconnect, 500 ms, a serial port switched to its fall-back with hardware flow control
    // (logSerialAttempt 4), the link opened again (one attempt; "Error[<error>]" when it fails),
    // 500 ms, and lIdentify again; when that fails too, the failure logged, a disconnect, and
    // the error of lIdentify raised when its code is above 0. Without a second chance: a
    // disconnect and the connect fails with "Urządzenie nie odpowiedziało prawidłowo!", the
    // error of lIdentify kept as ConnectCause. Either way a failure whose device sent bytes
    // shows them in ConnectCause: "<error>, odebrano: <answer>" (LastAnswer).
    [[nodiscard]] bool identify(const std::function<bool()> &lIdentify);
    // Whether a device that failed to identify itself gets a second chance: on every link but
    // TCP here.
    virtual bool secondGreeting() const;
    // Nothing here.
    virtual void logFailedGreeting();

    // Held by every exchange on the link.
    TZulLinkBusy fBusy;

private:
    [[nodiscard]] bool openBluetoothLink();
    // lIdentify with the last answer forgotten before it.
    [[nodiscard]] bool identifiedBy(const std::function<bool()> &lIdentify);
    // lError and what the device answered last, when it answered anything.
    QString withAnswer(const QString &lError) const;
    ZulLinkOpening opening();
};
