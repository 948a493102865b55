#include "framework/ZulRest.h"

#include "core/ZulCodePages.h"
#include "framework/ZulWebClient.h"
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

namespace {

constexpr int32_t kGetConnectMs = 2000;
constexpr int32_t kGetStallMs = 4000;
constexpr int32_t kFileConnectMs = 4000;
constexpr int32_t kFileStallMs = 8000;
// No answer, however slowly it trickles in, takes longer than this.
constexpr int32_t kLongestAnswerSeconds = 300;

// The multipart form of "name=value;name=value" ("#13"/"#10" in values as CR/LF); empty
// when the text gives no part.
TZulWebForm buildForm(const QString &lPost)
{
    TZulWebForm form;
    for (const QString &part : lPost.trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq >= 1)
            form.addText(part.left(eq), TZulUtils::ItemToString(part.mid(eq + 1)));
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

// The client of one request: the agent, the accepted types, the certificates, the time-outs.
TZulWebSettings TZulRest::settings(int32_t lConnectMs, int32_t lStallMs) const
{
    TZulWebSettings settings;
    settings.UserAgent = Browser;
    settings.Accept = RequestAccept;
    settings.ConnectMs = lConnectMs;
    settings.StallMs = lStallMs;
    settings.LongestAnswerSeconds = kLongestAnswerSeconds;
    settings.CAFile = CAFile;
    return settings;
}

// The accepted languages and the extra headers; the content type unless the body is a form.
QList<QByteArray> TZulRest::headers(bool lFormBody) const
{
    QList<QByteArray> lines{"Accept-Language: " + RequestAcceptLanguage.toUtf8()};
    for (const QString &line : Headers) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A line break inside would start a header of its own.
        if (colon < 1 || line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            continue;
        const QString value = line.mid(colon + 1);
        // libcurl reads "Name:" as "remove Name" and "Name;" as an empty header.
        lines.append(value.trimmed().isEmpty() ? line.left(colon).toUtf8() + ';' : line.toUtf8());
    }
    if (!RequestContentType.isEmpty() && !lFormBody)
        lines.append("Content-Type: " + RequestContentType.toUtf8());
    return lines;
}

QString TZulRest::Get(const QString &lURL, const QString &lPOST, const QString &lMethod, const QString &lContent,
                      const QString &lAddURL)
{
    try {
        TZulWebRequest request;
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
        const TZulWebForm form = buildForm(lPOST);
        const bool sendText = !Parameters.isEmpty() || (lMethod == QLatin1String("PUT") && !lContent.isEmpty());
        const bool sendForm = !form.isEmpty() && !sendText;
        request.Headers = headers(sendForm);
        if (lMethod == QLatin1String("GET")) {
            request.Method = "GET";
        } else {
            request.Method = lMethod == QLatin1String("PUT") ? "PUT" : "POST";
            if (sendForm)
                request.Form = &form;
            else if (sendText)
                request.Body = textBody;
        }
        const Proxy proxy = pickProxy();
        request.ProxyHost = proxy.host;
        request.ProxyPort = proxy.port;
        request.URL = urlFor(lURL + lAddURL);
        TZulWebClient client(settings(kGetConnectMs, kGetStallMs));
        client.Stopping = Stopping;
        const TZulWebAnswer answer = client.Send(request);
        if (!answer.Ok)
            return kErrorAnswer + answer.Error;
        return decodeAnswer(answer.Body, answer.ContentType).trimmed();
    } catch (const std::exception &e) {
        return kErrorAnswer + ZulErrorText(e);
    }
}

QString TZulRest::GetFile(const QString &lURL, const QString &lSaveTo, const QString &lPOST, const QString &)
{
    try {
        const TZulWebForm form = buildForm(lPOST);
        TZulWebRequest request;
        request.Headers = headers(!form.isEmpty());
        if (!form.isEmpty())
            request.Form = &form;
        request.URL = urlFor(lURL);
        QSaveFile file(lSaveTo);
        if (!file.open(QIODevice::WriteOnly))
            return kErrorAnswer + file.errorString();
        request.SaveTo = &file;
        TZulWebClient client(settings(kFileConnectMs, kFileStallMs));
        client.Stopping = Stopping;
        // A file may be as large as the server sends.
        client.Settings.MaxAnswerBytes = 0;
        const TZulWebAnswer answer = client.Send(request);
        if (!answer.Ok)
            return kErrorAnswer + answer.Error;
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
