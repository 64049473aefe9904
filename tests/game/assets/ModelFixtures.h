/*
 * Composes binary model files as byte vectors, from little-endian scalars up to whole files. For
 * 3DS, nesting follows the call tree: each inner chunk is finished first and passed as the body of
 * its parent, so Chunk can take the length from the body's size. For MD2, MakeMd2 works out the
 * section offsets from the counts in an Md2Spec, fills the header, then appends the sections in
 * that same order. QuadObject and TetraSpec supply small ready-made content for the two formats.
 */
#pragma once
// Small 3DS and MD2 files built in memory for the reader and builder tests.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keeps the low eight bits of each value: 256 becomes 0 and -1 becomes 255.
inline Bytes U8s(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    return b;
}
// Low byte first, upper half dropped: 0x4110 is stored as 10 41, and 65536 as 00 00.
inline Bytes U16(uint32_t v) {
    return Bytes{uint8_t(v), uint8_t(v >> 8)};
}
inline Bytes U32(uint32_t v) {
    return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// Copies the bit pattern instead of converting the value, so 1.0f (0x3F800000) is stored as 00 00
// 80 3F.
inline Bytes F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return U32(bits);
}
inline Bytes Floats(std::initializer_list<float> values) {
    Bytes b;
    for (float f : values) b = b + F32(f);
    return b;
}
// Bytes of a NUL-terminated string.
inline Bytes Str(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

inline void WriteFile(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// ---------------------------------------------------------------------------
// 3DS
// ---------------------------------------------------------------------------

// A chunk: id, length (header included), body. A length may be forced.
inline Bytes Chunk(uint16_t id, const Bytes& body, int64_t length = -1) {
    // The 6 is the header itself, a 2-byte id and a 4-byte length, so a 2-byte body gives 8. A
    // forced length, 0 included, is written as given while the body stays whole, which lets a test
    // make the two disagree.
    uint32_t len = length < 0 ? static_cast<uint32_t>(body.size() + 6) : static_cast<uint32_t>(length);
    return U16(id) + U32(len) + body;
}

struct V3 {
    float x, y, z;
};
struct Tri {
    int a, b, c;
};

inline Bytes VertexList(const std::vector<V3>& v) {
    Bytes b = U16(static_cast<uint32_t>(v.size()));
    for (const V3& p : v) b = b + Floats({p.x, p.y, p.z});
    return Chunk(0x4110, b);
}

// The numbers are positions in the enclosing face list, not vertex indices, so this chunk belongs
// among the children of FaceList.
inline Bytes FaceMaterial(const std::string& material, const std::vector<int>& faces) {
    Bytes b = Str(material) + U16(static_cast<uint32_t>(faces.size()));
    for (int f : faces) b = b + U16(f);
    return Chunk(0x4130, b);
}

inline Bytes FaceList(const std::vector<Tri>& faces, const Bytes& children = {}) {
    Bytes b = U16(static_cast<uint32_t>(faces.size()));
    // Four words per face, the last fixed at 7, so a face takes 8 bytes. The children follow the
    // last face inside the same chunk and count towards its length.
    for (const Tri& t : faces) b = b + U16(t.a) + U16(t.b) + U16(t.c) + U16(7);
    return Chunk(0x4120, b + children);
}

inline Bytes TexCoordList(const std::vector<std::pair<float, float>>& uv) {
    Bytes b = U16(static_cast<uint32_t>(uv.size()));
    for (auto& p : uv) b = b + Floats({p.first, p.second});
    return Chunk(0x4140, b);
}

inline Bytes Object(const std::string& name, const Bytes& meshChildren) {
    return Chunk(0x4000, Str(name) + Chunk(0x4100, meshChildren));
}

// A colour chunk with a 24-bit colour sub-chunk (and optionally its gamma copy).
inline Bytes Colour(uint16_t id, int r, int g, int b, bool gammaCopy = false) {
    Bytes body = Chunk(0x0011, U8s({r, g, b}));
    // The copy holds the inverted colour, so a reader that takes the wrong sub-chunk shows up: 200
    // turns into 55. Values near 127 would hide the mix-up.
    if (gammaCopy) body = body + Chunk(0x0012, U8s({255 - r, 255 - g, 255 - b}));
    return Chunk(id, body);
}

inline Bytes Material(const std::string& name, int r, int g, int b, const std::string& map = "") {
    // Halving is integer division: a component of 255 gives 127 in the 0xA010 colour.
    Bytes body = Chunk(0xA000, Str(name)) + Colour(0xA020, r, g, b) + Colour(0xA010, r / 2, g / 2, b / 2) +
                 Colour(0xA030, 255, 255, 255);
    if (!map.empty()) body = body + Chunk(0xA200, Chunk(0xA300, Str(map)));
    return Chunk(0xAFFF, body);
}

inline Bytes Main3ds(const Bytes& editor, const Bytes& keyframer = {}) {
    Bytes body = Chunk(0x0002, U32(3)) + Chunk(0x3D3D, editor);
    if (!keyframer.empty()) body = body + Chunk(0xB000, keyframer);
    return Chunk(0x4D4D, body);
}

// A unit quad (two faces) in the file's axes: x right, y forward, z up.
inline Bytes QuadObject(const std::string& name, const std::string& material, bool uv = true) {
    // Both triangles share corners 0 and 2 and run counter-clockwise seen from above (+z).
    Bytes children = VertexList({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                     FaceList({{0, 1, 2}, {0, 2, 3}}, FaceMaterial(material, {0, 1}));
    if (uv) children = children + TexCoordList({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return Object(name, children);
}

// ---------------------------------------------------------------------------
// MD2
// ---------------------------------------------------------------------------

struct Md2Spec {
    // All frames need as many vertices as the first, because the header's vertex count and frame
    // size come from frame 0 alone.
    std::vector<std::vector<V3>> frames;         // positions in file units (0..255 after scale/translate)
    std::vector<std::pair<int, int>> texCoords;  // s, t
    std::vector<std::array<int, 6>> triangles;   // 3 vertex, 3 texture-coordinate indices
    // Stored in every frame's header but not applied to the positions, which are written as they
    // stand.
    float scale[3] = {1, 1, 1};
    float translate[3] = {0, 0, 0};
    std::string frameName = "frame";
};

// Writes a well-formed MD2 file; `patch` may change header fields after.
inline Bytes MakeMd2(const Md2Spec& s, int32_t (*patch)(int field, int32_t value) = nullptr) {
    const int32_t vertices = s.frames.empty() ? 0 : static_cast<int32_t>(s.frames[0].size());
    // 40 is six floats (24 bytes) plus the 16-byte name, and each vertex adds 4. With TetraSpec
    // this gives 56, triangles at 92, frames at 140 and the end at 252.
    const int32_t frameSize = 40 + 4 * vertices;
    const int32_t texOffset = 68;
    const int32_t triOffset = texOffset + 4 * static_cast<int32_t>(s.texCoords.size());
    const int32_t frameOffset = triOffset + 12 * static_cast<int32_t>(s.triangles.size());
    const int32_t end = frameOffset + frameSize * static_cast<int32_t>(s.frames.size());
    int32_t h[17] = {0x32504449,
                     8,
                     256,
                     256,
                     frameSize,
                     0,
                     vertices,
                     static_cast<int32_t>(s.texCoords.size()),
                     static_cast<int32_t>(s.triangles.size()),
                     0,
                     static_cast<int32_t>(s.frames.size()),
                     end,
                     texOffset,
                     triOffset,
                     frameOffset,
                     end,
                     end};
    // Runs after the offsets are computed and changes only the header, never the sections. It is
    // called for all 17 fields and must return the value unchanged for those it leaves alone.
    if (patch)
        for (int i = 0; i < 17; ++i) h[i] = patch(i, h[i]);
    Bytes b;
    for (int32_t v : h) b = b + U32(static_cast<uint32_t>(v));
    for (auto& st : s.texCoords) b = b + U16(st.first) + U16(st.second);
    for (auto& t : s.triangles)
        for (int k = 0; k < 6; ++k) b = b + U16(static_cast<uint32_t>(t[k]));
    for (const auto& frame : s.frames) {
        b = b + Floats({s.scale[0], s.scale[1], s.scale[2], s.translate[0], s.translate[1], s.translate[2]});
        Bytes name(16, 0);
        // Shorter names are padded with zeros; one of 16 characters or more fills the field
        // without a terminator.
        std::memcpy(name.data(), s.frameName.data(), std::min<size_t>(16, s.frameName.size()));
        b = b + name;
        for (const V3& p : frame) b = b + U8s({int(p.x), int(p.y), int(p.z), 0});
    }
    return b;
}

// A small well-formed model: a tetrahedron in two frames.
inline Md2Spec TetraSpec() {
    Md2Spec s;
    // The second frame is the first moved by (1, 1, 1), so a reader that mixes up frames gives
    // different positions.
    s.frames = {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}}, {{1, 1, 1}, {5, 1, 1}, {1, 5, 1}, {1, 1, 5}}};
    s.texCoords = {{0, 0}, {128, 0}, {0, 64}, {128, 64}, {256, 256}, {64, 32}};
    s.triangles = {{0, 1, 2, 3, 4, 5}, {0, 2, 3, 0, 1, 2}, {0, 3, 1, 0, 1, 2}, {1, 3, 2, 0, 1, 2}};
    return s;
}
