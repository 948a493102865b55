// TZulFormItem: one item of a window built from a form definition. For its element it
// places the item in its container, finds (a window from the form cache, a repeated build)
// or makes the control of the element's kind (ZulFormKinds), applies the element's
// attributes, connects the control's events to the item's handlers, and reads and writes the
// control's value and caption the way the kind needs. Any element name that is no kind makes
// an item without a control.
#pragma once

#include "framework/forms/ZulFormKinds.h"
#include "framework/forms/ZulFormOptions.h"
#include "framework/forms/ZulFormsBase.h"

#include <QPointer>

class QMenu;
class QMenuBar;
class QTabWidget;

// What an item keeps of its choice list's filling: whether it was filled before, and the watch
// that keeps the list text its lines were made from (ZulFormsVCL.cpp).
struct TZulListWatch
{
    bool filled = false;
    QPointer<QObject> watch;
};

class TZulFormItem : public TZulFormItemBase
{
public:
    // Places the item (lastT: the previous item of the container, or null; startX/startY:
    // where placement in the container starts), then makes or finds its control inside
    // lParent and applies the settings unless the control came from the form cache. A
    // container that is no widget gives an item without control, 0 x 0. Throws ZulError
    // for a value that does not convert and for a "tab" outside a "tabs".
    TZulFormItem(IZulFormOwner *lOwner, const QString &lName, IXMLNode *lElement, QWidget *lParent,
                 TZulFormItem *lastT, bool lCacheLoaded, int32_t startX, int32_t startY);
    ~TZulFormItem() override;

    // The row of the element's kind; null for an element name that is no kind.
    const TZulFormKind *Kind() const { return fKind; }

    // Applies the element's attributes (text and caption through the text variables and
    // the translation, alignment, margins, paddings, size, read-only, visibility and the
    // settings of the control's kind). Also applied when a later element repeats the name.
    void setSettings(IXMLNode *lElement);
    // The kind's children are items inside its control (not for combo boxes, tray, html).
    bool canParseChild() const;
    // Where the item's child items go: the panel, group box, tab sheet or the inside of a
    // scroll box; a page control for its tabs; null for kinds whose control holds none.
    QWidget *ChildContainer() const;
    // The children are built, their right and bottom edges at most lMaxX and lMaxY: a scroll
    // box's area takes them in and scrolls over what it cannot show.
    void ChildrenPlaced(int32_t lMaxX, int32_t lMaxY);
    // Builds menu items from lElement's "item" children into lParent: a menu item, the
    // window's main menu (lParent is the window's item panel) or a popup menu of a control.
    void loadMenu(IXMLNode *lElement, QObject *lParent);

    // Value by kind: a check box reads "1"/"0"; a choice-only combo box and a list box take
    // list commands ("$$value:caption|...", "@@lines", "##index", "&&value", "%%text" or a
    // value) and answer the selected line's value; other controls the base rules.
    void SetValue(const QString &lValue) override;
    QString GetValue() const override;
    // A combo or list box: every line, joined by CR LF; others GetValue.
    QString GetValueData() const;
    int32_t GetItemIndex() const;
    void SetItemIndex(int32_t lIndex);
    void SetCaption(const QString &lCaption) override;
    QString GetCaption() const override;
    void SetVisible(bool lVisible) override;
    bool GetVisible() const override;
    // A grid empties itself; other items as the base rules say.
    void Clear() override;
    // "color=VALUE" on a plain label sets its text colour; other styles are ignored.
    void SetStyle(const QString &lStyle);
    // A button runs its click; an edit takes the focus; others nothing.
    void Go();
    // The button of an edit of type "folder": a folder chosen becomes the value.
    void GlobalFieldClickBtn();

private:
    void place(TZulFormItem *lastT, int32_t startX, int32_t startY, QWidget *lParent);
    void makeControl(QWidget *lParent);
    QWidget *makeWrapped(QWidget *lParent);
    // Takes the panel and caption label of lControl, a wrapped control found made.
    void findWrapping(const QObject &lControl);
    // lObject's name is lKind followed by the item's name.
    bool namedForItem(const QObject &lObject, QLatin1StringView lKind) const;
    void makeTray();
    void connectEvents();
    // Applies the element's attributes to lControl unless it was read from the form cache.
    void bindControl(QObject *lControl, IXMLNode *lElement, bool lFromCache);
    void loadPicture();
    // An HTML label's folders, an HTML panel's folders and style sheet, before the settings,
    // whether the control is made or read from the form cache; a panel's page, after them.
    void prepareHtml(QObject &lControl);
    // The folder an HTML control's relative names start from, and those its files may come from.
    QString htmlBase() const;
    QStringList htmlRoots() const;
    void showPanelPage();
    QObject *findComponent(const QString &lName) const;
    QPoint position() const;
    void setList(const QString &lValue);
    // The page control of the item's tab sheet; null for other kinds.
    QTabWidget *sheetTabs() const;

    const TZulFormKind *fKind = nullptr;
    TZulListWatch fListWatch;
};
