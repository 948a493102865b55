// TZulFiscalPrinterUtils: the class functions that drivers, emulators, the service and
// scripts use without a front object: amount and number texts with half-up rounding,
// hexadecimal and binary texts, word wrap and splitting, the Polish code-page conversions,
// the serial port and Bluetooth device lists and the protocol names. TZulFiscalPrinter
// derives from it, so each is also reachable as TZulFiscalPrinter::Name.
#pragma once

#include "core/ZulClasses.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// One log line: the sender (null for the Bluetooth lines) and the text.
using TLogEvent = std::function<void(TObject *Sender, const QString &S)>;

// A Bluetooth device a discovery found.
struct ZulBluetoothDeviceInfo
{
    QString address;  // "00:11:22:33:44:55"
    QString name;
    bool operator==(const ZulBluetoothDeviceInfo &) const = default;
};

// The Bluetooth service the whole program shares: it runs device discoveries and reports
// their end. The program's service works over QtBluetooth; tests put in one of their own.
class ZulBluetoothService
{
public:
    virtual ~ZulBluetoothService() = default;
    // Starts a discovery that runs at most timeoutMs; when it ends (whether or not it
    // found anything, and also when it fails) the service calls the handler given with
    // setFinishedHandler, on the main thread. False when it cannot start; no handler call then.
    [[nodiscard]] virtual bool startDiscovery(int timeoutMs) = 0;
    // Why the last startDiscovery failed.
    virtual QString errorString() const = 0;
    // The devices the last finished discovery found.
    virtual QList<ZulBluetoothDeviceInfo> discoveredDevices() const = 0;
    // The handler for the end of each discovery; set once by the class functions.
    virtual void setFinishedHandler(std::function<void()> handler) = 0;
};

class TZulFiscalPrinterUtils
{
public:
    // ---- Numbers and amounts -------------------------------------------------------------
    // Amounts are doubles; p <= 0 means the process-wide currency decimals throughout.

    // lValue nudged up by 1/10^(p+1) when its fraction at p places is half or more, so
    // that formatting to p places rounds its half up even when the binary value lies just
    // below it. Negative values are never nudged; NaN and infinities give 0.
    static double RoundCorrect(double lValue, int32_t lPrecision);
    // The amount with p decimals, halves rounded up, "." as separator, no grouping, no
    // currency sign, a leading "-" when negative, no blanks: 1234.565 gives "1234.57".
    // NaN and infinities give zero ("0.00").
    static QString CorrectD2S(double lValue, int32_t lPrecision);
    // A rounded to 2 decimals, halves up, as a number.
    static double CorrectD2D(double A);
    // The whole hundredths of B as integer text: 12.345 gives "1235", 0.5 gives "50".
    static QString CurrToStrD(double B);
    // B as fixed-point text with lPrec decimals (none when lPrec is 0 or less), halves
    // rounded up, "." as separator; with lTrunc, trailing zeros after the point are removed
    // and then a bare trailing ".". NaN and infinities give zero.
    static QString FloatToStrD(double B, int32_t lPrec, bool lTrunc);
    // S read with the process-wide decimal separator (blanks around it allowed); 0 when
    // S is no number or not finite.
    static double StrToFloatD(const QString &S);
    // S trimmed, cut at its first "." and then at its first ",", trimmed again, as a
    // 32-bit integer; lDefault when that is no integer.
    static int32_t StrToIntD(const QString &S, int32_t lDefault);
    static int32_t BoolToInt(bool B);
    // "1" or "0".
    static QString BoolToStrD(bool B);
    // "1" when B is 1, else "0".
    static QString BoolToStrD(int32_t B);
    // True for exactly "1", "t" or "T".
    static bool StrToBoolD(const QString &B);

    // ---- Text ----------------------------------------------------------------------------

    // Four upper-case hexadecimal digits: 6699 gives "1A2B".
    static QString W2H(uint16_t W);
    // Two upper-case hexadecimal digits.
    static QString B2H(uint8_t B);
    // Eight "0"/"1" characters, most significant bit first.
    static QString I2Binary(uint8_t Value);
    // S cut into pieces of at most L characters at white space (a character below code
    // 33), joined with C; a word longer than L is cut hard at L. L below 1 gives S unchanged.
    static QString WordWrap(const QString &S, int32_t L, const QString &C);
    // T cleared and filled with the pieces of S between occurrences of SP; empty pieces
    // only with lAddEmpty; the piece after the last SP only when it is not empty. An
    // empty SP gives S as the only piece.
    static void ExplodeStr(QStringList &T, const QString &S, const QString &SP, bool lAddEmpty);
    // Polish letters between text and the Mazovia code page: K 1 from the device, any
    // other K towards it. Towards the device each letter becomes the Windows-1250
    // character of its Mazovia code, and CR and LF are removed; from the device the
    // reverse, line breaks kept. Other characters pass unchanged.
    static QString Mazovia(const QString &S, int32_t K);
    // The same for ISO 8859-2 (six letters differ from Windows-1250).
    static QString ISO88592(const QString &S, int32_t K);
    // K 0: Polish letters as plain Latin letters, CR and LF removed; any other K: S unchanged.
    static QString NOPL(const QString &S, int32_t K);

    // ---- Devices and protocols -----------------------------------------------------------

    // The serial ports present, as device paths ("/dev/ttyS0", "/dev/ttyUSB0"): the form a
    // driver's Connect takes as its port.
    static QStringList getComListArray();
    // The same joined by "|".
    static QString getComList();
    // The serial ports, then one entry per Bluetooth device of the last discovery:
    // "@", the address with "-" for ":", "/", the name, ":", the name. Starts a discovery
    // of lTimeout ms first; with lWait waits for its end (at most lTimeout plus
    // DiscoveryGraceMs, over once the program's end is asked for), otherwise the devices are those of the discovery before. Without
    // a Bluetooth service, the serial ports only. Errors are logged, never raised.
    static QStringList getComBluetoothListArray(int32_t lTimeout, bool lWait);
    // The same entries joined by "|".
    static QString getComBluetoothList(int32_t lTimeout, bool lWait);
    // Does nothing and answers false.
    static bool BluetoothDiscoverDevices(int32_t lTimeout);
    // The 13 protocol names shown to users, in their fixed order.
    static QStringList getProtocolsArray();
    // The same joined by "|".
    static QString getProtocols();

    // ---- The shared Bluetooth state ------------------------------------------------------

    // How much longer than its time-out a waiting caller waits for a discovery's end.
    static constexpr int32_t DiscoveryGraceMs = 2000;
    // 0 no discovery running, 1 running with nobody waiting, 2 running with a caller waiting.
    static int32_t DiscoveryState();
    // Waits while a discovery runs (serving the events as they come on the main thread), at
    // most timeoutMs and no longer than the program's end. True when none runs at the end.
    static bool WaitForDiscoveryEnd(int32_t timeoutMs);
    // The program's Bluetooth service, made on first use over QtBluetooth; null when the
    // system has no usable adapter.
    static ZulBluetoothService *BluetoothService();
    // Puts in the service the class functions use (null: none), in place of the system's;
    // for tests. Call while no discovery runs.
    static void SetBluetoothService(std::shared_ptr<ZulBluetoothService> lService);
    // The log handler for the Bluetooth lines (the application sets its main-log writer).
    static void SetBluetoothLog(TLogEvent lLog);

protected:
    TZulFiscalPrinterUtils() = default;
};
