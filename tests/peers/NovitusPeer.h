// NovitusPeer: a Novitus XML printer for tests. It answers packets ("<pakiet>", one element,
// "</pakiet>") over a loopback TCP socket or a pseudo-terminal from a thread of its own, with a
// packet reader and Windows-1250 table of its own, so a mistake in the driver's packet code
// cannot be repeated here and cancel itself out. It keeps the state a printer keeps (the open
// document, the document numbers, the error of the last command) and a journal of every
// packet.
#pragma once

#include "tests/peers/PeerLink.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class NovitusPeer
{
public:
    // How the peer answers the following packets whose element has a given name.
    enum class Answer
    {
        Normal,   // as a printer answers: a query its answer element; a command nothing
        Error,    // a command: nothing, and the next error query answers Rule::errorCode;
                  // a query: an answer "<pakiet><blad akcja="odczytaj" wartosc="CODE"/></pakiet>"
        Silent,   // nothing at all (and the error query after a command is not answered either)
        Split,    // the reply in Rule::pieces writes, 20 ms apart
        Cut,      // the reply without its closing "</pakiet>"
        Garbage,  // bytes that are no packet in place of the reply
        Close,    // no reply; the connection is closed (a TCP peer then accepts the next one)
        DoneThenClose, // a command is done, then the connection is closed before the error query
                       // after it is answered; a query as Close
        Flood,    // PeerLink::FloodBytes in place of the reply: the ends of packets whose
                  // start never came ("xx…x</pakiet>"), so no one of them grows long
    };

    struct Rule
    {
        Answer answer = Answer::Normal;
        int32_t errorCode = 0;  // for Answer::Error
        int pieces = 3;         // for Answer::Split
        int times = 0;          // how many packets of the element it applies to; 0: until replaced
    };

    NovitusPeer();
    ~NovitusPeer();
    NovitusPeer(const NovitusPeer &) = delete;
    NovitusPeer &operator=(const NovitusPeer &) = delete;

    // Listens on 127.0.0.1 on a free port and serves one connection at a time (a new one
    // replaces the old). False when the socket cannot be set up or the peer already runs.
    [[nodiscard]] bool startTcp();
    uint16_t port() const;
    // Opens a pseudo-terminal in raw mode; a driver opens devicePath().
    [[nodiscard]] bool startPty();
    QString devicePath() const;
    // Stops the thread and closes everything; also run by the destructor.
    void stop();

    // ---- What the printer reports ------------------------------------------------------
    // Until set: version "NOVITUS HD II ONLINE 2.02"; clock 17-05-2024 09:05; rates A to G
    // "23%", "8%", "5%", "0%", "wolny", "", ""; header "Sklep Żółw", "ul. Łąkowa 5, Gdańsk";
    // fiscal; paper and no device error; cash "0.00"; unique number "ABC12345678"; no
    // document ("brak"); last receipt 41, last invoice 7, receipt count 12. A header set by
    // "naglowek"/"naglowek_online" akcja="ustaw" and a clock set by "zegar" read back.
    // Commands are refused (the code the error query then gives) with 2038 for a document
    // start while one is open; 2005 for "pozycja", "platnosc", "rabat" or
    // "linia_niefiskalna" without an open document and for a close or cancel without an
    // open document of that kind; 1 for a packet without one readable element and for an
    // action of "paragon", "faktura" or "informacja" the printer does not know. A refused
    // command changes nothing.
    void setVersion(const QString &lVersion);                 // "informacja akcja=wersja": wersja
    void setClock(const QDateTime &lNow);                     // "informacja akcja=data": data, "DD-MM-YYYY hh:nn"
    void setRates(const QStringList &lRatesAtoG);             // "stawki_ptu": stawka texts A..G ("23%", "wolny", "")
    void setHeader(const QStringList &lLines);                // "naglowek" / "naglowek_online": linia texts; empty: no header element
    void setFiscal(bool lFiscal);                             // "enq_pl": fiskalna tak/nie
    void setStatus(bool lNoPaper, bool lDeviceError);         // "dle_pl": brak_papieru, blad_urzadzenia
    void setCash(const QString &lValue);                      // "gotowka akcja=odczyt": wartosc
    void setUniqueNumber(const QString &lNumber);             // "informacja akcja=urzadzenie": numer_unikatowy
    // The open document ("brak", "paragon", "faktura") and the numbers: a receipt or invoice
    // closed raises its last number and the receipt count.
    void setDocument(const QString &lType);
    QString document() const;
    void setNumbers(int32_t lLastReceipt, int32_t lLastInvoice, int32_t lReceiptCount);
    int32_t receiptCount() const;

    // A rule on a command: Error, Silent and Close leave the command undone; Split, Cut,
    // Garbage and Flood do it and spoil the reply to the error query right after it;
    // DoneThenClose does it and cuts the link.
    void setRule(const QString &lElement, const Rule &lRule);

    // ---- What the printer received -----------------------------------------------------
    // Every packet received, in order, as its text between "<pakiet>" and "</pakiet>" decoded
    // from Windows-1250 (UTF-8 when setUtf8(true)); error queries included.
    QStringList journal() const;
    // The journal without the error queries ("<blad akcja="odczytaj" ...").
    QStringList commands() const;
    // The same packets as the bytes that came, "<pakiet>" to "</pakiet>" included.
    QList<QByteArray> rawJournal() const;
    void clearJournal();
    // Waits until the journal holds at least lCount packets; false when the time runs out.
    [[nodiscard]] bool waitForPackets(qsizetype lCount, std::chrono::milliseconds lTimeout) const;
    // Called on the peer's thread with each packet's element name before it is answered.
    void setOnPacket(std::function<void(const QString &lElement)> lOnPacket);
    // Packets and replies in UTF-8 in place of Windows-1250 (the Bluetooth link's form).
    void setUtf8(bool lUtf8);
    // Whether a Flood answer is being written (PeerLink::flooding).
    bool flooding() const { return fLink.flooding(); }

private:
    struct Element; // one element of a packet as the peer's reader gives it

    void readInput(const QByteArray &lBytes);
    void handlePacket(const QByteArray &lPacket, const QByteArray &lBody);
    void answerQuery(const Element &lQuery, const Rule &lRule);
    void answerCommand(const Element &lCommand, const Rule &lRule);
    QString replyTo(const Element &lQuery);
    int32_t carryOut(const Element &lCommand);
    int32_t documentCommand(const QString &lKind, const QString &lAction);
    void reply(const QString &lAnswer, const Rule &lRule);
    Rule takeRule(const QString &lElement);
    void send(const QByteArray &lBytes);
    QString decodeText(const QByteArray &lBytes) const;
    QByteArray encodeText(const QString &lText) const;

    mutable std::mutex fMutex;
    mutable std::condition_variable fJournalGrew;
    QString fVersion;
    QDateTime fClock;
    QStringList fRates;
    QStringList fHeader;
    bool fFiscal = true;
    bool fNoPaper = false;
    bool fDeviceError = false;
    QString fCash;
    QString fUniqueNumber;
    QString fDocument;
    int32_t fLastReceipt = 0;
    int32_t fLastInvoice = 0;
    int32_t fReceiptCount = 0;
    int32_t fLastError = 0;      // the error of the last command, until the error query reads it
    bool fUtf8 = false;
    QHash<QString, Rule> fRules;
    QStringList fJournal;
    QList<bool> fIsErrorQuery;   // beside fJournal: which packets were error queries
    QList<QByteArray> fRawJournal;
    std::function<void(const QString &)> fOnPacket;

    // Owned by the link's thread while it runs; the link goes first when the peer ends.
    Rule fErrorQueryRule;        // how the error query right after a misbehaving command is answered
    QByteArray fInput;
    PeerLink fLink;
};
