// TAtomApiPort, the shop platform's SOAP interface AtomApiServicePortType as the shop channel
// calls it: SOAP 1.1 document/literal envelopes for CheckConnection, SetReceiptNumbers and
// GetOrdersSpecified, their answers read with the project's XML reader, and the namespace,
// SOAP actions and call address read from the platform's WSDL.
//
//   TAtomApiPort port(transport);
//   port.LoadWsdl(QStringLiteral("http://sklep.pl/atom_api/wsdl/atom_api"));
//   if (port.CheckConnection({login, password}) == u"OK") ...
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>

// The login every call carries (the interface's type `auth`).
struct TAtomAuth
{
    QString Login;
    QString Password;
};

// How a port reaches the shop: one GET (the WSDL) or one POST of a SOAP envelope. Answers the
// body of any HTTP answer; raises ZulError when no answer came (no connection, time-out, an
// answer beyond the size bound, the worker ending).
struct TAtomTransport
{
    std::function<QByteArray(const QString &lURL)> Get;
    std::function<QByteArray(const QString &lURL, const QByteArray &lEnvelope, const QString &lSoapAction)> Post;
};

// What the WSDL says, or what the settings put in its place.
struct TAtomBinding
{
    QString Namespace;                     // the target namespace of the messages
    QString Endpoint;                      // the call address
    QHash<QString, QString> SoapActions;   // per operation; a missing one is sent empty
};

class TAtomApiPort
{
public:
    explicit TAtomApiPort(TAtomTransport lTransport);

    // Reads the WSDL at lURL: its targetNamespace, the soap:address location of its port and
    // the soapAction of each operation. A value already set (from the settings) is kept.
    // Raises ZulError when the WSDL cannot be fetched or read, or names no namespace or
    // address.
    void LoadWsdl(const QString &lURL);
    const TAtomBinding &Binding() const { return fBinding; }
    // Sets values that the WSDL must not change; empty ones are left to the WSDL.
    void Override(const TAtomBinding &lBinding);

    // Each answers the operation's returned text; raises ZulError with the fault's text on a
    // SOAP fault, and when the answer is no SOAP answer of that operation.
    [[nodiscard]] QString CheckConnection(const TAtomAuth &lAuth);
    [[nodiscard]] QString SetReceiptNumbers(const TAtomAuth &lAuth, const QString &lMessage);
    QString GetOrdersSpecified(const TAtomAuth &lAuth, const QString &lOrderStatusId, int32_t lFromOrderId,
                               int32_t lLimit, int32_t lReceipt, const QString &lTimestamp);

    // The request envelope of lOperation whose body element holds lParameters (already
    // written elements) in the interface's namespace.
    static QByteArray Envelope(const QString &lNamespace, const QString &lOperation, const QString &lParameters);
    // The text of the first element inside the answer element of the SOAP body. Raises as
    // the calls do.
    static QString ReturnedText(const QByteArray &lAnswer);
    // lText with &, <, > and both quotes written as entities.
    static QString Escaped(const QString &lText);
    // Escaped(lText) appended to lOut.
    static void AppendEscaped(QString &lOut, const QString &lText);

private:
    [[nodiscard]] QString call(const QString &lOperation, const QString &lParameters);
    static QString authElement(const TAtomAuth &lAuth);

    TAtomTransport fTransport;
    TAtomBinding fBinding;
    TAtomBinding fOverride;
};
