// PosnetPeer: frame reassembly and answers; the link is PeerLink's.
#include "tests/peers/PosnetPeer.h"

#include <algorithm>

namespace {

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char TAB = '\t';

// Windows-1250 bytes 80 to FF. The five bytes the code page leaves out read as U+FFFD.
constexpr char16_t Cp1250Upper[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

QString decode(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        text.append(QChar(byte < 0x80 ? char16_t(byte) : Cp1250Upper[byte - 0x80]));
    }
    return text;
}

QByteArray encode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        char byte = '?';
        if (c.unicode() < 0x80) {
            byte = static_cast<char>(c.unicode());
        } else {
            for (int i = 0; i < 128; ++i)
                if (Cp1250Upper[i] == c.unicode() && c.unicode() != 0xFFFD)
                    byte = static_cast<char>(0x80 + i);
        }
        bytes.append(byte);
    }
    return bytes;
}

// CRC-16/XMODEM bit by bit: slow and plain, unlike the driver's table.
uint16_t crc16(const QByteArray &bytes)
{
    uint16_t crc = 0;
    for (const char b : bytes) {
        crc ^= static_cast<uint16_t>(static_cast<unsigned char>(b) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

QByteArray checksumField(const QByteArray &body)
{
    return '#' + QByteArray::number(crc16(body), 16).toUpper().rightJustified(4, '0');
}

QByteArray frameOf(const QString &body)
{
    const QByteArray bytes = encode(body);
    return STX + bytes + checksumField(bytes) + ETX;
}

QString bodyOf(const QString &mnemonic, const QStringList &fields)
{
    QString body = mnemonic + TAB;
    for (const QString &field : fields)
        body += field + TAB;
    return body;
}

// What a printer answers before a test says otherwise.
QHash<QString, QStringList> defaultReplies()
{
    return {
        {"sid", {"nmPosnet Thermal HD", "vr2.01"}},
        {"vatget", {"va23,00", "vb8,00", "vc5,00", "vd0,00", "ve100,00", "vf101,00", "vg101,00"}},
        {"rtcget", {"da2020-10-08,14:05"}},
        {"scomm", {"fs1", "tz0", "ts0", "hr1", "nu0"}},
        {"sprn", {"pr0"}},
        {"hdrget", {QString::fromUtf8("txSklep Żółw\nul. Łąkowa 5, Gdańsk")}},
        {"ftrinfoget", {QString::fromUtf8("txDziękujemy za zakupy")}},
        {"scnt", {"rd12", "hn345", "bn67", "fn8"}},
        {"dbchkplu", {"vv0", "bl0"}},
    };
}

} // namespace

PosnetPeer::PosnetPeer()
    : fReplies(defaultReplies())
    , fLink([this](const QByteArray &lBytes) { readInput(lBytes); }, [this] { fInput.clear(); })
{
}

PosnetPeer::~PosnetPeer()
{
    stop();
}

bool PosnetPeer::startTcp()
{
    return fLink.startTcp();
}

bool PosnetPeer::startPty()
{
    return fLink.startPty();
}

void PosnetPeer::stop()
{
    fLink.stop();
}

void PosnetPeer::readInput(const QByteArray &lBytes)
{
    fInput.append(lBytes);
    for (;;) {
        const qsizetype start = fInput.indexOf(STX);
        if (start < 0) {
            fInput.clear(); // noise between frames
            return;
        }
        const qsizetype end = fInput.indexOf(ETX, start);
        const qsizetype restart = fInput.indexOf(STX, start + 1);
        if (restart >= 0 && (end < 0 || restart < end)) {
            fInput.remove(0, restart); // a frame cut short by the next one
            continue;
        }
        if (end < 0) {
            fInput.remove(0, start);
            return;
        }
        const QByteArray frame = fInput.mid(start, end - start + 1);
        fInput.remove(0, end + 1);
        handleFrame(frame);
        if (!fLink.hasClient())
            return;
    }
}

void PosnetPeer::setOnFrame(std::function<void(const QString &lMnemonic)> lOnFrame)
{
    std::lock_guard lock(fMutex);
    fOnFrame = std::move(lOnFrame);
}

void PosnetPeer::handleFrame(const QByteArray &lFrame)
{
    // STX, body, "#", four digits, ETX: the body ends six bytes before the end.
    const bool hasChecksum = lFrame.size() >= 7 && lFrame.at(lFrame.size() - 6) == '#';
    const QByteArray body = hasChecksum ? lFrame.mid(1, lFrame.size() - 7) : lFrame.mid(1, lFrame.size() - 2);
    const QString text = decode(body);
    const QString mnemonic = text.section(TAB, 0, 0);
    std::function<void(const QString &)> onFrame;
    {
        std::lock_guard lock(fMutex);
        fJournal.append(text);
        fRawJournal.append(lFrame);
        onFrame = fOnFrame;
    }
    fJournalGrew.notify_all();
    if (onFrame)
        onFrame(mnemonic);

    constexpr int FrameBuildError = 15;
    constexpr int BadChecksum = 5;
    constexpr int EmptyField = 6;
    if (!hasChecksum)
        send(frameOf("ERR\t?" + QString::number(FrameBuildError) + TAB));
    else if (lFrame.mid(lFrame.size() - 6, 5) != checksumField(body))
        send(frameOf("ERR\t?" + QString::number(BadChecksum) + TAB));
    else if (body.contains("\t\t"))
        send(frameOf("ERR\t?" + QString::number(EmptyField) + TAB)); // two TABs in a row
    else
        answer(mnemonic, text);
    {
        std::lock_guard lock(fMutex);
        ++fAnswered;
    }
    fJournalGrew.notify_all();
}

void PosnetPeer::answer(const QString &lMnemonic, const QString &lBody)
{
    const Rule rule = takeRule(lMnemonic);
    QStringList fields = lBody.split(TAB);
    fields.removeFirst(); // the mnemonic
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    if (rule.answer == Answer::Normal)
        remember(lMnemonic, fields);

    QStringList replyFields;
    {
        std::lock_guard lock(fMutex);
        replyFields = fReplies.value(lMnemonic);
        if (fReceipts >= 0 && lMnemonic == u"trend" && rule.answer != Answer::Error)
            ++fReceipts;
        if (fReceipts >= 0 && lMnemonic == u"scnt") {
            replyFields.removeIf([](const QString &lField) { return lField.startsWith(u"hn"); });
            replyFields.append("hn" + QString::number(fReceipts));
        }
    }
    const QString replyBody = bodyOf(lMnemonic, replyFields);
    const QByteArray reply = frameOf(replyBody);

    if (!rule.prefix.isEmpty())
        send(rule.prefix);
    switch (rule.answer) {
    case Answer::Normal:
        send(reply);
        break;
    case Answer::Error:
        send(frameOf("ERR\t?" + QString::number(rule.errorCode) + TAB));
        break;
    case Answer::Silent:
        break;
    case Answer::Short:
        send(reply.left(6) + ETX);
        break;
    case Answer::Truncated:
        send(reply.chopped(1));
        break;
    case Answer::NoChecksum:
        send(STX + encode(replyBody) + ETX);
        break;
    case Answer::Split: {
        const qsizetype pieces = std::max(1, rule.pieces);
        const qsizetype step = (reply.size() + pieces - 1) / pieces;
        for (qsizetype at = 0; at < reply.size(); at += step) {
            if (at > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            send(reply.mid(at, step));
        }
        break;
    }
    case Answer::Close:
        fLink.closeClient();
        break;
    case Answer::CloseMidReply:
        send(reply.left(reply.size() / 2));
        fLink.closeClient();
        break;
    case Answer::Flood:
        fLink.flood(PeerLink::FloodBytes);
        break;
    }
    if (!rule.suffix.isEmpty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        send(rule.suffix);
    }
}

PosnetPeer::Rule PosnetPeer::takeRule(const QString &lMnemonic)
{
    std::lock_guard lock(fMutex);
    const auto it = fRules.find(lMnemonic);
    if (it == fRules.end())
        return {};
    const Rule rule = *it;
    if (it->times > 0 && --it->times == 0)
        fRules.erase(it);
    return rule;
}

// A setting stored by the printer reads back through its query.
void PosnetPeer::remember(const QString &lMnemonic, const QStringList &lFields)
{
    static const QHash<QString, QString> QueryOf = {
        {"hdrset", "hdrget"}, {"ftrinfoset", "ftrinfoget"}, {"vatset", "vatget"}};
    const QString query = QueryOf.value(lMnemonic);
    if (query.isEmpty())
        return;
    QStringList stored;
    for (const QString &field : lFields)
        if (!field.startsWith(u"da") && !field.startsWith(u"lb"))
            stored.append(field);
    std::lock_guard lock(fMutex);
    fReplies.insert(query, stored);
}

void PosnetPeer::send(const QByteArray &lBytes)
{
    fLink.send(lBytes);
}

void PosnetPeer::setReply(const QString &lMnemonic, const QStringList &lFields)
{
    std::lock_guard lock(fMutex);
    fReplies.insert(lMnemonic, lFields);
}

void PosnetPeer::countReceipts(int32_t lCount)
{
    std::lock_guard lock(fMutex);
    fReceipts = lCount;
}

int32_t PosnetPeer::receipts() const
{
    std::lock_guard lock(fMutex);
    return fReceipts;
}

void PosnetPeer::setRule(const QString &lMnemonic, const Rule &lRule)
{
    std::lock_guard lock(fMutex);
    fRules.insert(lMnemonic, lRule);
}

QStringList PosnetPeer::journal() const
{
    std::lock_guard lock(fMutex);
    return fJournal;
}

QList<QByteArray> PosnetPeer::rawJournal() const
{
    std::lock_guard lock(fMutex);
    return fRawJournal;
}

void PosnetPeer::clearJournal()
{
    std::lock_guard lock(fMutex);
    fJournal.clear();
    fRawJournal.clear();
    fAnswered = 0;
}

bool PosnetPeer::waitForFrames(qsizetype lCount, std::chrono::milliseconds lTimeout) const
{
    std::unique_lock lock(fMutex);
    return fJournalGrew.wait_for(lock, lTimeout, [&] { return fJournal.size() >= lCount; });
}

bool PosnetPeer::waitForDelivery(std::chrono::milliseconds lTimeout) const
{
    const auto end = std::chrono::steady_clock::now() + lTimeout;
    while (!fLink.unreadAtDriver()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool PosnetPeer::waitForAnswers(qsizetype lCount, std::chrono::milliseconds lTimeout) const
{
    std::unique_lock lock(fMutex);
    return fJournalGrew.wait_for(lock, lTimeout, [&] { return fAnswered >= lCount; });
}
