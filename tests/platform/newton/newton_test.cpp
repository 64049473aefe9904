// The physics kit on real Bullet: each scenario in a fresh world.
#include <Newton.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int g_allocs = 0;
int g_frees = 0;
long g_bytes = 0;

void* CountingAlloc(int size) {
    ++g_allocs;
    g_bytes += size;
    return std::malloc(size);
}

void CountingFree(void* p, int size) {
    ++g_frees;
    g_bytes -= size;
    std::free(p);
}

const dFloat kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Translation(dFloat* m, float x, float y, float z) {
    std::memcpy(m, kIdentity, sizeof(kIdentity));
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// Gravity (0, -10, 0) through the force callback, as the scene does it.
void GravityForce(const NewtonBody* body) {
    dFloat m, ix, iy, iz;
    NewtonBodyGetMassMatrix(body, &m, &ix, &iy, &iz);
    dFloat f[3] = {0, -10 * m, 0};
    NewtonBodyAddForce(body, f);
}

struct Counters {
    int begins = 0, processes = 0, ends = 0;
    int beginResult = 1, processResult = 1;
    int lastAttribute = 0;
    float maxNormalSpeed = 0;
    float normal[3] = {0, 0, 0};
    bool frictionOff = false;
};
Counters* g_counters = nullptr;

int Begin(const NewtonMaterial*, const NewtonBody*, const NewtonBody*) {
    ++g_counters->begins;
    return g_counters->beginResult;
}

int Process(const NewtonMaterial* m, const NewtonContact* c) {
    ++g_counters->processes;
    g_counters->lastAttribute = NewtonMaterialGetContactFaceAttribute(m);
    float s = NewtonMaterialGetContactNormalSpeed(m, c);
    if (s > g_counters->maxNormalSpeed) {
        g_counters->maxNormalSpeed = s;
        float p[3];
        NewtonMaterialGetContactPositionAndNormal(m, p, g_counters->normal);
    }
    if (g_counters->frictionOff) {
        NewtonMaterialSetContactFrictionState(m, 0, 0);
        NewtonMaterialSetContactFrictionState(m, 0, 1);
    }
    return g_counters->processResult;
}

void End(const NewtonMaterial*) {
    ++g_counters->ends;
}

class NewtonWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_counters = &counters;
        StartAfresh();
    }
    // Replaces the world by the one every test starts with: the counting
    // hooks, the counting callbacks on the default pair, a world 2,000 wide.
    void StartAfresh() {
        NewtonDestroy(world);
        world = NewtonCreate(CountingAlloc, CountingFree);
        ASSERT_NE(world, nullptr);
        int id = NewtonMaterialGetDefaultGroupID(world);
        NewtonMaterialSetCollisionCallback(world, id, id, nullptr, Begin, Process, End);
        dFloat lo[3] = {-1000, -1000, -1000}, hi[3] = {1000, 1000, 1000};
        NewtonSetWorldSize(world, lo, hi);
    }
    void TearDown() override {
        NewtonDestroy(world);
        g_counters = nullptr;
    }

    NewtonBody* Body(NewtonCollision* c, float mass, float x, float y, float z) {
        NewtonBody* b = NewtonCreateBody(world, c);
        NewtonReleaseCollision(world, c);
        dFloat m[16];
        Translation(m, x, y, z);
        NewtonBodySetMatrix(b, m);
        if (mass > 0) NewtonBodySetMassMatrix(b, mass, mass, mass, mass);
        return b;
    }
    NewtonBody* Sphere(float r, float mass, float x, float y, float z) {
        return Body(NewtonCreateSphere(world, r, r, r, nullptr), mass, x, y, z);
    }
    NewtonBody* Box(float w, float h, float d, float mass, float x, float y, float z) {
        return Body(NewtonCreateBox(world, w, h, d, nullptr), mass, x, y, z);
    }
    static float Y(const NewtonBody* b) {
        dFloat m[16];
        NewtonBodyGetMatrix(b, m);
        return m[13];
    }
    static std::vector<float> Vel(const NewtonBody* b) {
        std::vector<float> v(3);
        NewtonBodyGetVelocity(b, v.data());
        return v;
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) NewtonUpdate(world, 1.0f / 60);
    }

    NewtonWorld* world = nullptr;
    Counters counters;
};

TEST(NewtonAllocation, EveryBlockGoesThroughTheHooksAndComesBack) {
    g_allocs = g_frees = 0;
    g_bytes = 0;
    NewtonWorld* w = NewtonCreate(CountingAlloc, CountingFree);
    ASSERT_NE(w, nullptr);
    NewtonCollision* c = NewtonCreateBox(w, 1, 1, 1, nullptr);
    NewtonBody* b = NewtonCreateBody(w, c);
    NewtonReleaseCollision(w, c);
    NewtonBodySetMassMatrix(b, 1, 1, 1, 1);
    NewtonUpdate(w, 1.0f / 60);
    EXPECT_GT(g_allocs, 5);
    NewtonDestroy(w);
    EXPECT_EQ(g_allocs, g_frees);
    EXPECT_EQ(g_bytes, 0);
}

// A large floor of triangles at height h, one quad at a time.
void AddFloor(NewtonCollision* tree, float h, int cells) {
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const float x = -50 + 100.0f * i / cells, z = -50 + 100.0f * j / cells, d = 100.0f / cells;
            const float quad[] = {x, h, z, x, h, z + d, x + d, h, z + d, x + d, h, z};
            NewtonTreeCollisionAddFace(tree, 4, quad, 12, 1 + i);
        }
}

dFloat NearestFilter(const NewtonBody*, const dFloat*, int, void* user, dFloat f) {
    *static_cast<float*>(user) = std::min(*static_cast<float*>(user), f);
    return f;
}

// A world on the given hooks with room around the origin and a tree of
// cells x cells floor quads at height 0, built with welding; the tree is
// left to the caller.
NewtonWorld* WorldWithFloor(NewtonAllocMemory alloc, int cells, NewtonCollision** tree) {
    NewtonWorld* w = NewtonCreate(alloc, CountingFree);
    if (!w) return nullptr;
    dFloat lo[3] = {-1000, -1000, -1000}, hi[3] = {1000, 1000, 1000};
    NewtonSetWorldSize(w, lo, hi);
    *tree = NewtonCreateTreeCollision(w);
    NewtonTreeCollisionBeginBuild(*tree);
    AddFloor(*tree, 0, cells);
    NewtonTreeCollisionEndBuild(*tree, 1);
    return w;
}

// The fraction of the way down at which a ray from (10, 10, 10) to
// (10, -10, 10) first meets a body; 2 when it meets none.
float NearestDown(NewtonWorld* w) {
    float nearest = 2;
    const dFloat from[3] = {10, 10, 10}, to[3] = {10, -10, 10};
    NewtonWorldRayCast(w, from, to, NearestFilter, &nearest);
    return nearest;
}

// The height of a ball of radius 0.5 let go at (3, y, 3), after half a second.
float BallHeightAfterDrop(NewtonWorld* w, float y) {
    NewtonCollision* c = NewtonCreateSphere(w, 0.5f, 0.5f, 0.5f, nullptr);
    NewtonBody* ball = NewtonCreateBody(w, c);
    NewtonReleaseCollision(w, c);
    dFloat m[16];
    Translation(m, 3, y, 3);
    NewtonBodySetMatrix(ball, m);
    NewtonBodySetMassMatrix(ball, 1, 1, 1, 1);
    NewtonBodySetForceAndTorqueCallback(ball, GravityForce);
    for (int i = 0; i < 30; ++i) NewtonUpdate(w, 1.0f / 60);
    NewtonBodyGetMatrix(ball, m);
    return m[13];
}

// Whatever comes right after a large tree is built finds it whole: a ray, a
// step with a ball on it, a second build with other faces, its release, the
// world's end. Every block of it, made on whichever thread, goes through
// the world's hooks and comes back.
TEST(NewtonAllocation, ATreeIsWholeForWhateverComesRightAfterItsBuild) {
    enum Next { Ray, Step, Rebuild, Release, EndOfWorld };
    for (Next next : {Ray, Step, Rebuild, Release, EndOfWorld}) {
        SCOPED_TRACE(static_cast<int>(next));
        g_allocs = g_frees = 0;
        g_bytes = 0;
        NewtonCollision* tree = nullptr;
        NewtonWorld* w = WorldWithFloor(CountingAlloc, 160, &tree);
        ASSERT_NE(w, nullptr);
        if (next == Release) {
            NewtonReleaseCollision(w, tree);
            NewtonDestroy(w);
            EXPECT_EQ(g_allocs, g_frees);
            EXPECT_EQ(g_bytes, 0);
            continue;
        }
        NewtonCreateBody(w, tree);
        float floorHeight = 0;
        if (next == Rebuild) {
            NewtonTreeCollisionBeginBuild(tree);
            AddFloor(tree, 3, 120);
            NewtonTreeCollisionEndBuild(tree, 1);
            floorHeight = 3;
        }
        NewtonReleaseCollision(w, tree);
        if (next == Ray || next == Rebuild) {
            EXPECT_NEAR(NearestDown(w), (10 - floorHeight) / 20, 1e-4f);
        }
        if (next == Step || next == Rebuild) {
            EXPECT_NEAR(BallHeightAfterDrop(w, floorHeight + 0.6f), floorHeight + 0.5f, 0.03f);
        }
        NewtonDestroy(w);
        EXPECT_GT(g_allocs, 5);
        EXPECT_EQ(g_allocs, g_frees);
        EXPECT_EQ(g_bytes, 0);
    }
}

// Hooks that refuse every block asked for on any thread but the test's own.
std::thread::id g_hookThread;
void* OwnThreadAlloc(int size) {
    if (std::this_thread::get_id() != g_hookThread) return nullptr;
    return CountingAlloc(size);
}

// A tree whose box tree runs out of memory is a body that touches nothing:
// a ray passes, a ball falls through, and every block comes back.
TEST(NewtonAllocation, ATreeWhoseBoxTreeFindsNoRoomTouchesNothing) {
    g_allocs = g_frees = 0;
    g_bytes = 0;
    g_hookThread = std::this_thread::get_id();
    NewtonCollision* tree = nullptr;
    NewtonWorld* w = WorldWithFloor(OwnThreadAlloc, 40, &tree);
    ASSERT_NE(w, nullptr);
    NewtonCreateBody(w, tree);
    NewtonReleaseCollision(w, tree);
    EXPECT_EQ(NearestDown(w), 2);
    EXPECT_LT(BallHeightAfterDrop(w, 0.6f), 0.0f);
    NewtonDestroy(w);
    EXPECT_EQ(g_allocs, g_frees);
    EXPECT_EQ(g_bytes, 0);
}

// Bodies made and destroyed over and over use the same room: a destroyed
// body's place is taken by the next one made.
TEST(NewtonAllocation, DestroyedBodiesLeaveTheirRoomToTheNext) {
    g_allocs = g_frees = 0;
    g_bytes = 0;
    NewtonWorld* w = NewtonCreate(CountingAlloc, CountingFree);
    ASSERT_NE(w, nullptr);
    NewtonCollision* c = NewtonCreateBox(w, 1, 1, 1, nullptr);
    std::vector<long> inUse;
    for (int round = 0; round < 3; ++round) {
        std::vector<NewtonBody*> made;
        for (int i = 0; i < 600; ++i) made.push_back(NewtonCreateBody(w, c));
        NewtonUpdate(w, 1.0f / 60);
        for (NewtonBody* b : made) NewtonDestroyBody(w, b);
        NewtonUpdate(w, 1.0f / 60);
        inUse.push_back(g_bytes);
    }
    EXPECT_EQ(inUse[1], inUse[0]);
    EXPECT_EQ(inUse[2], inUse[0]);
    NewtonReleaseCollision(w, c);
    NewtonDestroy(w);
    EXPECT_EQ(g_bytes, 0);
}

TEST_F(NewtonWorldTest, OneUpdateIsOneStepClampedTo60Hz) {
    struct Case {
        float dt;
        float expectedStep;
    } cases[] = {{0.05f, 1.0f / 60}, {1.0f / 60, 1.0f / 60}, {0.01f, 0.01f},
                 {0.0005f, 0.001f},  {-1.0f, 0.001f},        {NAN, 0.001f}};
    for (const Case& c : cases) {
        NewtonBody* b = Sphere(0.5f, 2, 0, 100, 0);
        NewtonBodySetForceAndTorqueCallback(b, GravityForce);
        NewtonUpdate(world, c.dt);
        EXPECT_NEAR(Vel(b)[1], -10 * c.expectedStep, 1e-5) << "dt " << c.dt;
        NewtonDestroyBody(world, b);
    }
}

int g_moves[2];
void CountMoves(const NewtonBody* b, const dFloat*) {
    ++g_moves[*(int*)NewtonBodyGetUserData(b)];
}

TEST_F(NewtonWorldTest, TransformCallbackOnlyForBodiesThatMoved) {
    g_moves[0] = g_moves[1] = 0;
    int ids[2] = {0, 1};
    NewtonBody* falling = Sphere(0.5f, 1, 0, 10, 0);
    NewtonBody* resting = Sphere(0.5f, 1, 5, 10, 0);
    NewtonBodySetUserData(falling, &ids[0]);
    NewtonBodySetUserData(resting, &ids[1]);
    NewtonBodySetTransformCallback(falling, CountMoves);
    NewtonBodySetTransformCallback(resting, CountMoves);
    NewtonBodySetForceAndTorqueCallback(falling, GravityForce);
    Run(3);
    EXPECT_EQ(g_moves[0], 3);
    EXPECT_EQ(g_moves[1], 0);
}

TEST_F(NewtonWorldTest, BeginRunsWhenBoxesOverlapBeforeShapesTouch) {
    // Spheres 2.12 apart (radii 1): boxes overlap, shapes do not.
    Sphere(1, 1, 0, 0, 0);
    Sphere(1, 1, 1.5f, 1.5f, 0);
    NewtonUpdate(world, 1.0f / 60);
    EXPECT_EQ(counters.begins, 1);
    EXPECT_EQ(counters.processes, 0);
    EXPECT_EQ(counters.ends, 1);
}

TEST_F(NewtonWorldTest, NoBeginWhenOnlyEnlargedBoxesOverlap) {
    Sphere(1, 1, 0, 0, 0);
    Sphere(1, 1, 2.03f, 0, 0);  // 0.03 apart: inside Bullet's pair margin
    NewtonUpdate(world, 1.0f / 60);
    EXPECT_EQ(counters.begins, 0);
}

struct RejectCase {
    const char* name;
    int beginResult;
    int processResult;
    bool collidable;
    bool fallsThrough;
};

// More bodies touching at once than the world pools contacts for: every one
// of them still rests on the floor.
TEST_F(NewtonWorldTest, MoreTouchingPairsThanThePoolHoldsAllCollide) {
    Box(200, 1, 200, 0, 0, 0, 0);
    std::vector<NewtonBody*> balls;
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k < 40; ++k) {
            NewtonBody* ball = Sphere(0.5f, 1, -78.0f + 4.0f * i, 1.2f, -78.0f + 4.0f * k);
            NewtonBodySetForceAndTorqueCallback(ball, GravityForce);
            balls.push_back(ball);
        }
    Run(60);
    int resting = 0;
    for (NewtonBody* b : balls)
        if (std::fabs(Y(b) - 1.0f) < 0.05f) ++resting;
    EXPECT_EQ(resting, static_cast<int>(balls.size()));
}

TEST_F(NewtonWorldTest, RejectionTable) {
    const RejectCase cases[] = {
        {"accepted", 1, 1, true, false},
        {"begin rejects", 0, 1, true, true},
        {"process rejects", 1, 0, true, true},
        {"not collidable", 1, 1, false, true},
    };
    for (const RejectCase& c : cases) {
        NewtonWorld* fresh = NewtonCreate(CountingAlloc, CountingFree);
        std::swap(fresh, world);
        int id = NewtonMaterialGetDefaultGroupID(world);
        NewtonMaterialSetCollisionCallback(world, id, id, nullptr, Begin, Process, End);
        NewtonMaterialSetDefaultCollidable(world, id, id, c.collidable ? 1 : 0);
        counters = Counters();
        counters.beginResult = c.beginResult;
        counters.processResult = c.processResult;
        Box(10, 1, 10, 0, 0, 0, 0);
        NewtonBody* ball = Sphere(0.5f, 1, 0, 1.2f, 0);
        NewtonBodySetForceAndTorqueCallback(ball, GravityForce);
        Run(90);
        if (c.fallsThrough)
            EXPECT_LT(Y(ball), -1.0f) << c.name;
        else
            EXPECT_NEAR(Y(ball), 1.0f, 0.05f) << c.name;
        std::swap(fresh, world);
        NewtonDestroy(fresh);
    }
}

TEST_F(NewtonWorldTest, ContactNormalPointsTowardBody0AndSpeedIsApproach) {
    NewtonBody* ground = Box(10, 1, 10, 0, 0, 0, 0);
    NewtonBody* ball = Sphere(0.5f, 1, 0, 0.995f, 0);
    (void)ground;
    dFloat v[3] = {0, -3, 0};
    NewtonBodySetVelocity(ball, v);
    struct Seen {
        float speed = 0;
        float ny = 0;
        bool ballFirst = false;
    };
    static Seen seen;
    static const NewtonBody* ballBody;
    seen = Seen();
    ballBody = ball;
    int id = NewtonMaterialGetDefaultGroupID(world);
    NewtonMaterialSetCollisionCallback(
        world, id, id, nullptr,
        [](const NewtonMaterial*, const NewtonBody* b0, const NewtonBody*) {
            seen.ballFirst = b0 == ballBody;
            return 1;
        },
        [](const NewtonMaterial* m, const NewtonContact* c) {
            float p[3], n[3];
            NewtonMaterialGetContactPositionAndNormal(m, p, n);
            seen.speed = NewtonMaterialGetContactNormalSpeed(m, c);
            seen.ny = n[1];
            return 1;
        },
        nullptr);
    NewtonUpdate(world, 1.0f / 60);
    EXPECT_NEAR(seen.speed, 3.0f, 0.01f);
    EXPECT_NEAR(seen.ny, seen.ballFirst ? 1.0f : -1.0f, 1e-3f);
}

TEST_F(NewtonWorldTest, TreeFacesCarryTheirAttributes) {
    NewtonCollision* tree = NewtonCreateTreeCollision(world);
    NewtonTreeCollisionBeginBuild(tree);
    // Two quads side by side, attributes 7 (x < 0) and 1009 (x > 0).
    const float left[] = {-10, 0, -5, -10, 0, 5, 0, 0, 5, 0, 0, -5};
    const float right[] = {0, 0, -5, 0, 0, 5, 10, 0, 5, 10, 0, -5};
    NewtonTreeCollisionAddFace(tree, 4, left, 12, 7);
    NewtonTreeCollisionAddFace(tree, 4, right, 12, 1009);
    NewtonTreeCollisionEndBuild(tree, 1);
    NewtonBody* level = NewtonCreateBody(world, tree);
    NewtonReleaseCollision(world, tree);
    NewtonBodySetUserData(level, nullptr);

    struct Case {
        float x;
        int attribute;
    } cases[] = {{-4, 7}, {4, 1009}};
    for (const Case& c : cases) {
        counters = Counters();
        NewtonBody* ball = Sphere(0.5f, 1, c.x, 0.6f, 0);
        NewtonBodySetForceAndTorqueCallback(ball, GravityForce);
        Run(20);
        EXPECT_GT(counters.processes, 0);
        EXPECT_EQ(counters.lastAttribute, c.attribute);
        EXPECT_NEAR(Y(ball), 0.5f, 0.03f);
        NewtonDestroyBody(world, ball);
    }
}

struct RayLog {
    std::vector<const NewtonBody*> bodies;
    std::vector<float> fractions;
    std::vector<int> ids;
    const NewtonBody* accept = nullptr;  // the only body that shortens the ray
};

dFloat LogFilter(const NewtonBody* b, const dFloat*, int id, void* user, dFloat f) {
    RayLog* log = static_cast<RayLog*>(user);
    log->bodies.push_back(b);
    log->fractions.push_back(f);
    log->ids.push_back(id);
    return b == log->accept ? f : 1.5f;
}

TEST_F(NewtonWorldTest, RayCastCallsTheFilterOncePerBodyAndShortens) {
    NewtonBody* near = Box(1, 1, 1, 0, 2, 0, 0);  // hit at x = 1.5: fraction 0.15
    NewtonBody* mid = Box(1, 1, 1, 0, 5, 0, 0);   // x = 4.5: 0.45
    NewtonBody* far = Box(1, 1, 1, 0, 8, 0, 0);   // x = 7.5: 0.75
    dFloat p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0};
    RayLog all;
    NewtonWorldRayCast(world, p0, p1, LogFilter, &all);
    ASSERT_EQ(all.bodies.size(), 3u);
    EXPECT_NEAR(all.fractions[0], 0.15f, 1e-3f);
    EXPECT_NEAR(all.fractions[2], 0.75f, 1e-3f);

    RayLog shortened;
    shortened.accept = mid;
    NewtonWorldRayCast(world, p0, p1, LogFilter, &shortened);
    // The near box is reported, the mid one shortens the ray, the far one is past the end.
    ASSERT_EQ(shortened.bodies.size(), 2u);
    EXPECT_EQ(shortened.bodies[0], near);
    EXPECT_EQ(shortened.bodies[1], mid);
    (void)far;
}

struct PlacedRayCase {
    const char* name;
    float startX, startY;  // where the box stood at the last update
    bool via;              // placed at (20, 0, 0) on the way
    float endX, endY;      // where it is placed last, before the ray
    float hitFraction;     // along the ray from (0, 0, 0) to (10, 0, 0); 0: no hit
};

// A ray cast right after a body is placed by hand, before any update, sees
// it where it was placed last.
TEST_F(NewtonWorldTest, RayCastSeesABodyWhereItWasPlacedLast) {
    const PlacedRayCase cases[] = {
        {"moved onto the ray", 5, 20, false, 8, 0, 0.75f},
        {"moved off the ray", 5, 0, false, 5, 20, 0},
        {"moved onto the ray by way of elsewhere", 5, 20, true, 5, 0, 0.45f},
        {"moved elsewhere and back", 5, 0, true, 5, 0, 0.45f},
    };
    for (const PlacedRayCase& c : cases) {
        NewtonBody* box = Box(1, 1, 1, 0, c.startX, c.startY, 0);
        Run(3);
        dFloat m[16];
        if (c.via) {
            Translation(m, 20, 0, 0);
            NewtonBodySetMatrix(box, m);
        }
        Translation(m, c.endX, c.endY, 0);
        NewtonBodySetMatrix(box, m);
        dFloat p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0};
        RayLog log;
        NewtonWorldRayCast(world, p0, p1, LogFilter, &log);
        if (c.hitFraction > 0) {
            ASSERT_EQ(log.bodies.size(), 1u) << c.name;
            EXPECT_NEAR(log.fractions[0], c.hitFraction, 1e-3f) << c.name;
        } else {
            EXPECT_TRUE(log.bodies.empty()) << c.name;
        }
        NewtonDestroyBody(world, box);
    }
}

TEST_F(NewtonWorldTest, RayCastReportsTreeFaceAttribute) {
    NewtonCollision* tree = NewtonCreateTreeCollision(world);
    NewtonTreeCollisionBeginBuild(tree);
    const float tri[] = {-5, 0, -5, 0, 0, 5, 5, 0, -5};
    NewtonTreeCollisionAddFace(tree, 3, tri, 12, 42);
    NewtonTreeCollisionEndBuild(tree, 0);
    NewtonCreateBody(world, tree);
    NewtonReleaseCollision(world, tree);
    dFloat p0[3] = {0, 4, 0}, p1[3] = {0, -4, 0};
    RayLog log;
    NewtonWorldRayCast(world, p0, p1, LogFilter, &log);
    ASSERT_EQ(log.ids.size(), 1u);
    EXPECT_EQ(log.ids[0], 42);
    EXPECT_NEAR(log.fractions[0], 0.5f, 1e-4f);
}

TEST_F(NewtonWorldTest, ImpulseGivesTheVelocityChangeAtThePoint) {
    NewtonBody* b = Box(1, 2, 3, 0, 0, 0, 0);
    NewtonBodySetMassMatrix(b, 2, 0.5f, 1.5f, 2.5f);
    dFloat centre[3] = {0, 0, 0}, dv[3] = {1, -2, 3};
    NewtonAddBodyImpulse(b, dv, centre);
    std::vector<float> v = Vel(b);
    EXPECT_FLOAT_EQ(v[0], 1);
    EXPECT_FLOAT_EQ(v[1], -2);
    EXPECT_FLOAT_EQ(v[2], 3);

    // Off the centre: the point's own velocity changes by dv.
    NewtonBody* c = Box(1, 1, 1, 0, 0, 10, 0);
    NewtonBodySetMassMatrix(c, 1, 0.2f, 0.3f, 0.4f);
    dFloat point[3] = {0.5f, 10.5f, 0}, dv2[3] = {0, 0, 1};
    NewtonAddBodyImpulse(c, dv2, point);
    std::vector<float> lin = Vel(c);
    float w[3];
    NewtonBodyGetOmega(c, w);
    const float r[3] = {0.5f, 0.5f, 0};
    float vp[3] = {lin[0] + w[1] * r[2] - w[2] * r[1], lin[1] + w[2] * r[0] - w[0] * r[2],
                   lin[2] + w[0] * r[1] - w[1] * r[0]};
    EXPECT_NEAR(vp[0], 0, 1e-4f);
    EXPECT_NEAR(vp[1], 0, 1e-4f);
    EXPECT_NEAR(vp[2], 1, 1e-4f);
}

TEST_F(NewtonWorldTest, MassRules) {
    struct Case {
        float mass, ixx;
        float reportedMass, reportedIxx;
    } cases[] = {
        {0.005f, 1, 0, 0},  // tiny: static, reported as 0
        {-2, 1, 2, 1},      // absolute value
        {1, 1000, 1, 100},  // inertia clamped to 100 x mass
        {1, 0, 1, 0.01f},   // and to 0.01 x mass
    };
    for (const Case& c : cases) {
        NewtonBody* b = Sphere(0.5f, 0, 0, 0, 0);
        NewtonBodySetMassMatrix(b, c.mass, c.ixx, c.ixx, c.ixx);
        dFloat m, ix, iy, iz;
        NewtonBodyGetMassMatrix(b, &m, &ix, &iy, &iz);
        EXPECT_FLOAT_EQ(m, c.reportedMass) << c.mass;
        EXPECT_FLOAT_EQ(ix, c.reportedIxx) << c.mass;
        NewtonDestroyBody(world, b);
    }
    // A static body ignores impulses.
    NewtonBody* s = Sphere(0.5f, 0, 0, 0, 0);
    NewtonBodySetMassMatrix(s, 0.001f, 1, 1, 1);
    dFloat p[3] = {0, 0, 0}, dv[3] = {5, 0, 0};
    NewtonAddBodyImpulse(s, dv, p);
    EXPECT_FLOAT_EQ(Vel(s)[0], 0);
}

TEST_F(NewtonWorldTest, UpVectorJointKeepsTheBodyUpright) {
    Box(40, 1, 40, 0, 0, -0.5f, 0);
    NewtonBody* b = Box(0.5f, 2, 0.5f, 1, 0, 1.05f, 0);
    NewtonBodySetForceAndTorqueCallback(b, GravityForce);
    dFloat pin[3] = {0, 1, 0};
    NewtonJoint* j = NewtonConstraintCreateUpVector(world, pin, b);
    ASSERT_NE(j, nullptr);
    // A push high up would topple a free body, and a spin about y stays free.
    dFloat push[3] = {4, 0, 0}, top[3] = {0, 2, 0};
    NewtonAddBodyImpulse(b, push, top);
    dFloat spin[3] = {0, 3, 0};
    NewtonBodySetOmega(b, spin);
    Run(120);
    dFloat m[16];
    NewtonBodyGetMatrix(b, m);
    EXPECT_GT(m[5], 0.995f);  // the body's y axis still points up
    dFloat got[3];
    NewtonUpVectorGetPin(j, got);
    EXPECT_FLOAT_EQ(got[1], 1);

    // Without the joint the same push topples it.
    NewtonBody* free = Box(0.5f, 2, 0.5f, 1, 10, 1.05f, 0);
    NewtonBodySetForceAndTorqueCallback(free, GravityForce);
    top[0] = 10;
    NewtonAddBodyImpulse(free, push, top);
    Run(120);
    NewtonBodyGetMatrix(free, m);
    EXPECT_LT(m[5], 0.5f);
}

TEST_F(NewtonWorldTest, EllipsoidIsExact) {
    NewtonCollision* e = NewtonCreateSphere(world, 1, 2, 3, nullptr);
    dFloat lo[3], hi[3];
    NewtonCollisionCalculateAABB(e, kIdentity, lo, hi);
    EXPECT_NEAR(hi[0], 1, 1e-5f);
    EXPECT_NEAR(hi[1], 2, 1e-5f);
    EXPECT_NEAR(hi[2], 3, 1e-5f);
    // Turned 90 degrees about z: x and y swap.
    const dFloat rotZ[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    NewtonCollisionCalculateAABB(e, rotZ, lo, hi);
    EXPECT_NEAR(hi[0], 2, 1e-5f);
    EXPECT_NEAR(hi[1], 1, 1e-5f);
    // Turned 45 degrees about z: the exact half extent is sqrt((1 + 4) / 2).
    const float c = std::sqrt(0.5f);
    const dFloat rot45[16] = {c, c, 0, 0, -c, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    NewtonCollisionCalculateAABB(e, rot45, lo, hi);
    EXPECT_NEAR(hi[0], std::sqrt(2.5f), 1e-3f);
    NewtonReleaseCollision(world, e);

    // Resting on the floor it stands on its lowest point, ry above.
    Box(20, 1, 20, 0, 0, -0.5f, 0);
    NewtonBody* b = Body(NewtonCreateSphere(world, 0.5f, 1.0f, 0.5f, nullptr), 1, 0, 1.1f, 0);
    NewtonBodySetForceAndTorqueCallback(b, GravityForce);
    Run(120);
    EXPECT_NEAR(Y(b), 1.0f, 0.02f);
}

TEST_F(NewtonWorldTest, ConvexHullIsExactAndRefusesCloudsItCannotPlace) {
    const float cube[] = {-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1, 0, 0, 0};
    NewtonCollision* hull = NewtonCreateConvexHull(world, 9, cube, 12, nullptr);
    ASSERT_NE(hull, nullptr);
    dFloat lo[3], hi[3];
    NewtonCollisionCalculateAABB(hull, kIdentity, lo, hi);
    EXPECT_NEAR(lo[0], -1, 2e-4f);
    EXPECT_NEAR(hi[2], 1, 2e-4f);

    const float bad[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, NAN};
    const float huge[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, INFINITY, 0, 1};
    EXPECT_EQ(NewtonCreateConvexHull(world, 4, bad, 12, nullptr), nullptr);
    EXPECT_EQ(NewtonCreateConvexHull(world, 4, huge, 12, nullptr), nullptr);
    EXPECT_EQ(NewtonCreateConvexHull(world, 0, cube, 12, nullptr), nullptr);
    EXPECT_EQ(NewtonCreateConvexHull(world, 4, cube, 8, nullptr), nullptr);

    // The modifier scales and shifts the hull.
    NewtonCollision* mod = NewtonCreateConvexHullModifier(world, hull);
    ASSERT_NE(mod, nullptr);
    dFloat m[16] = {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
    NewtonConvexHullModifierSetMatrix(mod, m);
    NewtonCollisionCalculateAABB(mod, kIdentity, lo, hi);
    EXPECT_NEAR(lo[0], 1, 1e-3f);
    EXPECT_NEAR(hi[0], 5, 1e-3f);
    EXPECT_NEAR(hi[1], 0.5f, 1e-3f);
    dFloat back[16];
    NewtonConvexHullModifierGetMatrix(mod, back);
    EXPECT_EQ(std::memcmp(back, m, sizeof(m)), 0);
    NewtonReleaseCollision(world, hull);
    NewtonReleaseCollision(world, mod);
}

// Hulls made from one cloud have the same points, while any hull of it
// lives and after; a cloud that differs in one coordinate of one point gets
// its own hull, and the same points at another stride are the same cloud.
TEST_F(NewtonWorldTest, EachHullIsTheHullOfItsOwnCloud) {
    const std::vector<float> cube = {-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1,
                                     -1, -1, 1,  1, -1, 1,  -1, 1, 1,  1, 1, 1};
    auto moved = [&](int point, int axis, float value) {
        std::vector<float> out = cube;
        out[point * 3 + axis] = value;
        return out;
    };
    std::vector<float> wide;  // the cube's points four floats apart
    for (int i = 0; i < 8; ++i) wide.insert(wide.end(), {cube[i * 3], cube[i * 3 + 1], cube[i * 3 + 2], 99.0f});
    const std::vector<float> quad = {0, 2, 0, 4, 2, 0, 4, 2, 3, 0, 2, 3};
    struct Case {
        const char* what;
        std::vector<float> points;
        int stride;
        float lo[3], hi[3];
    };
    const Case cases[] = {
        {"the cube", cube, 12, {-1, -1, -1}, {1, 1, 1}},
        {"the cube again", cube, 12, {-1, -1, -1}, {1, 1, 1}},
        {"its last corner's z moved out", moved(7, 2, 3), 12, {-1, -1, -1}, {1, 1, 3}},
        {"its last corner's y moved out", moved(7, 1, 4), 12, {-1, -1, -1}, {1, 4, 1}},
        {"its first corner's x moved out", moved(0, 0, -2), 12, {-2, -1, -1}, {1, 1, 1}},
        {"its middle corner's z moved out", moved(4, 2, 5), 12, {-1, -1, -1}, {1, 1, 5}},
        {"the cube at a 16-byte stride", wide, 16, {-1, -1, -1}, {1, 1, 1}},
        {"a flat quad", quad, 12, {0, 1.975f, 0}, {4, 2.025f, 3}},
        {"the flat quad again", quad, 12, {0, 1.975f, 0}, {4, 2.025f, 3}},
        {"the cube once more", cube, 12, {-1, -1, -1}, {1, 1, 1}},
    };
    auto check = [](NewtonCollision* hull, const Case& c) {
        ASSERT_NE(hull, nullptr);
        dFloat lo[3], hi[3];
        NewtonCollisionCalculateAABB(hull, kIdentity, lo, hi);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], c.lo[k], 2e-3f) << k;
            EXPECT_NEAR(hi[k], c.hi[k], 2e-3f) << k;
        }
    };
    auto make = [&](NewtonWorld* w, const Case& c) {
        return NewtonCreateConvexHull(w, static_cast<int>(c.points.size() * 4 / c.stride), c.points.data(), c.stride,
                                      nullptr);
    };
    // All alive together.
    std::vector<NewtonCollision*> hulls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hulls.push_back(make(world, c));
        check(hulls.back(), c);
    }
    // One after another, each gone before the next is made.
    for (NewtonCollision* hull : hulls) NewtonReleaseCollision(world, hull);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", alone");
        NewtonCollision* hull = make(world, c);
        check(hull, c);
        NewtonReleaseCollision(world, hull);
    }
    // In a second world, while the first world's hull of the cloud lives, and
    // after the second world is gone.
    NewtonCollision* kept = make(world, cases[0]);
    NewtonWorld* other = NewtonCreate(nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", second world");
        NewtonCollision* hull = make(other, c);
        check(hull, c);
        NewtonBody* body = NewtonCreateBody(other, hull);
        NewtonReleaseCollision(other, hull);
        EXPECT_NE(body, nullptr);
    }
    NewtonDestroy(other);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", after the second world");
        NewtonCollision* hull = make(world, c);
        check(hull, c);
        NewtonReleaseCollision(world, hull);
    }
    check(kept, cases[0]);
    NewtonReleaseCollision(world, kept);
}

// Clouds of as many points as one seen before (a model placed again at
// another size) are still each the hull of all their own points: the same
// cloud scaled and turned, its points in another order, and with a point
// that was inside before now far outside. Each hull's box is the box of its
// points.
TEST_F(NewtonWorldTest, CloudsOfOneSizeEachGetTheirOwnHull) {
    constexpr int kPoints = 300;
    std::vector<float> ball;  // points on and inside a lumpy ball
    for (int i = 0; i < kPoints; ++i) {
        const float t = static_cast<float>(i) * 2.39996f, h = 1.0f - 2.0f * (i + 0.5f) / kPoints;
        const float r = (i % 3 == 0 ? 0.6f : 1.0f) * (1.0f + 0.15f * std::sin(5.0f * t)), ring = std::sqrt(1 - h * h);
        ball.insert(ball.end(), {r * ring * std::cos(t), r * h, r * ring * std::sin(t)});
    }
    // Scaled along the axes, then turned about x, y and z in that order.
    auto placed = [](std::vector<float> cloud, float x, float y, float z, float ax, float ay, float az) {
        for (size_t i = 0; i < cloud.size(); i += 3) {
            float p[3] = {cloud[i] * x, cloud[i + 1] * y, cloud[i + 2] * z};
            float q[3] = {p[0], p[1] * std::cos(ax) - p[2] * std::sin(ax), p[1] * std::sin(ax) + p[2] * std::cos(ax)};
            float u[3] = {q[0] * std::cos(ay) + q[2] * std::sin(ay), q[1], -q[0] * std::sin(ay) + q[2] * std::cos(ay)};
            cloud[i] = u[0] * std::cos(az) - u[1] * std::sin(az);
            cloud[i + 1] = u[0] * std::sin(az) + u[1] * std::cos(az);
            cloud[i + 2] = u[2];
        }
        return cloud;
    };
    std::vector<float> reversed;
    for (int i = kPoints - 1; i >= 0; --i) reversed.insert(reversed.end(), {ball[i * 3], ball[i * 3 + 1], ball[i * 3 + 2]});
    std::vector<float> poked = ball;  // point 3 lies inside the ball (r 0.6); now far out
    poked[3 * 3] = 0.1f, poked[3 * 3 + 1] = 0.0f, poked[3 * 3 + 2] = 4.0f;
    struct Case {
        const char* what;
        std::vector<float> points;
    };
    const Case cases[] = {
        {"the ball", ball},
        {"scaled", placed(ball, 2, 0.5f, 3, 0, 0, 0)},
        {"scaled otherwise", placed(ball, 0.3f, 4, 1, 0, 0, 0)},
        {"turned", placed(ball, 1, 1, 1, 0.7f, 0.2f, 0)},
        {"scaled and turned", placed(ball, 2, 1, 0.5f, 2.0f, 0.3f, 1.3f)},
        {"the points in reverse order", reversed},
        {"an inner point moved far out", poked},
        {"that, scaled", placed(poked, 0.5f, 2, 1.5f, 0, 0, 0)},
        {"that, turned", placed(poked, 1, 1, 1, 0, 1.1f, 0.4f)},
        {"the ball again", ball},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewtonCollision* hull = NewtonCreateConvexHull(world, kPoints, c.points.data(), 12, nullptr);
        ASSERT_NE(hull, nullptr);
        dFloat lo[3], hi[3];
        NewtonCollisionCalculateAABB(hull, kIdentity, lo, hi);
        for (int k = 0; k < 3; ++k) {
            float want_lo = 1e9f, want_hi = -1e9f;
            for (int i = 0; i < kPoints; ++i)
                want_lo = std::min(want_lo, c.points[i * 3 + k]), want_hi = std::max(want_hi, c.points[i * 3 + k]);
            EXPECT_NEAR(lo[k], want_lo, 2e-3f) << k;
            EXPECT_NEAR(hi[k], want_hi, 2e-3f) << k;
        }
        NewtonReleaseCollision(world, hull);
    }
}

// A cloud that spans no volume (a quad, a triangle, a line, one point) gets a
// thin slab around its points: its outline exact, a small depth along the
// directions it does not span.
TEST_F(NewtonWorldTest, FlatThinAndPointCloudsGetAThinSlab) {
    struct Case {
        const char* what;
        std::vector<float> points;
        float lo[3], hi[3];  // the points' own box
    };
    const Case cases[] = {
        {"quad in the xz plane", {0, 2, 0, 4, 2, 0, 4, 2, 3, 0, 2, 3}, {0, 2, 0}, {4, 2, 3}},
        {"triangle in the xy plane", {0, 0, 1, 2, 0, 1, 0, 2, 1}, {0, 0, 1}, {2, 2, 1}},
        {"two triangles of one quad, shared corners repeated",
         {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0},
         {0, 0, 0},
         {1, 1, 0}},
        {"line along x", {-1, 0, 0, 1, 0, 0, 3, 0, 0}, {-1, 0, 0}, {3, 0, 0}},
        {"two points", {0, 5, 0, 0, 6, 0}, {0, 5, 0}, {0, 6, 0}},
        {"one point", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {"one point many times", {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.points.size() / 3);
        NewtonCollision* slab = NewtonCreateConvexHull(world, n, c.points.data(), 12, nullptr);
        ASSERT_NE(slab, nullptr);
        dFloat lo[3], hi[3];
        NewtonCollisionCalculateAABB(slab, kIdentity, lo, hi);
        for (int k = 0; k < 3; ++k) {
            if (c.hi[k] > c.lo[k]) {
                // Spanned: exact.
                EXPECT_NEAR(lo[k], c.lo[k], 1e-3f) << k;
                EXPECT_NEAR(hi[k], c.hi[k], 1e-3f) << k;
            } else {
                // Not spanned: a thin depth, centred on the points.
                EXPECT_GT(hi[k] - lo[k], 0.005f) << k;
                EXPECT_LT(hi[k] - lo[k], 0.1f) << k;
                EXPECT_NEAR((hi[k] + lo[k]) * 0.5f, c.lo[k], 1e-4f) << k;
            }
        }
        NewtonReleaseCollision(world, slab);
    }
}

// A flat quad as a static body holds what falls on it: it has contacts like
// any other body.
TEST_F(NewtonWorldTest, ABoxRestsOnAFlatQuad) {
    const float quad[] = {-5, 1, -5, 5, 1, -5, 5, 1, 5, -5, 1, 5};
    NewtonCollision* slab = NewtonCreateConvexHull(world, 4, quad, 12, nullptr);
    ASSERT_NE(slab, nullptr);
    Body(slab, 0, 0, 0, 0);
    NewtonBody* box = Box(1, 1, 1, 1, 0, 3, 0);
    NewtonBodySetForceAndTorqueCallback(box, GravityForce);
    Run(240);
    // On the quad's top: y = 1 plus half the slab's small depth, plus the box's half height.
    EXPECT_GT(Y(box), 1.5f - 0.01f);
    EXPECT_LT(Y(box), 1.5f + 0.1f);
    EXPECT_GT(counters.begins, 0);
}

TEST_F(NewtonWorldTest, CylinderOffsetTurnsItsAxis) {
    // Roll pi/2: the cylinder's x axis onto y.
    const dFloat roll[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    NewtonCollision* c = NewtonCreateCylinder(world, 0.5f, 4, roll);
    dFloat lo[3], hi[3];
    NewtonCollisionCalculateAABB(c, kIdentity, lo, hi);
    EXPECT_NEAR(hi[1], 2, 1e-4f);
    EXPECT_NEAR(hi[0], 0.5f, 1e-4f);
    NewtonReleaseCollision(world, c);
}

TEST_F(NewtonWorldTest, FreezeStopsAndSettersWake) {
    NewtonBody* b = Sphere(0.5f, 1, 0, 10, 0);
    NewtonBodySetForceAndTorqueCallback(b, GravityForce);
    Run(5);
    NewtonWorldFreezeBody(world, b);
    float y = Y(b);
    Run(10);
    EXPECT_FLOAT_EQ(Y(b), y);
    EXPECT_FLOAT_EQ(Vel(b)[1], 0);
    dFloat v[3] = {1, 0, 0};
    NewtonBodySetVelocity(b, v);  // wakes
    Run(1);
    EXPECT_GT(std::fabs(Y(b) - y), 0.0f);
    EXPECT_EQ(NewtonBodyGetAutoFreeze(b), 1);
}

TEST_F(NewtonWorldTest, FrictionOffLetsABodySlide) {
    struct Case {
        bool frictionOff;
        bool slides;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        NewtonWorld* fresh = NewtonCreate(CountingAlloc, CountingFree);
        std::swap(fresh, world);
        int id = NewtonMaterialGetDefaultGroupID(world);
        NewtonMaterialSetCollisionCallback(world, id, id, nullptr, Begin, Process, End);
        NewtonMaterialSetDefaultFriction(world, id, id, 1.0f, 1.0f);
        counters = Counters();
        counters.frictionOff = c.frictionOff;
        Box(100, 1, 100, 0, 0, -0.5f, 0);
        NewtonBody* b = Box(1, 1, 1, 1, 0, 0.5f, 0);
        NewtonBodySetForceAndTorqueCallback(b, GravityForce);
        Run(10);
        dFloat v[3] = {4, 0, 0};
        NewtonBodySetVelocity(b, v);
        Run(30);
        if (c.slides)
            EXPECT_GT(Vel(b)[0], 3.5f);
        else
            EXPECT_LT(Vel(b)[0], 0.5f);
        std::swap(fresh, world);
        NewtonDestroy(fresh);
    }
}

TEST_F(NewtonWorldTest, MaterialGroupsHaveTheirOwnPairs) {
    int def = NewtonMaterialGetDefaultGroupID(world);
    int ice = NewtonMaterialCreateGroupID(world);
    EXPECT_NE(ice, def);
    NewtonMaterialSetDefaultCollidable(world, def, ice, 0);
    Box(10, 1, 10, 0, 0, 0, 0);
    NewtonBody* ball = Sphere(0.5f, 1, 0, 1.2f, 0);
    NewtonBodySetMaterialGroupID(ball, ice);
    EXPECT_EQ(NewtonBodyGetMaterialGroupID(ball), ice);
    NewtonBodySetForceAndTorqueCallback(ball, GravityForce);
    Run(60);
    EXPECT_LT(Y(ball), -1);
    // The default pair's callbacks never saw the other group's pairs.
    EXPECT_EQ(counters.begins, 0);
}

TEST_F(NewtonWorldTest, BodiesLeavingTheWorldAreFrozen) {
    dFloat lo[3] = {-10, -10, -10}, hi[3] = {10, 10, 10};
    NewtonSetWorldSize(world, lo, hi);
    NewtonBody* b = Sphere(0.5f, 1, 0, 9.9f, 0);
    dFloat v[3] = {0, 30, 0};
    NewtonBodySetVelocity(b, v);
    Run(5);
    float y = Y(b);
    EXPECT_GT(y, 10);
    Run(5);
    EXPECT_FLOAT_EQ(Y(b), y);
}

TEST_F(NewtonWorldTest, SettingACollisionReplacesTheShape) {
    Box(10, 1, 10, 0, 0, -0.5f, 0);
    NewtonBody* b = Sphere(0.5f, 1, 0, 0.5f, 0);
    NewtonBodySetForceAndTorqueCallback(b, GravityForce);
    Run(30);
    EXPECT_NEAR(Y(b), 0.5f, 0.02f);
    NewtonCollision* big = NewtonCreateSphere(world, 1, 1, 1, nullptr);
    NewtonBodySetCollision(b, big);
    NewtonReleaseCollision(world, big);
    EXPECT_EQ(NewtonBodyGetCollision(b), big);
    Run(60);
    EXPECT_NEAR(Y(b), 1.0f, 0.03f);
}


void HeavyGravity(const NewtonBody* body) {
    dFloat m, ix, iy, iz;
    NewtonBodyGetMassMatrix(body, &m, &ix, &iy, &iz);
    dFloat f[3] = {0, -200 * m, 0};
    NewtonBodyAddForce(body, f);
}

// A tall ellipsoid under strong gravity dropped onto a frictionless slope:
// the contacts press it off upright every step, and the joint must hold it
// all the same, while it still slides and may turn about the pin.
TEST_F(NewtonWorldTest, UpVectorJointHoldsATallBodyOnASlope) {
    NewtonCollision* tree = NewtonCreateTreeCollision(world);
    NewtonTreeCollisionBeginBuild(tree);
    const float quad[] = {-60, -30, -60, -60, -30, 60, 60, 30, 60, 60, 30, -60};
    NewtonTreeCollisionAddFace(tree, 4, quad, 12, 1);
    NewtonTreeCollisionEndBuild(tree, 1);
    NewtonBody* level = NewtonCreateBody(world, tree);
    NewtonReleaseCollision(world, tree);
    NewtonBodySetUserData(level, nullptr);
    counters.frictionOff = true;
    NewtonBody* b = Body(NewtonCreateSphere(world, 1.6f, 2.3f, 1.6f, nullptr), 2, 0, 8, 0);
    NewtonBodySetMassMatrix(b, 2, 1, 1, 1);
    NewtonBodySetForceAndTorqueCallback(b, HeavyGravity);
    dFloat pin[3] = {0, 1, 0};
    ASSERT_NE(NewtonConstraintCreateUpVector(world, pin, b), nullptr);
    float worst = 1;
    for (int i = 0; i < 300; ++i) {
        NewtonUpdate(world, 1.0f / 60);
        dFloat m[16];
        NewtonBodyGetMatrix(b, m);
        worst = std::min(worst, m[5]);
    }
    EXPECT_GT(worst, 0.999f);
    EXPECT_LT(Y(b), 0.0f);  // it slid down

    // Turning asked of it: about the pin it turns, across it not at all.
    dFloat omega[3] = {2, 3, -1}, got[3];
    NewtonBodySetOmega(b, omega);
    NewtonBodyGetOmega(b, got);
    EXPECT_FLOAT_EQ(got[0], 0);
    EXPECT_FLOAT_EQ(got[1], 3);
    EXPECT_FLOAT_EQ(got[2], 0);
    // A blow off its middle moves the point it strikes by the asked change
    // along the free directions.
    dFloat zero[3] = {0, 0, 0};
    NewtonBodySetOmega(b, zero);
    NewtonBodySetVelocity(b, zero);
    dFloat m[16];
    NewtonBodyGetMatrix(b, m);
    dFloat dv[3] = {0, 0, 5}, at[3] = {m[12] + 1.0f, m[13] + 2.0f, m[14]};
    NewtonAddBodyImpulse(b, dv, at);
    dFloat v[3], w[3];
    NewtonBodyGetVelocity(b, v);
    NewtonBodyGetOmega(b, w);
    EXPECT_FLOAT_EQ(w[0], 0);
    EXPECT_FLOAT_EQ(w[2], 0);
    // Point velocity v + w x r with r = (1, 2, 0): its z part is v.z - w.y.
    EXPECT_NEAR(v[2] - w[1] * 1.0f, 5.0f, 1e-3f);
}

// A heap of frozen spheres piled on one point, and a body moved in among
// them. Only a body that touches the heap (a contact kept) wakes it; one
// whose every contact is refused, or whose pair does not collide, passes
// through and leaves the heap frozen: not simulated, not moved.
int g_heapForces = 0;
const int kIntruderTag = 0;

void CountedForce(const NewtonBody*) {
    ++g_heapForces;
}

int RefuseIntruder(const NewtonMaterial*, const NewtonBody* b0, const NewtonBody* b1) {
    return NewtonBodyGetUserData(b0) == &kIntruderTag || NewtonBodyGetUserData(b1) == &kIntruderTag ? 0 : 1;
}

struct HeapCase {
    const char* name;
    bool refusedByBegin;
    bool notCollidable;
    bool heapWakes;
};

TEST_F(NewtonWorldTest, AFrozenHeapWakesOnlyWhenTouched) {
    const HeapCase cases[] = {
        {"touching", false, false, true},
        {"every contact refused", true, false, false},
        {"pair does not collide", false, true, false},
    };
    for (const HeapCase& c : cases) {
        NewtonWorld* fresh = NewtonCreate(CountingAlloc, CountingFree);
        std::swap(fresh, world);
        const int id = NewtonMaterialGetDefaultGroupID(world);
        dFloat lo[3] = {-1000, -1000, -1000}, hi[3] = {1000, 1000, 1000};
        NewtonSetWorldSize(world, lo, hi);
        const int ghosts = NewtonMaterialCreateGroupID(world);
        NewtonMaterialSetCollisionCallback(world, id, id, nullptr, nullptr, nullptr, nullptr);
        NewtonMaterialSetCollisionCallback(world, id, ghosts, nullptr, c.refusedByBegin ? RefuseIntruder : nullptr,
                                           nullptr, nullptr);
        if (c.notCollidable) NewtonMaterialSetDefaultCollidable(world, id, ghosts, 0);
        std::vector<NewtonBody*> heap;
        for (int i = 0; i < 20; ++i) {
            NewtonBody* b = Sphere(1, 1, 0, -300, 0);
            NewtonBodySetForceAndTorqueCallback(b, CountedForce);
            NewtonWorldFreezeBody(world, b);
            heap.push_back(b);
        }
        Run(3);
        g_heapForces = 0;
        NewtonBody* intruder = Box(2, 2, 2, 1, 50, 0, 0);
        NewtonBodySetUserData(intruder, const_cast<int*>(&kIntruderTag));
        NewtonBodySetMaterialGroupID(intruder, ghosts);
        NewtonWorldUnfreezeBody(world, intruder);
        Run(1);
        dFloat m[16];
        Translation(m, 0.5f, -300, 0);  // into the heap, awake
        NewtonBodySetMatrix(intruder, m);
        Run(10);
        float moved = 0;
        for (NewtonBody* b : heap) {
            NewtonBodyGetMatrix(b, m);
            moved = std::max(moved, std::fabs(m[12]) + std::fabs(m[13] + 300) + std::fabs(m[14]));
        }
        if (c.heapWakes) {
            EXPECT_GT(g_heapForces, 0) << c.name;
            EXPECT_GT(moved, 0.0f) << c.name;
        } else {
            EXPECT_EQ(g_heapForces, 0) << c.name;
            EXPECT_EQ(moved, 0.0f) << c.name;
        }
        std::swap(fresh, world);
        NewtonDestroy(fresh);
    }
}

struct SleepingPairCase {
    const char* name;
    bool wakeOne;  // one of the two is woken where it lies
    bool handled;  // the pair's begin callback runs
};

// Two frozen spheres lying in one another, as the idle projectiles do at
// their park: their pair is left alone while both sleep, and handled as soon
// as either is awake, even when it has not moved.
TEST_F(NewtonWorldTest, APairIsHandledOnceEitherBodyIsAwake) {
    const SleepingPairCase cases[] = {
        {"both asleep", false, false},
        {"one woken where it lies", true, true},
    };
    for (const SleepingPairCase& c : cases) {
        StartAfresh();
        NewtonBody* a = Sphere(1, 1, 0, -300, 0);
        NewtonBody* b = Sphere(1, 1, 0.5f, -300, 0);
        NewtonWorldFreezeBody(world, a);
        NewtonWorldFreezeBody(world, b);
        Run(3);
        counters = Counters();
        if (c.wakeOne) NewtonWorldUnfreezeBody(world, b);
        Run(1);
        EXPECT_EQ(counters.begins > 0, c.handled) << c.name;
    }
}

}  // namespace
