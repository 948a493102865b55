// The HTML controls of windows as scripts see them: THtLabel (a "labelhtml" item's label),
// THtPanel (an "html" item's panel), its THtDocument and the elements of its text: TElement,
// and for form fields TBaseInputElement, TInputElement and TTextAreaElement. Elements are
// those of the panel's current text: once a new text replaces it, or a change removes them,
// using one is a run error. Every change is laid out and drawn by the panel.
#include "framework/script/ZulPascalSurfaceHtml.h"

#include "core/ZulError.h"
#include "framework/html/ZulHtmlLabel.h"
#include "framework/html/ZulHtmlPanel.h"
#include "framework/ZulAppContext.h"
#include "framework/ZulScriptBoundary.h"
#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"
#include "framework/script/ZulPascalControlEvents.h"
#include "framework/script/ZulPascalSurfaceAreas.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace {

struct TBaseInputElement
{
};
struct TInputElement
{
};
struct TTextAreaElement
{
};

TZulHtmlElement &elementOf(void *self)
{
    return *static_cast<TZulHtmlElement *>(self);
}

TZulHtmlDocument &documentOf(void *self)
{
    return *static_cast<TZulHtmlDocument *>(self);
}

TZulHtmlPanel &panelOf(void *self)
{
    auto *panel = dynamic_cast<TZulHtmlPanel *>(static_cast<QObject *>(self));
    if (!panel)
        throw TScriptValueError(QStringLiteral("EInvalidCast"), QStringLiteral("Invalid class typecast"));
    return *panel;
}

TZulHtmlLabel &labelOf(void *self)
{
    auto *label = dynamic_cast<TZulHtmlLabel *>(static_cast<QObject *>(self));
    if (!label)
        throw TScriptValueError(QStringLiteral("EInvalidCast"), QStringLiteral("Invalid class typecast"));
    return *label;
}

// The panel that shows a document; CSS selectors are the engine's, which lays it out.
TZulHtmlPanel &panelShowing(const TZulHtmlDocument &lDocument)
{
    auto *panel = dynamic_cast<TZulHtmlPanel *>(lDocument.parent());
    if (!panel)
        throw TScriptValueError(QStringLiteral("Exception"), QStringLiteral("The HTML document is not shown"));
    return *panel;
}

TScriptValue firstOf(const std::vector<TZulHtmlElement *> &lElements)
{
    return ZulHtmlElementValue(lElements.empty() ? nullptr : lElements.front());
}

TScriptValue arrayOf(const std::vector<TZulHtmlElement *> &lElements)
{
    std::vector<TScriptValue> items;
    items.reserve(lElements.size());
    for (TZulHtmlElement *element : lElements)
        items.push_back(ZulHtmlElementValue(element));
    return TScriptValue::array(std::move(items));
}

// A change beyond the document's bounds is the script's run error.
template <class TChange>
void change(TChange lChange)
{
    try {
        lChange();
    } catch (const ZulError &e) {
        throw TScriptValueError(QStringLiteral("Exception"), e.message());
    }
}

// An attribute read and written as a property.
void bindAttribute(TScriptClass &c, const QString &lProperty, const QString &lAttribute)
{
    c.property(
        lProperty, 0, [lAttribute](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).getAttribute(lAttribute)); },
        [lAttribute](void *self, TScriptArgs &, const TScriptValue &v) {
            elementOf(self).setAttribute(lAttribute, v.toString());
        });
}

// An attribute that counts by being there ("disabled").
void bindFlag(TScriptClass &c, const QString &lProperty, const QString &lAttribute)
{
    c.property(
        lProperty, 0, [lAttribute](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).hasAttribute(lAttribute)); },
        [lAttribute](void *self, TScriptArgs &, const TScriptValue &v) {
            if (v.toBool())
                elementOf(self).setAttribute(lAttribute, lAttribute);
            else
                elementOf(self).removeAttribute(lAttribute);
        });
}

// What a field shows: the user's value, or one a script set.
void bindValue(TScriptClass &c)
{
    c.property(
        QStringLiteral("Value"), 0, [](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).Value()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) { elementOf(self).setValue(v.toString()); });
}

void bindEvent(TScriptClass &c, const QString &lName)
{
    ZulBindObjectEvent(c, lName, [](void *self) { return elementOf(self).ScriptGuard(); });
}

void bindSelectors(TScriptClass &c, std::function<TZulHtmlPanel &(void *)> lPanel,
                   std::function<const TZulHtmlElement *(void *)> lWithin)
{
    c.method(QStringLiteral("QuerySelector"), {1, 1, 0}, [lPanel, lWithin](void *self, TScriptArgs &a) {
        return firstOf(lPanel(self).Select(a[0].toString(), lWithin(self)));
    });
    c.method(QStringLiteral("QuerySelectorAll"), {1, 1, 0}, [lPanel, lWithin](void *self, TScriptArgs &a) {
        return arrayOf(lPanel(self).Select(a[0].toString(), lWithin(self)));
    });
}

void addElement(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TElement"));
    ZulScriptClassOf<TZulHtmlElement> = &c;
    c.property(QStringLiteral("TagName"), 0, [](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).TagName()); });
    bindAttribute(c, QStringLiteral("Id"), QStringLiteral("id"));
    c.method(QStringLiteral("GetAttribute"), {1, 1, 0},
             [](void *self, TScriptArgs &a) { return TScriptValue(elementOf(self).getAttribute(a[0].toString())); });
    c.method(QStringLiteral("HasAttribute"), {1, 1, 0},
             [](void *self, TScriptArgs &a) { return TScriptValue(elementOf(self).hasAttribute(a[0].toString())); });
    c.method(QStringLiteral("SetAttribute"), {2, 2, 0}, [](void *self, TScriptArgs &a) {
        elementOf(self).setAttribute(a[0].toString(), a[1].toString());
        return TScriptValue();
    });
    c.method(QStringLiteral("RemoveAttribute"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        elementOf(self).removeAttribute(a[0].toString());
        return TScriptValue();
    });
    c.property(
        QStringLiteral("InnerText"), 0, [](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).InnerText()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) { change([&] { elementOf(self).setInnerText(v.toString()); }); });
    c.property(
        QStringLiteral("InnerHTML"), 0, [](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).InnerHTML()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) { change([&] { elementOf(self).setInnerHTML(v.toString()); }); });
    c.property(QStringLiteral("OuterHTML"), 0, [](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).OuterHTML()); });
    c.property(QStringLiteral("ParentElement"), 0,
               [](void *self, TScriptArgs &) { return ZulHtmlElementValue(elementOf(self).ParentElement()); });
    c.property(QStringLiteral("ChildCount"), 0,
               [](void *self, TScriptArgs &) { return TScriptValue(int64_t(elementOf(self).Elements().size())); });
    c.property(QStringLiteral("Children"), 1, [](void *self, TScriptArgs &a) {
        const std::vector<TZulHtmlElement *> children = elementOf(self).Elements();
        const int64_t index = a[0].toInt();
        if (index < 0 || index >= int64_t(children.size()))
            throw TScriptValueError(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(index));
        return ZulHtmlElementValue(children[size_t(index)]);
    });
    bindSelectors(
        c, [](void *self) -> TZulHtmlPanel & { return panelShowing(*elementOf(self).Document()); },
        [](void *self) { return &elementOf(self); });
    bindEvent(c, QStringLiteral("OnClick"));

    TScriptClass &input = lib.addClass(QStringLiteral("TBaseInputElement"), &c);
    ZulScriptClassOf<TBaseInputElement> = &input;
    bindAttribute(input, QStringLiteral("Name"), QStringLiteral("name"));
    bindValue(input);
    bindFlag(input, QStringLiteral("Disabled"), QStringLiteral("disabled"));
    bindEvent(input, QStringLiteral("OnChange"));
    TScriptClass &field = lib.addClass(QStringLiteral("TInputElement"), &input);
    ZulScriptClassOf<TInputElement> = &field;
    bindAttribute(field, QStringLiteral("InputType"), QStringLiteral("type"));
    field.property(
        QStringLiteral("Checked"), 0, [](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).Checked()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) { elementOf(self).setChecked(v.toBool()); });
    TScriptClass &area = lib.addClass(QStringLiteral("TTextAreaElement"), &input);
    ZulScriptClassOf<TTextAreaElement> = &area;
}

void addDocument(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("THtDocument"));
    ZulScriptClassOf<TZulHtmlDocument> = &c;
    c.property(QStringLiteral("Body"), 0, [](void *self, TScriptArgs &) { return ZulHtmlElementValue(documentOf(self).Body()); });
    c.method(QStringLiteral("GetElementById"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        return ZulHtmlElementValue(documentOf(self).getElementById(a[0].toString()));
    });
    bindSelectors(
        c, [](void *self) -> TZulHtmlPanel & { return panelShowing(documentOf(self)); },
        [](void *) -> const TZulHtmlElement * { return nullptr; });
}

void addControls(TScriptLibrary &lib)
{
    const TScriptClass *control = ZulScriptClassOf<QObject>;
    TScriptClass &label = lib.addClass(QStringLiteral("THtLabel"), control);
    ZulScriptRegisterKindClass(label);
    label.property(
        QStringLiteral("HTML"), 0, [](void *self, TScriptArgs &) { return TScriptValue(labelOf(self).text()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) { change([&] { labelOf(self).setHtml(v.toString()); }); });

    TScriptClass &panel = lib.addClass(QStringLiteral("THtPanel"), control);
    ZulScriptRegisterKindClass(panel);
    panel.property(
        QStringLiteral("HTML"), 0, [](void *self, TScriptArgs &) { return TScriptValue(panelOf(self).Html()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) { change([&] { panelOf(self).setHtml(v.toString()); }); });
    // The style sheet the panel's text is read with, ahead of its own.
    panel.property(
        QStringLiteral("Styles"), 0, [](void *self, TScriptArgs &) { return TScriptValue(panelOf(self).Styles()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) { panelOf(self).setStyles(v.toString()); });
    panel.property(QStringLiteral("Doc"), 0, [](void *self, TScriptArgs &) {
        TZulHtmlDocument *document = panelOf(self).Document();
        return ZulPascalBind::guardedObject(document, document);
    });
}

} // namespace

TScriptValue ZulHtmlElementValue(TZulHtmlElement *lElement)
{
    if (!lElement)
        return TScriptValue::nil();
    const QString &tag = lElement->TagName();
    const TScriptClass *cls = ZulScriptClassOf<TZulHtmlElement>;
    if (tag == QLatin1String("input"))
        cls = ZulScriptClassOf<TInputElement>;
    else if (tag == QLatin1String("textarea"))
        cls = ZulScriptClassOf<TTextAreaElement>;
    else if (tag == QLatin1String("select") || tag == QLatin1String("button"))
        cls = ZulScriptClassOf<TBaseInputElement>;
    return ZulPascalBind::partValue(lElement, lElement->ScriptGuard(), cls);
}

namespace {

// Calls the routine a script set on lElement's event lEvent ("OnClick", "OnChange") with the
// element (lValue when given: the element as scripts already see it); with lBubbles then those
// set on the elements above it, innermost first, each with its own element, while lElement is
// still there.
void fireEvent(TZulHtmlElement *lElement, const TScriptValue *lValue, const QString &lEvent, bool lBubbles)
{
    const QPointer<QObject> clicked = lElement ? lElement->ScriptGuard() : nullptr;
    for (TZulHtmlElement *element = lElement; element && clicked; element = lBubbles ? element->ParentElement() : nullptr) {
        const QPointer<QObject> guard = element->ScriptGuard();
        if (const TZulControlEvents *events = TZulControlEvents::of(guard, false))
            events->fire(lEvent, {element == lElement && lValue ? *lValue : ZulHtmlElementValue(element)});
        if (!guard)
            return;
    }
}

bool runsScripts(const TZulPascalExt &lScripts)
{
    return ZulAppContext() && lScripts.Count() > 0;
}

void elementClicked(TZulPascalExt &lScripts, TZulHtmlElement *lElement)
{
    if (!runsScripts(lScripts))
        return;
    // The scripts may change the panel's text: the element is used only while it is there.
    const QPointer<QObject> there = lElement->ScriptGuard();
    const TScriptValue clicked = ZulHtmlElementValue(lElement);
    lScripts.RunFunctionIfExistsInLoadOrder(QStringLiteral("fOnHTMLElementClick"), {clicked});
    for (TZulHtmlElement *element = lElement; element && there; element = element->ParentElement()) {
        QString action = element->getAttribute(QStringLiteral("href"));
        if (action.isEmpty())
            action = element->getAttribute(QStringLiteral("onclick"));
        if (action.isEmpty())
            continue;
        if (action.startsWith(QLatin1String("pascal:"))) {
            const QString function = action.mid(7);
            lScripts.RunFunctionIfExistsInLoadOrder(
                function, {element == lElement ? clicked : ZulHtmlElementValue(element), TScriptValue(function)});
        }
        break;
    }
    if (there)
        fireEvent(lElement, &clicked, QStringLiteral("OnClick"), true);
}

void linkClicked(TZulPascalExt &lScripts, TZulHtmlElement *lLink)
{
    if (!runsScripts(lScripts) || lLink->TagName() != QLatin1String("a"))
        return;
    const QString href = lLink->getAttribute(QStringLiteral("href"));
    const TZulRoutineAnswer answer = lScripts.RunFunctionIfExistsInLoadOrder(
        QStringLiteral("fOnHTMLURLClick"), {ZulHtmlElementValue(lLink), TScriptValue(href)});
    // A result that reads as an empty text keeps a web link from opening.
    const bool kept = answer.Result() && answer.Result()->toString().isEmpty();
    if (!kept &&
        (href.startsWith(QLatin1String("http://")) || href.startsWith(QLatin1String("https://"))))
        QDesktopServices::openUrl(QUrl(href));
}

} // namespace

void ZulWatchHtmlPanel(TZulPascalExt &lScripts, TZulHtmlPanel &lPanel)
{
    lPanel.OnElementClick = [&lScripts](TZulHtmlElement *lElement, Qt::MouseButton, Qt::KeyboardModifiers) {
        ZulRunAtScriptBoundary([&] { elementClicked(lScripts, lElement); });
    };
    lPanel.OnLinkClick = [&lScripts](TZulHtmlElement *lLink) {
        ZulRunAtScriptBoundary([&] { linkClicked(lScripts, lLink); });
    };
    lPanel.OnFieldChange = [](TZulHtmlElement *lField) {
        ZulRunAtScriptBoundary([&] { fireEvent(lField, nullptr, QStringLiteral("OnChange"), false); });
    };
}

void ZulPascalSurfaceHtml(TScriptLibrary &lib)
{
    addElement(lib);
    addDocument(lib);
    addControls(lib);
}
