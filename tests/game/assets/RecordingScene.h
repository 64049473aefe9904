/*
 * Stands in for the engine behind its abstract interfaces and keeps what it is told in public
 * fields. RecordingRenderer owns the drawer and the scene and publishes their addresses through
 * its base class, so code that holds only a Renderer reaches the recording objects. The scene owns
 * the entities and level meshes it makes; their setters write into fields, into groups found by
 * name, or into the ordered call list. Failure switches on the scene must be set before the code
 * under test runs. Calls that are not recorded do nothing or give a fixed answer.
 */
#pragma once
// A scene, entities, level meshes, a drawer and a renderer that record what
// the game's builders and level code ask of them, for the tests of the mesh
// builders, the level object store and the level file reader (and the level
// file fuzzing target). Entities and level meshes stay alive after they are
// destroyed so that a test can still look at them; `destroyed` tells.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QuorvelRenderer.h"

// Shared by entities and level meshes. The -1 defaults mark a colour that no setter has touched,
// which a recorded black (0, 0, 0) could not.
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
    // The first match wins, so a later group of the same name is out of reach here. The pointer
    // goes into the owner's vector and is stale once a group is added, so look it up again instead
    // of keeping it. Callers pass a const char* that becomes a std::string, so the name must not
    // be null.
    for (RecordedGroup& g : owner.groups)
        if (g.name == name) return &g;
    return nullptr;
}

// Plays an entity without any physics or drawing. A test can check the final state in the fields,
// or the order of the logged calls in `calls`.
class RecordingEntity : public Entity {
public:
    RecordingEntity(std::string kind, int index) : kind(std::move(kind)), index(index) {}

    std::string kind;  // "mesh", "box", "cylinder", "ellipsoid", "sphere"
    int index;
    bool finished = false;  // has a body and a place in the table
    bool destroyed = false;
    float radii[3] = {0, 0, 0};
    std::vector<SceneVertex> vertices;
    std::vector<RecordedGroup> groups;
    std::vector<float> texCoords;
    std::vector<std::vector<SceneVertex>> frames;
    std::vector<std::string> calls;  // transform, physics and state calls in order
    // Starts at 1, so a call that sets mode 1 can be told from no call only through `calls`.
    int physicsMode = 1;
    // In the order of SetMass: the mass, then the three inertia values.
    float mass[4] = {1, 1, 1, 1};
    bool frozen = false;
    bool looping = false;
    bool frictionless = false;
    Vec3 scale{1, 1, 1};
    std::vector<Vec3> upVectors;
    bool userFlag = false;

    int GetIndex() override { return index; }
    void AttachRenderer(Renderer**) override {}
    bool Draw() override { return true; }
    bool DrawWithTransparency() override { return true; }
    bool DrawShadowVolume() override { return true; }
    void BuildShadowVolume(float, float, float) override {}
    // Logged only: Position, Angles and ScaleFactors keep their last values.
    void ResetTransform() override { Log("ResetTransform"); }
    // Replaces the position instead of adding to it: Translate(1, 0, 0) followed by Translate(2,
    // 0, 0) leaves x at 2, with both calls in the log. Rotate and Scale work the same way.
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
    // Only the fact of the call is kept, not the matrix.
    void MultiplyTransform(const float*) override { Log("MultiplyTransform"); }
    // Returns what the last Translate and Rotate stored; `angles` may be null when the caller
    // wants the position alone.
    Vec3 GetPositionAndRotation(Vec3* angles) override {
        if (angles) *angles = Angles;
        return Position;
    }
    // Takes a deep copy, so the caller may free its arrays afterwards. Each f[i] must hold at
    // least vertices.size() entries, and `vertices` must be filled before this call, or the frames
    // come out empty. A second call replaces the earlier frames.
    int SetAnimationFrames(int frameCount, SceneVertex** f) override {
        frames.clear();
        for (int i = 0; i < frameCount; ++i) frames.emplace_back(f[i], f[i] + vertices.size());
        return 1;
    }
    // Animation calls are accepted and forgotten, apart from the looping flag.
    bool AddAnimation(int, int, const char*) override { return true; }
    void SetFramesPerSecond(float) override {}
    float GetFramesPerSecond() override { return 0; }
    void SetLooping(bool on) override { looping = on; }
    bool IsLooping() override { return looping; }
    bool SelectAnimation(const char*) override { return true; }
    bool AdvanceAnimation(float) override { return true; }
    bool PlayAnimation(const char*) override { return true; }
    void PauseAnimation() override {}
    void ResumeAnimation() override {}
    void StopAnimation() override {}
    // Never true, so code that waits for an animation to end will not see it happen.
    bool IsAnimationFinished() override { return false; }
    void SetShadowCaster(bool) override {}
    void SetGroupDiffuse(const char* g, float r, float gr, float b) override {
        // The comma-joined assignments form one statement, so the `if` guards all of them and an
        // unknown group is ignored without a trace.
        if (RecordedGroup* x = FindGroup(*this, g)) x->diffuse[0] = r, x->diffuse[1] = gr, x->diffuse[2] = b;
    }
    void SetGroupAmbient(const char* g, float r, float gr, float b) override {
        if (RecordedGroup* x = FindGroup(*this, g)) x->ambient[0] = r, x->ambient[1] = gr, x->ambient[2] = b;
    }
    void SetGroupSpecular(const char* g, float r, float gr, float b, float e) override {
        if (RecordedGroup* x = FindGroup(*this, g))
            x->specular[0] = r, x->specular[1] = gr, x->specular[2] = b, x->specular[3] = e;
    }
    void SetGroupEmissive(const char*, float, float, float) override {}
    // An unknown group is the only cause of failure here: any file name is stored, even an empty
    // one, whereas the level mesh can refuse a file. `file` must not be null, as it is assigned to
    // a std::string.
    bool SetGroupTexture(const char* g, const char* file, int) override {
        RecordedGroup* x = FindGroup(*this, g);
        if (!x) return false;
        x->texture = file;
        return true;
    }
    // `count` is in pairs, so 4 vertices copy 8 floats.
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
    // The flag goes into the logged name itself, so freezing and unfreezing stay distinct entries
    // in `calls`.
    void SetFrozen(bool on) override {
        frozen = on;
        Log(on ? "SetFrozen true" : "SetFrozen false");
    }
    bool GetAutoFreeze() override { return false; }
    void SetFreezeThreshold(float, float) override {}
    JointHandle CreateUpVector(Vec3 pin) override {
        upVectors.push_back(pin);
        // The list's address serves as a non-null handle. It is the same for every call on this
        // entity, so handles cannot tell two joints apart; count `upVectors` instead.
        return &upVectors;
    }
    void SetUpVectorPin(Vec3) override {}
    // A fixed answer, whatever pin was recorded in `upVectors`.
    Vec3 GetUpVectorPin() override { return Vec3{0, 1, 0}; }
    void MakeFrictionless() override {
        frictionless = true;
        Log("MakeFrictionless");
    }
    // Forces, torques and velocities are dropped and read back as zero, even right after being
    // set. Code that reads a velocity, changes it and writes it back therefore always starts from
    // zero.
    void SetForce(float, float, float) override {}
    Vec3 GetForce() override { return Vec3{0, 0, 0}; }
    void AddForce(float, float, float) override {}
    void SetTorque(float, float, float) override {}
    Vec3 GetTorque() override { return Vec3{0, 0, 0}; }
    void AddTorque(float, float, float) override {}
    void SetVelocity(float, float, float) override {}
    Vec3 GetVelocity() override { return Vec3{0, 0, 0}; }
    void AddVelocity(float, float, float) override {}
    void SetOmega(float, float, float) override {}
    Vec3 GetOmega() override { return Vec3{0, 0, 0}; }
    void AddOmega(float, float, float) override {}
    void AddImpulse(Vec3, Vec3) override {}
    void SetExtraValues(float, float, float, float, float, float, float) override {}
    void SetUserFlag(bool on) override { userFlag = on; }
    bool GetUserFlag() override { return userFlag; }
    void SetMaterialGroup(int) override {}

private:
    void Log(const char* what);
    // One to four numbers select this overload; those left out count as 0, so Translate passes
    // three and d is 0.
    void Log(const char* what, float a, float b = 0, float c = 0, float d = 0);
};

// Plays the static level geometry. It differs from the entity in that texture loads can be made to
// fail and that attempts are listed apart from results.
class RecordingLevelMesh : public LevelMesh {
public:
    std::vector<SceneVertex> vertices;
    // The scale starts at 0, not at the entity's 1, so a mesh whose scale was never filled in
    // stands out.
    Vec3 position{0, 0, 0}, rotation{0, 0, 0}, scale{0, 0, 0};
    std::vector<RecordedGroup> groups;
    int collisionBuilds = 0;
    bool destroyed = false;
    std::set<std::string> failingTextures;  // files whose load fails (besides "")
    std::vector<std::string> textureCalls;  // group names SetGroupTexture was called with

    void AttachRenderer(Renderer**) override {}
    bool Draw() override { return true; }
    void SetGroupDiffuse(const char* g, float r, float gr, float b) override {
        if (RecordedGroup* x = FindGroup(*this, g)) x->diffuse[0] = r, x->diffuse[1] = gr, x->diffuse[2] = b;
    }
    void SetGroupAmbient(const char* g, float r, float gr, float b) override {
        if (RecordedGroup* x = FindGroup(*this, g)) x->ambient[0] = r, x->ambient[1] = gr, x->ambient[2] = b;
    }
    void SetGroupSpecular(const char* g, float r, float gr, float b, float e) override {
        if (RecordedGroup* x = FindGroup(*this, g))
            x->specular[0] = r, x->specular[1] = gr, x->specular[2] = b, x->specular[3] = e;
    }
    void SetGroupEmissive(const char*, float, float, float) override {}
    bool SetGroupTexture(const char* g, const char* file, int) override {
        // Noted before the checks below, so the list also holds attempts that fail or name an
        // unknown group.
        textureCalls.push_back(g);
        RecordedGroup* x = FindGroup(*this, g);
        // The order matters: `file` is tested for null before it is dereferenced or turned into a
        // string for the set lookup. On failure the group keeps its earlier texture.
        if (!x || !file || !*file || failingTextures.count(file)) return false;
        x->texture = file;
        return true;
    }
    void SetGroupCollisionMode(const char*, int) override {}
    // Tells only whether the group exists, 0 or -1; a mode given to SetGroupCollisionMode is not
    // kept.
    int GetGroupCollisionMode(const char* g) override { return FindGroup(*this, g) ? 0 : -1; }
    void UpdateGroupCollision(const char*, int) override {}
};

// Factory and owner of the recorded objects. Game code gets plain pointers while the unique_ptrs
// here hold the objects, so growth of the vectors does not move an entity or level mesh.
class RecordingScene : public Scene {
public:
    std::vector<std::unique_ptr<RecordingEntity>> entities;  // every entity made, in order
    std::vector<std::unique_ptr<RecordingLevelMesh>> levelMeshes;
    std::set<std::string> failingTextures;  // handed to every level mesh made
    bool failCreateMesh = false;
    bool failFinish = false;
    // Affects CreateEllipsoid only. FinishMeshAsEllipsoid does not look at it.
    bool failEllipsoid = false;
    bool failLevelMesh = false;
    int nextIndex = 0;

    // Entities made and not destroyed.
    int LiveEntities() const;
    RecordingEntity* Find(const Entity* e) const;

    void AttachRenderer(Renderer**) override {}
    void BeginEntityDrawing() override {}
    void EndEntityDrawing() override {}
    Entity* CreateBox(float w, float h, float d) override { return Primitive("box", w, h, d); }
    // The three numbers follow the kind: width, height and depth for a box, radius, height and
    // radius for a cylinder, and the same radius three times for a sphere.
    Entity* CreateCylinder(float r, float h) override { return Primitive("cylinder", r, h, r); }
    Entity* CreateEllipsoid(float rx, float ry, float rz) override {
        // Fails before Primitive is called, so no entity is recorded for the refused request.
        return failEllipsoid ? nullptr : Primitive("ellipsoid", rx, ry, rz);
    }
    Entity* CreateSphere(float r) override { return Primitive("sphere", r, r, r); }
    Entity* CreateMesh(int vertexCount, const SceneVertex* v) override;
    bool AddMeshTrianglesWithTexCoords(Entity* mesh, const char* group, int count, const int* vi,
                                       const int* ti) override;
    bool AddMeshTriangles(Entity* mesh, const char* group, int count, const int* vi) override;
    // The radii are dropped and Finish receives only the mesh, so the record does not show which
    // of the two shapes was asked for.
    bool FinishMeshAsEllipsoid(Entity* mesh, float, float, float) override { return Finish(mesh); }
    bool FinishMeshAsConvexHull(Entity* mesh) override { return Finish(mesh); }
    void DestroyEntity(Entity* e) override;
    LevelMesh* CreateLevelMesh(int vertexCount, const SceneVertex* v, Vec3 position, Vec3 rotation,
                               Vec3 scale) override;
    bool AddLevelMeshTriangles(LevelMesh* mesh, const char* group, int count, const int* vi) override;
    bool BuildLevelMeshCollision(LevelMesh* mesh, bool) override;
    // Shares the plain build with its flag set to true, so both routes behave alike for a test.
    bool BuildLevelMeshCollisionOptimized(LevelMesh* mesh) override { return BuildLevelMeshCollision(mesh, true); }
    void DestroyLevelMesh(LevelMesh* mesh) override;
    // Lights, shadows and world settings are accepted and not recorded.
    bool CreateLight(int, int) override { return true; }
    void DeleteLight(int) override {}
    void SetLightDiffuse(float, float, float, int) override {}
    void SetLightAmbient(float, float, float, int) override {}
    void SetLightSpecular(float, float, float, int) override {}
    void SetLightPosition(float, float, float, int) override {}
    void SetLightDirection(float, float, float, int) override {}
    void SetLightRangeAndCone(float, float, float, int) override {}
    void SetLightAttenuation(float, float, float, int) override {}
    bool EnableLight(int) override { return true; }
    bool DisableLight(int) override { return true; }
    void RestoreLights() override {}
    void UpdateShadowDirection() override {}
    void DrawShadows() override {}
    void ResetWorld() override {}
    void SetSolverModel(int, int) override {}
    void SetGravity(float, float, float) override {}
    // Reports success without moving anything, so no entity changes place as time passes.
    bool Step(float) override { return true; }
    // Reports no entity and the same 1.5 for every ray; `hit` may be null.
    double RayCast(Entity** hit, Vec3, Vec3) override {
        if (hit) *hit = nullptr;
        return 1.5;
    }
    int GetDefaultMaterialGroup() override { return 0; }
    // The same number each time, so two created groups cannot be told apart.
    int CreateMaterialGroup() override { return 1; }
    void SetMaterialPair(int, int, bool, float, float, float, float) override {}
    // Watches are accepted but contacts never occur: HasContact and HasLevelContact stay false,
    // and the record getters return value-initialised records.
    bool WatchContact(Entity*, Entity*, int) override { return true; }
    void ClearContactWatches() override {}
    bool HasContact(int) override { return false; }
    void ResetContact(int) override {}
    ContactRecord GetContact(int) override { return ContactRecord{}; }
    bool WatchLevelContact(LevelMesh*, const char*, Entity*, int) override { return true; }
    void ClearLevelContactWatches() override {}
    bool HasLevelContact(int) override { return false; }
    void ResetLevelContact(int) override {}
    ContactRecord GetLevelContact(int) override { return ContactRecord{}; }

private:
    Entity* Primitive(const char* kind, float a, float b, float c);
    bool Finish(Entity* mesh);
};

// Keeps track of texture slots only. Drawing calls succeed without effect.
class RecordingDrawer : public PrimitiveDrawer {
public:
    std::map<int, std::string> textures;  // slot -> file of the textures loaded and not released
    // Every release in order, including repeats and slots that held nothing, which `textures`
    // alone could not show.
    std::vector<int> released;

    void AttachRenderer(Renderer**) override {}
    void SetScreenSpace(bool) override {}
    void Begin() override {}
    void End() override {}
    // The Make calls return true but leave the DrawVertex output unwritten, so its contents must
    // not be relied on.
    bool MakePoint(float, float, float, DrawVertex*) override { return true; }
    bool MakePoint2D(float, float, DrawVertex*) override { return true; }
    bool MakeLine(float, float, float, float, float, float, DrawVertex*) override { return true; }
    bool MakeLine2D(float, float, float, float, DrawVertex*) override { return true; }
    bool MakeRect(float, float, float, float, float, DrawVertex*) override { return true; }
    bool MakeRect2D(float, float, float, float, DrawVertex*) override { return true; }
    bool MakeTriangle(float, float, float, float, float, float, float, float, float, DrawVertex*) override {
        return true;
    }
    bool MakeTriangle2D(float, float, float, float, float, float, DrawVertex*) override { return true; }
    bool MakeCircle(float, float, float, int, int, DrawVertex*) override { return true; }
    bool MakeCircle2D(float, float, int, int, DrawVertex*) override { return true; }
    bool DrawPoints(int, const DrawVertex*) override { return true; }
    bool DrawLines(int, const DrawVertex*) override { return true; }
    bool DrawRectOutlines(int, const DrawVertex*) override { return true; }
    bool DrawRects(int, const DrawVertex*) override { return true; }
    bool DrawTrianglesWire(int, const DrawVertex*) override { return true; }
    bool DrawTriangles(int, const DrawVertex*) override { return true; }
    bool DrawPolyline(int, const DrawVertex*) override { return true; }
    bool DrawFan(int, const DrawVertex*) override { return true; }
    void ResetSpriteTransform() override {}
    void TranslateSprite(float, float, float) override {}
    void RotateSprite(float, float, float) override {}
    void ScaleSprite(float, float, float) override {}
    bool LoadTexture(const char* file, int slot) override {
        // The request is recorded although the load reports failure, with a null name stored as an
        // empty string. Loading into a used slot overwrites the name and adds nothing to
        // `released`.
        textures[slot] = file ? file : "";
        return false;  // no image files in these tests; callers must not care
    }
    // Both keyed variants drop the colour key and are recorded like a plain load.
    bool LoadTextureKeyed(const char* file, uint32_t, int slot) override { return LoadTexture(file, slot); }
    bool LoadTextureKeyedUnfiltered(const char* file, uint32_t, int slot) override { return LoadTexture(file, slot); }
    void ReleaseTexture(int slot) override {
        textures.erase(slot);
        released.push_back(slot);
    }
    // Returns false and leaves the three outputs untouched, so a caller must not read them.
    bool GetImageInfo(const char*, uint32_t*, uint32_t*, uint32_t*) override { return false; }
    bool DrawSpriteZ(float, float, float, int) override { return true; }
    bool DrawSprite(float, float, int) override { return true; }
    bool DrawSpriteAt(float, float, float, float, float, int) override { return true; }
    bool DrawSpriteAt2D(float, float, float, float, int) override { return true; }
    bool DrawSpriteRegion(float, float, float, float, float, float, int) override { return true; }
    bool BindTexture(int) override { return true; }
    bool UnbindTexture() override { return true; }
};

// A renderer whose drawer and scene are the recording ones.
class RecordingRenderer : public Renderer {
public:
    RecordingDrawer drawer;
    RecordingScene scene;
    RecordingRenderer() {
        // The base class's pointers refer to members of this very object, so the renderer must
        // stay in place and outlive whatever uses its drawer or scene.
        DrawerObject = &drawer;
        SceneObject = &scene;
    }
    void SetWindowHandle(HWND) override {}
    // Start-up succeeds without a window or device, and the drawer and scene are usable even
    // before it is called.
    int Initialize(const char*, int, int, uint32_t, bool, bool, int, int) override { return 1; }
    int InitializeBasic(const char*, int, int, uint32_t, bool, bool, int) override { return 1; }
    void Shutdown() override {}
    bool HandleLostDevice() override { return true; }
    bool AddViewport(int, int, int, int) override { return true; }
    bool SetViewportRect(int, int, int, int, int) override { return true; }
    bool SelectViewport(int) override { return true; }
    int GetCurrentViewport() override { return 0; }
    // Viewport answers are constant: one viewport, number 0, no matter how many AddViewport
    // accepted.
    int GetViewportCount() override { return 1; }
    bool SetProjection(float, float, float) override { return true; }
    bool SetCameraComponents(float, float, float, float, float, float, float, float, float) override { return true; }
    bool SetCamera(Vec3, Vec3, Vec3) override { return true; }
    // Writes nothing, so the caller's vectors keep what they held.
    void GetCamera(Vec3*, Vec3*, Vec3*) override {}
    bool Clear(bool, bool, bool, uint32_t) override { return true; }
    bool BeginScene() override { return true; }
    bool EndScene() override { return true; }
    bool Present() override { return true; }
    void SetDepthTest(bool) override {}
    // State getters give fixed values and do not follow their setters: after SetDepthTest(false)
    // this is still true.
    bool GetDepthTest() override { return true; }
    void SetCullMode(int) override {}
    int GetCullMode() override { return 0; }
    void SetShadeMode(int) override {}
    int GetShadeMode() override { return 1; }
    void SetWireframe(bool) override {}
    bool GetWireframe() override { return false; }
    void SetPointFill(bool) override {}
    bool GetPointFill() override { return false; }
    void SetAntialiasedLines(bool) override {}
    bool GetAntialiasedLines() override { return false; }
    void SetBlendMode(bool, int) override {}
    void SetBlending(bool) override {}
    bool GetBlending() override { return false; }
    void SetAlphaTest(bool) override {}
    bool GetAlphaTest() override { return false; }
    bool SetFog(bool, int, float, float, float, uint32_t) override { return true; }
    bool GetFog() override { return false; }
    void SetLighting(bool) override {}
    bool GetLighting() override { return false; }
    void SetSpareFlag(bool) override {}
    bool GetSpareFlag() override { return false; }
    bool SetTextureFilter(int) override { return true; }
    int GetTextureFilter() override { return 0; }
    // Creates nothing, as the constructor has already set the pointer. DestroyDrawer and
    // DestroyScene likewise leave pointers and records alone, so a test can inspect them after the
    // game has torn down.
    int CreateDrawer() override { return 1; }
    void DestroyDrawer() override {}
    int CreateScene() override { return 1; }
    void DestroyScene() override {}
    // Fonts and input answer -1 where the drawer and scene answer 1, since this renderer sets up
    // no object for either.
    int CreateFontSet() override { return -1; }
    void DestroyFontSet() override {}
    int CreateInput() override { return -1; }
    void DestroyInput() override {}
};
