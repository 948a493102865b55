// The lenient XML reader: the tree it builds, the texts and attributes it decodes,
// the look-ups built on them, the files it reads and the input it refuses.
#include "core/ZulError.h"
#include "core/ZulFormatSettings.h"
#include "core/ZulXMLReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string u8(const QString &s)
{
    return s.toStdString();
}

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

std::unique_ptr<TXMLDocument> parsed(const QString &text)
{
    auto document = std::make_unique<TXMLDocument>();
    document->LoadFromCode(text);
    document->setActive(true);
    return document;
}

std::unique_ptr<TXMLDocument> parsed(const char *text)
{
    return parsed(q(text));
}

// The element names under a node, nested ones in brackets: "a[b,c[d]]".
std::string outline(const IXMLNode *node)
{
    std::string out;
    for (int32_t i = 0; i < node->FieldCount(); ++i) {
        const IXMLNode *child = node->FindFieldByIndex(i);
        if (i)
            out += ',';
        out += u8(child->LocalName());
        if (child->FieldCount())
            out += "[" + outline(child) + "]";
    }
    return out;
}

// The outline of a whole document, its top-level elements included.
std::string outline(const TXMLDocument &document)
{
    return document.DocumentElement() ? outline(document.DocumentElement()->ParentNode()) : std::string();
}

// The node at a path of element names below the document element ("" is the element itself).
const IXMLNode *at(const TXMLDocument &document, const char *path)
{
    const IXMLNode *node = document.DocumentElement();
    for (const QString &name : q(path).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        node = node ? node->FindNode(name) : nullptr;
    return node;
}

std::string refusal(const QString &text)
{
    TXMLDocument document;
    document.LoadFromCode(text);
    try {
        document.setActive(true);
    } catch (const ZulError &e) {
        EXPECT_FALSE(document.Active());
        EXPECT_EQ(document.DocumentElement(), nullptr);
        return u8(e.message());
    }
    return "accepted: " + outline(document);
}

QString repeated(const char *piece, int times)
{
    return q(piece).repeated(times);
}

// ---- Tree ------------------------------------------------------------------------

TEST(ZulXMLReader, BuildsTheElementTreeTheWaySystemMarkupIsRead)
{
    struct Case
    {
        const char *text;
        const char *tree;
    };
    const Case cases[] = {
        {"<a><b/><c><d/></c></a>", "a[b,c[d]]"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- header --><root><x/></root>", "root[x]"},
        {"<Receipt><ITEM/><Item/></Receipt>", "receipt[item,item]"},
        {"<zażółć><gęś/></zażółć>", "zażółć[gęś]"},
        {"<a/><b></b><c/>", "a,b,c"},
        {"<a/></stray><b/>", "a"},
        {"<a><b>1</c>2</a>", "a[b]"},
        {"<a><b><>x</a>", "a[b]"},
        {"<a><b></></a>", "a[b]"},
        {"<a/>", "a"},
        {"<a />", "a"},
        {"<a\r\n  x=\"1\"\r\n  y='2' />", "a"},
        {"<a><!-- <b> --><c/></a>", "a[c]"},
        {"<a t=\"<!--\"><b/></a>", "a[b]"},
        {"<a><!-- <![CDATA[ --> ]]> <x/> --><b/></a>", "a[b]"},
        {"<a><![CDATA[<b></b>]]><c/></a>", "a[c]"},
        {"<a t=\"x>y's\"><b/></a>", "a[b]"},
        {"<a t='x\"y>'><b/></a>", "a[b]"},
        {"<a><?pi x ?><b/></a>", "a[b]"},
        {"text before <a/> 1 < 2", "a"},
        {"<a>1 > 0</a>", "a"},
        {"no markup at all", ""},
        {"   ", ""},
    };
    for (const Case &c : cases) {
        const auto document = parsed(c.text);
        EXPECT_TRUE(document->Active()) << c.text;
        EXPECT_EQ(outline(*document), c.tree) << c.text;
    }
}

TEST(ZulXMLReader, EmptyTextLeavesTheDocumentInactive)
{
    const auto document = parsed("");
    EXPECT_FALSE(document->Active());
    EXPECT_FALSE(document->isLoaded());
    EXPECT_EQ(document->DocumentElement(), nullptr);
}

TEST(ZulXMLReader, DeactivationFreesTheTreeAndKeepsTheText)
{
    const auto document = parsed("<a><b/></a>");
    document->setActive(false);
    EXPECT_FALSE(document->Active());
    EXPECT_EQ(document->DocumentElement(), nullptr);
    EXPECT_EQ(u8(document->XML()), "<a><b/></a>");
    document->setActive(true);
    EXPECT_EQ(outline(*document), "a[b]");
}

TEST(ZulXMLReader, SiblingsParentsAndRunsOfSameNamedElementsAreLinked)
{
    const auto document = parsed("<r><item n=\"1\"/><x/><item n=\"2\"/><item n=\"3\"/><y/></r>");
    const IXMLNode *root = document->DocumentElement();
    IXMLNode *first = root->FirstChild();
    IXMLNode *second = first->Next();
    IXMLNode *third = second->Next();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(u8(second->getAttrS("n")), "2");
    EXPECT_EQ(u8(third->getAttrS("n")), "3");
    EXPECT_EQ(third->Next(), nullptr);
    EXPECT_EQ(third->Previous(), second);
    EXPECT_EQ(u8(first->NextSibling()->LocalName()), "x");
    EXPECT_EQ(first->NextSibling()->PreviousSibling(), first);
    EXPECT_EQ(first->PreviousSibling(), nullptr);
    EXPECT_EQ(root->FindFieldByIndex(4)->NextSibling(), nullptr);
    EXPECT_EQ(first->ParentNode(), root);
    EXPECT_EQ(second->First(), first);
    EXPECT_EQ(first->Last(), third);
    EXPECT_EQ(first->NextCount(), 3);
    EXPECT_EQ(third->NextCount(), 1);
    EXPECT_EQ(second->RowCount(), 3);
    EXPECT_EQ(third->RowCount(), 3);
    EXPECT_EQ(root->FieldCount(), 5);
    QStringList names{QStringLiteral("old")};
    root->GetFieldNames(names);
    EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), "item,x,item,item,y");
}

// ---- Texts -------------------------------------------------------------------------

TEST(ZulXMLReader, ElementTextIsCleanedUpAndCharacterReferencesDecoded)
{
    struct Case
    {
        const char *text;
        const char *path;
        const char *plain;
        const char *decoded;
    };
    const Case cases[] = {
        {"<a> hello </a>", "", " hello ", "hello"},
        {"<a>Zażółć gęślą jaźń</a>", "", "Zażółć gęślą jaźń", "Zażółć gęślą jaźń"},
        {"<a><b>1</c>2</a>", "", "<b>1</c>2", "<b>1</c>2"},
        {"<a><b>1</c>2</a>", "b", "1", "1"},
        {"<a>x<b>y</b>z</a>", "", "x<b>y</b>z", "x<b>y</b>z"},
        {"<a/>", "", "", ""},
        {"<a>&lt;b&gt; &amp; &quot;q&quot; &apos;s&apos; &rt;</a>", "",
         "&lt;b&gt; &amp; &quot;q&quot; &apos;s&apos; &rt;", "<b> & \"q\" 's' >"},
        {"<a>&AMP;&Lt;</a>", "", "&AMP;&Lt;", "&<"},
        {"<a>&amp;lt;</a>", "", "&amp;lt;", "&lt;"},
        {"<a>&nbsp;x&nbsp;</a>", "", "&nbsp;x&nbsp;", "x"},
        {"<a>&unknown; [[b]]</a>", "", "&unknown; [[b]]", "&unknown; [[b]]"},
        {"<a>&#65;&#66;</a>", "", "&#65;&#66;", "AB"},
        {"<a>&#x17C;&#X141;&#$105;&#0x119;&#380;</a>", "", "&#x17C;&#X141;&#$105;&#0x119;&#380;", "żŁąęż"},
        {"<a>&# 65;</a>", "", "&# 65;", "A"},
        {"<a>&#128512;</a>", "", "&#128512;", "\xF0\x9F\x98\x80"},
        {"<a>&#0;&#-5;&#65 ;&#6x;&#1114112;&#65</a>", "", "&#0;&#-5;&#65 ;&#6x;&#1114112;&#65",
         "&#0;&#-5;&#65 ;&#6x;&#1114112;&#65"},
        {"<a>&#38;#65;</a>", "", "&#38;#65;", "&#65;"},
        {"<a>&#&#65;</a>", "", "&#&#65;", "&#A"},
        {"<a><![CDATA[ <b>&amp;&#65;</b> ]]></a>", "", "<![CDATA[ <b>&amp;&#65;</b> ]]>", "<b>&&#65;</b>"},
        {"<a> <![CDATA[x <![cdata[y]]> and z</a>", "", " <![CDATA[x <![cdata[y]]> and z", "x y and z"},
        {"<a>x <![CDATA[&#65;]]></a>", "", "x <![CDATA[&#65;]]>", "x <![CDATA[A]]>"},
    };
    for (const Case &c : cases) {
        const auto document = parsed(c.text);
        const IXMLNode *node = at(*document, c.path);
        ASSERT_NE(node, nullptr) << c.text;
        EXPECT_EQ(u8(node->getPlainText()), c.plain) << c.text;
        EXPECT_EQ(u8(node->getText()), c.decoded) << c.text;
    }
}

TEST(ZulXMLReader, SubTextCutsTheFirstAndLastTag)
{
    struct Case
    {
        const char *text;
        const char *sub;
    };
    const Case cases[] = {
        {"<a><b>bold</b></a>", "bold"},
        {"<a>&lt;b&gt;bold&lt;/b&gt;</a>", "bold"},
        {"<a>no tags</a>", "no tags"},
        {"<a>x>y</a>", "y"},
        {"<a>>y<</a>", ">y"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(u8(parsed(c.text)->DocumentElement()->getSubText()), c.sub) << c.text;
}

TEST(ZulXMLReader, Base64MarkedTextsAreDecoded)
{
    const auto document = parsed("<a><t>%base64%WmHFvMOzxYLEhw==</t><d>%base64%AP8=</d><p>plain</p>"
                                 "<m>%BASE64%AP8=</m></a>");
    const IXMLNode *a = document->DocumentElement();
    EXPECT_EQ(u8(a->FindNode("t")->getEncText()), "Zażółć");
    const QString data = a->FindNode("d")->getEncData();
    ASSERT_EQ(data.size(), 2);
    EXPECT_EQ(data[0].unicode(), 0x00);
    EXPECT_EQ(data[1].unicode(), 0xFF);
    EXPECT_EQ(u8(a->FindNode("p")->getEncText()), "plain");
    EXPECT_EQ(u8(a->FindNode("m")->getEncData()), "%BASE64%AP8=");
}

TEST(ZulXMLReader, TagCodeAndFullTagShowTheOpeningTagAsWritten)
{
    const auto document = parsed("<root><Item  id=\"7\"  name='x' >t</Item><e a=\"1\" /></root>");
    const IXMLNode *item = at(*document, "item");
    EXPECT_EQ(u8(item->FullTag()), "<Item  id=\"7\"  name='x' >");
    EXPECT_EQ(u8(item->getTagCode()), "Item  id=\"7\"  name='x'");
    EXPECT_EQ(u8(at(*document, "e")->getTagCode()), "e a=\"1\"");
    EXPECT_EQ(u8(at(*document, "e")->FullTag()), "<e a=\"1\" />");
}

TEST(ZulXMLReader, SetTextReplacesTheContentOfTheNodeOnly)
{
    const auto document = parsed("<a><b>old</b></a>");
    IXMLNode *b = const_cast<IXMLNode *>(at(*document, "b"));
    b->setText(QStringLiteral(" new &amp; <i>x</i> "));
    EXPECT_EQ(u8(b->getPlainText()), " new &amp; <i>x");
    EXPECT_EQ(u8(b->getText()), "new & <i>x");
    b->setText(QString());
    EXPECT_EQ(u8(b->getText()), "");
    EXPECT_EQ(u8(document->XML()), "<a><b>old</b></a>");
}

// ---- Attributes ----------------------------------------------------------------------

TEST(ZulXMLReader, AttributePiecesAreSplitAtBlanksOutsideQuotes)
{
    struct Attr
    {
        const char *name;
        const char *value;
    };
    struct Case
    {
        const char *text;
        std::vector<Attr> attributes;
    };
    const Case cases[] = {
        {"<x a=b c='d' g></x>", {{"a", "b"}, {"c", "d"}, {"g", "g"}}},
        {"<x a=\"b c\" D='e f'/>", {{"a", "b c"}, {"D", "e f"}}},
        {"<x a = 'x'></x>", {{"a", "a"}, {"'x'", "'x'"}}},
        {"<x t=\"'single'\" u='\"double\"'/>", {{"t", "single"}, {"u", "\"double\""}}},
        {"<x t=\"a>b's\" u='x\"y'/>", {{"t", "a>b's"}, {"u", "x\"y"}}},
        {"<x a=\"\" b= c=\"1=2\"/>", {{"a", ""}, {"b", ""}, {"c", "1=2"}}},
        {"<x\ta=1\r\nb=2/>", {{"a", "1"}, {"b", "2"}}},
        {"<x nazwa=\"Żółw\"/>", {{"nazwa", "Żółw"}}},
        {"<x/>", {}},
    };
    for (const Case &c : cases) {
        const auto document = parsed(c.text);
        const IXMLNode *x = document->DocumentElement();
        ASSERT_EQ(x->getAttrCount(), static_cast<int32_t>(c.attributes.size())) << c.text;
        for (int32_t i = 0; i < x->getAttrCount(); ++i) {
            EXPECT_EQ(u8(x->getAttrNM(i)), c.attributes[i].name) << c.text;
            EXPECT_EQ(u8(x->getAttrNI(i)), c.attributes[i].value) << c.text;
            EXPECT_TRUE(x->AttributeNodes()->GetNode(i)->isAttribute());
        }
    }
}

TEST(ZulXMLReader, AttributesAreFoundWithoutRegardToCaseAndCleanedUpTwice)
{
    const auto document = parsed("<x Name=\"Abc\" g esc=\"&amp;lt;b&amp;gt;\" br=\"[[br]]\" dup=\"1\" DUP=\"2\"/>");
    const IXMLNode *x = document->DocumentElement();
    EXPECT_EQ(u8(x->getAttrS("name")), "Abc");
    EXPECT_EQ(u8(x->getAttr("NAME", "def")), "Abc");
    EXPECT_TRUE(x->isAttr("nAmE"));
    EXPECT_FALSE(x->isAttr("missing"));
    EXPECT_EQ(u8(x->getAttr("missing", "  [[b]]  ")), "<b>");
    EXPECT_EQ(u8(x->getAttrS("g")), "g");
    EXPECT_EQ(u8(x->getAttrN("g")), "");
    EXPECT_EQ(u8(x->getAttrN("G")), "g");
    EXPECT_EQ(u8(x->getAttrN("name")), "Abc");
    EXPECT_EQ(u8(x->getAttrS("esc")), "<b>");
    EXPECT_EQ(u8(x->getAttrNI(2)), "&lt;b&gt;");
    EXPECT_EQ(u8(x->getAttrS("br")), "<br>");
    EXPECT_EQ(u8(x->getAttrS("dup")), "1");
    EXPECT_EQ(u8(x->getAttrNI(99)), "");
    EXPECT_EQ(u8(x->getAttrNM(-1)), "");
    EXPECT_EQ(u8(IXMLNode::AttrOf(nullptr, QStringLiteral("name"), QStringLiteral(" [[b]] "))), " [[b]] ");
    EXPECT_EQ(u8(IXMLNode::AttrOf(x, QStringLiteral("name"), QString())), "Abc");
}

TEST(ZulXMLReader, TypedAttributesReadIntegersBooleansAndNumbers)
{
    struct Case
    {
        const char *value;
        int32_t integer;
        bool boolean;
        double number;
    };
    // Defaults in the look-ups below: integer -1, Boolean true, number -1.
    const Case cases[] = {
        {"12", 12, false, 12},
        {" -7 ", -7, false, -7},
        {"+3", 3, false, 3},
        {"$1F", 31, false, 0},
        {"0x1f", 31, false, 0},
        {"X10", 16, false, 0},
        {"-$10", -16, false, 0},
        {"$FFFFFFFF", -1, false, 0},
        {"2147483647", 2147483647, false, 2147483647},
        {"-2147483648", -2147483647 - 1, false, -2147483648.0},
        {"2147483648", -1, false, 2147483648.0},
        {"1.5", -1, false, 1.5},
        {"1,5", -1, false, 0},
        {"1e3", -1, false, 1000},
        {"12 34", -1, false, 0},
        {"abc", -1, false, 0},
        {"", -1, false, 0},
        {"inf", -1, false, 0},
        {"1", 1, true, 1},
        {"TAK", -1, true, 0},
        {"True", -1, true, 0},
        {"yes", -1, true, 0},
        {"on", -1, false, 0},
        {"enable", -1, false, 0},
        {"0", 0, false, 0},
    };
    for (const Case &c : cases) {
        const auto document = parsed(QStringLiteral("<x v=\"%1\"/>").arg(q(c.value)));
        const IXMLNode *x = document->DocumentElement();
        EXPECT_EQ(x->getAttr("v", int32_t(-1)), c.integer) << c.value;
        EXPECT_EQ(x->getAttr("v", true), c.boolean) << c.value;
        EXPECT_DOUBLE_EQ(x->getAttr("v", -1.0), c.number) << c.value;
    }
    const auto empty = parsed("<x/>");
    const IXMLNode *x = empty->DocumentElement();
    EXPECT_EQ(x->getAttr("v", int32_t(-1)), -1);
    EXPECT_TRUE(x->getAttr("v", true));
    EXPECT_DOUBLE_EQ(x->getAttr("v", 2.5), 2.5);
    EXPECT_EQ(x->getAttrL("v"), 0);
    EXPECT_FALSE(x->getAttrB("v"));
}

TEST(ZulXMLReader, NumbersFollowTheProcessDecimalSeparator)
{
    const TZulFormatSettings saved = ZulFormatSettings();
    TZulFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    SetZulFormatSettings(comma);
    const auto document = parsed("<x a=\"1,25\" b=\"1.25\"/>");
    const double a = document->DocumentElement()->getAttr("a", -1.0);
    const double b = document->DocumentElement()->getAttr("b", -1.0);
    SetZulFormatSettings(saved);
    EXPECT_DOUBLE_EQ(a, 1.25);
    EXPECT_DOUBLE_EQ(b, 0);
}

// ---- Look-ups ------------------------------------------------------------------------

const char *const kReceipt = "<root>"
                             "<item id=\"1\" kind=\"A\"><name>Chleb</name><qty>2</qty><vat>tak</vat></item>"
                             "<line>x</line>"
                             "<ITEM id=\"2\" kind=\"a\"><name>Masło</name><qty>$A</qty><vat> Yes </vat></ITEM>"
                             "<item id=\"3\"><name>Mleko</name><qty>1.5</qty><vat>nie</vat></item>"
                             "</root>";

TEST(ZulXMLReader, ChildrenAreFoundByNameAttributeAndElementValue)
{
    const auto document = parsed(kReceipt);
    const IXMLNode *root = document->DocumentElement();
    EXPECT_EQ(u8(root->FindNode("Item")->getAttrS("id")), "1");
    EXPECT_EQ(root->FindNodeS("ITEM"), root->FindNode("item"));
    EXPECT_EQ(root->FindNode("none"), nullptr);
    EXPECT_EQ(u8(root->FindNode("item", "kind", "a")->getAttrS("id")), "2");
    EXPECT_EQ(u8(root->FindNode("item", "KIND", "A")->getAttrS("id")), "1");
    EXPECT_EQ(root->FindNode("item", "kind", ""), nullptr);
    EXPECT_EQ(root->FindNode("item", "", "x"), root->FindNode("item"));
    EXPECT_EQ(root->FindField("LINE"), 1);
    EXPECT_EQ(root->FindField("none"), -1);
    EXPECT_EQ(u8(root->FindFieldByIndex(2)->getAttrS("id")), "2");
    EXPECT_EQ(root->FindFieldByIndex(5), nullptr);
    EXPECT_EQ(root->FindFieldByIndex(-1), nullptr);
    EXPECT_EQ(u8(root->FindNodeWithElement("item", "name", "Mleko")->getAttrS("id")), "3");
    EXPECT_EQ(root->FindNodeWithElement("item", "name", "mleko"), nullptr);
    EXPECT_EQ(u8(root->FindNodeWithElement("line", "name", "@NOTFOUND@")->getText()), "x");
    EXPECT_EQ(u8(root->GetNodeElementValue("item", "id", "2", "def")),
              "<name>Masło</name><qty>$A</qty><vat> Yes </vat>");
    EXPECT_EQ(u8(root->GetNodeElementValue("item", "id", "9", "def")), "def");
    EXPECT_EQ(u8(root->GetNodeElementAttrValue("item", "id", "3", "kind", " [[d]] ")), "<d>");
    EXPECT_EQ(u8(root->GetNodeElementAttrValue("item", "id", "9", "kind", " [[d]] ")), " [[d]] ");
}

TEST(ZulXMLReader, ElementValuesAreReadAsTextIntegerAndBoolean)
{
    struct Case
    {
        const char *id;
        const char *name;
        int32_t qty;
        bool vat;
    };
    const Case cases[] = {
        {"1", "Chleb", 2, true},
        {"2", "Masło", 10, true},
        {"3", "Mleko", -1, false},
    };
    const auto document = parsed(kReceipt);
    for (const Case &c : cases) {
        const IXMLNode *item = document->DocumentElement()->FindNode("item", "id", q(c.id));
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(u8(item->GetElementValue("NAME", "def")), c.name);
        EXPECT_EQ(item->GetElementValueI("qty", -1), c.qty) << c.id;
        EXPECT_EQ(item->GetElementValueB("vat", !c.vat), c.vat) << c.id;
        EXPECT_EQ(u8(item->GetElementValue("none", "def")), "def");
        EXPECT_EQ(item->GetElementValueI("none", 42), 42);
        EXPECT_TRUE(item->GetElementValueB("none", true));
    }
}

TEST(ZulXMLReader, RenamedNodeIsFoundOnlyByTheCaseBlindLookup)
{
    const auto document = parsed("<r><a/><a/></r>");
    IXMLNode *first = document->DocumentElement()->FirstChild();
    first->setName(QStringLiteral("Big"));
    const IXMLNode *root = document->DocumentElement();
    EXPECT_EQ(root->FindNode("big"), first);
    EXPECT_EQ(root->FindField("big"), -1);
    EXPECT_EQ(u8(first->NodeName()), "Big");
    EXPECT_EQ(first->Next(), nullptr);
}

TEST(ZulXMLReader, NodeListsAcceptNodesMadeByTheCaller)
{
    TXMLDocument document;
    IXMLNode holder(&document);
    IXMLNodeList *list = holder.ChildNodes();
    IXMLNode *made = list->Add();
    made->setName(QStringLiteral("x"));
    made->setText(QStringLiteral("<i>v</i>"));
    auto own = std::make_unique<IXMLNode>(&document);
    own->setName(QStringLiteral("y"));
    list->Add(std::move(own));
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(made->ParentNode(), nullptr);
    EXPECT_EQ(made->NextSibling(), nullptr);
    EXPECT_EQ(u8(holder.GetElementValue("X", "")), "<i>v");
    EXPECT_EQ(u8(list->FindNode("Y")->LocalName()), "y");
    EXPECT_EQ(u8(made->FullTag()), "");
    EXPECT_EQ(u8(made->getTagCode()), "");
    EXPECT_EQ(IXMLNodeList::CountOf(nullptr), 0);
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetNode(0), nullptr);
}

TEST(ZulXMLReader, XML2NodeParsesATextIntoANodeThatLivesWithTheDocument)
{
    const auto document = parsed("<a/>");
    IXMLNode *node = document->DocumentElement()->XML2Node(QStringLiteral("<b x=\"1\"><c>t</c></b>"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(u8(node->LocalName()), "b");
    EXPECT_EQ(u8(node->GetElementValue("c", "")), "t");
    EXPECT_NE(node->Document(), document.get());
    EXPECT_THROW(document->DocumentElement()->XML2Node(QStringLiteral("<b><c>")), ZulError);
}

TEST(ZulXMLReader, CleanParamReplacesEntitiesInOrderAndTrims)
{
    struct Case
    {
        const char *text;
        bool attr;
        const char *clean;
    };
    const Case cases[] = {
        {"  &lt;&RT;&gt;&amp;&nbsp;&quot;&apos; ", false, "<>>& \"'"},
        {"&amp;quot;", false, "\""},
        {"&amp;lt;", false, "&lt;"},
        {"&AmP;NbSp;x&amp;apos;", false, "x'"},
        {"&amp;amp;quot; &amp;&quot; &amp &lt &", false, "&amp;quot; &\" &amp &lt &"},
        {"&&lt;&&amp;;", false, "&<&&;"},
        {"[[b]]", false, "[[b]]"},
        {"[[[x]]] &amp;lt;", true, "<[x>] &lt;"},
        {"[[b]]", true, "<b>"},
        {"\t\r\n x \x01", false, "x"},
        {"\xC2\xA0x\xC2\xA0", false, "\xC2\xA0x\xC2\xA0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(u8(TXMLDocument::CleanParam(q(c.text), c.attr)), c.clean) << c.text;
}

// ---- Refused input ---------------------------------------------------------------------

TEST(ZulXMLReader, RefusesTextThatEndsInsideAnElement)
{
    struct Case
    {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"<root><a>", "Niezamknięty element <a> (wiersz 1)"},
        {"<root>\r\n<receipt id=\"1\">\r\n<item/>\r\n</receipt>\r\n<receipt id=\"2\">\r\n<item/>",
         "Niezamknięty element <receipt> (wiersz 5)"},
        {"<root><item/></root", "Niezamknięty element <root> (wiersz 1)"},
        {"<root><a x=\"1></a></root>", "Niezamknięty element <root> (wiersz 1)"},
        {"<root><!-- open </root>", "Niezamknięty element <root> (wiersz 1)"},
        {"<root><![CDATA[ open </root>", "Niezamknięty element <root> (wiersz 1)"},
        {"<a/><Second>", "Niezamknięty element <second> (wiersz 1)"},
        {"<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", "Niezamknięty element <!entity> (wiersz 1)"},
        {"<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>", "Niezamknięty element <!doctype> (wiersz 1)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusal(q(c.text)), c.message) << c.text;
}

TEST(ZulXMLReader, NestingIsBoundedAt256Levels)
{
    EXPECT_EQ(refusal(repeated("<a>", 256) + repeated("</a>", 256)).substr(0, 10), "accepted: ");
    EXPECT_EQ(refusal(repeated("<a>", 256) + QStringLiteral("<b/>") + repeated("</a>", 256)),
              "Zbyt głębokie zagnieżdżenie elementów XML, ponad 256 (wiersz 1)");
    EXPECT_EQ(refusal(QStringLiteral("<r>\n") + repeated("<a>", 10000) + repeated("</a>", 10000)
                      + QStringLiteral("</r>")),
              "Zbyt głębokie zagnieżdżenie elementów XML, ponad 256 (wiersz 2)");
    EXPECT_EQ(refusal(repeated("<a>", 10000)), "Zbyt głębokie zagnieżdżenie elementów XML, ponad 256 (wiersz 1)");
}

TEST(ZulXMLReader, NodeCountOfElementsAndAttributesIsBounded)
{
    // r, the a elements and b make exactly the limit; b's attribute is one node too many.
    const QString text = QStringLiteral("<r>") + repeated("<a/>", TXMLDocument::kMaxNodes - 2)
        + QStringLiteral("\n<b x='1'/></r>");
    EXPECT_EQ(refusal(text), "Zbyt wiele węzłów w dokumencie XML, ponad 1000000 (wiersz 2)");
}

TEST(ZulXMLReader, HugeTextIsReadInOnePiece)
{
    const int size = 50 * 1024 * 1024;
    QString text = QStringLiteral("<root><file name=\"a.pdf\">%base64%");
    const qsizetype head = text.size();
    text.reserve(head + size + 16);
    text.resize(head + size, QLatin1Char('A'));
    text.append(QStringLiteral("</file></root>"));
    const auto document = parsed(text);
    const IXMLNode *file = at(*document, "file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getPlainText().size(), size + 8);
}

TEST(ZulXMLReader, ManyCharacterReferencesAreDecodedInOnePass)
{
    QString body;
    for (int code = 1; code < 0xD800; ++code)
        body += QStringLiteral("&#%1;").arg(code);
    body += repeated("&#", 200000);
    const auto document = parsed(QStringLiteral("<a>") + body + QStringLiteral("</a>"));
    const QString text = document->DocumentElement()->getText();
    ASSERT_EQ(text.size(), 0xD7FF + 400000);
    EXPECT_EQ(text[0].unicode(), 1);
    EXPECT_EQ(text[0xD7FE].unicode(), 0xD7FF);
    EXPECT_EQ(text.mid(0xD7FF, 4).toStdString(), "&#&#");
}

// ---- Files ---------------------------------------------------------------------------------

class ZulXMLReaderFiles : public ::testing::Test
{
protected:
    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = fDir.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QByteArray read(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir fDir;
};

TEST_F(ZulXMLReaderFiles, ReadsUtf8FilesAsCrLfLinesTrimmed)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *text;
    };
    const Case cases[] = {
        {"bom.xml", QByteArray("\xEF\xBB\xBF <a>\n<b>\xC5\xBC\xC3\xB3\xC5\x82w</b>\r</a>\n\n"),
         "<a>\r\n<b>żółw</b>\r\n</a>"},
        {"plain.xml", QByteArray("<a>\r\nx</a>"), "<a>\r\nx</a>"},
        {"empty.xml", QByteArray(), ""},
        {"blank.xml", QByteArray(" \r\n"), " \r\n"},
    };
    for (const Case &c : cases) {
        TXMLDocument document;
        document.LoadFromFile(write(c.name, c.bytes));
        EXPECT_EQ(u8(document.XML()), c.text) << c.name;
        EXPECT_EQ(u8(document.FileName()), u8(fDir.filePath(QString::fromUtf8(c.name))));
    }
}

TEST_F(ZulXMLReaderFiles, ReadsFilesThatAreNotUtf8AsWindows1250)
{
    TXMLDocument document;
    document.LoadFromFile(
        write("cp1250.xml", QByteArray("<a n=\"\xAF\xF3\xB3w\">\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF</a>\n")));
    EXPECT_EQ(u8(document.XML()), "<a n=\"Żółw\">ąćęłńóśźż</a>\r\n");
    document.setActive(true);
    EXPECT_EQ(u8(document.DocumentElement()->getText()), "ąćęłńóśźż");
    EXPECT_EQ(u8(document.DocumentElement()->getAttrS("n")), "Żółw");
}

TEST_F(ZulXMLReaderFiles, ActivationLoadsTheNamedFileWhenTheTextIsEmpty)
{
    TXMLDocument document;
    document.setFileName(write("named.xml", QByteArray("<root><x>1</x></root>")));
    document.setActive(true);
    EXPECT_TRUE(document.Active());
    EXPECT_EQ(u8(document.DocumentElement()->GetElementValue("x", "")), "1");
}

TEST_F(ZulXMLReaderFiles, MissingFileRaises)
{
    TXMLDocument document;
    EXPECT_THROW(document.LoadFromFile(fDir.filePath(QStringLiteral("missing.xml"))), ZulError);
    document.setFileName(fDir.filePath(QStringLiteral("missing.xml")));
    EXPECT_THROW(document.setActive(true), ZulError);
    EXPECT_FALSE(document.Active());
}

TEST_F(ZulXMLReaderFiles, SavesTheTextAsUtf8WithByteOrderMarkAndCrLfLines)
{
    TXMLDocument document;
    document.LoadFromCode(q("<a>\nżółw\r\n</a>"));
    const QString path = fDir.filePath(QStringLiteral("out.xml"));
    document.SaveToFile(path);
    EXPECT_EQ(read(path), QByteArray("\xEF\xBB\xBF<a>\r\n\xC5\xBC\xC3\xB3\xC5\x82w\r\n</a>\r\n"));
    EXPECT_THROW(document.SaveToFile(fDir.filePath(QStringLiteral("no/such/dir/out.xml"))), ZulError);
}

}  // namespace
