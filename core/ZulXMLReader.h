// The system's own lenient XML reader. TXMLDocument keeps the text and the tree built
// from it; an IXMLNode (element or attribute) holds positions into that text, and its
// values are cut out and decoded on request. IXMLNodeList is an ordered, owning list.
// Markup is read the forgiving way job files and definitions have always been written,
// but a text that stops inside an element, or exceeds the depth or node limits, is refused.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class IXMLNode;
class TXMLDocument;

// Nodes in document order. The list owns its nodes and frees them when it is cleared
// or freed. Look-ups that find nothing answer nil or -1.
class IXMLNodeList
{
public:
    IXMLNodeList(IXMLNode *mParent, TXMLDocument *lDocument);
    ~IXMLNodeList();
    IXMLNodeList(const IXMLNodeList &) = delete;
    IXMLNodeList &operator=(const IXMLNodeList &) = delete;

    // Appends M; the list takes ownership. A null M is ignored. Links are left as they are.
    void Add(std::unique_ptr<IXMLNode> M);
    // Appends and returns a new empty node of the list's document, with no parent and
    // no siblings.
    IXMLNode *Add();
    // Reads one attribute piece ("name=value", "name='value'" or a bare "name") of the
    // document text from LStart to LKoniec (both included) and appends it as an
    // attribute of the list's parent. Answers the new node, or nil when the piece has no
    // name (a lone "=" or nothing but blanks) and nothing was added.
    IXMLNode *AddParse(int32_t LStart, int32_t LKoniec);

    int32_t GetCount() const { return static_cast<int32_t>(fLista.size()); }
    // GetCount that accepts a missing list: 0 for nil.
    static int32_t CountOf(const IXMLNodeList *lList) { return lList ? lList->GetCount() : 0; }
    // The node at Index; nil when Index is below 0 or not below the count.
    IXMLNode *GetNode(int32_t Index) const;
    IXMLNode *FindNodeByIndex(int32_t I) const { return GetNode(I); }
    // First node whose name equals S without regard to case; nil when none.
    IXMLNode *FindNode(const QString &S) const;
    // With N empty FindNode(S); else the first node whose stored name equals S in lower
    // case and whose attribute N (getAttr(N)) is not empty and equals W exactly.
    IXMLNode *FindNode(const QString &S, const QString &N, const QString &W) const;
    // Index of the first node whose stored name equals S in lower case; -1 when none.
    int32_t FindNodeIndex(const QString &S) const;
    // Frees and removes every node.
    void Clear();

private:
    friend class XMLTreeBuilder;

    std::vector<std::unique_ptr<IXMLNode>> fLista;
    IXMLNode *fParentNode;
    TXMLDocument *fDocument;
};

// One element or attribute. Navigation answers nil where there is nothing. Values are
// read from the document text each time they are asked for. The properties of the
// system's description map to their reader and writer (Text is getText and setText,
// Attributes[name] is getAttrN, AttributesByIndex is getAttrNI).
class IXMLNode
{
public:
    explicit IXMLNode(TXMLDocument *lDocument);
    ~IXMLNode();
    IXMLNode(const IXMLNode &) = delete;
    IXMLNode &operator=(const IXMLNode &) = delete;

    // ---- Tree and navigation ----------------------------------------------
    IXMLNode *NextSibling() const { return fNextNode; }
    IXMLNode *PreviousSibling() const { return fPrevNode; }
    // Nearest following (preceding) sibling whose stored name equals this one's exactly.
    IXMLNode *Next() const;
    IXMLNode *Previous() const;
    // First (last) node of this node's run of same-named siblings; the node itself when
    // it has no such sibling.
    IXMLNode *First();
    IXMLNode *Last();
    // Nodes from this one through its last following same-named sibling, itself included.
    int32_t NextCount() const;
    // Same-named siblings in this node's run, counted from First.
    int32_t RowCount();
    IXMLNode *FirstChild() const { return children().GetNode(0); }
    int32_t FieldCount() const { return children().GetCount(); }
    // Clears L and adds the name of every child element in order.
    void GetFieldNames(QStringList &L) const;
    // First child element named S, without regard to case; nil when none.
    IXMLNode *FindNode(const QString &S) const { return children().FindNode(S); }
    IXMLNode *FindNodeS(const QString &S) const { return children().FindNode(S); }
    // IXMLNodeList::FindNode(S, N, W) over the child elements.
    IXMLNode *FindNode(const QString &S, const QString &N, const QString &W) const
    {
        return children().FindNode(S, N, W);
    }
    // Index of the first child named S (stored name against S in lower case); -1 when none.
    int32_t FindField(const QString &S) const { return children().FindNodeIndex(S); }
    IXMLNode *FindFieldByIndex(int32_t I) const { return children().GetNode(I); }
    // Among the children named S (the first, then Next), the first whose child element N
    // has the text W exactly (a missing N reads as "@NOTFOUND@"); nil when none.
    IXMLNode *FindNodeWithElement(const QString &S, const QString &N, const QString &W) const;
    // Parses S into a new document and answers its first element (nil when S holds none,
    // or when this node belongs to no document). The new document is kept by this node's
    // document until that one's tree is freed (deactivated or destroyed). Raises ZulError,
    // as TXMLDocument::setActive does, when S is refused.
    IXMLNode *XML2Node(const QString &S);

    // ---- Values -------------------------------------------------------------
    // The raw content: a text set with setText, else the node's slice of the document
    // text; for an element then cut before its last "<" (which drops its end tag).
    QString getPlainText() const;
    // The raw content with a leading CDATA section unwrapped, entities and blanks
    // cleaned up (CleanParam) and, outside CDATA, numeric character references decoded.
    QString getText() const;
    // From now on the raw content starts from T instead of the document text; the
    // document text itself is not changed.
    void setText(const QString &T) { fText = std::make_unique<QString>(T); }
    // getText without its first tag and its last tag ("<b>bold</b>" gives "bold").
    QString getSubText() const;
    // getText; a text starting with "%base64%" is the rest Base64-decoded as UTF-8.
    QString getEncText() const;
    // getText; a text starting with "%base64%" is the rest Base64-decoded, one
    // character per byte.
    QString getEncData() const;
    // The opening tag from the first character of the name through its last non-blank
    // character before ">" (or before the "/" of a self-closing tag); empty for nodes
    // that were not read from a text.
    QString getTagCode() const;
    // getText of the first child named S; lDef when there is none.
    QString GetElementValue(const QString &S, const QString &lDef) const;
    // That text read as an integer (see getAttr); lDef when the child is missing or the
    // text is no integer.
    int32_t GetElementValueI(const QString &S, int32_t lDef) const;
    // True when that text, trimmed and in lower case, is "1", "yes", "true" or "tak",
    // false for any other text; lDef when the child is missing.
    bool GetElementValueB(const QString &S, bool lDef) const;
    // getText of the child found by FindNode(S, N, W); lDef when there is none.
    QString GetNodeElementValue(const QString &S, const QString &N, const QString &W, const QString &lDef) const;
    // getAttr(lAttr, lDef) of the child found by FindNode(S, N, W); lDef when none.
    QString GetNodeElementAttrValue(const QString &S, const QString &N, const QString &W, const QString &lAttr,
                                    const QString &lDef) const;

    // ---- Attributes (names without regard to case, first match wins) ----------
    // The attribute's getText, or Def when there is none; the result, Def included, then
    // passes CleanParam with lAttr true (so "[[b]]" reads "<b>").
    QString getAttr(const QString &Index, const QString &Def) const;
    QString getAttr(const QString &Index, const char *Def) const { return getAttr(Index, QString::fromUtf8(Def)); }
    // The attribute read as an integer: leading blanks, an optional sign and decimal
    // digits, or hexadecimal digits after "$", "x" or "0x"; Def when missing or when the
    // text is anything else (trailing blanks included) or out of the 32-bit range.
    int32_t getAttr(const QString &Index, int32_t Def) const;
    // True when the attribute's text in lower case is "1", "true", "yes" or "tak";
    // false for any other text; Def when missing.
    bool getAttr(const QString &Index, bool Def) const;
    // The attribute read as a number with the process format settings; 0 when present
    // but no finite number; Def when missing.
    double getAttr(const QString &Index, double Def) const;
    // getAttr with a text default that accepts a missing node: Def unchanged for nil.
    static QString AttrOf(const IXMLNode *lNode, const QString &Index, const QString &Def);
    QString getAttrS(const QString &Index) const { return getAttr(Index, QString()); }
    int32_t getAttrL(const QString &Index) const { return getAttr(Index, int32_t(0)); }
    bool getAttrB(const QString &Index) const { return getAttr(Index, false); }
    // getAttrS, but empty when the value equals Index exactly (a bare attribute asked for
    // as written reads empty).
    QString getAttrN(const QString &Index) const;
    bool isAttr(const QString &Index) const { return findAttr(Index) != nullptr; }
    int32_t getAttrCount() const { return attributes().GetCount(); }
    // getText and name of the attribute at position Index (from 0); empty outside the count.
    QString getAttrNI(int32_t Index) const;
    QString getAttrNM(int32_t Index) const;

    // ---- Other properties -----------------------------------------------------
    TXMLDocument *Document() const { return fDocument; }
    IXMLNode *ParentNode() const { return fParentNode; }
    // An element's name in lower case, or an attribute's name as written.
    const QString &NodeName() const { return fLocalName; }
    const QString &LocalName() const { return fLocalName; }
    const QString &Name() const { return fLocalName; }
    // Changes the stored name, letter case unchanged, for later look-ups.
    void setName(const QString &lName) { fLocalName = lName; }
    // An element's whole opening tag from "<" to ">"; empty for other nodes.
    QString FullTag() const;
    bool isAttribute() const { return fAttribute; }
    // The child and attribute lists. The writable forms make a node's list on first use;
    // until then the read-only forms answer an empty list.
    IXMLNodeList *ChildNodes();
    const IXMLNodeList *ChildNodes() const { return &children(); }
    IXMLNodeList *AttributeNodes();
    const IXMLNodeList *AttributeNodes() const { return &attributes(); }

private:
    friend class IXMLNodeList;
    friend class XMLTreeBuilder;

    const IXMLNodeList &children() const;
    const IXMLNodeList &attributes() const;
    const IXMLNode *findAttr(const QString &Index) const;
    QString documentSlice(int32_t from, int32_t length) const;

    // Most nodes have no children or no attributes: their lists are made when needed.
    std::unique_ptr<IXMLNodeList> fChildNodes;
    std::unique_ptr<IXMLNodeList> fAttributesNodes;
    QString fLocalName;
    std::unique_ptr<QString> fText;      // set by setText; null until then
    int32_t fTagStart = -1;              // "<" of the opening tag; -1 for nodes not read from a text
    int32_t fStart = 0;                  // content start: after the opening tag's ">", or the attribute's value
    int32_t fEnd = 0;                    // length of the content slice
    int32_t fCodeStart = 0;              // first character of the name
    int32_t fCodeEnd = -1;               // last non-blank character of the tag
    IXMLNode *fParentNode = nullptr;
    IXMLNode *fNextNode = nullptr;
    IXMLNode *fPrevNode = nullptr;
    TXMLDocument *fDocument;
    bool fAttribute = false;
};

// The text of an XML document and the tree built from it. A document is given its
// text, activated (which builds the tree), read, and freed by whoever made it. Nodes
// live as long as the tree: deactivating or freeing the document frees them.
class TXMLDocument
{
public:
    // Element nesting beyond this depth is refused.
    static constexpr int32_t kMaxDepth = 256;
    // Elements and attributes together beyond this count are refused.
    static constexpr int32_t kMaxNodes = 1000000;

    TXMLDocument();
    ~TXMLDocument();
    TXMLDocument(const TXMLDocument &) = delete;
    TXMLDocument &operator=(const TXMLDocument &) = delete;

    // Sets FileName and replaces the text by the file's: its lines read as UTF-8 (a
    // byte-order mark skipped, malformed bytes refused), joined with CR LF after every
    // line and trimmed; when that fails or leaves nothing, its lines read as Windows-1250
    // and joined the same way, untrimmed. Raises ZulError when the file cannot be read.
    void LoadFromFile(const QString &lFileName);
    void LoadFromCode(const QString &lCode) { fCode = lCode; }
    // true: builds the tree from the text (loading FileName first when the text is
    // empty; nothing happens while the text stays empty). false: frees the tree.
    // Raises ZulError, and stays inactive with no tree, when the text is refused:
    // an element still open when the text ends, nesting deeper than kMaxDepth, more
    // than kMaxNodes nodes, or a text too long to index.
    void setActive(bool lState);
    bool Active() const { return fActive; }
    bool isLoaded() const { return !fCode.isEmpty(); }
    // Writes the current text as UTF-8 with a byte-order mark, every line ended by
    // CR LF. Raises ZulError when the file cannot be written.
    void SaveToFile(const QString &lFileName) const;
    // The text as it is parsed, rewritten from lCode for a document read from
    // lFileName: every "{$self$}" becomes FileName; then, only when IncludeFolders is not
    // empty, the include directives are expanded (TXMLIncludes::Expand, with lFileName,
    // SecureKey and IncludeFolders). Raises ZulError when the expansion exceeds its limits.
    QString Preprocesor(const QString &lCode, const QString &lFileName) const;

    // The first top-level element; nil when inactive or when the text held none.
    IXMLNode *DocumentElement() const { return fDocumentElement; }
    const QString &XML() const { return fCode; }
    void setXML(const QString &lCode) { fCode = lCode; }
    const QString &FileName() const { return fFileName; }
    void setFileName(const QString &lFileName) { fFileName = lFileName; }
    const QString &SecureKey() const { return fSecureKey; }
    void setSecureKey(const QString &lKey) { fSecureKey = lKey; }
    // The folders (subfolders included) the include directives may read files from.
    // Empty, as a new document starts: every directive stays as text and no file is read.
    // Only definition files are given folders, never a job or any other received text.
    const QStringList &IncludeFolders() const { return fIncludeFolders; }
    void setIncludeFolders(const QStringList &lFolders) { fIncludeFolders = lFolders; }

    // The clean-up of element and attribute texts: every "&lt;", "&rt;", "&gt;",
    // "&amp;", "&nbsp;", "&quot;" and "&apos;" replaced, in that order and without
    // regard to case; with lAttr also "[[" by "<" and "]]" by ">"; then blanks trimmed.
    static QString CleanParam(const QString &lS, bool lAttr);

private:
    friend class IXMLNode;
    friend class IXMLNodeList;

    void freeTree();

    QString fFileName;
    QString fCode;
    bool fActive = false;
    IXMLNode *fDocumentElement = nullptr;
    std::unique_ptr<IXMLNode> fRootElement;
    QString fSecureKey;
    QStringList fIncludeFolders;
    std::vector<std::unique_ptr<TXMLDocument>> fNodeDocuments;  // made by XML2Node
};
