// libFuzzer target: the 3DS reader, then both 3DS builders over what it read.
#include <cstdint>
#include <cstdlib>

#include "RecordingScene.h"
#include "game/assets/LevelMeshBuilder.h"
#include "game/assets/Model3ds.h"
#include "game/assets/ObjectMeshBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model3DS model;
    if (!model.LoadFromMemory(data, size)) {
        if (model.meshCount != 0 || !model.meshes.empty() || !model.materials.empty() || model.Error().empty())
            std::abort();  // a failed load leaves the model empty and says why
        return 0;
    }
    // What the reader promises its users.
    if (model.meshCount != static_cast<int32_t>(model.meshes.size()) ||
        model.materialCount != static_cast<int32_t>(model.materials.size()))
        std::abort();
    for (const Mesh3DS& m : model.meshes) {
        if (m.vertexCount != static_cast<int32_t>(m.vertices.size())) std::abort();
        if (m.faceCount != static_cast<int32_t>(m.faces.size())) std::abort();
        for (const Face3DS& f : m.faces)
            if (f.a >= m.vertices.size() || f.b >= m.vertices.size() || f.c >= m.vertices.size()) std::abort();
        if (m.hasTexCoords && m.texCoords.size() < m.vertices.size()) std::abort();
    }
    RecordingScene scene;
    Entity* entity = nullptr;
    BuildEntityFromModel(&scene, entity, model, 1.0f);
    LevelMesh* level = nullptr;
    BuildLevelMeshFromModel(&scene, level, model, "default.jpg", "Textures/", 5.0f);
    model.FreeArrays();
    return 0;
}
