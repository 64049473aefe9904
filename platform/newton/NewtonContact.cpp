// Contact handling: the near callback that runs the material pair's begin,
// process and end callbacks, and the contact queries made inside them.
#include <cmath>

#include "NewtonInternal.h"

using namespace newton_impl;

namespace {

// Each overlapping broadphase pair passes through ContactNearCallback, which filters it, runs the
// collision algorithm, then walks the resulting points so that the process callback can drop them
// and ApplyMaterial can set the survivors' solver values. The callbacks and the NewtonMaterial
// functions share one ContactContext in the world's material, so its contents are meaningful only
// for the pair in hand, and its current point only during process. Queries rebuild a PointFrame
// from that context on demand instead of storing one.
constexpr btScalar kExactSlack = 0.002f;

const NewtonBody* BodyOf(const btCollisionObject* o) {
    return static_cast<const NewtonBody*>(o->getUserPointer());
}

// The algorithm and its manifolds outlive a step, so a rejected pair must be emptied here or the
// solver would keep acting on points from an earlier step.
void ClearManifolds(btBroadphasePair& pair, NewtonWorld* w) {
    if (!pair.m_algorithm) return;
    w->manifoldScratch.resize(0);
    pair.m_algorithm->getAllContactManifolds(w->manifoldScratch);
    for (int i = 0; i < w->manifoldScratch.size(); ++i) w->manifoldScratch[i]->clearManifold();
}

// Computes a body's exact box once per update stamp, however many pairs it is in. A body moved
// without a new stamp would be tested with its old box.
const btVector3& CachedMin(NewtonBody* b, const btCollisionObject* o, unsigned stamp, btVector3* max) {
    if (b->exactStamp != stamp) {
        ExactAabb(o->getCollisionShape(), o->getWorldTransform(), b->exactMin, b->exactMax);
        b->exactStamp = stamp;
    }
    *max = b->exactMax;
    return b->exactMin;
}

btVector3 PointVelocity(const btCollisionObject* o, const btVector3& p) {
    const btRigidBody* rb = btRigidBody::upcast(o);
    // Static objects and those that are not rigid bodies count as at rest; a kinematic body still
    // contributes its velocity.
    if (!rb || rb->isStaticObject()) return btVector3(0, 0, 0);
    // Bullet wants the offset from the centre of mass in world axes: a spin of 2 about z at offset
    // (3, 0, 0) adds (0, 6, 0).
    return rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition());
}

struct PointFrame {
    btVector3 position;
    btVector3 normal;            // toward object0 of the context
    btVector3 relativeVelocity;  // object0 relative to object1
    btVector3 tangent0;
    btVector3 tangent1;
};

// Tangent0 follows the sliding direction. With normal (0, 1, 0) and relative velocity (3, -2, 0),
// the tangential part is (3, 0, 0), so tangent0 is (1, 0, 0) and tangent1 is (0, 0, -1).
PointFrame FrameOf(const ContactContext& ctx, const btManifoldPoint& p) {
    PointFrame f;
    f.position = (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5);
    // Bullet's normal points from the manifold's body 1 toward its body 0.
    f.normal = ctx.pointSwapped ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
    f.relativeVelocity = PointVelocity(ctx.object0, f.position) - PointVelocity(ctx.object1, f.position);
    btVector3 tangential = f.relativeVelocity - f.normal * f.relativeVelocity.dot(f.normal);
    // Below a sliding speed of 0.00001 the direction is mostly noise and normalizing could divide
    // by zero, so any perpendicular pair is taken.
    if (tangential.length2() > btScalar(1e-10)) {
        f.tangent0 = tangential.normalized();
        f.tangent1 = f.normal.cross(f.tangent0);
    } else {
        btPlaneSpace1(f.normal, f.tangent0, f.tangent1);
    }
    return f;
}

// Must run after processCollision, because it overwrites the combined values Bullet gave the
// point. Friction turned off in either direction removes it in both.
void ApplyMaterial(const MaterialPair& mp, const ContactContext& ctx, btManifoldPoint& p) {
    btScalar friction = 0;
    if (mp.staticFriction == mp.kineticFriction) {
        friction = ctx.frictionOff[0] || ctx.frictionOff[1] ? 0 : mp.staticFriction;
    } else if (!ctx.frictionOff[0] && !ctx.frictionOff[1]) {
        // Sliding points take the kinetic coefficient, resting ones the static.
        const btVector3 at = p.getPositionWorldOnB();
        const btVector3 v = PointVelocity(ctx.object0, at) - PointVelocity(ctx.object1, at);
        const btVector3& n = p.m_normalWorldOnB;
        const btVector3 tangential = v - n * v.dot(n);
        // The squared limit means a sliding speed of 0.01. The normal's sign cancels out in the
        // projection, so pointSwapped is not needed here.
        friction = tangential.length2() > btScalar(1e-4) ? mp.kineticFriction : mp.staticFriction;
    }
    p.m_combinedFriction = friction;
    p.m_combinedRestitution = mp.elasticity;
    p.m_contactCFM = mp.softness * btScalar(0.001);
    // Without this flag the solver ignores the point's own CFM and uses the global one.
    p.m_contactPointFlags |= BT_CONTACT_FLAG_HAS_CONTACT_CFM;
}

// An explicit contact wins over the context's current point; it must be the pointer handed to the
// process callback, since it is simply cast back.
const btManifoldPoint* PointOf(const NewtonMaterial* material, const NewtonContact* contact) {
    if (contact) return reinterpret_cast<const btManifoldPoint*>(contact);
    return material ? material->context.point : nullptr;
}

}  // namespace

void newton_impl::ContactNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
    btCollisionObject* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    btCollisionObject* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    NewtonBody* b0 = const_cast<NewtonBody*>(BodyOf(o0));
    NewtonBody* b1 = const_cast<NewtonBody*>(BodyOf(o1));
    if (!b0 || !b1) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    NewtonWorld* w = b0->world;
    if (!dispatcher.needsCollision(o0, o1)) return;

    // The pair cache keeps enlarged boxes: the kit's pairs begin only when the
    // exact boxes overlap.
    btVector3 mx0, mx1;
    const btVector3 mn0 = CachedMin(b0, o0, w->updateStamp, &mx0);
    const btVector3 mn1 = CachedMin(b1, o1, w->updateStamp, &mx1);
    const MaterialPair& mp = w->Pair(b0->materialGroup, b1->materialGroup);
    // A hair of slack keeps resting contacts (which Bullet may hold a fraction
    // apart) from flickering, far below the pair cache's own enlargement.
    const btVector3 slack(kExactSlack, kExactSlack, kExactSlack);
    // Only the first box is widened, so a gap of 0.0015 still counts as touching while 0.003 does
    // not.
    if (!TestAabbAgainstAabb2(mn0 - slack, mx0 + slack, mn1, mx1) || !mp.collidable) {
        ClearManifolds(pair, w);
        return;
    }

    ContactContext& ctx = w->material.context;
    ctx = ContactContext();
    ctx.object0 = o0;
    ctx.object1 = o1;
    // A zero from begin rejects the whole pair, and end is then not called.
    if (mp.begin && !mp.begin(&w->material, b0, b1)) {
        ClearManifolds(pair, w);
        ctx = ContactContext();
        return;
    }

    // Faces must exist before the algorithm runs, as the clipping reads them. Coming after begin,
    // this costs nothing for rejected pairs.
    PrepareFaces(o0, o1);
    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
    if (!pair.m_algorithm) pair.m_algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (pair.m_algorithm) {
        btManifoldResult result(&w0, &w1);
        pair.m_algorithm->processCollision(&w0, &w1, info, &result);
        // Points are read from the algorithm's own manifolds, since FaceTreeAlgorithm ignores the
        // result passed to it.
        w->manifoldScratch.resize(0);
        pair.m_algorithm->getAllContactManifolds(w->manifoldScratch);
        // The process callback may run kit queries, never the kit's pair handling,
        // so the scratch list stays valid while the points are walked.
        for (int m = 0; m < w->manifoldScratch.size(); ++m) {
            btPersistentManifold* manifold = w->manifoldScratch[m];
            // A manifold may list the bodies the other way round: FaceTreeAlgorithm puts the
            // convex body first even when the tree is object0.
            ctx.pointSwapped = manifold->getBody0() != o0;
            // The tree side of the manifold, if any, names the face of each point.
            const NewtonBody* m0 = ctx.pointSwapped ? b1 : b0;
            const NewtonBody* m1 = ctx.pointSwapped ? b0 : b1;
            const NewtonCollision* tree0 = m0->isTree ? m0->collision : nullptr;
            const NewtonCollision* tree1 = m1->isTree ? m1->collision : nullptr;
            // Walks downward because removal moves the last point into the freed slot: removing 1
            // of 4 puts point 3 there, already handled.
            for (int i = manifold->getNumContacts() - 1; i >= 0; --i) {
                btManifoldPoint& p = manifold->getContactPoint(i);
                ctx.point = &p;
                ctx.faceAttribute =
                    tree0 ? tree0->TriangleAttribute(p.m_index0) : (tree1 ? tree1->TriangleAttribute(p.m_index1) : 0);
                // Reset for each point, so friction switched off for one does not carry over to
                // the next.
                ctx.frictionOff[0] = ctx.frictionOff[1] = false;
                if (mp.process && !mp.process(&w->material, reinterpret_cast<const NewtonContact*>(&p))) {
                    manifold->removeContactPoint(i);
                    continue;
                }
                ApplyMaterial(mp, ctx, p);
            }
        }
    }
    // In the end callback, queries without an explicit contact therefore find no point. End runs
    // even when no contact was found or kept.
    ctx.point = nullptr;
    ctx.faceAttribute = 0;
    if (mp.end) mp.end(&w->material);
    ctx = ContactContext();
}

int NewtonMaterialGetContactFaceAttribute(const NewtonMaterial* material) {
    return material ? material->context.faceAttribute : 0;
}

// Outside the process callback the outputs are left untouched; either one may be null.
void NewtonMaterialGetContactPositionAndNormal(const NewtonMaterial* material, dFloat* position, dFloat* normal) {
    if (!material || !material->context.point) return;
    PointFrame f = FrameOf(material->context, *material->context.point);
    for (int i = 0; i < 3; ++i) {
        if (position) position[i] = f.position[i];
        if (normal) normal[i] = f.normal[i];
    }
}

// The material is needed even with an explicit contact, because the objects and the normal's side
// come from its context. In the FrameOf example the result is 2.
dFloat NewtonMaterialGetContactNormalSpeed(const NewtonMaterial* material, const NewtonContact* contact) {
    const btManifoldPoint* p = PointOf(material, contact);
    if (!material || !p) return 0;
    PointFrame f = FrameOf(material->context, *p);
    // Positive while the bodies approach each other.
    return -f.relativeVelocity.dot(f.normal);
}

dFloat NewtonMaterialGetContactTangentSpeed(const NewtonMaterial* material, const NewtonContact* contact, int index) {
    const btManifoldPoint* p = PointOf(material, contact);
    if (!material || !p) return 0;
    PointFrame f = FrameOf(material->context, *p);
    // Index 0 gives the sliding speed itself; index 1 is then about zero, being perpendicular to
    // the motion.
    return f.relativeVelocity.dot(index == 0 ? f.tangent0 : f.tangent1);
}

void NewtonMaterialGetContactTangentDirections(const NewtonMaterial* material, dFloat* dir0, dFloat* dir1) {
    if (!material || !material->context.point) return;
    PointFrame f = FrameOf(material->context, *material->context.point);
    for (int i = 0; i < 3; ++i) {
        if (dir0) dir0[i] = f.tangent0[i];
        if (dir1) dir1[i] = f.tangent1[i];
    }
}

// Takes effect only when called from the process callback, as ApplyMaterial reads the flags right
// after it returns. A nonzero state turns friction back on.
void NewtonMaterialSetContactFrictionState(const NewtonMaterial* material, int state, int index) {
    if (!material || (index != 0 && index != 1)) return;
    const_cast<NewtonMaterial*>(material)->context.frictionOff[index] = state == 0;
}
