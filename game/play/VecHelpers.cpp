// The vector helpers on Vec3 and the two scalar wrappers.
#include "game/play/VecHelpers.h"

#include <cmath>

float Vec3::Length() const {
    double sum = static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z;
    return static_cast<float>(std::sqrt(sum));
}

Vec3 Vec3::Normalize() {
    float length = Length();
    float reciprocal = 1.0f / length;
    if (length > 0.0f && std::isfinite(length) && std::isfinite(reciprocal)) {
        x *= reciprocal;
        y *= reciprocal;
        z *= reciprocal;
        return *this;
    }
    // A length that rounds to 0, overflows or is not a number in float: take
    // it in double. A zero vector (or one with an infinite or NaN component)
    // has no direction and becomes the zero vector instead of NaN.
    double dx = x, dy = y, dz = z;
    double wide = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (wide > 0.0 && std::isfinite(wide)) {
        x = static_cast<float>(dx / wide);
        y = static_cast<float>(dy / wide);
        z = static_cast<float>(dz / wide);
    } else {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
    }
    return *this;
}

Vec3 Vec3::Scale(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

float Vec3::Dot(float bx, float by, float bz) const {
    double sum = static_cast<double>(x) * bx + static_cast<double>(y) * by + static_cast<double>(z) * bz;
    return static_cast<float>(sum);
}

Vec3 Vec3::Cross(float bx, float by, float bz) const {
    return Vec3{y * bz - z * by, z * bx - x * bz, x * by - y * bx};
}

Vec3 Vec3::Set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

Vec3 Vec3::Subtract(float bx, float by, float bz) const {
    return Vec3{x - bx, y - by, z - bz};
}

double Atan2(float a, float b) {
    return std::atan2(static_cast<double>(a), static_cast<double>(b));
}

double Floor(float v) {
    return std::floor(static_cast<double>(v));
}
