// The C interface of the companion library: UTF-16 zero-terminated texts, Booleans as single
// bytes, "var" texts as the address of a text pointer that every call replaces with a text of
// the library's own (released by the caller with _FreeString). Each function answers 0 or one
// of the negative codes of ZulCompanionResult.h; no error leaves the library. All functions
// may be called from several threads at once.

#include "platform/companion/ZulCompanionAes.h"
#include "platform/companion/ZulCompanionDigest.h"
#include "platform/companion/ZulCompanionPgp.h"
#include "platform/companion/ZulCompanionResult.h"
#include "platform/companion/ZulCompanionRsa.h"
#include "platform/companion/ZulTextCipher.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <openssl/err.h>

#include <algorithm>
#include <pthread.h>
#include <cstdint>
#include <exception>

#define ZUL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using ZulCompanion::Result;

// The calling thread's last result. Kept in a pthread key rather than thread_local:
// dynamic TLS of a library loaded at run time trips LeakSanitizer's exit-time scan.
pthread_key_t lastErrorKey()
{
    static const pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, nullptr);
        return k;
    }();
    return key;
}

void setLastErrorCode(int32_t code)
{
    pthread_setspecific(lastErrorKey(), reinterpret_cast<void *>(static_cast<intptr_t>(code)));
}

int32_t lastErrorCode()
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(pthread_getspecific(lastErrorKey())));
}

QString text(const char16_t *p)
{
    return p ? QString::fromUtf16(p) : QString();
}

// A copy of s in the library's own allocation.
char16_t *newText(const QString &s)
{
    auto *copy = new char16_t[static_cast<size_t>(s.size()) + 1];
    std::copy_n(reinterpret_cast<const char16_t *>(s.utf16()), s.size() + 1, copy);
    return copy;
}

// Runs one call: records its result as the thread's last error code, turns anything thrown
// into Internal, and leaves no OpenSSL errors behind on the thread.
template <class Call>
int32_t guarded(Call call)
{
    int32_t result;
    try {
        result = call();
    } catch (...) {
        result = Result::Internal;
    }
    ERR_clear_error();
    setLastErrorCode(result);
    return result;
}

// The same for a call that gives a text: the "var" text is replaced in every case (by an
// empty text when the call failed). A missing "var" address is a BadArgument.
template <class Call>
int32_t givingText(char16_t **target, Call call)
{
    if (!target)
        return guarded([] { return int32_t(Result::BadArgument); });
    QString value;
    const int32_t result = guarded([&] { return call(value); });
    *target = newText(result == Result::Ok ? value : QString());
    return result;
}

int32_t writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.commit())
        return Result::WriteFailed;
    return Result::Ok;
}

} // namespace

// ---- Digests ----------------------------------------------------------------

ZUL_EXPORT int32_t _SHA256(const char16_t *lInput, char16_t **lResult)
{
    return givingText(lResult, [&](QString &out) {
        out = ZulCompanionDigest::SHA256(text(lInput));
        return out.isEmpty() ? Result::CryptoFailed : Result::Ok;
    });
}

ZUL_EXPORT int32_t _SHA256File(const char16_t *lFileName, char16_t **lResult)
{
    return givingText(lResult, [&](QString &out) { return ZulCompanionDigest::SHA256File(text(lFileName), out); });
}

ZUL_EXPORT int32_t _HMAC(const char16_t *AData, const char16_t *lAlg, const char16_t *lKey, char16_t **lResult)
{
    return givingText(lResult,
                      [&](QString &out) { return ZulCompanionDigest::HMAC(text(AData), text(lAlg), text(lKey), out); });
}

// ---- The system's text cipher -------------------------------------------------

ZUL_EXPORT int32_t _XORTextCrypt(const char16_t *AData, const char16_t *lPassword, char16_t **lResult)
{
    return givingText(lResult, [&](QString &out) {
        out = ZulTextCipher::CryptText(text(AData), text(lPassword));
        return Result::Ok;
    });
}

ZUL_EXPORT int32_t _XORTextDecrypt(const char16_t *AData, const char16_t *lPassword, char16_t **lResult)
{
    return givingText(lResult, [&](QString &out) {
        out = ZulTextCipher::DecryptText(text(AData), text(lPassword));
        return Result::Ok;
    });
}

ZUL_EXPORT int32_t _XORTextDecryptExt(const char16_t *AData, const char16_t *lPassword, uint8_t *lOldMethod,
                                      char16_t **lResult)
{
    if (lOldMethod)
        *lOldMethod = 0;
    return _XORTextDecrypt(AData, lPassword, lResult);
}

ZUL_EXPORT int32_t _XOREncryptTextToFile(const char16_t *AData, const char16_t *lFileName,
                                         const char16_t *lPassword)
{
    return guarded([&] { return ZulTextCipher::EncryptTextToFile(text(AData), text(lFileName), text(lPassword)); });
}

ZUL_EXPORT int32_t _XORDecryptTextFromFile(const char16_t *lFileName, const char16_t *lPassword,
                                           char16_t **lResult)
{
    return givingText(lResult, [&](QString &out) {
        out = ZulTextCipher::DecryptTextFromFile(text(lFileName), text(lPassword));
        return Result::Ok;
    });
}

ZUL_EXPORT int32_t _XORDecryptTextFromFileExt(const char16_t *lFileName, const char16_t *lPassword,
                                              uint8_t *lOldMethod, char16_t **lResult)
{
    if (lOldMethod)
        *lOldMethod = 0;
    return _XORDecryptTextFromFile(lFileName, lPassword, lResult);
}

// ---- AES ------------------------------------------------------------------------

ZUL_EXPORT int32_t _AESTextCrypt(const char16_t *AData, const char16_t *lPassword, char16_t **lResult)
{
    return givingText(lResult, [&](QString &out) {
        QByteArray sealed;
        const int32_t r = ZulCompanionAes::SealBytes(text(AData).toUtf8(), text(lPassword), sealed);
        out = QString::fromLatin1(sealed.toBase64());
        return r;
    });
}

ZUL_EXPORT int32_t _AESTextDecrypt(const char16_t *AData, const char16_t *lPassword, char16_t **lResult)
{
    return givingText(lResult, [&](QString &out) {
        const auto sealed = QByteArray::fromBase64Encoding(text(AData).trimmed().toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!sealed)
            return int32_t(Result::NotOpened);
        QByteArray plain;
        const int32_t r = ZulCompanionAes::OpenBytes(sealed.decoded, text(lPassword), plain);
        out = QString::fromUtf8(plain);
        return r;
    });
}

ZUL_EXPORT int32_t _AESEncryptTextToFile(const char16_t *AData, const char16_t *lFileName,
                                         const char16_t *lPassword)
{
    return guarded([&] {
        QByteArray sealed;
        const int32_t r = ZulCompanionAes::SealBytes(text(AData).toUtf8(), text(lPassword), sealed);
        return r == Result::Ok ? writeBytes(text(lFileName), sealed) : r;
    });
}

ZUL_EXPORT int32_t _AESDecryptTextFromFile(const char16_t *lFileName, const char16_t *lPassword,
                                           char16_t **lResult)
{
    return givingText(lResult, [&](QString &out) {
        QFile file(text(lFileName));
        if (!file.open(QIODevice::ReadOnly))
            return int32_t(Result::ReadFailed);
        QByteArray plain;
        const int32_t r = ZulCompanionAes::OpenBytes(file.readAll(), text(lPassword), plain);
        out = QString::fromUtf8(plain);
        return r;
    });
}

ZUL_EXPORT int32_t _AESEncryptFile(const char16_t *lFileIn, const char16_t *lFileOut, const char16_t *lPassword)
{
    return guarded([&] { return ZulCompanionAes::SealFile(text(lFileIn), text(lFileOut), text(lPassword)); });
}

ZUL_EXPORT int32_t _AESDecryptFile(const char16_t *lFileIn, const char16_t *lFileOut, const char16_t *lPassword)
{
    return guarded([&] { return ZulCompanionAes::OpenFile(text(lFileIn), text(lFileOut), text(lPassword)); });
}

ZUL_EXPORT int32_t _AESEncryptFile2Key(const char16_t *lFileIn, const char16_t *lFileOut, const char16_t *fAESKey,
                                       const char16_t *fAESIV)
{
    return guarded([&] {
        return ZulCompanionAes::EncryptFileWithKey(text(lFileIn), text(lFileOut), text(fAESKey), text(fAESIV));
    });
}

ZUL_EXPORT int32_t _AESDecryptFile2Key(const char16_t *lFileIn, const char16_t *lFileOut, const char16_t *fAESKey,
                                       const char16_t *fAESIV)
{
    return guarded([&] {
        return ZulCompanionAes::DecryptFileWithKey(text(lFileIn), text(lFileOut), text(fAESKey), text(fAESIV));
    });
}

// ---- PGP ------------------------------------------------------------------------

ZUL_EXPORT int32_t _PGPGenerateKeys(const char16_t *lUserName, const char16_t *lUserEmail, double lExpires,
                                    const char16_t *lKeyType, int32_t lKeyLen, const char16_t *lKeyPass,
                                    const char16_t *lFilePublic, const char16_t *lFilePrivate)
{
    return guarded([&] {
        return ZulCompanionPgp::GenerateKeys(text(lUserName), text(lUserEmail), lExpires, text(lKeyType), lKeyLen,
                                             text(lKeyPass), text(lFilePublic), text(lFilePrivate));
    });
}

ZUL_EXPORT int32_t _PGPEncryptFile(const char16_t *lFileIn, const char16_t *lFileOut, const char16_t *lKeyPublic)
{
    return guarded([&] { return ZulCompanionPgp::EncryptFile(text(lFileIn), text(lFileOut), text(lKeyPublic)); });
}

ZUL_EXPORT int32_t _PGPDecryptFile(const char16_t *lFileIn, const char16_t *lFileOut, const char16_t *lKeyPrivate,
                                   const char16_t *lKeyPrivPass)
{
    return guarded([&] {
        return ZulCompanionPgp::DecryptFile(text(lFileIn), text(lFileOut), text(lKeyPrivate), text(lKeyPrivPass));
    });
}

ZUL_EXPORT int32_t _PGPEncryptCode(const char16_t *lSourceCode, char16_t **lDestCode, const char16_t *lKeyPublic)
{
    return givingText(lDestCode, [&](QString &out) {
        return ZulCompanionPgp::EncryptCode(text(lSourceCode), out, text(lKeyPublic));
    });
}

ZUL_EXPORT int32_t _PGPDecryptCode(const char16_t *lSourceCode, char16_t **lDestCode, const char16_t *lKeyPrivate,
                                   const char16_t *lKeyPrivPass)
{
    return givingText(lDestCode, [&](QString &out) {
        return ZulCompanionPgp::DecryptCode(text(lSourceCode), out, text(lKeyPrivate), text(lKeyPrivPass));
    });
}

ZUL_EXPORT int32_t _PGPInfoKey(const char16_t *lPublicKeyFile, const char16_t *lPrivateKeyFile, char16_t **lKeyAlg,
                               int32_t *lKeyLen)
{
    int32_t length = 0;
    const int32_t result = givingText(lKeyAlg, [&](QString &out) {
        return ZulCompanionPgp::InfoKey(text(lPublicKeyFile), text(lPrivateKeyFile), out, length);
    });
    if (lKeyLen)
        *lKeyLen = result == Result::Ok ? length : 0;
    return result;
}

ZUL_EXPORT int32_t _PGPLoadSaveKeys(const char16_t *lKeyFile, const char16_t *lKeyPass,
                                    const char16_t *lFilePublic, const char16_t *lFilePrivate)
{
    return guarded([&] {
        return ZulCompanionPgp::LoadSaveKeys(text(lKeyFile), text(lKeyPass), text(lFilePublic), text(lFilePrivate));
    });
}

// ---- RSA, errors, memory ----------------------------------------------------------

ZUL_EXPORT int32_t _EncryptRSA(const char16_t *lCertFileName, const char16_t *lDataIn, char16_t **lOutData)
{
    return givingText(lOutData, [&](QString &out) {
        return ZulCompanionRsa::EncryptRSA(text(lCertFileName), text(lDataIn), out);
    });
}

ZUL_EXPORT int32_t _LastErrorCode()
{
    return lastErrorCode();
}

ZUL_EXPORT void _FreeString(char16_t *lText)
{
    delete[] lText;
}
