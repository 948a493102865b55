#include "platform/companion/ZulCompanionPgp.h"

#include "platform/companion/ZulCompanionFiles.h"
#include "platform/companion/ZulCompanionResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>

#include <gpgme.h>

#include <cmath>
#include <mutex>

Q_LOGGING_CATEGORY(lcCompanionPgp, "zul.platform")

namespace {

using ZulCompanion::Result;

// Key files are read into memory; anything larger is no key file.
constexpr qint64 MaxKeyFileLength = 16 * 1024 * 1024;

void initialiseGpgme()
{
    static std::once_flag once;
    std::call_once(once, [] { gpgme_check_version(nullptr); });
}

gpgme_error_t givePassphrase(void *hook, const char *, const char *, int prevWasBad, int fd)
{
    if (prevWasBad)
        return gpg_error(GPG_ERR_BAD_PASSPHRASE);
    const QByteArray line = *static_cast<const QByteArray *>(hook) + '\n';
    return gpgme_io_writen(fd, line.constData(), static_cast<size_t>(line.size())) == 0
        ? 0
        : gpg_error(GPG_ERR_CANCELED);
}

// One GPGME context for one operation, talking OpenPGP, passphrases given by us.
class Session
{
public:
    explicit Session(const QString &passphrase) : fPassphrase(passphrase.toUtf8())
    {
        initialiseGpgme();
        if (gpgme_new(&fCtx) != 0) {
            fCtx = nullptr;
            return;
        }
        gpgme_set_protocol(fCtx, GPGME_PROTOCOL_OpenPGP);
        gpgme_set_pinentry_mode(fCtx, GPGME_PINENTRY_MODE_LOOPBACK);
        gpgme_set_passphrase_cb(fCtx, givePassphrase, &fPassphrase);
    }
    ~Session()
    {
        if (fCtx)
            gpgme_release(fCtx);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    gpgme_ctx_t ctx() const { return fCtx; }
    void setArmor(bool armor) { gpgme_set_armor(fCtx, armor ? 1 : 0); }

private:
    gpgme_ctx_t fCtx = nullptr;
    QByteArray fPassphrase;
};

// A GPGME data buffer.
class Data
{
public:
    Data()
    {
        if (gpgme_data_new(&fData) != 0)
            fData = nullptr;
    }
    explicit Data(const QByteArray &bytes)
    {
        if (gpgme_data_new_from_mem(&fData, bytes.constData(), static_cast<size_t>(bytes.size()), 1) != 0)
            fData = nullptr;
    }
    // Reads or writes an open file descriptor, which stays the caller's.
    explicit Data(int fd)
    {
        if (fd < 0 || gpgme_data_new_from_fd(&fData, fd) != 0)
            fData = nullptr;
    }
    ~Data()
    {
        if (fData)
            gpgme_data_release(fData);
    }
    Data(const Data &) = delete;
    Data &operator=(const Data &) = delete;

    gpgme_data_t get() const { return fData; }
    QByteArray bytes() const
    {
        QByteArray all;
        if (gpgme_data_seek(fData, 0, SEEK_SET) != 0)
            return all;
        char chunk[8192];
        for (ssize_t got; (got = gpgme_data_read(fData, chunk, sizeof chunk)) > 0;)
            all.append(chunk, got);
        return all;
    }

private:
    gpgme_data_t fData = nullptr;
};

// Logs GnuPG's reason and maps it to the library's result codes.
Result failure(gpgme_error_t error, const char *what)
{
    qCWarning(lcCompanionPgp) << "GnuPG" << what << "failed:" << gpgme_strerror(error);
    switch (gpgme_err_code(error)) {
    case GPG_ERR_BAD_PASSPHRASE:
    case GPG_ERR_NO_SECKEY:
    case GPG_ERR_DECRYPT_FAILED:
    case GPG_ERR_NO_DATA:
        return Result::NotOpened;
    case GPG_ERR_UNUSABLE_PUBKEY:
    case GPG_ERR_INV_VALUE:
        return Result::BadArgument;
    default:
        return Result::PgpFailed;
    }
}

bool readFile(const QString &fileName, QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxKeyFileLength)
        return false;
    bytes = file.readAll();
    return true;
}

Result writeFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Result::WriteFailed;
    return Result::Ok;
}

// The key bytes a key argument stands for: the armored block itself, or its file's content.
Result keyBytes(const QString &keyArgument, QByteArray &bytes)
{
    if (keyArgument.trimmed().isEmpty())
        return Result::BadArgument;
    if (keyArgument.trimmed().startsWith(QLatin1String("-----BEGIN PGP"))) {
        bytes = keyArgument.toUtf8();
        return Result::Ok;
    }
    return readFile(keyArgument, bytes) ? Result::Ok : Result::ReadFailed;
}

// Imports the keys of a key argument; fpr gets the fingerprint of the first key imported.
Result importKey(Session &session, const QString &keyArgument, QByteArray &fpr)
{
    QByteArray bytes;
    if (const Result r = keyBytes(keyArgument, bytes); r != Result::Ok)
        return r;
    Data keys(bytes);
    if (const gpgme_error_t error = gpgme_op_import(session.ctx(), keys.get()))
        return failure(error, "key import");
    const gpgme_import_result_t result = gpgme_op_import_result(session.ctx());
    for (gpgme_import_status_t key = result ? result->imports : nullptr; key; key = key->next) {
        if (key->result == 0 && key->fpr) {
            fpr = key->fpr;
            return Result::Ok;
        }
    }
    qCWarning(lcCompanionPgp) << "GnuPG found no usable key in the key data";
    return Result::PgpFailed;
}

Result encrypt(const QString &keyPublic, Data &plain, bool armor, Data &cipher)
{
    Session session(QString{});
    if (!session.ctx() || !plain.get() || !cipher.get())
        return Result::PgpFailed;
    QByteArray fpr;
    if (const Result r = importKey(session, keyPublic, fpr); r != Result::Ok)
        return r;
    gpgme_key_t key = nullptr;
    if (const gpgme_error_t error = gpgme_get_key(session.ctx(), fpr.constData(), &key, 0))
        return failure(error, "key lookup");
    session.setArmor(armor);
    gpgme_key_t recipients[] = {key, nullptr};
    const gpgme_error_t error =
        gpgme_op_encrypt(session.ctx(), recipients, GPGME_ENCRYPT_ALWAYS_TRUST, plain.get(), cipher.get());
    gpgme_key_unref(key);
    return error ? failure(error, "encryption") : Result::Ok;
}

Result decrypt(const QString &keyPrivate, const QString &passphrase, Data &cipher, Data &plain)
{
    Session session(passphrase);
    if (!session.ctx() || !cipher.get() || !plain.get())
        return Result::PgpFailed;
    QByteArray fpr;
    if (!keyPrivate.trimmed().isEmpty()) {
        if (const Result r = importKey(session, keyPrivate, fpr); r != Result::Ok)
            return r;
    }
    const gpgme_error_t error = gpgme_op_decrypt(session.ctx(), cipher.get(), plain.get());
    return error ? failure(error, "decryption") : Result::Ok;
}

// Streams one file through an operation on GnuPG data into another; see BetweenFiles.
template <class Operation>
Result betweenDataFiles(const QString &fileIn, const QString &fileOut, Operation operation)
{
    return ZulCompanion::BetweenFiles(fileIn, fileOut, [&](QFile &in, QSaveFile &out) {
        Data source(in.handle());
        Data target(out.handle());
        return operation(source, target);
    });
}

// The two algorithms of a key pair: primary (signing) and subkey (encryption).
struct KeyAlgorithms {
    QByteArray primary;
    QByteArray subkey;
};

Result algorithmsFor(const QString &keyType, int32_t keyLen, KeyAlgorithms &algorithms)
{
    const QString type = keyType.trimmed().toUpper();
    if (type.isEmpty() || type == QLatin1String("RSA")) {
        const int32_t bits = keyLen <= 0 ? 2048 : keyLen;
        if (bits < 1024 || bits > 4096)
            return Result::BadArgument;
        algorithms.primary = algorithms.subkey = "rsa" + QByteArray::number(bits);
        return Result::Ok;
    }
    if (type == QLatin1String("ECC") || type == QLatin1String("ED25519")) {
        algorithms = {"ed25519", "cv25519"};
        return Result::Ok;
    }
    return Result::UnknownAlgorithm;
}

// Seconds from now to the expiry date-time (days since 1899-12-30, local); 0 for none.
Result secondsUntil(double expires, unsigned long &seconds)
{
    seconds = 0;
    if (expires == 0)
        return Result::Ok;
    if (!std::isfinite(expires) || expires < 0 || expires > 2958466.0)
        return Result::BadArgument;
    const double days = std::floor(expires);
    const QDateTime at(QDate(1899, 12, 30).addDays(static_cast<qint64>(days)),
                       QTime(0, 0).addMSecs(static_cast<int>(std::lround((expires - days) * 86400000.0))));
    const qint64 left = QDateTime::currentDateTime().secsTo(at);
    if (left <= 0)
        return Result::BadArgument;
    seconds = static_cast<unsigned long>(left);
    return Result::Ok;
}

Result exportKey(Session &session, const QByteArray &fpr, bool secret, const QString &fileName)
{
    session.setArmor(true);
    Data out;
    if (const gpgme_error_t error =
            gpgme_op_export(session.ctx(), fpr.constData(), secret ? GPGME_EXPORT_MODE_SECRET : 0, out.get()))
        return failure(error, "key export");
    const QByteArray bytes = out.bytes();
    if (bytes.isEmpty()) {
        qCWarning(lcCompanionPgp) << "GnuPG has no" << (secret ? "secret" : "public") << "key to export";
        return Result::PgpFailed;
    }
    return writeFile(fileName, bytes);
}

Result exportPair(Session &session, const QByteArray &fpr, const QString &filePublic, const QString &filePrivate)
{
    if (!filePublic.isEmpty()) {
        if (const Result r = exportKey(session, fpr, false, filePublic); r != Result::Ok)
            return r;
    }
    if (!filePrivate.isEmpty())
        return exportKey(session, fpr, true, filePrivate);
    return Result::Ok;
}

Result createPair(Session &session, const QByteArray &userId, const KeyAlgorithms &algorithms,
                  unsigned long expires, unsigned int common, QByteArray &fpr)
{
    if (const gpgme_error_t error = gpgme_op_createkey(session.ctx(), userId.constData(), algorithms.primary.constData(), 0,
                                                       expires, nullptr,
                                                       common | GPGME_CREATE_SIGN | GPGME_CREATE_CERT | GPGME_CREATE_FORCE))
        return failure(error, "key generation");
    const gpgme_genkey_result_t result = gpgme_op_genkey_result(session.ctx());
    if (!result || !result->fpr)
        return Result::PgpFailed;
    fpr = result->fpr;
    gpgme_key_t key = nullptr;
    if (const gpgme_error_t error = gpgme_get_key(session.ctx(), fpr.constData(), &key, 0))
        return failure(error, "key lookup");
    const gpgme_error_t error = gpgme_op_createsubkey(session.ctx(), key, algorithms.subkey.constData(), 0, expires,
                                                      common | GPGME_CREATE_ENCR);
    gpgme_key_unref(key);
    return error ? failure(error, "subkey generation") : Result::Ok;
}

} // namespace

int32_t ZulCompanionPgp::GenerateKeys(const QString &lUserName, const QString &lUserEmail, double lExpires,
                                      const QString &lKeyType, int32_t lKeyLen, const QString &lKeyPass,
                                      const QString &lFilePublic, const QString &lFilePrivate)
{
    if (lUserName.trimmed().isEmpty() || lFilePublic.isEmpty() || lFilePrivate.isEmpty())
        return Result::BadArgument;
    KeyAlgorithms algorithms;
    if (const Result r = algorithmsFor(lKeyType, lKeyLen, algorithms); r != Result::Ok)
        return r;
    unsigned long expires = 0;
    if (const Result r = secondsUntil(lExpires, expires); r != Result::Ok)
        return r;
    QByteArray userId = lUserName.trimmed().toUtf8();
    if (!lUserEmail.trimmed().isEmpty())
        userId += " <" + lUserEmail.trimmed().toUtf8() + '>';
    unsigned int common = 0;
    if (lKeyPass.isEmpty())
        common |= GPGME_CREATE_NOPASSWD;
    if (expires == 0)
        common |= GPGME_CREATE_NOEXPIRE;

    Session session(lKeyPass);
    if (!session.ctx())
        return Result::PgpFailed;
    QByteArray fpr;
    if (const Result r = createPair(session, userId, algorithms, expires, common, fpr); r != Result::Ok)
        return r;
    return exportPair(session, fpr, lFilePublic, lFilePrivate);
}

int32_t ZulCompanionPgp::EncryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPublic)
{
    return betweenDataFiles(lFileIn, lFileOut,
                            [&](Data &plain, Data &cipher) { return encrypt(lKeyPublic, plain, false, cipher); });
}

int32_t ZulCompanionPgp::DecryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPrivate,
                                     const QString &lKeyPrivPass)
{
    return betweenDataFiles(lFileIn, lFileOut, [&](Data &cipher, Data &plain) {
        return decrypt(lKeyPrivate, lKeyPrivPass, cipher, plain);
    });
}

int32_t ZulCompanionPgp::EncryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPublic)
{
    Data plain(lSourceCode.toUtf8());
    Data cipher;
    if (const Result r = encrypt(lKeyPublic, plain, true, cipher); r != Result::Ok)
        return r;
    lDestCode = QString::fromLatin1(cipher.bytes());
    return Result::Ok;
}

int32_t ZulCompanionPgp::DecryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPrivate,
                                     const QString &lKeyPrivPass)
{
    Data cipher(lSourceCode.toUtf8());
    Data plain;
    if (const Result r = decrypt(lKeyPrivate, lKeyPrivPass, cipher, plain); r != Result::Ok)
        return r;
    lDestCode = QString::fromUtf8(plain.bytes());
    return Result::Ok;
}

int32_t ZulCompanionPgp::InfoKey(const QString &lPublicKeyFile, const QString &lPrivateKeyFile, QString &lKeyAlg,
                                 int32_t &lKeyLen)
{
    QByteArray bytes;
    if (const Result r = keyBytes(lPublicKeyFile.isEmpty() ? lPrivateKeyFile : lPublicKeyFile, bytes);
        r != Result::Ok)
        return r;
    Session session(QString{});
    if (!session.ctx())
        return Result::PgpFailed;
    Data keys(bytes);
    if (const gpgme_error_t error = gpgme_op_keylist_from_data_start(session.ctx(), keys.get(), 0))
        return failure(error, "key listing");
    gpgme_key_t key = nullptr;
    const gpgme_error_t error = gpgme_op_keylist_next(session.ctx(), &key);
    gpgme_op_keylist_end(session.ctx());
    if (error)
        return failure(error, "key listing");
    Result result = Result::PgpFailed;
    if (key->subkeys) {
        const char *name = gpgme_pubkey_algo_name(key->subkeys->pubkey_algo);
        lKeyAlg = QString::fromLatin1(name ? name : "");
        lKeyLen = static_cast<int32_t>(key->subkeys->length);
        result = Result::Ok;
    }
    gpgme_key_unref(key);
    return result;
}

int32_t ZulCompanionPgp::LoadSaveKeys(const QString &lKeyFile, const QString &lKeyPass, const QString &lFilePublic,
                                      const QString &lFilePrivate)
{
    Session session(lKeyPass);
    if (!session.ctx())
        return Result::PgpFailed;
    QByteArray fpr;
    if (const Result r = importKey(session, lKeyFile, fpr); r != Result::Ok)
        return r;
    return exportPair(session, fpr, lFilePublic, lFilePrivate);
}
