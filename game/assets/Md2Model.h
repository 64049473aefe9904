#pragma once
// The MD2 model reader and the animated mesh builder.
//
// An MD2 file (little-endian) starts with a 68-byte header of 17 signed
// 32-bit values; texture coordinates (16-bit s, t), triangles (three 16-bit
// vertex indices, three 16-bit texture-coordinate indices) and frames (scale
// and translate, a 16-byte name, then per vertex x, y, z and a normal index,
// one byte each) lie at the offsets the header gives. Skins and GL commands
// are not used.
//
// A frame vertex (x, y, z) with the frame's scale s and translate t is placed
// at (x*sx + tx, z*sz + tz, -(y*sy + ty)) in scene axes (the file's third axis
// is the scene's vertical y). Texture coordinates are (s, t) / 256 whatever
// the skin size.
//
// The reader checks the header against the file: counts not negative, at
// least one frame and one vertex, every table (offset + count * record size)
// inside the file, each frame record large enough for its vertices, every
// triangle's indices below their counts, frame names read only within their
// 16 bytes. A file that breaks any of this is refused: Load returns false,
// the model stays empty and Error() tells why.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "QuorvelRenderer.h"

class ModelFileCache;

struct MD2Header {
    int32_t ident;
    int32_t version;
    int32_t skinWidth;
    int32_t skinHeight;
    int32_t frameSize;
    int32_t skinCount;
    int32_t vertexCount;
    int32_t texCoordCount;
    int32_t triangleCount;
    int32_t glCommandCount;
    int32_t frameCount;
    int32_t skinOffset;
    int32_t texCoordOffset;
    int32_t triangleOffset;
    int32_t frameOffset;
    int32_t glCommandOffset;
    int32_t endOffset;
};
static_assert(sizeof(MD2Header) == 68, "the MD2 header is 68 bytes");
static_assert(offsetof(MD2Header, frameSize) == 16, "MD2 frame size at 16");
static_assert(offsetof(MD2Header, vertexCount) == 24, "MD2 vertex count at 24");
static_assert(offsetof(MD2Header, frameCount) == 40, "MD2 frame count at 40");
static_assert(offsetof(MD2Header, texCoordOffset) == 48, "MD2 texture-coordinate offset at 48");
static_assert(offsetof(MD2Header, frameOffset) == 56, "MD2 frame offset at 56");
static_assert(offsetof(MD2Header, endOffset) == 64, "MD2 end offset at 64");

// One triangle as stored (12 bytes).
struct MD2Triangle {
    int16_t vertex[3];
    int16_t texCoord[3];
};
static_assert(sizeof(MD2Triangle) == 12, "an MD2 triangle is 12 bytes");

struct MD2TexCoord {
    float u, v;
};

// An allocator whose resize leaves new elements default-initialised (for
// Vec3: unset), so that arrays the reader fills at once are not zeroed first.
template <class T>
struct FillLaterAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = FillLaterAllocator<U>;
    };
    FillLaterAllocator() = default;
    template <class U>
    FillLaterAllocator(const FillLaterAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using PositionArray = std::vector<Vec3, FillLaterAllocator<Vec3>>;

struct MD2Frame {
    char name[17] = {};       // the stored 16 bytes, always NUL-terminated
    PositionArray positions;  // vertexCount positions in scene axes
};

// Sizes in the file.
constexpr size_t kMD2HeaderBytes = 68;
constexpr size_t kMD2FrameHeaderBytes = 40;  // scale, translate, name
constexpr size_t kMD2FrameVertexBytes = 4;

class ModelMD2 {
public:
    // Files above this size are refused.
    static constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;

    // Reads the whole model from `file`, open at the file's start. False
    // (model empty, Error() set) when file is null or not a regular file, or
    // the data is malformed.
    bool Load();
    // Reads the file at path (opened without blocking; only a regular file is
    // read) and loads it; false, with the reason in Error(), when it cannot
    // be read or is malformed.
    bool LoadFile(const char* path);
    // The same checks and conversions over bytes in memory.
    bool LoadFromMemory(const uint8_t* data, size_t size);
    void Clear();
    const std::string& Error() const { return error_; }

    FILE* file = nullptr;  // the open file while reading; not owned
    MD2Header header{};
    std::vector<MD2Triangle> triangles;
    std::vector<MD2TexCoord> texCoords;
    std::vector<MD2Frame> frames;

private:
    bool Fail(const char* what);
    std::string error_;
};

// Builds the two entities of an MD2 model in scene:
// - mesh: Scene::CreateMesh over frame 0, one group "default" of all
//   triangles (corner order reversed) taking u, v from the model's
//   texture-coordinate table, a convex-hull body over frame 0, every frame
//   as an animation frame, scaled by s, white diffuse, ambient and specular
//   (exponent 100), looping, not frozen;
// - body: an ellipsoid with radii (r*s, hy*s, r*s) from frame 0's bounding
//   box (r the larger horizontal half extent), identity transform, not frozen.
// centre := (box centre x, half the box height, box centre z) before scaling.
// Normals are the unit directions from the model's origin; a vertex at the
// origin gets the zero normal.
// False, with both slots null and nothing left in the scene, when the file is
// missing or malformed or the scene refuses an entity; why (when given) then
// tells the reason.
// With a cache, the file is read and prepared once for as long as the cache
// lives and is unchanged (see ModelFileCache); the entities and the messages
// are the same as without.
bool BuildEntityFromMD2(Scene* scene, Entity*& mesh, Entity*& body, const char* path, float s, Vec3& centre,
                        std::string* why = nullptr, ModelFileCache* cache = nullptr);

// What the build hands the scene for one model, made once from the model:
// frame 0's box, the triangles' corners (reversed), the texture-coordinate
// table and every frame's scene vertices. The scale is applied by the
// entity, so one set of parts serves every scale.
struct CreatureMeshParts {
    Vec3 low{}, high{};
    std::vector<int> vertexIndices, texIndices;
    std::vector<MD2TexCoord> texCoords;
    size_t vertexCount = 0;
    size_t frameCount = 0;
    std::vector<SceneVertex> frameVertices;  // frameCount * vertexCount, frame after frame
};

// Fills parts from a loaded model; null when done, else why the model makes
// no entity.
const char* PrepareCreatureMesh(const ModelMD2& model, CreatureMeshParts& parts);

// The scene calls of the build below from prepared parts.
bool BuildEntityFromMD2Parts(Scene* scene, Entity*& mesh, Entity*& body, const CreatureMeshParts& parts, float s,
                             Vec3& centre, std::string* why = nullptr);

// The same from a loaded model (the build above after its file is read).
bool BuildEntityFromMD2Model(Scene* scene, Entity*& mesh, Entity*& body, const ModelMD2& model, float s, Vec3& centre,
                             std::string* why = nullptr);
