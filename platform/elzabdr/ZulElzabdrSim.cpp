// A simulated Elzab printer behind the C functions of elzabdr, the printer maker's library:
// the port, the device name, clock and rates, documents and their payments, error codes with
// their messages, errors a test injects, and a journal of every call. Two extra functions steer
// it from a test: ElzabSimControl and ElzabSimJournal.
//
// Every function returns 0 for success and an error code above 0 (negative: nothing was done).
// A text buffer the library fills holds at most TextBufferSize bytes, its terminating zero
// included. Texts are single-byte Windows-1250.
#include "platform/ZulSimControl.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#define ELZAB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t TextBufferSize = 256;

// The library's error codes and their messages (Windows-1250 bytes).
constexpr int32_t ErrPortClosed = 1;
constexpr int32_t ErrNoAnswer = 2;
constexpr int32_t ErrNoDocument = 3;
constexpr int32_t ErrBadRate = 4;

const std::map<int32_t, std::string> &messages()
{
    static const std::map<int32_t, std::string> table = {
        {ErrPortClosed, "Port drukarki nie jest otwarty"},
        {ErrNoAnswer, "Przekroczony czas oczekiwania na odpowied\x9f drukarki"},  // odpowiedź
        {ErrNoDocument, "Brak otwartego dokumentu"},
        {ErrBadRate, "Nieprawid\xb3owa stawka VAT"},                              // Nieprawidłowa
        {5, "Brak papieru"},
        {6, "Zape\xb3niona pami\xea\xe6 fiskalna"},                               // Zapełniona pamięć
    };
    return table;
}

struct Failure
{
    int32_t code = 0;
    int32_t times = 1;  // calls left to fail
};

enum class Document { None, Receipt, Invoice };

struct Printer
{
    bool open = false;
    std::string version = "6.40";
    std::string name = "ELZAB Mera";
    std::string clock = "26.12.13;10:20";  // yy.mm.dd;hh:mm
    int32_t clockResult = 0;               // what pReadClock returns when no failure is set
    int32_t rates[7] = {2300, 800, 500, 0, 10000, -1, -1};
    int32_t rateCount = 5;
    int32_t receiptNumber = 41;
    Document document = Document::None;
    std::map<std::string, Failure> failures;  // by function name
    std::string journal;
};

std::mutex gMutex;
Printer gPrinter;

std::string str(const char *text)
{
    return text ? std::string(text) : std::string();
}

std::string num(int32_t value)
{
    return std::to_string(value);
}

// Copies text, cut to the buffer, into it with its terminating zero.
void fill(char *buffer, const std::string &text)
{
    if (!buffer)
        return;
    const size_t n = text.size() < TextBufferSize - 1 ? text.size() : TextBufferSize - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Journals the call; the injected error, or ErrPortClosed for a device call on a closed port,
// or 0 to go on.
int32_t begin(const std::string &name, const std::string &args, bool device = true)
{
    gPrinter.journal += name + (args.empty() ? "" : " " + args) + "\n";
    const auto fail = gPrinter.failures.find(name);
    if (fail != gPrinter.failures.end()) {
        const int32_t code = fail->second.code;
        if (--fail->second.times <= 0)
            gPrinter.failures.erase(fail);
        return code;
    }
    return device && !gPrinter.open ? ErrPortClosed : 0;
}

// A call that needs an open document.
int32_t inDocument(const std::string &name, const std::string &args)
{
    const int32_t code = begin(name, args);
    if (code != 0)
        return code;
    return gPrinter.document == Document::None ? ErrNoDocument : 0;
}

int32_t command(const std::string &name, const std::string &args)
{
    const std::lock_guard lock(gMutex);
    return begin(name, args);
}

// Applies one "key=value" setting of ElzabSimControl; false for an unknown key.
bool control(const std::string &key, const std::string &value)
{
    if (key == "reset") {
        gPrinter = Printer();
    } else if (key == "rates") {  // rates=count,A,..,G
        int32_t r[8] = {};
        if (ZulSimIntegers(value, r, 8) != 8)
            return false;
        gPrinter.rateCount = r[0];
        std::memcpy(gPrinter.rates, r + 1, sizeof gPrinter.rates);
    } else if (key == "fail") {  // fail=function,code[,times]
        std::string function;
        int32_t n[2] = {0, Failure().times};
        if (ZulSimNamedIntegers(value, function, n, 2) < 1)
            return false;
        gPrinter.failures[function] = Failure{.code = n[0], .times = n[1]};
    } else if (key == "name") {
        gPrinter.name = value;
    } else if (key == "clock") {
        gPrinter.clock = value;
    } else if (key == "clockresult") {
        gPrinter.clockResult = std::atoi(value.c_str());
    } else if (key == "number") {
        gPrinter.receiptNumber = std::atoi(value.c_str());
    } else if (key == "journal") {
        gPrinter.journal.clear();
    } else {
        return false;
    }
    return true;
}

}  // namespace

// ---- Test control ------------------------------------------------------------------------------

// Steers the simulation with one "key=value" text: reset, rates=count,A,..,G (hundredths of a
// percent, 10000 exempt, negative unused), fail=function,code[,times] (the next call, or that
// many, of the function return code), name=device name, clock=yy.mm.dd;hh:mm,
// clockresult=N (pReadClock's result), number=N, journal (clears the journal). Returns 0, or
// -1 for a text it does not know.
ELZAB_EXPORT int32_t ElzabSimControl(const char *setting)
{
    const std::lock_guard lock(gMutex);
    const TZulSimSetting s = TZulSimSetting::Parse(setting);
    return control(s.key, s.value) ? 0 : -1;
}

// Copies the journal (one call a line: the name, a space and the arguments separated by "|")
// into buffer, at most size - 1 bytes and a zero; returns the journal's whole length.
ELZAB_EXPORT int32_t ElzabSimJournal(char *buffer, int32_t size)
{
    const std::lock_guard lock(gMutex);
    return ZulSimCopyJournal(gPrinter.journal, buffer, size);
}

// ---- Library and port ----------------------------------------------------------------------------

ELZAB_EXPORT int32_t pDllVersion(char *text)
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("pDllVersion", "", false);
    if (code == 0)
        fill(text, gPrinter.version);
    return code;
}

ELZAB_EXPORT int32_t ClearDebugMode()
{
    const std::lock_guard lock(gMutex);
    return begin("ClearDebugMode", "", false);
}

ELZAB_EXPORT int32_t CommunicationInit(int32_t port, int32_t rate, int32_t timeout)
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("CommunicationInit", num(port) + "|" + num(rate) + "|" + num(timeout), false);
    if (code == 0)
        gPrinter.open = port > 0;
    return code != 0 ? code : (gPrinter.open ? 0 : ErrPortClosed);
}

ELZAB_EXPORT int32_t CommunicationEnd()
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("CommunicationEnd", "", false);
    gPrinter.open = false;
    return code;
}

ELZAB_EXPORT int32_t pDeviceName(char *text)
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("pDeviceName", "");
    if (code == 0)
        fill(text, gPrinter.name);
    return code;
}

ELZAB_EXPORT int32_t pErrMessage(int32_t error, char *text)
{
    const std::lock_guard lock(gMutex);
    const auto found = messages().find(error);
    fill(text, found != messages().end() ? found->second : "Nieznany b\xb3\xb9\x64");  // Nieznany błąd
    return 0;
}

// ---- Clock and rates -------------------------------------------------------------------------------

ELZAB_EXPORT int32_t pReadClock(char *text)
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("pReadClock", "");
    if (code != 0)
        return code;
    if (gPrinter.clockResult == 0)
        fill(text, gPrinter.clock);
    return gPrinter.clockResult;
}

ELZAB_EXPORT int32_t ChangeTime(int32_t hour, int32_t minute)
{
    return command("ChangeTime", num(hour) + "|" + num(minute));
}

ELZAB_EXPORT int32_t ReadVAT(int32_t *count, int32_t *a, int32_t *b, int32_t *c, int32_t *d, int32_t *e, int32_t *f,
                             int32_t *g)
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("ReadVAT", "");
    if (code != 0)
        return code;
    int32_t *out[7] = {a, b, c, d, e, f, g};
    for (int i = 0; i < 7; ++i)
        if (out[i])
            *out[i] = gPrinter.rates[i];
    if (count)
        *count = gPrinter.rateCount;
    return 0;
}

ELZAB_EXPORT int32_t SetVAT(int32_t *count, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                            int32_t g)
{
    const std::lock_guard lock(gMutex);
    const int32_t rates[7] = {a, b, c, d, e, f, g};
    std::string args = num(count ? *count : -1);
    for (const int32_t rate : rates)
        args.append(1, '|').append(num(rate));
    const int32_t code = begin("SetVAT", args);
    if (code != 0)
        return code;
    std::memcpy(gPrinter.rates, rates, sizeof rates);
    if (count)
        gPrinter.rateCount = *count;
    return 0;
}

// ---- Documents -----------------------------------------------------------------------------------

ELZAB_EXPORT int32_t ReceiptCancel()
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("ReceiptCancel", "");
    if (code == 0)
        gPrinter.document = Document::None;
    return code;
}

ELZAB_EXPORT int32_t ErasePayments()
{
    return command("ErasePayments", "");
}

ELZAB_EXPORT int32_t EraseLines()
{
    return command("EraseLines", "");
}

ELZAB_EXPORT int32_t ReceiptBegin()
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("ReceiptBegin", "");
    if (code == 0)
        gPrinter.document = Document::Receipt;
    return code;
}

ELZAB_EXPORT int32_t pInvoiceBegin(const char *number, const char *line1, const char *line2, const char *line3,
                                   const char *line4, const char *line5, const char *line6, const char *vatId)
{
    const std::lock_guard lock(gMutex);
    std::string args = str(number);
    for (const char *text : {line1, line2, line3, line4, line5, line6, vatId})
        args.append(1, '|').append(str(text));
    const int32_t code = begin("pInvoiceBegin", args);
    if (code == 0)
        gPrinter.document = Document::Invoice;
    return code;
}

// kind 1 is a sale; rate 1 to 7 is A to G; quantity in units of 10^-places; price in hundredths.
ELZAB_EXPORT int32_t pReceiptItem(int32_t kind, const char *name, int32_t rate, int32_t flags, int32_t quantity,
                                  int32_t places, const char *unit, int32_t price, int32_t *result)
{
    const std::lock_guard lock(gMutex);
    const std::string args = num(kind) + "|" + str(name) + "|" + num(rate) + "|" + num(flags) + "|" + num(quantity)
                             + "|" + num(places) + "|" + str(unit) + "|" + num(price);
    int32_t code = inDocument("pReceiptItem", args);
    if (code == 0 && (rate < 1 || rate > 7 || gPrinter.rates[rate - 1] < 0))
        code = ErrBadRate;
    if (result)
        *result = code;
    return code;
}

ELZAB_EXPORT int32_t pSendPayment(int32_t number, const char *name, int32_t amount, int32_t change)
{
    const std::lock_guard lock(gMutex);
    return inDocument("pSendPayment", num(number) + "|" + str(name) + "|" + num(amount) + "|" + num(change));
}

// Closes the open document and counts it; with none open it ends the lines after the last one.
ELZAB_EXPORT int32_t ReceiptEnd(int32_t flags)
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("ReceiptEnd", num(flags));
    if (code == 0 && gPrinter.document != Document::None) {
        gPrinter.document = Document::None;
        ++gPrinter.receiptNumber;
    }
    return code;
}

ELZAB_EXPORT int32_t pFillLines(int32_t type, const char *text, int32_t *result)
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("pFillLines", num(type) + "|" + str(text));
    if (result)
        *result = code;
    return code;
}

ELZAB_EXPORT int32_t ReceiptNumber(int32_t *number)
{
    const std::lock_guard lock(gMutex);
    const int32_t code = begin("ReceiptNumber", "");
    if (code == 0 && number)
        *number = gPrinter.receiptNumber;
    return code;
}

// ---- Printer actions and reports -------------------------------------------------------------------

ELZAB_EXPORT int32_t WriteLineFeed(int32_t lines)
{
    return command("WriteLineFeed", num(lines));
}

ELZAB_EXPORT int32_t OpenDrawer(int32_t drawer)
{
    return command("OpenDrawer", num(drawer));
}

ELZAB_EXPORT int32_t DailyReport(int32_t flags)
{
    return command("DailyReport", num(flags));
}

ELZAB_EXPORT int32_t MonthlyReport(int32_t flags, int32_t year, int32_t month)
{
    return command("MonthlyReport", num(flags) + "|" + num(year) + "|" + num(month));
}

ELZAB_EXPORT int32_t PeriodReport(int32_t kind, int32_t year1, int32_t month1, int32_t day1, int32_t year2,
                                  int32_t month2, int32_t day2)
{
    std::string args = num(kind);
    for (const int32_t v : {year1, month1, day1, year2, month2, day2})
        args.append(1, '|').append(num(v));
    return command("PeriodReport", args);
}
