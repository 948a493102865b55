// The application base object's part of the script surface: the class TZulApp of the object
// APP (its texts, timer, message boxes and window services), and TPATHS and TINFO.
#include "framework/ZulApp.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulPages.h"
#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/script/ZulPascalSurfaceAreas.h"

#include "core/ZulIniFiles.h"

#include <QSystemTrayIcon>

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

// The sender a script hands the window services: an interpreter or a form creator; none for
// anything else.
TObject *senderOf(const TScriptValue &lValue)
{
    TScriptObjectBox *box = lValue.toObject();
    if (box && box->cls->inheritsFrom(ZulScriptClassOf<TZulPascal>))
        return static_cast<TZulPascal *>(box->instance);
    if (box && box->cls->inheritsFrom(ZulScriptClassOf<TZulFormCreator>))
        return static_cast<TZulFormCreator *>(box->instance);
    return nullptr;
}

QWidget *windowOf(const TScriptValue &lValue)
{
    TScriptObjectBox *box = lValue.toObject();
    if (!box || !box->cls->inheritsFrom(ZulScriptClassOf<QObject>))
        return nullptr;
    return qobject_cast<QWidget *>(static_cast<QObject *>(box->instance));
}

// A part of the application whose class scripts know only by ClassName: no member is offered.
TScriptValue memberless(void *lPart, const TScriptClass &lClass)
{
    return lPart ? TScriptValue::object(lPart, &lClass) : TScriptValue::nil();
}

// The fields of the application base object: its home window, tray icon, window lists, translation
// service and definition registry.
void addAppFields(TScriptClass &c)
{
    static const TScriptClass langClass(QStringLiteral("TZulLang"), nullptr);
    static const TScriptClass filesClass(QStringLiteral("TZulFiles"), nullptr);
    const auto app = [](void *self) -> TZulApp & { return *static_cast<TZulApp *>(self); };
    c.property(QStringLiteral("HomeForm"), 0,
               [app](void *self, TScriptArgs &) { return ZulPascalBind::toScript(app(self).HomeForm()); });
    c.property(QStringLiteral("TrayIcon"), 0, [app](void *self, TScriptArgs &) {
        return ZulPascalBind::toScript(static_cast<QObject *>(app(self).TrayIcon()));
    });
    c.property(QStringLiteral("Forms"), 0, [app](void *self, TScriptArgs &) {
        return TScriptValue::object(&app(self).Forms, ZulScriptClassOf<TZulList<TZulFormCreator>>);
    });
    c.property(QStringLiteral("ModalForms"), 0, [app](void *self, TScriptArgs &) {
        return TScriptValue::object(&app(self).ModalForms, ZulScriptClassOf<TZulList<QWidget>>);
    });
    c.property(QStringLiteral("Lang"), 0,
               [app](void *self, TScriptArgs &) { return memberless(app(self).Lang(), langClass); });
    c.property(QStringLiteral("Preloader"), 0,
               [app](void *self, TScriptArgs &) { return memberless(app(self).Preloader(), filesClass); });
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
    c.method(QStringLiteral("ShowFormByName"), {7, 7, 0}, [](void *self, TScriptArgs &a) {
        return ZulPascalBind::toScript(static_cast<TZulApp *>(self)->ShowFormByName(
            senderOf(a[0]), a[1].toString(), ZulPascalBind::instanceOf<TQamDatabase>(a[2]),
            ZulPascalBind::instanceOf<TZulPage>(a[3]), windowOf(a[4]), int32_t(a[5].toInt()), a[6].toString()));
    });
    c.method(QStringLiteral("CreateOrReuseForm"), {10, 10, 0}, [](void *self, TScriptArgs &a) {
        return ZulPascalBind::toScript(static_cast<TZulApp *>(self)->CreateOrReuseForm(
            senderOf(a[0]), ZulPascalBind::instanceOf<TZulFormInfo>(a[1]), a[2].toBool(),
            ZulPascalBind::instanceOf<TQamDatabase>(a[3]), ZulPascalBind::instanceOf<TZulPage>(a[4]), windowOf(a[5]),
            int32_t(a[6].toInt()), windowOf(a[7]), a[8].toBool(), a[9].toString()));
    });
    ZUL_METHOD(c, TZulApp, HideApp);
    ZUL_METHOD(c, TZulApp, RestoreApp);
    ZUL_METHOD(c, TZulApp, ApplicationMinimize);
    c.method(QStringLiteral("S2Vis"), {1, 2, 0}, [](void *self, TScriptArgs &a) {
        return TScriptValue(static_cast<TZulApp *>(self)->S2Vis(a[0].toString(), a.count() > 1 ? senderOf(a[1]) : nullptr));
    });
    // RunPascal(Sender, Code, fncName, V1, V2): the function without arguments when V1 and V2
    // are null, with V1 when only V2 is, else with both.
    c.method(QStringLiteral("RunPascal"), {2, 5, 0}, [](void *self, TScriptArgs &a) {
        std::vector<TScriptValue> args;
        const bool first = a.count() > 3 && !a[3].isEmpty();
        const bool second = a.count() > 4 && !a[4].isEmpty();
        if (first || second)
            args.push_back(a.count() > 3 ? a[3] : TScriptValue::null());
        if (second)
            args.push_back(a[4]);
        return TScriptValue(static_cast<TZulApp *>(self)->RunPascal(senderOf(a[0]), a[1].toString(),
                                                                    a.count() > 2 ? a[2].toString() : QString(), args));
    });
    ZulBindProperty<&TZulApp::Pages>(c, QStringLiteral("Pages"));
    addAppFields(c);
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
        return ZulScriptValueOf(static_cast<TZulApp *>(p)->InputBox(nullptr, a[1].toString(), a[2].toString(),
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
