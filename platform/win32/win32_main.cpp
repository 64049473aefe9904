// The program's main(): hands the command line to WinMain as one string, as
// Win32 would, and ends the process with WinMain's result.
#include <string>

#include "win32_sdl.h"
#include "windows.h"

int main(int argc, char** argv) {
    Win32_KeepFreedMemory();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, &commandLine[0], SW_SHOWDEFAULT);
    Win32_Shutdown();
    return result;
}
