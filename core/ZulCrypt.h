// TZulCrypt: the one place where the system hashes, encodes and encrypts. MD5,
// SHA-1, Base64 and the password text cipher are computed here; SHA-256, HMAC,
// AES, PGP and RSA go through the companion library.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class QIODevice;

class TZulCrypt
{
public:
    // An instance holds no state; scripts keep one to reach the class functions.
    TZulCrypt() = default;

    // ---- Class-wide error state (nothing in the system sets it but scripts) ----
    static int32_t getLastErrorCode();
    static QString getLastErrorStr();
    // Stores the code and text; returns lCode.
    static int32_t setError(int32_t lCode, const QString &lDesc);
    // Code 0 and an empty text; returns 0.
    static int32_t ClearError();

    // ---- Hexadecimal text, random keys, identifiers -----------------------
    // Two upper-case hexadecimal digits per byte.
    static QString ToHex(const QByteArray &AData);
    // One byte per pair of hexadecimal digits (either case); an odd last character is
    // ignored; decoding stops at the first pair that is not two hexadecimal digits.
    static QByteArray HexTextToBytes(const QString &AData);
    // lLength characters drawn uniformly (from the system's random source) from lChars, or from
    // the default set of letters, digits and punctuation when lChars is empty; empty for
    // lLength 0 or less.
    static QString RandKey(int32_t lLength, const QString &lChars = QString());
    // A new 40-character identifier: SHA-1 of a 30-character random key and the time now.
    static QString GenUniQ();

    // ---- Digests (computed here) -------------------------------------------
    // Upper-case hexadecimal digests of the UTF-8 bytes of a text, or of bytes.
    static QString MD5(const QString &AData);
    static QString SHA1(const QString &AData);
    static QString MD5B(const QByteArray &AData);
    static QString SHA1B(const QByteArray &AData);
    // Digest of a file's content; raises ZulError when the file cannot be read.
    static QString MD5File(const QString &lFileName);
    static QString SHA1File(const QString &lFileName);
    // Base64 of the digest bytes of a file's content; raises ZulError when it cannot be read.
    static QString MD5FileBase64(const QString &lFileName);
    static QString SHA1FileBase64(const QString &lFileName);

    // ---- Digests through the companion library (empty text on failure) ------
    // Upper-case hexadecimal SHA-256 of the text's UTF-8 bytes.
    static QString SHA256(const QString &AData);
    // SHA256 of the bytes read as UTF-8 text (bytes that are no UTF-8 are altered on the way).
    static QString SHA256B(const QByteArray &AData);
    static QString SHA256File(const QString &lFileName);
    // Base64 of the 32 digest bytes of SHA256File.
    static QString SHA256FileBase64(const QString &lFileName);
    // Upper-case hexadecimal HMAC; lAlg names the digest ("SHA256" when empty, "SHA1", "MD5",
    // "SHA512", ...); empty for a digest the library does not know.
    static QString HMAC(const QString &AData, const QString &lAlg, const QString &lKey);

    // ---- Base64 (as TZulUtils) ----------------------------------------------
    static QString Base64Encode(const QString &AData);
    static QString Base64EncodeB(const QByteArray &AData);
    static QString Base64Decode(const QString &AData);
    static QByteArray Base64DecodeB(const QString &AData);
    static QString Base64EncodeStream(QIODevice *lStream);

    // ---- Password text cipher through the companion library -------------------
    // TextCrypt gives the Base64 form (empty on failure); TextDecrypt gives the text
    // or "@@" when the password does not open it (and when the library fails).
    static QString TextCrypt(const QString &AData, const QString &lPassword);
    static QString TextDecrypt(const QString &AData, const QString &lPassword);
    static QString TextDecryptExt(const QString &AData, const QString &lPassword, bool &lOldMethod);
    // Writes the text's file form; 0 on success, a non-zero code on failure.
    static int32_t EncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword);
    // The file's text, or "@@" when the password does not open it or it cannot be read.
    static QString DecryptTextFromFile(const QString &lFileName, const QString &lPassword);
    // As DecryptTextFromFile; lOldMethod tells that the file was written by an older
    // method and should be written again.
    static QString DecryptTextFromFileExt(const QString &lFileName, const QString &lPassword, bool &lOldMethod);

    // ---- Password text cipher computed here (same cipher, same results) ---------
    // Base64 form; the text unchanged for an empty password; empty for an empty text.
    static QString XORTextCrypt(const QString &AData, const QString &lPassword);
    // The same for bytes read as UTF-8.
    static QString XORTextCryptB(const QByteArray &AData, const QString &lPassword);
    // The opened text, or "@@"; empty for an empty text; the text unchanged for an empty
    // password (the inverse of XORTextCrypt). lOldMethod is always set false.
    static QString XORTextDecrypt(const QString &AData, const QString &lPassword);
    static QString XORTextDecryptExt(const QString &AData, const QString &lPassword, bool &lOldMethod);
    // Writes the file form (an empty password encrypts with the digest of the empty text);
    // 0, or -101 when the file cannot be written.
    static int32_t XOREncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword);
    // The opened text; "@@" when the password does not open it or the file cannot be read.
    // An empty password opens files written with an empty password. lOldMethod is always false.
    static QString XORDecryptTextFromFile(const QString &lFileName, const QString &lPassword);
    static QString XORDecryptTextFromFileExt(const QString &lFileName, const QString &lPassword, bool &lOldMethod);
    // Not offered: always raises ZulError "TODO!".
    static int32_t XOREncryptFileToFile(const QString &lFileNameIn, const QString &lFileNameOut,
                                        const QString &lPassword);

    // ---- Checksum cipher -----------------------------------------------------
    // Bytes: the sum of the text's UTF-8 bytes modulo 256, their count in decimal digits,
    // "f", then each byte XORed with the password's UTF-8 bytes (repeated). The UTF-8 bytes
    // of the text when the password is empty; nothing for an empty text.
    static QByteArray SimpleCrypt(const QString &AData, const QString &lPassword);
    static QString SimpleCryptB(const QString &AData, const QString &lPassword);
    static QString SimpleCryptH(const QString &AData, const QString &lPassword);
    // The text inside SimpleCrypt's bytes; empty for 3 bytes or fewer, for a length or
    // checksum that does not match, and for data without the length header (which an empty
    // password reads as plain UTF-8 instead).
    static QString SimpleDecrypt(const QByteArray &AData, const QString &lPassword);
    static QString SimpleDecryptB(const QString &AData, const QString &lPassword);

    // ---- AES, PGP, RSA through the companion library ----------------------------
    // A new key (32 upper-case hexadecimal digits) and IV (16 digits) for the "2Key"
    // functions; returns 0.
    static int32_t AESGenerateKeys(QString &fAESKey, QString &fAESIV);
    // Base64 sealed text / opened text with a password; empty on any failure.
    static QString AESTextCrypt(const QString &AData, const QString &lPassword);
    static QString AESTextDecrypt(const QString &AData, const QString &lPassword);
    static QString AESDecryptTextFromFile(const QString &lFileName, const QString &lPassword);
    // The library's result codes: 0 on success.
    static int32_t AESEncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword);
    static int32_t AESEncryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword);
    static int32_t AESDecryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword);
    static int32_t AESEncryptFile2Key(const QString &lFileIn, const QString &lFileOut, const QString &fAESKey,
                                      const QString &fAESIV);
    static int32_t AESDecryptFile2Key(const QString &lFileIn, const QString &lFileOut, const QString &fAESKey,
                                      const QString &fAESIV);
    // As TZulCoreLib (key arguments: key file names or armored key blocks).
    static int32_t PGPGenerateKeys(const QString &lUserName, const QString &lUserEmail, double lExpires,
                                   const QString &lKeyType, int32_t lKeyLen, const QString &lKeyPass,
                                   const QString &lFilePublic, const QString &lFilePrivate);
    static int32_t PGPEncryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPublic);
    static int32_t PGPEncryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPublic);
    static int32_t PGPDecryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPrivate,
                                  const QString &lKeyPrivPass);
    static int32_t PGPDecryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPrivate,
                                  const QString &lKeyPrivPass);
    static int32_t PGPInfoKey(const QString &lPublicKeyFile, const QString &lPrivateKeyFile, QString &lKeyAlg,
                              int32_t &lKeyLen);
    static int32_t PGPLoadSaveKeys(const QString &lKeyFile, const QString &lKeyPass, const QString &lFilePublic,
                                   const QString &lFilePrivate);
    static int32_t EncryptRSA(const QString &lCertFileName, const QString &lDataIn, QString &lOutData);
};
