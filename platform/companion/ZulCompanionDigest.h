// SHA-256 and HMAC of the companion library, on OpenSSL. Digests are upper-case
// hexadecimal texts, like the rest of the system's digests.
#pragma once

#include <QString>
#include <cstdint>

namespace ZulCompanionDigest {

// SHA-256 of the text's UTF-8 bytes.
QString SHA256(const QString &lInput);
// SHA-256 of a file's content into lDigest; ReadFailed when it cannot be read.
int32_t SHA256File(const QString &lFileName, QString &lDigest);
// HMAC of the UTF-8 bytes of AData with the UTF-8 bytes of lKey. lAlg names the digest as
// OpenSSL does ("SHA256", "SHA-256", "SHA1", "MD5", "SHA512", "SHA3-256", in any case;
// empty means SHA-256). UnknownAlgorithm for a name it does not know.
int32_t HMAC(const QString &AData, const QString &lAlg, const QString &lKey, QString &lMac);

} // namespace ZulCompanionDigest
