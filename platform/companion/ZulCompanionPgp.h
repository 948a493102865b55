// PGP of the companion library, on GPGME: key generation, encryption and decryption of files
// and texts, key information. Keys travel as files (or armored key blocks); the operations
// import them into the GnuPG home of the process (GNUPGHOME, or ~/.gnupg) and work there.
// Passphrases are handed to GnuPG directly (loopback), so no pinentry ever opens; the
// gpg-agent's passphrase cache applies as configured in that home.
#pragma once

#include <QString>
#include <cstdint>

namespace ZulCompanionPgp {

// Every key argument below (lKeyPublic, lKeyPrivate, lKeyFile) is either an armored key
// block ("-----BEGIN PGP ...") or the name of a file holding keys (armored or binary); the
// first key it holds is used. An empty lKeyPrivate uses the secret keys already in the home.
// Failures: BadArgument for missing arguments, ReadFailed/WriteFailed for files, NotOpened
// when the key or passphrase does not open the data, PgpFailed for what GnuPG refuses.

// Creates a key pair for "lUserName <lUserEmail>" and writes the armored public and secret
// keys to their files. lKeyType: "RSA" (or empty) with lKeyLen bits (1024 to 4096; 0 means
// 2048), or "ECC"/"ED25519" for Curve25519 keys (lKeyLen ignored); UnknownAlgorithm
// otherwise. lExpires: the expiry date-time (days since 1899-12-30, local time), 0 for none;
// a date in the past is a BadArgument. An empty lKeyPass leaves the secret key unprotected.
int32_t GenerateKeys(const QString &lUserName, const QString &lUserEmail, double lExpires, const QString &lKeyType,
                     int32_t lKeyLen, const QString &lKeyPass, const QString &lFilePublic,
                     const QString &lFilePrivate);
// Encrypts a file for the public key (binary OpenPGP message).
int32_t EncryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPublic);
// Decrypts a file (binary or armored message) with the secret key and its passphrase.
int32_t DecryptFile(const QString &lFileIn, const QString &lFileOut, const QString &lKeyPrivate,
                    const QString &lKeyPrivPass);
// Encrypts the UTF-8 bytes of a text into an armored message.
int32_t EncryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPublic);
// Decrypts an armored message into its text (read as UTF-8).
int32_t DecryptCode(const QString &lSourceCode, QString &lDestCode, const QString &lKeyPrivate,
                    const QString &lKeyPrivPass);
// The algorithm name ("RSA", "EdDSA", ...) and size in bits of the primary key in the public
// key file, or in the secret key file when no public one is named; nothing is imported.
int32_t InfoKey(const QString &lPublicKeyFile, const QString &lPrivateKeyFile, QString &lKeyAlg,
                int32_t &lKeyLen);
// Imports the keys of lKeyFile and writes the first key's armored public part to
// lFilePublic and its secret part to lFilePrivate (each skipped when its name is empty;
// PgpFailed when a secret part is asked for and there is none).
int32_t LoadSaveKeys(const QString &lKeyFile, const QString &lKeyPass, const QString &lFilePublic,
                     const QString &lFilePrivate);

} // namespace ZulCompanionPgp
