// The service's home window: its log memos and language menu bound once it is built, the
// script hooks of its window around device and channel start-up, its emulator tab, and the
// timer hooks of every open window.
#include "service/uZulPrinter.h"

#include "emulators/ZulFiscalEmulator.h"
#include "framework/ZulApp.h"
#include "framework/ZulLang.h"
#include "framework/forms/ZulForms.h"
#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/ZulScriptBoundary.h"
#include "service/uZulPrinterDevices.h"
#include "service/uZulPrinterLogs.h"
#include "platform/ZulMainThread.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

void TQamFiscalPrinter::bindHomeWindow()
{
    QWidget *home = APP ? APP->HomeForm() : nullptr;
    TZulFormCreator *creator = home ? APP->FindFormCreator(home) : nullptr;
    fHomeBound = creator != nullptr;
    if (!creator)
        return;
    const auto memo = [creator](const char *lName) {
        return qobject_cast<QPlainTextEdit *>(creator->FindFieldControl(QString::fromLatin1(lName)));
    };
    fLogs->BindMemos(memo("mLogs"), memo("mLowLogs"), memo("mEmulator"));
    QAction *languages = creator->FindMenuItem(QStringLiteral("mnLang"));
    TZulLang *lang = APP->Lang();
    if (!lang || !languages)
        return;
    QMenu *menu = languages->menu();
    if (!menu) {
        menu = new QMenu(home);
        languages->setMenu(menu);
    }
    lang->setLangFolder(APP->PATH.MODULES + APP->PATH.S + QStringLiteral("lang"));
    lang->InitLang(menu);
    lang->InitForm(home, QStringLiteral("Home"));
}

TZulFormCreator *TQamFiscalPrinter::MainForm() const
{
    return fHomeBound && APP ? APP->FindFormCreator(APP->HomeForm()) : nullptr;
}

void TQamFiscalPrinter::runHomeHook(const QString &lName, const std::vector<TScriptValue> &lArgs)
{
    ZulRunOnMainThread([&] {
        TZulFormCreator *home = MainForm();
        if (home && home->Interpreter()->Count() > 0)
            ZulRunAtScriptBoundary([&] { home->Interpreter()->RunFunctionIfExists(lName, lArgs); });
    });
}

void TQamFiscalPrinter::runDeviceHook(const QString &lName, const TIniFile &lINI, const QString &lSection,
                                      const QString &lPrefix)
{
    const TScriptClass *iniClass = ZulScriptClassOf<TIniFile>;
    if (!MainForm() || !iniClass)
        return;
    runHomeHook(lName, {TScriptValue::object(const_cast<TIniFile *>(&lINI), iniClass),
                        TScriptValue(int64_t(lSection.mid(lPrefix.size()).toInt()))});
}

void TQamFiscalPrinter::showEmulatorTab()
{
    TZulFormCreator *home = MainForm();
    TZulFormItem *tab = home ? home->FindField(QStringLiteral("tabEmulator")) : nullptr;
    if (tab && tab->Kind() && tab->Kind()->Build == TZulKindBuild::Sheet)
        tab->SetVisible(fEmulator && fCONFIG.fEmulator);
}

// Every open window with a script, each still open when its turn comes.
void TQamFiscalPrinter::runFormTimers()
{
    ZulRunOnMainThread([] {
        if (!APP)
            return;
        std::vector<TZulFormCreator *> creators;
        for (int32_t i = 0; i < APP->Forms.Count(); ++i)
            creators.push_back(APP->Forms[i]);
        for (TZulFormCreator *creator : creators)
            if (APP->Forms.IndexOf(creator) >= 0 && creator->Interpreter()->Count() > 0)
                ZulRunAtScriptBoundary(
                    [creator] { creator->Interpreter()->RunFunctionIfExists(QStringLiteral("fOnTimer")); });
    });
}
