#include "framework/ZulWebClient.h"

#include "framework/ZulCurl.h"

#include <memory>

namespace {

struct MimeFree
{
    void operator()(curl_mime *lMime) const { curl_mime_free(lMime); }
};
using Mime = std::unique_ptr<curl_mime, MimeFree>;

int stopWhenAsked(void *lClient, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *client = static_cast<const TZulWebClient *>(lClient);
    return client->Stopping() ? 1 : 0;
}

Mime buildForm(CURL *lHandle, const TZulWebForm &lForm)
{
    Mime form(curl_mime_init(lHandle));
    for (const TZulWebForm::Part &field : lForm.Parts()) {
        curl_mimepart *part = curl_mime_addpart(form.get());
        curl_mime_name(part, field.Name.constData());
        curl_mime_data(part, field.Data.constData(), size_t(field.Data.size()));
        if (field.FileName.isEmpty()) {
            curl_mime_type(part, "text/plain; charset=utf-8");
        } else {
            curl_mime_filename(part, field.FileName.constData());
            curl_mime_type(part, "application/octet-stream");
        }
        curl_mime_encoder(part, "8bit");
    }
    return form;
}

}  // namespace

const QString TZulWebClient::kTooLarge = QStringLiteral("Odpowiedź serwera jest za duża.");

void TZulWebForm::addText(const QString &lName, const QString &lValue)
{
    fParts.append({lName.toUtf8(), lValue.toUtf8(), {}});
}

void TZulWebForm::addFile(const QString &lName, const QString &lFileName, const QByteArray &lContent)
{
    fParts.append({lName.toUtf8(), lContent, lFileName.toUtf8()});
}

TZulWebClient::TZulWebClient(TZulWebSettings lSettings) : Settings(std::move(lSettings)) {}

TZulWebClient::~TZulWebClient()
{
    curl_share_cleanup(static_cast<CURLSH *>(fCookies));
}

TZulWebAnswer TZulWebClient::Get(const QString &lURL)
{
    TZulWebRequest request;
    request.Method = "GET";
    request.URL = lURL;
    return Send(request);
}

TZulWebAnswer TZulWebClient::Post(const QString &lURL, const TZulWebForm &lForm, const QList<QByteArray> &lHeaders)
{
    TZulWebRequest request;
    request.URL = lURL;
    request.Form = &lForm;
    request.Headers = lHeaders;
    return Send(request);
}

TZulWebAnswer TZulWebClient::Send(const TZulWebRequest &lRequest)
{
    TZulCurl curl;
    CURL *h = curl.handle();
    curl.setText(CURLOPT_PROTOCOLS_STR, QStringLiteral("http,https"));
    curl.setText(CURLOPT_REDIR_PROTOCOLS_STR, QStringLiteral("http,https"));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(Settings.LongestAnswerSeconds));
    curl.setTimeouts(Settings.ConnectMs, Settings.StallMs);
    curl.setTrustedCertificates(Settings.CAFile);
    if (Settings.TlsUpTo12)
        curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_0) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    if (Settings.FailOnErrorStatus)
        curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    if (Settings.KeepCookies) {
        if (!fCookies) {
            fCookies = curl_share_init();
            curl_share_setopt(static_cast<CURLSH *>(fCookies), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        }
        // The cookies live in the share (a fresh handle has no list of its own); an empty
        // file name switches them on.
        curl_easy_setopt(h, CURLOPT_SHARE, fCookies);
        curl.setText(CURLOPT_COOKIEFILE, QString());
    }
    curl.setText(CURLOPT_PROXY, lRequest.ProxyHost);
    if (!lRequest.ProxyHost.isEmpty())
        curl_easy_setopt(h, CURLOPT_PROXYPORT, lRequest.ProxyPort);
    curl.setText(CURLOPT_USERAGENT, Settings.UserAgent);

    curl.addHeader("Accept: " + Settings.Accept.toUtf8());
    // No waiting for "100 Continue" before a body.
    curl.addHeader("Expect:");
    for (const QByteArray &line : lRequest.Headers)
        curl.addHeader(line);
    curl.setHeaders();

    Mime form;
    if (lRequest.Method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        if (lRequest.Method != "POST")
            curl.setText(CURLOPT_CUSTOMREQUEST, QString::fromLatin1(lRequest.Method));
        if (lRequest.Form) {
            form = buildForm(h, *lRequest.Form);
            curl_easy_setopt(h, CURLOPT_MIMEPOST, form.get());
        } else {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(lRequest.Body.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, lRequest.Body.constData());
        }
    }
    curl.setText(CURLOPT_URL, lRequest.URL.trimmed());

    TZulWebAnswer answer;
    TZulCurlTarget target;
    target.Device = lRequest.SaveTo;
    target.Bytes = &answer.Body;
    target.MaxBytes = Settings.MaxAnswerBytes;
    curl.setTarget(target);
    if (Stopping) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, stopWhenAsked);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    }
    answer.Ok = curl.perform();
    // The form goes before the handle.
    curl_easy_setopt(h, CURLOPT_MIMEPOST, nullptr);
    form.reset();
    if (!answer.Ok) {
        answer.Error = target.TooLarge ? kTooLarge : curl.ErrorText();
        answer.Body.clear();
        return answer;
    }
    answer.Status = curl.ResponseCode();
    answer.ContentType = curl.InfoText(CURLINFO_CONTENT_TYPE);
    return answer;
}
