#include "platform/ZulServedWait.h"

#include "platform/ZulMainThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <atomic>
#include <exception>
#include <thread>

void ZulServeWhile(const std::function<void()> &lWork, const std::function<void()> &lServe,
                   const std::function<void()> &lStop)
{
    QAbstractEventDispatcher *const events = QAbstractEventDispatcher::instance();
    if (!lServe || !events) {
        lWork();
        return;
    }
    std::atomic<bool> done{false};
    std::exception_ptr failed;
    std::thread working([&] {
        try {
            lWork();
        } catch (...) {
            failed = std::current_exception();
        }
        done = true;
        events->wakeUp();
    });
    try {
        while (!done)
            lServe();
    } catch (...) {
        if (lStop)
            lStop();
        working.join();
        throw;
    }
    working.join();
    if (failed)
        std::rethrow_exception(failed);
}

void ZulServeMainWhile(const std::function<void()> &lWork)
{
    if (!ZulOnMainThread()) {
        lWork();
        return;
    }
    ZulServeWhile(lWork, [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
}
