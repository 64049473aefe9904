// libFuzzer target: the level file reader. The input is the level file; the
// models it may name ("g.3ds" geometry, "o.3ds" object, "c.md2" creature)
// lie in a working folder made at start-up, and the entities go to a
// recording scene. When BRAKKA_FUZZ_CONTENT names a generated content
// folder, its Levels, Objects, Creatures and Textures folders are linked into
// the working folder too, so that the real level files reach their real
// models.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/game/assets/ModelFixtures.h"
#include "RecordingScene.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelWorld.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/brakka_fuzz_level_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    WriteFile("g.3ds", Main3ds(Material("ground", 10, 20, 30) + QuadObject("floor", "ground")));
    WriteFile("o.3ds", Main3ds(Material("wood", 200, 100, 0) + QuadObject("crate", "wood")));
    WriteFile("c.md2", MakeMd2(TetraSpec()));
    if (const char* content = std::getenv("BRAKKA_FUZZ_CONTENT")) {
        for (const char* sub : {"Levels", "Objects", "Creatures", "Textures"}) {
            const std::string target = std::string(content) + "/" + sub;
            if (symlink(target.c_str(), sub) != 0) std::abort();
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen("level.bkl", "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    static RecordingRenderer* renderer = new RecordingRenderer();
    renderer->scene.entities.clear();
    renderer->scene.levelMeshes.clear();
    bool ok = LoadLevelFileWith("level.bkl", &renderer->scene, renderer);
    if (!ok && std::string(LevelFileError()).empty()) std::abort();
    FreeLevelObjects();
    // Everything the level made is gone with it.
    if (renderer->scene.LiveEntities() != 0) std::abort();
    for (const auto& m : renderer->scene.levelMeshes)
        if (!m->destroyed) std::abort();
    return 0;
}
