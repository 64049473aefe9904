// The built back end: opened with dlopen it offers exactly the two exports,
// and nm -D lists nothing else of ours.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "QuorvelRenderer.h"

namespace {

// Loads the built library at run time and checks its exports from two sides: by resolving and
// calling them, and by reading the symbol table that nm prints. The first test takes one renderer
// pointer through create, a refused second create, destroy and a refused second destroy, so its
// calls depend on their order. The second drops toolchain and standard library names and compares
// the rest with the expected pair.
TEST(Exports, ExactlyTheTwoFunctions) {
    void* lib = dlopen(QUORVEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto create = reinterpret_cast<CreateQuorvelRendererFn>(dlsym(lib, QUORVEL_CREATE_EXPORT));
    auto destroy = reinterpret_cast<DestroyQuorvelRendererFn>(dlsym(lib, QUORVEL_DESTROY_EXPORT));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    EXPECT_EQ(dlsym(lib, "_ZN11RendererD3DC1EP11HINSTANCE__"), nullptr);  // the class stays hidden

    Renderer* r = nullptr;
    EXPECT_EQ(create(nullptr, &r), 1);
    ASSERT_NE(r, nullptr);
    Renderer* first = r;
    EXPECT_EQ(create(nullptr, &r), -1);  // already set: nothing made
    EXPECT_EQ(r, first);
    EXPECT_EQ(r->DrawerObject, nullptr);
    EXPECT_EQ(r->GetCullMode(), 2);
    EXPECT_EQ(destroy(&r), 1);
    EXPECT_EQ(r, nullptr);
    // The destroy above set r to null, so this one finds an empty variable and refuses.
    EXPECT_EQ(destroy(&r), -1);
    EXPECT_EQ(create(nullptr, nullptr), -1);
    EXPECT_EQ(destroy(nullptr), -1);
    dlclose(lib);
}

TEST(Exports, DynamicSymbolTableHoldsNothingElseOfOurs) {
    std::string command = std::string("nm -D --defined-only '") + QUORVEL_LIBRARY_PATH + "'";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> ours;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        // The name is the last field. In a line without a space find_last_of gives npos, and npos
        // + 1 wraps to 0, which keeps the whole line.
        std::string name = s.substr(s.find_last_of(' ') + 1);
        // Linker markers, and instances of the standard library's own templates.
        if (name == "__bss_start" || name == "_edata" || name == "_end" || name == "_init" || name == "_fini") continue;
        if (name.rfind("_ZNSt", 0) == 0 || name.rfind("_ZSt", 0) == 0 || name.rfind("_ZNKSt", 0) == 0 ||
            name.rfind("_ZN9__gnu_cxx", 0) == 0)
            continue;
        ours.insert(name);
    }
    ASSERT_EQ(pclose(p), 0);
    EXPECT_EQ(ours, (std::set<std::string>{"CreateQuorvelRenderer", "DestroyQuorvelRenderer"}));
}

}  // namespace
