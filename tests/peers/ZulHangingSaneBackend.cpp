// A SANE backend, "zulhang", whose device list never comes: it takes SANE's start and then
// waits for ever when asked for its devices, as a backend stuck on a device or the network does.
// SANE's dll finds it as libsane-zulhang.so.1 in a folder of LD_LIBRARY_PATH.
#include <sane/sane.h>

#include <unistd.h>

extern "C" {

__attribute__((visibility("default"))) SANE_Status sane_zulhang_init(SANE_Int *lVersion, SANE_Auth_Callback)
{
    if (lVersion)
        *lVersion = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

__attribute__((visibility("default"))) SANE_Status sane_zulhang_get_devices(const SANE_Device ***, SANE_Bool)
{
    for (;;)
        ::pause();
}

__attribute__((visibility("default"))) void sane_zulhang_exit()
{
}

} // extern "C"
