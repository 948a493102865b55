// TZulCoreLib: the only code that calls the companion crypto library (libCoreZul.so). It loads
// the library on first use, serialises every call through the global lock table, copies the
// texts the library hands back and releases them, and turns every failure into an empty text
// (or "@@" for the decrypting text-cipher calls) or a non-zero result code.
#pragma once

#include <QString>
#include <cstdint>

class TZulCoreLib
{
public:
    TZulCoreLib() = delete;

    // What every call with a 32-bit result answers when the library cannot be loaded; the
    // library's own codes are 0 and small negative numbers (-1 bad argument, -2 unreadable
    // input, -3 unwritable output, -4 wrong password or key, -5 unknown algorithm, -6 crypto
    // failure, -7 GnuPG failure, -8 bad certificate, -99 internal, -101 text-cipher file not
    // written).
    static constexpr int32_t LibraryMissing = -100;

    // ---- Loading ----------------------------------------------------------
    // The library file to use instead of the search (tests, unusual installations); an empty
    // name restores the search: the program folder's ../lib, then the program folder, then
    // the system's library path. Takes effect at the next call.
    static void SetLibraryFile(const QString &lFileName);
    // True when the library is loaded or can be loaded now, with every function it must export.
    static bool Available();

    // ---- Digests -----------------------------------------------------------
    // Upper-case hexadecimal SHA-256 of the text's UTF-8 bytes / of a file; empty on failure.
    static QString SHA256(const QString &lInput);
    static QString SHA256File(const QString &lFileName);
    // Upper-case hexadecimal HMAC of AData's UTF-8 bytes under lKey's; lAlg names the digest
    // ("SHA256" when empty, "SHA1", "MD5", "SHA512", ...). Empty on failure or unknown digest.
    static QString HMAC(const QString &AData, const QString &lAlg, const QString &lKey);

    // ---- The system's text cipher --------------------------------------------
    // Base64 cipher text; the text unchanged for an empty password; empty for an empty text
    // or on failure.
    static QString XORTextCrypt(const QString &AData, const QString &lPassword);
    // The opened text; "@@" when the password does not open it and on any failure; empty for
    // an empty text; the text unchanged for an empty password.
    static QString XORTextDecrypt(const QString &AData, const QString &lPassword);
    static QString XORTextDecryptExt(const QString &AData, const QString &lPassword, bool &lOldMethod);
    // Writes the file form; 0, -101 when the file cannot be written, LibraryMissing.
    static int32_t XOREncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword);
    // The file's text; "@@" when the file cannot be read, the password does not open it, or
    // the call fails. lOldMethod is set when the file is of an older form (never, so far).
    static QString XORDecryptTextFromFile(const QString &lFileName, const QString &lPassword);
    static QString XORDecryptTextFromFileExt(const QString &lFileName, const QString &lPassword, bool &lOldMethod);

    // ---- AES ---------------------------------------------------------------
    // With a password (AES-256-GCM, scrypt key): the Base64 sealed text / the opened text;
    // empty on any failure (wrong password included).
    static QString AESTextCrypt(const QString &AData, const QString &lPassword);
    static QString AESTextDecrypt(const QString &AData, const QString &lPassword);
    static QString AESDecryptTextFromFile(const QString &lFileName, const QString &lPassword);
    // Result codes: 0 on success.
    static int32_t AESEncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword);
    static int32_t AESEncryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword);
    static int32_t AESDecryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword);
    // Plain AES-CBC with the UTF-8 bytes of a 16/24/32-character key and a 16-character IV.
    static int32_t AESEncryptFile2Key(const QString &lFileIn, const QString &lFileOut, const QString &fAESKey,
                                      const QString &fAESIV);
    static int32_t AESDecryptFile2Key(const QString &lFileIn, const QString &lFileOut, const QString &fAESKey,
                                      const QString &fAESIV);

    // ---- PGP and RSA (result codes, 0 on success) ------------------------------
    // Key arguments are key file names or armored key blocks. lKeyType "RSA" (lKeyLen bits)
    // or "ECC" (Curve25519); lExpires a date-time, 0 for no expiry.
    static int32_t PGPGenerateKeys(const QString &lUserName, const QString &lUserEmail, double lExpires,
                                   const QString &lKeyType, int32_t lKeyLen, const QString &lKeyPass,
                                   const QString &lFilePublic, const QString &lFilePrivate);
    static int32_t PGPEncryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPublic);
    static int32_t PGPDecryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPrivate,
                                  const QString &lKeyPrivPass);
    // The "var" texts below receive what the library gives back, whatever the result; they
    // keep their value when the library cannot be loaded.
    static int32_t PGPEncryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPublic);
    static int32_t PGPDecryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPrivate,
                                  const QString &lKeyPrivPass);
    // Algorithm name and size in bits of the key in the public (else the private) key file.
    static int32_t PGPInfoKey(const QString &lPublicKeyFile, const QString &lPrivateKeyFile, QString &lKeyAlg,
                              int32_t &lKeyLen);
    // Imports a key file and writes the key's armored public and secret parts to their files.
    static int32_t PGPLoadSaveKeys(const QString &lKeyFile, const QString &lKeyPass, const QString &lFilePublic,
                                   const QString &lFilePrivate);
    // Base64 of the text's UTF-8 bytes encrypted (RSA, PKCS#1 v1.5) with the certificate's key.
    static int32_t EncryptRSA(const QString &lCertFileName, const QString &lDataIn, QString &lOutData);

    // The result code of the calling thread's last library call; LibraryMissing without it.
    static int32_t getLastErrorCode();
};
