// The window classes installations' scripts use, on Qt widgets: TApplication (the object
// Application), TForm, TButton, TLabel, TEdit, TMemo, TListBox, TComboBox, TCheckBox, TPanel,
// TProgressBar, TAction, TMenuItem, TOpenDialog and TSaveDialog, the modal results and combo
// box styles, and ScrollMemo. The lists (TStrings, the tree view and its nodes) are in
// ZulPascalSurfaceWidgetLists.
//
// Every object reaches the script through a guarded handle (ZulPascalBind). A control a script
// creates with a window or control as owner belongs to that owner, like a definition's
// controls; one created without an owner belongs to the script: freed by Free, else with its
// last reference (at the latest with the interpreter) unless it was given a parent since.
// Free hides the object at once and frees it once the running script has returned, so a script
// may free the window whose handler it runs in.
#include "framework/script/ZulPascalSurfaceWidgets.h"

#include "framework/ZulAppContext.h"
#include "framework/ZulAppTitle.h"
#include "framework/forms/ZulChoiceBox.h"
#include "framework/forms/ZulFormsVCL.h"
#include "framework/forms/ZulModalWatch.h"
#include "framework/script/ZulFileDialog.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/script/ZulPascalSelf.h"
#include "framework/script/ZulPascalSurfaceAreas.h"
#include "platform/ZulMainThread.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace ZulPascalWidgets {

QObject *object(void *lSelf)
{
    return static_cast<QObject *>(lSelf);
}

void requireWindowThread()
{
    if (!ZulOnWidgetThread())
        throw TScriptValueError(QStringLiteral("EInvalidOperation"),
                                QStringLiteral("Controls can only be made on the main thread of a window application"));
}

QWidget *widgetOf(const TScriptValue &lValue)
{
    TScriptObjectBox *box = lValue.toObject();
    if (!box || !box->cls->inheritsFrom(ZulScriptClassOf<QObject>))
        return nullptr;
    return qobject_cast<QWidget *>(object(box->instance));
}

void bindEvent(TScriptClass &c, const char *lName, TZulScriptEvents::TConnect lConnect)
{
    const QString name = QString::fromLatin1(lName);
    c.event(
        name,
        [name](void *p, TScriptArgs &) {
            const TZulScriptEvents *events = TZulScriptEvents::Of(object(p), false);
            const TScriptValue handler = events ? events->handler(name) : TScriptValue();
            return handler.isEmpty() ? TScriptValue::nil() : handler;
        },
        [name, lConnect](void *p, TScriptArgs &, const TScriptValue &v) {
            TZulScriptEvents::Of(object(p))->set(name, v, lConnect);
        });
}

void bindFree(TScriptClass &c)
{
    c.method(QStringLiteral("Free"), {0, 0, 0}, [](void *p, TScriptArgs &) {
        if (auto *widget = qobject_cast<QWidget *>(object(p)))
            widget->hide();
        object(p)->deleteLater();
        return TScriptValue();
    });
}

// Whether the value is the object Application.
bool isApplication(const TScriptValue &lValue)
{
    TScriptObjectBox *box = lValue.toObject();
    return box && box->cls->inheritsFrom(ZulScriptClassOf<QCoreApplication>);
}

// An object the script made without an owner goes with its last reference unless it was
// given a parent since; then the parent frees it. One made with Application as owner lives
// until the application quits.
void bindConstructor(TScriptClass &c, const std::function<QObject *(QWidget *lOwner)> &lMake)
{
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {0, 1, 0}, [cls, lMake](TScriptArgs &a) {
        requireWindowThread();
        QWidget *owner = a.count() > 0 ? widgetOf(a[0]) : nullptr;
        const bool ofApplication = a.count() > 0 && isApplication(a[0]);
        QObject *made = lMake(owner);
        if (auto *widget = qobject_cast<QWidget *>(made); widget && owner && !widget->isWindow())
            widget->show();
        if (ofApplication)
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, made, &QObject::deleteLater);
        return TScriptValue::qobject(made, cls, owner == nullptr && !ofApplication);
    });
    c.destructor([](void *p) {
        if (!object(p)->parent())
            delete object(p);
    });
}

} // namespace ZulPascalWidgets

using namespace ZulPascalWidgets;

namespace {

constexpr const char *kModalResult = "zulModalResult";
constexpr const char *kModalHooked = "zulModalHooked";
constexpr const char *kStep = "zulStep";
constexpr int kMrCancel = 2;

template <class W>
W &as(void *p)
{
    if (auto *w = qobject_cast<W *>(object(p)))
        return *w;
    throw TScriptValueError(QStringLiteral("EInvalidCast"), QStringLiteral("Invalid class typecast"));
}

// The window element kind whose control lClass's Create makes.
const TZulFormKind &kindMadeBy(const TScriptClass &lClass)
{
    const TZulFormKind *kind = ZulFormKindMadeBy(lClass.name());
    Q_ASSERT(kind);
    return *kind;
}

// A control of lKind, with the size definitions give it.
std::function<QObject *(QWidget *)> ofKind(const TZulFormKind &lKind)
{
    return [&lKind](QWidget *lOwner) {
        QWidget *control = lKind.Make(lOwner, nullptr);
        control->resize(lKind.Size);
        return control;
    };
}

std::function<QObject *(QWidget *)> madeBy(const TScriptClass &lClass)
{
    return ofKind(kindMadeBy(lClass));
}

// A script's action is told from a menu item by this kind.
constexpr const char *kActionKind = "action";

bool isScriptAction(const QObject &lObject)
{
    return qobject_cast<const QAction *>(&lObject) && ZulKindName(lObject) == QLatin1String(kActionKind);
}

TZulScriptEvents::TConnect onWindowEvent()
{
    return [](QObject *, TZulScriptEvents &e) { e.watch(false); };
}

TZulScriptEvents::TConnect onMouseClick()
{
    return [](QObject *, TZulScriptEvents &e) { e.watch(true); };
}

template <class W, class Signal>
TZulScriptEvents::TConnect onSignal(Signal lSignal, const char *lEvent)
{
    const QString event = QString::fromLatin1(lEvent);
    return [lSignal, event](QObject *o, TZulScriptEvents &e) {
        if (auto *w = qobject_cast<W *>(o))
            QObject::connect(w, lSignal, &e, [&e, event] { e.fire(event); });
    };
}

void method(TScriptClass &c, const char *lName, TScriptSignature lSignature, TScriptNativeMethod lFn)
{
    c.method(QString::fromLatin1(lName), lSignature, std::move(lFn));
}

template <class Get, class Set>
void property(TScriptClass &c, const char *lName, Get lGet, Set lSet)
{
    c.property(QString::fromLatin1(lName), 0, [lGet](void *p, TScriptArgs &) { return TScriptValue(lGet(p)); },
               [lSet](void *p, TScriptArgs &, const TScriptValue &v) { lSet(p, v); });
}

// ---- What every control class adds to TControl

void addControlMembers(TScriptClass &c)
{
    c.property(
        QStringLiteral("Parent"), 0,
        [](void *p, TScriptArgs &) {
            QWidget *parent = as<QWidget>(p).parentWidget();
            return ZulPascalBind::toScript(static_cast<QObject *>(parent));
        },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            QWidget &widget = as<QWidget>(p);
            QWidget *parent = widgetOf(v);
            widget.setParent(parent, parent && !widget.isWindow() ? Qt::Widget : widget.windowFlags());
            if (parent)
                widget.show();
        });
    property(
        c, "Tag", [](void *p) { return int64_t(TZulFormItemBase::getPropertyS(object(p), QStringLiteral("Tag")).toInt()); },
        [](void *p, const TScriptValue &v) {
            TZulFormItemBase::setPropertyL(object(p), QStringLiteral("Tag"), int32_t(v.toInt()));
        });
    method(c, "SetBounds", {4, 4, 0}, [](void *p, TScriptArgs &a) {
        as<QWidget>(p).setGeometry(int(a[0].toInt()), int(a[1].toInt()), int(a[2].toInt()), int(a[3].toInt()));
        return TScriptValue();
    });
    for (const char *name : {"Repaint", "Refresh", "Invalidate"})
        method(c, name, {0, 0, 0}, [](void *p, TScriptArgs &) {
            as<QWidget>(p).update();
            return TScriptValue();
        });
    bindFree(c);
}

} // namespace

TScriptClass &ZulPascalWidgets::controlClass(TScriptLibrary &lib, const char *lName)
{
    TScriptClass &c = lib.addClass(QString::fromLatin1(lName), ZulScriptClassOf<QObject>);
    addControlMembers(c);
    return c;
}

namespace {

// ---- TForm

void setModalResult(QWidget &lForm, int lResult)
{
    lForm.setProperty(kModalResult, lResult);
    if (lResult != 0 && lForm.windowModality() != Qt::NonModal && lForm.isVisible())
        lForm.close();
}

int showModal(QWidget &lForm)
{
    if (lForm.isVisible())
        throw TScriptValueError(QStringLiteral("EInvalidOperation"), QStringLiteral("Cannot make a visible window modal"));
    const QPointer<QWidget> form(&lForm);
    lForm.setProperty(kModalResult, 0);
    QEventLoop loop;
    TZulModalWatch watch(loop);
    lForm.installEventFilter(&watch);
    QObject::connect(&lForm, &QObject::destroyed, &loop, &QEventLoop::quit);
    lForm.setWindowModality(Qt::ApplicationModal);
    lForm.show();
    if (lForm.isVisible())
        loop.exec();
    if (!form)
        return kMrCancel;
    form->removeEventFilter(&watch);
    form->setWindowModality(Qt::NonModal);
    const int result = form->property(kModalResult).toInt();
    return result != 0 ? result : kMrCancel;
}

QObject *findComponent(QObject &lOwner, const QString &lName)
{
    const QList<QObject *> children = lOwner.findChildren<QObject *>();
    for (QObject *child : children)
        if (child->objectName().compare(lName, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

void addForm(TScriptLibrary &lib)
{
    TScriptClass &c = controlClass(lib, "TForm");
    ZulScriptClassOf<QWidget> = &c;
    ZulScriptRegisterWindowClass(c);
    bindConstructor(c, [](QWidget *lOwner) { return new QWidget(lOwner, Qt::Window); });
    method(c, "Close", {0, 0, 0}, [](void *p, TScriptArgs &) {
        as<QWidget>(p).close();
        return TScriptValue();
    });
    method(c, "Release", {0, 0, 0}, [](void *p, TScriptArgs &) {
        as<QWidget>(p).hide();
        object(p)->deleteLater();
        return TScriptValue();
    });
    method(c, "ShowModal", {0, 0, 0},
           [](void *p, TScriptArgs &) { return TScriptValue(int64_t(showModal(as<QWidget>(p)))); });
    property(
        c, "ModalResult", [](void *p) { return int64_t(object(p)->property(kModalResult).toInt()); },
        [](void *p, const TScriptValue &v) { setModalResult(as<QWidget>(p), int(v.toInt())); });
    method(c, "FindComponent", {1, 1, 0}, [](void *p, TScriptArgs &a) {
        return ZulPascalBind::toScript(findComponent(*object(p), a[0].toString()));
    });
    bindEvent(c, "OnShow", onWindowEvent());
    bindEvent(c, "OnHide", onWindowEvent());
    bindEvent(c, "OnCloseQuery", onWindowEvent());
    bindEvent(c, "OnClose", onWindowEvent());
}

// ---- Buttons, labels, edits and the other plain controls

void addButton(TScriptLibrary &lib)
{
    TScriptClass &c = controlClass(lib, "TButton");
    ZulScriptClassOf<QPushButton> = &c;
    ZulScriptRegisterQtClass(QPushButton::staticMetaObject, c);
    ZulScriptRegisterKindClass(c);
    bindConstructor(c, madeBy(c));
    method(c, "Click", {0, 0, 0}, [](void *p, TScriptArgs &) {
        as<QPushButton>(p).click();
        return TScriptValue();
    });
    property(
        c, "Default", [](void *p) { return as<QPushButton>(p).isDefault(); },
        [](void *p, const TScriptValue &v) { as<QPushButton>(p).setDefault(v.toBool()); });
    // A button with a modal result closes its modal window with that result when clicked.
    property(
        c, "ModalResult", [](void *p) { return int64_t(object(p)->property(kModalResult).toInt()); },
        [](void *p, const TScriptValue &v) {
            QPushButton &button = as<QPushButton>(p);
            button.setProperty(kModalResult, int(v.toInt()));
            if (button.property(kModalHooked).toBool())
                return;
            button.setProperty(kModalHooked, true);
            QObject::connect(&button, &QPushButton::clicked, &button, [&button] {
                if (const int result = button.property(kModalResult).toInt())
                    setModalResult(*button.window(), result);
            });
        });
    bindEvent(c, "OnClick", onSignal<QPushButton>(&QPushButton::clicked, "OnClick"));
}

void addLabelAndPanel(TScriptLibrary &lib)
{
    TScriptClass &label = controlClass(lib, "TLabel");
    ZulScriptClassOf<QLabel> = &label;
    ZulScriptRegisterQtClass(QLabel::staticMetaObject, label);
    ZulScriptRegisterKindClass(label);
    bindConstructor(label, madeBy(label));
    bindEvent(label, "OnClick", onMouseClick());

    TScriptClass &panel = controlClass(lib, "TPanel");
    ZulScriptRegisterKindClass(panel);
    // A panel has no Qt class of its own: its kind names its script class.
    const TZulFormKind &panelKind = kindMadeBy(panel);
    bindConstructor(panel, [make = ofKind(panelKind), &panelKind](QWidget *lOwner) {
        QObject *control = make(lOwner);
        ZulSetKindName(*control, QLatin1String(panelKind.Name));
        return control;
    });
    bindEvent(panel, "OnClick", onMouseClick());
}

void addEdit(TScriptLibrary &lib)
{
    TScriptClass &c = controlClass(lib, "TEdit");
    ZulScriptClassOf<QLineEdit> = &c;
    ZulScriptRegisterQtClass(QLineEdit::staticMetaObject, c);
    bindConstructor(c, madeBy(c));
    property(
        c, "MaxLength", [](void *p) { return int64_t(as<QLineEdit>(p).maxLength()); },
        [](void *p, const TScriptValue &v) { as<QLineEdit>(p).setMaxLength(int(v.toInt())); });
    property(
        c, "TextHint", [](void *p) { return as<QLineEdit>(p).placeholderText(); },
        [](void *p, const TScriptValue &v) { as<QLineEdit>(p).setPlaceholderText(v.toString()); });
    ZulBindPasswordChar(c);
    bindEvent(c, "OnChange", onSignal<QLineEdit>(&QLineEdit::textChanged, "OnChange"));
}

void addMemo(TScriptLibrary &lib)
{
    TScriptClass &c = controlClass(lib, "TMemo");
    ZulScriptClassOf<QPlainTextEdit> = &c;
    ZulScriptRegisterQtClass(QPlainTextEdit::staticMetaObject, c);
    ZulScriptRegisterKindClass(c);
    bindConstructor(c, madeBy(c));
    bindLines(c, "Lines");
    bindEvent(c, "OnChange", onSignal<QPlainTextEdit>(&QPlainTextEdit::textChanged, "OnChange"));
}

void addChoices(TScriptLibrary &lib)
{
    TScriptClass &list = controlClass(lib, "TListBox");
    ZulScriptClassOf<QListWidget> = &list;
    ZulScriptRegisterQtClass(QListWidget::staticMetaObject, list);
    ZulScriptRegisterKindClass(list);
    bindConstructor(list, madeBy(list));
    bindLines(list, "Items");
    list.property(QStringLiteral("Count"), 0,
                  [](void *p, TScriptArgs &) { return TScriptValue(int64_t(as<QListWidget>(p).count())); });
    property(
        list, "Sorted", [](void *p) { return as<QListWidget>(p).isSortingEnabled(); },
        [](void *p, const TScriptValue &v) { as<QListWidget>(p).setSortingEnabled(v.toBool()); });
    bindEvent(list, "OnClick", onSignal<QListWidget>(&QListWidget::itemClicked, "OnClick"));
    bindEvent(list, "OnDblClick", onSignal<QListWidget>(&QListWidget::itemDoubleClicked, "OnDblClick"));

    TScriptClass &combo = controlClass(lib, "TComboBox");
    ZulScriptClassOf<QComboBox> = &combo;
    ZulScriptRegisterQtClass(QComboBox::staticMetaObject, combo);
    ZulScriptRegisterKindClass(combo);
    bindConstructor(combo, madeBy(combo));
    bindLines(combo, "Items");
    // csDropDownList (2) takes only a line of the list; the other styles take any text.
    lib.addEnumeration({QStringLiteral("csDropDown"), QStringLiteral("csSimple"), QStringLiteral("csDropDownList"),
                        QStringLiteral("csOwnerDrawFixed"), QStringLiteral("csOwnerDrawVariable")});
    property(
        combo, "Style", [](void *p) { return int64_t(as<QComboBox>(p).isEditable() ? 0 : 2); },
        [](void *p, const TScriptValue &v) { ZulComboLines(&as<QComboBox>(p))->setEditable(v.toInt() != 2); });
    bindEvent(combo, "OnChange", onSignal<QComboBox>(&QComboBox::currentTextChanged, "OnChange"));

    TScriptClass &check = controlClass(lib, "TCheckBox");
    ZulScriptClassOf<QCheckBox> = &check;
    ZulScriptRegisterQtClass(QCheckBox::staticMetaObject, check);
    ZulScriptRegisterKindClass(check);
    bindConstructor(check, madeBy(check));
    bindEvent(check, "OnClick", onSignal<QCheckBox>(&QCheckBox::clicked, "OnClick"));
}

void addProgressBar(TScriptLibrary &lib)
{
    TScriptClass &c = controlClass(lib, "TProgressBar");
    ZulScriptClassOf<QProgressBar> = &c;
    ZulScriptRegisterQtClass(QProgressBar::staticMetaObject, c);
    bindConstructor(c, [](QWidget *lOwner) {
        auto *bar = new QProgressBar(lOwner);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->resize(150, 17);
        return bar;
    });
    property(
        c, "Min", [](void *p) { return int64_t(as<QProgressBar>(p).minimum()); },
        [](void *p, const TScriptValue &v) { as<QProgressBar>(p).setMinimum(int(v.toInt())); });
    property(
        c, "Max", [](void *p) { return int64_t(as<QProgressBar>(p).maximum()); },
        [](void *p, const TScriptValue &v) { as<QProgressBar>(p).setMaximum(int(v.toInt())); });
    property(
        c, "Position", [](void *p) { return int64_t(as<QProgressBar>(p).value()); },
        [](void *p, const TScriptValue &v) {
            QProgressBar &bar = as<QProgressBar>(p);
            bar.setValue(std::clamp(int(v.toInt()), bar.minimum(), bar.maximum()));
        });
    property(
        c, "Step", [](void *p) { return int64_t(object(p)->property(kStep).toInt()); },
        [](void *p, const TScriptValue &v) { object(p)->setProperty(kStep, int(v.toInt())); });
    const auto stepBy = [](QProgressBar &bar, int lDelta) {
        bar.setValue(std::clamp(bar.value() + lDelta, bar.minimum(), bar.maximum()));
    };
    method(c, "StepIt", {0, 0, 0}, [stepBy](void *p, TScriptArgs &) {
        const QVariant step = object(p)->property(kStep);
        stepBy(as<QProgressBar>(p), step.isValid() ? step.toInt() : 10);
        return TScriptValue();
    });
    method(c, "StepBy", {1, 1, 0}, [stepBy](void *p, TScriptArgs &a) {
        stepBy(as<QProgressBar>(p), int(a[0].toInt()));
        return TScriptValue();
    });
}

// ---- Actions and menu items

void addActions(TScriptLibrary &lib)
{
    TScriptClass &action = lib.addClass(QStringLiteral("TAction"), ZulScriptClassOf<QObject>);
    ZulScriptRegisterTypeClass(isScriptAction, action);
    bindConstructor(action, [](QWidget *lOwner) {
        auto *made = new QAction(lOwner);
        ZulSetKindName(*made, QLatin1String(kActionKind));
        return made;
    });
    bindFree(action);
    method(action, "Execute", {0, 0, 0}, [](void *p, TScriptArgs &) {
        as<QAction>(p).trigger();
        return TScriptValue(true);
    });
    property(
        action, "Hint", [](void *p) { return as<QAction>(p).toolTip(); },
        [](void *p, const TScriptValue &v) { as<QAction>(p).setToolTip(v.toString()); });
    bindEvent(action, "OnExecute", onSignal<QAction>(&QAction::triggered, "OnExecute"));

    TScriptClass &item = lib.addClass(QStringLiteral("TMenuItem"), ZulScriptClassOf<QObject>);
    ZulScriptClassOf<QAction> = &item;
    ZulScriptRegisterQtClass(QAction::staticMetaObject, item);
    bindConstructor(item, [](QWidget *lOwner) { return new QAction(lOwner); });
    bindFree(item);
    method(item, "Click", {0, 0, 0}, [](void *p, TScriptArgs &) {
        as<QAction>(p).trigger();
        return TScriptValue();
    });
    // Adds a menu item to this item's submenu (made on first use); the submenu then owns it.
    method(item, "Add", {1, 1, 0}, [](void *p, TScriptArgs &a) {
        QAction &parent = as<QAction>(p);
        auto *child = ZulPascalBind::instanceOf<QObject>(a[0]);
        auto *childItem = qobject_cast<QAction *>(child);
        if (!childItem)
            throw TScriptValueError(QStringLiteral("EInvalidPointer"), QStringLiteral("A TMenuItem is needed"));
        QMenu *menu = parent.menu();
        if (!menu) {
            menu = new QMenu(qobject_cast<QWidget *>(parent.parent()));
            parent.setMenu(menu);
            QObject::connect(&parent, &QObject::destroyed, menu, [menu] { delete menu; });
        }
        menu->addAction(childItem);
        childItem->setParent(menu);
        return TScriptValue();
    });
    item.property(QStringLiteral("Count"), 0, [](void *p, TScriptArgs &) {
        const QMenu *menu = as<QAction>(p).menu();
        return TScriptValue(int64_t(menu ? menu->actions().size() : 0));
    });
    item.property(
        QStringLiteral("Items"), 1,
        [](void *p, TScriptArgs &a) {
            const QMenu *menu = as<QAction>(p).menu();
            const int64_t i = a[0].toInt();
            if (!menu || i < 0 || i >= menu->actions().size())
                throw TScriptValueError(QStringLiteral("EMenuError"), QStringLiteral("Menu index out of range"));
            return ZulPascalBind::toScript(menu->actions().at(i));
        },
        {}, true);
    bindEvent(item, "OnClick", onSignal<QAction>(&QAction::triggered, "OnClick"));
}

// ---- File dialogs

void addDialog(TScriptLibrary &lib, const char *lName, TZulFileDialog::TKind lKind)
{
    TScriptClass &c = lib.addClass(QString::fromLatin1(lName));
    ZulBindFileDialogClass(c);
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {0, 1, 0}, [cls, lKind](TScriptArgs &) {
        return TScriptValue::object(static_cast<TObject *>(new TZulFileDialog(lKind)), cls, true);
    });
    c.destructor([](void *p) { delete static_cast<TObject *>(p); });
}

// ---- The application

// Windows' answers of a message box.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDTRYAGAIN = 10,
             IDCONTINUE = 11 };

// Application.MessageBox: Windows' flags pick the buttons (the lowest four bits), the icon (the
// next four) and the default button (the next four); the answer is the pressed button's
// Windows number. Escape answers Cancel where the box has it, OK for a box with OK alone.
int applicationMessageBox(const QString &lText, const QString &lCaption, int64_t lFlags)
{
    static const std::vector<std::vector<int>> buttonSets = {
        {IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO},
        {IDRETRY, IDCANCEL}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
    static const QHash<int, QMessageBox::StandardButton> standard = {
        {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDABORT, QMessageBox::Abort},
        {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}, {IDYES, QMessageBox::Yes},
        {IDNO, QMessageBox::No}};
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Critical, QMessageBox::Question,
                                              QMessageBox::Warning, QMessageBox::Information};
    const size_t set = size_t(lFlags & 0xF);
    const std::vector<int> &ids = buttonSets[set < buttonSets.size() ? set : 0];
    QWidget *owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(lCaption.isEmpty() ? ZulApplicationTitle() : lCaption);
    box.setText(lText);
    const size_t icon = size_t((lFlags >> 4) & 0xF);
    box.setIcon(icons[icon < std::size(icons) ? icon : 0]);
    QHash<QAbstractButton *, int> answers;
    for (int id : ids) {
        QAbstractButton *button = standard.contains(id)
                                      ? static_cast<QAbstractButton *>(box.addButton(standard.value(id)))
                                      : box.addButton(id == IDTRYAGAIN ? QStringLiteral("Try Again") : QStringLiteral("Continue"),
                                                      QMessageBox::AcceptRole);
        answers.insert(button, id);
        if (id == IDCANCEL || ids.size() == 1)
            box.setEscapeButton(button);
    }
    const size_t preferred = size_t((lFlags >> 8) & 0xF);
    box.setDefaultButton(qobject_cast<QPushButton *>(answers.key(ids[preferred < ids.size() ? preferred : 0])));
    box.exec();
    return answers.value(box.clickedButton(), ids.front());
}

void addApplication(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TApplication"));
    ZulScriptClassOf<QCoreApplication> = &c;
    method(c, "ProcessMessages", {0, 0, 0}, [](void *, TScriptArgs &) {
        if (ZulOnMainThread())
            QCoreApplication::processEvents();
        return TScriptValue();
    });
    method(c, "Terminate", {0, 0, 0}, [](void *, TScriptArgs &) {
        if (IZulAppContext *app = ZulAppContext())
            app->APPTerminate();
        else
            QCoreApplication::quit();
        return TScriptValue();
    });
    method(c, "Minimize", {0, 0, 0}, [](void *, TScriptArgs &) {
        if (IZulAppContext *app = ZulAppContext())
            app->ApplicationMinimize();
        return TScriptValue();
    });
    method(c, "Restore", {0, 0, 0}, [](void *, TScriptArgs &) {
        if (IZulAppContext *app = ZulAppContext())
            app->RestoreApp();
        return TScriptValue();
    });
    property(
        c, "Title", [](void *) { return ZulApplicationTitle(); },
        [](void *, const TScriptValue &v) { SetZulApplicationTitle(v.toString()); });
    method(c, "MessageBox", {1, 3, 0}, [](void *, TScriptArgs &a) {
        requireWindowThread();
        return TScriptValue(int64_t(applicationMessageBox(a[0].toString(), a.count() > 1 ? a[1].toString() : QString(),
                                                          a.count() > 2 ? a[2].toInt() : 0)));
    });
    c.property(QStringLiteral("ExeName"), 0,
               [](void *, TScriptArgs &) { return TScriptValue(QCoreApplication::applicationFilePath()); });
    c.property(QStringLiteral("MainForm"), 0, [](void *, TScriptArgs &) {
        const IZulAppContext *app = ZulAppContext();
        return ZulPascalBind::toScript(app ? app->HomeForm() : nullptr);
    });
}

void addScrollMemo(TScriptLibrary &lib)
{
    // A plain memo (not an advanced one) is repainted and scrolled to its end: 1; anything else 0.
    lib.addFunction(QStringLiteral("ScrollMemo"), {1, 1}, [](TScriptArgs &a) {
        TScriptObjectBox *box = a[0].toObject();
        if (!box || !box->cls->inheritsFrom(ZulScriptClassOf<QObject>))
            return TScriptValue(int64_t(0));
        auto *memo = qobject_cast<QPlainTextEdit *>(object(box->instance));
        const TZulFormKind *kind = memo ? ZulFormKindOf(*memo) : nullptr;
        if (!memo || (kind && kind->Value == TZulKindValue::AdvancedMemo))
            return TScriptValue(int64_t(0));
        memo->repaint();
        memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
        return TScriptValue(int64_t(1));
    });
}

void addConstants(TScriptLibrary &lib)
{
    lib.addEnumeration({QStringLiteral("caNone"), QStringLiteral("caHide"), QStringLiteral("caFree"),
                        QStringLiteral("caMinimize")});
    lib.addEnumeration({QStringLiteral("mrNone"), QStringLiteral("mrOk"), QStringLiteral("mrCancel"),
                        QStringLiteral("mrAbort"), QStringLiteral("mrRetry"), QStringLiteral("mrIgnore"),
                        QStringLiteral("mrYes"), QStringLiteral("mrNo")});
}

} // namespace

void ZulPascalSurfaceWidgets(TScriptLibrary &lib)
{
    ZulPascalSurfaceWidgetLists(lib);
    addApplication(lib);
    addForm(lib);
    addButton(lib);
    addLabelAndPanel(lib);
    addEdit(lib);
    addMemo(lib);
    addChoices(lib);
    addProgressBar(lib);
    addActions(lib);
    addDialog(lib, "TOpenDialog", TZulFileDialog::TKind::Open);
    addDialog(lib, "TSaveDialog", TZulFileDialog::TKind::Save);
    addScrollMemo(lib);
    addConstants(lib);
}

TScriptValue ZulPascalApplicationObject()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app ? TScriptValue::qobject(app, ZulScriptClassOf<QCoreApplication>) : TScriptValue::nil();
}
