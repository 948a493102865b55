// The device lists' thread rules and the numbered device sections.
#include "service/uZulPrinterDevices.h"

#include "core/ZulIniFiles.h"

#include <QCoreApplication>
#include <QThread>

namespace {

bool onMainThreadOrWithoutApp()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

void ZulRunOnMainThread(const std::function<void()> &lWork)
{
    if (onMainThreadOrWithoutApp()) {
        lWork();
        return;
    }
    // The exception is carried back to the calling thread rather than escaping the loop.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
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

void ZulDeleteOnMainThread(const std::function<void()> &lDelete)
{
    if (onMainThreadOrWithoutApp())
        lDelete();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), lDelete, Qt::QueuedConnection);
}

QStringList ZulDeviceSections(const TIniFile &lINI, const QString &lPrefix)
{
    QStringList sections;
    for (int32_t number = 1; number <= 99; ++number) {
        const QString section = lPrefix + QString::number(number);
        if (!lINI.ReadString(section, QStringLiteral("Name"), QString()).isEmpty())
            sections << section;
    }
    return sections;
}
