#include "platform/companion/ZulTextCipher.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr qsizetype DigestLength = 40;

// H: the password's SHA-1 as 40 upper-case hexadecimal characters.
QByteArray passwordDigest(const QString &password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
}

// K: the byte 0 followed by the first 39 characters of H.
QByteArray keyOf(const QByteArray &digest)
{
    return QByteArray(1, '\0') + digest.left(DigestLength - 1);
}

void xorWithKey(QByteArray &bytes, const QByteArray &key)
{
    char *data = bytes.data();
    const char *k = key.constData();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i)
        data[i] = static_cast<char>(data[i] ^ k[i % DigestLength]);
}

// The bytes of Base64 text, ASCII white space skipped; false for anything else that is
// not Base64.
bool decodeBase64(const QString &text, QByteArray &out)
{
    QByteArray ascii(text.size(), Qt::Uninitialized);
    char *chars = ascii.data();
    qsizetype length = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\f' || u == '\v')
            continue;
        if (u > 0x7F)
            return false;
        chars[length++] = static_cast<char>(u);
    }
    ascii.truncate(length);
    auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::Base64Encoding
                                                             | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    out = decoded.decoded;
    return true;
}

} // namespace

QByteArray ZulTextCipher::Seal(const QString &lText, const QString &lPassword)
{
    const QByteArray digest = passwordDigest(lPassword);
    QByteArray bytes = digest + lText.toUtf8();
    xorWithKey(bytes, keyOf(digest));
    return bytes;
}

QString ZulTextCipher::Open(const QByteArray &lCipher, const QString &lPassword)
{
    if (lCipher.size() < DigestLength)
        return NotOpened;
    const QByteArray digest = passwordDigest(lPassword);
    QByteArray bytes = lCipher;
    xorWithKey(bytes, keyOf(digest));
    if (!bytes.startsWith(digest))
        return NotOpened;
    return QString::fromUtf8(bytes.constData() + DigestLength, bytes.size() - DigestLength);
}

QString ZulTextCipher::CryptText(const QString &AData, const QString &lPassword)
{
    if (AData.isEmpty())
        return {};
    if (lPassword.isEmpty())
        return AData;
    return QString::fromLatin1(Seal(AData, lPassword).toBase64());
}

QString ZulTextCipher::DecryptText(const QString &AData, const QString &lPassword)
{
    if (AData.isEmpty())
        return {};
    if (lPassword.isEmpty())
        return AData;
    QByteArray cipher;
    if (!decodeBase64(AData, cipher))
        return NotOpened;
    return Open(cipher, lPassword);
}

int32_t ZulTextCipher::EncryptTextToFile(const QString &AData, const QString &lFileName, const QString &lPassword)
{
    QSaveFile file(lFileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return FileNotWritten;
    const QByteArray bytes = Seal(AData, lPassword);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return FileNotWritten;
    return 0;
}

QString ZulTextCipher::DecryptTextFromFile(const QString &lFileName, const QString &lPassword)
{
    QFile file(lFileName);
    if (!file.open(QIODevice::ReadOnly))
        return NotOpened;
    return Open(file.readAll(), lPassword);
}
