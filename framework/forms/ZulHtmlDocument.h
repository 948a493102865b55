// The element tree of an HTML panel's text, which the panel's own rendering does not keep:
// tags, attributes and text, read tolerantly (an element left open ends with its parent,
// empty elements such as <br> and <input> hold nothing, unknown closing tags are skipped).
// Scripts read and change elements through it; a change is written back to the panel.
//
//     ZulSetPanelHtml(panel, "<p id=\"a\">Suma: <b>12</b></p>");
//     TZulPanelDocument::of(panel)->getElementById("a")->InnerText();   // "Suma: 12"
#pragma once

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QTextBrowser;
class TZulPanelDocument;

// One element, or a text between elements (empty TagName).
class TZulPanelElement
{
public:
    QString TagName;  // lower case
    QString Text;     // of a text, as written (entities not decoded)
    std::vector<QPair<QString, QString>> Attributes;  // names in lower case, values decoded
    TZulPanelElement *Parent = nullptr;
    std::vector<std::unique_ptr<TZulPanelElement>> Children;
    TZulPanelDocument *Document = nullptr;

    bool isText() const { return TagName.isEmpty(); }
    // The attribute's value (name in any case); empty when absent.
    QString getAttribute(const QString &lName) const;
    bool hasAttribute(const QString &lName) const;
    // Sets or adds the attribute, then writes the document back to its panel.
    void setAttribute(const QString &lName, const QString &lValue);
    void removeAttribute(const QString &lName);
    // The text of the element and all below it, entities decoded.
    QString InnerText() const;
    // Replaces everything below the element with one text, then writes the document back.
    void setInnerText(const QString &lText);
    QString InnerHTML() const;
    QString OuterHTML() const;
    // The child elements (texts left out).
    std::vector<TZulPanelElement *> Elements() const;
    // The first element at or below this one, in document order, whose attribute lAttribute
    // is lValue; null when none.
    TZulPanelElement *find(const QString &lAttribute, const QString &lValue);

    // Owned by the panel's document, which goes when the panel's text is replaced.
    QObject *ScriptGuard() const;
};

// The tree of one panel's text; a child of the panel, made on first use and dropped when the
// panel gets a new text, so elements of an older text are known to be gone.
class TZulPanelDocument : public QObject
{
public:
    // The document of lPanel's text (see ZulSetPanelHtml).
    static TZulPanelDocument *of(QTextBrowser *lPanel);
    // Parses lHtml into a tree below a root without tag.
    static std::unique_ptr<TZulPanelElement> Parse(const QString &lHtml);

    TZulPanelElement *Root() const { return fRoot.get(); }
    // The body element, else the root.
    TZulPanelElement *Body() const;
    TZulPanelElement *getElementById(const QString &lId) const;
    // The first link ("a") whose href is lHref; null when none.
    TZulPanelElement *findLink(const QString &lHref) const;
    QTextBrowser *Panel() const { return fPanel; }
    // Shows the tree's text in the panel, keeping this document.
    void WriteBack();

private:
    TZulPanelDocument(QTextBrowser *lPanel, std::unique_ptr<TZulPanelElement> lRoot);
    void adopt(TZulPanelElement *lElement);

    QPointer<QTextBrowser> fPanel;
    std::unique_ptr<TZulPanelElement> fRoot;
};

// Shows lHtml in lPanel and keeps it as the panel's text for its document.
void ZulSetPanelHtml(QTextBrowser *lPanel, const QString &lHtml);
// The text last given to the panel.
QString ZulPanelHtml(const QTextBrowser *lPanel);
