// TZulCodePages: the single-byte code pages that job files and devices use
// (Windows-1250, Mazovia, DOS Latin-2 and ISO 8859-2) as tables of our own, so that
// every byte means the same on every machine, whatever the system converters know.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

enum class TZulCodePage
{
    Windows1250, // the Windows Central European code page: the ANSI code page of Polish systems
    Mazovia,     // the Polish DOS code page of older fiscal printers (code page 437 with Polish letters)
    Cp852,       // DOS Latin-2 (IBM 852)
    Iso8859_2,   // ISO 8859-2 (Latin-2)
};

class TZulCodePages
{
public:
    TZulCodePages() = delete;

    // The byte written for a character the code page does not have.
    static constexpr char Substitute = '?';

    // The text of the bytes, one character per byte; every byte has one. Bytes 00-7F are
    // ASCII in all four pages. The five bytes that Windows-1250 leaves undefined (81, 83,
    // 88, 90, 98) give the control character of the same code, as Windows reads them.
    static QString Decode(const QByteArray &lBytes, TZulCodePage lPage);

    // One byte per character. A character the page lacks gives Substitute, a character
    // outside the Basic Multilingual Plane (a surrogate pair) one Substitute, not two.
    static QByteArray Encode(QStringView lText, TZulCodePage lPage);
};
