#include "framework/forms/ZulFormsBase.h"

#include "core/ZulError.h"
#include "core/ZulXMLReader.h"
#include "framework/ZulAppContext.h"
#include "framework/forms/ZulChoiceBox.h"
#include "framework/forms/ZulFormOptions.h"
#include "framework/forms/ZulFormScripts.h"
#include "framework/forms/ZulObjectTable.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTextEdit>

#include <functional>

// ---- Edge alignment ------------------------------------------------------------------------

namespace {

const char *const kTagProp = "zulTag";

// How a control sits in its container; a container keeps its padding here too.
struct TZulAlignState
{
    TZulAlign align = TZulAlign::alNone;
    QMargins margins{3, 3, 3, 3};
    bool withMargins = false;
    QMargins padding;
};

// Keeps the alignment of controls and arranges a container's aligned children when the
// container is resized and when one of them is shown, hidden or resized. Arranging reads
// every child's alignment, so it is kept in a table rather than in properties found by name.
class TZulAligner : public QObject
{
public:
    static TZulAligner &Instance()
    {
        static TZulAligner *aligner = new TZulAligner;
        return *aligner;
    }
    bool eventFilter(QObject *lWatched, QEvent *lEvent) override
    {
        auto *widget = qobject_cast<QWidget *>(lWatched);
        if (!widget)
            return false;
        switch (lEvent->type()) {
        case QEvent::Resize:
            ZulAlign::Arrange(widget);
            if (ZulAlign::Of(widget) != TZulAlign::alNone)
                arrangeParent(widget);
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            // Only an aligned child takes room from its aligned siblings.
            if (ZulAlign::Of(widget) != TZulAlign::alNone)
                arrangeParent(widget);
            break;
        default:
            break;
        }
        return false;
    }
    // lWidget's state; null when nothing was set on it.
    const TZulAlignState *stateOf(const QWidget *lWidget) const { return fStates.Find(lWidget); }
    // lWidget's state, made on first use and gone with the widget.
    TZulAlignState &stateFor(QWidget *lWidget) { return fStates.Get(lWidget); }
    // The containers being arranged now: a child they resize does not arrange them again.
    QSet<QWidget *> fArranging;
    // The holds living now (ZulAlign::THold).
    int fHolds = 0;

private:
    TZulObjectTable<TZulAlignState> fStates;

    void arrangeParent(QWidget *lWidget)
    {
        if (QWidget *parent = lWidget->parentWidget(); parent && !fArranging.contains(parent))
            ZulAlign::Arrange(parent);
    }
};

const struct
{
    const char *name;
    TZulAlign align;
} kAlignNames[] = {{"alNone", TZulAlign::alNone},     {"alTop", TZulAlign::alTop},
                   {"alBottom", TZulAlign::alBottom}, {"alLeft", TZulAlign::alLeft},
                   {"alRight", TZulAlign::alRight},   {"alClient", TZulAlign::alClient}};

} // namespace

namespace ZulAlign {

bool FromName(const QString &lName, TZulAlign &lAlign)
{
    for (const auto &entry : kAlignNames)
        if (lName.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            lAlign = entry.align;
            return true;
        }
    return false;
}

QString Name(TZulAlign lAlign)
{
    for (const auto &entry : kAlignNames)
        if (entry.align == lAlign)
            return QLatin1String(entry.name);
    return QStringLiteral("alNone");
}

void Set(QWidget *lControl, TZulAlign lAlign)
{
    if (!lControl || (lAlign == Of(lControl) && lAlign == TZulAlign::alNone))
        return;
    TZulAligner::Instance().stateFor(lControl).align = lAlign;
    lControl->installEventFilter(&TZulAligner::Instance());
    if (QWidget *parent = lControl->parentWidget()) {
        parent->installEventFilter(&TZulAligner::Instance());
        Arrange(parent);
    }
}

TZulAlign Of(const QWidget *lControl)
{
    const TZulAlignState *state = TZulAligner::Instance().stateOf(lControl);
    return state ? state->align : TZulAlign::alNone;
}

// Arranges lControl's container again when lControl is aligned in it.
void rearrange(QWidget *lControl)
{
    if (Of(lControl) != TZulAlign::alNone && lControl->parentWidget())
        Arrange(lControl->parentWidget());
}

void SetMargins(QWidget *lControl, const QMargins &lMargins)
{
    if (!lControl || Margins(lControl) == lMargins)
        return;
    TZulAligner::Instance().stateFor(lControl).margins = lMargins;
    rearrange(lControl);
}

QMargins Margins(const QWidget *lControl)
{
    const TZulAlignState *state = TZulAligner::Instance().stateOf(lControl);
    return state ? state->margins : TZulAlignState().margins;
}

void SetAlignWithMargins(QWidget *lControl, bool lOn)
{
    if (!lControl || AlignWithMargins(lControl) == lOn)
        return;
    TZulAligner::Instance().stateFor(lControl).withMargins = lOn;
    rearrange(lControl);
}

bool AlignWithMargins(const QWidget *lControl)
{
    const TZulAlignState *state = TZulAligner::Instance().stateOf(lControl);
    return state && state->withMargins;
}

void SetPadding(QWidget *lContainer, const QMargins &lPadding)
{
    if (!lContainer || Padding(lContainer) == lPadding)
        return;
    TZulAligner::Instance().stateFor(lContainer).padding = lPadding;
    Arrange(lContainer);
}

QMargins Padding(const QWidget *lContainer)
{
    const TZulAlignState *state = TZulAligner::Instance().stateOf(lContainer);
    return state ? state->padding : QMargins();
}

THold::THold()
{
    ++TZulAligner::Instance().fHolds;
}

THold::~THold()
{
    --TZulAligner::Instance().fHolds;
}

void Arrange(QWidget *lContainer)
{
    if (!lContainer || TZulAligner::Instance().fHolds > 0)
        return;
    QList<QWidget *> aligned;
    for (QObject *child : lContainer->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow() && !widget->isHidden() && Of(widget) != TZulAlign::alNone)
            aligned.append(widget);
    }
    if (aligned.isEmpty())
        return;
    TZulAligner &aligner = TZulAligner::Instance();
    if (aligner.fArranging.contains(lContainer))
        return;
    aligner.fArranging.insert(lContainer);
    QRect area = lContainer->contentsRect().marginsRemoved(Padding(lContainer));
    for (TZulAlign pass : {TZulAlign::alTop, TZulAlign::alBottom, TZulAlign::alLeft, TZulAlign::alRight,
                           TZulAlign::alClient})
        for (QWidget *widget : aligned) {
            if (Of(widget) != pass)
                continue;
            const QMargins m = AlignWithMargins(widget) ? Margins(widget) : QMargins();
            const int fullWidth = qMax(0, area.width() - m.left() - m.right());
            const int fullHeight = qMax(0, area.height() - m.top() - m.bottom());
            const int h = widget->height();
            const int w = widget->width();
            switch (pass) {
            case TZulAlign::alTop:
                widget->setGeometry(area.left() + m.left(), area.top() + m.top(), fullWidth, h);
                area.setTop(area.top() + h + m.top() + m.bottom());
                break;
            case TZulAlign::alBottom:
                widget->setGeometry(area.left() + m.left(), area.bottom() + 1 - h - m.bottom(), fullWidth, h);
                area.setBottom(area.bottom() - h - m.top() - m.bottom());
                break;
            case TZulAlign::alLeft:
                widget->setGeometry(area.left() + m.left(), area.top() + m.top(), w, fullHeight);
                area.setLeft(area.left() + w + m.left() + m.right());
                break;
            case TZulAlign::alRight:
                widget->setGeometry(area.right() + 1 - w - m.right(), area.top() + m.top(), w, fullHeight);
                area.setRight(area.right() - w - m.left() - m.right());
                break;
            default:
                widget->setGeometry(area.left() + m.left(), area.top() + m.top(), fullWidth, fullHeight);
                break;
            }
        }
    aligner.fArranging.remove(lContainer);
}

} // namespace ZulAlign

// A new frame has no frame drawn already.
TZulLayout::TZulLayout(QWidget *lParent) : QFrame(lParent)
{
    installEventFilter(&TZulAligner::Instance());
}

TZulLabel::TZulLabel(QWidget *lParent) : QFrame(lParent), fLabel(new QLabel(this))
{
    fLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = fLabel->font();
    font.setPointSize(18);
    font.setBold(true);
    fLabel->setFont(font);
    ZulAlign::SetMargins(fLabel, QMargins(10, 0, 0, 0));
    ZulAlign::SetAlignWithMargins(fLabel, true);
    ZulAlign::Set(fLabel, TZulAlign::alClient);
}

// ---- Properties by name ----------------------------------------------------------------------

enum class TPropKind { Bool, Int, Float, Text, Align };

struct TZulPropDef
{
    TPropKind kind;
    std::function<bool(QObject *)> applies;
    std::function<QVariant(QObject *)> get;
    std::function<void(QObject *, const QVariant &)> set;
};

namespace {

template <class W>
bool is(QObject *o)
{
    return qobject_cast<W *>(o) != nullptr;
}

bool isWidget(QObject *o)
{
    return is<QWidget>(o);
}

QWidget *widgetOf(QObject *o)
{
    return qobject_cast<QWidget *>(o);
}

int sideOf(const QMargins &m, int lSide)
{
    const int sides[] = {m.left(), m.right(), m.top(), m.bottom()};
    return sides[lSide];
}

void setSide(QMargins &m, int lSide, int lValue)
{
    switch (lSide) {
    case 0: m.setLeft(lValue); break;
    case 1: m.setRight(lValue); break;
    case 2: m.setTop(lValue); break;
    default: m.setBottom(lValue); break;
    }
}

TZulPropDef marginProp(int lSide, bool lPadding)
{
    return {TPropKind::Int, isWidget,
            [lSide, lPadding](QObject *o) {
                const QWidget *w = widgetOf(o);
                return QVariant(sideOf(lPadding ? ZulAlign::Padding(w) : ZulAlign::Margins(w), lSide));
            },
            [lSide, lPadding](QObject *o, const QVariant &v) {
                QWidget *w = widgetOf(o);
                QMargins m = lPadding ? ZulAlign::Padding(w) : ZulAlign::Margins(w);
                setSide(m, lSide, v.toInt());
                lPadding ? ZulAlign::SetPadding(w, m) : ZulAlign::SetMargins(w, m);
            }};
}

QString captionOf(QObject *o)
{
    if (auto *label = qobject_cast<QLabel *>(o))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(o))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(o))
        return group->title();
    if (auto *action = qobject_cast<QAction *>(o))
        return action->text();
    if (auto *menu = qobject_cast<QMenu *>(o))
        return menu->title();
    if (auto *widget = qobject_cast<QWidget *>(o); widget && widget->isWindow())
        return widget->windowTitle();
    if (auto *big = dynamic_cast<TZulLabel *>(o))
        return big->Text();
    return o->property("zulCaption").toString();
}

void setCaptionOf(QObject *o, const QString &v)
{
    if (auto *big = dynamic_cast<TZulLabel *>(o))
        big->setText(v);
    else if (auto *label = qobject_cast<QLabel *>(o))
        label->setText(v);
    else if (auto *button = qobject_cast<QAbstractButton *>(o))
        button->setText(v);
    else if (auto *group = qobject_cast<QGroupBox *>(o))
        group->setTitle(v);
    else if (auto *action = qobject_cast<QAction *>(o))
        action->setText(v);
    else if (auto *menu = qobject_cast<QMenu *>(o))
        menu->setTitle(v);
    else if (auto *widget = qobject_cast<QWidget *>(o); widget && widget->isWindow())
        widget->setWindowTitle(v);
    else
        o->setProperty("zulCaption", v);
}

bool hasCaption(QObject *o)
{
    return is<QLabel>(o) || dynamic_cast<TZulLabel *>(o) || is<QAbstractButton>(o) || is<QGroupBox>(o) || is<QAction>(o) || is<QMenu>(o) ||
           dynamic_cast<TZulLayout *>(o) || (is<QWidget>(o) && widgetOf(o)->isWindow());
}

bool hasText(QObject *o)
{
    return is<QLineEdit>(o) || is<QPlainTextEdit>(o) || is<QTextEdit>(o) || is<QComboBox>(o) || is<QSpinBox>(o) ||
           dynamic_cast<TZulLabel *>(o);
}

QString textOf(QObject *o)
{
    if (auto *edit = qobject_cast<QLineEdit *>(o))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(o))
        return memo->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(o))
        return rich->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(o))
        return combo->currentText();
    if (auto *spin = qobject_cast<QSpinBox *>(o))
        return spin->text();
    if (auto *big = dynamic_cast<TZulLabel *>(o))
        return big->Text(); // a big label's Text and Caption are its one line
    return {};
}

void setTextOf(QObject *o, const QString &v)
{
    if (auto *edit = qobject_cast<QLineEdit *>(o))
        edit->setText(v);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(o))
        memo->setPlainText(v);
    else if (auto *rich = qobject_cast<QTextEdit *>(o))
        rich->setPlainText(v);
    else if (QComboBox *combo = ZulComboLines(o)) {
        if (combo->isEditable())
            combo->setEditText(v);
        else
            combo->setCurrentIndex(combo->findText(v, Qt::MatchFixedString));
    } else if (auto *spin = qobject_cast<QSpinBox *>(o))
        spin->setValue(v.trimmed().toInt());
    else if (auto *big = dynamic_cast<TZulLabel *>(o))
        big->setText(v);
}

bool isReadOnlyControl(QObject *o)
{
    return is<QLineEdit>(o) || is<QPlainTextEdit>(o) || is<QTextEdit>(o) || is<QAbstractSpinBox>(o);
}

const QHash<QString, TZulPropDef> &propertyTable()
{
    static const QHash<QString, TZulPropDef> table = [] {
        QHash<QString, TZulPropDef> t;
        auto geometry = [&t](const char *name, std::function<int(QWidget *)> get,
                             std::function<void(QWidget *, int)> set) {
            t.insert(QString::fromLatin1(name),
                     {TPropKind::Int, isWidget, [get](QObject *o) { return QVariant(get(widgetOf(o))); },
                      [set](QObject *o, const QVariant &v) { set(widgetOf(o), v.toInt()); }});
        };
        geometry("left", [](QWidget *w) { return w->x(); }, [](QWidget *w, int v) { w->move(v, w->y()); });
        geometry("top", [](QWidget *w) { return w->y(); }, [](QWidget *w, int v) { w->move(w->x(), v); });
        geometry("width", [](QWidget *w) { return w->width(); }, [](QWidget *w, int v) { w->resize(v, w->height()); });
        geometry("height", [](QWidget *w) { return w->height(); }, [](QWidget *w, int v) { w->resize(w->width(), v); });
        geometry("clientwidth", [](QWidget *w) { return w->width(); },
                 [](QWidget *w, int v) { w->resize(v, w->height()); });
        geometry("clientheight", [](QWidget *w) { return w->height(); },
                 [](QWidget *w, int v) { w->resize(w->width(), v); });
        t.insert(QStringLiteral("visible"),
                 {TPropKind::Bool, [](QObject *o) { return is<QWidget>(o) || is<QAction>(o) || is<QSystemTrayIcon>(o); },
                  [](QObject *o) {
                      if (auto *action = qobject_cast<QAction *>(o))
                          return QVariant(action->isVisible());
                      if (auto *tray = qobject_cast<QSystemTrayIcon *>(o))
                          return QVariant(tray->isVisible());
                      return QVariant(!widgetOf(o)->isHidden());
                  },
                  [](QObject *o, const QVariant &v) {
                      if (auto *action = qobject_cast<QAction *>(o))
                          action->setVisible(v.toBool());
                      else if (auto *tray = qobject_cast<QSystemTrayIcon *>(o))
                          tray->setVisible(v.toBool());
                      else
                          widgetOf(o)->setVisible(v.toBool());
                  }});
        t.insert(QStringLiteral("enabled"),
                 {TPropKind::Bool, [](QObject *o) { return is<QWidget>(o) || is<QAction>(o); },
                  [](QObject *o) {
                      if (auto *action = qobject_cast<QAction *>(o))
                          return QVariant(action->isEnabled());
                      return QVariant(widgetOf(o)->isEnabled());
                  },
                  [](QObject *o, const QVariant &v) {
                      if (auto *action = qobject_cast<QAction *>(o))
                          action->setEnabled(v.toBool());
                      else
                          widgetOf(o)->setEnabled(v.toBool());
                  }});
        t.insert(QStringLiteral("hint"), {TPropKind::Text, isWidget,
                                           [](QObject *o) { return QVariant(widgetOf(o)->toolTip()); },
                                           [](QObject *o, const QVariant &v) { widgetOf(o)->setToolTip(v.toString()); }});
        t.insert(QStringLiteral("name"), {TPropKind::Text, [](QObject *) { return true; },
                                           [](QObject *o) { return QVariant(o->objectName()); },
                                           [](QObject *o, const QVariant &v) { o->setObjectName(v.toString()); }});
        t.insert(QStringLiteral("tag"), {TPropKind::Int, [](QObject *) { return true; },
                                          [](QObject *o) { return QVariant(o->property(kTagProp).toInt()); },
                                          [](QObject *o, const QVariant &v) { o->setProperty(kTagProp, v.toInt()); }});
        t.insert(QStringLiteral("caption"), {TPropKind::Text, hasCaption, [](QObject *o) { return QVariant(captionOf(o)); },
                                              [](QObject *o, const QVariant &v) { setCaptionOf(o, v.toString()); }});
        t.insert(QStringLiteral("text"), {TPropKind::Text, hasText, [](QObject *o) { return QVariant(textOf(o)); },
                                           [](QObject *o, const QVariant &v) { setTextOf(o, v.toString()); }});
        t.insert(QStringLiteral("readonly"),
                 {TPropKind::Bool, isReadOnlyControl, [](QObject *o) { return o->property("readOnly"); },
                  [](QObject *o, const QVariant &v) { o->setProperty("readOnly", v.toBool()); }});
        t.insert(QStringLiteral("wordwrap"),
                 {TPropKind::Bool, [](QObject *o) { return is<QLabel>(o) || is<QPlainTextEdit>(o); },
                  [](QObject *o) {
                      if (auto *memo = qobject_cast<QPlainTextEdit *>(o))
                          return QVariant(memo->lineWrapMode() != QPlainTextEdit::NoWrap);
                      return QVariant(qobject_cast<QLabel *>(o)->wordWrap());
                  },
                  [](QObject *o, const QVariant &v) {
                      if (auto *memo = qobject_cast<QPlainTextEdit *>(o))
                          memo->setLineWrapMode(v.toBool() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
                      else
                          qobject_cast<QLabel *>(o)->setWordWrap(v.toBool());
                  }});
        t.insert(QStringLiteral("checked"),
                 {TPropKind::Bool, [](QObject *o) { return is<QAbstractButton>(o) || is<QAction>(o); },
                  [](QObject *o) { return o->property("checked"); },
                  [](QObject *o, const QVariant &v) { o->setProperty("checked", v.toBool()); }});
        t.insert(QStringLiteral("itemindex"),
                 {TPropKind::Int, [](QObject *o) { return is<QComboBox>(o) || is<QListWidget>(o); },
                  [](QObject *o) {
                      if (auto *combo = qobject_cast<QComboBox *>(o))
                          return QVariant(combo->currentIndex());
                      return QVariant(qobject_cast<QListWidget *>(o)->currentRow());
                  },
                  [](QObject *o, const QVariant &v) {
                      if (QComboBox *combo = ZulComboLines(o))
                          combo->setCurrentIndex(v.toInt());
                      else
                          qobject_cast<QListWidget *>(o)->setCurrentRow(v.toInt());
                  }});
        t.insert(QStringLiteral("maxlength"),
                 {TPropKind::Int, is<QLineEdit>, [](QObject *o) { return QVariant(qobject_cast<QLineEdit *>(o)->maxLength()); },
                  [](QObject *o, const QVariant &v) { qobject_cast<QLineEdit *>(o)->setMaxLength(v.toInt()); }});
        t.insert(QStringLiteral("minvalue"),
                 {TPropKind::Int, is<QSpinBox>, [](QObject *o) { return QVariant(qobject_cast<QSpinBox *>(o)->minimum()); },
                  [](QObject *o, const QVariant &v) { qobject_cast<QSpinBox *>(o)->setMinimum(v.toInt()); }});
        t.insert(QStringLiteral("maxvalue"),
                 {TPropKind::Int, is<QSpinBox>, [](QObject *o) { return QVariant(qobject_cast<QSpinBox *>(o)->maximum()); },
                  [](QObject *o, const QVariant &v) { qobject_cast<QSpinBox *>(o)->setMaximum(v.toInt()); }});
        t.insert(QStringLiteral("font.size"),
                 {TPropKind::Int, isWidget, [](QObject *o) { return QVariant(widgetOf(o)->font().pointSize()); },
                  [](QObject *o, const QVariant &v) {
                      QFont font = widgetOf(o)->font();
                      font.setPointSize(qMax(1, v.toInt()));
                      widgetOf(o)->setFont(font);
                  }});
        t.insert(QStringLiteral("font.name"),
                 {TPropKind::Text, isWidget, [](QObject *o) { return QVariant(widgetOf(o)->font().family()); },
                  [](QObject *o, const QVariant &v) {
                      QFont font = widgetOf(o)->font();
                      font.setFamily(v.toString());
                      widgetOf(o)->setFont(font);
                  }});
        t.insert(QStringLiteral("align"), {TPropKind::Align, isWidget,
                                            [](QObject *o) { return QVariant(int(ZulAlign::Of(widgetOf(o)))); },
                                            [](QObject *o, const QVariant &v) {
                                                ZulAlign::Set(widgetOf(o), TZulAlign(v.toInt()));
                                            }});
        t.insert(QStringLiteral("alignwithmargins"),
                 {TPropKind::Bool, isWidget, [](QObject *o) { return QVariant(ZulAlign::AlignWithMargins(widgetOf(o))); },
                  [](QObject *o, const QVariant &v) { ZulAlign::SetAlignWithMargins(widgetOf(o), v.toBool()); }});
        const char *sides[] = {"left", "right", "top", "bottom"};
        for (int side = 0; side < 4; ++side) {
            t.insert(QStringLiteral("margins.") + QLatin1String(sides[side]), marginProp(side, false));
            t.insert(QStringLiteral("padding.") + QLatin1String(sides[side]), marginProp(side, true));
        }
        return t;
    }();
    return table;
}

// Sets the property unless it already holds the value: setting a font or a wrap mode again
// is not free, and a window read from its cache sets every property it keeps.
void assign(const TZulPropDef &lProp, QObject *lControl, const QVariant &lValue)
{
    if (lProp.get(lControl) != lValue)
        lProp.set(lControl, lValue);
}

const TZulPropDef *findProperty(QObject *lControl, const QString &lName)
{
    if (!lControl)
        return nullptr;
    const auto &table = propertyTable();
    const auto it = table.constFind(lName.trimmed().toLower());
    return it != table.constEnd() && it->applies(lControl) ? &*it : nullptr;
}

const QHash<QString, std::function<QVariant(QWidget *)>> &methodTable()
{
    static const QHash<QString, std::function<QVariant(QWidget *)>> table = {
        {QStringLiteral("setfocus"), [](QWidget *w) { w->setFocus(); return QVariant(); }},
        {QStringLiteral("canfocus"),
         [](QWidget *w) { return QVariant(w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus); }},
        {QStringLiteral("clear"), [](QWidget *w) { QMetaObject::invokeMethod(w, "clear"); return QVariant(); }},
        {QStringLiteral("show"), [](QWidget *w) { w->show(); return QVariant(); }},
        {QStringLiteral("hide"), [](QWidget *w) { w->hide(); return QVariant(); }},
        {QStringLiteral("bringtofront"), [](QWidget *w) { w->raise(); return QVariant(); }},
        {QStringLiteral("sendtoback"), [](QWidget *w) { w->lower(); return QVariant(); }},
        {QStringLiteral("selectall"), [](QWidget *w) { QMetaObject::invokeMethod(w, "selectAll"); return QVariant(); }},
    };
    return table;
}

int32_t toInteger(const QString &lText)
{
    bool ok = false;
    const int32_t value = lText.trimmed().toInt(&ok);
    if (!ok)
        throw ZulError(QStringLiteral("'%1' is not a valid integer value").arg(lText));
    return value;
}

double toNumber(const QString &lText)
{
    bool ok = false;
    const double value = lText.trimmed().toDouble(&ok);
    if (!ok)
        throw ZulError(QStringLiteral("'%1' is not a valid floating point value").arg(lText));
    return value;
}

// lValue as the property's kind takes it; nothing for a Boolean or alignment text that names
// no member. Throws ZulError for a number text that does not convert.
std::optional<QVariant> convertedText(const TZulPropDef &lProp, const QString &lValue)
{
    switch (lProp.kind) {
    case TPropKind::Bool:
        if (lValue.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return QVariant(true);
        if (lValue.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return QVariant(false);
        return std::nullopt;
    case TPropKind::Align:
        if (TZulAlign align; ZulAlign::FromName(lValue.trimmed(), align))
            return QVariant(int(align));
        return std::nullopt;
    case TPropKind::Int:
        return QVariant(toInteger(lValue));
    case TPropKind::Float:
        return QVariant(toNumber(lValue));
    case TPropKind::Text:
        return QVariant(lValue);
    }
    return std::nullopt;
}

} // namespace

bool TZulFormItemBase::isProperty(QObject *lControl, const QString &lName)
{
    return findProperty(lControl, lName) != nullptr;
}

void TZulFormItemBase::setPropertyL(QObject *lControl, const QString &lName, int32_t lValue)
{
    if (const TZulPropDef *prop = findProperty(lControl, lName))
        assign(*prop, lControl, prop->kind == TPropKind::Bool ? QVariant(lValue != 0) : QVariant(lValue));
}

void TZulFormItemBase::setPropertyD(QObject *lControl, const QString &lName, double lValue)
{
    if (const TZulPropDef *prop = findProperty(lControl, lName))
        assign(*prop, lControl, prop->kind == TPropKind::Int ? QVariant(qRound(lValue)) : QVariant(lValue));
}

void TZulFormItemBase::setPropertyF(QObject *lControl, const QString &lName, float lValue)
{
    setPropertyD(lControl, lName, lValue);
}

void TZulFormItemBase::setPropertyB(QObject *lControl, const QString &lName, bool lValue)
{
    if (const TZulPropDef *prop = findProperty(lControl, lName); prop && prop->kind == TPropKind::Bool)
        assign(*prop, lControl, lValue);
}

void TZulFormItemBase::setPropertyS(QObject *lControl, const QString &lName, const QString &lValue)
{
    if (const TZulPropDef *prop = findProperty(lControl, lName))
        if (const std::optional<QVariant> value = convertedText(*prop, lValue))
            assign(*prop, lControl, *value);
}

std::optional<TZulPropertyValue> TZulPropertyValue::Of(const QString &lName, const QString &lValue)
{
    const auto &table = propertyTable();
    const auto it = table.constFind(lName.trimmed().toLower());
    if (it == table.constEnd())
        return std::nullopt;
    TZulPropertyValue property;
    try {
        const std::optional<QVariant> value = convertedText(*it, lValue);
        if (!value)
            return std::nullopt;
        property.fProp = &*it;
        property.fValue = *value;
    } catch (const ZulError &) {
        property.fName = lName;
        property.fText = lValue;
    }
    return property;
}

void TZulPropertyValue::SetOn(QObject *lControl) const
{
    if (!fProp)
        TZulFormItemBase::setPropertyS(lControl, fName, fText);
    else if (lControl && fProp->applies(lControl))
        assign(*fProp, lControl, fValue);
}

QString TZulFormItemBase::getPropertyS(QObject *lControl, const QString &lName)
{
    const TZulPropDef *prop = findProperty(lControl, lName);
    if (!prop)
        return {};
    const QVariant value = prop->get(lControl);
    if (prop->kind == TPropKind::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (prop->kind == TPropKind::Align)
        return ZulAlign::Name(TZulAlign(value.toInt()));
    return value.toString();
}

bool TZulFormItemBase::getPropertyB(QObject *lControl, const QString &lName)
{
    const TZulPropDef *prop = findProperty(lControl, lName);
    return prop && prop->get(lControl).toBool();
}

bool TZulFormItemBase::isMethod(QObject *lControl, const QString &lName)
{
    return qobject_cast<QWidget *>(lControl) && methodTable().contains(lName.trimmed().toLower());
}

QVariant TZulFormItemBase::runMethod(QObject *lControl, const QString &lName, const QVariantList &lArgs)
{
    auto *widget = qobject_cast<QWidget *>(lControl);
    const auto it = methodTable().constFind(lName.trimmed().toLower());
    if (!widget || it == methodTable().constEnd() || !lArgs.isEmpty())
        return {};
    return (*it)(widget);
}

bool TZulFormItemBase::runMethodB(QObject *lControl, const QString &lName, const QVariantList &lArgs)
{
    return runMethod(lControl, lName, lArgs).toBool();
}

void TZulFormItemBase::setAutoProperties(QObject *lControl, IXMLNode *lElement)
{
    if (!lControl || !lElement)
        return;
    for (int32_t i = 0; i < lElement->getAttrCount(); ++i) {
        const QString name = lElement->getAttrNM(i);
        if (name.startsWith(QLatin1String("c:")))
            setPropertyS(lControl, name.mid(2), lElement->getAttrNI(i));
    }
}

namespace {

void setBorderStyle(QWidget *lForm, const QString &lStyle)
{
    Qt::WindowFlags flags = lForm->windowFlags() & ~(Qt::FramelessWindowHint | Qt::Tool | Qt::Dialog);
    if (lStyle == QLatin1String("none"))
        flags |= Qt::FramelessWindowHint;
    else if (lStyle == QLatin1String("dialog"))
        flags |= Qt::Dialog;
    else if (lStyle == QLatin1String("toolwindow"))
        flags |= Qt::Tool;
    else if (lStyle != QLatin1String("sizeable") && lStyle != QLatin1String("single"))
        return;
    lForm->setWindowFlags(flags);
    lForm->setProperty("zulBorderStyle", lStyle);
}

void setPosition(QWidget *lForm, const QString &lPosition)
{
    const IZulAppContext *app = ZulAppContext();
    const QWidget *home = app ? app->HomeForm() : nullptr;
    QRect area;
    if (lPosition == QLatin1String("mainformcenter") && home && home != lForm)
        area = home->frameGeometry();
    else if (lPosition == QLatin1String("screencenter") || lPosition == QLatin1String("desktopcenter") ||
             lPosition == QLatin1String("mainformcenter")) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    }
    if (area.isValid())
        lForm->move(area.center() - QPoint(lForm->width() / 2, lForm->height() / 2));
}

} // namespace

void TZulFormItemBase::setFormProperties(QWidget *lForm, IXMLNode *lElement)
{
    if (!lForm || !lElement)
        return;
    lForm->resize(lElement->getAttr(QStringLiteral("width"), int32_t(lForm->width())),
                  lElement->getAttr(QStringLiteral("height"), int32_t(lForm->height())));
    lForm->move(lElement->getAttr(QStringLiteral("left"), int32_t(lForm->x())),
                lElement->getAttr(QStringLiteral("top"), int32_t(lForm->y())));
    const QString caption = lElement->getAttr(QStringLiteral("caption"), lForm->windowTitle());
    const IZulAppContext *app = ZulAppContext();
    lForm->setWindowTitle(app ? app->S2Vis(caption, nullptr) : caption);
    if (lElement->isAttr(QStringLiteral("borderstyle")))
        setBorderStyle(lForm, lElement->getAttrS(QStringLiteral("borderstyle")).toLower());
    setPosition(lForm, lElement->getAttr(QStringLiteral("position"), "screencenter").toLower());
    lForm->setMinimumSize(lElement->getAttr(QStringLiteral("minwidth"), int32_t(lForm->minimumWidth())),
                          lElement->getAttr(QStringLiteral("minheight"), int32_t(lForm->minimumHeight())));
    lForm->setMaximumSize(lElement->getAttr(QStringLiteral("maxwidth"), int32_t(lForm->maximumWidth())),
                          lElement->getAttr(QStringLiteral("maxheight"), int32_t(lForm->maximumHeight())));
    const QString state = lElement->getAttrS(QStringLiteral("windowstate")).toLower();
    if (state == QLatin1String("normal"))
        lForm->setWindowState(Qt::WindowNoState);
    else if (state == QLatin1String("minimized"))
        lForm->setWindowState(Qt::WindowMinimized);
    else if (state == QLatin1String("maximized"))
        lForm->setWindowState(Qt::WindowMaximized);
    setAutoProperties(lForm, lElement);
}

// ---- The item -------------------------------------------------------------------------------

TZulItemReading TZulItemReading::Of(const IXMLNode &lElement)
{
    TZulItemReading reading;
    reading.CMD = lElement.NodeName().toLower();
    reading.HasDBName = lElement.isAttr(QStringLiteral("dbname"));
    if (reading.HasDBName)
        reading.DBName = lElement.getAttrS(QStringLiteral("dbname"));
    reading.AutoWidth = lElement.getAttrS(QStringLiteral("autowidth")) == QLatin1String("true");
    reading.AutoHeight = lElement.getAttrS(QStringLiteral("autoheight")) == QLatin1String("true");
    reading.Default = lElement.getAttr(QStringLiteral("default"), kZulEmpty);
    reading.Caption = lElement.getAttr(QStringLiteral("caption"), kZulEmpty);
    reading.OnClick = lElement.getAttrS(QStringLiteral("onclick"));
    reading.ShortCut = lElement.getAttrS(QStringLiteral("shortcut"));
    TPlace &place = reading.Place;
    place.TopText = lElement.getAttrS(QStringLiteral("top"));
    // "-1" places the item beside the one before: its number is not read.
    place.HasTop = place.TopText != QLatin1String("-1") && lElement.isAttr(QStringLiteral("top"));
    if (place.HasTop)
        place.Top = lElement.getAttr(QStringLiteral("top"), int32_t(0));
    place.HasLeft = lElement.isAttr(QStringLiteral("left"));
    if (place.HasLeft)
        place.Left = lElement.getAttr(QStringLiteral("left"), int32_t(0));
    place.X = lElement.getAttr(QStringLiteral("x"), int32_t(0));
    place.Y = lElement.getAttr(QStringLiteral("y"), int32_t(0));
    const QString align = lElement.getAttrS(QStringLiteral("align")).toLower();
    place.NextBeside = align == QLatin1String("left") || align == QLatin1String("right");
    return reading;
}

void TZulItemReadings::Bind(const std::shared_ptr<const TXMLDocument> &lDocument)
{
    if (fBound.lock() == lDocument && fDocument == lDocument.get())
        return;
    fKept.clear();
    fBound = lDocument;
    fDocument = lDocument.get();
}

const TZulItemReadings::TKept *TZulItemReadings::Of(const IXMLNode &lElement)
{
    // The bound document is alive while a window built from it reads: its definition holds it.
    if (!fDocument || lElement.Document() != fDocument)
        return nullptr;
    auto it = fKept.find(&lElement);
    if (it == fKept.end()) {
        TKept kept{lElement.getAttrS(QStringLiteral("name")), TZulItemReading::Of(lElement), QString()};
        kept.NameAsField = TXMLDocument::CleanParam(kept.Name, true);
        it = fKept.insert(&lElement, std::move(kept));
    }
    return &*it;
}

TZulFormItemBase::TZulFormItemBase(IZulFormOwner *lOwner, const QString &lName, IXMLNode *lElement,
                                   bool lCacheLoaded)
    : fOwner(lOwner), fE(lElement), fName(lName), fCacheLoaded(lCacheLoaded)
{
    if (!lElement)
        return;
    TZulItemReadings *readings = lOwner ? lOwner->ItemReadings() : nullptr;
    const TZulItemReadings::TKept *kept = readings ? readings->Of(*lElement) : nullptr;
    std::optional<TZulItemReading> read;
    const TZulItemReading &reading = kept ? kept->Reading : read.emplace(TZulItemReading::Of(*lElement));
    if (reading.HasDBName)
        fDBName = reading.DBName;
    else
        fDBName = kept && kept->Name == lName ? kept->NameAsField : TXMLDocument::CleanParam(lName, true);
    fCMD = reading.CMD;
    fAutoWidth = reading.AutoWidth;
    fAutoHeight = reading.AutoHeight;
    fDefault = reading.Default;
    fCaption = reading.Caption;
    fOnClick = reading.OnClick;
    fShortCut = reading.ShortCut;
    fPlacing = reading.Place;
}

TZulFormItemBase::~TZulFormItemBase() = default;

QObject *TZulFormItemBase::ScriptGuard() const
{
    if (!fScriptGuard)
        fScriptGuard = std::make_unique<QObject>();
    return fScriptGuard.get();
}

void TZulFormItemBase::setWidth(float lWidth)
{
    fWidth = lWidth;
    QWidget *target = fLayout ? static_cast<QWidget *>(fLayout) : Widget();
    if (target)
        target->resize(qRound(lWidth), target->height());
}

void TZulFormItemBase::setHeight(float lHeight)
{
    fHeight = lHeight;
    QWidget *target = fLayout ? static_cast<QWidget *>(fLayout) : Widget();
    if (target)
        target->resize(target->width(), qRound(lHeight));
}

void TZulFormItemBase::SetValue(const QString &lValue)
{
    if (qobject_cast<QPushButton *>(fControl.data()) || qobject_cast<QLabel *>(fControl.data()) ||
        dynamic_cast<TZulLabel *>(fControl.data()))
        return;
    if (isProperty(fControl, QStringLiteral("Text")))
        setPropertyS(fControl, QStringLiteral("Text"), lValue);
    else if (isProperty(fControl, QStringLiteral("Caption")))
        setPropertyS(fControl, QStringLiteral("Caption"), lValue);
    else
        fValue = lValue;
}

QString TZulFormItemBase::GetValue() const
{
    if (isProperty(fControl, QStringLiteral("Text")))
        return getPropertyS(fControl, QStringLiteral("Text"));
    if (isProperty(fControl, QStringLiteral("Caption")))
        return getPropertyS(fControl, QStringLiteral("Caption"));
    return fValue;
}

void TZulFormItemBase::SetCaption(const QString &lCaption)
{
    if (fLabel)
        fLabel->setText(lCaption);
}

QString TZulFormItemBase::GetCaption() const
{
    return fLabel ? fLabel->text() : QString();
}

void TZulFormItemBase::SetVisible(bool lVisible)
{
    if (fLayout)
        fLayout->setVisible(lVisible);
    else
        setPropertyB(fControl, QStringLiteral("Visible"), lVisible);
}

bool TZulFormItemBase::GetVisible() const
{
    if (fLayout)
        return !fLayout->isHidden();
    return getPropertyB(fControl, QStringLiteral("Visible"));
}

void TZulFormItemBase::SetEnabled(bool lEnabled)
{
    setPropertyB(fControl, QStringLiteral("Enabled"), lEnabled);
}

bool TZulFormItemBase::IsEnabled() const
{
    return getPropertyB(fControl, QStringLiteral("Enabled"));
}

void TZulFormItemBase::SetFocus()
{
    if (isMethod(fControl, QStringLiteral("CanFocus")) && !runMethodB(fControl, QStringLiteral("CanFocus"), {}))
        return;
    runMethod(fControl, QStringLiteral("SetFocus"), {});
}

void TZulFormItemBase::Clear()
{
    auto *combo = qobject_cast<QComboBox *>(fControl);
    const bool hasOptions = combo && fE && fE->FindNode(QStringLiteral("option"));
    if (hasOptions)
        TZulOptionLists::LoadComboParams(combo, fE, fOwner ? fOwner->DB() : nullptr, true, QString());
    // Without a default of its own, a combo box keeps the line its options chose.
    if (!hasOptions || fDefault != kZulEmpty)
        SetValue(fDefault == kZulEmpty ? QString() : fDefault);
    if (fCaption == kZulEmpty)
        return;
    // A caption label shows its caption with a colon, also when it came from the form cache.
    if (fLabel && !fCaption.isEmpty() && !fCaption.endsWith(QLatin1Char(':')))
        fCaption += QLatin1Char(':');
    SetCaption(fCaption);
}

void TZulFormItemBase::runItemEvent(const QString &lEvent)
{
    if (!ZulAppContext() || !fOwner || fOwner->Scripts()->Empty())
        return;
    fOwner->Scripts()->RunFunctionIfExistsInLoadOrder(lEvent + fName, ZulFormEventArgs(fControl, this));
}

void TZulFormItemBase::GlobalFieldEventClick()
{
    if (!ZulAppContext() || !fOwner || fOwner->Scripts()->Empty())
        return;
    const QString code = fOnClick.trimmed();
    if (!code.isEmpty())
        fOwner->Scripts()->RunCode(code, ZulFormEventArgs(fControl, this));
    runItemEvent(QStringLiteral("fOnClick_"));
}

void TZulFormItemBase::GlobalFieldEventDblClick()
{
    runItemEvent(QStringLiteral("fOnDblClick_"));
}

void TZulFormItemBase::GlobalFieldEventChange()
{
    runItemEvent(QStringLiteral("fOnChange_"));
}
