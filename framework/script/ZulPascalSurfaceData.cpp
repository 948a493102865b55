// The data classes a script sees: the program's XML reader (TXMLDocument, IXMLNode,
// IXMLNodeList) and the JSON classes TJSONValue, TJSONObject, TJSONArray, TJSONString and
// TJSONPair, read and written through QJsonDocument.

#include "framework/script/ZulPascalSurfaceAreas.h"

#include "framework/script/ZulPascalBind.h"
#include "core/ZulXMLReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

#define ZUL_METHOD(cls, C, N, ...) ZulBindMethod<&C::N>(cls, QStringLiteral(#N) __VA_OPT__(, ) __VA_ARGS__)

namespace {

// ---- XML ---------------------------------------------------------------------------------

IXMLNode &node(void *p)
{
    return *static_cast<IXMLNode *>(p);
}

void addNodeNavigation(TScriptClass &c)
{
    ZUL_METHOD(c, IXMLNode, Next);
    ZUL_METHOD(c, IXMLNode, Previous);
    ZUL_METHOD(c, IXMLNode, First);
    ZUL_METHOD(c, IXMLNode, Last);
    ZUL_METHOD(c, IXMLNode, NextCount);
    ZUL_METHOD(c, IXMLNode, RowCount);
    ZUL_METHOD(c, IXMLNode, FirstChild);
    ZUL_METHOD(c, IXMLNode, FieldCount);
    ZUL_METHOD(c, IXMLNode, GetFieldNames);
    c.method(QStringLiteral("FindNode"), {1, 3}, [](void *p, TScriptArgs &a) {
        if (a.count() == 1)
            return ZulPascalBind::toScript(node(p).FindNode(a[0].toString()));
        return ZulPascalBind::toScript(
            node(p).FindNode(a[0].toString(), a[1].toString(), a.count() > 2 ? a[2].toString() : QString()));
    });
    ZUL_METHOD(c, IXMLNode, FindNodeS);
    ZUL_METHOD(c, IXMLNode, FindField);
    ZUL_METHOD(c, IXMLNode, FindFieldByIndex);
    ZUL_METHOD(c, IXMLNode, FindNodeWithElement);
    ZUL_METHOD(c, IXMLNode, XML2Node);
    ZulBindProperty<&IXMLNode::NextSibling>(c, QStringLiteral("NextSibling"));
    ZulBindProperty<&IXMLNode::PreviousSibling>(c, QStringLiteral("PreviousSibling"));
    ZulBindProperty<&IXMLNode::ParentNode>(c, QStringLiteral("ParentNode"));
    ZulBindProperty<&IXMLNode::Document>(c, QStringLiteral("Document"));
    c.property(QStringLiteral("ChildNodes"), 0,
               [](void *p, TScriptArgs &) { return ZulPascalBind::toScript(node(p).ChildNodes()); });
    c.property(QStringLiteral("AttributeNodes"), 0,
               [](void *p, TScriptArgs &) { return ZulPascalBind::toScript(node(p).AttributeNodes()); });
}

void addNodeValues(TScriptClass &c)
{
    ZUL_METHOD(c, IXMLNode, getPlainText);
    ZUL_METHOD(c, IXMLNode, getText);
    ZUL_METHOD(c, IXMLNode, setText);
    ZulBindProperty<&IXMLNode::getText, &IXMLNode::setText>(c, QStringLiteral("Text"));
    ZUL_METHOD(c, IXMLNode, getSubText);
    ZUL_METHOD(c, IXMLNode, getEncText);
    ZUL_METHOD(c, IXMLNode, getEncData);
    ZUL_METHOD(c, IXMLNode, getTagCode);
    ZUL_METHOD(c, IXMLNode, GetElementValue);
    ZUL_METHOD(c, IXMLNode, GetElementValueI);
    ZUL_METHOD(c, IXMLNode, GetElementValueB);
    ZUL_METHOD(c, IXMLNode, GetNodeElementValue);
    ZUL_METHOD(c, IXMLNode, GetNodeElementAttrValue);
    // The default's type chooses the reading: a text, an integer, a Boolean or a number.
    c.method(QStringLiteral("getAttr"), {1, 2}, [](void *p, TScriptArgs &a) {
        const QString name = a[0].toString();
        if (a.count() < 2 || a[1].isString() || a[1].isEmpty())
            return TScriptValue(node(p).getAttr(name, a.count() < 2 ? QString() : a[1].toString()));
        if (a[1].isBoolean())
            return TScriptValue(node(p).getAttr(name, a[1].rawBool()));
        if (a[1].isDouble())
            return TScriptValue(node(p).getAttr(name, a[1].rawDouble()));
        return TScriptValue(int64_t(node(p).getAttr(name, int32_t(a[1].toInt()))));
    });
    ZUL_METHOD(c, IXMLNode, getAttrS);
    ZUL_METHOD(c, IXMLNode, getAttrL);
    ZUL_METHOD(c, IXMLNode, getAttrB);
    ZUL_METHOD(c, IXMLNode, getAttrN);
    ZUL_METHOD(c, IXMLNode, isAttr);
    ZUL_METHOD(c, IXMLNode, getAttrCount);
    ZUL_METHOD(c, IXMLNode, getAttrNI);
    ZUL_METHOD(c, IXMLNode, getAttrNM);
    ZUL_METHOD(c, IXMLNode, FullTag);
    ZUL_METHOD(c, IXMLNode, isAttribute);
    ZulBindProperty<&IXMLNode::NodeName>(c, QStringLiteral("NodeName"));
    ZulBindProperty<&IXMLNode::LocalName>(c, QStringLiteral("LocalName"));
    ZulBindProperty<&IXMLNode::Name, &IXMLNode::setName>(c, QStringLiteral("Name"));
}

void addNodeList(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("IXMLNodeList"));
    ZulScriptClassOf<IXMLNodeList> = &c;
    ZulBindProperty<&IXMLNodeList::GetCount>(c, QStringLiteral("Count"));
    ZUL_METHOD(c, IXMLNodeList, GetCount);
    ZUL_METHOD(c, IXMLNodeList, GetNode);
    ZUL_METHOD(c, IXMLNodeList, FindNodeByIndex);
    ZUL_METHOD(c, IXMLNodeList, FindNodeIndex);
    ZUL_METHOD(c, IXMLNodeList, Clear);
    c.property(QStringLiteral("Nodes"), 1,
               [](void *p, TScriptArgs &a) {
                   return ZulPascalBind::toScript(static_cast<IXMLNodeList *>(p)->GetNode(int32_t(a[0].toInt())));
               },
               {}, true);
    c.method(QStringLiteral("Add"), {0, 0},
             [](void *p, TScriptArgs &) { return ZulPascalBind::toScript(static_cast<IXMLNodeList *>(p)->Add()); });
}

void addDocument(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TXMLDocument"));
    ZulScriptClassOf<TXMLDocument> = &c;
    const TScriptClass *cls = &c;
    // The owner argument of the component form is accepted and not used.
    c.constructor(QStringLiteral("Create"), {0, 1},
                  [cls](TScriptArgs &) { return TScriptValue::object(new TXMLDocument, cls, true); });
    ZulBindDestructor<TXMLDocument>(c);
    ZUL_METHOD(c, TXMLDocument, LoadFromFile);
    ZUL_METHOD(c, TXMLDocument, LoadFromCode);
    ZUL_METHOD(c, TXMLDocument, SaveToFile);
    ZUL_METHOD(c, TXMLDocument, isLoaded);
    ZUL_METHOD(c, TXMLDocument, Preprocesor);
    ZulBindClassFunction<&TXMLDocument::CleanParam>(c, QStringLiteral("CleanParam"));
    ZulBindProperty<&TXMLDocument::Active, &TXMLDocument::setActive>(c, QStringLiteral("Active"));
    ZulBindProperty<&TXMLDocument::DocumentElement>(c, QStringLiteral("DocumentElement"));
    ZulBindProperty<&TXMLDocument::XML, &TXMLDocument::setXML>(c, QStringLiteral("XML"));
    ZulBindProperty<&TXMLDocument::FileName, &TXMLDocument::setFileName>(c, QStringLiteral("FileName"));
    ZulBindProperty<&TXMLDocument::SecureKey, &TXMLDocument::setSecureKey>(c, QStringLiteral("SecureKey"));
}

// ---- JSON --------------------------------------------------------------------------------

// One JSON value; objects and arrays hold their members, shared with every script handle
// that reaches them, so a value added to a container stays valid after the handle is freed.
struct TJSONNode
{
    QJsonValue scalar; // null, Boolean, number or string
    bool isObject = false;
    bool isArray = false;
    std::vector<std::pair<QString, std::shared_ptr<TJSONNode>>> pairs;
    std::vector<std::shared_ptr<TJSONNode>> items;
};

// What a script's JSON value object holds.
struct TZulJSON
{
    std::shared_ptr<TJSONNode> node;
};

struct TZulJSONPair
{
    QString name;
    std::shared_ptr<TJSONNode> value;
};

struct TJSONClasses
{
    const TScriptClass *value = nullptr;
    const TScriptClass *object = nullptr;
    const TScriptClass *array = nullptr;
    const TScriptClass *string = nullptr;
    const TScriptClass *pair = nullptr;
};

TJSONClasses gJSON;

std::shared_ptr<TJSONNode> fromQt(const QJsonValue &v)
{
    auto n = std::make_shared<TJSONNode>();
    if (v.isObject()) {
        n->isObject = true;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            n->pairs.emplace_back(it.key(), fromQt(it.value()));
    } else if (v.isArray()) {
        n->isArray = true;
        for (const QJsonValue &item : v.toArray())
            n->items.push_back(fromQt(item));
    } else {
        n->scalar = v;
    }
    return n;
}

QJsonValue toQt(const TJSONNode &n)
{
    if (n.isObject) {
        QJsonObject o;
        for (const auto &[name, value] : n.pairs)
            o.insert(name, toQt(*value));
        return o;
    }
    if (n.isArray) {
        QJsonArray a;
        for (const auto &item : n.items)
            a.append(toQt(*item));
        return a;
    }
    return n.scalar;
}

QString toJSON(const TJSONNode &n)
{
    const QJsonValue v = toQt(n);
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    // A scalar is written as the one item of an array, then unwrapped.
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// The script's text of a value: a string's own text, other values as JSON.
QString valueText(const TJSONNode &n)
{
    if (n.scalar.isString())
        return n.scalar.toString();
    if (n.scalar.isNull() && !n.isObject && !n.isArray)
        return QString();
    return toJSON(n);
}

TScriptValue handle(std::shared_ptr<TJSONNode> n)
{
    if (!n)
        return TScriptValue::nil();
    const TScriptClass *cls = n->isObject ? gJSON.object
                              : n->isArray ? gJSON.array
                              : n->scalar.isString() ? gJSON.string
                                                     : gJSON.value;
    return TScriptValue::object(new TZulJSON{std::move(n)}, cls, true);
}

TJSONNode &json(void *p)
{
    return *static_cast<TZulJSON *>(p)->node;
}

// A script value to add to a container: a JSON value object is shared, anything else
// becomes a scalar.
std::shared_ptr<TJSONNode> nodeOf(const TScriptValue &v)
{
    if (v.isObject()) {
        if (TZulJSON *j = ZulPascalBind::instanceOf<TZulJSON>(v))
            return j->node;
        return std::make_shared<TJSONNode>();
    }
    auto n = std::make_shared<TJSONNode>();
    if (v.isBoolean())
        n->scalar = v.rawBool();
    else if (v.isInteger())
        n->scalar = qint64(v.rawInt());
    else if (v.isDouble())
        n->scalar = v.rawDouble();
    else if (v.isString())
        n->scalar = v.rawString();
    return n;
}

std::shared_ptr<TJSONNode> memberOf(const TJSONNode &n, const QString &name)
{
    for (const auto &[key, value] : n.pairs)
        if (key == name)
            return value;
    return nullptr;
}

void checkItem(const TJSONNode &n, int64_t i)
{
    if (i < 0 || i >= int64_t(n.isObject ? n.pairs.size() : n.items.size()))
        throw TScriptValueError(QStringLiteral("EArgumentOutOfRangeException"),
                                QStringLiteral("Argument out of range (%1)").arg(i));
}

void addJSONValue(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TJSONValue"));
    ZulScriptClassOf<TZulJSON> = &c;
    gJSON.value = &c;
    ZulBindDestructor<TZulJSON>(c);
    c.method(QStringLiteral("ToString"), {0, 0}, [](void *p, TScriptArgs &) { return TScriptValue(toJSON(json(p))); });
    c.method(QStringLiteral("ToJSON"), {0, 0}, [](void *p, TScriptArgs &) { return TScriptValue(toJSON(json(p))); });
    c.property(QStringLiteral("Value"), 0, [](void *p, TScriptArgs &) { return TScriptValue(valueText(json(p))); });
    c.method(QStringLiteral("Null"), {0, 0}, [](void *p, TScriptArgs &) {
        const TJSONNode &n = json(p);
        return TScriptValue(!n.isObject && !n.isArray && n.scalar.isNull());
    });
    // A path of member names separated by "." and array positions in brackets: "a.b[2].c".
    c.method(QStringLiteral("FindValue"), {1, 1}, [](void *p, TScriptArgs &a) {
        std::shared_ptr<TJSONNode> n = static_cast<TZulJSON *>(p)->node;
        QString path = a[0].toString();
        path.replace(QLatin1Char('['), QLatin1Char('.')).remove(QLatin1Char(']'));
        for (const QString &step : path.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
            bool isIndex = false;
            const int index = step.toInt(&isIndex);
            if (n && n->isArray && isIndex)
                n = index >= 0 && size_t(index) < n->items.size() ? n->items[size_t(index)] : nullptr;
            else
                n = n && n->isObject ? memberOf(*n, step) : nullptr;
        }
        return handle(n);
    });
    // Parses a JSON text; nil when it is no valid JSON.
    c.classFunction(QStringLiteral("ParseJSONValue"), {1, 1}, [](TScriptArgs &a) {
        QJsonParseError error;
        const QByteArray text = QByteArray("[") + a[0].toString().toUtf8() + QByteArray("]");
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
            return TScriptValue::nil();
        return handle(fromQt(doc.array().at(0)));
    });
}

void addJSONObject(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TJSONObject"), gJSON.value);
    gJSON.object = &c;
    c.constructor(QStringLiteral("Create"), {0, 1}, [](TScriptArgs &a) {
        auto n = std::make_shared<TJSONNode>();
        n->isObject = true;
        if (a.count() > 0)
            if (auto *pair = ZulPascalBind::instanceOf<TZulJSONPair>(a[0]))
                n->pairs.emplace_back(pair->name, pair->value);
        return handle(std::move(n));
    });
    // AddPair(name, value) or AddPair(pair); answers the object itself.
    c.method(QStringLiteral("AddPair"), {1, 2}, [](void *p, TScriptArgs &a) {
        TJSONNode &n = json(p);
        if (a.count() == 1) {
            if (auto *pair = ZulPascalBind::instanceOf<TZulJSONPair>(a[0]))
                n.pairs.emplace_back(pair->name, pair->value);
        } else {
            n.pairs.emplace_back(a[0].toString(), nodeOf(a[1]));
        }
        return TScriptValue::object(new TZulJSON{static_cast<TZulJSON *>(p)->node}, gJSON.object, true);
    });
    c.method(QStringLiteral("GetValue"), {1, 1},
             [](void *p, TScriptArgs &a) { return handle(memberOf(json(p), a[0].toString())); });
    c.property(QStringLiteral("Values"), 1,
               [](void *p, TScriptArgs &a) { return handle(memberOf(json(p), a[0].toString())); });
    c.method(QStringLiteral("RemovePair"), {1, 1}, [](void *p, TScriptArgs &a) {
        auto &pairs = json(p).pairs;
        const QString name = a[0].toString();
        for (auto it = pairs.begin(); it != pairs.end(); ++it)
            if (it->first == name) {
                auto *removed = new TZulJSONPair{it->first, it->second};
                pairs.erase(it);
                return TScriptValue::object(removed, gJSON.pair, true);
            }
        return TScriptValue::nil();
    });
    c.property(QStringLiteral("Count"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue(int64_t(json(p).pairs.size())); });
    c.property(QStringLiteral("Pairs"), 1, [](void *p, TScriptArgs &a) {
        const TJSONNode &n = json(p);
        checkItem(n, a[0].toInt());
        const auto &[name, value] = n.pairs[size_t(a[0].toInt())];
        return TScriptValue::object(new TZulJSONPair{name, value}, gJSON.pair, true);
    });
}

void addJSONArray(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TJSONArray"), gJSON.value);
    gJSON.array = &c;
    c.constructor(QStringLiteral("Create"), {0, 0}, [](TScriptArgs &) {
        auto n = std::make_shared<TJSONNode>();
        n->isArray = true;
        return handle(std::move(n));
    });
    // Add(value) and AddElement(value): answer the array itself.
    for (const char *name : {"Add", "AddElement"})
        c.method(QString::fromLatin1(name), {1, 1}, [](void *p, TScriptArgs &a) {
            json(p).items.push_back(nodeOf(a[0]));
            return TScriptValue::object(new TZulJSON{static_cast<TZulJSON *>(p)->node}, gJSON.array, true);
        });
    c.property(QStringLiteral("Count"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue(int64_t(json(p).items.size())); });
    c.property(QStringLiteral("Size"), 0,
               [](void *p, TScriptArgs &) { return TScriptValue(int64_t(json(p).items.size())); });
    const auto item = [](void *p, TScriptArgs &a) {
        const TJSONNode &n = json(p);
        checkItem(n, a[0].toInt());
        return handle(n.items[size_t(a[0].toInt())]);
    };
    c.property(QStringLiteral("Items"), 1, item, {}, true);
    c.method(QStringLiteral("Get"), {1, 1}, item);
}

void addJSONString(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TJSONString"), gJSON.value);
    gJSON.string = &c;
    c.constructor(QStringLiteral("Create"), {0, 1}, [](TScriptArgs &a) {
        auto n = std::make_shared<TJSONNode>();
        n->scalar = a.count() > 0 ? a[0].toString() : QString();
        return handle(std::move(n));
    });
}

void addJSONPair(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TJSONPair"));
    ZulScriptClassOf<TZulJSONPair> = &c;
    gJSON.pair = &c;
    ZulBindDestructor<TZulJSONPair>(c);
    c.constructor(QStringLiteral("Create"), {2, 2}, [](TScriptArgs &a) {
        return TScriptValue::object(new TZulJSONPair{a[0].toString(), nodeOf(a[1])}, gJSON.pair, true);
    });
    c.property(QStringLiteral("JsonString"), 0, [](void *p, TScriptArgs &) {
        auto n = std::make_shared<TJSONNode>();
        n->scalar = static_cast<TZulJSONPair *>(p)->name;
        return handle(std::move(n));
    });
    c.property(QStringLiteral("JsonValue"), 0,
               [](void *p, TScriptArgs &) { return handle(static_cast<TZulJSONPair *>(p)->value); });
}

} // namespace

void ZulPascalSurfaceXML(TScriptLibrary &lib)
{
    addDocument(lib);
    TScriptClass &n = lib.addClass(QStringLiteral("IXMLNode"));
    ZulScriptClassOf<IXMLNode> = &n;
    addNodeNavigation(n);
    addNodeValues(n);
    addNodeList(lib);
}

void ZulPascalSurfaceJSON(TScriptLibrary &lib)
{
    addJSONPair(lib);
    addJSONValue(lib);
    addJSONObject(lib);
    addJSONArray(lib);
    addJSONString(lib);
}
