// Novitus XML packets: element text, escaping, the code page boundary, whole replies and their
// parsed answer.
#include "devices/fiscal/novitusxml/ZulNovitusPacket.h"

#include "core/ZulCodePages.h"
#include "core/ZulXMLReader.h"

#include <algorithm>
#include <exception>

namespace {

// A sale line with its discount is rarely longer: most elements are built without growing
// their text.
constexpr qsizetype TypicalElementLength = 320;

const char16_t *entityOf(char16_t c)
{
    switch (c) {
    case u'&':
        return u"&amp;";
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u'"':
        return u"&quot;";
    default:
        return nullptr;
    }
}

} // namespace

TZulNovitusElement::TZulNovitusElement(QStringView lName) : fName(lName.toString())
{
    fText.reserve(TypicalElementLength);
    fText += QLatin1Char('<');
    fText += fName;
}

TZulNovitusElement &TZulNovitusElement::attr(QStringView lName, QStringView lValue)
{
    fText += QLatin1Char(' ');
    fText += lName;
    fText += QLatin1String("=\"");
    TZulNovitusPacket::AppendEscaped(fText, lValue);
    fText += QLatin1Char('"');
    return *this;
}

TZulNovitusElement &TZulNovitusElement::attr(QStringView lName, QLatin1String lNumber)
{
    fText += QLatin1Char(' ');
    fText += lName;
    fText += QLatin1String("=\"");
    fText += lNumber;
    fText += QLatin1Char('"');
    return *this;
}

void TZulNovitusElement::openContent()
{
    if (fContentOpen)
        return;
    fText += QLatin1Char('>');
    fContentOpen = true;
}

TZulNovitusElement &TZulNovitusElement::text(QStringView lText)
{
    openContent();
    TZulNovitusPacket::AppendEscaped(fText, lText);
    return *this;
}

TZulNovitusElement &TZulNovitusElement::elements(QStringView lElements)
{
    openContent();
    fText += lElements;
    return *this;
}

QString TZulNovitusElement::str() const
{
    QString element;
    element.reserve(fText.size() + fName.size() + 4);
    element += fText;
    if (!fContentOpen)
        element += QLatin1Char('>');
    element += QLatin1String("</");
    element += fName;
    element += QLatin1Char('>');
    return element;
}

void TZulNovitusPacket::AppendEscaped(QString &lOut, QStringView lText)
{
    qsizetype plain = 0; // start of the run of characters that need no entity
    for (qsizetype i = 0; i < lText.size(); ++i) {
        const char16_t *entity = entityOf(lText[i].unicode());
        if (!entity)
            continue;
        lOut += lText.sliced(plain, i - plain);
        lOut += QStringView(entity);
        plain = i + 1;
    }
    lOut += lText.sliced(plain);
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

QString TZulNovitusPacket::Decode(const QByteArray &lBytes, TZulNovitusWire lWire)
{
    if (lWire == TZulNovitusWire::Utf8)
        return QString::fromUtf8(lBytes);
    return TZulCodePages::Decode(lBytes, TZulCodePage::Windows1250);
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
    // The last "<pakiet>" before the end, found searching forward: as a rule there is one, at 0.
    qsizetype start = 0;
    for (qsizetype open = fPending.indexOf(openTag(), 1); open >= 0 && open < fEnd;
         open = fPending.indexOf(openTag(), open + 1))
        start = open;
    if (start == 0 && fEnd == fPending.size())
        return fPending; // the whole buffer: shared, not copied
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
