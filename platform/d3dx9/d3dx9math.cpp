// D3DX math: row vectors, row-major storage, left-handed (see d3dx9math.h).
#include "d3dx9math.h"

#include <cmath>
#include <cstring>

// Builds, combines, inverts and applies 4x4 transforms, with the vector and quaternion steps they
// rest on. The builders begin from an identity or all-zero matrix and then overwrite the entries
// that differ, so nothing of pOut's old content survives. Products of two matrices go through
// D3DXMatrixMultiply, including the world-view-projection that projecting and unprojecting share.
// No state is kept between calls. Results go to pOut, whose pointer is mostly returned as well so
// that calls can be nested.
D3DXMATRIX::D3DXMATRIX(const float* f) {
    std::memcpy(&_11, f, sizeof(float) * 16);
}

// Arguments come row by row, so a translation is given as the thirteenth to fifteenth values.
D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44) {
    _11 = f11;
    _12 = f12;
    _13 = f13;
    _14 = f14;
    _21 = f21;
    _22 = f22;
    _23 = f23;
    _24 = f24;
    _31 = f31;
    _32 = f32;
    _33 = f33;
    _34 = f34;
    _41 = f41;
    _42 = f42;
    _43 = f43;
    _44 = f44;
}

// Appends mat: its transform applies after the one already held. m *= m also works, because the
// product is finished before it is stored.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
    D3DXMatrixMultiply(this, this, &mat);
    return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &mat);
    return r;
}

// Exact comparison without tolerance: 0.0 equals -0.0, and a matrix holding a NaN is unequal even
// to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != mat.m[r][c]) return false;
    return true;
}

static void SetZero(D3DXMATRIX* p) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) p->m[r][c] = 0.0f;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
    SetZero(pOut);
    pOut->_11 = pOut->_22 = pOut->_33 = pOut->_44 = 1.0f;
    return pOut;
}

// Also exact, so a matrix multiplied by its computed inverse can fail this test through rounding
// alone.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (pM->m[r][c] != (r == c ? 1.0f : 0.0f)) return FALSE;
    return TRUE;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
    // The product is built aside because pOut may be an input: writing m[0][0] in place would
    // spoil the value that the rest of row 0 still has to read.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = pM1->m[i][0] * pM2->m[0][j] + pM1->m[i][1] * pM2->m[1][j] + pM1->m[i][2] * pM2->m[2][j] +
                        pM1->m[i][3] * pM2->m[3][j];
    *pOut = r;
    return pOut;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM) {
    // In place, m[0][1] would be overwritten before m[1][0] could be filled from it.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = pM->m[j][i];
    *pOut = r;
    return pOut;
}

// Cofactor expansion, in double precision so that the inverse of a well-conditioned
// float matrix is good to float precision.
static double Cofactors(const D3DXMATRIX* pM, double inv[16]) {
    // The flat index is 4 * row + column, so a[6] is _23.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = (&pM->_11)[i];
    // inv receives the adjugate, the cofactors with rows and columns swapped: inv[4] (row 1,
    // column 0) is the cofactor of a[1]. Nothing is divided by the determinant here, so a singular
    // matrix is handled as well.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Row 0 of the matrix times column 0 of the adjugate is the expansion along the first row. For
    // a diagonal of 2, 3, 4, 1, inv[0] is 3 * 4 * 1 = 12 and the result is 2 * 12 = 24.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

float D3DXMatrixDeterminant(const D3DXMATRIX* pM) {
    double inv[16];
    return static_cast<float>(Cofactors(pM, inv));
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM) {
    double inv[16];
    double det = Cofactors(pM, inv);
    // Stored before the singularity test, so the caller gets the determinant even when null is
    // returned.
    if (pDeterminant) *pDeterminant = static_cast<float>(det);
    // Only an exact zero counts as singular; a nearly singular matrix passes and gives very large
    // entries. The finite test stops infinities and NaNs from the input.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    double k = 1.0 / det;
    // All of inv is complete by now, so pOut may be pM.
    for (int i = 0; i < 16; ++i) (&pOut->_11)[i] = static_cast<float>(inv[i] * k);
    return pOut;
}

// The offsets belong in row 4 because a point's implied w of 1 multiplies that row: (1, 2, 3)
// moved by (10, 0, 0) becomes (11, 2, 3).
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z) {
    D3DXMatrixIdentity(pOut);
    pOut->_41 = x;
    pOut->_42 = y;
    pOut->_43 = z;
    return pOut;
}

// A negative factor mirrors, and a zero factor makes the matrix singular, which D3DXMatrixInverse
// and D3DXMatrixDecompose both refuse.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz) {
    SetZero(pOut);
    pOut->_11 = sx;
    pOut->_22 = sy;
    pOut->_33 = sz;
    pOut->_44 = 1.0f;
    return pOut;
}

// Angles are in radians. Row 2 is the image of +y, so a positive angle turns +y towards +z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(pOut);
    pOut->_22 = c;
    pOut->_23 = s;
    pOut->_32 = -s;
    pOut->_33 = c;
    return pOut;
}

// Row 3 is (s, 0, c), so a positive angle turns +z towards +x. That is why the minus sign sits
// above the diagonal here, unlike in the x and z rotations.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(pOut);
    pOut->_11 = c;
    pOut->_13 = -s;
    pOut->_31 = s;
    pOut->_33 = c;
    return pOut;
}

// Row 1 is (c, s, 0): a positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    D3DXMatrixIdentity(pOut);
    pOut->_11 = c;
    pOut->_12 = s;
    pOut->_21 = -s;
    pOut->_22 = c;
    return pOut;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, pV);
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    D3DXMatrixIdentity(pOut);
    // Axis-angle formula laid out for row vectors. With the axis (0, 0, 1) it reduces to
    // D3DXMatrixRotationZ: _11 = c, _12 = s, _21 = -s, _33 = t + c = 1.
    pOut->_11 = t * v.x * v.x + c;
    pOut->_12 = t * v.x * v.y + s * v.z;
    pOut->_13 = t * v.x * v.z - s * v.y;
    pOut->_21 = t * v.x * v.y - s * v.z;
    pOut->_22 = t * v.y * v.y + c;
    pOut->_23 = t * v.y * v.z + s * v.x;
    pOut->_31 = t * v.x * v.z + s * v.y;
    pOut->_32 = t * v.y * v.z - s * v.x;
    pOut->_33 = t * v.z * v.z + c;
    return pOut;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, float yaw, float pitch, float roll) {
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    // The order matters: with roll and pitch both 90 degrees, +x rolls to +y and then pitches to
    // +z, while pitching first would leave it at +y.
    D3DXMatrixMultiply(pOut, &rz, &rx);
    D3DXMatrixMultiply(pOut, pOut, &ry);
    return pOut;
}

// The quaternion must have unit length, as it is not normalised here. For z = w = 0.7071, _11 is 0
// and _12 is 1, a quarter turn about z. q and -q give the same matrix, since each term is a
// product of two components.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* q) {
    float x = q->x, y = q->y, z = q->z, w = q->w;
    D3DXMatrixIdentity(pOut);
    pOut->_11 = 1.0f - 2.0f * (y * y + z * z);
    pOut->_12 = 2.0f * (x * y + z * w);
    pOut->_13 = 2.0f * (x * z - y * w);
    pOut->_21 = 2.0f * (x * y - z * w);
    pOut->_22 = 1.0f - 2.0f * (x * x + z * z);
    pOut->_23 = 2.0f * (y * z + x * w);
    pOut->_31 = 2.0f * (x * z + y * w);
    pOut->_32 = 2.0f * (y * z - x * w);
    pOut->_33 = 1.0f - 2.0f * (x * x + y * y);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf) {
    // fovy is the full vertical angle in radians, hence the half: 90 degrees gives a yScale of 1.
    // aspect is width over height.
    float yScale = 1.0f / std::tan(fovy * 0.5f);
    float xScale = yScale / aspect;
    // Starting from zero leaves _44 at 0; an identity would add 1 to every w.
    SetZero(pOut);
    pOut->_11 = xScale;
    pOut->_22 = yScale;
    // _33 and _43 together map zn to 0 and zf to 1 after the divide. With zn = 1 and zf = 101 they
    // are 1.01 and -1.01: z = 101 gives (102.01 - 1.01) / 101 = 1. zn and zf must differ.
    pOut->_33 = zf / (zf - zn);
    // Copies view-space z into w, which makes the later divide shrink distant points.
    pOut->_34 = 1.0f;
    pOut->_43 = -zn * zf / (zf - zn);
    return pOut;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp) {
    // Viewing direction, from eye to target. If the two points coincide, all three axes come out
    // zero and the matrix is singular.
    D3DXVECTOR3 zaxis = *pAt - *pEye;
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVECTOR3 xaxis;
    // pUp need not be perpendicular to the view, only not parallel to it. The true up axis is
    // recomputed below, and needs no normalising as the cross product of two perpendicular unit
    // vectors.
    D3DXVec3Cross(&xaxis, pUp, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVECTOR3 yaxis;
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    D3DXMatrixIdentity(pOut);
    // The axes fill columns, not rows, so that a row vector times the matrix yields its dot
    // product with each axis, which is its camera coordinate.
    pOut->_11 = xaxis.x;
    pOut->_12 = yaxis.x;
    pOut->_13 = zaxis.x;
    pOut->_21 = xaxis.y;
    pOut->_22 = yaxis.y;
    pOut->_23 = zaxis.y;
    pOut->_31 = xaxis.z;
    pOut->_32 = yaxis.z;
    pOut->_33 = zaxis.z;
    // Moves the eye to the origin, measured along the camera axes. An eye at (0, 0, -5) looking at
    // the origin gets _43 = 5, placing the origin 5 in front.
    pOut->_41 = -D3DXVec3Dot(&xaxis, pEye);
    pOut->_42 = -D3DXVec3Dot(&yaxis, pEye);
    pOut->_43 = -D3DXVec3Dot(&zaxis, pEye);
    return pOut;
}

HRESULT D3DXMatrixDecompose(D3DXVECTOR3* pOutScale, D3DXQUATERNION* pOutRotation, D3DXVECTOR3* pOutTranslation,
                            const D3DXMATRIX* pM) {
    // Row i of the upper 3x3 is axis i of the rotation scaled by scale i.
    D3DXVECTOR3 row[3] = {D3DXVECTOR3(pM->_11, pM->_12, pM->_13), D3DXVECTOR3(pM->_21, pM->_22, pM->_23),
                          D3DXVECTOR3(pM->_31, pM->_32, pM->_33)};
    D3DXVECTOR3 scale(D3DXVec3Length(&row[0]), D3DXVec3Length(&row[1]), D3DXVec3Length(&row[2]));
    // A mirrored matrix keeps its reflection in the x scale, so the rest is a rotation.
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &row[0], &row[1]);
    // The triple product is the determinant of the 3x3 part, negative when mirrored. A diagonal of
    // 1, -1, 1 gives scale (-1, 1, 1), leaving a half turn about z as the rotation.
    if (D3DXVec3Dot(&cross, &row[2]) < 0.0f) scale.x = -scale.x;
    // Scale and translation are written before the zero check, so they are set even on failure,
    // while pOutRotation is then left alone. Each output may be null.
    if (pOutScale) *pOutScale = scale;
    if (pOutTranslation) *pOutTranslation = D3DXVECTOR3(pM->_41, pM->_42, pM->_43);
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return D3DERR_INVALIDCALL;
    D3DXMATRIX r;
    D3DXMatrixIdentity(&r);
    const float* s = &scale.x;
    for (int i = 0; i < 3; ++i) {
        // Dividing by the signed scale also flips row 0 of a mirrored matrix. The rows are a true
        // rotation only if they were perpendicular, so a sheared matrix does not split correctly.
        r.m[i][0] = row[i].x / s[i];
        r.m[i][1] = row[i].y / s[i];
        r.m[i][2] = row[i].z / s[i];
    }
    if (pOutRotation) D3DXQuaternionRotationMatrix(pOutRotation, &r);
    return D3D_OK;
}

float D3DXVec3Length(const D3DXVECTOR3* pV) {
    return std::sqrt(D3DXVec3LengthSq(pV));
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV) {
    float len = D3DXVec3Length(pV);
    // Without this case, 1 / 0 times 0 would put NaNs in the result.
    if (len == 0.0f) {
        pOut->x = pOut->y = pOut->z = 0.0f;
    } else {
        float k = 1.0f / len;
        pOut->x = pV->x * k;
        pOut->y = pV->y * k;
        pOut->z = pV->z * k;
    }
    return pOut;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
    float x = pV->x, y = pV->y, z = pV->z;
    D3DXVECTOR4 r(x * pM->_11 + y * pM->_21 + z * pM->_31 + pM->_41, x * pM->_12 + y * pM->_22 + z * pM->_32 + pM->_42,
                  x * pM->_13 + y * pM->_23 + z * pM->_33 + pM->_43, x * pM->_14 + y * pM->_24 + z * pM->_34 + pM->_44);
    *pOut = r;
    return pOut;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, pV, pM);
    // A w of zero yields the origin instead of infinities. A negative w, as for a point behind a
    // perspective camera, is divided through too, which flips the signs of x and y.
    float k = (r.w != 0.0f) ? 1.0f / r.w : 0.0f;
    pOut->x = r.x * k;
    pOut->y = r.y * k;
    pOut->z = r.z * k;
    return pOut;
}

// The result keeps the matrix's scaling and is not normalised again.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
    float x = pV->x, y = pV->y, z = pV->z;
    D3DXVECTOR3 r(x * pM->_11 + y * pM->_21 + z * pM->_31, x * pM->_12 + y * pM->_22 + z * pM->_32,
                  x * pM->_13 + y * pM->_23 + z * pM->_33);
    *pOut = r;
    return pOut;
}

// World * View * Projection, nulls counting as the identity.
static D3DXMATRIX Combined(const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // The parameters run projection, view, world, but the product is formed in the opposite order,
    // world first.
    if (pWorld) m = *pWorld;
    if (pView) D3DXMatrixMultiply(&m, &m, pView);
    if (pProjection) D3DXMatrixMultiply(&m, &m, pProjection);
    return m;
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                             const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld) {
    D3DXMATRIX m = Combined(pProjection, pView, pWorld);
    D3DXVECTOR3 c;
    D3DXVec3TransformCoord(&c, pV, &m);
    if (pViewport) {
        float w = static_cast<float>(pViewport->Width), h = static_cast<float>(pViewport->Height);
        // Maps -1..1 to the viewport's width. In a 640 wide viewport at X = 0, c.x = 0.5 gives 1.5
        // * 640 * 0.5 = 480. y is subtracted because it points up before the mapping and down on
        // screen. Without a viewport the divided coordinates are returned as they are.
        c.x = static_cast<float>(pViewport->X) + (1.0f + c.x) * w * 0.5f;
        c.y = static_cast<float>(pViewport->Y) + (1.0f - c.y) * h * 0.5f;
        c.z = pViewport->MinZ + c.z * (pViewport->MaxZ - pViewport->MinZ);
    }
    *pOut = c;
    return pOut;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                               const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld) {
    D3DXMATRIX m = Combined(pProjection, pView, pWorld);
    D3DXMATRIX inv;
    // pOut is left untouched on this path.
    if (!D3DXMatrixInverse(&inv, nullptr, &m)) return nullptr;
    D3DXVECTOR3 c = *pV;
    if (pViewport) {
        float w = static_cast<float>(pViewport->Width), h = static_cast<float>(pViewport->Height);
        float dz = pViewport->MaxZ - pViewport->MinZ;
        // Undoes the mapping of D3DXVec3Project: 480 in a 640 wide viewport gives 960 / 640 - 1 =
        // 0.5. A viewport with no extent in some direction yields 0 there, avoiding a division by
        // zero.
        c.x = w != 0.0f ? 2.0f * (c.x - static_cast<float>(pViewport->X)) / w - 1.0f : 0.0f;
        c.y = h != 0.0f ? 1.0f - 2.0f * (c.y - static_cast<float>(pViewport->Y)) / h : 0.0f;
        c.z = dz != 0.0f ? (c.z - pViewport->MinZ) / dz : 0.0f;
    }
    // The divide by w is needed here too, as the inverse of a perspective matrix generally gives a
    // w other than 1.
    D3DXVec3TransformCoord(pOut, &c, &inv);
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
    float len = std::sqrt(pQ->x * pQ->x + pQ->y * pQ->y + pQ->z * pQ->z + pQ->w * pQ->w);
    // A zero quaternion stays zero; it does not become the identity.
    if (len == 0.0f) {
        pOut->x = pOut->y = pOut->z = pOut->w = 0.0f;
    } else {
        float k = 1.0f / len;
        pOut->x = pQ->x * k;
        pOut->y = pQ->y * k;
        pOut->z = pQ->z * k;
        pOut->w = pQ->w * k;
    }
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM) {
    // The matrix is the transpose of the column-vector rotation of the quaternion, so the
    // off-diagonal differences take the opposite sign from the textbook formula.
    float trace = pM->_11 + pM->_22 + pM->_33;
    D3DXQUATERNION q;
    // The trace equals 4w² - 1, so a positive one means |w| > 0.5 and a divisor s above 2.
    // Otherwise the largest diagonal entry picks the largest of x, y and z, which keeps s from
    // nearing zero. A half turn about x has trace -1 and _11 = 1, giving s = 4, x = 1, w = 0.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
        q.w = 0.25f * s;
        // Reverses D3DXMatrixRotationQuaternion, where _23 - _32 is 4xw; dividing by 4w leaves x.
        q.x = (pM->_23 - pM->_32) / s;
        q.y = (pM->_31 - pM->_13) / s;
        q.z = (pM->_12 - pM->_21) / s;
    } else if (pM->_11 > pM->_22 && pM->_11 > pM->_33) {
        float s = std::sqrt(1.0f + pM->_11 - pM->_22 - pM->_33) * 2.0f;  // 4x
        q.w = (pM->_23 - pM->_32) / s;
        q.x = 0.25f * s;
        // Sums cancel the w terms: _12 + _21 is 4xy, and dividing by 4x leaves y.
        q.y = (pM->_12 + pM->_21) / s;
        q.z = (pM->_31 + pM->_13) / s;
    } else if (pM->_22 > pM->_33) {
        float s = std::sqrt(1.0f + pM->_22 - pM->_11 - pM->_33) * 2.0f;  // 4y
        q.w = (pM->_31 - pM->_13) / s;
        q.x = (pM->_12 + pM->_21) / s;
        q.y = 0.25f * s;
        q.z = (pM->_23 + pM->_32) / s;
    } else {
        float s = std::sqrt(1.0f + pM->_33 - pM->_11 - pM->_22) * 2.0f;  // 4z
        q.w = (pM->_12 - pM->_21) / s;
        q.x = (pM->_31 + pM->_13) / s;
        q.y = (pM->_23 + pM->_32) / s;
        q.z = 0.25f * s;
    }
    *pOut = q;
    return pOut;
}
