// Column value encryption.
#include "database/ZulQamEncrypt.h"

#include "core/ZulCodePages.h"
#include "core/ZulCrypt.h"
#include "core/ZulError.h"

namespace {

// What the text cipher answers for a value its password does not open.
const QString kNotOpened = QStringLiteral("@@");

QString Key(const QString &lTableName, const QString &lFieldName)
{
    return lTableName.toLower() + QLatin1Char(':') + lFieldName.toLower();
}

} // namespace

const QString TQamEncrypt::Marker = QStringLiteral("@#$ZUL$#@");

void TQamEncrypt::Add(const QString &lTableName, const QString &lFieldName)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fLista.append(Key(lTableName, lFieldName));
}

bool TQamEncrypt::FieldEncrypted(const QString &lTableName, const QString &lFieldName) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    // Most connections encrypt nothing: every value written asks.
    return !fLista.isEmpty() && fLista.contains(Key(lTableName, lFieldName));
}

QString TQamEncrypt::Encrypt(const QString &S) const
{
    if (S.isEmpty())
        return S;
    // The cipher leaves a text unchanged under an empty password, and such a value would
    // read back empty: no password, no encrypted value.
    if (fPassword.isEmpty())
        throw ZulError(QStringLiteral("The value cannot be encrypted: the connection has no field password"));
    const QString sealed = TZulCrypt::TextCrypt(S, fPassword);
    if (sealed.isEmpty())
        throw ZulError(QStringLiteral("The value could not be encrypted"));
    return Marker + sealed;
}

QString TQamEncrypt::Decrypt(const QString &S) const
{
    if (!Sealed(S))
        return S;
    const QString clear = TZulCrypt::TextDecrypt(S.mid(Marker.size()), fPassword);
    return clear == kNotOpened ? Marker : clear;
}

QByteArray TQamEncrypt::EncryptAnsi(const QByteArray &S) const
{
    return TZulCodePages::Encode(Encrypt(TZulCodePages::Decode(S, TZulCodePage::Windows1250)),
                                 TZulCodePage::Windows1250);
}

QByteArray TQamEncrypt::DecryptAnsi(const QByteArray &S) const
{
    return TZulCodePages::Encode(Decrypt(TZulCodePages::Decode(S, TZulCodePage::Windows1250)),
                                 TZulCodePage::Windows1250);
}
