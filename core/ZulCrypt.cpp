#include "core/ZulCrypt.h"

#include "core/ZulCoreLibImport.h"
#include "core/ZulDateTime.h"
#include "core/ZulError.h"
#include "platform/companion/ZulTextCipher.h"
#include "core/ZulUtils.h"
#include "core/ZulTextParse.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

#include <mutex>

namespace {

const QString DefaultKeyChars =
    QStringLiteral("qwertyuiopasdfghjklzxcvbnm1234567890QWERTYUIOPASDFGHJKLZXCVBNM,.;:[]{}()-+*&^%$#@!");

// The class-wide error state; guarded, since any thread may reach it from a script.
struct ErrorState {
    std::mutex mutex;
    int32_t code = 0;
    QString text;
};

ErrorState &errorState()
{
    static ErrorState state;
    return state;
}

QString upperHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// The digest of a file's content; raises ZulError when the file cannot be read.
QByteArray fileDigest(const QString &fileName, QCryptographicHash::Algorithm algorithm)
{
    QFile file(fileName);
    QCryptographicHash hash(algorithm);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw ZulError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return hash.result();
}

// The length header of checksum-cipher bytes: the position of "f" and the decimal length
// before it; false when there is none or it does not match the data's size.
bool simpleHeader(const QByteArray &data, qsizetype &separator, qsizetype &length)
{
    separator = data.indexOf('f', 2);
    if (separator < 2)
        return false;
    const QByteArray digits = data.mid(1, separator - 1);
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
    }
    bool ok = false;
    length = digits.toLongLong(&ok);
    return ok && data.size() - separator - 1 == length;
}

} // namespace

// ---- Class-wide error state ------------------------------------------------------

int32_t TZulCrypt::getLastErrorCode()
{
    std::lock_guard<std::mutex> lock(errorState().mutex);
    return errorState().code;
}

QString TZulCrypt::getLastErrorStr()
{
    std::lock_guard<std::mutex> lock(errorState().mutex);
    return errorState().text;
}

int32_t TZulCrypt::setError(int32_t lCode, const QString &lDesc)
{
    std::lock_guard<std::mutex> lock(errorState().mutex);
    errorState().code = lCode;
    errorState().text = lDesc;
    return lCode;
}

int32_t TZulCrypt::ClearError()
{
    return setError(0, QString());
}

// ---- Hexadecimal text, random keys, identifiers ---------------------------------------

QString TZulCrypt::ToHex(const QByteArray &AData)
{
    return upperHex(AData);
}

QByteArray TZulCrypt::HexTextToBytes(const QString &AData)
{
    QByteArray bytes;
    bytes.reserve(AData.size() / 2);
    for (qsizetype i = 0; i + 1 < AData.size(); i += 2) {
        const int high = HexDigitValue(AData.at(i));
        const int low = HexDigitValue(AData.at(i + 1));
        if (high < 0 || low < 0)
            break;
        bytes.append(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

QString TZulCrypt::RandKey(int32_t lLength, const QString &lChars)
{
    const QString &chars = lChars.isEmpty() ? DefaultKeyChars : lChars;
    QString key;
    if (lLength <= 0)
        return key;
    key.reserve(lLength);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int32_t i = 0; i < lLength; ++i)
        key.append(chars.at(static_cast<qsizetype>(random->bounded(static_cast<quint32>(chars.size())))));
    return key;
}

QString TZulCrypt::GenUniQ()
{
    return SHA1(RandKey(30) + DateTimeToStr(Now()));
}

// ---- Digests ---------------------------------------------------------------------------

QString TZulCrypt::MD5(const QString &AData)
{
    return MD5B(AData.toUtf8());
}

QString TZulCrypt::SHA1(const QString &AData)
{
    return SHA1B(AData.toUtf8());
}

QString TZulCrypt::MD5B(const QByteArray &AData)
{
    return upperHex(QCryptographicHash::hash(AData, QCryptographicHash::Md5));
}

QString TZulCrypt::SHA1B(const QByteArray &AData)
{
    return upperHex(QCryptographicHash::hash(AData, QCryptographicHash::Sha1));
}

QString TZulCrypt::MD5File(const QString &lFileName)
{
    return upperHex(fileDigest(lFileName, QCryptographicHash::Md5));
}

QString TZulCrypt::SHA1File(const QString &lFileName)
{
    return upperHex(fileDigest(lFileName, QCryptographicHash::Sha1));
}

QString TZulCrypt::MD5FileBase64(const QString &lFileName)
{
    return TZulUtils::Base64EncodeB(fileDigest(lFileName, QCryptographicHash::Md5));
}

QString TZulCrypt::SHA1FileBase64(const QString &lFileName)
{
    return TZulUtils::Base64EncodeB(fileDigest(lFileName, QCryptographicHash::Sha1));
}

QString TZulCrypt::SHA256(const QString &AData)
{
    return TZulCoreLib::SHA256(AData);
}

QString TZulCrypt::SHA256B(const QByteArray &AData)
{
    return SHA256(QString::fromUtf8(AData));
}

QString TZulCrypt::SHA256File(const QString &lFileName)
{
    return TZulCoreLib::SHA256File(lFileName);
}

QString TZulCrypt::SHA256FileBase64(const QString &lFileName)
{
    return TZulUtils::Base64EncodeB(HexTextToBytes(SHA256File(lFileName)));
}

QString TZulCrypt::HMAC(const QString &AData, const QString &lAlg, const QString &lKey)
{
    return TZulCoreLib::HMAC(AData, lAlg, lKey);
}

// ---- Base64 -------------------------------------------------------------------------------

QString TZulCrypt::Base64Encode(const QString &AData)
{
    return TZulUtils::Base64Encode(AData);
}

QString TZulCrypt::Base64EncodeB(const QByteArray &AData)
{
    return TZulUtils::Base64EncodeB(AData);
}

QString TZulCrypt::Base64Decode(const QString &AData)
{
    return TZulUtils::Base64Decode(AData);
}

QByteArray TZulCrypt::Base64DecodeB(const QString &AData)
{
    return TZulUtils::Base64DecodeB(AData);
}

QString TZulCrypt::Base64EncodeStream(QIODevice *lStream)
{
    return TZulUtils::Base64EncodeStream(lStream);
}

// ---- Text cipher through the companion library ---------------------------------------------

QString TZulCrypt::TextCrypt(const QString &AData, const QString &lPassword)
{
    return TZulCoreLib::XORTextCrypt(AData, lPassword);
}

QString TZulCrypt::TextDecrypt(const QString &AData, const QString &lPassword)
{
    return TZulCoreLib::XORTextDecrypt(AData, lPassword);
}

QString TZulCrypt::TextDecryptExt(const QString &AData, const QString &lPassword, bool &lOldMethod)
{
    return TZulCoreLib::XORTextDecryptExt(AData, lPassword, lOldMethod);
}

int32_t TZulCrypt::EncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword)
{
    return TZulCoreLib::XOREncryptTextToFile(AData, lFileName, lPassword);
}

QString TZulCrypt::DecryptTextFromFile(const QString &lFileName, const QString &lPassword)
{
    return TZulCoreLib::XORDecryptTextFromFile(lFileName, lPassword);
}

QString TZulCrypt::DecryptTextFromFileExt(const QString &lFileName, const QString &lPassword, bool &lOldMethod)
{
    return TZulCoreLib::XORDecryptTextFromFileExt(lFileName, lPassword, lOldMethod);
}

// ---- Text cipher computed here ---------------------------------------------------------------

QString TZulCrypt::XORTextCrypt(const QString &AData, const QString &lPassword)
{
    return ZulTextCipher::CryptText(AData, lPassword);
}

QString TZulCrypt::XORTextCryptB(const QByteArray &AData, const QString &lPassword)
{
    return XORTextCrypt(QString::fromUtf8(AData), lPassword);
}

QString TZulCrypt::XORTextDecrypt(const QString &AData, const QString &lPassword)
{
    return ZulTextCipher::DecryptText(AData, lPassword);
}

QString TZulCrypt::XORTextDecryptExt(const QString &AData, const QString &lPassword, bool &lOldMethod)
{
    lOldMethod = false;
    return XORTextDecrypt(AData, lPassword);
}

int32_t TZulCrypt::XOREncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword)
{
    return ZulTextCipher::EncryptTextToFile(AData, lFileName, lPassword);
}

QString TZulCrypt::XORDecryptTextFromFile(const QString &lFileName, const QString &lPassword)
{
    return ZulTextCipher::DecryptTextFromFile(lFileName, lPassword);
}

QString TZulCrypt::XORDecryptTextFromFileExt(const QString &lFileName, const QString &lPassword, bool &lOldMethod)
{
    lOldMethod = false;
    return XORDecryptTextFromFile(lFileName, lPassword);
}

int32_t TZulCrypt::XOREncryptFileToFile(const QString &, const QString &, const QString &)
{
    throw ZulError(QStringLiteral("TODO!"));
}

// ---- Checksum cipher -------------------------------------------------------------------------

QByteArray TZulCrypt::SimpleCrypt(const QString &AData, const QString &lPassword)
{
    QByteArray data = AData.toUtf8();
    if (data.isEmpty() || lPassword.isEmpty())
        return data;
    const QByteArray key = lPassword.toUtf8();
    unsigned sum = 0;
    for (char c : data)
        sum += static_cast<unsigned char>(c);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(data[i] ^ key[i % key.size()]);
    return QByteArray(1, static_cast<char>(sum % 256)) + QByteArray::number(data.size()) + 'f' + data;
}

QString TZulCrypt::SimpleCryptB(const QString &AData, const QString &lPassword)
{
    return TZulUtils::Base64EncodeB(SimpleCrypt(AData, lPassword));
}

QString TZulCrypt::SimpleCryptH(const QString &AData, const QString &lPassword)
{
    return ToHex(SimpleCrypt(AData, lPassword));
}

QString TZulCrypt::SimpleDecrypt(const QByteArray &AData, const QString &lPassword)
{
    if (AData.size() <= 3)
        return {};
    qsizetype separator = 0;
    qsizetype length = 0;
    if (!simpleHeader(AData, separator, length) || lPassword.isEmpty())
        return lPassword.isEmpty() ? QString::fromUtf8(AData) : QString();
    const QByteArray key = lPassword.toUtf8();
    QByteArray data = AData.mid(separator + 1);
    unsigned sum = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(data[i] ^ key[i % key.size()]);
        sum += static_cast<unsigned char>(data[i]);
    }
    if (static_cast<unsigned char>(sum % 256) != static_cast<unsigned char>(AData.at(0)))
        return {};
    return QString::fromUtf8(data);
}

QString TZulCrypt::SimpleDecryptB(const QString &AData, const QString &lPassword)
{
    return SimpleDecrypt(TZulUtils::Base64DecodeB(AData), lPassword);
}

// ---- AES, PGP, RSA ----------------------------------------------------------------------------

int32_t TZulCrypt::AESGenerateKeys(QString &fAESKey, QString &fAESIV)
{
    fAESKey = QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128)).toUpper();
    fAESIV = QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128)).toUpper().left(16);
    return 0;
}

QString TZulCrypt::AESTextCrypt(const QString &AData, const QString &lPassword)
{
    return TZulCoreLib::AESTextCrypt(AData, lPassword);
}

QString TZulCrypt::AESTextDecrypt(const QString &AData, const QString &lPassword)
{
    return TZulCoreLib::AESTextDecrypt(AData, lPassword);
}

QString TZulCrypt::AESDecryptTextFromFile(const QString &lFileName, const QString &lPassword)
{
    return TZulCoreLib::AESDecryptTextFromFile(lFileName, lPassword);
}

int32_t TZulCrypt::AESEncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword)
{
    return TZulCoreLib::AESEncryptTextToFile(AData, lFileName, lPassword);
}

int32_t TZulCrypt::AESEncryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword)
{
    return TZulCoreLib::AESEncryptFile(lFileIn, lFileOut, lPassword);
}

int32_t TZulCrypt::AESDecryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lPassword)
{
    return TZulCoreLib::AESDecryptFile(lFileIn, lFileOut, lPassword);
}

int32_t TZulCrypt::AESEncryptFile2Key(const QString &lFileIn, const QString &lFileOut, const QString &fAESKey,
                                      const QString &fAESIV)
{
    return TZulCoreLib::AESEncryptFile2Key(lFileIn, lFileOut, fAESKey, fAESIV);
}

int32_t TZulCrypt::AESDecryptFile2Key(const QString &lFileIn, const QString &lFileOut, const QString &fAESKey,
                                      const QString &fAESIV)
{
    return TZulCoreLib::AESDecryptFile2Key(lFileIn, lFileOut, fAESKey, fAESIV);
}

int32_t TZulCrypt::PGPGenerateKeys(const QString &lUserName, const QString &lUserEmail, double lExpires,
                                   const QString &lKeyType, int32_t lKeyLen, const QString &lKeyPass,
                                   const QString &lFilePublic, const QString &lFilePrivate)
{
    return TZulCoreLib::PGPGenerateKeys(lUserName, lUserEmail, lExpires, lKeyType, lKeyLen, lKeyPass, lFilePublic,
                                        lFilePrivate);
}

int32_t TZulCrypt::PGPEncryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPublic)
{
    return TZulCoreLib::PGPEncryptFile(lFileIn, lFileOut, lKeyPublic);
}

int32_t TZulCrypt::PGPEncryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPublic)
{
    return TZulCoreLib::PGPEncryptCode(lSourceCode, lDestCode, lKeyPublic);
}

int32_t TZulCrypt::PGPDecryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPrivate,
                                  const QString &lKeyPrivPass)
{
    return TZulCoreLib::PGPDecryptFile(lFileIn, lFileOut, lKeyPrivate, lKeyPrivPass);
}

int32_t TZulCrypt::PGPDecryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPrivate,
                                  const QString &lKeyPrivPass)
{
    return TZulCoreLib::PGPDecryptCode(lSourceCode, lDestCode, lKeyPrivate, lKeyPrivPass);
}

int32_t TZulCrypt::PGPInfoKey(const QString &lPublicKeyFile, const QString &lPrivateKeyFile, QString &lKeyAlg,
                              int32_t &lKeyLen)
{
    return TZulCoreLib::PGPInfoKey(lPublicKeyFile, lPrivateKeyFile, lKeyAlg, lKeyLen);
}

int32_t TZulCrypt::PGPLoadSaveKeys(const QString &lKeyFile, const QString &lKeyPass, const QString &lFilePublic,
                                   const QString &lFilePrivate)
{
    return TZulCoreLib::PGPLoadSaveKeys(lKeyFile, lKeyPass, lFilePublic, lFilePrivate);
}

int32_t TZulCrypt::EncryptRSA(const QString &lCertFileName, const QString &lDataIn, QString &lOutData)
{
    return TZulCoreLib::EncryptRSA(lCertFileName, lDataIn, lOutData);
}
