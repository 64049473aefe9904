#pragma once
// The object mesh builder: turns a 3DS model into one movable mesh entity of
// the scene: all objects of the file in one vertex array (objects in file
// order), one group per material that faces use, with the material's
// colours (no textures: placed objects are textured per group when drawn),
// each vertex's normal equal to its position, and a convex-hull body.

#include <string>

#include "QuorvelRenderer.h"

class Model3DS;

// Builds the entity of the 3DS file at path into slot: Scene::CreateMesh,
// Scene::AddMeshTriangles per material (corner order reversed), group
// colours, Scene::FinishMeshAsConvexHull, then Entity::ResetTransform and
// Entity::Scale(scale, scale, scale). Vertices of objects without texture
// coordinates get u = v = 0.
// False, with the slot null and nothing left in the scene, when the file is
// missing or malformed, holds no vertices, or the scene refuses the mesh or
// its body; why (when given) then tells the reason.
bool BuildEntityFrom3DS(Scene* scene, Entity*& slot, const char* path, float scale, std::string* why = nullptr);

// The same from a loaded model.
bool BuildEntityFromModel(Scene* scene, Entity*& slot, const Model3DS& model, float scale, std::string* why = nullptr);
