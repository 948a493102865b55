// The lists of the window classes: TStrings (the lines of a memo, the items of a list or
// combo box, reached live through the control) and the tree view with its nodes. A node is
// reached by a number it keeps in the tree, never by its address: a script that keeps a node
// after it was deleted, or after its tree went, gets a run error.
#include "framework/forms/ZulChoiceBox.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/script/ZulPascalSurfaceWidgets.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ZulPascalWidgets;

namespace {

[[noreturn]] void indexError(int64_t lIndex)
{
    throw TScriptValueError(QStringLiteral("EStringListError"), QStringLiteral("List index out of bounds (%1)").arg(lIndex));
}

// The lines of one control, read and changed in place. A memo's text ending in a line break
// has no empty last line, as the original memo counts them.
class TControlLines
{
public:
    explicit TControlLines(QObject *lControl)
        : fMemo(qobject_cast<QPlainTextEdit *>(lControl)), fList(qobject_cast<QListWidget *>(lControl)),
          fCombo(ZulComboLines(lControl))
    {
        if (!fMemo && !fList && !fCombo)
            throw TScriptValueError(QStringLiteral("EInvalidCast"), QStringLiteral("Invalid class typecast"));
    }

    int count() const
    {
        if (fList)
            return fList->count();
        if (fCombo)
            return fCombo->count();
        return int(memoLines().size());
    }
    QString at(int64_t i) const
    {
        check(i);
        if (fList)
            return fList->item(int(i))->text();
        if (fCombo)
            return fCombo->itemText(int(i));
        return memoLines().at(i);
    }
    void set(int64_t i, const QString &lText)
    {
        check(i);
        if (fList)
            fList->item(int(i))->setText(lText);
        else if (fCombo)
            fCombo->setItemText(int(i), lText);
        else
            changeMemo([&](QStringList &lines) { lines[i] = lText; });
    }
    void insert(int64_t i, const QString &lText)
    {
        if (i < 0 || i > count())
            indexError(i);
        if (fList)
            fList->insertItem(int(i), lText);
        else if (fCombo)
            fCombo->insertItem(int(i), lText);
        else
            changeMemo([&](QStringList &lines) { lines.insert(i, lText); });
    }
    // Appends a line; a memo's text is extended, not set anew, so a long log stays cheap.
    int add(const QString &lText)
    {
        if (!fMemo) {
            insert(count(), lText);
            return count() - 1;
        }
        QTextDocument *doc = fMemo->document();
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        if (!doc->isEmpty() && !doc->lastBlock().text().isEmpty())
            cursor.insertBlock();
        cursor.insertText(lText);
        return count() - 1;
    }
    void remove(int64_t i)
    {
        check(i);
        if (fList)
            delete fList->takeItem(int(i));
        else if (fCombo)
            fCombo->removeItem(int(i));
        else
            changeMemo([&](QStringList &lines) { lines.removeAt(i); });
    }
    void clear()
    {
        if (fList)
            fList->clear();
        else if (fCombo)
            fCombo->clear();
        else
            fMemo->clear();
    }
    QStringList all() const
    {
        QStringList lines;
        for (int i = 0, n = count(); i < n; ++i)
            lines << at(i);
        return lines;
    }
    void setAll(const QStringList &lLines)
    {
        if (fMemo) {
            fMemo->setPlainText(lLines.join(QLatin1Char('\n')));
            return;
        }
        clear();
        for (const QString &line : lLines)
            insert(count(), line);
    }

private:
    void check(int64_t i) const
    {
        if (i < 0 || i >= count())
            indexError(i);
    }
    QStringList memoLines() const
    {
        QStringList lines = fMemo->toPlainText().split(QLatin1Char('\n'));
        if (lines.constLast().isEmpty())
            lines.removeLast();
        return lines;
    }
    template <class Change>
    void changeMemo(Change lChange)
    {
        QStringList lines = memoLines();
        lChange(lines);
        fMemo->setPlainText(lines.join(QLatin1Char('\n')));
    }

    QPlainTextEdit *fMemo;
    QListWidget *fList;
    QComboBox *fCombo;
};

const TScriptClass *gStrings = nullptr;

TControlLines lines(void *p)
{
    return TControlLines(object(p));
}

void addStrings(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TStrings"));
    gStrings = &c;
    c.method(QStringLiteral("Add"), {1, 1, 0},
             [](void *p, TScriptArgs &a) { return TScriptValue(int64_t(lines(p).add(a[0].toString()))); });
    c.method(QStringLiteral("Insert"), {2, 2, 0}, [](void *p, TScriptArgs &a) {
        lines(p).insert(a[0].toInt(), a[1].toString());
        return TScriptValue();
    });
    c.method(QStringLiteral("Delete"), {1, 1, 0}, [](void *p, TScriptArgs &a) {
        lines(p).remove(a[0].toInt());
        return TScriptValue();
    });
    c.method(QStringLiteral("Clear"), {0, 0, 0}, [](void *p, TScriptArgs &) {
        lines(p).clear();
        return TScriptValue();
    });
    c.method(QStringLiteral("IndexOf"), {1, 1, 0}, [](void *p, TScriptArgs &a) {
        const QStringList all = lines(p).all();
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all[i].compare(a[0].toString(), Qt::CaseInsensitive) == 0)
                return TScriptValue(int64_t(i));
        return TScriptValue(int64_t(-1));
    });
    c.property(QStringLiteral("Count"), 0, [](void *p, TScriptArgs &) { return TScriptValue(int64_t(lines(p).count())); });
    c.property(
        QStringLiteral("Strings"), 1, [](void *p, TScriptArgs &a) { return TScriptValue(lines(p).at(a[0].toInt())); },
        [](void *p, TScriptArgs &a, const TScriptValue &v) { lines(p).set(a[0].toInt(), v.toString()); }, true);
    // The lines each ended by CR LF, as a string list's Text.
    c.property(
        QStringLiteral("Text"), 0,
        [](void *p, TScriptArgs &) { return TScriptValue(ZulLinesText(lines(p).all())); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { lines(p).setAll(ZulTextLines(v.toString())); });
    ZulBindLinesTransfer(
        c, [](void *p) { return lines(p).all(); }, [](void *p, const QStringList &lLines) { lines(p).setAll(lLines); });
}

// ---- The tree view

constexpr int kNodeIdRole = Qt::UserRole + 50;

// A node as scripts hold it: its tree and the number it keeps there.
struct TZulScriptTreeNode
{
    QPointer<QTreeWidget> Tree;
    quint64 Id = 0;
};

const TScriptClass *gNode = nullptr;
const TScriptClass *gNodes = nullptr;

quint64 idOf(QTreeWidgetItem &lItem)
{
    static quint64 next = 0;
    const QVariant id = lItem.data(0, kNodeIdRole);
    if (id.isValid())
        return id.toULongLong();
    lItem.setData(0, kNodeIdRole, ++next);
    return next;
}

TScriptValue nodeValue(QTreeWidget *lTree, QTreeWidgetItem *lItem)
{
    if (!lItem)
        return TScriptValue::nil();
    return TScriptValue::object(new TZulScriptTreeNode{lTree, idOf(*lItem)}, gNode, true);
}

[[noreturn]] void nodeGone()
{
    throw TScriptValueError(QStringLiteral("EAccessViolation"), QStringLiteral("Access to an object that was freed"));
}

QTreeWidgetItem *find(QTreeWidget &lTree, quint64 lId)
{
    for (QTreeWidgetItemIterator it(&lTree); *it; ++it)
        if ((*it)->data(0, kNodeIdRole).toULongLong() == lId)
            return *it;
    return nullptr;
}

TZulScriptTreeNode &node(void *p)
{
    return *static_cast<TZulScriptTreeNode *>(p);
}

QTreeWidgetItem &itemOf(void *p)
{
    TZulScriptTreeNode &n = node(p);
    QTreeWidgetItem *item = n.Tree ? find(*n.Tree, n.Id) : nullptr;
    if (!item)
        nodeGone();
    return *item;
}

// The item of a node argument in lTree; null for nil. A node of another tree is an error.
QTreeWidgetItem *itemArg(QTreeWidget &lTree, const TScriptValue &lValue)
{
    TZulScriptTreeNode *n = ZulPascalBind::instanceOf<TZulScriptTreeNode>(lValue);
    if (!n)
        return nullptr;
    if (n->Tree != &lTree)
        throw TScriptValueError(QStringLiteral("ETreeViewError"), QStringLiteral("The node is not of this tree"));
    QTreeWidgetItem *item = find(lTree, n->Id);
    if (!item)
        nodeGone();
    return item;
}

QTreeWidget &tree(void *p)
{
    if (auto *t = qobject_cast<QTreeWidget *>(object(p)))
        return *t;
    throw TScriptValueError(QStringLiteral("EInvalidCast"), QStringLiteral("Invalid class typecast"));
}

// Adds a node with lText under lParent (at the top level for null).
TScriptValue addNode(QTreeWidget &lTree, QTreeWidgetItem *lParent, const QString &lText)
{
    auto *item = lParent ? new QTreeWidgetItem(lParent) : new QTreeWidgetItem(&lTree);
    item->setText(0, lText);
    return nodeValue(&lTree, item);
}

QTreeWidgetItem *nodeAt(QTreeWidget &lTree, int64_t lIndex)
{
    int64_t i = 0;
    for (QTreeWidgetItemIterator it(&lTree); *it; ++it, ++i)
        if (i == lIndex)
            return *it;
    throw TScriptValueError(QStringLiteral("ETreeViewError"), QStringLiteral("List index out of bounds (%1)").arg(lIndex));
}

void addNodes(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TTreeNodes"));
    gNodes = &c;
    // Add puts the node last among Sibling's siblings, AddChild last among Parent's children;
    // nil means the top level.
    c.method(QStringLiteral("Add"), {2, 2, 0}, [](void *p, TScriptArgs &a) {
        QTreeWidgetItem *sibling = itemArg(tree(p), a[0]);
        return addNode(tree(p), sibling ? sibling->parent() : nullptr, a[1].toString());
    });
    c.method(QStringLiteral("AddChild"), {2, 2, 0},
             [](void *p, TScriptArgs &a) { return addNode(tree(p), itemArg(tree(p), a[0]), a[1].toString()); });
    c.method(QStringLiteral("Clear"), {0, 0, 0}, [](void *p, TScriptArgs &) {
        tree(p).clear();
        return TScriptValue();
    });
    c.method(QStringLiteral("GetFirstNode"), {0, 0, 0},
             [](void *p, TScriptArgs &) { return nodeValue(&tree(p), tree(p).topLevelItem(0)); });
    c.property(QStringLiteral("Count"), 0, [](void *p, TScriptArgs &) {
        int64_t n = 0;
        for (QTreeWidgetItemIterator it(&tree(p)); *it; ++it)
            ++n;
        return TScriptValue(n);
    });
    c.property(
        QStringLiteral("Item"), 1,
        [](void *p, TScriptArgs &a) { return nodeValue(&tree(p), nodeAt(tree(p), a[0].toInt())); }, {}, true);
}

void addNode(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TTreeNode"));
    gNode = &c;
    ZulScriptClassOf<TZulScriptTreeNode> = &c;
    ZulBindDestructor<TZulScriptTreeNode>(c);
    c.property(
        QStringLiteral("Text"), 0, [](void *p, TScriptArgs &) { return TScriptValue(itemOf(p).text(0)); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { itemOf(p).setText(0, v.toString()); });
    c.property(QStringLiteral("Count"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue(int64_t(itemOf(p).childCount())); });
    c.property(
        QStringLiteral("Item"), 1,
        [](void *p, TScriptArgs &a) {
            const int64_t i = a[0].toInt();
            if (i < 0 || i >= itemOf(p).childCount())
                throw TScriptValueError(QStringLiteral("ETreeViewError"),
                                        QStringLiteral("List index out of bounds (%1)").arg(i));
            return nodeValue(node(p).Tree, itemOf(p).child(int(i)));
        },
        {}, true);
    c.property(QStringLiteral("Parent"), 0,
               [](void *p, TScriptArgs &) { return nodeValue(node(p).Tree, itemOf(p).parent()); });
    c.property(QStringLiteral("HasChildren"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue(itemOf(p).childCount() > 0); });
    c.property(QStringLiteral("Index"), 0, [](void *p, TScriptArgs &) {
        QTreeWidgetItem &item = itemOf(p);
        const int index = item.parent() ? item.parent()->indexOfChild(&item)
                                        : item.treeWidget()->indexOfTopLevelItem(&item);
        return TScriptValue(int64_t(index));
    });
    c.property(QStringLiteral("Level"), 0, [](void *p, TScriptArgs &) {
        int64_t level = 0;
        for (QTreeWidgetItem *up = itemOf(p).parent(); up; up = up->parent())
            ++level;
        return TScriptValue(level);
    });
    c.property(
        QStringLiteral("Expanded"), 0, [](void *p, TScriptArgs &) { return TScriptValue(itemOf(p).isExpanded()); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { itemOf(p).setExpanded(v.toBool()); });
    c.property(
        QStringLiteral("Selected"), 0,
        [](void *p, TScriptArgs &) {
            QTreeWidgetItem &item = itemOf(p);
            return TScriptValue(item.treeWidget()->currentItem() == &item);
        },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            QTreeWidgetItem &item = itemOf(p);
            if (v.toBool())
                item.treeWidget()->setCurrentItem(&item);
            else if (item.treeWidget()->currentItem() == &item)
                item.treeWidget()->setCurrentItem(nullptr);
        });
    c.method(QStringLiteral("Delete"), {0, 0, 0}, [](void *p, TScriptArgs &) {
        delete &itemOf(p);
        return TScriptValue();
    });
    const auto expand = [](QTreeWidgetItem &lItem, bool lOpen, bool lRecurse, const auto &self) -> void {
        lItem.setExpanded(lOpen);
        if (lRecurse)
            for (int i = 0; i < lItem.childCount(); ++i)
                self(*lItem.child(i), lOpen, true, self);
    };
    c.method(QStringLiteral("Expand"), {1, 1, 0}, [expand](void *p, TScriptArgs &a) {
        expand(itemOf(p), true, a[0].toBool(), expand);
        return TScriptValue();
    });
    c.method(QStringLiteral("Collapse"), {1, 1, 0}, [expand](void *p, TScriptArgs &a) {
        expand(itemOf(p), false, a[0].toBool(), expand);
        return TScriptValue();
    });
}

void addTreeView(TScriptLibrary &lib)
{
    TScriptClass &c = controlClass(lib, "TTreeView");
    ZulScriptClassOf<QTreeWidget> = &c;
    ZulScriptRegisterQtClass(QTreeWidget::staticMetaObject, c);
    bindConstructor(c, [](QWidget *lOwner) {
        auto *made = new QTreeWidget(lOwner);
        made->setHeaderHidden(true);
        made->resize(121, 97);
        return made;
    });
    c.property(QStringLiteral("Items"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue::qobject(&tree(p), gNodes); });
    c.property(
        QStringLiteral("Selected"), 0,
        [](void *p, TScriptArgs &) { return nodeValue(&tree(p), tree(p).currentItem()); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { tree(p).setCurrentItem(itemArg(tree(p), v)); });
    c.method(QStringLiteral("FullExpand"), {0, 0, 0}, [](void *p, TScriptArgs &) {
        tree(p).expandAll();
        return TScriptValue();
    });
    c.method(QStringLiteral("FullCollapse"), {0, 0, 0}, [](void *p, TScriptArgs &) {
        tree(p).collapseAll();
        return TScriptValue();
    });
    // OnChange(Sender, Node): the selected node changed.
    bindEvent(c, "OnChange", [](QObject *o, TZulScriptEvents &e) {
        auto *view = qobject_cast<QTreeWidget *>(o);
        if (view)
            QObject::connect(view, &QTreeWidget::currentItemChanged, &e, [&e, view](QTreeWidgetItem *lCurrent) {
                e.fire(QStringLiteral("OnChange"), {nodeValue(view, lCurrent)});
            });
    });
    const auto onItem = [](const char *lEvent, void (QTreeWidget::*lSignal)(QTreeWidgetItem *, int)) {
        const QString event = QString::fromLatin1(lEvent);
        return [event, lSignal](QObject *o, TZulScriptEvents &e) {
            if (auto *view = qobject_cast<QTreeWidget *>(o))
                QObject::connect(view, lSignal, &e, [&e, event] { e.fire(event); });
        };
    };
    bindEvent(c, "OnClick", onItem("OnClick", &QTreeWidget::itemClicked));
    bindEvent(c, "OnDblClick", onItem("OnDblClick", &QTreeWidget::itemDoubleClicked));
}

} // namespace

void ZulPascalWidgets::bindLines(TScriptClass &c, const char *lName)
{
    c.property(QString::fromLatin1(lName), 0,
               [](void *p, TScriptArgs &) { return TScriptValue::qobject(object(p), gStrings); });
}

void ZulPascalSurfaceWidgetLists(TScriptLibrary &lib)
{
    addStrings(lib);
    addNodes(lib);
    addNode(lib);
    addTreeView(lib);
}
