// The HTML controls of windows as scripts see them: THtLabel (a "labelhtml" item's label),
// THtPanel (an "html" item's panel), its THtDocument and the elements of its text: TElement,
// and for form fields TBaseInputElement, TInputElement and TTextAreaElement. Elements are
// those of the panel's current text: once a new text replaces it, using one is a run error.
#include "framework/script/ZulPascalSurfaceAreas.h"

#include "framework/forms/ZulHtmlDocument.h"
#include "framework/script/ZulPascalBind.h"

#include <QLabel>
#include <QTextBrowser>
#include <QTextDocument>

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

TZulPanelElement &elementOf(void *self)
{
    return *static_cast<TZulPanelElement *>(self);
}

QTextBrowser &panelOf(void *self)
{
    return *static_cast<QTextBrowser *>(static_cast<QObject *>(self));
}

// An element under the class of its tag; nil for none.
TScriptValue elementValue(TZulPanelElement *lElement)
{
    if (!lElement)
        return TScriptValue::nil();
    const QString &tag = lElement->TagName;
    const TScriptClass *cls = ZulScriptClassOf<TZulPanelElement>;
    if (tag == QLatin1String("input"))
        cls = ZulScriptClassOf<TInputElement>;
    else if (tag == QLatin1String("textarea"))
        cls = ZulScriptClassOf<TTextAreaElement>;
    else if (tag == QLatin1String("select") || tag == QLatin1String("button"))
        cls = ZulScriptClassOf<TBaseInputElement>;
    return ZulPascalBind::partValue(lElement, lElement->ScriptGuard(), cls);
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

// An attribute that counts by being there ("checked", "disabled").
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

void addElement(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TElement"));
    ZulScriptClassOf<TZulPanelElement> = &c;
    c.property(QStringLiteral("TagName"), 0, [](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).TagName); });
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
        [](void *self, TScriptArgs &, const TScriptValue &v) { elementOf(self).setInnerText(v.toString()); });
    c.property(QStringLiteral("InnerHTML"), 0, [](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).InnerHTML()); });
    c.property(QStringLiteral("OuterHTML"), 0, [](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).OuterHTML()); });
    c.property(QStringLiteral("ParentElement"), 0, [](void *self, TScriptArgs &) {
        TZulPanelElement *parent = elementOf(self).Parent;
        return elementValue(parent && parent->Parent ? parent : nullptr);
    });
    c.property(QStringLiteral("ChildCount"), 0,
               [](void *self, TScriptArgs &) { return TScriptValue(int64_t(elementOf(self).Elements().size())); });
    c.property(QStringLiteral("Children"), 1, [](void *self, TScriptArgs &a) {
        const std::vector<TZulPanelElement *> children = elementOf(self).Elements();
        const int64_t index = a[0].toInt();
        if (index < 0 || index >= int64_t(children.size()))
            throw TScriptValueError(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(index));
        return elementValue(children[size_t(index)]);
    });

    TScriptClass &input = lib.addClass(QStringLiteral("TBaseInputElement"), &c);
    ZulScriptClassOf<TBaseInputElement> = &input;
    bindAttribute(input, QStringLiteral("Name"), QStringLiteral("name"));
    bindAttribute(input, QStringLiteral("Value"), QStringLiteral("value"));
    bindFlag(input, QStringLiteral("Disabled"), QStringLiteral("disabled"));
    TScriptClass &field = lib.addClass(QStringLiteral("TInputElement"), &input);
    ZulScriptClassOf<TInputElement> = &field;
    bindAttribute(field, QStringLiteral("InputType"), QStringLiteral("type"));
    bindFlag(field, QStringLiteral("Checked"), QStringLiteral("checked"));
    // A text area's value is its text.
    TScriptClass &area = lib.addClass(QStringLiteral("TTextAreaElement"), &input);
    ZulScriptClassOf<TTextAreaElement> = &area;
    area.property(
        QStringLiteral("Value"), 0, [](void *self, TScriptArgs &) { return TScriptValue(elementOf(self).InnerText()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) { elementOf(self).setInnerText(v.toString()); });
}

void addDocument(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("THtDocument"));
    ZulScriptClassOf<TZulPanelDocument> = &c;
    c.property(QStringLiteral("Body"), 0,
               [](void *self, TScriptArgs &) { return elementValue(static_cast<TZulPanelDocument *>(self)->Body()); });
    c.method(QStringLiteral("GetElementById"), {1, 1, 0}, [](void *self, TScriptArgs &a) {
        return elementValue(static_cast<TZulPanelDocument *>(self)->getElementById(a[0].toString()));
    });
}

void addControls(TScriptLibrary &lib)
{
    const TScriptClass *control = ZulScriptClassOf<QObject>;
    TScriptClass &label = lib.addClass(QStringLiteral("THtLabel"), control);
    ZulScriptRegisterKindClass(label);
    label.property(
        QStringLiteral("HTML"), 0,
        [](void *self, TScriptArgs &) { return TScriptValue(static_cast<QLabel *>(static_cast<QObject *>(self))->text()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) {
            static_cast<QLabel *>(static_cast<QObject *>(self))->setText(v.toString());
        });

    TScriptClass &panel = lib.addClass(QStringLiteral("THtPanel"), control);
    ZulScriptRegisterKindClass(panel);
    panel.property(
        QStringLiteral("HTML"), 0, [](void *self, TScriptArgs &) { return TScriptValue(ZulPanelHtml(&panelOf(self))); },
        [](void *self, TScriptArgs &, const TScriptValue &v) { ZulSetPanelHtml(&panelOf(self), v.toString()); });
    // The style sheet the panel's text is shown with; the text is shown again under a new one.
    panel.property(
        QStringLiteral("Styles"), 0,
        [](void *self, TScriptArgs &) { return TScriptValue(panelOf(self).document()->defaultStyleSheet()); },
        [](void *self, TScriptArgs &, const TScriptValue &v) {
            QTextBrowser &browser = panelOf(self);
            browser.document()->setDefaultStyleSheet(v.toString());
            browser.setHtml(ZulPanelHtml(&browser));
        });
    panel.property(QStringLiteral("Doc"), 0, [](void *self, TScriptArgs &) {
        return ZulPascalBind::toScript(TZulPanelDocument::of(&panelOf(self)));
    });
}

} // namespace

void ZulPascalSurfaceHtml(TScriptLibrary &lib)
{
    addElement(lib);
    addDocument(lib);
    addControls(lib);
}
