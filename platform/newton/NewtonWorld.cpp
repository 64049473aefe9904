// The world: allocation hooks, world update, material pairs and the ray cast.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "NewtonInternal.h"

namespace newton_impl {
namespace {

// Creates, steps and destroys the simulation world, keeps its table of material pairs, casts rays
// and sends Bullet's allocations through the caller's hooks. The table of hooks and the current
// choice are shared by the whole process, while the pair table belongs to one world. Updates and
// ray casts first wait for unfinished trees and flush pending bodies, because both read the
// broadphase. Within a step, PreTick runs the force callbacks, KitDispatcher hands pairs to the
// near callback, KitIslandManager groups touching bodies, and synchronizeMotionStates reports the
// bodies that moved.
struct HookSet {
    NewtonAllocMemory alloc;
    NewtonFreeMemory free;
};

// Every block starts with this header so that it goes back to the hooks that
// made it, even after a later world installed other hooks.
struct alignas(16) BlockHeader {
    // Set by KitAlloc and checked by KitFree to tell blocks with a header from blocks without one.
    uint32_t magic;
    int32_t size;          // bytes handed out by the hook, header included
    const HookSet* hooks;  // null: the C heap
};
// KitAlloc returns the address just past the header, so a 16-byte header leaves the block as well
// aligned as what the hook returned.
static_assert(sizeof(BlockHeader) == 16, "block header keeps 16-byte alignment");

constexpr uint32_t kBlockMagic = 0x4E426C6Bu;
constexpr int kMaxHookSets = 32;
// A fixed array, because g_current and the block headers keep pointers to its entries; storage
// that moved as it grew would leave them dangling.
HookSet g_hookSets[kMaxHookSets];
int g_hookSetCount = 0;
// The choice for new blocks on threads that adopted nothing; null means the C heap.
const HookSet* g_current = nullptr;

// Kit threads of their own that are running; while there are any, every
// hook call holds the lock.
std::atomic<int> g_kitThreads{0};
std::mutex g_hookLock;
// Kept apart from t_hooks because a thread may adopt null hooks, which means the C heap and not
// "nothing adopted".
thread_local bool t_adopted = false;
thread_local const HookSet* t_hooks = nullptr;

// Returns the lock by move, held or not, so the caller's scope decides how long the turn lasts. An
// adopted thread always locks; other threads lock only while the count of kit threads is above
// zero, and otherwise pay just for one atomic read.
std::unique_lock<std::mutex> HookTurn() {
    std::unique_lock<std::mutex> turn(g_hookLock, std::defer_lock);
    if (t_adopted || g_kitThreads.load(std::memory_order_acquire) > 0) turn.lock();
    return turn;
}

// Puts a header before the block and returns the address after it: a request for 100 bytes asks
// the hook for 116 and returns the hook's address plus 16. Failure is thrown as std::bad_alloc and
// never returned as null; NewtonCreate, NewtonUpdate and the ray cast catch it.
void* KitAlloc(size_t size) {
    // The hooks take an int, so header and block together must fit in one. Subtracting on the
    // right keeps the test itself from wrapping around for huge sizes.
    if (size > static_cast<size_t>(INT_MAX) - sizeof(BlockHeader)) throw std::bad_alloc();
    const size_t total = size + sizeof(BlockHeader);
    // An adopted thread keeps the pair it was given, even a null one, so a UseHooks call on the
    // game's thread does not change its source midway.
    const HookSet* hooks = t_adopted ? t_hooks : g_current;
    void* raw;
    {
        std::unique_lock<std::mutex> turn = HookTurn();
        raw = hooks ? hooks->alloc(static_cast<int>(total)) : std::malloc(total);
    }
    if (!raw) throw std::bad_alloc();
    BlockHeader* h = static_cast<BlockHeader*>(raw);
    h->magic = kBlockMagic;
    h->size = static_cast<int32_t>(total);
    h->hooks = hooks;
    return h + 1;
}

// Returns a block to the pair named in its own header, whatever g_current is now. The hook gets
// the header's address and the full size, the same values it dealt with at allocation.
void KitFree(void* block) {
    if (!block) return;
    BlockHeader* h = static_cast<BlockHeader*>(block) - 1;
    if (h->magic != kBlockMagic) {
        // A block from before the hooks were installed.
        std::free(block);
        return;
    }
    h->magic = 0;
    std::unique_lock<std::mutex> turn = HookTurn();
    if (h->hooks) {
        h->hooks->free(h, h->size);
    } else {
        std::free(h);
    }
}

// A static object whose constructor runs during static initialisation, which puts the allocator in
// place at load time.
struct Installer {
    Installer() { InstallAllocator(); }
} g_installer;

}  // namespace

void InstallAllocator() {
    // UseHooks calls this again for every world, so the repeat calls must do nothing.
    static bool installed = false;
    if (installed) return;
    installed = true;
    btAlignedAllocSetCustom(KitAlloc, KitFree);
}

const void* HooksForThread() {
    // Raised before the new thread exists, so the game's thread already takes the lock at its next
    // hook call. Each call needs one matching LeaveHooks, or the locking never ends.
    g_kitThreads.fetch_add(1, std::memory_order_acq_rel);
    return g_current;
}

void AdoptHooks(const void* hooks) {
    t_hooks = static_cast<const HookSet*>(hooks);
    t_adopted = true;
}

void LeaveHooks() {
    // With the lock held, the count cannot drop while another thread is inside a locked hook call.
    // From here on this thread would allocate through g_current again.
    std::lock_guard<std::mutex> turn(g_hookLock);
    t_adopted = false;
    g_kitThreads.fetch_sub(1, std::memory_order_acq_rel);
}

// Selects the source of blocks allocated from now on, for the whole process and not just for one
// world. If either function is missing the C heap is used, since a block needs both halves of a
// pair.
void UseHooks(NewtonAllocMemory alloc, NewtonFreeMemory mfree) {
    InstallAllocator();
    if (!alloc || !mfree) {
        g_current = nullptr;
        return;
    }
    // A known pair reuses its entry, so creating worlds over and over with the same hooks does not
    // fill the table: hooks A, then B, then A again take two entries.
    for (int i = 0; i < g_hookSetCount; ++i) {
        if (g_hookSets[i].alloc == alloc && g_hookSets[i].free == mfree) {
            g_current = &g_hookSets[i];
            return;
        }
    }
    if (g_hookSetCount == kMaxHookSets) {
        // Hook sets are never forgotten (blocks may still point at them); beyond
        // the table the C heap serves.
        g_current = nullptr;
        return;
    }
    g_hookSets[g_hookSetCount] = HookSet{alloc, mfree};
    g_current = &g_hookSets[g_hookSetCount++];
}

btTransform MatrixToTransform(const dFloat* m) {
    // Rows 0..2 are the images of the axes: the columns of Bullet's basis.
    btVector3 x(m[0], m[1], m[2]), y(m[4], m[5], m[6]), z(m[8], m[9], m[10]);
    // The constructor takes its values row by row, so listing x.x, y.x, z.x first makes x, y and z
    // the columns. A first matrix row of (0, 0, -1) becomes the first column, the image of the x
    // axis.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    // Scale and shear are dropped: a body's matrix is a rotation and a position.
    btQuaternion q;
    basis.getRotation(q);
    // Written as a negated "greater than" so that NaN, for which every comparison is false, also
    // ends up as the identity. The length must be sound before normalize divides by it.
    if (!(q.length2() > SIMD_EPSILON) || !std::isfinite(q.length2())) q = btQuaternion::getIdentity();
    q.normalize();
    btVector3 o(m[12], m[13], m[14]);
    // One bad coordinate resets the whole position to the origin, not just that coordinate.
    if (!std::isfinite(o.x()) || !std::isfinite(o.y()) || !std::isfinite(o.z())) o.setZero();
    return btTransform(q, o);
}

// The reverse of MatrixToTransform's layout: column r of the basis becomes row r of the matrix,
// and the position goes to elements 12 to 14. The caller provides room for 16 values.
void TransformToMatrix(const btTransform& t, dFloat* m) {
    const btMatrix3x3& b = t.getBasis();
    for (int r = 0; r < 3; ++r) {
        m[r * 4 + 0] = b[0][r];
        m[r * 4 + 1] = b[1][r];
        m[r * 4 + 2] = b[2][r];
        m[r * 4 + 3] = 0;
    }
    m[12] = t.getOrigin().x();
    m[13] = t.getOrigin().y();
    m[14] = t.getOrigin().z();
    m[15] = 1;
}

namespace {

// Newton's force callbacks run for every awake dynamic body before the step.
void PreTick(btDynamicsWorld* dyn, btScalar) {
    NewtonWorld* w = static_cast<NewtonWorld*>(dyn->getWorldUserInfo());
    btAlignedObjectArray<btRigidBody*>& list = static_cast<btDiscreteDynamicsWorld*>(dyn)->getNonStaticRigidBodies();
    for (int i = 0; i < list.size(); ++i) {
        btRigidBody* rb = list[i];
        // A sleeping body gets no force callback, so a force that lives only in the callback
        // cannot wake it.
        if (!rb->isActive()) continue;
        NewtonBody* b = static_cast<NewtonBody*>(rb->getUserPointer());
        if (b && b->forceCallback) b->forceCallback(b);
    }
    (void)w;
}

// The row length is the group count, so growing the table moves entries: going from 2 to 3 groups,
// pair (1, 0) goes from index 2 to index 3. Pairs with the new group start from MaterialPair's
// defaults. The count changes last, so a failed allocation leaves it matching the old table.
void RebuildPairs(NewtonWorld* w, int newCount) {
    btAlignedObjectArray<MaterialPair> grown;
    grown.resize(newCount * newCount);
    for (int i = 0; i < newCount; ++i)
        for (int j = 0; j < newCount; ++j)
            grown[i * newCount + j] =
                (i < w->groupCount && j < w->groupCount) ? w->pairs[i * w->groupCount + j] : MaterialPair();
    w->pairs = grown;
    w->groupCount = newCount;
}

// Applies a setting to both orders of a pair, so that a lookup finds the same values whichever
// body comes first. Unknown ids are ignored here, whereas NewtonWorld::Pair falls back to group 0.
// The argument may point at the caller's locals, because fn has finished when this returns.
void ForPair(const NewtonWorld* world, int id0, int id1, void (*fn)(MaterialPair&, const void*), const void* arg) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    if (!w || id0 < 0 || id1 < 0 || id0 >= w->groupCount || id1 >= w->groupCount) return;
    fn(w->pairs[id0 * w->groupCount + id1], arg);
    // On the diagonal both orders are one entry, which has been written already.
    if (id0 != id1) fn(w->pairs[id1 * w->groupCount + id0], arg);
}

}  // namespace
}  // namespace newton_impl

using namespace newton_impl;

void KitBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                            btDispatcher* dispatcher) {
    // The comparison is exact, without tolerance: a box that differs in the slightest still goes
    // to the tree.
    if (proxy->m_aabbMin == aabbMin && proxy->m_aabbMax == aabbMax) return;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

void KitDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                              btDispatcher* dispatcher) {
    btNearCallback near = getNearCallback();
    // The deterministic mode needs the base class's own ordering of pairs, and without a near
    // callback there is nothing to call here.
    if (info.m_deterministicOverlappingPairs || !near) {
        btCollisionDispatcher::dispatchAllCollisionPairs(pairCache, info, dispatcher);
        return;
    }
    // Bullet's walk re-reads the array at every pair; so does this one. The
    // near callback never asks for a pair's removal.
    btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& pair = pairs[i];
        const btCollisionObject* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const btCollisionObject* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        // One active body is enough to keep the pair, so a moving body still meets a sleeping
        // heap.
        if (!o0->isActive() && !o1->isActive()) continue;
        near(pair, *this, info);
    }
}

void KitIslandManager::updateActivationState(btCollisionWorld* colWorld, btDispatcher* dispatcher) {
    // Island tags in the order of the world's objects, as Bullet's manager
    // numbers them (its storing of the activation states reads them so).
    btCollisionObjectArray& objects = colWorld->getCollisionObjectArray();
    int index = 0;
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        // Tags run without gaps from 0 because they index the union-find. With a static floor and
        // two crates, the crates get 0 and 1 and the union-find is made for 2 elements; the floor
        // takes no number.
        if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
        o->setCompanionId(-1);
        o->setHitFraction(btScalar(1));
    }
    initUnionFind(index);
    btUnionFind& unions = getUnionFind();
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        // A manifold can outlive its points while the boxes still overlap; an empty one is no
        // touch.
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        // Static and kinematic bodies do not merge islands, so two crates standing on the same
        // floor stay in separate islands. The test also keeps bodies without a number of their own
        // out of unite.
        if (a && b && a->mergesSimulationIslands() && b->mergesSimulationIslands())
            unions.unite(a->getIslandTag(), b->getIslandTag());
    }
}

KitDynamicsWorld::KitDynamicsWorld(NewtonWorld* owner, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                                   btCollisionConfiguration* c)
    : btDiscreteDynamicsWorld(d, b, s, c), owner_(owner) {
    // The base made its own manager and frees whichever one it holds at the end.
    void* place = btAlignedAlloc(sizeof(KitIslandManager), 16);
    if (!place) throw std::bad_alloc();
    // Destroyed only once the new memory is in hand, so a failed allocation leaves the base with a
    // valid manager. The base releases its manager by destructor call and btAlignedFree, which is
    // why the new one is placed in btAlignedAlloc memory.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (place) KitIslandManager();
}

void KitDynamicsWorld::synchronizeMotionStates() {
    NewtonWorld* w = owner_;
    btAlignedObjectArray<btRigidBody*>& list = getNonStaticRigidBodies();
    dFloat m[16];
    for (int i = 0; i < list.size(); ++i) {
        btRigidBody* rb = list[i];
        if (!rb->isActive()) continue;
        NewtonBody* b = static_cast<NewtonBody*>(rb->getUserPointer());
        if (!b) continue;
        const btTransform& t = rb->getWorldTransform();
        // A byte comparison with the last reported transform: a body that is awake but has not
        // moved is not reported again.
        if (std::memcmp(&t, &b->lastReported, sizeof(btTransform)) == 0) continue;
        b->lastReported = t;
        const btVector3& o = t.getOrigin();
        // The body's origin is tested, not its box, and a body exactly on the border still counts
        // as inside.
        if (o.x() < w->worldMin.x() || o.y() < w->worldMin.y() || o.z() < w->worldMin.z() || o.x() > w->worldMax.x() ||
            o.y() > w->worldMax.y() || o.z() > w->worldMax.z()) {
            // The callback below still runs, so the game learns where the body was stopped.
            NewtonWorldFreezeBody(w, b);
        }
        if (b->transformCallback) {
            TransformToMatrix(t, m);
            b->transformCallback(b, m);
        }
    }
}

void KitDynamicsWorld::AddKitBody(NewtonBody* b) {
    if (b->isStatic) {
        // Static bodies are in the static group and their mask leaves that group out, so two
        // static bodies never form a pair.
        addRigidBody(b->rigid, btBroadphaseProxy::StaticFilter,
                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        b->dynamicSlot = -1;
    } else {
        addRigidBody(b->rigid);
        // Bullet appends a dynamic body to the end of its list, so the last place is this body's.
        // This holds only while isStatic agrees with Bullet's own view of the body.
        b->dynamicSlot = m_nonStaticRigidBodies.size() - 1;
    }
}

// Fills the gap with the last dynamic body instead of searching: removing B from A, B, C, D gives
// A, D, C, and D's slot becomes 1. The order of the list is therefore not kept.
void KitDynamicsWorld::RemoveKitBody(NewtonBody* b) {
    const int slot = b->dynamicSlot;
    if (slot >= 0 && slot < m_nonStaticRigidBodies.size() && m_nonStaticRigidBodies[slot] == b->rigid) {
        const int last = m_nonStaticRigidBodies.size() - 1;
        btRigidBody* moved = m_nonStaticRigidBodies[last];
        m_nonStaticRigidBodies[slot] = moved;
        m_nonStaticRigidBodies.pop_back();
        // When the body was itself the last one, nothing took its place and no slot needs
        // correcting.
        if (moved != b->rigid) static_cast<NewtonBody*>(moved->getUserPointer())->dynamicSlot = slot;
    } else if (!b->isStatic) {
        // A dynamic body whose slot does not lead to it is found by a linear search.
        m_nonStaticRigidBodies.remove(b->rigid);
    }
    b->dynamicSlot = -1;
    // Calls the collision world's version directly, because the dynamics world's version would
    // search the list of dynamic bodies again. The Bullet record itself is not freed here.
    btCollisionWorld::removeCollisionObject(b->rigid);
}

// Returns null when memory runs out. Each object is stored in the world as soon as it is made and
// the pointers start as null, so NewtonDestroy can take down a half-built world.
NewtonWorld* NewtonCreate(NewtonAllocMemory mallocFn, NewtonFreeMemory freeFn) {
    // Must come before the first allocation, since the world record itself is taken from these
    // hooks.
    UseHooks(mallocFn, freeFn);
    NewtonWorld* w = nullptr;
    try {
        w = new NewtonWorld();
        // Pools of 1024 contact manifolds and pair algorithms instead of
        // Bullet's 4096 each (3.4 MB less, all of it written at creation);
        // past the pool Bullet takes more from the heap, so only where they
        // live changes.
        btDefaultCollisionConstructionInfo pools;
        pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
        pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        w->configuration = new btDefaultCollisionConfiguration(pools);
        w->dispatcher = new KitDispatcher(w->configuration);
        w->dispatcher->setNearCallback(ContactNearCallback);
        RegisterFaceContacts(w->dispatcher);
        // A dynamic tree: no handle limit, so 100,000 bodies fit.
        btDbvtBroadphase* dbvt = new KitBroadphase();
        // New and moved proxies find their pairs in the next update, not one by
        // one as they are added: making many bodies stays linear.
        dbvt->m_deferedcollide = true;
        w->broadphase = dbvt;
        w->solver = new btSequentialImpulseConstraintSolver();
        w->dynamics = new KitDynamicsWorld(w, w->dispatcher, w->broadphase, w->solver, w->configuration);
        // The world adds no gravity of its own; it has to come from the force callbacks.
        w->dynamics->setGravity(btVector3(0, 0, 0));
        // Sleeping and static bodies keep their boxes; the kit refreshes a box
        // itself whenever it moves a body or changes its shape.
        w->dynamics->setForceUpdateAllAabbs(false);
        // Also stores w as the world's user info, which PreTick reads. The last argument makes it
        // run before the step rather than after it.
        w->dynamics->setInternalTickCallback(PreTick, w, true);
        w->dynamics->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
        w->dispatcher->setDispatcherFlags(w->dispatcher->getDispatcherFlags());
        // Group 0 exists from the start; the table always holds groupCount times groupCount
        // entries.
        w->pairs.resize(1);
        w->groupCount = 1;
    } catch (const std::bad_alloc&) {
        if (w) NewtonDestroy(w);
        return nullptr;
    }
    return w;
}

void NewtonDestroy(const NewtonWorld* world) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    if (!w) return;
    // Waits for the builder threads before the trees they work on are destroyed. Joints then go
    // before the bodies they hold, and bodies before the collisions they use. Each loop ends only
    // because the destroy call takes its entry off the list.
    FinishTreeBuilds(w);
    while (w->joints.size() > 0) DestroyJointNow(w->joints[w->joints.size() - 1]);
    while (w->bodies.size() > 0) DestroyBodyNow(w->bodies[w->bodies.size() - 1]);
    while (w->collisions.size() > 0) DestroyCollisionNow(w->collisions[w->collisions.size() - 1]);
    FreeRigidBlocks(w);
    // The dynamics world goes before the solver, broadphase and dispatcher it points to, and the
    // configuration goes last because the dispatcher draws on its pools.
    delete w->dynamics;
    delete w->solver;
    delete w->broadphase;
    delete w->dispatcher;
    delete w->configuration;
    delete w;
}

// Advances the world by one step of 1 ms to 1/60 s. A timestep of 0.1 becomes 1/60, so at low
// frame rates the simulation falls behind real time instead of taking large steps; zero, negative
// and non-finite values become 0.001.
void NewtonUpdate(const NewtonWorld* world, dFloat timestep) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    if (!w) return;
    constexpr dFloat kMin = 0.001f;
    constexpr dFloat kMax = 1.0f / 60.0f;
    dFloat dt = std::isfinite(timestep) ? timestep : kMin;
    dt = std::min(std::max(dt, kMin), kMax);
    FinishTreeBuilds(w);
    try {
        FlushPendingBodies(w);
        // A body's exactStamp starts at 0, so the counter skips that value when it wraps;
        // otherwise a box never computed could pass for current.
        if (++w->updateStamp == 0) w->updateStamp = 1;
        // With 0 as the maximum number of substeps, Bullet takes a single step of exactly dt and
        // does not interpolate.
        w->dynamics->stepSimulation(dt, 0);
    } catch (const std::bad_alloc&) {
        // Out of memory inside the step: the world stays as far as it got.
    }
}

void NewtonSetWorldSize(const NewtonWorld* world, const dFloat* minPoint, const dFloat* maxPoint) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    if (!w || !minPoint || !maxPoint) return;
    btVector3 a(minPoint[0], minPoint[1], minPoint[2]), b(maxPoint[0], maxPoint[1], maxPoint[2]);
    w->worldMin = a;
    // The corners may come in any order, as each axis is sorted by itself: (10, 0, 0) and (-10, 5,
    // 5) give a minimum of (-10, 0, 0) and a maximum of (10, 5, 5).
    w->worldMin.setMin(b);
    w->worldMax = a;
    w->worldMax.setMax(b);
}

// Sets the solver's passes per step: 0 or less gives 30, 1 gives 2, 8 gives 8, and 1000 is cut to
// 256.
void NewtonSetSolverModel(const NewtonWorld* world, int model) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    if (!w) return;
    // 0 is the exact model: many passes; n > 0 is n passes (at least 2).
    int iterations = model <= 0 ? 30 : std::min(std::max(model, 2), 256);
    w->dynamics->getSolverInfo().m_numIterations = iterations;
}

void NewtonSetFrictionModel(const NewtonWorld* world, int model) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    if (!w) return;
    // Exact friction works in both tangent directions; adaptive only along the
    // sliding direction.
    int& mode = w->dynamics->getSolverInfo().m_solverMode;
    // Only this one bit changes; the other solver mode flags stay as they are. Any model other
    // than 0 counts as adaptive.
    if (model == 0)
        mode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    else
        mode &= ~SOLVER_USE_2_FRICTION_DIRECTIONS;
}

int NewtonMaterialGetDefaultGroupID(const NewtonWorld*) {
    return 0;
}

// The new id is the old group count, so the first call returns 1. On failure it returns 0, which
// is also the default group's id, so the caller cannot tell a failure from that group.
int NewtonMaterialCreateGroupID(const NewtonWorld* world) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    if (!w) return 0;
    try {
        RebuildPairs(w, w->groupCount + 1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return w->groupCount - 1;
}

void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int id0, int id1, int state) {
    ForPair(
        world, id0, id1, [](MaterialPair& p, const void* a) { p.collidable = *static_cast<const int*>(a) != 0; },
        &state);
}

// Negative coefficients become 0. NaN does too, because std::max keeps its first argument when the
// comparison fails.
void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int id0, int id1, dFloat staticFriction,
                                      dFloat kineticFriction) {
    dFloat v[2] = {staticFriction, kineticFriction};
    ForPair(
        world, id0, id1,
        [](MaterialPair& p, const void* a) {
            const dFloat* f = static_cast<const dFloat*>(a);
            p.staticFriction = std::max(0.0f, f[0]);
            p.kineticFriction = std::max(0.0f, f[1]);
        },
        v);
}

void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int id0, int id1, dFloat elasticCoef) {
    ForPair(
        world, id0, id1,
        [](MaterialPair& p, const void* a) { p.elasticity = std::max(0.0f, *static_cast<const dFloat*>(a)); },
        &elasticCoef);
}

void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int id0, int id1, dFloat softnessCoef) {
    ForPair(
        world, id0, id1,
        [](MaterialPair& p, const void* a) { p.softness = std::max(0.0f, *static_cast<const dFloat*>(a)); },
        &softnessCoef);
}

// Replaces the user data and all three callbacks together, so passing null for one clears it. The
// user data is only stored; it stays the caller's to keep alive and free.
void NewtonMaterialSetCollisionCallback(const NewtonWorld* world, int id0, int id1, void* userData,
                                        NewtonContactBegin begin, NewtonContactProcess process, NewtonContactEnd end) {
    struct Args {
        void* user;
        NewtonContactBegin b;
        NewtonContactProcess p;
        NewtonContactEnd e;
    } args{userData, begin, process, end};
    ForPair(
        world, id0, id1,
        [](MaterialPair& p, const void* a) {
            const Args* x = static_cast<const Args*>(a);
            p.userData = x->user;
            p.begin = x->b;
            p.process = x->p;
            p.end = x->e;
        },
        &args);
}

namespace {

struct RayHit {
    const btCollisionObject* object;
    btScalar fraction;
    // In world space, whichever space Bullet reported it in.
    btVector3 normal;
    int attribute;
};

// Collects the nearest hit of every body the segment crosses.
struct CollectingRay : btCollisionWorld::RayResultCallback {
    btAlignedObjectArray<RayHit> hits;

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* obj = r.m_collisionObject;
        btVector3 n =
            normalInWorldSpace ? r.m_hitNormalLocal : obj->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        int attribute = 0;
        const NewtonBody* b = static_cast<const NewtonBody*>(obj->getUserPointer());
        // Only trees have face attributes; hits on other shapes report 0, as does a triangle index
        // outside the tree's list.
        if (b && b->collision && b->collision->kind == ShapeKind::Tree && r.m_localShapeInfo)
            attribute = b->collision->TriangleAttribute(r.m_localShapeInfo->m_triangleIndex);
        for (int i = 0; i < hits.size(); ++i) {
            if (hits[i].object == obj) {
                // Several faces of one body can be hit: fractions 0.6 and then 0.4 leave one entry
                // at 0.4, with the normal and attribute of that nearer face.
                if (r.m_hitFraction < hits[i].fraction) hits[i] = RayHit{obj, r.m_hitFraction, n, attribute};
                return m_closestHitFraction;
            }
        }
        hits.push_back(RayHit{obj, r.m_hitFraction, n, attribute});
        // Keep the whole segment open: every body is reported once, nearest hit.
        return m_closestHitFraction;
    }
};

}  // namespace

void NewtonWorldRayCast(const NewtonWorld* world, const dFloat* p0, const dFloat* p1,
                        NewtonWorldRayFilterCallback filter, void* userData) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    if (!w || !p0 || !p1 || !filter) return;
    btVector3 from(p0[0], p0[1], p0[2]), to(p1[0], p1[1], p1[2]);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(from[i]) || !std::isfinite(to[i])) return;
    // A segment with practically no length has no direction to normalise.
    if ((to - from).length2() < SIMD_EPSILON * SIMD_EPSILON) return;
    CollectingRay ray;
    FinishTreeBuilds(w);
    try {
        FlushPendingBodies(w);
        w->dynamics->rayTest(from, to, ray);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Bullet delivers hits in the order of its tree, not by distance; the early exit below needs
    // them sorted.
    ray.hits.quickSort([](const RayHit& a, const RayHit& b) { return a.fraction < b.fraction; });
    btScalar limit = 1;
    for (int i = 0; i < ray.hits.size(); ++i) {
        const RayHit& h = ray.hits[i];
        // The hits are sorted, so all the remaining ones lie beyond the limit too.
        if (h.fraction > limit) break;
        const NewtonBody* b = static_cast<const NewtonBody*>(h.object->getUserPointer());
        if (!b) continue;
        dFloat n[3] = {h.normal.x(), h.normal.y(), h.normal.z()};
        dFloat r = filter(b, n, h.attribute, userData, h.fraction);
        // The limit can only shrink, so a larger value returned later does not lengthen the ray
        // again.
        if (r < limit) limit = r;
    }
}
