// The controls and parts of windows built from definitions, as scripts see them: the page
// control and its pages (TZulPages, TZulPage), the data grid (TZulGrid), the memo and the
// edit with button of the memo and edit kinds (TAdvMemo, TAdvEditBtn), and the
// parts of a form creator (TZulFormInfo, TZulShortCuts, TZulPascalExt, its item and menu
// lists), and the application's lists of windows (TZulFormCreators, TZulModalForms). A control is offered under the class of the element kind that made it.
// Windows run their scripts in these interpreters, their objects converted here, from the
// start of the program.
#include "framework/script/ZulPascalSurfaceAreas.h"

#include "database/ZulDatabases.h"
#include "framework/ZulFiles.h"
#include "framework/forms/ZulForms.h"
#include "framework/forms/ZulFormsGrid.h"
#include "framework/forms/ZulPages.h"
#include "framework/forms/ZulShortCuts.h"
#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/script/ZulPascalControlEvents.h"
#include "framework/script/ZulPascalSurfaceHtml.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBlock>

#define ZUL_METHOD(cls, C, N, ...) ZulBindMethod<&C::N>(cls, QStringLiteral(#N) __VA_OPT__(, ) __VA_ARGS__)

namespace {

// ---- Control classes by C++ class

bool isPage(const QObject &lControl)
{
    return dynamic_cast<const TZulPage *>(&lControl) != nullptr;
}

bool isGrid(const QObject &lControl)
{
    return dynamic_cast<const TZulGrid *>(&lControl) != nullptr;
}

// ---- The memo and the edit with button

QPlainTextEdit &memoOf(void *self)
{
    return *static_cast<QPlainTextEdit *>(static_cast<QObject *>(self));
}

// The lines of a memo as a live list: what the script writes is in the memo at once.
struct TAdvMemoStrings
{
};

QStringList linesOf(const QPlainTextEdit &lMemo)
{
    const QString text = lMemo.toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void setLines(QPlainTextEdit &lMemo, const QStringList &lLines)
{
    lMemo.setPlainText(lLines.join(QLatin1Char('\n')));
}

int32_t lineIndex(const QPlainTextEdit &lMemo, const TScriptValue &lIndex, bool lInsert)
{
    const int64_t count = linesOf(lMemo).size();
    const int64_t index = lIndex.toInt();
    if (index < 0 || index > count || (!lInsert && index == count))
        throw TScriptValueError(QStringLiteral("EStringListError"),
                                QStringLiteral("List index out of bounds (%1)").arg(index));
    return int32_t(index);
}

void addMemoStrings(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TAdvMemoStrings"));
    ZulScriptClassOf<TAdvMemoStrings> = &c;
    c.property(
        QStringLiteral("Text"), 0,
        [](void *self, TScriptArgs &) { return TScriptValue(memoOf(self).toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))); },
        [](void *self, TScriptArgs &, const TScriptValue &v) {
            memoOf(self).setPlainText(v.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        });
    c.property(QStringLiteral("Count"), 0,
               [](void *self, TScriptArgs &) { return TScriptValue(int64_t(linesOf(memoOf(self)).size())); });
    c.property(
        QStringLiteral("Strings"), 1,
        [](void *self, TScriptArgs &a) { return TScriptValue(linesOf(memoOf(self)).at(lineIndex(memoOf(self), a[0], false))); },
        [](void *self, TScriptArgs &a, const TScriptValue &v) {
            QStringList lines = linesOf(memoOf(self));
            lines[lineIndex(memoOf(self), a[0], false)] = v.toString();
            setLines(memoOf(self), lines);
        },
        true);
    c.method(QStringLiteral("Add"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        QStringList lines = linesOf(memoOf(self));
        lines << a[0].toString();
        setLines(memoOf(self), lines);
        return TScriptValue(int64_t(lines.size() - 1));
    });
    c.method(QStringLiteral("Insert"), {2, 2, 0}, [](void *self, TScriptArgs &a) {
        QStringList lines = linesOf(memoOf(self));
        lines.insert(lineIndex(memoOf(self), a[0], true), a[1].toString());
        setLines(memoOf(self), lines);
        return TScriptValue();
    });
    c.method(QStringLiteral("Delete"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        QStringList lines = linesOf(memoOf(self));
        lines.removeAt(lineIndex(memoOf(self), a[0], false));
        setLines(memoOf(self), lines);
        return TScriptValue();
    });
    c.method(QStringLiteral("Clear"), {0, 0, 0}, [](void *self, TScriptArgs &) {
        memoOf(self).clear();
        return TScriptValue();
    });
    ZulBindLinesTransfer(
        c, [](void *self) { return linesOf(memoOf(self)); },
        [](void *self, const QStringList &lLines) { setLines(memoOf(self), lLines); });
}

void connectChange(TScriptClass &c)
{
    ZulBindControlEvent(c, QStringLiteral("OnChange"), [](QObject *lControl, TZulControlEvents *lEvents) {
        const auto fire = [lControl, lEvents] {
            lEvents->fire(QStringLiteral("OnChange"), {ZulPascalBind::toScript(lControl)});
        };
        if (auto *memo = qobject_cast<QPlainTextEdit *>(lControl))
            QObject::connect(memo, &QPlainTextEdit::textChanged, lEvents, fire);
        else if (auto *edit = qobject_cast<QLineEdit *>(lControl))
            QObject::connect(edit, &QLineEdit::textChanged, lEvents, fire);
    });
}

void addMemo(TScriptLibrary &lib, const TScriptClass *lControl)
{
    addMemoStrings(lib);
    TScriptClass &c = lib.addClass(QStringLiteral("TAdvMemo"), lControl);
    ZulScriptRegisterKindClass(c);
    c.property(QStringLiteral("Lines"), 0, [](void *self, TScriptArgs &) {
        return ZulPascalBind::partValue(self, static_cast<QObject *>(self), ZulScriptClassOf<TAdvMemoStrings>);
    });
    connectChange(c);
}

QLineEdit &editOf(void *self)
{
    return *static_cast<QLineEdit *>(static_cast<QObject *>(self));
}

void addEditBtn(TScriptLibrary &lib, const TScriptClass *lControl)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TAdvEditBtn"), lControl);
    ZulScriptRegisterKindClass(c);
    ZulBindPasswordChar(c);
    c.property(
        QStringLiteral("MaxLength"), 0, [](void *self, TScriptArgs &) { return TScriptValue(int64_t(editOf(self).maxLength())); },
        [](void *self, TScriptArgs &, const TScriptValue &v) {
            const int64_t length = v.toInt();
            editOf(self).setMaxLength(length > 0 ? int(length) : 32767);
        });
    connectChange(c);
    // The button of an edit with button (TAdvEditBtn); a plain edit has none and never fires.
    ZulBindControlEvent(c, QStringLiteral("OnClickBtn"), [](QObject *lControl, TZulControlEvents *lEvents) {
        for (QAction *action : static_cast<QLineEdit *>(lControl)->actions())
            if (action->objectName() == QLatin1String("zulEditButton"))
                QObject::connect(action, &QAction::triggered, lEvents, [lControl, lEvents] {
                    lEvents->fire(QStringLiteral("OnClickBtn"), {ZulPascalBind::toScript(lControl)});
                });
    });
}

// ---- Pages and the grid

void addPages(TScriptLibrary &lib, const TScriptClass *lControl)
{
    TScriptClass &pages = lib.addClass(QStringLiteral("TZulPages"), lControl);
    ZulScriptClassOf<TZulPages> = &pages;
    ZulScriptRegisterKindClass(pages);
    ZUL_METHOD(pages, TZulPages, addPage);
    ZUL_METHOD(pages, TZulPages, closePage);
    pages.property(QStringLiteral("PageCount"), 0,
                   [](void *self, TScriptArgs &) { return TScriptValue(int64_t(static_cast<TZulPages *>(self)->count())); });
    pages.property(QStringLiteral("Pages"), 1, [](void *self, TScriptArgs &a) {
        return ZulPascalBind::toScript(static_cast<TZulPages *>(self)->Page(int(a[0].toInt())));
    });
    pages.property(QStringLiteral("ActivePage"), 0, [](void *self, TScriptArgs &) {
        auto *control = static_cast<TZulPages *>(self);
        return ZulPascalBind::toScript(control->Page(control->currentIndex()));
    });
    pages.property(
        QStringLiteral("ActivePageIndex"), 0,
        [](void *self, TScriptArgs &) { return TScriptValue(int64_t(static_cast<TZulPages *>(self)->currentIndex())); },
        [](void *self, TScriptArgs &, const TScriptValue &v) {
            static_cast<TZulPages *>(self)->setCurrentIndex(int(v.toInt()));
        });

    TScriptClass &page = lib.addClass(QStringLiteral("TZulPage"), lControl);
    ZulScriptClassOf<TZulPage> = &page;
    ZulBindProperty<&TZulPage::Title, &TZulPage::setTitle>(page, QStringLiteral("Title"));
    page.property(QStringLiteral("FormCreator"), 0, [](void *self, TScriptArgs &) {
        return ZulPascalBind::toScript(static_cast<TZulFormCreator *>(static_cast<TZulPage *>(self)->FormCreator()));
    });
    ZulBindProperty<&TZulPage::Pages>(page, QStringLiteral("PageControl"));
    page.property(QStringLiteral("Frame"), 0, [](void *self, TScriptArgs &) {
        return ZulPascalBind::toScript(static_cast<QObject *>(static_cast<TZulPage *>(self)->Frame()));
    });
}

void addGrid(TScriptLibrary &lib, const TScriptClass *lControl)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulGrid"), lControl);
    ZulScriptClassOf<TZulGrid> = &c;
    ZulScriptRegisterKindClass(c);
    ZUL_METHOD(c, TZulGrid, Clear);
    ZUL_METHOD(c, TZulGrid, ClearData);
    ZUL_METHOD(c, TZulGrid, CreateQuery);
    ZUL_METHOD(c, TZulGrid, RunQuery);
    ZUL_METHOD(c, TZulGrid, RunNextPage);
    ZUL_METHOD(c, TZulGrid, Refresh);
    ZUL_METHOD(c, TZulGrid, AddRow);
    ZUL_METHOD(c, TZulGrid, AddEmptyRow);
    ZUL_METHOD(c, TZulGrid, DeleteRow);
    ZUL_METHOD(c, TZulGrid, DeleteSelectedRows);
    ZUL_METHOD(c, TZulGrid, GetCellEx);
    ZUL_METHOD(c, TZulGrid, SetCellEx);
    ZUL_METHOD(c, TZulGrid, EditCell);
    // The selection is the user's: writing these changes nothing.
    const auto ignore = [](void *, TScriptArgs &, const TScriptValue &) {};
    c.property(QStringLiteral("ItemIndex"), 0,
               [](void *self, TScriptArgs &) { return TScriptValue(int64_t(static_cast<TZulGrid *>(self)->ItemIndex())); },
               ignore);
    c.property(QStringLiteral("SelectedItemID"), 0,
               [](void *self, TScriptArgs &) {
                   return TScriptValue(int64_t(static_cast<TZulGrid *>(self)->SelectedItemID()));
               },
               ignore);
    ZulBindProperty<&TZulGrid::RowCount>(c, QStringLiteral("RowCount"));
    ZulBindProperty<&TZulGrid::ColCount>(c, QStringLiteral("ColCount"));
    ZulBindProperty<&TZulGrid::FixedCols>(c, QStringLiteral("FixedCols"));
    ZulBindProperty<&TZulGrid::FixedRows>(c, QStringLiteral("FixedRows"));
    ZulBindProperty<&TZulGrid::DB, &TZulGrid::setDB>(c, QStringLiteral("DB"));
    c.property(QStringLiteral("Grid"), 0, [](void *self, TScriptArgs &) {
        return ZulPascalBind::toScript(static_cast<QObject *>(static_cast<TZulGrid *>(self)->Grid()));
    });
    c.property(QStringLiteral("Interpreter"), 0, [](void *self, TScriptArgs &) {
        TZulFormItemBase *item = static_cast<TZulGrid *>(self)->Item();
        auto *creator = item ? static_cast<TZulFormCreator *>(item->Owner()) : nullptr;
        return creator ? ZulPascalBind::partValue(creator->Interpreter(), creator->ScriptGuard()) : TScriptValue::nil();
    });
}

// ---- The parts of a form creator

void addFormInfo(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulFormInfo"));
    ZulScriptClassOf<TZulFormInfo> = &c;
    ZulBindField(c, QStringLiteral("Name"), &TZulFormInfo::Name);
    ZulBindField(c, QStringLiteral("Module"), &TZulFormInfo::Module);
    ZulBindField(c, QStringLiteral("FileName"), &TZulFormInfo::FileName);
    ZulBindField(c, QStringLiteral("URL"), &TZulFormInfo::URL);
    ZulBindField(c, QStringLiteral("InheritedForm"), &TZulFormInfo::InheritedForm);
    ZulBindField(c, QStringLiteral("Priority"), &TZulFormInfo::Priority);
    c.property(QStringLiteral("E"), 0, [](void *self, TScriptArgs &) {
        return ZulPascalBind::toScript(static_cast<TZulFormInfo *>(self)->E);
    });
}

void addShortCuts(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulShortCuts"));
    ZulScriptClassOf<TZulShortCuts> = &c;
    // A button or an item of the window.
    c.method(QStringLiteral("RegisterByObjectShortCut"), {3, 3, 0}, [](void *self, TScriptArgs &a) {
        auto *shortCuts = static_cast<TZulShortCuts *>(self);
        TScriptObjectBox *box = a[1].toObject();
        if (box && box->cls->inheritsFrom(ZulScriptClassOf<TZulFormItemBase>))
            return TScriptValue(shortCuts->RegisterByObjectShortCut(
                a[0].toString(), static_cast<TZulFormItem *>(box->instance), a[2].toString()));
        auto *button = qobject_cast<QAbstractButton *>(ZulPascalBind::instanceOf<QObject>(a[1]));
        return TScriptValue(shortCuts->RegisterByObjectShortCut(a[0].toString(), button, a[2].toString()));
    });
    ZUL_METHOD(c, TZulShortCuts, RegisterByPasCodeShortCut);
    ZUL_METHOD(c, TZulShortCuts, CanShortCut);
    ZUL_METHOD(c, TZulShortCuts, ClearByGroup);
    ZUL_METHOD(c, TZulShortCuts, Clear);
    ZulBindProperty<&TZulShortCuts::Count>(c, QStringLiteral("Count"));
    ZulBindClassFunction<&TZulShortCuts::Detect>(c, QStringLiteral("Detect"));
    ZulBindClassFunction<&TZulShortCuts::KeyCode>(c, QStringLiteral("KeyCode"));
}

void addInterpreters(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TZulPascalExt"));
    ZulScriptClassOf<TZulPascalExt> = &c;
    ZulBindProperty<&TZulPascalExt::Count>(c, QStringLiteral("Count"));
    c.method(QStringLiteral("RunFunctionIfExists"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        return ZulScriptValueOf(static_cast<TZulPascalExt *>(self)->RunFunctionIfExists(a[0].toString()));
    });
    // Scripts know the walk in load order as RunFunctionIfExistsG.
    c.method(QStringLiteral("RunFunctionIfExistsG"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        return ZulScriptValueOf(static_cast<TZulPascalExt *>(self)->RunFunctionIfExistsInLoadOrder(a[0].toString()));
    });
    c.method(QStringLiteral("RunCode"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        return ZulScriptValueOf(static_cast<TZulPascalExt *>(self)->RunCode(a[0].toString()));
    });
}

// A list of the creator, read by index (the default property) or name.
template <class T>
void addList(TScriptLibrary &lib, const QString &lName)
{
    using TList = TZulList<T>;
    TScriptClass &c = lib.addClass(lName);
    ZulScriptClassOf<TList> = &c;
    ZulBindProperty<&TList::Count>(c, QStringLiteral("Count"));
    c.property(
        QStringLiteral("Items"), 1,
        [](void *self, TScriptArgs &a) { return ZulPascalBind::toScript(static_cast<TList *>(self)->getItem(int32_t(a[0].toInt()))); },
        {}, true);
    c.method(QStringLiteral("getItemName"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        return TScriptValue(static_cast<TList *>(self)->getItemName(int32_t(a[0].toInt())));
    });
    c.method(QStringLiteral("getItemByName"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        return ZulPascalBind::toScript(static_cast<TList *>(self)->getItemByName(a[0].toString()));
    });
}



// ---- The interpreters of windows

// A window's interpreters as the window sees them.
class TZulWindowScripts : public IZulFormScripts
{
public:
    TZulPascalExt &Set() { return fSet; }

    bool Empty() const override { return fSet.Count() == 0; }
    bool Running() const override { return fSet.Running(); }
    void setDB(TQamDatabase *lDB) override { fSet.setDB(lDB); }
    void Load(IXMLNode *lScript, const QString &lFolder, TObject *lCreator, TObject *lPage, TQamDatabase *lDB) override
    {
        fSet.Load(lScript, lFolder, lCreator, lPage, lDB);
    }
    TZulRoutineAnswer RunFunctionIfExists(const QString &lName, const std::vector<TScriptValue> &lArgs) override
    {
        return fSet.RunFunctionIfExists(lName, lArgs);
    }
    TZulRoutineAnswer RunFunctionIfExistsInLoadOrder(const QString &lName,
                                                     const std::vector<TScriptValue> &lArgs) override
    {
        return fSet.RunFunctionIfExistsInLoadOrder(lName, lArgs);
    }
    TZulRoutineAnswer RunCode(const QString &lCode, const std::vector<TScriptValue> &lArgs) override
    {
        return fSet.RunCode(lCode, lArgs);
    }

private:
    TZulPascalExt fSet;
};

class TZulWindowScripting : public IZulFormScripting
{
public:
    std::unique_ptr<IZulFormScripts> NewFormScripts() override { return std::make_unique<TZulWindowScripts>(); }
    TScriptValue ControlValue(QObject *lControl) override
    {
        return lControl && ZulScriptClassOf<QObject> ? ZulPascalBind::toScript(lControl) : TScriptValue::nil();
    }
    TScriptValue ItemValue(TZulFormItemBase *lItem) override
    {
        return lItem && ZulScriptClassOf<TZulFormItemBase> ? ZulPascalBind::toScript(lItem) : TScriptValue::nil();
    }
    TScriptValue TableValue(TQamTable *lTable) override
    {
        const TScriptClass *tableClass = ZulScriptClassOf<TQamTable>;
        return tableClass ? TScriptValue::object(lTable, tableClass) : TScriptValue::nil();
    }
    void WatchHtmlPanel(IZulFormScripts &lScripts, TZulHtmlPanel &lPanel) override
    {
        ZulWatchHtmlPanel(static_cast<TZulWindowScripts &>(lScripts).Set(), lPanel);
    }
};

TZulWindowScripting gWindowScripting;
const bool gWindowScriptingSet = (ZulSetFormScripting(&gWindowScripting), true);

} // namespace

TZulPascalExt *TZulFormCreator::Interpreter() const
{
    return &static_cast<TZulWindowScripts *>(Scripts())->Set();
}

void ZulPascalSurfaceFormItems(TScriptLibrary &lib)
{
    const TScriptClass *control = ZulScriptClassOf<QObject>;
    addMemo(lib, control);
    addEditBtn(lib, control);
    addPages(lib, control);
    addGrid(lib, control);
    addFormInfo(lib);
    addShortCuts(lib);
    addInterpreters(lib);
    addList<TZulFormItem>(lib, QStringLiteral("TZulFormItems"));
    addList<QAction>(lib, QStringLiteral("TZulMenuItems"));
    // The application's lists of open windows' creators and of windows shown modally.
    addList<TZulFormCreator>(lib, QStringLiteral("TZulFormCreators"));
    addList<QWidget>(lib, QStringLiteral("TZulModalForms"));
    ZulScriptRegisterTypeClass(isPage, *ZulScriptClassOf<TZulPage>);
    ZulScriptRegisterTypeClass(isGrid, *ZulScriptClassOf<TZulGrid>);
}
