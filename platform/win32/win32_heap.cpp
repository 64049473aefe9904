// The heap keeps the room it is given back, as a Win32 process heap keeps the
// pages it has committed. A level load frees many megabytes (the screen it
// leaves, its own scratch copies of models and pictures) and at once asks for
// as many again. With glibc's defaults every block over 128 KB is a mapping
// of its own and free room at the top of the heap goes back to the system, so
// each of those asks faults in and zeroes fresh pages: a third of the time of
// the hero's loading step went there. Blocks up to 32 MB now come from the
// heap, and free room at its top is kept up to 64 MB.
//
// Every thread shares that one heap. glibc gives threads heaps of their own,
// and each would keep its freed room apart: a picture decoded on a helper
// thread and freed on the game's thread would go back to the helper's heap
// and stay there (up to 10 MB more in play). The game's threads other than its own
// (the rasteriser's, the sound mixer's) allocate little once running.
#include <malloc.h>

#include "win32_sdl.h"

bool Win32_KeepFreedMemory() {
    const bool fromHeap = mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;
    const bool kept = mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
    const bool oneHeap = mallopt(M_ARENA_MAX, 1) == 1;
    return fromHeap && kept && oneHeap;
}
