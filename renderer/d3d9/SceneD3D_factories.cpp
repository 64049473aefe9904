// SceneD3D: the entity factories, mesh groups and the entity table.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include "EntityD3D.h"
#include "SceneD3D.h"

using namespace scene;

namespace {

// Builds the vertices and triangle lists of entities, gives them a Newton body and enters them in
// the scene's table. A primitive is complete after one call: NewEntity allocates it, the factory
// fills it and FinishPrimitive adds body and slot. A mesh is made in steps: CreateMesh copies the
// vertices, AddMeshTriangles fills named groups, and one of the two finish calls adds body and
// slot. Failures return null or false, and a primitive that fails is deleted, while a mesh stays
// with the caller. DestroyEntity undoes any of these stages.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// Segment counts of the round primitives: (int)radius + 10, kept in a range
// that neither divides by zero nor asks for unbounded memory.
constexpr int kMinSegments = 3;
// The upper limit bounds the round grids: an ellipsoid at 256 segments holds 2 * 256 * 256 =
// 131072 vertices.
constexpr int kMaxSegments = 256;

// The sum is formed in double and clamped before the cast, so a huge radius cannot overflow the
// int. Radius 2.7 gives 12, -20 gives 3 and 1000 gives 256. On NaN or infinity *n is left unset,
// so callers must test the result first.
bool SegmentCount(float radius, int* n) {
    if (!std::isfinite(radius)) return false;
    double r = std::trunc(static_cast<double>(radius)) + 10;
    *n = static_cast<int>(std::min<double>(std::max<double>(r, kMinSegments), kMaxSegments));
    return true;
}

EntityD3D* AsEntity(Entity* e) {
    return static_cast<EntityD3D*>(e);
}

}  // namespace

// The new entity has neither body nor table slot and belongs to the calling factory until
// FinishPrimitive takes it. A full table is refused here, before any geometry is computed.
EntityD3D* SceneD3D::NewEntity(int vertexCount) {
    if (TableFull() || vertexCount < 0) return nullptr;
    EntityD3D* e = new (std::nothrow) EntityD3D(renderer);
    if (!e) return nullptr;
    try {
        e->baseVertices.assign(static_cast<size_t>(vertexCount), SceneVertex{});
        for (SceneVertex& v : e->baseVertices) v.x = v.y = v.z = v.u = v.v = 0;
        e->workingVertices = e->baseVertices;
    } catch (const std::bad_alloc&) {
        delete e;
        return nullptr;
    }
    return e;
}

// The slot number becomes the entity's index, which the contact code uses to recognise pairs. The
// table is written by subscript, so it must already have room for kMaxEntities entries. A slot
// emptied by DestroyEntity is not refilled here, because count moves only forward.
bool SceneD3D::EnterTable(EntityD3D* e) {
    if (TableFull()) return false;
    e->index = static_cast<int>(count);
    e->inTable = true;
    table[count++] = e;
    return true;
}

// Consumes the collision once there is a world: the caller must not release it afterwards, whether
// the body was made or not.
bool SceneD3D::MakeBody(EntityD3D* e, NewtonCollision* collision) {
    if (!world || !collision) return false;
    NewtonBody* body = NewtonCreateBody(world, collision);
    // The body keeps its own reference to the collision, so the creation reference is dropped at
    // once. Doing it before the test below covers a failed body as well.
    NewtonReleaseCollision(world, collision);
    if (!body) return false;
    e->body = body;
    e->bodyFromScale = false;
    NewtonBodySetMassMatrix(body, e->mass, e->ixx, e->iyy, e->izz);
    NewtonBodySetTransformCallback(body, BodyTransformCallback);
    NewtonBodySetForceAndTorqueCallback(body, BodyForceCallback);
    // The contact callbacks get the entity back from this pointer. A body without it would be
    // treated as part of the level.
    NewtonBodySetUserData(body, e);
    return true;
}

// Takes over the entity and deletes it on failure, so factories can return the result directly.
// The body comes first, so a failure there uses up no table slot.
Entity* SceneD3D::FinishPrimitive(EntityD3D* e, NewtonCollision* collision) {
    e->primitive = true;
    e->finished = true;
    // The working vertices still hold the zeroed copy made by NewEntity, so they are reset now
    // that the base vertices are filled.
    e->ResetWorkingVertices();
    // The shadow buffers are sized when a volume is first built.
    if (!MakeBody(e, collision) || !EnterTable(e)) {
        delete e;
        return nullptr;
    }
    return e;
}

// Uses 24 vertices instead of 8, because a corner is shared by three faces and needs a separate
// normal and texture coordinate for each.
Entity* SceneD3D::CreateBox(float width, float height, float depth) {
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(depth)) return nullptr;
    EntityD3D* e = NewEntity(24);
    if (!e) return nullptr;
    const float hw = width * 0.5f, hh = height * 0.5f, hd = depth * 0.5f;
    struct Face {
        float n[3];
        float c[4][3];
    } faces[6] = {
        {{0, 0, -1}, {{-hw, hh, -hd}, {hw, hh, -hd}, {-hw, -hh, -hd}, {hw, -hh, -hd}}},
        {{0, 0, 1}, {{hw, hh, hd}, {-hw, hh, hd}, {hw, -hh, hd}, {-hw, -hh, hd}}},
        {{-1, 0, 0}, {{-hw, hh, hd}, {-hw, hh, -hd}, {-hw, -hh, hd}, {-hw, -hh, -hd}}},
        {{1, 0, 0}, {{hw, hh, -hd}, {hw, hh, hd}, {hw, -hh, -hd}, {hw, -hh, hd}}},
        {{0, 1, 0}, {{-hw, hh, hd}, {hw, hh, hd}, {-hw, hh, -hd}, {hw, hh, -hd}}},
        {{0, -1, 0}, {{-hw, -hh, -hd}, {hw, -hh, -hd}, {-hw, -hh, hd}, {hw, -hh, hd}}},
    };
    // Matches the corner order of the faces table: upper left, upper right, lower left, lower
    // right as seen from outside.
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    EntityD3D::Group g;
    g.name = "default";
    try {
        for (int f = 0; f < 6; ++f) {
            for (int k = 0; k < 4; ++k) {
                SceneVertex& v = e->baseVertices[f * 4 + k];
                v.x = faces[f].c[k][0];
                v.y = faces[f].c[k][1];
                v.z = faces[f].c[k][2];
                v.nx = faces[f].n[0];
                v.ny = faces[f].n[1];
                v.nz = faces[f].n[2];
                v.u = uv[k][0];
                v.v = uv[k][1];
                v.colour = Color;
            }
            // Two triangles share the diagonal b-c. Face 1 owns vertices 4 to 7 and yields 4, 5, 6
            // and 5, 7, 6.
            const int a = f * 4, b = a + 1, c = a + 2, d = a + 3;
            g.indices.insert(g.indices.end(), {a, b, c, b, d, c});
        }
        e->groups.push_back(std::move(g));
    } catch (const std::bad_alloc&) {
        delete e;
        return nullptr;
    }
    // Without a world the collision is null, MakeBody refuses it, and the factory returns null
    // after deleting the entity.
    return FinishPrimitive(e, world ? NewtonCreateBox(world, width, height, depth, nullptr) : nullptr);
}

// Builds the side wall alone, with no end caps, as n pairs of a top and a bottom vertex. Radius
// 2.5 gives n = 12, so 24 vertices and 24 triangles.
Entity* SceneD3D::CreateCylinder(float radius, float height) {
    int n;
    if (!SegmentCount(radius, &n) || !std::isfinite(height)) return nullptr;
    EntityD3D* e = NewEntity(2 * n);
    if (!e) return nullptr;
    // The step divides the circle into n - 1 parts: the last ring pair lies on
    // the first.
    const float step = kTwoPi / static_cast<float>(n - 1);
    EntityD3D::Group g;
    g.name = "default";
    try {
        for (int k = 0; k < n; ++k) {
            const float t = k * step, u = static_cast<float>(k) / n;
            const float c = std::cos(t), s = std::sin(t);
            SceneVertex& top = e->baseVertices[2 * k];
            SceneVertex& bottom = e->baseVertices[2 * k + 1];
            top.x = bottom.x = radius * c;
            top.z = bottom.z = radius * s;
            top.y = height / 2;
            bottom.y = -height / 2;
            top.nx = bottom.nx = c;
            top.ny = bottom.ny = 0;
            top.nz = bottom.nz = s;
            top.u = bottom.u = u;
            top.v = 0;
            bottom.v = 1;
            top.colour = bottom.colour = Color;
            // The modulo keeps the last quad inside the array: with n = 12, k = 11 gives 24 % 24 =
            // 0. That quad joins two coinciding pairs and so has no width.
            const int next = (2 * k + 2) % (2 * n);
            g.indices.insert(g.indices.end(), {2 * k, next, 2 * k + 1, next, next + 1, 2 * k + 1});
        }
        e->groups.push_back(std::move(g));
    } catch (const std::bad_alloc&) {
        delete e;
        return nullptr;
    }
    NewtonCollision* collision = nullptr;
    if (world) {
        D3DXMATRIX offset;
        // Newton's cylinder lies along its x axis while the vertices stand along y, so the
        // collision is rolled a quarter turn about z to match.
        D3DXMatrixRotationYawPitchRoll(&offset, 0, 0, kHalfPi);
        collision = NewtonCreateCylinder(world, radius, height, offset);
    }
    return FinishPrimitive(e, collision);
}

// Lays out n columns around the z axis with n points from pole to pole, stored at n * i + j. The
// segment count comes from rx alone, so ry and rz affect the shape but not the detail.
Entity* SceneD3D::CreateEllipsoidGrid(float rx, float ry, float rz, bool sphere) {
    int n;
    if (!SegmentCount(rx, &n) || !std::isfinite(ry) || !std::isfinite(rz)) return nullptr;
    const int cells = n * n;
    EntityD3D* e = NewEntity(2 * cells);
    if (!e) return nullptr;
    EntityD3D::Group g;
    g.name = "default";
    try {
        for (int i = 0; i < n; ++i) {
            const float th = i * kTwoPi / n;
            for (int j = 0; j < n; ++j) {
                // Dividing by n - 1 puts the first point of a column on the +z pole and the last
                // on the -z pole. The divisor is at least 2, as SegmentCount returns no less than
                // 3.
                const float ph = j * kPi / (n - 1);
                SceneVertex& v = e->baseVertices[n * i + j];
                const float nx = std::sin(th) * std::sin(ph), ny = std::cos(th) * std::sin(ph), nz = std::cos(ph);
                v.x = nx * rx;
                v.y = ny * ry;
                v.z = nz * rz;
                v.nx = nx;
                v.ny = ny;
                v.nz = nz;
                v.u = static_cast<float>(i) / (n - 1);
                v.v = static_cast<float>(j) / (n - 1);
            }
        }
        // The sphere's last cell reaches vertex n^2, which the grid never fills:
        // the second half repeats the first so every drawn corner is defined.
        for (int k = cells; k < 2 * cells; ++k) e->baseVertices[k] = e->baseVertices[k - cells];
        for (SceneVertex& v : e->baseVertices) v.colour = Color;
        const int m = sphere ? cells : n * (n - 1);
        const int drawn = sphere ? cells : n * (n - 1);
        for (int k = 0; k < drawn; ++k) {
            // Vertex w lies one column further round, and the modulo leads the last column back to
            // the first. For a sphere with n = 12, k = 140 gives 152 % 144 = 8.
            const int w = (k + n) % m;
            g.indices.insert(g.indices.end(), {k, w, k + 1, w, w + 1, k + 1});
        }
        e->groups.push_back(std::move(g));
    } catch (const std::bad_alloc&) {
        delete e;
        return nullptr;
    }
    // Newton's sphere takes three radii, so the same call serves ellipsoids.
    return FinishPrimitive(e, world ? NewtonCreateSphere(world, rx, ry, rz, nullptr) : nullptr);
}

Entity* SceneD3D::CreateEllipsoid(float rx, float ry, float rz) {
    return CreateEllipsoidGrid(rx, ry, rz, false);
}

Entity* SceneD3D::CreateSphere(float radius) {
    return CreateEllipsoidGrid(radius, radius, radius, true);
}

// Starts a mesh that has no body and no table slot until a finish call succeeds. The vertices are
// copied, so the caller's array may go afterwards, and null is accepted for a count of zero.
Entity* SceneD3D::CreateMesh(int vertexCount, const SceneVertex* vertices) {
    if (vertexCount < 0 || (vertexCount > 0 && !vertices)) return nullptr;
    EntityD3D* e = NewEntity(0);
    if (!e) return nullptr;
    try {
        e->baseVertices.assign(vertices, vertices + vertexCount);
        e->workingVertices = e->baseVertices;
        e->groups.reserve(16);
    } catch (const std::bad_alloc&) {
        delete e;
        return nullptr;
    }
    return e;
}

// Checks all indices before changing anything and builds new arrays beside the old ones, so a
// refused index or a failed allocation there leaves the group as it was. A count of zero or less
// succeeds without effect, and primitives are refused.
bool SceneD3D::AddTriangles(Entity* mesh, const char* group, int triangleCount, const int* vertexIndices,
                            const int* texCoordIndices) {
    EntityD3D* e = AsEntity(mesh);
    if (!e) return false;
    if (triangleCount <= 0) return true;
    if (!group || !vertexIndices || e->primitive) return false;
    if (triangleCount > INT_MAX / 3) return false;
    const size_t n = static_cast<size_t>(triangleCount) * 3;
    EntityD3D::Group* g = e->FindGroup(group);
    // Triangles added to a group that has some go after them: their indices
    // count from one past the highest index the group names.
    int64_t offset = 0;
    if (g) {
        // For a group that names vertices 0, 1, 2 the offset becomes 3, so adding 0, 1, 2 stores
        // 3, 4, 5 and needs a mesh of at least 6 vertices.
        offset = 1;
        for (int v : g->indices) offset = std::max<int64_t>(offset, static_cast<int64_t>(v) + 1);
    }
    // Every index, moved by the offset, must name a vertex of the mesh (as the
    // level meshes check), so that every triangle of a group is drawn; a
    // texture-coordinate index names a pair of the table when drawn and must
    // stay an int.
    const int64_t vertexCount = static_cast<int64_t>(e->baseVertices.size());
    for (size_t i = 0; i < n; ++i) {
        // The offset is 64-bit, so the sum cannot wrap before it is compared with the vertex
        // count.
        const int64_t v = vertexIndices[i] + offset;
        if (vertexIndices[i] < 0 || v >= vertexCount) return false;
        if (texCoordIndices && texCoordIndices[i] + offset > INT_MAX) return false;
    }
    try {
        if (g) {
            const size_t old = g->indices.size();
            // Work is done on copies and swapped in at the end, because the swaps cannot throw and
            // keep both index lists in step.
            std::vector<int> grown = g->indices;
            grown.reserve(old + n);
            for (size_t i = 0; i < n; ++i) grown.push_back(static_cast<int>(vertexIndices[i] + offset));
            std::vector<int> grownUv = g->texCoordIndices;
            if (texCoordIndices) {
                // Older corners without texture coordinates are padded with index 0, so entry i of
                // one list still belongs to entry i of the other.
                grownUv.resize(old, 0);
                for (size_t i = 0; i < n; ++i) grownUv.push_back(static_cast<int>(texCoordIndices[i] + offset));
            } else if (g->texCoordFlag) {
                grownUv.resize(old + n, 0);
            }
            g->indices.swap(grown);
            g->texCoordIndices.swap(grownUv);
        } else {
            if (static_cast<int>(e->groups.size()) >= kMaxGroups) return false;
            EntityD3D::Group fresh;
            char name[256];
            CopyName(name, group);
            fresh.name = name;
            fresh.indices.assign(vertexIndices, vertexIndices + n);
            if (texCoordIndices) {
                fresh.texCoordIndices.assign(texCoordIndices, texCoordIndices + n);
                fresh.texCoordFlag = true;
            }
            e->groups.push_back(std::move(fresh));
        }
        e->GeometryChanged();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool SceneD3D::AddMeshTriangles(Entity* mesh, const char* group, int triangleCount, const int* vertexIndices) {
    return AddTriangles(mesh, group, triangleCount, vertexIndices, nullptr);
}

bool SceneD3D::AddMeshTrianglesWithTexCoords(Entity* mesh, const char* group, int triangleCount,
                                             const int* vertexIndices, const int* texCoordIndices) {
    // A missing texture list is refused only when there are triangles to add; otherwise
    // AddTriangles decides, and accepts an empty addition to a valid mesh.
    if (triangleCount > 0 && !texCoordIndices) return false;
    return AddTriangles(mesh, group, triangleCount, vertexIndices, texCoordIndices);
}

bool SceneD3D::FinishMesh(Entity* mesh, NewtonCollision* collision) {
    EntityD3D* e = AsEntity(mesh);
    // The shadow buffers are sized when a volume is first built: most
    // entities never cast one.
    if (!MakeBody(e, collision)) return false;
    if (!EnterTable(e)) {
        // The entity survives this failure, unlike in FinishPrimitive, so its body has to be
        // removed from the world here and the pointer cleared.
        NewtonDestroyBody(world, e->body);
        e->body = nullptr;
        return false;
    }
    e->finished = true;
    return true;
}

// The conditions are tested before the hull is made, so a refusal leaves no collision to release.
// A mesh can be finished once, and one without vertices is refused.
bool SceneD3D::FinishMeshAsConvexHull(Entity* mesh) {
    EntityD3D* e = AsEntity(mesh);
    if (!e || e->finished || e->primitive || TableFull() || !world) return false;
    NewtonCollision* hull = e->baseVertices.empty()
                                ? nullptr
                                : NewtonCreateConvexHull(world, static_cast<int>(e->baseVertices.size()),
                                                         &e->baseVertices[0].x, kSceneStride, nullptr);
    if (!hull) return false;
    return FinishMesh(e, hull);
}

// The body collides as an ellipsoid with these radii, independent of the mesh's vertices, which
// are not consulted here.
bool SceneD3D::FinishMeshAsEllipsoid(Entity* mesh, float rx, float ry, float rz) {
    EntityD3D* e = AsEntity(mesh);
    if (!e || e->finished || e->primitive || TableFull() || !world) return false;
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(rz)) return false;
    NewtonCollision* sphere = NewtonCreateSphere(world, rx, ry, rz, nullptr);
    if (!sphere) return false;
    return FinishMesh(e, sphere);
}

// Accepts null and unfinished meshes as well. The emptied slot stays in the count, so code that
// walks the table must expect null entries.
void SceneD3D::DestroyEntity(Entity* entity) {
    EntityD3D* e = AsEntity(entity);
    if (!e) return;
    // Only the entity's own slot is cleared; a later entity that reused the
    // index after a world reset keeps its place.
    if (e->inTable && e->index >= 0 && e->index < kMaxEntities && table[e->index] == e) table[e->index] = nullptr;
    // Watches naming it would be read by the next step.
    ForgetWatchesOf(e);
    delete e;
}
