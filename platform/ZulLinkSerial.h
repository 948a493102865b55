// The serial device link: a terminal device in raw mode with the line settings a driver
// asks for (speed, data bits, parity including mark and space, stop bits, flow control,
// RS-485), held exclusively so that two drivers cannot share a port by accident.
#pragma once

#include "platform/ZulLinkDescriptor.h"

#include <termios.h>

struct ZulSerialSettings
{
    enum class Parity { None, Odd, Even, Mark, Space };
    // One and a half stop bits are sent as two: a UART makes that 1.5 with 5 data bits.
    enum class StopBits { One, Two, OneAndHalf };
    enum class FlowControl { None, XonXoff, Hardware };

    int baudRate = 9600;  // one of the standard rates, 50 to 4000000
    int byteSize = 8;     // data bits, 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    FlowControl flowControl = FlowControl::None;
    bool rs485 = false;

    // The settings the drivers keep as integer codes: the baud rate; parity 0 none, 1 odd,
    // 2 even, 3 mark, 4 space; stop bits 1 one, 2 two, 3 one and a half; data bits; RS-485
    // mode 1 on, anything else off; flow control ("stream") 0 none, 1 XON/XOFF, 2 hardware.
    // A baud rate below 1 gives 9600 baud, 8 data bits, no parity, one stop bit, RS-485 off,
    // whatever the other codes say. An unknown code, or data bits of 0 or less, keeps a new
    // port's value (no parity, one stop bit, 8 data bits, no flow control).
    static ZulSerialSettings fromCodes(int baudRate, int parity, int stopBits, int byteSize, int rsMode,
                                       int stream);
};

class ZulLinkSerial : public ZulLinkDescriptor
{
public:
    ZulLinkSerial() = default;

    // Opens the port named portName ("COMn" or an absolute device path, see devicePath) in
    // raw mode with settings, discarding whatever it held before; an open link is closed
    // first. RS-485 is switched on or off as settings say where the port has the mode; a port
    // without it is used as it is (rs485Active tells). False with lastError set when the name
    // gives no device, the settings cannot be applied (a non-standard baud rate, data bits
    // outside 5 to 8), the port is in use by another link or program, or the system refuses
    // a step; nothing is left open then.
    [[nodiscard]] bool open(const QString &portName, const ZulSerialSettings &settings);
    // RS-485 mode is on in the port (only ever after an open that asked for it).
    bool rs485Active() const { return fRs485Active; }

    // The device of a port name: an absolute path as it is; otherwise the number from the
    // name's fourth character on, 1 when there is none ("COM3" and "COM" give 3 and 1), names
    // /dev/ttyS(number - 1). Empty when the number is below 1.
    static QString devicePath(const QString &portName);
    // The port name for a log line: as it is, followed by the device in brackets when the
    // name is neither "COM..." nor a path, so that a mistaken value ("host:port", which opens
    // /dev/ttyS0) shows what was really opened.
    static QString describe(const QString &portName);
    // Puts tio in raw mode with settings applied, keeping its other fields. False with error
    // set, tio untouched, for a baud rate that is not a standard one or data bits outside 5 to 8.
    [[nodiscard]] static bool toTermios(const ZulSerialSettings &settings, termios &tio, QString &error);

private:
    [[nodiscard]] bool setRs485(int fd, const QString &path, bool on);

    bool fRs485Active = false;
};
