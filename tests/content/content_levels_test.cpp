// Each level, checked against its own files: the ground of its geometry
// model (scaled by 5, as the game builds the level mesh), the walls, the
// scenery that blocks the way, the start, the bananas, the exit and the
// creatures. Every banana and the exit can be walked to from the start, all
// inside the walls, and the medal times fit the walk.
#include <gtest/gtest.h>

#include <SimpleIni.h>

#include <cmath>
#include <map>
#include <queue>
#include <set>

#include "ContentFolder.h"
#include "ContentReaders.h"
#include "content/GameFiles.h"

namespace {

using namespace content_test;

constexpr float kLevelScale = 5.0f;       // the game scales the level mesh by this
constexpr float kWalkableNormalY = 0.8f;  // slopes up to about 37 degrees
constexpr float kHeroRadius = 1.8f;
constexpr float kHeroHeight = 6.5f;
constexpr float kCell = 2.0f;  // grid of the walking search

struct Box2 {
    float minX, maxX, minZ, maxZ;
};

// Footprint and height range of a model placed with a scale, a yaw and a position.
struct Placed {
    std::string model;
    float x, z, radius, bottom, top;
    Box2 box;  // axis-aligned box of the rotated footprint
};

struct Bounds3 {
    P3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
};

Bounds3 ModelBounds(const std::string& relative) {
    static std::map<std::string, Bounds3> cache;
    auto it = cache.find(relative);
    if (it != cache.end()) return it->second;
    Bounds3 b;
    for (const auto& mesh : Parse3ds(ReadBytes(GeneratedPath(relative))).meshes)
        for (const P3& p : mesh.vertices) {
            b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
            b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
        }
    return cache[relative] = b;
}

Placed Place(const LevelObject& o) {
    Bounds3 b = ModelBounds(o.model);
    Placed p;
    p.model = o.model;
    p.x = o.position.x;
    p.z = o.position.z;
    p.bottom = o.position.y + b.lo.y * o.scale.y;
    p.top = o.position.y + b.hi.y * o.scale.y;
    const float c = std::cos(o.rotation.y), s = std::sin(o.rotation.y);
    p.box = {1e30f, -1e30f, 1e30f, -1e30f};
    p.radius = 0;
    for (float cx : {b.lo.x, b.hi.x})
        for (float cz : {b.lo.z, b.hi.z}) {
            float lx = cx * o.scale.x, lz = cz * o.scale.z;
            // The scene's yaw: (x, z) -> (x cos + z sin, -x sin + z cos).
            float wx = lx * c + lz * s, wz = -lx * s + lz * c;
            p.box = {std::min(p.box.minX, p.x + wx), std::max(p.box.maxX, p.x + wx), std::min(p.box.minZ, p.z + wz),
                     std::max(p.box.maxZ, p.z + wz)};
            p.radius = std::max(p.radius, std::hypot(wx, wz));
        }
    return p;
}

// The level's ground, with triangles bucketed by cell for the height lookup.
class Ground {
public:
    explicit Ground(const Model3& m) {
        for (const auto& mesh : m.meshes)
            for (size_t f = 0; f + 2 < mesh.faces.size(); f += 3) {
                Tri t;
                for (int k = 0; k < 3; ++k) {
                    const P3& p = mesh.vertices[mesh.faces[f + k]];
                    t.p[k] = {p.x * kLevelScale, p.y * kLevelScale, p.z * kLevelScale};
                }
                tris_.push_back(t);
            }
        for (size_t i = 0; i < tris_.size(); ++i) {
            const Tri& t = tris_[i];
            float x0 = std::min({t.p[0].x, t.p[1].x, t.p[2].x}), x1 = std::max({t.p[0].x, t.p[1].x, t.p[2].x});
            float z0 = std::min({t.p[0].z, t.p[1].z, t.p[2].z}), z1 = std::max({t.p[0].z, t.p[1].z, t.p[2].z});
            lo_ = std::min({lo_, x0, z0});
            hi_ = std::max({hi_, x1, z1});
            for (int cx = Key(x0); cx <= Key(x1); ++cx)
                for (int cz = Key(z0); cz <= Key(z1); ++cz) buckets_[{cx, cz}].push_back(i);
        }
    }
    // Height and upward normal of the ground at (x, z); false off the ground.
    bool At(float x, float z, float& height, P3& normal) const {
        auto it = buckets_.find({Key(x), Key(z)});
        if (it == buckets_.end()) return false;
        bool found = false;
        for (size_t i : it->second) {
            const Tri& t = tris_[i];
            const P3 &a = t.p[0], &b = t.p[1], &c = t.p[2];
            float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            if (std::fabs(d) < 1e-9f) continue;
            float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
            float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
            float l3 = 1 - l1 - l2;
            if (l1 < -1e-4f || l2 < -1e-4f || l3 < -1e-4f) continue;
            float h = l1 * a.y + l2 * b.y + l3 * c.y;
            if (found && h <= height) continue;
            P3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
            P3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (n.y < 0) len = -len;
            normal = {n.x / len, n.y / len, n.z / len};
            height = h;
            found = true;
        }
        return found;
    }
    float Low() const { return lo_; }
    float High() const { return hi_; }

private:
    struct Tri {
        P3 p[3];
    };
    static int Key(float v) { return static_cast<int>(std::floor(v / 16.0f)); }
    std::vector<Tri> tris_;
    std::map<std::pair<int, int>, std::vector<size_t>> buckets_;
    float lo_ = 1e30f, hi_ = -1e30f;
};

double Param(const CSimpleIniA& ini, const char* section, const char* key) {
    const char* v = ini.GetValue(section, key, nullptr);
    if (!v) throw std::runtime_error(std::string("missing ") + section + "." + key);
    return std::strtod(v, nullptr);
}

struct Level {
    int number;
    LevelFileData file;
    std::vector<Placed> walls, obstacles, bananas, goals, cars;
    std::vector<LevelObject> bananaObjects;
};

Level LoadLevel(int number) {
    Level l;
    l.number = number;
    l.file = ParseLevelFile(ReadBytes(GeneratedPath(content::kLevelFiles[number - 1])));
    for (const auto& g : l.file.objectGroups)
        for (const auto& o : g.objects) {
            Placed p = Place(o);
            if (g.texture.find("wall.jpg") != std::string::npos)
                l.walls.push_back(p);
            else if (g.texture.find("goal.jpg") != std::string::npos)
                l.goals.push_back(p);
            else if (g.texture.find("car.jpg") != std::string::npos)
                l.cars.push_back(p), l.obstacles.push_back(p);
            else if (o.type == 2)
                l.bananas.push_back(p), l.bananaObjects.push_back(o);
            else
                l.obstacles.push_back(p);
        }
    return l;
}

// The inner box the four walls enclose: walls are the level's thin boxes
// along its sides.
Box2 Enclosure(const std::vector<Placed>& walls) {
    Box2 inner{-1e30f, 1e30f, -1e30f, 1e30f};
    for (const auto& w : walls) {
        float cx = (w.box.minX + w.box.maxX) / 2, cz = (w.box.minZ + w.box.maxZ) / 2;
        bool alongX = (w.box.maxX - w.box.minX) > (w.box.maxZ - w.box.minZ);
        if (alongX) {
            if (cz > 0)
                inner.maxZ = std::min(inner.maxZ, w.box.minZ);
            else
                inner.minZ = std::max(inner.minZ, w.box.maxZ);
        } else {
            if (cx > 0)
                inner.maxX = std::min(inner.maxX, w.box.minX);
            else
                inner.minX = std::max(inner.minX, w.box.maxX);
        }
    }
    return inner;
}

class LevelTest : public ::testing::TestWithParam<int> {};

TEST_P(LevelTest, StartBananasAndExitLieOnWalkableGroundInsideTheWallsAndCanBeReached) {
    const Level l = LoadLevel(GetParam());
    const Ground ground(Parse3ds(ReadBytes(GeneratedPath(l.file.geometry))));
    ASSERT_EQ(l.walls.size(), 4u);
    const Box2 inner = Enclosure(l.walls);
    ASSERT_LT(inner.minX, inner.maxX);
    ASSERT_LT(inner.minZ, inner.maxZ);
    // The walls reach from below the ground to well above the hero's jump
    // wherever they stand, and the ground runs on beyond them.
    for (const auto& w : l.walls) {
        for (float t = 0; t <= 1.0f; t += 0.05f) {
            float x = w.box.minX + (w.box.maxX - w.box.minX) * t, z = w.box.minZ + (w.box.maxZ - w.box.minZ) * t;
            float h;
            P3 n;
            if (!ground.At(std::clamp(x, inner.minX, inner.maxX), std::clamp(z, inner.minZ, inner.maxZ), h, n))
                continue;
            EXPECT_LT(w.bottom, h - 1) << "wall at " << x << ", " << z;
            EXPECT_GT(w.top, h + 40) << "wall at " << x << ", " << z;
        }
    }
    EXPECT_LT(ground.Low(), inner.minX);
    EXPECT_GT(ground.High(), inner.maxX);

    // The walking grid: inside the walls, on ground of walkable slope, clear
    // of every static or movable object that reaches down into the hero's height.
    const int nx = static_cast<int>((inner.maxX - inner.minX) / kCell),
              nz = static_cast<int>((inner.maxZ - inner.minZ) / kCell);
    auto cellX = [&](int i) { return inner.minX + (i + 0.5f) * kCell; };
    auto cellZ = [&](int j) { return inner.minZ + (j + 0.5f) * kCell; };
    std::vector<char> walkable(static_cast<size_t>(nx) * nz, 0);
    std::vector<float> heights(walkable.size(), 0);
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            float x = cellX(i), z = cellZ(j), h;
            P3 n;
            if (x < inner.minX + kHeroRadius || x > inner.maxX - kHeroRadius || z < inner.minZ + kHeroRadius ||
                z > inner.maxZ - kHeroRadius)
                continue;
            if (!ground.At(x, z, h, n) || n.y < kWalkableNormalY) continue;
            bool blocked = false;
            for (const auto& o : l.obstacles)
                if (o.bottom < h + kHeroHeight && std::hypot(x - o.x, z - o.z) < o.radius + kHeroRadius) blocked = true;
            walkable[static_cast<size_t>(j) * nx + i] = !blocked;
            heights[static_cast<size_t>(j) * nx + i] = h;
        }
    auto cellOf = [&](float x, float z) {
        int i = static_cast<int>((x - inner.minX) / kCell), j = static_cast<int>((z - inner.minZ) / kCell);
        return std::make_pair(std::clamp(i, 0, nx - 1), std::clamp(j, 0, nz - 1));
    };
    // Shortest walks over the grid (8 neighbours).
    auto distances = [&](std::pair<int, int> from) {
        std::vector<float> d(walkable.size(), 1e30f);
        using Item = std::pair<float, size_t>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        size_t s = static_cast<size_t>(from.second) * nx + from.first;
        d[s] = 0;
        open.push({0, s});
        while (!open.empty()) {
            auto [dist, at] = open.top();
            open.pop();
            if (dist > d[at]) continue;
            int i = static_cast<int>(at % nx), j = static_cast<int>(at / nx);
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    int ii = i + di, jj = j + dj;
                    if ((!di && !dj) || ii < 0 || jj < 0 || ii >= nx || jj >= nz) continue;
                    size_t k = static_cast<size_t>(jj) * nx + ii;
                    if (!walkable[k]) continue;
                    float step = kCell * ((di && dj) ? 1.41421356f : 1.0f);
                    float nd = dist + std::hypot(step, heights[k] - heights[at]);
                    if (nd < d[k]) {
                        d[k] = nd;
                        open.push({nd, k});
                    }
                }
        }
        return d;
    };
    auto index = [&](std::pair<int, int> c) { return static_cast<size_t>(c.second) * nx + c.first; };

    // The start: inside, above the floor, on walkable ground.
    const P3 start = l.file.start;
    float startGround;
    P3 n;
    ASSERT_TRUE(ground.At(start.x, start.z, startGround, n)) << "start off the ground";
    EXPECT_GT(start.y - startGround, 3.0f) << "the hero starts in the floor";
    EXPECT_LT(start.y - startGround, 8.0f) << "the hero starts high in the air";
    ASSERT_TRUE(walkable[index(cellOf(start.x, start.z))]) << "the start is not on walkable ground";

    // Every banana and the exit: inside, on walkable ground, within reach.
    ASSERT_FALSE(l.bananas.empty());
    ASSERT_EQ(l.goals.size(), 1u);
    std::vector<std::pair<std::string, P3>> targets;
    for (const auto& b : l.bananaObjects) targets.push_back({"banana", b.position});
    targets.push_back({"exit", {l.goals[0].x, l.goals[0].bottom, l.goals[0].z}});
    float tour = 0;
    auto from = cellOf(start.x, start.z);
    for (const auto& [what, p] : targets) {
        SCOPED_TRACE(what + " at " + std::to_string(p.x) + ", " + std::to_string(p.z));
        float h;
        ASSERT_TRUE(ground.At(p.x, p.z, h, n));
        EXPECT_GE(n.y, kWalkableNormalY);
        auto cell = cellOf(p.x, p.z);
        ASSERT_TRUE(walkable[index(cell)]) << "not on walkable ground";
        if (what == "banana") {
            // Bananas float where the hero's body meets them as it runs: none
            // hangs where only a jump from nowhere in particular reaches it.
            EXPECT_GT(p.y - h, 1.0f);
            EXPECT_LT(p.y - h, 4.0f) << "out of the running hero's reach";
        } else {
            EXPECT_LT(std::fabs(p.y - h), 1.0f) << "the exit box does not stand on the ground";
        }
        auto d = distances(from);
        ASSERT_LT(d[index(cell)], 1e29f) << "cannot be walked to";
        tour += d[index(cell)];
        from = cell;
    }

    // Creatures start inside the walls and above the ground.
    for (const auto& g : l.file.creatureGroups)
        for (const auto& c : g.creatures) {
            float h;
            EXPECT_GT(c.position.x, inner.minX);
            EXPECT_LT(c.position.x, inner.maxX);
            EXPECT_GT(c.position.z, inner.minZ);
            EXPECT_LT(c.position.z, inner.maxZ);
            ASSERT_TRUE(ground.At(c.position.x, c.position.z, h, n));
            EXPECT_GT(c.position.y, h) << c.model;
        }
    // A car stands on its wheels on level ground.
    for (const auto& car : l.cars) {
        float h;
        ASSERT_TRUE(ground.At(car.x, car.z, h, n));
        EXPECT_GT(n.y, 0.97f);
        EXPECT_NEAR(car.bottom, h, 1.5f);
    }

    // Medal times fit the walk: perfect play at the hero's running speed
    // (its MaxVelo, with the physics at a third of real time) makes
    // Platinum with room for the odd detour, a good run of half as long again
    // still earns Gold, and a slow run of four times as long is Bronze or
    // Barely.
    CSimpleIniA ini(false, false, false);
    ASSERT_EQ(ini.LoadFile(GeneratedPath(content::kLevelParamFiles[l.number - 1]).c_str()), SI_OK);
    const double speed = Param(ini, "Brakka", "MaxVelo") / 3.0;
    const double ideal = tour / speed;
    const double platinum = Param(ini, "World", "TimePlatinum") * 60, gold = Param(ini, "World", "TimeGold") * 60;
    const double silver = Param(ini, "World", "TimeSilver") * 60, limit = Param(ini, "World", "TimeLimit") * 60;
    const double barely = Param(ini, "World", "TimeBarely") * 60;
    EXPECT_GT(platinum, ideal * 1.2) << "walk " << tour << " units";
    EXPECT_LT(platinum, ideal * 3.0 + 30) << "walk " << tour << " units";
    EXPECT_GE(gold, ideal * 1.5 + 10);
    EXPECT_LT(silver, ideal * 4.0 + 30);
    EXPECT_LT(silver, limit - barely);
    EXPECT_GT(limit, ideal * 4.0 + 60) << "a slow run must still finish";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTest, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

TEST(ContentLevels, AcrossTheFourEveryCreatureKindAppearsAndOneHasACar) {
    std::set<uint32_t> kinds;
    int cars = 0;
    int previousCreatures = -1;
    float previousSize = 0;
    for (int n = 1; n <= 4; ++n) {
        Level l = LoadLevel(n);
        int creatures = 0;
        for (const auto& g : l.file.creatureGroups) {
            kinds.insert(g.kind);
            creatures += static_cast<int>(g.creatures.size());
            EXPECT_FALSE(g.creatures.empty());
        }
        cars += static_cast<int>(l.cars.size());
        // Rising difficulty: more creatures and more ground each time.
        EXPECT_GT(creatures, previousCreatures) << "level " << n;
        Box2 inner = Enclosure(l.walls);
        float size = (inner.maxX - inner.minX) * (inner.maxZ - inner.minZ);
        EXPECT_GT(size, previousSize) << "level " << n;
        previousCreatures = creatures;
        previousSize = size;
        // The hero's own group needs one of the ten creature-group slots.
        EXPECT_LE(l.file.creatureGroups.size(), 9u);
    }
    EXPECT_EQ(kinds, (std::set<uint32_t>{1, 2, 3, 4}));
    EXPECT_GE(cars, 1);
}

}  // namespace
