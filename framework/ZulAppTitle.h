// The application's title (a script's Application.Title): what notifications and untitled boxes
// name the program by. Kept apart from Qt's display name, which the window system would append
// to every window's title.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVariant>

inline constexpr const char *kZulTitleProperty = "zulApplicationTitle";

// The title; empty without an application or before one was set.
inline QString ZulApplicationTitle()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app ? app->property(kZulTitleProperty).toString() : QString();
}

inline void SetZulApplicationTitle(const QString &lTitle)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(kZulTitleProperty, lTitle);
}
