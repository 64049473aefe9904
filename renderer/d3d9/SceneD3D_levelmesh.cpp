// SceneD3D: the level-mesh slots.
#include <climits>
#include <cmath>
#include <new>

#include "LevelMeshD3D.h"
#include "SceneD3D.h"

using namespace scene;

// Builds static level geometry in three steps: the vertices are copied and baked into world space,
// index lists are gathered per named group, and a Newton tree body is made from both. Each step
// reads what the earlier one stored in the mesh, so triangles can only name vertices given at
// creation, and groups must be filled before the collision build sees them. The process-wide build
// counter gives every successful build its own range of face attributes.
LevelMesh* SceneD3D::CreateLevelMesh(int vertexCount, const SceneVertex* vertices, Vec3 position, Vec3 rotation,
                                     Vec3 scale) {
    if (vertexCount < 0 || (vertexCount > 0 && !vertices)) return nullptr;
    LevelMeshD3D* mesh = new (std::nothrow) LevelMeshD3D(renderer);
    if (!mesh) return nullptr;
    D3DXMATRIX s, r, t, sr, m;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationYawPitchRoll(&r, rotation.y, rotation.x, rotation.z);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    // Row vectors make the left factor act first: scale, then rotation, then translation. With
    // scale 2, no rotation and position 10, x = 3 becomes 3 * 2 + 10 = 16.
    D3DXMatrixMultiply(&sr, &s, &r);
    D3DXMatrixMultiply(&m, &sr, &t);
    try {
        mesh->vertices.assign(vertices, vertices + vertexCount);
    } catch (const std::bad_alloc&) {
        delete mesh;
        return nullptr;
    }
    for (SceneVertex& v : mesh->vertices) {
        D3DXVECTOR3 p(v.x, v.y, v.z), q;
        D3DXVec3TransformCoord(&q, &p, &m);
        v.x = q.x;
        v.y = q.y;
        v.z = q.z;
    }
    return mesh;
}

bool SceneD3D::AddLevelMeshTriangles(LevelMesh* levelMesh, const char* group, int triangleCount,
                                     const int* vertexIndices) {
    LevelMeshD3D* mesh = static_cast<LevelMeshD3D*>(levelMesh);
    if (!mesh) return false;
    if (triangleCount <= 0) return true;
    // The limit keeps triangleCount * 3 within an int.
    if (!group || !vertexIndices || triangleCount > INT_MAX / 3) return false;
    const size_t n = static_cast<size_t>(triangleCount) * 3;
    const int vertexCount = static_cast<int>(mesh->vertices.size());
    // All indices are checked before anything is stored, so a refused call leaves the mesh
    // unchanged. The collision build indexes the vertices with no check of its own and relies on
    // this.
    for (size_t i = 0; i < n; ++i)
        if (vertexIndices[i] < 0 || vertexIndices[i] >= vertexCount) return false;
    const int g = mesh->FindGroup(group);
    try {
        if (g >= 0) {
            mesh->groups[g].indices.insert(mesh->groups[g].indices.end(), vertexIndices, vertexIndices + n);
        } else {
            // A face attribute names at most 999 groups of one mesh; a further
            // group would read as a group of the next build.
            if (static_cast<int>(mesh->groups.size()) >= kMaxLevelGroups) return false;
            // The group is completed locally and then appended, so running out of memory leaves no
            // half-filled group.
            LevelMeshD3D::Group fresh;
            char name[256];
            CopyName(name, group);
            fresh.name = name;
            fresh.indices.assign(vertexIndices, vertexIndices + n);
            mesh->groups.push_back(std::move(fresh));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool SceneD3D::BuildLevelMeshCollision(LevelMesh* levelMesh, bool optimize) {
    LevelMeshD3D* mesh = static_cast<LevelMeshD3D*>(levelMesh);
    if (!mesh || !world) return false;
    NewtonCollision* tree = NewtonCreateTreeCollision(world);
    if (!tree) return false;
    const int counter = LevelMeshBuildCounter();
    NewtonTreeCollisionBeginBuild(tree);
    for (size_t g = 0; g < mesh->groups.size(); ++g) {
        const std::vector<int>& list = mesh->groups[g].indices;
        // Build 2, group index 4 gives 2 * 1000 + 4 + 1 = 2005; the + 1 keeps the first group of
        // build 0 above 0.
        const int attribute = counter * 1000 + static_cast<int>(g) + 1;
        for (size_t t = 0; t + 2 < list.size(); t += 3) {
            float face[9];
            for (int k = 0; k < 3; ++k) {
                const SceneVertex& v = mesh->vertices[list[t + k]];
                face[3 * k] = v.x;
                face[3 * k + 1] = v.y;
                face[3 * k + 2] = v.z;
            }
            NewtonTreeCollisionAddFace(tree, 3, face, 3 * sizeof(float), attribute);
        }
    }
    NewtonTreeCollisionEndBuild(tree, optimize ? 1 : 0);
    NewtonBody* body = NewtonCreateBody(world, tree);
    // The body holds its own reference to the tree; this drops the one from creation.
    NewtonReleaseCollision(world, tree);
    // Failing here leaves an earlier body and the counter as they were.
    if (!body) return false;
    NewtonBodySetUserData(body, nullptr);
    // A second build replaces the first body instead of leaving it in the world.
    mesh->DestroyBody();
    mesh->body = body;
    mesh->meshCounter = counter;
    LevelMeshBuildCounter() = counter + 1;
    return true;
}

bool SceneD3D::BuildLevelMeshCollisionOptimized(LevelMesh* mesh) {
    return BuildLevelMeshCollision(mesh, true);
}

void SceneD3D::DestroyLevelMesh(LevelMesh* mesh) {
    if (!mesh) return;
    // Watches hold plain pointers to the mesh, so they must go before it is deleted.
    ForgetWatchesOfMesh(mesh);
    delete static_cast<LevelMeshD3D*>(mesh);
}
