#pragma once

#include <QEvent>
#include <QEventLoop>
#include <QObject>

// Ends a modal show's loop when its window is hidden (closing hides it first).
class TZulModalWatch : public QObject
{
public:
    explicit TZulModalWatch(QEventLoop &lLoop) : fLoop(lLoop) {}
    bool eventFilter(QObject *, QEvent *lEvent) override
    {
        if (lEvent->type() == QEvent::Hide)
            fLoop.quit();
        return false;
    }

private:
    QEventLoop &fLoop;
};
