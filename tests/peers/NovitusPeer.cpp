// NovitusPeer: the packet reader, the printer's state and its answers; the link is PeerLink's.
#include "tests/peers/NovitusPeer.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const QByteArray PacketStart = "<pakiet>";
const QByteArray PacketEnd = "</pakiet>";

// The codes the printer refuses a command with.
constexpr int32_t UnknownCommand = 1;    // no element, a broken one, or an action it does not know
constexpr int32_t NoDocument = 2005;     // a line, payment, close or cancel without the document
constexpr int32_t DocumentOpen = 2038;   // a document start while one is open

// The Windows-1250 bytes of the Polish letters; the rest of the code page is left out on purpose.
constexpr std::pair<char16_t, unsigned char> PolishLetters[] = {
    {u'ą', 0xB9}, {u'ć', 0xE6}, {u'ę', 0xEA}, {u'ł', 0xB3}, {u'ń', 0xF1}, {u'ó', 0xF3},
    {u'ś', 0x9C}, {u'ź', 0x9F}, {u'ż', 0xBF}, {u'Ą', 0xA5}, {u'Ć', 0xC6}, {u'Ę', 0xCA},
    {u'Ł', 0xA3}, {u'Ń', 0xD1}, {u'Ó', 0xD3}, {u'Ś', 0x8C}, {u'Ź', 0x8F}, {u'Ż', 0xAF},
};

QString decodeCp1250(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        char16_t c = byte < 0x80 ? char16_t(byte) : char16_t(0xFFFD);
        for (const auto &[letter, code] : PolishLetters)
            if (code == byte)
                c = letter;
        text.append(QChar(c));
    }
    return text;
}

QByteArray encodeCp1250(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        char byte = c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?';
        for (const auto &[letter, code] : PolishLetters)
            if (letter == c.unicode())
                byte = static_cast<char>(code);
        bytes.append(byte);
    }
    return bytes;
}

QString escaped(QString text)
{
    return text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
}

// ` name="value"`, the value escaped.
QString attribute(const QString &name, const QString &value)
{
    return ' ' + name + "=\"" + escaped(value) + '"';
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("tak") : QStringLiteral("nie");
}

} // namespace

// One element read from a packet: entities in attribute values and text are decoded.
struct NovitusPeer::Element
{
    QString name;
    QList<std::pair<QString, QString>> attributes;
    QString text;
    QList<Element> children;

    QString attribute(const QString &lName) const
    {
        for (const auto &[name, value] : attributes)
            if (name == lName)
                return value;
        return {};
    }
    QStringList childTexts(const QString &lName) const
    {
        QStringList texts;
        for (const Element &child : children)
            if (child.name == lName)
                texts.append(child.text);
        return texts;
    }
    bool isErrorQuery() const { return name == u"blad" && attribute("akcja") == u"odczytaj"; }
};

namespace {

// A reader of the small XML the packets hold: elements, attributes in single or double
// quotes, text and the five named entities. No declarations, comments or CDATA.
class PacketReader
{
public:
    explicit PacketReader(const QString &text)
        : fText(text)
    {
    }

    // The one element of the packet body; none when the body holds anything else. Templated
    // on the element type, which is the peer's own and private to it.
    template <typename Element> std::optional<Element> readOnly()
    {
        Element element;
        skipSpace();
        if (!readElement(element))
            return std::nullopt;
        skipSpace();
        if (fAt != fText.size())
            return std::nullopt;
        return element;
    }

private:
    template <typename Element> bool readElement(Element &element)
    {
        if (!take(u'<'))
            return false;
        element.name = readName();
        if (element.name.isEmpty())
            return false;
        for (;;) {
            skipSpace();
            if (take(u"/>"))
                return true;
            if (take(u'>'))
                break;
            QString name = readName();
            skipSpace();
            if (name.isEmpty() || !take(u'='))
                return false;
            skipSpace();
            std::optional<QString> value = readQuoted();
            if (!value)
                return false;
            element.attributes.append({name, *value});
        }
        return readContent(element);
    }

    template <typename Element> bool readContent(Element &element)
    {
        QString raw;
        while (fAt < fText.size()) {
            if (take(u"</")) {
                element.text = decodeEntities(raw);
                const QString closing = readName();
                skipSpace();
                return closing == element.name && take(u'>');
            }
            if (fText.at(fAt) == u'<') {
                Element child;
                if (!readElement(child))
                    return false;
                element.children.append(child);
                continue;
            }
            raw.append(fText.at(fAt++));
        }
        return false;
    }

    QString readName()
    {
        const qsizetype from = fAt;
        while (fAt < fText.size() && !fText.at(fAt).isSpace() && fText.at(fAt) != u'=' &&
               fText.at(fAt) != u'>' && fText.at(fAt) != u'/' && fText.at(fAt) != u'<')
            ++fAt;
        return fText.mid(from, fAt - from);
    }

    std::optional<QString> readQuoted()
    {
        if (fAt >= fText.size() || (fText.at(fAt) != u'"' && fText.at(fAt) != u'\''))
            return std::nullopt;
        const QChar quote = fText.at(fAt++);
        const qsizetype end = fText.indexOf(quote, fAt);
        if (end < 0)
            return std::nullopt;
        const QString value = fText.mid(fAt, end - fAt);
        fAt = end + 1;
        return decodeEntities(value);
    }

    static QString decodeEntities(const QString &raw)
    {
        static const std::pair<QStringView, QChar> Entities[] = {
            {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
        QString text;
        text.reserve(raw.size());
        for (qsizetype at = 0; at < raw.size();) {
            bool matched = false;
            for (const auto &[entity, character] : Entities) {
                if (QStringView(raw).mid(at).startsWith(entity)) {
                    text.append(character);
                    at += entity.size();
                    matched = true;
                    break;
                }
            }
            if (!matched)
                text.append(raw.at(at++));
        }
        return text;
    }

    void skipSpace()
    {
        while (fAt < fText.size() && fText.at(fAt).isSpace())
            ++fAt;
    }

    bool take(QStringView expected)
    {
        if (!QStringView(fText).mid(fAt).startsWith(expected))
            return false;
        fAt += expected.size();
        return true;
    }

    bool take(QChar expected) { return take(QStringView(&expected, 1)); }

    const QString &fText;
    qsizetype fAt = 0;
};

bool isQuery(const QString &name, const QString &action)
{
    return name == u"informacja" || name == u"enq_pl" || name == u"dle_pl" ||
           (name == u"stawki_ptu" && action == u"odczytaj") ||
           ((name == u"naglowek" || name == u"naglowek_online") && action == u"odczytaj") ||
           (name == u"gotowka" && action == u"odczyt") || (name == u"blad" && action == u"odczytaj");
}

} // namespace

NovitusPeer::NovitusPeer()
    : fVersion("NOVITUS HD II ONLINE 2.02")
    , fClock(QDate(2024, 5, 17), QTime(9, 5))
    , fRates{"23%", "8%", "5%", "0%", "wolny", "", ""}
    , fHeader{QString::fromUtf8("Sklep Żółw"), QString::fromUtf8("ul. Łąkowa 5, Gdańsk")}
    , fCash("0.00")
    , fUniqueNumber("ABC12345678")
    , fDocument("brak")
    , fLastReceipt(41)
    , fLastInvoice(7)
    , fReceiptCount(12)
    , fLink([this](const QByteArray &lBytes) { readInput(lBytes); }, [this] { fInput.clear(); })
{
}

NovitusPeer::~NovitusPeer()
{
    stop();
}

bool NovitusPeer::startTcp()
{
    return fLink.startTcp();
}

uint16_t NovitusPeer::port() const
{
    return fLink.port();
}

bool NovitusPeer::startPty()
{
    return fLink.startPty();
}

QString NovitusPeer::devicePath() const
{
    return fLink.devicePath();
}

void NovitusPeer::stop()
{
    fLink.stop();
}

// ---- Packets in -----------------------------------------------------------------------------

void NovitusPeer::readInput(const QByteArray &lBytes)
{
    fInput.append(lBytes);
    for (;;) {
        const qsizetype start = fInput.indexOf(PacketStart);
        if (start < 0) {
            // Noise; only a tail that may still grow into "<pakiet>" is kept.
            fInput.remove(0, std::max<qsizetype>(0, fInput.size() - (PacketStart.size() - 1)));
            return;
        }
        const qsizetype bodyStart = start + PacketStart.size();
        const qsizetype end = fInput.indexOf(PacketEnd, bodyStart);
        const qsizetype restart = fInput.indexOf(PacketStart, bodyStart);
        if (restart >= 0 && (end < 0 || restart < end)) {
            fInput.remove(0, restart); // a packet cut short by the next one
            continue;
        }
        if (end < 0) {
            fInput.remove(0, start); // the rest of the packet is still to come
            return;
        }
        const QByteArray packet = fInput.mid(start, end + PacketEnd.size() - start);
        const QByteArray body = fInput.mid(bodyStart, end - bodyStart);
        fInput.remove(0, end + PacketEnd.size());
        handlePacket(packet, body);
        if (!fLink.hasClient())
            return;
    }
}

void NovitusPeer::handlePacket(const QByteArray &lPacket, const QByteArray &lBody)
{
    const QString text = decodeText(lBody);
    const std::optional<Element> element = PacketReader(text).readOnly<Element>();
    const QString name = element ? element->name : QString();
    std::function<void(const QString &)> onPacket;
    {
        std::lock_guard lock(fMutex);
        fJournal.append(text);
        fIsErrorQuery.append(element && element->isErrorQuery());
        fRawJournal.append(lPacket);
        onPacket = fOnPacket;
    }
    fJournalGrew.notify_all();
    if (onPacket)
        onPacket(name);

    Rule rule = takeRule(name);
    // A command's misbehaviour shows in the answer to the error query that follows it.
    const Rule afterCommand = std::exchange(fErrorQueryRule, Rule{});
    if (element && element->isErrorQuery() && afterCommand.answer != Answer::Normal)
        rule = afterCommand;

    if (!element) {
        std::lock_guard lock(fMutex);
        fLastError = UnknownCommand;
    } else if (isQuery(element->name, element->attribute("akcja"))) {
        answerQuery(*element, rule);
    } else {
        answerCommand(*element, rule);
    }
}

NovitusPeer::Rule NovitusPeer::takeRule(const QString &lElement)
{
    std::lock_guard lock(fMutex);
    const auto it = fRules.find(lElement);
    if (it == fRules.end())
        return {};
    const Rule rule = *it;
    if (it->times > 0 && --it->times == 0)
        fRules.erase(it);
    return rule;
}

// ---- Queries --------------------------------------------------------------------------------

void NovitusPeer::answerQuery(const Element &lQuery, const Rule &lRule)
{
    switch (lRule.answer) {
    case Answer::Error:
        send(PacketStart + encodeText("<blad akcja=\"odczytaj\" wartosc=\"" + QString::number(lRule.errorCode) +
                                      "\"/>") + PacketEnd);
        return;
    case Answer::Silent:
        return;
    case Answer::Close:
    case Answer::DoneThenClose:
        fLink.closeClient();
        return;
    default:
        break;
    }
    const QString answer = replyTo(lQuery);
    if (!answer.isNull())
        reply(answer, lRule);
}

// The answer element of a query ("" for a header the printer does not have); a null text and
// the unknown-command error when the printer does not know what is asked.
QString NovitusPeer::replyTo(const Element &lQuery)
{
    std::lock_guard lock(fMutex);
    const QString action = lQuery.attribute("akcja");
    const QString &name = lQuery.name;
    if (name == u"informacja" && action == u"wersja")
        return "<informacja" + attribute("akcja", action) + attribute("wersja", fVersion) + attribute("data", "") +
               "></informacja>";
    if (name == u"informacja" && action == u"data")
        return "<informacja" + attribute("akcja", action) + attribute("wersja", "") +
               attribute("data", fClock.toString("dd-MM-yyyy hh:mm")) + "></informacja>";
    if (name == u"informacja" && action == u"transakcja")
        return "<informacja" + attribute("akcja", action) + attribute("typ", fDocument) + "></informacja>";
    if (name == u"informacja" && action == u"urzadzenie")
        return "<informacja" + attribute("akcja", action) +
               attribute("numer_ostatniego_paragonu", QString::number(fLastReceipt)) +
               attribute("numer_ostatniej_faktury", QString::number(fLastInvoice)) +
               attribute("numer_unikatowy", fUniqueNumber) +
               attribute("ilosc_paragonow", QString::number(fReceiptCount)) + "></informacja>";
    if (name == u"stawki_ptu") {
        QString rates;
        for (qsizetype i = 0; i < fRates.size(); ++i)
            rates += "<stawka" + attribute("nazwa", QString(QChar(char16_t(u'A' + i)))) + ">" + escaped(fRates.at(i)) +
                     "</stawka>";
        return "<stawki_ptu>" + rates + "</stawki_ptu>";
    }
    if (name == u"naglowek" || name == u"naglowek_online") {
        if (fHeader.isEmpty())
            return "";
        QString lines;
        for (const QString &line : fHeader)
            lines += "<linia>" + escaped(line) + "</linia>";
        return "<" + name + ">" + lines + "</" + name + ">";
    }
    if (name == u"enq_pl")
        return "<enq_pl" + attribute("fiskalna", yesNo(fFiscal)) + "/>";
    if (name == u"dle_pl")
        return "<dle_pl" + attribute("brak_papieru", yesNo(fNoPaper)) +
               attribute("blad_urzadzenia", yesNo(fDeviceError)) + "/>";
    if (name == u"gotowka")
        return "<gotowka" + attribute("akcja", action) + attribute("wartosc", fCash) + "></gotowka>";
    if (name == u"blad")
        return "<blad" + attribute("akcja", action) +
               attribute("wartosc", QString::number(std::exchange(fLastError, 0))) + "></blad>";
    fLastError = UnknownCommand;
    return {};
}

void NovitusPeer::reply(const QString &lAnswer, const Rule &lRule)
{
    const QByteArray packet = PacketStart + encodeText(lAnswer) + PacketEnd;
    switch (lRule.answer) {
    case Answer::Split: {
        const qsizetype pieces = std::max(1, lRule.pieces);
        const qsizetype step = (packet.size() + pieces - 1) / pieces;
        for (qsizetype at = 0; at < packet.size(); at += step) {
            if (at > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            send(packet.mid(at, step));
        }
        break;
    }
    case Answer::Cut:
        send(packet.chopped(PacketEnd.size()));
        break;
    case Answer::Garbage:
        send(QByteArray("\x15#?!\xff no packet here\r\n"));
        break;
    case Answer::Flood:
        fLink.flood(PeerLink::FloodBytes, PacketEnd);
        break;
    default:
        send(packet);
        break;
    }
}

// ---- Commands -------------------------------------------------------------------------------

void NovitusPeer::answerCommand(const Element &lCommand, const Rule &lRule)
{
    switch (lRule.answer) {
    case Answer::Normal: {
        const int32_t error = carryOut(lCommand);
        std::lock_guard lock(fMutex);
        fLastError = error;
        return;
    }
    case Answer::Error: {
        std::lock_guard lock(fMutex);
        fLastError = lRule.errorCode;
        return;
    }
    case Answer::Silent:
        fErrorQueryRule = lRule; // a printer that heard nothing does nothing
        return;
    case Answer::Close:
        fLink.closeClient();
        return;
    case Answer::DoneThenClose: {
        const int32_t error = carryOut(lCommand);
        {
            std::lock_guard lock(fMutex);
            fLastError = error;
        }
        fLink.closeClient();
        return;
    }
    case Answer::Split:
    case Answer::Cut:
    case Answer::Garbage:
    case Answer::Flood: {
        const int32_t error = carryOut(lCommand);
        std::lock_guard lock(fMutex);
        fLastError = error;
        fErrorQueryRule = lRule;
        return;
    }
    }
}

// Runs a command on the printer's state; its error code, 0 when it was done.
int32_t NovitusPeer::carryOut(const Element &lCommand)
{
    const QString &name = lCommand.name;
    const QString action = lCommand.attribute("akcja");
    if (name == u"paragon" || name == u"faktura")
        return documentCommand(name, action);
    std::lock_guard lock(fMutex);
    if (name == u"pozycja" || name == u"platnosc" || name == u"rabat" || name == u"linia_niefiskalna")
        return fDocument == u"brak" ? NoDocument : 0;
    if ((name == u"naglowek" || name == u"naglowek_online") && action == u"ustaw")
        fHeader = lCommand.childTexts("linia");
    if (name == u"zegar") {
        const QDateTime clock = QDateTime::fromString(lCommand.attribute("data"), "dd-MM-yyyy hh:mm");
        if (clock.isValid())
            fClock = clock;
    }
    return 0;
}

int32_t NovitusPeer::documentCommand(const QString &lKind, const QString &lAction)
{
    std::lock_guard lock(fMutex);
    if (lAction == u"poczatek") {
        if (fDocument != u"brak")
            return DocumentOpen;
        fDocument = lKind;
        return 0;
    }
    if (lAction != u"zamknij" && lAction != u"anuluj")
        return UnknownCommand;
    if (fDocument != lKind)
        return NoDocument;
    fDocument = "brak";
    if (lAction == u"zamknij" && lKind == u"paragon") {
        ++fLastReceipt;
        ++fReceiptCount;
    } else if (lAction == u"zamknij") {
        ++fLastInvoice;
    }
    return 0;
}

// ---- Bytes ----------------------------------------------------------------------------------

void NovitusPeer::send(const QByteArray &lBytes)
{
    fLink.send(lBytes);
}

QString NovitusPeer::decodeText(const QByteArray &lBytes) const
{
    std::lock_guard lock(fMutex);
    return fUtf8 ? QString::fromUtf8(lBytes) : decodeCp1250(lBytes);
}

QByteArray NovitusPeer::encodeText(const QString &lText) const
{
    std::lock_guard lock(fMutex);
    return fUtf8 ? lText.toUtf8() : encodeCp1250(lText);
}

// ---- Settings and journal -------------------------------------------------------------------

void NovitusPeer::setVersion(const QString &lVersion)
{
    std::lock_guard lock(fMutex);
    fVersion = lVersion;
}

void NovitusPeer::setClock(const QDateTime &lNow)
{
    std::lock_guard lock(fMutex);
    fClock = lNow;
}

void NovitusPeer::setRates(const QStringList &lRatesAtoG)
{
    std::lock_guard lock(fMutex);
    fRates = lRatesAtoG;
}

void NovitusPeer::setHeader(const QStringList &lLines)
{
    std::lock_guard lock(fMutex);
    fHeader = lLines;
}

void NovitusPeer::setFiscal(bool lFiscal)
{
    std::lock_guard lock(fMutex);
    fFiscal = lFiscal;
}

void NovitusPeer::setStatus(bool lNoPaper, bool lDeviceError)
{
    std::lock_guard lock(fMutex);
    fNoPaper = lNoPaper;
    fDeviceError = lDeviceError;
}

void NovitusPeer::setCash(const QString &lValue)
{
    std::lock_guard lock(fMutex);
    fCash = lValue;
}

void NovitusPeer::setUniqueNumber(const QString &lNumber)
{
    std::lock_guard lock(fMutex);
    fUniqueNumber = lNumber;
}

void NovitusPeer::setDocument(const QString &lType)
{
    std::lock_guard lock(fMutex);
    fDocument = lType;
}

QString NovitusPeer::document() const
{
    std::lock_guard lock(fMutex);
    return fDocument;
}

void NovitusPeer::setNumbers(int32_t lLastReceipt, int32_t lLastInvoice, int32_t lReceiptCount)
{
    std::lock_guard lock(fMutex);
    fLastReceipt = lLastReceipt;
    fLastInvoice = lLastInvoice;
    fReceiptCount = lReceiptCount;
}

int32_t NovitusPeer::receiptCount() const
{
    std::lock_guard lock(fMutex);
    return fReceiptCount;
}

void NovitusPeer::setRule(const QString &lElement, const Rule &lRule)
{
    std::lock_guard lock(fMutex);
    fRules.insert(lElement, lRule);
}

void NovitusPeer::setUtf8(bool lUtf8)
{
    std::lock_guard lock(fMutex);
    fUtf8 = lUtf8;
}

void NovitusPeer::setOnPacket(std::function<void(const QString &lElement)> lOnPacket)
{
    std::lock_guard lock(fMutex);
    fOnPacket = std::move(lOnPacket);
}

QStringList NovitusPeer::journal() const
{
    std::lock_guard lock(fMutex);
    return fJournal;
}

QStringList NovitusPeer::commands() const
{
    std::lock_guard lock(fMutex);
    QStringList commands;
    for (qsizetype i = 0; i < fJournal.size(); ++i)
        if (!fIsErrorQuery.at(i))
            commands.append(fJournal.at(i));
    return commands;
}

QList<QByteArray> NovitusPeer::rawJournal() const
{
    std::lock_guard lock(fMutex);
    return fRawJournal;
}

void NovitusPeer::clearJournal()
{
    std::lock_guard lock(fMutex);
    fJournal.clear();
    fIsErrorQuery.clear();
    fRawJournal.clear();
}

bool NovitusPeer::waitForPackets(qsizetype lCount, std::chrono::milliseconds lTimeout) const
{
    std::unique_lock lock(fMutex);
    return fJournalGrew.wait_for(lock, lTimeout, [&] { return fJournal.size() >= lCount; });
}
