#pragma once
// The level mesh builder: turns the level's geometry model (a 3DS file) into
// the scene's static LevelMesh: one combined vertex array for all objects of
// the file (objects in file order; an object's base is the number of vertices
// before it), one triangle group per material that faces use, with the
// material's colours and texture, and the collision tree.

#include <string>

#include "QuorvelRenderer.h"

class Model3DS;

// Longest texture path formed (prefix + map name), in characters.
constexpr int kMaxTexturePathLength = 255;

// Builds the level mesh of the 3DS file at modelPath into slot (destroying
// the mesh the slot held before, through the scene). Positions are scaled by
// scale through Scene::CreateLevelMesh; each face's corner order is
// reversed; face normals are normalize(Pa - Pb) x normalize(Pc - Pb) given
// to the face's three vertices (a degenerate face gives (0, 0, 0)); vertices
// of objects without texture coordinates get u = v = 0. A material's texture
// is prefix + its map name, or defaultTexture when it has no map. Materials
// that no face uses get no group and are skipped.
// False when the model file is missing, malformed or holds no vertices, when
// the scene gives no level mesh, when a texture path would exceed 255
// characters, or when a group's texture does not load; the slot then holds
// whatever was built so far (possibly null). On failure, why (when given)
// names the file that failed, the model or the texture, with the reason.
bool BuildLevelMeshFrom3DS(Scene* scene, LevelMesh*& slot, const char* modelPath, const char* defaultTexture,
                           const char* prefix, float scale, std::string* why = nullptr);

// The same from a loaded model (the builder's work after its file is read).
bool BuildLevelMeshFromModel(Scene* scene, LevelMesh*& slot, const Model3DS& model, const char* defaultTexture,
                             const char* prefix, float scale, std::string* why = nullptr);
