// Under AddressSanitizer: keeps the GL driver's libraries mapped after SDL and EGL let them go,
// so that the leak checker can name the module of what the driver leaks and the suppressions
// in scripts/lsan.supp apply. Without this the driver is unmapped before the check and its
// leaks show as "<unknown module>", which no suppression matches.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

namespace keep_drivers {
struct Keep {
    Keep() {
        const char* libs[] = {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                              "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"};
        for (const char* lib : libs) dlopen(lib, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    }
};
inline Keep keep;
}  // namespace keep_drivers
#endif
