#pragma once
// The object mesh builder: turns a 3DS model into one movable mesh entity of
// the scene: all objects of the file in one vertex array (objects in file
// order), one group per material that faces use, with the material's
// colours (no textures: placed objects are textured per group when drawn),
// each vertex's normal equal to its position, and a convex-hull body.

#include <string>
#include <vector>

#include "QuorvelRenderer.h"
#include "game/assets/Model3ds.h"

class ModelFileCache;

// What the builder hands the scene for one model, made once from the model:
// the combined vertex array with its normals, and per material (in the
// model's order) its name, colours and triangles.
struct ObjectMeshParts {
    struct Group {
        char name[256] = {};
        Colour3DS diffuse, ambient, specular;
        std::vector<int> triangles;  // 3 indices per face, corners reversed
    };
    std::vector<SceneVertex> vertices;
    std::vector<Group> groups;
};

// Fills parts from a loaded model; null when done, else why the model makes
// no entity (too many vertices, or none).
const char* PrepareObjectMesh(const Model3DS& model, ObjectMeshParts& parts);

// The scene calls of the build below from prepared parts.
bool BuildEntityFromParts(Scene* scene, Entity*& slot, const ObjectMeshParts& parts, float scale,
                          std::string* why = nullptr);

// Builds the entity of the 3DS file at path into slot: Scene::CreateMesh,
// Scene::AddMeshTriangles per material (corner order reversed), group
// colours, Scene::FinishMeshAsConvexHull, then Entity::ResetTransform and
// Entity::Scale(scale, scale, scale). Vertices of objects without texture
// coordinates get u = v = 0.
// False, with the slot null and nothing left in the scene, when the file is
// missing or malformed, holds no vertices, or the scene refuses the mesh or
// its body; why (when given) then tells the reason.
// With a cache, the file is read and prepared once for as long as the cache
// lives and is unchanged (see ModelFileCache); the entity and the messages
// are the same as without.
bool BuildEntityFrom3DS(Scene* scene, Entity*& slot, const char* path, float scale, std::string* why = nullptr,
                        ModelFileCache* cache = nullptr);

// The same from a loaded model.
bool BuildEntityFromModel(Scene* scene, Entity*& slot, const Model3DS& model, float scale, std::string* why = nullptr);
