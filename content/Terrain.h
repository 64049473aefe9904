#pragma once
// A level's ground: a height field on a square grid, in world units, with
// hills from noise, flattened spots, frozen lakes, a gentle rise toward the
// walls and mountains beyond them. The level's geometry model is this grid
// triangulated, written at a fifth of its size (the game scales the level mesh
// by 5), with a snow, a cliff and an ice material chosen per face.

#include <cstdint>
#include <vector>

#include "content/Math.h"
#include "content/Noise.h"
#include "content/Writer3ds.h"

namespace content {

// The game's level mesh builder scales the geometry by this.
inline constexpr float kLevelMeshScale = 5.0f;

struct FlatSpot {
    float x, z;
    float radius;  // fully flat inside radius, blending out over another radius
};

struct Lake {
    float x, z;
    float radius;
    float depth;  // how far below the surrounding ground the ice lies
};

struct TerrainSpec {
    uint32_t seed = 1;
    float half = 150;   // the walls stand at x, z = +-half
    float margin = 60;  // ground beyond the walls
    float cell = 8;     // grid spacing
    float hillAmplitude = 8;
    float hillScale = 110;  // size of the hills
    float rimHeight = 6;    // rise over the last 25 units inside the walls
    // A broad mound (or valley, when negative) across the level.
    float moundX = 0, moundZ = 0, moundRadius = 0, moundHeight = 0;
    // A valley running along z at x = valleyX, of the given width and depth.
    float valleyX = 0, valleyWidth = 0, valleyDepth = 0;
    std::vector<FlatSpot> flats;
    std::vector<Lake> lakes;
};

enum class GroundMaterial : uint16_t { Snow = 0, Cliff = 1, Ice = 2 };

class Terrain {
public:
    explicit Terrain(TerrainSpec spec);

    const TerrainSpec& Spec() const { return spec_; }
    // Height of the triangulated surface the game collides with.
    float Height(float x, float z) const;
    // Upward unit normal of the face under (x, z).
    V3 Normal(float x, float z) const;
    // The lowest and highest ground within radius r of (x, z).
    float MinHeightAround(float x, float z, float r) const;
    float MaxHeightAround(float x, float z, float r) const;
    bool OnIce(float x, float z) const;

    // The level geometry model, at 1/kLevelMeshScale of world size.
    Model3dsFile BuildModel() const;
    int CellsPerSide() const { return n_; }

private:
    float FieldHeight(float x, float z) const;  // the smooth height field
    float VertexHeight(int i, int j) const { return heights_[static_cast<size_t>(j) * (n_ + 1) + i]; }
    V3 VertexPos(int i, int j) const;
    GroundMaterial FaceMaterial(const V3& a, const V3& b, const V3& c) const;
    // The edge of a lake's ice passes through cell (i, j).
    bool CrossesShore(int i, int j) const;
    // Cells along a shore are cut into this many parts a side.
    static constexpr int kShoreSplit = 8;

    TerrainSpec spec_;
    Noise2 noise_;
    int n_;         // cells per side
    float origin_;  // world coordinate of vertex 0
    std::vector<float> heights_;
};

}  // namespace content
