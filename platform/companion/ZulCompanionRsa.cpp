#include "platform/companion/ZulCompanionRsa.h"

#include "platform/companion/ZulCompanionResult.h"

#include <QByteArray>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace {

using ZulCompanion::Result;

struct X509Free {
    void operator()(X509 *cert) const { X509_free(cert); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};

// The certificate in PEM or DER form; null when the bytes hold neither.
std::unique_ptr<X509, X509Free> certificateFrom(const QByteArray &bytes)
{
    std::unique_ptr<BIO, BioFree> pem(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
    if (pem) {
        if (X509 *cert = PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr))
            return std::unique_ptr<X509, X509Free>(cert);
    }
    const auto *der = reinterpret_cast<const unsigned char *>(bytes.constData());
    return std::unique_ptr<X509, X509Free>(d2i_X509(nullptr, &der, static_cast<long>(bytes.size())));
}

} // namespace

int32_t ZulCompanionRsa::EncryptRSA(const QString &lCertFileName, const QString &lDataIn, QString &lOutData)
{
    QFile file(lCertFileName);
    if (!file.open(QIODevice::ReadOnly))
        return Result::ReadFailed;
    const auto cert = certificateFrom(file.read(1024 * 1024));
    EVP_PKEY *key = cert ? X509_get0_pubkey(cert.get()) : nullptr;
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        return Result::BadCertificate;

    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return Result::CryptoFailed;
    const QByteArray data = lDataIn.toUtf8();
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    size_t length = 0;
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &length, in, static_cast<size_t>(data.size())) <= 0)
        return Result::CryptoFailed;
    QByteArray out(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length, in,
                         static_cast<size_t>(data.size()))
        <= 0)
        return Result::BadCertificate;
    out.truncate(static_cast<qsizetype>(length));
    lOutData = QString::fromLatin1(out.toBase64());
    return Result::Ok;
}
