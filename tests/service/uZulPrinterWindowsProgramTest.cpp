// The running program's windows on a virtual display (Xvfb), clicked as a user clicks them
// (xdotool): a window's script that fails, however it fails, or never ends, shows its error
// box and the program goes on answering its command server; so it does while a folder picker
// is open.
#include "tests/ZulTestPorts.h"
#include "tests/service/ZulServiceTestTree.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using zultest::ServiceTree;
using zultest::kWaitMs;

// A virtual display of its own for the test's length; it picks a free display number.
class VirtualDisplay
{
public:
    bool start()
    {
        fServer.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < kWaitMs && fServer.state() != QProcess::NotRunning) {
            fServer.waitForReadyRead(100);
            number += fServer.readAllStandardOutput();
        }
        fName = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return number.contains('\n');
    }
    ~VirtualDisplay()
    {
        fServer.terminate();
        fServer.waitForFinished(kWaitMs);
    }
    const QString &name() const { return fName; }

private:
    QProcess fServer;
    QString fName;
};

// A window the test builds: buttons down its left edge, each failing its own way; the
// windows they open fail while they are built or shown.
const QByteArray kModule = R"(<module name="proba"><forms>
<form name="@Main" inherited="@Main" priority="1"><script><![CDATA[
function fOnFormShowDelay: string; begin APP.ShowForm(Self, 'proba.okno', '', 0); end;
]]></script></form>
<form name="okno" caption="Okno testowe" width="300" height="400"><script><![CDATA[
var Zero: integer;
function fOnClick_dzielenie(Sender, Item): string; begin Zero := 5 div Zero; end;
function fOnClick_zakladka(Sender, Item): string; begin APP.ShowForm(Self, 'proba.zakladka', '', 0); end;
function fOnClick_szerokosc(Sender, Item): string; begin APP.ShowForm(Self, 'proba.szerokosc', '', 0); end;
function fOnClick_strony(Sender, Item): string; begin APP.ShowForm(Self, 'proba.strony', '', 0); end;
function fOnClick_pole(Sender, Item): string; begin Home.NieMaTakiegoPola(1); end;
function fOnClick_widok(Sender, Item): string; begin APP.ShowForm(Self, 'proba.widok', '', 0); end;
]]></script>
<button name="dzielenie" left="10" top="10" width="120" height="30"/>
<button name="zakladka" left="10" top="50" width="120" height="30"/>
<button name="szerokosc" left="10" top="90" width="120" height="30"/>
<button name="strony" left="10" top="130" width="120" height="30"/>
<button name="pole" left="10" top="170" width="120" height="30"/>
<button name="widok" left="10" top="210" width="120" height="30"/>
<multipage name="pierwsze" left="10" top="250" width="120" height="60"/></form>
<form name="zakladka"><tab name="t" caption="T"/></form>
<form name="szerokosc"><button name="b" c:Width="abc"/></form>
<form name="strony"><multipage name="drugie"/></form>
<form name="widok"><script><![CDATA[
function fOnFormShow: string; var Zero: integer; begin Zero := 5 div Zero; end;
]]></script></form>
</forms></module>)";

class WindowsProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool (install/packages.txt)";
        ASSERT_TRUE(fDisplay.start());
    }

    // xdotool's output on the test's display; empty when it failed or ran out of time.
    QString xdotool(const QStringList &lArguments) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), fDisplay.name());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), lArguments);
        if (!tool.waitForFinished(kWaitMs)) {
            tool.kill();
            tool.waitForFinished();
            return {};
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    // The visible windows whose title matches lTitle (a regular expression).
    QStringList windows(const QString &lTitle) const
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), lTitle})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool waitForWindows(const QString &lTitle, int lCount) const
    {
        QElapsedTimer clock;
        clock.start();
        while (windows(lTitle).size() < lCount && clock.elapsed() < kWaitMs)
            QThread::msleep(50);
        return windows(lTitle).size() >= lCount;
    }
    // The program started on the test's display with lModule, its command server on fPort, until
    // its test window shows; that window moved to the top left corner, clear of the error
    // boxes in the middle of the screen.
    void startShowing(const QByteArray &lModule)
    {
        fPort = zultest::ReservedPort();
        ASSERT_NE(fPort, 0);
        fTree.writeConfig("[Settings]\r\nTCPServer=1\r\nTCPServerPort=" + QByteArray::number(fPort) + "\r\n");
        fTree.write(QStringLiteral("bin/modules/proba/proba.xml"), lModule);
        qputenv("DISPLAY", fDisplay.name().toLatin1());
        fProgram = zultest::startProgram(fTree, {QStringLiteral("/logfile"), QStringLiteral("1")},
                                         {QStringLiteral("QT_QPA_PLATFORM")});
        ASSERT_TRUE(fProgram->waitForStarted(kWaitMs)) << fProgram->errorString().toStdString();
        ASSERT_TRUE(waitForWindows(QStringLiteral("^Okno testowe$"), 1)) << fProgram->readAllStandardError().constData();
        fWindow = windows(QStringLiteral("^Okno testowe$")).first();
        xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), fWindow, QStringLiteral("0"), QStringLiteral("0")});
    }

    ZulSavedEnvironment fEnvironment{"DISPLAY", "ZUL_TEST_WINDOW_SCRIPT_LIMIT_MS", "QT_QPA_PLATFORMTHEME"};
    VirtualDisplay fDisplay;
    ServiceTree fTree;
    quint16 fPort = 0;
    std::unique_ptr<QProcess> fProgram;
    QString fWindow;
};

QByteArray ask(quint16 lPort, const QByteArray &lLine)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, lPort);
    if (!socket.waitForConnected(kWaitMs))
        return "(no connection)";
    socket.write(lLine);
    QByteArray answer;
    while (!answer.endsWith("\r\n") && socket.waitForReadyRead(kWaitMs))
        answer += socket.readAll();
    return answer;
}

// The command server at lPort answers "DATE" with the date.
void expectItAnswers(quint16 lPort)
{
    const QByteArray date = ask(lPort, "DATE\r\n");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\+OK#\\d{4}-\\d\\d-\\d\\d\\r\\n$")).match(QString::fromLatin1(date)).hasMatch())
        << date.constData();
}

TEST_F(WindowsProgram, AFailingWindowScriptShowsItsErrorBoxAndTheProgramStillAnswers)
{
    ASSERT_NO_FATAL_FAILURE(startShowing(kModule));

    const char *buttons[] = {"dzielenie", "zakladka", "szerokosc", "strony", "pole", "widok"};
    int shown = 0;
    for (const char *button : buttons) {
        const int top = 10 + 40 * shown;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), fWindow, QStringLiteral("60"),
                 QString::number(top + 15), QStringLiteral("click"), QStringLiteral("1")});
        ++shown;
        EXPECT_TRUE(waitForWindows(QStringLiteral("^B.*d$"), shown)) << button;
        ASSERT_FALSE(fProgram->waitForFinished(0)) << button << ": " << fProgram->readAllStandardError().constData();
    }
    expectItAnswers(fPort);
    fProgram->terminate();
    ASSERT_TRUE(fProgram->waitForFinished(kWaitMs));
    EXPECT_EQ(fProgram->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fProgram->exitCode(), 0) << fProgram->readAllStandardError().constData();
}

// A window whose button's script never ends.
const QByteArray kLoopModule = R"(<module name="proba"><forms>
<form name="@Main" inherited="@Main" priority="1"><script><![CDATA[
function fOnFormShowDelay: string; begin APP.ShowForm(Self, 'proba.okno', '', 0); end;
]]></script></form>
<form name="okno" caption="Okno testowe" width="300" height="100"><script><![CDATA[
function fOnClick_petla(Sender, Item): string; begin while True do ; end;
]]></script>
<button name="petla" left="10" top="10" width="120" height="30"/></form>
</forms></module>)";

// A click whose script never ends stops the program's events only for the bound of window
// scripts (shortened here): then the script is stopped, its error box shown and logged, and
// the command server answers again.
TEST_F(WindowsProgram, AWindowScriptThatNeverEndsIsStoppedAndTheProgramAnswersAgain)
{
    qputenv("ZUL_TEST_WINDOW_SCRIPT_LIMIT_MS", "3000");
    ASSERT_NO_FATAL_FAILURE(startShowing(kLoopModule));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), fWindow, QStringLiteral("60"), QStringLiteral("25"),
             QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitForWindows(QStringLiteral("^B.*d$"), 1)) << "the error box";
    expectItAnswers(fPort);
    fProgram->terminate();
    ASSERT_TRUE(fProgram->waitForFinished(kWaitMs));
    const QByteArray errors = fProgram->readAllStandardError();
    EXPECT_TRUE(errors.contains("A window script was stopped: it kept the program's events waiting for more than 3 s"))
        << errors.constData();
    EXPECT_EQ(fProgram->exitCode(), 0) << errors.constData();
}

// A window with a folder field.
const QByteArray kFolderModule = R"(<module name="proba"><forms>
<form name="@Main" inherited="@Main" priority="1"><script><![CDATA[
function fOnFormShowDelay: string; begin APP.ShowForm(Self, 'proba.okno', '', 0); end;
]]></script></form>
<form name="okno" caption="Okno testowe" width="300" height="100">
<editbtn name="katalog" type="folder" left="10" top="10" width="200" height="24"/></form>
</forms></module>)";

// The folder picker is the program's own dialog even where the desktop's theme offers GTK's,
// whose loop would hold the program's: while it is open the command server answers.
TEST_F(WindowsProgram, WhileTheFolderPickerIsOpenTheProgramAnswers)
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/libqgtk3.so")))
        GTEST_SKIP() << "needs qt6-gtk-platformtheme (install/packages.txt)";
    qputenv("QT_QPA_PLATFORMTHEME", "gtk3");
    ASSERT_NO_FATAL_FAILURE(startShowing(kFolderModule));
    // The folder button at the field's right end.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), fWindow, QStringLiteral("192"), QStringLiteral("32"),
             QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitForWindows(QStringLiteral("^Wybierz folder$"), 1));
    expectItAnswers(fPort);
    fProgram->terminate();
    ASSERT_TRUE(fProgram->waitForFinished(kWaitMs));
    EXPECT_EQ(fProgram->exitCode(), 0) << fProgram->readAllStandardError().constData();
}

} // namespace
