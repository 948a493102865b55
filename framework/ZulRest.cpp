#include "framework/ZulRest.h"

#include "core/ZulCodePages.h"
#include "framework/ZulCurl.h"
#include "core/ZulError.h"
#include "core/ZulUtils.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

#include <cstring>
#include <memory>

namespace {

constexpr int32_t kGetConnectMs = 2000;
constexpr int32_t kGetStallMs = 4000;
constexpr int32_t kFileConnectMs = 4000;
constexpr int32_t kFileStallMs = 8000;
// No answer, however slowly it trickles in, takes longer than this.
constexpr long kLongestAnswerSeconds = 300;

struct MimeFree
{
    void operator()(curl_mime *lMime) const { curl_mime_free(lMime); }
};
using Mime = std::unique_ptr<curl_mime, MimeFree>;

size_t appendTo(char *lData, size_t lSize, size_t lCount, void *lTarget)
{
    static_cast<QByteArray *>(lTarget)->append(lData, qsizetype(lSize * lCount));
    return lSize * lCount;
}

size_t writeTo(char *lData, size_t lSize, size_t lCount, void *lTarget)
{
    const qint64 written = static_cast<QSaveFile *>(lTarget)->write(lData, qint64(lSize * lCount));
    return written < 0 ? 0 : size_t(written);
}

// The multipart form of "name=value;name=value" ("#13"/"#10" in values as CR/LF): UTF-8
// text parts sent as 8-bit. Null when the text gives no part.
Mime buildForm(CURL *lHandle, const QString &lPost)
{
    Mime form;
    for (const QString &part : lPost.trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 1)
            continue;
        if (!form)
            form.reset(curl_mime_init(lHandle));
        curl_mimepart *field = curl_mime_addpart(form.get());
        const QByteArray name = part.left(eq).toUtf8();
        const QByteArray value = TZulUtils::ItemToString(part.mid(eq + 1)).toUtf8();
        curl_mime_name(field, name.constData());
        curl_mime_data(field, value.constData(), size_t(value.size()));
        curl_mime_type(field, "text/plain; charset=utf-8");
        curl_mime_encoder(field, "8bit");
    }
    return form;
}

// The answer's text by the character set its content type names; UTF-8 when it names
// none or one unknown here.
QString decodeAnswer(const QByteArray &lBody, const QString &lContentType)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(lContentType);
    if (match.hasMatch()) {
        const QString name = match.captured(1).toLower();
        if (name == QLatin1String("windows-1250") || name == QLatin1String("cp1250"))
            return TZulCodePages::Decode(lBody, TZulCodePage::Windows1250);
        if (name == QLatin1String("iso-8859-2"))
            return TZulCodePages::Decode(lBody, TZulCodePage::Iso8859_2);
        QStringDecoder decoder(match.captured(1).toUtf8().constData());
        if (decoder.isValid())
            return decoder.decode(lBody);
    }
    return QString::fromUtf8(lBody);
}

QString urlFor(const QString &lURL)
{
    return QString::fromUtf8(QUrl(lURL.trimmed(), QUrl::TolerantMode).toEncoded());
}

QString valueOf(const QString &lResponse, const QString &lName)
{
    for (const QString &pair : lResponse.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq >= 0 && pair.left(eq).toLower() == lName)
            return pair.mid(eq + 1);
    }
    return {};
}

}  // namespace

const QString TZulRest::kErrorAnswer = QStringLiteral("@@@10#");

void TZulRest::setProxyList(const QString &lText)
{
    fProxy = lText.split(QLatin1Char(';'));
    if (!fProxy.isEmpty() && fProxy.last().isEmpty())
        fProxy.removeLast();
}

TZulRest::Proxy TZulRest::pickProxy() const
{
    if (fProxy.isEmpty())
        return {};
    const QString entry = fProxy[QRandomGenerator::global()->bounded(int(fProxy.size()))].trimmed();
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon < 1)
        return {entry, 80};
    bool ok = false;
    const long port = entry.mid(colon + 1).toLong(&ok);
    return {entry.left(colon), ok ? port : 80};
}

// The settings every request shares: HTTP/1.1 over http or https only, redirects followed,
// no cookies, compressed answers taken, the accept and agent headers and the extra ones.
void TZulRest::setCommon(TZulCurl &lCurl) const
{
    CURL *h = lCurl.handle();
    lCurl.setText(CURLOPT_PROTOCOLS_STR, QStringLiteral("http,https"));
    lCurl.setText(CURLOPT_REDIR_PROTOCOLS_STR, QStringLiteral("http,https"));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kLongestAnswerSeconds);
    lCurl.setText(CURLOPT_USERAGENT, Browser);
    lCurl.setTrustedCertificates(CAFile);
    lCurl.addHeader("Accept: " + RequestAccept.toUtf8());
    lCurl.addHeader("Accept-Language: " + RequestAcceptLanguage.toUtf8());
    // No waiting for "100 Continue" before a body.
    lCurl.addHeader("Expect:");
    for (const QString &line : Headers) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A line break inside would start a header of its own.
        if (colon < 1 || line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            continue;
        const QString value = line.mid(colon + 1);
        // libcurl reads "Name:" as "remove Name" and "Name;" as an empty header.
        lCurl.addHeader(value.trimmed().isEmpty() ? line.left(colon).toUtf8() + ';' : line.toUtf8());
    }
}

QString TZulRest::Get(const QString &lURL, const QString &lPOST, const QString &lMethod, const QString &lContent,
                      const QString &lAddURL)
{
    try {
        TZulCurl curl;
        CURL *h = curl.handle();
        setCommon(curl);
        curl.setTimeouts(kGetConnectMs, kGetStallMs);
        const Proxy proxy = pickProxy();
        curl.setText(CURLOPT_PROXY, proxy.host);
        if (!proxy.host.isEmpty())
            curl_easy_setopt(h, CURLOPT_PROXYPORT, proxy.port);

        QByteArray textBody = TZulCodePages::Encode(lContent, TZulCodePage::Windows1250);
        if (!Parameters.isEmpty()) {
            QStringList pairs;
            for (const QString &line : Parameters) {
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (eq >= 1)
                    pairs.append(line.left(eq) + QLatin1Char('=') + urlEncodeParam(TZulUtils::ItemToString(line.mid(eq + 1))));
            }
            textBody = pairs.join(QLatin1Char('&')).toUtf8();
        }
        const Mime form = buildForm(h, lPOST);
        const bool sendText = !Parameters.isEmpty() || (lMethod == QLatin1String("PUT") && !lContent.isEmpty());
        if (!RequestContentType.isEmpty() && !(form && !sendText))
            curl.addHeader("Content-Type: " + RequestContentType.toUtf8());
        curl.setHeaders();

        if (lMethod == QLatin1String("GET")) {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        } else {
            if (lMethod == QLatin1String("PUT"))
                curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
            if (sendText || !form) {
                const QByteArray &body = sendText ? textBody : QByteArray();
                curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
                curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.constData());
            } else {
                curl_easy_setopt(h, CURLOPT_MIMEPOST, form.get());
            }
        }
        curl.setText(CURLOPT_URL, urlFor(lURL + lAddURL));
        QByteArray answer;
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendTo);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
        if (!curl.perform())
            return kErrorAnswer + curl.ErrorText();
        return decodeAnswer(answer, curl.InfoText(CURLINFO_CONTENT_TYPE)).trimmed();
    } catch (const std::exception &e) {
        return kErrorAnswer + ZulErrorText(e);
    }
}

QString TZulRest::GetFile(const QString &lURL, const QString &lSaveTo, const QString &lPOST, const QString &)
{
    try {
        TZulCurl curl;
        CURL *h = curl.handle();
        setCommon(curl);
        curl.setTimeouts(kFileConnectMs, kFileStallMs);
        curl.setText(CURLOPT_PROXY, QString());
        const Mime form = buildForm(h, lPOST);
        if (!RequestContentType.isEmpty() && !form)
            curl.addHeader("Content-Type: " + RequestContentType.toUtf8());
        curl.setHeaders();
        if (form) {
            curl_easy_setopt(h, CURLOPT_MIMEPOST, form.get());
        } else {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, "");
        }
        curl.setText(CURLOPT_URL, urlFor(lURL));

        QSaveFile file(lSaveTo);
        if (!file.open(QIODevice::WriteOnly))
            return kErrorAnswer + file.errorString();
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeTo);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &file);
        if (!curl.perform())
            return kErrorAnswer + curl.ErrorText();
        if (!file.commit())
            return kErrorAnswer + file.errorString();
        return lSaveTo;
    } catch (const std::exception &e) {
        return kErrorAnswer + ZulErrorText(e);
    }
}

QString TZulRest::SGET(const QString &lURL, const QString &lPost)
{
    TZulRest rest;
    return rest.Get(lURL, lPost, QStringLiteral("POST"), {}, {});
}

// ---- OAuth 1.0a ----------------------------------------------------------------------

int64_t TZulRest::unixTime() const
{
    return UnixTime ? UnixTime() : QDateTime::currentSecsSinceEpoch();
}

// The parameters signed in their order (each encoded whole for the base), the signature
// appended, all joined to the address.
QString TZulRest::signedUrl(const QString &lURL, const QString &lMethod, const QStringList &lParams,
                            const QString &lKey, bool lJoinWithAmpersand)
{
    QStringList encoded;
    for (const QString &param : lParams)
        encoded.append(urlEncodeRFC3986(param));
    const QString base = lMethod + QLatin1Char('&') + urlEncodeRFC3986(lURL) + QLatin1Char('&') +
                         encoded.join(QStringLiteral("%26"));
    const QByteArray digest =
        QMessageAuthenticationCode::hash(base.toUtf8(), lKey.toUtf8(), QCryptographicHash::Sha1);
    QStringList params = lParams;
    params.append(QStringLiteral("oauth_signature=") + urlEncodeRFC3986(QString::fromLatin1(digest.toBase64())));
    return lURL + (lJoinWithAmpersand ? QLatin1Char('&') : QLatin1Char('?')) + params.join(QLatin1Char('&'));
}

QString TZulRest::GetAuth10RequestString(const QString &lURL, const QString &lCustomerKey,
                                         const QString &lCustomerSecret, const QString &lMethod)
{
    const QString stamp = QString::number(unixTime());
    const QString nonce = QString::fromLatin1(
        QCryptographicHash::hash(stamp.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    const QStringList params{QStringLiteral("oauth_consumer_key=") + lCustomerKey, QStringLiteral("oauth_nonce=") + nonce,
                             QStringLiteral("oauth_signature_method=HMAC-SHA1"),
                             QStringLiteral("oauth_timestamp=") + stamp, QStringLiteral("oauth_version=1.0")};
    return signedUrl(lURL, lMethod, params, urlEncodeRFC3986(lCustomerSecret) + QLatin1Char('&'), false);
}

QString TZulRest::GetAuth10AccessTokenString(const QString &lURL, const QString &lCustomerKey,
                                             const QString &lCustomerSecret, const QString &lToken,
                                             const QString &lTokenSecret, const QString &lMethod,
                                             const QString &lQuery)
{
    const QString stamp = QString::number(unixTime());
    const QString nonce = QString::fromLatin1(
        QCryptographicHash::hash(stamp.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
    QStringList params{QStringLiteral("oauth_consumer_key=") + lCustomerKey, QStringLiteral("oauth_nonce=") + nonce,
                       QStringLiteral("oauth_signature_method=HMAC-SHA1"), QStringLiteral("oauth_timestamp=") + stamp,
                       QStringLiteral("oauth_token=") + lToken, QStringLiteral("oauth_version=1.0")};
    if (!lQuery.isEmpty())
        params.append(lQuery.split(QLatin1Char(';')));
    const QString key = urlEncodeRFC3986(lCustomerSecret) + QLatin1Char('&') + urlEncodeRFC3986(lTokenSecret);
    return signedUrl(lURL, lMethod, params, key, lURL.contains(QLatin1Char('?')));
}

bool TZulRest::DecodeAuth10Request(const QString &lResponse, QString &lToken, QString &lTokenSecret)
{
    lToken = valueOf(lResponse, QStringLiteral("oauth_token"));
    lTokenSecret = valueOf(lResponse, QStringLiteral("oauth_token_secret"));
    return !lToken.isEmpty() && !lTokenSecret.isEmpty();
}

bool TZulRest::DecodeAuth10AccessToken(const QString &lResponse, QString &lToken, QString &lTokenSecret)
{
    return DecodeAuth10Request(lResponse, lToken, lTokenSecret);
}

QString TZulRest::urlEncodeRFC3986(const QString &URL)
{
    return QString::fromLatin1(URL.toUtf8().toPercentEncoding("-._~"));
}

QString TZulRest::urlDecodeRFC3986(const QString &URL)
{
    return QUrl::fromPercentEncoding(URL.toUtf8());
}

QString TZulRest::urlEncodeParam(const QString &lValue)
{
    QString out;
    for (const char byte : lValue.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != 0 && std::strchr("!$'()*-.@_", c) != nullptr))
            out += QLatin1Char(char(c));
        else if (c == ' ')
            out += QLatin1Char('+');
        else
            out += QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}
