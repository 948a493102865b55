// TZulGPrinter, the page printer: prints the PDF and HTML documents that come with a job on
// a CUPS queue chosen by name. A PDF is printed page by page as images; an HTML text is laid
// out into a PDF by the HTML engine (framework/html) first and printed the same way.
#pragma once

#include "core/ZulClasses.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "devices/gprinter/ZulPdfPrint.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class TIniFile;

class TZulGPrinter : public TObject
{
public:
    using TProcessMessagesEvent = std::function<void()>;

    // The names of the CUPS queues; getPrinters joins them with "|". On the main thread its
    // events are served while CUPS is asked.
    static QStringList getPrintersArray();
    static QString getPrinters();

    // Notes the settings file in the device log; no key is read. False when lINI is null or
    // lSection empty.
    bool LoadSettings(const TIniFile *lINI, const QString &lSection);
    // The same for section "Settings" of the file lFileName; false when the file does not
    // exist.
    bool LoadSettings(const QString &lFileName);

    // Takes lCom as the queue to print on and marks the printer connected. The queue is
    // looked up when printing, so a queue added later is found. False only while another
    // connection attempt runs.
    bool Connect(const QString &lCom);
    // True when connected, else Connect(LastCom).
    bool AutoConnect();
    // Clears LastErrorStr and marks the printer not connected. Always true.
    bool Disconnect();

    // Prints one document on the queue LastCom names. lType "pdf" (or empty): lData is the PDF
    // file in Base64. "html": lData is the HTML text, laid out on pages lWidth x lHeight mm (0:
    // 210 x 297; both 0: the text's @page size when it names one), turned to landscape when
    // lRotate, with images and style sheets read only from ResourceFolder. The type is
    // compared with regard to case.
    // False with LastErrorStr set when the type is unknown, the queue does not exist, the
    // document cannot be read or laid out, or CUPS refuses the job (in its own words) or does
    // not answer within its bound (see ZulCupsClient.h). Any thread: each print
    // has its own temporary files, and the prints of one printer go out one after another;
    // a print asked for on the thread that is printing on this printer (from the events its
    // wait serves) is refused. An HTML text is laid out apart from this program within its
    // time limit (see ZulHtmlPagesApart.h), and the pages drawn for the queue on a thread of
    // their own, while a caller on the main thread serves its events through ProcEvent.
    [[nodiscard]] bool PrintFileData(const QString &lData, const QString &lType, int32_t lWidth, int32_t lHeight,
                                     bool lRotate);

    static QString TTL(const QString &S);
    // The main log: "Drukarka: " + S, then " - SUCCESS" when lResult, else " - FAIL " and
    // LastErrorStr.
    void Logs(const QString &S, bool lResult);
    // The device log, with this printer as the sender.
    void LowLogs(TObject *Sender, const QString &S);

    // Whether the last print failed for the document itself (an HTML text beyond the bounds of
    // laying it out), so printing it again would fail the same way.
    bool LastDocumentRefused() const { return fDocumentRefused; }
    const QString &LastCom() const { return fLastCom; }
    // The folder HTML documents may take images and style sheets from; empty: none.
    QString ResourceFolder() const;
    void setResourceFolder(const QString &lFolder);
    // The reason the last operation failed; empty after a success.
    QString LastErrorStr() const;
    bool Connected() const { return fConnected; }
    const TLogEvent &Log() const { return fLog; }
    void setLog(TLogEvent lValue) { fLog = std::move(lValue); }
    const TLogEvent &LowLog() const { return fLowLog; }
    void setLowLog(TLogEvent lValue) { fLowLog = std::move(lValue); }
    // Set by the service; run over and over on the main thread while an HTML text is being
    // laid out: it serves the main thread's events, waiting for the next one.
    const TProcessMessagesEvent &ProcEvent() const { return fProcEvent; }
    void setProcEvent(TProcessMessagesEvent lValue) { fProcEvent = std::move(lValue); }

private:
    void printPdfData(const QByteArray &lPdf);
    void printHtml(const QString &lHtml, int32_t lWidth, int32_t lHeight, bool lRotate);
    void printPdfFile(const QString &lFileName, TZulPageOrientation lOrientation);
    TProcessMessagesEvent servingStep() const;
    void setLastErrorStr(const QString &lText);

    QString fLastCom;
    QString fLastErrorStr;
    QString fResourceFolder;
    mutable std::mutex fErrorLock;  // guards fLastErrorStr and fResourceFolder
    std::mutex fPrintLock;          // one document at a time
    std::atomic<std::thread::id> fPrintingThread;  // the thread holding fPrintLock; none when free
    std::atomic<bool> fDocumentRefused{false};
    std::atomic<bool> fConnecting{false};
    std::atomic<bool> fConnected{false};
    TLogEvent fLog;
    TLogEvent fLowLog;
    TProcessMessagesEvent fProcEvent;
};
