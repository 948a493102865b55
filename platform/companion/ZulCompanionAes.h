// AES of the companion library, on OpenSSL.
// With a password: AES-256-GCM under a key derived by scrypt from the password and a random
// salt; the sealed form is a header ("ZULAES", version 1, scrypt's log2 N, r and p as one byte
// each, 16 bytes of salt, 12 bytes of nonce), the cipher text and the 16-byte tag, the header
// authenticated with the rest.
// With a key and IV: plain AES-CBC with PKCS#7 padding and no header, the key and IV being
// the UTF-8 bytes of their texts (as AESGenerateKeys makes them: 32 and 16 characters).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace ZulCompanionAes {

// Seals or opens bytes with a password: BadArgument for an empty password; opening answers
// NotOpened for a wrong password or data that is not a sealed form.
int32_t SealBytes(const QByteArray &lPlain, const QString &lPassword, QByteArray &lSealed);
int32_t OpenBytes(const QByteArray &lSealed, const QString &lPassword, QByteArray &lPlain);

// The same between files; the output file is replaced only when the whole operation succeeds.
// ReadFailed or WriteFailed for files that cannot be read or written.
int32_t SealFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword);
int32_t OpenFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword);

// AES-CBC between files with a key of 16, 24 or 32 bytes and an IV of 16 bytes (BadArgument
// otherwise). Decrypting answers NotOpened when the padding does not check out.
int32_t EncryptFileWithKey(const QString &lFileIn, const QString &lFileOut, const QString &fAESKey,
                           const QString &fAESIV);
int32_t DecryptFileWithKey(const QString &lFileIn, const QString &lFileOut, const QString &fAESKey,
                           const QString &fAESIV);

} // namespace ZulCompanionAes
