// Face contacts for boxes and convex hulls: whole contact patches instead of
// one point per pair and step.
//
// Bullet's default convex-versus-triangle and convex-versus-convex tests find
// one point per step. A body whose inertia is small for its size (the game
// gives a crate four units wide an inertia of 1, a car 1 at a mass of 5)
// lands on one corner, the single impulse there spins it hard, the next step
// finds another corner deeper in, and within a second it has turned its way
// through the floor. With the whole face under it in contact at once the
// impulses balance and it rests, as the kit is expected to behave. (Bodies
// far larger still, for which even that is not enough, get a least inertia
// for the solver: NewtonBody.cpp.)
//
// - Boxes and hulls get their polyhedral features (faces, edges) the first
//   time one of their pairs reaches the narrow phase; Bullet then clips
//   faces for box-hull and hull-hull pairs itself.
// - Against a triangle tree the pair runs FaceTreeAlgorithm below: each
//   triangle near the body clipped against the body's faces. (Bullet has a
//   version of this behind its separating-axis switch; it builds a
//   polyhedron for every triangle at every step, which costs far more than
//   the contacts themselves.)
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/NarrowPhaseCollision/btPolyhedralContactClipping.h>

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>

#include "NewtonInternal.h"

using namespace newton_impl;

namespace {

bool HasFaces(int type) {
    return type == BOX_SHAPE_PROXYTYPE || type == CONVEX_HULL_SHAPE_PROXYTYPE;
}

bool SameDirection(const btVector3& a, const btVector3& b) {
    const btVector3 d = a - b, e = a + b;
    return (std::fabs(d.x()) < 1e-6f && std::fabs(d.y()) < 1e-6f && std::fabs(d.z()) < 1e-6f) ||
           (std::fabs(e.x()) < 1e-6f && std::fabs(e.y()) < 1e-6f && std::fabs(e.z()) < 1e-6f);
}

// The faces, edges and inner sphere of a box or hull, from the hull of its
// corner points. Bullet's own initializePolyhedralFeatures fits an inner box
// by up to 2,048 containment tests, which costs a body's first contact more
// than a second of its simulation; the clipping only needs an inner shape
// that is surely inside, and the sphere of the nearest face is.
bool BuildPolyhedron(const btPolyhedralConvexShape* shape, btConvexPolyhedron& out) {
    const int n = shape->getNumVertices();
    if (n < 4) return false;
    btAlignedObjectArray<btVector3> points;
    points.resize(n);
    for (int i = 0; i < n; ++i) shape->getVertex(i, points[i]);
    btConvexHullComputer hull;
    if (hull.compute(&points[0].x(), sizeof(btVector3), n, 0, 0) < 0 || hull.vertices.size() < 4 ||
        hull.faces.size() < 4)
        return false;
    out.m_vertices = hull.vertices;
    btVector3 centre(0, 0, 0), lo = hull.vertices[0], hi = hull.vertices[0];
    for (int i = 0; i < hull.vertices.size(); ++i) {
        centre += hull.vertices[i];
        lo.setMin(hull.vertices[i]);
        hi.setMax(hull.vertices[i]);
    }
    centre /= btScalar(hull.vertices.size());
    out.m_faces.resize(0);
    out.m_uniqueEdges.resize(0);
    btScalar radius = BT_LARGE_FLOAT;
    for (int f = 0; f < hull.faces.size(); ++f) {
        btFace face;
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = first;
        btVector3 normal(0, 0, 0), mid(0, 0, 0);
        do {
            const btVector3& a = hull.vertices[e->getSourceVertex()];
            const btVector3& b = hull.vertices[e->getTargetVertex()];
            face.m_indices.push_back(e->getSourceVertex());
            normal += a.cross(b);  // Newell's sum: the face's area normal
            mid += a;
            const btVector3 dir = (b - a).normalized();
            bool known = false;
            for (int u = 0; u < out.m_uniqueEdges.size() && !known; ++u)
                known = SameDirection(out.m_uniqueEdges[u], dir);
            if (!known) out.m_uniqueEdges.push_back(dir);
            e = e->getNextEdgeOfFace();
        } while (e != first);
        if (face.m_indices.size() < 3 || !(normal.length2() > SIMD_EPSILON * SIMD_EPSILON)) continue;
        normal.normalize();
        mid /= btScalar(face.m_indices.size());
        if (normal.dot(mid - centre) < 0) {
            // Faces wind counter-clockwise seen from outside; one that does not is
            // turned so that its edges and its normal agree.
            normal = -normal;
            for (int i = 0, j = face.m_indices.size() - 1; i < j; ++i, --j) face.m_indices.swap(i, j);
        }
        face.m_plane[0] = normal.x();
        face.m_plane[1] = normal.y();
        face.m_plane[2] = normal.z();
        face.m_plane[3] = -normal.dot(mid);
        radius = std::min(radius, std::fabs(normal.dot(centre) + face.m_plane[3]));
        out.m_faces.push_back(face);
    }
    if (out.m_faces.size() < 4) return false;
    out.m_localCenter = centre;
    out.m_radius = radius;
    const btScalar r = radius / std::sqrt(btScalar(3));  // a cube inside that sphere
    out.m_extents.setValue(r, r, r);
    out.mC = (lo + hi) * btScalar(0.5);
    out.mE = (hi - lo) * btScalar(0.5);
    return true;
}

// The polyhedron of a box or hull shape, made on first use; null for other
// shapes or when the shape has no volume.
const btConvexPolyhedron* PolyhedronOf(const btCollisionShape* shape) {
    if (!shape || !HasFaces(shape->getShapeType())) return nullptr;
    btPolyhedralConvexShape* poly =
        const_cast<btPolyhedralConvexShape*>(static_cast<const btPolyhedralConvexShape*>(shape));
    if (!poly->getConvexPolyhedron()) {
        // Asked once per shape: a shape whose features cannot be had keeps
        // Bullet's one-point contacts rather than trying again at every step.
        NewtonCollision* c = static_cast<NewtonCollision*>(shape->getUserPointer());
        if (c && c->facesTried) return nullptr;
        if (c) c->facesTried = true;
        btConvexPolyhedron built;
        if (BuildPolyhedron(poly, built)) poly->setPolyhedralFeatures(built);
    }
    return poly->getConvexPolyhedron();
}

// Contacts of one box or hull against the triangles of a tree.
//
// Each triangle near the body is taken as a piece of surface: the contact
// normal is its face normal (toward the side the body's centre is on), and the
// triangle clipped against the body's face most turned toward it gives the
// points. The separating axes of the triangle's edges are not tried: between
// two triangles of one flat floor they give sideways normals that keep a
// resting body rocking. The points of all triangles are then cut down to the
// four that span them best (the deepest, the farthest from it, and the two
// that make the largest area on either side), so that the manifold keeps the
// same four from step to step instead of trading points between triangles.
class FaceTreeAlgorithm : public btActivatingCollisionAlgorithm {
public:
    FaceTreeAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                      const btCollisionObjectWrapper* body1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped) {}

    ~FaceTreeAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo&, btManifoldResult*) override {
        const btCollisionObjectWrapper* convex = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* tree = swapped_ ? body0 : body1;
        const btConvexPolyhedron* poly = PolyhedronOf(convex->getCollisionShape());
        const NewtonBody* owner = static_cast<const NewtonBody*>(convex->getCollisionObject()->getUserPointer());
        if (!poly || !owner) return;
        if (!manifold_)
            manifold_ = m_dispatcher->getNewManifold(convex->getCollisionObject(), tree->getCollisionObject());
        NewtonWorld* w = owner->world;
        const btScalar threshold = manifold_->getContactBreakingThreshold();

        w->faceCandidates.resize(0);
        Triangles near(w, *poly, convex->getWorldTransform(), tree->getWorldTransform(), threshold);
        const btTransform convexInTree = tree->getWorldTransform().inverse() * convex->getWorldTransform();
        btVector3 lo, hi;
        convex->getCollisionShape()->getAabb(convexInTree, lo, hi);
        lo -= btVector3(threshold, threshold, threshold);
        hi += btVector3(threshold, threshold, threshold);
        static_cast<const btConcaveShape*>(tree->getCollisionShape())->processAllTriangles(&near, lo, hi);

        // The manifold's first body is always the convex one: the points name
        // the triangle (part and index) on the tree side.
        btManifoldResult result(convex, tree);
        result.setPersistentManifold(manifold_);
        int chosen[4];
        const int count = ChooseFour(w->faceCandidates, chosen);
        for (int i = 0; i < count; ++i) {
            const FaceCandidate& c = w->faceCandidates[chosen[i]];
            result.setShapeIdentifiersB(c.part, c.index);
            result.addContactPoint(c.normal, c.point, c.depth);
        }
        result.refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

    struct CreateFunc : public btCollisionAlgorithmCreateFunc {
        explicit CreateFunc(bool swapped) { m_swapped = swapped; }
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override {
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(FaceTreeAlgorithm));
            return new (mem) FaceTreeAlgorithm(ci, body0, body1, m_swapped);
        }
    };

private:
    // Collects the clipped points of one triangle with the triangle's name.
    struct Collector : public btDiscreteCollisionDetectorInterface::Result {
        explicit Collector(btAlignedObjectArray<FaceCandidate>& out) : out_(out) {}
        void setShapeIdentifiersA(int, int) override {}
        void setShapeIdentifiersB(int part, int index) override { part_ = part, index_ = index; }
        void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override {
            FaceCandidate c;
            c.normal = normalOnB;
            c.point = pointOnB;
            c.depth = depth;
            c.part = part_;
            c.index = index_;
            out_.push_back(c);
        }
        btAlignedObjectArray<FaceCandidate>& out_;
        int part_ = 0, index_ = 0;
    };

    struct Triangles : public btTriangleCallback {
        Triangles(NewtonWorld* world, const btConvexPolyhedron& poly, const btTransform& convexT,
                  const btTransform& treeT, btScalar threshold)
            : world_(world),
              poly_(poly),
              convexT_(convexT),
              treeT_(treeT),
              threshold_(threshold),
              collector_(world->faceCandidates) {}

        void processTriangle(btVector3* triangle, int partId, int triangleIndex) override {
            const btVector3 v[3] = {treeT_ * triangle[0], treeT_ * triangle[1], treeT_ * triangle[2]};
            btVector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
            if (!(n.length2() > SIMD_EPSILON * SIMD_EPSILON)) return;  // a sliver has no face to touch
            n.normalize();
            // The face normal toward the body's centre; a body wholly beyond the
            // contact distance on that side does not touch the triangle.
            const btVector3 centre = convexT_ * poly_.m_localCenter;
            const btVector3 sep = n.dot(centre - v[0]) >= 0 ? n : -n;
            btScalar nearest = BT_LARGE_FLOAT;
            for (int i = 0; i < poly_.m_vertices.size(); ++i)
                nearest = std::min(nearest, sep.dot(convexT_ * poly_.m_vertices[i] - v[0]));
            if (nearest > threshold_) return;
            btVertexArray& face = world_->faceClipA;
            face.resize(3);
            for (int k = 0; k < 3; ++k) face[k] = v[k];
            world_->faceClipB.resize(0);
            collector_.setShapeIdentifiersB(partId, triangleIndex);
            btPolyhedralContactClipping::clipFaceAgainstHull(sep, poly_, convexT_, face, world_->faceClipB,
                                                             -BT_LARGE_FLOAT, threshold_, collector_);
        }

        NewtonWorld* world_;
        const btConvexPolyhedron& poly_;
        const btTransform& convexT_;
        const btTransform& treeT_;
        btScalar threshold_;
        Collector collector_;
    };

    // Up to four of the points that span them: their indices in chosen.
    static int ChooseFour(const btAlignedObjectArray<FaceCandidate>& c, int* chosen) {
        const int n = c.size();
        if (n <= 4) {
            for (int i = 0; i < n; ++i) chosen[i] = i;
            return n;
        }
        int a = 0;
        for (int i = 1; i < n; ++i)
            if (c[i].depth < c[a].depth) a = i;
        int b = a;
        btScalar far = -1;
        for (int i = 0; i < n; ++i) {
            const btScalar d = (c[i].point - c[a].point).length2();
            if (d > far) far = d, b = i;
        }
        const btVector3 up = c[a].normal;
        const btVector3 ab = c[b].point - c[a].point;
        auto area = [&](int i) { return (c[i].point - c[a].point).cross(ab).dot(up); };
        int left = -1, right = -1;
        btScalar most = 0, least = 0;
        for (int i = 0; i < n; ++i) {
            const btScalar s = area(i);
            if (s > most) most = s, left = i;
            if (s < least) least = s, right = i;
        }
        int k = 0;
        chosen[k++] = a;
        if (b != a) chosen[k++] = b;
        if (left >= 0) chosen[k++] = left;
        if (right >= 0) chosen[k++] = right;
        return k;
    }

    btPersistentManifold* manifold_ = nullptr;
    bool swapped_;
};

// The dispatcher hands out algorithm memory from a pool of fixed-size blocks.
static_assert(sizeof(FaceTreeAlgorithm) <= sizeof(btConvexConcaveCollisionAlgorithm),
              "the face algorithm fits the dispatcher's pool blocks");

FaceTreeAlgorithm::CreateFunc g_faceTree(false);
FaceTreeAlgorithm::CreateFunc g_treeFace(true);

void EnsurePolyhedra(const btCollisionShape* shape) {
    if (!shape) return;
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) EnsurePolyhedra(compound->getChildShape(i));
        return;
    }
    PolyhedronOf(shape);
}

}  // namespace

namespace newton_impl {

void RegisterFaceContacts(btCollisionDispatcher* dispatcher) {
    for (int type : {BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE}) {
        dispatcher->registerCollisionCreateFunc(type, TRIANGLE_MESH_SHAPE_PROXYTYPE, &g_faceTree);
        dispatcher->registerCollisionCreateFunc(TRIANGLE_MESH_SHAPE_PROXYTYPE, type, &g_treeFace);
    }
}

void PrepareFaces(const btCollisionObject* o0, const btCollisionObject* o1) {
    EnsurePolyhedra(o0->getCollisionShape());
    EnsurePolyhedra(o1->getCollisionShape());
}

}  // namespace newton_impl
