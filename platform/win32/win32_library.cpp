// LoadLibraryA and friends over dlopen.
#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "win32_sdl.h"
#include "windows.h"

namespace {

std::string lastError;

std::string programDirectory() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string dir(path);
    const auto slash = dir.rfind('/');
    return slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
}

// "Name.dll" (any case of the extension) becomes "Name.so"; a name without an
// extension gets ".so".
std::string mapName(const std::string& name) {
    const auto slash = name.rfind('/');
    const auto dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!hasExtension) return name + ".so";
    std::string ext = name.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dll") return name.substr(0, dot) + ".so";
    return name;
}

// dlopen matches a name it has seen before against the libraries already
// loaded, so a relative name could give a library from another directory:
// the working directory is spelled out.
std::string workingDirectory() {
    char path[4096];
    return getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

HMODULE openFile(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        lastError = why ? why : "unknown error";
        // A file that is there but does not load (missing symbol, wrong
        // architecture) deserves its reason on stderr.
        if (fileExists(path)) std::fprintf(stderr, "LoadLibraryA: %s\n", lastError.c_str());
    }
    return static_cast<HMODULE>(handle);
}

}  // namespace

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName) {
        static void* self = dlopen(nullptr, RTLD_NOW);
        return static_cast<HMODULE>(self);
    }
    const std::string mapped = mapName(moduleName);
    std::string candidates[2];
    if (mapped.find('/') != std::string::npos) {
        candidates[0] = mapped;
    } else {
        candidates[0] = workingDirectory() + "/" + mapped;
        candidates[1] = programDirectory() + "/" + mapped;
    }
    for (const std::string& path : candidates) {
        if (path.empty()) continue;
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(handle);  // RTLD_NOLOAD took a reference; the library stays loaded by its owner
            return static_cast<HMODULE>(handle);
        }
    }
    return nullptr;
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
    lastError.clear();
    if (!fileName || !fileName[0]) {
        lastError = "no file name";
        return nullptr;
    }
    const std::string mapped = mapName(fileName);
    if (mapped.find('/') != std::string::npos) return openFile(mapped);
    const std::string here = workingDirectory() + "/" + mapped;
    if (fileExists(here)) return openFile(here);
    const std::string beside = programDirectory() + "/" + mapped;
    if (fileExists(beside)) return openFile(beside);
    lastError = mapped + ": not found in the working directory or in " + programDirectory();
    return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!module || !procName) return nullptr;
    dlerror();
    void* symbol = dlsym(static_cast<void*>(module), procName);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    if (!module) return FALSE;
    return dlclose(static_cast<void*>(module)) == 0 ? TRUE : FALSE;
}

const char* Win32_LastLoadError() {
    return lastError.c_str();
}
