// FtpPeer: the control and data connections on plain POSIX calls.
#include "tests/peers/FtpPeer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void closeFd(int &lFd)
{
    if (lFd >= 0)
        ::close(lFd);
    lFd = -1;
}

// A socket listening on 127.0.0.1 at a free port; -1 when none can be had.
int listenOnLoopback(uint16_t &lPort)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == -1 || ::listen(fd, 4) == -1 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == -1) {
        closeFd(fd);
        return -1;
    }
    lPort = ntohs(address.sin_port);
    return fd;
}

QByteArray unixLine(const QString &lName, int64_t lSize)
{
    return "-rw-r--r--    1 ftp      ftp      " + QByteArray::number(lSize) + " Jan 02  2024 " + lName.toUtf8() +
           "\r\n";
}

// A path's last part: the peer serves one folder.
QString baseName(const QString &lPath)
{
    return lPath.section(QLatin1Char('/'), -1);
}

int64_t realSize(const FtpPeer::File &lFile)
{
    return lFile.content.size() + lFile.repeatBytes;
}

} // namespace

FtpPeer::~FtpPeer()
{
    stop();
}

bool FtpPeer::start()
{
    if (fThread.joinable() || ::pipe2(fWake, O_CLOEXEC) == -1)
        return false;
    fListen = listenOnLoopback(fPort);
    if (fListen == -1)
        return false;
    fThread = std::thread([this] { run(); });
    return true;
}

void FtpPeer::stop()
{
    if (fThread.joinable()) {
        fStopping = true;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fWake[1], &byte, 1);
        fThread.join();
    }
    closeFd(fListen);
    closeFd(fWake[0]);
    closeFd(fWake[1]);
}

void FtpPeer::addFile(const QString &lName, const File &lFile)
{
    std::lock_guard lock(fMutex);
    fFiles.insert(lName, lFile);
}

void FtpPeer::setListingPadding(const QByteArray &lLine, int64_t lCount)
{
    std::lock_guard lock(fMutex);
    fPaddingLine = lLine;
    fPaddingCount = lCount;
}

QStringList FtpPeer::commands() const
{
    std::lock_guard lock(fMutex);
    return fCommands;
}

// Waits for a client or the stop; each control connection is served to its end.
void FtpPeer::run()
{
    while (!fStopping) {
        pollfd fds[2] = {{fListen, POLLIN, 0}, {fWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
            continue;
        int control = ::accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (control >= 0) {
            serve(control);
            closeFd(control);
        }
    }
}

bool FtpPeer::answer(int lControl, const QByteArray &lLine)
{
    const QByteArray line = lLine + "\r\n";
    return sendAll(lControl, line.constData(), line.size());
}

void FtpPeer::serve(int lControl)
{
    int passive = -1;
    QString renaming;
    QByteArray input;
    bool open = answer(lControl, "220 FtpPeer ready");
    while (open && !fStopping) {
        const qsizetype end = input.indexOf("\r\n");
        if (end < 0) {
            pollfd fds[2] = {{lControl, POLLIN, 0}, {fWake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN))
                break;
            char buffer[4096];
            const ssize_t got = ::recv(lControl, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            input.append(buffer, got);
            continue;
        }
        const QByteArray line = input.left(end);
        input.remove(0, end + 2);
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
        const QString argument = space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
        {
            std::lock_guard lock(fMutex);
            fCommands.append(verb == "PASS" ? QStringLiteral("PASS") : QString::fromUtf8(line));
        }
        if (verb == "USER") {
            open = answer(lControl, "331 Password please");
        } else if (verb == "PASS") {
            open = answer(lControl, "230 Logged in");
        } else if (verb == "PWD") {
            open = answer(lControl, "257 \"/\" is the current folder");
        } else if (verb == "CWD") {
            open = answer(lControl, "250 Done");
        } else if (verb == "RNFR") {
            renaming = baseName(argument);
            open = answer(lControl, "350 Name taken");
        } else if (verb == "RNTO" || verb == "DELE") {
            std::unique_lock lock(fMutex);
            const File file = fFiles.take(verb == "RNTO" ? renaming : baseName(argument));
            if (verb == "RNTO")
                fFiles.insert(baseName(argument), file);
            lock.unlock();
            open = answer(lControl, "250 Done");
        } else if (verb == "MKD") {
            open = answer(lControl, "257 Made");
        } else if (verb == "TYPE" || verb == "NOOP") {
            open = answer(lControl, "200 OK");
        } else if (verb == "EPSV" || verb == "PASV") {
            uint16_t port = 0;
            closeFd(passive);
            passive = listenOnLoopback(port);
            open = verb == "EPSV" ? answer(lControl, "229 Passive (|||" + QByteArray::number(port) + "|)")
                                  : answer(lControl, "227 Passive (127,0,0,1," + QByteArray::number(port >> 8) + ',' +
                                                         QByteArray::number(port & 0xff) + ')');
        } else if (verb == "SIZE") {
            std::unique_lock lock(fMutex);
            const auto file = fFiles.constFind(baseName(argument));
            const bool found = file != fFiles.cend();
            const bool hidden = found && file->hideSize;
            const int64_t size = !found ? 0 : file->announced >= 0 ? file->announced : realSize(*file);
            lock.unlock();
            open = answer(lControl, hidden  ? QByteArray("502 Not implemented")
                                    : found ? "213 " + QByteArray::number(size)
                                            : QByteArray("550 No such file"));
        } else if (verb == "LIST" || verb == "RETR") {
            std::unique_lock lock(fMutex);
            const auto found = fFiles.constFind(baseName(argument));
            const bool exists = verb == "LIST" || found != fFiles.cend();
            const File file = exists && verb == "RETR" ? *found : File{};
            lock.unlock();
            if (!exists) {
                open = answer(lControl, "550 No such file");
                continue;
            }
            const int data = acceptData(passive);
            if (data < 0) {
                open = answer(lControl, "425 No data connection");
                continue;
            }
            open = answer(lControl, "150 Here it comes");
            fSendingFile = verb == "RETR";
            const bool whole = verb == "LIST" ? sendListing(data) : sendFile(data, file);
            fSendingFile = false;
            int closing = data;
            closeFd(closing);
            if (open)
                open = answer(lControl, whole ? QByteArray("226 Transfer complete") : QByteArray("426 Transfer aborted"));
        } else if (verb == "QUIT") {
            answer(lControl, "221 Bye");
            break;
        } else {
            open = answer(lControl, "502 Not implemented");
        }
    }
    closeFd(passive);
}

// The data connection on the passive socket, which it uses up; -1 when none comes.
int FtpPeer::acceptData(int &lPassive)
{
    if (lPassive < 0)
        return -1;
    pollfd fds[2] = {{lPassive, POLLIN, 0}, {fWake[0], POLLIN, 0}};
    int data = -1;
    if (::poll(fds, 2, 10000) > 0 && (fds[0].revents & POLLIN) && !(fds[1].revents & POLLIN))
        data = ::accept4(lPassive, nullptr, nullptr, SOCK_CLOEXEC);
    closeFd(lPassive);
    return data;
}

bool FtpPeer::sendListing(int lData)
{
    QByteArray head;
    QByteArray padding;
    int64_t count = 0;
    {
        std::lock_guard lock(fMutex);
        for (auto it = fFiles.cbegin(); it != fFiles.cend(); ++it)
            head += unixLine(it.key(), it->announced >= 0 ? it->announced : realSize(*it));
        padding = fPaddingLine;
        count = fPaddingCount;
    }
    if (!sendAll(lData, head.constData(), head.size()))
        return false;
    // The padding goes in pieces of many lines, so hundreds of megabytes cost no more memory.
    const int64_t perPiece = padding.isEmpty() ? 0 : std::max<int64_t>(1, 65536 / padding.size());
    const QByteArray piece = padding.repeated(perPiece);
    for (int64_t sent = 0; sent < count; sent += perPiece) {
        const int64_t lines = std::min(perPiece, count - sent);
        if (!sendAll(lData, piece.constData(), lines * padding.size()))
            return false;
    }
    return true;
}

bool FtpPeer::sendFile(int lData, const File &lFile)
{
    if (!sendAll(lData, lFile.content.constData(), lFile.content.size()))
        return false;
    fSent += lFile.content.size();
    const QByteArray piece(65536, 'x');
    for (int64_t left = lFile.repeatBytes; left > 0;) {
        const int64_t size = std::min<int64_t>(left, piece.size());
        if (!sendAll(lData, piece.constData(), size))
            return false;
        fSent += size;
        left -= size;
    }
    while (lFile.trickle) {
        pollfd fds[1] = {{fWake[0], POLLIN, 0}};
        if (::poll(fds, 1, 100) != 0 || !sendAll(lData, "x", 1))
            return false;
        fSent += 1;
    }
    return true;
}

// Every byte, or false when the connection broke or the peer is stopping.
bool FtpPeer::sendAll(int lData, const char *lBytes, int64_t lSize)
{
    while (lSize > 0) {
        if (!waitWritable(lData))
            return false;
        const ssize_t written = ::send(lData, lBytes, static_cast<size_t>(lSize), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written == -1 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (written <= 0)
            return false;
        lBytes += written;
        lSize -= written;
    }
    return true;
}

bool FtpPeer::waitWritable(int lFd)
{
    pollfd fds[2] = {{lFd, POLLOUT, 0}, {fWake[0], POLLIN, 0}};
    return ::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN) && (fds[0].revents & POLLOUT);
}
