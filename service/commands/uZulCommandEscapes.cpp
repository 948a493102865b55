#include "service/commands/uZulCommandEscapes.h"

#include <QByteArrayView>

#include <utility>

namespace {

struct Escape
{
    const char *Name;
    char Byte;
};

// In the order they are replaced.
constexpr Escape kEscapes[] = {
    {"STX", '\x02'}, {"ETX", '\x03'}, {"TAB", '\x09'}, {"LF", '\x0A'},  {"CR", '\x0D'},
    {"ENQ", '\x05'}, {"BEL", '\x07'}, {"CAN", '\x18'}, {"DLE", '\x10'}, {"ESC", '\x1B'},
};

// Every occurrence of lToken, in any letter case, left to right, becomes lByte.
QByteArray replaceCaseless(const QByteArray &lText, const QByteArray &lToken, char lByte)
{
    const QByteArray lowerText = lText.toLower();
    const QByteArray lowerToken = lToken.toLower();
    QByteArray result;
    qsizetype from = 0;
    for (qsizetype at = lowerText.indexOf(lowerToken); at >= 0; at = lowerText.indexOf(lowerToken, from)) {
        result += QByteArrayView(lText).sliced(from, at - from);
        result += lByte;
        from = at + lToken.size();
    }
    result += QByteArrayView(lText).sliced(from);
    return result;
}

QByteArray decode(QByteArray lText, char lOpen, char lClose)
{
    for (const Escape &escape : kEscapes)
        lText = replaceCaseless(lText, lOpen + QByteArray(escape.Name) + lClose, escape.Byte);
    return lText;
}

} // namespace

QByteArray ZulDecodeSquareEscapes(QByteArray lText)
{
    return decode(std::move(lText), '[', ']');
}

QByteArray ZulDecodeBraceEscapes(QByteArray lText)
{
    return decode(std::move(lText), '{', '}');
}
