// Parse throughput of the game's 3DS and MD2 readers beside assimp's own
// import of the same files (from memory, no post-processing), on Debian's
// assimp-testmodels. Both sides parse the bytes already in memory in every
// iteration. assimp's MD2 import builds one key frame per import while the
// game's reader converts every frame of the file, so the MD2 pair is run
// twice: against one assimp import (frame 0 only), and against the imports
// that give every frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/assets/Md2Model.h"
#include "game/assets/Model3ds.h"

#ifdef BRAKKA_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>
#endif

namespace {

const std::string kModels = "/usr/share/assimp/models/";

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Ours3ds(benchmark::State& state, std::string file) {
    const std::vector<uint8_t> bytes = ReadBytes(kModels + file);
    if (bytes.empty()) return state.SkipWithError("model file missing (assimp-testmodels)");
    for (auto _ : state) {
        Model3DS model;
        bool ok = model.LoadFromMemory(bytes.data(), bytes.size());
        if (!ok) return state.SkipWithError(model.Error().c_str());
        benchmark::DoNotOptimize(model.meshes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

void OursMd2(benchmark::State& state, std::string file) {
    const std::vector<uint8_t> bytes = ReadBytes(kModels + file);
    if (bytes.empty()) return state.SkipWithError("model file missing (assimp-testmodels)");
    for (auto _ : state) {
        ModelMD2 model;
        bool ok = model.LoadFromMemory(bytes.data(), bytes.size());
        if (!ok) return state.SkipWithError(model.Error().c_str());
        benchmark::DoNotOptimize(model.frames.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

#ifdef BRAKKA_HAVE_ASSIMP
void Assimp(benchmark::State& state, std::string file, const char* hint) {
    const std::vector<uint8_t> bytes = ReadBytes(kModels + file);
    if (bytes.empty()) return state.SkipWithError("model file missing (assimp-testmodels)");
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, hint);
        if (!scene) return state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(scene->mMeshes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// Every frame of an MD2 file through assimp: one import per key frame.
void AssimpMd2AllFrames(benchmark::State& state, std::string file) {
    const std::vector<uint8_t> bytes = ReadBytes(kModels + file);
    if (bytes.size() < 68) return state.SkipWithError("model file missing (assimp-testmodels)");
    int32_t frames;
    std::memcpy(&frames, bytes.data() + 40, 4);
    for (auto _ : state) {
        for (int32_t f = 0; f < frames; ++f) {
            Assimp::Importer importer;
            importer.SetPropertyInteger(AI_CONFIG_IMPORT_MD2_KEYFRAME, f);
            const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "md2");
            if (!scene) return state.SkipWithError(importer.GetErrorString());
            benchmark::DoNotOptimize(scene->mMeshes);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
#endif

void Register() {
    for (const char* f : {"3DS/test1.3ds", "3DS/fels.3ds", "3DS/cubes_with_alpha.3DS"}) {
        benchmark::RegisterBenchmark((std::string("3ds/game/") + f).c_str(), Ours3ds, std::string(f));
#ifdef BRAKKA_HAVE_ASSIMP
        benchmark::RegisterBenchmark((std::string("3ds/assimp/") + f).c_str(), Assimp, std::string(f), "3ds");
#endif
    }
    for (const char* f : {"MD2/sydney.md2", "MD2/faerie.md2"}) {
        benchmark::RegisterBenchmark((std::string("md2/game/") + f).c_str(), OursMd2, std::string(f));
#ifdef BRAKKA_HAVE_ASSIMP
        benchmark::RegisterBenchmark((std::string("md2/assimp_frame0/") + f).c_str(), Assimp, std::string(f), "md2");
        benchmark::RegisterBenchmark((std::string("md2/assimp_all_frames/") + f).c_str(), AssimpMd2AllFrames,
                                     std::string(f))
            ->Unit(benchmark::kMillisecond);
#endif
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
