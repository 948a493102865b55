// Texts the service's units share: messages in the user's language (ZulTTL, from core) and
// the moment a row is written.
#pragma once

#include "core/ZulTranslate.h"

#include <QDateTime>
#include <QString>

// Now as a date-time column value.
inline QString ZulNowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
