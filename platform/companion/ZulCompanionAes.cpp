#include "platform/companion/ZulCompanionAes.h"

#include "platform/companion/ZulCompanionFiles.h"
#include "platform/companion/ZulCompanionResult.h"

#include <QBuffer>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

using ZulCompanion::BetweenFiles;
using ZulCompanion::Result;

constexpr char Magic[] = "ZULAES";
constexpr qsizetype MagicLength = sizeof Magic - 1;
constexpr char Version = 1;
// scrypt cost for new data (N = 2^15, r = 8, p = 1: 32 MiB, about a tenth of a second);
// stored with the data, so that a later change still opens what was written before.
constexpr uint8_t CostLog2 = 15;
constexpr uint8_t BlockSize = 8;
constexpr uint8_t Parallel = 1;
// Refuses headers that would ask for more memory or time than that.
constexpr uint64_t MaxScryptMemory = 256ull * 1024 * 1024;
constexpr int SaltLength = 16;
constexpr int NonceLength = 12;
constexpr int TagLength = 16;
constexpr int KeyLength = 32;
constexpr qsizetype CostOffset = MagicLength + 1;
constexpr qsizetype SaltOffset = CostOffset + 3;
constexpr qsizetype HeaderLength = SaltOffset + SaltLength + NonceLength;
constexpr qint64 ChunkLength = 64 * 1024;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// A derived key, wiped when it goes out of scope.
struct Key {
    std::array<unsigned char, KeyLength> bytes{};
    ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

const unsigned char *uchars(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// The cost of the key derivation: scrypt's N as a power of two, r and p.
struct Cost {
    uint8_t log2N = CostLog2;
    uint8_t r = BlockSize;
    uint8_t p = Parallel;

    uint64_t memory() const { return 128ull * r * ((1ull << log2N) + p); }
    bool acceptable() const
    {
        return log2N >= 1 && log2N <= 30 && r >= 1 && p >= 1 && p <= 16 && memory() <= MaxScryptMemory;
    }
};

bool deriveKey(const QString &password, const QByteArray &salt, const Cost &cost, Key &key)
{
    const QByteArray secret = password.toUtf8();
    return EVP_PBE_scrypt(secret.constData(), static_cast<size_t>(secret.size()), uchars(salt),
                          static_cast<size_t>(salt.size()), 1ull << cost.log2N, cost.r, cost.p,
                          MaxScryptMemory + 1024 * 1024, key.bytes.data(), KeyLength)
        == 1;
}

// Passes count bytes of in (all the rest when count is negative) through the cipher into out.
Result pump(EVP_CIPHER_CTX *ctx, QIODevice &in, qint64 count, QIODevice &out)
{
    QByteArray chunk(ChunkLength, Qt::Uninitialized);
    QByteArray done(ChunkLength + EVP_MAX_BLOCK_LENGTH, Qt::Uninitialized);
    while (count != 0) {
        const qint64 got = in.read(chunk.data(), count < 0 ? ChunkLength : std::min(count, ChunkLength));
        if (got < 0)
            return Result::ReadFailed;
        if (got == 0)
            return count < 0 ? Result::Ok : Result::NotOpened;
        int length = 0;
        if (!EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(done.data()), &length, uchars(chunk),
                              static_cast<int>(got)))
            return Result::CryptoFailed;
        if (out.write(done.constData(), length) != length)
            return Result::WriteFailed;
        if (count > 0)
            count -= got;
    }
    return Result::Ok;
}

// The cipher's last block into out; failure means a wrong key or damaged data when opening.
Result finish(EVP_CIPHER_CTX *ctx, QIODevice &out, Result failure)
{
    unsigned char last[EVP_MAX_BLOCK_LENGTH];
    int length = 0;
    if (!EVP_CipherFinal_ex(ctx, last, &length))
        return failure;
    return out.write(reinterpret_cast<const char *>(last), length) == length ? Result::Ok : Result::WriteFailed;
}

QByteArray newHeader()
{
    const Cost cost;
    QByteArray header(Magic, MagicLength);
    header.append(Version);
    header.append(static_cast<char>(cost.log2N));
    header.append(static_cast<char>(cost.r));
    header.append(static_cast<char>(cost.p));
    QByteArray random(SaltLength + NonceLength, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), static_cast<int>(random.size())) != 1)
        return {};
    return header + random;
}

Result seal(QIODevice &in, QIODevice &out, const QString &password)
{
    if (password.isEmpty())
        return Result::BadArgument;
    const QByteArray header = newHeader();
    if (header.isEmpty())
        return Result::CryptoFailed;
    Key key;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    const QByteArray salt = header.mid(SaltOffset, SaltLength);
    const QByteArray nonce = header.right(NonceLength);
    int aadLength = 0;
    if (!ctx || !deriveKey(password, salt, Cost{}, key)
        || !EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), uchars(nonce))
        || !EVP_EncryptUpdate(ctx.get(), nullptr, &aadLength, uchars(header), static_cast<int>(header.size())))
        return Result::CryptoFailed;
    if (out.write(header) != header.size())
        return Result::WriteFailed;
    if (const Result r = pump(ctx.get(), in, -1, out); r != Result::Ok)
        return r;
    if (const Result r = finish(ctx.get(), out, Result::CryptoFailed); r != Result::Ok)
        return r;
    char tag[TagLength];
    if (!EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagLength, tag))
        return Result::CryptoFailed;
    return out.write(tag, TagLength) == TagLength ? Result::Ok : Result::WriteFailed;
}

// Reads and checks the header; false for data that is not a sealed form of ours or that asks
// for an unreasonable derivation cost.
bool readHeader(QIODevice &in, QByteArray &header, Cost &cost)
{
    header = in.read(HeaderLength);
    if (header.size() != HeaderLength || !header.startsWith(QByteArray(Magic, MagicLength))
        || header.at(MagicLength) != Version)
        return false;
    cost.log2N = static_cast<uint8_t>(header.at(CostOffset));
    cost.r = static_cast<uint8_t>(header.at(CostOffset + 1));
    cost.p = static_cast<uint8_t>(header.at(CostOffset + 2));
    return cost.acceptable();
}

Result open(QIODevice &in, qint64 size, QIODevice &out, const QString &password)
{
    if (password.isEmpty())
        return Result::BadArgument;
    QByteArray header;
    Cost cost;
    if (size < HeaderLength + TagLength || !readHeader(in, header, cost))
        return Result::NotOpened;
    Key key;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    const QByteArray salt = header.mid(SaltOffset, SaltLength);
    const QByteArray nonce = header.right(NonceLength);
    int aadLength = 0;
    if (!ctx || !deriveKey(password, salt, cost, key)
        || !EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), uchars(nonce))
        || !EVP_DecryptUpdate(ctx.get(), nullptr, &aadLength, uchars(header), static_cast<int>(header.size())))
        return Result::CryptoFailed;
    if (const Result r = pump(ctx.get(), in, size - HeaderLength - TagLength, out); r != Result::Ok)
        return r;
    QByteArray tag = in.read(TagLength);
    if (tag.size() != TagLength || !EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagLength, tag.data()))
        return Result::NotOpened;
    return finish(ctx.get(), out, Result::NotOpened);
}

const EVP_CIPHER *cbcFor(qsizetype keyLength)
{
    switch (keyLength) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

Result cbc(QIODevice &in, QIODevice &out, const QString &keyText, const QString &ivText, bool encrypt)
{
    const QByteArray key = keyText.toUtf8();
    const QByteArray iv = ivText.toUtf8();
    const EVP_CIPHER *cipher = cbcFor(key.size());
    if (!cipher || iv.size() != 16)
        return Result::BadArgument;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !EVP_CipherInit_ex(ctx.get(), cipher, nullptr, uchars(key), uchars(iv), encrypt ? 1 : 0))
        return Result::CryptoFailed;
    if (const Result r = pump(ctx.get(), in, -1, out); r != Result::Ok)
        return r;
    return finish(ctx.get(), out, encrypt ? Result::CryptoFailed : Result::NotOpened);
}

} // namespace

int32_t ZulCompanionAes::SealBytes(const QByteArray &lPlain, const QString &lPassword, QByteArray &lSealed)
{
    QBuffer in;
    in.setData(lPlain);
    in.open(QIODevice::ReadOnly);
    QBuffer out(&lSealed);
    out.open(QIODevice::WriteOnly);
    return seal(in, out, lPassword);
}

int32_t ZulCompanionAes::OpenBytes(const QByteArray &lSealed, const QString &lPassword, QByteArray &lPlain)
{
    QBuffer in;
    in.setData(lSealed);
    in.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer out(&plain);
    out.open(QIODevice::WriteOnly);
    const Result r = open(in, lSealed.size(), out, lPassword);
    if (r == Result::Ok)
        lPlain = plain;
    return r;
}

int32_t ZulCompanionAes::SealFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword)
{
    return BetweenFiles(lFileIn, lFileOut, [&](QFile &in, QIODevice &out) { return seal(in, out, lPassword); });
}

int32_t ZulCompanionAes::OpenFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword)
{
    return BetweenFiles(lFileIn, lFileOut,
                        [&](QFile &in, QIODevice &out) { return open(in, in.size(), out, lPassword); });
}

int32_t ZulCompanionAes::EncryptFileWithKey(const QString &lFileIn, const QString &lFileOut,
                                            const QString &fAESKey, const QString &fAESIV)
{
    return BetweenFiles(lFileIn, lFileOut,
                        [&](QFile &in, QIODevice &out) { return cbc(in, out, fAESKey, fAESIV, true); });
}

int32_t ZulCompanionAes::DecryptFileWithKey(const QString &lFileIn, const QString &lFileOut,
                                            const QString &fAESKey, const QString &fAESIV)
{
    return BetweenFiles(lFileIn, lFileOut,
                        [&](QFile &in, QIODevice &out) { return cbc(in, out, fAESKey, fAESIV, false); });
}
