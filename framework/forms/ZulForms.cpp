#include "framework/forms/ZulForms.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"
#include "database/ZulDatabases.h"
#include "framework/ZulAppContext.h"
#include "framework/ZulBaseApp.h"
#include "framework/ZulFiles.h"
#include "framework/ZulLang.h"
#include "framework/ZulScriptBoundary.h"
#include "framework/forms/ZulFormCache.h"
#include "framework/forms/ZulFormsGrid.h"
#include "framework/forms/ZulShortCuts.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QMenuBar>

#include <optional>

#include "framework/ZulLogging.h"

// ---- The window -----------------------------------------------------------------------------

TZulForm::TZulForm(QWidget *lOwner) : QWidget(lOwner, Qt::Window) {}

TZulForm::~TZulForm()
{
    if (TZulFormCreator *creator = fCreator) {
        fCreator = nullptr;
        creator->WindowDestroyed();
    }
}

namespace {

// lName in lower case where it is plain ASCII, as names mostly are: that needs no case
// tables, and no copy where it is in lower case already. None for other names.
std::optional<QString> asciiLower(const QString &lName)
{
    QString lower = lName;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const char16_t c = lower.at(i).unicode();
        if (c >= 0x80)
            return std::nullopt;
        if (c >= u'A' && c <= u'Z')
            lower[i] = QChar(c + (u'a' - u'A'));
    }
    return lower;
}

// The key of the component index: the name in lower case.
QString componentKey(const QString &lName)
{
    std::optional<QString> lower = asciiLower(lName);
    return lower ? *std::move(lower) : lName.toLower();
}

// The key of the items parsed so far: the name case-folded.
QString parsedKey(const QString &lName)
{
    std::optional<QString> lower = asciiLower(lName);
    return lower ? *std::move(lower) : lName.toCaseFolded();
}

// Hands the events of the creator's window to the creator.
class TZulFormWatcher : public QObject
{
public:
    explicit TZulFormWatcher(TZulFormCreator *lCreator) : fCreator(lCreator) {}

    bool eventFilter(QObject *lWatched, QEvent *lEvent) override
    {
        if (lWatched != fCreator->Form())
            return false;
        bool taken = false;
        ZulRunAtScriptBoundary([&] { taken = dispatch(lEvent); });
        return taken;
    }

private:
    // True when the event goes no further (a close the window's script refused).
    bool dispatch(QEvent *lEvent)
    {
        switch (lEvent->type()) {
        case QEvent::Show:
            fCreator->EventFormShow();
            break;
        case QEvent::Hide:
            fCreator->EventFormHide();
            break;
        case QEvent::WindowActivate:
            fCreator->EventFormActivate();
            break;
        case QEvent::Close:
            if (!fCreator->EventFormCloseQuery()) {
                lEvent->ignore();
                return true;
            }
            fCreator->EventFormClose();
            break;
        case QEvent::KeyPress:
            fCreator->EventFormKeyDown(static_cast<QKeyEvent *>(lEvent)->key());
            break;
        case QEvent::KeyRelease:
            fCreator->EventFormKeyUp(static_cast<QKeyEvent *>(lEvent)->key());
            break;
        default:
            break;
        }
        return false;
    }

private:
    TZulFormCreator *fCreator;
};

bool isTrueText(const QString &lText)
{
    const QString lower = lText.toLower();
    return lower == QLatin1String("1") || lower == QLatin1String("true") || lower == QLatin1String("yes");
}

} // namespace

// ---- The creator ----------------------------------------------------------------------------

TZulFormCreator::TZulFormCreator(TZulFormInfo *lFormInfo, IXMLNode *lFormXML, QWidget *lForm, QWidget *lPlace,
                                 QWidget *lFormHome, QWidget *lParent, TObject *lPageHome, TQamDatabase *lDB)
    : fFormInfo(lFormInfo), fFormXML(lFormXML), fParent(lParent), fDB(lDB), fPageHome(lPageHome),
      fScripts(ZulNewFormScripts()), fShortCuts(std::make_unique<TZulShortCuts>(this))
{
    fTimer = std::make_unique<QTimer>();
    fTimer->setInterval(250);
    QObject::connect(fTimer.get(), &QTimer::timeout, fTimer.get(),
                     [this] { ZulRunAtScriptBoundary([this] { FormTimerTick(); }); });
    if (lFormXML) {
        fCache = lFormXML->getAttr(QStringLiteral("cache"), false);
        fBuffering = lFormXML->getAttr(QStringLiteral("buffering"), false);
        fTable = lFormXML->getAttrS(QStringLiteral("table"));
    }
    if (lForm || lPlace) {
        fCreatedForm = false;
        fCache = false;
        fBuffering = false;
    } else {
        auto *form = new TZulForm(lFormHome);
        form->setCreator(this);
        fCreatedForm = true;
        TZulFormItemBase::setFormProperties(form, lFormXML);
        lForm = lFormHome = lPlace = form;
    }
    fForm = lForm;
    fFormHome = lFormHome ? lFormHome : lForm;
    fPlace = lPlace ? lPlace : lForm;
    if (lForm)
        watchWindow(lForm);
    indexComponents();
}

TZulFormCreator::~TZulFormCreator()
{
    fScriptGuard.reset();
    ClearMenuItems();
    fTimer.reset();
    if (fForm && fWatcher)
        fForm->removeEventFilter(fWatcher.get());
    if (fFormLayout)
        fFormLayout->hide();
    delete fMainMenu.data();
    fItems.Clear();
    fScripts.reset();
    delete fFormLayout.data();
    if (fCreatedForm && fForm && !fWindowGoing) {
        auto *form = static_cast<TZulForm *>(fForm.data());
        form->setCreator(nullptr);
        delete form;
    }
}

void TZulFormCreator::watchWindow(QWidget *lForm)
{
    fWatcher = std::make_unique<TZulFormWatcher>(this);
    lForm->installEventFilter(fWatcher.get());
}

bool TZulFormCreator::isRunning() const
{
    return fScripts->Running();
}

void TZulFormCreator::WindowDestroyed()
{
    fWindowGoing = true;
    fTimer->stop();
    EventFormDestroy();
}

QString TZulFormCreator::SectionName() const
{
    const QString name = fFormInfo ? fFormInfo->Name : QString();
    return name.compare(QLatin1String("@Main"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Home") : name;
}

void TZulFormCreator::setDB(TQamDatabase *lDB)
{
    if (lDB == fDB)
        return;
    fScripts->setDB(lDB);
    fDB = lDB;
    for (int32_t i = 0; i < fItems.Count(); ++i)
        if (auto *grid = dynamic_cast<TZulGrid *>(fItems[i]->Control()))
            grid->setDB(lDB);
}

void TZulFormCreator::loadScripts()
{
    if (!fFormXML)
        return;
    const QString folder = fFormInfo ? QFileInfo(fFormInfo->FileName).absolutePath() + QLatin1Char('/') : QString();
    for (int32_t i = 0; i < fFormXML->FieldCount(); ++i) {
        IXMLNode *element = fFormXML->FindFieldByIndex(i);
        if (!element || element->NodeName() != QLatin1String("script"))
            continue;
        fScripts->Load(element, folder, this, fPageHome, fDB);
    }
}

void TZulFormCreator::CreateForm(bool lRunEvent)
{
    loadScripts();
    int32_t maxX = 0;
    int32_t maxY = 0;
    Parse(nullptr, nullptr, maxX, maxY, 5, 5);
    // Every new control has a polish request queued. Dropped here in one pass over the event
    // queue, they no longer leave each control, when it is freed, to search the whole queue for
    // its own: freeing a window that never reached the event loop stays linear. A widget is
    // polished anyway before it first shows, so a window is not polished before it is shown.
    QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
    if (lRunEvent)
        EventFormCreate();
}

void TZulFormCreator::OverwriteForm(TZulFormInfo *lFormInfo, IXMLNode *lFormXML)
{
    if (lFormXML) {
        fCache = lFormXML->getAttr(QStringLiteral("cache"), false);
        fBuffering = lFormXML->getAttr(QStringLiteral("buffering"), false);
    }
    if (fCreatedForm)
        TZulFormItemBase::setFormProperties(fForm, lFormXML);
    fFormInfo = lFormInfo;
    fFormXML = lFormXML;
}

QString TZulFormCreator::cacheFileName() const
{
    if (!fFormInfo)
        return {};
    const QString file = fFormXML && fFormXML->Document() ? fFormInfo->FileName : fFormInfo->FileName;
    return QFileInfo(file).absolutePath() + QStringLiteral("/compiled32/") + fFormInfo->Name + QStringLiteral(".cache");
}

void TZulFormCreator::makeFormLayout()
{
    QWidget *parent = fPlace ? fPlace.data() : fFormHome.data();
    auto *layout = new TZulLayout(parent);
    layout->setObjectName(QStringLiteral("fFormLayout"));
    RegisterComponent(layout);
    // In a shown window the panel stays hidden while the items go in. In one not yet shown it
    // shows with the window, so it is neither shown nor polished now. Either way it fills the
    // window only once the items are in (showFormLayout).
    if (parent->isVisible())
        layout->hide();
    fFormLayout = layout;
}

void TZulFormCreator::showFormLayout()
{
    if (ZulAlign::Of(fFormLayout) == TZulAlign::alNone)
        ZulAlign::Set(fFormLayout, TZulAlign::alClient);
    if (fFormLayout->isHidden())
        fFormLayout->show();
}

void TZulFormCreator::Parse(IXMLNode *lNode, QWidget *lParent, int32_t &outMaxX, int32_t &outMaxY, int32_t startX,
                            int32_t startY)
{
    const bool topLevel = lNode == nullptr;
    IXMLNode *element = topLevel ? (fFormXML ? fFormXML->FirstChild() : nullptr) : lNode;
    bool writeCache = false;
    QString cacheFile;
    // An inheriting definition adds to a built window: a cache would replace the controls the
    // inherited items hold, so it is used only for a first build.
    if (topLevel && fCache && fFormInfo && fItems.Count() == 0) {
        cacheFile = cacheFileName();
        if (const std::optional<TZulFormCache::TLoaded> loaded = TZulFormCache::Load(QFileInfo(cacheFile), fForm, *fFormInfo)) {
            fListRows = loaded->Shared.ListRows;
            fItemReadings = loaded->Shared.ItemReadings;
            fItemTexts = loaded->Shared.ItemTexts;
            fItemReadings->Bind(fFormInfo->Document);
            indexLoaded(loaded->Controls);
            fFormLayout = dynamic_cast<TZulLayout *>(FindComponent(QStringLiteral("fFormLayout")));
            fCacheLoaded = true;
        } else {
            writeCache = true;
        }
    }
    if (topLevel && !fFormLayout)
        makeFormLayout();
    QWidget *container = lParent ? lParent : fFormLayout.data();
    int32_t maxX = 0;
    int32_t maxY = 0;
    TZulFormItem *previous = nullptr;
    for (; element; element = element->NextSibling()) {
        if (element->isAttribute() || element->NodeName() == QLatin1String("script"))
            continue;
        if (const IZulAppContext *app = ZulAppContext(); app && !app->testXMLNode(element, fDB))
            continue;
        const TZulItemReadings::TKept *kept = fItemReadings ? fItemReadings->Of(*element) : nullptr;
        QString name = kept ? kept->Name : element->getAttrS(QStringLiteral("name"));
        if (name.isEmpty())
            name = QStringLiteral("zulItem") + QString::number(NextNameUniq());
        if (TZulFormItem *existing = parsedItem(name)) {
            existing->setSettings(element);
            previous = existing;
            continue;
        }
        auto *item = new TZulFormItem(this, name, element, container, previous, fCacheLoaded, startX, startY);
        fItems.Add(name, item, 0);
        fParsedItems.insert(parsedKey(name), item);
        fParsedCount = fItems.Count();
        if (!item->ShortCut().isEmpty())
            fShortCuts->RegisterByObjectShortCut(item->ShortCut(), item, QStringLiteral("Standard"));
        if (!item->Control() || item->Kind()->Build == TZulKindBuild::Tray)
            continue;
        maxX = qMax(maxX, qRound(item->Left() + item->Width()));
        maxY = qMax(maxY, qRound(item->Top() + item->Height()));
        if (IXMLNode *child = element->FirstChild()) {
            if (item->canParseChild()) {
                int32_t childMaxX = 0;
                int32_t childMaxY = 0;
                Parse(child, item->ChildContainer(), childMaxX, childMaxY,
                      element->getAttr(QStringLiteral("startx"), int32_t(5)),
                      element->getAttr(QStringLiteral("starty"), int32_t(5)));
                item->ChildrenPlaced(childMaxX, childMaxY);
                if (item->AutoWidth())
                    item->setWidth(childMaxX);
                if (item->AutoHeight())
                    item->setHeight(childMaxY + 5);
            } else if (IXMLNode *menu = element->FindNode(QLatin1String(kZulMenuKind))) {
                item->loadMenu(menu, item->Control());
            }
        }
        previous = item;
    }
    if (topLevel) {
        fParsedItems.clear();
        fParsedCount = -1;
    }
    if (fFormLayout && topLevel)
        showFormLayout();
    outMaxX = maxX;
    outMaxY = maxY;
    if (writeCache) {
        TZulFormCache::TItemTextsByName texts;
        for (int32_t i = 0; i < fItems.Count(); ++i)
            texts.insert(fItems[i]->Name(), {fItems[i]->GetDefaultValue(), fItems[i]->GetDefaultCaption()});
        // A window that cannot be cached still opens; the next one is built anew too.
        try {
            TZulFormCache::Save(cacheFile, fForm, *fFormInfo, texts);
        } catch (const ZulError &e) {
            qCWarning(lcZulFrameworkForms).noquote() << "form cache" << cacheFile << "not written:" << e.message();
        }
    }
}

TZulFormItem *TZulFormCreator::parsedItem(const QString &lName)
{
    if (fParsedCount != fItems.Count()) {
        fParsedItems.clear();
        for (int32_t i = fItems.Count() - 1; i >= 0; --i)
            fParsedItems.insert(parsedKey(fItems.getItemName(i)), fItems[i]);
        fParsedCount = fItems.Count();
    }
    return fParsedItems.value(parsedKey(lName));
}

void TZulFormCreator::ClearForm()
{
    for (int32_t i = 0; i < fItems.Count(); ++i)
        fItems[i]->Clear();
}

void TZulFormCreator::ClearMenuItems()
{
    for (int32_t i = fMenuItems.Count() - 1; i >= 0; --i) {
        delete fMenuItems[i];
        fMenuItems.Delete(i);
    }
}

QMenuBar *TZulFormCreator::MainMenu()
{
    if (!fMainMenu) {
        fMainMenu = qobject_cast<QMenuBar *>(FindComponent(QStringLiteral("MainMenu")));
        if (!fMainMenu) {
            auto *bar = new QMenuBar(fPlace ? fPlace.data() : fFormHome.data());
            bar->setObjectName(QStringLiteral("MainMenu"));
            RegisterComponent(bar);
            bar->resize(bar->width(), bar->sizeHint().height());
            bar->show();
            ZulAlign::Set(bar, TZulAlign::alTop);
            fMainMenu = bar;
        }
    }
    return fMainMenu;
}

bool TZulFormCreator::SaveForm()
{
    if (!fDB || fTable.isEmpty())
        return false;
    try {
        std::unique_ptr<TQamInsertUpdateRow> row = fDB->InsertUpdateRow(fTable);
        for (int32_t i = 0; i < fItems.Count(); ++i) {
            TZulFormItem *item = fItems[i];
            if (fDB->FieldExists(item->DBName(), fTable))
                row->Add(item->DBName(), QString(), item->GetValue(), false, QByteArray());
        }
        const int32_t id = row->Execute(fID);
        if (id < 1)
            return false;
        fID = id;
        return true;
    } catch (const std::exception &lError) {
        qCWarning(lcZulFrameworkForms) << "SaveForm" << fTable << lError.what();
        return false;
    }
}

void TZulFormCreator::SetDefault(const QString &lDefault)
{
    if (lDefault.isEmpty())
        return;
    QStringList names;
    QStringList values;
    TZulUtils::ExplodeStr(names, values, lDefault, QStringLiteral(";"), QStringLiteral("="), true, false, false);
    for (int i = 0; i < names.size(); ++i)
        SetValue(names[i], TZulUtils::SimpleDecodeSpcChars(values[i]));
}

void TZulFormCreator::Close()
{
    if (fFormHome)
        fFormHome->close();
}

TZulFormItem *TZulFormCreator::FindField(const QObject *lObject) const
{
    if (!lObject)
        return nullptr;
    for (int32_t i = 0; i < fItems.Count(); ++i)
        if (fItems[i]->Control() == lObject)
            return fItems[i];
    return nullptr;
}

TZulFormItem *TZulFormCreator::FindField(const QString &lName) const
{
    return fItems.getItemByName(lName);
}

QObject *TZulFormCreator::FindFieldControl(const QString &lName) const
{
    TZulFormItem *item = FindField(lName);
    return item ? item->Control() : nullptr;
}

QAction *TZulFormCreator::FindMenuItem(const QString &lName) const
{
    for (int32_t i = 0; i < fMenuItems.Count(); ++i)
        if (fMenuItems[i]->objectName().compare(lName, Qt::CaseInsensitive) == 0)
            return fMenuItems[i];
    return nullptr;
}

QObject *TZulFormCreator::FindComponent(const QString &lName) const
{
    return lName.isEmpty() ? nullptr : fComponents.value(componentKey(lName)).data();
}

void TZulFormCreator::RegisterComponent(QObject *lComponent)
{
    if (lComponent)
        registerNamed(lComponent->objectName(), lComponent);
}

void TZulFormCreator::registerNamed(const QString &lName, QObject *lComponent)
{
    if (!lName.isEmpty())
        fComponents.insert(componentKey(lName), lComponent);
}

QWidget *TZulFormCreator::componentOwner() const
{
    // A page's form is built in a frame of the page, which owns what it builds; other forms'
    // controls belong to their window.
    auto *page = dynamic_cast<QWidget *>(fPageHome);
    if (page && fPlace && fPlace != fForm && qobject_cast<QFrame *>(fPlace.data()))
        return page;
    return fFormHome ? fFormHome.data() : fForm.data();
}

void TZulFormCreator::indexComponents()
{
    fComponents.clear();
    if (QWidget *owner = componentOwner()) {
        const QList<QObject *> all = owner->findChildren<QObject *>();
        fComponents.reserve(all.size());
        // The first of a name wins, as a walk from the window would find it.
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            RegisterComponent(*it);
    }
}

const TZulFormCache::TItemTexts *TZulFormCreator::CachedItemTexts(const QString &lName) const
{
    if (!fItemTexts)
        return nullptr;
    const auto found = fItemTexts->constFind(lName);
    return found == fItemTexts->cend() ? nullptr : &*found;
}

void TZulFormCreator::indexLoaded(const std::vector<TZulFormCache::TNamedControl> &lControls)
{
    fComponents.removeIf([](const auto &lEntry) { return lEntry.value().isNull(); });
    fComponents.reserve(fComponents.size() + qsizetype(lControls.size()));
    // The first of a name wins, as a walk from the window would find it.
    for (auto it = lControls.crbegin(); it != lControls.crend(); ++it)
        registerNamed(it->Name, it->Control);
}

// ---- Values by name -------------------------------------------------------------------------

void TZulFormCreator::SetValue(const QString &lName, const QString &lValue)
{
    if (TZulFormItem *item = FindField(lName))
        item->SetValue(lValue);
}

void TZulFormCreator::SetValueB(const QString &lName, bool lValue)
{
    SetValue(lName, lValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TZulFormCreator::SetValueL(const QString &lName, int32_t lValue)
{
    SetValue(lName, QString::number(lValue));
}

void TZulFormCreator::SetValueD(const QString &lName, double lValue)
{
    SetValue(lName, QString::number(lValue, 'g', 15));
}

void TZulFormCreator::SetValueP(const QString &lName, double lValue)
{
    SetValue(lName, TZulUtils::CorrectD2S(lValue, 0));
}

QString TZulFormCreator::GetValue(const QString &lName, const QString &lDefault) const
{
    TZulFormItem *item = FindField(lName);
    return item ? item->GetValue() : lDefault;
}

QString TZulFormCreator::GetValueData(const QString &lName, const QString &lDefault) const
{
    TZulFormItem *item = FindField(lName);
    return item ? item->GetValueData() : lDefault;
}

bool TZulFormCreator::GetValueB(const QString &lName, bool lDefault) const
{
    return isTrueText(GetValue(lName, lDefault ? QStringLiteral("1") : QStringLiteral("0")));
}

int32_t TZulFormCreator::GetValueL(const QString &lName, int32_t lDefault) const
{
    bool ok = false;
    const int32_t value = GetValue(lName, QString()).trimmed().toInt(&ok);
    return ok ? value : lDefault;
}

double TZulFormCreator::GetValueD(const QString &lName, double lDefault) const
{
    bool ok = false;
    const double value = GetValue(lName, QString()).trimmed().toDouble(&ok);
    return ok ? value : lDefault;
}

double TZulFormCreator::GetValueP(const QString &lName, double lDefault) const
{
    TZulFormItem *item = FindField(lName);
    return item ? TZulUtils::CorrectS2D(item->GetValue(), 0) : lDefault;
}

int32_t TZulFormCreator::GetItemIndex(const QString &lName) const
{
    TZulFormItem *item = FindField(lName);
    return item ? item->GetItemIndex() : -1;
}

void TZulFormCreator::SetItemIndex(const QString &lName, int32_t lIndex)
{
    if (TZulFormItem *item = FindField(lName))
        item->SetItemIndex(lIndex);
}

void TZulFormCreator::SetCaption(const QString &lName, const QString &lCaption)
{
    if (TZulFormItem *item = FindField(lName))
        item->SetCaption(lCaption);
}

void TZulFormCreator::SetStyle(const QString &lName, const QString &lStyle)
{
    if (TZulFormItem *item = FindField(lName))
        item->SetStyle(lStyle);
}

void TZulFormCreator::SetVisible(const QString &lName, bool lVisible)
{
    if (TZulFormItem *item = FindField(lName))
        item->SetVisible(lVisible);
}

void TZulFormCreator::SetEnabled(const QString &lName, bool lEnabled)
{
    if (TZulFormItem *item = FindField(lName))
        item->SetEnabled(lEnabled);
}

bool TZulFormCreator::isEnabled(const QString &lName) const
{
    TZulFormItem *item = FindField(lName);
    return item && item->IsEnabled();
}

void TZulFormCreator::SetFocus(const QString &lName)
{
    if (TZulFormItem *item = FindField(lName))
        item->SetFocus();
}

// ---- Window events --------------------------------------------------------------------------

std::unique_ptr<IZulFormOwner> TZulFormCreator::NewPageForm(TZulFormInfo *lInfo, QWidget *lPlace, TObject *lPageHome)
{
    return std::make_unique<TZulFormCreator>(lInfo, lInfo->E, nullptr, lPlace, FormHome(), nullptr, lPageHome, nullptr);
}

void TZulFormCreator::EventFormCreate()
{
    if (const IZulAppContext *app = ZulAppContext(); app && app->Lang() && fForm)
        app->Lang()->InitForm(fForm, fFormInfo ? fFormInfo->Name : QString());
    fScripts->RunFunctionIfExistsInLoadOrder(QStringLiteral("fOnFormCreate"));
}

void TZulFormCreator::EventFormShow()
{
    fIsVisible = true;
    if (fTimerTag < kLastTimerTick)
        fTimer->start();
    fScripts->RunFunctionIfExists(QStringLiteral("fOnFormShow"));
}

void TZulFormCreator::EventFormActivate()
{
    fScripts->RunFunctionIfExists(QStringLiteral("fOnFormActivate"));
}

void TZulFormCreator::EventFormHide()
{
    fIsVisible = false;
    fScripts->RunFunctionIfExists(QStringLiteral("fOnFormHide"));
}

bool TZulFormCreator::EventFormCloseQuery()
{
    const TZulRoutineAnswer answer = fScripts->RunFunctionIfExists(QStringLiteral("fOnFormCloseQuery"));
    QString text;
    return !ZulScriptAnswer(answer, text) || !ZulScriptAnswerIsFalse(text);
}

void TZulFormCreator::EventFormClose()
{
    fTimer->stop();
    // The window goes whatever its script does: an error is shown here, never left to stop that.
    ZulRunAtScriptBoundary([this] { fScripts->RunFunctionIfExists(QStringLiteral("fOnFormClose")); });
    // A window of the creator's own that is neither modal nor buffered goes once the close
    // has finished, never from inside a handler still running on it.
    if (fCreatedForm && !fModal && !fBuffering && fForm)
        fForm->deleteLater();
}

void TZulFormCreator::EventFormDestroy()
{
    ZulRunAtScriptBoundary([this] { fScripts->RunFunctionIfExists(QStringLiteral("fOnFormDestroy")); });
    if (IZulAppContext *app = ZulAppContext())
        app->FormDestroyed(this);
}

void TZulFormCreator::EventFormClear()
{
    fIsClearing = true;
    try {
        ClearForm();
        fScripts->RunFunctionIfExistsInLoadOrder(QStringLiteral("fOnFormClear"));
    } catch (...) {
        fIsClearing = false;
        throw;
    }
    fIsClearing = false;
}

void TZulFormCreator::EventFormKeyDown(int lKey)
{
    fKeyResult = false;
    const IZulAppContext *app = ZulAppContext();
    if (!fKeyResult && lKey == Qt::Key_Escape && (!app || app->HomeForm() != fForm.data()))
        Close();
    fScripts->RunFunctionIfExists(QStringLiteral("fOnFormKeyDown"));
}

void TZulFormCreator::EventFormKeyUp(int)
{
    fScripts->RunFunctionIfExists(QStringLiteral("fOnFormKeyUp"));
}

void TZulFormCreator::MenuItemClick(QAction *lItem)
{
    if (!ZulAppContext() || fScripts->Empty())
        return;
    const auto *entry = fMenuItems.IndexOfExt(lItem);
    const QString code = entry ? entry->Param1.trimmed() : QString();
    if (!code.isEmpty())
        fScripts->RunCode(code, ZulFormEventArgs(lItem, nullptr));
}

// The window's timer has work for its first two ticks only; it then stops rather than wake
// the program four times a second for nothing.
void TZulFormCreator::FormTimerTick()
{
    if (++fTimerTag >= kLastTimerTick)
        fTimer->stop();
    const IZulAppContext *app = ZulAppContext();
    if (fTimerTag == 1 && app && app->HomeForm() && app->HomeForm() == fForm.data() && app->MainApp())
        app->MainApp()->AfterShowGUI();
    else if (fTimerTag == 2)
        fScripts->RunFunctionIfExistsInLoadOrder(QStringLiteral("fOnFormShowDelay"));
}
