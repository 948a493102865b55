#include "emulators/ZulFiscalEmulator.h"

#include "emulators/ZulFiscalEmulatorBase.h"
#include "emulators/ZulFiscalEmulatorNovitusXML.h"
#include "emulators/ZulFiscalEmulatorPosnet.h"
#include "emulators/ZulFiscalEmulatorServer.h"

namespace {

const QStringList kProtocols = {QStringLiteral("Posnet"), QStringLiteral("NovitusXML")};

} // namespace

TZulFiscalEmulator::TZulFiscalEmulator(TObject *lOwner, TZulEmulatorHooks lHooks)
    : TZulThread(lOwner, QStringLiteral("FiscalEmulator"), false), fHooks(std::move(lHooks)),
      fClock([] { return QDateTime::currentDateTime(); })
{
    TZulFiscalEmulatorServer::THandlers handlers;
    handlers.Serve = [this](TZulEmulatorIO &lIO) { return serve(lIO); };
    handlers.Connection = [this](bool lConnected, const QString &lPeer, const QString &lLocal) {
        connectionLine(lConnected, lPeer, lLocal);
    };
    handlers.Error = [this](const QString &lText) { Logs(QStringLiteral("Error: ") + lText); };
    handlers.Log = [this](const QString &lLine) {
        if (fHooks.LogEmulator)
            fHooks.LogEmulator({lLine});
    };
    fServer = std::make_unique<TZulFiscalEmulatorServer>(std::move(handlers));
    setProtocol(QStringLiteral("Posnet"));
}

TZulFiscalEmulator::~TZulFiscalEmulator()
{
    replaceEmulator(nullptr);
    fServer.reset();
}

uint16_t TZulFiscalEmulator::ListeningPort() const
{
    return fServer->ListeningPort();
}

QString TZulFiscalEmulator::Protocol() const
{
    return fEmulator ? fEmulator->Protocol() : QString();
}

void TZulFiscalEmulator::setProtocol(const QString &lName)
{
    const QString key = lName.trimmed().toLower();
    if (fEmulator && fEmulator->Protocol().toLower() == key)
        return;
    replaceEmulator(nullptr);
    replaceEmulator(makeEmulator(key));
}

std::unique_ptr<TZulFiscalEmulatorBase> TZulFiscalEmulator::makeEmulator(const QString &lKey)
{
    if (lKey == u"posnet")
        return std::make_unique<TZulFiscalEmulatorPosnet>(*this);
    if (lKey == u"novitusxml")
        return std::make_unique<TZulFiscalEmulatorNovitusXML>(*this);
    return nullptr;
}

// The current emulator writes its state and goes; the next one reads its state and takes
// over. Both happen on the server thread between two commands.
void TZulFiscalEmulator::replaceEmulator(std::unique_ptr<TZulFiscalEmulatorBase> lNext)
{
    fServer->Run([this, &lNext] {
        if (fEmulator && !fConfigFile.isEmpty())
            fEmulator->SaveState(fConfigFile);
        if (lNext && !fConfigFile.isEmpty())
            lNext->LoadState(fConfigFile);
        fEmulator = std::move(lNext);
    });
}

void TZulFiscalEmulator::setConfigFile(const QString &lFile)
{
    if (lFile == fConfigFile)
        return;
    fServer->Run([this, &lFile] {
        if (fEmulator && !fConfigFile.isEmpty())
            fEmulator->SaveState(fConfigFile);
        fConfigFile = lFile;
        if (fEmulator && !fConfigFile.isEmpty())
            fEmulator->LoadState(fConfigFile);
    });
}

void TZulFiscalEmulator::setEnabled(bool lEnabled)
{
    if (lEnabled == Enabled())
        return;
    if (lEnabled && fHooks.LogEmulator)
        fHooks.LogEmulator({QStringLiteral(" *** FiscalEmulator: Enabled (Port: %1, Protocol: %2) BETA!")
                                .arg(fPort)
                                .arg(Protocol())});
    else if (fHooks.LogEmulator)
        fHooks.LogEmulator({QStringLiteral(" *** FiscalEmulator: Disabled")});
    TZulThread::setEnabled(lEnabled);
    fServer->Close();
    if (!lEnabled)
        return;
    QString error;
    if (!fServer->Listen(fPort, error) && fHooks.MainLog)
        fHooks.MainLog(QStringLiteral(" *** FiscalEmulator: Error: ") + error);
    else if (fHooks.MainLog)
        fHooks.MainLog(QStringLiteral("FiscalEmulator: Status: Listening on port %1").arg(fServer->ListeningPort()));
}

void TZulFiscalEmulator::setUnfinishedLimit(std::chrono::milliseconds lLimit)
{
    fServer->setUnfinishedLimit(lLimit);
}

void TZulFiscalEmulator::setMaxConnections(int lCount)
{
    fServer->setMaxConnections(lCount);
}

int32_t TZulFiscalEmulator::ClientCount() const
{
    return fServer->Listening() ? fServer->ClientCount() : 0;
}

QStringList TZulFiscalEmulator::ClientList() const
{
    return fServer->Listening() ? fServer->ClientList() : QStringList();
}

void TZulFiscalEmulator::ServerSendTXT(const QByteArray &S, TZulEmulatorIO &H) const
{
    H.Write(S);
}

void TZulFiscalEmulator::Logs(const QString &S) const
{
    if (fHooks.LogEmulator)
        fHooks.LogEmulator({QStringLiteral("EMU:") + S});
}

void TZulFiscalEmulator::LogRoll(const QStringList &lLines) const
{
    if (!fHooks.LogEmulator)
        return;
    QStringList lines;
    lines.reserve(lLines.size());
    for (const QString &line : lLines)
        lines.append(QStringLiteral("EMU:") + line);
    fHooks.LogEmulator(lines);
}

void TZulFiscalEmulator::LowLogs(const QString &S) const
{
    if (fHooks.LowLog)
        fHooks.LowLog(QStringLiteral("EMU:") + S);
}

// One command of the connection's input; without an emulator what came is dropped unanswered.
bool TZulFiscalEmulator::serve(TZulEmulatorIO &lIO)
{
    if (!fEmulator) {
        lIO.Input().clear();
        return true;
    }
    const bool took = fEmulator->emulateCommand(lIO);
    fEmulator->CommandDone();
    return took;
}

void TZulFiscalEmulator::connectionLine(bool lConnected, const QString &lPeer, const QString &lLocal) const
{
    const QDateTime now = Now();
    Logs((lConnected ? QStringLiteral("Połączono...") : QStringLiteral("Rozłączono... ")) + lPeer +
         QStringLiteral("  // ") + lLocal + QStringLiteral("  @ ") + now.toString(QStringLiteral("yyyy-MM-dd")) +
         QStringLiteral("->") + now.toString(QStringLiteral("HH:mm:ss")));
}

QString TZulFiscalEmulator::getSupportedProtocols()
{
    QString text;
    for (const QString &name : kProtocols)
        text += name + QStringLiteral("\r\n");
    return text;
}

QString TZulFiscalEmulator::getProtocols()
{
    return kProtocols.join(QLatin1Char('|'));
}

QStringList TZulFiscalEmulator::getProtocolsArray()
{
    return kProtocols;
}
