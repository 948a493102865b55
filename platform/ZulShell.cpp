// The desktop hand-off goes through xdg-open, started detached so the caller never
// waits on the opened application; the folder picker is Qt's own dialog.
#include "platform/ZulShell.h"

#include "platform/ZulMainThread.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <mutex>

namespace {

bool openWithXdgOpen(const QUrl &target)
{
    const QString argument = target.isLocalFile() ? target.toLocalFile() : target.toString(QUrl::FullyEncoded);
    return QProcess::startDetached(QStringLiteral("xdg-open"), {argument});
}

struct LauncherSlot
{
    std::mutex mutex;
    ZulShell::Launcher launcher = openWithXdgOpen;
};

LauncherSlot &launcherSlot()
{
    static LauncherSlot slot;
    return slot;
}

ZulShell::Launcher currentLauncher()
{
    LauncherSlot &slot = launcherSlot();
    std::lock_guard lock(slot.mutex);
    return slot.launcher;
}

} // namespace

void ZulShell::Open(const QString &target)
{
    if (target.trimmed().isEmpty())
        return;
    const QUrl url = QUrl::fromUserInput(target, QDir::currentPath());
    if (url.isValid())
        (void)currentLauncher()(url);
}

ZulShell::Launcher ZulShell::SetLauncher(Launcher launcher)
{
    LauncherSlot &slot = launcherSlot();
    std::lock_guard lock(slot.mutex);
    Launcher previous = std::move(slot.launcher);
    slot.launcher = launcher ? std::move(launcher) : Launcher(openWithXdgOpen);
    return previous;
}

bool ZulShell::ChooseFolder(const QString &title, QString &folder)
{
    folder.clear();
    if (!ZulOnWidgetThread())
        return false;
    // The desktop folder, or the home folder on a system without one.
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!QFileInfo(start).isDir())
        start = QDir::homePath();
    folder = QFileDialog::getExistingDirectory(nullptr, title, start, QFileDialog::ShowDirsOnly);
    return !folder.isEmpty();
}
