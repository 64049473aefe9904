// Internal records of the physics kit's stand-in on Bullet.
#ifndef PLATFORM_NEWTON_NEWTON_INTERNAL_H
#define PLATFORM_NEWTON_NEWTON_INTERNAL_H

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/NarrowPhaseCollision/btPolyhedralContactClipping.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <new>

#include "Newton.h"

namespace newton_impl {

// Routes Bullet's allocations through the kit's hooks. Installed once, before
// any Bullet object exists (at load time); every block remembers the hook
// pair that allocated it.
void InstallAllocator();
void UseHooks(NewtonAllocMemory alloc, NewtonFreeMemory mfree);

// A kit thread of its own (a tree's box builder) allocates through the hooks
// that were current when the game's thread started it, one block at a time
// with the game's thread, so that hooks written for one thread stay safe.
// HooksForThread is called on the game's thread before the thread starts;
// the thread calls AdoptHooks first and LeaveHooks after its last block.
const void* HooksForThread();
void AdoptHooks(const void* hooks);
void LeaveHooks();

// Kit records are allocated through the same hooks as Bullet's own objects.
struct KitObject {
    static void* operator new(size_t n) { return btAlignedAlloc(static_cast<int>(n), 16); }
    static void operator delete(void* p) { btAlignedFree(p); }
};

enum class ShapeKind { Box, Sphere, Ellipsoid, Cylinder, Hull, Modifier, Tree };

// One contact point found against a tree face, before the four kept are
// chosen.
struct FaceCandidate {
    btVector3 normal;  // on the tree, toward the body
    btVector3 point;   // on the tree
    btScalar depth;    // negative: penetration
    int part;
    int index;  // the triangle
};

struct MaterialPair {
    bool collidable = true;
    float softness = 0.1f;
    float elasticity = 0.4f;
    float staticFriction = 0.9f;
    float kineticFriction = 0.5f;
    void* userData = nullptr;
    NewtonContactBegin begin = nullptr;
    NewtonContactProcess process = nullptr;
    NewtonContactEnd end = nullptr;
};

// The contact being handed to the callbacks.
struct ContactContext {
    const btCollisionObject* object0 = nullptr;  // the begin callback's body order
    const btCollisionObject* object1 = nullptr;
    btManifoldPoint* point = nullptr;
    bool pointSwapped = false;  // the manifold's body 0 is object1
    int faceAttribute = 0;
    bool frictionOff[2] = {false, false};
};

// A tree's box tree is built on a thread of its own while the game goes on
// loading; whatever reads the tree waits for it here first.
struct TreeBuild;
void FinishTreeBuild(NewtonCollision* c);
void FinishTreeBuilds(NewtonWorld* w);

btTransform MatrixToTransform(const dFloat* m);
// The shape's own bounding box under t, without Bullet's extra margin.
void ExactAabb(const btCollisionShape* shape, const btTransform& t, btVector3& aabbMin, btVector3& aabbMax);
void TransformToMatrix(const btTransform& t, dFloat* m);

}  // namespace newton_impl

struct NewtonCollision : newton_impl::KitObject {
    NewtonWorld* world = nullptr;
    int refs = 1;
    int worldSlot = -1;  // place in the world's collision list
    newton_impl::ShapeKind kind = newton_impl::ShapeKind::Box;
    btCollisionShape* shape = nullptr;  // what bodies use; a compound when offset
    btCollisionShape* inner = nullptr;  // the shape itself
    btTransform offset = btTransform::getIdentity();
    bool hasOffset = false;
    // Modifier: the wrapped collision (one reference held) and its matrix.
    NewtonCollision* child = nullptr;
    dFloat modifierMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    btAlignedObjectArray<NewtonBody*> users;  // bodies whose collision this is
    // Tree: faces collected between begin and end of a build.
    btAlignedObjectArray<float> treeVertices;
    btAlignedObjectArray<int> treeIndices;
    btAlignedObjectArray<int> treeAttributes;  // one per triangle
    btTriangleIndexVertexArray* treeMesh = nullptr;
    bool building = false;
    newton_impl::TreeBuild* treeBuild = nullptr;  // the box tree still being built
    bool facesTried = false;  // the polyhedral features were asked for once

    int TriangleAttribute(int triangle) const {
        return (triangle >= 0 && triangle < treeAttributes.size()) ? treeAttributes[triangle] : 0;
    }
};

struct NewtonBody : newton_impl::KitObject {
    // Read for every pair and step: kept together at the front.
    btRigidBody* rigid = nullptr;
    void* userData = nullptr;
    NewtonApplyForceAndTorque forceCallback = nullptr;
    NewtonSetTransform transformCallback = nullptr;
    NewtonCollision* collision = nullptr;
    NewtonWorld* world = nullptr;
    int materialGroup = 0;
    unsigned exactStamp = 0;
    bool isTree = false;
    bool isStatic = true;
    bool autoFreeze = true;
    bool inWorld = false;
    // The exact box of the body during one update (transforms stand still
    // while pairs are handled).
    btVector3 exactMin{0, 0, 0};
    btVector3 exactMax{0, 0, 0};
    btTransform lastReported = btTransform::getIdentity();
    int worldSlot = -1;
    int dynamicSlot = -1;  // place in the dynamics world's list of dynamic bodies
    int pendingSlot = -1;  // place in the world's list of bodies not yet added
    int movedSlot = -1;    // place in the world's list of bodies whose box is out of date
    float mass = 0, ixx = 0, iyy = 0, izz = 0;
    btAlignedObjectArray<NewtonJoint*> joints;
};

struct NewtonJoint : newton_impl::KitObject {
    NewtonWorld* world = nullptr;
    NewtonBody* body = nullptr;
    btGeneric6DofConstraint* constraint = nullptr;
    btVector3 pin{0, 1, 0};
    btTransform frameInBody = btTransform::getIdentity();
};

struct NewtonMaterial {
    newton_impl::ContactContext context;
};

// A box set to the very box the proxy has already is no change: Bullet's
// tree would still take the proxy out of its set of resting proxies, and
// every step would then search its pairs again (a parked heap of drawn
// meshes and idle projectiles, refound pair by pair at every step).
class KitBroadphase : public btDbvtBroadphase {
public:
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
};

// Hands the overlapping pairs to the near callback as Bullet's dispatcher
// does, in the same order, but passes over a pair of two sleeping bodies
// without the call: the callback's first test (Bullet's needsCollision)
// refuses such a pair before anything else. The idle projectiles and the
// parked drawn meshes all rest at one point, so their pairs grow with the
// square of their number, and every step walked each of them through two
// virtual calls and the callback.
class KitDispatcher : public btCollisionDispatcher {
public:
    explicit KitDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;
};

// Ties bodies into one simulation island only where they touch: through a
// contact manifold that holds points (and through joints, which the dynamics
// world adds). Bullet's own manager ties every pair whose enlarged boxes
// overlap, so a body merely passing through a heap of frozen bodies, with
// every contact refused (a ghost, a pair that does not collide), woke the
// whole heap and kept it awake.
class KitIslandManager : public btSimulationIslandManager {
public:
    void updateActivationState(btCollisionWorld* colWorld, btDispatcher* dispatcher) override;
};

// Reports moved bodies through their transform callbacks instead of motion
// states, and freezes bodies that leave the world box.
class KitDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    KitDynamicsWorld(NewtonWorld* owner, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                     btCollisionConfiguration* c);
    void synchronizeMotionStates() override;
    // Adding and removing bodies in constant time (Bullet's own removal
    // searches the list of dynamic bodies).
    void AddKitBody(NewtonBody* b);
    void RemoveKitBody(NewtonBody* b);

private:
    NewtonWorld* owner_;
};

struct NewtonWorld : newton_impl::KitObject {
    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btBroadphaseInterface* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    KitDynamicsWorld* dynamics = nullptr;
    btVector3 worldMin{-100, -100, -100};
    btVector3 worldMax{100, 100, 100};
    int groupCount = 1;
    btAlignedObjectArray<newton_impl::MaterialPair> pairs;  // groupCount x groupCount
    btAlignedObjectArray<NewtonBody*> bodies;
    // New bodies join the broadphase at the next update or ray cast, where
    // their matrix and mass have been set: many bodies made at one spot would
    // otherwise build a degenerate tree.
    btAlignedObjectArray<NewtonBody*> pending;
    // Bodies placed by hand since the last update or ray cast: their boxes are
    // brought up to date there, once, from where they stand then. A body put
    // somewhere and back between two steps (a drawn mesh placed for its draw
    // and parked again) leaves the broadphase as it was.
    btAlignedObjectArray<NewtonBody*> moved;
    btAlignedObjectArray<NewtonCollision*> collisions;
    btAlignedObjectArray<NewtonJoint*> joints;
    // The bodies' Bullet records side by side in blocks, as a plain Bullet
    // program that makes its bodies one after another has them: every step
    // walks all of them (sleeping ones too), and records strewn among the
    // scene's own made those walks miss the cache body by body.
    btAlignedObjectArray<void*> rigidBlocks;
    btAlignedObjectArray<void*> freeRigid;  // places in the blocks, the next one last
    btManifoldArray manifoldScratch;
    // Face contacts against trees: the clip buffers and the points found.
    btVertexArray faceClipA;
    btVertexArray faceClipB;
    btAlignedObjectArray<newton_impl::FaceCandidate> faceCandidates;
    NewtonMaterial material;
    unsigned updateStamp = 1;  // counts updates; 0 never matches
    int treeBuilds = 0;        // trees of the world whose box tree is being built

    newton_impl::MaterialPair& Pair(int id0, int id1) {
        if (id0 < 0 || id0 >= groupCount) id0 = 0;
        if (id1 < 0 || id1 >= groupCount) id1 = 0;
        return pairs[id0 * groupCount + id1];
    }
};

namespace newton_impl {
void ContactNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
void RetainCollision(NewtonCollision* c);
void ReleaseCollision(NewtonCollision* c);
void DestroyCollisionNow(NewtonCollision* c);
void DestroyBodyNow(NewtonBody* b);
void DestroyJointNow(NewtonJoint* j);
void RefreshBodyInWorld(NewtonBody* b);  // after a matrix change
void ShapeChanged(NewtonBody* b);        // after the body's shape was replaced
// Adds the bodies made since and brings the boxes of moved bodies up to date:
// before anything reads the broadphase.
void FlushPendingBodies(NewtonWorld* w);
// A place for a btRigidBody in the world's blocks (throws std::bad_alloc),
// and its return; the blocks go with the world.
void* TakeRigidPlace(NewtonWorld* w);
void GiveRigidPlace(NewtonWorld* w, btRigidBody* rigid);
void FreeRigidBlocks(NewtonWorld* w);
// Face contacts (NewtonFaceContacts.cpp): the tree algorithms for boxes and
// hulls, and their polyhedra made before a pair of theirs is handled.
void RegisterFaceContacts(btCollisionDispatcher* dispatcher);
void PrepareFaces(const btCollisionObject* o0, const btCollisionObject* o1);
}  // namespace newton_impl

#endif
