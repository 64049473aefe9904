// Grouping a 3DS model's faces by material for the two builders.
#include "game/assets/MeshGroups.h"

#include <algorithm>
#include <cstdint>

#include "game/assets/Model3ds.h"

bool GroupModelFaces(const Model3DS& model, ModelGroups& groups) {
    groups = ModelGroups{};
    groups.bases.resize(model.meshes.size());
    size_t total = 0;
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        groups.bases[i] = total;
        total += model.meshes[i].vertices.size();
    }
    if (total > static_cast<size_t>(INT32_MAX)) return false;
    groups.vertexCount = total;

    const size_t materials = model.materials.size();
    groups.runs.resize(materials);
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const Mesh3DS& mesh = model.meshes[i];
        const int base = static_cast<int>(groups.bases[i]);
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const Face3DS& face = mesh.faces[f];
            if (face.material >= materials) continue;
            std::vector<MaterialRun>& runs = groups.runs[face.material];
            if (runs.empty() || runs.back().object != i) {
                runs.emplace_back();
                runs.back().object = i;
            }
            MaterialRun& run = runs.back();
            run.triangles.push_back(base + static_cast<int>(face.c));
            run.triangles.push_back(base + static_cast<int>(face.b));
            run.triangles.push_back(base + static_cast<int>(face.a));
            run.faces.push_back(f);
        }
    }
    return true;
}

void FillModelVertices(const Model3DS& model, const ModelGroups& groups, std::vector<SceneVertex>& out) {
    // The objects' vertices lie one after another in object order, so each
    // is made once, whole, at the end of the array.
    out.clear();
    out.reserve(groups.vertexCount);
    for (size_t i = 0; i < model.meshes.size(); ++i) {
        const Mesh3DS& mesh = model.meshes[i];
        if (i < groups.bases.size() && out.size() < groups.bases[i]) out.resize(groups.bases[i]);
        // The reader guarantees a coordinate pair for every vertex of an
        // object that has any; objects without them get 0, 0.
        const size_t withUv = mesh.hasTexCoords ? std::min(mesh.texCoords.size(), mesh.vertices.size()) : 0;
        for (size_t k = 0; k < mesh.vertices.size(); ++k) {
            SceneVertex v{};
            v.x = mesh.vertices[k].x;
            v.y = mesh.vertices[k].y;
            v.z = mesh.vertices[k].z;
            if (k < withUv) {
                v.u = mesh.texCoords[k].u;
                v.v = mesh.texCoords[k].v;
            }
            out.push_back(v);
        }
    }
    if (out.size() < groups.vertexCount) out.resize(groups.vertexCount);
}
