#pragma once
// The 3DS model reader, as far as the game needs the format: the triangle
// meshes of the objects (positions, faces, per-face material, texture
// coordinates), the materials (name, three colours, texture map file name)
// and the keyframe tracks of the object nodes (read, used by nothing).
//
// File layout: little-endian chunks, each a 6-byte header (16-bit id, 32-bit
// length counting the header and everything nested in it). The first chunk
// is walked whatever its id. Chunk ids acted on:
//   0x3D3D editor data (walked)       0xAFFF material block (walked)
//   0x4000 object block: name, walked 0xA000 material name
//   0x4100 triangle mesh (walked)     0xA010/0xA020/0xA030 ambient/diffuse/specular
//   0x4110 vertex list                0xA200 texture map (walked)
//   0x4120 face list, then walked     0xA300 map file name
//   0x4130 face material list         0xB000 keyframer data (walked)
//   0x4140 texture coordinates        0xB002 object node (walked)
//   0xB008 frame range  0xB010 node header  0xB013 pivot
//   0xB020/0xB021/0xB022 position/rotation/scale track
// Every other chunk is skipped whole.
//
// Axes: positions are stored with the file's second and third values
// swapped, so the file's third axis is the scene's vertical y. Texture v is
// stored as 1 - v.
//
// The reader checks the file against itself: every chunk must have a length
// of at least 6 and lie inside its parent and the file; every count must fit
// its chunk; strings must end inside their chunk and fit 255 characters;
// face indices must lie below the object's vertex count, face material lists
// may name only existing faces, a texture-coordinate list must cover the
// object's vertices, track key counts may not be negative, and nesting is
// limited. Data chunks must sit inside the block they belong to (a vertex
// list needs an object, a colour a material, a track a node). A file that
// breaks any of this fails to load: Load returns false, the model is left
// empty and Error() tells what was wrong.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QuorvelRenderer.h"

struct Face3DS {
    uint32_t a = 0, b = 0, c = 0;  // vertex indices into the owning mesh
    uint32_t material = 0;         // index into Model3DS::materials; 0 until a face material list names the face
};

struct TexCoord3DS {
    float u = 0.0f, v = 0.0f;
};

struct Colour3DS {
    uint16_t r = 0, g = 0, b = 0;  // 0..255
};

// One object block.
struct Mesh3DS {
    char name[256] = {};
    int32_t vertexCount = 0;
    std::vector<Vec3> vertices;  // scene axes
    int32_t faceCount = 0;
    std::vector<Face3DS> faces;
    uint8_t hasTexCoords = 0;
    std::vector<TexCoord3DS> texCoords;  // at least vertexCount pairs when hasTexCoords
};

struct Material3DS {
    char name[256] = {};
    Colour3DS diffuse;   // chunk 0xA020
    Colour3DS ambient;   // chunk 0xA010
    Colour3DS specular;  // chunk 0xA030
    uint8_t hasTexture = 0;
    char mapName[256] = {};  // the texture map's file name as stored (no folder)
};

struct PositionKey3DS {
    int32_t frame = 0;
    float x = 0, y = 0, z = 0;  // y is the file's third value, z its second
};

struct RotationKey3DS {
    int32_t frame = 0;
    float angle = 0;            // key 0: A - 1.57; key i: (ax + ay + az) * A + angle of key i - 1
    float x = 0, y = 0, z = 0;  // (ax^2, az^2, ay^2) of the file's axis
};

struct ScaleKey3DS {
    int32_t frame = 0;
    float x = 0, y = 0, z = 0;  // file order
};

// One keyframe object node.
struct KeyframeNode3DS {
    char name[256] = {};
    int32_t positionKeyCount = 0;
    std::vector<PositionKey3DS> positionKeys;
    int32_t rotationKeyCount = 0;
    std::vector<RotationKey3DS> rotationKeys;
    int32_t scaleKeyCount = 0;
    std::vector<ScaleKey3DS> scaleKeys;
};

// The reader's view of the chunk being walked.
struct Chunk3DS {
    uint16_t id = 0;
    uint32_t length = 0;     // as stored: header and nested chunks included
    uint32_t bytesRead = 0;  // bytes of this chunk consumed so far (6 after the header)
    size_t start = 0;        // offset of the chunk's header in the file
};

class Model3DS {
public:
    // Files above this size are refused.
    static constexpr size_t kMaxFileSize = 256u * 1024u * 1024u;
    // Walked chunks may nest this deep.
    static constexpr int kMaxDepth = 32;

    Model3DS() = default;

    // Reads the file at path. False (model empty, Error() set) when it does
    // not open or is malformed.
    bool Load(const char* path);
    // The same over bytes in memory.
    bool LoadFromMemory(const uint8_t* data, size_t size);
    // Frees the arrays of every mesh and node (the lists stay).
    void FreeArrays();
    // Why the last Load failed; empty after a successful one.
    const std::string& Error() const { return error_; }

    int32_t meshCount = 0;
    std::vector<Mesh3DS> meshes;
    int32_t materialCount = 0;
    std::vector<Material3DS> materials;
    int32_t nodeCount = 0;
    std::vector<KeyframeNode3DS> nodes;
    int32_t lastFrame = 0;  // end frame of chunk 0xB008; 0 when none

private:
    bool Fail(const Chunk3DS& chunk, const char* what);
    bool Fail(size_t offset, const char* what);
    void Clear();
    bool ReadChunkHeader(Chunk3DS& chunk, size_t end);
    bool ReadChunk(Chunk3DS& parent, int depth);
    bool Dispatch(Chunk3DS& chunk, int depth);
    bool ReadString(Chunk3DS& chunk, char (&destination)[256]);
    bool ReadObject(Chunk3DS& chunk, int depth);
    bool ReadVertices(Chunk3DS& chunk);
    bool ReadFaces(Chunk3DS& chunk, int depth);
    bool ReadFaceMaterial(Chunk3DS& chunk);
    bool ReadTexCoords(Chunk3DS& chunk);
    bool ReadColour(Chunk3DS& chunk, Colour3DS& colour);
    bool ReadFrameRange(Chunk3DS& chunk);
    bool ReadNodeHeader(Chunk3DS& chunk);
    bool ReadPositionTrack(Chunk3DS& chunk);
    bool ReadRotationTrack(Chunk3DS& chunk);
    bool ReadScaleTrack(Chunk3DS& chunk);
    bool ReadTrackHeader(Chunk3DS& chunk, size_t valueBytes, int32_t& count);
    bool Validate();

    // Bounded little-endian reads at the cursor within chunk; false when the
    // chunk has fewer bytes left.
    bool Take(Chunk3DS& chunk, size_t bytes, const uint8_t*& at);
    size_t End(const Chunk3DS& chunk) const { return chunk.start + chunk.length; }
    size_t Cursor(const Chunk3DS& chunk) const { return chunk.start + chunk.bytesRead; }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    std::string error_;
    // While loading: material name -> the indices of the materials carrying
    // it, so that "the last material of that name" needs no scan.
    std::map<std::string, std::set<int32_t>> materialNames_;
};
