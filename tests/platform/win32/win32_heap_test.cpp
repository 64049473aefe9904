// The heap setting of the program's main(), in a test program of its own: it
// changes how the whole process allocates.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <win32_sdl.h>

namespace {

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Asks for eight blocks of 4 MB, writes every byte, frees them all, and
// gives the pages faulted in meanwhile.
long FaultsOfOneRound() {
    constexpr size_t kBlock = size_t(4) << 20;
    const long before = MinorFaults();
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) {
        void* p = std::malloc(kBlock);
        if (!p) break;
        std::memset(p, i + 1, kBlock);
        blocks.push_back(p);
    }
    EXPECT_EQ(blocks.size(), 8u);
    for (void* p : blocks) std::free(p);
    return MinorFaults() - before;
}

// The number of heaps the allocator reports.
int Heaps() {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (!out) return -1;
    const bool listed = malloc_info(0, out) == 0;
    std::fclose(out);
    int heaps = 0;
    for (const char* at = text; listed && (at = std::strstr(at, "<heap nr=")); ++at) ++heaps;
    std::free(text);
    return listed ? heaps : -1;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define BRAKKA_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRAKKA_OWN_ALLOCATOR 1
#endif
#endif

// Room freed is there for the next asks of the same sizes: the second round
// faults in almost nothing, where glibc's defaults would map (or grow the
// heap) afresh and fault in all 8,192 pages again.
TEST(Win32Heap, FreedBlocksComeBackWithoutFreshPages) {
#ifdef BRAKKA_OWN_ALLOCATOR
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own rules";
#endif
    ASSERT_TRUE(Win32_KeepFreedMemory());
    const long first = FaultsOfOneRound();
    const long second = FaultsOfOneRound();
    const long third = FaultsOfOneRound();
    EXPECT_GT(first, 4000) << "the first round must fault its pages in";
    EXPECT_LT(second, 400);
    EXPECT_LT(third, 400);
}

// Blocks another thread asks for and frees come from and go back to the one
// heap, where the game's own thread finds the room again.
TEST(Win32Heap, OtherThreadsShareTheOneHeap) {
#ifdef BRAKKA_OWN_ALLOCATOR
    GTEST_SKIP() << "the address sanitizer's allocator keeps its own rules";
#endif
    ASSERT_TRUE(Win32_KeepFreedMemory());
    std::thread([] {
        void* p = std::malloc(size_t(1) << 20);
        std::memset(p, 1, size_t(1) << 20);
        std::free(p);
    }).join();
    EXPECT_EQ(Heaps(), 1);
}
