// RSA encryption with a certificate's public key, on OpenSSL: what a receiver that holds
// the certificate's private key (a tax office, a payment operator) decrypts.
#pragma once

#include <QString>
#include <cstdint>

namespace ZulCompanionRsa {

// Encrypts the UTF-8 bytes of lDataIn with the RSA key of the certificate in lCertFileName
// (PEM or DER), PKCS#1 v1.5 padding as such receivers expect, and gives the Base64 of the
// result in lOutData. ReadFailed for a file that cannot be read; BadCertificate for a file
// without a certificate, a certificate without an RSA key, or data too long for the key.
int32_t EncryptRSA(const QString &lCertFileName, const QString &lDataIn, QString &lOutData);

} // namespace ZulCompanionRsa
