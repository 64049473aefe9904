// Scene::Step against the same bodies stepped with Bullet directly.
//
// Boxes: 1,000 dynamic boxes dropped in layers onto a level mesh; one
// iteration is two seconds of simulation (120 steps of 1/60 s) from a fresh
// start, so settling, sleeping and the contact callbacks are all in it.
// Table: 100,000 entities of which 300 spin awake and the rest sleep; one
// iteration is one step. Each pair is also stepped in turn in one benchmark,
// whose counter "ratio" is the scene's CPU time over Bullet's.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <ctime>
#include <memory>
#include <vector>

#include "EntityD3D.h"
#include "NewtonInternal.h"
#include "LevelMeshD3D.h"
#include "RendererD3D.h"
#include "SceneD3D.h"

namespace {

// What the world looks like after the run: awake bodies and contact points,
// so that the two sides can be seen to simulate the same thing.
void CountWorld(btDiscreteDynamicsWorld& world, benchmark::State& state) {
    int awake = 0, points = 0;
    for (int i = 0; i < world.getNumCollisionObjects(); ++i)
        if (world.getCollisionObjectArray()[i]->isActive()) ++awake;
    btDispatcher* d = world.getDispatcher();
    for (int i = 0; i < d->getNumManifolds(); ++i) points += d->getManifoldByIndexInternal(i)->getNumContacts();
    state.counters["awake"] = awake;
    state.counters["points"] = points;
}

constexpr int kBoxes = 1000;
constexpr int kSteps = 120;
constexpr float kDt = 1.0f / 60;
constexpr int kGrid = 40;      // floor quads per side
constexpr float kCell = 2.0f;  // floor quad size
constexpr int kTable = 100000;
constexpr int kAwake = 300;

float BoxX(int i) {
    return (i % 10) * 1.5f - 7.0f;
}
float BoxY(int i) {
    return 1.0f + (i / 100) * 1.2f;
}
float BoxZ(int i) {
    return ((i / 10) % 10) * 1.5f - 7.0f;
}

// The floor as triangles: corner positions, two triangles per cell.
void FloorMesh(std::vector<float>* xyz, std::vector<int>* tris) {
    const float half = kGrid * kCell * 0.5f;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) xyz->insert(xyz->end(), {i * kCell - half, 0.0f, j * kCell - half});
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            const int a = j * (kGrid + 1) + i, b = a + 1, c = a + kGrid + 1, d = c + 1;
            tris->insert(tris->end(), {a, c, b, b, c, d});
        }
    }
}

struct SceneBoxes {
    std::unique_ptr<RendererD3D> renderer{new RendererD3D(nullptr)};
    Renderer* owner = renderer.get();
    SceneD3D* scene = new SceneD3D(renderer.get());
    LevelMesh* floor = nullptr;
    std::vector<Entity*> boxes;

    SceneBoxes() {
        scene->AttachRenderer(&owner);
        scene->SetGravity(0, -10, 0);
        scene->SetSolverModel(8, 0);
        std::vector<float> xyz;
        std::vector<int> tris;
        FloorMesh(&xyz, &tris);
        std::vector<SceneVertex> v(xyz.size() / 3);
        for (size_t i = 0; i < v.size(); ++i) {
            v[i].x = xyz[3 * i], v[i].y = xyz[3 * i + 1], v[i].z = xyz[3 * i + 2];
            v[i].u = v[i].v = 0;
        }
        floor =
            scene->CreateLevelMesh(static_cast<int>(v.size()), v.data(), Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1});
        scene->AddLevelMeshTriangles(floor, "ground", static_cast<int>(tris.size() / 3), tris.data());
        scene->BuildLevelMeshCollisionOptimized(floor);
        for (int i = 0; i < kBoxes; ++i) {
            Entity* e = scene->CreateBox(1, 1, 1);
            e->ResetTransform();
            e->Translate(BoxX(i), BoxY(i), BoxZ(i));
            boxes.push_back(e);
        }
    }
    ~SceneBoxes() {
        for (Entity* e : boxes) scene->DestroyEntity(e);
        scene->DestroyLevelMesh(floor);
        delete scene;
    }
};

// The same world in plain Bullet, with the kit's settings: no world gravity
// trick, the same shapes, margins, damping, sleep thresholds, friction,
// restitution and solver passes.
struct BulletBoxes {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<float> xyz;
    std::vector<int> tris;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> floorShape;
    std::unique_ptr<btRigidBody> floor;
    // One shape per body, as the scene's factory makes one collision per entity.
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> boxes;

    BulletBoxes() {
        world.setGravity(btVector3(0, -10, 0));
        world.getSolverInfo().m_numIterations = 8;
        world.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
        FloorMesh(&xyz, &tris);
        mesh.reset(new btTriangleIndexVertexArray(static_cast<int>(tris.size() / 3), tris.data(), 12,
                                                  static_cast<int>(xyz.size() / 3), xyz.data(), 12));
        floorShape.reset(new btBvhTriangleMeshShape(mesh.get(), true, true));
        floor.reset(new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, floorShape.get())));
        floor->setFriction(1);
        floor->setRestitution(1);
        world.addRigidBody(floor.get());
        btVector3 inertia(1, 1, 1);
        for (int i = 0; i < kBoxes; ++i) {
            shapes.emplace_back(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
            shapes.back()->setMargin(0.04f);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shapes.back().get(), inertia);
            info.m_startWorldTransform.setOrigin(btVector3(BoxX(i), BoxY(i), BoxZ(i)));
            info.m_linearDamping = info.m_angularDamping = 0.1f;
            info.m_linearSleepingThreshold = info.m_angularSleepingThreshold = 0.2f;
            info.m_friction = 1;
            info.m_restitution = 0.4f;
            boxes.emplace_back(new btRigidBody(info));
            world.addRigidBody(boxes.back().get());
        }
    }
    ~BulletBoxes() {
        for (auto& b : boxes) world.removeRigidBody(b.get());
        world.removeRigidBody(floor.get());
    }
};

void BM_SceneStep_1000BoxesOnLevelMesh(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<SceneBoxes>();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) s->scene->Step(kDt);
        state.PauseTiming();
        benchmark::DoNotOptimize(s->boxes[0]->Position);
        CountWorld(*s->scene->World()->dynamics, state);
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_SceneStep_1000BoxesOnLevelMesh)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_BulletDirect_1000BoxesOnLevelMesh(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<BulletBoxes>();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) b->world.stepSimulation(kDt, 0);
        state.PauseTiming();
        benchmark::DoNotOptimize(b->boxes[0]->getWorldTransform());
        CountWorld(b->world, state);
        b.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_BulletDirect_1000BoxesOnLevelMesh)->Unit(benchmark::kMillisecond)->MinTime(3);

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// The two sides in turn, on this thread's CPU clock, so that a loaded
// machine slows both alike: the counter "ratio" is Scene time / Bullet time.
void BM_StepRatio_SceneOverBullet(benchmark::State& state) {
    double sceneTime = 0, bulletTime = 0;
    for (auto _ : state) {
        auto s = std::make_unique<SceneBoxes>();
        double t0 = ThreadSeconds();
        for (int i = 0; i < kSteps; ++i) s->scene->Step(kDt);
        sceneTime += ThreadSeconds() - t0;
        s.reset();
        auto b = std::make_unique<BulletBoxes>();
        t0 = ThreadSeconds();
        for (int i = 0; i < kSteps; ++i) b->world.stepSimulation(kDt, 0);
        bulletTime += ThreadSeconds() - t0;
    }
    state.counters["scene_ms"] = sceneTime * 1000 / state.iterations();
    state.counters["bullet_ms"] = bulletTime * 1000 / state.iterations();
    state.counters["ratio"] = bulletTime > 0 ? sceneTime / bulletTime : 0;
}
BENCHMARK(BM_StepRatio_SceneOverBullet)->Unit(benchmark::kMillisecond)->Iterations(8);

// ---- 100,000 entities, 300 awake -------------------------------------------

float TableX(int i) {
    return (i % 400) * 3.0f - 600;
}
float TableZ(int i) {
    return (i / 400) * 3.0f - 375;
}

struct SceneTable {
    std::unique_ptr<RendererD3D> renderer{new RendererD3D(nullptr)};
    Renderer* owner = renderer.get();
    SceneD3D* scene = new SceneD3D(renderer.get());
    std::vector<Entity*> entities;

    SceneTable() {
        scene->AttachRenderer(&owner);
        for (int i = 0; i < kTable; ++i) {
            Entity* e = scene->CreateMesh(0, nullptr);
            scene->FinishMeshAsEllipsoid(e, 0.5f, 0.5f, 0.5f);
            e->ResetTransform();
            e->Translate(TableX(i), 0, TableZ(i));
            if (i % (kTable / kAwake) == 0) {
                // Spinning in place without damping: awake at every step.
                e->MakeFrictionless();
                e->SetOmega(0, 3, 0);
            } else {
                e->SetFrozen(true);
            }
            entities.push_back(e);
        }
        // The first steps sort the sleeping bodies into the broadphase's fixed
        // set; the benchmark measures the steady state after them.
        for (int i = 0; i < 4; ++i) scene->Step(kDt);
    }
    ~SceneTable() {
        for (Entity* e : entities) scene->DestroyEntity(e);
        delete scene;
    }
};

struct BulletTable {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btSphereShape sphere{0.5f};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletTable() {
        broadphase.m_deferedcollide = true;
        world.setForceUpdateAllAabbs(false);
        // The scene's table has no gravity either: its awake bodies spin in
        // place. (With Bullet's default gravity the awake bodies here fell,
        // moving through the broadphase every step, which the scene's did not.)
        world.setGravity(btVector3(0, 0, 0));
        for (int i = 0; i < kTable; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &sphere, btVector3(0.1f, 0.1f, 0.1f));
            info.m_startWorldTransform.setOrigin(btVector3(TableX(i), 0, TableZ(i)));
            bodies.emplace_back(new btRigidBody(info));
            btRigidBody* b = bodies.back().get();
            world.addRigidBody(b);
            if (i % (kTable / kAwake) == 0) {
                b->setDamping(0, 0);
                b->setAngularVelocity(btVector3(0, 3, 0));
            } else {
                b->forceActivationState(ISLAND_SLEEPING);
            }
        }
        for (int i = 0; i < 4; ++i) world.stepSimulation(kDt, 0);
    }
    ~BulletTable() {
        for (auto& b : bodies) world.removeCollisionObject(b.get());
    }
};

void BM_SceneStep_100kEntities300Awake(benchmark::State& state) {
    static SceneTable* table = new SceneTable();
    for (auto _ : state) table->scene->Step(kDt);
    benchmark::DoNotOptimize(table->entities[0]->Position);
}
BENCHMARK(BM_SceneStep_100kEntities300Awake)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_BulletDirect_100kBodies300Awake(benchmark::State& state) {
    static BulletTable* table = new BulletTable();
    for (auto _ : state) table->world.stepSimulation(kDt, 0);
}
BENCHMARK(BM_BulletDirect_100kBodies300Awake)->Unit(benchmark::kMillisecond)->MinTime(2);

// The two tables stepped in turn, on this thread's CPU clock: the counter
// "ratio" is Scene time / Bullet time.
void BM_StepRatio_100kSceneOverBullet(benchmark::State& state) {
    static SceneTable* scene = new SceneTable();
    static BulletTable* bullet = new BulletTable();
    double sceneTime = 0, bulletTime = 0;
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        scene->scene->Step(kDt);
        sceneTime += ThreadSeconds() - t0;
        t0 = ThreadSeconds();
        bullet->world.stepSimulation(kDt, 0);
        bulletTime += ThreadSeconds() - t0;
    }
    state.counters["scene_ms"] = sceneTime * 1000 / state.iterations();
    state.counters["bullet_ms"] = bulletTime * 1000 / state.iterations();
    state.counters["ratio"] = bulletTime > 0 ? sceneTime / bulletTime : 0;
}
BENCHMARK(BM_StepRatio_100kSceneOverBullet)->Unit(benchmark::kMillisecond)->MinTime(4);

}  // namespace

BENCHMARK_MAIN();
