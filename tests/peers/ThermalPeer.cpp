// ThermalPeer: the frame reader, the printer's state and its answers; the link is PeerLink's.
#include "tests/peers/ThermalPeer.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace {

constexpr char Enq = 0x05;
constexpr char Bel = 0x07;
constexpr char Dle = 0x10;
constexpr char Can = 0x18;
constexpr char Esc = 0x1B;

const QByteArray FrameStart = "\x1bP";
const QByteArray FrameEnd = "\x1b\\";

// The codes the printer refuses a command with.
constexpr int32_t OutsideTransaction = 21;  // a line, close or cancel without an open transaction
constexpr int32_t TransactionOpen = 95;     // a transaction start while one is open
constexpr int32_t UnknownCommand = 1022;    // a frame without a command
constexpr int32_t BadData = 4;              // parameters the command cannot use

// The bytes of the Polish letters in each code page; the rest of the pages is left out on purpose.
struct Letter
{
    char16_t letter;
    unsigned char mazovia;
    unsigned char windows1250;
};

constexpr Letter PolishLetters[] = {
    {u'ą', 0x86, 0xB9}, {u'ć', 0x8D, 0xE6}, {u'ę', 0x91, 0xEA}, {u'ł', 0x92, 0xB3}, {u'ń', 0xA4, 0xF1},
    {u'ó', 0xA2, 0xF3}, {u'ś', 0x9E, 0x9C}, {u'ź', 0xA6, 0x9F}, {u'ż', 0xA7, 0xBF}, {u'Ą', 0x8F, 0xA5},
    {u'Ć', 0x95, 0xC6}, {u'Ę', 0x90, 0xCA}, {u'Ł', 0x9C, 0xA3}, {u'Ń', 0xA5, 0xD1}, {u'Ó', 0xA3, 0xD3},
    {u'Ś', 0x98, 0x8C}, {u'Ź', 0xA0, 0x8F}, {u'Ż', 0xA1, 0xAF},
};

unsigned char letterByte(const Letter &letter, ThermalPeer::CodePage page)
{
    return page == ThermalPeer::CodePage::Mazovia ? letter.mazovia : letter.windows1250;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the command ("#" or "$" and a letter) starts in a body; -1 when it has none. A
// parameter sent as a byte may itself be "#" or "$", so the sign must be followed by a letter.
qsizetype commandAt(const QByteArray &body)
{
    for (qsizetype at = 0; at + 1 < body.size(); ++at)
        if ((body.at(at) == '#' || body.at(at) == '$') && isAsciiLetter(body.at(at + 1)))
            return at;
    return -1;
}

QString singleByteName(char byte)
{
    switch (byte) {
    case Enq:
        return QStringLiteral("ENQ");
    case Dle:
        return QStringLiteral("DLE");
    case Bel:
        return QStringLiteral("BEL");
    case Can:
        return QStringLiteral("CAN");
    default:
        return {};
    }
}

bool isQuery(const QString &command)
{
    return command == u"#s" || command == u"#c" || command == u"#u" || command == u"#v" || command == u"#n" ||
           command == u"$g";
}

QString firstParameter(const QString &parameters)
{
    return parameters.section(u';', 0, 0);
}

} // namespace

ThermalPeer::ThermalPeer()
    : fVersion("THERMAL HD/2.01")
    , fClock(QDate(2024, 5, 17), QTime(9, 5))
    , fHeader{QString::fromUtf8("Sklep Żółw"), QString::fromUtf8("ul. Łąkowa 5, Gdańsk")}
    , fRates{"23.00", "8.00", "5.00", "0.00", "100", "101", "101"}
    , fCash("0.00")
    , fSerial("ABC12345678")
    , fLink([this](const QByteArray &lBytes) { readInput(lBytes); },
            [this] {
                fInput.clear();
                fAfterEsc = false;
            })
{
}

ThermalPeer::~ThermalPeer()
{
    stop();
}

bool ThermalPeer::startTcp()
{
    return fLink.startTcp();
}

uint16_t ThermalPeer::port() const
{
    return fLink.port();
}

bool ThermalPeer::startPty()
{
    return fLink.startPty();
}

QString ThermalPeer::devicePath() const
{
    return fLink.devicePath();
}

void ThermalPeer::stop()
{
    fLink.stop();
}

QByteArray ThermalPeer::checksum(const QByteArray &lBody)
{
    uint8_t sum = 0xFF;
    for (const char byte : lBody)
        sum ^= static_cast<uint8_t>(byte);
    return QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

// ---- Bytes in -------------------------------------------------------------------------------

void ThermalPeer::readInput(const QByteArray &lBytes)
{
    for (const char byte : lBytes) {
        handleByte(byte);
        if (!fLink.hasClient())
            return;
    }
}

void ThermalPeer::handleByte(char lByte)
{
    if (!fInput.isEmpty()) {
        fInput.append(lByte);
        if (fInput.endsWith(FrameEnd) && fInput.size() >= FrameStart.size() + FrameEnd.size()) {
            const QByteArray raw = std::exchange(fInput, {});
            handleFrame(raw, raw.mid(FrameStart.size(), raw.size() - FrameStart.size() - FrameEnd.size()));
        } else if (fInput.size() > FrameStart.size() && fInput.endsWith(FrameStart)) {
            fInput = FrameStart; // a frame cut short by the next one
        }
        return;
    }
    if (std::exchange(fAfterEsc, false) && lByte == 'P') {
        fInput = FrameStart;
        return;
    }
    if (lByte == Esc)
        fAfterEsc = true;
    else if (!singleByteName(lByte).isEmpty())
        handleSingleByte(lByte);
}

void ThermalPeer::handleSingleByte(char lByte)
{
    Frame frame;
    frame.text = singleByteName(lByte);
    frame.raw = QByteArray(1, lByte);
    record(frame);
    const Rule rule = takeRule(frame.text, {});
    if (lByte != Enq && lByte != Dle)
        return;
    uint8_t status = 0;
    {
        std::lock_guard lock(fMutex);
        if (fStatusSilent || rule.answer == Answer::Silent)
            return;
        status = lByte == Enq ? enqByteLocked() : dleByteLocked();
    }
    fLink.send(QByteArray(1, static_cast<char>(status)));
}

void ThermalPeer::handleFrame(const QByteArray &lRaw, const QByteArray &lBody)
{
    Frame frame;
    frame.raw = lRaw;
    frame.checksummed = lBody.size() >= 2 && lBody.right(2) == checksum(lBody.chopped(2));
    const QByteArray content = frame.checksummed ? lBody.chopped(2) : lBody;
    frame.text = decodeText(content);
    const qsizetype at = commandAt(content);
    if (at >= 0) {
        frame.parameters = decodeText(content.left(at));
        frame.command = QString::fromLatin1(content.mid(at, 2));
        frame.fields = decodeText(content.mid(at + 2));
    }
    record(frame);
    answerFrame(frame, takeRule(frame.command, frame.parameters));
}

void ThermalPeer::record(const Frame &lFrame)
{
    std::function<void(const Frame &)> onFrame;
    {
        std::lock_guard lock(fMutex);
        fJournal.append(lFrame);
        onFrame = fOnFrame;
    }
    fJournalGrew.notify_all();
    if (onFrame)
        onFrame(lFrame);
}

ThermalPeer::Rule ThermalPeer::takeRule(const QString &lCommand, const QString &lParameters)
{
    std::lock_guard lock(fMutex);
    auto it = fRules.find(lParameters + lCommand);
    if (it == fRules.end())
        it = fRules.find(lCommand);
    if (it == fRules.end())
        return {};
    const Rule rule = *it;
    if (it->times > 0 && --it->times == 0)
        fRules.erase(it);
    return rule;
}

// ---- Frames ---------------------------------------------------------------------------------

void ThermalPeer::answerFrame(const Frame &lFrame, const Rule &lRule)
{
    if (lRule.answer == Answer::Silent)
        return;
    if (lRule.answer == Answer::Refuse) {
        std::lock_guard lock(fMutex);
        fLastAccepted = false;
        fLastError = lRule.errorCode;
        return;
    }
    // The error query reads the last command's error and is no command of its own.
    if (lFrame.command != u"#n") {
        const int32_t error = carryOut(lFrame);
        std::lock_guard lock(fMutex);
        fLastAccepted = error == 0;
        fLastError = error;
        if (error != 0)
            return;
    }
    if (lRule.answer == Answer::DoneThenClose) {
        fLink.closeClient();
        return;
    }
    if (!isQuery(lFrame.command)) {
        // A command has no reply: its flood comes where the status asked after it is read.
        if (lRule.answer == Answer::Flood)
            fLink.flood(PeerLink::FloodBytes);
        return;
    }
    const QString parameters = lFrame.parameters.isEmpty() ? QStringLiteral("1") : lFrame.parameters;
    reply(FrameStart + encodeText(parameters + "#X" + replyData(lFrame)) + FrameEnd, lRule);
}

// Runs a command on the printer's state; its error code, 0 when it was done.
int32_t ThermalPeer::carryOut(const Frame &lFrame)
{
    const QString &command = lFrame.command;
    if (command.isEmpty())
        return UnknownCommand;
    if (command == u"$h" || command == u"$l" || command == u"$e" || command == u"$x" || command == u"$y")
        return transactionCommand(lFrame);
    std::lock_guard lock(fMutex);
    if (command == u"$c") {
        const QStringList parts = lFrame.parameters.split(u';');
        if (parts.size() != 6)
            return BadData;
        const QDateTime clock(QDate(2000 + parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt()),
                              QTime(parts.at(3).toInt(), parts.at(4).toInt(), parts.at(5).toInt()));
        if (!clock.isValid())
            return BadData;
        fClock = clock;
    } else if (command == u"$f") {
        const qsizetype end = lFrame.fields.indexOf(QChar(0xFF));
        fHeader = lFrame.fields.left(end).split(u'\n');
    }
    return 0;
}

int32_t ThermalPeer::transactionCommand(const Frame &lFrame)
{
    const QString &command = lFrame.command;
    std::lock_guard lock(fMutex);
    if (command == u"$h") {
        if (fTransaction != Transaction::None)
            return TransactionOpen;
        fTransaction = firstParameter(lFrame.parameters) == u"1" ? Transaction::Invoice : Transaction::Receipt;
        return 0;
    }
    if (fTransaction == Transaction::None)
        return OutsideTransaction;
    if (command == u"$l")
        return 0;
    const bool cancel = command == u"$e" && firstParameter(lFrame.parameters) == u"0";
    if (!cancel) {
        ++fLastDocument;
        if (fTransaction == Transaction::Receipt)
            ++fReceiptCount;
    }
    fTransaction = Transaction::None;
    return 0;
}

// The data of a query's reply, after "#X".
QString ThermalPeer::replyData(const Frame &lFrame) const
{
    const QString &command = lFrame.command;
    std::lock_guard lock(fMutex);
    if (command == u"#v")
        return fVersion;
    if (command == u"#c")
        return QStringLiteral("%1;%2;%3;%4;%5;%6")
            .arg(fClock.date().year() - 2000)
            .arg(fClock.date().month())
            .arg(fClock.date().day())
            .arg(fClock.time().hour())
            .arg(fClock.time().minute())
            .arg(fClock.time().second());
    if (command == u"#u")
        return fHeader.join(u'\r');
    if (command == u"#s")
        return lFrame.parameters == u"50" ? QString::number(fLastDocument) + '/' : statusReply();
    if (command == u"$g")
        return QString::number(fItemState) + '/';
    return QString::number(fLastError); // "#n"
}

QString ThermalPeer::statusReply() const
{
    if (!fStatusReply.isEmpty())
        return fStatusReply;
    QStringList pieces{QStringLiteral("0;0;0;0;0;0;0;0;0")};
    pieces += fRates;
    pieces.append(QString::number(fReceiptCount));
    for (int rate = 0; rate < 7; ++rate)
        pieces.append(QStringLiteral("0.00"));
    pieces.append(fCash);
    pieces.append(fSerial);
    return pieces.join(u'/');
}

void ThermalPeer::reply(const QByteArray &lFrame, const Rule &lRule)
{
    switch (lRule.answer) {
    case Answer::Split: {
        const qsizetype pieces = std::max(1, lRule.pieces);
        const qsizetype step = (lFrame.size() + pieces - 1) / pieces;
        for (qsizetype at = 0; at < lFrame.size(); at += step) {
            if (at > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            fLink.send(lFrame.mid(at, step));
        }
        break;
    }
    case Answer::Cut:
        fLink.send(lFrame.chopped(FrameEnd.size()));
        break;
    case Answer::Flood:
        fLink.flood(PeerLink::FloodBytes);
        break;
    default:
        fLink.send(lFrame);
        break;
    }
}

// ---- Status bytes ---------------------------------------------------------------------------

uint8_t ThermalPeer::enqByteLocked() const
{
    uint8_t status = 0x60;
    if (fFiscal)
        status |= 0x01 | 0x08;
    if (fTransaction != Transaction::None)
        status |= 0x02;
    if (fLastAccepted)
        status |= 0x04;
    return status;
}

uint8_t ThermalPeer::dleByteLocked() const
{
    uint8_t status = 0x70;
    if (fDeviceError)
        status |= 0x01;
    if (fNoPaper)
        status |= 0x02;
    if (fOnline)
        status |= 0x04;
    return status;
}

uint8_t ThermalPeer::enqByte() const
{
    std::lock_guard lock(fMutex);
    return enqByteLocked();
}

uint8_t ThermalPeer::dleByte() const
{
    std::lock_guard lock(fMutex);
    return dleByteLocked();
}

// ---- Code pages -----------------------------------------------------------------------------

QString ThermalPeer::decodeText(const QByteArray &lBytes) const
{
    std::lock_guard lock(fMutex);
    QString text;
    text.reserve(lBytes.size());
    for (const char b : lBytes) {
        const auto byte = static_cast<unsigned char>(b);
        char16_t c = byte;
        if (byte >= 0x80)
            for (const Letter &letter : PolishLetters)
                if (letterByte(letter, fCodePage) == byte)
                    c = letter.letter;
        text.append(QChar(c));
    }
    return text;
}

QByteArray ThermalPeer::encodeText(const QString &lText) const
{
    std::lock_guard lock(fMutex);
    QByteArray bytes;
    bytes.reserve(lText.size());
    for (const QChar c : lText) {
        char byte = c.unicode() < 0x100 ? static_cast<char>(c.unicode()) : '?';
        for (const Letter &letter : PolishLetters)
            if (letter.letter == c.unicode())
                byte = static_cast<char>(letterByte(letter, fCodePage));
        bytes.append(byte);
    }
    return bytes;
}

// ---- Settings and journal -------------------------------------------------------------------

void ThermalPeer::setFiscal(bool lFiscal)
{
    std::lock_guard lock(fMutex);
    fFiscal = lFiscal;
}

void ThermalPeer::setNoPaper(bool lNoPaper)
{
    std::lock_guard lock(fMutex);
    fNoPaper = lNoPaper;
}

void ThermalPeer::setDeviceError(bool lDeviceError)
{
    std::lock_guard lock(fMutex);
    fDeviceError = lDeviceError;
}

void ThermalPeer::setOnline(bool lOnline)
{
    std::lock_guard lock(fMutex);
    fOnline = lOnline;
}

void ThermalPeer::setStatusSilent(bool lSilent)
{
    std::lock_guard lock(fMutex);
    fStatusSilent = lSilent;
}

void ThermalPeer::setCodePage(CodePage lCodePage)
{
    std::lock_guard lock(fMutex);
    fCodePage = lCodePage;
}

void ThermalPeer::setVersion(const QString &lNameSlashVersion)
{
    std::lock_guard lock(fMutex);
    fVersion = lNameSlashVersion;
}

void ThermalPeer::setClock(const QDateTime &lNow)
{
    std::lock_guard lock(fMutex);
    fClock = lNow;
}

QDateTime ThermalPeer::clock() const
{
    std::lock_guard lock(fMutex);
    return fClock;
}

void ThermalPeer::setHeader(const QStringList &lLines)
{
    std::lock_guard lock(fMutex);
    fHeader = lLines;
}

QStringList ThermalPeer::header() const
{
    std::lock_guard lock(fMutex);
    return fHeader;
}

void ThermalPeer::setRates(const QStringList &lRatesAtoG)
{
    std::lock_guard lock(fMutex);
    fRates = lRatesAtoG;
}

void ThermalPeer::setCash(const QString &lCash)
{
    std::lock_guard lock(fMutex);
    fCash = lCash;
}

void ThermalPeer::setSerial(const QString &lSerial)
{
    std::lock_guard lock(fMutex);
    fSerial = lSerial;
}

void ThermalPeer::setStatusReply(const QString &lData)
{
    std::lock_guard lock(fMutex);
    fStatusReply = lData;
}

void ThermalPeer::setItemState(int32_t lState)
{
    std::lock_guard lock(fMutex);
    fItemState = lState;
}

void ThermalPeer::setNumbers(int32_t lLastDocument, int32_t lReceiptCount)
{
    std::lock_guard lock(fMutex);
    fLastDocument = lLastDocument;
    fReceiptCount = lReceiptCount;
}

int32_t ThermalPeer::lastDocument() const
{
    std::lock_guard lock(fMutex);
    return fLastDocument;
}

int32_t ThermalPeer::receiptCount() const
{
    std::lock_guard lock(fMutex);
    return fReceiptCount;
}

void ThermalPeer::setTransaction(Transaction lTransaction)
{
    std::lock_guard lock(fMutex);
    fTransaction = lTransaction;
}

ThermalPeer::Transaction ThermalPeer::transaction() const
{
    std::lock_guard lock(fMutex);
    return fTransaction;
}

void ThermalPeer::setRule(const QString &lCommand, const Rule &lRule)
{
    std::lock_guard lock(fMutex);
    fRules.insert(lCommand, lRule);
}

QList<ThermalPeer::Frame> ThermalPeer::frames() const
{
    std::lock_guard lock(fMutex);
    return fJournal;
}

QStringList ThermalPeer::journal() const
{
    std::lock_guard lock(fMutex);
    QStringList texts;
    for (const Frame &frame : fJournal)
        texts.append(frame.text);
    return texts;
}

void ThermalPeer::clearJournal()
{
    std::lock_guard lock(fMutex);
    fJournal.clear();
}

bool ThermalPeer::waitForFrames(qsizetype lCount, std::chrono::milliseconds lTimeout) const
{
    std::unique_lock lock(fMutex);
    return fJournalGrew.wait_for(lock, lTimeout, [&] { return fJournal.size() >= lCount; });
}

void ThermalPeer::setOnFrame(std::function<void(const Frame &lFrame)> lOnFrame)
{
    std::lock_guard lock(fMutex);
    fOnFrame = std::move(lOnFrame);
}
