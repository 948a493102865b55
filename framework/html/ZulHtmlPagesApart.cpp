#include "framework/html/ZulHtmlPagesApart.h"

#include "core/ZulError.h"
#include "platform/ZulProgramEnd.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>

namespace {

const char kProgramName[] = "zulhtmlpages";

// The page program's exit code for a refused document; its reason on its standard output.
constexpr int kRefused = 1;

// How long the ended page program is given to be gone.
constexpr int kEndWaitMs = 1000;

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

// Ends the page program at once: its work is not wanted any more.
void end(QProcess &lProcess)
{
    lProcess.kill();
    lProcess.waitForFinished(kEndWaitMs);
}

} // namespace

void ZulHtmlToPdfApart(const QString &lHtml, const TZulHtmlPageSetup &lSetup, QIODevice &lOut,
                       const std::function<void()> &lWhileWaiting)
{
    const QDeadlineTimer deadline(std::max(0, lSetup.TimeLimitMs));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The page program draws into a file only: it needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // Its standard output carries the document or the reason it was refused; what the
    // libraries it uses have to say is not wanted.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(programPath(), {QString::fromUtf8(setupText(lSetup))});
    if (!process.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime())))) {
        end(process);
        if (deadline.hasExpired())
            throw TZulHtmlRefused(tookTooLong(lSetup.TimeLimitMs));
        throw ZulError(QStringLiteral("The HTML page program cannot start: ") + process.errorString());
    }
    process.write(lHtml.toUtf8());
    process.closeWriteChannel();
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            end(process);
            throw TZulHtmlRefused(tookTooLong(lSetup.TimeLimitMs));
        }
        // The document is not to blame: it may be laid out again by the next run.
        if (ZulProgramEndAsked()) {
            end(process);
            throw ZulError(QStringLiteral("The program is ending"));
        }
        process.waitForFinished(int(std::clamp<qint64>(deadline.remainingTime(), 1, kZulHtmlPagesWaitStepMs)));
        if (lWhileWaiting)
            lWhileWaiting();
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw ZulError(QStringLiteral("The HTML page program ended without a document"));
    const QByteArray pdf = process.readAllStandardOutput();
    if (process.exitCode() == kRefused && !pdf.isEmpty())
        throw TZulHtmlRefused(QString::fromUtf8(pdf));
    if (process.exitCode() != 0)
        throw ZulError(QStringLiteral("The HTML page program ended without a document"));
    if (pdf.isEmpty() || lOut.write(pdf) != pdf.size())
        throw ZulError(QStringLiteral("The HTML document gave no PDF file"));
}

int ZulHtmlPagesProgram(const QStringList &lArguments)
{
    QFile input;
    QFile output;
    if (!input.open(stdin, QIODevice::ReadOnly) || !output.open(stdout, QIODevice::WriteOnly))
        return 2;
    try {
        const TZulHtmlPageSetup setup = setupOf(lArguments.value(1));
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        ZulHtmlToPdf(QString::fromUtf8(input.readAll()), setup, pdf);
        if (output.write(pdf.data()) != pdf.data().size() || !output.flush())
            throw ZulError(QStringLiteral("The HTML document gave no PDF file"));
        return 0;
    } catch (const std::exception &e) {
        output.write(ZulErrorText(e).toUtf8());
        output.flush();
        return kRefused;
    }
}
