// Fakes of the back end over the generated null bases (NullBackEnd.h): each
// overrides only the operations it records or answers from what the test
// set. The drawer keeps its texture slots, sprites and binds; the font set
// its text; the input device what is held; the renderer its camera, clears
// and the order of its state changes. The play scene (FakeScene) answers
// rays from a function the test gives, counts its steps and keeps contact
// flags and watches; its entities (FakeEntity) keep their place, velocity,
// force, flags, animation and colours. RecordingScene.h has the scene that
// records what the builders hand over.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "NullBackEnd.h"

// ---------------------------------------------------------------- drawer

struct SpriteCall {
    float x, y, w, h;  // corner for DrawSpriteAt forms; centre (the translation) for the centred forms
    float u0, v0, u1, v1;
    int slot;
};

// A draw leaves one SpriteCall however many forms it passes through: DrawSpriteZ calls DrawSprite,
// which calls DrawSpriteRegion, and DrawSpriteAt2D calls DrawSpriteAt. Only the two last in these
// chains push, so a new form should forward to one of them and not push as well.
class FakeDrawer : public NullDrawer {
public:
    std::map<int, std::string> textures;  // slot -> file of the textures loaded and not released
    // Slots in the order they were released; a slot released twice, or never loaded, is listed
    // each time.
    std::vector<int> released;
    std::vector<SpriteCall> sprites;
    std::vector<int> binds;  // BindTexture's slots; -1 for UnbindTexture
    bool loadResult = true;  // what the texture loads answer (the file is kept either way)
    float tx = 0, ty = 0;    // the sprite translation

    void SetScreenSpace(bool on) override { ScreenSpace = on; }
    void ResetSpriteTransform() override { tx = ty = 0; }
    // Translations add up until ResetSpriteTransform: (10, 5) and then (3, -2) leave the next
    // centred sprite at (13, 3). The depth is dropped.
    void TranslateSprite(float x, float y, float) override {
        tx += x;
        ty += y;
    }
    // Loading into an occupied slot replaces the file name and adds nothing to released. A null
    // file is kept as an empty string, because a std::string cannot be built from a null pointer.
    bool LoadTexture(const char* file, int slot) override {
        textures[slot] = file ? file : "";
        return loadResult;
    }
    // Both keyed forms drop their middle argument, so a test cannot tell them from a plain load by
    // the record.
    bool LoadTextureKeyed(const char* file, uint32_t, int slot) override { return LoadTexture(file, slot); }
    bool LoadTextureKeyedUnfiltered(const char* file, uint32_t, int slot) override { return LoadTexture(file, slot); }
    void ReleaseTexture(int slot) override {
        textures.erase(slot);
        released.push_back(slot);
    }
    bool DrawSpriteZ(float w, float h, float, int slot) override { return DrawSprite(w, h, slot); }
    bool DrawSprite(float w, float h, int slot) override { return DrawSpriteRegion(w, h, 0, 0, 1, 1, slot); }
    // Takes its corner from the arguments and ignores tx and ty, so an earlier TranslateSprite
    // does not move it.
    bool DrawSpriteAt(float x, float y, float, float w, float h, int slot) override {
        sprites.push_back({x, y, w, h, 0, 0, 1, 1, slot});
        return true;
    }
    // The 0.1 only fills the depth parameter, which DrawSpriteAt drops; it appears in no record.
    bool DrawSpriteAt2D(float x, float y, float w, float h, int slot) override {
        return DrawSpriteAt(x, y, 0.1f, w, h, slot);
    }
    // Reads the translation at the moment of the call, so it has to be set before the draw.
    bool DrawSpriteRegion(float w, float h, float u0, float v0, float u1, float v1, int slot) override {
        sprites.push_back({tx, ty, w, h, u0, v0, u1, v1, slot});
        return true;
    }
    bool BindTexture(int slot) override {
        binds.push_back(slot);
        return true;
    }
    // Sharing one list with BindTexture keeps the order visible: binding slot 3 and then unbinding
    // gives 3, -1.
    bool UnbindTexture() override {
        binds.push_back(-1);
        return true;
    }
};

// ---------------------------------------------------------------- font set

struct TextCall {
    int x, y, w, h;  // w and h are 0 for DrawTextAt
    std::string text;
    uint32_t colour;
};

class FakeFonts : public NullFontSet {
public:
    std::vector<TextCall> texts;

    // The text is copied, so the caller may reuse its buffer, but it must not be null. Color is
    // read here, so a colour set after the draw does not reach this record.
    bool DrawTextBox(int x, int y, int w, int h, const char* text, int) override {
        texts.push_back({x, y, w, h, text, Color});
        return true;
    }
    bool DrawTextAt(int x, int y, const char* text, int slot) override { return DrawTextBox(x, y, 0, 0, text, slot); }
    // The first text drawn with these letters; null when there is none.
    const TextCall* Find(const std::string& text) const {
        // The pointer goes into texts, so a later draw that makes the vector grow leaves it
        // dangling; use it before drawing again.
        for (const TextCall& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    bool Shows(const std::string& text) const { return Find(text) != nullptr; }
};

// ---------------------------------------------------------------- input

// Keys and buttons are what the last poll read; the test sets them directly
// (as if polled already) or for the next successful poll.
class FakeInput : public NullInput {
public:
    std::set<int> keys, buttons;
    std::set<int> keysAtNextPoll;  // go down at the next successful poll
    // Not cleared by a poll: each successful poll reports the same movement until the test changes
    // these.
    int nextDeltaX = 0, nextDeltaY = 0;
    bool pollResult = true, acquireResult = true;
    int polls = 0, acquires = 0;

    bool Acquire() override {
        ++acquires;
        return acquireResult;
    }
    // A failed poll is still counted, but it leaves the keys and deltas as they were and
    // keysAtNextPoll waiting for the next poll that succeeds.
    bool Poll() override {
        ++polls;
        if (!pollResult) return false;
        // Polling only adds keys. One that went down this way stays down over later polls until
        // Hold(key, false) or a direct change to the set.
        keys.insert(keysAtNextPoll.begin(), keysAtNextPoll.end());
        keysAtNextPoll.clear();
        MouseDeltaX = nextDeltaX;
        MouseDeltaY = nextDeltaY;
        return true;
    }
    bool IsKeyDown(int key) override { return keys.count(key) > 0; }
    bool IsKeyUp(int key) override { return keys.count(key) == 0; }
    bool IsButtonDown(int b) override { return buttons.count(b) > 0; }
    bool IsButtonUp(int b) override { return buttons.count(b) == 0; }

    // The casts to void give both branches one type; insert and erase return different ones, which
    // the conditional operator would reject.
    void Hold(int key, bool down) { down ? (void)keys.insert(key) : (void)keys.erase(key); }
    void HoldButton(int b, bool down) { down ? (void)buttons.insert(b) : (void)buttons.erase(b); }
};

// ---------------------------------------------------------------- renderer

// The make operations answer 1 when the member is set (the test sets it),
// -1 otherwise; the destroy operations leave the member alone.
class FakeRenderer : public NullRenderer {
public:
    // An entry of projections is not a point: x holds the field of view, y the near and z the far
    // distance. The other three lists grow together, so one index picks the eye, target and up of
    // one SetCamera call.
    std::vector<Vec3> projections, eyes, targets, ups;
    std::vector<uint32_t> clears;
    std::vector<std::string> log;  // frame and state changes in order
    bool cameraResult = true, beginResult = true, endResult = true;
    bool depth = false, wire = false, blending = false, fog = false, lighting = false;
    int cull = 0;

    bool SetProjection(float fov, float nearZ, float farZ) override {
        projections.push_back(Vec3{fov, nearZ, farZ});
        return true;
    }
    // The call is recorded before the answer is given, so a camera made to fail through
    // cameraResult still shows in the lists and the log.
    bool SetCamera(Vec3 eye, Vec3 target, Vec3 up) override {
        eyes.push_back(eye);
        targets.push_back(target);
        ups.push_back(up);
        log.push_back("SetCamera");
        return cameraResult;
    }
    // Keeps only the colour, and writes nothing to log, so the place of a clear between BeginScene
    // and EndScene cannot be read from there.
    bool Clear(bool, bool, bool, uint32_t argb) override {
        clears.push_back(argb);
        return true;
    }
    bool BeginScene() override {
        log.push_back("BeginScene");
        return beginResult;
    }
    bool EndScene() override {
        log.push_back("EndScene");
        return endResult;
    }
    void SetDepthTest(bool on) override { depth = on; }
    bool GetDepthTest() override { return depth; }
    // The log entry does not carry the mode; cull holds just the latest one.
    void SetCullMode(int mode) override {
        cull = mode;
        log.push_back("SetCullMode");
    }
    int GetCullMode() override { return cull; }
    void SetWireframe(bool on) override {
        wire = on;
        log.push_back(on ? "SetWireframe(true)" : "SetWireframe(false)");
    }
    bool GetWireframe() override { return wire; }
    // Changes the same flag as SetBlending but leaves no log entry, so a test that checks the
    // order sees only SetBlending calls.
    void SetBlendMode(bool on, int) override { blending = on; }
    void SetBlending(bool on) override {
        blending = on;
        log.push_back(on ? "SetBlending(true)" : "SetBlending(false)");
    }
    bool GetBlending() override { return blending; }
    bool SetFog(bool on, int, float, float, float, uint32_t) override {
        fog = on;
        log.push_back(on ? "SetFog(true)" : "SetFog(false)");
        return true;
    }
    bool GetFog() override { return fog; }
    void SetLighting(bool on) override { lighting = on; }
    bool GetLighting() override { return lighting; }
    int CreateDrawer() override { return DrawerObject ? 1 : -1; }
    int CreateScene() override { return SceneObject ? 1 : -1; }
    int CreateFontSet() override { return FontSetObject ? 1 : -1; }
    int CreateInput() override { return InputObject ? 1 : -1; }
};

// ---------------------------------------------------------------- play scene

struct GroupColour {
    // The -1 marks a colour that was not set: reading diffuse["x"] for a group nobody coloured
    // creates an entry of -1, -1, -1.
    float r = -1, g = -1, b = -1;
};

class FakeEntity : public NullEntity {
public:
    explicit FakeEntity(int index) : index_(index) {}
    int GetIndex() override { return index_; }
    // Position and Angles are copied at the draw, so moving the entity later does not alter the
    // record. DrawWithTransparency adds to the same two lists, whose length is therefore draws
    // plus transparentDraws.
    bool Draw() override {
        ++draws;
        drawnAt.push_back(Position);
        drawnAngles.push_back(Angles);
        return drawResult;
    }
    bool DrawWithTransparency() override {
        ++transparentDraws;
        drawnAt.push_back(Position);
        drawnAngles.push_back(Angles);
        return drawResult;
    }
    // Only counted; Position, Angles and ScaleFactors keep their values.
    void ResetTransform() override { ++resets; }
    // Sets the place instead of adding to it, unlike the drawer's TranslateSprite: two calls with
    // (1, 0, 0) leave the entity at (1, 0, 0).
    void Translate(float x, float y, float z) override { Position = Vec3{x, y, z}; }
    void Rotate(float x, float y, float z) override { Angles = Vec3{x, y, z}; }
    void Scale(float x, float y, float z) override {
        ScaleFactors = Vec3{x, y, z};
        ++scales;
    }
    Vec3 GetPositionAndRotation(Vec3* angles) override {
        if (angles) *angles = Angles;
        return Position;
    }
    bool AddAnimation(int first, int last, const char* name) override {
        animations.push_back({name, {first, last}});
        return true;
    }
    void SetFramesPerSecond(float f) override { fps = f; }
    float GetFramesPerSecond() override { return fps; }
    void SetLooping(bool on) override { looping = on; }
    bool IsLooping() override { return looping; }
    // The name is not checked against animations, and animationFinished stays as the test set it.
    bool PlayAnimation(const char* name) override {
        played.push_back(name);
        return true;
    }
    bool IsAnimationFinished() override { return animationFinished; }
    // A later call for the same group replaces the earlier colour. Green is named gg because g is
    // the group's name.
    void SetGroupDiffuse(const char* g, float r, float gg, float b) override { diffuse[g] = {r, gg, b}; }
    void SetGroupAmbient(const char* g, float r, float gg, float b) override { ambient[g] = {r, gg, b}; }
    void SetGroupEmissive(const char* g, float r, float gg, float b) override { emissive[g] = {r, gg, b}; }
    void SetMass(float m, float, float, float) override { mass = m; }
    void SetPhysicsMode(int mode) override { physicsMode = mode; }
    void SetFrozen(bool f) override { frozen = f; }
    // Hands back the entity itself as a handle that is not null; no joint is made, only the count
    // goes up.
    JointHandle CreateUpVector(Vec3) override {
        ++upVectors;
        return this;
    }
    void MakeFrictionless() override { frictionless = true; }
    void SetForce(float x, float y, float z) override { force = Vec3{x, y, z}; }
    Vec3 GetForce() override { return force; }
    // The sum stays until SetForce replaces it, since FakeScene's Step does not touch its
    // entities.
    void AddForce(float x, float y, float z) override { force = Vec3{force.x + x, force.y + y, force.z + z}; }
    void SetVelocity(float x, float y, float z) override { velocity = Vec3{x, y, z}; }
    Vec3 GetVelocity() override { return velocity; }
    void AddVelocity(float x, float y, float z) override {
        velocity = Vec3{velocity.x + x, velocity.y + y, velocity.z + z};
    }
    // Recorded only; velocity does not change.
    void AddImpulse(Vec3 point, Vec3 dv) override { impulses.push_back({point, dv}); }
    void SetUserFlag(bool on) override { userFlag = on; }
    bool GetUserFlag() override { return userFlag; }

    int index_;
    int draws = 0, transparentDraws = 0, resets = 0, scales = 0, upVectors = 0;
    std::vector<Vec3> drawnAt, drawnAngles;  // Position and Angles at each draw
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

class FakeLevelMesh : public NullLevelMesh {
public:
    bool Draw() override {
        ++draws;
        return drawResult;
    }
    int draws = 0;
    bool drawResult = true;
};

struct Watch {
    // These pointers do not own the entities, and DestroyEntity leaves the watches in place, so
    // afterwards they may be compared but not followed.
    Entity* a;
    Entity* b;
    int id;
};

// Owns the entities and meshes it makes and hands out plain pointers to them. Steps, rays and
// shadow passes have their own counts or lists and do not appear in log, which holds the light
// calls, world resets and clearings of watches.
class FakeScene : public NullScene {
public:
    void BeginEntityDrawing() override { ++entityDrawings; }
    Entity* CreateBox(float, float, float) override { return Make(); }
    Entity* CreateCylinder(float, float) override { return Make(); }
    Entity* CreateEllipsoid(float rx, float ry, float rz) override {
        ellipsoids.push_back(Vec3{rx, ry, rz});
        return Make();
    }
    Entity* CreateSphere(float) override { return Make(); }
    Entity* CreateMesh(int, const SceneVertex*) override { return Make(); }
    // The address is noted before the search, so a pointer this scene did not make is listed too.
    // Erasing frees the entity, which makes the addresses in destroyed good for comparison only.
    // The loop must stop there, as the erase invalidates its iterator.
    void DestroyEntity(Entity* e) override {
        if (!e) return;
        destroyed.insert(e);
        for (auto it = entities.begin(); it != entities.end(); ++it) {
            if (it->get() == e) {
                entities.erase(it);
                break;
            }
        }
    }
    LevelMesh* CreateLevelMesh(int, const SceneVertex*, Vec3, Vec3, Vec3) override {
        meshes.emplace_back(new FakeLevelMesh());
        return meshes.back().get();
    }
    void DestroyLevelMesh(LevelMesh* m) override {
        for (auto it = meshes.begin(); it != meshes.end(); ++it) {
            if (it->get() == m) {
                meshes.erase(it);
                break;
            }
        }
    }
    bool CreateLight(int, int index) override {
        log.push_back("CreateLight " + std::to_string(index));
        return true;
    }
    void DeleteLight(int index) override { log.push_back("DeleteLight " + std::to_string(index)); }
    void SetLightDiffuse(float, float, float, int) override { log.push_back("SetLightDiffuse"); }
    void SetLightAmbient(float r, float g, float b, int) override {
        ambient = Vec3{r, g, b};
        log.push_back("SetLightAmbient");
    }
    void SetLightDirection(float, float, float, int) override { log.push_back("SetLightDirection"); }
    bool EnableLight(int index) override {
        log.push_back("EnableLight " + std::to_string(index));
        return true;
    }
    void DrawShadows() override { ++shadowPasses; }
    void ResetWorld() override {
        ++worldResets;
        log.push_back("ResetWorld");
    }
    // The step is recorded before the callback runs, so inside onStep the last entry of steps is
    // the current one. The callback is where a test can move entities or raise contacts during a
    // step.
    bool Step(float dt) override {
        steps.push_back(dt);
        if (onStep) onStep(dt);
        return true;
    }
    // The hit entity is always reported as null, even when the test's function supplies the
    // distance value. Without a function the answer is 1.5.
    double RayCast(Entity** hit, Vec3 from, Vec3 to) override {
        ++rays;
        if (hit) *hit = nullptr;
        return ray ? ray(from, to) : 1.5;
    }
    bool WatchContact(Entity* a, Entity* b, int id) override {
        watches.push_back({a, b, id});
        return true;
    }
    // Forgets the watches only; contact flags and records stay.
    void ClearContactWatches() override {
        watches.clear();
        log.push_back("ClearContactWatches");
    }
    bool HasContact(int id) override { return contacts.count(id) > 0; }
    // Lowers the flag but keeps the entry in records, so GetContact still answers with it.
    void ResetContact(int id) override {
        contacts.erase(id);
        resetsOf.push_back(id);
    }
    // Looks up with find so that asking for an unknown id adds no entry; such an id gets a default
    // record.
    ContactRecord GetContact(int id) override {
        auto it = records.find(id);
        return it == records.end() ? ContactRecord{} : it->second;
    }
    void ClearLevelContactWatches() override { log.push_back("ClearLevelContactWatches"); }

    // Indices count up from 0 and are not reused: after making 0 and 1 and destroying 1, the next
    // entity gets 2. Each entity has its own allocation, so its address holds while the vector
    // grows.
    FakeEntity* Make() {
        entities.emplace_back(new FakeEntity(nextIndex++));
        return entities.back().get();
    }
    // Compares addresses without following e, so it can be asked about a destroyed entity. A new
    // entity placed at the same address would answer true.
    bool Alive(const Entity* e) const {
        for (auto& p : entities)
            if (p.get() == e) return true;
        return false;
    }
    int WatchCount(int id) const {
        // Each comparison adds 0 or 1: with watches of ids 4, 7 and 4, the count for 4 is 2.
        int n = 0;
        for (auto& w : watches) n += w.id == id;
        return n;
    }

    std::vector<std::unique_ptr<FakeEntity>> entities;
    std::vector<std::unique_ptr<FakeLevelMesh>> meshes;
    std::set<const Entity*> destroyed;
    std::vector<Vec3> ellipsoids;
    int nextIndex = 0;
    int entityDrawings = 0;
    int shadowPasses = 0;
    int worldResets = 0;
    int rays = 0;
    std::vector<float> steps;
    std::function<void(float)> onStep;
    std::function<double(Vec3, Vec3)> ray;
    std::vector<Watch> watches;
    // Raised by the test, by inserting the id; watching a contact does not add it here.
    std::set<int> contacts;
    std::map<int, ContactRecord> records;
    std::vector<int> resetsOf;
    std::vector<std::string> log;
    Vec3 ambient{0, 0, 0};
};
