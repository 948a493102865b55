// TZulFormCreator builds and runs one window from a form definition: it makes a window of
// its own or fills the one it is given (the home window), loads the definition's scripts
// into the window's interpreters, turns the elements into items on the item panel, keeps a
// form cache when asked, calls the window's script functions on its events, and offers the
// items' values by name. TZulForm is the window a creator makes.
//
//     TZulFormCreator creator(info, info->E, nullptr, nullptr, nullptr, nullptr, nullptr, db);
//     creator.CreateForm(true);
//     creator.SetValue("e1", "Jan");
#pragma once

#include "core/ZulClasses.h"
#include "framework/forms/ZulFormScripts.h"
#include "framework/forms/ZulFormsVCL.h"
#include "script/ZulScriptValue.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QMenuBar;
class TQamDatabase;
class TZulPascalExt;
class TZulShortCuts;
struct TZulFormInfo;
namespace TZulFormCache {
class TListRows;
struct TItemTexts;
struct TNamedControl;
}

class TZulFormCreator;

// A window made by a form creator. Its creator sees its events; when it is destroyed the
// creator runs the window's destroy event first, while the items still exist.
class TZulForm : public QWidget
{
public:
    explicit TZulForm(QWidget *lOwner);
    ~TZulForm() override;
    TZulFormCreator *Creator() const { return fCreator; }
    void setCreator(TZulFormCreator *lCreator) { fCreator = lCreator; }

private:
    TZulFormCreator *fCreator = nullptr;
};

class TZulFormCreator : public IZulFormOwner
{
public:
    // lForm/lPlace: a window or place to fill (the creator then owns no window and keeps
    // no form cache and no buffering); without them the creator makes a TZulForm with the
    // definition's window attributes. lDB is the database of the window's scripts.
    TZulFormCreator(TZulFormInfo *lFormInfo, IXMLNode *lFormXML, QWidget *lForm, QWidget *lPlace,
                    QWidget *lFormHome, QWidget *lParent, TObject *lPageHome, TQamDatabase *lDB);
    ~TZulFormCreator() override;
    TZulFormCreator(const TZulFormCreator &) = delete;
    TZulFormCreator &operator=(const TZulFormCreator &) = delete;

    // Loads the definition's "script" elements into interpreters (run at once), builds the
    // items from (5, 5), then with lRunEvent the create event. Throws ZulError when building
    // fails (a value that does not convert, an unreadable form cache).
    void CreateForm(bool lRunEvent) override;
    // Switches to an inheriting definition: its "cache" and "buffering", its window
    // attributes on a window of the creator's own. A following CreateForm adds its scripts
    // and items.
    void OverwriteForm(TZulFormInfo *lFormInfo, IXMLNode *lFormXML);
    // Builds items from lNode and its following siblings (the definition's first child at
    // top level, lNode null) into lParent (the item panel when null); outMaxX/outMaxY: the
    // right and bottom edges reached.
    void Parse(IXMLNode *lNode, QWidget *lParent, int32_t &outMaxX, int32_t &outMaxY, int32_t startX, int32_t startY);
    void ClearForm();
    void ClearMenuItems();
    // Writes the items' values whose DBName is a column of TableName into the row ID (0
    // inserts and keeps the new row's id). False without database or table, and when the
    // write failed.
    [[nodiscard]] bool SaveForm();
    // "name=value;name=value": each value (special characters decoded) set on its item.
    void SetDefault(const QString &lDefault);
    // Closes the window (FormHome).
    void Close();

    TZulFormItem *FindField(const QObject *lObject) const override;
    TZulFormItem *FindField(const QString &lName) const override;
    TZulFormItem *FindFieldByName(const QString &lName) const { return FindField(lName); }
    TZulFormItem *FindFieldByObject(const QObject *lObject) const { return FindField(lObject); }
    QObject *FindFieldControl(const QString &lName) const;
    QAction *FindMenuItem(const QString &lName) const;
    // The window's component of that name (any case), below FormHome; null when none. The
    // components are indexed by name: those the window had when the creator took it (or
    // read from the form cache), and those registered as they are made.
    QObject *FindComponent(const QString &lName) const override;
    void RegisterComponent(QObject *lComponent) override;

    // Values by item name; a missing item does nothing and answers lDefault.
    void SetValue(const QString &lName, const QString &lValue);
    void SetValueS(const QString &lName, const QString &lValue) { SetValue(lName, lValue); }
    void SetValueB(const QString &lName, bool lValue);
    void SetValueL(const QString &lName, int32_t lValue);
    void SetValueD(const QString &lName, double lValue);
    void SetValueP(const QString &lName, double lValue);
    QString GetValue(const QString &lName, const QString &lDefault) const;
    QString GetValueS(const QString &lName, const QString &lDefault) const { return GetValue(lName, lDefault); }
    QString GetValueData(const QString &lName, const QString &lDefault) const;
    bool GetValueB(const QString &lName, bool lDefault) const;
    int32_t GetValueL(const QString &lName, int32_t lDefault) const;
    double GetValueD(const QString &lName, double lDefault) const;
    double GetValueP(const QString &lName, double lDefault) const;
    int32_t GetItemIndex(const QString &lName) const;
    void SetItemIndex(const QString &lName, int32_t lIndex);
    void SetCaption(const QString &lName, const QString &lCaption);
    void SetStyle(const QString &lName, const QString &lStyle);
    void SetVisible(const QString &lName, bool lVisible);
    void SetEnabled(const QString &lName, bool lEnabled);
    bool isEnabled(const QString &lName) const;
    void SetFocus(const QString &lName);

    // ---- Window events: the script functions fOnForm... of the window.
    void EventFormCreate();
    void EventFormShow() override;
    void EventFormActivate();
    void EventFormHide();
    // False when fOnFormCloseQuery answered a value that reads as false.
    [[nodiscard]] bool EventFormCloseQuery() override;
    void EventFormClose() override;
    void EventFormDestroy() override;
    void EventFormClear();
    void EventFormKeyDown(int lKey);
    void EventFormKeyUp(int lKey);
    // One of the window's interpreters is running a script.
    bool isRunning() const;
    // The window this creator made is being destroyed: its destroy event runs, the
    // application then frees the creator.
    void WindowDestroyed();
    // A click on a menu item made from the definition: its onclick text.
    void MenuItemClick(QAction *lItem) override;

    // Lives exactly as long as the creator: script values of the creator, its items and its
    // lists hold it, so a script that keeps them after the window went gets a run error.
    QObject *ScriptGuard() const { return fScriptGuard.get(); }

    std::unique_ptr<IZulFormOwner> NewPageForm(TZulFormInfo *lInfo, QWidget *lPlace, TObject *lPageHome) override;

    QWidget *Form() const { return fForm; }
    QWidget *FormHome() const override { return fFormHome; }
    QWidget *Place() const { return fPlace; }
    QWidget *ParentForm() const { return fParent; }
    TZulLayout *FormLayout() const override { return fFormLayout; }
    TZulFormInfo *FormInfo() const override { return fFormInfo; }
    IXMLNode *FormXML() const { return fFormXML; }
    TObject *PageHome() const { return fPageHome; }
    TObject *Page() const { return fPage; }
    void setPage(TObject *lPage) { fPage = lPage; }
    // The window's interpreters; never null.
    IZulFormScripts *Scripts() const override { return fScripts.get(); }
    // The same as the script layer sees them; defined there.
    TZulPascalExt *Interpreter() const;
    // The window's keyboard shortcuts; items register their "shortcut" in group "Standard".
    TZulShortCuts *ShortCuts() const { return fShortCuts.get(); }
    TZulList<TZulFormItem> &Items() { return fItems; }
    TZulList<QAction> &MenuItems() override { return fMenuItems; }
    QMenuBar *MainMenu() override;
    bool isVisible() const { return fIsVisible; }
    bool IsClearing() const { return fIsClearing; }
    bool Cache() const { return fCache; }
    void setCache(bool lCache) { fCache = lCache; }
    // The list rows kept with the form cache the window was read from; null for a window
    // built from its definition.
    TZulFormCache::TListRows *ListRows() const override { return fListRows.get(); }
    const TZulFormCache::TItemTexts *CachedItemTexts(const QString &lName) const override;
    TZulItemReadings *ItemReadings() const override { return fItemReadings.get(); }
    bool Buffering() const { return fBuffering; }
    void setBuffering(bool lBuffering) { fBuffering = lBuffering; }
    bool CreatedForm() const { return fCreatedForm; }
    TQamDatabase *DB() const override { return fDB; }
    // Also hands the connection to the window's interpreters.
    void setDB(TQamDatabase *lDB);
    const QString &TableName() const { return fTable; }
    void setTableName(const QString &lTable) { fTable = lTable; }
    int32_t ID() const { return fID; }
    void setID(int32_t lID) { fID = lID; }
    // The section under which the window's texts are translated: the window's name, "Home"
    // for the home window "@Main".
    QString SectionName() const override;
    // The next number of an unnamed item.
    int32_t NextNameUniq() { return fNameUniq++; }
    // The window is being shown modally by the application; its close then only hides it.
    void setModal(bool lModal) { fModal = lModal; }
    bool Modal() const { return fModal; }
    // The window timer's tick count.
    int32_t TimerTag() const { return fTimerTag; }
    void FormTimerTick();

private:
    void watchWindow(QWidget *lForm);
    void loadScripts();
    QString cacheFileName() const;
    void makeFormLayout();
    void showFormLayout();
    // The widget whose children are the window's components, found by name: the page for a
    // page's form, else FormHome.
    QWidget *componentOwner() const;
    // Indexes every named component below componentOwner().
    void indexComponents();
    // Indexes the controls a cache file made, in place of those it freed.
    void indexLoaded(const std::vector<TZulFormCache::TNamedControl> &lControls);
    void registerNamed(const QString &lName, QObject *lComponent);
    // The item of that name (any case) while the definition is parsed, from an index made
    // again whenever the items changed other than by the parse itself.
    TZulFormItem *parsedItem(const QString &lName);

    std::unique_ptr<QObject> fScriptGuard = std::make_unique<QObject>();
    TZulFormInfo *fFormInfo;
    IXMLNode *fFormXML;
    QPointer<QWidget> fForm;
    QPointer<QWidget> fFormHome;
    QPointer<QWidget> fPlace;
    QPointer<QWidget> fParent;
    TQamDatabase *fDB;
    TObject *fPage = nullptr;
    TObject *fPageHome;
    QString fTable;
    int32_t fID = 0;
    TZulList<TZulFormItem> fItems{true};
    TZulList<QAction> fMenuItems{false};
    std::unique_ptr<IZulFormScripts> fScripts;
    std::unique_ptr<TZulShortCuts> fShortCuts;
    QPointer<TZulLayout> fFormLayout;
    QPointer<QMenuBar> fMainMenu;
    std::unique_ptr<QTimer> fTimer;
    std::unique_ptr<QObject> fWatcher;
    QHash<QString, QPointer<QObject>> fComponents;  // by lower-case name
    QHash<QString, TZulFormItem *> fParsedItems;    // by case-folded name, while parsing
    int32_t fParsedCount = -1;                      // the item count fParsedItems was made at
    std::shared_ptr<TZulFormCache::TListRows> fListRows;
    std::shared_ptr<TZulItemReadings> fItemReadings;
    std::shared_ptr<const QHash<QString, TZulFormCache::TItemTexts>> fItemTexts;
    int32_t fTimerTag = 0;
    static constexpr int32_t kLastTimerTick = 2;
    int32_t fNameUniq = 0;
    bool fCache = false;
    bool fBuffering = false;
    bool fCreatedForm = false;
    bool fIsVisible = false;
    bool fIsClearing = false;
    bool fModal = false;
    bool fCacheLoaded = false;
    bool fKeyResult = false;
    bool fWindowGoing = false;
};
