// Texts the service's units share: messages in the user's language and the moment a row is
// written.
#pragma once

#include "ZulApp.h"

#include <QDateTime>
#include <QString>

// S translated by the application's translation service; S itself without one.
inline QString ZulTTL(const QString &S)
{
    return APP ? APP->TTL(S) : S;
}

// Now as a date-time column value.
inline QString ZulNowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
