// EServicePeer: the frame reader, the terminal's transaction flow and its answers; the link is
// PeerLink's.
#include "tests/peers/EServicePeer.h"

#include <thread>
#include <utility>

namespace {

constexpr char Stx = 0x02;
constexpr char Etx = 0x03;
constexpr char Eot = 0x04;
constexpr char16_t Fs = 0x1C;

// Result fields of a reply: accepted, or why the request was refused.
const QString ResultOk = QStringLiteral("0");
const QString ResultUnknownCode = QStringLiteral("2");
const QString ResultWrongArguments = QStringLiteral("3");
const QString ResultWrongOrder = QStringLiteral("7");

constexpr int32_t StatusEnd = 6;
constexpr int32_t StatusCopy = 10;
constexpr int32_t StatusBatch = 13;

const QString RecordNumber = QStringLiteral("000123");
const QString CopyPrompt = QString::fromUtf8("0,1,N,3,Wydrukować kopię?");
constexpr qsizetype AmountItem = 11;
constexpr qsizetype ShortEndItems = 10;
constexpr std::chrono::milliseconds SplitGap(100);

// The Windows-1250 bytes of the Polish letters; other bytes from 0x80 up read as the Latin-1
// character of the same number.
struct Letter
{
    char16_t letter;
    unsigned char byte;
};

constexpr Letter PolishLetters[] = {
    {u'ą', 0xB9}, {u'ć', 0xE6}, {u'ę', 0xEA}, {u'ł', 0xB3}, {u'ń', 0xF1}, {u'ó', 0xF3},
    {u'ś', 0x9C}, {u'ź', 0x9F}, {u'ż', 0xBF}, {u'Ą', 0xA5}, {u'Ć', 0xC6}, {u'Ę', 0xCA},
    {u'Ł', 0xA3}, {u'Ń', 0xD1}, {u'Ó', 0xD3}, {u'Ś', 0x8C}, {u'Ź', 0x8F}, {u'Ż', 0xAF},
};

QString decodeText(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        char16_t c = byte;
        for (const Letter &letter : PolishLetters)
            if (byte >= 0x80 && letter.byte == byte)
                c = letter.letter;
        text.append(QChar(c));
    }
    return text;
}

QByteArray encodeText(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        char byte = c.unicode() < 0x100 ? static_cast<char>(c.unicode()) : '?';
        for (const Letter &letter : PolishLetters)
            if (letter.letter == c.unicode())
                byte = static_cast<char>(letter.byte);
        bytes.append(byte);
    }
    return bytes;
}

// The XOR of every byte after STX up to and including ETX.
char lrcOf(const QByteArray &bodyAndEtx)
{
    uint8_t lrc = 0;
    for (const char byte : bodyAndEtx)
        lrc ^= static_cast<uint8_t>(byte);
    return static_cast<char>(lrc);
}

QByteArray frameOf(const QStringList &fields)
{
    const QByteArray bodyAndEtx = encodeText(fields.join(QChar(Fs))) + Etx;
    return Stx + bodyAndEtx + lrcOf(bodyAndEtx);
}

QList<int32_t> stepsOf(EServicePeer::Flow flow)
{
    switch (flow) {
    case EServicePeer::Flow::Refused:
        return {1, 4, StatusEnd};
    case EServicePeer::Flow::CopyPrompt:
        return {1, 4, StatusCopy, StatusEnd};
    case EServicePeer::Flow::Batch:
        return {1, StatusBatch, StatusBatch, StatusEnd};
    case EServicePeer::Flow::Accepted:
        break;
    }
    return {1, 2, 4, StatusEnd};
}

// A status as two upper-case hexadecimal digits: 10 is "0A".
QString statusText(int32_t status)
{
    return QStringLiteral("%1").arg(status, 2, 16, QChar(u'0')).toUpper();
}

bool isChargeType(const QString &type)
{
    return type == u"1" || type == u"10" || type == u"6";
}

bool isCharge(const QStringList &fields)
{
    return fields.value(0) == u"21" && isChargeType(fields.value(2));
}

QStringList defaultRecordItems()
{
    QStringList items{"AUTH77", "T0001", "MID4455", "************1234", "2024-05-17", "09:05:00", "VISA", "P",
                      "KASA1", "DOC42", "I10", "0", "A", "I13", "TC0011223344", "A0000000031010"};
    for (int item = 16; item < 32; ++item)
        items.append(QStringLiteral("I%1").arg(item));
    items[24] = QStringLiteral("PLN");
    return items;
}

} // namespace

EServicePeer::EServicePeer()
    : fRecordItems(defaultRecordItems())
    , fInfo(QStringLiteral("eService TEST 1.0,SN123"))
    , fLink([this](const QByteArray &lBytes) { onInput(lBytes); }, [this] { fPending.clear(); })
{
}

EServicePeer::~EServicePeer()
{
    stop();
}

bool EServicePeer::startTcp()
{
    return fLink.startTcp();
}

uint16_t EServicePeer::port() const
{
    return fLink.port();
}

bool EServicePeer::startPty()
{
    return fLink.startPty();
}

QString EServicePeer::devicePath() const
{
    return fLink.devicePath();
}

void EServicePeer::stop()
{
    fLink.stop();
}

// ---- Bytes in -------------------------------------------------------------------------------

void EServicePeer::onInput(const QByteArray &lBytes)
{
    for (const char byte : lBytes) {
        takeByte(byte);
        if (!fLink.hasClient())
            return;
    }
}

void EServicePeer::takeByte(char lByte)
{
    if (fPending.isEmpty()) {
        if (lByte == Stx)
            fPending.append(lByte);
        else if (lByte == Eot)
            takeEot();
        return;
    }
    // The body holds no ETX: a frame that ends in ETX waits for its LRC byte only.
    if (fPending.endsWith(Etx)) {
        fPending.append(lByte);
        serveFrame(std::exchange(fPending, {}));
    } else if (lByte == Stx) {
        fPending = QByteArray(1, Stx); // a frame cut short by the next one
    } else {
        fPending.append(lByte);
    }
}

void EServicePeer::takeEot()
{
    record({QByteArray(1, Eot), {QStringLiteral("EOT")}, true});
    fLink.closeClient();
}

void EServicePeer::serveFrame(const QByteArray &lRaw)
{
    Frame frame;
    frame.raw = lRaw;
    frame.fields = decodeText(lRaw.mid(1, lRaw.size() - 3)).split(QChar(Fs));
    frame.lrcOk = lrcOf(lRaw.mid(1, lRaw.size() - 2)) == lRaw.back();
    record(frame);
    if (frame.lrcOk)
        send(respond(frame.fields));
}

void EServicePeer::record(const Frame &lFrame)
{
    {
        std::lock_guard lock(fMutex);
        fJournal.append(lFrame);
    }
    fChanged.notify_all();
}

// ---- Replies out ----------------------------------------------------------------------------

void EServicePeer::send(const Outgoing &lOutgoing)
{
    if (lOutgoing.fault == Fault::HangUp) {
        fLink.closeClient();
        return;
    }
    if (lOutgoing.fault == Fault::Flood) {
        flood();
        return;
    }
    if (lOutgoing.frame.isEmpty())
        return;
    switch (lOutgoing.fault) {
    case Fault::Late:
        std::this_thread::sleep_for(std::chrono::milliseconds(lOutgoing.lateMs));
        fLink.send(lOutgoing.frame);
        break;
    case Fault::Held: {
        std::unique_lock lock(fMutex);
        fHolding = true;
        fChanged.notify_all();
        fChanged.wait_for(lock, std::chrono::milliseconds(lOutgoing.lateMs), [this] { return fReleased; });
        fHolding = false;
        lock.unlock();
        fLink.send(lOutgoing.frame);
        break;
    }
    case Fault::Split: {
        // Cut in the middle of the body: STX and the first half, then the rest.
        const qsizetype cut = 1 + (lOutgoing.frame.size() - 3 + 1) / 2;
        fLink.send(lOutgoing.frame.left(cut));
        std::this_thread::sleep_for(SplitGap);
        fLink.send(lOutgoing.frame.mid(cut));
        break;
    }
    default:
        fLink.send(lOutgoing.frame);
        break;
    }
}

// A frame that never ends. A write the driver does not take blocks the peer's thread until the
// driver closes the link.
void EServicePeer::flood()
{
    fLink.send(QByteArray(1, Stx));
    fLink.flood(FloodBytes);
}

EServicePeer::Outgoing EServicePeer::respond(const QStringList &lFields)
{
    std::lock_guard lock(fMutex);
    const QString code = lFields.value(0);
    if (isCharge(lFields))
        ++fCharges;
    Outgoing outgoing;
    outgoing.fault = takeFault(code, code == u"22" && endReady());
    outgoing.lateMs = fLateMs;
    QStringList reply;
    switch (outgoing.fault) {
    case Fault::Silent:
        return {};
    case Fault::HangUp:
    case Fault::Flood:
        return {{}, outgoing.fault, 0};
    case Fault::Busy:
        reply = QStringList{code, ResultWrongOrder};
        break;
    case Fault::OnlyCode:
        carryOut(lFields);
        reply = QStringList{code};
        break;
    case Fault::ShortEnd:
        reply = carryOut(lFields);
        reply[5] = reply.at(5).split(u',').mid(0, ShortEndItems).join(u',');
        break;
    default:
        reply = carryOut(lFields);
        break;
    }
    outgoing.frame = frameOf(reply);
    if (outgoing.fault == Fault::BadLrc)
        outgoing.frame.back() = static_cast<char>(~outgoing.frame.back());
    return outgoing;
}

EServicePeer::Fault EServicePeer::takeFault(const QString &lCode, bool lEndWithRecord)
{
    if (fFault == Fault::None || (fFault == Fault::ShortEnd && !lEndWithRecord) ||
        (!fFaultCode.isEmpty() && lCode != fFaultCode))
        return Fault::None;
    const Fault fault = fFault;
    if (fFaultTimes > 0 && --fFaultTimes == 0)
        fFault = Fault::None;
    return fault;
}

// ---- The terminal ---------------------------------------------------------------------------

QStringList EServicePeer::carryOut(const QStringList &lFields)
{
    const QString code = lFields.value(0);
    if (code == u"20")
        return status();
    if (code == u"21")
        return charge(lFields);
    if (code == u"22")
        return end();
    if (code == u"23")
        return dataInput(lFields);
    if (code == u"25")
        return batchRead();
    if (code == u"26")
        return {code, ResultOk, fInfo};
    return {code, ResultUnknownCode};
}

bool EServicePeer::flowRuns() const
{
    return !fSteps.isEmpty();
}

// The running flow's status now; -1 before its first status request.
int32_t EServicePeer::flowStatus() const
{
    return fStepAt >= 0 ? fSteps.at(fStepAt) : -1;
}

bool EServicePeer::endReady() const
{
    return (flowRuns() && flowStatus() == StatusEnd) || fPendingRecord;
}

QStringList EServicePeer::status()
{
    if (!flowRuns())
        return {QStringLiteral("20"), ResultOk, statusText(fIdleStatus), QString(), QString()};
    // Status 10 waits for a data input, 13 for a batch read, and the last step for the end.
    const int32_t now = flowStatus();
    if (now != StatusCopy && now != StatusBatch && fStepAt + 1 < fSteps.size())
        ++fStepAt;
    const int32_t reported = flowStatus();
    return {QStringLiteral("20"), ResultOk, statusText(reported), QStringLiteral("S%1").arg(fStepAt + 1),
            reported == StatusCopy ? CopyPrompt : QString()};
}

QStringList EServicePeer::charge(const QStringList &lFields)
{
    const QString code = lFields.value(0);
    const QString type = lFields.value(2);
    if (type == u"40")
        return {code, ResultOk};
    if (!isChargeType(type) || lFields.size() < 4)
        return {code, ResultWrongArguments};
    if (flowRuns() || fPendingRecord)
        return {code, ResultWrongOrder};
    fSteps = stepsOf(fFlow);
    fStepAt = -1;
    fChargeType = type.toInt();
    fEndResult = fFlow == Flow::Refused ? 1 : 0;
    fAmount = fApprovedAmount.isEmpty() ? lFields.at(3) : fApprovedAmount;
    return {code, ResultOk};
}

QStringList EServicePeer::end()
{
    const QString code = QStringLiteral("22");
    if (!endReady())
        return {code, ResultWrongOrder};
    QStringList items = fRecordItems;
    int32_t type = 1;
    int32_t result = 0;
    if (flowRuns() && flowStatus() == StatusEnd) {
        if (items.size() > AmountItem)
            items[AmountItem] = fAmount;
        type = fChargeType;
        result = fEndResult;
        fSteps.clear();
        fStepAt = -1;
    } else {
        fPendingRecord = false;
        if (fIdleStatus == StatusEnd)
            fIdleStatus = 0;
    }
    return {code, ResultOk, QString::number(type), QString::number(result, 16).toUpper(), RecordNumber,
            items.join(u',')};
}

QStringList EServicePeer::dataInput(const QStringList &lFields)
{
    const QString text = lFields.value(3);
    if (flowStatus() == StatusCopy && (text == u"\\n" || text == u"\\e"))
        ++fStepAt;
    return {lFields.value(0), ResultOk};
}

QStringList EServicePeer::batchRead()
{
    if (flowStatus() == StatusBatch)
        ++fStepAt;
    return {QStringLiteral("25"), ResultOk};
}

// ---- Settings and journal -------------------------------------------------------------------

void EServicePeer::setFlow(Flow lFlow)
{
    std::lock_guard lock(fMutex);
    fFlow = lFlow;
}

void EServicePeer::setFault(Fault lFault, int lTimes, int lLateMs)
{
    std::lock_guard lock(fMutex);
    fFault = lFault;
    fFaultTimes = lTimes;
    fLateMs = lLateMs;
    fFaultCode.clear();
}

bool EServicePeer::waitUntilHolding(std::chrono::milliseconds lTimeout) const
{
    std::unique_lock lock(fMutex);
    return fChanged.wait_for(lock, lTimeout, [this] { return fHolding; });
}

void EServicePeer::release()
{
    std::lock_guard lock(fMutex);
    fReleased = true;
    fChanged.notify_all();
}

void EServicePeer::setFaultOn(const QString &lCode, Fault lFault, int lTimes, int lLateMs)
{
    setFault(lFault, lTimes, lLateMs);
    std::lock_guard lock(fMutex);
    fFaultCode = lCode;
}

void EServicePeer::setIdleStatus(int32_t lStatus)
{
    std::lock_guard lock(fMutex);
    fIdleStatus = lStatus;
    if (lStatus == StatusEnd)
        fPendingRecord = true;
}

void EServicePeer::setRecordItems(const QStringList &lItems)
{
    std::lock_guard lock(fMutex);
    fRecordItems = lItems;
}

void EServicePeer::setApprovedAmount(const QString &lHundredths)
{
    std::lock_guard lock(fMutex);
    fApprovedAmount = lHundredths;
}

void EServicePeer::setInfo(const QString &lInfo)
{
    std::lock_guard lock(fMutex);
    fInfo = lInfo;
}

QList<EServicePeer::Frame> EServicePeer::journal() const
{
    std::lock_guard lock(fMutex);
    return fJournal;
}

void EServicePeer::clearJournal()
{
    std::lock_guard lock(fMutex);
    fJournal.clear();
}

bool EServicePeer::waitForFrames(int lCount, std::chrono::milliseconds lTimeout) const
{
    std::unique_lock lock(fMutex);
    return fChanged.wait_for(lock, lTimeout, [&] { return fJournal.size() >= lCount; });
}

int EServicePeer::chargeRequests() const
{
    std::lock_guard lock(fMutex);
    return fCharges;
}
