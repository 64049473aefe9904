// D3DX math against values worked out by hand in the D3DX conventions:
// left-handed, row vectors (p * M), row-major storage.
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

namespace {

// Checks the D3DX matrix, quaternion and vector functions against small results worked out by
// hand. Where a test builds a transform, it usually sends points through it with Apply and
// compares them with ExpectVec, so that a wrong sign or factor order shows up as a point in the
// wrong place. ExpectMatrixNear instead compares two ways of reaching the same matrix. The tests
// share no state and can run in any order.
constexpr float kPi = 3.14159265f;
// An absolute tolerance that suits values near 1. Tests that work in pixels or go through several
// matrices pass or write a wider one.
constexpr float kEps = 1e-5f;

// The transform divides by the resulting w, so this helper serves projection matrices as well as
// affine ones.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, float x, float y, float z) {
    D3DXVECTOR3 in(x, y, z), out;
    D3DXVec3TransformCoord(&out, &in, &m);
    return out;
}

void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// The D3DX functions return their output pointer, which lets callers build a matrix inside the
// argument list and dereference the result.
void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = kEps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "row " << r << " col " << c;
}

}  // namespace

TEST(D3DXMathLayout, MatrixIsSixteenRowMajorFloats) {
    // These hold at compile time: a matrix or vector with padding or a different field order would
    // not build at all.
    static_assert(sizeof(D3DXMATRIX) == 64, "a matrix is 16 floats");
    static_assert(sizeof(D3DXVECTOR3) == 12, "a vector is 3 floats");
    static_assert(offsetof(D3DMATRIX, _41) == 48, "translation row starts at float 12");
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 7.0f, 8.0f, 9.0f);
    // The matrix converts to a pointer to its first float, so the element at row r, column c is
    // f[r * 4 + c]. Row 3, column 0 is therefore f[12], which is 48 bytes in.
    const float* f = t;
    // The translation sits where GL's column-major matrix keeps it.
    EXPECT_EQ(f[12], 7.0f);
    EXPECT_EQ(f[13], 8.0f);
    EXPECT_EQ(f[14], 9.0f);
    EXPECT_EQ(t(3, 0), 7.0f);
}

TEST(D3DXMathMatrix, IdentityAndIsIdentity) {
    // All elements but the first differ from those of the identity, so one that D3DXMatrixIdentity
    // failed to write would be noticed.
    D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_FALSE(D3DXMatrixIsIdentity(&m));
    D3DXMatrixIdentity(&m);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
    ExpectVec(Apply(m, 1, 2, 3), 1, 2, 3);
}

TEST(D3DXMathMatrix, MultiplyAppliesLeftFactorFirst) {
    D3DXMATRIX s, t, st, ts;
    D3DXMatrixScaling(&s, 2, 2, 2);
    D3DXMatrixTranslation(&t, 1, 0, 0);
    D3DXMatrixMultiply(&st, &s, &t);
    D3DXMatrixMultiply(&ts, &t, &s);
    ExpectVec(Apply(st, 1, 0, 0), 3, 0, 0);  // scaled to 2, then moved by 1
    ExpectVec(Apply(ts, 1, 0, 0), 4, 0, 0);  // moved to 2, then scaled
    // The operator must keep the same factor order as D3DXMatrixMultiply.
    ExpectMatrixNear(s * t, st);
    D3DXMATRIX alias = s;
    // Each result element needs a whole row of the left factor, so writing straight into the
    // output would destroy values still to be read.
    D3DXMatrixMultiply(&alias, &alias, &t);  // output aliasing the input
    ExpectMatrixNear(alias, st);
}

TEST(D3DXMathMatrix, AxisRotationsTurnLeftHanded) {
    struct Case {
        const char* name;
        // A plain function pointer lets the three axis functions share one loop.
        D3DXMATRIX* (*make)(D3DXMATRIX*, float);
        D3DXVECTOR3 in, out;
    };
    const Case cases[] = {
        {"Y: x to -z", D3DXMatrixRotationY, {1, 0, 0}, {0, 0, -1}},
        {"Y: z to x", D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
        {"X: y to z", D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
        {"X: z to -y", D3DXMatrixRotationX, {0, 0, 1}, {0, -1, 0}},
        {"Z: x to y", D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
        {"Z: y to -x", D3DXMatrixRotationZ, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXMATRIX m;
        // A quarter turn in float gives a cosine close to zero but not exactly zero, which is why
        // the results are compared with a tolerance.
        c.make(&m, kPi / 2);
        ExpectVec(Apply(m, c.in.x, c.in.y, c.in.z), c.out.x, c.out.y, c.out.z);
    }
}

TEST(D3DXMathMatrix, RotationAxisNormalisesAndMatchesAxisRotations) {
    const float angle = 0.7f;
    D3DXMATRIX a, b;
    // The axes have lengths 2, 3 and 0.5, so the matrices match those of the unit axes only if the
    // function normalises its input.
    D3DXVECTOR3 y(0, 2, 0), x(-3, 0, 0), z(0, 0, 0.5f);
    D3DXMatrixRotationAxis(&a, &y, angle);
    ExpectMatrixNear(a, *D3DXMatrixRotationY(&b, angle));
    D3DXMatrixRotationAxis(&a, &x, angle);
    ExpectMatrixNear(a, *D3DXMatrixRotationX(&b, -angle));  // reversed axis
    D3DXMatrixRotationAxis(&a, &z, angle);
    ExpectMatrixNear(a, *D3DXMatrixRotationZ(&b, angle));
    // Half a turn about the diagonal of the xy plane swaps x and y.
    D3DXVECTOR3 diag(1, 1, 0);
    D3DXMatrixRotationAxis(&a, &diag, kPi);
    ExpectVec(Apply(a, 1, 0, 0), 0, 1, 0);
    // The z axis is perpendicular to the diagonal, so half a turn reverses it.
    ExpectVec(Apply(a, 0, 0, 1), 0, 0, -1);
}

TEST(D3DXMathMatrix, YawPitchRollRollsFirstThenPitchesThenYaws) {
    D3DXMATRIX m;
    // Roll a quarter turn takes y to -x; the yaw then takes -x to +z.
    D3DXMatrixRotationYawPitchRoll(&m, kPi / 2, 0, kPi / 2);
    ExpectVec(Apply(m, 0, 1, 0), 0, 0, 1);
    // Pitch a quarter turn takes z to -y; yaw leaves -y alone.
    D3DXMatrixRotationYawPitchRoll(&m, kPi / 2, kPi / 2, 0);
    ExpectVec(Apply(m, 0, 0, 1), 0, -1, 0);

    D3DXMATRIX rz, rx, ry;
    // Three different angles that are not quarter turns make swapped arguments or a changed order
    // visible in the matrix.
    D3DXMatrixRotationYawPitchRoll(&m, 0.3f, 0.2f, 0.1f);
    ExpectMatrixNear(
        m, *D3DXMatrixRotationZ(&rz, 0.1f) * *D3DXMatrixRotationX(&rx, 0.2f) * *D3DXMatrixRotationY(&ry, 0.3f));
}

TEST(D3DXMathMatrix, RotateThenTranslatePlacesVertex) {
    // Rotation by a quarter turn of yaw, then a translation: (1, 0, 0) lands at (5, 0, -1).
    D3DXMATRIX r, t;
    D3DXMatrixRotationYawPitchRoll(&r, 1.5707964f, 0, 0);
    D3DXMatrixTranslation(&t, 5, 0, 0);
    // The order matters: t * r would move the point to x = 6 first and then turn it to (0, 0, -6).
    ExpectVec(Apply(r * t, 1, 0, 0), 5, 0, -1);
}

TEST(D3DXMathMatrix, PerspectiveFovLHMapsDepthToZeroOne) {
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, kPi / 2, 2.0f, 1.0f, 101.0f);
    // With a vertical field of 90 degrees, _22 is cot(45°) = 1 and _11 is that divided by the
    // aspect ratio 2. _33 is far / (far - near) = 101 / 100, and _43 is -near times that.
    EXPECT_NEAR(p._11, 0.5f, kEps);
    EXPECT_NEAR(p._22, 1.0f, kEps);
    EXPECT_NEAR(p._33, 1.01f, kEps);
    EXPECT_NEAR(p._43, -1.01f, kEps);
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_EQ(p._44, 0.0f);
    ExpectVec(Apply(p, 0, 0, 1), 0, 0, 0);    // near plane: depth 0
    // Before the divide z is 101 * 1.01 - 1.01 = 101, and w is 101 as well, which gives 1.
    ExpectVec(Apply(p, 0, 0, 101), 0, 0, 1);  // far plane: depth 1
    ExpectVec(Apply(p, 2, 1, 1), 1, 1, 0);    // corner of the view at the near plane
    D3DXVECTOR4 clip;
    D3DXVECTOR3 v(0, 0, 50);
    // Apply would divide by w and lose it, so the four-component transform is used here.
    D3DXVec3Transform(&clip, &v, &p);
    EXPECT_NEAR(clip.w, 50.0f, kEps);  // w is the view depth
}

TEST(D3DXMathMatrix, LookAtLHBuildsLeftHandedView) {
    D3DXMATRIX v;
    D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&v, &eye, &at, &up);
    // The eye stands 5 units behind the origin and looks along +z, so the origin is 5 in front of
    // it.
    ExpectVec(Apply(v, 0, 0, 0), 0, 0, 5);
    ExpectVec(Apply(v, 1, 2, 0), 1, 2, 5);

    // Looking down +x with y up, world -z is on the right and +z on the left.
    D3DXVECTOR3 eye2(0, 0, 0), at2(10, 0, 0);
    D3DXMatrixLookAtLH(&v, &eye2, &at2, &up);
    ExpectVec(Apply(v, 1, 0, 0), 0, 0, 1);
    // The view's right axis is up x forward = (0, 1, 0) x (1, 0, 0) = (0, 0, -1), so world +z gets
    // x = -1.
    ExpectVec(Apply(v, 0, 0, 1), -1, 0, 0);
    ExpectVec(Apply(v, 0, 1, 0), 0, 1, 0);
}

TEST(D3DXMathMatrix, InverseUndoesAndRefusesSingular) {
    D3DXMATRIX r, t, m, inv;
    D3DXMatrixRotationYawPitchRoll(&r, 0.4f, -0.3f, 1.1f);
    D3DXMatrixTranslation(&t, 3, -2, 7);
    m = r * t;
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
    // Rotation and translation both have determinant 1, and so does their product.
    EXPECT_NEAR(det, 1.0f, kEps);
    D3DXMATRIX id;
    ExpectMatrixNear(m * inv, *D3DXMatrixIdentity(&id));

    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 2, 0, 1);
    // The matrix id was filled by the comparison above, so this copy starts as the identity and
    // shows any write by the failing call.
    D3DXMATRIX untouched = id;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &s), nullptr);
    // The determinant is reported even when there is no inverse; the zero y scale makes it 0.
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&untouched));
    EXPECT_NEAR(D3DXMatrixDeterminant(D3DXMatrixScaling(&s, 2, 3, 4)), 24.0f, kEps);
}

TEST(D3DXMathMatrix, DecomposeSplitsScaleRotationTranslation) {
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixRotationY(&r, 0.5f);
    D3DXMatrixTranslation(&t, 1, 2, 3);
    // With row vectors this scales first, then rotates, then translates, which is the order the
    // decomposition takes apart.
    D3DXMATRIX m = s * r * t;
    D3DXVECTOR3 scale, trans;
    D3DXQUATERNION q;
    ASSERT_EQ(D3DXMatrixDecompose(&scale, &q, &trans, &m), D3D_OK);
    ExpectVec(scale, 2, 3, 4);
    ExpectVec(trans, 1, 2, 3);
    EXPECT_NEAR(q.x, 0.0f, kEps);
    // A quaternion holds half the angle: 0.5 about y gives y = sin(0.25) and w = cos(0.25).
    EXPECT_NEAR(q.y, std::sin(0.25f), kEps);
    EXPECT_NEAR(q.z, 0.0f, kEps);
    EXPECT_NEAR(q.w, std::cos(0.25f), kEps);

    // A zero scale leaves a row without direction, so no rotation can be recovered from it.
    D3DXMatrixScaling(&s, 1, 0, 1);
    EXPECT_EQ(D3DXMatrixDecompose(&scale, &q, &trans, &s), D3DERR_INVALIDCALL);
}

TEST(D3DXMathQuaternion, RoundTripsThroughEveryBranch) {
    // Half turns have a trace of -1 and take the x, y and z branches.
    D3DXMATRIX cases[5];
    D3DXMatrixRotationX(&cases[0], kPi);
    D3DXMatrixRotationY(&cases[1], kPi);
    D3DXMatrixRotationZ(&cases[2], kPi);
    D3DXMatrixRotationYawPitchRoll(&cases[3], 0.3f, 0.2f, 0.1f);
    D3DXVECTOR3 axis(1, 2, 3);
    // The trace is 1 + 2cos(2.9), about -0.94: negative like the half turns, but with all three
    // axis components nonzero.
    D3DXMatrixRotationAxis(&cases[4], &axis, 2.9f);
    for (const D3DXMATRIX& m : cases) {
        D3DXQUATERNION q;
        D3DXQuaternionRotationMatrix(&q, &m);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, kEps);
        D3DXMATRIX back;
        // Matrices are compared, not quaternions, because q and -q stand for the same rotation.
        ExpectMatrixNear(*D3DXMatrixRotationQuaternion(&back, &q), m);
    }
}

TEST(D3DXMathVector, NormalizeAndTransforms) {
    D3DXVECTOR3 v(3, 4, 0), n;
    ExpectVec(*D3DXVec3Normalize(&n, &v), 0.6f, 0.8f, 0);
    D3DXVECTOR3 zero(0, 0, 0);
    // A zero vector must stay zero and not turn into NaN from a division by its length.
    ExpectVec(*D3DXVec3Normalize(&n, &zero), 0, 0, 0);
    EXPECT_NEAR(D3DXVec3Length(&v), 5.0f, kEps);

    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 10, 20, 30);
    D3DXVECTOR3 out;
    ExpectVec(*D3DXVec3TransformNormal(&out, &v, &t), 3, 4, 0);  // translation ignored
    D3DXVECTOR4 w;
    D3DXVec3Transform(&w, &v, &t);
    // Points are taken with w = 1, so the translation is added. Exact comparison works because
    // small whole numbers are exact in float.
    EXPECT_EQ(w, D3DXVECTOR4(13, 24, 30, 1));

    D3DXVECTOR3 a(1, 0, 0), b(0, 1, 0), c;
    ExpectVec(*D3DXVec3Cross(&c, &a, &b), 0, 0, 1);
    EXPECT_EQ(D3DXVec3Dot(&a, &b), 0.0f);
}

TEST(D3DXMathVector, ProjectMapsToViewportPixels) {
    struct Case {
        D3DVIEWPORT9 vp;
        D3DXVECTOR3 in, out;
    };
    // Without matrices the input is already in the -1 to 1 range. In the last row depth 0.5 maps
    // to 0.2 + 0.5 * (0.6 - 0.2) = 0.4; in the row before, y = -1 lands at the bottom edge, 50 +
    // 100 = 150.
    const Case cases[] = {
        {{0, 0, 1024, 768, 0, 1}, {0, 0, 0}, {512, 384, 0}},
        {{0, 0, 1024, 768, 0, 1}, {1, 1, 0.5f}, {1024, 0, 0.5f}},  // top right: y grows downwards
        {{0, 0, 1024, 768, 0, 1}, {-1, -1, 1}, {0, 768, 1}},
        {{100, 50, 200, 100, 0, 1}, {-1, -1, 0}, {100, 150, 0}},
        {{100, 50, 200, 100, 0.2f, 0.6f}, {0, 0, 0.5f}, {200, 100, 0.4f}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 out;
        D3DXVec3Project(&out, &c.in, &c.vp, nullptr, nullptr, nullptr);
        // Just below 1024, neighbouring floats are about 6e-5 apart, so kEps would be too strict
        // for pixels.
        ExpectVec(out, c.out.x, c.out.y, c.out.z, 1e-3f);
        D3DXVECTOR3 back;
        ASSERT_NE(D3DXVec3Unproject(&back, &out, &c.vp, nullptr, nullptr, nullptr), nullptr);
        ExpectVec(back, c.in.x, c.in.y, c.in.z, 1e-4f);
    }
}

TEST(D3DXMathVector, UnprojectInvertsProjectThroughCamera) {
    D3DVIEWPORT9 vp = {0, 0, 1024, 768, 0, 1};
    D3DXMATRIX proj, view, world;
    D3DXMatrixPerspectiveFovLH(&proj, 0.785f, 1024.0f / 768.0f, 1.0f, 1000.0f);
    D3DXVECTOR3 eye(3, 5, -20), at(0, 1, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixTranslation(&world, 1, 0, 0);

    // The target lies at the centre of the screen.
    D3DXVECTOR3 s;
    // The null world matrix counts as the identity, so the camera's target is projected as it
    // stands.
    D3DXVec3Project(&s, &at, &vp, &proj, &view, nullptr);
    EXPECT_NEAR(s.x, 512.0f, 1e-2f);
    EXPECT_NEAR(s.y, 384.0f, 1e-2f);
    EXPECT_GT(s.z, 0.0f);
    EXPECT_LT(s.z, 1.0f);

    const D3DXVECTOR3 points[] = {{0, 0, 0}, {4, -2, 7}, {-3, 8, 30}};
    for (const D3DXVECTOR3& p : points) {
        D3DXVECTOR3 screen, back;
        D3DXVec3Project(&screen, &p, &vp, &proj, &view, &world);
        ASSERT_NE(D3DXVec3Unproject(&back, &screen, &vp, &proj, &view, &world), nullptr);
        // The tolerance is wider because perspective squeezes distant depths together, which
        // magnifies rounding errors on the way back.
        ExpectVec(back, p.x, p.y, p.z, 2e-3f);
    }
}
