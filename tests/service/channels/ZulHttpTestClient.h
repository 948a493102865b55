// HTTP clients for the tests of the HTTP command server: QNetworkAccessManager for requests
// as a program sends them, a raw socket for bytes no client library would send, a free port
// to serve on, and a certificate for HTTPS.
#pragma once

#include "tests/service/ZulServiceTestTree.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <utility>
#include <vector>

namespace zultest {

struct HttpReply
{
    int Status = 0;  // 0: no answer
    QByteArray ContentType;
    QByteArray AllowOrigin;
    QByteArray Body;
};

class HttpClient
{
public:
    using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

    explicit HttpClient(QString lBase) : fBase(std::move(lBase)) {}

    // Trusts lCaCertificates alone for HTTPS.
    void trust(const QList<QSslCertificate> &lCaCertificates)
    {
        fTls = QSslConfiguration::defaultConfiguration();
        fTls.setCaCertificates(lCaCertificates);
    }

    HttpReply get(const QUrlQuery &lQuery, const Headers &lHeaders = {})
    {
        QUrl url(fBase);
        url.setQuery(lQuery);
        return run([&](QNetworkRequest &r) { return fManager.get(r); }, url, lHeaders);
    }
    // A POST of lBody as a form, with lQuery in the address.
    HttpReply post(const QUrlQuery &lQuery, const QByteArray &lBody, const Headers &lHeaders = {})
    {
        QUrl url(fBase);
        url.setQuery(lQuery);
        return run(
            [&](QNetworkRequest &r) {
                r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
                return fManager.post(r, lBody);
            },
            url, lHeaders);
    }
    QNetworkReply::NetworkError lastError() const { return fLastError; }

private:
    template <class Send>
    HttpReply run(Send lSend, const QUrl &lUrl, const Headers &lHeaders)
    {
        QNetworkRequest request(lUrl);
        if (lUrl.scheme() == u"https")
            request.setSslConfiguration(fTls);
        for (const auto &[name, value] : lHeaders)
            request.setRawHeader(name, value);
        QNetworkReply *reply = lSend(request);
        serveEventsUntil([reply] { return reply->isFinished(); });
        HttpReply out;
        out.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.ContentType = reply->rawHeader("Content-Type");
        out.AllowOrigin = reply->rawHeader("Access-Control-Allow-Origin");
        out.Body = reply->readAll();
        fLastError = reply->error();
        reply->deleteLater();
        return out;
    }

    QString fBase;
    QNetworkAccessManager fManager;
    QSslConfiguration fTls = QSslConfiguration::defaultConfiguration();
    QNetworkReply::NetworkError fLastError = QNetworkReply::NoError;
};

// lPairs as a query, each value percent-encoded whole ("#", "&", "+" and line breaks
// included).
inline QUrlQuery query(std::initializer_list<std::pair<QString, QString>> lPairs)
{
    QUrlQuery q;
    for (const auto &[name, value] : lPairs)
        q.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return q;
}

// Sends lBytes on a fresh connection and reads until the server closes it or the time runs
// out.
inline QByteArray rawExchange(uint16_t lPort, const QByteArray &lBytes, int lTimeoutMs = kWaitMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, lPort);
    socket.write(lBytes);
    QByteArray answer;
    serveEventsUntil(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        lTimeoutMs);
    return answer + socket.readAll();
}

// A self-signed certificate for "localhost" and 127.0.0.1 and its private key, made by the
// openssl command in lFolder.
struct TestCertificate
{
    QString CertificateFile;  // the certificate alone, as a client is told to trust it
    QByteArray Certificate;   // PEM
    QByteArray Key;           // PEM

    QList<QSslCertificate> trusted() const { return QSslCertificate::fromData(Certificate, QSsl::Pem); }
};

inline TestCertificate makeCertificate(const QString &lFolder)
{
    TestCertificate made;
    made.CertificateFile = lFolder + QStringLiteral("/localhost.crt");
    const QString keyFile = lFolder + QStringLiteral("/localhost.key");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"), keyFile,
                   QStringLiteral("-out"), made.CertificateFile});
    EXPECT_TRUE(openssl.waitForFinished(kWaitMs)) << "openssl did not end";
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();
    QFile certificate(made.CertificateFile);
    QFile key(keyFile);
    if (certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
        made.Certificate = certificate.readAll();
        made.Key = key.readAll();
    }
    EXPECT_TRUE(made.Certificate.startsWith("-----BEGIN CERTIFICATE-----"));
    return made;
}

} // namespace zultest
