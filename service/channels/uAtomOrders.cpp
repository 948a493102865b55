#include "service/channels/uAtomOrders.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"
#include "service/channels/uAtomApi.h"

#include <QCryptographicHash>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
// The tax rate of a payment or shipping item whose rate the shop left empty or at 0.
const QString kDefaultTax = QStringLiteral("23");

QString value(const IXMLNode &lNode, const char *lName)
{
    return lNode.GetElementValue(QLatin1String(lName), QString());
}

QString attribute(const char *lName, const QString &lValue)
{
    return QLatin1Char(' ') + QLatin1String(lName) + QStringLiteral("=\"") + TAtomApiPort::Escaped(lValue) +
           QLatin1Char('"');
}

QString item(const QString &lName, const QString &lQuantity, const QString &lPrice, const QString &lTax)
{
    return QStringLiteral("   <item") + attribute("name", lName) + attribute("quantity", lQuantity) +
           attribute("price", lPrice) + attribute("vat", lTax) + QStringLiteral("/>") + kLineEnd;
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
    QString text = QStringLiteral(" <receipt") + attribute("id", TAtomOrders::kIdPrefix + id) +
                   attribute("barcode", barcode.trimmed()) + QLatin1Char('>') + kLineEnd;
    for (const IXMLNode *product = lOrder.FindNode(QStringLiteral("products")); product;
         product = product->NextSibling()) {
        if (product->NodeName() == u"products")
            text += item(value(*product, "productName"), value(*product, "quantity"), value(*product, "priceBrutto"),
                         value(*product, "tax"));
    }
    const QString payment = value(lOrder, "paymentPrice");
    if (above0(payment))
        text += item(QStringLiteral("Koszt z tytułu formy płatności"), QStringLiteral("1"), payment,
                     taxOrDefault(value(lOrder, "paymentTaxValue")));
    const QString shipping = value(lOrder, "shippingPrice");
    if (above0(shipping))
        text += item(QStringLiteral("Przesylka"), value(lOrder, "shippingQuantity"), shipping,
                     taxOrDefault(value(lOrder, "shippingTaxValue")));
    return text + QStringLiteral(" </receipt>") + kLineEnd;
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
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + kLineEnd + QStringLiteral("<root>") +
                   kLineEnd + QStringLiteral(" <receipts>") + kLineEnd;
    for (const TAtomOrder &order : lOrders)
        text += order.Receipts;
    text += QStringLiteral(" </receipts>") + kLineEnd + QStringLiteral("</root>") + kLineEnd;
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
