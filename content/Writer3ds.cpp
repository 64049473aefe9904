/*
 * Collects materials and meshes in a model and encodes them as the nested chunks of a 3DS file.
 * AddMaterial hands out the index that AddObject then records for each face of a mesh. Encode3ds
 * first checks the whole model, so bad input throws before a byte is written, and then writes the
 * materials followed by the objects. Sizes are not computed ahead: each chunk is opened with a
 * blank size that is filled in when it closes, so inner chunks must be closed before the ones
 * around them.
 */
#include "content/Writer3ds.h"

#include <stdexcept>

#include "content/BinaryWriter.h"

namespace content {

namespace {

// Chunk ids.
constexpr uint16_t kMain = 0x4D4D, kVersion = 0x0002, kEditor = 0x3D3D, kMeshVersion = 0x3D3E;
constexpr uint16_t kObject = 0x4000, kTriMesh = 0x4100, kVertices = 0x4110, kFaces = 0x4120;
constexpr uint16_t kFaceMaterial = 0x4130, kTexCoords = 0x4140, kLocalAxes = 0x4160;
constexpr uint16_t kMaterial = 0xAFFF, kMaterialName = 0xA000, kAmbient = 0xA010, kDiffuse = 0xA020;
constexpr uint16_t kSpecular = 0xA030, kTextureMap = 0xA200, kMapName = 0xA300, kColour24 = 0x0011;

class ChunkWriter {
public:
    // Returns the position of the size field, not of the chunk's start; End needs exactly this
    // value.
    size_t Begin(uint16_t id) {
        w.U16(id);
        size_t at = w.Size();
        w.U32(0);
        return at;
    }
    // A chunk's size covers its own six-byte header. Counting from the size field misses the two
    // bytes of the id, hence the + 2.
    void End(size_t at) { w.PatchU32(at, static_cast<uint32_t>(w.Size() - at + 2)); }
    BinaryWriter w;
};

// Names are stored zero-terminated, so a zero byte inside one would end it early and leave the
// rest to be read as other data.
void CheckName(const std::string& s, const char* what) {
    // The game's reader takes names of at most 99 characters.
    if (s.size() >= 100 || s.find('\0') != std::string::npos)
        throw std::invalid_argument(std::string("3DS ") + what + " name too long: " + s);
}

// The three bytes sit in a chunk of their own inside the one that says which colour it is: the
// inner size is 6 + 3 = 9, the outer 6 + 9 = 15.
void WriteColour(ChunkWriter& c, uint16_t id, const Colour24& col) {
    size_t outer = c.Begin(id);
    size_t inner = c.Begin(kColour24);
    c.w.U8(col.r);
    c.w.U8(col.g);
    c.w.U8(col.b);
    c.End(inner);
    c.End(outer);
}

}  // namespace

void Model3dsFile::AddObject(const std::string& name, const Mesh& mesh, uint16_t material) {
    Object3ds o;
    o.name = name;
    o.mesh = mesh;
    // One entry per triangle, as Encode3ds demands; the index itself is only checked there.
    o.faceMaterial.assign(mesh.tris.size(), material);
    objects.push_back(std::move(o));
}

// Materials are appended without looking for an equal one, so adding the same material twice gives
// two indices.
uint16_t Model3dsFile::AddMaterial(const Material3ds& material) {
    materials.push_back(material);
    return static_cast<uint16_t>(materials.size() - 1);
}

size_t Model3dsFile::VertexCount() const {
    size_t n = 0;
    for (const auto& o : objects) n += o.mesh.pos.size();
    return n;
}

size_t Model3dsFile::FaceCount() const {
    size_t n = 0;
    for (const auto& o : objects) n += o.mesh.tris.size();
    return n;
}

std::vector<uint8_t> Encode3ds(const Model3dsFile& model) {
    // Marks the materials that some face refers to; it is complete only after the loop over all
    // objects, so unused ones are looked for afterwards.
    std::vector<bool> used(model.materials.size(), false);
    for (const auto& o : model.objects) {
        CheckName(o.name, "object");
        // Counts are stored in 16 bits. The limit also lets the casts of vertex and face numbers
        // below keep their values.
        if (o.mesh.pos.size() > 65535 || o.mesh.tris.size() > 65535)
            throw std::invalid_argument("3DS object too large: " + o.name);
        if (o.faceMaterial.size() != o.mesh.tris.size())
            throw std::invalid_argument("3DS object without a material per face: " + o.name);
        for (uint16_t m : o.faceMaterial) {
            // The range check has to come before the index is used on the vector.
            if (m >= model.materials.size()) throw std::invalid_argument("3DS material index out of range: " + o.name);
            used[m] = true;
        }
    }
    for (size_t i = 0; i < model.materials.size(); ++i) {
        CheckName(model.materials[i].name, "material");
        CheckName(model.materials[i].mapName, "map");
        if (!used[i]) throw std::invalid_argument("3DS material used by no face: " + model.materials[i].name);
    }

    ChunkWriter c;
    size_t main = c.Begin(kMain);
    size_t version = c.Begin(kVersion);
    c.w.U32(3);
    c.End(version);
    size_t editor = c.Begin(kEditor);
    size_t meshVersion = c.Begin(kMeshVersion);
    c.w.U32(3);
    c.End(meshVersion);

    for (const auto& mat : model.materials) {
        size_t block = c.Begin(kMaterial);
        size_t name = c.Begin(kMaterialName);
        c.w.CString(mat.name);
        c.End(name);
        WriteColour(c, kAmbient, mat.ambient);
        WriteColour(c, kDiffuse, mat.diffuse);
        WriteColour(c, kSpecular, mat.specular);
        // Without a map name the whole texture chunk is left out, not written with an empty name.
        if (!mat.mapName.empty()) {
            size_t map = c.Begin(kTextureMap);
            size_t file = c.Begin(kMapName);
            c.w.CString(mat.mapName);
            c.End(file);
            c.End(map);
        }
        c.End(block);
    }

    for (const auto& o : model.objects) {
        size_t object = c.Begin(kObject);
        c.w.CString(o.name);
        size_t tri = c.Begin(kTriMesh);

        size_t verts = c.Begin(kVertices);
        c.w.U16(static_cast<uint16_t>(o.mesh.pos.size()));
        for (const V3& p : o.mesh.pos) {
            // Scene (x, y up, z) to file (x, y, z up).
            c.w.F32(p.x);
            c.w.F32(p.z);
            c.w.F32(p.y);
        }
        c.End(verts);

        size_t coords = c.Begin(kTexCoords);
        c.w.U16(static_cast<uint16_t>(o.mesh.uv.size()));
        for (const V2& t : o.mesh.uv) {
            // The file's v counts from the bottom of the picture.
            c.w.F32(t.x);
            // A v of 0.25 becomes 0.75. Values outside 0 to 1 are kept, so textures can still
            // repeat.
            c.w.F32(1.0f - t.y);
        }
        c.End(coords);

        size_t axes = c.Begin(kLocalAxes);
        // Three unit axes followed by an origin at zero: the vertices above are already in their
        // final place.
        const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        for (float f : identity) c.w.F32(f);
        c.End(axes);

        // The material lists are sub-chunks of the face list, so this chunk stays open until they
        // are written.
        size_t faces = c.Begin(kFaces);
        c.w.U16(static_cast<uint16_t>(o.mesh.tris.size()));
        for (const auto& t : o.mesh.tris) {
            // Swapping two axes mirrors the solid, so two corners swap too.
            c.w.U16(static_cast<uint16_t>(t[0]));
            c.w.U16(static_cast<uint16_t>(t[2]));
            c.w.U16(static_cast<uint16_t>(t[1]));
            c.w.U16(0x0007);
        }
        // One pass over the faces per material. With face materials {0, 1, 0}, material 0 lists
        // faces 0 and 2, and material 1 lists face 1. A material this object does not use gets no
        // list.
        for (size_t m = 0; m < model.materials.size(); ++m) {
            std::vector<uint16_t> list;
            for (size_t f = 0; f < o.faceMaterial.size(); ++f)
                if (o.faceMaterial[f] == m) list.push_back(static_cast<uint16_t>(f));
            if (list.empty()) continue;
            size_t fm = c.Begin(kFaceMaterial);
            // Faces are tied to their material by name here; the index does not appear in the
            // file.
            c.w.CString(model.materials[m].name);
            c.w.U16(static_cast<uint16_t>(list.size()));
            for (uint16_t f : list) c.w.U16(f);
            c.End(fm);
        }
        c.End(faces);

        c.End(tri);
        c.End(object);
    }
    c.End(editor);
    c.End(main);
    return c.w.Take();
}

}  // namespace content
