// A simulated Farex printer behind the C functions of the printer maker's library fprnuser:
// status, rate and command replies in the printer's reply layouts, receipt numbering, errors
// a test injects, and a journal of every call. Two extra functions steer it from a test:
// FprnSimControl and FprnSimJournal.
#include "platform/ZulSimControl.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#define FPRN_EXPORT extern "C" __attribute__((visibility("default")))

struct TReturnValues
{
    int32_t P[7];
};

namespace {

struct Failure
{
    int32_t p0 = 0;
    int32_t p1 = 0;
    int32_t times = 1;  // calls left to fail
};

struct Printer
{
    bool open = false;
    bool receiptOpen = false;
    double saleTotal = 0;  // of the open receipt
    double paidTotal = 0;
    bool fiscal = true;
    int64_t receiptNumber = 41;
    int32_t rates[7] = {2300, 800, 500, 0, 0, 0, -1};  // -1: a slot without a rate
    std::string clock = "12122026102030";  // ddmmyyyyhhmmss
    std::string version = "1.07";
    std::map<std::string, Failure> failures;  // one-shot, by function name
    std::map<std::string, int> shortReplies;  // one-shot reply lengths, by function name
    std::string journal;
};

std::mutex gMutex;
Printer gPrinter;

std::string amount(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// Copies reply into the caller's buffer (at most its size) and reports the length written.
void reply(const std::string &name, std::string text, char *buffer, int32_t *bufLen)
{
    const auto cut = gPrinter.shortReplies.find(name);
    if (cut != gPrinter.shortReplies.end()) {
        text.resize(static_cast<size_t>(cut->second));
        gPrinter.shortReplies.erase(cut);
    }
    if (!buffer || !bufLen)
        return;
    const size_t room = *bufLen > 0 ? static_cast<size_t>(*bufLen) : 0;
    const size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), n);
    *bufLen = static_cast<int32_t>(n);
}

// Journals the call and fills the result record; false when an injected error answers it.
bool begin(const std::string &name, const std::string &args, TReturnValues *result, char *buffer, int32_t *bufLen)
{
    gPrinter.journal += name + (args.empty() ? "" : " " + args) + "\n";
    if (result)
        std::memset(result, 0, sizeof *result);
    if (bufLen && !gPrinter.open) {
        if (result)
            result->P[0] = -1;
        reply(name, "", buffer, bufLen);
        return false;
    }
    const auto fail = gPrinter.failures.find(name);
    if (fail == gPrinter.failures.end())
        return true;
    if (result) {
        result->P[0] = fail->second.p0;
        result->P[1] = fail->second.p1;
    }
    if (--fail->second.times <= 0)
        gPrinter.failures.erase(fail);
    reply(name, "E", buffer, bufLen);
    return false;
}

// The software status: 48 bytes, the clock at 3-16, the receipt number at 17-22, the open
// receipt flag at 35 and the version at 44-47 (1-based).
std::string softwareStatus()
{
    char number[16];
    std::snprintf(number, sizeof number, "%06lld", static_cast<long long>(gPrinter.receiptNumber % 1000000));
    std::string text = "O0" + gPrinter.clock + number;  // 22 bytes
    text += std::string(12, '0');                          // 23-34
    text += gPrinter.receiptOpen ? '1' : '0';               // 35
    text += std::string(8, '0');                            // 36-43
    text += (gPrinter.version + "    ").substr(0, 4);      // 44-47
    text += '0';                                            // 48
    return text;
}

// The hardware status: 62 bytes, byte 26 "0" in fiscal mode.
std::string hardwareStatus()
{
    std::string text = "O0" + std::string(60, '0');
    text[25] = gPrinter.fiscal ? '0' : '1';
    return text;
}

std::string taxRates()
{
    std::string text = "O0";
    for (const int32_t rate : gPrinter.rates) {
        char group[16];
        // Four characters per rate: larger values do not fit and are cut to 9999.
        std::snprintf(group, sizeof group, "%04d", static_cast<int>(rate < -999 ? -999 : rate > 9999 ? 9999 : rate));
        text += group;
    }
    return text;
}

std::string str(const char *text)
{
    return text ? text : "";
}

// A plain command: journal, injected error, then "O0" as the reply.
void command(const std::string &name, const std::string &args, TReturnValues *result, char *buffer, int32_t *bufLen)
{
    const std::lock_guard lock(gMutex);
    if (begin(name, args, result, buffer, bufLen))
        reply(name, "O0", buffer, bufLen);
}

// Applies one "key=value" setting of FprnSimControl; false for an unknown key.
bool control(const std::string &key, const std::string &value)
{
    if (key == "reset") {
        gPrinter = Printer();
    } else if (key == "rates") {
        int32_t r[7] = {};
        if (ZulSimIntegers(value, r, 7) != 7)
            return false;
        std::memcpy(gPrinter.rates, r, sizeof r);
    } else if (key == "fail") {  // fail=name,P0,P1[,times]
        std::string function;
        int32_t n[3] = {0, 0, Failure().times};
        if (ZulSimNamedIntegers(value, function, n, 3) < 2)
            return false;
        gPrinter.failures[function] = Failure{.p0 = n[0], .p1 = n[1], .times = n[2]};
    } else if (key == "short") {  // short=name,length
        std::string function;
        int32_t length = 0;
        if (ZulSimNamedIntegers(value, function, &length, 1) != 1 || length < 0)
            return false;
        gPrinter.shortReplies[function] = length;
    } else if (key == "clock" && value.size() == 14) {
        gPrinter.clock = value;
    } else if (key == "receipt") {
        gPrinter.receiptOpen = value == "1";
    } else if (key == "number") {
        gPrinter.receiptNumber = std::atoll(value.c_str());
    } else if (key == "fiscal") {
        gPrinter.fiscal = value == "1";
    } else if (key == "version") {
        gPrinter.version = value;
    } else if (key == "journal") {
        gPrinter.journal.clear();
    } else {
        return false;
    }
    return true;
}

}  // namespace

// ---- Test control ------------------------------------------------------------------------------

// Steers the simulation with one "key=value" text: reset, rates=A,..,G (hundredths of a
// percent), fail=function,P0,P1[,times] (the next call, or that many, of the function fail:
// OpenFPrn then returns -1), short=function,length
// (its next reply is cut), clock=ddmmyyyyhhmmss, receipt=0|1, number=N, fiscal=0|1,
// version=xxxx, journal (clears the journal). Returns 0, or -1 for a text it does not know.
FPRN_EXPORT int32_t FprnSimControl(const char *setting)
{
    const std::lock_guard lock(gMutex);
    const TZulSimSetting s = TZulSimSetting::Parse(setting);
    return control(s.key, s.value) ? 0 : -1;
}

// Copies the journal (one line per call: the function's name, then its arguments joined by
// "|") into buffer, zero-terminated and cut to size. Returns the journal's full length.
FPRN_EXPORT int32_t FprnSimJournal(char *buffer, int32_t size)
{
    const std::lock_guard lock(gMutex);
    return ZulSimCopyJournal(gPrinter.journal, buffer, size);
}

// ---- The library's functions -------------------------------------------------------------------

FPRN_EXPORT int32_t OpenFPrn(const char *port, int32_t baud)
{
    const std::lock_guard lock(gMutex);
    gPrinter.journal += "OpenFPrn " + str(port) + "|" + std::to_string(baud) + "\n";
    const auto fail = gPrinter.failures.find("OpenFPrn");
    if (fail != gPrinter.failures.end()) {
        if (--fail->second.times <= 0)
            gPrinter.failures.erase(fail);
        return -1;
    }
    gPrinter.open = true;
    return 0;
}

FPRN_EXPORT int32_t CloseFPrn()
{
    const std::lock_guard lock(gMutex);
    gPrinter.journal += "CloseFPrn\n";
    const bool wasOpen = gPrinter.open;
    gPrinter.open = false;
    return wasOpen ? 0 : -1;
}

FPRN_EXPORT void cmHardwareStatus(TReturnValues *result, char *buffer, int32_t *bufLen)
{
    const std::lock_guard lock(gMutex);
    if (begin("cmHardwareStatus", "", result, buffer, bufLen))
        reply("cmHardwareStatus", hardwareStatus(), buffer, bufLen);
}

FPRN_EXPORT void cmSoftwareStatus(TReturnValues *result, char *buffer, int32_t *bufLen)
{
    const std::lock_guard lock(gMutex);
    if (begin("cmSoftwareStatus", "", result, buffer, bufLen))
        reply("cmSoftwareStatus", softwareStatus(), buffer, bufLen);
}

FPRN_EXPORT void cmUploadTaxRate(TReturnValues *result, char *buffer, int32_t *bufLen)
{
    const std::lock_guard lock(gMutex);
    if (begin("cmUploadTaxRate", "", result, buffer, bufLen))
        reply("cmUploadTaxRate", taxRates(), buffer, bufLen);
}

FPRN_EXPORT void cmReceiveCash(TReturnValues *result, double value, char *buffer, int32_t *bufLen)
{
    command("cmReceiveCash", amount(value), result, buffer, bufLen);
}

FPRN_EXPORT void cmPaidOut(TReturnValues *result, double value, char *buffer, int32_t *bufLen)
{
    command("cmPaidOut", amount(value), result, buffer, bufLen);
}

FPRN_EXPORT void cmReceiptCancel(TReturnValues *result, const char *text, char *buffer, int32_t *bufLen)
{
    const std::lock_guard lock(gMutex);
    if (!begin("cmReceiptCancel", str(text), result, buffer, bufLen))
        return;
    gPrinter.receiptOpen = false;
    gPrinter.saleTotal = gPrinter.paidTotal = 0;
    reply("cmReceiptCancel", "O0", buffer, bufLen);
}

FPRN_EXPORT void cmSaleItem(TReturnValues *result, double quantity, const char *unit, double price,
                            const char *rateIndex, const char *name, int32_t z1, int32_t z2, int32_t z3,
                            char *buffer, int32_t *bufLen)
{
    const std::lock_guard lock(gMutex);
    const std::string args = amount(quantity) + "|" + str(unit) + "|" + amount(price) + "|" + str(rateIndex) + "|"
                             + str(name) + "|" + std::to_string(z1) + "|" + std::to_string(z2) + "|"
                             + std::to_string(z3);
    if (!begin("cmSaleItem", args, result, buffer, bufLen))
        return;
    gPrinter.receiptOpen = true;
    gPrinter.saleTotal += quantity * price;
    reply("cmSaleItem", "O0", buffer, bufLen);
}

FPRN_EXPORT void cmSetSysNum(TReturnValues *result, const char *number, char *buffer, int32_t *bufLen)
{
    command("cmSetSysNum", std::string(1, '[').append(str(number)).append(1, ']'), result, buffer, bufLen);
}

// Payments close the open receipt, and count it, once they cover its sale.
FPRN_EXPORT void cmPayment(TReturnValues *result, int32_t kind, const char *name, double value, char *buffer,
                           int32_t *bufLen)
{
    const std::lock_guard lock(gMutex);
    if (!begin("cmPayment", std::to_string(kind) + "|" + str(name) + "|" + amount(value), result, buffer, bufLen))
        return;
    gPrinter.paidTotal += value;
    if (gPrinter.receiptOpen && gPrinter.paidTotal + 0.00005 >= gPrinter.saleTotal) {
        gPrinter.receiptOpen = false;
        gPrinter.saleTotal = gPrinter.paidTotal = 0;
        ++gPrinter.receiptNumber;
    }
    reply("cmPayment", "O0", buffer, bufLen);
}

FPRN_EXPORT void cmOpenDrawer(TReturnValues *result, char *buffer, int32_t *bufLen)
{
    command("cmOpenDrawer", "", result, buffer, bufLen);
}

FPRN_EXPORT void cmCashInDrawer(TReturnValues *result, char *buffer, int32_t *bufLen)
{
    command("cmCashInDrawer", "", result, buffer, bufLen);
}

FPRN_EXPORT void cmZReport(TReturnValues *result, char *buffer, int32_t *bufLen)
{
    command("cmZReport", "", result, buffer, bufLen);
}

FPRN_EXPORT void cmMemReportMonthly(TReturnValues *result, int32_t one, int32_t month, int32_t year, char *buffer,
                                    int32_t *bufLen)
{
    command("cmMemReportMonthly", std::to_string(one) + "|" + std::to_string(month) + "|" + std::to_string(year),
            result, buffer, bufLen);
}

FPRN_EXPORT void cmMemReportByDate(TReturnValues *result, int32_t kind, int32_t d1, int32_t m1, int32_t y1,
                                   int32_t d2, int32_t m2, int32_t y2, char *buffer, int32_t *bufLen)
{
    std::string args = std::to_string(kind);
    for (const int32_t v : {d1, m1, y1, d2, m2, y2})
        args.append(1, '|').append(std::to_string(v));
    command("cmMemReportByDate", args, result, buffer, bufLen);
}
