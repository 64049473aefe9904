/*
 * Builds the bytes of a level file from a plain description, so a test can change one item and
 * keep the rest well formed. MakeLevel walks a LevelSpec in file order, writes names through
 * LevelString and vectors through V3Bytes, and takes each count from the size of the list that
 * follows it. The format has no tags, so the order of the writes is the format itself. No limit is
 * checked, which lets tests produce files the reader must refuse.
 */
#pragma once
// Writing level files for the level file reader's tests and seeds.

#include <string>
#include <vector>

#include "tests/game/assets/ModelFixtures.h"

// A string as the level file stores it: uint32 byte count, then the bytes.
inline Bytes LevelString(const std::string& s, bool withZero = true) {
    // The count includes the zero byte: "ab" gives 3, a, b, 0, or 2, a, b without it. An empty
    // string still takes a count of 1 and its zero.
    Bytes b(s.begin(), s.end());
    if (withZero) b.push_back(0);
    return U32(static_cast<uint32_t>(b.size())) + b;
}

struct LevelObject {
    std::string model;
    V3 scale{1, 1, 1}, rotation{0, 0, 0}, position{0, 0, 0};
    uint32_t type = 0;
};
struct LevelObjectGroup {
    std::string texture;
    std::vector<LevelObject> objects;
};
struct LevelCreature {
    std::string model;
    V3 scale{1, 1, 1}, rotation{0, 0, 0}, position{0, 0, 0};
};
struct LevelCreatureGroup {
    std::string texture;
    V3 vector{1, 2, 3};
    // The loading tests expect 1 to give bodies of mass 0 and 0 to give mass 2.
    uint32_t staticBodies = 0;
    uint32_t kind = 7;
    std::vector<LevelCreature> creatures;
};
struct LevelSpec {
    std::string geometry, defaultTexture = "Textures/default.jpg";
    std::vector<LevelObjectGroup> groups;
    std::vector<V3> pointsA, pointsB;
    V3 start{0, 0, 0};
    float heading = 0;
    std::vector<LevelCreatureGroup> creatures;
};

inline Bytes V3Bytes(const V3& v) {
    return Floats({v.x, v.y, v.z});
}

inline Bytes MakeLevel(const LevelSpec& s) {
    Bytes b = LevelString(s.geometry) + LevelString(s.defaultTexture) + U32(static_cast<uint32_t>(s.groups.size()));
    for (const LevelObjectGroup& g : s.groups) {
        b = b + LevelString(g.texture) + U32(static_cast<uint32_t>(g.objects.size()));
        for (const LevelObject& o : g.objects)
            b = b + LevelString(o.model) + V3Bytes(o.scale) + V3Bytes(o.rotation) + V3Bytes(o.position) + U32(o.type);
    }
    b = b + U32(static_cast<uint32_t>(s.pointsA.size()));
    for (const V3& p : s.pointsA) b = b + V3Bytes(p);
    b = b + U32(static_cast<uint32_t>(s.pointsB.size()));
    for (const V3& p : s.pointsB) b = b + V3Bytes(p);
    b = b + V3Bytes(s.start) + F32(s.heading) + U32(static_cast<uint32_t>(s.creatures.size()));
    for (const LevelCreatureGroup& g : s.creatures) {
        b = b + LevelString(g.texture) + V3Bytes(g.vector) + U32(g.staticBodies) + U32(g.kind) +
            U32(static_cast<uint32_t>(g.creatures.size()));
        for (const LevelCreature& c : g.creatures)
            b = b + LevelString(c.model) + V3Bytes(c.scale) + V3Bytes(c.rotation) + V3Bytes(c.position);
    }
    return b;
}
