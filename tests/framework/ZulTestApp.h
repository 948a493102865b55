// Test helpers for the application base object: a started TZulApp in a folder tree of its
// own with a home window, an application object that reports its ticks, and ways to find,
// wait for and answer the message dialogs it opens.
#pragma once

#include "framework/ZulApp.h"
#include "framework/ZulFormVCLMessage.h"
#include "tests/ZulTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

// Failure messages show texts as text.
inline void PrintTo(const QString &lText, std::ostream *lOut)
{
    *lOut << '"' << lText.toStdString() << '"';
}

namespace ZulTest {

// The application object: hands every call the framework makes to the test.
class HookedApp : public TZulSimpleApp
{
public:
    std::function<void(int32_t)> onRunTimer;
    std::function<void()> onBeforeClose;
    std::function<void()> onBeforeEnd;

    void RunTimer(int32_t lTimer) override
    {
        if (onRunTimer)
            onRunTimer(lTimer);
    }
    void BeforeClose() override
    {
        if (onBeforeClose)
            onBeforeClose();
    }
    void BeforeEnd() override
    {
        if (onBeforeEnd)
            onBeforeEnd();
    }
};

// Runs the event loop until lDone answers true or lMs pass; answers lDone's last answer.
inline bool WaitUntil(const std::function<bool()> &lDone, int lMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!lDone()) {
        if (clock.elapsed() > lMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for lMs.
inline void Spin(int lMs)
{
    WaitUntil([] { return false; }, lMs);
}

// The message dialogs that are open now.
inline std::vector<TfZulMessage *> OpenBoxes()
{
    std::vector<TfZulMessage *> boxes;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = dynamic_cast<TfZulMessage *>(window); box && box->isVisible())
            boxes.push_back(box);
    }
    return boxes;
}

// Closes and frees every open message dialog.
inline void CloseBoxes()
{
    for (TfZulMessage *box : OpenBoxes())
        box->close();
    Spin(1);
}

// Calls lAct with the first message dialog that opens after this call, from the event loop
// (inside the dialog's own loop when it is waited for), as long as the answer it returns is
// kept. A dialog that lAct leaves open is closed after ten seconds so that a failing test
// ends.
[[nodiscard]] inline std::unique_ptr<QTimer> OnNextBox(std::function<void(TfZulMessage *)> lAct)
{
    std::set<TfZulMessage *> before;
    for (TfZulMessage *box : OpenBoxes())
        before.insert(box);
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(2);
    QTimer *timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, before, act = std::move(lAct)] {
        for (TfZulMessage *box : OpenBoxes()) {
            if (before.count(box) != 0)
                continue;
            timer->stop();
            const QPointer<TfZulMessage> guard(box);
            QTimer::singleShot(10000, box, [guard] {
                if (guard && guard->isVisible()) {
                    ADD_FAILURE() << "a message box was left open";
                    guard->close();
                }
            });
            act(box);
            return;
        }
    });
    poll->start();
    return poll;
}

// Closes every message dialog as it opens, from the event loop, adding its text to lShown, as
// long as the answer it returns is kept.
[[nodiscard]] inline std::unique_ptr<QTimer> CloseBoxesInto(QStringList &lShown)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(2);
    QObject::connect(poll.get(), &QTimer::timeout, poll.get(), [&lShown] {
        for (TfZulMessage *box : OpenBoxes()) {
            lShown << box->Msg->text();
            box->close();
        }
    });
    poll->start();
    return poll;
}

// The visible buttons of a dialog by name, in the order of the bottom bar's list.
inline QStringList VisibleButtons(const TfZulMessage *lBox)
{
    QStringList names;
    for (const QPushButton *button : {lBox->btnYes, lBox->btnOK, lBox->btnNo, lBox->btnCancel, lBox->btnYesAll,
                                      lBox->btnNoAll, lBox->btnMore}) {
        if (!button->isHidden())
            names.append(button->objectName());
    }
    return names;
}

// A started application base object whose program definition declares "@Main", with the
// home window made (so the timer runs) and shown. The data, runtime and program folders lie
// in a temporary tree for the object's life.
class StartedApp
{
    // Made first and ended last: the folders are the test tree's for the object's whole life.
    ZulSavedEnvironment fEnvironment{"XDG_DATA_HOME", "XDG_RUNTIME_DIR"};

public:
    struct Options
    {
        bool developer = false;
        bool mainForm = true;
        // The home window's definition in place of an empty "@Main".
        QByteArray mainFormXml;
        // Files written below the program folder before the start: relative name and text.
        std::vector<std::pair<QString, QByteArray>> files;
    };

    StartedApp() : StartedApp(Options{}) {}
    explicit StartedApp(const Options &lOptions)
    {
        QDir().mkpath(path("bin"));
        QDir().mkpath(path("xdg"));
        QDir().mkpath(path("run"));
        QFile::setPermissions(path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("xdg")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path("run")));
        const QByteArray mainForm = !lOptions.mainForm                 ? QByteArray()
                                    : lOptions.mainFormXml.isEmpty() ? QByteArray("<form name=\"@Main\"/>")
                                                                     : lOptions.mainFormXml;
        write("bin/program.xml", "<root>\r\n<program><title>Test</title><version>1.0</version></program>\r\n" +
                                     (mainForm.isEmpty() ? QByteArray() : "<forms>" + mainForm + "</forms>\r\n") +
                                     "</root>\r\n");
        for (const auto &[name, text] : lOptions.files) {
            QDir().mkpath(QFileInfo(path("bin/") + name).absolutePath());
            QFile out(path("bin/") + name);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text);
        }
        if (lOptions.developer)
            write("bin/developer.ini", "");
        begin();
    }
    ~StartedApp() { end(); }
    // Ends the application and starts it again in the same folders, as the program is started
    // anew: it reads its definitions again.
    void Restart()
    {
        end();
        begin();
    }
    StartedApp(const StartedApp &) = delete;
    StartedApp &operator=(const StartedApp &) = delete;

    std::unique_ptr<TZulApp> app;
    std::unique_ptr<TfHome> home;
    HookedApp *hooks = nullptr;

    // A file's full name below the test tree.
    QString path(const QString &lRelative) const { return fDir.path() + QLatin1Char('/') + lRelative; }

private:
    void begin()
    {
        app = std::make_unique<TZulApp>(
            [this] {
                auto object = std::make_unique<HookedApp>();
                hooks = object.get();
                return std::unique_ptr<TZulBaseApp>(std::move(object));
            },
            path("bin/zulprinter"), QStringList());
        home = std::make_unique<TfHome>();
        home->show();
    }
    void end()
    {
        CloseBoxes();
        app.reset();
        home.reset();
    }
    QString path(const char *lRelative) const { return fDir.path() + QLatin1Char('/') + QString::fromLatin1(lRelative); }
    void write(const char *lRelative, const QByteArray &lText) const
    {
        QFile out(path(lRelative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lText);
    }

    QTemporaryDir fDir;
};

} // namespace ZulTest
