// Ports for the servers the tests start. A port the system picks for a probe is free only
// until the probe closes: the system may hand it out again at once, to a test program running
// beside this one or to an outgoing connection, before the server under test takes it. These
// come from below the range the system picks from, and each is claimed by a lock file that
// every test program honours, held until the program ends.
#pragma once

#include <QDir>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <memory>
#include <mutex>
#include <vector>

namespace zultest {

// A port nothing listens on now that no other test program gets while this one runs; 0 when
// every port of the range is taken.
inline quint16 ReservedPort()
{
    // Below the system's own range (32768 and up unless set otherwise).
    constexpr int kFirst = 20000;
    constexpr int kCount = 10000;
    static std::mutex lock;
    static std::vector<std::unique_ptr<QLockFile>> claims;
    static int next = int(QRandomGenerator::global()->bounded(kCount));
    const std::lock_guard<std::mutex> guard(lock);
    const QString folder = QDir::temp().filePath(QStringLiteral("zultest-ports"));
    QDir().mkpath(folder);
    for (int tries = 0; tries < kCount; ++tries) {
        const auto port = quint16(kFirst + next);
        next = (next + 1) % kCount;
        auto claim = std::make_unique<QLockFile>(folder + QLatin1Char('/') + QString::number(port));
        if (!claim->tryLock(0))
            continue;
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, port))
            continue;
        claims.push_back(std::move(claim));
        return port;
    }
    return 0;
}

} // namespace zultest
