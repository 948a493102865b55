#include "service/channels/uAtomApi.h"

#include "core/ZulError.h"
#include "core/ZulXMLReader.h"

#include <exception>

namespace {

// An element's name without its namespace prefix, in lower case.
QString localName(const IXMLNode &lNode)
{
    const QString &name = lNode.NodeName();
    return name.mid(name.indexOf(QLatin1Char(':')) + 1).toLower();
}

const IXMLNode *childNamed(const IXMLNode *lParent, const QString &lLocalName)
{
    for (int32_t i = 0; lParent && i < lParent->FieldCount(); ++i) {
        const IXMLNode *child = lParent->FindFieldByIndex(i);
        if (localName(*child) == lLocalName)
            return child;
    }
    return nullptr;
}

// Calls lVisit for lNode and every element below it, in document order.
void walk(const IXMLNode &lNode, const std::function<void(const IXMLNode &)> &lVisit)
{
    lVisit(lNode);
    for (int32_t i = 0; i < lNode.FieldCount(); ++i)
        walk(*lNode.FindFieldByIndex(i), lVisit);
}

void parse(TXMLDocument &lDocument, const QByteArray &lText, const QString &lWhat)
{
    try {
        lDocument.LoadFromCode(QString::fromUtf8(lText));
        lDocument.setActive(true);
    } catch (const std::exception &e) {
        throw ZulError(lWhat + QStringLiteral(": ") + ZulErrorText(e));
    }
    if (!lDocument.DocumentElement())
        throw ZulError(lWhat + QStringLiteral(": no XML document"));
}

QString element(const QString &lName, const QString &lText)
{
    return QLatin1Char('<') + lName + QLatin1Char('>') + TAtomApiPort::Escaped(lText) + QStringLiteral("</") +
           lName + QLatin1Char('>');
}

}  // namespace

TAtomApiPort::TAtomApiPort(TAtomTransport lTransport) : fTransport(std::move(lTransport)) {}

void TAtomApiPort::Override(const TAtomBinding &lBinding)
{
    fOverride = lBinding;
    fBinding = lBinding;
}

void TAtomApiPort::LoadWsdl(const QString &lURL)
{
    TXMLDocument wsdl;
    parse(wsdl, fTransport.Get(lURL), QStringLiteral("WSDL"));
    TAtomBinding found;
    found.Namespace = wsdl.DocumentElement()->getAttrS(QStringLiteral("targetNamespace"));
    walk(*wsdl.DocumentElement(), [&found](const IXMLNode &lNode) {
        const QString name = localName(lNode);
        if (name == u"address" && found.Endpoint.isEmpty())
            found.Endpoint = lNode.getAttrS(QStringLiteral("location"));
        if (name == u"operation" && lNode.isAttr(QStringLiteral("soapAction")) && lNode.ParentNode())
            found.SoapActions.insert(lNode.ParentNode()->getAttrS(QStringLiteral("name")),
                                     lNode.getAttrS(QStringLiteral("soapAction")));
    });
    fBinding.Namespace = fOverride.Namespace.isEmpty() ? found.Namespace : fOverride.Namespace;
    fBinding.Endpoint = fOverride.Endpoint.isEmpty() ? found.Endpoint : fOverride.Endpoint;
    fBinding.SoapActions = found.SoapActions;
    for (auto it = fOverride.SoapActions.cbegin(); it != fOverride.SoapActions.cend(); ++it)
        fBinding.SoapActions.insert(it.key(), it.value());
    if (fBinding.Namespace.isEmpty() || fBinding.Endpoint.isEmpty())
        throw ZulError(QStringLiteral("WSDL: no namespace or service address"));
}

QString TAtomApiPort::CheckConnection(const TAtomAuth &lAuth)
{
    return call(QStringLiteral("CheckConnection"), authElement(lAuth));
}

QString TAtomApiPort::SetReceiptNumbers(const TAtomAuth &lAuth, const QString &lMessage)
{
    return call(QStringLiteral("SetReceiptNumbers"),
                authElement(lAuth) + QStringLiteral("<message>") + element(QStringLiteral("xml"), lMessage) +
                    QStringLiteral("</message>"));
}

QString TAtomApiPort::GetOrdersSpecified(const TAtomAuth &lAuth, const QString &lOrderStatusId, int32_t lFromOrderId,
                                         int32_t lLimit, int32_t lReceipt, const QString &lTimestamp)
{
    return call(QStringLiteral("GetOrdersSpecified"),
                authElement(lAuth) + element(QStringLiteral("orderStatusId"), lOrderStatusId) +
                    element(QStringLiteral("fromOrderId"), QString::number(lFromOrderId)) +
                    element(QStringLiteral("limit"), QString::number(lLimit)) +
                    element(QStringLiteral("receipt"), QString::number(lReceipt)) +
                    element(QStringLiteral("timestamp"), lTimestamp));
}

QString TAtomApiPort::call(const QString &lOperation, const QString &lParameters)
{
    if (fBinding.Endpoint.isEmpty())
        throw ZulError(QStringLiteral("No service address"));
    return ReturnedText(fTransport.Post(fBinding.Endpoint, Envelope(fBinding.Namespace, lOperation, lParameters),
                                        fBinding.SoapActions.value(lOperation)));
}

QString TAtomApiPort::authElement(const TAtomAuth &lAuth)
{
    return QStringLiteral("<authenticate>") + element(QStringLiteral("login"), lAuth.Login) +
           element(QStringLiteral("password"), lAuth.Password) + QStringLiteral("</authenticate>");
}

QByteArray TAtomApiPort::Envelope(const QString &lNamespace, const QString &lOperation, const QString &lParameters)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                           "<ns1:") +
            lOperation + QStringLiteral(" xmlns:ns1=\"") + Escaped(lNamespace) + QStringLiteral("\">") + lParameters +
            QStringLiteral("</ns1:") + lOperation + QStringLiteral("></soap:Body></soap:Envelope>"))
        .toUtf8();
}

QString TAtomApiPort::ReturnedText(const QByteArray &lAnswer)
{
    TXMLDocument answer;
    parse(answer, lAnswer, QStringLiteral("SOAP"));
    const IXMLNode *body = childNamed(answer.DocumentElement(), QStringLiteral("body"));
    if (!body || body->FieldCount() == 0)
        throw ZulError(QStringLiteral("SOAP: no body in the answer"));
    const IXMLNode *response = body->FindFieldByIndex(0);
    if (localName(*response) == u"fault") {
        const IXMLNode *text = childNamed(response, QStringLiteral("faultstring"));
        throw ZulError(text ? text->getText() : QStringLiteral("SOAP fault"));
    }
    if (response->FieldCount() == 0)
        throw ZulError(QStringLiteral("SOAP: no value in the answer"));
    return response->FindFieldByIndex(0)->getText();
}

QString TAtomApiPort::Escaped(const QString &lText)
{
    QString out;
    AppendEscaped(out, lText);
    return out;
}

void TAtomApiPort::AppendEscaped(QString &lOut, const QString &lText)
{
    for (const QChar c : lText) {
        switch (c.unicode()) {
        case '&': lOut += QLatin1String("&amp;"); break;
        case '<': lOut += QLatin1String("&lt;"); break;
        case '>': lOut += QLatin1String("&gt;"); break;
        case '"': lOut += QLatin1String("&quot;"); break;
        case '\'': lOut += QLatin1String("&apos;"); break;
        default: lOut += c;
        }
    }
}
