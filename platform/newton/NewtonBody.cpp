// Bodies and the up-vector joint.
#include <algorithm>
#include <cmath>

#include "NewtonInternal.h"

using namespace newton_impl;

namespace {

constexpr btScalar kMinMass = 0.01f;
// Bullet's damping is the fraction of velocity lost per second, so 0.1 leaves about 90% after one
// second. The two sleep defaults below are plain speeds, while NewtonBodySetFreezeTreshold takes
// squares: 0.2 here matches 0.04 there.
constexpr btScalar kDefaultDamping = 0.1f;
constexpr btScalar kDefaultSleepSpeed = 0.2f;
constexpr btScalar kDefaultSleepOmega = 0.2f;
constexpr btScalar kLeastShapeInertia = 0.25f;

NewtonBody* B(const NewtonBody* b) {
    return const_cast<NewtonBody*>(b);
}

// Non-finite components become 0, because a single NaN entering a body's velocity or force would
// spread through the solver to whatever it touches.
btVector3 V(const dFloat* v) {
    btVector3 r(v[0], v[1], v[2]);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(r[i])) r[i] = 0;
    return r;
}

void Out(const btVector3& v, dFloat* o) {
    o[0] = v.x();
    o[1] = v.y();
    o[2] = v.z();
}

void AddToWorld(NewtonBody* b) {
    b->world->dynamics->AddKitBody(b);
    b->inWorld = true;
}

// The state is forced because Bullet's plain setter refuses to leave DISABLE_DEACTIVATION. A body
// with auto-freeze off gets that state and so never falls asleep by itself. The timer is cleared
// so that the sleep delay starts afresh.
void Activate(NewtonBody* b) {
    b->rigid->forceActivationState(b->autoFreeze ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    b->rigid->setDeactivationTime(0);
}

// Removes in constant time by moving the last entry into the hole: with A, B, C and B leaving, C
// takes slot 1. The list order is not kept. The slot is checked against the list first, so a stale
// or unset slot removes nothing. When b is itself the last entry, the slot written to it in the
// swap is overwritten by the -1 at the end.
void DropPending(NewtonBody* b) {
    NewtonWorld* w = b->world;
    const int slot = b->pendingSlot;
    if (slot >= 0 && slot < w->pending.size() && w->pending[slot] == b) {
        NewtonBody* last = w->pending[w->pending.size() - 1];
        w->pending[slot] = last;
        last->pendingSlot = slot;
        w->pending.pop_back();
    }
    b->pendingSlot = -1;
}

// Same swap-with-last removal as DropPending, for the list of bodies whose bounding boxes wait for
// an update.
void DropMoved(NewtonBody* b) {
    NewtonWorld* w = b->world;
    const int slot = b->movedSlot;
    if (slot >= 0 && slot < w->moved.size() && w->moved[slot] == b) {
        NewtonBody* last = w->moved[w->moved.size() - 1];
        w->moved[slot] = last;
        last->movedSlot = slot;
        w->moved.pop_back();
    }
    b->movedSlot = -1;
}

// Unlike Activate, this goes through Bullet's ordinary state change, which leaves
// DISABLE_DEACTIVATION in place, so a body that must not sleep keeps that setting.
void Wake(NewtonBody* b) {
    if (!b->isStatic) b->rigid->activate(true);
}

// The cross product as a matrix: Skew(r) * v equals r x v.
btMatrix3x3 Skew(const btVector3& r) {
    return btMatrix3x3(0, -r.z(), r.y(), r.z(), 0, -r.x(), -r.y(), r.x(), 0);
}

// A frame whose x axis is the given direction, which must be of unit length. The other two axes
// are an arbitrary perpendicular pair, so only x carries meaning. The axes go into the columns, as
// Bullet's matrices multiply column vectors.
btTransform FrameWithX(const btVector3& x, const btVector3& origin) {
    btVector3 y, z;
    btPlaneSpace1(x, y, z);
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, origin);
}

// The inertia the solver works with: the body's own (what it reports), but
// never below a quarter of the inertia its shape has at its mass. Bullet's
// iterative solver cannot hold up a body whose inertia is far below its
// size's: the impulses at its contacts go almost all into turning, the
// support builds up too slowly and the body sinks through what it rests on
// (a car 30 long at mass 5 and inertia 1 falls through the level within a
// second). Within the kit's own range of 0.01 to 100 times the mass.
btVector3 SolverInertia(const NewtonBody* b) {
    // Trees keep own at zero, so the given values pass unchanged. Example: a thin box 30 long at
    // mass 5 has about 5 / 12 * 900 = 375 across its length; a quarter is 93.75, below the cap of
    // 500, so a given inertia of 1 is raised to 93.75. A given 200 stays 200.
    btVector3 given(b->ixx, b->iyy, b->izz);
    btVector3 own(0, 0, 0);
    if (b->collision && b->collision->shape && !b->isTree) b->collision->shape->calculateLocalInertia(b->mass, own);
    for (int i = 0; i < 3; ++i) {
        btScalar least = own[i] * kLeastShapeInertia;
        if (!std::isfinite(least) || least < 0) least = 0;
        least = std::min(least, b->mass * btScalar(100));
        given[i] = std::max(given[i], least);
    }
    return given;
}

// A null pin, or one too short to give a direction, falls back to world y, so the result has unit
// length whatever the caller passes.
btVector3 UnitPin(const dFloat* pin) {
    btVector3 p = pin ? V(pin) : btVector3(0, 1, 0);
    if (p.length2() < SIMD_EPSILON) p.setValue(0, 1, 0);
    return p.normalized();
}

}  // namespace

namespace newton_impl {

// An up-vector joint whose pin lies along a world axis lets the body turn
// about that axis only. Bullet's joint rows alone give way under contact: a
// tall body on a slope, pressed by its contacts every step, tilts further
// each step and ends on its side. The joint is therefore held through the
// body's angular factor as well, which takes turning about the two other
// axes out of every impulse and torque the solver applies, contacts
// included. (A pin off the world axes keeps the joint rows only.)
void UpdateAngularFactor(NewtonBody* b) {
    if (!b || !b->rigid) return;
    // Rebuilt from the whole joint list each time, so a removed joint's lock disappears by itself.
    // A pin along +y or -y gives (0, 1, 0). Two joints pinned along y and x multiply to (0, 0, 0),
    // and the body cannot turn at all.
    btVector3 factor(1, 1, 1);
    for (int i = 0; i < b->joints.size(); ++i) {
        const btVector3& pin = b->joints[i]->pin;
        for (int axis = 0; axis < 3; ++axis) {
            // An exact comparison: a pin of (0.1, 0.995, 0) matches no axis and leaves the factor
            // alone.
            if (std::fabs(pin[axis]) != btScalar(1)) continue;
            btVector3 only(0, 0, 0);
            only[axis] = 1;
            factor *= only;
        }
    }
    b->rigid->setAngularFactor(factor);
    // The factor only filters later changes, so spin the body already has about a locked axis is
    // removed here.
    b->rigid->setAngularVelocity(b->rigid->getAngularVelocity() * factor);
}

namespace {
constexpr int kRigidBlock = 256;  // bodies per block
// Rounded up to a multiple of 16, so that every place in a 16-byte aligned block is aligned as
// btRigidBody needs: 700 would become 704.
constexpr size_t kRigidPlace = (sizeof(btRigidBody) + 15) & ~size_t(15);
}  // namespace

// Hands out raw storage for one btRigidBody; the caller constructs in it. A new block is made only
// when no place is free, and running out of memory is reported as std::bad_alloc, which
// NewtonCreateBody turns into null.
void* TakeRigidPlace(NewtonWorld* w) {
    if (w->freeRigid.size() == 0) {
        // Room for every place in the free list first: giving one back never
        // needs memory.
        w->freeRigid.reserve((w->rigidBlocks.size() + 1) * kRigidBlock);
        // Reserved before the block is allocated, so that recording the block cannot fail and lose
        // it.
        w->rigidBlocks.reserve(w->rigidBlocks.size() + 1);
        void* block = btAlignedAlloc(static_cast<int>(kRigidPlace * kRigidBlock), 16);
        if (!block) throw std::bad_alloc();
        w->rigidBlocks.push_back(block);
        // Handed out in address order.
        for (int i = kRigidBlock - 1; i >= 0; --i) w->freeRigid.push_back(static_cast<char*>(block) + i * kRigidPlace);
    }
    void* place = w->freeRigid[w->freeRigid.size() - 1];
    w->freeRigid.pop_back();
    return place;
}

// The object was built by placement new, so its destructor is called by hand and the storage
// returns to the free list for the next body. Bullet's world must no longer refer to the body.
void GiveRigidPlace(NewtonWorld* w, btRigidBody* rigid) {
    if (!rigid) return;
    rigid->~btRigidBody();
    w->freeRigid.push_back(rigid);
}

// Frees storage only and runs no destructors, so every rigid body must have gone through
// GiveRigidPlace before this. Places handed out earlier are invalid afterwards.
void FreeRigidBlocks(NewtonWorld* w) {
    for (int i = 0; i < w->rigidBlocks.size(); ++i) btAlignedFree(w->rigidBlocks[i]);
    w->rigidBlocks.clear();
    w->freeRigid.clear();
}

// Brings the collision world up to date with what callers did since the last flush: new bodies
// join first, then moved ones get their boxes recomputed. Each slot is reset to -1 as its entry is
// handled, so the body can be queued again later.
void FlushPendingBodies(NewtonWorld* w) {
    for (int i = 0; i < w->pending.size(); ++i) {
        NewtonBody* b = w->pending[i];
        b->pendingSlot = -1;
        AddToWorld(b);
    }
    w->pending.resize(0);
    for (int i = 0; i < w->moved.size(); ++i) {
        NewtonBody* b = w->moved[i];
        b->movedSlot = -1;
        if (b->rigid->getBroadphaseHandle()) w->dynamics->updateSingleAabb(b->rigid);
    }
    w->moved.resize(0);
}

// Queues the body once however often it moves, so ten moves between flushes cost one box update. A
// body without a broadphase handle is skipped: it has no box yet and gets one from its matrix when
// it joins.
void RefreshBodyInWorld(NewtonBody* b) {
    if (!b || b->movedSlot >= 0 || !b->rigid->getBroadphaseHandle()) return;
    NewtonWorld* w = b->world;
    try {
        w->moved.push_back(b);
    } catch (const std::bad_alloc&) {
        // No room to wait: the box is brought up to date now.
        w->dynamics->updateSingleAabb(b->rigid);
        return;
    }
    b->movedSlot = w->moved.size() - 1;
}

// Bullet's cached pairs hold collision algorithms picked for the old shape type. Dropping them
// makes Bullet pick anew for the new shape; the box then needs an update as well.
void ShapeChanged(NewtonBody* b) {
    NewtonWorld* w = b->world;
    if (b->rigid->getBroadphaseHandle())
        w->broadphase->getOverlappingPairCache()->cleanProxyFromPairs(b->rigid->getBroadphaseHandle(), w->dispatcher);
    RefreshBodyInWorld(b);
}

// The constraint leaves the dynamics world before it is deleted. The joint leaves the body's list
// before the angular factor is rebuilt, otherwise its lock would be counted again and stay on the
// body.
void DestroyJointNow(NewtonJoint* j) {
    NewtonWorld* w = j->world;
    w->dynamics->removeConstraint(j->constraint);
    delete j->constraint;
    w->joints.remove(j);
    if (j->body) {
        j->body->joints.remove(j);
        UpdateAngularFactor(j->body);
    }
    delete j;
}

void DestroyBodyNow(NewtonBody* b) {
    NewtonWorld* w = b->world;
    while (b->joints.size() > 0) DestroyJointNow(b->joints[b->joints.size() - 1]);
    // Order matters from here: the joints, whose constraints refer to the rigid body, are already
    // gone; the body leaves the world and both waiting lists before its storage is given back; the
    // collision is released last, since the rigid body points at its shape.
    if (b->inWorld) w->dynamics->RemoveKitBody(b);
    DropPending(b);
    DropMoved(b);
    GiveRigidPlace(w, b->rigid);
    int slot = b->worldSlot;
    if (slot >= 0 && slot < w->bodies.size() && w->bodies[slot] == b) {
        NewtonBody* last = w->bodies[w->bodies.size() - 1];
        w->bodies[slot] = last;
        last->worldSlot = slot;
        w->bodies.pop_back();
    }
    if (b->collision) {
        b->collision->users.remove(b);
        ReleaseCollision(b->collision);
    }
    delete b;
}

}  // namespace newton_impl

NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    NewtonCollision* c = const_cast<NewtonCollision*>(collision);
    if (!w || !c) return nullptr;
    NewtonBody* b = nullptr;
    try {
        b = new NewtonBody();
        b->world = w;
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c->shape, btVector3(0, 0, 0));
        info.m_linearDamping = kDefaultDamping;
        info.m_angularDamping = kDefaultDamping;
        info.m_linearSleepingThreshold = kDefaultSleepSpeed;
        info.m_angularSleepingThreshold = kDefaultSleepOmega;
        b->rigid = new (TakeRigidPlace(w)) btRigidBody(info);
        b->rigid->setUserPointer(b);
        b->collision = c;
        b->isTree = c->kind == ShapeKind::Tree;
        RetainCollision(c);
        c->users.push_back(b);
        // The slot is set before the push. If the push fails, DestroyBodyNow finds no matching
        // entry at that slot and leaves the list alone; the pending slot below works the same way.
        b->worldSlot = w->bodies.size();
        w->bodies.push_back(b);
        b->pendingSlot = w->pending.size();
        w->pending.push_back(b);
    } catch (const std::bad_alloc&) {
        if (b) {
            if (b->worldSlot >= 0)
                DestroyBodyNow(b);
            else {
                GiveRigidPlace(w, b->rigid);
                delete b;
            }
        }
        return nullptr;
    }
    return b;
}

void NewtonDestroyBody(const NewtonWorld*, const NewtonBody* body) {
    if (body) DestroyBodyNow(B(body));
}

NewtonWorld* NewtonBodyGetWorld(const NewtonBody* body) {
    return body ? body->world : nullptr;
}

void NewtonBodySetUserData(const NewtonBody* body, void* userData) {
    if (body) B(body)->userData = userData;
}

void* NewtonBodyGetUserData(const NewtonBody* body) {
    return body ? body->userData : nullptr;
}

// Places the body without waking it and without touching its velocity. Bullet's interpolation
// transform is set too, so that no in-between position is computed from the old place.
void NewtonBodySetMatrix(const NewtonBody* body, const dFloat* matrix) {
    if (!body || !matrix) return;
    NewtonBody* b = B(body);
    btTransform t = MatrixToTransform(matrix);
    b->rigid->setWorldTransform(t);
    b->rigid->setInterpolationWorldTransform(t);
    b->lastReported = t;
    RefreshBodyInWorld(b);
}

void NewtonBodyGetMatrix(const NewtonBody* body, dFloat* matrix) {
    if (!body || !matrix) return;
    TransformToMatrix(body->rigid->getWorldTransform(), matrix);
}

void NewtonBodySetMassMatrix(const NewtonBody* body, dFloat mass, dFloat Ixx, dFloat Iyy, dFloat Izz) {
    if (!body) return;
    NewtonBody* b = B(body);
    btScalar m = std::fabs(mass);
    if (!std::isfinite(m)) m = 0;
    const bool makeStatic = m < kMinMass;
    // With mass 10, an inertia of 0.05 becomes 0.1, 5000 becomes 1000, -3 becomes 3, and a
    // non-finite value becomes 10, the mass itself.
    auto clampI = [m](dFloat v) {
        btScalar a = std::fabs(v);
        if (!std::isfinite(a)) a = m;
        return std::min(std::max(a, m * btScalar(0.01)), m * btScalar(100));
    };
    if (makeStatic) {
        b->mass = b->ixx = b->iyy = b->izz = 0;
    } else {
        b->mass = m;
        b->ixx = clampI(Ixx);
        b->iyy = clampI(Iyy);
        b->izz = clampI(Izz);
    }
    const bool changes = makeStatic != b->isStatic && b->inWorld;
    const bool wakes = !makeStatic && b->isStatic;
    KitDynamicsWorld* dyn = b->world->dynamics;
    // Bullet sorts bodies into static and moving ones when they are added, so a body that changes
    // kind is taken out while still in its old state and added again in the new one. A body still
    // pending needs neither step.
    if (changes) dyn->RemoveKitBody(b);
    b->isStatic = makeStatic;
    if (makeStatic) {
        b->rigid->setMassProps(0, btVector3(0, 0, 0));
        b->rigid->setLinearVelocity(btVector3(0, 0, 0));
        b->rigid->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        b->rigid->setMassProps(b->mass, SolverInertia(b));
    }
    // setMassProps changes only the inertia in body axes; the world-space tensor, which
    // NewtonAddBodyImpulse reads, has to be recomputed from it.
    b->rigid->updateInertiaTensor();
    if (changes) AddToWorld(b);
    // Only the change from static to dynamic wakes the body; giving a dynamic body a new mass
    // leaves a sleeping one asleep.
    if (wakes) Activate(b);
}

void NewtonBodyGetMassMatrix(const NewtonBody* body, dFloat* mass, dFloat* Ixx, dFloat* Iyy, dFloat* Izz) {
    if (!body) return;
    if (mass) *mass = body->mass;
    if (Ixx) *Ixx = body->ixx;
    if (Iyy) *Iyy = body->iyy;
    if (Izz) *Izz = body->izz;
}

void NewtonBodySetTransformCallback(const NewtonBody* body, NewtonSetTransform callback) {
    if (body) B(body)->transformCallback = callback;
}

void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback) {
    if (body) B(body)->forceCallback = callback;
}

// Acts at the centre of mass, so it causes no turning. It does not wake the body, and static
// bodies ignore it.
void NewtonBodyAddForce(const NewtonBody* body, const dFloat* force) {
    if (!body || !force || body->isStatic) return;
    B(body)->rigid->applyCentralForce(V(force));
}

void NewtonBodySetVelocity(const NewtonBody* body, const dFloat* velocity) {
    if (!body || !velocity || body->isStatic) return;
    B(body)->rigid->setLinearVelocity(V(velocity));
    Wake(B(body));
}

void NewtonBodyGetVelocity(const NewtonBody* body, dFloat* velocity) {
    if (body && velocity) Out(body->rigid->getLinearVelocity(), velocity);
}

void NewtonBodySetOmega(const NewtonBody* body, const dFloat* omega) {
    if (!body || !omega || body->isStatic) return;
    // Turning that an up-vector joint forbids is not taken.
    btRigidBody* rb = B(body)->rigid;
    // With a pin along y, an omega of (1, 2, 3) is stored as (0, 2, 0).
    rb->setAngularVelocity(V(omega) * rb->getAngularFactor());
    Wake(B(body));
}

void NewtonBodyGetOmega(const NewtonBody* body, dFloat* omega) {
    if (body && omega) Out(body->rigid->getAngularVelocity(), omega);
}

void NewtonAddBodyImpulse(const NewtonBody* body, const dFloat* pointDeltaVeloc, const dFloat* pointPosit) {
    if (!body || !pointDeltaVeloc || !pointPosit || body->isStatic) return;
    btRigidBody* rb = B(body)->rigid;
    btVector3 dv = V(pointDeltaVeloc);
    btVector3 r = V(pointPosit) - rb->getCenterOfMassPosition();
    // The impulse J whose velocity change at the point is dv:
    // dv = (1/m - [r] I^-1 [r]) J.
    btMatrix3x3 skew = Skew(r);
    // The turning the body may take: Bullet scales the angular part of an
    // impulse by the body's angular factor (an up-vector joint's, above).
    const btVector3& f = rb->getAngularFactor();
    const btMatrix3x3 factor(f.x(), 0, 0, 0, f.y(), 0, 0, 0, f.z());
    // Example with mass 2, inverse inertia 0.1 on each axis, a free factor and r = (1, 0, 0): k is
    // diag(0, -0.1, -0.1), so K is diag(0.5, 0.6, 0.6). A wanted change of (0, 0.6, 0) needs J =
    // (0, 1, 0): 0.5 comes from moving and 0.1 from turning.
    btMatrix3x3 k = skew * (factor * rb->getInvInertiaTensorWorld()) * skew;
    btScalar im = rb->getInvMass();
    btMatrix3x3 K(im - k[0][0], -k[0][1], -k[0][2], -k[1][0], im - k[1][1], -k[1][2], -k[2][0], -k[2][1], im - k[2][2]);
    if (std::fabs(K.determinant()) < SIMD_EPSILON) return;
    btVector3 j = K.inverse() * dv;
    rb->applyImpulse(j, r);
    Wake(B(body));
}

void NewtonWorldFreezeBody(const NewtonWorld*, const NewtonBody* body) {
    if (!body || body->isStatic) return;
    btRigidBody* rb = B(body)->rigid;
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    // Forced, so that a body marked DISABLE_DEACTIVATION is put to sleep too.
    rb->forceActivationState(ISLAND_SLEEPING);
}

void NewtonWorldUnfreezeBody(const NewtonWorld*, const NewtonBody* body) {
    if (!body || body->isStatic) return;
    // Activate rather than Wake: freezing overwrote the state, and this restores the one that fits
    // the body's auto-freeze setting.
    Activate(B(body));
}

int NewtonBodyGetAutoFreeze(const NewtonBody* body) {
    return body && body->autoFreeze ? 1 : 0;
}

// Bullet compares plain speeds, so the squares are rooted: 0.04 becomes 0.2. A non-finite value
// becomes 0. The step count is ignored here.
void NewtonBodySetFreezeTreshold(const NewtonBody* body, dFloat freezeSpeed2, dFloat freezeOmega2, int) {
    if (!body) return;
    auto root = [](dFloat v) {
        btScalar a = std::fabs(v);
        return std::isfinite(a) ? std::sqrt(a) : btScalar(0);
    };
    B(body)->rigid->setSleepingThresholds(root(freezeSpeed2), root(freezeOmega2));
}

void NewtonBodySetLinearDamping(const NewtonBody* body, dFloat linearDamp) {
    if (!body) return;
    btRigidBody* rb = B(body)->rigid;
    btScalar d = std::isfinite(linearDamp) ? std::min(std::max(linearDamp, 0.0f), 1.0f) : 0;
    // Bullet sets both dampings in one call, so the angular one is passed back unchanged.
    rb->setDamping(d, rb->getAngularDamping());
}

void NewtonBodySetAngularDamping(const NewtonBody* body, const dFloat* angularDamp) {
    if (!body || !angularDamp) return;
    btRigidBody* rb = B(body)->rigid;
    // Bullet damps the angular velocity as a whole: the largest component rules.
    btVector3 a = V(angularDamp).absolute();
    // For (0.1, 0.5, 0.2) the whole spin is damped by 0.5. Signs are ignored and values above 1
    // count as 1.
    btScalar d = std::min(a[a.maxAxis()], btScalar(1));
    rb->setDamping(rb->getLinearDamping(), d);
}

void NewtonBodySetMaterialGroupID(const NewtonBody* body, int id) {
    if (!body) return;
    // An id outside the world's groups falls back to group 0.
    B(body)->materialGroup = (id >= 0 && id < body->world->groupCount) ? id : 0;
}

int NewtonBodyGetMaterialGroupID(const NewtonBody* body) {
    return body ? body->materialGroup : 0;
}

NewtonCollision* NewtonBodyGetCollision(const NewtonBody* body) {
    return body ? body->collision : nullptr;
}

void NewtonBodySetCollision(const NewtonBody* body, const NewtonCollision* collision) {
    NewtonBody* b = B(body);
    NewtonCollision* c = const_cast<NewtonCollision*>(collision);
    if (!b || !c || b->collision == c) return;
    try {
        // Done first because it may run out of memory; at this point nothing else has changed, so
        // returning leaves the body with its old collision.
        c->users.push_back(b);
    } catch (const std::bad_alloc&) {
        return;
    }
    RetainCollision(c);
    NewtonCollision* old = b->collision;
    b->collision = c;
    b->isTree = c->kind == ShapeKind::Tree;
    b->exactStamp = 0;
    b->rigid->setCollisionShape(c->shape);
    if (!b->isStatic) {
        // The floor on the solver's inertia depends on the shape, so it is worked out again; the
        // inertia the body reports stays as set.
        b->rigid->setMassProps(b->mass, SolverInertia(b));
        b->rigid->updateInertiaTensor();
    }
    ShapeChanged(b);
    // The old collision is let go only now, after the rigid body and the cached pairs have stopped
    // using its shape, because this may be its last reference.
    if (old) {
        old->users.remove(b);
        ReleaseCollision(old);
    }
}

NewtonJoint* NewtonConstraintCreateUpVector(const NewtonWorld* world, const dFloat* pin, const NewtonBody* body) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    NewtonBody* b = B(body);
    if (!w || !b) return nullptr;
    NewtonJoint* j = nullptr;
    try {
        j = new NewtonJoint();
        j->world = w;
        j->body = b;
        j->pin = UnitPin(pin);
        const btTransform& bt = b->rigid->getWorldTransform();
        // The body's own axis that lies along the pin now, as the frame's x axis.
        btVector3 localPin = bt.getBasis().transpose() * j->pin;
        j->frameInBody = FrameWithX(localPin.normalized(), btVector3(0, 0, 0));
        btTransform frameInWorld = FrameWithX(j->pin, bt.getOrigin());
        j->constraint = new btGeneric6DofConstraint(*b->rigid, btTypedConstraint::getFixedBody(), j->frameInBody,
                                                    frameInWorld, true);
        // Free movement, free turning about the pin, both tilts locked.
        j->constraint->setLinearLowerLimit(btVector3(1, 1, 1));
        j->constraint->setLinearUpperLimit(btVector3(0, 0, 0));
        // For Bullet's six-degree joint, a lower limit above the upper one means free and equal
        // limits mean locked. Here x, the pin, has 1 over 0 and is free; y and z have 0 and 0 and
        // are held.
        j->constraint->setAngularLowerLimit(btVector3(1, 0, 0));
        j->constraint->setAngularUpperLimit(btVector3(0, 0, 0));
        w->dynamics->addConstraint(j->constraint, true);
        w->joints.push_back(j);
        b->joints.push_back(j);
        // Comes after every step that can run out of memory, so a failed creation never leaves a
        // turning lock without its joint.
        UpdateAngularFactor(b);
    } catch (const std::bad_alloc&) {
        if (j) {
            if (j->constraint) {
                w->dynamics->removeConstraint(j->constraint);
                delete j->constraint;
            }
            w->joints.remove(j);
            b->joints.remove(j);
            delete j;
        }
        return nullptr;
    }
    Wake(b);
    return j;
}

void NewtonUpVectorSetPin(const NewtonJoint* upVector, const dFloat* pin) {
    NewtonJoint* j = const_cast<NewtonJoint*>(upVector);
    if (!j || !pin) return;
    j->pin = UnitPin(pin);
    // Only the world-side frame turns to the new pin. The body axis chosen at creation stays, so
    // the solver swings that axis toward the new direction.
    btTransform frameInWorld = FrameWithX(j->pin, j->constraint->getFrameOffsetB().getOrigin());
    j->constraint->setFrames(j->frameInBody, frameInWorld);
    UpdateAngularFactor(j->body);
    // A sleeping body is not solved, so without waking it would keep its old tilt.
    if (j->body) Wake(j->body);
}

void NewtonUpVectorGetPin(const NewtonJoint* upVector, dFloat* pin) {
    if (upVector && pin) Out(upVector->pin, pin);
}

void NewtonDestroyJoint(const NewtonWorld*, const NewtonJoint* joint) {
    if (joint) DestroyJointNow(const_cast<NewtonJoint*>(joint));
}
