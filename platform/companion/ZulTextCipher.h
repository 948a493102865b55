// The system's password text cipher, which protects the settings file, definition files,
// scripts and database column values. One implementation, shared by the companion library
// and TZulCrypt, so that a text or file written by either side opens on the other.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// For a password W, H is the upper-case hexadecimal SHA-1 of W's UTF-8 bytes and the key K
// is the byte 0 followed by the first 39 characters of H. The cipher bytes are the UTF-8
// bytes of H followed by those of the text, each XORed with K[i mod 40]. Opening XORs again
// and accepts the result only when it starts with H.
class ZulTextCipher
{
public:
    ZulTextCipher() = delete;

    // What every opening call answers for data that the password does not open.
    static inline const QString NotOpened = QStringLiteral("@@");
    // EncryptTextToFile's result for a file that cannot be written.
    static constexpr int32_t FileNotWritten = -101;

    // The cipher bytes of lText under lPassword (an empty password uses the digest of
    // the empty text).
    static QByteArray Seal(const QString &lText, const QString &lPassword);
    // The text inside the cipher bytes, or "@@" when they do not start with the password's
    // digest (wrong password, damaged or foreign data).
    static QString Open(const QByteArray &lCipher, const QString &lPassword);

    // Text form: the Base64 of the cipher bytes. Empty for an empty text; the text
    // unchanged for an empty password.
    static QString CryptText(const QString &AData, const QString &lPassword);
    // Opens the text form: empty for an empty text; the text unchanged for an empty
    // password (the inverse of CryptText); "@@" for a text that is no Base64 or that
    // the password does not open.
    static QString DecryptText(const QString &AData, const QString &lPassword);

    // File form: the cipher bytes as the whole file, written safely (the old content stays
    // until the new one is complete). 0, or FileNotWritten.
    static int32_t EncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword);
    // The text of a file written by EncryptTextToFile with the same password (an empty
    // password opens files written with an empty one); "@@" when the file cannot be read
    // or the password does not open it.
    static QString DecryptTextFromFile(const QString &lFileName, const QString &lPassword);
};
