#include "framework/ZulCurl.h"

#include "core/ZulError.h"

#include <QIODevice>

#include <algorithm>
#include <mutex>

namespace {

// libcurl's global set-up is not safe to run alongside other threads' first use, so it
// runs once, before the first handle; it lasts for the process.
void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t takeBytes(char *lData, size_t lSize, size_t lCount, void *lTarget)
{
    auto *target = static_cast<TZulCurlTarget *>(lTarget);
    const int64_t bytes = int64_t(lSize * lCount);
    if (target->MaxLines > 0)
        target->Lines += std::count(lData, lData + bytes, '\n');
    if ((target->MaxBytes > 0 && target->Taken + bytes > target->MaxBytes) ||
        (target->MaxLines > 0 && target->Lines > target->MaxLines)) {
        target->TooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    target->Taken += bytes;
    if (target->Device)
        return target->Device->write(lData, bytes) == bytes ? size_t(bytes) : 0;
    target->Bytes->append(lData, qsizetype(bytes));
    return size_t(bytes);
}

}  // namespace

TZulCurl::TZulCurl()
{
    initialiseLibrary();
    fHandle = curl_easy_init();
    if (fHandle == nullptr)
        throw ZulError(QStringLiteral("libcurl: out of memory"));
    reset();
}

TZulCurl::~TZulCurl()
{
    curl_easy_cleanup(fHandle);
    freeLists();
}

void TZulCurl::reset()
{
    curl_easy_reset(fHandle);
    freeLists();
    fTexts.clear();
    fErrorBuffer[0] = '\0';
    curl_easy_setopt(fHandle, CURLOPT_ERRORBUFFER, fErrorBuffer);
    // Worker threads call this: time-outs must not rely on signals.
    curl_easy_setopt(fHandle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(fHandle, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(fHandle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(fHandle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(fHandle, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(fHandle, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
}

void TZulCurl::setText(CURLoption lOption, const QString &lValue)
{
    fTexts.push_back(lValue.toUtf8());
    curl_easy_setopt(fHandle, lOption, fTexts.back().constData());
}

void TZulCurl::setLong(CURLoption lOption, long lValue)
{
    curl_easy_setopt(fHandle, lOption, lValue);
}

void TZulCurl::setTimeouts(int32_t lConnectMs, int32_t lStallMs)
{
    curl_easy_setopt(fHandle, CURLOPT_CONNECTTIMEOUT_MS, long(lConnectMs));
    const long stallSeconds = (long(lStallMs) + 999) / 1000;
    curl_easy_setopt(fHandle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(fHandle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    // FTP and SFTP wait for a command's answer this long.
    curl_easy_setopt(fHandle, CURLOPT_SERVER_RESPONSE_TIMEOUT, stallSeconds);
}

void TZulCurl::setTrustedCertificates(const QString &lFile)
{
    if (!lFile.isEmpty())
        setText(CURLOPT_CAINFO, lFile);
}

void TZulCurl::addHeader(const QByteArray &lLine)
{
    fHeaders = curl_slist_append(fHeaders, lLine.constData());
}

void TZulCurl::addQuote(const QByteArray &lLine)
{
    fQuote = curl_slist_append(fQuote, lLine.constData());
}

void TZulCurl::setHeaders()
{
    curl_easy_setopt(fHandle, CURLOPT_HTTPHEADER, fHeaders);
}

void TZulCurl::setQuote()
{
    curl_easy_setopt(fHandle, CURLOPT_QUOTE, fQuote);
}

void TZulCurl::setTarget(TZulCurlTarget &lTarget)
{
    curl_easy_setopt(fHandle, CURLOPT_WRITEFUNCTION, takeBytes);
    curl_easy_setopt(fHandle, CURLOPT_WRITEDATA, &lTarget);
}

bool TZulCurl::perform()
{
    fErrorBuffer[0] = '\0';
    fErrorCode = curl_easy_perform(fHandle);
    if (fErrorCode == CURLE_OK) {
        fErrorText.clear();
        return true;
    }
    fErrorText = fErrorBuffer[0] != '\0' ? QString::fromUtf8(fErrorBuffer)
                                         : QString::fromUtf8(curl_easy_strerror(fErrorCode));
    return false;
}

void TZulCurl::performOrThrow()
{
    if (!perform())
        throw ZulError(fErrorText);
}

bool TZulCurl::ConnectionLost() const
{
    switch (fErrorCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_LOGIN_DENIED:
    case CURLE_SSH:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
        return true;
    default:
        return false;
    }
}

long TZulCurl::ResponseCode() const
{
    long code = 0;
    curl_easy_getinfo(fHandle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

QString TZulCurl::InfoText(CURLINFO lInfo) const
{
    const char *text = nullptr;
    if (curl_easy_getinfo(fHandle, lInfo, &text) != CURLE_OK || text == nullptr)
        return {};
    return QString::fromUtf8(text);
}

void TZulCurl::freeLists()
{
    curl_slist_free_all(fHeaders);
    curl_slist_free_all(fQuote);
    fHeaders = nullptr;
    fQuote = nullptr;
    curl_easy_setopt(fHandle, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(fHandle, CURLOPT_QUOTE, nullptr);
}
