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

TZulPanelElement *addChild(TZulPanelElement *lParent, std::unique_ptr<TZulPanelElement> lChild)
{
    lChild->Parent = lParent;
    lParent->Children.push_back(std::move(lChild));
    return lParent->Children.back().get();
}

void addText(TZulPanelElement *lParent, const QString &lText)
{
    if (lText.isEmpty())
        return;
    auto text = std::make_unique<TZulPanelElement>();
    text->Text = lText;
    addChild(lParent, std::move(text));
}

// Closes the innermost open element named lTag, with those opened inside it; nothing when none is open.
TZulPanelElement *close(TZulPanelElement *lCurrent, const QString &lTag)
{
    for (TZulPanelElement *open = lCurrent; open && open->Parent; open = open->Parent)
        if (open->TagName == lTag)
            return open->Parent;
    return lCurrent;
}

TZulPanelElement *findLinkBelow(TZulPanelElement *lElement, const QString &lHref)
{
    if (lElement->TagName == QLatin1String("a") && lElement->getAttribute(QStringLiteral("href")) == lHref)
        return lElement;
    for (TZulPanelElement *child : lElement->Elements())
        if (TZulPanelElement *found = findLinkBelow(child, lHref))
            return found;
    return nullptr;
}

} // namespace

// ---- Elements ---------------------------------------------------------------------------------

QString TZulPanelElement::getAttribute(const QString &lName) const
{
    const QString name = lName.toLower();
    for (const auto &[key, value] : Attributes)
        if (key == name)
            return value;
    return QString();
}

bool TZulPanelElement::hasAttribute(const QString &lName) const
{
    const QString name = lName.toLower();
    return std::any_of(Attributes.begin(), Attributes.end(), [&name](const auto &a) { return a.first == name; });
}

void TZulPanelElement::setAttribute(const QString &lName, const QString &lValue)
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

void TZulPanelElement::removeAttribute(const QString &lName)
{
    const QString name = lName.toLower();
    std::erase_if(Attributes, [&name](const auto &a) { return a.first == name; });
    if (Document)
        Document->WriteBack();
}

QString TZulPanelElement::InnerText() const
{
    if (isText())
        return decode(Text);
    QString text;
    for (const auto &child : Children)
        text += child->InnerText();
    return text;
}

void TZulPanelElement::setInnerText(const QString &lText)
{
    Children.clear();
    addText(this, encode(lText, false));
    if (Document)
        Document->WriteBack();
}

QString TZulPanelElement::InnerHTML() const
{
    QString html;
    for (const auto &child : Children)
        html += child->OuterHTML();
    return html;
}

QString TZulPanelElement::OuterHTML() const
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

std::vector<TZulPanelElement *> TZulPanelElement::Elements() const
{
    std::vector<TZulPanelElement *> elements;
    for (const auto &child : Children)
        if (!child->isText())
            elements.push_back(child.get());
    return elements;
}

TZulPanelElement *TZulPanelElement::find(const QString &lAttribute, const QString &lValue)
{
    if (!isText() && getAttribute(lAttribute) == lValue && hasAttribute(lAttribute))
        return this;
    for (const auto &child : Children)
        if (TZulPanelElement *found = child->find(lAttribute, lValue))
            return found;
    return nullptr;
}

QObject *TZulPanelElement::ScriptGuard() const
{
    return Document;
}

// ---- The document -------------------------------------------------------------------------------

TZulPanelDocument::TZulPanelDocument(QTextBrowser *lPanel, std::unique_ptr<TZulPanelElement> lRoot)
    : QObject(lPanel), fPanel(lPanel), fRoot(std::move(lRoot))
{
    setObjectName(QLatin1String(kDocumentName));
    adopt(fRoot.get());
}

void TZulPanelDocument::adopt(TZulPanelElement *lElement)
{
    lElement->Document = this;
    for (const auto &child : lElement->Children)
        adopt(child.get());
}

TZulPanelDocument *TZulPanelDocument::of(QTextBrowser *lPanel)
{
    if (auto *document = lPanel->findChild<TZulPanelDocument *>(QLatin1String(kDocumentName), Qt::FindDirectChildrenOnly))
        return document;
    return new TZulPanelDocument(lPanel, Parse(ZulPanelHtml(lPanel)));
}

std::unique_ptr<TZulPanelElement> TZulPanelDocument::Parse(const QString &lHtml)
{
    auto root = std::make_unique<TZulPanelElement>();
    TZulPanelElement *current = root.get();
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
            auto element = std::make_unique<TZulPanelElement>();
            element->TagName = reader.name();
            const bool selfClosing = reader.attributes(element->Attributes);
            const QString tag = element->TagName;
            TZulPanelElement *added = addChild(current, std::move(element));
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

TZulPanelElement *TZulPanelDocument::Body() const
{
    for (TZulPanelElement *element = fRoot.get(); element;) {
        TZulPanelElement *next = nullptr;
        for (TZulPanelElement *child : element->Elements()) {
            if (child->TagName == QLatin1String("body"))
                return child;
            if (child->TagName == QLatin1String("html"))
                next = child;
        }
        element = next;
    }
    return fRoot.get();
}

TZulPanelElement *TZulPanelDocument::getElementById(const QString &lId) const
{
    return lId.isEmpty() ? nullptr : fRoot->find(QStringLiteral("id"), lId);
}

TZulPanelElement *TZulPanelDocument::findLink(const QString &lHref) const
{
    return findLinkBelow(fRoot.get(), lHref);
}

void TZulPanelDocument::WriteBack()
{
    if (!fPanel)
        return;
    const QString html = fRoot->InnerHTML();
    fPanel->setProperty(kHtmlProperty, html);
    fPanel->setHtml(html);
}

void ZulSetPanelHtml(QTextBrowser *lPanel, const QString &lHtml)
{
    delete lPanel->findChild<TZulPanelDocument *>(QLatin1String(kDocumentName), Qt::FindDirectChildrenOnly);
    lPanel->setProperty(kHtmlProperty, lHtml);
    lPanel->setHtml(lHtml);
}

QString ZulPanelHtml(const QTextBrowser *lPanel)
{
    return lPanel->property(kHtmlProperty).toString();
}
