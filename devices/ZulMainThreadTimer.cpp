// The main-thread timer: made there, ticking there, its tick cut off once it is freed.
#include "devices/ZulMainThreadTimer.h"

#include "platform/ZulMainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <mutex>

struct ZulMainThreadTimer::Shared
{
    std::mutex mutex;
    std::function<void()> tick;

    void run()
    {
        std::lock_guard lock(mutex);
        if (tick)
            tick();
    }
};

ZulMainThreadTimer::ZulMainThreadTimer(int lIntervalMs, std::function<void()> lTick, bool lActive)
    : fShared(std::make_shared<Shared>())
{
    fShared->tick = std::move(lTick);
    if (!QCoreApplication::instance())
        return;
    ZulRunOnMainThread([this, lIntervalMs, lActive, shared = fShared] {
        fTimer = new QTimer;
        fTimer->setInterval(lIntervalMs);
        QObject::connect(fTimer, &QTimer::timeout, [shared] { shared->run(); });
        if (lActive)
            fTimer->start();
    });
}

ZulMainThreadTimer::~ZulMainThreadTimer()
{
    {
        std::lock_guard lock(fShared->mutex);
        fShared->tick = nullptr;
    }
    if (!fTimer)
        return;
    if (QThread::currentThread() == fTimer->thread())
        delete fTimer;
    else
        fTimer->deleteLater();
}

void ZulMainThreadTimer::setActive(bool lActive)
{
    if (!fTimer)
        return;
    QMetaObject::invokeMethod(fTimer, [timer = fTimer, lActive] {
        if (!lActive)
            timer->stop();
        else if (!timer->isActive())
            timer->start();
    });
}
