// The network clients as scripts drive them: TZulRest against an HTTP(S) peer of the test's
// own on loopback, TZulFTP against the FTP and SFTP servers of install/net-peers.sh. Scripts
// run aside while this thread serves the peer.
#include "framework/script/ZulPascal.h"

#include "tests/framework/ZulHttpTestPeer.h"
#include "tests/framework/ZulScriptMessageSink.h"
#include "tests/peers/FtpPeer.h"
#include "script/ZulScriptContext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

using ZulTest::HttpPeer;
using ZulTest::RunAside;

class PascalNetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
    }

    // The main block's result, the script run on a thread of its own; empty when it fails.
    QString run(const QString &lCode)
    {
        return RunAside([&] {
            TZulPascal pascal(nullptr, nullptr, nullptr, nullptr);
            pascal.setUsePrecompile(false);
            if (!pascal.LoadFromCode(lCode, QString()) || !pascal.CompileAndRun(true))
                return QString();
            return pascal.LastResult().toString();
        });
    }
    QString failure() const { return fBoxes.join(QLatin1Char('|')); }

    QTemporaryDir fDir;
    QStringList fBoxes;
    ZulTest::ScriptMessageSink fSink{fBoxes};
};

TEST_F(PascalNetTest, RestSendsTheRequestTheScriptBuilt)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.listen());
    peer.handler = [](const HttpPeer::Request &) { return HttpPeer::Reply{200, "", " zamówienie 7 ", -1, false}; };
    const QString code = QStringLiteral(
                             "var R: TZulRest; R := TZulRest.Create;"
                             " R.Browser := 'Sklep'; R.RequestContentType := 'application/x-www-form-urlencoded';"
                             " R.Headers.Add('X-Shop: 12'); R.Parameters.Add('id=5'); R.Parameters.Add('name=a b');"
                             " Result := R.Get('%1', '', 'POST', '', '?v=2'); R.Free;")
                             .arg(QString::fromLatin1(peer.url() + "/api"));
    EXPECT_EQ(run(code), QStringLiteral("zamówienie 7")) << failure().toStdString();
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1);
    const HttpPeer::Request &sent = requests[0];
    EXPECT_EQ(sent.method, QByteArray("POST"));
    EXPECT_EQ(sent.target, QByteArray("/api?v=2"));
    EXPECT_EQ(sent.headers.value("user-agent"), QByteArray("Sklep"));
    EXPECT_EQ(sent.headers.value("x-shop"), QByteArray("12"));
    EXPECT_EQ(sent.body, QByteArray("id=5&name=a+b"));
}

TEST_F(PascalNetTest, RestClassFunctionsAndFileAnswers)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.listen());
    peer.handler = [](const HttpPeer::Request &) { return HttpPeer::Reply{200, "", "plik", -1, false}; };
    const QString target = fDir.filePath(QStringLiteral("answer.txt"));
    const QString url = QString::fromLatin1(peer.url() + "/f");
    EXPECT_EQ(run(QStringLiteral("Result := TZulRest.SGET('%1', 'a=1')").arg(url)), QStringLiteral("plik"))
        << failure().toStdString();
    EXPECT_EQ(run(QStringLiteral("var R: TZulRest; R := TZulRest.Create; Result := R.GetFile('%1', '%2', 'a=1', '');"
                                 " R.Free;")
                      .arg(url, target)),
              target)
        << failure().toStdString();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("plik"));
    EXPECT_EQ(run(QStringLiteral("var T, S: String; Result := BoolToStr(TZulRest.DecodeAuth10Request("
                                 "'oauth_token=ab&oauth_token_secret=cd', T, S), True) + T + S")),
              QStringLiteral("Trueabcd"))
        << failure().toStdString();
    EXPECT_EQ(run(QStringLiteral("Result := TZulRest.urlEncodeRFC3986('a b/ż') + ' ' + TZulRest.urlEncodeParam('a b')")),
              QStringLiteral("a%20b%2F%C5%BC a+b"))
        << failure().toStdString();
    // A client the script does not free goes with the interpreter (the leak check sees it).
    EXPECT_EQ(run(QStringLiteral("var R: TZulRest; R := TZulRest.Create; R.ProxyList := 'p1:81;;p2;';"
                                 " R.Headers.Add('X: 1'); Result := R.ProxyList;")),
              QStringLiteral("p1:81\n\np2"))
        << failure().toStdString();
}

// A server of an authority nobody trusts is refused; trusted through CAFile it answers.
TEST_F(PascalNetTest, RestChecksTheServerCertificate)
{
    ZulTest::TestCertificate certificate;
    ASSERT_TRUE(certificate.make());
    HttpPeer peer;
    ASSERT_TRUE(peer.listenTls(certificate.cert(), certificate.key()));
    const QString url = QString::fromLatin1(peer.url("https") + "/s");
    const QString refused = run(QStringLiteral("Result := TZulRest.SGET('%1', '')").arg(url));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("@@@10#"))) << refused.toStdString() << failure().toStdString();
    EXPECT_EQ(run(QStringLiteral("var R: TZulRest; R := TZulRest.Create; R.CAFile := '%1';"
                                 " Result := R.Get('%2', '', 'GET', '', ''); R.Free;")
                      .arg(certificate.cert(), url)),
              QStringLiteral("OK"))
        << failure().toStdString();
}

// ---- FTP

QStringList gLog;
std::mutex gLogLock;
void keepLog(QtMsgType, const QMessageLogContext &, const QString &lText)
{
    std::lock_guard lock(gLogLock);
    gLog.append(lText);
}

struct FtpPeer
{
    const char *label;
    const char *protocol;
    const char *prefix;  // of the environment the servers left
};

class PascalFtpTest : public PascalNetTest, public testing::WithParamInterface<FtpPeer>
{
protected:
    QString env(const char *lName) const
    {
        return qEnvironmentVariable(qPrintable(QString::fromLatin1(GetParam().prefix) + QLatin1String(lName)));
    }
    bool sftp() const { return QLatin1String(GetParam().protocol) == QLatin1String("sftp"); }
    // A script line that makes F a client and connects it into lFolder with lPassword.
    QString connect(const QString &lFolder, const QString &lPassword) const
    {
        return QStringLiteral("F := TZulFTP.Create; F.DataFTP := '%1'; F.CAFile := '%2';"
                              " Ok := F.Connect('%3', '%4', %5, '%6', '%7', '%8', True);")
            .arg(fDir.path(), env("_CA"), QString::fromLatin1(GetParam().protocol), env("_HOST"), env("_PORT"),
                 env("_USER"), lPassword, lFolder);
    }
};

TEST_P(PascalFtpTest, ScriptWritesListsAndReadsARemoteFolder)
{
    if (env("_HOST").isEmpty())
        GTEST_SKIP() << "file servers not running: start install/net-peers.sh and source its env ("
                     << GetParam().prefix << "_*)";
    const QString folder = QStringLiteral("script") + QString::fromLatin1(GetParam().label);
    const QString root = env(sftp() ? "_HOME" : "_ROOT") + QLatin1Char('/') + folder;
    QDir(root).removeRecursively();
    const QString code =
        QStringLiteral("var F: TZulFTP; L: TStringList; I: TFileInfoList; Ok: Boolean; K: Integer; ") + connect(folder, env("_PASSWORD"))
        + QStringLiteral(" L := TStringList.Create; L.Add('Paragon 1'); L.Add('żółty');"
                         " Ok := Ok and F.SaveLinesToFile('a.txt', L) and (F.CreateFolder('sub') = 0);"
                         " L.Clear; Ok := Ok and F.ListFiles(L); I := F.items; F.Free;"
                         " Result := BoolToStr(Ok, True) + ' ' + IntToStr(I.Count) + ':';"
                         " for K := 0 to I.Count - 1 do"
                         "   if I[K].isdir then Result := Result + ' ' + I[K].name + '/'"
                         "   else Result := Result + ' ' + I[K].name + '=' + IntToStr(I[K].size);"
                         " I.Free; L.Free;");
    // The listing kept after the client was freed stays the script's to read.
    const QString result = run(code);
    EXPECT_TRUE(result == QStringLiteral("True 2: a.txt=24 sub/") || result == QStringLiteral("True 2: sub/ a.txt=24"))
        << result.toStdString() << failure().toStdString();
    QFile saved(root + QStringLiteral("/a.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\xef\xbb\xbfParagon 1\r\n\xc5\xbc\xc3\xb3\xc5\x82ty\r\n"));
    QDir(root).removeRecursively();
}

// OnStateEvent calls the script's routine with each notice of a transfer; a routine that
// fails makes the call that sent the notice raise its error.
TEST_P(PascalFtpTest, ScriptHearsTheTransfersStateAndItsHandlersError)
{
    if (env("_HOST").isEmpty())
        GTEST_SKIP() << "file servers not running: start install/net-peers.sh and source its env ("
                     << GetParam().prefix << "_*)";
    const QString folder = QStringLiteral("scriptState") + QString::fromLatin1(GetParam().label);
    const QString root = env(sftp() ? "_HOME" : "_ROOT") + QLatin1Char('/') + folder;
    QDir(root).removeRecursively();
    QFile local(fDir.filePath(QStringLiteral("up.txt")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("Paragon 1");
    local.close();
    const QString code =
        QStringLiteral("var F: TZulFTP; Ok: Boolean; Log: string;"
                       " procedure OnState(Sender: TZulFTP; Cmd, Param1: string; Param2, Param3: Integer);"
                       " begin if (Cmd <> 'work') or (Param2 = Param3) then"
                       "   Log := Log + Cmd + ' ' + Param1 + ' ' + IntToStr(Param2) + ' ' + IntToStr(Param3) + '|'; end;"
                       " procedure Refuse(Sender: TZulFTP; Cmd, Param1: string; Param2, Param3: Integer);"
                       " begin raise Exception.Create('stopped at ' + Cmd); end;"
                       " begin ")
        + connect(folder, env("_PASSWORD"))
        + QStringLiteral(" F.OnStateEvent := @OnState; Ok := Ok and F.SendFile('%1', 'a.txt'); F.Disconnect;"
                         " F.OnStateEvent := @Refuse; Result := Log;"
                         " try F.Connect('%2', '%3', %4, '%5', '%6', '%7', True); Result := Result + 'no error';"
                         " except on E: Exception do Result := Result + E.Message; end;"
                         " F.Free; end.")
              .arg(local.fileName(), QString::fromLatin1(GetParam().protocol), env("_HOST"), env("_PORT"),
                   env("_USER"), env("_PASSWORD"), folder);
    EXPECT_EQ(run(code).toStdString(), "begin  9 0|work  9 9|end  0 0|status Disconnected. 0 0|stopped at status")
        << failure().toStdString();
    QFile sent(root + QStringLiteral("/a.txt"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), QByteArray("Paragon 1"));
    QDir(root).removeRecursively();
}

// A refused log-in raises an error the script catches; the password shows in no log line
// and no error.
TEST_P(PascalFtpTest, ScriptLogInFailureKeepsThePasswordSecret)
{
    if (env("_HOST").isEmpty())
        GTEST_SKIP() << "file servers not running: start install/net-peers.sh and source its env ("
                     << GetParam().prefix << "_*)";
    {
        std::lock_guard lock(gLogLock);
        gLog.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    const QString secret = QStringLiteral("Zle8Haslo#x");
    const QString result = run(QStringLiteral("var F: TZulFTP; Ok: Boolean; try ") + connect(QString(), secret)
                               + QStringLiteral(" Result := 'connected'; except on E: Exception do"
                                                " Result := 'raised|' + E.Message; end; F.Free;"));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(result.startsWith(QStringLiteral("raised|")) && result.size() > 7)
        << result.toStdString() << failure().toStdString();
    EXPECT_FALSE(result.contains(secret)) << result.toStdString();
    EXPECT_FALSE(failure().contains(secret)) << failure().toStdString();
    std::lock_guard lock(gLogLock);
    EXPECT_FALSE(gLog.join(QLatin1Char('\n')).contains(secret));
}

// A script's transfer that trickles on for ever ends when the program ends: the call is given
// up, and the script stopped.
TEST_F(PascalNetTest, ScriptTransferEndsWhenTheProgramEnds)
{
    ::FtpPeer server;
    ASSERT_TRUE(server.start());
    ::FtpPeer::File endless;
    endless.trickle = true;
    server.addFile(QStringLiteral("slow.xml"), endless);
    std::atomic<bool> finished{false};
    auto ender = std::async(std::launch::async, [&server, &finished] {
        QElapsedTimer clock;
        clock.start();
        while (!server.sendingFile() && clock.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        TScriptContext::stopAllRuns();
        // Far below the trickle's length (for ever); then the server ends the transfer itself,
        // so a call that does not stop fails the test rather than hanging it.
        for (clock.restart(); !finished && clock.elapsed() < 8000;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool stopped = finished;
        if (!stopped)
            server.stop();
        return stopped;
    });
    const QString result = run(QStringLiteral("var F: TZulFTP; F := TZulFTP.Create; F.Connect('ftp', '127.0.0.1', %1, "
                                              "'u', 'p', '', True); F.GetFile('slow.xml', '%2'); Result := 'fetched';")
                                   .arg(server.port())
                                   .arg(fDir.filePath(QStringLiteral("slow.xml"))));
    finished = true;
    EXPECT_TRUE(ender.get()) << "the call ended only when the server stopped";
    EXPECT_EQ(result, QString());
    EXPECT_TRUE(server.commands().contains(QStringLiteral("RETR slow.xml")));
}

// A script's request whose answer trickles on ends when the program ends: the call is given
// up, and the script stopped. Both ways a script sends a request.
TEST_F(PascalNetTest, ScriptRequestEndsWhenTheProgramEnds)
{
    HttpPeer peer;
    ASSERT_TRUE(peer.listen());
    // 100 bytes, one each 200 ms: 20 s, far beyond the wait below.
    peer.handler = [](const HttpPeer::Request &) {
        HttpPeer::Reply reply;
        reply.body = QByteArray(100, 'x');
        reply.trickleMs = 200;
        return reply;
    };
    for (const char *call : {"R.Get('%1', '', 'GET', '', '')", "TZulRest.SGET('%1', '')"}) {
        SCOPED_TRACE(call);
        const qsizetype asked = peer.requests().size();
        std::atomic<bool> finished{false};
        auto ender = std::async(std::launch::async, [&peer, &finished, asked] {
            QElapsedTimer clock;
            clock.start();
            while (peer.requests().size() == asked && clock.elapsed() < 30000)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            TScriptContext::stopAllRuns();
            for (clock.restart(); !finished && clock.elapsed() < 8000;)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return bool(finished);
        });
        const QString result = run(QStringLiteral("var R: TZulRest; S: String; R := TZulRest.Create; S := ") +
                                   QString::fromLatin1(call).arg(QString::fromLatin1(peer.url())) +
                                   QStringLiteral("; Result := 'answered';"));
        finished = true;
        EXPECT_TRUE(ender.get()) << "the call ended only when the whole answer came";
        EXPECT_EQ(result, QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, PascalFtpTest,
                         testing::Values(FtpPeer{"Ftps", "ftps", "ZUL_TEST_FTP"},
                                         FtpPeer{"Sftp", "sftp", "ZUL_TEST_SFTP"}),
                         [](const testing::TestParamInfo<FtpPeer> &lInfo) { return lInfo.param.label; });

} // namespace
