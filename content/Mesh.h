#pragma once
// Triangle meshes in the scene's axes, with one texture coordinate per vertex
// in picture terms (u to the right, v downward from the top row). Triangles
// face outward: (b - a) x (c - a) points out of the solid. The 3DS and MD2
// writers turn this into each format's own axes and corner order.
//
// The builders never make triangles of zero area: the game's mesh builders
// normalise the edges of every face.

#include <array>
#include <cstdint>
#include <vector>

#include "content/Math.h"

namespace content {

class Rng;

// A rectangle of a texture atlas, in 0..1 picture coordinates.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    V2 At(float s, float t) const { return {u0 + (u1 - u0) * s, v0 + (v1 - v0) * t}; }
};

struct Mesh {
    std::vector<V3> pos;
    std::vector<V2> uv;
    std::vector<std::array<uint32_t, 3>> tris;

    uint32_t AddVertex(const V3& p, const V2& t) {
        pos.push_back(p);
        uv.push_back(t);
        return static_cast<uint32_t>(pos.size() - 1);
    }
    void AddTri(uint32_t a, uint32_t b, uint32_t c) { tris.push_back({a, b, c}); }
    // Appends another mesh, each of its positions moved by f.
    template <typename F>
    void Append(const Mesh& o, F f) {
        uint32_t base = static_cast<uint32_t>(pos.size());
        for (size_t i = 0; i < o.pos.size(); ++i) AddVertex(f(o.pos[i]), o.uv[i]);
        for (const auto& t : o.tris) AddTri(base + t[0], base + t[1], base + t[2]);
    }
    void Append(const Mesh& o) {
        Append(o, [](const V3& p) { return p; });
    }
    V3 Min() const;
    V3 Max() const;
    // Area of the smallest triangle; the builders keep it above zero.
    float SmallestTriangleArea() const;
};

// A profile point of a surface of revolution: radius r at height y.
struct ProfilePoint {
    float r, y;
};

// Surface of revolution about the y axis, profile from bottom to top. A point
// of radius 0 closes the surface there; caps close open ends when asked.
// u runs around from the back (-z), so the front (+z) is at the middle of u;
// v runs from the top (v0) down (v1).
Mesh Lathe(const std::vector<ProfilePoint>& profile, int segments, const UvRect& uv, bool capBottom = true,
           bool capTop = true);
// Box with every face mapped to the whole rectangle.
Mesh Box(const V3& min, const V3& max, const UvRect& uv);
// Box whose faces map to their own rectangles: order +x, -x, +y, -y, +z, -z.
Mesh Box(const V3& min, const V3& max, const std::array<UvRect, 6>& uv);
Mesh Ellipsoid(const V3& centre, const V3& radii, int segments, int rings, const UvRect& uv);
// Cylinder or cone frustum along y from y0 to y1.
Mesh Frustum(float r0, float r1, float y0, float y1, int segments, const UvRect& uv, bool caps = true);
// Tube along a path of centres with a radius at each (the ends may be 0).
Mesh Tube(const std::vector<V3>& centres, const std::vector<float>& radii, int segments, const UvRect& uv);
// Irregular rounded stone: a perturbed icosphere, flattened below y = 0.
Mesh Stone(Rng& rng, const V3& radii, float roughness, const UvRect& sides, const UvRect& top);
// Flat quad of two triangles facing normal n, corners in order around it.
Mesh Quad(const V3& a, const V3& b, const V3& c, const V3& d, const UvRect& uv);

// Moves, rotates and scales a mesh in place: p' = R(scale * p) + offset.
void Transform(Mesh& m, const V3& scale, const M3& rotation, const V3& offset);

// Flips triangles of [first, end) that face toward the given inner point, for
// shapes that are star-shaped around it.
void OrientAway(Mesh& m, size_t firstTri, const V3& inner);

}  // namespace content
