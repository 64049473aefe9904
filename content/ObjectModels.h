#pragma once
// The 3DS models placed in the levels (scenery, props, bananas, the exit, the
// invisible walls, the car) and the rocket, with the group textures they are
// mapped for. Models stand on y = 0 and face +z, except the car, whose origin
// is the centre of the ride body the game rolls it on (radius 14 above the
// ground), so that it rests on its wheels both parked and ridden.

#include <string>
#include <vector>

#include "content/Image.h"
#include "content/Writer3ds.h"

namespace content {

class TextRenderer;

struct ObjectAsset {
    std::string modelPath;  // "Objects/....3ds"
    Model3dsFile model;
};

enum class ImageFormat { Jpg, Png, Bmp };

struct TextureAsset {
    std::string path;  // "Textures/...."
    Image image;
    ImageFormat format = ImageFormat::Jpg;
};

// Model paths, as the level designs name them.
namespace models {
inline constexpr const char* kPine = "Objects/pine.3ds";
inline constexpr const char* kSpruce = "Objects/spruce.3ds";
inline constexpr const char* kRock = "Objects/rock.3ds";
inline constexpr const char* kBoulder = "Objects/boulder.3ds";
inline constexpr const char* kSnowman = "Objects/snowman.3ds";
inline constexpr const char* kIgloo = "Objects/igloo.3ds";
inline constexpr const char* kCrate = "Objects/crate.3ds";
inline constexpr const char* kBanana = "Objects/banana.3ds";
inline constexpr const char* kGoal = "Objects/goal.3ds";
inline constexpr const char* kExitPost = "Objects/exitpost.3ds";
inline constexpr const char* kExitSign = "Objects/exitsign.3ds";
inline constexpr const char* kWall = "Objects/wall.3ds";
inline constexpr const char* kCar = "Objects/snowbuggy.3ds";
inline constexpr const char* kRocket = "Objects/rocket.3ds";  // as the game names it
}  // namespace models

// Group textures, as the level designs name them.
namespace textures {
inline constexpr const char* kTrees = "Textures/pine.jpg";
inline constexpr const char* kRocks = "Textures/rock.jpg";
inline constexpr const char* kProps = "Textures/props.jpg";
inline constexpr const char* kCrate = "Textures/crate.jpg";
inline constexpr const char* kBanana = "Textures/banana.jpg";
inline constexpr const char* kGoal = "Textures/goal.jpg";  // the name marks the exit group
inline constexpr const char* kWall = "Textures/wall.jpg";  // the name marks the wall group
inline constexpr const char* kCar = "Textures/car.jpg";    // the name marks the car group
inline constexpr const char* kExitGate = "Textures/exitgate.jpg";
}  // namespace textures

// Sizes the level designs need.
inline constexpr float kCarGroundClearance = 14.0f;  // car origin above the ground
inline constexpr float kGoalHalfWidth = 5.0f;        // goal trigger box, half extent in x and z
inline constexpr float kGoalHeight = 12.0f;
inline constexpr float kExitPostSpacing = 7.5f;  // posts stand this far either side of the goal
inline constexpr float kExitSignHeight = 14.0f;  // bottom of the sign above the ground

std::vector<ObjectAsset> BuildObjectModels();
// How far a model reaches from its origin across the ground (x and z), at scale 1.
float FootprintRadius(const std::string& modelPath);
std::vector<TextureAsset> BuildObjectTextures(TextRenderer& text);
// The snow's flake, "Particles/snowflake.bmp": white, its shape in the alpha.
Image SnowflakeImage();

}  // namespace content
