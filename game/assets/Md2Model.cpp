// The MD2 reader and the animated mesh builder. The file is read into memory
// once; the header's counts and offsets are checked against its size before
// anything is taken from it.
#include "game/assets/Md2Model.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "game/assets/FileBytes.h"
#include "game/assets/ModelFileCache.h"
#include "game/assets/Refuse.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
int32_t I32(const uint8_t* p) {
    return static_cast<int32_t>(U32(p));
}
int16_t I16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | p[1] << 8);
}
float F32(const uint8_t* p) {
    uint32_t bits = U32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// True when count records of recordBytes at offset lie inside a file of size
// bytes (no record at all: any offset inside the file).
bool TableFits(int32_t offset, int32_t count, uint64_t recordBytes, size_t size) {
    if (offset < 0 || count < 0) return false;
    uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * recordBytes;
    return static_cast<uint64_t>(offset) <= size && end <= size;
}

constexpr float kTexCoordScale = 0.00390625f;  // 1/256 whatever the skin size

// Frame vertices (x, y, z and a normal index, one byte each) to scene axes:
// (x*sx + tx, z*sz + tz, -(y*sy + ty)). The file's third axis is the vertical
// y, its second, negated, the scene's z. Four vertices at a time with SSE2
// where there is one (the results are the same as one by one).
void ConvertFrameVertices(const uint8_t* v, int32_t count, float sx, float sy, float sz, float tx, float ty, float tz,
                          Vec3* out) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_setr_ps(sx, sy, sz, 0.0f);
    const __m128 shift = _mm_setr_ps(tx, ty, tz, 0.0f);
    const __m128 negateZ = _mm_castsi128_ps(_mm_setr_epi32(0, 0, static_cast<int>(0x80000000u), 0));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4, v += 16) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
        const __m128i lo = _mm_unpacklo_epi8(raw, zero), hi = _mm_unpackhi_epi8(raw, zero);
        // One vertex each: (x, z, -y, -) in scene axes.
        auto convert = [&](__m128i bytes) {
            __m128 f = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(bytes), scale), shift);
            return _mm_xor_ps(_mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 1, 2, 0)), negateZ);
        };
        const __m128 a = convert(_mm_unpacklo_epi16(lo, zero)), b = convert(_mm_unpackhi_epi16(lo, zero));
        const __m128 c = convert(_mm_unpacklo_epi16(hi, zero)), d = convert(_mm_unpackhi_epi16(hi, zero));
        // Four vertices packed into twelve floats.
        const __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 2, 2));  // (a2, a2, b0, b0)
        const __m128 cd = _mm_shuffle_ps(c, d, _MM_SHUFFLE(0, 0, 2, 2));  // (c2, c2, d0, d0)
        float* o = &out[i].x;
        _mm_storeu_ps(o, _mm_shuffle_ps(a, ab, _MM_SHUFFLE(2, 0, 1, 0)));      // a0 a1 a2 b0
        _mm_storeu_ps(o + 4, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 2, 1)));   // b1 b2 c0 c1
        _mm_storeu_ps(o + 8, _mm_shuffle_ps(cd, d, _MM_SHUFFLE(2, 1, 2, 0)));  // c2 d0 d1 d2
    }
#endif
    for (; i < count; ++i, v += kMD2FrameVertexBytes) out[i] = Vec3{v[0] * sx + tx, v[2] * sz + tz, -(v[1] * sy + ty)};
}

}  // namespace

static_assert(sizeof(MD2TexCoord) == 2 * sizeof(float), "texture coordinates are float pairs");

void ModelMD2::Clear() {
    header = MD2Header{};
    triangles.clear();
    texCoords.clear();
    frames.clear();
}

bool ModelMD2::Fail(const char* what) {
    error_ = what;
    Clear();
    return false;
}

bool ModelMD2::Load() {
    Clear();
    error_.clear();
    if (!file) return Fail("no open file");
    // Only a regular file is read: a pipe or a device could block or never end.
    struct stat st {};
    if (::fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return Fail("not a regular file");
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > kMaxFileSize) return Fail("file too large");
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        size_t got = std::fread(block, 1, sizeof block, file);
        if (got == 0) break;
        if (bytes.size() + got > kMaxFileSize) return Fail("file too large");
        bytes.insert(bytes.end(), block, block + got);
    }
    if (std::ferror(file)) return Fail("read error");
    return LoadFromMemory(bytes.data(), bytes.size());
}

bool ModelMD2::LoadFile(const char* path) {
    Clear();
    error_.clear();
    if (!path) return Fail("no file name");
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, kMaxFileSize, bytes, error_)) return false;
    return LoadFromMemory(bytes.data(), bytes.size());
}

bool ModelMD2::LoadFromMemory(const uint8_t* data, size_t size) {
    Clear();
    error_.clear();
    if (!data || size < kMD2HeaderBytes) return Fail("file shorter than the MD2 header");
    if (size > kMaxFileSize) return Fail("file too large");

    int32_t values[17];
    for (int i = 0; i < 17; ++i) values[i] = I32(data + 4 * i);
    MD2Header h;
    std::memcpy(&h, values, sizeof h);

    if (h.frameCount < 1) return Fail("no frames");
    if (h.vertexCount < 1) return Fail("no vertices");
    if (h.texCoordCount < 0 || h.triangleCount < 0 || h.frameSize < 0) return Fail("negative count");
    uint64_t vertexBytes = kMD2FrameHeaderBytes + static_cast<uint64_t>(h.vertexCount) * kMD2FrameVertexBytes;
    if (static_cast<uint64_t>(h.frameSize) < vertexBytes) return Fail("frame size too small for its vertices");
    if (!TableFits(h.texCoordOffset, h.texCoordCount, 4, size)) return Fail("texture coordinates lie outside the file");
    if (!TableFits(h.triangleOffset, h.triangleCount, 12, size)) return Fail("triangles lie outside the file");
    if (!TableFits(h.frameOffset, h.frameCount, static_cast<uint64_t>(h.frameSize), size))
        return Fail("frames lie outside the file");

    // Triangles, with every index checked against its count.
    triangles.resize(h.triangleCount);
    const uint8_t* p = data + h.triangleOffset;
    for (int32_t i = 0; i < h.triangleCount; ++i, p += 12) {
        MD2Triangle& t = triangles[i];
        for (int k = 0; k < 3; ++k) {
            t.vertex[k] = I16(p + 2 * k);
            t.texCoord[k] = I16(p + 6 + 2 * k);
            if (t.vertex[k] < 0 || t.vertex[k] >= h.vertexCount) return Fail("triangle vertex index out of range");
            if (t.texCoord[k] < 0 || t.texCoord[k] >= h.texCoordCount)
                return Fail("triangle texture-coordinate index out of range");
        }
    }

    texCoords.resize(h.texCoordCount);
    p = data + h.texCoordOffset;
    for (int32_t i = 0; i < h.texCoordCount; ++i, p += 4)
        texCoords[i] = MD2TexCoord{I16(p) * kTexCoordScale, I16(p + 2) * kTexCoordScale};

    frames.resize(h.frameCount);
    for (int32_t f = 0; f < h.frameCount; ++f) {
        const uint8_t* record = data + h.frameOffset + static_cast<size_t>(f) * static_cast<size_t>(h.frameSize);
        float sx = F32(record), sy = F32(record + 4), sz = F32(record + 8);
        float tx = F32(record + 12), ty = F32(record + 16), tz = F32(record + 20);
        MD2Frame& frame = frames[f];
        // The name is read within its 16 bytes; the 17th byte always ends it.
        std::memcpy(frame.name, record + 24, 16);
        frame.name[16] = '\0';
        frame.positions.resize(h.vertexCount);
        ConvertFrameVertices(record + kMD2FrameHeaderBytes, h.vertexCount, sx, sy, sz, tx, ty, tz,
                             frame.positions.data());
    }
    header = h;
    return true;
}

namespace {

// One frame's scene vertices: positions and unit normals from the model's
// origin (the zero normal for a vertex at the origin). u, v stay 0: the
// group takes its coordinates from the texture-coordinate table. Each
// vertex is made once, whole, at the end of out. The first n positions are
// taken. Four vertices at a time with SSE2 where there is one: the same IEEE
// operations in the same order (x*x + y*y, then + z*z; the square root; one
// division; three products), so the same bits as one by one.
void MakeFrameVertices(const MD2Frame& frame, size_t n, std::vector<SceneVertex>& out) {
    const Vec3* p = frame.positions.data();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), infinity = _mm_set1_ps(HUGE_VALF), one = _mm_set1_ps(1.0f);
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_setr_ps(p[i].x, p[i + 1].x, p[i + 2].x, p[i + 3].x);
        const __m128 y = _mm_setr_ps(p[i].y, p[i + 1].y, p[i + 2].y, p[i + 3].y);
        const __m128 z = _mm_setr_ps(p[i].z, p[i + 1].z, p[i + 2].z, p[i + 3].z);
        const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        // Above zero and finite; a NaN is neither.
        const __m128 usable = _mm_and_ps(_mm_cmpgt_ps(length, zero), _mm_cmplt_ps(length, infinity));
        const __m128 inverse = _mm_div_ps(one, length);
        float nx[4], ny[4], nz[4];
        _mm_storeu_ps(nx, _mm_and_ps(usable, _mm_mul_ps(x, inverse)));
        _mm_storeu_ps(ny, _mm_and_ps(usable, _mm_mul_ps(y, inverse)));
        _mm_storeu_ps(nz, _mm_and_ps(usable, _mm_mul_ps(z, inverse)));
        for (int k = 0; k < 4; ++k) {
            SceneVertex sv{};
            sv.x = p[i + k].x;
            sv.y = p[i + k].y;
            sv.z = p[i + k].z;
            sv.u = 0.0f;
            sv.v = 0.0f;
            sv.nx = nx[k];
            sv.ny = ny[k];
            sv.nz = nz[k];
            out.push_back(sv);
        }
    }
#endif
    for (; i < n; ++i) {
        const Vec3& q = p[i];
        SceneVertex sv{};
        sv.x = q.x;
        sv.y = q.y;
        sv.z = q.z;
        sv.u = 0.0f;
        sv.v = 0.0f;
        float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
        if (length > 0.0f && std::isfinite(length)) {
            float inverse = 1.0f / length;
            sv.nx = q.x * inverse;
            sv.ny = q.y * inverse;
            sv.nz = q.z * inverse;
        } else {
            sv.nx = sv.ny = sv.nz = 0.0f;
        }
        out.push_back(sv);
    }
}

}  // namespace

const char* PrepareCreatureMesh(const ModelMD2& model, CreatureMeshParts& parts) {
    parts = CreatureMeshParts{};
    if (model.frames.empty() || model.frames[0].positions.empty()) return "the model has no vertices";

    const MD2Frame& first = model.frames[0];
    const size_t n = first.positions.size();
    // Every frame gives the animation frame 0's count of vertices.
    for (const MD2Frame& frame : model.frames)
        if (frame.positions.size() < n) return "a frame has fewer vertices than the first";

    // Bounding box of frame 0.
    Vec3 lo = first.positions[0], hi = first.positions[0];
    for (const Vec3& p : first.positions) {
        lo.x = std::fmin(lo.x, p.x);
        lo.y = std::fmin(lo.y, p.y);
        lo.z = std::fmin(lo.z, p.z);
        hi.x = std::fmax(hi.x, p.x);
        hi.y = std::fmax(hi.y, p.y);
        hi.z = std::fmax(hi.z, p.z);
    }
    parts.low = lo;
    parts.high = hi;

    // Corner order reversed: third, second, first.
    const size_t triangleCount = model.triangles.size();
    parts.vertexIndices.resize(triangleCount * 3);
    parts.texIndices.resize(triangleCount * 3);
    for (size_t t = 0; t < triangleCount; ++t) {
        const MD2Triangle& tri = model.triangles[t];
        for (int k = 0; k < 3; ++k) {
            parts.vertexIndices[t * 3 + k] = tri.vertex[2 - k];
            parts.texIndices[t * 3 + k] = tri.texCoord[2 - k];
        }
    }
    parts.texCoords = model.texCoords;

    // Every frame's vertices in one array, frame after frame; frame 0 is
    // also the mesh's set-up shape.
    parts.vertexCount = n;
    parts.frameCount = model.frames.size();
    parts.frameVertices.reserve(n * parts.frameCount);
    for (size_t f = 0; f < parts.frameCount; ++f) MakeFrameVertices(model.frames[f], n, parts.frameVertices);
    return nullptr;
}

bool BuildEntityFromMD2Parts(Scene* scene, Entity*& mesh, Entity*& body, const CreatureMeshParts& parts, float s,
                             Vec3& centre, std::string* why) {
    mesh = nullptr;
    body = nullptr;
    if (!scene) return Refuse(why, "no scene");
    if (parts.frameCount == 0 || parts.vertexCount == 0) return Refuse(why, "the model has no vertices");

    const Vec3 lo = parts.low, hi = parts.high;
    Vec3 c{(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f};
    float hx = std::fabs(hi.x - c.x), hy = std::fabs(hi.y - c.y), hz = std::fabs(hi.z - c.z);

    const size_t triangleCount = parts.vertexIndices.size() / 3;
    Entity* m = scene->CreateMesh(static_cast<int>(parts.vertexCount), parts.frameVertices.data());
    if (!m) return Refuse(why, "the scene made no mesh for it");
    if (triangleCount > 0)
        scene->AddMeshTrianglesWithTexCoords(m, "default", static_cast<int>(triangleCount), parts.vertexIndices.data(),
                                             parts.texIndices.data());
    if (!scene->FinishMeshAsConvexHull(m)) {
        scene->DestroyEntity(m);
        return Refuse(why, "the scene gave its mesh no body (no room, or coordinates that are not finite)");
    }
    if (!parts.texCoords.empty())
        m->SetTexCoords(static_cast<int>(parts.texCoords.size()),
                        reinterpret_cast<const float*>(parts.texCoords.data()));

    // The entity copies the frames (or shares an equal copy); it writes
    // nothing through these pointers.
    std::vector<SceneVertex*> framePointers(parts.frameCount);
    for (size_t f = 0; f < parts.frameCount; ++f)
        framePointers[f] = const_cast<SceneVertex*>(&parts.frameVertices[f * parts.vertexCount]);
    m->SetAnimationFrames(static_cast<int>(framePointers.size()), framePointers.data());

    float r = std::fmax(hx, hz);
    Entity* b = scene->CreateEllipsoid(r * s, hy * s, r * s);
    if (!b) {
        scene->DestroyEntity(m);
        return Refuse(why, "the scene made no ellipsoid body for it");
    }

    m->ResetTransform();
    m->Scale(s, s, s);
    m->SetGroupDiffuse("default", 1.0f, 1.0f, 1.0f);
    m->SetGroupAmbient("default", 1.0f, 1.0f, 1.0f);
    m->SetGroupSpecular("default", 1.0f, 1.0f, 1.0f, 100.0f);
    m->SetLooping(true);
    m->SetFrozen(false);
    b->ResetTransform();
    b->SetFrozen(false);

    mesh = m;
    body = b;
    centre = Vec3{c.x, c.y - lo.y, c.z};
    return true;
}

bool BuildEntityFromMD2Model(Scene* scene, Entity*& mesh, Entity*& body, const ModelMD2& model, float s, Vec3& centre,
                             std::string* why) {
    mesh = nullptr;
    body = nullptr;
    if (!scene) return Refuse(why, "no scene");
    CreatureMeshParts parts;
    if (const char* refused = PrepareCreatureMesh(model, parts)) return Refuse(why, refused);
    return BuildEntityFromMD2Parts(scene, mesh, body, parts, s, centre, why);
}

bool BuildEntityFromMD2(Scene* scene, Entity*& mesh, Entity*& body, const char* path, float s, Vec3& centre,
                        std::string* why, ModelFileCache* cache) {
    mesh = nullptr;
    body = nullptr;
    if (cache && path) {
        std::string error;
        const ModelFileCache::Creature* creature = cache->CreatureModel(path, error);
        if (!creature) return Refuse(why, error);
        if (!scene) return Refuse(why, "no scene");
        if (!creature->refused.empty()) return Refuse(why, creature->refused);
        return BuildEntityFromMD2Parts(scene, mesh, body, creature->parts, s, centre, why);
    }
    ModelMD2 model;
    if (!model.LoadFile(path)) return Refuse(why, model.Error());
    return BuildEntityFromMD2Model(scene, mesh, body, model, s, centre, why);
}
