// Counts the game's drawn frames from outside: preloaded into the game
// (LD_PRELOAD), it wraps SDL_GL_SwapWindow and keeps, in a small file that it
// maps shared, the number of swaps, the CLOCK_MONOTONIC times of the first
// swaps and of the latest one, the time spent inside the swaps (where the
// game waits for its frame to be drawn and handed to the X server) and the
// time the library was loaded. The file
// is named by BRAKKA_SWAP_COUNTS; without it the wrapper only passes the call
// on. bench/play_in_game.py reads the file while the game runs: CLOCK_MONOTONIC
// is the clock of Python's time.monotonic() on Linux.
//
// The file is made at the first swap, not at load: the helper programs run
// beside the game (xdotool) get the same environment and never swap, so they
// leave it alone.
//
// The record: 8-byte little-endian fields, the magic "BKSWAPS1", the version,
// the swaps, the load time, the first swap, the latest swap, the number of kept
// times, the time inside the swaps, then the times of the first kKept swaps
// (nanoseconds).

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr uint64_t kKept = 512;

struct SwapRecord {
    char magic[8];
    uint64_t version;
    uint64_t swaps;
    uint64_t loadedNs;
    uint64_t firstSwapNs;
    uint64_t latestSwapNs;
    uint64_t kept;
    uint64_t inSwapNs;
    uint64_t times[kKept];
};
// The layout play_in_game.py reads.
static_assert(sizeof(SwapRecord) == 64 + 8 * kKept, "8-byte fields without padding");
static_assert(offsetof(SwapRecord, swaps) == 16, "the swap count at byte 16");
static_assert(offsetof(SwapRecord, kept) == 48, "the kept count at byte 48");
static_assert(offsetof(SwapRecord, inSwapNs) == 56, "the time inside the swaps at byte 56");
static_assert(offsetof(SwapRecord, times) == 64, "the times from byte 64");

using SwapFn = void (*)(void*);

SwapRecord* record = nullptr;
SwapFn realSwap = nullptr;
uint64_t loadedNs = 0;

uint64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

__attribute__((constructor)) void NoteLoad() {
    loadedNs = NowNs();
}

// Maps the record file; on any failure the counting stays off and the game
// runs on untouched.
void OpenRecord() {
    const char* path = std::getenv("BRAKKA_SWAP_COUNTS");
    if (!path || !*path) return;
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (ftruncate(fd, sizeof(SwapRecord)) != 0) {
        close(fd);
        return;
    }
    void* map = mmap(nullptr, sizeof(SwapRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return;
    record = static_cast<SwapRecord*>(map);
    record->version = 2;
    record->loadedNs = loadedNs;
    // The magic last: a reader that sees it sees the rest set.
    __atomic_thread_fence(__ATOMIC_RELEASE);
    std::memcpy(record->magic, "BKSWAPS1", 8);
}

}  // namespace

// SDL's own declaration takes an SDL_Window*; the window stays opaque here.
extern "C" __attribute__((visibility("default"))) void SDL_GL_SwapWindow(void* window) {
    if (!realSwap) {
        realSwap = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
        if (!realSwap) std::abort();  // preloaded into a program without SDL
        OpenRecord();
    }
    const uint64_t asked = record ? NowNs() : 0;
    realSwap(window);
    if (!record) return;
    // Stamped once the frame has been handed over, not when it was asked for.
    const uint64_t now = NowNs();
    __atomic_store_n(&record->inSwapNs, record->inSwapNs + (now - asked), __ATOMIC_RELAXED);
    const uint64_t n = record->swaps;
    if (n == 0) record->firstSwapNs = now;
    if (n < kKept) {
        record->times[n] = now;
        __atomic_store_n(&record->kept, n + 1, __ATOMIC_RELEASE);
    }
    __atomic_store_n(&record->latestSwapNs, now, __ATOMIC_RELAXED);
    __atomic_store_n(&record->swaps, n + 1, __ATOMIC_RELEASE);
}
