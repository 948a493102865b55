// The error the system raises: a std::runtime_error that keeps its text as QString,
// Polish letters intact. Layers catch it at their edge and turn it into their own
// error code and text.
#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

class ZulError : public std::runtime_error
{
public:
    explicit ZulError(const QString &message)
        : std::runtime_error(message.toStdString()), fMessage(message) {}

    const QString &message() const noexcept { return fMessage; }

private:
    QString fMessage;
};

// The text of a caught error: a ZulError's own text, Polish letters intact; any other
// exception's what() read as UTF-8.
inline QString ZulErrorText(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const ZulError *>(&e))
        return error->message();
    return QString::fromUtf8(e.what());
}
