/*
 * Builds small model and level files byte by byte, so loading tests need no real assets. A growing
 * byte buffer is filled by the 3DS, MD2 and level writers, then saved in one go by a helper that
 * first creates the folders. The level file refers to its models by path, so the models must be
 * written as well, and relative paths resolve only from the right working folder. A file that
 * cannot be opened or a temporary folder that cannot be made throws std::runtime_error.
 */
#include "TinyLevel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    void U8(uint8_t v) { b.push_back(v); }
    // Low byte first, whatever the host's byte order: 0x1234 becomes 34 12. U32 builds on this and
    // sends its low half first.
    void U16(uint16_t v) {
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Copies the bit pattern rather than converting the value, so 1.0f is stored as 00 00 80 3F.
    void F(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Str(const std::string& s) {  // zero-terminated
        for (char c : s) U8(static_cast<uint8_t>(c));
        U8(0);
    }
    void Append(const Bytes& o) { b.insert(b.end(), o.b.begin(), o.b.end()); }
};

// The stored length includes the 6 bytes of id and length: the 4-byte version body gives 10. A
// body must be complete before it is wrapped, which is why the chunks are built from the inside
// out.
Bytes Chunk(uint16_t id, const Bytes& body) {
    Bytes c;
    c.U16(id);
    c.U32(static_cast<uint32_t>(body.b.size() + 6));
    c.Append(body);
    return c;
}

// A quad of half size s at height 0, with one material.
Bytes Quad3ds(float s) {
    Bytes verts;
    verts.U16(4);
    const float corners[4][3] = {{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}};
    for (auto& c : corners) {
        verts.F(c[0]);
        verts.F(c[1]);
        verts.F(c[2]);
    }
    Bytes uvs;
    uvs.U16(4);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (auto& t : uv) {
        uvs.F(t[0]);
        uvs.F(t[1]);
    }
    Bytes group;
    // This name must equal the one in the material chunk below, as faces find their material by
    // name. The count and the face numbers 0 and 1 follow.
    group.Str("snow");
    group.U16(2);
    group.U16(0);
    group.U16(1);
    Bytes faces;
    faces.U16(2);
    // The quad is split along the diagonal from corner 0 to corner 2, and both triangles keep the
    // counter-clockwise order of the corners.
    const uint16_t f[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (auto& t : f) {
        faces.U16(t[0]);
        faces.U16(t[1]);
        faces.U16(t[2]);
        faces.U16(0);
    }
    // The material group is nested inside the face chunk, after the face records, so the length of
    // 0x4120 covers it too.
    faces.Append(Chunk(0x4130, group));
    Bytes mesh;
    mesh.Append(Chunk(0x4110, verts));
    mesh.Append(Chunk(0x4120, faces));
    mesh.Append(Chunk(0x4140, uvs));
    Bytes object;
    object.Str("quad");
    object.Append(Chunk(0x4100, mesh));
    Bytes matName;
    matName.Str("snow");
    Bytes material = Chunk(0xA000, matName);
    Bytes editor;
    editor.Append(Chunk(0xAFFF, material));
    editor.Append(Chunk(0x4000, object));
    Bytes version;
    version.U32(3);
    Bytes main;
    main.Append(Chunk(0x0002, version));
    main.Append(Chunk(0x3D3D, editor));
    return Chunk(0x4D4D, main);
}

// A tetrahedron-like model of four vertices, two triangles and two frames.
Bytes TinyMd2() {
    const int verts = 4, texs = 4, tris = 2, frames = 2;
    // A frame is 24 bytes of scale and translation, a 16-byte name and 4 bytes per vertex: 40 + 16
    // = 56. The header takes 68 bytes, so triangles start at 84, frames at 108, and the file ends
    // at 220.
    const int frameSize = 40 + 4 * verts;
    const int ofsSt = 68, ofsTris = ofsSt + 4 * texs, ofsFrames = ofsTris + 12 * tris;
    const int ofsEnd = ofsFrames + frameSize * frames;
    Bytes m;
    m.U8('I');
    m.U8('D');
    m.U8('P');
    m.U8('2');
    // There are no skins and no GL commands. Their counts are 0, and their offsets still point
    // inside the file or at its end.
    const int32_t header[16] = {8, 64,     64, frameSize, 0,       verts,     texs,   tris,
                                0, frames, 68, ofsSt,     ofsTris, ofsFrames, ofsEnd, ofsEnd};
    for (int32_t v : header) m.I32(v);
    for (int i = 0; i < texs; ++i) {
        m.I16(static_cast<int16_t>(i * 16));
        m.I16(static_cast<int16_t>(i * 8));
    }
    const int16_t t[2][6] = {{0, 1, 2, 0, 1, 2}, {0, 2, 3, 0, 2, 3}};
    for (auto& tri : t)
        for (int16_t v : tri) m.I16(v);
    for (int f = 0; f < frames; ++f) {
        for (float s : {0.1f, 0.1f, 0.1f}) m.F(s);
        for (float tr : {-1.0f, -1.0f, 0.0f}) m.F(tr);
        char name[16] = {};
        std::snprintf(name, sizeof name, "frame%d", f);
        for (char c : name) m.U8(static_cast<uint8_t>(c));
        // A coordinate is byte * scale + translation, so 20 gives 20 * 0.1 - 1 = 1. The last
        // vertex rises from 4.0 to 4.1 in the second frame, so the two frames differ.
        const uint8_t pos[4][3] = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}, {10, 10, static_cast<uint8_t>(40 + f)}};
        for (auto& p : pos) {
            m.U8(p[0]);
            m.U8(p[1]);
            m.U8(p[2]);
            m.U8(0);
        }
    }
    return m;
}

void MakeDirs(const std::string& path) {
    // Starting at 1 skips a leading slash. For "a/b/c" the loop makes a and a/b, and the call
    // after it makes the full path. Results are ignored because existing folders are normal; a
    // real failure surfaces when the file is opened.
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
    }
    ::mkdir(path.c_str(), 0755);
}

void Write(const std::string& path, const Bytes& bytes) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) MakeDirs(path.substr(0, slash));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.b.data(), 1, bytes.b.size(), f);
    std::fclose(f);
}

void LevelString(Bytes& b, const std::string& s) {
    // The length counts the closing zero: "ab" is stored as 3, then a, b, 0, and an empty string
    // as 1 and a lone zero.
    b.U32(static_cast<uint32_t>(s.size() + 1));
    b.Str(s);
}

}  // namespace

void WriteTinyModels(const std::string& folder) {
    Write(folder + "/Models/ground.3ds", Quad3ds(500.0f));
    Write(folder + "/Objects/box.3ds", Quad3ds(1.0f));
    Write(folder + "/Objects/rocket.3ds", Quad3ds(0.5f));
    Write(folder + "/Creatures/brakka.md2", TinyMd2());
    Write(folder + "/Creatures/creature.md2", TinyMd2());
}

// The format has no tags or field names, so the order of these writes is the layout, and each
// count must match the items that follow it.
void WriteLevelFile(const std::string& path, const TinyLevelFile& level) {
    Bytes b;
    LevelString(b, level.geometry);
    LevelString(b, level.defaultTexture);
    b.U32(static_cast<uint32_t>(level.objectGroups.size()));
    for (const TinyObjectGroup& g : level.objectGroups) {
        LevelString(b, g.texture);
        b.U32(static_cast<uint32_t>(g.objects.size()));
        for (const TinyObject& o : g.objects) {
            LevelString(b, o.model);
            for (float s : {1.0f, 1.0f, 1.0f}) b.F(s);
            for (float r : {0.0f, 0.0f, 0.0f}) b.F(r);
            for (float p : o.position) b.F(p);
            b.U32(o.type);
        }
    }
    b.U32(0);  // point list A
    b.U32(0);  // point list B
    for (float p : level.start) b.F(p);
    b.F(level.startHeading);
    b.U32(static_cast<uint32_t>(level.creatureGroups.size()));
    for (const TinyCreatureGroup& g : level.creatureGroups) {
        LevelString(b, g.texture);
        for (float v : {1.0f, 1.0f, 1.0f}) b.F(v);
        b.U32(0);
        b.U32(g.kind);
        b.U32(static_cast<uint32_t>(g.positions.size()));
        // Each position must hold exactly three floats: the inner loop writes as many as it finds,
        // and a different number would shift all later fields.
        for (const std::vector<float>& p : g.positions) {
            LevelString(b, "Creatures/creature.md2");
            for (float s : {1.0f, 1.0f, 1.0f}) b.F(s);
            for (float r : {0.0f, 0.0f, 0.0f}) b.F(r);
            for (float v : p) b.F(v);
        }
    }
    Write(path, b);
}

std::string MakeTempFolder(const char* name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer ending in
    // zero. The folder stays on disk until the caller removes it.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    return buf.data();
}
