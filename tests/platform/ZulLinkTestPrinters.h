// Failure messages of the link tests: bytes as escaped text, statuses by name.
#pragma once

#include "platform/ZulLink.h"

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            *out << c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            *out << "\\x" << kHex[byte >> 4] << kHex[byte & 0xF];
        }
    }
    *out << '"';
}

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(ZulLinkStatus status, std::ostream *out)
{
    switch (status) {
    case ZulLinkStatus::Ok:
        *out << "Ok";
        return;
    case ZulLinkStatus::TimedOut:
        *out << "TimedOut";
        return;
    case ZulLinkStatus::LimitReached:
        *out << "LimitReached";
        return;
    case ZulLinkStatus::Closed:
        *out << "Closed";
        return;
    case ZulLinkStatus::Failed:
        *out << "Failed";
        return;
    }
}
