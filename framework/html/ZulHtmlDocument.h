// The element tree of an HTML text: what scripts read and change, what the engine lays out.
// The text is read as browsers read it (the HTML5 parser of ZulHtmlParser.h), within bounds,
// so a text from the network costs bounded memory and time. Every change to the tree is
// reported to the document's owner, which lays the text out again.
//
//     TZulHtmlDocument doc(QStringLiteral("<p id=\"a\">Suma: <b>12</b></p>"));
//     doc.getElementById(QStringLiteral("a"))->InnerText();   // "Suma: 12"
#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TZulHtmlDocument;

// The bounds of one document and of reading its text.
struct TZulHtmlLimits
{
    qsizetype MaxBytes = 4 << 20;        // one text to read, in UTF-8
    int32_t MaxNodes = 50000;            // elements and texts of one document
    qsizetype MaxTextChars = 1 << 20;    // the characters of all texts of one document
    int32_t MaxDepth = 100;              // elements below it go beside the deepest allowed one
    bool NestDeeperBeside = true;        // false: a text nesting elements deeper is refused
    std::size_t MaxParserBytes = 256 << 20;  // memory the parser may take for one text
    int32_t MaxReadMs = 10000;           // reading one text
};

// The names of elements that hold no content (br, img, input ...).
bool ZulHtmlIsVoid(const QString &lTag);

// One node: the document, an element or a text.
class TZulHtmlElement
{
public:
    enum class TKind
    {
        Document,
        Element,
        Text,
    };
    using TAttributes = std::vector<std::pair<QString, QString>>;

    TZulHtmlElement(TKind lKind, QString lTagOrText);
    ~TZulHtmlElement();
    TZulHtmlElement(const TZulHtmlElement &) = delete;
    TZulHtmlElement &operator=(const TZulHtmlElement &) = delete;

    TKind Kind() const { return fKind; }
    bool isElement() const { return fKind == TKind::Element; }
    bool isText() const { return fKind == TKind::Text; }
    // Lower case for an element; empty for the document and a text.
    const QString &TagName() const { return fTagName; }
    // A text's characters, entities decoded; empty for other nodes.
    const QString &Text() const { return fText; }
    TZulHtmlElement *Parent() const { return fParent; }
    // The element above this one, null for the top element and the document.
    TZulHtmlElement *ParentElement() const;
    TZulHtmlDocument *Document() const { return fDocument; }
    const std::vector<std::unique_ptr<TZulHtmlElement>> &Children() const { return fChildren; }
    // The child elements, texts left out.
    std::vector<TZulHtmlElement *> Elements() const;

    const TAttributes &Attributes() const { return fAttributes; }
    // The attribute's value (name in any case); empty when absent.
    QString getAttribute(const QString &lName) const;
    bool hasAttribute(const QString &lName) const;
    // Sets or adds the attribute; the document is laid out again.
    void setAttribute(const QString &lName, const QString &lValue);
    void removeAttribute(const QString &lName);

    // The text of the node and all below it.
    QString InnerText() const;
    // Replaces everything below the element with one text.
    void setInnerText(const QString &lText);
    QString InnerHTML() const;
    QString OuterHTML() const;
    // Replaces everything below the element with lHtml read in its place. Throws ZulError
    // when the text is beyond the document's bounds; the element is then unchanged.
    void setInnerHTML(const QString &lHtml);

    // Form fields: the value the field shows (input, textarea, select, button), which the
    // user may have changed; until set it is the "value" attribute, a text area's text or
    // the value of a select's chosen option.
    QString Value() const;
    void setValue(const QString &lValue);
    // A check box's or radio button's state; until set, whether "checked" is there.
    bool Checked() const;
    void setChecked(bool lChecked);

    // The first element at or below this one, in document order, for which lTest holds;
    // null when none.
    TZulHtmlElement *find(const std::function<bool(const TZulHtmlElement &)> &lTest);
    // The nearest element at or above this one whose tag is lTag; null when none.
    TZulHtmlElement *closest(const QString &lTag);

    // A Qt object living exactly as long as this node, made on first use, so scripts that
    // keep a node learn when it is gone.
    QObject *ScriptGuard() const;

    // Building a tree (the parser and the document): no change is reported.
    TZulHtmlElement *append(std::unique_ptr<TZulHtmlElement> lChild);
    std::vector<std::unique_ptr<TZulHtmlElement>> takeChildren();
    void setAttributes(TAttributes lAttributes) { fAttributes = std::move(lAttributes); }
    void adopt(TZulHtmlDocument *lDocument);
    // The number of elements above this node.
    int32_t Depth() const;

private:
    std::pair<int32_t, qsizetype> childrenSize() const;
    void replaceChildren(std::vector<std::unique_ptr<TZulHtmlElement>> lChildren);
    void changed(bool lLayout);
    QString selectedOptionValue() const;

    TKind fKind;
    QString fTagName;
    QString fText;
    TAttributes fAttributes;
    TZulHtmlElement *fParent = nullptr;
    TZulHtmlDocument *fDocument = nullptr;
    std::vector<std::unique_ptr<TZulHtmlElement>> fChildren;
    std::optional<QString> fValue;
    std::optional<bool> fChecked;
    mutable std::unique_ptr<QObject> fGuard;
};

// The tree of one HTML text.
class TZulHtmlDocument : public QObject
{
public:
    // Reads lHtml within lLimits. Throws ZulError when the text is beyond them.
    explicit TZulHtmlDocument(const QString &lHtml, const TZulHtmlLimits &lLimits = {}, QObject *lParent = nullptr);
    ~TZulHtmlDocument() override;

    TZulHtmlElement *Root() const { return fRoot.get(); }
    // The html, head and body elements; the parser always makes them.
    TZulHtmlElement *DocumentElement() const;
    TZulHtmlElement *Head() const;
    TZulHtmlElement *Body() const;
    TZulHtmlElement *getElementById(const QString &lId) const;
    // The whole text as it stands now.
    QString Html() const;
    const TZulHtmlLimits &Limits() const { return fLimits; }
    // The nodes in the tree and the characters of its texts, which the limits bound.
    int32_t NodeCount() const { return fNodeCount; }
    qsizetype TextChars() const { return fTextChars; }

    // Called after every change of the tree (lLayout: the layout changes, else only a field's
    // value did) with the node that changed.
    void setOnChanged(std::function<void(TZulHtmlElement *, bool lLayout)> lOnChanged)
    {
        fOnChanged = std::move(lOnChanged);
    }

private:
    friend class TZulHtmlElement;
    void changed(TZulHtmlElement *lElement, bool lLayout);
    // Counts nodes and characters added (removed when negative); throws ZulError, counting
    // nothing, when the tree would go beyond the limits.
    void count(int32_t lNodes, qsizetype lTextChars);

    TZulHtmlLimits fLimits;
    std::unique_ptr<TZulHtmlElement> fRoot;
    int32_t fNodeCount = 0;
    qsizetype fTextChars = 0;
    std::function<void(TZulHtmlElement *, bool)> fOnChanged;
};
