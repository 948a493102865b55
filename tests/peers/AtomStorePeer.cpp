#include "tests/peers/AtomStorePeer.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QByteArray kSoapAction = QByteArray("\"") + AtomStorePeer::kNamespace + "#";

QString escaped(const QString &lText)
{
    return lText.toHtmlEscaped();
}

}  // namespace

AtomStorePeer::AtomStorePeer(const QString &lLogin, const QString &lPassword) : fLogin(lLogin), fPassword(lPassword)
{
    fHttp.handler = [this](const ZulTest::HttpPeer::Request &lRequest) { return answer(lRequest); };
}

void AtomStorePeer::setOrders(const QByteArray &lOrders)
{
    std::lock_guard lock(fMutex);
    fOrders = lOrders;
}

void AtomStorePeer::setReportAnswers(const QStringList &lAnswers)
{
    std::lock_guard lock(fMutex);
    fReportAnswers = lAnswers;
}

void AtomStorePeer::setRefusal(const QString &lText)
{
    std::lock_guard lock(fMutex);
    fRefusal = lText;
}

void AtomStorePeer::stallAfter(int lCalls)
{
    std::lock_guard lock(fMutex);
    fStallAfter = lCalls;
}

QList<AtomStorePeer::Call> AtomStorePeer::calls() const
{
    std::lock_guard lock(fMutex);
    return fCalls;
}

QList<AtomStorePeer::Call> AtomStorePeer::calls(const QString &lOperation) const
{
    QList<Call> found;
    for (const Call &call : calls()) {
        if (call.operation == lOperation)
            found.append(call);
    }
    return found;
}

QByteArray AtomStorePeer::Orders(const QStringList &lOrders)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><orders>";
    for (const QString &order : lOrders) {
        const QStringList fields = order.split(QLatin1Char('|'));
        text += "<order><id>" + fields.value(0).toUtf8() + "</id><externalId>" + escaped(fields.value(1)).toUtf8() +
                "</externalId><client><email>klient@example.com</email></client>";
        for (const QString &product : fields.value(2).split(QLatin1Char(';'))) {
            const QStringList p = product.split(QLatin1Char('*'));
            text += "<products><productName>" + escaped(p.value(0)).toUtf8() + "</productName><quantity>" +
                    p.value(1).toUtf8() + "</quantity><priceBrutto>" + p.value(2).toUtf8() + "</priceBrutto><tax>" +
                    p.value(3).toUtf8() + "</tax></products>";
        }
        text += "<paymentPrice>0.00</paymentPrice><paymentTaxValue></paymentTaxValue><shippingPrice>0</shippingPrice>"
                "<shippingTaxValue>0</shippingTaxValue><shippingQuantity>1</shippingQuantity></order>";
    }
    return text + "</orders>";
}

ZulTest::HttpPeer::Reply AtomStorePeer::answer(const ZulTest::HttpPeer::Request &lRequest)
{
    ZulTest::HttpPeer::Reply reply;
    reply.headers = "Content-Type: text/xml; charset=utf-8\r\n";
    std::lock_guard lock(fMutex);
    if (lRequest.method == "GET") {
        if (lRequest.target != "/atom_api/wsdl/atom_api") {
            reply.status = 404;
            reply.body = "<html><body>Not found</body></html>";
            return reply;
        }
        reply.body = wsdl();
        return reply;
    }
    if (fStallAfter >= 0 && fCalls.size() >= fStallAfter) {
        reply.silent = true;
        return reply;
    }
    Call call;
    call.envelope = lRequest.body;
    call.soapAction = lRequest.headers.value("soapaction");
    QXmlStreamReader xml(lRequest.body);
    int depth = 0;
    QString leaf;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 3 && xml.namespaceUri() == QLatin1String(kNamespace))
                call.operation = xml.name().toString();
            leaf = xml.name().toString();
            break;
        case QXmlStreamReader::Characters:
            if (leaf == u"login")
                call.login += xml.text();
            else if (leaf == u"password")
                call.password += xml.text();
            else if (!leaf.isEmpty())
                call.arguments[leaf] += xml.text().toString();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            leaf.clear();
            break;
        default:
            break;
        }
    }
    if (xml.hasError() || call.operation.isEmpty()) {
        reply.status = 500;
        reply.body = fault(QStringLiteral("Bad request: ") + xml.errorString());
        return reply;
    }
    fCalls.append(call);
    if (call.soapAction != kSoapAction + call.operation.toUtf8() + "\"") {
        reply.status = 500;
        reply.body = fault(QStringLiteral("Unknown SOAPAction"));
        return reply;
    }
    if (call.login != fLogin || call.password != fPassword) {
        reply.body = envelope(call.operation, QString(fRefusal).replace(QStringLiteral("%1"), call.password));
        return reply;
    }
    if (call.operation == u"CheckConnection")
        reply.body = envelope(call.operation, QStringLiteral("OK"));
    else if (call.operation == u"SetReceiptNumbers")
        reply.body = envelope(call.operation, fReportAnswers.isEmpty() ? QStringLiteral("OK") : fReportAnswers.takeFirst());
    else if (call.operation == u"GetOrdersSpecified")
        reply.body = envelope(call.operation, QString::fromUtf8(fOrders));
    else
        reply.body = fault(QStringLiteral("Unknown operation"));
    return reply;
}

QByteArray AtomStorePeer::wsdl() const
{
    const QByteArray ns = kNamespace;
    QByteArray operations;
    for (const char *name : {"CheckConnection", "SetReceiptNumbers", "GetOrdersSpecified"})
        operations += QByteArray("<wsdl:operation name=\"") + name + "\"><soap:operation soapAction=\"" + ns + "#" +
                      name + "\" style=\"document\"/><wsdl:input><soap:body use=\"literal\"/></wsdl:input>"
                             "<wsdl:output><soap:body use=\"literal\"/></wsdl:output></wsdl:operation>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
           "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:tns=\"" + ns + "\" targetNamespace=\"" + ns +
           "\">\n <wsdl:binding name=\"AtomApiServiceBinding\" type=\"tns:AtomApiServicePortType\">"
           "<soap:binding style=\"document\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>" + operations +
           "</wsdl:binding>\n <wsdl:service name=\"AtomApiService\"><wsdl:port name=\"AtomApiServicePort\" "
           "binding=\"tns:AtomApiServiceBinding\"><soap:address location=\"http://" + host() +
           "/atom_api/soap\"/></wsdl:port></wsdl:service>\n</wsdl:definitions>\n";
}

QByteArray AtomStorePeer::envelope(const QString &lOperation, const QString &lReturn)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeNamespace(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("SOAP-ENV"));
    xml.writeNamespace(QLatin1String(kNamespace), QStringLiteral("ns1"));
    xml.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Envelope"));
    xml.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Body"));
    xml.writeStartElement(QLatin1String(kNamespace), lOperation + QStringLiteral("Response"));
    xml.writeTextElement(QStringLiteral("return"), lReturn);
    xml.writeEndDocument();
    return out;
}

QByteArray AtomStorePeer::fault(const QString &lText)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault>"
           "<faultcode>SOAP-ENV:Client</faultcode><faultstring>" + escaped(lText).toUtf8() +
           "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}
