// EntityD3D: keyframes, named ranges and the animation advance.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "EntityD3D.h"
#include "WordHash.h"

using namespace scene;

namespace {

// Whole periods stepped by one advance before the count is taken at once.
constexpr int kStepLoopLimit = 4096;

void PointBox(const EntityD3D::FramePoint* v, size_t n, const D3DXMATRIX& m, D3DXVECTOR3* lo, D3DXVECTOR3* hi) {
    *lo = D3DXVECTOR3(0, 0, 0);
    *hi = D3DXVECTOR3(0, 0, 0);
    for (size_t i = 0; i < n; ++i) {
        D3DXVECTOR3 p(v[i].x, v[i].y, v[i].z), q;
        D3DXVec3TransformCoord(&q, &p, &m);
        if (i == 0) {
            *lo = *hi = q;
            continue;
        }
        lo->x = std::min(lo->x, q.x), lo->y = std::min(lo->y, q.y), lo->z = std::min(lo->z, q.z);
        hi->x = std::max(hi->x, q.x), hi->y = std::max(hi->y, q.y), hi->z = std::max(hi->z, q.z);
    }
}

// Whether m only scales along the axes: a point p goes to (p.x·m11, p.y·m22,
// p.z·m33) through D3DXVec3TransformCoord, each term of another axis adding
// a zero.
bool OnlyScales(const D3DXMATRIX& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (r != c && m.m[r][c] != 0.0f) return false;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(m.m[k][k])) return false;
    return m.m[3][3] == 1.0f;
}

// What D3DXVec3TransformCoord makes of coordinate v under scale s of a
// matrix that only scales: v·s, where the zeros added make -0 into +0.
float Scaled(float v, float s) {
    return v * s + 0.0f;
}

// The box of the frame's points under a matrix that only scales, from the
// box of the points themselves: scaling keeps the order of each coordinate
// (or turns it round when s is negative), so the scaled extremes are the
// extremes scaled; the same floats as PointBox gives.
void ScaledBox(const float* box, const D3DXMATRIX& m, D3DXVECTOR3* lo, D3DXVECTOR3* hi) {
    float out[6];
    for (int k = 0; k < 3; ++k) {
        const float s = m.m[k][k];
        const float a = Scaled(box[k], s), b = Scaled(box[3 + k], s);
        out[k] = std::min(a, b);
        out[3 + k] = std::max(a, b);
    }
    *lo = D3DXVECTOR3(out[0], out[1], out[2]);
    *hi = D3DXVECTOR3(out[3], out[4], out[5]);
}

// The frame's size over the set-up size; 1 where either is (nearly) zero.
float Ratio(float frame, float setup) {
    if (!(std::fabs(setup) > 1e-6f) || !(std::fabs(frame) > 1e-6f) || !std::isfinite(frame / setup)) return 1.0f;
    return frame / setup;
}

using Frames = EntityD3D::AnimationFrames;
using FramePoint = EntityD3D::FramePoint;

// The bits of what a frame vertex gives the animation, compared bit for bit.
struct Used {
    uint32_t bits[8];
};

Used UsedOf(const SceneVertex& v) {
    const float f[8] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v};
    Used u;
    std::memcpy(u.bits, f, sizeof f);
    return u;
}

// The table's key of a set of frames: the hash of the counts and of the used
// bits of the first frame's vertices. Sets with other first frames almost
// always get other keys; the sets under one key are told apart by comparing
// them whole, which stops at their first difference.
uint64_t KeyOfFrames(int frameCount, SceneVertex* const* frames, size_t n) {
    WordHash h;
    h.Mix(static_cast<uint32_t>(frameCount));
    h.Mix(static_cast<uint32_t>(n));
    h.Mix(static_cast<uint32_t>(static_cast<uint64_t>(n) >> 32));
    for (size_t i = 0; i < n; ++i) {
        const Used u = UsedOf(frames[0][i]);
        for (uint32_t word : u.bits) h.Mix(word);
    }
    return h.value;
}

// Whether the kept frames hold the same bits as the given ones in what the
// animation reads: position and normal (a FramePoint is a SceneVertex's
// first six floats), and the texture coordinate, which is +0 where the kept
// frames have none.
bool SameFrames(const Frames& kept, int frameCount, SceneVertex* const* frames, size_t n) {
    static_assert(sizeof(FramePoint) == 6 * sizeof(float), "a frame point is six floats");
    static_assert(offsetof(SceneVertex, x) == 0 && offsetof(SceneVertex, nz) == 5 * sizeof(float),
                  "a scene vertex starts with a frame point");
    static_assert(offsetof(SceneVertex, v) == offsetof(SceneVertex, u) + sizeof(float), "u and v side by side");
    if (kept.frameCount != static_cast<size_t>(frameCount) || kept.vertexCount != n) return false;
    for (int f = 0; f < frameCount; ++f) {
        const FramePoint* p = kept.Frame(static_cast<size_t>(f));
        const float* uv = kept.FrameUv(static_cast<size_t>(f));
        const SceneVertex* given = frames[f];
        for (size_t i = 0; i < n; ++i) {
            if (std::memcmp(&p[i], &given[i], sizeof(FramePoint)) != 0) return false;
            uint32_t bits[2];
            std::memcpy(bits, &given[i].u, sizeof bits);
            if (uv) {
                if (std::memcmp(&uv[2 * i], bits, sizeof bits) != 0) return false;
            } else if ((bits[0] | bits[1]) != 0) {
                return false;
            }
        }
    }
    return true;
}

// The frames every live entity holds, by the key of their bytes: an entity
// given frames that are already held (bit for bit in what the animation
// reads) shares them. The frames go when their last entity does; the table
// forgets them at the next set. The frames of the last set are also kept
// aside: entities of one kind are made one after another with the same
// frames, which are then proved equal by one comparison, without the hash.
struct FrameTable {
    std::mutex lock;
    std::unordered_multimap<uint64_t, std::weak_ptr<const Frames>> byHash;
    std::weak_ptr<const Frames> last;
};

FrameTable& SharedFrameTable() {
    static FrameTable* table = new FrameTable;  // never destroyed: entities may outlive static destruction
    return *table;
}

// The shared copy of the frames (made when no live entity holds the same).
// Throws std::bad_alloc.
std::shared_ptr<const Frames> ShareFrames(int frameCount, SceneVertex* const* frames, size_t n) {
    FrameTable& table = SharedFrameTable();
    std::shared_ptr<const Frames> last;
    {
        std::lock_guard<std::mutex> hold(table.lock);
        last = table.last.lock();
    }
    // Kept frames are never written, so they are compared outside the lock.
    if (last && SameFrames(*last, frameCount, frames, n)) return last;
    const uint64_t hash = KeyOfFrames(frameCount, frames, n);
    std::lock_guard<std::mutex> hold(table.lock);
    for (auto it = table.byHash.begin(); it != table.byHash.end();) {
        if (it->second.expired())
            it = table.byHash.erase(it);
        else
            ++it;
    }
    auto range = table.byHash.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        std::shared_ptr<const Frames> kept = it->second.lock();
        if (kept && SameFrames(*kept, frameCount, frames, n)) {
            table.last = kept;
            return kept;
        }
    }
    auto made = std::make_shared<Frames>();
    made->vertexCount = n;
    made->frameCount = static_cast<size_t>(frameCount);
    made->points.resize(n * static_cast<size_t>(frameCount));
    // Points and boxes first, noting on the way whether any texture
    // coordinate is not +0 and any position not finite; the coordinates are
    // copied only then. A box starts at the frame's first point and takes
    // a coordinate only when it is strictly below (above) what it holds.
    uint32_t uvBits = 0;
    bool finite = n > 0;
    if (finite) made->boxes.resize(6 * static_cast<size_t>(frameCount));
    for (int f = 0; f < frameCount && n > 0; ++f) {
        const SceneVertex* given = frames[f];
        FramePoint* out = &made->points[static_cast<size_t>(f) * n];
        float lo[3] = {given[0].x, given[0].y, given[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
        for (size_t i = 0; i < n; ++i) {
            const SceneVertex& v = given[i];
            out[i] = FramePoint{v.x, v.y, v.z, v.nx, v.ny, v.nz};
            uint32_t bits[2];
            std::memcpy(bits, &v.u, sizeof bits);
            uvBits |= bits[0] | bits[1];
            const float p[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = p[a] < lo[a] ? p[a] : lo[a];
                hi[a] = p[a] > hi[a] ? p[a] : hi[a];
            }
            finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        }
        if (finite) {
            float* box = &made->boxes[6 * static_cast<size_t>(f)];
            for (int a = 0; a < 3; ++a) box[a] = lo[a], box[3 + a] = hi[a];
        }
    }
    if (uvBits != 0) {
        made->uv.resize(2 * n * static_cast<size_t>(frameCount));
        for (int f = 0; f < frameCount; ++f)
            for (size_t i = 0; i < n; ++i) {
                const size_t k = static_cast<size_t>(f) * n + i;
                made->uv[2 * k] = frames[f][i].u;
                made->uv[2 * k + 1] = frames[f][i].v;
            }
    }
    if (!finite) made->boxes.clear();
    table.byHash.emplace(hash, made);
    table.last = made;
    return made;
}

}  // namespace

int EntityD3D::SetAnimationFrames(int frameCount, SceneVertex** frames) {
    if (frameCount <= 0 || !frames) return 0;
    for (int i = 0; i < frameCount; ++i)
        if (!frames[i]) return 0;
    const size_t n = baseVertices.size();
    std::shared_ptr<const AnimationFrames> shared;
    std::vector<D3DXMATRIX> matrices;
    try {
        shared = ShareFrames(frameCount, frames, n);
        matrices.resize(static_cast<size_t>(frameCount));
    } catch (const std::bad_alloc&) {
        return 0;
    }

    // The set-up shape: the body's collision under the identity. A modifier
    // made by an earlier set may hold a frame's matrix: the shape is measured
    // without it, and the modifier gets it back.
    D3DXVECTOR3 lo0(0, 0, 0), hi0(0, 0, 0);
    if (body) {
        dFloat p0[3], p1[3];
        const dFloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        NewtonCollision* collision = NewtonBodyGetCollision(body);
        if (hullModifier) {
            dFloat kept[16];
            NewtonConvexHullModifierGetMatrix(hullModifier, kept);
            NewtonConvexHullModifierSetMatrix(hullModifier, identity);
            NewtonCollisionCalculateAABB(collision, identity, p0, p1);
            NewtonConvexHullModifierSetMatrix(hullModifier, kept);
        } else {
            NewtonCollisionCalculateAABB(collision, identity, p0, p1);
        }
        lo0 = D3DXVECTOR3(p0[0], p0[1], p0[2]);
        hi0 = D3DXVECTOR3(p1[0], p1[1], p1[2]);
        if (!hullModifier) {
            NewtonWorld* world = NewtonBodyGetWorld(body);
            NewtonCollision* modifier = NewtonCreateConvexHullModifier(world, collision);
            if (modifier) {
                NewtonBodySetCollision(body, modifier);
                NewtonReleaseCollision(world, modifier);  // the body holds it
                hullModifier = modifier;
            }
        }
    }
    const D3DXVECTOR3 centre0 = (lo0 + hi0) * 0.5f, size0 = hi0 - lo0;
    const bool scalesOnly = !shared->boxes.empty() && OnlyScales(scaleMatrix);
    for (int i = 0; i < frameCount; ++i) {
        // The frame's extent is the box of its scaled points (a hull of them has
        // the same box).
        D3DXVECTOR3 lo, hi;
        if (scalesOnly)
            ScaledBox(&shared->boxes[6 * static_cast<size_t>(i)], scaleMatrix, &lo, &hi);
        else
            PointBox(shared->Frame(static_cast<size_t>(i)), n, scaleMatrix, &lo, &hi);
        const D3DXVECTOR3 centre = (lo + hi) * 0.5f, size = hi - lo;
        // A larger frame gets a larger collision.
        D3DXMATRIX s, t;
        D3DXMatrixScaling(&s, Ratio(size.x, size0.x), Ratio(size.y, size0.y), Ratio(size.z, size0.z));
        D3DXMatrixTranslation(&t, centre.x - centre0.x, centre.y - centre0.y, centre.z - centre0.z);
        D3DXMatrixMultiply(&matrices[i], &s, &t);
    }
    frameVertices = std::move(shared);
    frameMatrices.swap(matrices);
    previous = current = 0;
    time = 0;
    fps = 1.0f;
    return 1;
}

bool EntityD3D::AddAnimation(int startFrame, int endFrame, const char* name) {
    if (static_cast<int>(animations.size()) >= kMaxAnimations) return false;
    AnimationRange r;
    r.startFrame = startFrame;
    r.endFrame = endFrame;
    CopyName(r.name, name);
    try {
        animations.push_back(r);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void EntityD3D::SetFramesPerSecond(float f) {
    fps = f;
}
float EntityD3D::GetFramesPerSecond() {
    return fps;
}
void EntityD3D::SetLooping(bool on) {
    looping = on;
}
bool EntityD3D::IsLooping() {
    return looping;
}

bool EntityD3D::SelectAnimation(const char* name) {
    if (!name) return false;
    for (const AnimationRange& r : animations) {
        if (std::strcmp(r.name, name) != 0) continue;
        start = r.startFrame;
        end = r.endFrame;
        // The first interval blends from the frame shown before; a range of one
        // frame stays on that frame instead of stepping past its end.
        current = (start == previous && start + 1 <= end) ? start + 1 : start;
        time = 0;
        return true;
    }
    return false;
}

bool EntityD3D::PlayAnimation(const char* name) {
    if (!SelectAnimation(name)) return false;
    playing = true;
    return true;
}

void EntityD3D::PauseAnimation() {
    playing = false;
}
void EntityD3D::ResumeAnimation() {
    playing = true;
}

void EntityD3D::StopAnimation() {
    previous = start;
    playing = false;
}

bool EntityD3D::IsAnimationFinished() {
    return previous >= end;
}

bool EntityD3D::AdvanceAnimation(float dt) {
    if (!std::isfinite(dt)) return true;
    time += dt;
    // A rate that is not positive (or not finite) steps no frame.
    const bool steps = std::isfinite(fps) && fps > 0;
    const float period = steps ? 1.0f / fps : 0.0f;
    if (steps && time > period) {
        long long n = 0;
        if (time / period > kStepLoopLimit) {
            n = static_cast<long long>(std::ceil(time / period)) - 1;
            time -= static_cast<float>(n) * period;
            if (time > period) time = std::fmod(time, period);
        }
        while (time > period) {
            time -= period;
            ++n;
        }
        previous = current;
        if (end < start) {
            // An empty (reversed) range has only its first frame.
            current = previous = start;
        } else if (current + n >= end) {
            if (looping) {
                const long long length = static_cast<long long>(end) - start + 1;
                long long c = static_cast<long long>(current) + n - start;
                c = ((c % length) + length) % length;
                current = static_cast<int>(start + c);
                if (current == previous) {
                    current = previous + 1;
                    if (current >= end) current = start;
                }
            } else {
                current = previous = end;
            }
        } else {
            current = static_cast<int>(current + n);
        }
        if (hullModifier && !frameMatrices.empty()) {
            const int m = std::min(std::max(previous, 0), static_cast<int>(frameMatrices.size()) - 1);
            NewtonConvexHullModifierSetMatrix(hullModifier, frameMatrices[m]);
        }
    }
    if (!frameVertices || frameVertices->frameCount == 0) return true;
    float f = steps ? fps * time : 0.0f;
    f = std::min(std::max(f, 0.0f), 1.0f);
    const int last = static_cast<int>(frameVertices->frameCount) - 1;
    // Ranges naming frames the entity does not have show the nearest frame.
    const size_t fa = static_cast<size_t>(std::min(std::max(previous, 0), last));
    const size_t fb = static_cast<size_t>(std::min(std::max(current, 0), last));
    const FramePoint* a = frameVertices->Frame(fa);
    const FramePoint* b = frameVertices->Frame(fb);
    const float* uv = frameVertices->FrameUv(fb);
    const size_t n = std::min(workingVertices.size(), frameVertices->vertexCount);
    // After a drawn frame neither the frames nor the working corners are in
    // the cache: the corners some way on are asked for while these are
    // blended.
    constexpr size_t kAhead = 24;
    SceneVertex* out = workingVertices.data();
    for (size_t v = 0; v < n; ++v) {
        if (v + kAhead < n) {
            __builtin_prefetch(&a[v + kAhead]);
            __builtin_prefetch(&b[v + kAhead]);
            __builtin_prefetch(&out[v + kAhead], 1);
            if (uv) __builtin_prefetch(&uv[2 * (v + kAhead)]);
        }
        SceneVertex& w = out[v];
        w.x = a[v].x + (b[v].x - a[v].x) * f;
        w.y = a[v].y + (b[v].y - a[v].y) * f;
        w.z = a[v].z + (b[v].z - a[v].z) * f;
        w.nx = a[v].nx + (b[v].nx - a[v].nx) * f;
        w.ny = a[v].ny + (b[v].ny - a[v].ny) * f;
        w.nz = a[v].nz + (b[v].nz - a[v].nz) * f;
        w.u = uv ? uv[2 * v] : 0.0f;
        w.v = uv ? uv[2 * v + 1] : 0.0f;
    }
    GeometryChanged();
    return true;
}

void EntityD3D::SetShadowCaster(bool on) {
    shadowCaster = on ? 1 : 0;
}
