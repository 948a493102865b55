// The application base object's part of the script surface: the class TZulApp of the object
// APP (its texts, timer, message boxes and window services), and TPATHS and TINFO.
#include "framework/ZulApp.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulPages.h"
#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/script/ZulPascalSurfaceAreas.h"

#include "core/ZulIniFiles.h"

#define ZUL_METHOD(cls, C, N, ...) ZulBindMethod<&C::N>(cls, QStringLiteral(#N) __VA_OPT__(, ) __VA_ARGS__)

namespace {

void addPaths(TScriptLibrary &lib)
{
    TScriptClass &p = lib.addClass(QStringLiteral("TPATHS"));
    ZulScriptClassOf<TPATHS> = &p;
    for (auto [name, field] : {std::pair{"APP", &TPATHS::APP}, {"APPHOME", &TPATHS::APPHOME}, {"DATA", &TPATHS::DATA},
                               {"TMP", &TPATHS::TMP}, {"S", &TPATHS::S}, {"MODULES", &TPATHS::MODULES},
                               {"PLUGINS", &TPATHS::PLUGINS}, {"CACHE", &TPATHS::CACHE},
                               {"CONFIGFILE", &TPATHS::CONFIGFILE}, {"REGISTRYKEY", &TPATHS::REGISTRYKEY}})
        ZulBindField(p, QString::fromLatin1(name), field);

    TScriptClass &i = lib.addClass(QStringLiteral("TINFO"));
    ZulScriptClassOf<TINFO> = &i;
    for (auto [name, field] : {std::pair{"NAME", &TINFO::NAME}, {"NAME1", &TINFO::NAME1}, {"NAME2", &TINFO::NAME2},
                               {"DIRNAME", &TINFO::DIRNAME}, {"URL", &TINFO::URL}, {"URLUPDATE", &TINFO::URLUPDATE},
                               {"VERSION", &TINFO::VERSION}, {"FULLVERSION", &TINFO::FULLVERSION},
                               {"PRODUCENT", &TINFO::PRODUCENT}, {"ID", &TINFO::ID}})
        ZulBindField(i, QString::fromLatin1(name), field);
    ZulBindField(i, QStringLiteral("INTVERSION"), &TINFO::INTVERSION);
}

void addAppWindows(TScriptClass &c)
{
    // The sender of ShowForm is the calling script (Self), which lends its page, window and database.
    c.method(QStringLiteral("ShowForm"), {2, 4, 0}, [](void *self, TScriptArgs &a) {
        TObject *sender = nullptr;
        if (TScriptObjectBox *box = a[0].toObject(); box && box->cls->inheritsFrom(ZulScriptClassOf<TZulPascal>))
            sender = static_cast<TZulPascal *>(box->instance);
        QWidget *form = static_cast<TZulApp *>(self)->ShowForm(sender, a[1].toString(),
                                                              a.count() > 2 ? a[2].toString() : QString(),
                                                              a.count() > 3 ? int32_t(a[3].toInt()) : 0);
        return ZulPascalBind::toScript(form);
    });
    ZUL_METHOD(c, TZulApp, FindFormCreator);
    ZulBindProperty<&TZulApp::Pages>(c, QStringLiteral("Pages"));
    ZUL_METHOD(c, TZulApp, HideWait);
    c.method(QStringLiteral("ShowWait"), {0, 2, 0}, [](void *self, TScriptArgs &) {
        static_cast<TZulApp *>(self)->ShowWait(nullptr, QString());
        return TScriptValue();
    });
    ZUL_METHOD(c, TZulApp, testXMLNode, 1);
    ZulBindClassFunction<&TZulApp::getPlatform>(c, QStringLiteral("getPlatform"));
    ZulBindClassFunction<&TZulApp::getPlatformBit>(c, QStringLiteral("getPlatformBit"));
    ZulBindClassFunction<&TZulApp::isWindows>(c, QStringLiteral("isWindows"));
    ZulBindClassFunction<&TZulApp::is32bit>(c, QStringLiteral("is32bit"));
    ZulBindClassFunction<&TZulApp::isVCL>(c, QStringLiteral("isVCL"));
    ZulBindClassFunction<&TZulApp::isMacOS>(c, QStringLiteral("isMacOS"));
    ZulBindClassFunction<&TZulApp::isLinux>(c, QStringLiteral("isLinux"));
    ZulBindClassFunction<&TZulApp::isAndroid>(c, QStringLiteral("isAndroid"));
    ZulBindClassFunction<&TZulApp::isIOS>(c, QStringLiteral("isIOS"));
    ZulBindClassFunction<&TZulApp::isMobile>(c, QStringLiteral("isMobile"));
    ZulBindClassFunction<&TZulApp::is64bit>(c, QStringLiteral("is64bit"));
    ZulBindClassFunction<&TZulApp::isFMX>(c, QStringLiteral("isFMX"));
    ZulBindClassFunction<&TZulApp::isDEBUG>(c, QStringLiteral("isDEBUG"));
    ZulBindClassFunction<&TZulApp::isARM>(c, QStringLiteral("isARM"));
    ZUL_METHOD(c, TZulApp, isAutoStart);
    ZUL_METHOD(c, TZulApp, setAutoStart, 1);
    ZulBindClassFunction<&TZulApp::ProcessMessages>(c, QStringLiteral("ProcessMessages"));
    ZUL_METHOD(c, TZulApp, setSkin);
    ZUL_METHOD(c, TZulApp, Writeln);
    ZUL_METHOD(c, TZulApp, Write);
    ZUL_METHOD(c, TZulApp, ReadLn);
    ZUL_METHOD(c, TZulApp, Logs);
    ZulBindClassFunction<&TZulApp::getUniqueComputerHash>(c, QStringLiteral("getUniqueComputerHash"));
    c.method(QStringLiteral("OpenSecuredIniFile"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        std::unique_ptr<TIniFile> ini(static_cast<TZulApp *>(self)->OpenSecuredIniFile(a[0].toString()));
        return ZulPascalBind::toScript(std::move(ini));
    });
}

void addApp(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulApp"));
    ZulScriptClassOf<TZulApp> = &c;
    addAppWindows(c);
    c.property(QStringLiteral("PATH"), 0, [](void *p, TScriptArgs &) {
        return TScriptValue::object(&static_cast<TZulApp *>(p)->PATH, ZulScriptClassOf<TPATHS>);
    });
    c.property(QStringLiteral("INFO"), 0, [](void *p, TScriptArgs &) {
        return TScriptValue::object(&static_cast<TZulApp *>(p)->INFO, ZulScriptClassOf<TINFO>);
    });
    ZulBindProperty<&TZulApp::isDEVELOPER>(c, QStringLiteral("isDEVELOPER"));
    ZulBindProperty<&TZulApp::Initialized>(c, QStringLiteral("Initialized"));
    ZulBindProperty<&TZulApp::USBMode>(c, QStringLiteral("USBMode"));
    ZulBindProperty<&TZulApp::MainApp>(c, QStringLiteral("MainApp"));
    ZulBindProperty<&TZulApp::StartFile>(c, QStringLiteral("StartFile"));
    ZulBindProperty<&TZulApp::OldSkin>(c, QStringLiteral("OldSkin"));
    ZulBindProperty<&TZulApp::SkinName>(c, QStringLiteral("SkinName"));
    ZulBindProperty<&TZulApp::TimerTag>(c, QStringLiteral("TimerTag"));
    ZulBindProperty<&TZulApp::TimerInterval, &TZulApp::setTimerInterval>(c, QStringLiteral("TimerInterval"));
    ZUL_METHOD(c, TZulApp, TL);
    ZUL_METHOD(c, TZulApp, TLRun);
    ZUL_METHOD(c, TZulApp, TTL);
    ZulBindClassFunction<&TZulApp::TTLP>(c, QStringLiteral("TTLP"));
    ZUL_METHOD(c, TZulApp, TTLC);
    ZUL_METHOD(c, TZulApp, TTLName);
    ZUL_METHOD(c, TZulApp, TTCName);
    ZUL_METHOD(c, TZulApp, ShowMessageInfoThread);
    ZUL_METHOD(c, TZulApp, ShowMessageErrorThread);
    ZUL_METHOD(c, TZulApp, ShowMessageAlertThread);
    ZUL_METHOD(c, TZulApp, MessageBoxThread);
    ZUL_METHOD(c, TZulApp, Close);
    ZUL_METHOD(c, TZulApp, CloseRun);
    ZUL_METHOD(c, TZulApp, APPTerminate);
    ZUL_METHOD(c, TZulApp, ShowMessage);
    ZUL_METHOD(c, TZulApp, showMessageDlg);
    ZUL_METHOD(c, TZulApp, ShowMessageErrorTitle);
    ZUL_METHOD(c, TZulApp, ShowMessageInfoTitle);
    ZUL_METHOD(c, TZulApp, ShowMessageAlertTitle);
    ZUL_METHOD(c, TZulApp, ShowMessageError);
    ZUL_METHOD(c, TZulApp, ShowMessageInfo);
    ZUL_METHOD(c, TZulApp, ShowMessageAlert);
    ZUL_METHOD(c, TZulApp, ShowDebugError);
    ZUL_METHOD(c, TZulApp, ShowDebugErrorExt);
    ZUL_METHOD(c, TZulApp, MessageBox);
    ZUL_METHOD(c, TZulApp, MessageBoxQuery);
    c.method(QStringLiteral("InputBox"), {5, 5}, [](void *p, TScriptArgs &a) {
        return TScriptValue(static_cast<TZulApp *>(p)->InputBox(nullptr, a[1].toString(), a[2].toString(),
                                                                a[3].toString(), a[4].toString()));
    });
}

} // namespace

void ZulPascalSurfaceApp(TScriptLibrary &lib)
{
    addApp(lib);
    addPaths(lib);
}

TScriptValue TZulApp::ScriptObject()
{
    return TScriptValue::object(this, ZulScriptClassOf<TZulApp>);
}
