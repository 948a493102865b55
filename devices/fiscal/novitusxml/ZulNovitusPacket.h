// Novitus XML packets: the element text built with its values escaped, the packet's bytes in
// the link's code page, the reader that knows when a reply packet is whole, and the parsed reply
// with its answer element. The code page is applied here and nowhere else.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>

class IXMLNode;
class TXMLDocument;

// The code page of a link's packets: Windows-1250 on TCP and serial ports, UTF-8 over Bluetooth.
enum class TZulNovitusWire
{
    Windows1250,
    Utf8,
};

// One element's text: "<name a="v" ...>content</name>". Attribute values and text content are
// escaped, so that no value can end its element or start another.
class TZulNovitusElement
{
public:
    explicit TZulNovitusElement(QStringView lName);

    // Appends the attribute with lValue escaped.
    TZulNovitusElement &attr(QStringView lName, QStringView lValue);
    // Appends the attribute with a value that needs no escaping (a number).
    TZulNovitusElement &attr(QStringView lName, QLatin1String lNumber);
    // Appends lText, escaped, to the content.
    TZulNovitusElement &text(QStringView lText);
    // Appends ready element texts (built by TZulNovitusElement) to the content, unchanged.
    TZulNovitusElement &elements(QStringView lElements);

    // The element with its end tag, also when the content is empty.
    QString str() const;

private:
    // Ends the start tag before the first content.
    void openContent();

    QString fName;
    QString fText; // the start tag so far, then the content
    bool fContentOpen = false;
};

class TZulNovitusPacket
{
public:
    TZulNovitusPacket() = delete;

    static constexpr QLatin1String Open{"<pakiet>"};
    static constexpr QLatin1String Close{"</pakiet>"};
    // The longest reply taken: far above any answer a printer gives.
    static constexpr qsizetype MaxReplyBytes = 1 << 20;

    // Appends lText to lOut with "&" as "&amp;", "<" "&lt;", ">" "&gt;", '"' "&quot;";
    // everything else unchanged.
    static void AppendEscaped(QString &lOut, QStringView lText);
    // "<pakiet>", the element and "</pakiet>": no declaration, no line ends, no checksum.
    static QString Wrap(QStringView lElement);
    // The packet text in the link's code page; a character Windows-1250 lacks becomes "?".
    static QByteArray Encode(QStringView lPacket, TZulNovitusWire lWire);
    // Reply bytes as text, read in the link's code page.
    static QString Decode(const QByteArray &lBytes, TZulNovitusWire lWire);
};

// Collects the bytes of replies as they arrive, in pieces of any size. A reply is whole only
// once "</pakiet>" came; a reply without it is never completed here.
class TZulNovitusReplyReader
{
public:
    enum class State
    {
        Incomplete, // no "</pakiet>" yet
        Whole,      // packet() holds a reply
        TooLong,    // more than TZulNovitusPacket::MaxReplyBytes without "</pakiet>"
    };

    // Adds the bytes of one read; answers the state after them.
    State add(QByteArrayView lBytes);
    State state() const { return fState; }
    // The whole reply from its last "<pakiet>" through the first "</pakiet>" (from the first
    // byte when no "<pakiet>" came: the tail of a reply cut off); empty while not whole.
    QByteArray packet() const;
    // Drops the whole reply and looks for the next one in the bytes after it.
    State next();

private:
    State scan(qsizetype lFrom);

    QByteArray fPending;
    qsizetype fEnd = -1; // just past "</pakiet>" in fPending
    State fState = State::Incomplete;
};

// A reply packet parsed with the system's XML reader, which decodes the entities of its texts.
class TZulNovitusReply
{
public:
    // The reply text is no XML, or is cut.
    static constexpr int32_t UnreadableCode = 985;
    // The reply has no "pakiet" root element, or not the answer asked for.
    static constexpr int32_t NoAnswerCode = 986;

    explicit TZulNovitusReply(const QString &lText);
    ~TZulNovitusReply();
    TZulNovitusReply(const TZulNovitusReply &) = delete;
    TZulNovitusReply &operator=(const TZulNovitusReply &) = delete;

    // 0 for a "pakiet" root; UnreadableCode or NoAnswerCode.
    int32_t code() const { return fCode; }
    // The first element inside "pakiet"; null when there is none.
    const IXMLNode *answer() const { return fAnswer; }
    // The answer when it is named lName (names are compared in lower case); null otherwise.
    const IXMLNode *answerNamed(QStringView lName) const;

private:
    std::unique_ptr<TXMLDocument> fDocument;
    const IXMLNode *fAnswer = nullptr;
    int32_t fCode = 0;
};
