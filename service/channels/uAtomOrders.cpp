#include "service/channels/uAtomOrders.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"
#include "service/channels/uAtomApi.h"

#include <QCryptographicHash>

namespace {

// The tax rate of a payment or shipping item whose rate the shop left empty or at 0.
const QString kDefaultTax = QStringLiteral("23");

QString value(const IXMLNode &lNode, const char *lName)
{
    return lNode.GetElementValue(QLatin1String(lName), QString());
}

// Writes name="value" with a blank before it, the value escaped, onto lOut.
void appendAttribute(QString &lOut, QLatin1String lName, const QString &lValue)
{
    lOut += QLatin1Char(' ');
    lOut += lName;
    lOut += QLatin1String("=\"");
    TAtomApiPort::AppendEscaped(lOut, lValue);
    lOut += QLatin1Char('"');
}

void appendItem(QString &lOut, const QString &lName, const QString &lQuantity, const QString &lPrice,
                const QString &lTax)
{
    lOut += QLatin1String("   <item");
    appendAttribute(lOut, QLatin1String("name"), lName);
    appendAttribute(lOut, QLatin1String("quantity"), lQuantity);
    appendAttribute(lOut, QLatin1String("price"), lPrice);
    appendAttribute(lOut, QLatin1String("vat"), lTax);
    lOut += QLatin1String("/>\r\n");
}

QString taxOrDefault(const QString &lTax)
{
    return lTax.isEmpty() || lTax == u"0" ? kDefaultTax : lTax;
}

bool above0(const QString &lAmount)
{
    return TZulUtils::CorrectS2D(lAmount, 0) > 0;
}

QString receipt(const IXMLNode &lOrder)
{
    const QString id = value(lOrder, "id");
    QString barcode = value(lOrder, "externalId");
    if (barcode.isEmpty())
        barcode = QStringLiteral("AT/") + id;
    QString text;
    text.reserve(1024);
    text += QLatin1String(" <receipt");
    appendAttribute(text, QLatin1String("id"), TAtomOrders::kIdPrefix + id);
    appendAttribute(text, QLatin1String("barcode"), barcode.trimmed());
    text += QLatin1String(">\r\n");
    for (const IXMLNode *product = lOrder.FindNode(QStringLiteral("products")); product;
         product = product->NextSibling()) {
        if (product->NodeName() == u"products")
            appendItem(text, value(*product, "productName"), value(*product, "quantity"),
                       value(*product, "priceBrutto"), value(*product, "tax"));
    }
    const QString payment = value(lOrder, "paymentPrice");
    if (above0(payment))
        appendItem(text, QStringLiteral("Koszt z tytułu formy płatności"), QStringLiteral("1"), payment,
                   taxOrDefault(value(lOrder, "paymentTaxValue")));
    const QString shipping = value(lOrder, "shippingPrice");
    if (above0(shipping))
        appendItem(text, QStringLiteral("Przesylka"), value(lOrder, "shippingQuantity"), shipping,
                   taxOrDefault(value(lOrder, "shippingTaxValue")));
    text += QLatin1String(" </receipt>\r\n");
    return text;
}

}  // namespace

const QString TAtomOrders::kIdPrefix = QStringLiteral("atom");

QList<TAtomOrder> TAtomOrders::Read(const QString &lAnswer)
{
    TXMLDocument document;
    document.LoadFromCode(lAnswer);
    document.setActive(true);
    const IXMLNode *root = document.DocumentElement();
    if (!root)
        throw ZulError(QString());
    QList<TAtomOrder> orders;
    for (const IXMLNode *order = root->FindNode(QStringLiteral("order")); order; order = order->NextSibling()) {
        if (order->NodeName() != u"order" || !order->FindNode(QStringLiteral("client")) ||
            !order->FindNode(QStringLiteral("products")))
            continue;
        TAtomOrder converted{value(*order, "id"), receipt(*order), {}};
        converted.Digest = QCryptographicHash::hash(converted.Receipts.toUtf8(), QCryptographicHash::Sha256);
        orders.append(converted);
    }
    return orders;
}

QByteArray TAtomOrders::Document(const QList<TAtomOrder> &lOrders)
{
    static const QString kHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n <receipts>\r\n");
    static const QString kTail = QStringLiteral(" </receipts>\r\n</root>\r\n");
    qsizetype size = kHead.size() + kTail.size();
    for (const TAtomOrder &order : lOrders)
        size += order.Receipts.size();
    QString text;
    text.reserve(size);
    text += kHead;
    for (const TAtomOrder &order : lOrders)
        text += order.Receipts;
    text += kTail;
    return text.toUtf8();
}

QString TAtomOrders::ReceiptNumbers(const QList<TAtomReceiptNumber> &lNumbers)
{
    QString text = QStringLiteral("<orders>");
    for (const TAtomReceiptNumber &number : lNumbers)
        text += QStringLiteral("<order><id>") + TAtomApiPort::Escaped(number.OrderId) + QStringLiteral("</id><paragon>") +
                TAtomApiPort::Escaped(number.Number) + QStringLiteral("</paragon></order>");
    return text + QStringLiteral("</orders>");
}
