#include "framework/html/ZulHtmlPagesApart.h"

#include "core/ZulError.h"
#include "platform/ZulChildProcess.h"
#include "platform/ZulServedWait.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

const char kProgramName[] = "zulhtmlpages";

// The kinds of the page program's answers.
constexpr int kDocument = 0;
constexpr int kRefused = 1;

// How long past its time limit the page program lets a layout go on before it ends itself:
// the program that waits for it ends it at the limit, and reports it.
constexpr int kOwnLimitLeadMs = 500;

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

QString tookTooLong(int32_t lTimeLimitMs)
{
    return QStringLiteral("Laying out the HTML document took longer than %1 ms").arg(lTimeLimitMs);
}

QByteArray setupText(const TZulHtmlPageSetup &lSetup)
{
    QJsonObject setup{
        {QStringLiteral("landscape"), lSetup.Landscape},
        {QStringLiteral("resources"), lSetup.ResourceFolder},
        {QStringLiteral("maxBytes"), double(lSetup.Limits.MaxBytes)},
        {QStringLiteral("maxNodes"), lSetup.Limits.MaxNodes},
        {QStringLiteral("maxTextChars"), double(lSetup.Limits.MaxTextChars)},
        {QStringLiteral("maxDepth"), lSetup.Limits.MaxDepth},
        {QStringLiteral("maxParserBytes"), double(lSetup.Limits.MaxParserBytes)},
        {QStringLiteral("maxReadMs"), lSetup.Limits.MaxReadMs},
        {QStringLiteral("maxPages"), lSetup.MaxPages},
        {QStringLiteral("timeLimitMs"), lSetup.TimeLimitMs},
    };
    if (lSetup.PageMm) {
        setup.insert(QStringLiteral("widthMm"), lSetup.PageMm->width());
        setup.insert(QStringLiteral("heightMm"), lSetup.PageMm->height());
    }
    return QJsonDocument(setup).toJson(QJsonDocument::Compact);
}

TZulHtmlPageSetup setupOf(const QString &lText)
{
    const QJsonObject setup = QJsonDocument::fromJson(lText.toUtf8()).object();
    TZulHtmlPageSetup read;
    read.Landscape = setup.value(QStringLiteral("landscape")).toBool();
    read.ResourceFolder = setup.value(QStringLiteral("resources")).toString();
    read.Limits.MaxBytes = qsizetype(setup.value(QStringLiteral("maxBytes")).toDouble(double(read.Limits.MaxBytes)));
    read.Limits.MaxNodes = setup.value(QStringLiteral("maxNodes")).toInt(read.Limits.MaxNodes);
    read.Limits.MaxTextChars =
        qsizetype(setup.value(QStringLiteral("maxTextChars")).toDouble(double(read.Limits.MaxTextChars)));
    read.Limits.MaxDepth = setup.value(QStringLiteral("maxDepth")).toInt(read.Limits.MaxDepth);
    read.Limits.MaxParserBytes =
        std::size_t(setup.value(QStringLiteral("maxParserBytes")).toDouble(double(read.Limits.MaxParserBytes)));
    read.Limits.MaxReadMs = setup.value(QStringLiteral("maxReadMs")).toInt(read.Limits.MaxReadMs);
    read.MaxPages = setup.value(QStringLiteral("maxPages")).toInt(read.MaxPages);
    read.TimeLimitMs = setup.value(QStringLiteral("timeLimitMs")).toInt(read.TimeLimitMs);
    if (setup.contains(QStringLiteral("widthMm")))
        read.PageMm = QSizeF(setup.value(QStringLiteral("widthMm")).toDouble(),
                             setup.value(QStringLiteral("heightMm")).toDouble());
    return read;
}

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kProgramName);
}

// A request: the setup's line, the text's length in bytes on a line, the text.
QByteArray requestOf(const QString &lHtml, const TZulHtmlPageSetup &lSetup)
{
    const QByteArray html = lHtml.toUtf8();
    return setupText(lSetup) + '\n' + QByteArray::number(html.size()) + '\n' + html;
}

// An answer: its kind and the length in bytes of what follows on a line ("0 LENGTH" a PDF
// file, "1 LENGTH" the reason the text was refused), then that.
struct TAnswer
{
    int Kind = -1;
    QByteArray Content;
};

QByteArray answerOf(int lKind, const QByteArray &lContent)
{
    return QByteArray::number(lKind) + ' ' + QByteArray::number(lContent.size()) + '\n' + lContent;
}

// The length of the whole answer lText begins with; -1 while it is not whole.
qsizetype wholeLength(const QByteArray &lText)
{
    const qsizetype line = lText.indexOf('\n');
    if (line < 0)
        return -1;
    const qsizetype blank = lText.indexOf(' ');
    bool read = false;
    const qsizetype length = blank < 0 || blank > line ? -1 : lText.mid(blank + 1, line - blank - 1).toLongLong(&read);
    if (!read || length < 0 || lText.size() - line - 1 < length)
        return -1;
    return line + 1 + length;
}

// The answer lText begins with: its kind and the content its length names; Kind -1 when it is
// not whole.
TAnswer readAnswer(const QByteArray &lText)
{
    const qsizetype end = wholeLength(lText);
    if (end < 0)
        return {};
    const qsizetype line = lText.indexOf('\n');
    bool read = false;
    const int kind = lText.left(lText.indexOf(' ')).toInt(&read);
    if (!read)
        return {};
    return {kind, lText.mid(line + 1, end - line - 1)};
}

// The page program kept between documents: started for the first one and used again while it
// runs, so that a document does not pay for a program's start. A program that was ended (at a
// bound, by the program's end, or with the thread that started it) is replaced.
class TReadyPages
{
public:
    // The ready page program, or a new one when none is ready (also when another document
    // uses it meanwhile).
    std::unique_ptr<TZulChildProcess> Take()
    {
        {
            const std::lock_guard<std::mutex> lock(fLock);
            if (fReady && fReady->Running())
                return std::move(fReady);
            fReady.reset();
        }
        auto started = std::make_unique<TZulChildProcess>();
        QString error;
        // The page program draws into a file only: it needs no display.
        if (!started->Start(programPath(), {{"QT_QPA_PLATFORM", "offscreen"}}, error))
            throw ZulError(QStringLiteral("The HTML page program cannot start: ") + error);
        return started;
    }
    // Keeps lPages, which answered in full, for the next document; one is kept at most.
    void Keep(std::unique_ptr<TZulChildProcess> lPages)
    {
        const std::lock_guard<std::mutex> lock(fLock);
        if (!fReady)
            fReady = std::move(lPages);
    }

private:
    std::mutex fLock;
    std::unique_ptr<TZulChildProcess> fReady;
};

TReadyPages &readyPages()
{
    static TReadyPages ready;
    return ready;
}

} // namespace

void ZulHtmlToPdfApart(const QString &lHtml, const TZulHtmlPageSetup &lSetup, QIODevice &lOut,
                       const std::function<void()> &lServeEvents)
{
    const QDeadlineTimer deadline(std::max(0, lSetup.TimeLimitMs));
    // Ended when it goes, unless it answered in full.
    std::unique_ptr<TZulChildProcess> pages = readyPages().Take();
    QByteArray text;
    const QByteArray request = requestOf(lHtml, lSetup);
    const auto whole = [](const QByteArray &lText) { return wholeLength(lText) >= 0; };
    auto ended = TZulChildProcess::TExchange::OutputEnded;
    ZulServeWhile([&] { ended = pages->Exchange(request, whole, deadline, text); }, lServeEvents,
                  [&pages] { pages->Interrupt(); });
    switch (ended) {
    case TZulChildProcess::TExchange::Answered:
        // Nothing follows a whole answer: the program waits for the next request.
        if (wholeLength(text) == text.size())
            readyPages().Keep(std::move(pages));
        break;
    // The document is not to blame: it may be laid out again by the next run.
    case TZulChildProcess::TExchange::Ending:
        throw ZulError(QStringLiteral("The program is ending"));
    case TZulChildProcess::TExchange::TimedOut:
        throw TZulHtmlRefused(tookTooLong(lSetup.TimeLimitMs));
    case TZulChildProcess::TExchange::OutputEnded:
        // The page program ends itself at the time limit when nobody else did.
        if (deadline.hasExpired())
            throw TZulHtmlRefused(tookTooLong(lSetup.TimeLimitMs));
        throw ZulError(QStringLiteral("The HTML page program ended without a document"));
    }
    const TAnswer answer = readAnswer(text);
    if (answer.Kind == kRefused)
        throw TZulHtmlRefused(QString::fromUtf8(answer.Content));
    if (answer.Kind != kDocument || answer.Content.isEmpty() || lOut.write(answer.Content) != answer.Content.size())
        throw ZulError(QStringLiteral("The HTML document gave no PDF file"));
}

namespace {

// The next request's line from lIn without its end; empty at the input's end.
QByteArray readLine(QFile &lIn)
{
    QByteArray line;
    char c = 0;
    while (lIn.getChar(&c) && c != '\n')
        line += c;
    return line;
}

// The next request from lIn: the setup's text and the document's; false at the input's end.
bool readRequest(QFile &lIn, QByteArray &lSetup, QByteArray &lHtml)
{
    lSetup = readLine(lIn);
    bool read = false;
    const qsizetype length = readLine(lIn).toLongLong(&read);
    if (!read || length < 0)
        return false;
    lHtml.clear();
    while (lHtml.size() < length) {
        const QByteArray part = lIn.read(length - lHtml.size());
        if (part.isEmpty())
            return false;
        lHtml += part;
    }
    return true;
}

QByteArray layOut(const QByteArray &lSetup, const QByteArray &lHtml)
{
    try {
        const TZulHtmlPageSetup setup = setupOf(QString::fromUtf8(lSetup));
        // The engine cannot be stopped from within: the process ends at the limit itself,
        // whatever the program that waits for it does.
        ZulEndProcessAfter(std::max(0, setup.TimeLimitMs) + kOwnLimitLeadMs);
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        ZulHtmlToPdf(QString::fromUtf8(lHtml), setup, pdf);
        ZulEndProcessAfter(0);
        return answerOf(kDocument, pdf.data());
    } catch (const std::exception &e) {
        ZulEndProcessAfter(0);
        return answerOf(kRefused, ZulErrorText(e).toUtf8());
    }
}

} // namespace

int ZulHtmlPagesProgram()
{
    QFile input;
    QFile output;
    if (!input.open(kStandardInput, QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !output.open(kStandardOutput, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 2;
    QByteArray setup;
    QByteArray html;
    while (readRequest(input, setup, html)) {
        const QByteArray answer = layOut(setup, html);
        if (output.write(answer) != answer.size() || !output.flush())
            return 2;
    }
    return 0;
}
