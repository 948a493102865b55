// The receipt document: the XML job format that carries fiscal receipts, invoices, page
// documents and command sets, read into plain structures. TZulReceiptReader reads a job
// text (as data: no includes, no scripts) or one parsed `receipt` element.
#pragma once

#include "devices/fiscal/front/ZulLineAdjustment.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class IXMLNode;

// A sale line. Amounts are rounded half up: money to 2 decimals, the quantity to 5.
struct TZulReceiptItem
{
    QString Name;
    QString VatRate = QStringLiteral("23");
    double Price = 0;
    double Quantity = 1;
    double Total = 0;            // given, else price times quantity
    QString Unit;
    QString Pkwiu;
    QString Desc;
    int32_t Discount = 0;        // kind as the fiscal-printer front defines it; 0 with a value becomes 1
    QString DiscountName;
    double DiscountValue = 0;
    double DiscountValueProc = 0;

    // The line's one discount or mark-up, as the printer is sent it.
    TZulLineAdjustment Adjustment() const;
};

// An extra line printed after the fiscal part.
struct TZulReceiptLine
{
    QString Caption;
    int32_t Code = 25;
    bool DoubleHeight = false;   // only `sh` "T"

    // The text to print: the caption, after "[DBLHEIGHT]" for double height; empty when
    // the caption is empty (nothing is printed).
    QString PrintedText() const;
};

enum class TZulReceiptCommandAction
{
    Run,           // run the line as written
    ClearResults,  // clear the answers gathered so far
    Ignore,        // "EXECUTE" and "#EXECUTE"
};

// What a command line asks of the one running it: "CLEARRESULTS", "CLEARRESULT" (with or
// without "#") clear, "EXECUTE" and "#EXECUTE" are ignored, any other line runs. Letter case
// and surrounding blanks do not count.
TZulReceiptCommandAction ZulCommandActionOf(const QString &lLine);

// One line of the command language.
struct TZulReceiptCommand
{
    QString Name;
    TZulReceiptCommandAction Action = TZulReceiptCommandAction::Run;
};

// An attached document for a page printer.
struct TZulReceiptFile
{
    QString Type;      // the data's kind as the page printer knows it ("pdf", "html")
    int32_t Width = 0;
    int32_t Height = 0;
    bool Rotate = false;
    QString Data;
};

// The `type` attribute; any text other than the three known ones is Unknown.
enum class TZulReceiptType
{
    Unknown,
    Receipt,
    Invoice,
    Document,
};

// The type `type` names, in any letter case: empty is a receipt.
TZulReceiptType ZulReceiptTypeOf(const QString &lType);

// What the document does when carried out; its commands run after either part.
enum class TZulReceiptKind
{
    Fiscal,    // a receipt or invoice: has items
    Page,      // has files, or type "document"
    Commands,  // neither: only its commands run
};

struct TZulReceiptPayments
{
    double Cash = 0;
    double Card = 0;
    double Other = 0;
};

// One `receipt` element.
struct TZulReceipt
{
    QString Id;
    QString Step = QStringLiteral("1");
    QString TypeText;                          // `type` as written, trimmed
    TZulReceiptType Type = TZulReceiptType::Receipt;
    QString Printer;                           // trimmed; may start with "@"; empty for the current device
    QString Barcode;
    QString VatId;
    double Cash = 0;                           // -1: the whole total
    double Card = 0;
    double Other = 0;
    QString OtherName;
    QString DiscountName;
    int32_t DiscountType = 0;
    double DiscountValue = 0;
    bool HasTotal = false;
    double Total = 0;                          // only when HasTotal
    QString Symbol;
    bool Terminal = false;                     // only `terminal` "true"
    QString PrintConfirm;
    // Invoice data.
    QString NoDoc;
    QString Buyer;
    QString PaymentDate;
    QString PaymentForm;
    QString Person1;
    QString Person2;
    int32_t InvoiceType = 0;

    std::vector<TZulReceiptItem> Items;
    std::vector<TZulReceiptLine> Lines;
    std::vector<TZulReceiptCommand> Commands;  // those with a name, in document order
    std::vector<TZulReceiptFile> Files;

    TZulReceiptKind Kind() const;
    // The items' running sum: each line total with its adjustment (a discount less, a mark-up
    // more, a percentage rounded once on its amount), to 2 decimals after every line.
    double ItemsSum() const;
    // `total` when given, else ItemsSum.
    double DocumentTotal() const;
    // The payments with -1 resolved against DocumentTotal, in the order cash, card, other:
    // a -1 takes the whole total and zeroes the other two, so the last -1 wins.
    TZulReceiptPayments Payments() const;
};

struct TZulReceiptDocument
{
    std::vector<TZulReceipt> Receipts;  // every `receipt` of every `receipts`, in document order
};

// Calls lVisit with every `receipt` element of every `receipts` element under lRoot, in
// document order, until it answers false. False when lVisit stopped it.
bool ZulForEachReceipt(const IXMLNode &lRoot, const std::function<bool(const IXMLNode &lReceipt)> &lVisit);

class TZulReceiptReader
{
public:
    TZulReceiptReader() = delete;

    // Reads the job text lCode. lPrinterName is the device named by the channel, used when
    // a `receipt` has no `printer`. True with lDocument filled and lError empty; false with
    // lDocument empty and lError saying why: the text is refused by the XML reader, has no
    // root element ("Nieprawidłowa struktura pliku!"), its root is not `root`
    // ("Nierozpoznany format pliku XML!"), it has no `receipts` or no `receipt`, or an
    // amount is present but unreadable or out of range (ReadReceipt). Never raises.
    [[nodiscard]] static bool Read(const QString &lCode, const QString &lPrinterName,
                                   TZulReceiptDocument &lDocument, QString &lError);
    // Reads one `receipt` element; lNumber (from 1) names it in error texts. True with
    // lReceipt filled; false with lError set when an amount is present but not a number as a
    // whole (TZulUtils::TryS2D: "4.5x", "1e3", "5zł" are refused), when
    // an amount, a quantity, a line's total or the items' sum is beyond 99999999.99 either
    // way, or a percentage is outside 0 to 100 (what a fiscal printer's conversion holds);
    // when a line cannot carry its discount or mark-up (TZulLineAdjustment::CheckFits: a
    // discount above the line, a kind no driver sends); or when an other payment with an
    // amount is named "@", which stands for none. Never raises.
    [[nodiscard]] static bool ReadReceipt(const IXMLNode &lNode, int32_t lNumber, const QString &lPrinterName,
                                          TZulReceipt &lReceipt, QString &lError);
};
