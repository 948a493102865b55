// TZulWebClient: the HTTP(S) client the program's web channels, the REST client and the
// web-service worker share. Each request runs on a fresh libcurl handle with the settings
// every caller wants alike: http and https only, redirects followed, HTTP/1.1, compressed
// answers taken, no proxy unless the request names one, a time-out on the connection, on a
// stalled transfer and on the whole answer, an answer size cap and a stop predicate asked
// while the transfer runs. Cookies, when kept, live in the client from one request to the
// next. No call throws for a network failure: the answer says what went wrong.
//
//   TZulWebClient client;
//   client.Settings.KeepCookies = true;
//   TZulWebForm form;
//   form.addText(QStringLiteral("key"), key);
//   const TZulWebAnswer answer = client.Post(url, form);
//   if (!answer.Ok) log(answer.Error);
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QIODevice;

// A multipart form: UTF-8 text fields sent as 8 bit, and files sent as they are.
class TZulWebForm
{
public:
    // One text field: charset "utf-8", transfer encoding "8bit".
    void addText(const QString &lName, const QString &lValue);
    // One file field: the bytes lContent under the file name lFileName, as
    // "application/octet-stream".
    void addFile(const QString &lName, const QString &lFileName, const QByteArray &lContent);
    bool isEmpty() const { return fParts.isEmpty(); }

    struct Part
    {
        QByteArray Name;
        QByteArray Data;
        QByteArray FileName;  // empty for a text field
    };
    const QList<Part> &Parts() const { return fParts; }

private:
    QList<Part> fParts;
};

// What a client sends with each request.
struct TZulWebSettings
{
    QString UserAgent = QStringLiteral("zulPrinter");
    // The Accept header.
    QString Accept = QStringLiteral("text/html, */*");
    int32_t ConnectMs = 5000;
    // How long a transfer may stand still before it is given up.
    int32_t StallMs = 15000;
    // No answer, however slowly it trickles in, takes longer than this.
    int32_t LongestAnswerSeconds = 120;
    // The largest answer body taken; a larger one fails the request. 0: no limit.
    qsizetype MaxAnswerBytes = qsizetype(32) << 20;
    // TLS versions 1.0 to 1.2 only, as the older servers of the web channels expect; the
    // library's defaults otherwise.
    bool TlsUpTo12 = false;
    // Cookies kept from one request to the next.
    bool KeepCookies = false;
    // An HTTP error status (400 and above) fails the request instead of being an answer.
    bool FailOnErrorStatus = false;
    // Further trusted certificates (a PEM file); none when empty.
    QString CAFile;
};

// One request. A GET sends no body; a POST or PUT sends the form when there is one, else
// Body (empty when not set).
struct TZulWebRequest
{
    QByteArray Method = "POST";  // "GET", "POST" or "PUT"
    QString URL;
    // Extra header lines, "Name: value" each, sent as they are.
    QList<QByteArray> Headers;
    const TZulWebForm *Form = nullptr;
    QByteArray Body;
    // The answer's body goes here instead of into the answer (and counts against the cap).
    QIODevice *SaveTo = nullptr;
    // A proxy for this request; none when empty.
    QString ProxyHost;
    long ProxyPort = 80;
};

struct [[nodiscard]] TZulWebAnswer
{
    // True when an HTTP answer came (and, with FailOnErrorStatus, its status is below 400).
    bool Ok = false;
    // Why no answer came: libcurl's text (a stop is "Callback aborted"), or kTooLarge.
    QString Error;
    long Status = 0;
    QString ContentType;
    QByteArray Body;
    QString Text() const { return QString::fromUtf8(Body); }
};

class TZulWebClient
{
public:
    explicit TZulWebClient(TZulWebSettings lSettings = {});
    ~TZulWebClient();
    TZulWebClient(const TZulWebClient &) = delete;
    TZulWebClient &operator=(const TZulWebClient &) = delete;

    TZulWebSettings Settings;
    // Asked while a request runs; true gives the request up at once.
    std::function<bool()> Stopping;

    TZulWebAnswer Get(const QString &lURL);
    TZulWebAnswer Post(const QString &lURL, const TZulWebForm &lForm, const QList<QByteArray> &lHeaders = {});
    TZulWebAnswer Send(const TZulWebRequest &lRequest);

    // The error text of an answer larger than MaxAnswerBytes.
    static const QString kTooLarge;  // "Odpowiedź serwera jest za duża."

private:
    void *fCookies = nullptr;  // a CURLSH, when cookies are kept
};
