#include "framework/forms/ZulFormKinds.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"
#include "framework/forms/ZulChoiceBox.h"
#include "framework/forms/ZulControlStyle.h"
#include "framework/forms/ZulFormsBase.h"
#include "framework/forms/ZulFormsGrid.h"
#include "framework/forms/ZulObjectTable.h"
#include "framework/forms/ZulPages.h"
#include "framework/html/ZulHtmlLabel.h"
#include "framework/html/ZulHtmlPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QHash>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <climits>

namespace {

bool given(const QString &lText)
{
    return lText != kZulEmpty;
}

// ---- Controls

// The colours a colour list offers, each shown by its name beside a swatch of it.
const QList<QPair<QString, int32_t>> &listedColours()
{
    static const QList<QPair<QString, int32_t>> colours = [] {
        QList<QPair<QString, int32_t>> basic;
        for (const auto &colour : TZulUtils::NamedColours())
            if (basic.size() < 16)
                basic.append(colour);
        return basic;
    }();
    return colours;
}

QLabel *makeLabel(QWidget *lParent, Qt::TextFormat lFormat, bool lWrap, Qt::Alignment lAlignment)
{
    auto *label = new QLabel(lParent);
    label->setWordWrap(lWrap);
    label->setTextFormat(lFormat);
    label->setAlignment(lAlignment);
    return label;
}

QWidget *makePlainLabel(QWidget *lParent, TZulFormItemBase *)
{
    return makeLabel(lParent, Qt::PlainText, true, Qt::AlignLeft | Qt::AlignTop);
}

// HTML labels are drawn by the HTML engine; the QLabel's text is their HTML.
QWidget *makeHtmlLabel(QWidget *lParent, TZulFormItemBase *)
{
    auto *label = new TZulHtmlLabel(lParent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget *makeSimpleHtmlLabel(QWidget *lParent, TZulFormItemBase *)
{
    auto *label = new TZulHtmlLabel(lParent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QWidget *makeHtmlPanel(QWidget *lParent, TZulFormItemBase *)
{
    auto *html = new TZulHtmlPanel(lParent);
    html->setStyles(QString::fromLatin1(kZulHtmlPanelStyles));
    return html;
}

QWidget *makeButton(QWidget *lParent, TZulFormItemBase *)
{
    return new QPushButton(lParent);
}

QWidget *makeEdit(QWidget *lParent, TZulFormItemBase *)
{
    return new QLineEdit(lParent);
}

QWidget *makeEditWithButton(QWidget *lParent, TZulFormItemBase *)
{
    auto *edit = new QLineEdit(lParent);
    QAction *button = edit->addAction(edit->style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("zulEditButton"));
    return edit;
}

QPlainTextEdit *makeMemo(QWidget *lParent, QPlainTextEdit::LineWrapMode lWrap)
{
    auto *memo = new QPlainTextEdit(lParent);
    memo->setLineWrapMode(lWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

QWidget *makeAdvancedMemo(QWidget *lParent, TZulFormItemBase *)
{
    return makeMemo(lParent, QPlainTextEdit::WidgetWidth);
}

QWidget *makePlainMemo(QWidget *lParent, TZulFormItemBase *)
{
    return makeMemo(lParent, QPlainTextEdit::NoWrap);
}

QWidget *makeSpin(QWidget *lParent, TZulFormItemBase *)
{
    auto *spin = new QSpinBox(lParent);
    spin->setRange(INT_MIN, INT_MAX);
    return spin;
}

QWidget *makeList(QWidget *lParent, TZulFormItemBase *)
{
    return new QListWidget(lParent);
}

QWidget *makeColourList(QWidget *lParent, TZulFormItemBase *)
{
    auto *list = new QListWidget(lParent);
    for (const auto &[name, value] : listedColours())
        new QListWidgetItem(ZulControlStyle::Swatch(value), name, list);
    return list;
}

QComboBox *makeCombo(QWidget *lParent, bool lEditable)
{
    auto *combo = new TZulChoiceBox(lParent);
    combo->setEditable(lEditable);
    return combo;
}

QWidget *makeChoiceCombo(QWidget *lParent, TZulFormItemBase *)
{
    return makeCombo(lParent, false);
}

QWidget *makeEditCombo(QWidget *lParent, TZulFormItemBase *)
{
    return makeCombo(lParent, true);
}

QWidget *makeColourCombo(QWidget *lParent, TZulFormItemBase *)
{
    QComboBox *combo = makeCombo(lParent, false);
    for (const auto &[name, value] : listedColours())
        combo->addItem(ZulControlStyle::Swatch(value), name);
    return combo;
}

QWidget *makeCheckBox(QWidget *lParent, TZulFormItemBase *)
{
    return new QCheckBox(lParent);
}

QWidget *makeRadio(QWidget *lParent, TZulFormItemBase *)
{
    return new QRadioButton(lParent);
}

QWidget *makeLayout(QWidget *lParent, TZulFormItemBase *)
{
    return new TZulLayout(lParent);
}

QWidget *makePanel(QWidget *lParent, TZulFormItemBase *)
{
    auto *panel = new TZulLayout(lParent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

QWidget *makeScrollBox(QWidget *lParent, TZulFormItemBase *)
{
    auto *scroll = new QScrollArea(lParent);
    scroll->setWidget(new TZulLayout(scroll));
    return scroll;
}

QWidget *makeGroupBox(QWidget *lParent, TZulFormItemBase *)
{
    return new QGroupBox(lParent);
}

QWidget *makeTabs(QWidget *lParent, TZulFormItemBase *)
{
    return new QTabWidget(lParent);
}

QWidget *makeSheet(QWidget *lParent, TZulFormItemBase *)
{
    auto *tabs = qobject_cast<QTabWidget *>(lParent);
    if (!tabs)
        throw ZulError(QStringLiteral("Invalid class typecast"));
    auto *page = new TZulLayout(tabs);
    tabs->addTab(page, QString());
    return page;
}

QWidget *makeImage(QWidget *lParent, TZulFormItemBase *)
{
    return new QLabel(lParent);
}

QFrame *makeFrame(QWidget *lParent, QFrame::Shadow lShadow)
{
    auto *frame = new QFrame(lParent);
    frame->setFrameStyle(QFrame::Box | lShadow);
    return frame;
}

QWidget *makeShape(QWidget *lParent, TZulFormItemBase *)
{
    return makeFrame(lParent, QFrame::Plain);
}

QWidget *makeBevel(QWidget *lParent, TZulFormItemBase *)
{
    return makeFrame(lParent, QFrame::Sunken);
}

QWidget *makeGrid(QWidget *lParent, TZulFormItemBase *lItem)
{
    return lItem ? new TZulGrid(lItem, lParent) : nullptr;
}

QWidget *makePages(QWidget *lParent, TZulFormItemBase *lItem)
{
    return lItem ? new TZulPages(lItem, lParent) : nullptr;
}

QWidget *makeBigLabel(QWidget *lParent, TZulFormItemBase *)
{
    return new TZulLabel(lParent);
}

// ---- Settings steps

Qt::Alignment horizontalAlignment(const QString &lText, Qt::Alignment lDefault)
{
    if (lText == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (lText == QLatin1String("right"))
        return Qt::AlignRight;
    if (lText == QLatin1String("left"))
        return Qt::AlignLeft;
    return lDefault;
}

Qt::Alignment verticalAlignment(const QString &lText, Qt::Alignment lDefault)
{
    if (lText == QLatin1String("center"))
        return Qt::AlignVCenter;
    if (lText == QLatin1String("top"))
        return Qt::AlignTop;
    if (lText == QLatin1String("bottom"))
        return Qt::AlignBottom;
    return lDefault;
}

void applyFont(QWidget *lWidget, const TZulKindSettings &s)
{
    const QString family = s.Element->getAttr(QStringLiteral("fontfamily"), kZulEmpty);
    const QString sizeText = s.lower("fontsize");
    QFont font = lWidget->font();
    if (given(family))
        font.setFamily(family);
    bool ok = false;
    const int size = sizeText.toInt(&ok);
    if (given(sizeText) && ok && size > 0)
        font.setPointSize(size);
    lWidget->setFont(font);
}

void editSettings(const TZulKindSettings &s)
{
    auto *edit = qobject_cast<QLineEdit *>(s.Control);
    if (!edit)
        return;
    s.defaultFromText();
    if (given(s.ItemDefault))
        edit->setText(s.ItemDefault);
    const QString type = s.lower("type");
    if (type == QLatin1String("password"))
        ZulControlStyle::SetPasswordChar(*edit, QLatin1Char('*'));
    edit->setAlignment(horizontalAlignment(s.lower("textalign"), edit->alignment()) | Qt::AlignVCenter);
    ZulSetEditType(*edit, type);
}

void advancedMemoSettings(const TZulKindSettings &s)
{
    auto *memo = qobject_cast<QPlainTextEdit *>(s.Control);
    if (!memo)
        return;
    s.defaultFromText();
    if (given(s.ItemDefault))
        memo->setPlainText(s.ItemDefault);
    applyFont(memo, s);
}

void memoSettings(const TZulKindSettings &s)
{
    advancedMemoSettings(s);
    auto *memo = qobject_cast<QPlainTextEdit *>(s.Control);
    if (memo && s.Element->isAttr(QStringLiteral("wordwrap")))
        memo->setLineWrapMode(ZulIsTrueText(s.Element->getAttrS(QStringLiteral("wordwrap"))) ? QPlainTextEdit::WidgetWidth
                                                                                             : QPlainTextEdit::NoWrap);
}

void simpleHtmlLabelSettings(const TZulKindSettings &s)
{
    auto *label = qobject_cast<QLabel *>(s.Control);
    if (!label)
        return;
    s.defaultFromText();
    if (!given(s.ItemDefault) && given(s.Caption))
        s.ItemDefault = s.Caption;
    if (given(s.ItemDefault))
        label->setText(s.ItemDefault);
    applyFont(label, s);
}

// "bold", "italic" and "underline" anywhere in the fontstyle attribute, when it is given.
void applyFontStyle(QWidget *lWidget, const TZulKindSettings &s)
{
    const QString fontStyle = s.lower("fontstyle");
    if (!given(fontStyle))
        return;
    QFont font = lWidget->font();
    font.setBold(fontStyle.contains(QLatin1String("bold")));
    font.setItalic(fontStyle.contains(QLatin1String("italic")));
    font.setUnderline(fontStyle.contains(QLatin1String("underline")));
    lWidget->setFont(font);
}

void alignText(QLabel *lLabel, const TZulKindSettings &s)
{
    lLabel->setAlignment(horizontalAlignment(s.lower("textalign"), lLabel->alignment() & Qt::AlignHorizontal_Mask)
                         | verticalAlignment(s.lower("textvalign"), lLabel->alignment() & Qt::AlignVertical_Mask));
}

void labelSettings(const TZulKindSettings &s)
{
    auto *label = qobject_cast<QLabel *>(s.Control);
    if (!label)
        return;
    s.captionFromTexts();
    if (given(s.ItemCaption))
        label->setText(s.ItemCaption);
    if (ZulAlign::Of(label) == TZulAlign::alClient)
        label->setAlignment(Qt::AlignCenter);
    alignText(label, s);
    applyFont(label, s);
    applyFontStyle(label, s);
}

// The inner label takes the text, the alignment and the font; a font size that is no number
// gives it the panel's size.
void bigLabelSettings(const TZulKindSettings &s)
{
    auto *big = dynamic_cast<TZulLabel *>(s.Control);
    if (!big)
        return;
    s.captionFromTexts();
    if (given(s.ItemCaption))
        big->setText(s.ItemCaption);
    QLabel *label = big->mLabel();
    alignText(label, s);
    const QString family = s.Element->getAttr(QStringLiteral("fontfamily"), kZulEmpty);
    const QString size = s.lower("fontsize");
    QFont font = label->font();
    if (given(family))
        font.setFamily(family);
    if (given(size)) {
        bool number = false;
        const int points = size.toInt(&number);
        font.setPointSize(number && points > 0 ? points : big->font().pointSize());
    }
    label->setFont(font);
    applyFontStyle(label, s);
}

void imageSettings(const TZulKindSettings &s)
{
    auto *label = qobject_cast<QLabel *>(s.Control);
    if (!label)
        return;
    label->setScaledContents(s.Element->getAttr(QStringLiteral("stretch"), false));
    if (s.Element->getAttr(QStringLiteral("center"), false))
        label->setAlignment(Qt::AlignCenter);
}

void spinSettings(const TZulKindSettings &s)
{
    auto *spin = qobject_cast<QSpinBox *>(s.Control);
    if (!spin)
        return;
    s.defaultFromText();
    if (given(s.ItemDefault))
        spin->setValue(s.ItemDefault.trimmed().toInt());
    spin->setAlignment(horizontalAlignment(s.lower("textalign"), spin->alignment()));
}

void checkSettings(const TZulKindSettings &s)
{
    auto *button = qobject_cast<QAbstractButton *>(s.Control);
    if (!button)
        return;
    if (given(s.Text))
        button->setText(s.Text);
    if (given(s.Caption))
        button->setText(s.Caption);
}

void buttonSettings(const TZulKindSettings &s)
{
    auto *push = qobject_cast<QPushButton *>(s.Control);
    if (!push)
        return;
    s.captionFromTexts();
    if (given(s.ItemCaption))
        push->setText(QString(s.ItemCaption).replace(QLatin1Char('|'), QLatin1Char('\n')));
}

void groupSettings(const TZulKindSettings &s)
{
    auto *group = qobject_cast<QGroupBox *>(s.Control);
    if (!group)
        return;
    s.captionFromTexts();
    if (given(s.ItemCaption))
        group->setTitle(s.ItemCaption);
}

void tabsSettings(const TZulKindSettings &s)
{
    auto *tabs = qobject_cast<QTabWidget *>(s.Control);
    if (!tabs)
        return;
    const QString position = s.lower("tabposition");
    if (position == QLatin1String("top"))
        tabs->setTabPosition(QTabWidget::North);
    else if (position == QLatin1String("bottom"))
        tabs->setTabPosition(QTabWidget::South);
    else if (position == QLatin1String("left"))
        tabs->setTabPosition(QTabWidget::West);
    else if (position == QLatin1String("right"))
        tabs->setTabPosition(QTabWidget::East);
}

void sheetSettings(const TZulKindSettings &s)
{
    s.captionFromTexts();
    QWidget *page = s.Item.Widget();
    QTabWidget *tabs = page ? ZulSheetTabs(page) : nullptr;
    if (!tabs)
        return;
    if (given(s.ItemCaption))
        tabs->setTabText(tabs->indexOf(page), s.ItemCaption);
    IZulFormOwner *owner = s.Item.Owner();
    TZulFormItemBase *tabsItem = owner ? owner->FindField(tabs) : nullptr;
    if (tabsItem && tabsItem->E() &&
        tabsItem->E()->getAttrS(QStringLiteral("tabposition")).toLower() == QLatin1String("none")) {
        tabs->tabBar()->hide();
        tabs->setCurrentIndex(0);
    }
}

void bevelSettings(const TZulKindSettings &s)
{
    auto *frame = qobject_cast<QFrame *>(s.Control);
    if (!frame)
        return;
    const QString side = s.Element->getAttrS(QStringLiteral("type"));
    if (side == QLatin1String("top") || side == QLatin1String("bottom"))
        frame->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    else if (side == QLatin1String("left") || side == QLatin1String("right"))
        frame->setFrameStyle(QFrame::VLine | QFrame::Sunken);
}

// ---- The table

using B = TZulKindBuild;
using E = TZulKindEvents;
using V = TZulKindValue;

constexpr QSize kLabelSize{65, 17};
constexpr QSize kPanelSize{185, 41};
constexpr QSize kImageSize{105, 105};
constexpr QSize kOtherSize{100, 25};

const TZulFormKind kKinds[] = {
    {.Name = kZulLabelKind, .Make = makePlainLabel, .Size = kLabelSize, .Settings = labelSettings,
     .Value = V::StyledLabel, .ScriptClass = "TLabel", .ScriptMaker = "TLabel"},
    {.Name = "labelhtml", .Make = makeHtmlLabel, .Size = kLabelSize, .Settings = labelSettings,
     .ScriptClass = "THtLabel"},
    {.Name = "labelsimplehtml", .Make = makeSimpleHtmlLabel, .Size = kLabelSize, .Settings = simpleHtmlLabelSettings,
     .Value = V::LabelText},
    {.Name = "html", .Make = makeHtmlPanel, .Size = kPanelSize, .Build = B::Filling, .Children = false,
     .Events = E::HtmlElements, .ScriptClass = "THtPanel"},
    {.Name = "button", .Make = makeButton, .Size = {75, 25}, .Settings = buttonSettings, .Events = E::Click,
     .ScriptClass = "TButton", .ScriptMaker = "TButton"},
    {.Name = "edit", .Make = makeEdit, .Size = kOtherSize, .Build = B::Wrapped, .Settings = editSettings,
     .Events = E::Change, .ScriptClass = "TAdvEditBtn", .ScriptMaker = "TEdit"},
    {.Name = "editbtn", .Make = makeEditWithButton, .Size = kOtherSize, .Build = B::Wrapped, .Settings = editSettings,
     .Events = E::Change, .ScriptClass = "TAdvEditBtn"},
    {.Name = "advmemo", .Make = makeAdvancedMemo, .Size = kOtherSize, .Build = B::Wrapped,
     .Settings = advancedMemoSettings, .Events = E::Change, .Value = V::AdvancedMemo, .ScriptClass = "TAdvMemo"},
    {.Name = "memo", .Make = makePlainMemo, .Size = kOtherSize, .Build = B::WrappedTall, .Settings = memoSettings,
     .Events = E::Change, .ScriptClass = "TMemo", .ScriptMaker = "TMemo"},
    {.Name = "spinedit", .Make = makeSpin, .Size = kOtherSize, .Build = B::Wrapped, .Settings = spinSettings,
     .Events = E::Change},
    {.Name = "listbox", .Make = makeList, .Size = kOtherSize, .Build = B::WrappedTall, .Events = E::ListClicks,
     .ScriptClass = "TListBox", .ScriptMaker = "TListBox"},
    {.Name = "colorlistbox", .Make = makeColourList, .Size = kOtherSize, .Build = B::WrappedTall},
    {.Name = "combobox", .Make = makeChoiceCombo, .Size = kOtherSize, .Build = B::Wrapped, .Children = false,
     .Events = E::Change, .ScriptClass = "TComboBox"},
    {.Name = "comboedit", .Make = makeEditCombo, .Size = kOtherSize, .Build = B::Wrapped, .Children = false,
     .Events = E::Change, .ScriptClass = "TComboBox", .ScriptMaker = "TComboBox"},
    {.Name = "colorbox", .Make = makeColourCombo, .Size = kOtherSize, .Build = B::Wrapped, .Events = E::Change},
    {.Name = "checkbox", .Make = makeCheckBox, .Size = {97, 17}, .Settings = checkSettings, .Events = E::Click,
     .ScriptClass = "TCheckBox", .ScriptMaker = "TCheckBox"},
    {.Name = "radio", .Make = makeRadio, .Size = {113, 17}, .Settings = checkSettings},
    {.Name = kZulLayoutKind, .Make = makeLayout, .Size = kPanelSize, .ScriptClass = "TPanel"},
    {.Name = "panel", .Make = makePanel, .Size = kPanelSize, .ScriptClass = "TPanel", .ScriptMaker = "TPanel"},
    {.Name = "scrollbox", .Make = makeScrollBox, .Size = kPanelSize, .Build = B::Filling},
    {.Name = "groupbox", .Make = makeGroupBox, .Size = {185, 105}, .Settings = groupSettings},
    {.Name = "tabs", .Make = makeTabs, .Size = {289, 193}, .Settings = tabsSettings},
    {.Name = "tab", .Make = makeSheet, .Size = kOtherSize, .Build = B::Sheet, .Settings = sheetSettings},
    {.Name = "tray", .Size = kOtherSize, .Build = B::Tray, .Children = false},
    {.Name = "image", .Make = makeImage, .Size = kImageSize, .Settings = imageSettings, .Value = V::Picture},
    {.Name = "img", .Make = makeImage, .Size = kImageSize, .Settings = imageSettings, .Value = V::Picture},
    {.Name = "shape", .Make = makeShape, .Size = {65, 65}},
    {.Name = "bevel", .Make = makeBevel, .Size = {50, 50}, .Settings = bevelSettings},
    {.Name = kZulMenuKind, .Size = kOtherSize, .Build = B::Menu},
    {.Name = "grid", .Make = makeGrid, .Size = kOtherSize, .Children = false, .ScriptClass = "TZulGrid"},
    {.Name = "multipage", .Make = makePages, .Size = kOtherSize, .Settings = tabsSettings,
     .ScriptClass = "TZulPages"},
    {.Name = "biglabel", .Make = makeBigLabel, .Size = kOtherSize, .Settings = bigLabelSettings},
};

const QHash<QString, const TZulFormKind *> &kindsByName()
{
    static const QHash<QString, const TZulFormKind *> byName = [] {
        QHash<QString, const TZulFormKind *> rows;
        for (const TZulFormKind &kind : kKinds)
            rows.insert(QString::fromLatin1(kind.Name), &kind);
        return rows;
    }();
    return byName;
}

} // namespace

QString TZulKindSettings::lower(const char *lName) const
{
    return Element->getAttr(QString::fromLatin1(lName), kZulEmpty).toLower();
}

void ZulSetEditType(QLineEdit &lEdit, const QString &lType)
{
    QValidator *validator = nullptr;
    if (lType == QLatin1String("varchar") || lType == QLatin1String("string") || lType == QLatin1String("text")) {
        lEdit.setValidator(nullptr);
        return;
    }
    if (lType == QLatin1String("price")) {
        auto *price = new QDoubleValidator(&lEdit);
        price->setDecimals(2);
        price->setLocale(QLocale::c());
        validator = price;
    } else if (lType == QLatin1String("integer") || lType == QLatin1String("int")) {
        validator = new QIntValidator(&lEdit);
    } else if (lType == QLatin1String("float") || lType == QLatin1String("double")) {
        auto *number = new QDoubleValidator(&lEdit);
        number->setLocale(QLocale::c());
        validator = number;
    } else {
        return;
    }
    validator->setObjectName(lType);
    lEdit.setValidator(validator);
}

QString ZulEditType(const QLineEdit &lEdit)
{
    return lEdit.validator() ? lEdit.validator()->objectName() : QString();
}

void TZulKindSettings::captionFromTexts() const
{
    if (given(Text))
        ItemCaption = Text;
    if (given(Caption))
        ItemCaption = Caption;
}

void TZulKindSettings::defaultFromText() const
{
    if (!given(ItemDefault) && given(Text))
        ItemDefault = Text;
}

const TZulFormKind *ZulFormKind(const QString &lName)
{
    return kindsByName().value(lName);
}

namespace {

// The kind names of controls, for any thread.
struct TKindNames
{
    QMutex lock;
    TZulObjectTable<QString> names;
};

TKindNames &kindNames()
{
    static auto *names = new TKindNames;
    return *names;
}

} // namespace

QString ZulKindName(const QObject &lControl)
{
    TKindNames &table = kindNames();
    const QMutexLocker locker(&table.lock);
    const QString *kind = table.names.Find(&lControl);
    return kind ? *kind : QString();
}

void ZulSetKindName(QObject &lControl, const QString &lKind)
{
    TKindNames &table = kindNames();
    const QMutexLocker locker(&table.lock);
    table.names.Get(&lControl) = lKind;
}

const TZulFormKind *ZulFormKindOf(const QObject &lControl)
{
    const QString kind = ZulKindName(lControl);
    return kind.isEmpty() ? nullptr : ZulFormKind(kind);
}

const TZulFormKind *ZulFormKindMadeBy(const QString &lScriptClass)
{
    for (const TZulFormKind &kind : kKinds)
        if (kind.ScriptMaker && lScriptClass == QLatin1String(kind.ScriptMaker))
            return &kind;
    return nullptr;
}

std::span<const TZulFormKind> ZulFormKinds()
{
    return kKinds;
}

QWidget *ZulCreateControl(const QString &lKind, QWidget *lParent)
{
    const TZulFormKind *kind = ZulFormKind(lKind);
    return kind && kind->Make ? kind->Make(lParent, nullptr) : nullptr;
}

QSize ZulDefaultSize(const QString &lKind)
{
    const TZulFormKind *kind = ZulFormKind(lKind);
    return kind ? kind->Size : kOtherSize;
}

bool ZulIsTrueText(const QString &lText)
{
    const QString lower = lText.trimmed().toLower();
    return lower == QLatin1String("true") || lower == QLatin1String("1") || lower == QLatin1String("yes");
}

void ZulShowMadeControl(QWidget *lControl)
{
    if (lControl->isHidden())
        lControl->show();
}

QTabWidget *ZulSheetTabs(QWidget *lPage)
{
    return qobject_cast<QTabWidget *>(lPage->parentWidget() ? lPage->parentWidget()->parentWidget() : nullptr);
}
