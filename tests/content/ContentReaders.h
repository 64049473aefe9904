/*
 * Turns a file held in memory as bytes into plain structs that a test can inspect. ReadBytes loads
 * the file, and one of the three parse functions then pulls values out of it through Cursor. A
 * level file is read strictly front to back, a 3DS file by recursion over nested chunks, and an
 * MD2 file by jumping to offsets given in its header. The results own copies of what was read, so
 * the byte buffer is needed only while parsing runs.
 */
#pragma once
// The content tests' own readers of the generated files, written from the
// file formats (not from the generator's writers): the level file, 3DS
// geometry as the game maps it (file z up becomes y up, corners as stored)
// and MD2 frames. Every read is bounds-checked; a malformed file throws.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace content_test {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    // The stream-buffer iterators copy raw bytes with no whitespace skipping. An empty file gives
    // an empty vector here, and it is left to the parser to accept or reject it.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct P3 {
    float x = 0, y = 0, z = 0;
};

// A forward reader over the range from at_ to end_ of a byte buffer it does not own, so the buffer
// must outlive it. Several cursors can work on one buffer at once, each with its own position.
class Cursor {
public:
    // The default end, SIZE_MAX, is clamped to the buffer size and so means "to the end of the
    // file". A smaller end confines reads to one chunk.
    Cursor(const Bytes& b, size_t at = 0, size_t end = SIZE_MAX) : b_(b), at_(at), end_(std::min(end, b.size())) {}
    template <class T>
    T Get() {
        if (at_ + sizeof(T) > end_) throw std::runtime_error("read past the end");
        T v;
        // Values can start at any byte offset, so they are copied out instead of read through a
        // cast pointer, which could be misaligned. The bytes keep the host's order, so the
        // little-endian formats need a little-endian host.
        std::memcpy(&v, &b_[at_], sizeof v);
        at_ += sizeof v;
        return v;
    }
    P3 Vec() {
        P3 p;
        p.x = Get<float>();
        p.y = Get<float>();
        p.z = Get<float>();
        return p;
    }
    // uint32 count, then that many bytes holding the name and its zero.
    std::string LevelString() {
        // The count includes the zero byte, so an empty name has n = 1 and n = 0 is malformed.
        uint32_t n = Get<uint32_t>();
        if (n == 0 || n > 256 || at_ + n > end_) throw std::runtime_error("bad level string");
        std::string s(reinterpret_cast<const char*>(&b_[at_]), n);
        at_ += n;
        if (s.back() != '\0') throw std::runtime_error("level string without its zero byte");
        // Cuts at the first zero, not the last: a count of 8 over "crate", a zero, and two more
        // bytes ending in zero gives "crate", while the cursor still moves on by all 8.
        return s.substr(0, s.find('\0'));
    }
    // Reads a name with no stored length. The zero is consumed too, so At() then points at
    // whatever follows the name; a missing zero ends in the exception from Get.
    std::string CString() {
        std::string s;
        for (;;) {
            char c = static_cast<char>(Get<uint8_t>());
            if (!c) return s;
            s += c;
        }
    }
    size_t At() const { return at_; }
    // A successful read never moves at_ beyond end_, so for a cursor that started inside its range
    // this does not wrap below zero.
    size_t Left() const { return end_ - at_; }

private:
    const Bytes& b_;
    size_t at_, end_;
};

// ---------------------------------------------------------------- level file
struct LevelObject {
    std::string model;
    P3 scale, rotation, position;
    uint32_t type = 0;
};
struct LevelObjectGroup {
    std::string texture;
    std::vector<LevelObject> objects;
};
struct LevelCreature {
    std::string model;
    P3 scale, rotation, position;
};
struct LevelCreatureGroup {
    std::string texture;
    P3 groupVector;
    uint32_t staticBodies = 0, kind = 0;
    std::vector<LevelCreature> creatures;
};
struct LevelFileData {
    std::string geometry, defaultTexture;
    std::vector<LevelObjectGroup> objectGroups;
    std::vector<P3> pointsA, pointsB;
    P3 start;
    float startHeading = 0;
    std::vector<LevelCreatureGroup> creatureGroups;
    size_t trailingBytes = 0;
};

// The format has no offsets or tags: each field is found only by having read everything before it.
// The order of the reads is therefore the layout itself, and swapping two of them shifts all later
// values.
inline LevelFileData ParseLevelFile(const Bytes& b) {
    Cursor c(b);
    LevelFileData d;
    d.geometry = c.LevelString();
    d.defaultTexture = c.LevelString();
    uint32_t groups = c.Get<uint32_t>();
    // Each count is checked before its loop, so a misread value stops with a specific message
    // instead of driving a long run of bogus reads.
    if (groups > 10) throw std::runtime_error("too many object groups");
    for (uint32_t g = 0; g < groups; ++g) {
        LevelObjectGroup og;
        og.texture = c.LevelString();
        uint32_t n = c.Get<uint32_t>();
        if (n > 150) throw std::runtime_error("too many objects");
        for (uint32_t i = 0; i < n; ++i) {
            LevelObject o;
            o.model = c.LevelString();
            o.scale = c.Vec();
            o.rotation = c.Vec();
            o.position = c.Vec();
            o.type = c.Get<uint32_t>();
            og.objects.push_back(o);
        }
        d.objectGroups.push_back(og);
    }
    // Both point lists have the same layout, a count and then that many vectors, with pointsA
    // stored first.
    for (auto* list : {&d.pointsA, &d.pointsB}) {
        uint32_t n = c.Get<uint32_t>();
        if (n > 150) throw std::runtime_error("too many points");
        for (uint32_t i = 0; i < n; ++i) list->push_back(c.Vec());
    }
    d.start = c.Vec();
    d.startHeading = c.Get<float>();
    uint32_t k = c.Get<uint32_t>();
    if (k > 9) throw std::runtime_error("too many creature groups");
    for (uint32_t g = 0; g < k; ++g) {
        LevelCreatureGroup cg;
        cg.texture = c.LevelString();
        cg.groupVector = c.Vec();
        cg.staticBodies = c.Get<uint32_t>();
        cg.kind = c.Get<uint32_t>();
        uint32_t m = c.Get<uint32_t>();
        if (m > 50) throw std::runtime_error("too many creatures");
        for (uint32_t i = 0; i < m; ++i) {
            LevelCreature cr;
            cr.model = c.LevelString();
            cr.scale = c.Vec();
            cr.rotation = c.Vec();
            cr.position = c.Vec();
            cg.creatures.push_back(cr);
        }
        d.creatureGroups.push_back(cg);
    }
    // Leftover bytes are reported, not rejected, so the caller can decide whether they matter.
    d.trailingBytes = c.Left();
    return d;
}

// ---------------------------------------------------------------------- 3DS
struct Mesh3 {
    std::string name;
    std::vector<P3> vertices;     // scene axes: the file's (x, y, z) as (x, z, y)
    std::vector<uint32_t> faces;  // 3 per face, as stored
    std::vector<float> uv;        // 2 per vertex, as stored
    // One entry per face: an index into Model3::materials, or -1 when no known material was
    // assigned.
    std::vector<int> faceMaterial;
};
struct Material3 {
    std::string name, map;
};
struct Model3 {
    std::vector<Mesh3> meshes;
    std::vector<Material3> materials;
};

// Reads the sibling chunks between at and end, adding to m. Nested chunks fill in the newest mesh
// or material, so their parent must push that entry before recursing.
inline void Walk3ds(const Bytes& b, size_t at, size_t end, Model3& m, int depth) {
    if (depth > 16) throw std::runtime_error("3DS nested too deep");
    while (at < end) {
        Cursor h(b, at, end);
        uint16_t id = h.Get<uint16_t>();
        uint32_t len = h.Get<uint32_t>();
        // The length counts the 6-byte header as well. A chunk at 100 with length 20 has its body
        // from 106 to 120. The minimum of 6 also guarantees that the loop moves forward.
        if (len < 6 || at + len > end) throw std::runtime_error("3DS chunk length out of range");
        size_t body = at + 6, stop = at + len;
        // Ending the cursor at stop keeps a wrong count inside a chunk from reading into its
        // sibling.
        Cursor c(b, body, stop);
        switch (id) {
            case 0x4D4D:
            case 0x3D3D:
            case 0x4100:
            case 0xA200:
                Walk3ds(b, body, stop, m, depth + 1);
                break;
            case 0x4000: {
                Mesh3 mesh;
                mesh.name = c.CString();
                m.meshes.push_back(mesh);
                // The name comes before the nested chunks, so the walk starts after its zero byte
                // and not at body.
                Walk3ds(b, c.At(), stop, m, depth + 1);
                break;
            }
            case 0x4110: {
                uint16_t n = c.Get<uint16_t>();
                for (int i = 0; i < n; ++i) {
                    P3 f = c.Vec();
                    // Swaps y and z, so a stored (1, 2, 3) becomes (1, 3, 2). A swap mirrors the
                    // shape, yet the face corners keep their stored order.
                    m.meshes.back().vertices.push_back({f.x, f.z, f.y});
                }
                break;
            }
            case 0x4140: {
                uint16_t n = c.Get<uint16_t>();
                for (int i = 0; i < 2 * n; ++i) m.meshes.back().uv.push_back(c.Get<float>());
                break;
            }
            case 0x4120: {
                uint16_t n = c.Get<uint16_t>();
                for (int i = 0; i < n; ++i) {
                    for (int k = 0; k < 3; ++k) m.meshes.back().faces.push_back(c.Get<uint16_t>());
                    // Each face record has four 16-bit values; the fourth is not a corner and is
                    // read only to reach the next face.
                    c.Get<uint16_t>();
                }
                // The table must be sized before the walk below, because nested 0x4130 chunks
                // write into it by face number.
                m.meshes.back().faceMaterial.assign(n, -1);
                Walk3ds(b, c.At(), stop, m, depth + 1);
                break;
            }
            case 0x4130: {
                std::string name = c.CString();
                // Only materials already read can match, so a name defined later in the file, or
                // not at all, leaves -1. If a name occurs twice, the later material wins.
                int index = -1;
                for (size_t i = 0; i < m.materials.size(); ++i)
                    if (m.materials[i].name == name) index = static_cast<int>(i);
                uint16_t n = c.Get<uint16_t>();
                for (int i = 0; i < n; ++i) {
                    uint16_t f = c.Get<uint16_t>();
                    if (f >= m.meshes.back().faceMaterial.size()) throw std::runtime_error("face index out of range");
                    m.meshes.back().faceMaterial[f] = index;
                }
                break;
            }
            case 0xAFFF:
                m.materials.push_back({});
                Walk3ds(b, body, stop, m, depth + 1);
                break;
            case 0xA000:
                m.materials.back().name = c.CString();
                break;
            case 0xA300:
                m.materials.back().map = c.CString();
                break;
            default:
                break;
        }
        // Moves by the stored length, not by what was read, which skips unknown chunks and unread
        // tails alike.
        at = stop;
    }
}

inline Model3 Parse3ds(const Bytes& b) {
    Model3 m;
    Walk3ds(b, 0, b.size(), m, 0);
    // Checked after the whole walk because a mesh may store its faces before its vertices.
    for (const auto& mesh : m.meshes)
        for (uint32_t i : mesh.faces)
            if (i >= mesh.vertices.size()) throw std::runtime_error("3DS vertex index out of range");
    return m;
}

// ---------------------------------------------------------------------- MD2
struct Md2Data {
    int32_t header[17] = {};
    std::vector<std::vector<P3>> frames;  // scene axes, as the game maps them
    std::vector<std::string> frameNames;
    std::vector<int16_t> triangles;  // 6 per triangle: vertices, then coordinates
    std::vector<int16_t> texCoords;  // 2 per entry
    int VertexCount() const { return header[6]; }
    int TriangleCount() const { return header[8]; }
    int FrameCount() const { return header[10]; }
};

inline Md2Data ParseMd2(const Bytes& b) {
    Md2Data d;
    Cursor c(b);
    for (int& v : d.header) v = c.Get<int32_t>();
    // The header loop has already thrown if the file is shorter than 68 bytes, so comparing the
    // first four is within the buffer.
    if (std::memcmp(b.data(), "IDP2", 4) != 0) throw std::runtime_error("not an MD2 file");
    const int nv = d.header[6], nst = d.header[7], ntri = d.header[8], nf = d.header[10], frameSize = d.header[4];
    // A frame is 24 bytes of scale and translation, 16 of name and 4 per vertex, so 100 vertices
    // need a frame size of 440.
    if (nv <= 0 || nf <= 0 || frameSize != 40 + 4 * nv) throw std::runtime_error("bad MD2 counts");
    Cursor st(b, static_cast<size_t>(d.header[12]));
    for (int i = 0; i < 2 * nst; ++i) d.texCoords.push_back(st.Get<int16_t>());
    Cursor tr(b, static_cast<size_t>(d.header[13]));
    for (int i = 0; i < 6 * ntri; ++i) d.triangles.push_back(tr.Get<int16_t>());
    for (int f = 0; f < nf; ++f) {
        Cursor fr(b, static_cast<size_t>(d.header[14]) + static_cast<size_t>(f) * frameSize);
        float scale[3], translate[3];
        for (float& s : scale) s = fr.Get<float>();
        for (float& t : translate) t = fr.Get<float>();
        // One byte longer than the stored name and zero-filled, so a name using all 16 bytes is
        // still terminated.
        char name[17] = {};
        for (int k = 0; k < 16; ++k) name[k] = static_cast<char>(fr.Get<uint8_t>());
        d.frameNames.push_back(name);
        std::vector<P3> positions;
        for (int i = 0; i < nv; ++i) {
            uint8_t x = fr.Get<uint8_t>(), y = fr.Get<uint8_t>(), z = fr.Get<uint8_t>();
            // The fourth byte of each vertex is not part of the position; reading it keeps the
            // cursor aligned to the next vertex.
            fr.Get<uint8_t>();
            positions.push_back(
                {x * scale[0] + translate[0], z * scale[2] + translate[2], -(y * scale[1] + translate[1])});
        }
        d.frames.push_back(positions);
    }
    return d;
}

}  // namespace content_test
