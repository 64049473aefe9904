// brakka_content <output folder>: writes the complete demo content set (the
// settings, level parameter and level files, models, textures, screen
// pictures, sound effects and music) into the folder the game runs in.

#include <cstdio>
#include <exception>

#include "content/Generator.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argc > 0 ? argv[0] : "brakka_content");
        return 2;
    }
    try {
        content::GeneratorReport report = content::GenerateAll(argv[1]);
        std::printf("brakka_content: wrote %zu files into %s\n", report.filesWritten, argv[1]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brakka_content: %s\n", e.what());
        return 1;
    }
}
