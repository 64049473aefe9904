/*
 * Builds textured triangle meshes from a few parametric shapes. Surfaces of revolution go through
 * Lathe, which Ellipsoid and Frustum feed with computed profiles; Tube repeats its scheme of rings
 * and poles along a bent path. Box and Stone settle the facing of their triangles at the end
 * through OrientAway, while the lathed shapes, Tube and Quad rely on the order of their input
 * points. Vertices are duplicated where faces need different texture coordinates, so a position
 * alone doesn't identify a vertex.
 */
#include "content/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "content/Rng.h"

namespace content {

// An empty mesh gives the largest float on each axis and Max gives the lowest, so its box comes
// out inverted.
V3 Mesh::Min() const {
    V3 m{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    for (const V3& p : pos) m = {std::min(m.x, p.x), std::min(m.y, p.y), std::min(m.z, p.z)};
    return m;
}

V3 Mesh::Max() const {
    V3 m{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (const V3& p : pos) m = {std::max(m.x, p.x), std::max(m.y, p.y), std::max(m.z, p.z)};
    return m;
}

// A mesh with no triangles returns the largest float, so it passes a test for an area above zero.
float Mesh::SmallestTriangleArea() const {
    float smallest = std::numeric_limits<float>::max();
    for (const auto& t : tris) {
        V3 n = Cross(pos[t[1]] - pos[t[0]], pos[t[2]] - pos[t[0]]);
        smallest = std::min(smallest, 0.5f * Length(n));
    }
    return smallest;
}

// Joins neighbouring rings by two triangles per segment, then adds the caps. The profile needs at
// least one point and must run upward, since the corner order used here faces outward only in that
// direction.
Mesh Lathe(const std::vector<ProfilePoint>& profile, int segments, const UvRect& uv, bool capBottom, bool capTop) {
    Mesh m;
    const size_t rings = profile.size();
    // v runs from the top of the profile down, by length along the profile.
    std::vector<float> along(rings, 0.0f);
    // The decrement in the test makes the body start at rings - 2, so the top point keeps length 0
    // and along[0] ends up as the full length.
    for (size_t i = rings - 1; i-- > 0;) {
        float dr = profile[i + 1].r - profile[i].r, dy = profile[i + 1].y - profile[i].y;
        along[i] = along[i + 1] + std::sqrt(dr * dr + dy * dy);
    }
    float total = std::max(along[0], 1e-6f);
    // Each ring gets segments + 1 vertices. The last lies where the first does but has u = 1
    // instead of 0; sharing one vertex would squeeze the whole picture backward into the last
    // segment.
    for (size_t i = 0; i < rings; ++i)
        for (int j = 0; j <= segments; ++j) {
            // Starting at the back (-z), so that the front (+z) is the middle of u.
            float a = 2 * kPi * j / segments + kPi;
            V3 p{profile[i].r * std::sin(a), profile[i].y, profile[i].r * std::cos(a)};
            m.AddVertex(p, uv.At(static_cast<float>(j) / segments, along[i] / total));
        }
    auto idx = [segments](size_t i, int j) { return static_cast<uint32_t>(i * (segments + 1) + j); };
    for (size_t i = 0; i + 1 < rings; ++i) {
        // At a pole the ring's vertices all coincide, so a triangle with an edge along that ring
        // would have zero area. Edge a-b lies on the lower ring and c-d on the upper, hence the
        // two tests below.
        bool bottomPole = profile[i].r <= 0, topPole = profile[i + 1].r <= 0;
        if (bottomPole && topPole) continue;
        for (int j = 0; j < segments; ++j) {
            uint32_t a = idx(i, j), b = idx(i, j + 1), c = idx(i + 1, j + 1), d = idx(i + 1, j);
            if (!bottomPole) m.AddTri(a, b, c);
            if (!topPole) m.AddTri(a, c, d);
        }
    }
    // A cap has vertices of its own because it maps the disc flat onto the rectangle, whereas the
    // side wraps around. An end of radius 0 is closed already.
    auto cap = [&](const ProfilePoint& pp, bool top) {
        if (pp.r <= 0) return;
        UvRect inner{uv.u0, uv.v0, uv.u1, uv.v1};
        uint32_t centre = m.AddVertex({0, pp.y, 0}, inner.At(0.5f, 0.5f));
        uint32_t first = static_cast<uint32_t>(m.pos.size());
        for (int j = 0; j <= segments; ++j) {
            float a = 2 * kPi * j / segments + kPi;
            m.AddVertex({pp.r * std::sin(a), pp.y, pp.r * std::cos(a)},
                        inner.At(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)));
        }
        for (int j = 0; j < segments; ++j) {
            if (top)
                m.AddTri(centre, first + j, first + j + 1);
            else
                m.AddTri(centre, first + j + 1, first + j);
        }
    };
    if (capBottom) cap(profile.front(), false);
    if (capTop) cap(profile.back(), true);
    return m;
}

Mesh Box(const V3& mn, const V3& mx, const UvRect& uv) {
    return Box(mn, mx, std::array<UvRect, 6>{uv, uv, uv, uv, uv, uv});
}

Mesh Box(const V3& mn, const V3& mx, const std::array<UvRect, 6>& uv) {
    Mesh m;
    // Each face: corners top-left, top-right, bottom-right, bottom-left as seen
    // from outside (the view's right is up x forward).
    auto face = [&](const V3& tl, const V3& tr, const V3& br, const V3& bl, const UvRect& r) {
        uint32_t a = m.AddVertex(tl, r.At(0, 0)), b = m.AddVertex(tr, r.At(1, 0));
        uint32_t c = m.AddVertex(br, r.At(1, 1)), d = m.AddVertex(bl, r.At(0, 1));
        m.AddTri(a, b, c);
        m.AddTri(a, c, d);
    };
    // +x face: seen from +x the right is +z.
    face({mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z}, {mx.x, mn.y, mx.z}, {mx.x, mn.y, mn.z}, uv[0]);
    // -x face: right is -z.
    face({mn.x, mx.y, mx.z}, {mn.x, mx.y, mn.z}, {mn.x, mn.y, mn.z}, {mn.x, mn.y, mx.z}, uv[1]);
    // +y face (top), seen from above with +z up the picture.
    face({mn.x, mx.y, mx.z}, {mx.x, mx.y, mx.z}, {mx.x, mx.y, mn.z}, {mn.x, mx.y, mn.z}, uv[2]);
    // -y face (bottom).
    face({mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mn.y, mx.z}, {mn.x, mn.y, mx.z}, uv[3]);
    // +z face: right is -x.
    face({mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}, {mn.x, mn.y, mx.z}, {mx.x, mn.y, mx.z}, uv[4]);
    // -z face: right is +x.
    face({mn.x, mx.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mn.y, mn.z}, {mn.x, mn.y, mn.z}, uv[5]);
    // With mn below mx on each axis the faces point outward already. Corners exchanged on one axis
    // mirror the box and turn them inward, which this puts right.
    OrientAway(m, 0, (mn + mx) * 0.5f);
    return m;
}

// Lathes a unit sphere, then stretches and moves it. With 4 rings the profile angles are -90, -45,
// 0, 45 and 90 degrees; fewer than 2 rings give no triangles.
Mesh Ellipsoid(const V3& centre, const V3& radii, int segments, int rings, const UvRect& uv) {
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= rings; ++i) {
        float phi = -kPi / 2 + kPi * i / rings;
        // The poles are set to exactly 0, since the cosine of a rounded pi / 2 isn't, and Lathe's
        // r <= 0 test could miss it and emit slivers.
        float r = (i == 0 || i == rings) ? 0.0f : std::cos(phi);
        profile.push_back({r, std::sin(phi)});
    }
    Mesh m = Lathe(profile, segments, uv, false, false);
    for (V3& p : m.pos) p = V3{p.x * radii.x, p.y * radii.y, p.z * radii.z} + centre;
    return m;
}

// r0 belongs to y0, which must be the lower end for outward faces. With r1 = 0 this is a cone, and
// Lathe leaves out the cap there.
Mesh Frustum(float r0, float r1, float y0, float y1, int segments, const UvRect& uv, bool caps) {
    return Lathe({{r0, y0}, {r1, y1}}, segments, uv, caps, caps);
}

Mesh Tube(const std::vector<V3>& centres, const std::vector<float>& radii, int segments, const UvRect& uv) {
    Mesh m;
    const size_t n = centres.size();
    std::vector<V3> tangent(n);
    for (size_t i = 0; i < n; ++i) {
        V3 a = centres[i == 0 ? 0 : i - 1], b = centres[i + 1 < n ? i + 1 : n - 1];
        tangent[i] = Normalized(b - a);
    }
    // Parallel-transported frame: z0 perpendicular to the first tangent.
    V3 z = std::fabs(tangent[0].y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
    z = Normalized(z - tangent[0] * Dot(z, tangent[0]));
    std::vector<float> along(n, 0.0f);
    for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Length(centres[i] - centres[i - 1]);
    float total = std::max(along[n - 1], 1e-6f);
    for (size_t i = 0; i < n; ++i) {
        // Carrying z over from the previous ring and only projecting it again keeps neighbouring
        // rings aligned; a fresh axis per ring could twist the tube between them.
        z = Normalized(z - tangent[i] * Dot(z, tangent[i]));
        V3 x = Cross(tangent[i], z);
        for (int j = 0; j <= segments; ++j) {
            float a = 2 * kPi * j / segments;
            V3 p = centres[i] + (x * std::sin(a) + z * std::cos(a)) * radii[i];
            m.AddVertex(p, uv.At(static_cast<float>(j) / segments, 1.0f - along[i] / total));
        }
    }
    auto idx = [segments](size_t i, int j) { return static_cast<uint32_t>(i * (segments + 1) + j); };
    for (size_t i = 0; i + 1 < n; ++i) {
        bool bottomPole = radii[i] <= 0, topPole = radii[i + 1] <= 0;
        if (bottomPole && topPole) continue;
        for (int j = 0; j < segments; ++j) {
            uint32_t a = idx(i, j), b = idx(i, j + 1), c = idx(i + 1, j + 1), d = idx(i + 1, j);
            if (!bottomPole) m.AddTri(a, b, c);
            if (!topPole) m.AddTri(a, c, d);
        }
    }
    return m;
}

// Splits the 20 faces into 80 on a shared set of 42 vertices, displaces those, and only then makes
// separate facets. Displacing after that would tear the surface open.
Mesh Stone(Rng& rng, const V3& radii, float roughness, const UvRect& sides, const UvRect& top) {
    // Icosahedron, subdivided once.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<V3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<uint32_t, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                              {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                              {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                              {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (V3& p : v) p = Normalized(p);
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
    auto midpoint = [&](uint32_t a, uint32_t b) {
        // Neighbouring triangles may name an edge's ends in either order, so the key is sorted:
        // (5, 0) and (0, 5) find the same midpoint.
        auto key = std::make_pair(std::min(a, b), std::max(a, b));
        auto it = mid.find(key);
        if (it != mid.end()) return it->second;
        v.push_back(Normalized((v[a] + v[b]) * 0.5f));
        uint32_t i = static_cast<uint32_t>(v.size() - 1);
        mid[key] = i;
        return i;
    };
    std::vector<std::array<uint32_t, 3>> f2;
    for (const auto& tri : f) {
        uint32_t ab = midpoint(tri[0], tri[1]), bc = midpoint(tri[1], tri[2]), ca = midpoint(tri[2], tri[0]);
        f2.push_back({tri[0], ab, ca});
        f2.push_back({tri[1], bc, ab});
        f2.push_back({tri[2], ca, bc});
        f2.push_back({ab, bc, ca});
    }
    for (V3& p : v) {
        float k = 1.0f + roughness * rng.Range(-1.0f, 1.0f);
        p = V3{p.x * radii.x, p.y * radii.y, p.z * radii.z} * k;
        // Done while y = 0 is still the middle of the stone; the lift below then puts its lowest
        // point at y = 0.
        if (p.y < 0) p.y *= 0.35f;
    }
    float minY = v[0].y;
    for (const V3& p : v) minY = std::min(minY, p.y);
    for (V3& p : v) p.y -= minY;
    float height = 0;
    for (const V3& p : v) height = std::max(height, p.y);
    Mesh m;
    for (const auto& tri : f2) {
        // Flat facets: each face has vertices of its own. Faces that look up
        // take the snowy part of the texture.
        V3 n = Normalized(Cross(v[tri[1]] - v[tri[0]], v[tri[2]] - v[tri[0]]));
        bool upward = std::fabs(n.y) > 0.55f;
        const UvRect& r = upward ? top : sides;
        uint32_t ids[3];
        float us[3];
        for (int k = 0; k < 3; ++k) {
            const V3& p = v[tri[k]];
            // Top facets are projected along y: x = radii.x gives 0.5 + 0.5 / 1.4 = 0.857, leaving
            // a margin for displaced vertices. Side facets use the angle about y, 0.5 at the front
            // as in Lathe.
            us[k] = upward ? 0.5f + 0.5f * p.x / (radii.x * 1.4f) : (std::atan2(p.x, p.z) / (2 * kPi) + 0.5f);
        }
        if (!upward) {
            float hi = std::max({us[0], us[1], us[2]});
            for (float& u : us)
                if (hi - u > 0.5f) u += 1.0f;
        }
        for (int k = 0; k < 3; ++k) {
            const V3& p = v[tri[k]];
            float vv = upward ? 0.5f + 0.5f * p.z / (radii.z * 1.4f) : 1.0f - p.y / std::max(height, 1e-6f);
            float uu = us[k];
            // Keep the coordinates inside the chosen rectangle, wrapping u.
            float uw = uu - std::floor(uu);
            if (uu >= 1.0f && uw == 0.0f) uw = 1.0f;
            ids[k] = m.AddVertex(p, r.At(upward ? Clamp(uu, 0, 1) : uw, Clamp(vv, 0, 1)));
        }
        m.AddTri(ids[0], ids[1], ids[2]);
    }
    // The inner point is raised to 40 per cent of the height because y = 0 is now the base of the
    // stone, not its middle.
    OrientAway(m, 0, V3{0, height * 0.4f, 0});
    return m;
}

// The corner order sets both picture and facing: with a = (0,1,0), b = (1,1,0) and c = (1,0,0) the
// quad faces -z. Nothing turns it afterwards.
Mesh Quad(const V3& a, const V3& b, const V3& c, const V3& d, const UvRect& uv) {
    Mesh m;
    uint32_t ia = m.AddVertex(a, uv.At(0, 0)), ib = m.AddVertex(b, uv.At(1, 0));
    uint32_t ic = m.AddVertex(c, uv.At(1, 1)), id = m.AddVertex(d, uv.At(0, 1));
    m.AddTri(ia, ib, ic);
    m.AddTri(ia, ic, id);
    return m;
}

// Scaling comes first, so it acts along the mesh's own axes. Two negative factors amount to a half
// turn and need no flip, which is why the sign of the product decides.
void Transform(Mesh& m, const V3& scale, const M3& rotation, const V3& offset) {
    for (V3& p : m.pos) p = rotation.Apply(Mul(p, scale)) + offset;
    // A mirroring scale turns the faces inside out; turn them back.
    if (scale.x * scale.y * scale.z < 0)
        for (auto& t : m.tris) std::swap(t[1], t[2]);
}

void OrientAway(Mesh& m, size_t firstTri, const V3& inner) {
    for (size_t i = firstTri; i < m.tris.size(); ++i) {
        auto& t = m.tris[i];
        V3 a = m.pos[t[0]], b = m.pos[t[1]], c = m.pos[t[2]];
        V3 n = Cross(b - a, c - a);
        V3 centroid = (a + b + c) * (1.0f / 3.0f);
        // A negative product means the normal points toward inner. Swapping two corners reverses
        // it without touching the vertices; at exactly 0 the triangle stays as it is.
        if (Dot(n, centroid - inner) < 0) std::swap(t[1], t[2]);
    }
}

}  // namespace content
