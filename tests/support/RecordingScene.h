#pragma once
// A scene, entities and level meshes that record what the game's builders
// and level code ask of them, and a renderer with that scene and a fake
// drawer, for the tests of the mesh builders, the level object store and the
// level file reader (and the level file fuzzing target). Entities and level meshes stay alive after they are
// destroyed so that a test can still look at them; `destroyed` tells.

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BackEndFakes.h"

struct RecordedGroup {
    std::string name;
    std::vector<int> indices;     // 3 per triangle, as handed over
    std::vector<int> texIndices;  // AddMeshTrianglesWithTexCoords only
    float diffuse[3] = {-1, -1, -1};
    float ambient[3] = {-1, -1, -1};
    float specular[4] = {-1, -1, -1, -1};
    std::string texture;
};

// Looks a group up by name; null when there is none.
template <class Owner>
RecordedGroup* FindGroup(Owner& owner, const std::string& name) {
    for (RecordedGroup& g : owner.groups)
        if (g.name == name) return &g;
    return nullptr;
}

// The groups of an entity or a level mesh and the colours given to them
// (nothing for an unknown group).
template <class Base>
class RecordedGroups : public Base {
public:
    std::vector<RecordedGroup> groups;

    void SetGroupDiffuse(const char* g, float r, float gr, float b) override {
        Record(g, &RecordedGroup::diffuse, {r, gr, b});
    }
    void SetGroupAmbient(const char* g, float r, float gr, float b) override {
        Record(g, &RecordedGroup::ambient, {r, gr, b});
    }
    void SetGroupSpecular(const char* g, float r, float gr, float b, float e) override {
        Record(g, &RecordedGroup::specular, {r, gr, b, e});
    }

private:
    template <std::size_t N>
    void Record(const char* name, float (RecordedGroup::*colour)[N], const std::array<float, N>& values) {
        if (RecordedGroup* g = FindGroup(*this, name)) std::copy(values.begin(), values.end(), g->*colour);
    }
};

class RecordingEntity : public RecordedGroups<NullEntity> {
public:
    RecordingEntity(std::string kind, int index) : kind(std::move(kind)), index(index) {}

    std::string kind;  // "mesh", "box", "cylinder", "ellipsoid", "sphere"
    int index;
    bool finished = false;  // has a body and a place in the table
    bool destroyed = false;
    float radii[3] = {0, 0, 0};
    std::vector<SceneVertex> vertices;
    std::vector<float> texCoords;
    std::vector<std::vector<SceneVertex>> frames;
    std::vector<std::string> calls;  // transform, physics and state calls in order
    int physicsMode = 1;
    float mass[4] = {1, 1, 1, 1};
    bool frozen = false;
    bool looping = false;
    bool frictionless = false;
    Vec3 scale{1, 1, 1};
    std::vector<Vec3> upVectors;
    bool userFlag = false;

    int GetIndex() override { return index; }
    void ResetTransform() override { Log("ResetTransform"); }
    void Translate(float x, float y, float z) override {
        Position = Vec3{x, y, z};
        Log("Translate", x, y, z);
    }
    void Rotate(float x, float y, float z) override {
        Angles = Vec3{x, y, z};
        Log("Rotate", x, y, z);
    }
    void Scale(float x, float y, float z) override {
        ScaleFactors = Vec3{x, y, z};
        scale = ScaleFactors;
        Log("Scale", x, y, z);
    }
    void MultiplyTransform(const float*) override { Log("MultiplyTransform"); }
    Vec3 GetPositionAndRotation(Vec3* angles) override {
        if (angles) *angles = Angles;
        return Position;
    }
    int SetAnimationFrames(int frameCount, SceneVertex** f) override {
        frames.clear();
        for (int i = 0; i < frameCount; ++i) frames.emplace_back(f[i], f[i] + vertices.size());
        return 1;
    }
    void SetLooping(bool on) override { looping = on; }
    bool IsLooping() override { return looping; }
    bool SetGroupTexture(const char* g, const char* file, int) override {
        RecordedGroup* x = FindGroup(*this, g);
        if (!x) return false;
        x->texture = file;
        return true;
    }
    void SetTexCoords(int count, const float* uv) override { texCoords.assign(uv, uv + 2 * count); }
    void SetMass(float m, float ixx, float iyy, float izz) override {
        mass[0] = m, mass[1] = ixx, mass[2] = iyy, mass[3] = izz;
        Log("SetMass", m, ixx, iyy, izz);
    }
    void SetPhysicsMode(int mode) override {
        physicsMode = mode;
        Log("SetPhysicsMode", float(mode));
    }
    int GetVertexCount() override { return static_cast<int>(vertices.size()); }
    void SetFrozen(bool on) override {
        frozen = on;
        Log(on ? "SetFrozen true" : "SetFrozen false");
    }
    JointHandle CreateUpVector(Vec3 pin) override {
        upVectors.push_back(pin);
        return &upVectors;
    }
    void MakeFrictionless() override {
        frictionless = true;
        Log("MakeFrictionless");
    }
    void SetUserFlag(bool on) override { userFlag = on; }
    bool GetUserFlag() override { return userFlag; }

private:
    void Log(const char* what);
    void Log(const char* what, float a, float b = 0, float c = 0, float d = 0);
};

class RecordingLevelMesh : public RecordedGroups<NullLevelMesh> {
public:
    std::vector<SceneVertex> vertices;
    Vec3 position{0, 0, 0}, rotation{0, 0, 0}, scale{0, 0, 0};
    int collisionBuilds = 0;
    bool destroyed = false;
    std::set<std::string> failingTextures;  // files whose load fails (besides "")
    std::vector<std::string> textureCalls;  // group names SetGroupTexture was called with

    bool SetGroupTexture(const char* g, const char* file, int) override {
        textureCalls.push_back(g);
        RecordedGroup* x = FindGroup(*this, g);
        if (!x || !file || !*file || failingTextures.count(file)) return false;
        x->texture = file;
        return true;
    }
    int GetGroupCollisionMode(const char* g) override { return FindGroup(*this, g) ? 0 : -1; }
};

class RecordingScene : public NullScene {
public:
    std::vector<std::unique_ptr<RecordingEntity>> entities;  // every entity made, in order
    std::vector<std::unique_ptr<RecordingLevelMesh>> levelMeshes;
    std::set<std::string> failingTextures;  // handed to every level mesh made
    bool failCreateMesh = false;
    bool failFinish = false;
    bool failEllipsoid = false;
    bool failLevelMesh = false;
    int nextIndex = 0;

    // Entities made and not destroyed.
    int LiveEntities() const;
    RecordingEntity* Find(const Entity* e) const;

    Entity* CreateBox(float w, float h, float d) override { return Primitive("box", w, h, d); }
    Entity* CreateCylinder(float r, float h) override { return Primitive("cylinder", r, h, r); }
    Entity* CreateEllipsoid(float rx, float ry, float rz) override {
        return failEllipsoid ? nullptr : Primitive("ellipsoid", rx, ry, rz);
    }
    Entity* CreateSphere(float r) override { return Primitive("sphere", r, r, r); }
    Entity* CreateMesh(int vertexCount, const SceneVertex* v) override;
    bool AddMeshTrianglesWithTexCoords(Entity* mesh, const char* group, int count, const int* vi,
                                       const int* ti) override;
    bool AddMeshTriangles(Entity* mesh, const char* group, int count, const int* vi) override;
    bool FinishMeshAsEllipsoid(Entity* mesh, float, float, float) override { return Finish(mesh); }
    bool FinishMeshAsConvexHull(Entity* mesh) override { return Finish(mesh); }
    void DestroyEntity(Entity* e) override;
    LevelMesh* CreateLevelMesh(int vertexCount, const SceneVertex* v, Vec3 position, Vec3 rotation,
                               Vec3 scale) override;
    bool AddLevelMeshTriangles(LevelMesh* mesh, const char* group, int count, const int* vi) override;
    bool BuildLevelMeshCollision(LevelMesh* mesh, bool) override;
    bool BuildLevelMeshCollisionOptimized(LevelMesh* mesh) override { return BuildLevelMeshCollision(mesh, true); }
    void DestroyLevelMesh(LevelMesh* mesh) override;

private:
    Entity* Primitive(const char* kind, float a, float b, float c);
    bool Finish(Entity* mesh);
};

// A renderer whose drawer and scene are the recording ones. The drawer's
// loads fail: there are no image files in these tests, and the callers must
// not care.
class RecordingRenderer : public FakeRenderer {
public:
    FakeDrawer drawer;
    RecordingScene scene;
    RecordingRenderer() {
        drawer.loadResult = false;
        DrawerObject = &drawer;
        SceneObject = &scene;
    }
};
