#include "framework/forms/ZulFormCache.h"

#include "core/ZulError.h"
#include "framework/ZulFiles.h"
#include "framework/ZulLogging.h"
#include "framework/forms/ZulChoiceBox.h"
#include "framework/forms/ZulControlStyle.h"
#include "framework/forms/ZulFormKinds.h"
#include "framework/forms/ZulFormsBase.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFont>
#include <QFrame>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSaveFile>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The properties kept per control, by their definition names; each only where the control has it.
const char *const kKeptProperties[] = {
    "Caption",      "Text",          "ReadOnly",      "WordWrap",       "Checked",       "Enabled",
    "Hint",         "MaxLength",     "MinValue",      "MaxValue",       "font.name",     "font.size",
    "margins.left", "margins.right", "margins.top",   "margins.bottom", "padding.left",  "padding.right",
    "padding.top",  "padding.bottom", "AlignWithMargins", "Align",         "Tag"};

// What the kinds' settings set beyond the kept properties, each only on the controls it
// applies to. A big label's font and alignment are its inner label's.
struct TLook
{
    const char *name;
    bool (*applies)(QWidget *lControl);
    QJsonValue (*get)(QWidget *lControl);
    void (*set)(QWidget *lControl, const QJsonValue &lValue);
};

QWidget *lookOf(QWidget *lControl)
{
    auto *big = dynamic_cast<TZulLabel *>(lControl);
    return big ? big->mLabel() : lControl;
}

const TLook kLooks[] = {
    {"font", [](QWidget *) { return true; }, [](QWidget *c) { return QJsonValue(lookOf(c)->font().toString()); },
     [](QWidget *c, const QJsonValue &v) {
         QFont font;
         if (font.fromString(v.toString()))
             lookOf(c)->setFont(font);
     }},
    {"alignment",
     [](QWidget *c) {
         QWidget *look = lookOf(c);
         return qobject_cast<QLabel *>(look) || qobject_cast<QLineEdit *>(look) || qobject_cast<QAbstractSpinBox *>(look);
     },
     [](QWidget *c) { return QJsonValue(lookOf(c)->property("alignment").toInt()); },
     [](QWidget *c, const QJsonValue &v) { lookOf(c)->setProperty("alignment", QVariant::fromValue(Qt::Alignment(v.toInt()))); }},
    {"frame", [](QWidget *c) { return qobject_cast<QFrame *>(c) != nullptr; },
     [](QWidget *c) { return QJsonValue(qobject_cast<QFrame *>(c)->frameStyle()); },
     [](QWidget *c, const QJsonValue &v) { qobject_cast<QFrame *>(c)->setFrameStyle(v.toInt()); }},
    {"format", [](QWidget *c) { return qobject_cast<QLabel *>(c) != nullptr; },
     [](QWidget *c) { return QJsonValue(int(qobject_cast<QLabel *>(c)->textFormat())); },
     [](QWidget *c, const QJsonValue &v) { qobject_cast<QLabel *>(c)->setTextFormat(Qt::TextFormat(v.toInt())); }},
    {"scaled", [](QWidget *c) { return qobject_cast<QLabel *>(c) != nullptr; },
     [](QWidget *c) { return QJsonValue(qobject_cast<QLabel *>(c)->hasScaledContents()); },
     [](QWidget *c, const QJsonValue &v) { qobject_cast<QLabel *>(c)->setScaledContents(v.toBool()); }},
    {"type", [](QWidget *c) { return qobject_cast<QLineEdit *>(c) != nullptr; },
     [](QWidget *c) { return QJsonValue(ZulEditType(*qobject_cast<QLineEdit *>(c))); },
     [](QWidget *c, const QJsonValue &v) { ZulSetEditType(*qobject_cast<QLineEdit *>(c), v.toString()); }},
    {"passwordchar", [](QWidget *c) { return qobject_cast<QLineEdit *>(c) != nullptr; },
     [](QWidget *c) {
         const QChar mask = ZulControlStyle::PasswordChar(*qobject_cast<QLineEdit *>(c));
         return QJsonValue(mask.isNull() ? QString() : QString(mask));
     },
     [](QWidget *c, const QJsonValue &v) {
         const QString mask = v.toString();
         ZulControlStyle::SetPasswordChar(*qobject_cast<QLineEdit *>(c), mask.isEmpty() ? QChar() : mask.at(0));
     }},
    {"tabposition", [](QWidget *c) { return qobject_cast<QTabWidget *>(c) != nullptr; },
     [](QWidget *c) { return QJsonValue(int(qobject_cast<QTabWidget *>(c)->tabPosition())); },
     [](QWidget *c, const QJsonValue &v) { qobject_cast<QTabWidget *>(c)->setTabPosition(QTabWidget::TabPosition(v.toInt())); }},
    {"tabbar", [](QWidget *c) { return qobject_cast<QTabWidget *>(c) != nullptr; },
     [](QWidget *c) { return QJsonValue(!qobject_cast<QTabWidget *>(c)->tabBar()->isHidden()); },
     [](QWidget *c, const QJsonValue &v) { qobject_cast<QTabWidget *>(c)->tabBar()->setVisible(v.toBool()); }},
};

const TLook *lookNamed(const QString &lName)
{
    for (const TLook &look : kLooks)
        if (lName == QLatin1String(look.name))
            return &look;
    return nullptr;
}

const int kValueRole = Qt::UserRole;
const int kHasItemRole = Qt::UserRole + 1;

QJsonArray linesOf(QObject *lControl)
{
    QJsonArray lines;
    auto add = [&lines](const QString &lText, const QVariant &lValue, const QVariant &lHasItem) {
        lines.append(QJsonObject{{QStringLiteral("t"), lText},
                                 {QStringLiteral("v"), lValue.toString()},
                                 {QStringLiteral("i"), lHasItem.toBool()}});
    };
    if (QComboBox *combo = ZulComboLines(lControl))
        for (int i = 0; i < combo->count(); ++i)
            add(combo->itemText(i), combo->itemData(i, kValueRole), combo->itemData(i, kHasItemRole));
    if (auto *list = qobject_cast<QListWidget *>(lControl))
        for (int i = 0; i < list->count(); ++i)
            add(list->item(i)->text(), list->item(i)->data(kValueRole), list->item(i)->data(kHasItemRole));
    return lines;
}

// One line of a combo or list box as the cache keeps it.
struct TCachedLine
{
    QString text;
    QString value;
    bool hasItem = false;
};

void setLines(QObject *lControl, const std::vector<TCachedLine> &lLines)
{
    QComboBox *combo = ZulComboLines(lControl);
    auto *list = qobject_cast<QListWidget *>(lControl);
    // A new control mostly has no lines and gets none.
    if (lLines.empty() && (combo ? combo->count() : list ? list->count() : 0) == 0)
        return;
    if (combo)
        combo->clear();
    if (list)
        list->clear();
    // A combo box takes its lines in one step.
    QList<QStandardItem *> rows;
    for (const TCachedLine &line : lLines) {
        if (combo) {
            auto *row = new QStandardItem(line.text);
            row->setData(line.value, kValueRole);
            row->setData(line.hasItem, kHasItemRole);
            rows.append(row);
        } else if (list) {
            auto *item = new QListWidgetItem(line.text, list);
            item->setData(kValueRole, line.value);
            item->setData(kHasItemRole, line.hasItem);
        }
    }
    if (auto *model = combo ? qobject_cast<QStandardItemModel *>(combo->model()) : nullptr; model && !rows.isEmpty()) {
        const QSignalBlocker blocker(combo);
        model->invisibleRootItem()->appendRows(rows);
        combo->setCurrentIndex(-1);
    }
}

// lFresh: a new control of the same kind, or null.
QJsonObject recordOf(QWidget *lWidget, const QWidget *lForm, QWidget *lFresh)
{
    QJsonObject record;
    record.insert(QStringLiteral("kind"), ZulKindName(*lWidget));
    record.insert(QStringLiteral("name"), lWidget->objectName());
    // A tab sheet's parent is its page control, whose pages sit in an inner stack.
    QWidget *parent = lWidget->parentWidget();
    if (parent && ZulKindName(*parent).isEmpty() && parent != lForm && parent->parentWidget() &&
        qobject_cast<QTabWidget *>(parent->parentWidget()))
        parent = parent->parentWidget();
    record.insert(QStringLiteral("parent"), parent == lForm ? QString() : parent->objectName());
    record.insert(QStringLiteral("geometry"),
                  QJsonArray{lWidget->x(), lWidget->y(), lWidget->width(), lWidget->height()});
    record.insert(QStringLiteral("hidden"), lWidget->isHidden());
    // Only what differs from a new control of the kind: setting a property costs more than
    // reading a record.
    QJsonObject properties;
    for (const char *name : kKeptProperties) {
        const QString key = QString::fromLatin1(name);
        if (!TZulFormItemBase::isProperty(lWidget, key))
            continue;
        const QString value = TZulFormItemBase::getPropertyS(lWidget, key);
        if (!lFresh || !TZulFormItemBase::isProperty(lFresh, key) || TZulFormItemBase::getPropertyS(lFresh, key) != value)
            properties.insert(key, value);
    }
    record.insert(QStringLiteral("properties"), properties);
    QJsonObject looks;
    for (const TLook &look : kLooks) {
        if (!look.applies(lWidget))
            continue;
        const QJsonValue value = look.get(lWidget);
        if (!lFresh || !look.applies(lFresh) || look.get(lFresh) != value)
            looks.insert(QString::fromLatin1(look.name), value);
    }
    if (!looks.isEmpty())
        record.insert(QStringLiteral("looks"), looks);
    if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
        const int index = tabs->indexOf(lWidget);
        record.insert(QStringLiteral("tabtext"), tabs->tabText(index));
        record.insert(QStringLiteral("tabvisible"), tabs->isTabVisible(index));
        record.insert(QStringLiteral("tabcurrent"), tabs->currentIndex() == index);
        record.insert(QStringLiteral("tabindex"), index);
    }
    // Lines that a new control of the kind has as well (a colour list's) stay as it makes them.
    if (const QJsonArray lines = linesOf(lWidget); !lFresh || lines != linesOf(lFresh))
        record.insert(QStringLiteral("lines"), lines);
    return record;
}

// One control of a cache file, as read.
struct TCachedControl
{
    QString kind;
    const TZulFormKind *row = nullptr;  // null for a kind that is not known
    QString name;
    QString parent;
    int parentIndex = -1;      // the record of its parent, made before it; -1: the window
    bool parentInner = false;  // the parent is the inner panel of that record's scroll box
    QRect geometry;
    bool hidden = false;
    std::vector<TZulPropertyValue> properties;
    std::vector<std::pair<const TLook *, QJsonValue>> looks;
    struct TTab
    {
        QString text;
        bool visible = true;
        bool current = false;
        int index = 0;
    };
    std::optional<TTab> tab;  // on its page control
    std::optional<std::vector<TCachedLine>> lines;  // none: the lines a new control has
};

// What tells one state of a cache file from another without reading it: its size and the
// times it was last written and last replaced (a new file takes another's name by a rename).
struct TFileStamp
{
    qint64 size = -1;
    QDateTime modified;
    QDateTime changed;

    explicit TFileStamp(const QFileInfo &lFile)
        : size(lFile.size()), modified(lFile.lastModified()), changed(lFile.metadataChangeTime()) {}
    bool operator==(const TFileStamp &) const = default;
};

// A cache file as read, with the stamp it had then, and what the windows read from it share.
struct TCachedWindow
{
    TFileStamp stamp;
    QByteArray definition{};  // the digest of the definition text it was written from
    std::vector<TCachedControl> controls{};
    TZulFormCache::TShared shared{std::make_shared<TZulFormCache::TListRows>(), std::make_shared<TZulItemReadings>(), nullptr};
    // The definition last found to be the one it was written from: a window built from it
    // again is not digested again.
    mutable std::weak_ptr<const TXMLDocument> madeFromDocument{};
    mutable const IXMLNode *madeFromElement = nullptr;
};

// The digest of a definition's text: its form element as its file reads, end tag aside.
QByteArray digestOf(const TZulFormInfo &lDefinition)
{
    if (!lDefinition.E)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString &part : {lDefinition.E->FullTag(), lDefinition.E->getPlainText()})
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(part.utf16()), part.size() * qsizetype(sizeof(char16_t))));
    return hash.result().toHex();
}

bool madeFrom(const TCachedWindow &lWindow, const TZulFormInfo &lDefinition)
{
    if (lDefinition.Document && lWindow.madeFromElement == lDefinition.E &&
        lWindow.madeFromDocument.lock() == lDefinition.Document)
        return true;
    if (lWindow.definition.isEmpty() || lWindow.definition != digestOf(lDefinition))
        return false;
    lWindow.madeFromDocument = lDefinition.Document;
    lWindow.madeFromElement = lDefinition.E;
    return true;
}

TCachedControl controlOf(const QJsonObject &lRecord)
{
    TCachedControl control;
    control.name = lRecord.value(QStringLiteral("name")).toString();
    // The item panel is a plain layout panel.
    control.kind = control.name == QLatin1String("fFormLayout") ? QString::fromLatin1(kZulLayoutKind)
                                                                : lRecord.value(QStringLiteral("kind")).toString();
    control.row = ZulFormKind(control.kind);
    if (!control.row || !control.row->Make)
        throw ZulError(QStringLiteral("Class ") + control.kind + QStringLiteral(" not found"));
    control.parent = lRecord.value(QStringLiteral("parent")).toString();
    const QJsonArray geometry = lRecord.value(QStringLiteral("geometry")).toArray();
    control.geometry = QRect(geometry.at(0).toInt(), geometry.at(1).toInt(), geometry.at(2).toInt(), geometry.at(3).toInt());
    control.hidden = lRecord.value(QStringLiteral("hidden")).toBool();
    const QJsonObject properties = lRecord.value(QStringLiteral("properties")).toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        if (std::optional<TZulPropertyValue> property = TZulPropertyValue::Of(it.key(), it.value().toString()))
            control.properties.push_back(std::move(*property));
    const QJsonObject looks = lRecord.value(QStringLiteral("looks")).toObject();
    for (auto it = looks.begin(); it != looks.end(); ++it)
        if (const TLook *look = lookNamed(it.key()))
            control.looks.emplace_back(look, it.value());
    if (lRecord.contains(QStringLiteral("tabtext")))
        control.tab = TCachedControl::TTab{lRecord.value(QStringLiteral("tabtext")).toString(),
                                           lRecord.value(QStringLiteral("tabvisible")).toBool(true),
                                           lRecord.value(QStringLiteral("tabcurrent")).toBool(),
                                           lRecord.value(QStringLiteral("tabindex")).toInt()};
    if (lRecord.contains(QStringLiteral("lines"))) {
        control.lines.emplace();
        for (const QJsonValue &value : lRecord.value(QStringLiteral("lines")).toArray()) {
            const QJsonObject line = value.toObject();
            control.lines->push_back({line.value(QStringLiteral("t")).toString(), line.value(QStringLiteral("v")).toString(),
                                      line.value(QStringLiteral("i")).toBool()});
        }
    }
    return control;
}

// Gives each control the record of its parent: the last record of the parent's name before
// it. A scroll box's inner panel goes by "inner" and the box's name.
void findParents(std::vector<TCachedControl> &lControls)
{
    QHash<QString, std::pair<int, bool>> byName;
    for (int i = 0; i < int(lControls.size()); ++i) {
        TCachedControl &control = lControls[size_t(i)];
        if (!control.parent.isEmpty()) {
            const auto parent = byName.constFind(control.parent);
            if (parent == byName.cend())
                throw ZulError(QStringLiteral("Form cache: no parent for ") + control.name);
            std::tie(control.parentIndex, control.parentInner) = *parent;
        }
        byName.insert(control.name, {i, false});
        byName.insert(QStringLiteral("inner") + control.name, {i, true});
    }
}

// The cache file's controls, decoded once per state of the file: a window opened again takes
// them from memory without reading the file while its stamp stays the same. The stamp is
// taken before the file is read, so a file rewritten meanwhile is read again next time.
// Main thread, as the windows they are for.
std::shared_ptr<const TCachedWindow> readCache(const QFileInfo &lCacheFile)
{
    static QHash<QString, std::shared_ptr<const TCachedWindow>> read;
    const QString path = lCacheFile.filePath();
    const TFileStamp stamp(lCacheFile);
    if (auto known = read.value(path); known && lCacheFile.exists() && known->stamp == stamp)
        return known;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw ZulError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, in.errorString()));
    const QByteArray text = in.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (!document.isObject() && !document.isArray())
        throw ZulError(QStringLiteral("Form cache %1: %2").arg(path, error.errorString()));
    // A file of the older form, a bare array of controls, serves no definition.
    const QJsonObject file = document.object();
    auto window = std::make_shared<TCachedWindow>(TCachedWindow{.stamp = stamp});
    window->definition = file.value(QStringLiteral("definition")).toString().toLatin1();
    const QJsonArray records = file.value(QStringLiteral("controls")).toArray();
    window->controls.reserve(size_t(records.size()));
    for (const QJsonValue &value : records)
        window->controls.push_back(controlOf(value.toObject()));
    findParents(window->controls);
    auto items = std::make_shared<TZulFormCache::TItemTextsByName>();
    const QJsonObject texts = file.value(QStringLiteral("items")).toObject();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const QJsonArray pair = it.value().toArray();
        items->insert(it.key(), {pair.at(0).toString(), pair.at(1).toString()});
    }
    window->shared.ItemTexts = std::move(items);
    read.insert(path, window);
    return window;
}

// The controls made so far, by record; a scroll box is followed by its inner panel.
class TRestore
{
public:
    TRestore(QWidget *lForm, size_t lCount) : fForm(lForm) { fMade.reserve(lCount); }

    void restore(const TCachedControl &lRecord)
    {
        QWidget *parent = parentOf(lRecord);
        QWidget *control = lRecord.row->Make(parent, nullptr);
        if (!control)
            throw ZulError(QStringLiteral("Class ") + lRecord.kind + QStringLiteral(" not found"));
        control->setObjectName(lRecord.name);
        ZulSetKindName(*control, lRecord.kind);
        fMade.push_back(control);
        fControls.push_back({lRecord.name, control});
        if (auto *scroll = qobject_cast<QScrollArea *>(control)) {
            const QString inner = QStringLiteral("inner") + lRecord.name;
            scroll->widget()->setObjectName(inner);
            fControls.push_back({inner, scroll->widget()});
        }
        control->setGeometry(lRecord.geometry);
        if (lRecord.lines)
            setLines(control, *lRecord.lines);
        for (const TZulPropertyValue &property : lRecord.properties)
            property.SetOn(control);
        for (const auto &[look, value] : lRecord.looks)
            if (look->applies(control))
                look->set(control, value);
        if (lRecord.row->Build == TZulKindBuild::Sheet)
            if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
                placeTab(*tabs, lRecord.tab ? lRecord.tab->index : tabs->count() - 1);
                fSheets.push_back({tabs, control, lRecord.tab.value_or(TCachedControl::TTab{})});
            }
        if (lRecord.hidden)
            control->hide();
        else
            ZulShowMadeControl(control);
    }

    // Gives the pages their tabs' texts and visibility once every page is in its place, as a
    // page control built anew has them when its pages' settings are applied.
    void finishTabs()
    {
        for (const TSheet &sheet : fSheets) {
            const int index = sheet.tabs->indexOf(sheet.page);
            sheet.tabs->setTabText(index, sheet.tab.text);
            sheet.tabs->setTabVisible(index, sheet.tab.visible);
        }
        for (const TSheet &sheet : fSheets)
            if (sheet.tab.current)
                sheet.tabs->setCurrentWidget(sheet.page);
    }

    std::vector<TZulFormCache::TNamedControl> takeControls() { return std::move(fControls); }

private:
    struct TSheet
    {
        QTabWidget *tabs;
        QWidget *page;
        TCachedControl::TTab tab;
    };

    // Moves the page just added to lTabs among the pages made before it by the places they
    // had: a page control raises its current page, so its pages are recorded in no set order.
    void placeTab(QTabWidget &lTabs, int lIndex)
    {
        std::vector<int> &places = fTabPlaces[&lTabs];
        const int index = int(std::count_if(places.begin(), places.end(), [lIndex](int lPlace) { return lPlace < lIndex; }));
        places.insert(places.begin() + index, lIndex);
        if (const int added = lTabs.count() - 1; added != index)
            lTabs.tabBar()->moveTab(added, index);
    }

    QWidget *parentOf(const TCachedControl &lRecord) const
    {
        if (lRecord.parentIndex < 0)
            return fForm;
        QWidget *parent = fMade[size_t(lRecord.parentIndex)];
        if (!lRecord.parentInner)
            return parent;
        if (auto *scroll = qobject_cast<QScrollArea *>(parent))
            return scroll->widget();
        throw ZulError(QStringLiteral("Form cache: no parent for ") + lRecord.name);
    }

    QWidget *fForm;
    std::vector<QWidget *> fMade;      // one per record
    std::vector<TZulFormCache::TNamedControl> fControls;  // and the inner panels
    QHash<const QTabWidget *, std::vector<int>> fTabPlaces;  // the places of the pages made, in tab order
    std::vector<TSheet> fSheets;
};

} // namespace

namespace TZulFormCache {

void Save(const QString &lCacheFile, QWidget *lForm, const TZulFormInfo &lDefinition, const TItemTextsByName &lItems)
{
    if (!lForm)
        throw ZulError(QStringLiteral("Component is not assigned"));
    QJsonArray records;
    QWidget fresh;  // holds one new control per kind, to compare with
    QHash<QString, QWidget *> freshControls;
    for (QWidget *widget : lForm->findChildren<QWidget *>()) {
        const QString kind = ZulKindName(*widget);
        if (kind.isEmpty() && widget->objectName() != QLatin1String("fFormLayout"))
            continue;
        // A tab sheet is made only inside its page control.
        const TZulFormKind *row = ZulFormKind(kind);
        const bool sheet = row && row->Build == TZulKindBuild::Sheet;
        if (row && !sheet && !freshControls.contains(kind))
            freshControls.insert(kind, ZulCreateControl(kind, &fresh));
        // A control made only with its item (a grid, a page control) is made again by the item.
        if (row && !sheet && !freshControls.value(kind))
            continue;
        records.append(recordOf(widget, lForm, freshControls.value(kind)));
    }
    const QFileInfo target(lCacheFile);
    if (!target.absoluteDir().exists())
        throw ZulError(QStringLiteral("Folder \"%1\" does not exist").arg(target.absolutePath()));
    // Written beside and renamed over the old file: a crash never leaves half a cache.
    QSaveFile out(lCacheFile);
    if (!out.open(QIODevice::WriteOnly))
        throw ZulError(QStringLiteral("Cannot create file \"%1\". %2").arg(lCacheFile, out.errorString()));
    QJsonObject items;
    for (auto it = lItems.begin(); it != lItems.end(); ++it)
        items.insert(it.key(), QJsonArray{it->Default, it->Caption});
    const QJsonObject file{{QStringLiteral("definition"), QString::fromLatin1(digestOf(lDefinition))},
                           {QStringLiteral("controls"), records},
                           {QStringLiteral("items"), items}};
    out.write(QJsonDocument(file).toJson(QJsonDocument::Compact));
    if (!out.commit())
        throw ZulError(QStringLiteral("Cannot create file \"%1\". %2").arg(lCacheFile, out.errorString()));
}

std::shared_ptr<const TZulSharedLines> TListRows::Rows(const QString &lText,
                                                       const std::function<QList<QStandardItem *>()> &lMake)
{
    auto it = fRows.find(lText);
    if (it == fRows.end())
        it = fRows.insert(lText, std::make_shared<const TZulSharedLines>(lMake()));
    return *it;
}

std::optional<TLoaded> Load(const QFileInfo &lCacheFile, QWidget *lForm, const TZulFormInfo &lDefinition)
{
    if (!lForm)
        throw ZulError(QStringLiteral("Component is not assigned"));
    if (!lCacheFile.exists())
        return std::nullopt;
    std::shared_ptr<const TCachedWindow> window;
    try {
        window = readCache(lCacheFile);
    } catch (const ZulError &e) {
        // Cut short by a crash or a full disk, say: the window is built from its definition,
        // which writes the file again.
        qCWarning(lcZulFrameworkForms).noquote()
            << "form cache" << lCacheFile.filePath() << "cannot be read, the window is built anew:" << e.message();
        return std::nullopt;
    }
    if (!madeFrom(*window, lDefinition))
        return std::nullopt;
    for (QObject *child : lForm->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow()) {
            widget->hide();
            widget->setParent(nullptr);
            delete widget;
        }
    }
    TRestore made(lForm, window->controls.size());
    // The controls go in with the geometry their containers gave them when the file was written.
    const ZulAlign::THold arranged;
    for (const TCachedControl &control : window->controls)
        made.restore(control);
    made.finishTabs();
    return TLoaded{window->shared, made.takeControls()};
}

} // namespace TZulFormCache
