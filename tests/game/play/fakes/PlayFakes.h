// Fakes of the back end with just enough state for the play code's logic
// tests: entities keep their place, velocity, force, flags, animation and
// colours; the scene answers rays from a function the test gives, counts its
// steps and keeps contact flags and watches; the renderer, drawer, font set
// and input device record what they are asked and answer what the test sets.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "QuorvelRenderer.h"

// Answers the play code's back-end calls without computing graphics or physics. A test sets
// answers such as drawResult, ray or keys, runs the game code through the base interfaces, then
// reads the counters, lists and maps the calls left behind. Nothing moves by itself: Step only
// notes its length and calls onStep, so motion and contacts come from the test. The scene owns the
// entities and level meshes it hands out as raw pointers. Scene and renderer keep separate logs,
// so order can be compared within one but not between them. Records pile up until the test clears
// them.
struct GroupColour {
    // Minus one marks a colour that was not set. Reading a missing group with operator[] inserts
    // this default, so a check for 0 or 1 cannot pass by accident.
    float r = -1, g = -1, b = -1;
};

// The place, angles and scale live in the base class's public fields, which the game may also
// write directly; the fields here hold what the setters and counters gather.
class FakeEntity : public Entity {
public:
    explicit FakeEntity(int index) : index_(index) {}
    int GetIndex() override { return index_; }
    void AttachRenderer(Renderer**) override {}
    bool Draw() override {
        ++draws;
        // The place is copied at the moment of the call, so a test can still see where a mesh was
        // drawn after the game has moved it elsewhere.
        drawnAt.push_back(Position);
        return drawResult;
    }
    // Shares drawnAt and drawResult with Draw but has its own counter, so a test can tell which of
    // the two paths drew the mesh.
    bool DrawWithTransparency() override {
        ++transparentDraws;
        drawnAt.push_back(Position);
        return drawResult;
    }
    bool DrawShadowVolume() override { return true; }
    void BuildShadowVolume(float, float, float) override {}
    // Counts the call only; Position, Angles and ScaleFactors keep their values.
    void ResetTransform() override { ++resets; }
    // Sets the place outright instead of adding to it: Translate(1, 0, 0) followed by Translate(2,
    // 0, 0) leaves x at 2. Rotate and Scale replace their values in the same way.
    void Translate(float x, float y, float z) override { Position = Vec3{x, y, z}; }
    void Rotate(float x, float y, float z) override { Angles = Vec3{x, y, z}; }
    void Scale(float x, float y, float z) override {
        ScaleFactors = Vec3{x, y, z};
        ++scales;
    }
    void MultiplyTransform(const float*) override {}
    Vec3 GetPositionAndRotation(Vec3* angles) override {
        // The angles are optional; a caller that wants only the place may pass null.
        if (angles) *angles = Angles;
        return Position;
    }
    int SetAnimationFrames(int, SceneVertex**) override { return 1; }
    // Keeps each registration in call order as name, first frame and last frame. A name added
    // twice appears twice.
    bool AddAnimation(int first, int last, const char* name) override {
        animations.push_back({name, {first, last}});
        return true;
    }
    void SetFramesPerSecond(float f) override { fps = f; }
    float GetFramesPerSecond() override { return fps; }
    void SetLooping(bool on) override { looping = on; }
    bool IsLooping() override { return looping; }
    bool SelectAnimation(const char*) override { return true; }
    bool AdvanceAnimation(float) override { return true; }
    // Notes the name and leaves animationFinished alone, so an animation ends only when the test
    // says so.
    bool PlayAnimation(const char* name) override {
        played.push_back(name);
        return true;
    }
    void PauseAnimation() override {}
    void ResumeAnimation() override {}
    void StopAnimation() override {}
    bool IsAnimationFinished() override { return animationFinished; }
    void SetShadowCaster(bool) override {}
    // Keyed by group name, the last colour winning. Diffuse, ambient and emissive colours are
    // kept; specular ones are dropped.
    void SetGroupDiffuse(const char* g, float r, float gg, float b) override { diffuse[g] = {r, gg, b}; }
    void SetGroupAmbient(const char* g, float r, float gg, float b) override { ambient[g] = {r, gg, b}; }
    void SetGroupSpecular(const char*, float, float, float, float) override {}
    void SetGroupEmissive(const char* g, float r, float gg, float b) override { emissive[g] = {r, gg, b}; }
    bool SetGroupTexture(const char*, const char*, int) override { return true; }
    void SetTexCoords(int, const float*) override {}
    // Only the first argument is kept; the other three are ignored.
    void SetMass(float m, float, float, float) override { mass = m; }
    void SetPhysicsMode(int mode) override { physicsMode = mode; }
    int GetVertexCount() override { return 0; }
    void SetFrozen(bool f) override { frozen = f; }
    bool GetAutoFreeze() override { return false; }
    void SetFreezeThreshold(float, float) override {}
    JointHandle CreateUpVector(Vec3) override {
        ++upVectors;
        // The entity's own address serves as the handle, which makes it non-null and different for
        // each body. The counter shows whether a caller asks for a second joint on the same body.
        return this;
    }
    void SetUpVectorPin(Vec3) override {}
    Vec3 GetUpVectorPin() override { return Vec3{0, 1, 0}; }
    void MakeFrictionless() override { frictionless = true; }
    void SetForce(float x, float y, float z) override { force = Vec3{x, y, z}; }
    Vec3 GetForce() override { return force; }
    // Adds to what is already there. The scene's Step does not clear forces, so (1, 0, 0) added on
    // two ticks reads (2, 0, 0) unless SetForce comes between them.
    void AddForce(float x, float y, float z) override { force = Vec3{force.x + x, force.y + y, force.z + z}; }
    void SetTorque(float, float, float) override {}
    Vec3 GetTorque() override { return Vec3{0, 0, 0}; }
    void AddTorque(float, float, float) override {}
    void SetVelocity(float x, float y, float z) override { velocity = Vec3{x, y, z}; }
    Vec3 GetVelocity() override { return velocity; }
    // Adds to the current velocity at once; Position does not follow, since no step integrates it.
    void AddVelocity(float x, float y, float z) override {
        velocity = Vec3{velocity.x + x, velocity.y + y, velocity.z + z};
    }
    void SetOmega(float, float, float) override {}
    Vec3 GetOmega() override { return Vec3{0, 0, 0}; }
    void AddOmega(float, float, float) override {}
    // Stored as a point and velocity change pair; velocity itself stays as it was, so tests check
    // the list and not the resulting motion.
    void AddImpulse(Vec3 point, Vec3 dv) override { impulses.push_back({point, dv}); }
    void SetExtraValues(float, float, float, float, float, float, float) override {}
    void SetUserFlag(bool on) override { userFlag = on; }
    bool GetUserFlag() override { return userFlag; }
    void SetMaterialGroup(int) override {}

    // Given by the scene and fixed for the entity's life; contact records name their two bodies by
    // this number.
    int index_;
    int draws = 0, transparentDraws = 0, resets = 0, scales = 0, upVectors = 0;
    std::vector<Vec3> drawnAt;
    // Returned by both draw calls. Setting it to false plays a failing draw, which is still
    // counted and recorded.
    bool drawResult = true;
    std::vector<std::pair<std::string, std::pair<int, int>>> animations;
    std::vector<std::string> played;
    float fps = 0;
    bool looping = false;
    bool animationFinished = false;
    std::map<std::string, GroupColour> diffuse, ambient, emissive;
    float mass = 1;
    int physicsMode = 1;
    bool frozen = false;
    bool frictionless = false;
    bool userFlag = false;
    Vec3 force{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    std::vector<std::pair<Vec3, Vec3>> impulses;
};

// Level geometry that counts its draws and answers with drawResult; materials, textures and
// collision modes are accepted and forgotten.
class FakeLevelMesh : public LevelMesh {
public:
    void AttachRenderer(Renderer**) override {}
    bool Draw() override {
        ++draws;
        return drawResult;
    }
    void SetGroupDiffuse(const char*, float, float, float) override {}
    void SetGroupAmbient(const char*, float, float, float) override {}
    void SetGroupSpecular(const char*, float, float, float, float) override {}
    void SetGroupEmissive(const char*, float, float, float) override {}
    bool SetGroupTexture(const char*, const char*, int) override { return true; }
    void SetGroupCollisionMode(const char*, int) override {}
    int GetGroupCollisionMode(const char*) override { return 0; }
    void UpdateGroupCollision(const char*, int) override {}
    int draws = 0;
    bool drawResult = true;
};

// One registered contact pair. The pointers are not owned and are not followed here, so an entry
// may outlast its entities.
struct Watch {
    Entity* a;
    Entity* b;
    int id;
};

// Owns what it creates: a returned pointer holds until the matching destroy call or the end of the
// scene. Contacts are kept in three separate parts: the watches the game registers, the flags in
// contacts, and the details in records. Setting a flag does not require a watch or a record.
class FakeScene : public Scene {
public:
    void AttachRenderer(Renderer**) override {}
    void BeginEntityDrawing() override { ++entityDrawings; }
    void EndEntityDrawing() override {}
    Entity* CreateBox(float, float, float) override { return Make(); }
    Entity* CreateCylinder(float, float) override { return Make(); }
    Entity* CreateEllipsoid(float rx, float ry, float rz) override {
        // Radii are kept for ellipsoids only; the other shapes discard their sizes and are plain
        // entities from Make.
        ellipsoids.push_back(Vec3{rx, ry, rz});
        return Make();
    }
    Entity* CreateSphere(float) override { return Make(); }
    Entity* CreateMesh(int, const SceneVertex*) override { return Make(); }
    bool AddMeshTrianglesWithTexCoords(Entity*, const char*, int, const int*, const int*) override { return true; }
    bool AddMeshTriangles(Entity*, const char*, int, const int*) override { return true; }
    bool FinishMeshAsEllipsoid(Entity*, float, float, float) override { return true; }
    bool FinishMeshAsConvexHull(Entity*) override { return true; }
    void DestroyEntity(Entity* e) override {
        if (!e) return;
        // Noted before the erase below, which deletes the entity. From then on the pointer serves
        // only for comparison and must not be followed.
        destroyed.insert(e);
        for (auto it = entities.begin(); it != entities.end(); ++it) {
            if (it->get() == e) {
                entities.erase(it);
                // The erase invalidates the iterator, so the loop has to stop here; one owner per
                // entity means there is nothing more to find.
                break;
            }
        }
    }
    LevelMesh* CreateLevelMesh(int, const SceneVertex*, Vec3, Vec3, Vec3) override {
        meshes.emplace_back(new FakeLevelMesh());
        return meshes.back().get();
    }
    bool AddLevelMeshTriangles(LevelMesh*, const char*, int, const int*) override { return true; }
    bool BuildLevelMeshCollision(LevelMesh*, bool) override { return true; }
    bool BuildLevelMeshCollisionOptimized(LevelMesh*) override { return true; }
    // A null or unknown pointer matches no entry and leaves the list unchanged.
    void DestroyLevelMesh(LevelMesh* m) override {
        for (auto it = meshes.begin(); it != meshes.end(); ++it) {
            if (it->get() == m) {
                meshes.erase(it);
                break;
            }
        }
    }
    bool CreateLight(int, int index) override {
        // The index becomes part of the entry, as in "CreateLight 0". Colour and direction calls
        // log their bare name, and the position, specular, range and attenuation calls log
        // nothing, so expected sequences must leave those out.
        log.push_back("CreateLight " + std::to_string(index));
        return true;
    }
    void DeleteLight(int index) override { log.push_back("DeleteLight " + std::to_string(index)); }
    void SetLightDiffuse(float, float, float, int) override { log.push_back("SetLightDiffuse"); }
    void SetLightAmbient(float r, float g, float b, int) override {
        // One value for the whole scene: the light index is ignored and the latest call wins.
        ambient = Vec3{r, g, b};
        log.push_back("SetLightAmbient");
    }
    void SetLightSpecular(float, float, float, int) override {}
    void SetLightPosition(float, float, float, int) override {}
    void SetLightDirection(float, float, float, int) override { log.push_back("SetLightDirection"); }
    void SetLightRangeAndCone(float, float, float, int) override {}
    void SetLightAttenuation(float, float, float, int) override {}
    bool EnableLight(int index) override {
        log.push_back("EnableLight " + std::to_string(index));
        return true;
    }
    bool DisableLight(int) override { return true; }
    void RestoreLights() override {}
    void UpdateShadowDirection() override {}
    void DrawShadows() override {}
    void ResetWorld() override {
        // Counts and logs the call without removing entities, watches or contacts.
        ++worldResets;
        log.push_back("ResetWorld");
    }
    void SetSolverModel(int, int) override {}
    void SetGravity(float, float, float) override {}
    bool Step(float dt) override {
        // Recorded before the callback, so onStep already sees its own step in the list: on the
        // first tick steps.size() is 1 inside it.
        steps.push_back(dt);
        // Calling an empty std::function throws, hence the check. The callback is where a test
        // moves bodies or raises contact flags as if the physics had done it.
        if (onStep) onStep(dt);
        return true;
    }
    // The answer is the hit's fraction of the way from start to end, and a value above 1 means
    // nothing was hit. For a floor at height 0, a ray from height 2 down to -2 gives 2 / (2 - -2)
    // = 0.5. Without a ray function the way is clear, at 1.5. The entity output is not written.
    double RayCast(Entity**, Vec3 from, Vec3 to) override {
        ++rays;
        return ray ? ray(from, to) : 1.5;
    }
    int GetDefaultMaterialGroup() override { return 0; }
    int CreateMaterialGroup() override { return 1; }
    void SetMaterialPair(int, int, bool, float, float, float, float) override {}
    bool WatchContact(Entity* a, Entity* b, int id) override {
        // Repeated registrations are all kept, which lets WatchCount reveal a pair watched twice
        // under one id.
        watches.push_back({a, b, id});
        return true;
    }
    void ClearContactWatches() override {
        // Drops the registrations only; raised flags and stored records stay.
        watches.clear();
        log.push_back("ClearContactWatches");
    }
    // Reading does not consume the flag: it stays up over several ticks until ResetContact or the
    // test takes it down.
    bool HasContact(int id) override { return contacts.count(id) > 0; }
    void ResetContact(int id) override {
        // Lowers the flag but keeps the record, so the same contact can be raised again by
        // inserting its id alone. The id is noted in resetsOf even if no flag was up.
        contacts.erase(id);
        resetsOf.push_back(id);
    }
    ContactRecord GetContact(int id) override {
        // Looked up with find so that asking for an unknown id adds no entry; such an id gets a
        // zero-initialised record.
        auto it = records.find(id);
        return it == records.end() ? ContactRecord{} : it->second;
    }
    bool WatchLevelContact(LevelMesh*, const char*, Entity*, int) override { return true; }
    void ClearLevelContactWatches() override { log.push_back("ClearLevelContactWatches"); }
    bool HasLevelContact(int) override { return false; }
    void ResetLevelContact(int) override {}
    ContactRecord GetLevelContact(int) override { return ContactRecord{}; }

    // The list holds owning pointers, so its growth moves those and not the entities, and earlier
    // raw pointers stay good. Indices count up and are not reused: after 0, 1 and 2 are made and 1
    // is destroyed, the next entity gets 3.
    FakeEntity* Make() {
        entities.emplace_back(new FakeEntity(nextIndex++));
        return entities.back().get();
    }
    // Compares addresses without following them, so a pointer to a destroyed entity may be passed.
    bool Alive(const Entity* e) const {
        for (auto& p : entities)
            if (p.get() == e) return true;
        return false;
    }
    int WatchCount(int id) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (auto& w : watches) n += w.id == id;
        return n;
    }

    std::vector<std::unique_ptr<FakeEntity>> entities;
    std::vector<std::unique_ptr<FakeLevelMesh>> meshes;
    // Addresses of destroyed entities. The allocator may give one to a later entity, so an address
    // can be in here and alive at once; Alive tells what exists now.
    std::set<const Entity*> destroyed;
    std::vector<Vec3> ellipsoids;
    int nextIndex = 0;
    int entityDrawings = 0;
    int worldResets = 0;
    int rays = 0;
    std::vector<float> steps;
    std::function<void(float)> onStep;
    std::function<double(Vec3, Vec3)> ray;
    std::vector<Watch> watches;
    std::set<int> contacts;
    std::map<int, ContactRecord> records;
    std::vector<int> resetsOf;
    std::vector<std::string> log;
    Vec3 ambient{0, 0, 0};
};

// One text draw. The text is copied because the caller may reuse its buffer for the next line, and
// the colour is the font set's Color at the time of the call.
struct TextCall {
    int x, y, w, h;
    std::string text;
    uint32_t colour;
};

class FakeFonts : public FontSet {
public:
    void AttachRenderer(Renderer**) override {}
    bool OnResetDevice() override { return true; }
    void OnLostDevice() override {}
    bool CreateStyledFont(int, int, bool, bool, const char*, int) override { return true; }
    bool CreatePlainFont(int, int, const char*, int) override { return true; }
    bool DrawTextBox(int x, int y, int w, int h, const char* text, int) override {
        texts.push_back({x, y, w, h, text, Color});
        return true;
    }
    bool DrawTextAt(int x, int y, const char* text, int) override {
        // Text drawn at a point has no box, so its width and height are recorded as 0.
        texts.push_back({x, y, 0, 0, text, Color});
        return true;
    }
    // Returns the first exact match, trailing newline included: "Health: 100.0" does not find
    // "Health: 100.0\n". The pointer leads into texts and goes bad when more text is drawn or the
    // list is cleared.
    const TextCall* Find(const std::string& text) const {
        for (auto& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    std::vector<TextCall> texts;
};

// Keys and buttons count as held for as long as their codes are in the sets, so a press and
// release takes two passes with the test changing the set between them.
class FakeInputDevice : public InputDevice {
public:
    void AttachRenderer(Renderer**) override {}
    int Initialize() override { return 1; }
    bool Acquire() override {
        ++acquires;
        return acquireResult;
    }
    bool Poll() override {
        ++polls;
        // The same movement is reported on every poll until the test changes it, and also when the
        // poll is set to fail.
        MouseDeltaX = nextDeltaX;
        MouseDeltaY = nextDeltaY;
        return pollResult;
    }
    bool IsKeyDown(int key) override { return keys.count(key) > 0; }
    bool IsKeyUp(int key) override { return keys.count(key) == 0; }
    bool IsButtonDown(int b) override { return buttons.count(b) > 0; }
    bool IsButtonUp(int b) override { return buttons.count(b) == 0; }
    std::set<int> keys;
    std::set<int> buttons;
    int nextDeltaX = 0, nextDeltaY = 0;
    // With both false the device is lost for good; with only pollResult false a poll fails but
    // acquiring again succeeds.
    bool pollResult = true, acquireResult = true;
    int polls = 0, acquires = 0;
};

// Keeps texture loads and binds; shapes and sprites report success without a record, and the
// vertex outputs of the Make calls are left unwritten.
class FakeDrawer2 : public PrimitiveDrawer {
public:
    void AttachRenderer(Renderer**) override {}
    void SetScreenSpace(bool on) override { ScreenSpace = on; }
    void Begin() override {}
    void End() override {}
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
    bool LoadTexture(const char* file, int id) override {
        // Loading into an id already in use replaces the file name. The keyed loads come through
        // here too, with their colour key dropped.
        loaded[id] = file;
        return true;
    }
    bool LoadTextureKeyed(const char* file, uint32_t, int id) override { return LoadTexture(file, id); }
    bool LoadTextureKeyedUnfiltered(const char* file, uint32_t, int id) override { return LoadTexture(file, id); }
    void ReleaseTexture(int id) override { loaded.erase(id); }
    // Reports failure and leaves the three outputs untouched, so callers must not read them.
    bool GetImageInfo(const char*, uint32_t*, uint32_t*, uint32_t*) override { return false; }
    bool DrawSpriteZ(float, float, float, int) override { return true; }
    bool DrawSprite(float, float, int) override { return true; }
    bool DrawSpriteAt(float, float, float, float, float, int) override { return true; }
    bool DrawSpriteAt2D(float, float, float, float, int) override { return true; }
    bool DrawSpriteRegion(float, float, float, float, float, float, int) override { return true; }
    bool BindTexture(int id) override {
        binds.push_back(id);
        return true;
    }
    bool UnbindTexture() override {
        // Minus one marks an unbind, so binding texture 12 and releasing it reads 12, -1.
        binds.push_back(-1);
        return true;
    }
    std::map<int, std::string> loaded;
    std::vector<int> binds;
};

// Remembers the switches it is given and logs the calls whose order tests compare. Creating a
// scene, drawer, font set or input reports success but makes nothing.
class FakeRenderer2 : public Renderer {
public:
    void SetWindowHandle(HWND) override {}
    int Initialize(const char*, int, int, uint32_t, bool, bool, int, int) override { return 1; }
    int InitializeBasic(const char*, int, int, uint32_t, bool, bool, int) override { return 1; }
    void Shutdown() override {}
    bool HandleLostDevice() override { return true; }
    bool AddViewport(int, int, int, int) override { return true; }
    bool SetViewportRect(int, int, int, int, int) override { return true; }
    bool SelectViewport(int) override { return true; }
    int GetCurrentViewport() override { return 0; }
    int GetViewportCount() override { return 1; }
    bool SetProjection(float fov, float nearZ, float farZ) override {
        // The vector only carries three numbers: x is the field of view, y the near plane and z
        // the far plane.
        projections.push_back(Vec3{fov, nearZ, farZ});
        return true;
    }
    bool SetCameraComponents(float, float, float, float, float, float, float, float, float) override { return true; }
    bool SetCamera(Vec3 eye, Vec3 target, Vec3 up) override {
        // The three lists grow together, so the same position in each belongs to one camera call.
        // A call is recorded even when cameraResult makes it fail.
        eyes.push_back(eye);
        targets.push_back(target);
        ups.push_back(up);
        log.push_back("SetCamera");
        return cameraResult;
    }
    // Leaves all three outputs as the caller had them.
    void GetCamera(Vec3*, Vec3*, Vec3*) override {}
    bool Clear(bool, bool, bool, uint32_t argb) override {
        clears.push_back(argb);
        return true;
    }
    bool BeginScene() override {
        // Logged before the answer, so a scene that fails to begin still shows in the log.
        log.push_back("BeginScene");
        return beginResult;
    }
    bool EndScene() override {
        log.push_back("EndScene");
        return true;
    }
    bool Present() override { return true; }
    void SetDepthTest(bool on) override { depth = on; }
    bool GetDepthTest() override { return depth; }
    void SetCullMode(int mode) override {
        cull = mode;
        log.push_back("SetCullMode");
    }
    int GetCullMode() override { return cull; }
    void SetShadeMode(int) override {}
    int GetShadeMode() override { return 1; }
    void SetWireframe(bool on) override {
        wire = on;
        log.push_back(on ? "SetWireframe(true)" : "SetWireframe(false)");
    }
    bool GetWireframe() override { return wire; }
    void SetPointFill(bool) override {}
    bool GetPointFill() override { return false; }
    void SetAntialiasedLines(bool) override {}
    bool GetAntialiasedLines() override { return false; }
    // Changes the same switch as SetBlending but writes no log entry, so the log shows only the
    // SetBlending calls.
    void SetBlendMode(bool on, int) override { blending = on; }
    void SetBlending(bool on) override {
        blending = on;
        log.push_back(on ? "SetBlending(true)" : "SetBlending(false)");
    }
    bool GetBlending() override { return blending; }
    void SetAlphaTest(bool) override {}
    bool GetAlphaTest() override { return false; }
    bool SetFog(bool on, int, float, float, float, uint32_t) override {
        // Only the switch is kept; the fog's mode, distances and colour are dropped.
        fog = on;
        log.push_back(on ? "SetFog(true)" : "SetFog(false)");
        return true;
    }
    bool GetFog() override { return fog; }
    void SetLighting(bool on) override { lighting = on; }
    bool GetLighting() override { return lighting; }
    void SetSpareFlag(bool) override {}
    bool GetSpareFlag() override { return false; }
    bool SetTextureFilter(int) override { return true; }
    int GetTextureFilter() override { return 0; }
    int CreateDrawer() override { return 1; }
    void DestroyDrawer() override {}
    int CreateScene() override { return 1; }
    void DestroyScene() override {}
    int CreateFontSet() override { return 1; }
    void DestroyFontSet() override {}
    int CreateInput() override { return 1; }
    void DestroyInput() override {}

    std::vector<Vec3> projections, eyes, targets, ups;
    std::vector<uint32_t> clears;
    std::vector<std::string> log;
    bool cameraResult = true, beginResult = true;
    bool depth = false, wire = false, blending = false, fog = false, lighting = false;
    int cull = 0;
};

// The fakes installed as the game's process-wide back-end pointers for the
// life of a test; restores the previous pointers on destruction.
struct FakeBackEndScope {
    // Members outlive the destructor's body, so the previous pointers can be put back while the
    // fakes still exist.
    FakeRenderer2 renderer;
    FakeScene scene;
    FakeDrawer2 drawer;
    FakeFonts fonts;
    FakeInputDevice input;
    FakeBackEndScope();
    ~FakeBackEndScope();
};
