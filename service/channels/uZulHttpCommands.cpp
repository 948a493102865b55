#include "service/channels/uZulHttpCommands.h"

#include "framework/ZulApp.h"
#include "core/ZulError.h"
#include "service/commands/uZulCommandHost.h"
#include "service/commands/uZulCommandLine.h"
#include "service/commands/uZulServiceAnswers.h"
#include "service/channels/uZulHttpHistory.h"
#include "service/channels/uZulHttpRequestReader.h"
#include "service/channels/uZulJsonText.h"
#include "service/uZulPrinterConfig.h"
#include "service/queue/uZulPrinterTables.h"

#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace {

QString errorObject(const QString &lText)
{
    return ZulJsonObject({{QLatin1StringView("error"), lText}});
}

// lData as the content of a CDATA section: a "]]>" in it is split over two sections, so the
// data can never close its element and add elements of its own.
QString cdata(const QString &lData)
{
    QString text = lData;
    text.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>");
}

// lText as an attribute value: the markup characters as entities.
QString attribute(const QString &lText)
{
    return lText.toHtmlEscaped();
}

// A posted PDF or HTML document as a receipt document of one "document" receipt.
QString documentJob(const QString &lFileAttributes, const QString &lData)
{
    return QStringLiteral("<root><receipts><receipt type=\"document\"><file ") + lFileAttributes +
           QLatin1Char('>') + cdata(lData) + QStringLiteral("</file></receipt></receipts></root>");
}

int32_t intParam(const TZulHttpParams &lParams, const QString &lName)
{
    return ZulHttpParam(lParams, lName).toInt();
}

// The lines of a command, each trimmed, empty ones left out.
QStringList commandLines(const QString &lCmd)
{
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString &line : lCmd.split(kLineBreak)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// The greeting's or the clock's answer to a line of lName, as the interpreter gives it; empty
// for any other name.
QString greetingAnswer(const QString &lName)
{
    if (lName == QLatin1StringView("HELLO"))
        return QStringLiteral("+OK#") + ZulProgramTitle();
    if (const std::optional<TZulClockText> clock = ZulClockTextOf(lName))
        return ZulClockAnswer(QDateTime::currentDateTime(), *clock);
    return QString();
}

} // namespace

QString ZulHttpParam(const TZulHttpParams &lParams, const QString &lName)
{
    for (const auto &[name, value] : lParams) {
        if (name.compare(lName, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QString();
}

TZulHttpCommands::TZulHttpCommands(IZulJobSink &lSink, TZulChannelHooks lHooks, TZulCommandLineRunner lRunner,
                                   TSetup lSetup)
    : fSink(lSink), fHooks(std::move(lHooks)), fRunner(std::move(lRunner)), fSetup(std::move(lSetup)),
      fJobs(lSink, fSetup.ImportFolder), fStatusPage(fSetup.StatusPageFile)
{
}

TZulHttpAnswer TZulHttpCommands::Answer(const TZulHttpCall &lCall)
{
    const QString cmd = ZulHttpParam(lCall.Params, QStringLiteral("cmd"));
    if (cmd.isEmpty())
        return statusPage(lCall);
    TZulHttpAnswer answer;
    try {
        answerCommand(lCall, cmd, answer);
    } catch (const std::exception &e) {
        log(QStringLiteral("Error: ") + ZulErrorText(e));
        answer.Lines.append(errorObject(QStringLiteral("Exception - Msg: ") + ZulErrorText(e)));
    }
    return answer;
}

void TZulHttpCommands::answerCommand(const TZulHttpCall &lCall, const QString &lCmd, TZulHttpAnswer &lAnswer)
{
    if (fSetup.OwnerIsApplication && !fSetup.OwnerIsApplication()) {
        lAnswer.Lines.append(errorObject(QStringLiteral("Onwer incorrect!!")));
        return;
    }
    if (!passwordAccepted(lCall, ZulHttpParam(lCall.Params, QStringLiteral("password")), lAnswer))
        return;
    if (lCmd.startsWith(QLatin1Char('#')))
        runLines(lCall, lCmd, lAnswer);
    else if (lCmd == u"printpdf" || lCmd == u"printhtml" || lCmd == u"parsexml" || lCmd == u"parsein")
        takeDocument(lCall, lCmd, lAnswer);
    else if (lCmd == u"gethistory")
        readHistory(lCall, lAnswer);
    else if (lCmd == u"getdocument")
        readDocument(lCall, lAnswer);
    else
        lAnswer.Lines.append(errorObject(QStringLiteral("Incorrect CMD")));
}

// The password must be the one set (both empty match). The built-in one, known to everyone,
// is taken only from a request of this machine's own: no page of another site opened in the
// user's browser can drive the printer with it.
bool TZulHttpCommands::passwordAccepted(const TZulHttpCall &lCall, const QString &lPassword,
                                        TZulHttpAnswer &lAnswer) const
{
    switch (ZulCheckPassword(lPassword, password(), lCall.LocalOrigin)) {
    case TZulPasswordCheck::Wrong:
        lAnswer.Lines.append(errorObject(QStringLiteral("Incorrect password")));
        return false;
    case TZulPasswordCheck::BuiltInFromAfar:
        lAnswer.Status = 403;
        lAnswer.Reason = "Forbidden";
        lAnswer.Lines.append(errorObject(QStringLiteral(
            "Hasło domyślne działa tylko na tym komputerze: ustaw własne hasło (HTTPServerPass)!")));
        return false;
    case TZulPasswordCheck::Accepted:
        break;
    }
    return true;
}

void TZulHttpCommands::CancelOpenDocument(const QString &lReason)
{
    if (!fSession)
        return;
    const QStringList answers = ZulCancelOpenDocument(*fSession, fRunner);
    if (!answers.isEmpty() && fHooks.Log)
        fHooks.Log(QStringLiteral("HTTPServer: The document was left open (%1); cancelled on the printer: %2")
                       .arg(lReason, answers.join(QLatin1Char(' '))));
}

bool TZulHttpCommands::NeedsNoDevice(const QString &lCmd)
{
    if (lCmd.isEmpty())
        return true;
    if (!lCmd.startsWith(QLatin1Char('#')))
        return false;
    const QStringList lines = commandLines(lCmd);
    return std::all_of(lines.cbegin(), lines.cend(), [](const QString &lLine) {
        const TZulCommandLine line = TZulCommandLine::Parse(lLine);
        return !line.Comment && line.ProtocolFilter.isEmpty() && !greetingAnswer(line.Name).isEmpty();
    });
}

// Each line runs in the server's session; a line that breaks off the script ends the run.
// Inside a device's wait the interpreter is busy with the command that waits: lines that need
// no device are answered here (the server lets no other request in then).
void TZulHttpCommands::runLines(const TZulHttpCall &lCall, const QString &lCmd, TZulHttpAnswer &lAnswer)
{
    QStringList answers;
    const std::shared_ptr<TZulCommandSession> session = fSession;
    if (fHooks.DeviceWaiting && fHooks.DeviceWaiting() && NeedsNoDevice(lCmd)) {
        answers = serverAnswers(lCmd);
    } else if (session && fRunner) {
        session->setLocalPeer(lCall.LocalOrigin);
        if (!session->Printer() && fHooks.Printer)
            session->setPrinter(fHooks.Printer(false));
        for (const QString &line : commandLines(lCmd)) {
            if (fRunner(*session, answers, TZulCommandLine::Parse(line)))
                break;
        }
    }
    lAnswer.Lines.append(ZulJsonObject({{QLatin1StringView("result"), answers.join(QStringLiteral("\r\n")).trimmed()}}));
}

QStringList TZulHttpCommands::serverAnswers(const QString &lCmd)
{
    QStringList answers;
    for (const QString &line : commandLines(lCmd))
        answers.append(greetingAnswer(TZulCommandLine::Parse(line).Name));
    return answers;
}

// A GET request's document comes with the other parameters; any other method's from the
// address's query alone, except a command script's.
void TZulHttpCommands::takeDocument(const TZulHttpCall &lCall, const QString &lCmd, TZulHttpAnswer &lAnswer)
{
    const bool allParams = lCmd == u"parsein" || lCall.Request.Method == "GET";
    const TZulHttpParams &params = allParams ? lCall.Params : lCall.QueryParams;
    const QString data = ZulHttpParam(params, QStringLiteral("data"));
    if (data.isEmpty())
        return;
    QString text = data;
    if (lCmd == u"printpdf") {
        text = documentJob(QStringLiteral("type=\"pdf\""), data);
    } else if (lCmd == u"printhtml") {
        const QString attributes = QStringLiteral("type=\"html\" width=\"%1\" height=\"%2\" rotate=\"%3\"")
                                       .arg(attribute(ZulHttpParam(params, QStringLiteral("width"))),
                                            attribute(ZulHttpParam(params, QStringLiteral("height"))),
                                            attribute(ZulHttpParam(params, QStringLiteral("rotate"))));
        text = documentJob(attributes, data);
    }
    const int32_t id = storeJob(text, lCmd == u"parsein" ? QStringLiteral(".in") : QStringLiteral(".xml"));
    lAnswer.Lines.append(ZulJsonObject({{QLatin1StringView("id"), QString::number(id)}}));
}

// The job is taken in and on the disk before it is answered, and the file pool runs. A
// command script's answers stay beside it as its ".out" file.
int32_t TZulHttpCommands::storeJob(const QString &lText, const QString &lExtension)
{
    TZulJobFile job;
    job.Source = ZulJobSource::Http;
    QString error;
    const int32_t id = fJobs.HandOn(QByteArrayLiteral("\xEF\xBB\xBF") + lText.toUtf8(), lExtension, job, error);
    if (id <= 0 && !error.isEmpty())
        log(QStringLiteral("Job refused (") + QString::number(id) + QStringLiteral("): ") + error);
    fSink.RunStoredJobs();
    return id;
}

void TZulHttpCommands::readHistory(const TZulHttpCall &lCall, TZulHttpAnswer &lAnswer)
{
    TQamDatabase *db = fHooks.Database ? fHooks.Database() : nullptr;
    if (!db)
        throw ZulError(QStringLiteral("Brak bazy danych zadań!"));
    TZulHttpHistoryQuery query;
    query.Type = ZulHttpParam(lCall.Params, QStringLiteral("type"));
    query.Limit = intParam(lCall.Params, QStringLiteral("limit"));
    query.Start = intParam(lCall.Params, QStringLiteral("start"));
    query.ID = intParam(lCall.Params, QStringLiteral("id"));
    query.IDDoc = intParam(lCall.Params, QStringLiteral("iddoc"));
    lAnswer.Lines.append(ZulHttpHistory(*db, query));
}

void TZulHttpCommands::readDocument(const TZulHttpCall &lCall, TZulHttpAnswer &lAnswer)
{
    TQamDatabase *db = fHooks.Database ? fHooks.Database() : nullptr;
    if (!db)
        throw ZulError(QStringLiteral("Brak bazy danych zadań!"));
    lAnswer.Lines.append(ZulHttpDocument(*db, intParam(lCall.Params, QStringLiteral("id"))));
}

TZulHttpAnswer TZulHttpCommands::statusPage(const TZulHttpCall &lCall)
{
    TZulHttpStatusPageFacts facts;
    facts.AppName = APP ? APP->INFO.NAME : QString();
    facts.AppVersion = APP ? APP->INFO.VERSION : QString();
    facts.Now = QDateTime::currentDateTime();
    facts.LocalPort = lCall.LocalPort;
    facts.PlainPort = fSetup.PlainPort ? fSetup.PlainPort() : 0;
    facts.Host = QString::fromUtf8(lCall.Request.Header("host"));
    TZulHttpAnswer answer;
    answer.ContentType = "text/html; charset=utf-8";
    answer.Lines = fStatusPage.Lines(facts);
    return answer;
}

QString TZulHttpCommands::password() const
{
    return fHooks.Settings ? fHooks.Settings().fHTTPPassword : QString();
}

void TZulHttpCommands::log(const QString &lText) const
{
    if (fHooks.Log)
        fHooks.Log(QStringLiteral("HTTP:") + lText);
}
