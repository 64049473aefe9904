// Collision shapes: box, sphere and exact ellipsoid, cylinder, convex hull,
// convex-hull modifier and the static triangle tree.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <LinearMath/btConvexHullComputer.h>

#include "NewtonInternal.h"

using namespace newton_impl;

namespace {

constexpr btScalar kMaxMargin = 0.04f;
// The depth of the body of a cloud that spans no volume: this much, or this
// share of the cloud's size when that is more.
constexpr btScalar kFlatBodyDepth = 0.02f;
constexpr btScalar kFlatBodyDepthShare = 0.01f;

bool Finite(btScalar v) {
    return std::isfinite(v);
}

// Every hull of the kit: exposes the cached local box (margin included once).
class KitHullShape : public btConvexHullShape {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();
    // The box of the points (the cached box holds the margin once).
    void LocalBox(btVector3& lo, btVector3& hi) const {
        getCachedLocalAabb(lo, hi);
        const btVector3 m(getMargin(), getMargin(), getMargin());
        lo += m;
        hi -= m;
    }
};

// An ellipsoid given by its support mapping: the core ellipsoid (radii less
// the margin) rounded by the margin. Exact along the axes; elsewhere the
// rounding differs from the true surface by well under the margin.
class EllipsoidShape : public btConvexInternalShape {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    EllipsoidShape(const btVector3& radii, btScalar margin) : radii_(radii) {
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
        m_collisionMargin = margin;
        m_implicitShapeDimensions = radii - btVector3(margin, margin, margin);
    }

    const btVector3& Radii() const { return radii_; }

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override {
        btVector3 core = m_implicitShapeDimensions * m_localScaling;
        btVector3 rd = core * dir;
        btScalar len = rd.length();
        if (len < SIMD_EPSILON) return btVector3(core.x(), 0, 0);
        return core * rd / len;
    }

    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* dirs, btVector3* out,
                                                           int n) const override {
        for (int i = 0; i < n; ++i) out[i] = localGetSupportingVertexWithoutMargin(dirs[i]);
    }

    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
        // Half extent along world axis i: |row i of basis scaled by the radii|.
        btVector3 core = m_implicitShapeDimensions * m_localScaling;
        const btMatrix3x3& b = t.getBasis();
        btVector3 half;
        for (int i = 0; i < 3; ++i) {
            btVector3 row(b[i].x() * core.x(), b[i].y() * core.y(), b[i].z() * core.z());
            half[i] = row.length() + getMargin();
        }
        aabbMin = t.getOrigin() - half;
        aabbMax = t.getOrigin() + half;
    }

    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override {
        btVector3 r = radii_ * m_localScaling;
        btScalar k = mass / 5;
        inertia.setValue(k * (r.y() * r.y() + r.z() * r.z()), k * (r.x() * r.x() + r.z() * r.z()),
                         k * (r.x() * r.x() + r.y() * r.y()));
    }

    const char* getName() const override { return "Ellipsoid"; }

private:
    btVector3 radii_;
};

// A convex shape seen through an affine map: support(d) = A s(A^T d) + t.
class ModifierShape : public btConvexInternalShape {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    ModifierShape(const btConvexShape* child, const btTransform& childOffset)
        : child_(child), childOffset_(childOffset) {
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
        m_collisionMargin = 0;  // the child's own margin is inside its support points
        SetMap(btMatrix3x3::getIdentity(), btVector3(0, 0, 0));
    }

    void SetMap(const btMatrix3x3& a, const btVector3& t) {
        // Fold the child's offset in: x -> A (R x + o) + t.
        linear_ = a * childOffset_.getBasis();
        shift_ = a * childOffset_.getOrigin() + t;
        linearT_ = linear_.transpose();
    }

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override {
        btVector3 d = linearT_ * dir;
        if (d.length2() < SIMD_EPSILON * SIMD_EPSILON) d.setValue(1, 0, 0);
        return linear_ * child_->localGetSupportingVertex(d) + shift_;
    }

    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* dirs, btVector3* out,
                                                           int n) const override {
        for (int i = 0; i < n; ++i) out[i] = localGetSupportingVertexWithoutMargin(dirs[i]);
    }

    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
        getAabbSlow(t, aabbMin, aabbMax);
    }

    // The box of the wrapped shape itself: a hull's points without its rounding.
    void ExactAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
        const bool hull = child_->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE;
        for (int i = 0; i < 3; ++i) {
            btVector3 axis(0, 0, 0);
            axis[i] = 1;
            for (int sign = -1; sign <= 1; sign += 2) {
                btVector3 dir = t.getBasis().transpose() * (axis * btScalar(sign));
                btVector3 d = linearT_ * dir;
                if (d.length2() < SIMD_EPSILON * SIMD_EPSILON) d.setValue(1, 0, 0);
                btVector3 local =
                    hull ? child_->localGetSupportingVertexWithoutMargin(d) : child_->localGetSupportingVertex(d);
                btVector3 p = t(linear_ * local + shift_);
                if (sign < 0)
                    aabbMin[i] = p[i];
                else
                    aabbMax[i] = p[i];
            }
        }
    }

    void setMargin(btScalar) override { m_collisionMargin = 0; }

    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override {
        btVector3 mn, mx;
        getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 e = mx - mn;
        inertia.setValue(mass / 12 * (e.y() * e.y() + e.z() * e.z()), mass / 12 * (e.x() * e.x() + e.z() * e.z()),
                         mass / 12 * (e.x() * e.x() + e.y() * e.y()));
    }

    const char* getName() const override { return "ConvexModifier"; }

private:
    const btConvexShape* child_;
    btTransform childOffset_;
    btMatrix3x3 linear_;
    btMatrix3x3 linearT_;
    btVector3 shift_;
};

// The margin of a small shape must stay well inside it.
btScalar MarginFor(btScalar smallestHalfSize) {
    return std::max(btScalar(0.0005), std::min(kMaxMargin, smallestHalfSize * btScalar(0.2)));
}

btScalar SafeSize(dFloat v) {
    btScalar a = std::fabs(v);
    if (!Finite(a)) return 0.001f;
    return std::max(a, btScalar(0.001));
}

NewtonCollision* Register(const NewtonWorld* world, ShapeKind kind, btCollisionShape* inner,
                          const dFloat* offsetMatrix) {
    NewtonWorld* w = const_cast<NewtonWorld*>(world);
    NewtonCollision* c = nullptr;
    try {
        c = new NewtonCollision();
        c->world = w;
        c->kind = kind;
        c->inner = inner;
        c->shape = inner;
        if (offsetMatrix) {
            btTransform off = MatrixToTransform(offsetMatrix);
            btTransform id = btTransform::getIdentity();
            bool identity = off.getOrigin().fuzzyZero() &&
                            (off.getBasis().getRow(0) - id.getBasis().getRow(0)).fuzzyZero() &&
                            (off.getBasis().getRow(1) - id.getBasis().getRow(1)).fuzzyZero() &&
                            (off.getBasis().getRow(2) - id.getBasis().getRow(2)).fuzzyZero();
            if (!identity) {
                btCompoundShape* compound = new btCompoundShape(false, 1);
                compound->addChildShape(off, inner);
                c->offset = off;
                c->hasOffset = true;
                c->shape = compound;
            }
        }
        c->shape->setUserPointer(c);
        c->inner->setUserPointer(c);
        c->worldSlot = w->collisions.size();
        w->collisions.push_back(c);
    } catch (const std::bad_alloc&) {
        if (c) {
            if (c->shape != inner) delete c->shape;
            c->shape = nullptr;
            c->inner = nullptr;
            delete c;
        }
        delete inner;
        return nullptr;
    }
    return c;
}

// The hull of a cloud that is another cloud scaled along the axes: that
// cloud's hull points, scaled as much.
struct ScaledHull {
    btAlignedObjectArray<btVector3> points;
    btVector3 scale{1, 1, 1};
};

// The points and rounding of the hull of a cloud of finite points; false when
// the hull computer makes no hull of them. volume tells whether the cloud
// spans one. A cloud that does and that is another cloud scaled (from) has
// that cloud's hull points scaled as much: scaling along the axes keeps which
// points are the hull's corners, so the hull computer need not run again.
bool ComputeHull(int count, const dFloat* vertexCloud, int strideInBytes, btAlignedObjectArray<btVector3>& points,
                 btScalar& margin, bool& volume, const ScaledHull* from) {
    auto at = [&](int i) {
        const dFloat* p = reinterpret_cast<const dFloat*>(reinterpret_cast<const char*>(vertexCloud) +
                                                          static_cast<size_t>(i) * strideInBytes);
        return btVector3(p[0], p[1], p[2]);
    };
    // How many directions the points span: find a far pair, the point farthest
    // from their line, and the point farthest from that plane.
    btVector3 mn(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), mx = -mn;
    for (int i = 0; i < count; ++i) {
        btVector3 p = at(i);
        mn.setMin(p);
        mx.setMax(p);
    }
    const btScalar extent = (mx - mn).length();
    const btScalar tol = extent * 1e-5f;
    // Directions the points do not span; the body gets a thin depth along them.
    btVector3 missing[3];
    int missingCount = 0;
    btScalar thinnest = BT_LARGE_FLOAT;
    if (!(extent > 1e-6f)) {
        missing[0] = btVector3(1, 0, 0), missing[1] = btVector3(0, 1, 0), missing[2] = btVector3(0, 0, 1);
        missingCount = 3;
    } else {
        btVector3 a = at(0), b = a;
        for (int i = 1; i < count; ++i)
            if ((at(i) - a).length2() > (b - a).length2()) b = at(i);
        const btVector3 ab = b - a;
        btVector3 c = a;
        btScalar best = 0;
        for (int i = 0; i < count; ++i) {
            btScalar d = ab.cross(at(i) - a).length();
            if (d > best) best = d, c = at(i);
        }
        const btScalar width = best / ab.length();
        if (width <= tol) {
            btPlaneSpace1(ab.normalized(), missing[0], missing[1]);
            missingCount = 2;
        } else {
            thinnest = width;
            const btVector3 n = ab.cross(c - a).normalized();
            btScalar off = 0;
            for (int i = 0; i < count; ++i) off = std::max(off, std::fabs(n.dot(at(i) - a)));
            if (off <= tol) {
                missing[0] = n;
                missingCount = 1;
            } else {
                thinnest = std::min(thinnest, off);
            }
        }
    }

    volume = missingCount == 0;
    try {
        if (volume && from) {
            points.resize(0);
            points.reserve(from->points.size());
            for (int i = 0; i < from->points.size(); ++i) points.push_back(from->points[i] * from->scale);
            margin = std::min(btScalar(0.01), thinnest * btScalar(0.1));
            return true;
        }
        btConvexHullComputer computer;
        if (missingCount == 0) {
            if (computer.compute(vertexCloud, strideInBytes, count, 0, 0) < 0) return false;
        } else {
            // A flat, thin or point-like cloud (a sign, a decal, a single quad, a
            // marker) spans no volume, and a hull needs one. Its body is the thin
            // slab around its points: each point pushed out by half the depth both
            // ways along every direction the cloud does not span. The outline stays
            // where the points put it, and the body has contacts like any other.
            const btScalar depth = std::max(kFlatBodyDepth, extent * kFlatBodyDepthShare);
            const int corners = 1 << missingCount;
            btAlignedObjectArray<btVector3> padded;
            padded.reserve(count * corners);
            for (int i = 0; i < count; ++i) {
                const btVector3 p = at(i);
                for (int k = 0; k < corners; ++k) {
                    btVector3 q = p;
                    for (int d = 0; d < missingCount; ++d)
                        q += missing[d] * ((k >> d & 1) ? depth * 0.5f : -depth * 0.5f);
                    padded.push_back(q);
                }
            }
            thinnest = std::min(thinnest, depth);
            if (computer.compute(&padded[0].x(), sizeof(btVector3), padded.size(), 0, 0) < 0) return false;
        }
        if (computer.vertices.size() < 4) return false;
        points.resize(0);
        points.reserve(computer.vertices.size());
        for (int i = 0; i < computer.vertices.size(); ++i) points.push_back(computer.vertices[i]);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A thin rounding around the points themselves: flat faces and corners
    // stay where the points put them, within the margin.
    margin = std::min(btScalar(0.01), thinnest * btScalar(0.1));
    return true;
}

// The hull of a cloud, noted while a hull made from that cloud lives and for
// a little while after. A model placed many times hands the kit the same
// clouds for each object (its points before the entity is scaled, the body
// of each one replaced when the entity is scaled), and the hull computer
// makes the same points from the same cloud: a later hull of it takes them
// from here instead of computing them again. A cloud whose last hull has
// gone stays noted among the few that went last, for the next object of
// the same model.
struct HullRecord {
    uint64_t hash = 0;
    std::vector<uint32_t> cloud;  // the cloud's coordinates, bit for bit
    btAlignedObjectArray<btVector3> points;
    btScalar margin = 0;
    int users = 0;  // live hulls made from the cloud
    bool volume = false;  // the cloud spans a volume
    size_t farthest[3] = {0, 1, 2};  // see NoteFarthest
};

float CloudValue(const std::vector<uint32_t>& cloud, size_t i) {
    float v;
    std::memcpy(&v, &cloud[i], sizeof(v));
    return v;
}

// For each axis, the place in the cloud's coordinates of a point furthest
// from 0 along it.
void NoteFarthest(HullRecord& record) {
    for (int k = 0; k < 3; ++k) {
        size_t far = k;
        for (size_t i = k; i < record.cloud.size(); i += 3)
            if (std::fabs(CloudValue(record.cloud, i)) > std::fabs(CloudValue(record.cloud, far))) far = i;
        record.farthest[k] = far;
    }
}

// Whether cloud b (coordinates' bits) is the record's cloud scaled along the
// axes, to within rounding, and by how much.
bool IsScaledCopy(const HullRecord& record, const std::vector<uint32_t>& b, btVector3& scale) {
    const std::vector<uint32_t>& a = record.cloud;
    if (a.size() != b.size() || a.empty()) return false;
    btScalar reach[3];
    for (int k = 0; k < 3; ++k) {
        const size_t far = record.farthest[k];
        const btScalar from = CloudValue(a, far);
        if (from == 0) return false;
        scale[k] = CloudValue(b, far) / from;
        if (!Finite(scale[k]) || scale[k] == 0) return false;
        reach[k] = std::fabs(CloudValue(b, far)) * btScalar(1e-6);
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const int k = static_cast<int>(i % 3);
        if (std::fabs(CloudValue(b, i) - CloudValue(a, i) * scale[k]) > reach[k]) return false;
    }
    return true;
}

// How many clouds without a live hull stay noted.
constexpr size_t kKeptIdleHulls = 16;

// 64-bit FNV-1a over the coordinates' bits.
uint64_t CloudHash(const std::vector<uint32_t>& cloud) {
    uint64_t h = 14695981039346656037ull;
    for (uint32_t v : cloud) {
        h ^= v;
        h *= 1099511628211ull;
    }
    return h;
}

class HullRecordTable {
public:
    // The record of exactly this cloud, or null.
    HullRecord* Find(uint64_t hash, const std::vector<uint32_t>& cloud) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto range = byCloud_.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second->cloud == cloud) return it->second;
        return nullptr;
    }

    // Notes hull c as made from the record's cloud. False when there is no
    // room to note it: a record without live hulls is then no longer listed,
    // and the caller deletes it.
    bool Use(HullRecord* record, const NewtonCollision* c) {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool listed = record->users > 0 || Wake(record);
        try {
            if (!listed) {
                byCloud_.emplace(record->hash, record);
                try {
                    byCount_.emplace(record->cloud.size(), record);
                } catch (const std::bad_alloc&) {
                    Unlist(record);
                    throw;
                }
            }
            byHull_.emplace(c, record);
        } catch (const std::bad_alloc&) {
            if (record->users == 0) Unlist(record);
            return false;
        }
        ++record->users;
        return true;
    }

    // The hull points of a listed cloud of a volume that cloud is a scaled copy
    // of, and the scale; false when there is none.
    bool FindScaled(const std::vector<uint32_t>& cloud, ScaledHull& hull) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto range = byCount_.equal_range(cloud.size());
        for (auto it = range.first; it != range.second; ++it) {
            const HullRecord* record = it->second;
            if (!record->volume || !IsScaledCopy(*record, cloud, hull.scale)) continue;
            hull.points.copyFromArray(record->points);
            return true;
        }
        return false;
    }

    // Hull c is going: its record goes with the last hull of its cloud.
    void Forget(const NewtonCollision* c) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = byHull_.find(c);
        if (it == byHull_.end()) return;
        HullRecord* record = it->second;
        byHull_.erase(it);
        if (--record->users > 0) return;
        try {
            idle_.push_back(record);
        } catch (const std::bad_alloc&) {
            Unlist(record);
            delete record;
            return;
        }
        if (idle_.size() <= kKeptIdleHulls) return;
        record = idle_.front();
        idle_.erase(idle_.begin());
        Unlist(record);
        delete record;
    }

private:
    // True when the record was kept idle (it is listed); it is no longer idle.
    bool Wake(HullRecord* record) {
        auto it = std::find(idle_.begin(), idle_.end(), record);
        if (it == idle_.end()) return false;
        idle_.erase(it);
        return true;
    }

    void Unlist(HullRecord* record) {
        auto range = byCloud_.equal_range(record->hash);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == record) {
                byCloud_.erase(it);
                break;
            }
        }
        auto sized = byCount_.equal_range(record->cloud.size());
        for (auto it = sized.first; it != sized.second; ++it) {
            if (it->second == record) {
                byCount_.erase(it);
                break;
            }
        }
    }

    std::mutex mutex_;
    std::unordered_multimap<uint64_t, HullRecord*> byCloud_;
    std::unordered_map<const NewtonCollision*, HullRecord*> byHull_;
    std::vector<HullRecord*> idle_;  // listed, without a live hull; the oldest first
    std::unordered_multimap<size_t, HullRecord*> byCount_;  // by coordinate count
};

HullRecordTable& HullRecords() {
    static HullRecordTable* table = new HullRecordTable();  // outlives every world
    return *table;
}

// Welds corners at equal positions so neighbouring faces share edges: the
// tree's corners become one of each position, its corner indices name them.
// Throws std::bad_alloc before it changes anything.
void WeldCorners(NewtonCollision* c) {
    struct Key {
        float x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            uint32_t a, b, d;
            std::memcpy(&a, &k.x, 4);
            std::memcpy(&b, &k.y, 4);
            std::memcpy(&d, &k.z, 4);
            return (a * 73856093u) ^ (b * 19349663u) ^ (d * 83492791u);
        }
    };
    std::unordered_map<Key, int, Hash> seen;
    btAlignedObjectArray<float> welded;
    btAlignedObjectArray<int> remap;
    const int n = c->treeVertices.size() / 3;
    remap.resize(n);
    // Room for every corner at once: no rehash or regrowth on the way.
    seen.reserve(static_cast<size_t>(n));
    welded.reserve(3 * n);
    for (int i = 0; i < n; ++i) {
        Key k{c->treeVertices[3 * i] + 0.0f, c->treeVertices[3 * i + 1] + 0.0f,
              c->treeVertices[3 * i + 2] + 0.0f};
        auto it = seen.find(k);
        if (it == seen.end()) {
            int id = welded.size() / 3;
            seen.emplace(k, id);
            welded.push_back(k.x);
            welded.push_back(k.y);
            welded.push_back(k.z);
            remap[i] = id;
        } else {
            remap[i] = it->second;
        }
    }
    for (int i = 0; i < c->treeIndices.size(); ++i) c->treeIndices[i] = remap[c->treeIndices[i]];
    c->treeVertices = welded;
}

// A tree's faces, whose box tree is built apart from the shape: the shape
// (and its own box) exists at once, the box tree comes after.
class KitTreeShape : public btBvhTriangleMeshShape {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();
    explicit KitTreeShape(btStridingMeshInterface* mesh) : btBvhTriangleMeshShape(mesh, true, false) {}
    ~KitTreeShape() override {
        if (tree_) {
            tree_->~btOptimizedBvh();
            btAlignedFree(tree_);
        }
    }

    // The box tree Bullet's own constructor would build; false, with no tree,
    // when memory ran out.
    bool BuildBoxTree() {
        void* room = nullptr;
        btOptimizedBvh* tree = nullptr;
        try {
            room = btAlignedAlloc(sizeof(btOptimizedBvh), 16);
            tree = new (room) btOptimizedBvh();
            tree->build(m_meshInterface, true, m_localAabbMin, m_localAabbMax);
        } catch (const std::bad_alloc&) {
            if (tree) tree->~btOptimizedBvh();
            btAlignedFree(room);
            return false;
        }
        tree_ = tree;
        setOptimizedBvh(tree);
        return true;
    }

private:
    btOptimizedBvh* tree_ = nullptr;  // the shape holds it without owning it
};

}  // namespace

namespace newton_impl {

struct TreeBuild {
    std::thread worker;
    bool built = false;  // written by the worker, read after the join
};

}  // namespace newton_impl

namespace {

// The tree's corners welded (when asked), then the box tree, for a shape
// whose mesh names the tree's own arrays; false when memory ran out for the
// box tree. Corners that find no room to be welded stay as they are.
bool WeldAndBuild(NewtonCollision* c, KitTreeShape* faces, bool weld) {
    if (weld) {
        try {
            WeldCorners(c);
            btIndexedMesh& mesh = c->treeMesh->getIndexedMeshArray()[0];
            mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(&c->treeVertices[0]);
            mesh.m_numVertices = c->treeVertices.size() / 3;
        } catch (const std::bad_alloc&) {
        }
    }
    return faces->BuildBoxTree();
}

// Puts the faces' shape on the tree and on its bodies. The corners' weld and
// the box tree of a shape with faces are made on a thread of its own, which
// the game's thread meets in FinishTreeBuild before anything reads the tree
// (welding moves no corner, so the shape's own box is known at once); a tree
// whose thread cannot start is finished here.
void BuildTreeShape(NewtonCollision* c, bool weld) {
    btCollisionShape* old = c->inner;
    btTriangleIndexVertexArray* oldMesh = c->treeMesh;
    btCollisionShape* shape = nullptr;
    KitTreeShape* faces = nullptr;
    btTriangleIndexVertexArray* mesh = nullptr;
    const int triangles = c->treeIndices.size() / 3;
    if (triangles > 0) {
        mesh = new btTriangleIndexVertexArray(triangles, &c->treeIndices[0], 3 * sizeof(int),
                                              c->treeVertices.size() / 3, &c->treeVertices[0], 3 * sizeof(float));
        try {
            shape = faces = new KitTreeShape(mesh);
        } catch (const std::bad_alloc&) {
            delete mesh;
            throw;
        }
    } else {
        // No faces: a body that touches nothing.
        shape = new btCompoundShape(false, 0);
    }
    shape->setUserPointer(c);
    c->inner = shape;
    c->shape = shape;
    c->treeMesh = mesh;
    for (int i = 0; i < c->users.size(); ++i) {
        NewtonBody* b = c->users[i];
        b->rigid->setCollisionShape(shape);
        ShapeChanged(b);
    }
    delete old;
    delete oldMesh;
    if (!faces) return;

    TreeBuild* build = new (std::nothrow) TreeBuild();
    if (build) {
        const void* hooks = HooksForThread();
        try {
            build->worker = std::thread([c, faces, build, hooks, weld] {
                AdoptHooks(hooks);
                build->built = WeldAndBuild(c, faces, weld);
                LeaveHooks();
            });
            c->treeBuild = build;
            if (c->world) ++c->world->treeBuilds;
            return;
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
        AdoptHooks(hooks);  // undoes HooksForThread's count for the thread that never ran
        LeaveHooks();
        delete build;
    }
    if (WeldAndBuild(c, faces, weld)) return;
    // Memory ran out: a body that touches nothing, as a tree without faces.
    c->treeIndices.clear();
    BuildTreeShape(c, false);
}

}  // namespace

namespace newton_impl {

void FinishTreeBuild(NewtonCollision* c) {
    if (!c || !c->treeBuild) return;
    TreeBuild* build = c->treeBuild;
    build->worker.join();
    const bool built = build->built;
    delete build;
    c->treeBuild = nullptr;
    if (c->world) --c->world->treeBuilds;
    if (built) return;
    // Memory ran out on the way: a body that touches nothing, as a tree
    // without faces.
    c->treeIndices.clear();
    try {
        BuildTreeShape(c, false);
    } catch (const std::bad_alloc&) {
    }
}

void FinishTreeBuilds(NewtonWorld* w) {
    if (!w || w->treeBuilds == 0) return;
    for (int i = 0; i < w->collisions.size() && w->treeBuilds > 0; ++i) FinishTreeBuild(w->collisions[i]);
}

void ExactAabb(const btCollisionShape* shape, const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) {
    switch (shape->getShapeType()) {
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            // The cached local box already holds the margin once; Bullet's own box
            // adds it a second time.
            const KitHullShape* hull = static_cast<const KitHullShape*>(shape);
            btVector3 lo, hi;
            hull->LocalBox(lo, hi);
            btTransformAabb(lo, hi, 0, t, aabbMin, aabbMax);
            return;
        }
        case CUSTOM_CONVEX_SHAPE_TYPE: {
            const NewtonCollision* c = static_cast<const NewtonCollision*>(shape->getUserPointer());
            if (c && c->kind == ShapeKind::Modifier) {
                static_cast<const ModifierShape*>(shape)->ExactAabb(t, aabbMin, aabbMax);
                return;
            }
            shape->getAabb(t, aabbMin, aabbMax);
            return;
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
            if (compound->getNumChildShapes() == 0) {
                aabbMin = aabbMax = t.getOrigin();
                return;
            }
            aabbMin.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
            aabbMax = -aabbMin;
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                btVector3 lo, hi;
                ExactAabb(compound->getChildShape(i), t * compound->getChildTransform(i), lo, hi);
                aabbMin.setMin(lo);
                aabbMax.setMax(hi);
            }
            return;
        }
        default:
            shape->getAabb(t, aabbMin, aabbMax);
    }
}

void RetainCollision(NewtonCollision* c) {
    if (c) ++c->refs;
}

void ReleaseCollision(NewtonCollision* c) {
    if (!c) return;
    if (--c->refs <= 0) DestroyCollisionNow(c);
}

void DestroyCollisionNow(NewtonCollision* c) {
    NewtonWorld* w = c->world;
    int slot = c->worldSlot;
    if (slot >= 0 && slot < w->collisions.size() && w->collisions[slot] == c) {
        NewtonCollision* last = w->collisions[w->collisions.size() - 1];
        w->collisions[slot] = last;
        last->worldSlot = slot;
        w->collisions.pop_back();
    }
    c->worldSlot = -1;
    if (c->kind == ShapeKind::Hull) HullRecords().Forget(c);
    FinishTreeBuild(c);
    if (c->shape != c->inner) delete c->shape;
    delete c->inner;
    delete c->treeMesh;
    NewtonCollision* child = c->child;
    c->child = nullptr;
    delete c;
    // The world may already be tearing the child down itself.
    if (child && child->worldSlot >= 0) ReleaseCollision(child);
}

}  // namespace newton_impl

NewtonCollision* NewtonCreateBox(const NewtonWorld* world, dFloat dx, dFloat dy, dFloat dz,
                                 const dFloat* offsetMatrix) {
    if (!world) return nullptr;
    btVector3 half(SafeSize(dx) * 0.5f, SafeSize(dy) * 0.5f, SafeSize(dz) * 0.5f);
    btBoxShape* box = nullptr;
    try {
        box = new btBoxShape(half);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Keeps the outer extents exact while the margin moves inside.
    box->setMargin(MarginFor(half[half.minAxis()]));
    return Register(world, ShapeKind::Box, box, offsetMatrix);
}

NewtonCollision* NewtonCreateSphere(const NewtonWorld* world, dFloat radiusX, dFloat radiusY, dFloat radiusZ,
                                    const dFloat* offsetMatrix) {
    if (!world) return nullptr;
    btVector3 r(SafeSize(radiusX), SafeSize(radiusY), SafeSize(radiusZ));
    btCollisionShape* shape = nullptr;
    ShapeKind kind;
    try {
        if (r.x() == r.y() && r.y() == r.z()) {
            shape = new btSphereShape(r.x());  // exact: its margin is its radius
            kind = ShapeKind::Sphere;
        } else {
            // A thin rounding keeps the surface within a thousandth of the true one.
            shape = new EllipsoidShape(r, std::min(btScalar(0.01), MarginFor(r[r.minAxis()])));
            kind = ShapeKind::Ellipsoid;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return Register(world, kind, shape, offsetMatrix);
}

NewtonCollision* NewtonCreateCylinder(const NewtonWorld* world, dFloat radius, dFloat height,
                                      const dFloat* offsetMatrix) {
    if (!world) return nullptr;
    btVector3 half(SafeSize(height) * 0.5f, SafeSize(radius), SafeSize(radius));
    btCylinderShapeX* cyl = nullptr;
    try {
        cyl = new btCylinderShapeX(half);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    cyl->setMargin(MarginFor(std::min(half.x(), half.y())));
    return Register(world, ShapeKind::Cylinder, cyl, offsetMatrix);
}

NewtonCollision* NewtonCreateConvexHull(const NewtonWorld* world, int count, const dFloat* vertexCloud,
                                        int strideInBytes, const dFloat* offsetMatrix) {
    if (!world || !vertexCloud || count < 1 || strideInBytes < static_cast<int>(3 * sizeof(dFloat))) return nullptr;
    std::vector<uint32_t> cloud;
    try {
        cloud.resize(static_cast<size_t>(count) * 3);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        const dFloat* p = reinterpret_cast<const dFloat*>(reinterpret_cast<const char*>(vertexCloud) +
                                                          static_cast<size_t>(i) * strideInBytes);
        if (!Finite(p[0]) || !Finite(p[1]) || !Finite(p[2])) return nullptr;
        std::memcpy(&cloud[static_cast<size_t>(i) * 3], p, 3 * sizeof(dFloat));
    }
    const uint64_t hash = CloudHash(cloud);

    HullRecord* record = HullRecords().Find(hash, cloud);
    std::unique_ptr<HullRecord> made;
    if (!record) {
        try {
            made.reset(new HullRecord());
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        ScaledHull scaled;
        const bool isScaled = HullRecords().FindScaled(cloud, scaled);
        if (!ComputeHull(count, vertexCloud, strideInBytes, made->points, made->margin, made->volume,
                         isScaled ? &scaled : nullptr)) {
            return nullptr;
        }
    }
    const HullRecord& source = record ? *record : *made;
    KitHullShape* hull = nullptr;
    try {
        hull = new KitHullShape();
        for (int i = 0; i < source.points.size(); ++i) hull->addPoint(source.points[i], false);
        hull->setMargin(source.margin);
        hull->recalcLocalAabb();
    } catch (const std::bad_alloc&) {
        delete hull;
        return nullptr;
    }
    NewtonCollision* c = Register(world, ShapeKind::Hull, hull, offsetMatrix);
    if (!c) return nullptr;
    if (!record) {
        made->hash = hash;
        made->cloud.swap(cloud);
        NoteFarthest(*made);
        record = made.release();
    }
    // Without room to note the hull, it is simply not shared.
    if (!HullRecords().Use(record, c) && record->users == 0) delete record;
    return c;
}

NewtonCollision* NewtonCreateConvexHullModifier(const NewtonWorld* world, const NewtonCollision* convexCollision) {
    NewtonCollision* child = const_cast<NewtonCollision*>(convexCollision);
    if (!world || !child || child->kind == ShapeKind::Tree) return nullptr;
    const btConvexShape* convex = nullptr;
    btTransform childOffset = btTransform::getIdentity();
    if (child->inner->isConvex()) {
        convex = static_cast<const btConvexShape*>(child->inner);
        if (child->hasOffset) childOffset = child->offset;
    }
    if (!convex) return nullptr;
    ModifierShape* shape = nullptr;
    try {
        shape = new ModifierShape(convex, childOffset);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    NewtonCollision* c = Register(world, ShapeKind::Modifier, shape, nullptr);
    if (!c) return nullptr;
    c->child = child;
    RetainCollision(child);
    return c;
}

void NewtonConvexHullModifierSetMatrix(const NewtonCollision* modifier, const dFloat* matrix) {
    NewtonCollision* c = const_cast<NewtonCollision*>(modifier);
    if (!c || !matrix || c->kind != ShapeKind::Modifier) return;
    for (int i = 0; i < 16; ++i)
        if (!Finite(matrix[i])) return;
    std::memcpy(c->modifierMatrix, matrix, sizeof(c->modifierMatrix));
    // Row-vector matrix: p' = p M, so the column-vector map is M transposed.
    btMatrix3x3 a(matrix[0], matrix[4], matrix[8], matrix[1], matrix[5], matrix[9], matrix[2], matrix[6], matrix[10]);
    static_cast<ModifierShape*>(c->inner)->SetMap(a, btVector3(matrix[12], matrix[13], matrix[14]));
    for (int i = 0; i < c->users.size(); ++i) RefreshBodyInWorld(c->users[i]);
}

void NewtonConvexHullModifierGetMatrix(const NewtonCollision* modifier, dFloat* matrix) {
    if (!modifier || !matrix || modifier->kind != ShapeKind::Modifier) return;
    std::memcpy(matrix, modifier->modifierMatrix, sizeof(modifier->modifierMatrix));
}

NewtonCollision* NewtonCreateTreeCollision(const NewtonWorld* world) {
    if (!world) return nullptr;
    btCompoundShape* empty = nullptr;
    try {
        empty = new btCompoundShape(false, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return Register(world, ShapeKind::Tree, empty, nullptr);
}

void NewtonTreeCollisionBeginBuild(const NewtonCollision* tree) {
    NewtonCollision* c = const_cast<NewtonCollision*>(tree);
    if (!c || c->kind != ShapeKind::Tree) return;
    FinishTreeBuild(c);  // its thread reads the faces
    c->treeVertices.clear();
    c->treeIndices.clear();
    c->treeAttributes.clear();
    c->building = true;
}

void NewtonTreeCollisionAddFace(const NewtonCollision* tree, int vertexCount, const dFloat* vertexPtr,
                                int strideInBytes, int faceAttribute) {
    NewtonCollision* c = const_cast<NewtonCollision*>(tree);
    if (!c || c->kind != ShapeKind::Tree || !c->building || !vertexPtr || vertexCount < 3 ||
        strideInBytes < static_cast<int>(3 * sizeof(dFloat)))
        return;
    try {
        const int base = c->treeVertices.size() / 3;
        for (int i = 0; i < vertexCount; ++i) {
            const dFloat* p = reinterpret_cast<const dFloat*>(reinterpret_cast<const char*>(vertexPtr) +
                                                              static_cast<size_t>(i) * strideInBytes);
            for (int k = 0; k < 3; ++k) c->treeVertices.push_back(Finite(p[k]) ? p[k] : 0.0f);
        }
        for (int i = 1; i + 1 < vertexCount; ++i) {
            c->treeIndices.push_back(base);
            c->treeIndices.push_back(base + i);
            c->treeIndices.push_back(base + i + 1);
            c->treeAttributes.push_back(faceAttribute);
        }
    } catch (const std::bad_alloc&) {
    }
}

void NewtonTreeCollisionEndBuild(const NewtonCollision* tree, int optimize) {
    NewtonCollision* c = const_cast<NewtonCollision*>(tree);
    if (!c || c->kind != ShapeKind::Tree || !c->building) return;
    c->building = false;
    try {
        BuildTreeShape(c, optimize != 0);
    } catch (const std::bad_alloc&) {
    }
}

void NewtonReleaseCollision(const NewtonWorld*, const NewtonCollision* collision) {
    ReleaseCollision(const_cast<NewtonCollision*>(collision));
}

void NewtonCollisionCalculateAABB(const NewtonCollision* collision, const dFloat* matrix, dFloat* p0, dFloat* p1) {
    if (!collision || !p0 || !p1) return;
    btTransform t = matrix ? MatrixToTransform(matrix) : btTransform::getIdentity();
    btVector3 mn, mx;
    ExactAabb(collision->shape, t, mn, mx);
    for (int i = 0; i < 3; ++i) {
        p0[i] = mn[i];
        p1[i] = mx[i];
    }
}
