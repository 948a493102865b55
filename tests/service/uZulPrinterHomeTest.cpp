// The service's home window as the shipped program definition builds it, in this process:
// its memos take the logs, its emulator tab follows the setting, its language menu lists the
// languages, and the hooks of its script run around device and channel start-up.
#include "service/uZulPrinter.h"

#include "tests/service/ZulServiceTestTree.h"

#include "framework/ZulApp.h"
#include "framework/forms/ZulForms.h"
#include "framework/script/ZulPascal.h"
#include "service/uZulPrinterLogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using zultest::ServiceTest;

const QByteArray kPrinters = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\n"
                             "[FiscalPrinter2]\r\nName=kasa2\r\nProtocol=simulation\r\n";

class HomeWindowTest : public ServiceTest
{
protected:
    void TearDown() override
    {
        ServiceTest::TearDown();
        fHome.reset();
    }

    // The service with the shipped home window, and lModule (a module file, may be empty)
    // beside it; the home window built and handed to the service.
    TQamFiscalPrinter &startWithHome(const QByteArray &lConfig, const QByteArray &lModule = {})
    {
        const QString shipped = QFileInfo(QStringLiteral(ZUL_PROGRAM)).path() + QStringLiteral("/program.xml");
        QFile in(shipped);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << qPrintable(shipped);
        fTree.write(QStringLiteral("bin/program.xml"), in.readAll());
        if (!lModule.isEmpty())
            fTree.write(QStringLiteral("bin/modules/home/home.xml"), lModule);
        fTree.writeConfig(lConfig);
        TQamFiscalPrinter &service = start();
        fHome = std::make_unique<TfHome>();
        fApp->RunGUI(fHome.get());
        return service;
    }

    QString memoText(TQamFiscalPrinter &lService, const char *lName)
    {
        lService.Logs().FlushMemos();
        auto *memo = qobject_cast<QPlainTextEdit *>(lService.MainForm()->FindFieldControl(QString::fromLatin1(lName)));
        return memo ? memo->toPlainText() : QStringLiteral("(no memo)");
    }

    std::unique_ptr<TfHome> fHome;
};

// The first block indented by four blanks after the README's heading lHeading, without its indent.
QByteArray readmeExample(const QString &lHeading)
{
    QFile readme(QStringLiteral(ZUL_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
    qsizetype at = lines.indexOf(lHeading);
    if (at < 0)
        return {};
    while (++at < lines.size() && !lines[at].startsWith(QLatin1String("    "))) {
    }
    QStringList block;
    for (; at < lines.size() && (lines[at].startsWith(QLatin1String("    ")) || lines[at].isEmpty()); ++at)
        block << lines[at].mid(4);
    return block.join(QLatin1Char('\n')).toUtf8();
}

} // namespace

// The window the README shows a new user how to make opens at start beside the home window,
// which keeps its own content, and its button does what the README says.
TEST_F(HomeWindowTest, TheReadmesWindowOfOnesOwnOpensAtStartAndWorksAsPrinted)
{
    const QByteArray module = readmeExample(QStringLiteral("## A window of your own"));
    ASSERT_TRUE(module.contains("<module")) << module.constData();
    TQamFiscalPrinter &service = startWithHome(kPrinters, module);
    ASSERT_NE(service.MainForm(), nullptr);
    EXPECT_NE(service.MainForm()->FindFieldControl(QStringLiteral("mLogs")), nullptr);
    fHome->show();
    TZulFormCreator *window = nullptr;
    ASSERT_TRUE(zultest::serveEventsUntil([&] {
        window = fApp->Forms.find(QStringLiteral("sklep.kasa"));
        return window && window->isVisible();
    }));
    EXPECT_EQ(window->Form()->windowTitle(), QStringLiteral("Kasa"));
    auto *button = qobject_cast<QPushButton *>(window->FindFieldControl(QStringLiteral("bPowitaj")));
    auto *greeting = qobject_cast<QLabel *>(window->FindFieldControl(QStringLiteral("lPowitanie")));
    ASSERT_TRUE(button && greeting);
    window->SetValue(QStringLiteral("eImie"), QStringLiteral("Anna"));
    button->click();
    EXPECT_TRUE(zultest::serveEventsUntil([&] { return greeting->text() == QStringLiteral("Dzień dobry, Anna!"); }))
        << greeting->text().toStdString();
}

TEST_F(HomeWindowTest, TheMemosTakeTheLogsAndTheEmulatorTabFollowsTheSetting)
{
    TQamFiscalPrinter &service = startWithHome("[Settings]\r\nEmulator=1\r\nEmulatorPort=0\r\n" + kPrinters);
    ASSERT_NE(service.MainForm(), nullptr);
    const QString nameAndVersion = QStringLiteral("zulPrinter v") + fApp->INFO.VERSION;
    EXPECT_EQ(fHome->windowTitle(), nameAndVersion);
    EXPECT_TRUE(memoText(service, "mLogs").contains(QStringLiteral("Program: ") + nameAndVersion));
    EXPECT_TRUE(memoText(service, "mLowLogs").contains(QString(76, QLatin1Char('-'))));

    TZulFormItem *tab = service.MainForm()->FindField(QStringLiteral("tabEmulator"));
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->GetVisible());
    ASSERT_TRUE(service.InitPrinters());
    EXPECT_TRUE(tab->GetVisible());
    EXPECT_TRUE(memoText(service, "mEmulator").contains(QStringLiteral("FiscalEmulator: Enabled")));

    fTree.writeConfig("[Settings]\r\nEmulator=0\r\n" + kPrinters);
    service.ReloadSettings(true);
    EXPECT_FALSE(tab->GetVisible());

    // The language menu lists the built-in language at least.
    QAction *languages = service.MainForm()->FindMenuItem(QStringLiteral("mnLang"));
    ASSERT_NE(languages, nullptr);
    ASSERT_NE(languages->menu(), nullptr);
    EXPECT_FALSE(languages->menu()->actions().isEmpty());
}

TEST_F(HomeWindowTest, TheHomeWindowsHooksRunAroundThePrinterRebuildTheChannelsAndTheTimer)
{
    const QByteArray module = R"(<module name="home"><forms><form name="@Main" inherited="@Main" priority="1"><script><![CDATA[
var Seen: string;
function fOnBeforeInitPrinters: string; begin Seen := Seen + 'before;'; end;
function fOnBeforeInitPrinter(Ini, Nr): string;
begin
  Seen := Seen + I2S(Nr) + '=' + Ini.ReadString('FiscalPrinter' + I2S(Nr), 'Name', '?') + ';';
end;
function fOnAfterInitPrinters: string; begin Seen := Seen + 'after;'; end;
function fOnBeforeInitTasks: string; begin Seen := Seen + 'tasks;'; end;
function fOnAfterInitTasks: string; begin Seen := Seen + 'tasks done;'; end;
function fOnTimer: string; begin Seen := Seen + 'timer;'; end;
function Report: string; begin Result := Seen; end;
]]></script></form></forms></module>)";
    TQamFiscalPrinter &service = startWithHome(kPrinters, module);
    TZulFormCreator *home = service.MainForm();
    ASSERT_NE(home, nullptr);
    // The shipped window is the base: its memos are there.
    EXPECT_NE(home->FindFieldControl(QStringLiteral("mLogs")), nullptr);
    ASSERT_TRUE(service.InitPrinters());
    service.InitTasks();
    service.RunFormTimers();
    EXPECT_EQ(ZulScriptValueOf(home->Interpreter()->RunFunctionIfExists(QStringLiteral("Report"))).toString(),
              QStringLiteral("before;1=kasa1;2=kasa2;after;tasks;tasks done;timer;"));
}

TEST_F(HomeWindowTest, TheMenuBarSitsAboveTheTabsAndEachMemoFillsItsTab)
{
    TQamFiscalPrinter &service = startWithHome(kPrinters);
    fHome->show();
    QCoreApplication::processEvents();
    TZulFormCreator *home = service.MainForm();
    auto widget = [home](const char *lName) { return qobject_cast<QWidget *>(home->FindComponent(QString::fromLatin1(lName))); };
    const int bar = widget("MainMenu")->height();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(widget("fFormLayout")->geometry(), QRect(0, bar, fHome->width(), fHome->height() - bar));
    EXPECT_EQ(widget("tabsLogs")->size(), widget("fFormLayout")->size());
    auto *tabs = qobject_cast<QTabWidget *>(widget("tabsLogs"));
    ASSERT_NE(tabs, nullptr);
    tabs->setTabVisible(2, true);
    const char *memos[] = {"mLogs", "mLowLogs", "mEmulator"};
    for (int page = 0; page < 3; ++page) {
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        QWidget *control = widget(memos[page]);
        ASSERT_NE(control, nullptr) << memos[page];
        // The memo's panel fills its tab page, and the memo its panel (its caption label hidden).
        EXPECT_EQ(control->size(), tabs->currentWidget()->size()) << memos[page];
    }
}
