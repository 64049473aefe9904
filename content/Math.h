#pragma once
// Small vector maths for the content generator. Positions are in the scene's
// axes: y is up, a heading h faces (sin h, 0, cos h).

#include <cmath>

namespace content {

constexpr float kPi = 3.14159265358979f;

struct V2 {
    float x = 0, y = 0;
};

struct V3 {
    float x = 0, y = 0, z = 0;
    V3() = default;
    constexpr V3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(float s) const { return {x * s, y * s, z * s}; }
    V3 operator-() const { return {-x, -y, -z}; }
    V3& operator+=(const V3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
};

inline float Dot(const V3& a, const V3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const V3& a) {
    return std::sqrt(Dot(a, a));
}
inline V3 Normalized(const V3& a) {
    float l = Length(a);
    return l > 0 ? a * (1.0f / l) : V3{0, 0, 0};
}
inline V3 Mul(const V3& a, const V3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float Smooth(float t) {
    t = Clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A rotation matrix in row-vector form (v' = v * M), the way the scene
// rotates: Euler angles x pitch, y yaw, z roll, applied in the order
// z, x, y (the scene's yaw-pitch-roll).
struct M3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    V3 Apply(const V3& v) const {
        return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
    }
    M3 operator*(const M3& o) const {
        M3 r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        return r;
    }
};

inline M3 RotX(float a) {
    M3 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}
inline M3 RotY(float a) {
    M3 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}
inline M3 RotZ(float a) {
    M3 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}
// Roll, then pitch, then yaw, as the scene's Euler rotation.
inline M3 RotYPR(const V3& angles) {
    return RotZ(angles.z) * RotX(angles.x) * RotY(angles.y);
}

}  // namespace content
