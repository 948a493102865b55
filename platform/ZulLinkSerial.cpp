// Serial link on a terminal device: raw termios, exclusive hold, optional RS-485.
#include "platform/ZulLinkSerial.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct BaudConstant
{
    int rate;
    speed_t constant;
};

// The rates the terminal interface names. Others would need the kernel's own interface
// for arbitrary rates; fiscal printers and payment terminals use none of them.
constexpr BaudConstant kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool baudConstant(int rate, speed_t &constant)
{
    for (const BaudConstant &entry : kBaudRates) {
        if (entry.rate == rate) {
            constant = entry.constant;
            return true;
        }
    }
    return false;
}

tcflag_t sizeFlag(int byteSize)
{
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

tcflag_t parityFlags(ZulSerialSettings::Parity parity)
{
    using Parity = ZulSerialSettings::Parity;
    switch (parity) {
    case Parity::Odd:
        return PARENB | PARODD;
    case Parity::Even:
        return PARENB;
    case Parity::Mark:
        return PARENB | CMSPAR | PARODD;
    case Parity::Space:
        return PARENB | CMSPAR;
    case Parity::None:
        break;
    }
    return 0;
}

void makeRaw(termios &tio)
{
    // Bytes pass unchanged both ways: no line editing, echo, signals, translations or
    // parity marking; the modem status lines do not gate reading.
    tio.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag |= CREAD | CLOCAL;
    // At least one byte per read: with 0 a non-blocking read of nothing would look like the end.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
}

void setFlowControl(termios &tio, ZulSerialSettings::FlowControl flow)
{
    tio.c_iflag &= ~(IXON | IXOFF);
    tio.c_cflag &= ~CRTSCTS;
    switch (flow) {
    case ZulSerialSettings::FlowControl::XonXoff:
        tio.c_iflag |= IXON | IXOFF;
        tio.c_cc[VSTART] = 0x11;
        tio.c_cc[VSTOP] = 0x13;
        break;
    case ZulSerialSettings::FlowControl::Hardware:
        tio.c_cflag |= CRTSCTS;
        break;
    case ZulSerialSettings::FlowControl::None:
        break;
    }
}

}  // namespace

ZulSerialSettings ZulSerialSettings::fromCodes(int baudRate, int parity, int stopBits, int byteSize, int rsMode,
                                               int stream)
{
    ZulSerialSettings settings;
    if (baudRate < 1)
        return settings;
    settings.baudRate = baudRate;
    if (parity >= 0 && parity <= 4)
        settings.parity = static_cast<Parity>(parity);
    if (stopBits >= 1 && stopBits <= 3)
        settings.stopBits = static_cast<StopBits>(stopBits - 1);
    if (byteSize > 0)
        settings.byteSize = byteSize;
    settings.rs485 = rsMode == 1;
    if (stream >= 0 && stream <= 2)
        settings.flowControl = static_cast<FlowControl>(stream);
    return settings;
}

QString ZulLinkSerial::devicePath(const QString &portName)
{
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    bool isNumber = false;
    int number = portName.mid(3).toInt(&isNumber);
    if (!isNumber)
        number = 1;
    if (number < 1)
        return QString();
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
}

QString ZulLinkSerial::describe(const QString &portName)
{
    const QString path = devicePath(portName);
    if (path.isEmpty() || path == portName || portName.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return portName;
    return portName + QStringLiteral(" (") + path + QLatin1Char(')');
}

bool ZulLinkSerial::toTermios(const ZulSerialSettings &settings, termios &tio, QString &error)
{
    speed_t speed = B0;
    if (!baudConstant(settings.baudRate, speed)) {
        error = QStringLiteral("Unsupported baud rate: %1").arg(settings.baudRate);
        return false;
    }
    if (settings.byteSize < 5 || settings.byteSize > 8) {
        error = QStringLiteral("Unsupported number of data bits: %1").arg(settings.byteSize);
        return false;
    }
    makeRaw(tio);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    tio.c_cflag |= sizeFlag(settings.byteSize) | parityFlags(settings.parity);
    if (settings.stopBits != ZulSerialSettings::StopBits::One)
        tio.c_cflag |= CSTOPB;
    setFlowControl(tio, settings.flowControl);
    return true;
}

bool ZulLinkSerial::open(const QString &portName, const ZulSerialSettings &settings)
{
    close();
    fRs485Active = false;
    const QString path = devicePath(portName);
    if (path.isEmpty()) {
        setError(QStringLiteral("Invalid serial port name: %1").arg(portName));
        return false;
    }
    ZulFdGuard fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() == -1) {
        setError(errno, path);
        return false;
    }
    // flock binds every program that asks for it, root included; TIOCEXCL keeps out the
    // programs that open the port without asking.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == -1) {
        setError(errno == EWOULDBLOCK ? EBUSY : errno, path);
        return false;
    }
    if (::ioctl(fd.get(), TIOCEXCL) == -1) {
        setError(errno, path);
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd.get(), &tio) == -1) {
        setError(errno, path);
        return false;
    }
    QString error;
    if (!toTermios(settings, tio, error)) {
        setError(path + QStringLiteral(": ") + error);
        return false;
    }
    if (::tcsetattr(fd.get(), TCSANOW, &tio) == -1 || ::tcflush(fd.get(), TCIOFLUSH) == -1) {
        setError(errno, path);
        return false;
    }
    if (!setRs485(fd.get(), path, settings.rs485))
        return false;
    return adopt(fd.release(), Kind::Terminal);
}

bool ZulLinkSerial::setRs485(int fd, const QString &path, bool on)
{
    serial_rs485 rs485{};
    if (::ioctl(fd, TIOCGRS485, &rs485) == -1) {
        // A port that has no RS-485 mode (ENOTTY) is used as it is.
        if (errno == ENOTTY)
            return true;
        setError(errno, path);
        return false;
    }
    const bool isOn = (rs485.flags & SER_RS485_ENABLED) != 0;
    if (isOn == on) {
        fRs485Active = on;
        return true;
    }
    if (on) {
        // RTS drives the transmitter: raised while sending, dropped after.
        rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        rs485.flags &= ~static_cast<__u32>(SER_RS485_RTS_AFTER_SEND);
    } else {
        rs485.flags &= ~static_cast<__u32>(SER_RS485_ENABLED);
    }
    if (::ioctl(fd, TIOCSRS485, &rs485) == -1) {
        if (errno == ENOTTY)
            return true;
        setError(errno, path);
        return false;
    }
    fRs485Active = on;
    return true;
}
