#include "framework/forms/ZulFormCache.h"

#include "core/ZulError.h"
#include "framework/forms/ZulChoiceBox.h"
#include "framework/forms/ZulFormKinds.h"
#include "framework/forms/ZulFormsBase.h"

#include <QComboBox>
#include <QDateTime>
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
#include <QTabWidget>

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
    "padding.top",  "padding.bottom", "AlignWithMargins", "Align"};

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
    if (auto *label = qobject_cast<QLabel *>(lWidget))
        record.insert(QStringLiteral("alignment"), int(label->alignment()));
    if (auto *edit = qobject_cast<QLineEdit *>(lWidget))
        record.insert(QStringLiteral("password"), edit->echoMode() == QLineEdit::Password);
    if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
        const int index = tabs->indexOf(lWidget);
        record.insert(QStringLiteral("tabtext"), tabs->tabText(index));
        record.insert(QStringLiteral("tabvisible"), tabs->isTabVisible(index));
    }
    const QJsonArray lines = linesOf(lWidget);
    if (!lines.isEmpty())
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
    std::optional<int> alignment;
    bool password = false;
    std::optional<std::pair<QString, bool>> tab;  // text and visibility on its page control
    std::vector<TCachedLine> lines;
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
    std::vector<TCachedControl> controls;
    TZulFormCache::TShared shared{std::make_shared<TZulFormCache::TListRows>(), std::make_shared<TZulItemReadings>()};
};

TCachedControl controlOf(const QJsonObject &lRecord)
{
    TCachedControl control;
    control.name = lRecord.value(QStringLiteral("name")).toString();
    // The item panel is a plain layout panel.
    control.kind = control.name == QLatin1String("fFormLayout") ? QString::fromLatin1(kZulLayoutKind)
                                                                : lRecord.value(QStringLiteral("kind")).toString();
    control.row = ZulFormKind(control.kind);
    control.parent = lRecord.value(QStringLiteral("parent")).toString();
    const QJsonArray geometry = lRecord.value(QStringLiteral("geometry")).toArray();
    control.geometry = QRect(geometry.at(0).toInt(), geometry.at(1).toInt(), geometry.at(2).toInt(), geometry.at(3).toInt());
    control.hidden = lRecord.value(QStringLiteral("hidden")).toBool();
    const QJsonObject properties = lRecord.value(QStringLiteral("properties")).toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        if (std::optional<TZulPropertyValue> property = TZulPropertyValue::Of(it.key(), it.value().toString()))
            control.properties.push_back(std::move(*property));
    if (lRecord.contains(QStringLiteral("alignment")))
        control.alignment = lRecord.value(QStringLiteral("alignment")).toInt();
    control.password = lRecord.value(QStringLiteral("password")).toBool();
    if (lRecord.contains(QStringLiteral("tabtext")))
        control.tab = std::pair{lRecord.value(QStringLiteral("tabtext")).toString(),
                                lRecord.value(QStringLiteral("tabvisible")).toBool(true)};
    for (const QJsonValue &value : lRecord.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject line = value.toObject();
        control.lines.push_back({line.value(QStringLiteral("t")).toString(), line.value(QStringLiteral("v")).toString(),
                                 line.value(QStringLiteral("i")).toBool()});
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
    if (!document.isArray())
        throw ZulError(QStringLiteral("Form cache %1: %2").arg(path, error.errorString()));
    auto window = std::make_shared<TCachedWindow>(TCachedWindow{stamp, {}});
    const QJsonArray records = document.array();
    window->controls.reserve(size_t(records.size()));
    for (const QJsonValue &value : records)
        window->controls.push_back(controlOf(value.toObject()));
    findParents(window->controls);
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
        QWidget *control = lRecord.row && lRecord.row->Make ? lRecord.row->Make(parent, nullptr) : nullptr;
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
        setLines(control, lRecord.lines);
        for (const TZulPropertyValue &property : lRecord.properties)
            property.SetOn(control);
        if (lRecord.alignment)
            if (auto *label = qobject_cast<QLabel *>(control))
                label->setAlignment(Qt::Alignment(*lRecord.alignment));
        if (lRecord.password)
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                edit->setEchoMode(QLineEdit::Password);
        if (lRecord.row->Build == TZulKindBuild::Sheet)
            if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
                const int index = tabs->indexOf(control);
                tabs->setTabText(index, lRecord.tab ? lRecord.tab->first : QString());
                tabs->setTabVisible(index, lRecord.tab ? lRecord.tab->second : true);
            }
        if (lRecord.hidden)
            control->hide();
        else
            ZulShowMadeControl(control);
    }

    std::vector<TZulFormCache::TNamedControl> takeControls() { return std::move(fControls); }

private:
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
};

} // namespace

namespace TZulFormCache {

bool IsFresh(const QFileInfo &lCacheFile, const QString &lDefinitionFile)
{
    return lCacheFile.exists() && lCacheFile.lastModified() >= QFileInfo(lDefinitionFile).lastModified();
}

void Save(const QString &lCacheFile, QWidget *lForm)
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
    QSaveFile out(lCacheFile);
    if (!out.open(QIODevice::WriteOnly))
        throw ZulError(QStringLiteral("Cannot create file \"%1\". %2").arg(lCacheFile, out.errorString()));
    out.write(QJsonDocument(records).toJson(QJsonDocument::Compact));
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

TLoaded Load(const QFileInfo &lCacheFile, QWidget *lForm)
{
    if (!lForm)
        throw ZulError(QStringLiteral("Component is not assigned"));
    const std::shared_ptr<const TCachedWindow> window = readCache(lCacheFile);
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
    return {window->shared, made.takeControls()};
}

} // namespace TZulFormCache
