#include "framework/forms/ZulFormCache.h"

#include "core/ZulError.h"
#include "framework/forms/ZulFormsVCL.h"

#include <QComboBox>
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
    if (auto *combo = qobject_cast<QComboBox *>(lControl))
        for (int i = 0; i < combo->count(); ++i)
            add(combo->itemText(i), combo->itemData(i, kValueRole), combo->itemData(i, kHasItemRole));
    if (auto *list = qobject_cast<QListWidget *>(lControl))
        for (int i = 0; i < list->count(); ++i)
            add(list->item(i)->text(), list->item(i)->data(kValueRole), list->item(i)->data(kHasItemRole));
    return lines;
}

void setLines(QObject *lControl, const QJsonArray &lLines)
{
    auto *combo = qobject_cast<QComboBox *>(lControl);
    auto *list = qobject_cast<QListWidget *>(lControl);
    if (combo)
        combo->clear();
    if (list)
        list->clear();
    // A combo box takes its lines in one step.
    QList<QStandardItem *> rows;
    for (const QJsonValue &value : lLines) {
        const QJsonObject line = value.toObject();
        const QString text = line.value(QStringLiteral("t")).toString();
        if (combo) {
            auto *row = new QStandardItem(text);
            row->setData(line.value(QStringLiteral("v")).toString(), kValueRole);
            row->setData(line.value(QStringLiteral("i")).toBool(), kHasItemRole);
            rows.append(row);
        } else if (list) {
            auto *item = new QListWidgetItem(text, list);
            item->setData(kValueRole, line.value(QStringLiteral("v")).toString());
            item->setData(kHasItemRole, line.value(QStringLiteral("i")).toBool());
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
    record.insert(QStringLiteral("kind"), lWidget->property(kZulKindProperty).toString());
    record.insert(QStringLiteral("name"), lWidget->objectName());
    // A tab sheet's parent is its page control, whose pages sit in an inner stack.
    QWidget *parent = lWidget->parentWidget();
    if (parent && !parent->property(kZulKindProperty).isValid() && parent != lForm && parent->parentWidget() &&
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

// The controls made so far by name; the window itself under the empty name.
using TMade = QHash<QString, QWidget *>;

void restore(const QJsonObject &lRecord, TMade &lMade)
{
    const QString kind = lRecord.value(QStringLiteral("kind")).toString();
    const QString name = lRecord.value(QStringLiteral("name")).toString();
    QWidget *parent = lMade.value(lRecord.value(QStringLiteral("parent")).toString());
    if (!parent)
        throw ZulError(QStringLiteral("Form cache: no parent for ") + name);
    QWidget *control = ZulCreateControl(kind, parent);
    if (!control)
        throw ZulError(QStringLiteral("Class ") + kind + QStringLiteral(" not found"));
    control->setObjectName(name);
    control->setProperty(kZulKindProperty, kind);
    lMade.insert(name, control);
    if (auto *scroll = qobject_cast<QScrollArea *>(control)) {
        scroll->widget()->setObjectName(QStringLiteral("inner") + name);
        lMade.insert(scroll->widget()->objectName(), scroll->widget());
    }
    const QJsonArray geometry = lRecord.value(QStringLiteral("geometry")).toArray();
    control->setGeometry(geometry.at(0).toInt(), geometry.at(1).toInt(), geometry.at(2).toInt(), geometry.at(3).toInt());
    setLines(control, lRecord.value(QStringLiteral("lines")).toArray());
    const QJsonObject properties = lRecord.value(QStringLiteral("properties")).toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        TZulFormItemBase::setPropertyS(control, it.key(), it.value().toString());
    if (auto *label = qobject_cast<QLabel *>(control); label && lRecord.contains(QStringLiteral("alignment")))
        label->setAlignment(Qt::Alignment(lRecord.value(QStringLiteral("alignment")).toInt()));
    if (auto *edit = qobject_cast<QLineEdit *>(control); edit && lRecord.value(QStringLiteral("password")).toBool())
        edit->setEchoMode(QLineEdit::Password);
    if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
        const int index = tabs->indexOf(control);
        tabs->setTabText(index, lRecord.value(QStringLiteral("tabtext")).toString());
        tabs->setTabVisible(index, lRecord.value(QStringLiteral("tabvisible")).toBool(true));
    }
    // The item panel stays hidden while the controls go in; building the window shows it.
    control->setVisible(!lRecord.value(QStringLiteral("hidden")).toBool() && name != QLatin1String("fFormLayout"));
}

} // namespace

namespace TZulFormCache {

bool IsFresh(const QString &lCacheFile, const QString &lDefinitionFile)
{
    const QFileInfo cache(lCacheFile);
    return cache.exists() && cache.lastModified() >= QFileInfo(lDefinitionFile).lastModified();
}

void Save(const QString &lCacheFile, QWidget *lForm)
{
    if (!lForm)
        throw ZulError(QStringLiteral("Component is not assigned"));
    QJsonArray records;
    QWidget fresh;  // holds one new control per kind, to compare with
    QHash<QString, QWidget *> freshControls;
    for (QWidget *widget : lForm->findChildren<QWidget *>()) {
        const QString kind = widget->property(kZulKindProperty).toString();
        if (kind.isEmpty() && widget->objectName() != QLatin1String("fFormLayout"))
            continue;
        // A tab sheet is made only inside its page control.
        const TZulFormKind *row = ZulFormKind(kind);
        if (row && row->Build != TZulKindBuild::Sheet && !freshControls.contains(kind))
            freshControls.insert(kind, ZulCreateControl(kind, &fresh));
        records.append(recordOf(widget, lForm, freshControls.value(kind)));
    }
    QSaveFile out(lCacheFile);
    if (!out.open(QIODevice::WriteOnly))
        throw ZulError(QStringLiteral("Cannot create file \"%1\". %2").arg(lCacheFile, out.errorString()));
    out.write(QJsonDocument(records).toJson(QJsonDocument::Compact));
    if (!out.commit())
        throw ZulError(QStringLiteral("Cannot create file \"%1\". %2").arg(lCacheFile, out.errorString()));
}

void Load(const QString &lCacheFile, QWidget *lForm)
{
    if (!lForm)
        throw ZulError(QStringLiteral("Component is not assigned"));
    QFile in(lCacheFile);
    if (!in.open(QIODevice::ReadOnly))
        throw ZulError(QStringLiteral("Cannot open file \"%1\". %2").arg(lCacheFile, in.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &error);
    if (!document.isArray())
        throw ZulError(QStringLiteral("Form cache %1: %2").arg(lCacheFile, error.errorString()));
    for (QObject *child : lForm->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow()) {
            widget->hide();
            widget->setParent(nullptr);
            delete widget;
        }
    }
    TMade made{{QString(), lForm}};
    for (const QJsonValue &value : document.array()) {
        QJsonObject record = value.toObject();
        if (record.value(QStringLiteral("name")).toString() == QLatin1String("fFormLayout"))
            record.insert(QStringLiteral("kind"), QLatin1String(kZulLayoutKind));
        restore(record, made);
    }
}

} // namespace TZulFormCache
