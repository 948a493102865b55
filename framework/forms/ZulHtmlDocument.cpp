#include "framework/forms/ZulHtmlDocument.h"

#include <QSet>

#include <algorithm>
#include <QTextBrowser>

namespace {

const char kHtmlProperty[] = "zulHtml";
const char kDocumentName[] = "zulHtmlDocument";

bool isVoid(const QString &lTag)
{
    static const QSet<QString> tags = {QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),
                                       QStringLiteral("col"),   QStringLiteral("embed"), QStringLiteral("hr"),
                                       QStringLiteral("img"),   QStringLiteral("input"), QStringLiteral("link"),
                                       QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
                                       QStringLiteral("track"), QStringLiteral("wbr")};
    return tags.contains(lTag);
}

bool isRawText(const QString &lTag)
{
    return lTag == QLatin1String("script") || lTag == QLatin1String("style");
}

QString decode(QString lText)
{
    static const std::pair<const char *, const char *> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", "\u00a0"}};
    for (const auto &[entity, text] : entities)
        lText.replace(QLatin1String(entity), QString::fromUtf8(text));
    return lText.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

QString encode(const QString &lText, bool lAttribute)
{
    QString text = lText.toHtmlEscaped();
    return lAttribute ? text : text.replace(QLatin1String("&quot;"), QLatin1String("\""));
}

// Reads one tag from lHtml at lAt (just past "<"); lAt ends past its ">".
class TTagReader
{
public:
    TTagReader(const QString &lHtml, qsizetype &lAt) : fHtml(lHtml), fAt(lAt) {}

    QString name()
    {
        const qsizetype start = fAt;
        while (fAt < fHtml.size() && !fHtml[fAt].isSpace() && fHtml[fAt] != QLatin1Char('>') &&
               fHtml[fAt] != QLatin1Char('/'))
            ++fAt;
        return fHtml.mid(start, fAt - start).toLower();
    }
    // The attributes up to ">"; true when the tag closes itself ("/>").
    bool attributes(std::vector<QPair<QString, QString>> &lOut)
    {
        bool selfClosing = false;
        while (fAt < fHtml.size() && fHtml[fAt] != QLatin1Char('>')) {
            const QChar c = fHtml[fAt];
            if (c.isSpace()) {
                ++fAt;
            } else if (c == QLatin1Char('/')) {
                selfClosing = true;
                ++fAt;
            } else {
                selfClosing = false;
                lOut.push_back(attribute());
            }
        }
        ++fAt;
        return selfClosing;
    }

private:
    QPair<QString, QString> attribute()
    {
        const qsizetype start = fAt;
        while (fAt < fHtml.size() && !fHtml[fAt].isSpace() && fHtml[fAt] != QLatin1Char('=') &&
               fHtml[fAt] != QLatin1Char('>') && fHtml[fAt] != QLatin1Char('/'))
            ++fAt;
        const QString name = fHtml.mid(start, fAt - start).toLower();
        skipSpaces();
        if (fAt >= fHtml.size() || fHtml[fAt] != QLatin1Char('='))
            return {name, QString()};
        ++fAt;
        skipSpaces();
        if (fAt < fHtml.size() && (fHtml[fAt] == QLatin1Char('"') || fHtml[fAt] == QLatin1Char('\''))) {
            const QChar quote = fHtml[fAt++];
            const qsizetype end = fHtml.indexOf(quote, fAt);
            const qsizetype stop = end < 0 ? fHtml.size() : end;
            const QString value = fHtml.mid(fAt, stop - fAt);
            fAt = end < 0 ? stop : end + 1;
            return {name, decode(value)};
        }
        const qsizetype valueStart = fAt;
        while (fAt < fHtml.size() && !fHtml[fAt].isSpace() && fHtml[fAt] != QLatin1Char('>'))
            ++fAt;
        return {name, decode(fHtml.mid(valueStart, fAt - valueStart))};
    }
    void skipSpaces()
    {
        while (fAt < fHtml.size() && fHtml[fAt].isSpace())
            ++fAt;
    }

    const QString &fHtml;
    qsizetype &fAt;
};

TZulHtmlElement *addChild(TZulHtmlElement *lParent, std::unique_ptr<TZulHtmlElement> lChild)
{
    lChild->Parent = lParent;
    lParent->Children.push_back(std::move(lChild));
    return lParent->Children.back().get();
}

void addText(TZulHtmlElement *lParent, const QString &lText)
{
    if (lText.isEmpty())
        return;
    auto text = std::make_unique<TZulHtmlElement>();
    text->Text = lText;
    addChild(lParent, std::move(text));
}

// Closes the innermost open element named lTag, with those opened inside it; nothing when none is open.
TZulHtmlElement *close(TZulHtmlElement *lCurrent, const QString &lTag)
{
    for (TZulHtmlElement *open = lCurrent; open && open->Parent; open = open->Parent)
        if (open->TagName == lTag)
            return open->Parent;
    return lCurrent;
}

TZulHtmlElement *findLinkBelow(TZulHtmlElement *lElement, const QString &lHref)
{
    if (lElement->TagName == QLatin1String("a") && lElement->getAttribute(QStringLiteral("href")) == lHref)
        return lElement;
    for (TZulHtmlElement *child : lElement->Elements())
        if (TZulHtmlElement *found = findLinkBelow(child, lHref))
            return found;
    return nullptr;
}

} // namespace

// ---- Elements ---------------------------------------------------------------------------------

QString TZulHtmlElement::getAttribute(const QString &lName) const
{
    const QString name = lName.toLower();
    for (const auto &[key, value] : Attributes)
        if (key == name)
            return value;
    return QString();
}

bool TZulHtmlElement::hasAttribute(const QString &lName) const
{
    const QString name = lName.toLower();
    return std::any_of(Attributes.begin(), Attributes.end(), [&name](const auto &a) { return a.first == name; });
}

void TZulHtmlElement::setAttribute(const QString &lName, const QString &lValue)
{
    const QString name = lName.toLower();
    auto found = std::find_if(Attributes.begin(), Attributes.end(), [&name](const auto &a) { return a.first == name; });
    if (found != Attributes.end())
        found->second = lValue;
    else
        Attributes.push_back({name, lValue});
    if (Document)
        Document->WriteBack();
}

void TZulHtmlElement::removeAttribute(const QString &lName)
{
    const QString name = lName.toLower();
    std::erase_if(Attributes, [&name](const auto &a) { return a.first == name; });
    if (Document)
        Document->WriteBack();
}

QString TZulHtmlElement::InnerText() const
{
    if (isText())
        return decode(Text);
    QString text;
    for (const auto &child : Children)
        text += child->InnerText();
    return text;
}

void TZulHtmlElement::setInnerText(const QString &lText)
{
    Children.clear();
    addText(this, encode(lText, false));
    if (Document)
        Document->WriteBack();
}

QString TZulHtmlElement::InnerHTML() const
{
    QString html;
    for (const auto &child : Children)
        html += child->OuterHTML();
    return html;
}

QString TZulHtmlElement::OuterHTML() const
{
    if (isText())
        return Text;
    QString html = QLatin1Char('<') + TagName;
    for (const auto &[name, value] : Attributes)
        html += QLatin1Char(' ') + name + QStringLiteral("=\"") + encode(value, true) + QLatin1Char('"');
    html += QLatin1Char('>');
    if (isVoid(TagName))
        return html;
    return html + InnerHTML() + QStringLiteral("</") + TagName + QLatin1Char('>');
}

std::vector<TZulHtmlElement *> TZulHtmlElement::Elements() const
{
    std::vector<TZulHtmlElement *> elements;
    for (const auto &child : Children)
        if (!child->isText())
            elements.push_back(child.get());
    return elements;
}

TZulHtmlElement *TZulHtmlElement::find(const QString &lAttribute, const QString &lValue)
{
    if (!isText() && getAttribute(lAttribute) == lValue && hasAttribute(lAttribute))
        return this;
    for (const auto &child : Children)
        if (TZulHtmlElement *found = child->find(lAttribute, lValue))
            return found;
    return nullptr;
}

QObject *TZulHtmlElement::ScriptGuard() const
{
    return Document;
}

// ---- The document -------------------------------------------------------------------------------

TZulHtmlDocument::TZulHtmlDocument(QTextBrowser *lPanel, std::unique_ptr<TZulHtmlElement> lRoot)
    : QObject(lPanel), fPanel(lPanel), fRoot(std::move(lRoot))
{
    setObjectName(QLatin1String(kDocumentName));
    adopt(fRoot.get());
}

void TZulHtmlDocument::adopt(TZulHtmlElement *lElement)
{
    lElement->Document = this;
    for (const auto &child : lElement->Children)
        adopt(child.get());
}

TZulHtmlDocument *TZulHtmlDocument::of(QTextBrowser *lPanel)
{
    if (auto *document = lPanel->findChild<TZulHtmlDocument *>(QLatin1String(kDocumentName), Qt::FindDirectChildrenOnly))
        return document;
    return new TZulHtmlDocument(lPanel, Parse(ZulPanelHtml(lPanel)));
}

std::unique_ptr<TZulHtmlElement> TZulHtmlDocument::Parse(const QString &lHtml)
{
    auto root = std::make_unique<TZulHtmlElement>();
    TZulHtmlElement *current = root.get();
    qsizetype at = 0;
    while (at < lHtml.size()) {
        const qsizetype open = lHtml.indexOf(QLatin1Char('<'), at);
        if (open < 0 || open + 1 >= lHtml.size()) {
            addText(current, lHtml.mid(at));
            break;
        }
        addText(current, lHtml.mid(at, open - at));
        const QChar next = lHtml[open + 1];
        if (lHtml.mid(open, 4) == QLatin1String("<!--")) {
            const qsizetype end = lHtml.indexOf(QLatin1String("-->"), open + 4);
            at = end < 0 ? lHtml.size() : end + 3;
        } else if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            const qsizetype end = lHtml.indexOf(QLatin1Char('>'), open);
            at = end < 0 ? lHtml.size() : end + 1;
        } else if (next == QLatin1Char('/')) {
            at = open + 2;
            TTagReader reader(lHtml, at);
            const QString tag = reader.name();
            std::vector<QPair<QString, QString>> ignored;
            reader.attributes(ignored);
            current = close(current, tag);
        } else if (next.isLetter()) {
            at = open + 1;
            TTagReader reader(lHtml, at);
            auto element = std::make_unique<TZulHtmlElement>();
            element->TagName = reader.name();
            const bool selfClosing = reader.attributes(element->Attributes);
            const QString tag = element->TagName;
            TZulHtmlElement *added = addChild(current, std::move(element));
            if (isRawText(tag)) {
                const qsizetype end = lHtml.indexOf(QStringLiteral("</") + tag, at, Qt::CaseInsensitive);
                const qsizetype stop = end < 0 ? lHtml.size() : end;
                addText(added, lHtml.mid(at, stop - at));
                at = stop;
                current = added;
            } else if (!selfClosing && !isVoid(tag)) {
                current = added;
            }
        } else {
            addText(current, QStringLiteral("<"));
            at = open + 1;
        }
    }
    return root;
}

TZulHtmlElement *TZulHtmlDocument::Body() const
{
    for (TZulHtmlElement *element = fRoot.get(); element;) {
        TZulHtmlElement *next = nullptr;
        for (TZulHtmlElement *child : element->Elements()) {
            if (child->TagName == QLatin1String("body"))
                return child;
            if (child->TagName == QLatin1String("html"))
                next = child;
        }
        element = next;
    }
    return fRoot.get();
}

TZulHtmlElement *TZulHtmlDocument::getElementById(const QString &lId) const
{
    return lId.isEmpty() ? nullptr : fRoot->find(QStringLiteral("id"), lId);
}

TZulHtmlElement *TZulHtmlDocument::findLink(const QString &lHref) const
{
    return findLinkBelow(fRoot.get(), lHref);
}

void TZulHtmlDocument::WriteBack()
{
    if (!fPanel)
        return;
    const QString html = fRoot->InnerHTML();
    fPanel->setProperty(kHtmlProperty, html);
    fPanel->setHtml(html);
}

void ZulSetPanelHtml(QTextBrowser *lPanel, const QString &lHtml)
{
    delete lPanel->findChild<TZulHtmlDocument *>(QLatin1String(kDocumentName), Qt::FindDirectChildrenOnly);
    lPanel->setProperty(kHtmlProperty, lHtml);
    lPanel->setHtml(lHtml);
}

QString ZulPanelHtml(const QTextBrowser *lPanel)
{
    return lPanel->property(kHtmlProperty).toString();
}
