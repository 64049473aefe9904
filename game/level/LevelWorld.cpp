// The level object store: worlds, groups, objects and points.
#include "game/level/LevelWorld.h"

#include <cstring>
#include <new>

#include "game/assets/Md2Model.h"
#include "game/assets/ObjectMeshBuilder.h"

// The length is capped at 255, so a 300-character text keeps its first 255 and the NUL lands in
// field[255]. The text must not lie inside the field itself, because memcpy does not allow
// overlap.
void CopyName(char (&field)[kNameSize], const char* text) {
    if (!text) {
        field[0] = '\0';
        return;
    }
    size_t length = strnlen(text, kNameSize - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// ---------------------------------------------------------------------------
// WorldObject
// ---------------------------------------------------------------------------

WorldObject::~WorldObject() {
    // The scene is set by the two Load methods, so an object that never had a model loaded skips
    // this. The scene must still exist when the object is deleted.
    if (scene) {
        scene->DestroyEntity(mesh);
        scene->DestroyEntity(body);
    }
    DeleteAI();
}

// The record is held as void*, so only the stored deleter knows its real type. Clearing both
// pointers makes a second call do nothing.
void WorldObject::DeleteAI() {
    if (ai && aiDeleter) aiDeleter(ai);
    ai = nullptr;
    aiDeleter = nullptr;
}

// The scene and path are stored before the build, so they stay set even when it fails.
bool WorldObject::LoadStaticModel(Scene* s, const char* path, std::string* why, ModelFileCache* cache) {
    scene = s;
    CopyName(modelPath, path);
    return BuildEntityFrom3DS(s, mesh, path, 1.0f, why, cache);
}

bool WorldObject::LoadAnimatedModel(Scene* s, float scaleFactor, const char* path, std::string* why,
                                    ModelFileCache* cache) {
    scene = s;
    CopyName(modelPath, path);
    modelScale = scaleFactor;
    return BuildEntityFromMD2(s, mesh, body, path, scaleFactor, modelCentre, why, cache);
}

void WorldObject::ResetTransform() {
    position = Vec3{0.0f, 0.0f, 0.0f};
    rotation = Vec3{0.0f, 0.0f, 0.0f};
    scale = Vec3{1.0f, 1.0f, 1.0f};
    if (mesh) mesh->ResetTransform();
}

// Starts from a reset and applies the stored values again, so repeated setter calls do not add up.
// The body is left where it is: after SetPosition on an MD2 object, GetPosition still reports the
// body's old place until PlaceBody runs.
void WorldObject::ApplyTransform() {
    if (!mesh) return;
    mesh->ResetTransform();
    mesh->Scale(scale.x, scale.y, scale.z);
    mesh->Rotate(rotation.x, rotation.y, rotation.z);
    mesh->Translate(position.x, position.y, position.z);
}

void WorldObject::SetScale(float x, float y, float z) {
    scale = Vec3{x, y, z};
    ApplyTransform();
}

void WorldObject::SetRotation(float x, float y, float z) {
    rotation = Vec3{x, y, z};
    ApplyTransform();
}

void WorldObject::SetPosition(float x, float y, float z) {
    position = Vec3{x, y, z};
    ApplyTransform();
}

void WorldObject::PlaceBody() {
    if (!body) return;
    body->ResetTransform();
    body->Translate(position.x, position.y, position.z);
}

Vec3 WorldObject::GetPosition() const {
    if (body) return body->Position;
    if (mesh) return mesh->Position;
    return position;
}

// ---------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------

namespace {

// N is deduced from the array, so one search serves both the 150-slot and the 50-slot groups. A
// failed allocation also gives -1 and leaves the slot free.
template <size_t N>
int32_t AddTo(WorldObject* (&slots)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (!slots[i]) {
            slots[i] = new (std::nothrow) WorldObject();
            return slots[i] ? static_cast<int32_t>(i) : -1;
        }
    }
    return -1;
}

template <size_t N>
void DeleteAll(WorldObject* (&slots)[N]) {
    for (WorldObject*& object : slots) {
        delete object;  // destroys its entities through its scene
        object = nullptr;
    }
}

}  // namespace

ObjectGroup::ObjectGroup(uint32_t i, PrimitiveDrawer* d) : index(i), drawer(d) {}

ObjectGroup::~ObjectGroup() {
    // Group 3 releases slot 3 + 10 = 13, where creature group 3 uses 23. With at most 10 groups,
    // object slots stay within 10 to 19 and never meet the creature slots.
    if (drawer) drawer->ReleaseTexture(static_cast<int>(index) + kObjectTextureBase);
    DeleteAll(objects);
}

bool ObjectGroup::SetTexture(const char* file) {
    CopyName(textureFile, file);
    // Loads by the stored copy, so a name cut to 255 characters is also the name looked up.
    if (drawer) drawer->LoadTexture(textureFile, static_cast<int>(index) + kObjectTextureBase);
    return true;
}

int32_t ObjectGroup::AddObject() {
    return AddTo(objects);
}

CreatureGroup::CreatureGroup(uint32_t i, PrimitiveDrawer* d) : drawer(d), index(i) {}

CreatureGroup::~CreatureGroup() {
    if (drawer) drawer->ReleaseTexture(static_cast<int>(index) + kCreatureTextureBase);
    DeleteAll(objects);
}

bool CreatureGroup::SetTexture(const char* file) {
    CopyName(textureFile, file);
    if (drawer) drawer->LoadTexture(textureFile, static_cast<int>(index) + kCreatureTextureBase);
    return true;
}

int32_t CreatureGroup::AddObject() {
    return AddTo(objects);
}

// ---------------------------------------------------------------------------
// LevelWorld
// ---------------------------------------------------------------------------

LevelWorld::LevelWorld(Renderer* r) : renderer(r) {}

LevelWorld::~LevelWorld() {
    // The renderer is not owned but is used here, so it must outlive the world.
    Scene* scene = renderer ? renderer->SceneObject : nullptr;
    if (scene) scene->DestroyLevelMesh(levelMesh);
    levelMesh = nullptr;
    // One loop clears both arrays, which relies on kMaxObjectGroups and kMaxCreatureGroups being
    // equal (both 10).
    for (int i = 0; i < kMaxObjectGroups; ++i) {
        delete objectGroups[i];
        objectGroups[i] = nullptr;
        delete creatureGroups[i];
        creatureGroups[i] = nullptr;
    }
    for (PointList* list : {&pointsB, &pointsA}) {
        for (Vec3*& point : list->points) {
            delete point;
            point = nullptr;
        }
    }
}

namespace {

// The slot number becomes the group's index and so fixes its texture slot. The drawer is taken
// once, here; without a renderer the group gets none and skips its texture calls.
template <class Group, size_t N>
int32_t AddGroup(Group* (&slots)[N], Renderer* renderer) {
    PrimitiveDrawer* drawer = renderer ? renderer->DrawerObject : nullptr;
    for (size_t i = 0; i < N; ++i) {
        if (!slots[i]) {
            slots[i] = new (std::nothrow) Group(static_cast<uint32_t>(i), drawer);
            return slots[i] ? static_cast<int32_t>(i) : -1;
        }
    }
    return -1;
}

int32_t AddPoint(PointList& list) {
    for (int i = 0; i < kMaxListPoints; ++i) {
        if (!list.points[i]) {
            list.points[i] = new (std::nothrow) Vec3{0.0f, 0.0f, 0.0f};
            return list.points[i] ? i : -1;
        }
    }
    return -1;
}

// The index is unsigned, so a -1 from a failed AddPoint arrives as 4294967295, fails the range
// check and gives null.
Vec3* GetPoint(PointList& list, uint32_t i) {
    return i < kMaxListPoints ? list.points[i] : nullptr;
}

}  // namespace

int32_t LevelWorld::AddObjectGroup() {
    return AddGroup(objectGroups, renderer);
}
int32_t LevelWorld::AddCreatureGroup() {
    return AddGroup(creatureGroups, renderer);
}
int32_t LevelWorld::AddPointA() {
    return AddPoint(pointsA);
}
int32_t LevelWorld::AddPointB() {
    return AddPoint(pointsB);
}
// Points are allocated singly and never moved, so the pointer stays valid until the world is
// destroyed.
Vec3* LevelWorld::GetPointA(uint32_t i) {
    return GetPoint(pointsA, i);
}
Vec3* LevelWorld::GetPointB(uint32_t i) {
    return GetPoint(pointsB, i);
}
