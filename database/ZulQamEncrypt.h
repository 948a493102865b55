// TQamEncrypt: the registry of one connection's encrypted columns and the encoder of their
// values under the connection's field password (its FieldPass, kept here). A stored encrypted
// value is the marker "@#$ZUL$#@" followed by the text cipher of the value under that
// password; a value without the marker is plain.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>

class TQamEncrypt
{
public:
    // The marker every encrypted value starts with.
    static const QString Marker;

    // The field password; empty until set.
    const QString &Password() const { return fPassword; }
    void SetPassword(const QString &V) { fPassword = V; }

    // Registers a column (table and column without regard to case).
    void Add(const QString &lTableName, const QString &lFieldName);
    bool FieldEncrypted(const QString &lTableName, const QString &lFieldName) const;

    // Marker + the text cipher of S. An empty S stays empty (nothing to hide). Raises ZulError
    // when the password is empty or the cipher fails, so that no value is ever stored in a form
    // that does not read back.
    QString Encrypt(const QString &S) const;
    // Whether S starts with the marker; quick for the plain values most fields hold.
    static bool Sealed(const QString &S) { return !S.isEmpty() && S.front() == Marker.front() && S.startsWith(Marker); }
    // S unchanged without the marker; the clear text with it; the bare marker when the
    // password does not open the value (wrong password or damaged text).
    QString Decrypt(const QString &S) const;
    // The same on 8-bit text in the Windows-1250 code page (the ANSI code page of the
    // systems that write such text).
    QByteArray EncryptAnsi(const QByteArray &S) const;
    QByteArray DecryptAnsi(const QByteArray &S) const;

private:
    QString fPassword;
    mutable std::mutex fMutex;   // guards fLista
    QStringList fLista;          // "table:column", lower-cased
};
