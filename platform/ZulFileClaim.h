// A claim on a file that several running programs may reach for at once (two instances
// watching one folder): an exclusive flock on the file itself, held until the claim ends.
// The lock belongs to the open file, so it stays when the file is renamed, and the kernel
// drops it when the holder ends however it ends: a killed program leaves no claim behind.
#pragma once

#include <QString>

class ZulFileClaim
{
public:
    // Tries once, without waiting, to claim the file lFileName. Held() only when this object
    // holds the lock on the file that bears that name now (a file replaced in between is not
    // claimed). The descriptor is close-on-exec, so started programs never hold a claim.
    explicit ZulFileClaim(const QString &lFileName);
    // Releases the claim when held.
    ~ZulFileClaim();
    ZulFileClaim(ZulFileClaim &&lOther) noexcept;
    ZulFileClaim &operator=(ZulFileClaim &&lOther) noexcept;
    ZulFileClaim(const ZulFileClaim &) = delete;
    ZulFileClaim &operator=(const ZulFileClaim &) = delete;

    bool Held() const { return fFd != -1; }

private:
    void release();

    int fFd = -1;
};
