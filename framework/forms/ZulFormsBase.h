// What every item of a window built from a form definition shares: edge alignment of
// controls inside their container (top, bottom, left, right, client, with margins and
// paddings), the layout panel TZulLayout and the big label TZulLabel, access to a control's
// properties and methods by their definition names ("Caption", "Text", "Visible",
// "Margins.Left" ...), the window that owns items as they see it (IZulFormOwner), and
// TZulFormItemBase, the common attributes, value rules and script events of one item.
//
//     item->setPropertyS(control, "visible", "FALSE");   // hides the control
//     item->setPropertyL(control, "margins.left", 4);
#pragma once

#include "core/ZulClasses.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

class IXMLNode;
class IZulFormScripts;
class TXMLDocument;
class QAction;
class QMenu;
class QMenuBar;
class TQamDatabase;
class TZulFormItem;
class TZulFormItemBase;
class TZulLayout;
struct TZulFormInfo;
namespace TZulFormCache {
class TListRows;
struct TItemTexts;
}

// Edge alignment of a control inside its container, as definitions name it.
enum class TZulAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

namespace ZulAlign {
// lName in any case ("alClient", "alnone"); false for a name that is no alignment.
[[nodiscard]] bool FromName(const QString &lName, TZulAlign &lAlign);
QString Name(TZulAlign lAlign);
// Aligns lControl in its parent and arranges the parent's aligned children at once and on
// every resize: top and bottom ones take the full width in creation order, then left and
// right ones the remaining height, then client ones the rest. Hidden controls take no room.
void Set(QWidget *lControl, TZulAlign lAlign);
TZulAlign Of(const QWidget *lControl);
// Margins count only with AlignWithMargins on; the container's padding narrows the area.
void SetMargins(QWidget *lControl, const QMargins &lMargins);
QMargins Margins(const QWidget *lControl);
void SetAlignWithMargins(QWidget *lControl, bool lOn);
bool AlignWithMargins(const QWidget *lControl);
void SetPadding(QWidget *lContainer, const QMargins &lPadding);
QMargins Padding(const QWidget *lContainer);
// Arranges lContainer's aligned children now.
void Arrange(QWidget *lContainer);
// While one lives, containers are not arranged: for controls that go in with their arranged
// geometry already (read back from the form cache). Main thread.
class THold
{
public:
    THold();
    ~THold();
    THold(const THold &) = delete;
    THold &operator=(const THold &) = delete;
};
} // namespace ZulAlign

// A plain panel without bevel: the window's item panel ("fFormLayout") and the panel of a
// wrapped item ("layout" + name) holding its caption label and its control.
class TZulLayout : public QFrame
{
public:
    explicit TZulLayout(QWidget *lParent);
};

// A panel with one large bold line of text: the control of a "biglabel" element.
class TZulLabel : public QFrame
{
public:
    explicit TZulLabel(QWidget *lParent);

    QLabel *mLabel() const { return fLabel; }
    QString Text() const { return fLabel->text(); }
    void setText(const QString &lText) { fLabel->setText(lText); }

private:
    QLabel *fLabel;
};

// What an item reads from its element when it is made: its common attributes and what places
// it, each read once.
struct TZulItemReading
{
    QString CMD;  // the element name, lower case
    bool HasDBName = false;
    QString DBName;
    bool AutoWidth = false;
    bool AutoHeight = false;
    QString Default;  // kZulEmpty when absent, as the caption
    QString Caption;
    QString OnClick;
    QString ShortCut;
    // Where the item goes: "top" ("-1": beside the item before), "left", the offsets "x" and
    // "y", and whether the item after it goes beside it ("align" left or right).
    struct TPlace
    {
        QString TopText;
        bool HasTop = false;  // a "top" other than "-1"
        int32_t Top = 0;
        bool HasLeft = false;
        int32_t Left = 0;
        int32_t X = 0;
        int32_t Y = 0;
        bool NextBeside = false;
    } Place;

    [[nodiscard]] static TZulItemReading Of(const IXMLNode &lElement);
};

// The readings of the elements of one definition document, each made once, with the element's
// "name": the windows read from one form cache take them from here instead of reading their
// elements again at every build. Main thread, as the windows.
class TZulItemReadings
{
public:
    struct TKept
    {
        QString Name;
        TZulItemReading Reading;
        QString NameAsField;  // the name made a database field name, for an element without "dbname"
    };

    // Keeps readings of lDocument's elements; those of another document are dropped.
    void Bind(const std::shared_ptr<const TXMLDocument> &lDocument);
    // What lElement reads; null for an element of another document than the one bound.
    // Valid until the next call.
    const TKept *Of(const IXMLNode &lElement);

private:
    std::weak_ptr<const TXMLDocument> fBound;
    const TXMLDocument *fDocument = nullptr;
    QHash<const IXMLNode *, TKept> fKept;
};

// The window that owns items, as they, their controls and the kinds table see it; the form
// creator (ZulForms.h) is the one there is.
class IZulFormOwner : public TObject
{
public:
    virtual TQamDatabase *DB() const = 0;
    // The window's interpreters; never null.
    virtual IZulFormScripts *Scripts() const = 0;
    virtual QWidget *FormHome() const = 0;
    virtual TZulLayout *FormLayout() const = 0;
    virtual TZulFormInfo *FormInfo() const = 0;
    // The section under which the window's texts are translated.
    virtual QString SectionName() const = 0;
    // The list rows kept with the form cache the window was read from; null when none.
    virtual TZulFormCache::TListRows *ListRows() const = 0;
    // The item readings kept with the form cache the window was read from; null when none.
    virtual TZulItemReadings *ItemReadings() const = 0;
    // The default value and caption the item lName took when the window was built, kept with
    // the form cache the window was read from; null when none.
    virtual const TZulFormCache::TItemTexts *CachedItemTexts(const QString &lName) const = 0;
    virtual TZulFormItemBase *FindField(const QObject *lObject) const = 0;
    virtual TZulFormItem *FindField(const QString &lName) const = 0;
    virtual QObject *FindComponent(const QString &lName) const = 0;
    virtual void RegisterComponent(QObject *lComponent) = 0;
    virtual QMenuBar *MainMenu() = 0;
    virtual TZulList<QAction> &MenuItems() = 0;
    virtual void MenuItemClick(QAction *lItem) = 0;

    // The window of a page of a page control: lInfo's definition built into lPlace, its page
    // home lPageHome, its home window this one's.
    virtual std::unique_ptr<IZulFormOwner> NewPageForm(TZulFormInfo *lInfo, QWidget *lPlace, TObject *lPageHome) = 0;
    virtual void CreateForm(bool lRunEvent) = 0;
    virtual void EventFormShow() = 0;
    [[nodiscard]] virtual bool EventFormCloseQuery() = 0;
    virtual void EventFormClose() = 0;
    virtual void EventFormDestroy() = 0;
};

struct TZulPropDef;

// A property named once and its value converted once, by the rules of
// TZulFormItemBase::setPropertyS: a window read from its form cache sets its kept properties
// without finding them by name again for every control.
class TZulPropertyValue
{
public:
    // Nothing for a name no control has, or a Boolean or alignment text that names no member
    // (setPropertyS changes nothing for those).
    [[nodiscard]] static std::optional<TZulPropertyValue> Of(const QString &lName, const QString &lValue);
    // As setPropertyS(lControl, name, value): nothing where lControl has no such property.
    void SetOn(QObject *lControl) const;

private:
    const TZulPropDef *fProp = nullptr;
    QVariant fValue;
    // A number text that does not convert: set by name, so the error comes where it did.
    QString fName;
    QString fText;
};

// The marker of an absent text, caption or default attribute.
inline const QString kZulEmpty = QStringLiteral("@empty@");
// The stand-in for an absent size, margin or padding in item settings.
inline constexpr int32_t kZulNoSize = -132;

class TZulFormItemBase : public TObject
{
public:
    // Reads the common attributes of lElement; a non-empty "shortcut" is kept for the
    // window's shortcut registry.
    TZulFormItemBase(IZulFormOwner *lOwner, const QString &lName, IXMLNode *lElement, bool lCacheLoaded);
    ~TZulFormItemBase() override;
    TZulFormItemBase(const TZulFormItemBase &) = delete;
    TZulFormItemBase &operator=(const TZulFormItemBase &) = delete;

    IZulFormOwner *Owner() const { return fOwner; }
    // Goes with the item; script handles of the item watch it, so a script that keeps the
    // item after its window went gets a run error. Made when a script first takes the item.
    QObject *ScriptGuard() const;
    IXMLNode *E() const { return fE; }
    // The control; null when the item has none or the control was freed with its window.
    QObject *Control() const { return fControl; }
    QWidget *Widget() const { return qobject_cast<QWidget *>(fControl); }
    TZulLayout *Layout() const { return fLayout; }
    QLabel *CaptionLabel() const { return fLabel; }
    const QString &Name() const { return fName; }
    const QString &DBName() const { return fDBName; }
    const QString &CMD() const { return fCMD; }
    float Left() const { return fLeft; }
    float Top() const { return fTop; }
    float X() const { return fX; }
    float Y() const { return fY; }
    bool AutoWidth() const { return fAutoWidth; }
    bool AutoHeight() const { return fAutoHeight; }
    bool CacheLoaded() const { return fCacheLoaded; }
    const QString &OnClick() const { return fOnClick; }
    const QString &ShortCut() const { return fShortCut; }
    float Width() const { return fWidth; }
    float Height() const { return fHeight; }
    // Stores the size and resizes the layout panel, else the control.
    void setWidth(float lWidth);
    void setHeight(float lHeight);

    // ---- Properties and methods by name (names in any case; "a.b" reaches property b of
    // the object held in property a: "Margins.Left", "Padding.Top"). A missing control or
    // a name the control does not have does nothing and answers false or the empty text.
    [[nodiscard]] static bool isProperty(QObject *lControl, const QString &lName);
    static void setPropertyL(QObject *lControl, const QString &lName, int32_t lValue);
    static void setPropertyD(QObject *lControl, const QString &lName, double lValue);
    static void setPropertyF(QObject *lControl, const QString &lName, float lValue);
    static void setPropertyB(QObject *lControl, const QString &lName, bool lValue);
    // The text converted by the property's kind: a Boolean or an alignment by member name (a
    // name that is no member changes nothing); an integer or a number from decimal text
    // (throws ZulError "'TEXT' is not a valid integer value" / "... floating point value");
    // a text as it stands.
    static void setPropertyS(QObject *lControl, const QString &lName, const QString &lValue);
    static QString getPropertyS(QObject *lControl, const QString &lName);
    static bool getPropertyB(QObject *lControl, const QString &lName);
    // Methods without arguments: "SetFocus", "CanFocus", "Clear", "Show", "Hide",
    // "BringToFront", "SendToBack", "SelectAll". Another name or argument count answers an
    // invalid value (false for runMethodB).
    [[nodiscard]] static bool isMethod(QObject *lControl, const QString &lName);
    static QVariant runMethod(QObject *lControl, const QString &lName, const QVariantList &lArgs);
    static bool runMethodB(QObject *lControl, const QString &lName, const QVariantList &lArgs);
    // The element's "c:" attributes on the control, in document order.
    static void setAutoProperties(QObject *lControl, IXMLNode *lElement);
    // The window attributes of a definition element: size and position, caption (text
    // variables replaced), border style, position, constraints, window state, then its "c:"
    // attributes. Nothing when either is missing.
    static void setFormProperties(QWidget *lForm, IXMLNode *lElement);

    // ---- Value, caption and state. The base rules: a value goes to the control's "Text",
    // else its "Caption", else it is stored (never to a button or plain label); the caption
    // is the caption label's text. Kinds answer in their own way (TZulFormItem).
    virtual void SetValue(const QString &lValue);
    virtual QString GetValue() const;
    virtual void SetCaption(const QString &lCaption);
    virtual QString GetCaption() const;
    const QString &GetDefaultValue() const { return fDefault; }
    const QString &GetDefaultCaption() const { return fCaption; }
    // The layout panel's visibility when there is one, else the control's.
    virtual void SetVisible(bool lVisible);
    virtual bool GetVisible() const;
    void SetEnabled(bool lEnabled);
    bool IsEnabled() const;
    // Focuses the control when it can take the focus.
    void SetFocus();
    // Resets the item: the value becomes the "default" attribute (empty without one), the
    // caption the one the definition gave.
    virtual void Clear();

    // ---- Events that reach the window's script functions. Nothing without an application
    // base object or without the window's interpreters.
    // The onclick text (trimmed; run when not empty) then fOnClick_<name>, with the control
    // and the item.
    void GlobalFieldEventClick();
    void GlobalFieldEventDblClick();
    void GlobalFieldEventChange();

protected:
    QPointer<QObject> fControl;
    QPointer<QLabel> fLabel;
    QPointer<TZulLayout> fLayout;
    IZulFormOwner *fOwner;
    IXMLNode *fE;
    QString fName;
    QString fDBName;
    QString fCMD;
    float fLeft = 0;
    float fTop = 0;
    float fX = 0;
    float fY = 0;
    float fWidth = 0;
    float fHeight = 0;
    bool fAutoWidth = false;
    bool fAutoHeight = false;
    bool fCacheLoaded = false;
    TZulItemReading::TPlace fPlacing;  // as the element places the item
    QString fOnClick;
    QString fShortCut;
    QString fDefault;
    QString fValue;
    QString fCaption;
    std::unique_ptr<QMenu> fPopupMenu;
    mutable std::unique_ptr<QObject> fScriptGuard;

    // fOn<Event>_<name> over the window's interpreters, first first, with the control and item.
    void runItemEvent(const QString &lEvent);
};
