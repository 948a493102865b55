// TZulHttpCommands, what the HTTP command server answers to one request: the status page,
// command-language lines run in the server's session, documents taken in as jobs, and the
// job tables read back. Every answer but the status page is JSON, one document per line.
#pragma once

#include "service/channels/uZulChannel.h"
#include "service/channels/uZulHttpStatusPage.h"
#include "service/queue/uZulFetchedJobs.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class IZulJobSink;
struct TZulHttpRequest;

using TZulHttpParams = QList<QPair<QString, QString>>;

// One request as the server read it, with what it knows of the connection.
struct TZulHttpCall
{
    const TZulHttpRequest &Request;
    TZulHttpParams Params;       // of the query, then of a form-encoded body
    TZulHttpParams QueryParams;  // of the query alone
    uint16_t LocalPort = 0;      // the port the request came to
    // Whether the built-in password may authorise the request: its peer is on this machine,
    // it names this machine as its host and it is no other site's browser request.
    bool LocalOrigin = false;
};

struct [[nodiscard]] TZulHttpAnswer
{
    int Status = 200;
    QByteArray Reason = "OK";
    QByteArray ContentType = "application/json; charset=utf-8";
    QStringList Lines;  // the body: each line followed by CR LF
};

class TZulHttpCommands
{
public:
    struct TSetup
    {
        QString ImportFolder;    // where posted documents are written, with a trailing separator
        QString StatusPageFile;  // the program folder's "server.html"
        std::function<bool()> OwnerIsApplication;
        std::function<uint16_t()> PlainPort;
    };

    // Command lines go to lRunner, the command interpreter's. The hooks used: Printer,
    // Database, Settings (the password), Log.
    TZulHttpCommands(IZulJobSink &lSink, TZulChannelHooks lHooks, TZulCommandLineRunner lRunner, TSetup lSetup);

    // The server's command session: the lines of every request run in it, one request
    // after another, so that a document built over several requests keeps its journal.
    void setSession(std::shared_ptr<TZulCommandSession> lSession) { fSession = std::move(lSession); }
    // Cancels on the printer the document the session left open and logs it with lReason;
    // nothing when it holds none.
    void CancelOpenDocument(const QString &lReason);

    // The answer to lCall. An error raised while answering becomes the line
    // {"error":"Exception - Msg: ..."} after what the answer holds, and is logged. Inside a
    // device's wait (the DeviceWaiting hook) command lines that need no device are answered
    // by the server itself, as the interpreter answers them.
    TZulHttpAnswer Answer(const TZulHttpCall &lCall);
    // Whether a request with the parameter cmd lCmd is answered without a device: the status
    // page (no cmd), or command lines that are each the greeting or the clock (HELLO, DATE,
    // TIME, DATETIME). Such a request is answered inside a device's wait.
    static bool NeedsNoDevice(const QString &lCmd);

private:
    void answerCommand(const TZulHttpCall &lCall, const QString &lCmd, TZulHttpAnswer &lAnswer);
    [[nodiscard]] bool passwordAccepted(const TZulHttpCall &lCall, const QString &lPassword,
                                        TZulHttpAnswer &lAnswer) const;
    void runLines(const TZulHttpCall &lCall, const QString &lCmd, TZulHttpAnswer &lAnswer);
    static QStringList serverAnswers(const QString &lCmd);
    void takeDocument(const TZulHttpCall &lCall, const QString &lCmd, TZulHttpAnswer &lAnswer);
    [[nodiscard]] int32_t storeJob(const QString &lText, const QString &lExtension);
    void readHistory(const TZulHttpCall &lCall, TZulHttpAnswer &lAnswer);
    void readDocument(const TZulHttpCall &lCall, TZulHttpAnswer &lAnswer);
    TZulHttpAnswer statusPage(const TZulHttpCall &lCall);
    QString password() const;
    void log(const QString &lText) const;

    IZulJobSink &fSink;
    TZulChannelHooks fHooks;
    TZulCommandLineRunner fRunner;
    TSetup fSetup;
    const TZulFetchedJobs fJobs;
    std::shared_ptr<TZulCommandSession> fSession;
    TZulHttpStatusPage fStatusPage;
};

// The first value of the parameter lName (compared without regard to case); empty for none.
QString ZulHttpParam(const TZulHttpParams &lParams, const QString &lName);
