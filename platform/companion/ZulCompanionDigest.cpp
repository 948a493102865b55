#include "platform/companion/ZulCompanionDigest.h"

#include "platform/companion/ZulCompanionResult.h"

#include <QByteArray>
#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace {

using ZulCompanion::Result;

struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

QString upperHex(const unsigned char *bytes, size_t length)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(length)).toHex().toUpper());
}

} // namespace

QString ZulCompanionDigest::SHA256(const QString &lInput)
{
    const QByteArray data = lInput.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data.constData(), static_cast<size_t>(data.size()), digest, &length, EVP_sha256(), nullptr))
        return {};
    return upperHex(digest, length);
}

int32_t ZulCompanionDigest::SHA256File(const QString &lFileName, QString &lDigest)
{
    QFile file(lFileName);
    if (!file.open(QIODevice::ReadOnly))
        return Result::ReadFailed;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || !EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr))
        return Result::CryptoFailed;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return Result::ReadFailed;
        if (got == 0)
            break;
        if (!EVP_DigestUpdate(ctx.get(), chunk.constData(), static_cast<size_t>(got)))
            return Result::CryptoFailed;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(ctx.get(), digest, &length))
        return Result::CryptoFailed;
    lDigest = upperHex(digest, length);
    return Result::Ok;
}

int32_t ZulCompanionDigest::HMAC(const QString &AData, const QString &lAlg, const QString &lKey, QString &lMac)
{
    const QByteArray digestName = lAlg.trimmed().isEmpty() ? QByteArray("SHA256") : lAlg.trimmed().toUtf8();
    EVP_MD *md = EVP_MD_fetch(nullptr, digestName.constData(), nullptr);
    if (!md)
        return Result::UnknownAlgorithm;
    EVP_MD_free(md);
    const QByteArray data = AData.toUtf8();
    const QByteArray key = lKey.toUtf8();
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t length = 0;
    // A key of no bytes still needs a valid pointer.
    static const unsigned char noKey = 0;
    const void *keyBytes = key.isEmpty() ? static_cast<const void *>(&noKey) : key.constData();
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, digestName.constData(), nullptr, keyBytes,
                   static_cast<size_t>(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                   static_cast<size_t>(data.size()), mac, sizeof mac, &length))
        return Result::CryptoFailed;
    lMac = upperHex(mac, length);
    return Result::Ok;
}
