// The kinds of window elements: one row per element name a form definition may use, saying
// how its control is made, its size when the definition gives none, how the item places it,
// the settings step and events it takes, how its value and caption read, and the script
// classes it belongs to. Items, the form cache and the script surface all read this table.
//
//     const TZulFormKind *kind = ZulFormKind(QStringLiteral("edit"));
//     QWidget *control = kind->Make(parent, nullptr);
//     control->resize(kind->Size);
#pragma once

#include <QSize>
#include <QString>

#include <span>

class IXMLNode;
class QLineEdit;
class QObject;
class QTabWidget;
class QWidget;
class TZulFormItemBase;

// The kinds items make of their own: the panel and the caption label of a wrapped item, named
// after their kind and the item ("layout" + name). And the menu a control may hold.
inline constexpr const char *kZulLayoutKind = "layout";
inline constexpr const char *kZulLabelKind = "label";
inline constexpr const char *kZulMenuKind = "menu";

// The style sheet an HTML panel's text is read with, ahead of the text's own.
inline constexpr const char *kZulHtmlPanelStyles = "body { margin: 0px; font-family: arial; font-size:12px; }";

// How an item places the control of its kind.
enum class TZulKindBuild {
    Placed,       // at its place, in the kind's size
    Filling,      // placed, then aligned to fill its container
    Wrapped,      // in a panel of its own under a caption label
    WrappedTall,  // the same in a taller panel
    Sheet,        // a page of its page control, which places it; caption and visibility are its tab's
    Menu,         // no control: menu items of the window or of the parent control
    Tray,         // no control of its own: the application's tray icon
};

// The events of the control that reach the window's script.
enum class TZulKindEvents {
    None,
    Click,       // clicked
    Change,      // text, value or line changed; an edit's button clicked
    ListClicks,  // a line clicked or double-clicked
    HtmlElements,  // an element or a link of an HTML panel clicked, a field of it changed
};

// How the item's value and caption read, beyond the base rules.
enum class TZulKindValue {
    Standard,
    StyledLabel,   // a plain label: "color=" styles colour its text
    LabelText,     // the label's text is the value, never the caption
    AdvancedMemo,  // the memo's text is the value as it stands; ScrollMemo leaves it alone
    Picture,       // a picture from "file" or "src"; no caption text
};

// What a kind's settings step reads and sets: the element, the item and its control, the
// element's "text" and "caption" (through the text variables and the translation; kZulEmpty
// when absent), and the item's caption and default value, which a step may take from them.
struct TZulKindSettings
{
    TZulFormItemBase &Item;
    QObject *Control;
    IXMLNode *Element;
    QString Text;
    QString Caption;
    QString &ItemCaption;
    QString &ItemDefault;

    // The element's attribute in lower case, kZulEmpty when absent.
    QString lower(const char *lName) const;
    // The item's caption: the text, then the caption, where given.
    void captionFromTexts() const;
    // The item's default value: the text, where the definition gave no default.
    void defaultFromText() const;
};

// A row of the kinds table; a row names the fields that differ from these defaults.
struct TZulFormKind
{
    const char *Name = nullptr;
    // The bare control in lParent; lItem is the item it is made for, null when the form cache
    // or a script makes it (kinds that need their item then make none). Null: no control.
    QWidget *(*Make)(QWidget *lParent, TZulFormItemBase *lItem) = nullptr;
    QSize Size;
    TZulKindBuild Build = TZulKindBuild::Placed;
    // Child elements are items inside the control.
    bool Children = true;
    // Applies the kind's own attributes; null: none.
    void (*Settings)(const TZulKindSettings &lSettings) = nullptr;
    TZulKindEvents Events = TZulKindEvents::None;
    TZulKindValue Value = TZulKindValue::Standard;
    // The script class the control is seen under; null: the class of its Qt class.
    const char *ScriptClass = nullptr;
    // The script class whose Create makes a control of this kind; null: none.
    const char *ScriptMaker = nullptr;
};

// The kind of an element name (lower case); null for a name that is no kind.
const TZulFormKind *ZulFormKind(const QString &lName);
// The name of the kind lControl was made for: an element kind, or one of the script's own
// ("action"); empty when none. Kept beside the control, and gone with it, rather than in a
// dynamic property, which costs a search of the control's class properties and an event to
// set and a search to read. Any thread.
QString ZulKindName(const QObject &lControl);
void ZulSetKindName(QObject &lControl, const QString &lKind);
// The element kind lControl was made for; null when none.
const TZulFormKind *ZulFormKindOf(const QObject &lControl);
// The kind a script class's Create makes; null when none.
const TZulFormKind *ZulFormKindMadeBy(const QString &lScriptClass);
std::span<const TZulFormKind> ZulFormKinds();

// An edit's "type": "integer" or "int", "float" or "double", "price" take numbers only (their
// validator named after the type); "varchar", "string", "text" any text; other types leave the
// edit as it is. ZulEditType: the type of the numbers it takes, empty when any text.
void ZulSetEditType(QLineEdit &lEdit, const QString &lType);
QString ZulEditType(const QLineEdit &lEdit);

// A bare control of the element kind lKind in lParent, as the form cache and scripts make
// them; null for kinds without a control. Throws ZulError "Invalid class typecast" for a
// "tab" whose parent is no page control.
QWidget *ZulCreateControl(const QString &lKind, QWidget *lParent);
// The size of a kind's control when a definition gives none; 100 x 25 for names that are no kind.
QSize ZulDefaultSize(const QString &lKind);
// The panel of a wrapped kind, holding its caption label and control.
inline constexpr QSize kZulWrappedSize{185, 35};
inline constexpr QSize kZulWrappedTallSize{200, 180};
// "true", "1" or "yes", in any case, around spaces.
bool ZulIsTrueText(const QString &lText);
// Shows a control just made, where it would not show with its window: one in a window not
// yet shown shows with it, so it is neither shown nor polished now, one control at a time;
// one in a shown window, or hidden before, is shown now.
void ZulShowMadeControl(QWidget *lControl);
// The page control of a tab sheet (its parent is the control's inner stack); null for none.
QTabWidget *ZulSheetTabs(QWidget *lPage);
