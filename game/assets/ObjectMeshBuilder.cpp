// Building one movable mesh entity from a 3DS model.
#include "game/assets/ObjectMeshBuilder.h"

#include <cstring>

#include "game/assets/MeshGroups.h"
#include "game/assets/Model3ds.h"
#include "game/assets/ModelFileCache.h"
#include "game/assets/Refuse.h"

namespace {
constexpr float kColourScale = 0.003921569f;  // 1/255
}

const char* PrepareObjectMesh(const Model3DS& model, ObjectMeshParts& parts) {
    parts = ObjectMeshParts{};
    ModelGroups groups;
    if (!GroupModelFaces(model, groups)) return "the model has too many vertices";
    // No vertices: there is nothing to draw and no hull to make.
    if (groups.vertexCount == 0) return "the model has no vertices";

    FillModelVertices(model, groups, parts.vertices);
    for (SceneVertex& v : parts.vertices) {
        // The normal is the direction from the model's origin, not normalised.
        v.nx = v.x;
        v.ny = v.y;
        v.nz = v.z;
    }
    parts.groups.resize(model.materials.size());
    for (size_t m = 0; m < model.materials.size(); ++m) {
        const Material3DS& material = model.materials[m];
        ObjectMeshParts::Group& group = parts.groups[m];
        std::memcpy(group.name, material.name, sizeof group.name);
        group.diffuse = material.diffuse;
        group.ambient = material.ambient;
        group.specular = material.specular;
        // Every run of the material goes to its group in one call: the scene
        // shifts the indices of a later call by the group's largest index, so
        // a second object's faces, whose indices already count from the whole
        // array, would land on the wrong vertices (or past the array).
        size_t total = 0;
        for (const MaterialRun& run : groups.runs[m]) total += run.triangles.size();
        group.triangles.reserve(total);
        for (const MaterialRun& run : groups.runs[m])
            group.triangles.insert(group.triangles.end(), run.triangles.begin(), run.triangles.end());
    }
    return nullptr;
}

bool BuildEntityFromParts(Scene* scene, Entity*& slot, const ObjectMeshParts& parts, float scale, std::string* why) {
    slot = nullptr;
    if (!scene) return Refuse(why, "no scene");
    Entity* entity = scene->CreateMesh(static_cast<int>(parts.vertices.size()), parts.vertices.data());
    if (!entity) return Refuse(why, "the scene made no mesh for it");

    for (const ObjectMeshParts::Group& group : parts.groups) {
        if (!group.triangles.empty())
            scene->AddMeshTriangles(entity, group.name, static_cast<int>(group.triangles.size() / 3),
                                    group.triangles.data());
        entity->SetGroupDiffuse(group.name, group.diffuse.r * kColourScale, group.diffuse.g * kColourScale,
                                group.diffuse.b * kColourScale);
        entity->SetGroupAmbient(group.name, group.ambient.r * kColourScale, group.ambient.g * kColourScale,
                                group.ambient.b * kColourScale);
        entity->SetGroupSpecular(group.name, group.specular.r * kColourScale, group.specular.g * kColourScale,
                                 group.specular.b * kColourScale, 100.0f);
    }

    if (!scene->FinishMeshAsConvexHull(entity)) {
        scene->DestroyEntity(entity);
        return Refuse(why, "the scene gave its mesh no body (no room, or coordinates that are not finite)");
    }
    entity->ResetTransform();
    entity->Scale(scale, scale, scale);
    slot = entity;
    return true;
}

bool BuildEntityFromModel(Scene* scene, Entity*& slot, const Model3DS& model, float scale, std::string* why) {
    slot = nullptr;
    if (!scene) return Refuse(why, "no scene");
    ObjectMeshParts parts;
    if (const char* refused = PrepareObjectMesh(model, parts)) return Refuse(why, refused);
    return BuildEntityFromParts(scene, slot, parts, scale, why);
}

bool BuildEntityFrom3DS(Scene* scene, Entity*& slot, const char* path, float scale, std::string* why,
                        ModelFileCache* cache) {
    slot = nullptr;
    if (cache && path) {
        std::string error;
        const ModelFileCache::Object* object = cache->ObjectModel(path, error);
        if (!object) return Refuse(why, error);
        if (!scene) return Refuse(why, "no scene");
        if (!object->refused.empty()) return Refuse(why, object->refused);
        return BuildEntityFromParts(scene, slot, object->parts, scale, why);
    }
    Model3DS model;
    if (!model.Load(path)) return Refuse(why, model.Error());
    bool ok = BuildEntityFromModel(scene, slot, model, scale, why);
    model.FreeArrays();
    return ok;
}
