// The shell operations of TZulWinUtils, and of TZulUtils which passes them on
// unchanged; the desktop work itself is the platform layer's.
#include "core/ZulWinUtils.h"
#include "platform/ZulShell.h"
#include "core/ZulUtils.h"

void TZulWinUtils::Execute(const QString &S)
{
    ZulShell::Open(S);
}

void TZulWinUtils::OpenURL(const QString &S)
{
    Execute(S);
}

void TZulWinUtils::Open(const QString &S)
{
    Execute(S);
}

bool TZulWinUtils::SelectDirectory(QWidget * /*Form*/, const QString &ATitle, QString &ADir)
{
    return ZulShell::ChooseFolder(ATitle, ADir);
}

void TZulUtils::Execute(const QString &S)
{
    TZulWinUtils::Execute(S);
}

void TZulUtils::OpenURL(const QString &S)
{
    TZulWinUtils::OpenURL(S);
}

void TZulUtils::Open(const QString &S)
{
    TZulWinUtils::Open(S);
}

bool TZulUtils::SelectDirectory(QWidget *Form, const QString &ATitle, QString &ADir)
{
    return TZulWinUtils::SelectDirectory(Form, ATitle, ADir);
}
