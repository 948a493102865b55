// TZulWinUtils: the few calls through which the system hands work to the desktop:
// opening a document, program or address with its default application, and letting
// the user pick a folder.
#pragma once

#include <QString>

class QWidget;

class TZulWinUtils
{
public:
    TZulWinUtils() = delete;

    // Opens S (a file, document, program or address) with its default application and
    // returns without waiting. Whether that worked is not reported: a missing file or
    // one without an application fails silently; an empty S does nothing.
    static void Execute(const QString &S);
    // The same as Execute.
    static void OpenURL(const QString &S);
    // The same as Execute.
    static void Open(const QString &S);
    // Shows the folder picker titled ATitle, without an owner window (Form is not used).
    // True with ADir the chosen folder; false with ADir empty when the user cancels or
    // no picker can be shown (no QApplication, or not on its thread).
    [[nodiscard]] static bool SelectDirectory(QWidget *Form, const QString &ATitle, QString &ADir);
};
