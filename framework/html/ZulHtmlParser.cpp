#include "framework/html/ZulHtmlParser.h"

#include "core/ZulError.h"

#include <gumbo.h>

#include <csetjmp>
#include <cstdlib>

namespace {

struct alignas(std::max_align_t) TBlock
{
    TBlock *Prev;
    TBlock *Next;
    std::size_t Size;
};

// Every block the parser takes, chained, so a parse can be stopped at the memory bound or
// the deadline and all of it given back at once.
class TParserMemory
{
public:
    TParserMemory(std::size_t lLimit, QDeadlineTimer lDeadline) : fLimit(lLimit), fDeadline(lDeadline) {}
    ~TParserMemory()
    {
        while (fFirst) {
            TBlock *next = fFirst->Next;
            std::free(fFirst);
            fFirst = next;
        }
    }
    TParserMemory(const TParserMemory &) = delete;
    TParserMemory &operator=(const TParserMemory &) = delete;

    // The parse: null when it went beyond the memory bound or the deadline (TimedOut()).
    GumboOutput *parse(GumboOptions lOptions, const QByteArray &lText)
    {
        lOptions.allocator = &TParserMemory::allocate;
        lOptions.deallocator = &TParserMemory::release;
        lOptions.userdata = this;
        // Only trivially destructible objects live between here and the jump back.
        if (setjmp(fEscape) != 0)
            return nullptr;
        return gumbo_parse_with_options(&lOptions, lText.constData(), std::size_t(lText.size()));
    }

    bool TimedOut() const { return fTimedOut; }

private:
    // Called by the parser, a C library, often enough to watch the time (some texts make it
    // work long between blocks, but never without taking one): over the bounds it leaves the
    // parse by a jump back to parse(), where nothing needs unwinding; the blocks taken so far
    // stay chained.
    static void *allocate(void *lSelf, std::size_t lSize)
    {
        auto *memory = static_cast<TParserMemory *>(lSelf);
        if (lSize > memory->fLimit - memory->fUsed)
            std::longjmp(memory->fEscape, 1);
        if (++memory->fCalls % 64 == 0 && memory->fDeadline.hasExpired()) {
            memory->fTimedOut = true;
            std::longjmp(memory->fEscape, 1);
        }
        auto *block = static_cast<TBlock *>(std::malloc(sizeof(TBlock) + lSize));
        if (!block)
            std::longjmp(memory->fEscape, 1);
        block->Prev = nullptr;
        block->Next = memory->fFirst;
        block->Size = lSize;
        if (memory->fFirst)
            memory->fFirst->Prev = block;
        memory->fFirst = block;
        memory->fUsed += lSize;
        return block + 1;
    }
    static void release(void *lSelf, void *lPointer)
    {
        if (!lPointer)
            return;
        auto *memory = static_cast<TParserMemory *>(lSelf);
        TBlock *block = static_cast<TBlock *>(lPointer) - 1;
        if (block->Prev)
            block->Prev->Next = block->Next;
        else
            memory->fFirst = block->Next;
        if (block->Next)
            block->Next->Prev = block->Prev;
        memory->fUsed -= block->Size;
        std::free(block);
    }

    std::size_t fLimit;
    QDeadlineTimer fDeadline;
    std::size_t fUsed = 0;
    uint64_t fCalls = 0;
    bool fTimedOut = false;
    TBlock *fFirst = nullptr;
    std::jmp_buf fEscape;
};

QString tagNameOf(const GumboElement &lElement)
{
    if (lElement.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromLatin1(gumbo_normalized_tagname(lElement.tag));
    GumboStringPiece name = lElement.original_tag;
    gumbo_tag_from_original_text(&name);
    return QString::fromUtf8(name.data, qsizetype(name.length)).toLower();
}

TZulHtmlElement::TAttributes attributesOf(const GumboElement &lElement)
{
    TZulHtmlElement::TAttributes attributes;
    attributes.reserve(lElement.attributes.length);
    for (unsigned int i = 0; i < lElement.attributes.length; ++i) {
        const auto *attribute = static_cast<const GumboAttribute *>(lElement.attributes.data[i]);
        attributes.emplace_back(QString::fromUtf8(attribute->name).toLower(), QString::fromUtf8(attribute->value));
    }
    return attributes;
}

// Builds our nodes from the parser's tree without recursion, counting them against the limits.
class TTreeBuilder
{
public:
    TTreeBuilder(const TZulHtmlLimits &lLimits, int32_t lNodes, qsizetype lTextChars)
        : fLimits(lLimits), fNodes(lNodes), fTextChars(lTextChars)
    {
    }

    // The nodes below lParent (a parser node) as children of lInto, which is lDepth deep.
    void build(const GumboVector &lChildren, TZulHtmlElement *lInto, int32_t lDepth)
    {
        struct TPending
        {
            const GumboNode *Node;
            TZulHtmlElement *Into;
            int32_t Depth;  // of Into
        };
        std::vector<TPending> pending;
        pushChildren(pending, lChildren, lInto, lDepth);
        while (!pending.empty()) {
            const TPending next = pending.back();
            pending.pop_back();
            // An element too deep goes beside the element that is as deep as allowed.
            TZulHtmlElement *into = next.Into;
            int32_t depth = next.Depth;
            const bool element = next.Node->type == GUMBO_NODE_ELEMENT || next.Node->type == GUMBO_NODE_TEMPLATE;
            if (element && depth >= fLimits.MaxDepth) {
                if (!into->Parent() || !fLimits.NestDeeperBeside)
                    throw ZulError(QStringLiteral("The HTML document nests elements more than %1 deep").arg(fLimits.MaxDepth));
                into = into->Parent();
                --depth;
            }
            if (TZulHtmlElement *added = add(*next.Node, into))
                pushChildren(pending, next.Node->v.element.children, added, depth + 1);
        }
    }

    int32_t Nodes() const { return fNodes; }
    qsizetype TextChars() const { return fTextChars; }

private:
    template <class TStack>
    static void pushChildren(TStack &lPending, const GumboVector &lChildren, TZulHtmlElement *lInto, int32_t lDepth)
    {
        for (unsigned int i = lChildren.length; i > 0; --i)
            lPending.push_back({static_cast<const GumboNode *>(lChildren.data[i - 1]), lInto, lDepth});
    }

    // Adds lNode below lInto; the element added when it may have children, else null.
    TZulHtmlElement *add(const GumboNode &lNode, TZulHtmlElement *lInto)
    {
        switch (lNode.type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            count(0);
            auto element = std::make_unique<TZulHtmlElement>(TZulHtmlElement::TKind::Element, tagNameOf(lNode.v.element));
            element->setAttributes(attributesOf(lNode.v.element));
            return lInto->append(std::move(element));
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA: {
            const QString text = QString::fromUtf8(lNode.v.text.text);
            count(text.size());
            lInto->append(std::make_unique<TZulHtmlElement>(TZulHtmlElement::TKind::Text, text));
            return nullptr;
        }
        default:
            return nullptr;
        }
    }

    void count(qsizetype lTextChars)
    {
        if (++fNodes > fLimits.MaxNodes)
            throw ZulError(QStringLiteral("The HTML document has more than %1 elements").arg(fLimits.MaxNodes));
        fTextChars += lTextChars;
        if (fTextChars > fLimits.MaxTextChars)
            throw ZulError(QStringLiteral("The HTML document has more than %1 characters of text").arg(fLimits.MaxTextChars));
    }

    const TZulHtmlLimits &fLimits;
    int32_t fNodes;
    qsizetype fTextChars;
};

// The parser's time grows with the square of the nesting, which the tree built after it
// bounds too late: a text with more start tags ("<" and a letter) than the elements allowed
// (lRoom) is refused before it is read.
QByteArray boundedText(const QString &lHtml, const TZulHtmlLimits &lLimits, int32_t lRoom)
{
    const QByteArray text = lHtml.toUtf8();
    if (text.size() > lLimits.MaxBytes)
        throw ZulError(QStringLiteral("The HTML document is larger than %1 bytes").arg(lLimits.MaxBytes));
    int32_t tags = 0;
    for (qsizetype at = text.indexOf('<'); at >= 0 && at + 1 < text.size(); at = text.indexOf('<', at + 1)) {
        const char next = text[at + 1];
        if (((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) && ++tags > lRoom)
            throw ZulError(QStringLiteral("The HTML document has more than %1 elements").arg(lLimits.MaxNodes));
    }
    return text;
}

GumboOptions parserOptions()
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // the errors of a text are not kept
    return options;
}

// The parser's tree of lText; throws when it went beyond the bounds.
GumboOutput *parseBounded(TParserMemory &lMemory, const GumboOptions &lOptions, const QByteArray &lText,
                          const TZulHtmlLimits &lLimits)
{
    GumboOutput *output = lMemory.parse(lOptions, lText);
    if (output)
        return output;
    if (lMemory.TimedOut())
        throw ZulError(QStringLiteral("Reading the HTML document took longer than %1 ms").arg(lLimits.MaxReadMs));
    throw ZulError(QStringLiteral("The HTML document needs too much memory to read"));
}

QDeadlineTimer readDeadline(const TZulHtmlLimits &lLimits, QDeadlineTimer lDeadline)
{
    return std::min(lDeadline, QDeadlineTimer(lLimits.MaxReadMs));
}

} // namespace

TZulHtmlParsed ZulParseHtml(const QString &lHtml, const TZulHtmlLimits &lLimits, QDeadlineTimer lDeadline)
{
    const QByteArray text = boundedText(lHtml, lLimits, lLimits.MaxNodes);
    TParserMemory memory(lLimits.MaxParserBytes, readDeadline(lLimits, lDeadline));
    GumboOutput *output = parseBounded(memory, parserOptions(), text, lLimits);
    auto document = std::make_unique<TZulHtmlElement>(TZulHtmlElement::TKind::Document, QString());
    TTreeBuilder builder(lLimits, 0, 0);
    builder.build(output->document->v.document.children, document.get(), 0);
    TZulHtmlParsed parsed;
    parsed.Nodes.push_back(std::move(document));
    parsed.NodeCount = builder.Nodes();
    parsed.TextChars = builder.TextChars();
    return parsed;
}

TZulHtmlParsed ZulParseHtmlFragment(const QString &lHtml, const QString &lContextTag, int32_t lDepth,
                                    int32_t lNodes, qsizetype lTextChars, const TZulHtmlLimits &lLimits,
                                    QDeadlineTimer lDeadline)
{
    const QByteArray text = boundedText(lHtml, lLimits, lLimits.MaxNodes - lNodes);
    GumboOptions options = parserOptions();
    const GumboTag context = gumbo_tag_enum(lContextTag.toUtf8().constData());
    options.fragment_context = context == GUMBO_TAG_UNKNOWN ? GUMBO_TAG_DIV : context;
    TParserMemory memory(lLimits.MaxParserBytes, readDeadline(lLimits, lDeadline));
    GumboOutput *output = parseBounded(memory, options, text, lLimits);
    // The fragment's nodes are read below a holder that stands for the context element.
    TZulHtmlElement holder(TZulHtmlElement::TKind::Element, lContextTag);
    TTreeBuilder builder(lLimits, lNodes, lTextChars);
    builder.build(output->root->v.element.children, &holder, lDepth);
    TZulHtmlParsed parsed;
    parsed.NodeCount = builder.Nodes() - lNodes;
    parsed.TextChars = builder.TextChars() - lTextChars;
    parsed.Nodes = holder.takeChildren();
    return parsed;
}

// ---- Reading a document and an element's content ----------------------------------------------

TZulHtmlDocument::TZulHtmlDocument(const QString &lHtml, const TZulHtmlLimits &lLimits, QObject *lParent)
    : QObject(lParent), fLimits(lLimits)
{
    TZulHtmlParsed parsed = ZulParseHtml(lHtml, lLimits);
    fRoot = std::move(parsed.Nodes.front());
    fNodeCount = parsed.NodeCount;
    fTextChars = parsed.TextChars;
    fRoot->adopt(this);
}

void TZulHtmlElement::setInnerHTML(const QString &lHtml)
{
    // The document as it will be without the present children.
    int32_t nodes = 0;
    qsizetype chars = 0;
    if (fDocument) {
        const auto [childNodes, childChars] = childrenSize();
        nodes = fDocument->NodeCount() - childNodes;
        chars = fDocument->TextChars() - childChars;
    }
    const TZulHtmlLimits limits = fDocument ? fDocument->Limits() : TZulHtmlLimits();
    TZulHtmlParsed parsed = ZulParseHtmlFragment(lHtml, isElement() ? fTagName : QStringLiteral("body"), Depth(),
                                                 nodes, chars, limits);
    replaceChildren(std::move(parsed.Nodes));
}
