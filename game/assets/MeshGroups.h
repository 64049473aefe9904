#pragma once
// Shared by the two 3DS builders: the combined vertex array of all objects
// of a model and its faces sorted into one triangle list per material.

#include <cstddef>
#include <vector>

#include "QuorvelRenderer.h"

class Model3DS;

// The triangles of one material that come from one object, as index
// triples (base + c, base + b, base + a): the corner order reversed.
struct MaterialRun {
    size_t object = 0;           // index into Model3DS::meshes
    std::vector<int> triangles;  // 3 indices per face, in face order
    std::vector<size_t> faces;   // the faces' indices in their object, same order
};

struct ModelGroups {
    std::vector<size_t> bases;                   // per object: index of its first vertex
    size_t vertexCount = 0;                      // all objects together
    std::vector<std::vector<MaterialRun>> runs;  // per material: its runs in object order
};

// Fills groups from a model. Faces whose material is not below the model's
// material count belong to no run. False when the combined vertex count
// exceeds what the scene takes (a 32-bit signed count).
bool GroupModelFaces(const Model3DS& model, ModelGroups& groups);

// The combined vertex array: positions in scene axes, u, v from the object's
// texture coordinates or 0 when it has none, the other fields as a
// default-made SceneVertex.
void FillModelVertices(const Model3DS& model, const ModelGroups& groups, std::vector<SceneVertex>& out);
