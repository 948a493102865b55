// The elements of the Novitus XML printers: the text of every query and command the driver
// sends, and the readers of the answers. No I/O: each builder gives an element's text with its
// values escaped, each reader takes the answer element of a reply.
#pragma once

#include "core/ZulDateTime.h"
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include <QList>
#include <QString>

#include <cstdint>

class IXMLNode;

// One sale line. Amounts in whole ten-thousandths, the discount percent in whole hundredths.
struct TZulNovitusItem
{
    QString name;
    int32_t rate = 0; // 0..6 for the rate letters A..G
    int64_t price = 0;
    double quantity = 0;
    QString unit;
    int32_t discountKind = 0; // 1 a discount, 2 a mark-up, other kinds none
    QString discountName;
    int64_t discountPercent = 0;
    int64_t discountValue = 0;
};

// The texts that open an invoice.
struct TZulNovitusInvoice
{
    QString number;
    QString vatId;
    QString buyerAddress; // lines separated by CR, LF, "|" or ","
    QString paymentTerm;  // a date, or "<N> dni" from today
    QString paymentForm;
    QString buyer;
    QString seller;
};

// One line below a document: the device's line identifier and its text.
struct TZulNovitusLine
{
    int32_t id = 0;
    QString text;
};

// What "informacja akcja=urzadzenie" tells.
struct TZulNovitusDeviceInfo
{
    int32_t receiptCount = 0;
    int32_t lastReceipt = 0;
    int32_t lastInvoice = 0;
    QString uniqueNumber;
};

// The open document "informacja akcja=transakcja" reports.
enum class TZulNovitusDocument
{
    None,
    Receipt,
    Invoice,
};

class TZulNovitusElements
{
public:
    TZulNovitusElements() = delete;

    // ---- Queries (the answer element has the query's name) -----------------------------------
    static const QString &VersionQuery();
    static const QString &ClockQuery();
    static const QString &RatesQuery();
    // "naglowek_online" when lOnline.
    static QString HeaderQuery(bool lOnline);
    static QString HeaderName(bool lOnline);
    static const QString &DeviceInfoQuery();
    static const QString &StatusQuery();
    static const QString &CashQuery();
    static const QString &TransactionQuery();
    static const QString &FiscalQuery();

    // ---- Commands ------------------------------------------------------------------------------
    // "DD-MM-YYYY hh:nn".
    static QString setClock(TDateTime lMoment);
    // The text cut to 500 characters, split into lines at "#13#10", CR, LF and "|"; an empty
    // last line is dropped.
    static QString writeHeader(bool lOnline, const QString &lText);
    static QString openDrawer();
    // The count taken as an unsigned byte, at most 20.
    static QString feedPaper(int32_t lLines);
    static QString beep();
    // lName cut to 8 characters goes as the number, lUserName cut to 32 as the name.
    static QString cashier(bool lLogin, const QString &lUserName, const QString &lName);
    // Amounts here and below go with two decimals, halves up: 125050 gives "12.51".
    static QString cashMove(bool lIn, int64_t lAmount);
    static QString periodicReport(TDateTime lFrom, TDateTime lTo);
    // The whole month of lMonth; the month before lToday's when lMonth is 0 or less.
    static QString monthlyReport(TDateTime lMonth, TDateTime lToday);
    // Of lDay when above 0, else of the device's current day.
    static QString dailyReport(TDateTime lDay);
    static QString receiptOpen();
    // The element, and in lBuyer the buyer the close names in online mode (the first line of
    // the address; empty in the offline mode, where every line goes as a "klient" line). A
    // term "<N> dni" is N days after lToday; a term that is no date goes empty.
    static QString invoiceOpen(const TZulNovitusInvoice &lInvoice, bool lOnline, TDateTime lToday, QString &lBuyer);
    // The name cut to lMaxName characters, the unit to 4 ("@" for none), the discount name to 25.
    static QString itemLine(const TZulNovitusItem &lItem, int32_t lMaxName);
    // Kinds: 0 cash, 2 card, 3 cheque, 4 voucher ("bon"), 5 credit, 6 transfer, 7 "voucher",
    // 8 account. The name cut to 25; "przelew" (any case) or "@" sends no name.
    static QString paymentAdd(int32_t lKind, const QString &lName, int64_t lAmount);
    // The document discount: lPercent (hundredths) with two decimals and "%" when above 0,
    // else lValue; empty when neither is above 0.
    static QString documentDiscount(const QString &lName, int64_t lPercent, int64_t lValue);
    // The lines below a document, each a "linia_niefiskalna" element.
    static QString afterLines(const QList<TZulNovitusLine> &lLines);
    // lLines are afterLines' text. The nip and numer_systemowy attributes only when given.
    static QString receiptClose(const QString &lVatId, const QString &lBarCode, int64_t lTotal,
                                const QString &lLines);
    // The nabywca attribute in online mode only.
    static QString invoiceClose(bool lOnline, const QString &lBuyer, int64_t lTotal, const QString &lLines);
    static QString cancel(bool lInvoice);

    // ---- Value formats -------------------------------------------------------------------------
    static QString date(TDateTime lDay);

    // ---- Readers of answers ---------------------------------------------------------------------
    // The version name of an "informacja akcja=wersja" answer; false for another answer.
    static bool version(const IXMLNode &lAnswer, QString &lVersion);
    // The date of an "informacja akcja=data" answer; false when it carries none.
    static bool clock(const IXMLNode &lAnswer, TDateTime &lMoment);
    // Each "stawka" child updates the rate of its letter "A".."G": "23%" 2300, "wolny" 10000.
    static void rates(const IXMLNode &lAnswer, TVATRates &lRates);
    // The texts of the "linia" children, each followed by CR LF.
    static QString headerText(const IXMLNode &lAnswer);
    static TZulNovitusDeviceInfo deviceInfo(const IXMLNode &lAnswer);
    // 5 no paper, else 2 a device error, else -1.
    static int32_t status(const IXMLNode &lAnswer);
    static double cash(const IXMLNode &lAnswer);
    static TZulNovitusDocument document(const IXMLNode &lAnswer);
    static bool fiscal(const IXMLNode &lAnswer);
};
