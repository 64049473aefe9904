// A tiny level written into a test's own folder: a one-quad 3DS ground, a
// one-quad 3DS object, a two-frame MD2 creature and a level file that places
// them, in the game's formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The level file's parts, written in order by WriteLevelFile.
struct TinyObject {
    std::string model = "Objects/box.3ds";
    float position[3] = {0, 0, 0};
    uint32_t type = 0;
};
struct TinyObjectGroup {
    std::string texture;
    std::vector<TinyObject> objects;
};
struct TinyCreatureGroup {
    std::string texture = "Textures/creature.jpg";
    uint32_t kind = 7;
    std::vector<std::vector<float>> positions;  // one (x, y, z) per creature
};
struct TinyLevelFile {
    std::string geometry = "Models/ground.3ds";
    std::string defaultTexture = "Textures/ground.jpg";
    std::vector<TinyObjectGroup> objectGroups;
    float start[3] = {1.0f, 2.0f, 3.0f};
    float startHeading = 0.5f;
    std::vector<TinyCreatureGroup> creatureGroups;
};

// Writes Models/ground.3ds, Objects/box.3ds, Objects/rocket.3ds and
// Creatures/brakka.md2 (also as Creatures/creature.md2) under folder.
void WriteTinyModels(const std::string& folder);
// Writes the level file at path.
void WriteLevelFile(const std::string& path, const TinyLevelFile& level);
// A folder of its own under the system's temporary folder.
std::string MakeTempFolder(const char* name);
