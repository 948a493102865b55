#include "platform/ZulShell.h"
#include "core/ZulUtils.h"
#include "core/ZulWinUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Failure messages show the text, not its UTF-16 units.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// ---- Opening documents and addresses --------------------------------------

// Catches what would be handed to the desktop instead of starting anything.
class ZulShellOpen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fPrevious = ZulShell::SetLauncher([this](const QUrl &target) {
            fLaunched.push_back(target);
            return true;
        });
        ASSERT_TRUE(fDir.isValid());
    }
    void TearDown() override { ZulShell::SetLauncher(fPrevious); }

    QStringList launched() const
    {
        QStringList texts;
        for (const QUrl &url : fLaunched)
            texts.append(url.toString(QUrl::FullyEncoded));
        return texts;
    }
    QString makeFile(const QString &name) const
    {
        const QString path = fDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir fDir;
    std::vector<QUrl> fLaunched;

private:
    ZulShell::Launcher fPrevious;
};

TEST_F(ZulShellOpen, EveryOpenOperationHandsTheTargetToTheDesktopUnchanged)
{
    const std::function<void(const QString &)> operations[] = {
        TZulWinUtils::Execute, TZulWinUtils::OpenURL, TZulWinUtils::Open,
        TZulUtils::Execute,    TZulUtils::OpenURL,    TZulUtils::Open,
    };
    for (const auto &operation : operations)
        operation(QStringLiteral("https://example.com/paragon?nr=12"));
    EXPECT_EQ(launched(), QStringList(6, QStringLiteral("https://example.com/paragon?nr=12")));
}

TEST_F(ZulShellOpen, AddressesKeepTheirSchemeAndBareHostsBecomeWebAddresses)
{
    struct Case { const char *target; const char *expected; };
    const Case cases[] = {
        {"https://example.com/a?b=1", "https://example.com/a?b=1"},
        {"http://localhost:8080/status", "http://localhost:8080/status"},
        {"mailto:biuro@example.pl", "mailto:biuro@example.pl"},
        {"www.example.com", "http://www.example.com"},
        {"ftp://example.com/pub", "ftp://example.com/pub"},
    };
    for (const Case &c : cases) {
        fLaunched.clear();
        TZulWinUtils::Execute(QString::fromUtf8(c.target));
        EXPECT_EQ(launched(), QStringList{QString::fromUtf8(c.expected)}) << c.target;
    }
}

TEST_F(ZulShellOpen, FilesOpenAsLocalFilesAbsoluteOrRelativeToTheCurrentFolder)
{
    const QString report = makeFile(QStringLiteral("raport dzienny.pdf"));
    const QString invoice = makeFile(QStringLiteral("Faktura źródło.pdf"));

    TZulWinUtils::Execute(report);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(fDir.path()));
    TZulWinUtils::Execute(QStringLiteral("Faktura źródło.pdf"));
    QDir::setCurrent(previous);

    ASSERT_EQ(fLaunched.size(), 2u);
    EXPECT_EQ(fLaunched[0].toLocalFile(), report);
    EXPECT_EQ(fLaunched[1].toLocalFile(), invoice);
}

TEST_F(ZulShellOpen, EmptyTargetsStartNothing)
{
    TZulWinUtils::Execute(QString());
    TZulWinUtils::OpenURL(QStringLiteral("   "));
    TZulUtils::Open(QString());
    EXPECT_TRUE(fLaunched.empty());
}

// ---- Folder picker --------------------------------------------------------

// A QApplication for the picker, offscreen unless the environment chose a platform.
class ZulShellFolderPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QCoreApplication::instance() == nullptr) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            fApp = std::make_unique<QApplication>(fArgc, fArgv);
        }
        if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
            GTEST_SKIP() << "another test left a QCoreApplication without widgets";
        ASSERT_TRUE(fDir.isValid());
        closeDialogsAfterAWhile();
    }

    // Runs act on the folder picker as soon as it is shown.
    void whenPickerShows(std::function<void(QFileDialog *)> act)
    {
        QTimer::singleShot(10, &fTimerContext, [this, act] {
            if (auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                act(picker);
            else
                whenPickerShows(act);
        });
    }

    QTemporaryDir fDir;

private:
    // A dialog a test failed to close is closed after a while, so the test fails instead of hanging.
    void closeDialogsAfterAWhile()
    {
        QTimer::singleShot(5000, &fTimerContext, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QDialog *>(widget); dialog != nullptr && dialog->isVisible())
                    dialog->reject();
            closeDialogsAfterAWhile();
        });
    }

    int fArgc = 1;
    char fName[11] = "core_tests";
    char *fArgv[2] = {fName, nullptr};
    std::unique_ptr<QApplication> fApp;
    QObject fTimerContext;
};

TEST_F(ZulShellFolderPicker, CancellingAnswersFalseAndEmptiesTheFolder)
{
    QString title;
    whenPickerShows([&](QFileDialog *picker) {
        title = picker->windowTitle();
        picker->reject();
    });
    QString folder = QStringLiteral("/stary/folder");
    EXPECT_FALSE(TZulUtils::SelectDirectory(nullptr, QStringLiteral("Wybierz folder"), folder));
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(title, QStringLiteral("Wybierz folder"));
}

TEST_F(ZulShellFolderPicker, ChoosingAFolderAnswersItsPath)
{
    const QString chosen = fDir.filePath(QStringLiteral("wydruki"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    whenPickerShows([&](QFileDialog *picker) {
        // The user goes to the parent folder, selects the folder and chooses it.
        picker->setDirectory(fDir.path());
        picker->selectFile(QStringLiteral("wydruki"));
        static_cast<QDialog *>(picker)->accept();  // what the picker's Choose button does
    });
    QString folder;
    EXPECT_TRUE(TZulWinUtils::SelectDirectory(nullptr, QStringLiteral("Wybierz folder"), folder));
    EXPECT_EQ(folder, chosen);
}

TEST_F(ZulShellFolderPicker, OffTheWidgetThreadNoPickerIsShown)
{
    bool answer = true;
    QString folder = QStringLiteral("/stary/folder");
    std::thread([&] { answer = TZulWinUtils::SelectDirectory(nullptr, QStringLiteral("Wybierz folder"), folder); })
        .join();
    EXPECT_FALSE(answer);
    EXPECT_TRUE(folder.isEmpty());
}

TEST(ZulShellFolderPickerWithoutApplication, AnswersFalseWithoutShowingAnything)
{
    if (QCoreApplication::instance() != nullptr)
        GTEST_SKIP() << "an application object exists in this process";
    QString folder = QStringLiteral("/stary/folder");
    EXPECT_FALSE(TZulWinUtils::SelectDirectory(nullptr, QStringLiteral("Wybierz folder"), folder));
    EXPECT_TRUE(folder.isEmpty());
}

} // namespace
