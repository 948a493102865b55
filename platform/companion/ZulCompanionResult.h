// The result codes of the companion library's functions: 0 for success, a negative code
// naming the cause otherwise. _LastErrorCode answers the code of the calling thread's
// last call.
#pragma once

#include <cstdint>

namespace ZulCompanion {

enum Result : int32_t {
    Ok = 0,
    BadArgument = -1,       // a missing argument, a key or IV of the wrong length, an empty password
    ReadFailed = -2,        // an input file cannot be read
    WriteFailed = -3,       // an output file cannot be written
    NotOpened = -4,         // wrong password or key, or damaged or foreign data
    UnknownAlgorithm = -5,  // a digest or key type the library does not know
    CryptoFailed = -6,      // the cryptographic library refused the operation
    PgpFailed = -7,         // GnuPG refused the operation (see its message on the library's log)
    BadCertificate = -8,    // no readable certificate with an RSA key, or data too long for it
    Internal = -99,         // an unexpected failure inside the library
};

} // namespace ZulCompanion
