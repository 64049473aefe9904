/*
 * Stores what callers build, so that tests can inspect it afterwards. The scene owns its objects
 * through unique_ptr, so the raw pointers handed out stay valid while the vectors grow. Those
 * pointers serve as handles: later calls look them up by identity before touching the object. A
 * mesh is created, filled with triangles and then finished, while a primitive is complete at once.
 */
#include "RecordingScene.h"

#include <cstdio>

void RecordingEntity::Log(const char* what) {
    calls.emplace_back(what);
}

void RecordingEntity::Log(const char* what, float a, float b, float c, float d) {
    char text[160];
    // Arguments left out print as 0, so Translate(1, 2.5, 0) logs "Translate 1 2.5 0 0".
    std::snprintf(text, sizeof text, "%s %g %g %g %g", what, a, b, c, d);
    calls.emplace_back(text);
}

int RecordingScene::LiveEntities() const {
    int live = 0;
    for (const auto& e : entities) live += e->destroyed ? 0 : 1;
    return live;
}

// Compares addresses only, so null or a foreign pointer gives null, while a destroyed entity is
// still found.
RecordingEntity* RecordingScene::Find(const Entity* e) const {
    for (const auto& x : entities)
        if (x.get() == e) return x.get();
    return nullptr;
}

Entity* RecordingScene::Primitive(const char* kind, float a, float b, float c) {
    entities.push_back(std::make_unique<RecordingEntity>(kind, nextIndex++));
    RecordingEntity* e = entities.back().get();
    e->finished = true;
    e->radii[0] = a, e->radii[1] = b, e->radii[2] = c;
    return e;
}

Entity* RecordingScene::CreateMesh(int vertexCount, const SceneVertex* v) {
    if (failCreateMesh || vertexCount < 0 || (vertexCount > 0 && !v)) return nullptr;
    // The index stays -1 until Finish. If a box is made in between in a new scene, the box gets 0
    // and the mesh 1.
    entities.push_back(std::make_unique<RecordingEntity>("mesh", -1));
    RecordingEntity* e = entities.back().get();
    e->vertices.assign(v, v + vertexCount);
    return e;
}

// Makes the group on first use. The reference holds only until another group is added to the same
// vector.
static RecordedGroup& GroupOf(std::vector<RecordedGroup>& groups, const char* name) {
    for (RecordedGroup& g : groups)
        if (g.name == name) return g;
    groups.emplace_back();
    groups.back().name = name;
    return groups.back();
}

bool RecordingScene::AddMeshTrianglesWithTexCoords(Entity* mesh, const char* group, int count, const int* vi,
                                                   const int* ti) {
    RecordingEntity* e = Find(mesh);
    if (!e || count < 0) return false;
    RecordedGroup& g = GroupOf(e->groups, group);
    // Repeated calls for one group append: two triangles add six entries here and six to
    // texIndices, keeping both lists in step.
    g.indices.insert(g.indices.end(), vi, vi + 3 * count);
    g.texIndices.insert(g.texIndices.end(), ti, ti + 3 * count);
    return true;
}

bool RecordingScene::AddMeshTriangles(Entity* mesh, const char* group, int count, const int* vi) {
    RecordingEntity* e = Find(mesh);
    if (!e || count < 0) return false;
    RecordedGroup& g = GroupOf(e->groups, group);
    g.indices.insert(g.indices.end(), vi, vi + 3 * count);
    return true;
}

bool RecordingScene::Finish(Entity* mesh) {
    RecordingEntity* e = Find(mesh);
    // Succeeds once per mesh and refuses primitives, which start out finished. A failure forced by
    // failFinish uses up no index.
    if (!e || e->finished || failFinish) return false;
    e->finished = true;
    e->index = nextIndex++;
    return true;
}

void RecordingScene::DestroyEntity(Entity* entity) {
    // Only sets the flag, which lowers LiveEntities; an unknown or null entity is ignored.
    if (RecordingEntity* e = Find(entity)) e->destroyed = true;
}

LevelMesh* RecordingScene::CreateLevelMesh(int vertexCount, const SceneVertex* v, Vec3 position, Vec3 rotation,
                                           Vec3 scale) {
    if (failLevelMesh || vertexCount < 0) return nullptr;
    levelMeshes.push_back(std::make_unique<RecordingLevelMesh>());
    RecordingLevelMesh* m = levelMeshes.back().get();
    m->vertices.assign(v, v + vertexCount);
    m->position = position, m->rotation = rotation, m->scale = scale;
    // A copy taken now, so later changes to the scene's set don't reach this mesh.
    m->failingTextures = failingTextures;
    return m;
}

bool RecordingScene::AddLevelMeshTriangles(LevelMesh* mesh, const char* group, int count, const int* vi) {
    for (auto& m : levelMeshes) {
        if (m.get() == mesh) {
            RecordedGroup& g = GroupOf(m->groups, group);
            g.indices.insert(g.indices.end(), vi, vi + 3 * count);
            return true;
        }
    }
    return false;
}

// Counts builds per mesh, including those from the optimized variant, and reports success even
// when the mesh is unknown.
bool RecordingScene::BuildLevelMeshCollision(LevelMesh* mesh, bool) {
    for (auto& m : levelMeshes)
        if (m.get() == mesh) ++m->collisionBuilds;
    return true;
}

void RecordingScene::DestroyLevelMesh(LevelMesh* mesh) {
    for (auto& m : levelMeshes)
        if (m.get() == mesh) m->destroyed = true;
}
