#include "framework/script/ZulPascalSurface.h"

#include "framework/ZulAppContext.h"
#include "framework/ZulBaseApp.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulPages.h"
#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/script/ZulPascalSurfaceAreas.h"
#include "framework/script/ZulPascalSelf.h"

namespace {

TScriptValue nullObject(const TZulPascal &lPascal)
{
    return TScriptValue::object(lPascal.NullObject(), ZulScriptClassOf<TNullObject>);
}

template <class T>
TScriptValue objectOr(const TZulPascal &lPascal, T *lObject)
{
    return lObject ? TScriptValue::object(lObject, ZulScriptClassOf<T>) : nullObject(lPascal);
}

// The application base object as scripts see it; the null object without one.
TScriptValue appObject(const TZulPascal &lPascal, IZulAppContext *lApp)
{
    return lApp ? lApp->ScriptObject() : nullObject(lPascal);
}

// The owner given to the interpreter: a window's form creator, the application base object
// or an application object.
TScriptValue homeObject(const TZulPascal &lPascal)
{
    if (auto *creator = dynamic_cast<TZulFormCreator *>(lPascal.FormCreator()))
        return objectOr(lPascal, creator);
    if (auto *app = dynamic_cast<IZulAppContext *>(lPascal.FormCreator()))
        return appObject(lPascal, app);
    return objectOr(lPascal, dynamic_cast<TZulBaseApp *>(lPascal.FormCreator()));
}

// The page of an interpreter of a page's form: guarded, as the page may close while a
// window its script opened keeps the interpreter.
TScriptValue pageObject(const TZulPascal &lPascal)
{
    auto *page = dynamic_cast<TZulPage *>(lPascal.Page());
    return page ? ZulPascalBind::toScript(page) : nullObject(lPascal);
}

// The window of the interpreter's form creator.
TScriptValue formObject(const TZulPascal &lPascal)
{
    auto *creator = dynamic_cast<TZulFormCreator *>(lPascal.FormCreator());
    QWidget *form = creator ? creator->Form() : nullptr;
    return form ? ZulPascalBind::toScript(form) : nullObject(lPascal);
}

void setConstants(TScriptLibrary &lib, std::initializer_list<std::pair<const char *, TScriptValue>> lValues)
{
    for (const auto &[name, value] : lValues)
        lib.addConstant(QString::fromLatin1(name), value);
}

void addDialogConstants(TScriptLibrary &lib)
{
    setConstants(lib, {{"ID_NONE", 4}, {"ID_YES", 0}, {"ID_NO", 1}, {"ID_CANCEL", 3}, {"ID_OK", 2},
                       {"ID_YESTOALL", 9}, {"ID_NOTOALL", 8}, {"MB_YES", 1}, {"MB_NO", 2}, {"MB_CANCEL", 4},
                       {"MB_OK", 8}, {"MB_ABORT", 16}, {"MB_RETRY", 32}, {"MB_IGNORE", 64}, {"MB_ALL", 128},
                       {"MB_NOTTOALL", 256}, {"MB_YESNOYESTOALL", 515}, {"MB_YESNONOTOALL", 259},
                       {"MB_YESNOCANCELYESTOALL", 519}, {"MB_YESNO", 3}, {"MB_YESNOCANCEL", 7},
                       {"MT_WARNING", 0}, {"MT_ERROR", 1}, {"MT_INFORMATION", 2}, {"MT_CONFIRMATION", 3},
                       {"BOOL_YES", 1}, {"BOOL_NO", 0}, {"BOOL_TRUE", 1}, {"BOOL_FALSE", 0}, {"BOOL_DEFAULT", -1},
                       {"NOVALUE", kZulScriptNoValue}, {"BREAKVALUE", kZulScriptBreakValue}});
}

std::shared_ptr<const TScriptLibrary> buildClasses()
{
    auto lib = std::make_shared<TScriptLibrary>();
    ZulPascalSurfaceCore(*lib);
    ZulPascalSurfaceForms(*lib);
    ZulPascalSurfaceFormItems(*lib);
    ZulPascalSurfaceHtml(*lib);
    ZulPascalSurfaceDatabase(*lib);
    ZulPascalSurfaceXML(*lib);
    ZulPascalSurfaceRegistry(*lib);
    ZulPascalSurfaceJSON(*lib);
    ZulPascalSurfaceProcess(*lib);
    ZulPascalSurfaceConversions(*lib);
    ZulPascalSurfaceNet(*lib);
    ZulPascalSurfaceWidgets(*lib);
    ZulPascalSurfaceSetRootKey(*lib);
    addDialogConstants(*lib);
    return lib;
}

} // namespace

namespace ZulPascalSurface {

std::shared_ptr<const TScriptLibrary> Classes()
{
    static const std::shared_ptr<const TScriptLibrary> classes = buildClasses();
    return classes;
}

void InitScripter(TZulPascal &lPascal, TScriptLibrary &lOwn)
{
    lPascal.addLibrary(Classes());
    const TScriptValue application = ZulPascalApplicationObject();
    lOwn.setObject(QStringLiteral("Application"), application.toObject() ? application : nullObject(lPascal));
    IZulAppContext *app = ZulAppContext();
    lOwn.setObject(QStringLiteral("APP"), appObject(lPascal, app));
    lOwn.setObject(QStringLiteral("Self"), TScriptValue::object(&lPascal, ZulScriptClassOf<TZulPascal>));
    lOwn.setObject(QStringLiteral("SSP"), ZulScripterObject(lPascal));
    lOwn.setObject(QStringLiteral("Home"), homeObject(lPascal));
    lOwn.setObject(QStringLiteral("Page"), pageObject(lPascal));
    lOwn.setObject(QStringLiteral("Form"), formObject(lPascal));
    SetDB(lPascal, lOwn, lPascal.DB());
    lOwn.setObject(QStringLiteral("Main"), objectOr(lPascal, app ? app->MainApp() : nullptr));
}

void AddConstants(const TZulPascal &lPascal, TScriptLibrary &lOwn)
{
    const IZulAppContext *app = ZulAppContext();
    const TPATHS paths = app ? app->Paths() : TPATHS();
    setConstants(lOwn, {{"_NL", QStringLiteral("\r\n")}, {"_PATHAPP", paths.APP}, {"_PATHAPPHOME", paths.APPHOME},
                        {"_PATHAPPDATA", paths.APPHOME}, {"_PATHDATA", paths.DATA}, {"_PATHTMP", paths.TMP},
                        {"_PATHS", paths.S}, {"_PATHMODULES", paths.MODULES}});
    // Read at run time, so a script sees the file it was loaded from.
    lOwn.setObject(QStringLiteral("_DIRSELF"), lPascal.Path());
    lOwn.setObject(QStringLiteral("_FILESELF"), lPascal.FileName());
}

void SetDB(const TZulPascal &lPascal, TScriptLibrary &lOwn, TQamDatabase *lDB)
{
    lOwn.setObject(QStringLiteral("DB"), objectOr(lPascal, lDB));
}

} // namespace ZulPascalSurface

TZulPascal::TZulPascal(TObject *lFormCreator, TObject *lPage, TQamDatabase *lDB, TZulBaseApp *lAPP)
    : TZulPascal(TZulPascalSetup{&ZulPascalSurface::InitScripter, &ZulPascalSurface::AddConstants,
                                 &ZulPascalSurface::SetDB},
                 lFormCreator, lPage, lDB, lAPP)
{
}
