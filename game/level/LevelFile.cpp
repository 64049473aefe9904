// The level file reader. The file is read into memory and taken apart front
// to back; every read is checked against the end of the file and every count
// and string length against its limit before it is used.
#include "game/level/LevelFile.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "game/assets/FileBytes.h"
#include "game/assets/LevelMeshBuilder.h"
#include "game/assets/ModelFileCache.h"
#include "game/level/LevelCreatures.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/ChaseCamera.h"
#include "game/play/PlayState.h"
#include "game/shell/ShellState.h"
#include "platform/crt/crt_rand.h"

namespace {

// The one error text of this file. LoadLevelFileWith clears it at the start, and LevelFileError
// hands out a pointer into it, so a caller must use or copy that text before the next load.
std::string lastError;

// Level files above this size are refused (a full file of the format's
// limits is well under a megabyte).
constexpr size_t kMaxLevelFileSize = 64u * 1024u * 1024u;

// Applies to the level geometry only; objects and creatures take their scale from the level file.
constexpr float kLevelScale = 5.0f;
constexpr const char* kTexturePrefix = "Textures/";

// A cursor over the file's bytes. Every read goes through Take, which checks the end of the data
// and moves the position on. A false result means lastError is filled and the caller must stop,
// since the position no longer matches the format. The bytes are held by reference and must
// outlive the reader.
class LevelReader {
public:
    // The zeroed buffer makes a first string of length 0 an empty one, and it sets the extra last
    // byte that ends every name.
    LevelReader(const std::vector<uint8_t>& bytes) : data_(bytes) { std::memset(name_, 0, sizeof name_); }

    bool U32(uint32_t& value, const char* what) {
        const uint8_t* p = nullptr;
        if (!Take(4, p, what)) return false;
        // Put together byte by byte, so neither the host's byte order nor the alignment of p
        // matters. The bytes 2C 01 00 00 give 44 + 1 * 256 = 300.
        value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                static_cast<uint32_t>(p[3]) << 24;
        return true;
    }

    bool Floats(float* out, int count, const char* what) {
        const uint8_t* p = nullptr;
        // All the floats are taken in one piece, 12 bytes for a vector, so a file that ends inside
        // them fails before out is touched.
        if (!Take(static_cast<size_t>(count) * 4, p, what)) return false;
        for (int i = 0; i < count; ++i, p += 4) {
            uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
            // Copies the bit pattern into the float; a plain conversion would turn the bits into a
            // number of that size instead.
            std::memcpy(&out[i], &bits, 4);
        }
        return true;
    }

    bool Vec(Vec3& v, const char* what) {
        float f[3];
        // Reads into a local array first, so v keeps its old value when the read fails.
        if (!Floats(f, 3, what)) return false;
        v = Vec3{f[0], f[1], f[2]};
        return true;
    }

    // A count read and checked against its limit.
    bool Count(uint32_t& value, uint32_t limit, const char* what) {
        if (!U32(value, what)) return false;
        // The limit itself is allowed: with a limit of 10, a count of 10 passes and 11 fails. The
        // value is already stored in either case, so callers must go by the result before looping
        // on it.
        if (value > limit)
            return Fail(std::string(what) + " " + std::to_string(value) + " above its limit of " +
                        std::to_string(limit));
        return true;
    }

    // A string: its L bytes are read over the start of the one name buffer;
    // the result is the buffer up to its first zero byte.
    bool String(const char* what, const char*& text) {
        uint32_t length;
        if (!U32(length, what)) return false;
        // This check must come before the copy below, as it is what keeps the copy inside name_.
        if (length > kLevelMaxStringBytes)
            return Fail(std::string(what) + ": string of " + std::to_string(length) + " bytes is longer than 256");
        const uint8_t* p = nullptr;
        if (!Take(length, p, what)) return false;
        // Only the first length bytes are replaced. With "rock.3ds" in the buffer, a 3-byte "box"
        // stored without its zero byte reads back as "boxk.3ds".
        std::memcpy(name_, p, length);
        if (strnlen(name_, kLevelMaxStringBytes) == kLevelMaxStringBytes)
            return Fail(std::string(what) + ": string of 256 bytes without its zero byte");
        // The result points into the shared buffer, so the next String call changes it. Callers
        // copy the text or finish with it before reading another string.
        text = name_;
        return true;
    }

    // The result is false in every case, so a caller can report and leave in one statement. The
    // position added is where the next read would start: the beginning of the value that did not
    // fit, or just behind a count or string that was refused.
    bool Fail(const std::string& what) {
        char at[48];
        std::snprintf(at, sizeof at, " (at byte %zu)", pos_);
        lastError = what + at;
        return false;
    }

private:
    bool Take(size_t bytes, const uint8_t*& p, const char* what) {
        // Compares with the bytes that remain instead of adding to pos_, since a sum could wrap
        // around. The subtraction cannot, because pos_ never passes the size. A failed call
        // consumes nothing.
        if (bytes > data_.size() - pos_) return Fail(std::string("file ends inside ") + what);
        p = data_.data() + pos_;
        pos_ += bytes;
        return true;
    }

    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
    char name_[kLevelMaxStringBytes + 1];  // one more byte that stays 0
};

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    if (!path) {
        lastError = "no level file name";
        return false;
    }
    return ReadRegularFile(path, kMaxLevelFileSize, bytes, lastError);
}

// Object set-up by its type (0 static, 1 movable, 2 banana; others nothing).
void SetUpObject(WorldObject& object, uint32_t type, uint32_t groupIndex) {
    // The mesh must exist, so this runs only after LoadStaticModel has succeeded. Scale, rotation
    // and position are set by then too, which the banana case depends on.
    Entity* mesh = object.mesh;
    switch (type) {
        case 0:
            mesh->SetPhysicsMode(PhysicsStatic);
            mesh->SetMass(0.0f, 1.0f, 1.0f, 1.0f);
            object.kind = ObjectKind::Static;
            break;
        case 1:
            mesh->SetPhysicsMode(PhysicsDynamic);
            mesh->SetMass(2.0f, 1.0f, 1.0f, 1.0f);
            object.kind = ObjectKind::Movable;
            break;
        case 2: {
            // One index is kept for the whole level: if several groups hold bananas, the group of
            // the last one read stays.
            BananaGroup = groupIndex;
            mesh->SetPhysicsMode(PhysicsGhost);
            mesh->SetMass(0.0f, 1.0f, 1.0f, 1.0f);
            // A random spin in place of the file's rotation.
            Vec3 keptScale = object.scale;
            // Scale and position are saved because ResetTransform comes next; both are put back
            // around the new rotation.
            Vec3 keptPosition = object.GetPosition();
            object.ResetTransform();
            object.SetScale(keptScale.x, keptScale.y, keptScale.z);
            // The remainders give x and z from 0 to 0.99 and y from 0 to 6.27 radians, just under
            // a full turn. A draw of 1234 would give 0.34 for z, or 6.06 for y. Separate
            // statements fix the order of the three draws, which call arguments would leave open.
            float z = (crt::rand() % 100) * 0.01f;
            float y = (crt::rand() % 628) * 0.01f;
            float x = (crt::rand() % 100) * 0.01f;
            object.SetRotation(x, y, z);
            object.SetPosition(keptPosition.x, keptPosition.y, keptPosition.z);
            object.kind = ObjectKind::Banana;
            ++BananaTotal;
            break;
        }
        // An unknown type does not fail the load. The object counts as static, but its mesh keeps
        // the physics mode and mass the model load gave it.
        default:
            object.kind = ObjectKind::Static;
            break;
    }
}

// The special kinds a group's texture name gives its objects.
void ApplyGroupKinds(WorldObject& object, bool goal, bool wall, bool car) {
    // Runs after SetUpObject, so the group's texture overrules the type in the file. When a name
    // matches more than one test, the later one decides the kind: car over wall, wall over goal.
    Entity* mesh = object.mesh;
    if (goal) {
        mesh->SetPhysicsMode(PhysicsGhost);
        mesh->SetMass(0.0f, 1.0f, 1.0f, 1.0f);
        object.kind = ObjectKind::Goal;
    }
    if (wall) {
        mesh->SetPhysicsMode(PhysicsStatic);
        mesh->SetMass(0.0f, 1.0f, 1.0f, 1.0f);
        object.kind = ObjectKind::Wall;
    }
    if (car) {
        // Only the mass changes here. The physics mode stays as the type set it, so a car stored
        // as type 1 remains dynamic and weighs 5 instead of 2.
        mesh->SetMass(5.0f, 1.0f, 1.0f, 1.0f);
        object.kind = ObjectKind::Car;
    }
}

// Groups and objects are added to the world as they are read. After a failure those made so far
// stay in it, along with the one being read.
bool ReadObjectGroups(LevelReader& in, LevelWorld& world, Scene* scene, ModelFileCache& models) {
    uint32_t groupCount;
    if (!in.Count(groupCount, kLevelMaxObjectGroups, "object group count")) return false;
    for (uint32_t j = 0; j < groupCount; ++j) {
        const char* text;
        if (!in.String("object group texture", text)) return false;
        int32_t slot = world.AddObjectGroup();
        if (slot < 0) return in.Fail("no room for object group " + std::to_string(j));
        ObjectGroup& group = *world.objectGroups[slot];
        group.SetTexture(text);
        // The search is case-sensitive and finds the name anywhere in the text, so "redcar.jpg"
        // also makes its group a car group.
        const bool goal = std::strstr(group.textureFile, "goal.jpg") != nullptr;
        const bool wall = std::strstr(group.textureFile, "wall.jpg") != nullptr;
        const bool car = std::strstr(group.textureFile, "car.jpg") != nullptr;

        uint32_t objectCount;
        if (!in.Count(objectCount, kLevelMaxGroupObjects, "object count")) return false;
        for (uint32_t k = 0; k < objectCount; ++k) {
            if (!in.String("object model", text)) return false;
            int32_t objectSlot = group.AddObject();
            if (objectSlot < 0) return in.Fail("no room for object " + std::to_string(k));
            WorldObject& object = *group.objects[objectSlot];
            std::string why;
            // The model name is still in the reader's buffer here and is used before the next
            // string is read. The shared cache saves reading the same model file again for each
            // object that uses it.
            if (!object.LoadStaticModel(scene, text, &why, &models))
                return in.Fail(std::string("object model \"") + object.modelPath + "\" did not load: " + why);
            Vec3 v;
            if (!in.Vec(v, "object scale")) return false;
            object.SetScale(v.x, v.y, v.z);
            if (!in.Vec(v, "object rotation")) return false;
            object.SetRotation(v.x, v.y, v.z);
            if (!in.Vec(v, "object position")) return false;
            object.SetPosition(v.x, v.y, v.z);
            uint32_t type;
            if (!in.U32(type, "object type")) return false;
            SetUpObject(object, type, j);
            ApplyGroupKinds(object, goal, wall, car);
        }
    }
    return true;
}

bool ReadPoints(LevelReader& in, LevelWorld& world, bool listA) {
    uint32_t count;
    if (!in.Count(count, kLevelMaxPoints, listA ? "point count A" : "point count B")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The slot is made before its coordinates are read, so a file that ends here leaves the
        // new point in the list.
        int32_t slot = listA ? world.AddPointA() : world.AddPointB();
        if (slot < 0) return in.Fail("no room for a point");
        Vec3* point = listA ? world.GetPointA(slot) : world.GetPointB(slot);
        if (!in.Vec(*point, "point")) return false;
    }
    return true;
}

bool ReadCreature(LevelReader& in, CreatureGroup& group, WorldObject& creature, Scene* scene, const char* model,
                  ModelFileCache& models) {
    Vec3 s, r, p;
    // Both branches take nine floats in the same order: scale, rotation, position. Behaviour kinds
    // need the scale before the model is loaded, the others load at scale 1 and read it
    // afterwards.
    if (IsBehaviourKind(group.kind)) {
        if (!in.Vec(s, "creature scale")) return false;
        std::string why;
        // The load takes a single factor, the x scale; SetScale below receives all three.
        if (!creature.LoadAnimatedModel(scene, s.x, model, &why, &models))
            return in.Fail(std::string("creature model \"") + creature.modelPath + "\" did not load: " + why);
        creature.ResetTransform();
        creature.SetScale(s.x, s.y, s.z);
        // Any nonzero staticBodies value gives the group's creatures mass 0.
        const float mass = group.staticBodies == 0 ? 2.0f : 0.0f;
        // Must follow the model load, which provides the body and mesh that the attachment works
        // on. The object returned is the creature itself.
        WorldObject* placed = AttachBehaviour(creature, group.kind, mass);
        if (!placed) return in.Fail("creature behaviour could not be made");
        placed->ResetTransform();
        if (!in.Vec(r, "creature rotation")) return false;
        creature.SetRotation(r.x, 0.0f, r.z);
        // The y rotation is kept in the behaviour record as its heading, which is why it is left
        // out of the SetRotation call above.
        SetBehaviourHeading(creature, group.kind, r.y);
        placed->SetRotation(0.0f, r.y, 0.0f);
        if (!in.Vec(p, "creature position")) return false;
        placed->SetPosition(p.x, p.y, p.z);
        // The body is moved as well as the object, because LevelWorld::Draw overwrites the
        // object's position with the body's each frame.
        creature.body->Translate(p.x, p.y, p.z);
        creature.body->MakeFrictionless();
        creature.PlaceBody();
        return true;
    }
    std::string why;
    if (!creature.LoadAnimatedModel(scene, 1.0f, model, &why, &models))
        return in.Fail(std::string("creature model \"") + creature.modelPath + "\" did not load: " + why);
    // There is no behaviour record to set up this creature, so the mesh mode here and the body
    // mass at the end are set directly.
    creature.mesh->SetPhysicsMode(PhysicsGhost);
    if (!in.Vec(s, "creature scale")) return false;
    creature.SetScale(s.x, s.y, s.z);
    if (!in.Vec(r, "creature rotation")) return false;
    creature.SetRotation(r.x, r.y, r.z);
    if (!in.Vec(p, "creature position")) return false;
    creature.SetPosition(p.x, p.y, p.z);
    creature.body->Translate(p.x, p.y, p.z);
    creature.body->MakeFrictionless();
    creature.PlaceBody();
    creature.body->SetMass(group.staticBodies == 0 ? 2.0f : 0.0f, 1.0f, 1.0f, 1.0f);
    return true;
}

bool ReadCreatureGroups(LevelReader& in, LevelWorld& world, Scene* scene, ModelFileCache& models) {
    uint32_t groupCount;
    if (!in.Count(groupCount, kLevelMaxCreatureGroups, "creature group count")) return false;
    for (uint32_t j = 0; j < groupCount; ++j) {
        const char* text;
        if (!in.String("creature group texture", text)) return false;
        int32_t slot = world.AddCreatureGroup();
        if (slot < 0) return in.Fail("no room for creature group " + std::to_string(j));
        CreatureGroup& group = *world.creatureGroups[slot];
        group.SetTexture(text);
        // Vector, static bodies and kind come before the creatures, and ReadCreature needs the
        // last two to choose its branch and the mass.
        if (!in.Vec(group.groupVector, "creature group vector")) return false;
        if (!in.U32(group.staticBodies, "creature group static bodies")) return false;
        if (!in.U32(group.kind, "creature group kind")) return false;
        uint32_t creatureCount;
        if (!in.Count(creatureCount, kLevelMaxGroupCreatures, "creature count")) return false;
        for (uint32_t k = 0; k < creatureCount; ++k) {
            if (!in.String("creature model", text)) return false;
            int32_t objectSlot = group.AddObject();
            if (objectSlot < 0) return in.Fail("no room for creature " + std::to_string(k));
            // The model name is copied before the next string overwrites the buffer.
            char model[kNameSize];
            CopyName(model, text);
            if (!ReadCreature(in, group, *group.objects[objectSlot], scene, model, models)) return false;
        }
    }
    return true;
}

// Reads the sections in file order. The format has no tags or offsets, so a section cannot be
// skipped or moved without shifting everything behind it.
bool ReadLevel(const std::vector<uint8_t>& bytes, LevelWorld& world, Scene* scene) {
    LevelReader in(bytes);
    // The models placed more than once are read once for this read; what the
    // cache holds goes at its end.
    ModelFileCache models;
    const char* text;
    if (!in.String("geometry file name", text)) return false;
    CopyName(world.geometryFile, text);
    if (!in.String("default texture name", text)) return false;
    CopyName(world.defaultTextureFile, text);
    // Checked before the mesh is built, so an empty name gets its own message instead of a failed
    // file load.
    if (world.geometryFile[0] == '\0') return in.Fail("empty geometry file name");
    std::string why;
    if (!BuildLevelMeshFrom3DS(scene, world.levelMesh, world.geometryFile, world.defaultTextureFile, kTexturePrefix,
                               kLevelScale, &why))
        return in.Fail(why);

    // SetUpObject counts up from here, so the reset must come before the object groups are read.
    BananaTotal = 0;
    if (!ReadObjectGroups(in, world, scene, models)) return false;
    if (!ReadPoints(in, world, true) || !ReadPoints(in, world, false)) return false;
    if (!in.Vec(*world.StartPosition(), "start position")) return false;
    if (!in.Floats(world.StartHeading(), 1, "start heading")) return false;
    return ReadCreatureGroups(in, world, scene, models);
}

}  // namespace

// The world and camera are made before the scene and file are checked. So a null scene or an
// unreadable file also leaves a new, empty world current, not the old one.
bool LoadLevelFileWith(const char* path, Scene* scene, Renderer* renderer) {
    lastError.clear();
    // The old level has to be freed while the process-wide pointers still lead to it; the next two
    // lines overwrite them.
    FreeLevelObjects();
    CurrentWorld = new (std::nothrow) LevelWorld(renderer);
    CurrentCamera = new (std::nothrow) ChaseCamera(renderer);
    if (!CurrentWorld || !CurrentCamera) {
        lastError = "out of memory";
        return false;
    }
    bool ok = false;
    std::vector<uint8_t> bytes;
    if (!scene) {
        lastError = "no scene";
    } else if (ReadWholeFile(path, bytes)) {
        // The reader refers to this local buffer, which lives until the whole read is over.
        ok = ReadLevel(bytes, *CurrentWorld, scene);
    }
    return ok;
}

bool LoadLevelFile(const char* path, Scene* scene) {
    bool ok = LoadLevelFileWith(path, scene, GameRenderer);
    // The player sees the game's own message; this line tells what was wrong.
    if (!ok) std::fprintf(stderr, "Level file %s: %s\n", path ? path : "(no name)", lastError.c_str());
    return ok;
}

const char* LevelFileError() {
    return lastError.c_str();
}
