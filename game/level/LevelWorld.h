#pragma once
// The level object store: everything a loaded level places in the world.
//
// A `LevelWorld` holds the static level mesh, up to 10 object groups
// (scenery, movable props, bananas, the exit, walls, the car), up to 10
// creature groups (the four creature kinds and the hero's own group), two
// point lists and the hero's start position and heading. The level file
// reader fills it, the loading steps and CreateHero add to it, the drawing
// pass, the creature behaviours and the contact rules walk it, and the next
// level load frees it with FreeLevelObjects.
//
// Ownership: the world owns its groups, its points and its level mesh; a
// group owns its objects; an object owns its two entities (made and destroyed
// through its `scene`) and its behaviour record. A group's drawer texture slot
// (object group: index + 10, creature group: index + 20) belongs to the group
// from SetTexture until the group is destroyed.
//
// Slots are searched from 0 upward and the first free one is taken; nothing
// removes single objects or groups, so a slot equals the order of adding.
// Walks run over all slots and skip free ones; the store counts nothing.
//
// All name fields are 256 bytes; every copy into them is cut to 255
// characters and NUL-terminated.

#include <cstdint>
#include <string>

#include "QuorvelRenderer.h"

class ModelFileCache;

struct ChaseCamera;
struct HeroController;

// What a placed object is (WorldObject::kind).
namespace ObjectKind {
enum : int32_t {
    Static = 0,
    Movable = 1,
    Banana = 2,
    BananaTaken = 3,
    Goal = 4,  // the exit
    Wall = 5,
    Car = 6,
};
}

// The kind of a creature group (CreatureGroup::kind); 0 is the hero's group.
namespace CreatureKind {
enum : uint32_t {
    Hero = 0,
    GrimVorlak = 1,
    BlueBot = 2,
    RedBot = 3,
    Spider = 4,
};
}

constexpr int kMaxObjectGroups = 10;
constexpr int kMaxCreatureGroups = 10;
constexpr int kMaxGroupObjects = 150;     // objects per object group
constexpr int kMaxCreatureObjects = 50;   // objects per creature group
constexpr int kMaxListPoints = 150;       // points per point list
constexpr int kNameSize = 256;            // name fields, NUL included
constexpr int kObjectTextureBase = 10;    // object group i: drawer slot 10 + i
constexpr int kCreatureTextureBase = 20;  // creature group i: drawer slot 20 + i

// Copies text into a 256-byte name field, cut to 255 characters; a null text
// gives an empty name.
void CopyName(char (&field)[kNameSize], const char* text);

// One placed object or creature.
struct WorldObject {
    int32_t kind = ObjectKind::Static;  // creatures keep 0
    Scene* scene = nullptr;             // the scene that made the entities; null until a model is loaded
    float modelScale = 1.0f;            // uniform scale the model was built with
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 rotation{0.0f, 0.0f, 0.0f};  // radians: x pitch, y yaw, z roll (as Entity::Rotate)
    Vec3 scale{1.0f, 1.0f, 1.0f};
    char modelPath[kNameSize] = {};
    Entity* mesh = nullptr;              // the drawn entity; for a 3DS object also its body
    Entity* body = nullptr;              // the separate physical body of an MD2 model; null for 3DS objects
    void* ai = nullptr;                  // the creature's behaviour record; null for other objects
    Vec3 modelCentre{0.0f, 0.0f, 0.0f};  // the MD2 model's centre as its builder reports it

    WorldObject() = default;
    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;
    // Destroys both entities through `scene` (when set) and deletes the
    // behaviour record.
    ~WorldObject();

    // Stores a behaviour record (any of the creature records); the object
    // deletes it as its own type. A record stored before is deleted first.
    template <class Record>
    void SetAI(Record* record) {
        DeleteAI();
        ai = record;
        if (record) aiDeleter = [](void* p) { delete static_cast<Record*>(p); };
    }
    void DeleteAI();

    // Builds `mesh` from a 3DS file at scale 1.0 (BuildEntityFrom3DS); keeps
    // scene and modelPath. False, with no entity made, when the file is
    // missing, malformed or holds no vertices; why (when given) tells the
    // reader's reason. With a cache, a file it holds unchanged is not read
    // again.
    bool LoadStaticModel(Scene* scene, const char* path, std::string* why = nullptr, ModelFileCache* cache = nullptr);
    // Builds `mesh`, `body` and `modelCentre` from an MD2 file
    // (BuildEntityFromMD2); keeps scene, modelPath and modelScale. False, with
    // no entity made, when the file is missing or malformed; why (when given)
    // tells the reader's reason. With a cache, a file it holds unchanged is
    // not read again.
    bool LoadAnimatedModel(Scene* scene, float modelScale, const char* path, std::string* why = nullptr,
                           ModelFileCache* cache = nullptr);

    // Position and rotation (0, 0, 0), scale (1, 1, 1), then
    // Entity::ResetTransform on the mesh. The body is not touched.
    void ResetTransform();
    // Each stores its value, then re-applies the whole transform to the mesh:
    // ResetTransform, Scale(scale), Rotate(rotation), Translate(position).
    void SetScale(float x, float y, float z);
    void SetRotation(float x, float y, float z);
    void SetPosition(float x, float y, float z);
    // With a body: Entity::ResetTransform, then Translate(position) on it.
    void PlaceBody();
    // The body's Entity::Position when there is a body, else the mesh's
    // (the stored position when there is neither).
    Vec3 GetPosition() const;

private:
    void ApplyTransform();
    void (*aiDeleter)(void*) = nullptr;
};

// One texture shared by up to 150 objects.
struct ObjectGroup {
    WorldObject* objects[kMaxGroupObjects] = {};
    uint32_t index = 0;                 // slot in LevelWorld::objectGroups
    PrimitiveDrawer* drawer = nullptr;  // the renderer's drawer; not owned
    char textureFile[kNameSize] = {};

    ObjectGroup(uint32_t index, PrimitiveDrawer* drawer);
    ObjectGroup(const ObjectGroup&) = delete;
    ObjectGroup& operator=(const ObjectGroup&) = delete;
    // Releases drawer slot index + 10, then deletes every object.
    ~ObjectGroup();

    // Copies the name, then PrimitiveDrawer::LoadTexture into slot
    // index + 10. True whatever the load reports.
    bool SetTexture(const char* file);
    // A new object in the first free slot; the slot, or -1 when full.
    int32_t AddObject();
};

// One creature kind and one texture shared by up to 50 creatures.
struct CreatureGroup {
    WorldObject* objects[kMaxCreatureObjects] = {};
    PrimitiveDrawer* drawer = nullptr;   // the renderer's drawer; not owned
    uint32_t index = 0;                  // slot in LevelWorld::creatureGroups
    Vec3 groupVector{1.0f, 1.0f, 1.0f};  // set by the level file; read by nothing
    uint32_t staticBodies = 0;           // 0: bodies of mass 2.0; other: mass 0
    uint32_t kind = CreatureKind::Hero;  // CreatureKind
    char textureFile[kNameSize] = {};

    CreatureGroup(uint32_t index, PrimitiveDrawer* drawer);
    CreatureGroup(const CreatureGroup&) = delete;
    CreatureGroup& operator=(const CreatureGroup&) = delete;
    // Releases drawer slot index + 20, then deletes every object (with its
    // behaviour record).
    ~CreatureGroup();

    // Copies the name, then PrimitiveDrawer::LoadTexture into slot
    // index + 20. True whatever the load reports.
    bool SetTexture(const char* file);
    // A new object in the first free slot; the slot, or -1 when full.
    int32_t AddObject();
};

// Up to 150 points, each made on its own; null = free slot.
struct PointList {
    Vec3* points[kMaxListPoints] = {};
};

struct LevelWorld {
    ObjectGroup* objectGroups[kMaxObjectGroups] = {};
    CreatureGroup* creatureGroups[kMaxCreatureGroups] = {};
    PointList pointsA;
    PointList pointsB;
    Vec3 startPosition{0.0f, 0.0f, 0.0f};
    float startHeading = 0.0f;     // radians
    Renderer* renderer = nullptr;  // not owned: its DrawerObject and SceneObject are used
    char geometryFile[kNameSize] = {};
    char defaultTextureFile[kNameSize] = {};
    LevelMesh* levelMesh = nullptr;  // owned (destroyed through the renderer's scene); null until built

    explicit LevelWorld(Renderer* renderer);
    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;
    // Scene::DestroyLevelMesh on the renderer's scene; then for each slot i
    // the object group and then the creature group of slot i; then the
    // points of pointsB and of pointsA.
    ~LevelWorld();

    // A new group in the first free slot (its drawer: the renderer's); the
    // slot, or -1 when all 10 are taken. A new creature group has
    // groupVector (1, 1, 1), staticBodies 0 and kind 0.
    int32_t AddObjectGroup();
    int32_t AddCreatureGroup();
    // A point (0, 0, 0) in the first free slot; the slot, or -1 when full.
    int32_t AddPointA();
    int32_t AddPointB();
    // The point in slot i; null for i of 150 or more or a free slot.
    Vec3* GetPointA(uint32_t i);
    Vec3* GetPointB(uint32_t i);
    Vec3* StartPosition() { return &startPosition; }
    float* StartHeading() { return &startHeading; }

    // The per-frame drawing pass (game/level/LevelDrawing.cpp): binds each
    // group's texture, culls group cullGroup by distance and line of sight,
    // draws every object. True when every draw of the main pass succeeded.
    bool Draw(uint32_t cullGroup, bool hideHeroGroup, bool flash, float eyeX, float eyeY, float eyeZ,
              float maxDistance);
};

// Frees the loaded level: the world (destroyed and deleted), the chase camera
// (CurrentCamera) and the hero controller (CurrentHero), then the snow
// effect with its particle system and its texture slot. Clears every pointer
// it frees, and the hero's group and object pointers that pointed into the
// world. Absent objects are skipped; a second call does nothing.
void FreeLevelObjects();
