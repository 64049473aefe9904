// libFuzzer target: the MD2 reader, then the animated mesh builder.
#include <cstdint>
#include <cstdlib>

#include "RecordingScene.h"
#include "game/assets/Md2Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ModelMD2 model;
    if (!model.LoadFromMemory(data, size)) {
        // A refused input must leave no frames or triangles and must give a reason, even when a
        // bad index is found after the triangles were resized.
        if (!model.frames.empty() || !model.triangles.empty() || model.Error().empty()) std::abort();
        return 0;
    }
    if (model.frames.empty() || model.frames[0].positions.empty()) std::abort();
    const size_t vertices = model.frames[0].positions.size();
    // Frame 0 sets the vertex count that the other frames must share.
    for (const MD2Frame& f : model.frames) {
        if (f.positions.size() != vertices || f.name[16] != '\0') std::abort();
    }
    for (const MD2Triangle& t : model.triangles) {
        for (int k = 0; k < 3; ++k) {
            if (t.vertex[k] < 0 || static_cast<size_t>(t.vertex[k]) >= vertices) std::abort();
            // With no texture coordinates, a single triangle already fails here.
            if (t.texCoord[k] < 0 || static_cast<size_t>(t.texCoord[k]) >= model.texCoords.size()) std::abort();
        }
    }
    RecordingScene scene;
    Entity *mesh = nullptr, *body = nullptr;
    Vec3 centre{};
    // The reader accepts NaN or infinite frame scales, so the builder may refuse the model and its
    // result is not checked.
    BuildEntityFromMD2Model(&scene, mesh, body, model, 1.0f, centre);
    return 0;
}
