// ServicePeer: command lines in, one answer line out, everything journalled.
#include "tests/peers/ServicePeer.h"

namespace {

constexpr char LineStart = '\x01';

// The command word of a line: up to its second "#".
QString commandOf(const QString &lLine)
{
    const qsizetype second = lLine.indexOf(QLatin1Char('#'), 1);
    return second < 0 ? lLine : lLine.left(second);
}

} // namespace

ServicePeer::ServicePeer()
    : fLink([this](const QByteArray &lBytes) { onInput(lBytes); }, [this] { onClosed(); })
{
    const QPair<const char *, const char *> defaults[] = {
        {"#HELLO", "+OK#zulPrinter 3.1"},   {"#DATETIME", "+OK#2026-12-13 10:20:30"},
        {"#GETLASTDOCID", "+OK#41"},        {"#GETLASTDOC", "+OK#41/2026-12-13"},
        {"#INTRANSACTION", "+OK#0"},        {"#SUPPORT", "+OK#1"},
    };
    for (const auto &[command, text] : defaults)
        fRules.append({QString::fromLatin1(command), Rule{QString::fromUtf8(text), Mode::Line}});
}

ServicePeer::~ServicePeer()
{
    fLink.stop();
}

bool ServicePeer::startTcp()
{
    return fLink.startTcp();
}

uint16_t ServicePeer::port() const
{
    return fLink.port();
}

void ServicePeer::setRule(const QString &lCommand, const Rule &lRule)
{
    std::lock_guard lock(fMutex);
    fRules.prepend({lCommand, lRule});
}

QStringList ServicePeer::lines() const
{
    std::lock_guard lock(fMutex);
    return fLines;
}

QByteArray ServicePeer::received() const
{
    std::lock_guard lock(fMutex);
    return fReceived;
}

int ServicePeer::connections() const
{
    std::lock_guard lock(fMutex);
    return fConnections;
}

void ServicePeer::clearJournal()
{
    std::lock_guard lock(fMutex);
    fLines.clear();
    fReceived.clear();
}

ServicePeer::Rule ServicePeer::ruleFor(const QString &lLine) const
{
    const QString command = commandOf(lLine);
    for (const auto &[name, rule] : fRules)
        if (name == command)
            return rule;
    return Rule();
}

void ServicePeer::onInput(const QByteArray &lBytes)
{
    QStringList complete;
    {
        std::lock_guard lock(fMutex);
        if (!fConnected) {
            fConnected = true;
            ++fConnections;
        }
        fReceived += lBytes;
        fPending += lBytes;
        for (qsizetype end = fPending.indexOf("\r\n"); end >= 0; end = fPending.indexOf("\r\n")) {
            const QByteArray raw = fPending.left(end);
            fPending.remove(0, end + 2);
            const QString line = raw.startsWith(LineStart) ? QString::fromUtf8(raw.mid(1))
                                                           : QLatin1Char('?') + QString::fromUtf8(raw);
            fLines.append(line);
            complete.append(line);
        }
    }
    for (const QString &line : complete)
        answer(line);
}

void ServicePeer::onClosed()
{
    std::lock_guard lock(fMutex);
    fPending.clear();
    fConnected = false;
}

void ServicePeer::answer(const QString &lLine)
{
    Rule rule;
    {
        std::lock_guard lock(fMutex);
        rule = ruleFor(lLine);
    }
    const QByteArray text = LineStart + rule.answer.toUtf8();
    const QByteArray line = text + "\r\n";
    switch (rule.mode) {
    case Mode::Line:
        fLink.send(line);
        break;
    case Mode::Silent:
        break;
    case Mode::Unended:
        fLink.send(text);
        break;
    case Mode::Twice:
        fLink.send(line + line);
        break;
    case Mode::Split: {
        const qsizetype third = line.size() / 3;
        fLink.send(line.left(third));
        fLink.send(line.mid(third, third));
        fLink.send(line.mid(2 * third));
        break;
    }
    }
}
