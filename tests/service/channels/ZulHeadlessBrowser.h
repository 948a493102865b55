// Headless Chromium driven over its DevTools pipe with every address but loopback cut off,
// as a shop's browser without the internet: a page is loaded, a script run in it and the
// alert boxes it opens read (and closed). The main thread's events run while it waits, so a
// server of the test's own process goes on serving.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace zultest {

class HeadlessBrowser
{
public:
    // The browser's program; empty when it is not installed.
    static QString Program() { return QStandardPaths::findExecutable(QStringLiteral("chromium")); }

    HeadlessBrowser()
    {
        int toBrowser[2] = {-1, -1};
        int fromBrowser[2] = {-1, -1};
        if (::pipe2(toBrowser, O_CLOEXEC) != 0 || ::pipe2(fromBrowser, O_CLOEXEC) != 0)
            return;
        fOut = toBrowser[1];
        fIn = fromBrowser[0];
        // The browser reads its commands on descriptor 3 and writes its answers on 4.
        const int childIn = toBrowser[0];
        const int childOut = fromBrowser[1];
        fProcess.setChildProcessModifier([childIn, childOut] {
            const int in = ::fcntl(childIn, F_DUPFD, 10);
            const int out = ::fcntl(childOut, F_DUPFD, 10);
            ::dup2(in, 3);
            ::dup2(out, 4);
        });
        fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fProcess.start(Program(), {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                   QStringLiteral("--disable-gpu"), QStringLiteral("--remote-debugging-pipe"),
                                   QStringLiteral("--no-first-run"), QStringLiteral("--disable-extensions"),
                                   QStringLiteral("--disable-background-networking"),
                                   QStringLiteral("--disable-component-update"), QStringLiteral("--mute-audio"),
                                   QStringLiteral("--user-data-dir=") + fProfile.path(),
                                   QStringLiteral("--proxy-server=127.0.0.1:9"),
                                   QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
                                   QStringLiteral("about:blank")});
        fProcess.waitForStarted();
        ::close(childIn);
        ::close(childOut);
    }
    ~HeadlessBrowser()
    {
        if (fProcess.state() != QProcess::NotRunning) {
            fSession.clear();
            send(QStringLiteral("Browser.close"), {});
            if (!fProcess.waitForFinished(5000))
                fProcess.kill();
            fProcess.waitForFinished(5000);
        }
        ::close(fOut);
        ::close(fIn);
    }
    HeadlessBrowser(const HeadlessBrowser &) = delete;
    HeadlessBrowser &operator=(const HeadlessBrowser &) = delete;

    // Opens lUrl in a new page and waits until it has loaded; false when it did not in time.
    bool open(const QString &lUrl)
    {
        const QString target = call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), QStringLiteral("about:blank")}})
                                   .value(QStringLiteral("result")).toObject().value(QStringLiteral("targetId")).toString();
        fSession = call(QStringLiteral("Target.attachToTarget"),
                        {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}})
                       .value(QStringLiteral("result")).toObject().value(QStringLiteral("sessionId")).toString();
        if (fSession.isEmpty())
            return false;
        call(QStringLiteral("Page.enable"), {});
        call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), lUrl}});
        return waitFor([](const QJsonObject &lMessage) {
            return lMessage.value(QStringLiteral("method")).toString() == QLatin1String("Page.loadEventFired");
        });
    }
    // The value of lExpression in the page, as text.
    QString evaluate(const QString &lExpression)
    {
        const QJsonObject answer = call(QStringLiteral("Runtime.evaluate"),
                                        {{QStringLiteral("expression"), lExpression}, {QStringLiteral("returnByValue"), true}});
        return answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("result")).toObject()
            .value(QStringLiteral("value")).toVariant().toString();
    }
    // The texts of the alert boxes opened so far, waiting until there are lCount of them.
    QStringList alerts(qsizetype lCount)
    {
        waitFor([this, lCount](const QJsonObject &) { return fAlerts.size() >= lCount; });
        return fAlerts;
    }

private:
    static constexpr int kWaitMs = 20000;

    int send(const QString &lMethod, const QJsonObject &lParams)
    {
        QJsonObject message{{QStringLiteral("id"), ++fLastId}, {QStringLiteral("method"), lMethod},
                            {QStringLiteral("params"), lParams}};
        if (!fSession.isEmpty())
            message.insert(QStringLiteral("sessionId"), fSession);
        const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fOut, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        return fLastId;
    }
    // Sends a command and waits for its answer; an empty object when none came in time.
    QJsonObject call(const QString &lMethod, const QJsonObject &lParams)
    {
        const int id = send(lMethod, lParams);
        QJsonObject answer;
        waitFor([id, &answer](const QJsonObject &lMessage) {
            if (lMessage.value(QStringLiteral("id")).toInt() != id)
                return false;
            answer = lMessage;
            return true;
        });
        return answer;
    }
    // Reads the browser's messages until lDone holds for one (or holds already); an alert box
    // is noted and closed as it opens.
    bool waitFor(const std::function<bool(const QJsonObject &)> &lDone)
    {
        QElapsedTimer clock;
        clock.start();
        if (lDone({}))
            return true;
        while (clock.elapsed() < kWaitMs) {
            for (qsizetype end = fBuffer.indexOf('\0'); end >= 0; end = fBuffer.indexOf('\0')) {
                const QJsonObject message = QJsonDocument::fromJson(fBuffer.left(end)).object();
                fBuffer.remove(0, end + 1);
                if (message.value(QStringLiteral("method")).toString() == QLatin1String("Page.javascriptDialogOpening")) {
                    fAlerts.append(message.value(QStringLiteral("params")).toObject().value(QStringLiteral("message")).toString());
                    send(QStringLiteral("Page.handleJavaScriptDialog"), {{QStringLiteral("accept"), true}});
                }
                if (lDone(message))
                    return true;
            }
            QCoreApplication::processEvents();
            pollfd in{fIn, POLLIN, 0};
            if (::poll(&in, 1, 10) > 0) {
                char chunk[65536];
                const ssize_t n = ::read(fIn, chunk, sizeof chunk);
                if (n <= 0)
                    return false;
                fBuffer.append(chunk, n);
            }
        }
        return false;
    }

    QTemporaryDir fProfile;
    QProcess fProcess;
    int fOut = -1;
    int fIn = -1;
    int fLastId = 0;
    QString fSession;
    QByteArray fBuffer;
    QStringList fAlerts;
};

} // namespace zultest
