// ServicePeer: the command server of another instance of the service, for tests of the
// network printer client. It listens on loopback TCP, reads command lines (the byte 1, the
// line in UTF-8, CR LF) with a reader of its own, journals them and answers each with one
// line (the byte 1, the answer, CR LF) as its rules say.
#pragma once

#include "tests/peers/PeerLink.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>

class ServicePeer
{
public:
    // How a command line is answered.
    enum class Mode
    {
        Line,    // the answer as one line
        Silent,  // nothing
        Unended, // the answer without its line end
        Twice,   // the answer line twice, in one write
        Split,   // the answer line in three writes
    };

    // The command's answer until replaced. Until set: "#HELLO" "+OK#zulPrinter 3.1",
    // "#DATETIME" "+OK#2026-12-13 10:20:30", "#GETLASTDOCID" "+OK#41", "#GETLASTDOC"
    // "+OK#41/2026-12-13", "#INTRANSACTION" "+OK#0", "#SUPPORT" "+OK#1", any other "+OK".
    struct Rule
    {
        QString answer = QStringLiteral("+OK");
        Mode mode = Mode::Line;
    };

    ServicePeer();
    ~ServicePeer();
    ServicePeer(const ServicePeer &) = delete;
    ServicePeer &operator=(const ServicePeer &) = delete;

    // Listens on 127.0.0.1 on a free port; a new connection replaces the old one.
    [[nodiscard]] bool startTcp();
    uint16_t port() const;

    // Answers the command lCommand (the line up to its second "#", "#SUPPORT" of
    // "#SUPPORT#PING") by lRule from now on.
    void setRule(const QString &lCommand, const Rule &lRule);

    // The command lines received, without the byte 1 and the line end; a line that did not
    // begin with the byte 1 is journalled behind "?".
    QStringList lines() const;
    // Every byte received, as it came.
    QByteArray received() const;
    // The connections accepted so far.
    int connections() const;
    void clearJournal();

private:
    void onInput(const QByteArray &lBytes);
    void onClosed();
    void answer(const QString &lLine);
    Rule ruleFor(const QString &lLine) const;

    mutable std::mutex fMutex;
    QList<QPair<QString, Rule>> fRules;
    QByteArray fPending;
    QStringList fLines;
    QByteArray fReceived;
    int fConnections = 0;
    bool fConnected = false;
    PeerLink fLink;
};
