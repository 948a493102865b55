#include "framework/html/ZulHtmlDocument.h"

#include "core/ZulError.h"

#include <QSet>

#include <algorithm>

namespace {

// Elements whose text is written as it stands, without entities.
bool holdsRawText(const QString &lTag)
{
    static const QSet<QString> tags = {QStringLiteral("style"),   QStringLiteral("script"),  QStringLiteral("xmp"),
                                       QStringLiteral("iframe"),  QStringLiteral("noembed"), QStringLiteral("noframes"),
                                       QStringLiteral("plaintext")};
    return tags.contains(lTag);
}

QString escaped(const QString &lText, bool lAttribute)
{
    QString text;
    text.reserve(lText.size());
    for (const QChar c : lText) {
        switch (c.unicode()) {
        case '&':
            text += QLatin1String("&amp;");
            break;
        case 0xa0:
            text += QLatin1String("&nbsp;");
            break;
        case '"':
            text += lAttribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '<':
            text += lAttribute ? QLatin1String("<") : QLatin1String("&lt;");
            break;
        case '>':
            text += lAttribute ? QLatin1String(">") : QLatin1String("&gt;");
            break;
        default:
            text += c;
        }
    }
    return text;
}

using TZulHtmlNodes = std::vector<std::unique_ptr<TZulHtmlElement>>;

// The nodes and text characters of lNodes and all below them.
std::pair<int32_t, qsizetype> sizeOf(const TZulHtmlNodes &lNodes);

// The nodes and text characters of lNode and all below it.
std::pair<int32_t, qsizetype> sizeOf(const TZulHtmlElement &lNode)
{
    const auto [nodes, chars] = sizeOf(lNode.Children());
    return {1 + nodes, lNode.Text().size() + chars};
}

std::pair<int32_t, qsizetype> sizeOf(const TZulHtmlNodes &lNodes)
{
    std::pair<int32_t, qsizetype> size{0, 0};
    for (const auto &node : lNodes) {
        const auto [nodes, chars] = sizeOf(*node);
        size.first += nodes;
        size.second += chars;
    }
    return size;
}

bool isNamed(const TZulHtmlElement &lNode, QLatin1String lTag)
{
    return lNode.isElement() && lNode.TagName() == lTag;
}

TZulHtmlElement *childNamed(const TZulHtmlElement *lParent, QLatin1String lTag)
{
    if (!lParent)
        return nullptr;
    for (const auto &child : lParent->Children())
        if (isNamed(*child, lTag))
            return child.get();
    return nullptr;
}

} // namespace

// ---- Nodes ------------------------------------------------------------------------------------

TZulHtmlElement::TZulHtmlElement(TKind lKind, QString lTagOrText) : fKind(lKind)
{
    if (lKind == TKind::Text)
        fText = std::move(lTagOrText);
    else
        fTagName = std::move(lTagOrText);
}

TZulHtmlElement::~TZulHtmlElement() = default;

TZulHtmlElement *TZulHtmlElement::ParentElement() const
{
    return fParent && fParent->isElement() ? fParent : nullptr;
}

std::vector<TZulHtmlElement *> TZulHtmlElement::Elements() const
{
    std::vector<TZulHtmlElement *> elements;
    for (const auto &child : fChildren)
        if (child->isElement())
            elements.push_back(child.get());
    return elements;
}

QString TZulHtmlElement::getAttribute(const QString &lName) const
{
    const QString name = lName.toLower();
    for (const auto &[key, value] : fAttributes)
        if (key == name)
            return value;
    return QString();
}

bool TZulHtmlElement::hasAttribute(const QString &lName) const
{
    const QString name = lName.toLower();
    return std::any_of(fAttributes.begin(), fAttributes.end(), [&name](const auto &a) { return a.first == name; });
}

void TZulHtmlElement::setAttribute(const QString &lName, const QString &lValue)
{
    const QString name = lName.toLower();
    auto found = std::find_if(fAttributes.begin(), fAttributes.end(), [&name](const auto &a) { return a.first == name; });
    if (found != fAttributes.end())
        found->second = lValue;
    else
        fAttributes.emplace_back(name, lValue);
    changed(true);
}

void TZulHtmlElement::removeAttribute(const QString &lName)
{
    const QString name = lName.toLower();
    if (std::erase_if(fAttributes, [&name](const auto &a) { return a.first == name; }) > 0)
        changed(true);
}

QString TZulHtmlElement::InnerText() const
{
    if (isText())
        return fText;
    QString text;
    for (const auto &child : fChildren)
        text += child->InnerText();
    return text;
}

void TZulHtmlElement::setInnerText(const QString &lText)
{
    std::vector<std::unique_ptr<TZulHtmlElement>> children;
    if (!lText.isEmpty())
        children.push_back(std::make_unique<TZulHtmlElement>(TKind::Text, lText));
    replaceChildren(std::move(children));
}

QString TZulHtmlElement::InnerHTML() const
{
    QString html;
    for (const auto &child : fChildren)
        html += child->OuterHTML();
    return html;
}

QString TZulHtmlElement::OuterHTML() const
{
    if (isText())
        return fParent && holdsRawText(fParent->TagName()) ? fText : escaped(fText, false);
    if (!isElement())
        return InnerHTML();
    QString html = QLatin1Char('<') + fTagName;
    for (const auto &[name, value] : fAttributes)
        html += QLatin1Char(' ') + name + QStringLiteral("=\"") + escaped(value, true) + QLatin1Char('"');
    html += QLatin1Char('>');
    if (ZulHtmlIsVoid(fTagName))
        return html;
    // A line break that opens these elements' text would be taken as part of the tag.
    const bool keepsFirstBreak = fTagName == QLatin1String("pre") || fTagName == QLatin1String("textarea") ||
                                 fTagName == QLatin1String("listing");
    if (keepsFirstBreak && !fChildren.empty() && fChildren.front()->isText() &&
        fChildren.front()->Text().startsWith(QLatin1Char('\n')))
        html += QLatin1Char('\n');
    return html + InnerHTML() + QStringLiteral("</") + fTagName + QLatin1Char('>');
}

QString TZulHtmlElement::Value() const
{
    if (fValue)
        return *fValue;
    if (fTagName == QLatin1String("textarea"))
        return InnerText();
    if (fTagName == QLatin1String("select"))
        return selectedOptionValue();
    return getAttribute(QStringLiteral("value"));
}

void TZulHtmlElement::setValue(const QString &lValue)
{
    fValue = lValue;
    changed(false);
}

QString TZulHtmlElement::selectedOptionValue() const
{
    std::vector<TZulHtmlElement *> options;
    const_cast<TZulHtmlElement *>(this)->find([&options](const TZulHtmlElement &e) {
        if (e.TagName() == QLatin1String("option"))
            options.push_back(const_cast<TZulHtmlElement *>(&e));
        return false;
    });
    if (options.empty())
        return QString();
    auto chosen = std::find_if(options.begin(), options.end(),
                               [](const TZulHtmlElement *o) { return o->hasAttribute(QStringLiteral("selected")); });
    const TZulHtmlElement *option = chosen != options.end() ? *chosen : options.front();
    return option->hasAttribute(QStringLiteral("value")) ? option->getAttribute(QStringLiteral("value"))
                                                         : option->InnerText().simplified();
}

bool TZulHtmlElement::Checked() const
{
    return fChecked ? *fChecked : hasAttribute(QStringLiteral("checked"));
}

void TZulHtmlElement::setChecked(bool lChecked)
{
    fChecked = lChecked;
    // Of the radio buttons of one name, one is checked.
    const QString name = getAttribute(QStringLiteral("name"));
    if (lChecked && fDocument && !name.isEmpty() &&
        getAttribute(QStringLiteral("type")).compare(QLatin1String("radio"), Qt::CaseInsensitive) == 0) {
        fDocument->Root()->find([this, &name](const TZulHtmlElement &e) {
            if (&e != this && e.TagName() == QLatin1String("input") && e.getAttribute(QStringLiteral("name")) == name &&
                e.getAttribute(QStringLiteral("type")).compare(QLatin1String("radio"), Qt::CaseInsensitive) == 0 &&
                e.Checked()) {
                auto &other = const_cast<TZulHtmlElement &>(e);
                other.fChecked = false;
                other.changed(false);
            }
            return false;
        });
    }
    changed(false);
}

TZulHtmlElement *TZulHtmlElement::find(const std::function<bool(const TZulHtmlElement &)> &lTest)
{
    if (isElement() && lTest(*this))
        return this;
    for (const auto &child : fChildren)
        if (TZulHtmlElement *found = child->find(lTest))
            return found;
    return nullptr;
}

TZulHtmlElement *TZulHtmlElement::closest(const QString &lTag)
{
    for (TZulHtmlElement *element = this; element; element = element->fParent)
        if (element->isElement() && element->fTagName == lTag)
            return element;
    return nullptr;
}

QObject *TZulHtmlElement::ScriptGuard() const
{
    if (!fGuard)
        fGuard = std::make_unique<QObject>();
    return fGuard.get();
}

TZulHtmlElement *TZulHtmlElement::append(std::unique_ptr<TZulHtmlElement> lChild)
{
    lChild->fParent = this;
    lChild->adopt(fDocument);
    fChildren.push_back(std::move(lChild));
    return fChildren.back().get();
}

std::vector<std::unique_ptr<TZulHtmlElement>> TZulHtmlElement::takeChildren()
{
    for (const auto &child : fChildren)
        child->fParent = nullptr;
    return std::move(fChildren);
}

void TZulHtmlElement::adopt(TZulHtmlDocument *lDocument)
{
    fDocument = lDocument;
    for (const auto &child : fChildren)
        child->adopt(lDocument);
}

int32_t TZulHtmlElement::Depth() const
{
    int32_t depth = 0;
    for (const TZulHtmlElement *above = fParent; above; above = above->fParent)
        ++depth;
    return depth;
}

std::pair<int32_t, qsizetype> TZulHtmlElement::childrenSize() const
{
    return sizeOf(fChildren);
}

void TZulHtmlElement::replaceChildren(std::vector<std::unique_ptr<TZulHtmlElement>> lChildren)
{
    if (fDocument) {
        const auto [added, addedChars] = sizeOf(lChildren);
        const auto [removed, removedChars] = sizeOf(fChildren);
        fDocument->count(added - removed, addedChars - removedChars);
    }
    fChildren.clear();
    for (auto &child : lChildren)
        append(std::move(child));
    changed(true);
}

void TZulHtmlElement::changed(bool lLayout)
{
    if (fDocument)
        fDocument->changed(this, lLayout);
}

// ---- The document -------------------------------------------------------------------------------

TZulHtmlDocument::~TZulHtmlDocument() = default;

TZulHtmlElement *TZulHtmlDocument::DocumentElement() const
{
    return childNamed(fRoot.get(), QLatin1String("html"));
}

TZulHtmlElement *TZulHtmlDocument::Head() const
{
    return childNamed(DocumentElement(), QLatin1String("head"));
}

TZulHtmlElement *TZulHtmlDocument::Body() const
{
    return childNamed(DocumentElement(), QLatin1String("body"));
}

TZulHtmlElement *TZulHtmlDocument::getElementById(const QString &lId) const
{
    if (lId.isEmpty())
        return nullptr;
    return fRoot->find([&lId](const TZulHtmlElement &e) { return e.getAttribute(QStringLiteral("id")) == lId; });
}

QString TZulHtmlDocument::Html() const
{
    return fRoot->InnerHTML();
}

void TZulHtmlDocument::changed(TZulHtmlElement *lElement, bool lLayout)
{
    if (fOnChanged)
        fOnChanged(lElement, lLayout);
}

void TZulHtmlDocument::count(int32_t lNodes, qsizetype lTextChars)
{
    if (fNodeCount + lNodes > fLimits.MaxNodes)
        throw ZulError(QStringLiteral("The HTML document has more than %1 elements").arg(fLimits.MaxNodes));
    if (fTextChars + lTextChars > fLimits.MaxTextChars)
        throw ZulError(QStringLiteral("The HTML document has more than %1 characters of text").arg(fLimits.MaxTextChars));
    fNodeCount += lNodes;
    fTextChars += lTextChars;
}

bool ZulHtmlIsVoid(const QString &lTag)
{
    static const QSet<QString> tags = {QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),
                                       QStringLiteral("col"),   QStringLiteral("embed"), QStringLiteral("hr"),
                                       QStringLiteral("img"),   QStringLiteral("input"), QStringLiteral("link"),
                                       QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
                                       QStringLiteral("track"), QStringLiteral("wbr"),   QStringLiteral("keygen")};
    return tags.contains(lTag);
}
