#include "service/uZulPostXML.h"

#include "framework/ZulCurl.h"

#include <QUrl>

#include <memory>

namespace {

constexpr int32_t kConnectMs = 10000;
constexpr int32_t kStallMs = 30000;
constexpr long kLongestReplySeconds = 120;
constexpr qsizetype kMaxReplyBytes = qsizetype(32) << 20;

struct MimeFree
{
    void operator()(curl_mime *lMime) const { curl_mime_free(lMime); }
};

// Appends to the reply; a reply past kMaxReplyBytes ends the transfer.
size_t appendTo(char *lData, size_t lSize, size_t lCount, void *lTarget)
{
    auto *reply = static_cast<QByteArray *>(lTarget);
    const size_t bytes = lSize * lCount;
    if (reply->size() + qsizetype(bytes) > kMaxReplyBytes)
        return 0;
    reply->append(lData, qsizetype(bytes));
    return bytes;
}

} // namespace

QString ZulLoggableURL(const QString &lURL)
{
    return QUrl(lURL).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString ZulPostXML(const QString &lURL, const QString &lField, const QString &lValue)
{
    TZulCurl curl;
    CURL *h = curl.handle();
    curl.setTimeouts(kConnectMs, kStallMs);
    curl.setText(CURLOPT_PROTOCOLS_STR, QStringLiteral("http,https"));
    curl.setText(CURLOPT_REDIR_PROTOCOLS_STR, QStringLiteral("http,https"));
    curl.setText(CURLOPT_PROXY, QString());
    curl.setText(CURLOPT_COOKIEFILE, QString());
    curl.setText(CURLOPT_USERAGENT, QStringLiteral("zulPrinter"));
    curl.setLong(CURLOPT_FOLLOWLOCATION, 1L);
    curl.setLong(CURLOPT_MAXREDIRS, 10L);
    curl.setLong(CURLOPT_FAILONERROR, 1L);
    curl.setLong(CURLOPT_TIMEOUT, kLongestReplySeconds);
    curl.addHeader("Accept: text/html, */*");
    curl.addHeader("Expect:");
    curl.setHeaders();

    const std::unique_ptr<curl_mime, MimeFree> form(curl_mime_init(h));
    curl_mimepart *part = curl_mime_addpart(form.get());
    const QByteArray name = lField.toUtf8();
    const QByteArray value = lValue.toUtf8();
    curl_mime_name(part, name.constData());
    curl_mime_data(part, value.constData(), size_t(value.size()));
    curl_mime_type(part, "text/plain; charset=utf-8");
    curl_mime_encoder(part, "8bit");
    curl_easy_setopt(h, CURLOPT_MIMEPOST, form.get());
    curl.setText(CURLOPT_URL, lURL);
    QByteArray reply;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    if (!curl.perform())
        return QStringLiteral("#ERROR:") + curl.ErrorText();
    return QString::fromUtf8(reply);
}
