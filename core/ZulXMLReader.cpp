#include "core/ZulXMLReader.h"

#include "core/ZulCodePages.h"
#include "core/ZulError.h"
#include "core/ZulFormatSettings.h"
#include "core/ZulTextParse.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLIncludes.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

const QString kCDataOpen = QStringLiteral("<![CDATA[");
const QString kCDataClose = QStringLiteral("]]>");
const QString kNotFound = QStringLiteral("@NOTFOUND@");

// White space of the reader: every character below code 33.
bool isBlank(QChar c)
{
    return c.unicode() < 33;
}

QStringView trimBlanks(QStringView s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && isBlank(s[from]))
        ++from;
    while (to > from && isBlank(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

// The system's integer reading: leading spaces, an optional sign, then decimal digits,
// or hexadecimal digits after "$", "x" or "0x". Any other character, trailing spaces
// included, or a value beyond 32 bits makes the text no integer. Hexadecimal texts may
// name the whole 32-bit pattern ("$FFFFFFFF" is -1). Stops at the first character that
// does not fit, so callers may try it at many places of a long text.
bool tryReadInteger(QStringView s, int32_t &out)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    return TryParseInt32(s.mid(i), out);
}

int32_t readInteger(QStringView s, int32_t def)
{
    int32_t value = 0;
    return tryReadInteger(s, value) ? value : def;
}

bool isTrueWord(const QString &s)
{
    const QString lower = s.toLower();
    return lower == QLatin1String("1") || lower == QLatin1String("true") || lower == QLatin1String("yes")
        || lower == QLatin1String("tak");
}

// Each "&#...;" whose inner text reads as an integer above 0 becomes that character,
// in one pass from left to right: a decoded character never starts a new reference.
// Code points beyond the 16-bit range become a surrogate pair; numbers beyond Unicode
// and references without a ";" stay as written. A reference is at least four
// characters long and becomes at most two, so the text never grows.
QString decodeCharacterReferences(const QString &s)
{
    // Most texts hold no "&": a search for it runs far faster than the loop below.
    if (!QStringView(s).contains(u'&'))
        return s;
    const qsizetype size = s.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(s.constData());
    QString out;
    char16_t *written = nullptr;
    qsizetype copied = 0;
    qsizetype semicolon = -1;
    for (qsizetype at = 0; at + 1 < size; ++at) {
        if (in[at] != u'&' || in[at + 1] != u'#')
            continue;
        if (semicolon < at + 2) {
            semicolon = QStringView(s).indexOf(QLatin1Char(';'), at + 2);
            if (semicolon < 0)
                break;
        }
        int32_t code = 0;
        if (!tryReadInteger(QStringView(in + at + 2, semicolon - at - 2), code) || code <= 0 || code > 0x10FFFF)
            continue;
        if (!written) {
            out = QString(size, Qt::Uninitialized);
            written = reinterpret_cast<char16_t *>(out.data());
        }
        written = std::copy(in + copied, in + at, written);
        if (code <= 0xFFFF) {
            *written++ = static_cast<char16_t>(code);
        } else {
            *written++ = QChar::highSurrogate(static_cast<char32_t>(code));
            *written++ = QChar::lowSurrogate(static_cast<char32_t>(code));
        }
        copied = semicolon + 1;
        at = semicolon;
    }
    if (!written)
        return s;
    written = std::copy(in + copied, in + size, written);
    out.truncate(written - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}

// Every "from" replaced by one character, left to right.
QString replacedByChar(const QString &s, QLatin1String from, QChar to)
{
    // A search for the first character runs far faster than one for the whole of "from".
    if (from.isEmpty() || !QStringView(s).contains(QLatin1Char(from.front())))
        return s;
    qsizetype at = s.indexOf(from);
    if (at < 0)
        return s;
    QString out;
    out.reserve(s.size());
    qsizetype copied = 0;
    for (; at >= 0; at = s.indexOf(from, copied)) {
        out.append(QStringView(s).mid(copied, at - copied));
        out.append(to);
        copied = at + from.size();
    }
    out.append(QStringView(s).mid(copied));
    return out;
}

// The named entities of the clean-up, in the order the system has always replaced
// them, each pass over the output of the one before.
struct NamedEntity
{
    QLatin1String name;  // after the "&"
    char16_t character;
};
constexpr NamedEntity kEntities[] = {
    {QLatin1String("lt;"), u'<'},   {QLatin1String("rt;"), u'>'},   {QLatin1String("gt;"), u'>'},
    {QLatin1String("amp;"), u'&'},  {QLatin1String("nbsp;"), u' '}, {QLatin1String("quot;"), u'"'},
    {QLatin1String("apos;"), u'\''},
};
constexpr int kAmpersand = 3;

// The entity (from index `from` of kEntities on) whose name follows at i, or -1.
int entityAt(QStringView s, qsizetype i, int from)
{
    for (int k = from; k < int(std::size(kEntities)); ++k)
        if (s.mid(i).startsWith(kEntities[k].name, Qt::CaseInsensitive))
            return k;
    return -1;
}

// The entity replacements in one pass, with the result of passes one after another
// (without regard to case): names never contain "&", so only the "&" that "&amp;"
// leaves can start a further match, and only for the names replaced after it
// ("&amp;quot;" reads as a double quote, "&amp;lt;" as "&lt;"). The text never grows.
QString decodeEntities(const QString &s)
{
    const QStringView text(s);
    if (!text.contains(u'&'))
        return s;
    const char16_t *in = reinterpret_cast<const char16_t *>(s.constData());
    QString out;
    char16_t *written = nullptr;
    qsizetype copied = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (in[at] != u'&')
            continue;
        qsizetype next = at + 1;
        int entity = entityAt(text, next, 0);
        if (entity < 0)
            continue;
        if (!written) {
            out = QString(text.size(), Qt::Uninitialized);
            written = reinterpret_cast<char16_t *>(out.data());
        }
        written = std::copy(in + copied, in + at, written);
        if (entity == kAmpersand) {
            next += kEntities[entity].name.size();
            entity = entityAt(text, next, kAmpersand + 1);
            if (entity < 0)
                *written++ = u'&';
        }
        if (entity >= 0) {
            *written++ = kEntities[entity].character;
            next += kEntities[entity].name.size();
        }
        copied = next;
        at = next - 1;
    }
    if (!written)
        return s;
    written = std::copy(in + copied, in + text.size(), written);
    out.truncate(written - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}

// Lines ended by CR LF, CR or LF, each written back followed by CR LF.
QString withCrLfLines(QStringView s)
{
    QString out;
    out.reserve(s.size() + s.size() / 32 + 2);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('\r') && s[i] != QLatin1Char('\n'))
            continue;
        out.append(s.mid(lineStart, i - lineStart));
        out.append(QLatin1String("\r\n"));
        if (s[i] == QLatin1Char('\r') && i + 1 < s.size() && s[i + 1] == QLatin1Char('\n'))
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < s.size()) {
        out.append(s.mid(lineStart));
        out.append(QLatin1String("\r\n"));
    }
    return out;
}

// A file's text: strict UTF-8 (trimmed) when that decodes to something, else Windows-1250.
QString textOfFile(const QByteArray &bytes)
{
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(body);
    if (!utf8.hasError()) {
        const QString text = trimBlanks(withCrLfLines(decoded)).toString();
        if (!text.isEmpty())
            return text;
    }
    return withCrLfLines(TZulCodePages::Decode(body.toByteArray(), TZulCodePage::Windows1250));
}

// One attribute piece of an opening tag: "name=value" (blanks after "=" skipped, one
// pair of double and then one pair of single quotes dropped) or a bare name that is
// its own value. Positions index the document text.
struct AttributePiece
{
    qsizetype nameFrom;
    qsizetype nameLength;
    qsizetype valueFrom;
    qsizetype valueLength;
};

// The piece of text from a to b (both included, within the text); false when it has
// no name (nothing but blanks, or nothing before its "=").
bool readAttributePiece(QStringView text, qsizetype a, qsizetype b, AttributePiece &piece)
{
    while (a <= b && isBlank(text[a]))
        ++a;
    while (b >= a && isBlank(text[b]))
        --b;
    if (a > b)
        return false;
    const qsizetype equals = text.mid(a, b - a + 1).indexOf(QLatin1Char('='));
    if (equals < 0) {
        piece = {a, b - a + 1, a, b - a + 1};
        return true;
    }
    if (equals == 0)
        return false;
    qsizetype valueFrom = a + equals + 1;
    qsizetype valueTo = b;
    while (valueFrom <= valueTo && isBlank(text[valueFrom]))
        ++valueFrom;
    for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        if (valueTo - valueFrom >= 1 && text[valueFrom] == quote && text[valueTo] == quote) {
            ++valueFrom;
            --valueTo;
        }
    }
    piece = {a, equals, valueFrom, std::max<qsizetype>(valueTo - valueFrom + 1, 0)};
    return true;
}

// Names of one kind that a document repeats: equal names share one string.
class NameTable
{
public:
    QString intern(QStringView name)
    {
        for (const QString &known : fNames)
            if (known == name)
                return known;
        QString added = name.toString();
        if (fNames.size() < 64)
            fNames.push_back(added);
        return added;
    }

private:
    std::vector<QString> fNames;
};

QString lineAt(const QString &text, qsizetype at)
{
    return QString::number(QStringView(text).left(at).count(QLatin1Char('\n')) + 1);
}

}  // namespace

// Builds the tree of a document in one pass over its text, without recursion: the
// elements still open are kept on a stack. Markup is read as the system always read
// it: names folded to lower case, any end tag closing the open element, quotes
// counted only inside tags, comments and CDATA sections skipped. What it refuses
// (an element left open at the end, nesting or node count beyond the limits) ends in
// a ZulError and the caller drops the partial tree.
class XMLTreeBuilder
{
public:
    XMLTreeBuilder(TXMLDocument &document, const QString &text)
        : fDocument(document),
          fText(text),
          fChars(reinterpret_cast<const char16_t *>(text.constData())),
          fSize(text.size())
    {
    }

    void build(IXMLNode &root)
    {
        if (fSize > std::numeric_limits<int32_t>::max() - 2)
            throw ZulError(QStringLiteral("Tekst XML jest zbyt długi"));
        fOpen.push_back({&root, nullptr});
        readMarkup();
        if (fOpen.size() > 1) {
            const IXMLNode *open = fOpen.back().node;
            throw ZulError(QStringLiteral("Niezamknięty element <%1> (wiersz %2)")
                               .arg(open->fLocalName, lineAt(fText, open->fTagStart)));
        }
    }

private:
    struct Frame
    {
        IXMLNode *node;
        IXMLNode *lastChild;
    };

    bool startsAt(qsizetype i, QLatin1String what) const
    {
        return QStringView(fChars + i, fSize - i).startsWith(what);
    }

    void readMarkup()
    {
        qsizetype i = 0;
        qsizetype tagStart = -1;
        bool doubleQuote = false;
        bool singleQuote = false;
        const QStringView text(fChars, fSize);
        while (i < fSize && !fOpen.empty()) {
            if (tagStart < 0) {
                i = text.indexOf(QLatin1Char('<'), i);
                if (i < 0)
                    break;
            }
            const char16_t c = fChars[i];
            if (c == u'<') {
                if (startsAt(i, QLatin1String("<![CDATA["))) {
                    i = afterCData(i);
                    continue;
                }
                if (!doubleQuote && !singleQuote && startsAt(i, QLatin1String("<!-"))) {
                    i = afterComment(i);
                    continue;
                }
                if (!doubleQuote && !singleQuote && i + 1 < fSize && fChars[i + 1] != u'?')
                    tagStart = i;
            } else if (c == u'"' && !singleQuote) {
                doubleQuote = !doubleQuote;
            } else if (c == u'\'' && !doubleQuote) {
                singleQuote = !singleQuote;
            } else if (c == u'>' && !doubleQuote && !singleQuote) {
                i = endTag(tagStart, i);
                tagStart = -1;
                continue;
            }
            ++i;
        }
    }

    qsizetype afterCData(qsizetype i) const
    {
        const qsizetype close = QStringView(fChars, fSize).indexOf(kCDataClose, i);
        return close < 0 ? fSize : close + 3;
    }

    // A CDATA section opened inside a comment hides the comment's end until it closes.
    qsizetype afterComment(qsizetype i) const
    {
        for (++i; i < fSize; ++i) {
            if (fChars[i] == u'<' && startsAt(i, QLatin1String("<![CDATA["))) {
                i = afterCData(i) - 1;
            } else if (fChars[i] == u'-' && startsAt(i, QLatin1String("-->"))) {
                return i + 3;
            }
        }
        return fSize;
    }

    // The tag from "<" at s to ">" at e: a new element, or the end of the open one.
    qsizetype endTag(qsizetype s, qsizetype e)
    {
        Frame &current = fOpen.back();
        bool selfClosing = false;
        std::unique_ptr<IXMLNode> element = readOpeningTag(*current.node, s, e, selfClosing);
        const auto next = static_cast<int32_t>(e + 1);
        if (!element) {
            current.node->fEnd = next - current.node->fStart;
            fOpen.pop_back();
            return next;
        }
        IXMLNode *node = element.get();
        node->fStart = next;
        node->fPrevNode = current.lastChild;
        if (current.lastChild)
            current.lastChild->fNextNode = node;
        current.lastChild = node;
        current.node->ChildNodes()->Add(std::move(element));
        if (!selfClosing)
            fOpen.push_back({node, nullptr});
        return next;
    }

    std::unique_ptr<IXMLNode> readOpeningTag(IXMLNode &parent, qsizetype s, qsizetype e, bool &selfClosing)
    {
        qsizetype from = s + 1;
        qsizetype to = e - 1;
        if (from > to)
            return nullptr;
        selfClosing = fChars[to] == u'/';
        if (selfClosing)
            --to;
        while (from <= to && isBlank(QChar(fChars[from])))
            ++from;
        while (to >= from && isBlank(QChar(fChars[to])))
            --to;
        if (from > to || fChars[from] == u'/')
            return nullptr;
        qsizetype nameEnd = from;
        while (nameEnd <= to && !isBlank(QChar(fChars[nameEnd])))
            ++nameEnd;

        if (static_cast<int32_t>(fOpen.size()) > TXMLDocument::kMaxDepth)
            throw ZulError(QStringLiteral("Zbyt głębokie zagnieżdżenie elementów XML, ponad %1 (wiersz %2)")
                               .arg(QString::number(TXMLDocument::kMaxDepth), lineAt(fText, s)));
        countNode(s);
        auto element = std::make_unique<IXMLNode>(&fDocument);
        element->fParentNode = &parent;
        element->fLocalName = lowerName(QStringView(fChars + from, nameEnd - from));
        element->fTagStart = static_cast<int32_t>(s);
        element->fCodeStart = static_cast<int32_t>(from);
        element->fCodeEnd = static_cast<int32_t>(to);
        qsizetype area = nameEnd;
        while (area <= to && isBlank(QChar(fChars[area])))
            ++area;
        readAttributes(*element, area, to);
        return element;
    }

    // Cuts the attribute area at blanks outside quotes; each piece is one attribute.
    void readAttributes(IXMLNode &element, qsizetype from, qsizetype to)
    {
        fPieces.clear();
        bool doubleQuote = false;
        bool singleQuote = false;
        qsizetype cut = from;
        AttributePiece piece{};
        for (qsizetype j = from; j <= to; ++j) {
            const char16_t c = fChars[j];
            if (c == u'"' && !singleQuote)
                doubleQuote = !doubleQuote;
            else if (c == u'\'' && !doubleQuote)
                singleQuote = !singleQuote;
            if ((!doubleQuote && !singleQuote && c < 33) || j == to) {
                if (readAttributePiece(fText, cut, j, piece)) {
                    countNode(j);
                    fPieces.push_back(piece);
                }
                cut = j;
            }
        }
        if (fPieces.empty())
            return;
        std::vector<std::unique_ptr<IXMLNode>> &list = element.AttributeNodes()->fLista;
        list.reserve(fPieces.size());
        for (const AttributePiece &p : fPieces) {
            auto attribute = std::make_unique<IXMLNode>(&fDocument);
            attribute->fAttribute = true;
            attribute->fLocalName = fAttributeNames.intern(QStringView(fChars + p.nameFrom, p.nameLength));
            attribute->fParentNode = &element;
            attribute->fStart = static_cast<int32_t>(p.valueFrom);
            attribute->fEnd = static_cast<int32_t>(p.valueLength);
            list.push_back(std::move(attribute));
        }
    }

    void countNode(qsizetype at)
    {
        if (++fNodes > TXMLDocument::kMaxNodes)
            throw ZulError(QStringLiteral("Zbyt wiele węzłów w dokumencie XML, ponad %1 (wiersz %2)")
                               .arg(QString::number(TXMLDocument::kMaxNodes), lineAt(fText, at)));
    }

    QString lowerName(QStringView name)
    {
        const bool folded = std::none_of(name.begin(), name.end(), [](QChar c) {
            return (c.unicode() >= 'A' && c.unicode() <= 'Z') || c.unicode() > 127;
        });
        return fElementNames.intern(folded ? name : QStringView(name.toString().toLower()));
    }

    TXMLDocument &fDocument;
    const QString &fText;
    const char16_t *fChars;
    qsizetype fSize;
    std::vector<Frame> fOpen;
    int32_t fNodes = 0;
    NameTable fElementNames;
    NameTable fAttributeNames;
    std::vector<AttributePiece> fPieces;
};

// ---- IXMLNodeList ------------------------------------------------------------

IXMLNodeList::IXMLNodeList(IXMLNode *mParent, TXMLDocument *lDocument)
    : fParentNode(mParent), fDocument(lDocument)
{
}

IXMLNodeList::~IXMLNodeList() = default;

void IXMLNodeList::Add(std::unique_ptr<IXMLNode> M)
{
    if (M)
        fLista.push_back(std::move(M));
}

IXMLNode *IXMLNodeList::Add()
{
    fLista.push_back(std::make_unique<IXMLNode>(fDocument));
    return fLista.back().get();
}

IXMLNode *IXMLNodeList::AddParse(int32_t LStart, int32_t LKoniec)
{
    if (!fDocument)
        return nullptr;
    const QString &code = fDocument->fCode;
    AttributePiece piece{};
    if (!readAttributePiece(code, std::max<qsizetype>(LStart, 0), std::min<qsizetype>(LKoniec, code.size() - 1), piece))
        return nullptr;
    auto attribute = std::make_unique<IXMLNode>(fDocument);
    attribute->fAttribute = true;
    attribute->fLocalName = code.mid(piece.nameFrom, piece.nameLength);
    attribute->fParentNode = fParentNode;
    attribute->fStart = static_cast<int32_t>(piece.valueFrom);
    attribute->fEnd = static_cast<int32_t>(piece.valueLength);
    fLista.push_back(std::move(attribute));
    return fLista.back().get();
}

IXMLNode *IXMLNodeList::GetNode(int32_t Index) const
{
    return Index >= 0 && Index < GetCount() ? fLista[Index].get() : nullptr;
}

IXMLNode *IXMLNodeList::FindNode(const QString &S) const
{
    for (const auto &node : fLista)
        if (node->fLocalName.compare(S, Qt::CaseInsensitive) == 0)
            return node.get();
    return nullptr;
}

IXMLNode *IXMLNodeList::FindNode(const QString &S, const QString &N, const QString &W) const
{
    if (N.isEmpty())
        return FindNode(S);
    const QString lower = S.toLower();
    for (const auto &node : fLista) {
        if (node->fLocalName != lower)
            continue;
        const QString value = node->getAttr(N, QString());
        if (!value.isEmpty() && value == W)
            return node.get();
    }
    return nullptr;
}

int32_t IXMLNodeList::FindNodeIndex(const QString &S) const
{
    const QString lower = S.toLower();
    for (int32_t i = 0; i < GetCount(); ++i)
        if (fLista[i]->fLocalName == lower)
            return i;
    return -1;
}

void IXMLNodeList::Clear()
{
    fLista.clear();
}

// ---- IXMLNode: tree and navigation ----------------------------------------------

IXMLNode::IXMLNode(TXMLDocument *lDocument) : fDocument(lDocument) {}

IXMLNode::~IXMLNode() = default;

// What a node without a list of its own reads.
static const IXMLNodeList &emptyList()
{
    static const IXMLNodeList empty(nullptr, nullptr);
    return empty;
}

const IXMLNodeList &IXMLNode::children() const
{
    return fChildNodes ? *fChildNodes : emptyList();
}

const IXMLNodeList &IXMLNode::attributes() const
{
    return fAttributesNodes ? *fAttributesNodes : emptyList();
}

IXMLNodeList *IXMLNode::ChildNodes()
{
    if (!fChildNodes)
        fChildNodes = std::make_unique<IXMLNodeList>(this, fDocument);
    return fChildNodes.get();
}

IXMLNodeList *IXMLNode::AttributeNodes()
{
    if (!fAttributesNodes)
        fAttributesNodes = std::make_unique<IXMLNodeList>(this, fDocument);
    return fAttributesNodes.get();
}

IXMLNode *IXMLNode::Next() const
{
    for (IXMLNode *node = fNextNode; node; node = node->fNextNode)
        if (node->fLocalName == fLocalName)
            return node;
    return nullptr;
}

IXMLNode *IXMLNode::Previous() const
{
    for (IXMLNode *node = fPrevNode; node; node = node->fPrevNode)
        if (node->fLocalName == fLocalName)
            return node;
    return nullptr;
}

IXMLNode *IXMLNode::First()
{
    IXMLNode *node = this;
    while (IXMLNode *before = node->Previous())
        node = before;
    return node;
}

IXMLNode *IXMLNode::Last()
{
    IXMLNode *node = this;
    while (IXMLNode *after = node->Next())
        node = after;
    return node;
}

int32_t IXMLNode::NextCount() const
{
    int32_t count = 1;
    for (const IXMLNode *node = Next(); node; node = node->Next())
        ++count;
    return count;
}

int32_t IXMLNode::RowCount()
{
    return First()->NextCount();
}

void IXMLNode::GetFieldNames(QStringList &L) const
{
    L.clear();
    for (int32_t i = 0; i < children().GetCount(); ++i)
        L.append(children().GetNode(i)->fLocalName);
}

IXMLNode *IXMLNode::FindNodeWithElement(const QString &S, const QString &N, const QString &W) const
{
    for (IXMLNode *node = FindNode(S); node; node = node->Next()) {
        const IXMLNode *element = node->FindNode(N);
        if ((element ? element->getText() : kNotFound) == W)
            return node;
    }
    return nullptr;
}

IXMLNode *IXMLNode::XML2Node(const QString &S)
{
    if (!fDocument)
        return nullptr;
    auto document = std::make_unique<TXMLDocument>();
    document->LoadFromCode(S);
    document->setActive(true);
    IXMLNode *element = document->DocumentElement();
    fDocument->fNodeDocuments.push_back(std::move(document));
    return element;
}

// ---- IXMLNode: values ---------------------------------------------------------

QString IXMLNode::documentSlice(int32_t from, int32_t length) const
{
    if (!fDocument || from < 0 || length <= 0)
        return QString();
    return fDocument->fCode.mid(from, length);
}

QString IXMLNode::getPlainText() const
{
    QString raw = fText ? *fText : documentSlice(fStart, fEnd);
    if (!fAttribute) {
        const qsizetype lastTag = raw.lastIndexOf(QLatin1Char('<'));
        if (lastTag >= 0)
            raw.truncate(lastTag);
    }
    return raw;
}

QString IXMLNode::getText() const
{
    QString raw = getPlainText();
    const bool cdata = trimBlanks(raw).startsWith(kCDataOpen);
    if (cdata) {
        raw.remove(kCDataOpen, Qt::CaseInsensitive);
        raw.remove(kCDataClose, Qt::CaseInsensitive);
    }
    const QString clean = TXMLDocument::CleanParam(raw, false);
    return cdata ? clean : decodeCharacterReferences(clean);
}

QString IXMLNode::getSubText() const
{
    QString text = getText();
    const qsizetype firstClose = text.indexOf(QLatin1Char('>'));
    if (firstClose >= 1)
        text.remove(0, firstClose + 1);
    const qsizetype lastOpen = text.lastIndexOf(QLatin1Char('<'));
    if (lastOpen >= 1)
        text.truncate(lastOpen);
    return text;
}

QString IXMLNode::getEncText() const
{
    const QString text = getText();
    return text.startsWith(kBase64Mark) ? TZulUtils::Base64Decode(text.mid(kBase64Mark.size())) : text;
}

QString IXMLNode::getEncData() const
{
    const QString text = getText();
    return text.startsWith(kBase64Mark) ? TZulUtils::Base64DecodeBinary(text.mid(kBase64Mark.size())) : text;
}

QString IXMLNode::getTagCode() const
{
    return fTagStart < 0 ? QString() : documentSlice(fCodeStart, fCodeEnd - fCodeStart + 1);
}

QString IXMLNode::FullTag() const
{
    return fTagStart < 0 ? QString() : documentSlice(fTagStart, fStart - fTagStart);
}

QString IXMLNode::GetElementValue(const QString &S, const QString &lDef) const
{
    const IXMLNode *child = FindNode(S);
    return child ? child->getText() : lDef;
}

int32_t IXMLNode::GetElementValueI(const QString &S, int32_t lDef) const
{
    const IXMLNode *child = FindNode(S);
    return child ? readInteger(child->getText(), lDef) : lDef;
}

bool IXMLNode::GetElementValueB(const QString &S, bool lDef) const
{
    const IXMLNode *child = FindNode(S);
    return child ? isTrueWord(child->getText()) : lDef;
}

QString IXMLNode::GetNodeElementValue(const QString &S, const QString &N, const QString &W,
                                      const QString &lDef) const
{
    const IXMLNode *child = FindNode(S, N, W);
    return child ? child->getText() : lDef;
}

QString IXMLNode::GetNodeElementAttrValue(const QString &S, const QString &N, const QString &W,
                                          const QString &lAttr, const QString &lDef) const
{
    const IXMLNode *child = FindNode(S, N, W);
    return child ? child->getAttr(lAttr, lDef) : lDef;
}

// ---- IXMLNode: attributes -------------------------------------------------------

const IXMLNode *IXMLNode::findAttr(const QString &Index) const
{
    const IXMLNodeList &list = attributes();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const IXMLNode *attribute = list.GetNode(i);
        // Case is folded a character at a time: a name of another length is never the same.
        if (attribute->fLocalName.size() == Index.size() && attribute->fLocalName.compare(Index, Qt::CaseInsensitive) == 0)
            return attribute;
    }
    return nullptr;
}

QString IXMLNode::getAttr(const QString &Index, const QString &Def) const
{
    const IXMLNode *attribute = findAttr(Index);
    return TXMLDocument::CleanParam(attribute ? attribute->getText() : Def, true);
}

int32_t IXMLNode::getAttr(const QString &Index, int32_t Def) const
{
    const IXMLNode *attribute = findAttr(Index);
    return attribute ? readInteger(attribute->getText(), Def) : Def;
}

bool IXMLNode::getAttr(const QString &Index, bool Def) const
{
    const IXMLNode *attribute = findAttr(Index);
    return attribute ? isTrueWord(attribute->getText()) : Def;
}

double IXMLNode::getAttr(const QString &Index, double Def) const
{
    const IXMLNode *attribute = findAttr(Index);
    return attribute ? ReadProcessDecimal(attribute->getText()).value_or(0) : Def;
}

QString IXMLNode::AttrOf(const IXMLNode *lNode, const QString &Index, const QString &Def)
{
    return lNode ? lNode->getAttr(Index, Def) : Def;
}

QString IXMLNode::getAttrN(const QString &Index) const
{
    const QString value = getAttr(Index, QString());
    return value == Index ? QString() : value;
}

QString IXMLNode::getAttrNI(int32_t Index) const
{
    const IXMLNode *attribute = attributes().GetNode(Index);
    return attribute ? attribute->getText() : QString();
}

QString IXMLNode::getAttrNM(int32_t Index) const
{
    const IXMLNode *attribute = attributes().GetNode(Index);
    return attribute ? attribute->fLocalName : QString();
}

// ---- TXMLDocument ---------------------------------------------------------------

TXMLDocument::TXMLDocument() = default;

TXMLDocument::~TXMLDocument() = default;

void TXMLDocument::LoadFromFile(const QString &lFileName)
{
    fFileName = lFileName;
    QFile file(lFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ZulError(QStringLiteral("Nie można otworzyć pliku [%1]: %2").arg(lFileName, file.errorString()));
    fCode = textOfFile(file.readAll());
}

void TXMLDocument::setActive(bool lState)
{
    freeTree();
    if (!lState)
        return;
    if (fCode.isEmpty() && !fFileName.isEmpty())
        LoadFromFile(fFileName);
    if (fCode.isEmpty())
        return;
    fCode = Preprocesor(fCode, fFileName);
    auto root = std::make_unique<IXMLNode>(this);
    XMLTreeBuilder(*this, fCode).build(*root);
    fRootElement = std::move(root);
    fDocumentElement = fRootElement->FirstChild();
    fActive = true;
}

void TXMLDocument::SaveToFile(const QString &lFileName) const
{
    if (TZulUtils::SaveTextToUTF8File(fCode, lFileName).isEmpty())
        throw ZulError(QStringLiteral("Nie można zapisać pliku [%1]").arg(lFileName));
}

QString TXMLDocument::Preprocesor(const QString &lCode, const QString &lFileName) const
{
    QString code = lCode;
    code.replace(QStringLiteral("{$self$}"), fFileName);
    if (fIncludeFolders.isEmpty())
        return code;
    return TXMLIncludes(lFileName, fSecureKey, fIncludeFolders).Expand(code);
}

QString TXMLDocument::CleanParam(const QString &lS, bool lAttr)
{
    QString s = decodeEntities(lS);
    if (lAttr) {
        s = replacedByChar(s, QLatin1String("[["), QLatin1Char('<'));
        s = replacedByChar(s, QLatin1String("]]"), QLatin1Char('>'));
    }
    const QStringView trimmed = trimBlanks(s);
    return trimmed.size() == s.size() ? s : trimmed.toString();
}

void TXMLDocument::freeTree()
{
    fDocumentElement = nullptr;
    fRootElement.reset();
    fNodeDocuments.clear();
    fActive = false;
}
