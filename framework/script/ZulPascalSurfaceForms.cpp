// The windows' part of the script surface: TControl (a window's control, its properties by
// their definition names), TZulFormItem and TZulFormCreator.
#include "framework/ZulAppContext.h"
#include "framework/ZulFiles.h"
#include "framework/ZulFormVCLMessage.h"
#include "framework/forms/ZulFormOptions.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulPages.h"
#include "framework/forms/ZulShortCuts.h"
#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/script/ZulPascalSurfaceAreas.h"

#include <QAction>
#include <QComboBox>
#include <QMenuBar>
#include <QWidget>

#define ZUL_METHOD(cls, C, N, ...) ZulBindMethod<&C::N>(cls, QStringLiteral(#N) __VA_OPT__(, ) __VA_ARGS__)

namespace {

// A property of a control read and written through the item base's property table.
void bindControlProperty(TScriptClass &c, const char *lName, bool lBoolean)
{
    const QString name = QString::fromLatin1(lName);
    c.property(
        name, 0,
        [name, lBoolean](void *self, TScriptArgs &) {
            auto *control = static_cast<QObject *>(self);
            return lBoolean ? TScriptValue(TZulFormItemBase::getPropertyB(control, name))
                            : TScriptValue(TZulFormItemBase::getPropertyS(control, name));
        },
        [name, lBoolean](void *self, TScriptArgs &, const TScriptValue &v) {
            auto *control = static_cast<QObject *>(self);
            if (lBoolean)
                TZulFormItemBase::setPropertyB(control, name, v.toBool());
            else
                TZulFormItemBase::setPropertyS(control, name, v.toString());
        });
}

void addControl(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TControl"));
    ZulScriptClassOf<QObject> = &c;
    for (const char *name : {"Name", "Caption", "Text", "Hint", "Left", "Top", "Width", "Height", "ItemIndex", "Align"})
        bindControlProperty(c, name, false);
    for (const char *name : {"Visible", "Enabled", "ReadOnly", "Checked", "WordWrap"})
        bindControlProperty(c, name, true);
    for (const char *name : {"SetFocus", "Show", "Hide", "Clear", "BringToFront", "SendToBack", "SelectAll"}) {
        const QString method = QString::fromLatin1(name);
        c.method(method, {0, 0, 0}, [method](void *self, TScriptArgs &) {
            TZulFormItemBase::runMethod(static_cast<QObject *>(self), method, {});
            return TScriptValue();
        });
    }
    c.method(QStringLiteral("CanFocus"), {0, 0, 0}, [](void *self, TScriptArgs &) {
        return TScriptValue(TZulFormItemBase::runMethodB(static_cast<QObject *>(self), QStringLiteral("CanFocus"), {}));
    });
    ZulPascalSurfaceFonts(lib, c);
}

void addItem(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulFormItem"));
    ZulScriptClassOf<TZulFormItemBase> = &c;
    ZulScriptClassOf<TZulFormItem> = &c;
    ZulBindProperty<&TZulFormItemBase::Name>(c, QStringLiteral("Name"));
    ZulBindProperty<&TZulFormItemBase::DBName>(c, QStringLiteral("DBName"));
    ZulBindProperty<&TZulFormItemBase::CMD>(c, QStringLiteral("CMD"));
    ZulBindProperty<&TZulFormItemBase::Control>(c, QStringLiteral("Control"));
    c.property(QStringLiteral("Owner"), 0, [](void *self, TScriptArgs &) {
        return ZulPascalBind::toScript(static_cast<TZulFormCreator *>(static_cast<TZulFormItemBase *>(self)->Owner()));
    });
    ZulBindProperty<&TZulFormItemBase::Left>(c, QStringLiteral("Left"));
    ZulBindProperty<&TZulFormItemBase::Top>(c, QStringLiteral("Top"));
    ZulBindProperty<&TZulFormItemBase::X>(c, QStringLiteral("X"));
    ZulBindProperty<&TZulFormItemBase::Y>(c, QStringLiteral("Y"));
    ZulBindProperty<&TZulFormItemBase::AutoWidth>(c, QStringLiteral("AutoWidth"));
    ZulBindProperty<&TZulFormItemBase::AutoHeight>(c, QStringLiteral("AutoHeight"));
    ZulBindProperty<&TZulFormItemBase::Width, &TZulFormItemBase::setWidth>(c, QStringLiteral("Width"));
    ZulBindProperty<&TZulFormItemBase::Height, &TZulFormItemBase::setHeight>(c, QStringLiteral("Height"));
    ZUL_METHOD(c, TZulFormItemBase, SetValue);
    ZUL_METHOD(c, TZulFormItemBase, GetValue);
    ZUL_METHOD(c, TZulFormItemBase, SetCaption);
    ZUL_METHOD(c, TZulFormItemBase, GetCaption);
    ZUL_METHOD(c, TZulFormItemBase, GetDefaultValue);
    ZUL_METHOD(c, TZulFormItemBase, GetDefaultCaption);
    ZUL_METHOD(c, TZulFormItemBase, SetVisible);
    ZUL_METHOD(c, TZulFormItemBase, GetVisible);
    ZUL_METHOD(c, TZulFormItemBase, SetEnabled);
    ZUL_METHOD(c, TZulFormItemBase, IsEnabled);
    ZUL_METHOD(c, TZulFormItemBase, SetFocus);
    ZUL_METHOD(c, TZulFormItemBase, Clear);
    // Every item of a window is a TZulFormItem.
    ZUL_METHOD(c, TZulFormItem, GetValueData);
    ZUL_METHOD(c, TZulFormItem, GetItemIndex);
    ZUL_METHOD(c, TZulFormItem, SetItemIndex);
    ZUL_METHOD(c, TZulFormItem, SetStyle);
    ZUL_METHOD(c, TZulFormItem, Go);
}

TZulFormCreator &creatorOf(void *self)
{
    return *static_cast<TZulFormCreator *>(self);
}

// A part of the creator (its lists, shortcuts, interpreters, definition): it goes with the creator.
template <class T>
TScriptValue partOf(TZulFormCreator &lCreator, T *lPart)
{
    return ZulPascalBind::partValue(lPart, lCreator.ScriptGuard());
}

// The page that hosts the window, or nil.
TScriptValue pageValue(TObject *lPage)
{
    return ZulPascalBind::toScript(dynamic_cast<TZulPage *>(lPage));
}

QWidget *widgetArg(const TScriptValue &lValue)
{
    return qobject_cast<QWidget *>(ZulPascalBind::instanceOf<QObject>(lValue));
}

void addCreatorParts(TScriptClass &c)
{
    c.property(QStringLiteral("FormLayout"), 0, [](void *self, TScriptArgs &) {
        return ZulPascalBind::toScript(static_cast<QObject *>(creatorOf(self).FormLayout()));
    });
    c.property(QStringLiteral("Place"), 0, [](void *self, TScriptArgs &) {
        return ZulPascalBind::toScript(static_cast<QObject *>(creatorOf(self).Place()));
    });
    // What owns the built controls: the page for a page's form, else the window.
    c.property(QStringLiteral("Owner"), 0, [](void *self, TScriptArgs &) {
        TZulFormCreator &creator = creatorOf(self);
        if (auto *page = dynamic_cast<TZulPage *>(creator.PageHome()))
            return ZulPascalBind::toScript(static_cast<QObject *>(page));
        return ZulPascalBind::toScript(static_cast<QObject *>(creator.FormHome()));
    });
    c.property(QStringLiteral("PageHome"), 0,
               [](void *self, TScriptArgs &) { return pageValue(creatorOf(self).PageHome()); });
    c.property(
        QStringLiteral("Page"), 0, [](void *self, TScriptArgs &) { return pageValue(creatorOf(self).Page()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) {
            creatorOf(self).setPage(ZulPascalBind::instanceOf<TZulPage>(v));
        });
    c.property(QStringLiteral("MainMenu"), 0, [](void *self, TScriptArgs &) {
        return ZulPascalBind::toScript(static_cast<QObject *>(creatorOf(self).MainMenu()));
    });
    c.property(QStringLiteral("FormInfo"), 0,
               [](void *self, TScriptArgs &) { return partOf(creatorOf(self), creatorOf(self).FormInfo()); });
    c.property(QStringLiteral("ShortCuts"), 0,
               [](void *self, TScriptArgs &) { return partOf(creatorOf(self), creatorOf(self).ShortCuts()); });
    c.property(QStringLiteral("Interpreter"), 0,
               [](void *self, TScriptArgs &) { return partOf(creatorOf(self), creatorOf(self).Interpreter()); });
    c.property(QStringLiteral("Items"), 0,
               [](void *self, TScriptArgs &) { return partOf(creatorOf(self), &creatorOf(self).Items()); });
    c.property(QStringLiteral("MenuItems"), 0,
               [](void *self, TScriptArgs &) { return partOf(creatorOf(self), &creatorOf(self).MenuItems()); });
    // FindField takes a control or a name.
    c.method(QStringLiteral("FindField"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        if (a[0].isObject())
            return ZulPascalBind::toScript(creatorOf(self).FindField(ZulPascalBind::instanceOf<QObject>(a[0])));
        return ZulPascalBind::toScript(creatorOf(self).FindField(a[0].toString()));
    });
    c.method(QStringLiteral("FindFieldByObject"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        return ZulPascalBind::toScript(creatorOf(self).FindField(ZulPascalBind::instanceOf<QObject>(a[0])));
    });
    ZUL_METHOD(c, TZulFormCreator, ClearMenuItems);
}

void addCreatorBuilding(TScriptClass &c)
{
    ZUL_METHOD(c, TZulFormCreator, CreateForm);
    ZUL_METHOD(c, TZulFormCreator, OverwriteForm);
    c.method(QStringLiteral("Parse"), {6, 6, 0b1100}, [](void *self, TScriptArgs &a) {
        int32_t maxX = int32_t(a[2].toInt());
        int32_t maxY = int32_t(a[3].toInt());
        creatorOf(self).Parse(ZulPascalBind::instanceOf<IXMLNode>(a[0]), widgetArg(a[1]), maxX, maxY,
                              int32_t(a[4].toInt()), int32_t(a[5].toInt()));
        a[2] = TScriptValue(int64_t(maxX));
        a[3] = TScriptValue(int64_t(maxY));
        return TScriptValue();
    });
}

void addCreatorEvents(TScriptClass &c)
{
    ZUL_METHOD(c, TZulFormCreator, EventFormCreate);
    ZUL_METHOD(c, TZulFormCreator, EventFormShow);
    ZUL_METHOD(c, TZulFormCreator, EventFormActivate);
    ZUL_METHOD(c, TZulFormCreator, EventFormHide);
    ZUL_METHOD(c, TZulFormCreator, EventFormCloseQuery);
    ZUL_METHOD(c, TZulFormCreator, EventFormClose);
    ZUL_METHOD(c, TZulFormCreator, EventFormDestroy);
    ZUL_METHOD(c, TZulFormCreator, EventFormKeyDown);
    ZUL_METHOD(c, TZulFormCreator, EventFormKeyUp);
}

// The boxes and option lists, which need no creator.
void addCreatorBoxes(TScriptClass &c)
{
    ZulBindClassFunction<&TZulMessageBoxes::MessageBoxQuery>(c, QStringLiteral("MessageBoxQuery"));
    ZulBindClassFunction<&TZulMessageBoxes::InputBox>(c, QStringLiteral("InputBox"));
    ZulBindClassFunction<&TZulMessageBoxes::InputSelectBox>(c, QStringLiteral("InputSelectBox"));
    c.classFunction(QStringLiteral("LoadComboParams"), {5, 5, 0}, [](TScriptArgs &a) {
        auto *combo = qobject_cast<QComboBox *>(ZulPascalBind::instanceOf<QObject>(a[0]));
        if (!combo)
            throw TScriptValueError(QStringLiteral("EInvalidPointer"), QStringLiteral("A combo box is needed"));
        TZulOptionLists::LoadComboParams(combo, ZulPascalBind::instanceOf<IXMLNode>(a[1]),
                                         ZulPascalBind::instanceOf<TQamDatabase>(a[2]), a[3].toBool(),
                                         a[4].toString());
        return TScriptValue();
    });
}

void addCreator(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulFormCreator"));
    ZulScriptClassOf<TZulFormCreator> = &c;
    ZulBindProperty<&TZulFormCreator::Form>(c, QStringLiteral("Form"));
    ZulBindProperty<&TZulFormCreator::FormHome>(c, QStringLiteral("FormHome"));
    ZulBindProperty<&TZulFormCreator::ParentForm>(c, QStringLiteral("ParentForm"));
    ZulBindProperty<&TZulFormCreator::isVisible>(c, QStringLiteral("isVisible"));
    ZulBindProperty<&TZulFormCreator::IsClearing>(c, QStringLiteral("IsClearing"));
    ZulBindProperty<&TZulFormCreator::DB, &TZulFormCreator::setDB>(c, QStringLiteral("DB"));
    ZulBindProperty<&TZulFormCreator::TableName, &TZulFormCreator::setTableName>(c, QStringLiteral("TableName"));
    ZulBindProperty<&TZulFormCreator::ID, &TZulFormCreator::setID>(c, QStringLiteral("ID"));
    ZulBindProperty<&TZulFormCreator::Cache, &TZulFormCreator::setCache>(c, QStringLiteral("Cache"));
    ZulBindProperty<&TZulFormCreator::Buffering, &TZulFormCreator::setBuffering>(c, QStringLiteral("Buffering"));
    ZUL_METHOD(c, TZulFormCreator, SetValue);
    ZUL_METHOD(c, TZulFormCreator, SetValueS);
    ZUL_METHOD(c, TZulFormCreator, SetValueB);
    ZUL_METHOD(c, TZulFormCreator, SetValueL);
    ZUL_METHOD(c, TZulFormCreator, SetValueD);
    ZUL_METHOD(c, TZulFormCreator, SetValueP);
    ZUL_METHOD(c, TZulFormCreator, GetValue);
    ZUL_METHOD(c, TZulFormCreator, GetValueS);
    ZUL_METHOD(c, TZulFormCreator, GetValueData);
    ZUL_METHOD(c, TZulFormCreator, GetValueB);
    ZUL_METHOD(c, TZulFormCreator, GetValueL);
    ZUL_METHOD(c, TZulFormCreator, GetValueD);
    ZUL_METHOD(c, TZulFormCreator, GetValueP);
    ZUL_METHOD(c, TZulFormCreator, GetItemIndex);
    ZUL_METHOD(c, TZulFormCreator, SetItemIndex);
    ZUL_METHOD(c, TZulFormCreator, SetCaption);
    ZUL_METHOD(c, TZulFormCreator, SetStyle);
    ZUL_METHOD(c, TZulFormCreator, SetVisible);
    ZUL_METHOD(c, TZulFormCreator, SetEnabled);
    ZUL_METHOD(c, TZulFormCreator, isEnabled);
    ZUL_METHOD(c, TZulFormCreator, SetFocus);
    ZUL_METHOD(c, TZulFormCreator, SaveForm);
    ZUL_METHOD(c, TZulFormCreator, SetDefault);
    ZUL_METHOD(c, TZulFormCreator, Close);
    ZUL_METHOD(c, TZulFormCreator, ClearForm);
    ZUL_METHOD(c, TZulFormCreator, EventFormClear);
    ZUL_METHOD(c, TZulFormCreator, FindFieldByName);
    ZulBindMethod<&TZulFormCreator::FindFieldByName>(c, QStringLiteral("FindField"));
    ZUL_METHOD(c, TZulFormCreator, FindFieldControl);
    ZUL_METHOD(c, TZulFormCreator, FindMenuItem);
    addCreatorParts(c);
    addCreatorBuilding(c);
    addCreatorEvents(c);
    addCreatorBoxes(c);
}

} // namespace

void ZulPascalSurfaceForms(TScriptLibrary &lib)
{
    addControl(lib);
    addItem(lib);
    addCreator(lib);
}

void ZulPascalSurfaceInterpreterOwners(TScriptClass &c)
{
    const auto pascal = [](void *self) -> TZulPascal & { return *static_cast<TZulPascal *>(self); };
    // The owner given at creation: a window's form creator, the application base object, or nil.
    c.property(QStringLiteral("FormCreator"), 0, [pascal](void *self, TScriptArgs &) {
        TObject *owner = pascal(self).FormCreator();
        if (auto *creator = dynamic_cast<TZulFormCreator *>(owner))
            return ZulPascalBind::toScript(creator);
        auto *app = dynamic_cast<IZulAppContext *>(owner);
        return app ? app->ScriptObject() : TScriptValue::nil();
    });
    c.property(QStringLiteral("Form"), 0, [pascal](void *self, TScriptArgs &) {
        auto *creator = dynamic_cast<TZulFormCreator *>(pascal(self).FormCreator());
        return ZulPascalBind::toScript(creator ? creator->Form() : nullptr);
    });
    c.property(
        QStringLiteral("Page"), 0,
        [pascal](void *self, TScriptArgs &) { return pageValue(pascal(self).Page()); },
        [pascal](void *self, TScriptArgs &, const TScriptValue &v) {
            pascal(self).setPage(ZulPascalBind::instanceOf<TZulPage>(v));
        });
    c.property(
        QStringLiteral("DB"), 0, [pascal](void *self, TScriptArgs &) { return ZulPascalBind::toScript(pascal(self).DB()); },
        [pascal](void *self, TScriptArgs &, const TScriptValue &v) {
            pascal(self).setDB(ZulPascalBind::instanceOf<TQamDatabase>(v));
        });
}
