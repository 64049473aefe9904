// Building the level's static mesh from its 3DS geometry model.
#include "game/assets/LevelMeshBuilder.h"

#include <cmath>
#include <cstring>
#include <string>

#include "game/assets/FileBytes.h"
#include "game/assets/MeshGroups.h"
#include "game/assets/Model3ds.h"
#include "game/assets/Refuse.h"

namespace {

constexpr float kColourScale = 0.003921569f;  // 1/255

// The unit vector of (x, y, z); the zero vector for a zero or non-finite
// length, so that a degenerate face gets a zero normal rather than NaN.
Vec3 Unit(float x, float y, float z) {
    float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0f) || !std::isfinite(length)) return Vec3{0.0f, 0.0f, 0.0f};
    float inverse = 1.0f / length;
    return Vec3{x * inverse, y * inverse, z * inverse};
}

}  // namespace

bool BuildLevelMeshFromModel(Scene* scene, LevelMesh*& slot, const Model3DS& model, const char* defaultTexture,
                             const char* prefix, float scale, std::string* why) {
    if (!scene) return Refuse(why, "no scene");
    if (slot) {
        scene->DestroyLevelMesh(slot);
        slot = nullptr;
    }
    ModelGroups groups;
    if (!GroupModelFaces(model, groups)) return Refuse(why, "the model has too many vertices");
    if (groups.vertexCount == 0) return Refuse(why, "the model has no vertices");

    std::vector<SceneVertex> vertices;
    FillModelVertices(model, groups, vertices);

    // Face normals, material by material, object by object, face by face: a
    // vertex shared by several faces keeps the last one's.
    for (size_t m = 0; m < groups.runs.size(); ++m) {
        for (const MaterialRun& run : groups.runs[m]) {
            for (size_t t = 0; t < run.faces.size(); ++t) {
                const int ic = run.triangles[t * 3], ib = run.triangles[t * 3 + 1], ia = run.triangles[t * 3 + 2];
                const SceneVertex &pa = vertices[ia], &pb = vertices[ib], &pc = vertices[ic];
                Vec3 e1 = Unit(pa.x - pb.x, pa.y - pb.y, pa.z - pb.z);
                Vec3 e2 = Unit(pc.x - pb.x, pc.y - pb.y, pc.z - pb.z);
                Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
                for (int index : {ic, ib, ia}) {
                    vertices[index].nx = n.x;
                    vertices[index].ny = n.y;
                    vertices[index].nz = n.z;
                }
            }
        }
    }

    slot = scene->CreateLevelMesh(static_cast<int>(vertices.size()), vertices.data(), Vec3{0.0f, 0.0f, 0.0f},
                                  Vec3{0.0f, 0.0f, 0.0f}, Vec3{scale, scale, scale});
    if (!slot) return Refuse(why, "the scene made no level mesh for it");
    LevelMesh* mesh = slot;

    for (size_t m = 0; m < model.materials.size(); ++m) {
        // A material that no face uses has no group: nothing to colour or
        // texture, so it is skipped instead of failing the texture call.
        if (groups.runs[m].empty()) continue;
        const Material3DS& material = model.materials[m];
        for (const MaterialRun& run : groups.runs[m])
            scene->AddLevelMeshTriangles(mesh, material.name, static_cast<int>(run.faces.size()), run.triangles.data());
        mesh->SetGroupDiffuse(material.name, material.diffuse.r * kColourScale, material.diffuse.g * kColourScale,
                              material.diffuse.b * kColourScale);
        mesh->SetGroupAmbient(material.name, material.ambient.r * kColourScale, material.ambient.g * kColourScale,
                              material.ambient.b * kColourScale);
        mesh->SetGroupSpecular(material.name, material.specular.r * kColourScale, material.specular.g * kColourScale,
                               material.specular.b * kColourScale, 100.0f);

        std::string path;
        if (material.hasTexture) {
            path = std::string(prefix ? prefix : "") + material.mapName;
        } else {
            path = defaultTexture ? defaultTexture : "";
        }
        if (path.size() > static_cast<size_t>(kMaxTexturePathLength))
            return Refuse(why, std::string("texture path of material \"") + material.name + "\" is longer than " +
                                   std::to_string(kMaxTexturePathLength) + " characters");
        if (!mesh->SetGroupTexture(material.name, path.c_str(), 1)) {
            // The renderer says only that it failed; the file itself tells why.
            std::string reason = WhyFileUnreadable(path.c_str());
            if (reason.empty()) reason = "not an image that can be decoded (BMP, JPEG or PNG)";
            return Refuse(why,
                          "texture \"" + path + "\" of material \"" + material.name + "\" did not load: " + reason);
        }
    }

    scene->BuildLevelMeshCollision(mesh, true);
    return true;
}

bool BuildLevelMeshFrom3DS(Scene* scene, LevelMesh*& slot, const char* modelPath, const char* defaultTexture,
                           const char* prefix, float scale, std::string* why) {
    Model3DS model;
    bool loaded = model.Load(modelPath);
    const std::string geometry = std::string("level geometry \"") + (modelPath ? modelPath : "") + "\"";
    if (!loaded) {
        if (why) *why = geometry + " could not be read: " + model.Error();
        // The old mesh goes whatever happens; a model that did not load
        // builds nothing.
        if (slot && scene) {
            scene->DestroyLevelMesh(slot);
            slot = nullptr;
        }
        return false;
    }
    bool ok = BuildLevelMeshFromModel(scene, slot, model, defaultTexture, prefix, scale, why);
    if (!ok && why) *why += " (" + geometry + ")";
    model.FreeArrays();
    return ok;
}
