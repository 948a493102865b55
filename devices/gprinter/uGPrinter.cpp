#include "devices/gprinter/uGPrinter.h"

#include "core/ZulError.h"
#include "core/ZulIniFiles.h"
#include "core/ZulTranslate.h"
#include "core/ZulUtils.h"
#include "devices/gprinter/ZulCupsClient.h"
#include "framework/html/ZulHtmlPagesApart.h"
#include "platform/ZulMainThread.h"
#include "platform/ZulServedWait.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <memory>

namespace {

constexpr int32_t kDefaultWidthMm = 210;
constexpr int32_t kDefaultHeightMm = 297;

// A new, exclusively made temporary PDF file, open for writing.
std::unique_ptr<QTemporaryFile> makeTempPdf()
{
    auto file = std::make_unique<QTemporaryFile>(TZulUtils::GetTempDir() + QStringLiteral("file_preview_XXXXXX.pdf"));
    if (!file->open())
        throw ZulError(QStringLiteral("Cannot make a temporary file: ") + file->errorString());
    return file;
}

} // namespace

// ---- Printers and settings --------------------------------------------------------------------

// On the main thread the question to CUPS runs apart while the events are served.
QStringList TZulGPrinter::getPrintersArray()
{
    QStringList queues;
    ZulServeMainWhile([&queues] { queues = ZulCupsQueues(); });
    return queues;
}

QString TZulGPrinter::getPrinters()
{
    return getPrintersArray().join(QLatin1Char('|'));
}

bool TZulGPrinter::LoadSettings(const TIniFile *lINI, const QString &lSection)
{
    if (!lINI || lSection.isEmpty())
        return false;
    LowLogs(this, TTL(QStringLiteral("Drukarka:")) + QStringLiteral(" Load settings from file [") + lINI->FileName() +
                      QLatin1Char(']'));
    return true;
}

bool TZulGPrinter::LoadSettings(const QString &lFileName)
{
    if (lFileName.isEmpty() || !QFileInfo::exists(lFileName))
        return false;
    const TIniFile ini(lFileName);
    return LoadSettings(&ini, QStringLiteral("Settings"));
}

// ---- Connection -------------------------------------------------------------------------------

bool TZulGPrinter::Connect(const QString &lCom)
{
    if (fConnecting.exchange(true)) {
        const QString text = TTL(QStringLiteral("Trwa już próba nawiązania połączenia!"));
        setLastErrorStr(text);
        if (fLog)
            fLog(this, QStringLiteral("Error: ") + text);
        return false;
    }
    const QString printer = TTL(QStringLiteral("Drukarka:")) + QLatin1Char(' ');
    if (fLog)
        fLog(this, printer + TTL(QStringLiteral("Nawiązywanie połączenia...")) + QStringLiteral(" [") + lCom +
                       QLatin1Char(']'));
    setLastErrorStr(QString());
    fLastCom = lCom;
    if (fLog)
        fLog(this, printer + TTL(QStringLiteral("Nawiązano połączenie z ")) + lCom);
    fConnected = true;
    fConnecting = false;
    return true;
}

bool TZulGPrinter::AutoConnect()
{
    return fConnected || Connect(fLastCom);
}

bool TZulGPrinter::Disconnect()
{
    setLastErrorStr(QString());
    fConnected = false;
    Logs(QStringLiteral("Disconnect"), true);
    return true;
}

// ---- Printing ---------------------------------------------------------------------------------

bool TZulGPrinter::PrintFileData(const QString &lData, const QString &lType, int32_t lWidth, int32_t lHeight,
                                 bool lRotate)
{
    if (fPrintingThread.load() == std::this_thread::get_id()) {
        setLastErrorStr(QStringLiteral("Another document is being printed on this printer!"));
        Logs(QStringLiteral("Print ") + lType, false);
        return false;
    }
    const std::lock_guard<std::mutex> printing(fPrintLock);
    fPrintingThread = std::this_thread::get_id();
    const auto released = qScopeGuard([this] { fPrintingThread = std::thread::id(); });
    fDocumentRefused = false;
    const QString type = lType.isEmpty() ? QStringLiteral("pdf") : lType;
    const bool pdf = type == QLatin1String("pdf");
    const QByteArray bytes = pdf ? TZulUtils::Base64DecodeB(lData) : lData.toUtf8();
    setLastErrorStr(QString());
    LowLogs(this, TTL(QStringLiteral("Drukarka:")) + QStringLiteral("Printing from data. Format: ") + type +
                      QStringLiteral(", Length=") + QString::number(bytes.size()));
    // The error is the print's own: one refused from the events served while it waited has
    // set and read its own meanwhile.
    QString error;
    try {
        if (pdf)
            printPdfData(bytes);
        else if (type == QLatin1String("html"))
            printHtml(lData, lWidth, lHeight, lRotate);
        else
            error = QStringLiteral("Format ") + type + QStringLiteral(" is not supported!");
    } catch (const std::exception &e) {
        error = ZulErrorText(e);
    }
    setLastErrorStr(error);
    const bool printed = error.isEmpty();
    Logs(QStringLiteral("Print ") + type, printed);
    return printed;
}

void TZulGPrinter::printPdfData(const QByteArray &lPdf)
{
    const auto file = makeTempPdf();
    if (file->write(lPdf) != lPdf.size() || !file->flush())
        throw ZulError(QStringLiteral("Cannot write the temporary file: ") + file->errorString());
    printPdfFile(file->fileName(), TZulPageOrientation::AsPages);
}

void TZulGPrinter::printHtml(const QString &lHtml, int32_t lWidth, int32_t lHeight, bool lRotate)
{
    TZulHtmlPageSetup setup;
    // No size at all leaves the paper to the page's own @page rule, else A4.
    if (lWidth > 0 || lHeight > 0)
        setup.PageMm = QSizeF(lWidth > 0 ? lWidth : kDefaultWidthMm, lHeight > 0 ? lHeight : kDefaultHeightMm);
    setup.Landscape = lRotate;
    setup.ResourceFolder = ResourceFolder();
    const auto file = makeTempPdf();
    try {
        ZulHtmlToPdfApart(lHtml, setup, *file, servingStep());
    } catch (const TZulHtmlRefused &) {
        fDocumentRefused = true;
        throw;
    }
    if (!file->flush())
        throw ZulError(QStringLiteral("Cannot write the temporary file: ") + file->errorString());
    printPdfFile(file->fileName(), TZulPageOrientation::AsPages);
}

// What a wait of a print runs to serve events: ProcEvent on the main thread; elsewhere the
// thread just waits.
TZulGPrinter::TProcessMessagesEvent TZulGPrinter::servingStep() const
{
    return ZulOnMainThread() ? fProcEvent : TProcessMessagesEvent();
}

// The queue must exist under exactly this name: a document never goes to another printer.
// The questions to CUPS, which may not answer, and the pages, drawn at 300 dpi (a fraction of a
// second each), run on a thread of their own while the main thread serves its events.
void TZulGPrinter::printPdfFile(const QString &lFileName, TZulPageOrientation lOrientation)
{
    const QString printer = TTL(QStringLiteral("Drukarka:"));
    const QString untitled = TTL(QStringLiteral("Wydruk"));
    LowLogs(this, printer + QStringLiteral("Printing PDF..."));
    try {
        ZulServeWhile(
            [&] {
                if (!ZulCupsQueues().contains(fLastCom))
                    throw ZulError(QStringLiteral("Printer ") + fLastCom + QStringLiteral(" is not installed!"));
                LowLogs(this, printer + QStringLiteral("  Printer selected: ") + fLastCom);
                ZulPrintPdf({lFileName, fLastCom, lOrientation, untitled}, [&](int32_t lPage) {
                    LowLogs(this, printer + QStringLiteral("  Print page: ") + QString::number(lPage));
                });
            },
            servingStep());
        LowLogs(this, printer + QStringLiteral("Printing done."));
    } catch (const std::exception &e) {
        LowLogs(this, printer + QStringLiteral("Printing failed! Msg: ") + ZulErrorText(e));
        throw;
    }
}

// ---- Logs and state ---------------------------------------------------------------------------

QString TZulGPrinter::TTL(const QString &S)
{
    return ZulTTL(S);
}

void TZulGPrinter::Logs(const QString &S, bool lResult)
{
    if (!fLog)
        return;
    const QString line = TTL(QStringLiteral("Drukarka:")) + QLatin1Char(' ') + S;
    fLog(this, lResult ? line + QStringLiteral(" - SUCCESS") : line + QStringLiteral(" - FAIL ") + LastErrorStr());
}

void TZulGPrinter::LowLogs(TObject *Sender, const QString &S)
{
    if (fLowLog)
        fLowLog(Sender, S);
}

QString TZulGPrinter::ResourceFolder() const
{
    const std::lock_guard<std::mutex> lock(fErrorLock);
    return fResourceFolder;
}

void TZulGPrinter::setResourceFolder(const QString &lFolder)
{
    const std::lock_guard<std::mutex> lock(fErrorLock);
    fResourceFolder = lFolder;
}

QString TZulGPrinter::LastErrorStr() const
{
    const std::lock_guard<std::mutex> lock(fErrorLock);
    return fLastErrorStr;
}

void TZulGPrinter::setLastErrorStr(const QString &lText)
{
    const std::lock_guard<std::mutex> lock(fErrorLock);
    fLastErrorStr = lText;
}
