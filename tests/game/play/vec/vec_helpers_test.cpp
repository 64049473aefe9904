// The vector helpers on Vec3 and the two scalar wrappers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "game/play/VecHelpers.h"

namespace {

void ExpectVec(const Vec3& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(VecHelpers, LengthDotCrossSubtract) {
    Vec3 a{3.0f, 0.0f, 4.0f};
    EXPECT_FLOAT_EQ(a.Length(), 5.0f);
    EXPECT_FLOAT_EQ(a.Dot(1.0f, 2.0f, 3.0f), 15.0f);
    ExpectVec(Vec3{0.0f, 1.0f, 0.0f}.Cross(0.0f, 0.0f, 1.0f), 1.0f, 0.0f, 0.0f);
    ExpectVec(Vec3{1.0f, 0.0f, 0.0f}.Cross(0.0f, 1.0f, 0.0f), 0.0f, 0.0f, 1.0f);
    ExpectVec(a.Subtract(1.0f, 1.0f, 1.0f), 2.0f, -1.0f, 3.0f);
    ExpectVec(a, 3.0f, 0.0f, 4.0f);  // the pure operations leave the vector as it was
}

TEST(VecHelpers, ChangingOperationsWriteBackAndReturnCopies) {
    Vec3 a{3.0f, 0.0f, 4.0f};
    Vec3 n = a.Normalize();
    ExpectVec(n, 0.6f, 0.0f, 0.8f);
    ExpectVec(a, 0.6f, 0.0f, 0.8f);

    Vec3 b{1.0f, -2.0f, 3.0f};
    ExpectVec(b.Scale(0.0f), 0.0f, 0.0f, 0.0f);
    ExpectVec(b, 0.0f, 0.0f, 0.0f);

    Vec3 c{0.0f, 0.0f, 0.0f};
    ExpectVec(c.Set(7.0f, 8.0f, 9.0f), 7.0f, 8.0f, 9.0f);
    ExpectVec(c, 7.0f, 8.0f, 9.0f);
}

// Normalising a vector without a direction gives the zero vector, never NaN.
TEST(VecHelpers, NormalizeHasNoNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vec3 in;
        Vec3 out;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{-0.0f, 0.0f, -0.0f}, {0.0f, 0.0f, 0.0f}},
        {{inf, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{nan, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        // Lengths beyond float range, or so small that the float reciprocal
        // overflows, still give a unit vector.
        {{FLT_MAX, FLT_MAX, 0.0f}, {0.70710678f, 0.70710678f, 0.0f}},
        {{1e-40f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, -2e-45f, 0.0f}, {0.0f, -1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Vec3 v = c.in;
        Vec3 r = v.Normalize();
        EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z));
        ExpectVec(r, c.out.x, c.out.y, c.out.z, 1e-5f);
        ExpectVec(v, c.out.x, c.out.y, c.out.z, 1e-5f);
    }
}

TEST(VecHelpers, Atan2AndFloor) {
    EXPECT_DOUBLE_EQ(Atan2(1.0f, 0.0f), M_PI / 2);
    EXPECT_DOUBLE_EQ(Atan2(0.0f, -1.0f), M_PI);
    EXPECT_DOUBLE_EQ(Atan2(-1.0f, -1.0f), -3 * M_PI / 4);
    EXPECT_DOUBLE_EQ(Floor(-0.5f), -1.0);
    EXPECT_DOUBLE_EQ(Floor(2.0f), 2.0);
}

}  // namespace
