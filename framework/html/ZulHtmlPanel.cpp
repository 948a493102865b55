#include "framework/html/ZulHtmlPanel.h"

#include "core/ZulError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// How a field is shown.
enum class TFieldKind
{
    None,
    Line,
    Password,
    Check,
    Radio,
    Button,
    Area,
    List,
};

TFieldKind fieldKindOf(const TZulHtmlElement &lElement)
{
    const QString &tag = lElement.TagName();
    if (tag == QLatin1String("textarea"))
        return TFieldKind::Area;
    if (tag == QLatin1String("select"))
        return TFieldKind::List;
    if (tag != QLatin1String("input"))
        return TFieldKind::None;
    const QString type = lElement.getAttribute(QStringLiteral("type")).trimmed().toLower();
    if (type == QLatin1String("hidden"))
        return TFieldKind::None;
    if (type == QLatin1String("checkbox"))
        return TFieldKind::Check;
    if (type == QLatin1String("radio"))
        return TFieldKind::Radio;
    if (type == QLatin1String("submit") || type == QLatin1String("button") || type == QLatin1String("reset"))
        return TFieldKind::Button;
    if (type == QLatin1String("password"))
        return TFieldKind::Password;
    return TFieldKind::Line;
}

// The options of a select: their texts and values.
std::vector<std::pair<QString, QString>> optionsOf(TZulHtmlElement &lSelect)
{
    std::vector<std::pair<QString, QString>> options;
    lSelect.find([&options](const TZulHtmlElement &e) {
        if (e.TagName() == QLatin1String("option")) {
            const QString text = e.InnerText().simplified();
            options.emplace_back(text, e.hasAttribute(QStringLiteral("value")) ? e.getAttribute(QStringLiteral("value")) : text);
        }
        return false;
    });
    return options;
}

// The link an element lies in: the nearest "a" with an address at or above it.
TZulHtmlElement *linkOf(TZulHtmlElement *lElement)
{
    for (TZulHtmlElement *e = lElement; e; e = e->ParentElement())
        if (e->TagName() == QLatin1String("a") && e->hasAttribute(QStringLiteral("href")))
            return e;
    return nullptr;
}

// A field's widget goes once its own signal, which may have changed the text, has returned.
void dropWidget(QWidget *lWidget)
{
    if (!lWidget)
        return;
    lWidget->hide();
    lWidget->deleteLater();
}

} // namespace

struct TZulHtmlPanel::TField
{
    QPointer<QObject> Guard;  // lives exactly as long as the element
    TZulHtmlElement *Element;
    TFieldKind Kind;
    QPointer<QWidget> Widget;

    bool alive() const { return Guard && Widget; }
};

TZulHtmlLimits TZulHtmlPanel::Limits()
{
    TZulHtmlLimits limits;
    limits.MaxBytes = 128 << 10;
    limits.MaxNodes = 2000;
    limits.MaxTextChars = 8192;
    limits.MaxDepth = 50;
    limits.NestDeeperBeside = false;
    return limits;
}

TZulHtmlPanel::TZulHtmlPanel(QWidget *lParent) : QAbstractScrollArea(lParent)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    adopt(new TZulHtmlDocument(QString(), Limits(), this));
}

TZulHtmlPanel::~TZulHtmlPanel()
{
    for (const auto &field : std::as_const(fFields))
        delete field->Widget;
    fFields.clear();
    // The layout holds the document's elements by address: it goes first.
    fLayout.reset();
}

// ---- The text -------------------------------------------------------------------------------------

void TZulHtmlPanel::setHtml(const QString &lHtml)
{
    auto document = std::make_unique<TZulHtmlDocument>(lHtml, Limits());
    auto layout = std::make_unique<TZulHtmlLayout>(fResources, settings());
    if (std::unique_ptr<TZulHtmlDocument> notice = BuildWithinBounds(*layout, *document, fStyles, true, QString())) {
        const QString refusal = RefusalOf(notice.get());
        layout.reset();  // it holds the notice's elements
        throw ZulError(refusal);
    }
    document->setParent(this);
    adopt(document.release());
    // The layout built to measure the work is the text's layout.
    fLayout = std::move(layout);
    fNotice.reset();
    fBuilt = true;
    fRenderedWidth = -1;
}

void TZulHtmlPanel::showHtml(const QString &lHtml)
{
    std::unique_ptr<TZulHtmlDocument> document;
    try {
        document = std::make_unique<TZulHtmlDocument>(lHtml, Limits());
    } catch (const std::exception &e) {
        adopt(new TZulHtmlDocument(QString(), Limits(), this));
        fReadRefusal = ZulErrorText(e);
        return;
    }
    document->setParent(this);
    adopt(document.release());
}

void TZulHtmlPanel::adopt(TZulHtmlDocument *lDocument)
{
    // The layout and the fields point into the old tree, which goes now.
    fLayout.reset();
    fReadRefusal.clear();
    delete fDocument;
    fDocument = lDocument;
    fDocument->setOnChanged([this](TZulHtmlElement *lElement, bool lLayout) { changed(lElement, lLayout); });
    changed(nullptr, true);
}

QString TZulHtmlPanel::Html() const
{
    return fDocument->Html();
}

void TZulHtmlPanel::setStyles(const QString &lStyles)
{
    fStyles = lStyles;
    changed(nullptr, true);
}

void TZulHtmlPanel::setFolders(const QString &lBase, const QStringList &lRoots)
{
    fLayout.reset();
    fResources = TZulHtmlResources(lBase, lRoots);
    if (fImageLoader)
        fResources.setImageLoader(fImageLoader);
    changed(nullptr, true);
}

void TZulHtmlPanel::setImageLoader(std::function<QImage(const QString &lSrc)> lLoader)
{
    fLayout.reset();
    fImageLoader = std::move(lLoader);
    fResources.setImageLoader(fImageLoader);
    changed(nullptr, true);
}

void TZulHtmlPanel::changed(TZulHtmlElement *lElement, bool lLayout)
{
    if (!lLayout) {
        if (lElement)
            if (const auto field = fFields.value(lElement->ScriptGuard()); field && field->alive())
                showValue(*field);
        return;
    }
    fBuilt = false;
    viewport()->update();
    if (!fRelayoutPosted) {
        fRelayoutPosted = true;
        QTimer::singleShot(0, this, [this] {
            fRelayoutPosted = false;
            Relayout();
        });
    }
}

// ---- Layout ---------------------------------------------------------------------------------------

TZulHtmlPainter::TSettings TZulHtmlPanel::settings() const
{
    TZulHtmlPainter::TSettings settings;
    settings.FontFamily = font().family();
    settings.FontSize = font().pixelSize() > 0 ? font().pixelSize() : qRound(font().pointSizeF() * 96 / 72);
    settings.Viewport = viewport()->size();
    return settings;
}

void TZulHtmlPanel::Relayout()
{
    ensureLaidOut();
}

void TZulHtmlPanel::ensureLaidOut()
{
    if (!fLayout) {
        fLayout = std::make_unique<TZulHtmlLayout>(fResources, settings());
        fBuilt = false;
    }
    fLayout->Painter().setViewport(viewport()->size());
    if (!fBuilt) {
        build();
        fBuilt = true;
        fRenderedWidth = -1;
    }
    if (fRenderedWidth != viewport()->width())
        render();
}

std::unique_ptr<TZulHtmlDocument> TZulHtmlPanel::BuildWithinBounds(TZulHtmlLayout &lLayout,
                                                                   const TZulHtmlDocument &lDocument,
                                                                   const QString &lStyles, bool lFieldsAsWidgets,
                                                                   QString lRefusal)
{
    if (lRefusal.isEmpty()) {
        lLayout.Build(lDocument, lStyles, lFieldsAsWidgets);
        if (lLayout.LayoutWork(kMaxLayoutWork) <= kMaxLayoutWork)
            return nullptr;
        lRefusal = QStringLiteral("The HTML document nests floats, inline blocks and tables too deep for its size "
                                  "to be laid out here");
    }
    auto notice = std::make_unique<TZulHtmlDocument>(QString());
    notice->Body()->setInnerText(lRefusal);
    lLayout.Build(*notice, lStyles, lFieldsAsWidgets);
    return notice;
}

QString TZulHtmlPanel::RefusalOf(const TZulHtmlDocument *lNotice)
{
    return lNotice ? lNotice->Body()->InnerText() : QString();
}

// The text, or in its place the reason it is not shown.
void TZulHtmlPanel::build()
{
    fNotice = BuildWithinBounds(*fLayout, *fDocument, fStyles, true, fReadRefusal);
}

QString TZulHtmlPanel::Refusal()
{
    ensureLaidOut();
    return RefusalOf(fNotice.get());
}

void TZulHtmlPanel::render()
{
    fRenderedWidth = viewport()->width();
    fLayout->Render(fRenderedWidth);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, fLayout->Height() - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, fLayout->Width() - viewport()->width()));
    placeFields();
    viewport()->update();
}

QPoint TZulHtmlPanel::offset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

TZulHtmlElement *TZulHtmlPanel::ElementAt(const QPoint &lPoint)
{
    ensureLaidOut();
    return fNotice ? nullptr : fLayout->ElementAt(lPoint + offset());
}

QRect TZulHtmlPanel::BoxOf(const TZulHtmlElement *lElement)
{
    ensureLaidOut();
    if (fNotice)
        return QRect();
    const QRect box = fLayout->BoxOf(lElement);
    return box.isEmpty() ? box : box.translated(-offset());
}

std::vector<TZulHtmlElement *> TZulHtmlPanel::Select(const QString &lSelector, const TZulHtmlElement *lWithin)
{
    ensureLaidOut();
    return fNotice ? std::vector<TZulHtmlElement *>() : fLayout->Select(lSelector, lWithin);
}

// ---- Fields ---------------------------------------------------------------------------------------

QWidget *TZulHtmlPanel::FieldWidget(const TZulHtmlElement *lField)
{
    ensureLaidOut();
    const auto field = fFields.value(lField->ScriptGuard());
    return field && field->alive() ? field->Widget.data() : nullptr;
}

void TZulHtmlPanel::placeFields()
{
    QSet<QObject *> shown;
    fDocument->Root()->find([this, &shown](const TZulHtmlElement &lElement) {
        const TFieldKind kind = fieldKindOf(lElement);
        if (kind == TFieldKind::None)
            return false;
        auto &element = const_cast<TZulHtmlElement &>(lElement);
        QObject *guard = element.ScriptGuard();
        std::shared_ptr<TField> &field = fFields[guard];
        if (!field || !field->alive() || field->Kind != kind) {
            if (field)
                dropWidget(field->Widget);
            field = std::make_shared<TField>(TField{guard, &element, kind, nullptr});
            makeWidget(field);
        }
        shown.insert(guard);
        const QRect box = BoxOf(&element);
        field->Widget->setGeometry(box);
        field->Widget->setVisible(!box.isEmpty());
        field->Widget->setEnabled(!element.hasAttribute(QStringLiteral("disabled")));
        showValue(*field);
        return false;
    });
    for (auto it = fFields.begin(); it != fFields.end();) {
        if (!shown.contains(it.key()) || !it.value()->Guard) {
            dropWidget(it.value()->Widget);
            it = fFields.erase(it);
        } else {
            ++it;
        }
    }
}

void TZulHtmlPanel::makeWidget(const std::shared_ptr<TField> &lField)
{
    QWidget *parent = viewport();
    const std::weak_ptr<TField> weak = lField;
    // What the user changed goes into the element, then to the owner.
    auto userChanged = [this, weak](const std::function<void(TZulHtmlElement &)> &lStore) {
        const auto field = weak.lock();
        if (!field || !field->Guard)
            return;
        lStore(*field->Element);
        if (OnFieldChange && field->Guard)
            OnFieldChange(field->Element);
    };
    switch (lField->Kind) {
    case TFieldKind::Line:
    case TFieldKind::Password: {
        auto *edit = new QLineEdit(parent);
        if (lField->Kind == TFieldKind::Password)
            edit->setEchoMode(QLineEdit::Password);
        edit->setReadOnly(lField->Element->hasAttribute(QStringLiteral("readonly")));
        QObject::connect(edit, &QLineEdit::textEdited, edit, [userChanged](const QString &lText) {
            userChanged([&lText](TZulHtmlElement &e) { e.setValue(lText); });
        });
        lField->Widget = edit;
        break;
    }
    case TFieldKind::Check:
    case TFieldKind::Radio: {
        QAbstractButton *button = lField->Kind == TFieldKind::Check ? static_cast<QAbstractButton *>(new QCheckBox(parent))
                                                                    : new QRadioButton(parent);
        button->setAutoExclusive(false);  // the element tree keeps one radio button of a name checked
        QObject::connect(button, &QAbstractButton::clicked, button, [userChanged](bool lChecked) {
            userChanged([lChecked](TZulHtmlElement &e) { e.setChecked(lChecked); });
        });
        lField->Widget = button;
        break;
    }
    case TFieldKind::Button: {
        auto *button = new QPushButton(parent);
        // A button is clicked like any element.
        QObject::connect(button, &QPushButton::clicked, button, [this, weak] {
            const auto field = weak.lock();
            if (field && field->Guard && OnElementClick)
                OnElementClick(field->Element, Qt::LeftButton, QGuiApplication::keyboardModifiers());
        });
        lField->Widget = button;
        break;
    }
    case TFieldKind::Area: {
        auto *area = new QPlainTextEdit(parent);
        QObject::connect(area, &QPlainTextEdit::textChanged, area, [userChanged, area] {
            userChanged([area](TZulHtmlElement &e) { e.setValue(area->toPlainText()); });
        });
        lField->Widget = area;
        break;
    }
    case TFieldKind::List: {
        auto *list = new QComboBox(parent);
        QObject::connect(list, &QComboBox::activated, list, [userChanged, list](int lIndex) {
            userChanged([list, lIndex](TZulHtmlElement &e) { e.setValue(list->itemData(lIndex).toString()); });
        });
        lField->Widget = list;
        break;
    }
    case TFieldKind::None:
        break;
    }
    lField->Widget->setFont(font());
}

void TZulHtmlPanel::showValue(TField &lField)
{
    TZulHtmlElement &element = *lField.Element;
    QWidget *widget = lField.Widget;
    const QSignalBlocker quiet(widget);
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        if (edit->text() != element.Value())
            edit->setText(element.Value());
    } else if (auto *push = qobject_cast<QPushButton *>(widget)) {
        push->setText(element.Value());
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->setChecked(element.Checked());
    } else if (auto *area = qobject_cast<QPlainTextEdit *>(widget)) {
        if (area->toPlainText() != element.Value())
            area->setPlainText(element.Value());
    } else if (auto *list = qobject_cast<QComboBox *>(widget)) {
        const auto options = optionsOf(element);
        bool same = int(options.size()) == list->count();
        for (int i = 0; same && i < list->count(); ++i)
            same = list->itemText(i) == options[size_t(i)].first && list->itemData(i).toString() == options[size_t(i)].second;
        if (!same) {
            list->clear();
            for (const auto &[text, value] : options)
                list->addItem(text, value);
        }
        list->setCurrentIndex(list->findData(element.Value()));
    }
}

// ---- Events ---------------------------------------------------------------------------------------

void TZulHtmlPanel::paintEvent(QPaintEvent *lEvent)
{
    ensureLaidOut();
    QPainter painter(viewport());
    painter.fillRect(lEvent->rect(), Qt::white);
    painter.translate(-offset());
    fLayout->Draw(painter, lEvent->rect().translated(offset()));
}

void TZulHtmlPanel::resizeEvent(QResizeEvent *lEvent)
{
    QAbstractScrollArea::resizeEvent(lEvent);
    if (fLayout && fBuilt)
        fLayout->Painter().setViewport(viewport()->size());
    if (fLayout && fBuilt && fRenderedWidth != viewport()->width())
        render();
    else if (fLayout && fBuilt)
        verticalScrollBar()->setRange(0, std::max(0, fLayout->Height() - viewport()->height()));
}

void TZulHtmlPanel::mouseReleaseEvent(QMouseEvent *lEvent)
{
    QAbstractScrollArea::mouseReleaseEvent(lEvent);
    if (lEvent->button() != Qt::LeftButton)
        return;
    TZulHtmlElement *element = ElementAt(lEvent->position().toPoint());
    if (!element)
        return;
    TZulHtmlElement *link = linkOf(element);
    // The handlers may replace the text: the link is used only while it is there.
    const QPointer<QObject> linkThere = link ? link->ScriptGuard() : nullptr;
    if (OnElementClick)
        OnElementClick(element, lEvent->button(), lEvent->modifiers());
    if (link && linkThere && OnLinkClick)
        OnLinkClick(link);
}

void TZulHtmlPanel::mouseMoveEvent(QMouseEvent *lEvent)
{
    QAbstractScrollArea::mouseMoveEvent(lEvent);
    ensureLaidOut();
    const QPoint at = lEvent->position().toPoint();
    const QPoint in = at + offset();
    litehtml::position::vector redraw;
    // Styles of the element under the mouse (":hover") may change its size.
    if (fLayout->Engine()->on_mouse_over(in.x(), in.y(), at.x(), at.y(), redraw))
        render();
    viewport()->setCursor(fLayout->Painter().Cursor() == QLatin1String("pointer") ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TZulHtmlPanel::leaveEvent(QEvent *lEvent)
{
    QAbstractScrollArea::leaveEvent(lEvent);
    litehtml::position::vector redraw;
    if (fLayout && fBuilt && fLayout->Engine()->on_mouse_leave(redraw))
        render();
}

void TZulHtmlPanel::scrollContentsBy(int, int)
{
    placeFields();
    viewport()->update();
}

void TZulHtmlPanel::changeEvent(QEvent *lEvent)
{
    QAbstractScrollArea::changeEvent(lEvent);
    if (lEvent->type() == QEvent::FontChange || lEvent->type() == QEvent::PaletteChange) {
        fLayout.reset();
        for (const auto &field : std::as_const(fFields))
            if (field->Widget)
                field->Widget->setFont(font());
        changed(nullptr, true);
    }
}
