// The shop channel's two documents: the shop's orders answer turned into one receipt
// document (UTF-8, every value from the shop escaped), and the message that reports the
// receipt numbers of printed and failed shop documents back to the shop.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// One order of an answer as the receipt document carries it.
struct TAtomOrder
{
    QString Id;        // the shop's order id
    QString Receipts;  // its receipt element, lines ended by CR LF
    QByteArray Digest; // of its receipt element: a changed order reads as a new one
};

// One document to report: the shop's order id and the receipt number (or error code).
struct TAtomReceiptNumber
{
    QString OrderId;
    QString Number;
};

class TAtomOrders
{
public:
    TAtomOrders() = delete;

    // The orders of lAnswer (a root element with `order` children) that have both a `client`
    // and a `products` child, in document order. Raises ZulError with the parser's message
    // when the answer is no XML, and with an empty message when it has no root element.
    static QList<TAtomOrder> Read(const QString &lAnswer);
    // One receipt document of lOrders: the UTF-8 declaration, "<root>", " <receipts>", each
    // order's receipt, " </receipts>", "</root>", lines ended by CR LF, encoded as UTF-8.
    static QByteArray Document(const QList<TAtomOrder> &lOrders);
    // "<orders>" + per number "<order><id>..</id><paragon>..</paragon></order>" + "</orders>",
    // values escaped, without blanks or line breaks.
    static QString ReceiptNumbers(const QList<TAtomReceiptNumber> &lNumbers);
    // The prefix of a shop document's id in the job tables ("atom" + the order id).
    static const QString kIdPrefix;
};
