#include "framework/forms/ZulFormsVCL.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"
#include "framework/ZulAppContext.h"
#include "framework/ZulFiles.h"
#include "framework/ZulLang.h"
#include "framework/forms/ZulChoiceBox.h"
#include "framework/forms/ZulFormCache.h"
#include "framework/forms/ZulFormScripts.h"
#include "framework/forms/ZulFormsGrid.h"
#include "framework/html/ZulHtmlLabel.h"
#include "framework/html/ZulHtmlPanel.h"
#include "framework/ZulScriptBoundary.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include <atomic>
#include <climits>

namespace {

const int kValueRole = kZulValueRole;
const int kHasItemRole = kZulHasItemRole;

// Unnamed menu items are numbered over the whole process.
std::atomic<int32_t> gMenuItemCounter{0};

bool given(const QString &lText)
{
    return lText != kZulEmpty;
}

// The lines of lText: "|", carriage returns and line feeds break lines, a run of them breaks
// once, and a break at the end adds no empty line. Views into lText.
QList<QStringView> listLines(QStringView lText)
{
    const auto breaks = [](QChar c) { return c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < lText.size(); ++i) {
        if (!breaks(lText[i]))
            continue;
        if (i == 0 || !breaks(lText[i - 1]))
            lines.append(lText.mid(start, i - start));
        start = i + 1;
    }
    lines.append(lText.mid(start));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The list of a choice-only combo box or a list box, one interface for both.
struct TLineList
{
    QComboBox *combo = nullptr;
    QListWidget *list = nullptr;

    // The lines of lControl, a choice box's pending lines put in.
    explicit TLineList(QObject *lControl) : combo(ZulComboLines(lControl)), list(qobject_cast<QListWidget *>(lControl)) {}
    // The lines of lControl as they stand, a choice box's pending lines left pending: enough to
    // choose no line.
    struct TAsTheyStand {};
    TLineList(QObject *lControl, TAsTheyStand)
        : combo(qobject_cast<QComboBox *>(lControl)), list(qobject_cast<QListWidget *>(lControl)) {}
    bool valid() const { return combo || list; }
    int count() const { return combo ? combo->count() : list->count(); }
    QString text(int i) const { return combo ? combo->itemText(i) : list->item(i)->text(); }
    QVariant data(int i, int role) const { return combo ? combo->itemData(i, role) : list->item(i)->data(role); }
    int current() const { return combo ? combo->currentIndex() : list->currentRow(); }
    void select(int i) const { combo ? combo->setCurrentIndex(i) : list->setCurrentRow(i); }
    // An empty list is left as it is: clearing it would change nothing.
    void clear() const
    {
        if (count() > 0)
            combo ? combo->clear() : list->clear();
    }
    void add(const QString &lCaption, const QString &lValue, bool lHasItem) const
    {
        if (combo) {
            combo->addItem(lCaption);
            combo->setItemData(combo->count() - 1, lValue, kValueRole);
            combo->setItemData(combo->count() - 1, lHasItem, kHasItemRole);
        } else {
            auto *item = new QListWidgetItem(lCaption, list);
            item->setData(kValueRole, lValue);
            item->setData(kHasItemRole, lHasItem);
        }
    }
    struct TLine
    {
        QString caption;
        QString value;
    };
    // A combo box's model when it is the standard one, whose rows are set in one step.
    QStandardItemModel *standardModel() const
    {
        return combo ? qobject_cast<QStandardItemModel *>(combo->model()) : nullptr;
    }
    // The rows of a combo box holding lLines: each a copy of one that holds what all rows
    // share and has its text and value in place, set without growing the row's data.
    static QList<QStandardItem *> rowsOf(const QList<TLine> &lLines, bool lHasItems)
    {
        QStandardItem prototype;
        prototype.setData(lHasItems, kHasItemRole);
        prototype.setText(QString());
        prototype.setData(QString(), kValueRole);
        QList<QStandardItem *> rows;
        rows.reserve(lLines.size());
        for (const TLine &line : lLines) {
            QStandardItem *row = prototype.clone();
            row->setText(line.caption);
            row->setData(line.value, kValueRole);
            rows.append(row);
        }
        return rows;
    }
    bool holds(int i, const QString &lCaption, const QString &lValue, bool lHasItem) const
    {
        return text(i) == lCaption && data(i, kValueRole).toString() == lValue &&
               data(i, kHasItemRole).toBool() == lHasItem;
    }
    // The lines replaced, nothing selected; a list that already holds exactly these lines is
    // left as it is. No change events: the list is set, not chosen from.
    void replace(const QList<TLine> &lLines, bool lHasItems) const
    {
        bool same = count() == lLines.size();
        for (int i = 0; same && i < count(); ++i)
            same = holds(i, lLines[i].caption, lLines[i].value, lHasItems);
        const QSignalBlocker blocker(combo ? static_cast<QObject *>(combo) : list);
        if (!same) {
            clear();
            if (QStandardItemModel *model = standardModel()) {
                model->invisibleRootItem()->appendRows(rowsOf(lLines, lHasItems));
            } else {
                for (const TLine &line : lLines)
                    add(line.caption, line.value, lHasItems);
            }
        }
        select(-1);
    }
    QString valueOf(int i) const { return data(i, kHasItemRole).toBool() ? data(i, kValueRole).toString() : text(i); }
    // The first line whose value is lValue exactly, or without a value of its own whose text
    // is lValue in any case.
    int findValue(const QString &lValue) const
    {
        for (int i = 0; i < count(); ++i) {
            if (data(i, kHasItemRole).toBool() ? data(i, kValueRole).toString() == lValue
                                               : text(i).compare(lValue, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};

// The lines of a list text: "$$value:caption|..." (a line without a colon is its own value)
// or "@@caption|..." (lines without values).
QList<TLineList::TLine> linesOf(const QString &lText)
{
    const bool withValues = lText.startsWith(QLatin1String("$$"));
    QList<TLineList::TLine> lines;
    for (const QStringView line : listLines(QStringView(lText).mid(2))) {
        const qsizetype colon = withValues ? line.indexOf(QLatin1Char(':')) : -1;
        const QString whole = colon < 0 ? line.toString() : QString();
        if (!withValues)
            lines.append({whole, QString()});
        else
            lines.append(colon < 0 ? TLineList::TLine{whole, whole}
                                   : TLineList::TLine{line.mid(colon + 1).toString(), line.left(colon).toString()});
    }
    return lines;
}

// The list text a choice list's lines were made from, kept by a watch object beside the
// lines until they change by other means (a script, an option list): a window cleared again
// (a reused one) then leaves its lists as they are instead of comparing every line. Its item
// holds it, and whether the list was filled before, rather than dynamic properties on the
// control, which cost a search of the control's class properties and an event to set.
class TListWatch : public QObject
{
public:
    TListWatch(QObject *lControl, QAbstractItemModel *lModel) : QObject(lControl)
    {
        const auto forget = [this] { text.clear(); };
        QObject::connect(lModel, &QAbstractItemModel::rowsInserted, this, forget);
        QObject::connect(lModel, &QAbstractItemModel::rowsRemoved, this, forget);
        QObject::connect(lModel, &QAbstractItemModel::rowsMoved, this, forget);
        QObject::connect(lModel, &QAbstractItemModel::dataChanged, this, forget);
        QObject::connect(lModel, &QAbstractItemModel::modelReset, this, forget);
        QObject::connect(lModel, &QAbstractItemModel::layoutChanged, this, forget);
    }

    QString text;  // null once the lines changed
};

// The watch of lControl's lines that lWatch holds; null when none, or one of another control.
TListWatch *listWatchOf(const QPointer<QObject> &lWatch, const QObject *lControl)
{
    return lWatch && lControl && lWatch->parent() == lControl ? static_cast<TListWatch *>(lWatch.data()) : nullptr;
}

// lLines: the lines of lControl.
void noteListFrom(QObject *lControl, QAbstractItemModel *lLines, const QString &lText, TZulListWatch &lWatch)
{
    TListWatch *watch = listWatchOf(lWatch.watch, lControl);
    // A list filled once (a window built for one showing) is not watched: only one filled
    // again (a reused window) pays for the watch.
    if (!watch && !lWatch.filled) {
        lWatch.filled = true;
        return;
    }
    if (!watch) {
        watch = new TListWatch(lControl, lLines);
        lWatch.watch = watch;
    }
    watch->text = lText;
}

// A check box or a radio button: its value is whether it is ticked, and its caption stays.
QAbstractButton *ticked(QObject *lControl)
{
    if (qobject_cast<QCheckBox *>(lControl) || qobject_cast<QRadioButton *>(lControl))
        return static_cast<QAbstractButton *>(lControl);
    return nullptr;
}

bool isChoiceList(QObject *lControl)
{
    if (auto *combo = qobject_cast<QComboBox *>(lControl))
        return !combo->isEditable();
    return qobject_cast<QListWidget *>(lControl) != nullptr;
}

} // namespace

TZulFormItem::TZulFormItem(IZulFormOwner *lOwner, const QString &lName, IXMLNode *lElement, QWidget *lParent,
                           TZulFormItem *lastT, bool lCacheLoaded, int32_t startX, int32_t startY)
    : TZulFormItemBase(lOwner, lName, lElement, lCacheLoaded), fKind(ZulFormKind(fCMD))
{
    if (!lParent || !lElement)
        return;
    place(lastT, startX, startY, lParent);
    makeControl(lParent);
    if (fLayout) {
        fWidth = fLayout->width();
        fHeight = fLayout->height();
    } else if (QWidget *widget = Widget()) {
        fWidth = widget->width();
        fHeight = widget->height();
    }
}

TZulFormItem::~TZulFormItem() = default;

void TZulFormItem::place(TZulFormItem *lastT, int32_t startX, int32_t startY, QWidget *lParent)
{
    float x = startX;
    float y = lastT ? lastT->Top() + lastT->Height() + 5 : (qobject_cast<QGroupBox *>(lParent) ? 20 : startY);
    const bool beside = fPlacing.TopText == QLatin1String("-1") || (lastT && lastT->E() && lastT->fPlacing.NextBeside);
    if (beside) {
        if (lastT) {
            x = lastT->Left() + lastT->Width() + 10;
            y = lastT->Top();
        }
    } else if (fPlacing.HasTop) {
        y = fPlacing.Top;
    }
    if (fPlacing.HasLeft)
        x = fPlacing.Left;
    fX = fPlacing.X;
    fY = fPlacing.Y;
    fLeft = x;
    fTop = y;
}

QTabWidget *TZulFormItem::sheetTabs() const
{
    return fKind && fKind->Build == TZulKindBuild::Sheet && Widget() ? ZulSheetTabs(Widget()) : nullptr;
}

QPoint TZulFormItem::position() const
{
    return {qRound(fLeft + fX), qRound(fTop + fY)};
}

QObject *TZulFormItem::findComponent(const QString &lName) const
{
    return fOwner ? fOwner->FindComponent(lName) : nullptr;
}

QWidget *TZulFormItem::makeWrapped(QWidget *lParent)
{
    auto *layout = new TZulLayout(lParent);
    layout->setObjectName(QLatin1String(kZulLayoutKind) + fName);
    ZulSetKindName(*layout, QLatin1String(kZulLayoutKind));
    fOwner->RegisterComponent(layout);
    layout->resize(fKind->Build == TZulKindBuild::WrappedTall ? kZulWrappedTallSize : kZulWrappedSize);
    layout->move(position());
    ZulShowMadeControl(layout);
    auto *label = new QLabel(layout);
    label->setObjectName(QLatin1String(kZulLabelKind) + fName);
    ZulSetKindName(*label, QLatin1String(kZulLabelKind));
    fOwner->RegisterComponent(label);
    label->resize(label->width(), label->fontMetrics().height());
    ZulShowMadeControl(label);
    ZulAlign::Set(label, TZulAlign::alTop);
    fLayout = layout;
    fLabel = label;
    return layout;
}

bool TZulFormItem::namedForItem(const QObject &lObject, QLatin1StringView lKind) const
{
    const QString name = lObject.objectName();
    return name.size() == lKind.size() + fName.size() && name.startsWith(lKind) && name.endsWith(fName);
}

void TZulFormItem::findWrapping(const QObject &lControl)
{
    // Where the window was read from its cache, the panel is the control's container and the
    // label the panel's, as makeWrapped made them; names are not joined and looked up then.
    const QLatin1StringView layoutKind(kZulLayoutKind);
    const QLatin1StringView labelKind(kZulLabelKind);
    auto *layout = dynamic_cast<TZulLayout *>(lControl.parent());
    if (!layout || !namedForItem(*layout, layoutKind))
        layout = dynamic_cast<TZulLayout *>(findComponent(layoutKind + fName));
    fLayout = layout;
    if (layout)
        for (QObject *child : layout->children())
            if (auto *label = qobject_cast<QLabel *>(child); label && namedForItem(*label, labelKind)) {
                fLabel = label;
                return;
            }
    fLabel = qobject_cast<QLabel *>(findComponent(labelKind + fName));
}

void TZulFormItem::makeControl(QWidget *lParent)
{
    if (!fKind)
        return;
    if (fKind->Build == TZulKindBuild::Menu) {
        loadMenu(fE, lParent);
        return;
    }
    if (fKind->Build == TZulKindBuild::Tray) {
        makeTray();
        return;
    }
    const bool wrapped = fKind->Build == TZulKindBuild::Wrapped || fKind->Build == TZulKindBuild::WrappedTall;
    if (QObject *found = findComponent(fName); found && ZulKindName(*found) == fCMD) {
        if (wrapped)
            findWrapping(*found);
        fControl = found;
        connectEvents();
        prepareHtml(*found);
        bindControl(found, fE, fCacheLoaded);
        if (auto *spin = qobject_cast<QSpinBox *>(found)) {
            if (fE->isAttr(QStringLiteral("minvalue")))
                spin->setMinimum(fE->getAttr(QStringLiteral("minvalue"), int32_t(0)));
            if (fE->isAttr(QStringLiteral("maxvalue")))
                spin->setMaximum(fE->getAttr(QStringLiteral("maxvalue"), int32_t(0)));
        }
        showPanelPage();
        loadPicture();
        return;
    }

    QWidget *container = wrapped ? makeWrapped(lParent) : lParent;
    QWidget *control = fKind->Make ? fKind->Make(container, this) : nullptr;
    if (auto *spin = qobject_cast<QSpinBox *>(control))
        spin->setRange(fE->getAttr(QStringLiteral("minvalue"), int32_t(INT_MIN)),
                       fE->getAttr(QStringLiteral("maxvalue"), int32_t(INT_MAX)));
    if (!control)
        return;
    control->setObjectName(fName);
    ZulSetKindName(*control, fCMD);
    fOwner->RegisterComponent(control);
    if (auto *scroll = qobject_cast<QScrollArea *>(control)) {
        scroll->widget()->setObjectName(QStringLiteral("inner") + fName);
        fOwner->RegisterComponent(scroll->widget());
    }
    if (wrapped) {
        ZulShowMadeControl(control);
        ZulAlign::Set(control, TZulAlign::alClient);
    } else if (fKind->Build != TZulKindBuild::Sheet) {
        control->resize(fKind->Size);
        control->move(position());
        ZulShowMadeControl(control);
        if (fKind->Build == TZulKindBuild::Filling)
            ZulAlign::Set(control, TZulAlign::alClient);
    }
    fControl = control;
    connectEvents();
    prepareHtml(*control);
    bindControl(control, fE, false);
    showPanelPage();
    loadPicture();
}

void TZulFormItem::makeTray()
{
    IZulAppContext *app = ZulAppContext();
    if (!app)
        return;
    if (QSystemTrayIcon *tray = app->TrayIcon()) {
        fControl = tray;
        return;
    }
    auto *tray = new QSystemTrayIcon(fOwner->FormHome());
    tray->setObjectName(fName);
    ZulSetKindName(*tray, fCMD);
    fOwner->RegisterComponent(tray);
    QObject::connect(tray, &QSystemTrayIcon::activated, tray, [](QSystemTrayIcon::ActivationReason lReason) {
        if (IZulAppContext *current = ZulAppContext(); current && lReason == QSystemTrayIcon::DoubleClick)
            current->RestoreApp();
    });
    const bool hidden = fE->getAttr(QStringLiteral("hideicon"), "false") == QLatin1String("true");
    tray->setProperty("zulTag", hidden ? 1 : 0);
    const QWidget *window = fOwner->FormHome();
    tray->setIcon(window && !window->windowIcon().isNull() ? window->windowIcon()
                                                           : QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    // Without a tray to show it in (no desktop, or one without a tray) the icon stays hidden:
    // shown, Qt would only watch for a tray that the platform cannot report, with a warning.
    tray->setVisible(!hidden && QSystemTrayIcon::isSystemTrayAvailable());
    app->setTrayIcon(tray, hidden);
    bindControl(tray, fE, false);
}

void TZulFormItem::connectEvents()
{
    // Each signal runs the item's event at the script boundary.
    const auto event = [this](void (TZulFormItem::*lEvent)()) {
        return [this, lEvent] { ZulRunAtScriptBoundary([this, lEvent] { (this->*lEvent)(); }); };
    };
    QObject *control = fControl;
    switch (fKind->Events) {
    case TZulKindEvents::None:
        break;
    case TZulKindEvents::Click:
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            QObject::connect(button, &QAbstractButton::clicked, button, event(&TZulFormItem::GlobalFieldEventClick));
        break;
    case TZulKindEvents::Change:
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            QObject::connect(edit, &QLineEdit::textChanged, edit, event(&TZulFormItem::GlobalFieldEventChange));
            if (auto *button = edit->findChild<QAction *>(QStringLiteral("zulEditButton")))
                QObject::connect(button, &QAction::triggered, edit, [this] { GlobalFieldClickBtn(); });
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
            QObject::connect(memo, &QPlainTextEdit::textChanged, memo, event(&TZulFormItem::GlobalFieldEventChange));
        } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
            QObject::connect(spin, &QSpinBox::valueChanged, spin, event(&TZulFormItem::GlobalFieldEventChange));
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            QObject::connect(combo, &QComboBox::currentIndexChanged, combo, event(&TZulFormItem::GlobalFieldEventChange));
            if (combo->isEditable())
                QObject::connect(combo, &QComboBox::editTextChanged, combo, event(&TZulFormItem::GlobalFieldEventChange));
        }
        break;
    case TZulKindEvents::ListClicks:
        if (auto *list = qobject_cast<QListWidget *>(control)) {
            QObject::connect(list, &QListWidget::itemClicked, list, event(&TZulFormItem::GlobalFieldEventClick));
            QObject::connect(list, &QListWidget::itemDoubleClicked, list, event(&TZulFormItem::GlobalFieldEventDblClick));
        }
        break;
    case TZulKindEvents::HtmlElements:
        if (auto *html = dynamic_cast<TZulHtmlPanel *>(control); html && fOwner)
            if (IZulFormScripting *scripting = ZulFormScripting())
                scripting->WatchHtmlPanel(*fOwner->Scripts(), *html);
        break;
    }
}

void TZulFormItem::bindControl(QObject *lControl, IXMLNode *lElement, bool lFromCache)
{
    fControl = lControl;
    if (lFromCache) {
        // The texts the item took when the window was built, as the controls kept.
        if (const TZulFormCache::TItemTexts *texts = fOwner ? fOwner->CachedItemTexts(fName) : nullptr) {
            fDefault = texts->Default;
            fCaption = texts->Caption;
        }
        return;
    }
    setAutoProperties(lControl, lElement);
    setSettings(lElement);
}

void TZulFormItem::loadPicture()
{
    auto *image = qobject_cast<QLabel *>(fControl.data());
    if (!image || !fKind || fKind->Value != TZulKindValue::Picture)
        return;
    QString file = fE->isAttr(QStringLiteral("file")) ? fE->getAttrS(QStringLiteral("file"))
                                                      : fE->getAttrS(QStringLiteral("src"));
    if (file.isEmpty())
        return;
    if (!QFileInfo::exists(file) && fOwner->FormInfo())
        file = QFileInfo(fOwner->FormInfo()->FileName).absolutePath() + QLatin1Char('/') + file;
    QPixmap picture;
    if (QFileInfo::exists(file) && picture.load(file))
        image->setPixmap(picture);
}

void TZulFormItem::setSettings(IXMLNode *lElement)
{
    if (!lElement)
        return;
    QString text = lElement->getAttr(QStringLiteral("text"), kZulEmpty);
    QString caption = lElement->getAttr(QStringLiteral("caption"), kZulEmpty);
    if (const IZulAppContext *app = ZulAppContext()) {
        text = app->S2Vis(text, fOwner);
        caption = app->S2Vis(caption, fOwner);
        if (TZulLang *lang = app->Lang()) {
            const QString section = fOwner ? fOwner->SectionName() : QString();
            text = lang->TransItem(text, fName, QStringLiteral("Text"), section);
            caption = lang->TransItem(caption, fName, QStringLiteral("Caption"), section);
        }
    }
    const TZulKindSettings settings{*this, fControl, lElement, text, caption, fCaption, fDefault};
    QString align = settings.lower("align");
    const QString readOnly = settings.lower("readonly");
    const QString visible = settings.lower("visible");
    const int32_t width = lElement->getAttr(QStringLiteral("width"), kZulNoSize);
    const int32_t height = lElement->getAttr(QStringLiteral("height"), kZulNoSize);
    static const QStringList alignNames = {QStringLiteral("top"),    QStringLiteral("left"),
                                           QStringLiteral("right"),  QStringLiteral("bottom"),
                                           QStringLiteral("client"), QStringLiteral("none")};
    if (alignNames.contains(align))
        align = QStringLiteral("al") + align.at(0).toUpper() + align.mid(1);

    const int32_t margins = lElement->getAttr(QStringLiteral("margins"), kZulNoSize);
    const int32_t margin[4] = {lElement->getAttr(QStringLiteral("marginleft"), margins),
                               lElement->getAttr(QStringLiteral("marginright"), margins),
                               lElement->getAttr(QStringLiteral("margintop"), margins),
                               lElement->getAttr(QStringLiteral("marginbottom"), margins)};
    const int32_t paddings = lElement->getAttr(QStringLiteral("paddings"), kZulNoSize);
    const int32_t padding[4] = {lElement->getAttr(QStringLiteral("paddingleft"), paddings),
                                lElement->getAttr(QStringLiteral("paddingright"), paddings),
                                lElement->getAttr(QStringLiteral("paddingtop"), paddings),
                                lElement->getAttr(QStringLiteral("paddingbottom"), paddings)};
    bool withMargins = false;
    for (int32_t side : margin)
        withMargins = withMargins || side != kZulNoSize;

    if (fLabel && given(caption)) {
        if (!caption.isEmpty() && !caption.endsWith(QLatin1Char(':')))
            caption += QLatin1Char(':');
        fCaption = caption;
        fLabel->setText(caption);
        if (caption == QLatin1String("@:"))
            fLabel->hide();
    }

    QObject *target = fLayout ? static_cast<QObject *>(fLayout.data()) : fControl.data();
    if (width != kZulNoSize)
        setPropertyL(target, QStringLiteral("Width"), width);
    if (height != kZulNoSize)
        setPropertyL(target, QStringLiteral("Height"), height);
    if (given(align))
        setPropertyS(target, QStringLiteral("Align"), align);
    static const char *const sides[] = {"left", "right", "top", "bottom"};
    for (int side = 0; side < 4; ++side)
        if (margin[side] != kZulNoSize)
            setPropertyL(target, QStringLiteral("margins.") + QLatin1String(sides[side]), margin[side]);
    setPropertyB(target, QStringLiteral("AlignWithMargins"), withMargins);
    for (int side = 0; side < 4; ++side)
        if (padding[side] != kZulNoSize)
            setPropertyL(target, QStringLiteral("padding.") + QLatin1String(sides[side]), padding[side]);
    if (given(readOnly))
        setPropertyB(fControl, QStringLiteral("ReadOnly"), ZulIsTrueText(readOnly));
    if (given(visible) && fKind && fKind->Build == TZulKindBuild::Sheet)
        SetVisible(ZulIsTrueText(visible));
    else if (given(visible))
        setPropertyB(target, QStringLiteral("Visible"), ZulIsTrueText(visible));
    if (fKind && fKind->Settings)
        fKind->Settings(settings);
}

bool TZulFormItem::canParseChild() const
{
    return !fKind || fKind->Children;
}

QWidget *TZulFormItem::ChildContainer() const
{
    if (auto *scroll = qobject_cast<QScrollArea *>(fControl.data()))
        return scroll->widget();
    if (qobject_cast<QTabWidget *>(fControl.data()))
        return Widget();
    // Children of a control that holds no children (a label, an image) get no control.
    if (dynamic_cast<TZulLayout *>(fControl.data()) || qobject_cast<QGroupBox *>(fControl.data()))
        return Widget();
    return nullptr;
}

void TZulFormItem::ChildrenPlaced(int32_t lMaxX, int32_t lMaxY)
{
    auto *scroll = qobject_cast<QScrollArea *>(fControl.data());
    if (!scroll || !scroll->widget())
        return;
    scroll->widget()->setMinimumSize(lMaxX + 5, lMaxY + 5);
    scroll->setWidgetResizable(true);
}

void TZulFormItem::loadMenu(IXMLNode *lElement, QObject *lParent)
{
    if (!lElement || !fOwner)
        return;
    auto *parentItem = qobject_cast<QAction *>(lParent);
    QMenuBar *mainMenu = nullptr;
    QMenu *menu = nullptr;
    if (parentItem) {
        menu = parentItem->menu();
        if (!menu && lElement->FindNode(QStringLiteral("item"))) {
            menu = new QMenu(fOwner->FormHome());
            parentItem->setMenu(menu);
        }
    } else if (lParent == fOwner->FormLayout()) {
        mainMenu = fOwner->MainMenu();
    } else {
        fPopupMenu = std::make_unique<QMenu>();
        menu = fPopupMenu.get();
        if (auto *widget = qobject_cast<QWidget *>(lParent)) {
            widget->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                             [widget, menu](const QPoint &lAt) { menu->popup(widget->mapToGlobal(lAt)); });
        }
    }
    for (int32_t i = 0; i < lElement->FieldCount(); ++i) {
        IXMLNode *child = lElement->FindFieldByIndex(i);
        if (!child || child->NodeName() != QLatin1String("item"))
            continue;
        QString name = child->getAttrS(QStringLiteral("name"));
        if (name.isEmpty())
            name = QStringLiteral("zulMenuItem") + QString::number(gMenuItemCounter++);
        const QString caption = child->isAttr(QStringLiteral("text")) ? child->getAttrS(QStringLiteral("text"))
                                                                     : child->getAttrS(QStringLiteral("caption"));
        auto *item = qobject_cast<QAction *>(fOwner->FindComponent(name));
        if (!item) {
            item = new QAction(fOwner->FormHome());
            item->setObjectName(name);
            fOwner->RegisterComponent(item);
            if (child->isAttr(QStringLiteral("shortcut")))
                item->setShortcut(QKeySequence(child->getAttrS(QStringLiteral("shortcut"))));
            fOwner->MenuItems().AddExt(name, item)->Param1 = child->getAttrS(QStringLiteral("onclick"));
            if (mainMenu)
                mainMenu->addAction(item);
            else if (menu)
                menu->addAction(item);
            QObject::connect(item, &QAction::triggered, item, [owner = fOwner, item] {
                ZulRunAtScriptBoundary([owner, item] { owner->MenuItemClick(item); });
            });
        }
        if (!caption.isEmpty())
            item->setText(caption);
        item->setVisible(child->getAttr(QStringLiteral("visible"), true));
        item->setEnabled(child->getAttr(QStringLiteral("enabled"), true));
        loadMenu(child, item);
    }
    // The bar takes the height its items need, above the item panel.
    if (mainMenu && mainMenu->height() != mainMenu->sizeHint().height()) {
        mainMenu->resize(mainMenu->width(), mainMenu->sizeHint().height());
        ZulAlign::Arrange(mainMenu->parentWidget());
    }
}

void TZulFormItem::setList(const QString &lValue)
{
    QString value = lValue;
    const bool byText = value.startsWith(QLatin1String("%%"));
    if (byText)
        value = value.mid(2);
    const bool listText = value.startsWith(QLatin1String("$$")) || value.startsWith(QLatin1String("@@"));
    if (const TListWatch *watch = listText ? listWatchOf(fListWatch.watch, fControl) : nullptr; watch && watch->text == value) {
        const QSignalBlocker blocker(fControl.data());
        TLineList(fControl, TLineList::TAsTheyStand{}).select(-1);
        return;
    }
    if (listText) {
        const bool hasItems = value.startsWith(QLatin1String("$$"));
        // A window read from the form cache gives a list from its default text the lines the
        // cache keeps for that text, copied when first needed.
        TZulFormCache::TListRows *kept = lValue == fDefault && fOwner ? fOwner->ListRows() : nullptr;
        if (auto *box = kept ? dynamic_cast<TZulChoiceBox *>(fControl.data()) : nullptr) {
            box->SetLinesLater(kept->Rows(value, [&value, hasItems] { return TLineList::rowsOf(linesOf(value), hasItems); }));
            noteListFrom(box, box->model(), value, fListWatch);
            return;
        }
        const TLineList list(fControl);
        if (!list.valid())
            return;
        list.replace(linesOf(value), hasItems);
        noteListFrom(fControl, list.combo ? list.combo->model() : list.list->model(), value, fListWatch);
        return;
    }
    const TLineList list(fControl);
    if (value.startsWith(QLatin1String("##"))) {
        const int index = value.mid(2).trimmed().toInt();
        if (index >= 0 && index < list.count())
            list.select(index);
        return;
    }
    if (value.startsWith(QLatin1String("&&"))) {
        if (const int index = list.findValue(value.mid(2)); index >= 0)
            list.select(index);
        return;
    }
    if (byText) {
        int found = -1;
        for (int i = 0; i < list.count() && found < 0; ++i)
            if (list.text(i).compare(value, Qt::CaseInsensitive) == 0)
                found = i;
        list.select(found);
        return;
    }
    const int index = list.findValue(value);
    if (index >= 0)
        list.select(index);
    else if (value.isEmpty())
        list.select(-1);
}

void TZulFormItem::SetValue(const QString &lValue)
{
    QObject *control = fControl;
    if (!control) {
        fValue = lValue;
        return;
    }
    const TZulKindValue value = fKind ? fKind->Value : TZulKindValue::Standard;
    if (auto *label = qobject_cast<QLabel *>(control); label && value == TZulKindValue::LabelText) {
        label->setText(lValue);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control); memo && value == TZulKindValue::AdvancedMemo) {
        memo->setPlainText(lValue);
    } else if (auto *html = dynamic_cast<TZulHtmlPanel *>(control)) {
        html->showHtml(lValue);  // over its bounds the panel shows why
    } else if (QAbstractButton *check = ticked(control)) {
        check->setChecked(ZulIsTrueText(lValue));
    } else if (isChoiceList(control)) {
        setList(lValue);
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        combo->setEditText(lValue);
    } else {
        TZulFormItemBase::SetValue(lValue);
    }
}

QString TZulFormItem::GetValue() const
{
    QObject *control = fControl;
    if (!control)
        return fValue;
    if (QAbstractButton *check = ticked(control))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *html = dynamic_cast<TZulHtmlPanel *>(control))
        return html->Html();
    // A box whose lines are pending has none chosen.
    if (isChoiceList(control)) {
        const TLineList list(control, TLineList::TAsTheyStand{});
        const int index = list.current();
        return index < 0 ? QString() : list.valueOf(index);
    }
    return TZulFormItemBase::GetValue();
}

QString TZulFormItem::GetValueData() const
{
    const TLineList list(fControl);
    if (!list.valid())
        return GetValue();
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines.append(list.text(i));
    return lines.join(QLatin1String("\r\n"));
}

int32_t TZulFormItem::GetItemIndex() const
{
    const TLineList list(fControl, TLineList::TAsTheyStand{});
    return list.valid() ? list.current() : -1;
}

void TZulFormItem::SetItemIndex(int32_t lIndex)
{
    const TLineList list(fControl);
    if (list.valid())
        list.select(lIndex);
}

void TZulFormItem::SetCaption(const QString &lCaption)
{
    QObject *control = fControl;
    if (auto *push = qobject_cast<QPushButton *>(control))
        push->setText(QString(lCaption).replace(QLatin1Char('|'), QLatin1Char('\n')));
    else if (qobject_cast<QLabel *>(control) && !(fKind && fKind->Value == TZulKindValue::Picture))
        qobject_cast<QLabel *>(control)->setText(lCaption);
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        group->setTitle(lCaption);
    else if (auto *big = dynamic_cast<TZulLabel *>(control))
        big->setText(lCaption);
    else if (fKind && fKind->Build == TZulKindBuild::Sheet && Widget()) {
        if (QTabWidget *tabs = sheetTabs())
            tabs->setTabText(tabs->indexOf(Widget()), lCaption);
    } else
        TZulFormItemBase::SetCaption(lCaption);
}

QString TZulFormItem::GetCaption() const
{
    QObject *control = fControl;
    if (auto *push = qobject_cast<QPushButton *>(control))
        return push->text();
    if (auto *label = qobject_cast<QLabel *>(control); label && !(fKind && fKind->Value == TZulKindValue::LabelText))
        return label->text();
    if (auto *group = qobject_cast<QGroupBox *>(control))
        return group->title();
    if (auto *big = dynamic_cast<TZulLabel *>(control))
        return big->Text();
    if (QTabWidget *tabs = sheetTabs())
        return tabs->tabText(tabs->indexOf(Widget()));
    return TZulFormItemBase::GetCaption();
}

void TZulFormItem::SetVisible(bool lVisible)
{
    if (fKind && fKind->Build == TZulKindBuild::Sheet && Widget()) {
        if (QTabWidget *tabs = sheetTabs())
            tabs->setTabVisible(tabs->indexOf(Widget()), lVisible);
        return;
    }
    TZulFormItemBase::SetVisible(lVisible);
}

bool TZulFormItem::GetVisible() const
{
    if (QTabWidget *tabs = sheetTabs())
        return tabs->isTabVisible(tabs->indexOf(Widget()));
    return TZulFormItemBase::GetVisible();
}

void TZulFormItem::Clear()
{
    if (auto *grid = dynamic_cast<TZulGrid *>(fControl.data())) {
        grid->Clear();
        return;
    }
    TZulFormItemBase::Clear();
}

void TZulFormItem::SetStyle(const QString &lStyle)
{
    auto *label = qobject_cast<QLabel *>(fControl.data());
    if (!label || !fKind || fKind->Value != TZulKindValue::StyledLabel)
        return;
    QStringList names;
    QStringList values;
    TZulUtils::ExplodeStr(names, values, lStyle, QStringLiteral(";"), QStringLiteral("="), true, false, false);
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].trimmed() != QLatin1String("color"))
            continue;
        const int32_t colour = TZulUtils::StrToColorOld(values[i].trimmed());
        // The program's colours are 0x00BBGGRR.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
        label->setPalette(palette);
    }
}

void TZulFormItem::Go()
{
    if (qobject_cast<QPushButton *>(fControl.data()))
        GlobalFieldEventClick();
    else if (auto *edit = qobject_cast<QLineEdit *>(fControl.data()); edit && edit->isEnabled() && edit->isVisible())
        edit->setFocus();
}

void TZulFormItem::GlobalFieldClickBtn()
{
    if (!fE || fE->getAttrS(QStringLiteral("type")) != QLatin1String("folder"))
        return;
    const QString folder =
        QFileDialog::getExistingDirectory(fOwner ? fOwner->FormHome() : nullptr, QStringLiteral("Wybierz folder"), GetValue());
    if (!folder.isEmpty())
        SetValue(folder);
}

QString TZulFormItem::htmlBase() const
{
    return QFileInfo(fOwner && fOwner->FormInfo() ? fOwner->FormInfo()->FileName : QString()).absolutePath();
}

// Files come from the definition's folder, the program's folder or the data folder, never from
// the network.
QStringList TZulFormItem::htmlRoots() const
{
    const IZulAppContext *app = ZulAppContext();
    return {htmlBase(), app ? app->Paths().APP : QString(), app ? app->Paths().DATA : QString()};
}

void TZulFormItem::prepareHtml(QObject &lControl)
{
    if (auto *label = dynamic_cast<TZulHtmlLabel *>(&lControl))
        label->setFolders(htmlBase(), htmlRoots());
    auto *panel = dynamic_cast<TZulHtmlPanel *>(&lControl);
    if (!panel)
        return;
    panel->setFolders(htmlBase(), htmlRoots());
    const QString style = fE->getAttrS(QStringLiteral("style"));
    if (style.isEmpty())
        return;
    QFile sheet(QFileInfo::exists(style) ? style : QDir(htmlBase()).filePath(style));
    if (sheet.open(QIODevice::ReadOnly))
        panel->setStyles(QString::fromUtf8(sheet.readAll()));
}

void TZulFormItem::showPanelPage()
{
    auto *panel = dynamic_cast<TZulHtmlPanel *>(fControl.data());
    if (!panel)
        return;
    // The panel's page is its element's text, also after the window is cleared.
    if (fDefault == kZulEmpty)
        fDefault = fE->getText();
    panel->showHtml(fE->getText());
}
