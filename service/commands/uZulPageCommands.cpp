// The page printer's and the scanner's commands: the session's page printer and scanner
// chosen and reconnected, documents printed and scans started.
#include "service/commands/uZulCommandCall.h"

#include "core/ZulTranslate.h"
#include "core/ZulUtils.h"
#include "devices/gprinter/uGPrinter.h"
#include "devices/scanner/uScanner.h"
#include "service/uZulPrinterDevices.h"
#include "platform/ZulMainThread.h"

namespace {

// "+OK#", the number of lEntries, "#" and each name followed by "#".
template <class T>
void answerNames(TZulCommandCall &lCall, const TZulDeviceEntries<T> &lEntries)
{
    QString names;
    for (const auto &[name, device] : lEntries)
        names += name + QLatin1Char('#');
    lCall.Ok(QString::number(lEntries.size()) + QLatin1Char('#') + names.trimmed());
}

// "+OK#" and lCurrent's name in lEntries; empty when it is no longer listed.
template <class T>
void answerName(TZulCommandCall &lCall, const TZulDeviceEntries<T> &lEntries, const std::shared_ptr<T> &lCurrent)
{
    QString found;
    for (const auto &[name, device] : lEntries) {
        if (device == lCurrent) {
            found = name;
            break;
        }
    }
    lCall.Ok(found.trimmed());
}

// The first entry whose name is lWanted (any letter case) or whose 1-based place in the list
// is lWanted's number; null when none is.
template <class T>
std::shared_ptr<T> listed(const TZulDeviceEntries<T> &lEntries, const QString &lWanted)
{
    const int32_t place = TZulUtils::S2I(lWanted, 0);
    for (size_t i = 0; i < lEntries.size(); ++i) {
        if (lEntries[i].first.compare(lWanted, Qt::CaseInsensitive) == 0 || static_cast<int32_t>(i) + 1 == place)
            return lEntries[i].second;
    }
    return nullptr;
}

// One argument chooses the session's device from lEntries, by name or number (a miss answers
// lMissing and fails); more keep it. The device then connects afresh and the session's
// document journal is dropped. Only this session's choice changes.
template <class T, class Choose, class Reconnect>
bool setDevice(TZulCommandCall &lCall, const TZulDeviceEntries<T> &lEntries, const QString &lMissing,
               Choose &&lChoose, Reconnect &&lReconnect)
{
    const QStringList &arguments = lCall.Line.Arguments;
    if (arguments.isEmpty()) {
        lCall.ParameterError();
        return false;
    }
    if (arguments.size() == 1) {
        std::shared_ptr<T> chosen = listed(lEntries, arguments[0]);
        if (!chosen) {
            lCall.ErrorText(ZulTTL(lMissing));
            return false;
        }
        lChoose(std::move(chosen));
    }
    lReconnect();
    lCall.Session.Journal().Clear();
    lCall.Ok();
    return false;
}

// ---- Page printer -------------------------------------------------------------------------

TZulGPrinter &sessionGPrinter(const TZulCommandCall &lCall)
{
    return *lCall.Session.GPrinter();
}

// "+OK#" when lPrinted, else "+ERR#" and the page printer's error.
bool answerPrinted(TZulCommandCall &lCall, bool lPrinted)
{
    if (lPrinted)
        lCall.Ok(QString());
    else
        lCall.ErrorText(sessionGPrinter(lCall).LastErrorStr());
    return false;
}

bool cmdGPrinters(TZulCommandCall &lCall)
{
    answerNames(lCall, lCall.Host.GPrinters());
    return false;
}

bool cmdSetGPrinter(TZulCommandCall &lCall)
{
    return setDevice(
        lCall, lCall.Host.GPrinters(), QStringLiteral("Nie odnaleziono drukarki o tej nazwie!"),
        [&](std::shared_ptr<TZulGPrinter> lPrinter) { lCall.Session.setGPrinter(std::move(lPrinter)); },
        [&] {
            TZulGPrinter &printer = sessionGPrinter(lCall);
            static_cast<void>(printer.Disconnect());
            static_cast<void>(printer.AutoConnect());
        });
}

bool cmdGPrinter(TZulCommandCall &lCall)
{
    answerName(lCall, lCall.Host.GPrinters(), lCall.Session.GPrinter());
    return false;
}

// The whole argument text is the document, Base64 included.
bool cmdPrintPdf(TZulCommandCall &lCall)
{
    return answerPrinted(lCall, sessionGPrinter(lCall).PrintFileData(lCall.Line.WholeArgumentText(),
                                                                     QStringLiteral("pdf"), 0, 0, false));
}

// Width, height and rotation, then the HTML: everything after the third "#", so the HTML's
// own "#" (entities, colours) and "[...]" stay part of it.
bool cmdPrintHtml(TZulCommandCall &lCall)
{
    const QString text = lCall.Line.WholeArgumentText();
    const QString width = text.section(QLatin1Char('#'), 0, 0);
    const QString height = text.section(QLatin1Char('#'), 1, 1);
    const QString rotate = text.section(QLatin1Char('#'), 2, 2);
    const QString html = text.section(QLatin1Char('#'), 3);
    if (html.isEmpty()) {
        lCall.ParameterError();
        return false;
    }
    return answerPrinted(lCall, sessionGPrinter(lCall).PrintFileData(html, QStringLiteral("html"),
                                                                     TZulUtils::S2I(width, 0),
                                                                     TZulUtils::S2I(height, 0), TZulUtils::S2B(rotate)));
}

// ---- Scanner --------------------------------------------------------------------------------

TZulScanner &sessionScanner(const TZulCommandCall &lCall)
{
    return *lCall.Session.Scanner();
}

bool cmdScanners(TZulCommandCall &lCall)
{
    answerNames(lCall, lCall.Host.Scanners());
    return false;
}

// The scanner's device is opened and closed on the main thread, where its scans run.
bool cmdSetScanner(TZulCommandCall &lCall)
{
    return setDevice(
        lCall, lCall.Host.Scanners(), QStringLiteral("Nie odnaleziono skanera o tej nazwie!"),
        [&](std::shared_ptr<TZulScanner> lScanner) { lCall.Session.setScanner(std::move(lScanner)); },
        [&] {
            TZulScanner &scanner = sessionScanner(lCall);
            ZulRunOnMainThread([&scanner] {
                static_cast<void>(scanner.Disconnect());
                static_cast<void>(scanner.AutoConnect());
            });
        });
}

bool cmdScanner(TZulCommandCall &lCall)
{
    answerName(lCall, lCall.Host.Scanners(), lCall.Session.Scanner());
    return false;
}

// The scanner's window shows unless the first argument reads as no; the answer is the id of
// the scan's document row.
bool cmdScan(TZulCommandCall &lCall)
{
    const QString flag = lCall.Line.Arguments.value(0);
    const bool showWindow = flag.isEmpty() || TZulUtils::S2B(flag);
    TZulScanner &scanner = sessionScanner(lCall);
    const int64_t id = scanner.Scan(showWindow, lCall.Session.Source());
    if (id == 0) {
        lCall.ErrorText(scanner.LastErrorStr());
        return false;
    }
    lCall.Ok(QString::number(id));
    return false;
}

constexpr TZulCommandGuard kPermission = TZulCommandGuard::Permission;
constexpr TZulCommandGuard kGPrinter = TZulCommandGuard::PermissionAndGPrinter;
constexpr TZulCommandGuard kScanner = TZulCommandGuard::PermissionAndScanner;

const TZulCommandEntry kCommands[] = {
    {"GPRINTERS", kPermission, &cmdGPrinters, "the number of page printers and each one's name#"},
    {"SCANNERS", kPermission, &cmdScanners, "the number of scanners and each one's name#"},
    {"SETGPRINTER", kGPrinter, &cmdSetGPrinter, "chooses the page printer by name or number and connects it again"},
    {"SETSCANNER", kScanner, &cmdSetScanner, "chooses the scanner by name or number and connects it again"},
    {"GPRINTER", kGPrinter, &cmdGPrinter, "the page printer's name"},
    {"SCANNER", kScanner, &cmdScanner, "the scanner's name"},
    {"SCAN", kScanner, &cmdScan, "starts a scan, its window shown unless #0: the id of its document row"},
    {"PRINTPDF", kGPrinter, &cmdPrintPdf, "prints a PDF document given in Base64 on the page printer"},
    {"PRINTHTML", kGPrinter, &cmdPrintHtml, "prints width#height#rotate#HTML on the page printer"},
};

} // namespace

std::span<const TZulCommandEntry> ZulPageCommands()
{
    return kCommands;
}
