// A shop of the AtomStore platform on loopback, for the shop channel's tests: it serves the
// WSDL of its SOAP interface and answers CheckConnection, SetReceiptNumbers and
// GetOrdersSpecified as SOAP 1.1 document/literal, checking the login and the SOAP action
// of every call and keeping a journal of the calls. It shares no code with the channel: the
// envelopes are read with Qt's stream reader and written by hand. It serves on the thread
// that made it.
#pragma once

#include "tests/framework/ZulHttpTestPeer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

class AtomStorePeer
{
public:
    static constexpr const char *kNamespace = "urn:AtomApi";

    struct Call
    {
        QString operation;
        QString login;
        QString password;
        QHash<QString, QString> arguments;  // the body's other leaf elements by name (message's `xml` as "xml")
        QByteArray soapAction;
        QByteArray envelope;
    };

    AtomStorePeer(const QString &lLogin, const QString &lPassword);

    bool listen() { return fHttp.listen(); }
    // The shop's address as a user writes it: host and port, no scheme, no "/".
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(fHttp.port()); }

    // The orders document GetOrdersSpecified answers (empty: an empty text).
    void setOrders(const QByteArray &lOrders);
    // The answers to the next SetReceiptNumbers calls, in turn; then "OK".
    void setReportAnswers(const QStringList &lAnswers);
    // The answer to a call with a wrong login; "%1" stands for the password the call gave.
    void setRefusal(const QString &lText);
    // Answers every call after this many with nothing at all, keeping the connection open.
    void stallAfter(int lCalls);

    QList<Call> calls() const;
    QList<Call> calls(const QString &lOperation) const;
    // Every request the HTTP side received (the WSDL's GETs included).
    QList<ZulTest::HttpPeer::Request> requests() const { return fHttp.requests(); }

    // An orders document of the platform: each order "id|externalId|product;product..." with
    // products "name*quantity*price*tax"; client present.
    static QByteArray Orders(const QStringList &lOrders);

private:
    ZulTest::HttpPeer::Reply answer(const ZulTest::HttpPeer::Request &lRequest);
    QByteArray wsdl() const;
    static QByteArray envelope(const QString &lOperation, const QString &lReturn);
    static QByteArray fault(const QString &lText);

    ZulTest::HttpPeer fHttp;
    const QString fLogin;
    const QString fPassword;
    mutable std::mutex fMutex;
    QByteArray fOrders;
    QStringList fReportAnswers;
    QString fRefusal = QStringLiteral("Nieprawidłowy login lub hasło");
    QList<Call> fCalls;
    int fStallAfter = -1;
};
