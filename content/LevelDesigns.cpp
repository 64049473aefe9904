/*
 * Turns four hand-written level plans into placed levels, and writes them as binary level files
 * and as parameter text. Build makes the terrain, places the start, exit, bananas, car and
 * creatures, then scatters scenery where Layout still finds room. The fixed things must claim
 * their space before the scattering, and one seeded Rng is drawn from in a set order, so the same
 * plan gives the same level. The length of the finished route sets the medal times, which
 * LevelParamsText writes out as time keys. EncodeLevelFile serialises a finished design and throws
 * when it breaks the format's limits.
 */
#include "content/LevelDesigns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "content/BinaryWriter.h"
#include "content/CreatureModels.h"
#include "content/ObjectModels.h"
#include "content/Rng.h"

namespace content {

namespace {

// A spot on the ground plane. Plans hold it in the range -1 to 1; Build's world() scales it by the
// terrain's half size.
struct P2 {
    float x, z;
};

// The plan of one level, in coordinates where the walls are at +-1.
struct LevelPlan {
    // Names the geometry file, and in LevelParamsText also picks the look: 3 is dark and 4 is
    // stormy.
    int number;
    const char* title;
    const char* blurb;
    // Unlike the spots below, the terrain's values are in world units.
    TerrainSpec terrain;
    // Needs at least two waypoints, because Build takes the start heading from the first two and
    // the exit heading from the last two.
    std::vector<P2> route;  // waypoints from the start to the exit
    bool hasCar = false;
    P2 car{0, 0};
    int bananas = 10;
    // Upper limits for the scattering, which places fewer when room runs out.
    int pines = 30, spruces = 10, rocks = 8, boulders = 3, snowmen = 2, igloos = 1, crates = 4;
    std::vector<P2> blueBots, redBots, spiders, grimVorlaks;
    // Seeds the banana offsets and the scenery, apart from the terrain's own seed.
    uint64_t seed = 1;
};

// Angle about the vertical axis: 0 looks along +z and a quarter turn looks along +x. This is why
// dx comes first in atan2.
float HeadingTo(float dx, float dz) {
    return std::atan2(dx, dz);
}

// Works in the ground plane and ignores height. The clamp makes points beyond an end measure to
// that end, and two equal ends count as a single point.
float DistanceToSegment(float px, float pz, const V3& a, const V3& b) {
    float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? Clamp(((px - a.x) * dx + (pz - a.z) * dz) / len2, 0, 1) : 0;
    return std::hypot(px - (a.x + t * dx), pz - (a.z + t * dz));
}

// Keeps what is placed apart: discs that may not overlap, and the paths that
// must stay open.
class Layout {
public:
    explicit Layout(float half) : half_(half) {}
    void Occupy(float x, float z, float r) { discs_.push_back({x, z, r}); }
    void KeepOpen(const V3& a, const V3& b, float width) { paths_.push_back({a, b, width}); }
    // True when a disc of radius r keeps wallMargin from the walls and overlaps neither an
    // occupied disc nor an open path; touching is allowed. It reserves nothing, so the caller must
    // call Occupy after placing something.
    bool Free(float x, float z, float r, float wallMargin) const {
        if (std::fabs(x) > half_ - wallMargin - r || std::fabs(z) > half_ - wallMargin - r) return false;
        for (const auto& d : discs_)
            if (std::hypot(x - d.x, z - d.z) < r + d.r) return false;
        for (const auto& p : paths_)
            if (DistanceToSegment(x, z, p.a, p.b) < r + p.width) return false;
        return true;
    }

private:
    struct Disc {
        float x, z, r;
    };
    struct Path {
        V3 a, b;
        float width;
    };
    float half_;
    std::vector<Disc> discs_;
    std::vector<Path> paths_;
};

// The small tolerance keeps a value that is already a multiple, give or take float error, from
// jumping a whole step: 45 with step 15 stays 45, while 46 becomes 60.
float RoundUp(float v, float step) {
    return std::ceil(v / step - 1e-4f) * step;
}

// Takes a length in world units and returns seconds. If the route takes 30 s at hero speed, good
// is 60: platinum 60, gold 90, silver 132 rounded up to 135, and limit 337.5 rounded up to 360.
MedalTimes MedalsFor(float routeLength) {
    // A good run follows the route at the hero's speed, with time for turning,
    // jumping and dodging; the thresholds grow from there.
    float good = routeLength / kHeroGroundSpeed * 1.5f + 15.0f;
    MedalTimes m;
    m.platinum = RoundUp(good, 15);
    m.gold = RoundUp(m.platinum * 1.5f, 15);
    m.silver = RoundUp(m.platinum * 2.2f, 15);
    // For short routes the fixed 150 s wins over the factor: silver 75 gives 225 instead of 187.5,
    // rounded up to 240. The two meet at silver 100.
    m.limit = RoundUp(std::max(m.silver * 2.5f, m.silver + 150), 30);
    m.barely = 30;
    return m;
}

// Order matters throughout. Start, exit, bananas, car and creatures are placed without asking
// Layout whether there is room; only the scattered scenery asks, so it has to come last.
LevelDesign Build(const LevelPlan& plan, const CreatureSizes& sizes) {
    TerrainSpec spec = plan.terrain;
    const float H = spec.half;
    auto world = [H](P2 p) { return P2{p.x * H, p.z * H}; };
    const P2 start = world(plan.route.front()), exit = world(plan.route.back());
    // The flat spots must be in the spec before the level is constructed from it, since the
    // heights read below come from that terrain.
    spec.flats.push_back({start.x, start.z, 12});
    spec.flats.push_back({exit.x, exit.z, 16});
    if (plan.hasCar) {
        P2 c = world(plan.car);
        spec.flats.push_back({c.x, c.z, 20});
    }

    LevelDesign level(spec);
    const Terrain& ground = level.terrain;
    level.number = plan.number;
    level.title = plan.title;
    level.blurb = plan.blurb;
    level.geometryFile = "Levels/Level" + std::to_string(plan.number) + ".3ds";
    level.defaultTexture = "Textures/snow.jpg";
    // Each draw shifts the ones after it, so adding a banana or changing the order of the scatter
    // calls moves the later scenery too.
    Rng rng(plan.seed);
    Layout layout(H);

    // The route's waypoints on the ground.
    std::vector<V3> waypoints;
    for (P2 p : plan.route) {
        P2 w = world(p);
        waypoints.push_back({w.x, ground.Height(w.x, w.z), w.z});
    }
    // Scenery stays 9 units clear of the line between waypoints. Bananas stray at most 5 units
    // sideways, so they remain inside this corridor.
    for (size_t i = 0; i + 1 < waypoints.size(); ++i) layout.KeepOpen(waypoints[i], waypoints[i + 1], 9.0f);

    // The hero's start, a little above the ground, facing along the route.
    float firstHeading = HeadingTo(waypoints[1].x - waypoints[0].x, waypoints[1].z - waypoints[0].z);
    level.start = {start.x, ground.Height(start.x, start.z) + sizes.hero + 1.5f, start.z};
    // The hero's heading is stored half a turn away from the angle HeadingTo gives, unlike the
    // headings of the car and the creatures.
    level.startHeading = firstHeading - kPi;
    layout.Occupy(start.x, start.z, 8);

    // The exit: the goal box between two posts carrying the sign.
    const V3& before = waypoints[waypoints.size() - 2];
    float exitHeading = HeadingTo(exit.x - before.x, exit.z - before.z);
    // Taking the lowest ground under the goal keeps its base from hanging in the air on uneven
    // ground.
    float exitGround = ground.MinHeightAround(exit.x, exit.z, kGoalHalfWidth);
    level.exit = {exit.x, exitGround, exit.z};
    PlacedObjectGroup gate{textures::kExitGate, {}};
    V3 right{std::cos(exitHeading), 0, -std::sin(exitHeading)};  // up x forward
    for (float side : {-1.0f, 1.0f}) {
        V3 p{exit.x + right.x * kExitPostSpacing * side, 0, exit.z + right.z * kExitPostSpacing * side};
        // Each post finds its own ground height and is sunk a little, so that no gap shows beneath
        // it on a slope.
        p.y = ground.MinHeightAround(p.x, p.z, 1.0f) - 0.3f;
        gate.objects.push_back({models::kExitPost, {1, 1, 1}, {0, exitHeading, 0}, p, kStatic});
    }
    gate.objects.push_back(
        {models::kExitSign, {1, 1, 1}, {0, exitHeading, 0}, {exit.x, exitGround - 0.3f, exit.z}, kStatic});
    PlacedObjectGroup goal{textures::kGoal, {}};
    goal.objects.push_back(
        {models::kGoal, {1, 1, 1}, {0, exitHeading, 0}, {exit.x, exitGround - 0.5f, exit.z}, kStatic});
    layout.Occupy(exit.x, exit.z, 12);

    // Bananas spread along the route.
    PlacedObjectGroup bananas{textures::kBanana, {}};
    {
        // Distance along the route at each waypoint, measured on the plane. It lets the bananas be
        // spaced evenly however unequal the stretches are.
        std::vector<float> along(waypoints.size(), 0.0f);
        for (size_t i = 1; i < waypoints.size(); ++i)
            along[i] =
                along[i - 1] + std::hypot(waypoints[i].x - waypoints[i - 1].x, waypoints[i].z - waypoints[i - 1].z);
        float total = along.back();
        for (int b = 0; b < plan.bananas; ++b) {
            // Dividing by one more than the count keeps bananas off both ends: 10 bananas on a
            // route of 1100 sit at 100, 200 and so on up to 1000.
            float s = total * (b + 1) / (plan.bananas + 1);
            // Finds the stretch that contains s. The search stops at the last stretch, so seg + 1
            // remains a valid waypoint even if rounding puts s past the end.
            size_t seg = 0;
            while (seg + 2 < waypoints.size() && along[seg + 1] < s) ++seg;
            // The minimum length avoids dividing by zero when two waypoints coincide.
            float t = (s - along[seg]) / std::max(1e-3f, along[seg + 1] - along[seg]);
            float x = Lerp(waypoints[seg].x, waypoints[seg + 1].x, t);
            float z = Lerp(waypoints[seg].z, waypoints[seg + 1].z, t);
            float dir = HeadingTo(waypoints[seg + 1].x - waypoints[seg].x, waypoints[seg + 1].z - waypoints[seg].z);
            // Moves the banana sideways, at right angles to the stretch, so that the bananas do
            // not form a straight line.
            float offset = rng.Range(-5.0f, 5.0f);
            x += std::cos(dir) * offset;
            z -= std::sin(dir) * offset;
            // Every banana floats at the hero's middle, where running into it
            // takes it: one hanging out of reach, with nothing to climb to
            // it, would leave the exit shut with no hint why.
            bananas.objects.push_back({models::kBanana,
                                       {1, 1, 1},
                                       {0, rng.Range(0, 2 * kPi), 0},
                                       {x, ground.Height(x, z) + kBananaLift, z},
                                       kBanana});
            layout.Occupy(x, z, 4);
        }
    }
    level.bananaCount = static_cast<uint32_t>(bananas.objects.size());

    // The car, parked on its flat spot facing along the nearest stretch of route.
    PlacedObjectGroup car{textures::kCar, {}};
    if (plan.hasCar) {
        P2 c = world(plan.car);
        // The radius of 12 lies within the flat spot of radius 20 made for the car above.
        float h = ground.MinHeightAround(c.x, c.z, 12);
        car.objects.push_back(
            {models::kCar, {1, 1, 1}, {0, firstHeading, 0}, {c.x, h + kCarGroundClearance + 0.5f, c.z}, kMovable});
        layout.Occupy(c.x, c.z, FootprintRadius(models::kCar) + 2);
    }

    // Creatures. Their spots are kept clear of scenery.
    auto creatureHeading = [&](float x, float z) {
        // Toward the nearest waypoint, so they look over the route.
        const V3* best = &waypoints[0];
        // Compares against waypoints, not the stretches between them, so a creature beside the
        // middle of a long stretch looks toward one of its ends.
        for (const V3& w : waypoints)
            if (std::hypot(w.x - x, w.z - z) < std::hypot(best->x - x, best->z - z)) best = &w;
        float dx = best->x - x, dz = best->z - z;
        return (dx == 0 && dz == 0) ? 0.0f : HeadingTo(dx, dz);
    };
    // Places one kind of creature at its planned spots and adds the group to the level; a kind
    // without spots adds no group. The lift is measured from the highest ground within 3 units, so
    // a creature does not start inside a slope.
    auto creatureGroup = [&](const std::vector<P2>& spots, uint32_t kind, const char* model, const char* texture,
                             uint32_t staticBodies, float lift) {
        PlacedCreatureGroup g;
        g.texture = texture;
        g.kind = kind;
        g.staticBodies = staticBodies;
        for (P2 s : spots) {
            P2 w = world(s);
            float y = ground.MaxHeightAround(w.x, w.z, 3) + lift;
            g.creatures.push_back({model, {1, 1, 1}, {0, creatureHeading(w.x, w.z), 0}, {w.x, y, w.z}});
            layout.Occupy(w.x, w.z, 6);
        }
        if (!g.creatures.empty()) level.creatureGroups.push_back(g);
    };
    // The sizes are half heights, as SizesOf measures them, so the lift puts the model's middle
    // high enough for its feet to clear the ground by 0.3.
    creatureGroup(plan.blueBots, kBlueBot, "Creatures/bluebot.md2", "Textures/bluebot.jpg", 0, sizes.blueBot + 0.3f);
    creatureGroup(plan.redBots, kRedBot, "Creatures/redbot.md2", "Textures/redbot.jpg", 0, sizes.redBot + 0.3f);
    // Spiders hang high on bodies the physics does not pull down.
    creatureGroup(plan.spiders, kSpider, "Creatures/spider.md2", "Textures/spider.jpg", 1, 16.0f);
    creatureGroup(plan.grimVorlaks, kGrimVorlak, "Creatures/grimvorlak.md2", "Textures/grimvorlak.png", 0,
                  sizes.grimVorlak + 6.0f);

    // Scenery, scattered where there is room.
    auto scatter = [&](PlacedObjectGroup& group, const char* model, int count, float scaleLo, float scaleHi,
                       uint32_t type, float sink) {
        // Footprint at scale 1 with half a unit to spare; it grows with the random scale below.
        const float radius = FootprintRadius(model) + 0.5f;
        int placed = 0;
        // Tries random spots and gives up after 60 per wanted object, so 30 pines get up to 1800
        // tries. A crowded level ends up with fewer objects instead of looping forever.
        for (int attempt = 0; attempt < count * 60 && placed < count; ++attempt) {
            float x = rng.Range(-H, H), z = rng.Range(-H, H);
            float scale = rng.Range(scaleLo, scaleHi);
            float r = radius * scale;
            // Rejected tries have already used up random numbers, so a change to the terrain or to
            // the fixed things also moves scenery placed afterwards.
            if (!layout.Free(x, z, r, 6.0f)) continue;
            // Not on ice and not on steep ground.
            if (ground.OnIce(x, z) || ground.Normal(x, z).y < 0.85f) continue;
            // Stands on the lowest ground under most of the footprint, then goes down by sink to
            // hide the base on a slope. A negative sink raises the object, as the crates use.
            float y = ground.MinHeightAround(x, z, r * 0.7f) - sink;
            group.objects.push_back({model, {scale, scale, scale}, {0, rng.Range(0, 2 * kPi), 0}, {x, y, z}, type});
            layout.Occupy(x, z, r);
            ++placed;
        }
    };
    PlacedObjectGroup trees{textures::kTrees, {}}, rocks{textures::kRocks, {}}, props{textures::kProps, {}};
    PlacedObjectGroup crates{textures::kCrate, {}};
    // Earlier calls get first pick of the room. The few igloos and boulders go before the many
    // trees, which would otherwise break up the open spaces.
    scatter(props, models::kIgloo, plan.igloos, 0.9f, 1.1f, kStatic, 0.3f);
    scatter(rocks, models::kBoulder, plan.boulders, 0.8f, 1.2f, kStatic, 0.8f);
    scatter(trees, models::kPine, plan.pines, 0.8f, 1.25f, kStatic, 0.4f);
    scatter(trees, models::kSpruce, plan.spruces, 0.85f, 1.3f, kStatic, 0.4f);
    scatter(rocks, models::kRock, plan.rocks, 0.7f, 1.4f, kStatic, 0.5f);
    scatter(props, models::kSnowman, plan.snowmen, 0.9f, 1.1f, kStatic, 0.2f);
    // Crates stand just above the ground and settle there.
    scatter(crates, models::kCrate, plan.crates, 0.9f, 1.2f, kMovable, -0.3f);

    // Invisible walls along the four sides, from below the lowest ground to
    // well above the highest.
    PlacedObjectGroup walls{textures::kWall, {}};
    const float thick = 6.0f;
    // Sides 0 and 1 are the walls at +z and -z, sides 2 and 3 those at +x and -x.
    for (int side = 0; side < 4; ++side) {
        float lo = 1e9f, hi = -1e9f;
        // Samples the ground every 4 units along the edge, running past the corners as the wall
        // itself does.
        for (float s = -H - thick; s <= H + thick; s += 4) {
            float x = (side < 2) ? s : (side == 2 ? H : -H);
            float z = (side < 2) ? (side == 0 ? H : -H) : s;
            lo = std::min(lo, ground.Height(x, z));
            hi = std::max(hi, ground.Height(x, z));
        }
        // With ground from -5 to 8 the base is -15 and the height 8 + 15 + 80 = 103, so the top
        // stands 80 above the highest point.
        float base = lo - 10.0f, height = hi - base + 80.0f;
        V3 pos, scale;
        // The centre lies half a thickness outside the edge, which puts the inner face at H for a
        // wall model one unit across. The extra length makes neighbouring walls overlap at the
        // corners and leaves no gap.
        if (side < 2) {
            pos = {0, base, (side == 0 ? 1 : -1) * (H + thick / 2)};
            scale = {2 * H + 2 * thick, height, thick};
        } else {
            pos = {(side == 2 ? 1 : -1) * (H + thick / 2), base, 0};
            scale = {thick, height, 2 * H + 2 * thick};
        }
        walls.objects.push_back({models::kWall, scale, {0, 0, 0}, pos, kStatic});
    }

    // Empty groups are left out. These nine groups fit the ten that EncodeLevelFile accepts, which
    // leaves room for one more.
    for (PlacedObjectGroup* g : {&trees, &rocks, &props, &crates, &gate, &bananas, &goal, &walls, &car})
        if (!g->objects.empty()) level.objectGroups.push_back(*g);

    // The route a good run takes: the bananas in order along the way, then the exit.
    level.route.push_back(level.start);
    // Bananas were added in order of distance along the route, so their positions can be joined up
    // as they are.
    for (const auto& b : bananas.objects) level.route.push_back(b.position);
    level.route.push_back({exit.x, exitGround + sizes.hero, exit.z});
    for (size_t i = 1; i < level.route.size(); ++i)
        level.routeLength +=
            std::hypot(level.route[i].x - level.route[i - 1].x, level.route[i].z - level.route[i - 1].z);
    // Must follow the loop above, which adds up the length, bananas' sideways offsets included.
    level.medals = MedalsFor(level.routeLength);
    // The first point list holds the route; the second, the spots the creatures start at.
    level.pointsA = level.route;
    for (const auto& g : level.creatureGroups)
        for (const auto& c : g.creatures) level.pointsB.push_back(c.position);
    return level;
}

// The level texts carry their own line breaks. Spots are fractions of the half size, so a plan
// stretches along with its terrain, but the counts and the terrain values do not.
std::vector<LevelPlan> Plans() {
    std::vector<LevelPlan> plans;
    {
        LevelPlan p;
        p.number = 1;
        p.title = "Snowy Meadow";
        p.blurb = "Gentle hills, a few pines and two\nslow BlueBots. A buggy waits by the start.";
        p.terrain.seed = 11;
        p.terrain.half = 140;
        p.terrain.hillAmplitude = 8;
        p.terrain.hillScale = 100;
        p.route = {{0, -0.8f},    {-0.35f, -0.55f}, {-0.55f, -0.15f}, {-0.3f, 0.2f},
                   {0.25f, 0.1f}, {0.55f, 0.35f},   {0.35f, 0.65f},   {0.05f, 0.82f}};
        p.hasCar = true;
        p.car = {0.32f, -0.72f};
        p.bananas = 10;
        p.pines = 30;
        p.spruces = 12;
        p.rocks = 8;
        p.boulders = 3;
        p.snowmen = 3;
        p.igloos = 1;
        p.crates = 4;
        p.blueBots = {{-0.48f, 0.05f}, {0.45f, 0.22f}};
        p.seed = 101;
        plans.push_back(p);
    }
    {
        LevelPlan p;
        p.number = 2;
        p.title = "Frozen Forest";
        p.blurb = "A dark forest round a frozen lake.\nSpiders hang above the paths.";
        p.terrain.seed = 22;
        p.terrain.half = 170;
        p.terrain.hillAmplitude = 9;
        p.terrain.hillScale = 110;
        // Converted to world units by hand: 0.15 * 170 = 25.5, the same spot as the waypoint
        // {0.15, 0}, so the route crosses the lake. The 170 has to follow any change of half.
        p.terrain.lakes = {{0.15f * 170, 0.0f, 40, 2.5f}};
        p.route = {{-0.8f, -0.8f}, {-0.45f, -0.6f}, {-0.05f, -0.45f}, {0.15f, 0.0f}, {0.5f, -0.25f},
                   {0.62f, 0.2f},  {0.25f, 0.45f},  {0.5f, 0.62f},    {0.8f, 0.75f}};
        p.bananas = 14;
        // Pines and spruces share one object group, which may hold 150 objects; here they come to
        // at most 62 + 34 = 96.
        p.pines = 62;
        p.spruces = 34;
        p.rocks = 10;
        p.boulders = 4;
        p.snowmen = 2;
        p.igloos = 0;
        p.crates = 4;
        p.spiders = {{-0.3f, -0.48f}, {0.42f, -0.1f}, {0.38f, 0.52f}, {0.66f, 0.64f}};
        p.blueBots = {{-0.12f, -0.55f}, {0.55f, 0.08f}, {0.18f, 0.33f}};
        p.seed = 202;
        plans.push_back(p);
    }
    {
        LevelPlan p;
        p.number = 3;
        p.title = "Haunted Valley";
        p.blurb = "GrimVorlaks drift down a long valley\nguarded by bots. Take the buggy.";
        p.terrain.seed = 33;
        p.terrain.half = 190;
        p.terrain.hillAmplitude = 10;
        p.terrain.hillScale = 120;
        p.terrain.valleyX = 0;
        // A fraction of the half size written out in world units, 0.38 * 190 = 72.2; keep the 190
        // equal to half.
        p.terrain.valleyWidth = 0.38f * 190;
        p.terrain.valleyDepth = 14;
        p.route = {{0, -0.85f},   {0.25f, -0.55f}, {-0.25f, -0.3f}, {0.2f, -0.05f},
                   {-0.3f, 0.2f}, {0.15f, 0.45f},  {-0.15f, 0.65f}, {0.0f, 0.85f}};
        p.hasCar = true;
        p.car = {-0.22f, -0.78f};
        p.bananas = 18;
        p.pines = 36;
        p.spruces = 16;
        p.rocks = 12;
        p.boulders = 6;
        p.snowmen = 2;
        p.igloos = 1;
        p.crates = 6;
        p.grimVorlaks = {{0.15f, -0.42f}, {-0.22f, 0.08f}, {0.1f, 0.56f}};
        p.redBots = {{-0.15f, -0.16f}, {0.1f, 0.3f}};
        p.blueBots = {{0.22f, -0.66f}, {-0.22f, 0.5f}, {0.32f, 0.12f}};
        p.seed = 303;
        plans.push_back(p);
    }
    {
        LevelPlan p;
        p.number = 4;
        p.title = "Vorlak Summit";
        p.blurb = "Climb the great hill through a storm.\nEvery creature waits on the way up.";
        p.terrain.seed = 44;
        p.terrain.half = 220;
        p.terrain.hillAmplitude = 9;
        p.terrain.hillScale = 90;
        p.terrain.moundX = 0;
        p.terrain.moundZ = 0;
        p.terrain.moundRadius = 100;
        p.terrain.moundHeight = 28;
        // The route circles the hill before climbing it: the last three waypoints lie within the
        // mound's radius of 100, and the exit at (11, 17.6) is about 21 units from its centre.
        p.route = {{0, -0.88f},      {0.55f, -0.65f}, {0.75f, -0.1f}, {0.55f, 0.5f}, {0.0f, 0.72f}, {-0.55f, 0.45f},
                   {-0.62f, -0.15f}, {-0.3f, -0.42f}, {0.2f, -0.3f},  {0.3f, 0.05f}, {0.05f, 0.08f}};
        p.bananas = 22;
        p.pines = 50;
        p.spruces = 26;
        p.rocks = 14;
        p.boulders = 6;
        p.snowmen = 3;
        p.igloos = 2;
        p.crates = 6;
        p.grimVorlaks = {{0.62f, -0.35f}, {-0.22f, 0.6f}, {-0.45f, -0.3f}};
        p.blueBots = {{0.38f, -0.72f}, {0.7f, 0.2f}, {-0.6f, 0.22f}};
        p.redBots = {{0.3f, 0.6f}, {-0.5f, -0.05f}, {0.12f, -0.18f}};
        p.spiders = {{0.7f, -0.4f}, {0.25f, 0.68f}, {-0.64f, 0.12f}, {-0.05f, -0.36f}};
        p.seed = 404;
        plans.push_back(p);
    }
    return plans;
}

void String(BinaryWriter& w, const std::string& s) {
    // The game reads the count of bytes and the bytes into a 256-byte buffer:
    // the stored string carries its terminating zero.
    if (s.size() > 255) throw std::invalid_argument("level file string too long: " + s);
    // The count includes the terminating zero: "Textures/snow.jpg" has 17 characters and is stored
    // with a count of 18. The longest string allowed, 255 characters, just fills the buffer.
    w.U32(static_cast<uint32_t>(s.size() + 1));
    w.CString(s);
}

void Vec(BinaryWriter& w, const V3& v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
}

// Four significant digits without trailing zeros: 7.5 gives "7.5" and 100 gives "100". Values of
// 10000 and up would switch to exponent form.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(v));
    return buf;
}

// Turns seconds into the minutes that the World time keys use: 135 gives "2.25" and 100 gives
// "1.667".
std::string Minutes(float seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(seconds / 60.0f));
    return buf;
}

}  // namespace

// The creatures must come in the order read here: hero, GrimVorlak, BlueBot, RedBot, spider. The
// check covers their number, not their order.
CreatureSizes SizesOf(const std::vector<CreatureAsset>& creatures) {
    if (creatures.size() != 5) throw std::invalid_argument("expected the five creatures");
    CreatureSizes sizes;
    sizes.hero = HalfHeight(creatures[0].model);
    sizes.grimVorlak = HalfHeight(creatures[1].model);
    sizes.blueBot = HalfHeight(creatures[2].model);
    sizes.redBot = HalfHeight(creatures[3].model);
    sizes.spider = HalfHeight(creatures[4].model);
    return sizes;
}

std::vector<LevelDesign> BuildLevelDesigns(const CreatureSizes& sizes) {
    std::vector<LevelDesign> levels;
    for (const LevelPlan& plan : Plans()) levels.push_back(Build(plan, sizes));
    return levels;
}

// Writes the fields in a fixed order with a count before each list. Reordering or adding a field
// breaks the format for its reader. Title, blurb, exit, medal times and banana count are not
// stored here.
std::vector<uint8_t> EncodeLevelFile(const LevelDesign& level) {
    if (level.objectGroups.size() > 10 || level.creatureGroups.size() > 9 || level.pointsA.size() > 150 ||
        level.pointsB.size() > 150)
        throw std::invalid_argument("level " + std::to_string(level.number) + " exceeds the level file's limits");
    BinaryWriter w;
    String(w, level.geometryFile);
    String(w, level.defaultTexture);
    w.U32(static_cast<uint32_t>(level.objectGroups.size()));
    for (const auto& g : level.objectGroups) {
        // Group sizes are checked while writing. A failure throws away the partly filled writer,
        // so the caller never receives half a file.
        if (g.objects.size() > 150) throw std::invalid_argument("object group too large: " + g.texture);
        String(w, g.texture);
        w.U32(static_cast<uint32_t>(g.objects.size()));
        for (const auto& o : g.objects) {
            String(w, o.model);
            Vec(w, o.scale);
            Vec(w, o.rotation);
            Vec(w, o.position);
            w.U32(o.type);
        }
    }
    w.U32(static_cast<uint32_t>(level.pointsA.size()));
    for (const V3& p : level.pointsA) Vec(w, p);
    w.U32(static_cast<uint32_t>(level.pointsB.size()));
    for (const V3& p : level.pointsB) Vec(w, p);
    Vec(w, level.start);
    w.F32(level.startHeading);
    w.U32(static_cast<uint32_t>(level.creatureGroups.size()));
    for (const auto& g : level.creatureGroups) {
        if (g.creatures.size() > 50) throw std::invalid_argument("creature group too large: " + g.texture);
        String(w, g.texture);
        Vec(w, g.groupVector);
        w.U32(g.staticBodies);
        w.U32(g.kind);
        w.U32(static_cast<uint32_t>(g.creatures.size()));
        for (const auto& c : g.creatures) {
            String(w, c.model);
            Vec(w, c.scale);
            Vec(w, c.rotation);
            Vec(w, c.position);
        }
    }
    return w.Take();
}

// Here level is the level being played and map the design it is played on. They differ from level
// 5 on, so difficulty follows level while medal times and weather follow map.
std::string LevelParamsText(int level, const LevelDesign& map) {
    // Difficulty steps with the level; levels 5 to 7 go on climbing.
    const int d = std::clamp(level, 1, 7) - 1;
    // The first argument is the value at level 1 and the second the change per level. BlueBot
    // MaxVelo goes from 30 to 45 at level 4 and 60 at level 7; Banana Restore falls from 15 to 3.
    auto step = [d](float first, float perLevel) { return Num(first + perLevel * d); };
    // Levels 5 to 7 replay level 4's map with less time to spare.
    float squeeze = level > 4 ? 1.0f - 0.1f * (level - 4) : 1.0f;
    MedalTimes m = map.medals;
    // The limit stays at least a minute above silver, however much it is squeezed. With silver 135
    // and a limit of 360, level 7 gets 360 * 0.7 = 252, above the floor of 195.
    const float limit = std::max(m.silver + 60.0f, m.limit * squeeze);

    struct Key {
        const char* section;
        const char* key;
        std::string value;
    };
    // Chosen by the map's number, so levels 5 to 7 keep the storm of level 4's map.
    const bool dark = map.number == 3;
    const bool storm = map.number == 4;
    // Used for both the background and the fog, so that distant ground fades into the sky without
    // a visible edge.
    const int back[3] = {dark ? 150 : (storm ? 200 : 196), dark ? 152 : (storm ? 206 : 210),
                         dark ? 178 : (storm ? 218 : 228)};
    // Keep the keys of a section together: the loop below writes a header whenever the section
    // changes, so a stray key would open the same section twice. The last key, numAdd, grows from
    // 6 at level 1 to 14 at level 5 and stays there.
    std::vector<Key> keys = {
        {"Brakka", "Health", "100"},
        {"Brakka", "HitDelay", "1.5"},
        {"Brakka", "MaxVelo", "60"},
        {"Brakka", "JumpVelo", "50"},
        {"Brakka", "PunchVelo", "30"},
        {"Brakka", "PunchDelay", "0.3"},
        {"Brakka", "GunVelo", "20"},
        {"Brakka", "GunDelay", "0.9"},
        {"Brakka", "PunchPower", "10"},
        {"Brakka", "GunPower", "15"},
        {"Brakka", "LateralJump", "0.5"},
        {"Brakka", "AirMov", "0.25"},
        {"Brakka", "FallDamageSpeed", "100"},
        {"Brakka", "FallDamage", "0.1"},
        {"Brakka", "SnowDelay", "0.9"},
        {"BlueBot", "Health", "100"},
        {"BlueBot", "MaxVelo", step(30, 5)},
        {"BlueBot", "ViewDist", step(25, 5)},
        {"BlueBot", "FOV", step(45, 5)},
        {"BlueBot", "HitPower", step(5, 2.5f)},
        {"BlueBot", "GunPower", "15"},
        {"BlueBot", "MinTurn", "3"},
        {"BlueBot", "MaxTurn", "7"},
        {"RedBot", "Health", "500"},
        {"RedBot", "MaxVelo", step(35, 5)},
        {"RedBot", "ViewDist", step(30, 5)},
        {"RedBot", "FOV", step(45, 5)},
        {"RedBot", "HitPower", step(10, 2.5f)},
        {"RedBot", "GunPower", "15"},
        {"RedBot", "MinTurn", "3"},
        {"RedBot", "MaxTurn", "7"},
        {"GrimVorlak", "Health", "50"},
        {"GrimVorlak", "MaxVelo", step(8, 1.5f)},
        {"GrimVorlak", "ViewDist", step(40, 5)},
        {"GrimVorlak", "FOV", step(45, 5)},
        {"GrimVorlak", "HitPower", step(8, 2.5f)},
        {"GrimVorlak", "MinSwitchSec", "5"},
        {"GrimVorlak", "MaxSwitchSec", step(15, 2)},
        {"GrimVorlak", "MinTurn", "3"},
        {"GrimVorlak", "MaxTurn", "7"},
        {"Spider", "Health", "10"},
        {"Spider", "MaxVelo", step(20, 5)},
        {"Spider", "HitPower", step(6, 2)},
        {"Spider", "ViewRadius", step(12, 2)},
        {"Spider", "DropSpeed", step(15, 3)},
        {"Spider", "RiseSpeed", "10"},
        {"Spider", "HoldTime", step(2, 0.5f)},
        {"Spider", "MinTurn", "3"},
        {"Spider", "MaxTurn", "7"},
        {"Banana", "Restore", step(15, -2)},
        {"World", "Gravity", "-200"},
        {"World", "TossVelo", "50"},
        {"World", "BulletMass", "1"},
        {"World", "BulletVelo", "400"},
        {"World", "BulletLife", "1"},
        {"World", "DeadBodyDamage", "0"},
        {"World", "TimeLimit", Minutes(limit)},
        {"World", "TimeBarely", Minutes(m.barely)},
        {"World", "TimeSilver", Minutes(m.silver)},
        {"World", "TimeGold", Minutes(m.gold)},
        {"World", "TimePlatinum", Minutes(m.platinum)},
        {"World", "BackR", std::to_string(back[0])},
        {"World", "BackG", std::to_string(back[1])},
        {"World", "BackB", std::to_string(back[2])},
        {"World", "AmbientR", dark ? "0.5" : "0.65"},
        {"World", "AmbientG", dark ? "0.5" : "0.65"},
        {"World", "AmbientB", dark ? "0.6" : "0.7"},
        {"Camera", "FOV", "80"},
        {"Camera", "Near", "2"},
        {"Camera", "Far", "230"},
        {"Camera", "Fog", "1"},
        {"Camera", "FogNear", storm ? "40" : (dark ? "50" : "70")},
        {"Camera", "FogFar", storm ? "170" : (dark ? "180" : "210")},
        {"Camera", "FogDensity", "0.01"},
        {"Camera", "FogR", std::to_string(back[0])},
        {"Camera", "FogG", std::to_string(back[1])},
        {"Camera", "FogB", std::to_string(back[2])},
        {"Snow", "sizeMin", "0.6"},
        {"Snow", "sizeMax", "1.6"},
        {"Snow", "speedMax", storm ? "40" : "25"},
        {"Snow", "lifeMax", "8"},
        {"Snow", "heightAbove", "40"},
        {"Snow", "addInterval", "0.001"},
        {"Snow", "numAdd", std::to_string(6 + 2 * std::min(d, 4))},
    };
    std::ostringstream out;
    out << "; Brakka level " << level << " parameters";
    if (level > 4) out << " (plays the map of level 4)";
    out << "\n; FOV values are degrees; the World times are minutes.\n";
    const char* section = "";
    for (const Key& k : keys) {
        // Compares the text, not the pointers, since equal string literals need not share an
        // address. The empty start value makes the first key open its section.
        if (std::string(section) != k.section) {
            section = k.section;
            out << "\n[" << section << "]\n";
        }
        out << k.key << " = " << k.value << "\n";
    }
    return out.str();
}

}  // namespace content
