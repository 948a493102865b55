#include "platform/ZulSocketAcceptor.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A failure that lasts until descriptors or memory are freed; any other one concerns the
// queued connection alone (reset by its peer meanwhile) or ends the queue for now.
bool RunsOutOfResources(int lError)
{
    return lError == EMFILE || lError == ENFILE || lError == ENOBUFS || lError == ENOMEM;
}

} // namespace

TZulSocketAcceptor::TZulSocketAcceptor(qintptr lListening, THandlers lHandlers, int lResumeMs)
    : fListening(lListening), fHandlers(std::move(lHandlers)), fResumeMs(lResumeMs),
      fNotifier(std::make_unique<QSocketNotifier>(lListening, QSocketNotifier::Read)),
      fResume(std::make_unique<QTimer>())
{
    fResume->setSingleShot(true);
    QObject::connect(fResume.get(), &QTimer::timeout, fNotifier.get(), [this] { fNotifier->setEnabled(true); });
    QObject::connect(fNotifier.get(), &QSocketNotifier::activated, fNotifier.get(), [this] { acceptQueued(); });
    fNotifier->setEnabled(true);
}

TZulSocketAcceptor::~TZulSocketAcceptor() = default;

void TZulSocketAcceptor::acceptQueued()
{
    for (int taken = 0; taken < kPerWakeUp;) {
        const int descriptor = ::accept4(int(fListening), nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                continue;
            if (RunsOutOfResources(error))
                wait(error);
            return;
        }
        ++taken;
        if (std::exchange(fFailing, false) && fHandlers.Recovered)
            fHandlers.Recovered();
        if (!fHandlers.Accepted || !fHandlers.Accepted(descriptor))
            ::close(descriptor);
    }
}

// The queued connection stays readable: the notifier rests until the next look.
void TZulSocketAcceptor::wait(int lError)
{
    fNotifier->setEnabled(false);
    fResume->start(fResumeMs);
    if (!std::exchange(fFailing, true) && fHandlers.Failing)
        fHandlers.Failing(QString::fromLocal8Bit(std::strerror(lError)));
}
