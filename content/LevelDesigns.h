#pragma once
// The four levels: their ground, the placed objects and creatures, the start,
// the route a good run takes (start, every banana, the exit), and the medal
// times that follow from that route. Also the writers of the level files and
// of the seven level parameter files.

#include <cstdint>
#include <string>
#include <vector>

#include "content/Math.h"
#include "content/Terrain.h"

namespace content {

// Level file object types.
enum ObjectType : uint32_t { kStatic = 0, kMovable = 1, kBanana = 2 };
// Creature kinds of the level file.
enum CreatureKindId : uint32_t { kGrimVorlak = 1, kBlueBot = 2, kRedBot = 3, kSpider = 4 };

struct PlacedObject {
    std::string model;
    V3 scale{1, 1, 1};
    V3 rotation{0, 0, 0};
    V3 position{0, 0, 0};
    uint32_t type = kStatic;
};

struct PlacedObjectGroup {
    std::string texture;
    std::vector<PlacedObject> objects;
};

struct PlacedCreature {
    std::string model;
    V3 scale{1, 1, 1};  // the game builds kinds 1 to 4 at scale.x
    V3 rotation{0, 0, 0};
    V3 position{0, 0, 0};
};

struct PlacedCreatureGroup {
    std::string texture;
    V3 groupVector{1, 1, 1};
    uint32_t staticBodies = 0;
    uint32_t kind = 0;
    std::vector<PlacedCreature> creatures;
};

// Medal times in seconds.
struct MedalTimes {
    float platinum, gold, silver, limit, barely;
};

// Half heights of the creatures' bodies (from their models' first frames),
// which the placement needs to stand them on the ground.
struct CreatureSizes {
    float hero = 3.2f, blueBot = 2.3f, redBot = 3.0f, spider = 1.5f, grimVorlak = 3.0f;
};

struct LevelDesign {
    int number = 0;
    std::string title;
    std::string blurb;  // a line or two for the level-select panel
    std::string geometryFile;
    std::string defaultTexture;
    Terrain terrain;
    std::vector<PlacedObjectGroup> objectGroups;
    std::vector<V3> pointsA, pointsB;
    V3 start;
    float startHeading = 0;  // as the level file holds it: the hero faces startHeading + pi
    std::vector<PlacedCreatureGroup> creatureGroups;
    std::vector<V3> route;  // start, the bananas in the order a good run takes them, the exit
    float routeLength = 0;
    MedalTimes medals{};
    uint32_t bananaCount = 0;
    V3 exit;

    explicit LevelDesign(TerrainSpec spec) : terrain(std::move(spec)) {}
};

// The speed the hero covers ground at in real time: its MaxVelo of 60 with
// the physics running at a third of real time.
inline constexpr float kHeroGroundSpeed = 20.0f;

// How far above the ground a banana floats: within the hero's body as it runs.
inline constexpr float kBananaLift = 3.0f;

std::vector<LevelDesign> BuildLevelDesigns(const CreatureSizes& sizes);
// The sizes of the built creatures (hero, GrimVorlak, BlueBot, RedBot, Spider).
struct CreatureAsset;
CreatureSizes SizesOf(const std::vector<CreatureAsset>& creatures);

std::vector<uint8_t> EncodeLevelFile(const LevelDesign& level);

// The parameter file of level 1 to 7; levels 5 to 7 play level 4's map.
std::string LevelParamsText(int level, const LevelDesign& map);

}  // namespace content
