// Hands documents, programs and addresses to the desktop's default applications and
// shows the folder picker: what the system asks of the Windows shell, on Linux.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class ZulShell
{
public:
    // Starts whatever the desktop opens the target with; answers whether it could be started.
    using Launcher = std::function<bool(const QUrl &target)>;

    ZulShell() = delete;

    // Opens a file, folder, document or address (a relative path against the current
    // folder, "www.example.com" as a web address) with its default application, without
    // waiting for it. An empty text or one that makes no address does nothing; a target
    // that cannot be opened fails without a message.
    static void Open(const QString &target);
    // Replaces the launcher Open hands its target to (the default runs xdg-open detached)
    // and returns the one in use; an empty launcher restores the default. Thread-safe.
    static Launcher SetLauncher(Launcher launcher);
    // Shows the folder picker, titled title, starting in the desktop folder (the home
    // folder when there is none); true with folder set to the chosen folder, false with
    // folder empty when the user cancels or no picker can be shown (no QApplication, or
    // not called on its thread).
    [[nodiscard]] static bool ChooseFolder(const QString &title, QString &folder);
};
