#include "service/queue/uZulReceiptDocument.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"

#include <cmath>
#include <utility>

namespace {

constexpr int32_t kMoneyPlaces = 2;
constexpr int32_t kQuantityPlaces = 5;
// The largest amount or quantity a fiscal printer's conversion holds, and the percentages.
constexpr double kMaxAmount = 99999999.99;
constexpr double kMaxPercent = 100;
const QString kAmountRange = QStringLiteral("od -99999999.99 do 99999999.99");
const QString kPercentRange = QStringLiteral("od 0 do 100");

bool inRange(double lValue, double lMin, double lMax)
{
    return std::isfinite(lValue) && lValue >= lMin && lValue <= lMax;
}

// The first name's attribute when the element has it, else the alias's.
QString attrName(const IXMLNode &lNode, const QString &lName, const QString &lAlias)
{
    return lAlias.isEmpty() || lNode.isAttr(lName) ? lName : lAlias;
}

// Reads the attributes of one element; an amount that is not a number as a whole raises
// ZulError naming the element and the attribute.
class AttributeReader
{
public:
    AttributeReader(const IXMLNode &lNode, QString lWhere) : fNode(lNode), fWhere(std::move(lWhere)) {}

    QString Text(const QString &lName, const QString &lDef = QString(), const QString &lAlias = QString()) const
    {
        return fNode.getAttr(attrName(fNode, lName, lAlias), lDef);
    }
    int32_t Integer(const QString &lName, int32_t lDef, const QString &lAlias = QString()) const
    {
        return fNode.getAttr(attrName(fNode, lName, lAlias), lDef);
    }
    bool Has(const QString &lName) const { return !Text(lName).isEmpty(); }
    // Missing or empty: lDef. Otherwise the amount (TZulUtils::TryS2D) rounded half up to
    // lPlaces, within -99999999.99 to 99999999.99.
    double Amount(const QString &lName, double lDef, int32_t lPlaces, const QString &lAlias = QString()) const
    {
        return bounded(lName, lDef, lPlaces, lAlias, QStringLiteral("Kwota"), -kMaxAmount, kMaxAmount, kAmountRange);
    }
    // As Amount, within 0 to 100.
    double Percent(const QString &lName, double lDef, int32_t lPlaces, const QString &lAlias = QString()) const
    {
        return bounded(lName, lDef, lPlaces, lAlias, QStringLiteral("Procent"), 0, kMaxPercent, kPercentRange);
    }
    // Raises, naming the place, for an other payment lAmount named "@" (no other payment).
    void CheckOtherPayment(double lAmount, const QString &lName) const
    {
        TZulFiscalAmounts::CheckOtherPayment(lAmount, lName, fWhere);
    }
    // A value the reader worked out (a line's total) within the amounts' range.
    void CheckComputed(const QString &lWhat, double lValue) const
    {
        if (!inRange(lValue, -kMaxAmount, kMaxAmount))
            throw ZulError(QStringLiteral("%1 %2 (%3) jest poza zakresem %4")
                               .arg(lWhat, QString::number(lValue, 'f', kMoneyPlaces), fWhere, kAmountRange));
    }

private:
    double bounded(const QString &lName, double lDef, int32_t lPlaces, const QString &lAlias, const QString &lWhat,
                   double lMin, double lMax, const QString &lRange) const
    {
        const QString name = attrName(fNode, lName, lAlias);
        const QString text = fNode.getAttr(name, QString());
        if (text.isEmpty())
            return lDef;
        double value = 0;
        if (!TZulUtils::TryS2D(text, lPlaces, value))
            throw ZulError(QStringLiteral("Nieprawidłowa kwota \"%1\" w atrybucie %2 (%3)").arg(text, name, fWhere));
        if (!inRange(value, lMin, lMax))
            throw ZulError(QStringLiteral("%1 \"%2\" w atrybucie %3 (%4) jest poza zakresem %5")
                               .arg(lWhat, text, name, fWhere, lRange));
        return value;
    }

    const IXMLNode &fNode;
    QString fWhere;
};

// Child elements named lName (stored in small letters), in document order.
template <typename F>
void forEachChild(const IXMLNode &lNode, const QString &lName, F &&lVisit)
{
    const IXMLNodeList *children = lNode.ChildNodes();
    for (int32_t i = 0; i < children->GetCount(); ++i) {
        const IXMLNode *child = children->GetNode(i);
        if (child->NodeName() == lName)
            lVisit(*child);
    }
}

TZulReceiptItem readItem(const IXMLNode &lNode, const QString &lWhere)
{
    const AttributeReader a(lNode, lWhere);
    TZulReceiptItem item;
    item.Name = a.Text(QStringLiteral("name"));
    item.VatRate = a.Text(QStringLiteral("vatrate"), QStringLiteral("23"), QStringLiteral("vat"));
    item.Price = a.Amount(QStringLiteral("price"), 0, kMoneyPlaces);
    item.Quantity = a.Amount(QStringLiteral("quantity"), 1, kQuantityPlaces);
    item.Total = a.Amount(QStringLiteral("total"), TZulUtils::CorrectD2D(item.Price * item.Quantity, kMoneyPlaces),
                          kMoneyPlaces);
    a.CheckComputed(QStringLiteral("Wartość pozycji"), item.Total);
    item.Unit = a.Text(QStringLiteral("unit"));
    item.Pkwiu = a.Text(QStringLiteral("pkwiu"));
    item.Desc = a.Text(QStringLiteral("desc"));
    item.Discount = a.Integer(QStringLiteral("discount"), 0, QStringLiteral("rabatnarzut"));
    item.DiscountName = a.Text(QStringLiteral("discountname"), QString(), QStringLiteral("rabatname"));
    item.DiscountValue = a.Amount(QStringLiteral("discountvalue"), 0, kMoneyPlaces, QStringLiteral("rabatvalue"));
    item.DiscountValueProc =
        a.Percent(QStringLiteral("discountvalueproc"), 0, kMoneyPlaces, QStringLiteral("rabatproc"));
    if (item.Discount == 0 && (item.DiscountValue > 0 || item.DiscountValueProc > 0))
        item.Discount = 1;
    item.Adjustment().CheckFits(item.Total, lWhere);
    return item;
}

TZulReceiptLine readLine(const IXMLNode &lNode)
{
    const AttributeReader a(lNode, QString());
    TZulReceiptLine line;
    line.Caption = a.Text(QStringLiteral("caption"));
    line.Code = a.Integer(QStringLiteral("code"), 25, QStringLiteral("id"));
    line.DoubleHeight = a.Text(QStringLiteral("sh")) == QLatin1String("T");
    return line;
}

TZulReceiptFile readFile(const IXMLNode &lNode)
{
    TZulReceiptFile file;
    file.Type = lNode.getAttr(QStringLiteral("type"), QString());
    file.Width = lNode.getAttr(QStringLiteral("width"), int32_t(0));
    file.Height = lNode.getAttr(QStringLiteral("height"), int32_t(0));
    file.Rotate = lNode.getAttr(QStringLiteral("rotate"), false);
    file.Data = lNode.getText();
    return file;
}

void readPayments(const AttributeReader &a, TZulReceipt &r)
{
    r.Cash = a.Amount(QStringLiteral("cash"), 0, kMoneyPlaces, QStringLiteral("cach"));
    r.Card = a.Amount(QStringLiteral("card"), 0, kMoneyPlaces, QStringLiteral("visa"));
    r.Other = a.Amount(QStringLiteral("other"), 0, kMoneyPlaces);
    r.OtherName = a.Text(QStringLiteral("othername"));
    a.CheckOtherPayment(r.Other, r.OtherName);
    r.DiscountName = a.Text(QStringLiteral("discountname"), QString(), QStringLiteral("rabatname"));
    r.DiscountType = a.Integer(QStringLiteral("discounttype"), 0, QStringLiteral("rabatnarzut"));
    r.DiscountValue = a.Amount(QStringLiteral("discountvalue"), 0, kMoneyPlaces, QStringLiteral("rabatprc"));
    r.HasTotal = a.Has(QStringLiteral("total"));
    r.Total = a.Amount(QStringLiteral("total"), 0, kMoneyPlaces);
    r.Terminal = a.Text(QStringLiteral("terminal")) == QLatin1String("true");
    r.PrintConfirm = a.Text(QStringLiteral("printconfirm"));
}

void readInvoice(const AttributeReader &a, TZulReceipt &r)
{
    r.NoDoc = a.Text(QStringLiteral("nodoc"));
    r.Buyer = a.Text(QStringLiteral("buyer"));
    r.PaymentDate = a.Text(QStringLiteral("paymentdate"));
    r.PaymentForm = a.Text(QStringLiteral("paymentform"));
    r.Person1 = a.Text(QStringLiteral("person1"));
    r.Person2 = a.Text(QStringLiteral("person2"));
    r.InvoiceType = a.Integer(QStringLiteral("invoicetype"), 0);
}

void readChildren(const IXMLNode &lNode, const QString &lWhere, TZulReceipt &r)
{
    forEachChild(lNode, QStringLiteral("item"), [&](const IXMLNode &n) {
        r.Items.push_back(readItem(n, QStringLiteral("%1, item %2").arg(lWhere).arg(r.Items.size() + 1)));
    });
    forEachChild(lNode, QStringLiteral("line"), [&](const IXMLNode &n) { r.Lines.push_back(readLine(n)); });
    forEachChild(lNode, QStringLiteral("command"), [&](const IXMLNode &n) {
        if (n.isAttr(QStringLiteral("name"))) {
            const QString name = n.getAttr(QStringLiteral("name"), QString());
            r.Commands.push_back({name, ZulCommandActionOf(name)});
        }
    });
    forEachChild(lNode, QStringLiteral("file"), [&](const IXMLNode &n) { r.Files.push_back(readFile(n)); });
}

} // namespace

TZulReceiptType ZulReceiptTypeOf(const QString &lType)
{
    const QString type = lType.toLower();
    if (type.isEmpty() || type == QLatin1String("receipt"))
        return TZulReceiptType::Receipt;
    if (type == QLatin1String("invoice"))
        return TZulReceiptType::Invoice;
    if (type == QLatin1String("document"))
        return TZulReceiptType::Document;
    return TZulReceiptType::Unknown;
}

TZulReceiptCommandAction ZulCommandActionOf(const QString &lLine)
{
    const QString line = lLine.trimmed().toUpper();
    if (line == QLatin1String("CLEARRESULTS") || line == QLatin1String("#CLEARRESULTS") ||
        line == QLatin1String("CLEARRESULT") || line == QLatin1String("#CLEARRESULT"))
        return TZulReceiptCommandAction::ClearResults;
    if (line == QLatin1String("EXECUTE") || line == QLatin1String("#EXECUTE"))
        return TZulReceiptCommandAction::Ignore;
    return TZulReceiptCommandAction::Run;
}

TZulLineAdjustment TZulReceiptItem::Adjustment() const
{
    return TZulLineAdjustment(Discount, DiscountValueProc, DiscountValue);
}

QString TZulReceiptLine::PrintedText() const
{
    if (Caption.isEmpty())
        return QString();
    return DoubleHeight ? QStringLiteral("[DBLHEIGHT]") + Caption : Caption;
}

TZulReceiptKind TZulReceipt::Kind() const
{
    if (!Files.empty() || Type == TZulReceiptType::Document)
        return TZulReceiptKind::Page;
    return Items.empty() ? TZulReceiptKind::Commands : TZulReceiptKind::Fiscal;
}

double TZulReceipt::ItemsSum() const
{
    double sum = 0;
    for (const TZulReceiptItem &item : Items)
        sum = TZulUtils::CorrectD2D(sum + item.Adjustment().Applied(item.Total), kMoneyPlaces);
    return sum;
}

double TZulReceipt::DocumentTotal() const
{
    return HasTotal ? Total : ItemsSum();
}

TZulReceiptPayments TZulReceipt::Payments() const
{
    // Each rule tests the amount as written: an earlier -1 zeroing it does not hide it.
    TZulReceiptPayments p{Cash, Card, Other};
    const double total = DocumentTotal();
    if (Cash == -1)
        p = {total, 0, 0};
    if (Card == -1)
        p = {0, total, 0};
    if (Other == -1)
        p = {0, 0, total};
    return p;
}

bool TZulReceiptReader::ReadReceipt(const IXMLNode &lNode, int32_t lNumber, const QString &lPrinterName,
                                    TZulReceipt &lReceipt, QString &lError)
{
    const QString where = QStringLiteral("receipt %1").arg(lNumber);
    const AttributeReader a(lNode, where);
    TZulReceipt r;
    try {
        r.Id = a.Text(QStringLiteral("id"));
        r.Step = a.Text(QStringLiteral("step"), QStringLiteral("1"));
        r.TypeText = a.Text(QStringLiteral("type"));
        r.Type = ZulReceiptTypeOf(r.TypeText);
        r.Printer = a.Text(QStringLiteral("printer"), lPrinterName.trimmed());
        r.Barcode = a.Text(QStringLiteral("barcode"));
        r.VatId = a.Text(QStringLiteral("vatid"), QString(), QStringLiteral("nip"));
        r.Symbol = a.Text(QStringLiteral("symbol"));
        readPayments(a, r);
        readInvoice(a, r);
        readChildren(lNode, where, r);
        a.CheckComputed(QStringLiteral("Suma pozycji"), r.ItemsSum());
    } catch (const ZulError &e) {
        lError = e.message();
        return false;
    }
    lReceipt = std::move(r);
    lError.clear();
    return true;
}

bool ZulForEachReceipt(const IXMLNode &lRoot, const std::function<bool(const IXMLNode &lReceipt)> &lVisit)
{
    bool going = true;
    forEachChild(lRoot, QStringLiteral("receipts"), [&](const IXMLNode &receipts) {
        forEachChild(receipts, QStringLiteral("receipt"), [&](const IXMLNode &receipt) {
            if (going)
                going = lVisit(receipt);
        });
    });
    return going;
}

bool TZulReceiptReader::Read(const QString &lCode, const QString &lPrinterName, TZulReceiptDocument &lDocument,
                             QString &lError)
{
    lDocument = {};
    TXMLDocument xml;
    xml.LoadFromCode(lCode);
    try {
        xml.setActive(true);
    } catch (const ZulError &e) {
        lError = QStringLiteral("Błąd przy przetwarzaniu pliku XML (Msg:%1)").arg(e.message());
        return false;
    }
    const IXMLNode *root = xml.DocumentElement();
    if (!root) {
        lError = QStringLiteral("Nieprawidłowa struktura pliku!");
        return false;
    }
    if (root->NodeName() != QLatin1String("root")) {
        lError = QStringLiteral("Nierozpoznany format pliku XML!");
        return false;
    }
    if (!root->FindNode(QStringLiteral("receipts"))) {
        lError = QStringLiteral("Brak elementu receipts!");
        return false;
    }
    TZulReceiptDocument document;
    bool ok = true;
    ZulForEachReceipt(*root, [&](const IXMLNode &n) {
        TZulReceipt receipt;
        ok = ReadReceipt(n, static_cast<int32_t>(document.Receipts.size()) + 1, lPrinterName, receipt, lError);
        if (ok)
            document.Receipts.push_back(std::move(receipt));
        return ok;
    });
    if (!ok)
        return false;
    if (document.Receipts.empty()) {
        lError = QStringLiteral("Brak elementu receipt!");
        return false;
    }
    lDocument = std::move(document);
    lError.clear();
    return true;
}
