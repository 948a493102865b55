// The main-thread predicate and the calls made there.
#include "platform/ZulMainThread.h"

#include <QApplication>
#include <QThread>

#include <exception>

namespace {

// Where the work goes: null when the caller runs it itself.
QCoreApplication *elsewhere()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app != nullptr && !ZulOnMainThread() ? app : nullptr;
}

} // namespace

// Asked for every log line: each thread keeps its answer for the application object and the
// application's thread it was found for, and asks Qt for its own thread only when they change.
bool ZulOnMainThread()
{
    struct TAnswer
    {
        const QCoreApplication *App = nullptr;
        const QThread *MainThread = nullptr;
        bool OnMain = false;
    };
    thread_local TAnswer answer;
    const QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    const QThread *mainThread = app->thread();
    if (answer.App != app || answer.MainThread != mainThread)
        answer = {app, mainThread, QThread::currentThread() == mainThread};
    return answer.OnMain;
}

bool ZulOnWidgetThread()
{
    return ZulOnMainThread() && qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

void ZulRunOnMainThread(const std::function<void()> &lWork)
{
    QCoreApplication *app = elsewhere();
    if (app == nullptr) {
        lWork();
        return;
    }
    // The exception is carried back to the calling thread rather than escaping the loop.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                lWork();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void ZulPostToMainThread(const std::function<void()> &lWork)
{
    if (QCoreApplication *app = elsewhere())
        QMetaObject::invokeMethod(app, lWork, Qt::QueuedConnection);
    else
        lWork();
}
