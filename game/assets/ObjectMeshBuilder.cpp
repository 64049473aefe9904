// Building one movable mesh entity from a 3DS model.
#include "game/assets/ObjectMeshBuilder.h"

#include "game/assets/MeshGroups.h"
#include "game/assets/Model3ds.h"

namespace {
constexpr float kColourScale = 0.003921569f;  // 1/255
}

bool BuildEntityFromModel(Scene* scene, Entity*& slot, const Model3DS& model, float scale, std::string* why) {
    slot = nullptr;
    auto fail = [why](const char* what) {
        if (why) *why = what;
        return false;
    };
    if (!scene) return fail("no scene");
    ModelGroups groups;
    if (!GroupModelFaces(model, groups)) return fail("the model has too many vertices");
    // No vertices: there is nothing to draw and no hull to make.
    if (groups.vertexCount == 0) return fail("the model has no vertices");

    std::vector<SceneVertex> vertices;
    FillModelVertices(model, groups, vertices);
    for (SceneVertex& v : vertices) {
        // The normal is the direction from the model's origin, not normalised.
        v.nx = v.x;
        v.ny = v.y;
        v.nz = v.z;
    }

    Entity* entity = scene->CreateMesh(static_cast<int>(vertices.size()), vertices.data());
    if (!entity) return fail("the scene made no mesh for it");

    for (size_t m = 0; m < model.materials.size(); ++m) {
        const Material3DS& material = model.materials[m];
        // Every run of the material goes to its group in one call: the scene
        // shifts the indices of a later call by the group's largest index, so
        // a second object's faces, whose indices already count from the whole
        // array, would land on the wrong vertices (or past the array).
        std::vector<int> triangles;
        for (const MaterialRun& run : groups.runs[m])
            triangles.insert(triangles.end(), run.triangles.begin(), run.triangles.end());
        if (!triangles.empty())
            scene->AddMeshTriangles(entity, material.name, static_cast<int>(triangles.size() / 3), triangles.data());
        entity->SetGroupDiffuse(material.name, material.diffuse.r * kColourScale, material.diffuse.g * kColourScale,
                                material.diffuse.b * kColourScale);
        entity->SetGroupAmbient(material.name, material.ambient.r * kColourScale, material.ambient.g * kColourScale,
                                material.ambient.b * kColourScale);
        entity->SetGroupSpecular(material.name, material.specular.r * kColourScale, material.specular.g * kColourScale,
                                 material.specular.b * kColourScale, 100.0f);
    }

    if (!scene->FinishMeshAsConvexHull(entity)) {
        scene->DestroyEntity(entity);
        return fail("the scene gave its mesh no body (no room, or coordinates that are not finite)");
    }
    entity->ResetTransform();
    entity->Scale(scale, scale, scale);
    slot = entity;
    return true;
}

bool BuildEntityFrom3DS(Scene* scene, Entity*& slot, const char* path, float scale, std::string* why) {
    slot = nullptr;
    Model3DS model;
    if (!model.Load(path)) {
        if (why) *why = model.Error();
        return false;
    }
    bool ok = BuildEntityFromModel(scene, slot, model, scale, why);
    model.FreeArrays();
    return ok;
}
