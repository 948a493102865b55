// Novitus XML packets: element text, escaping, the code page boundary, whole replies and their
// parsed answer.
#include "ZulNovitusPacket.h"

#include "ZulCodePages.h"
#include "ZulXMLReader.h"

#include <algorithm>
#include <exception>

TZulNovitusElement::TZulNovitusElement(QStringView lName) : fName(lName.toString()) {}

TZulNovitusElement &TZulNovitusElement::attr(QStringView lName, QStringView lValue)
{
    fAttributes += QLatin1Char(' ');
    fAttributes += lName;
    fAttributes += QLatin1String("=\"");
    fAttributes += TZulNovitusPacket::Escape(lValue);
    fAttributes += QLatin1Char('"');
    return *this;
}

TZulNovitusElement &TZulNovitusElement::text(QStringView lText)
{
    fContent += TZulNovitusPacket::Escape(lText);
    return *this;
}

TZulNovitusElement &TZulNovitusElement::elements(QStringView lElements)
{
    fContent += lElements;
    return *this;
}

QString TZulNovitusElement::str() const
{
    QString element;
    element.reserve(fName.size() * 2 + fAttributes.size() + fContent.size() + 5);
    element += QLatin1Char('<');
    element += fName;
    element += fAttributes;
    element += QLatin1Char('>');
    element += fContent;
    element += QLatin1String("</");
    element += fName;
    element += QLatin1Char('>');
    return element;
}

QString TZulNovitusPacket::Escape(QStringView lText)
{
    QString escaped;
    escaped.reserve(lText.size());
    for (const QChar c : lText) {
        switch (c.unicode()) {
        case u'&':
            escaped += QLatin1String("&amp;");
            break;
        case u'<':
            escaped += QLatin1String("&lt;");
            break;
        case u'>':
            escaped += QLatin1String("&gt;");
            break;
        case u'"':
            escaped += QLatin1String("&quot;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString TZulNovitusPacket::Wrap(QStringView lElement)
{
    QString packet;
    packet.reserve(Open.size() + lElement.size() + Close.size());
    packet += Open;
    packet += lElement;
    packet += Close;
    return packet;
}

QByteArray TZulNovitusPacket::Encode(QStringView lPacket, TZulNovitusWire lWire)
{
    if (lWire == TZulNovitusWire::Utf8)
        return lPacket.toUtf8();
    return TZulCodePages::Encode(lPacket, TZulCodePage::Windows1250);
}

QString TZulNovitusPacket::Decode(QByteArrayView lBytes, TZulNovitusWire lWire)
{
    if (lWire == TZulNovitusWire::Utf8)
        return QString::fromUtf8(lBytes);
    return TZulCodePages::Decode(lBytes.toByteArray(), TZulCodePage::Windows1250);
}

// ---- TZulNovitusReplyReader -------------------------------------------------------------------

namespace {

const QByteArray &closeTag()
{
    static const QByteArray tag(TZulNovitusPacket::Close.data(), TZulNovitusPacket::Close.size());
    return tag;
}

const QByteArray &openTag()
{
    static const QByteArray tag(TZulNovitusPacket::Open.data(), TZulNovitusPacket::Open.size());
    return tag;
}

} // namespace

TZulNovitusReplyReader::State TZulNovitusReplyReader::add(QByteArrayView lBytes)
{
    fReceived += lBytes;
    if (fState == State::Whole)
        return fState; // the bytes wait for next()
    // The terminator may have begun in the bytes of the previous read.
    const qsizetype from = std::max<qsizetype>(0, fPending.size() - closeTag().size() + 1);
    fPending += lBytes;
    return scan(from);
}

TZulNovitusReplyReader::State TZulNovitusReplyReader::scan(qsizetype lFrom)
{
    const qsizetype close = fPending.indexOf(closeTag(), lFrom);
    if (close >= 0) {
        fEnd = close + closeTag().size();
        fState = State::Whole;
    } else {
        fEnd = -1;
        fState = fPending.size() > TZulNovitusPacket::MaxReplyBytes ? State::TooLong : State::Incomplete;
    }
    return fState;
}

TZulNovitusReplyReader::State TZulNovitusReplyReader::next()
{
    if (fState != State::Whole)
        return fState;
    fPending.remove(0, fEnd);
    return scan(0);
}

QByteArray TZulNovitusReplyReader::packet() const
{
    if (fState != State::Whole)
        return {};
    const qsizetype open = fPending.lastIndexOf(openTag(), fEnd - 1);
    const qsizetype start = open < 0 ? 0 : open;
    return fPending.sliced(start, fEnd - start);
}

// ---- TZulNovitusReply -------------------------------------------------------------------------

TZulNovitusReply::TZulNovitusReply(const QString &lText) : fDocument(std::make_unique<TXMLDocument>())
{
    fDocument->LoadFromCode(lText);
    try {
        fDocument->setActive(true);
    } catch (const std::exception &) {
        fCode = UnreadableCode;
        return;
    }
    const IXMLNode *root = fDocument->DocumentElement();
    if (!root || root->NodeName() != QLatin1String("pakiet")) {
        fCode = NoAnswerCode;
        return;
    }
    fAnswer = root->FirstChild();
}

TZulNovitusReply::~TZulNovitusReply() = default;

const IXMLNode *TZulNovitusReply::answerNamed(QStringView lName) const
{
    return fAnswer && fAnswer->NodeName() == lName ? fAnswer : nullptr;
}
