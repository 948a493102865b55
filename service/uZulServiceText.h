// Texts the service's units share: messages in the user's language (ZulTTL, from core) and
// the moment a row is written.
#pragma once

#include "core/ZulDateTime.h"
#include "core/ZulTranslate.h"

#include <QString>

// Now as a date-time column value.
inline QString ZulNowText()
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), Now());
}
