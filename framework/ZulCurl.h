// TZulCurl: one libcurl transfer handle with what every network client of the program
// shares: the library set up once per process, certificate and host checks left on, an
// error text for every failure, and a time-out on every connection and transfer.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

#include <curl/curl.h>

#include <cstdint>
#include <list>

// Where the bytes a transfer receives go, up to their bounds: written to Device when set, else
// appended to Bytes. Past MaxBytes, or past MaxLines counted by their ends, the transfer ends
// (a write error) with TooLarge set; a bound of 0 is none.
struct TZulCurlTarget
{
    QIODevice *Device = nullptr;
    QByteArray *Bytes = nullptr;
    int64_t MaxBytes = 0;
    int64_t MaxLines = 0;
    int64_t Taken = 0;
    int64_t Lines = 0;
    bool TooLarge = false;
};

// The header lists and strings libcurl keeps pointers to live as long as the handle.
class TZulCurl
{
public:
    // A fresh handle with the shared settings (see reset).
    TZulCurl();
    ~TZulCurl();
    TZulCurl(const TZulCurl &) = delete;
    TZulCurl &operator=(const TZulCurl &) = delete;

    CURL *handle() const { return fHandle; }

    // Back to the shared settings, keeping the open connections for reuse: no signals,
    // peer and host checks on, redirects off, no progress meter, the error buffer.
    void reset();

    // A string option whose text must outlive the call (libcurl copies most, not all).
    void setText(CURLoption lOption, const QString &lValue);
    void setLong(CURLoption lOption, long lValue);
    // Connection time-out in milliseconds, and how long a transfer may stand still (no
    // byte moved) before it is given up, in milliseconds (rounded up to whole seconds).
    void setTimeouts(int32_t lConnectMs, int32_t lStallMs);
    // Trusted certificates in addition to the system's: a PEM file; nothing when empty.
    void setTrustedCertificates(const QString &lFile);
    // Adds one raw request header line ("Name: value") or one command line of a list
    // option; lists are handed to libcurl by setHeaders and setQuote.
    void addHeader(const QByteArray &lLine);
    void addQuote(const QByteArray &lLine);
    void setHeaders();
    void setQuote();
    // The received bytes go to lTarget, which must outlive the transfer.
    void setTarget(TZulCurlTarget &lTarget);

    // Runs the transfer. True on success; otherwise ErrorText tells why.
    [[nodiscard]] bool perform();
    // Runs the transfer; throws ZulError with the error text on failure.
    void performOrThrow();
    // The last failure's text: libcurl's detailed message, else the code's general text.
    QString ErrorText() const { return fErrorText; }
    CURLcode ErrorCode() const { return fErrorCode; }
    // Whether the last failure lost or never had the connection (as opposed to a refusal by
    // a server that is still there).
    bool ConnectionLost() const;
    long ResponseCode() const;
    QString InfoText(CURLINFO lInfo) const;

private:
    void freeLists();

    CURL *fHandle = nullptr;
    char fErrorBuffer[CURL_ERROR_SIZE] = {};
    QString fErrorText;
    CURLcode fErrorCode = CURLE_OK;
    curl_slist *fHeaders = nullptr;
    curl_slist *fQuote = nullptr;
    std::list<QByteArray> fTexts;
};
