// TZulRest: the HTTP client scripts use to talk to web services: a configurable request
// (user agent, accepted types and languages, content type, extra headers, URL-encoded
// parameters, a proxy picked at random from a list), GET, PUT and POST returning the answer
// as text, a form post whose answer goes into a file, and the pieces of OAuth 1.0a signing.
// Built on libcurl; certificates are always checked. No call throws.
#pragma once

#include "framework/ZulWebClient.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TZulRest
{
public:
    // The answer of a call that failed without an HTTP answer starts with this.
    static const QString kErrorAnswer;  // "@@@10#"

    TZulRest() = default;

    // User-Agent header, "ZULREST" by default.
    QString Browser = QStringLiteral("ZULREST");
    // Extra request headers, one "Name: value" per line (a line whose ":" is its first
    // character is skipped).
    QStringList Headers;
    // URL-encoded body parameters, one "name=value" per line; "#13" and "#10" in a value
    // stand for CR and LF.
    QStringList Parameters;
    QString RequestAccept = QStringLiteral("text/html, */*");
    QString RequestAcceptLanguage = QStringLiteral("pl,en-US;q=0.7,en;q=0.3");
    // The body's content type; empty leaves it to the call.
    QString RequestContentType;
    // Further trusted certificates (a PEM file) for servers of their own authority.
    QString CAFile;

    // Proxies, each a host or host:port (port 80 when missing or not a number); written as
    // one text split at ";" (empty parts kept, a trailing one dropped). An empty entry, when
    // drawn, means no proxy.
    QString ProxyList() const { return fProxy.join(QLatin1Char('\n')); }
    void setProxyList(const QString &lText);
    const QStringList &Proxies() const { return fProxy; }

    // One request to lURL + lAddURL; the answer's text (by its character set, trimmed),
    // also for an error status, or kErrorAnswer + the error's text. The body: with
    // Parameters, their URL-encoded text (lContent is then not sent); else lContent in
    // Windows-1250; or the multipart form of lPOST ("name=value" parts split at ";",
    // "#13"/"#10" as CR/LF). lMethod "GET" sends a GET; "PUT" a PUT of the text body, or of
    // the form when there are no Parameters and lContent is empty; any other a POST of the
    // parameters' text, or else of the form. Connect time-out 2 s, 4 s without a byte.
    QString Get(const QString &lURL, const QString &lPOST, const QString &lMethod, const QString &lContent,
                const QString &lAddURL);
    // Posts the form of lPOST to lURL, without a proxy, and saves the answer's body in
    // lSaveTo; lMethod has no effect. The file is replaced only by a complete answer. lSaveTo,
    // or kErrorAnswer + the error's text. Connect time-out 4 s, 8 s without a byte.
    QString GetFile(const QString &lURL, const QString &lSaveTo, const QString &lPOST, const QString &lMethod);
    // A new client with the defaults: Get(lURL, lPost, "POST", "", "").
    static QString SGET(const QString &lURL, const QString &lPost);

    // OAuth 1.0a with HMAC-SHA1: the signed address that asks for a request token, and the
    // signed address of a request made with a token (lQuery: further "name=value" parts
    // split at ";", signed after the version).
    QString GetAuth10RequestString(const QString &lURL, const QString &lCustomerKey, const QString &lCustomerSecret,
                                   const QString &lMethod);
    QString GetAuth10AccessTokenString(const QString &lURL, const QString &lCustomerKey,
                                       const QString &lCustomerSecret, const QString &lToken,
                                       const QString &lTokenSecret, const QString &lMethod, const QString &lQuery);
    // oauth_token and oauth_token_secret of an answer "a=1&b=2" (names in any case). True
    // when both are present and not empty; a missing one reads as empty.
    static bool DecodeAuth10Request(const QString &lResponse, QString &lToken, QString &lTokenSecret);
    static bool DecodeAuth10AccessToken(const QString &lResponse, QString &lToken, QString &lTokenSecret);
    // RFC 3986 percent-encoding of the UTF-8 bytes (A-Z a-z 0-9 - . _ ~ stay), and its reverse.
    static QString urlEncodeRFC3986(const QString &URL);
    static QString urlDecodeRFC3986(const QString &URL);
    // The form encoding of parameter values: letters, digits and ! $ ' ( ) * - . @ _ stay,
    // a blank becomes "+", every other byte of the UTF-8 form "%XX".
    static QString urlEncodeParam(const QString &lValue);

    // The Unix time OAuth signs with; the system clock unless a test sets another.
    std::function<int64_t()> UnixTime;
    // Asked while a call runs; true gives the call up at once (kErrorAnswer + libcurl's
    // "Callback aborted").
    std::function<bool()> Stopping;

private:
    struct Proxy
    {
        QString host;  // empty for none
        long port = 80;
    };
    Proxy pickProxy() const;
    TZulWebSettings settings(int32_t lConnectMs, int32_t lStallMs) const;
    QList<QByteArray> headers(bool lFormBody) const;
    QString signedUrl(const QString &lURL, const QString &lMethod, const QStringList &lParams,
                      const QString &lKey, bool lJoinWithAmpersand);
    int64_t unixTime() const;

    QStringList fProxy;
};
