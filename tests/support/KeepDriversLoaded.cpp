// Linked into every test program of a sanitizer build: keeps the GL driver's
// libraries mapped after SDL and EGL let them go, so that the leak checker can
// name the module of what the driver leaks and the suppressions in
// scripts/lsan.supp apply. Without it the driver is unmapped before the check
// and its leaks show as "<unknown module>".
#include <dlfcn.h>

namespace {

struct KeepDriversLoaded {
    KeepDriversLoaded() {
        const char* libs[] = {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                              "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"};
        for (const char* lib : libs) dlopen(lib, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    }
};

KeepDriversLoaded keep;

}  // namespace
