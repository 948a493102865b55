#include "platform/ZulChildProcess.h"

#include "platform/ZulProgramEnd.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace {

constexpr int kChunk = 65536;

// The environment of this program with lChanges set over it, as execve takes it.
std::vector<QByteArray> environmentWith(const TZulChildProcess::TEnvironment &lChanges)
{
    std::vector<QByteArray> entries;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray text(*entry);
        const QByteArray name = text.left(text.indexOf('='));
        bool changed = false;
        for (const auto &change : lChanges)
            changed = changed || change.first == name;
        if (!changed)
            entries.push_back(text);
    }
    for (const auto &change : lChanges)
        entries.push_back(change.first + '=' + change.second);
    return entries;
}

std::vector<char *> pointersTo(std::vector<QByteArray> &lTexts)
{
    std::vector<char *> pointers;
    for (QByteArray &text : lTexts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void becomeChild(pid_t lParent, int lChannel, bool lErrorsInOutput, const char *lProgram,
                              char *const *lArguments, char *const *lEnvironment)
{
    // Killed with the thread that started it; a parent already gone is not waited for.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) == -1 || ::getppid() != lParent)
        ::_exit(127);
    const int errors = lErrorsInOutput ? lChannel : ::open("/dev/null", O_WRONLY);
    if (::dup2(lChannel, STDIN_FILENO) == -1 || ::dup2(lChannel, STDOUT_FILENO) == -1 || errors == -1 ||
        ::dup2(errors, STDERR_FILENO) == -1)
        ::_exit(127);
    // What this program blocks or ignores is not the child's business.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int signal : {SIGPIPE, SIGALRM, SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_DFL);
    ::execve(lProgram, lArguments, lEnvironment);
    ::_exit(127);
}

} // namespace

TZulChildProcess::~TZulChildProcess()
{
    Kill();
}

bool TZulChildProcess::Start(const QString &lProgram, const TEnvironment &lEnvironment, QString &lError)
{
    return start(lProgram, {}, lEnvironment, false, lError);
}

bool TZulChildProcess::StartTool(const QString &lProgram, const QStringList &lArguments,
                                 const TEnvironment &lEnvironment, QString &lError)
{
    return start(lProgram, lArguments, lEnvironment, true, lError);
}

bool TZulChildProcess::start(const QString &lProgram, const QStringList &lArguments,
                             const TEnvironment &lEnvironment, bool lErrorsInOutput, QString &lError)
{
    Kill();
    QByteArray program = QFile::encodeName(lProgram);
    if (::access(program.constData(), X_OK) != 0) {
        lError = QString::fromLocal8Bit(::strerror(errno));
        return false;
    }
    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) == -1) {
        lError = QString::fromLocal8Bit(::strerror(errno));
        return false;
    }
    std::vector<QByteArray> argumentTexts{program};
    for (const QString &argument : lArguments)
        argumentTexts.push_back(argument.toLocal8Bit());
    const std::vector<char *> arguments = pointersTo(argumentTexts);
    std::vector<QByteArray> environmentTexts = environmentWith(lEnvironment);
    const std::vector<char *> environment = pointersTo(environmentTexts);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeChild(parent, channel[1], lErrorsInOutput, program.constData(), arguments.data(), environment.data());
    const int error = errno;
    ::close(channel[1]);
    if (pid == -1) {
        ::close(channel[0]);
        lError = QString::fromLocal8Bit(::strerror(error));
        return false;
    }
    ::fcntl(channel[0], F_SETFL, ::fcntl(channel[0], F_GETFL) | O_NONBLOCK);
    fPid = pid;
    fChannel = channel[0];
    return true;
}

TZulChildProcess::TExchange TZulChildProcess::Exchange(const QByteArray &lRequest, const TWhole &lWhole,
                                                      const QDeadlineTimer &lDeadline, QByteArray &lAnswer)
{
    lAnswer.clear();
    if (fChannel == -1)
        return TExchange::OutputEnded;
    qsizetype written = 0;
    char buffer[kChunk];
    for (;;) {
        if (ZulProgramEndAsked())
            return TExchange::Ending;
        const bool writing = written < lRequest.size();
        pollfd watched[2] = {{fChannel, short(POLLIN | (writing ? POLLOUT : 0)), 0},
                             {ZulProgramEndDescriptor(), POLLIN, 0}};
        const qint64 left = lDeadline.remainingTime();
        const int ready = ::poll(watched, 2, left < 0 ? -1 : int(std::min<qint64>(left, 1 << 30)));
        if (ready == -1 && errno != EINTR)
            return TExchange::OutputEnded;
        if (ready == 0 && lDeadline.hasExpired())
            return TExchange::TimedOut;
        if (ready <= 0)
            continue;
        if (writing && (watched[0].revents & POLLOUT)) {
            const ssize_t sent = ::send(fChannel, lRequest.constData() + written,
                                        std::size_t(std::min<qsizetype>(lRequest.size() - written, kChunk)),
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0)
                written += sent;
            else if (sent == -1 && errno != EAGAIN && errno != EINTR)
                written = lRequest.size();  // the child is gone: what it said is read below
        }
        if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(fChannel, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0 || (got == -1 && errno != EAGAIN && errno != EINTR))
                return TExchange::OutputEnded;
            if (got > 0) {
                lAnswer.append(buffer, got);
                if (lWhole && lWhole(lAnswer))
                    return TExchange::Answered;
            }
        }
    }
}

bool TZulChildProcess::Running() const
{
    siginfo_t ended{};
    if (fPid == 0 || ::waitid(P_PID, id_t(fPid), &ended, WEXITED | WNOHANG | WNOWAIT) == -1 || ended.si_pid != 0)
        return false;
    // A child between documents says nothing: anything to read is its output's end.
    pollfd channel{fChannel, POLLIN, 0};
    return ::poll(&channel, 1, 0) == 0;
}

void TZulChildProcess::Kill()
{
    if (fPid != 0) {
        ::kill(fPid, SIGKILL);
        while (::waitpid(fPid, nullptr, 0) == -1 && errno == EINTR) {
        }
        fPid = 0;
    }
    if (fChannel != -1) {
        ::close(fChannel);
        fChannel = -1;
    }
}

void TZulChildProcess::Interrupt()
{
    if (fPid != 0)
        ::kill(fPid, SIGKILL);
}

void ZulEndProcessAfter(int lMs)
{
    ::signal(SIGALRM, SIG_DFL);
    sigset_t alarm;
    ::sigemptyset(&alarm);
    ::sigaddset(&alarm, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    itimerval timer{};
    timer.it_value.tv_sec = lMs / 1000;
    timer.it_value.tv_usec = (lMs % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}
