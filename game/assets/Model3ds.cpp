// The 3DS reader. The file is read into memory once and walked there; every
// read is bounded by the chunk it belongs to, and every chunk by its parent
// and the file.
#include "game/assets/Model3ds.h"

#include "game/assets/FileBytes.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// Turns the nested chunks of a 3DS file into flat arrays of objects, materials and keyframe nodes.
// Load reads the bytes and hands them to LoadFromMemory, which opens the main chunk and lets
// ReadChunk and Dispatch call each other down the tree. Handlers get no parent pointer: they write
// to the newest object, material or node, so file order decides where data lands. The name index
// is shared too, and must hold a material's name before a face list refers to it. Validate runs
// after the walk, and a failure at any stage leaves the model empty with the reason kept.
constexpr uint16_t kEditor = 0x3D3D;
constexpr uint16_t kObject = 0x4000;
constexpr uint16_t kTriangleMesh = 0x4100;
constexpr uint16_t kVertexList = 0x4110;
constexpr uint16_t kFaceList = 0x4120;
constexpr uint16_t kFaceMaterial = 0x4130;
constexpr uint16_t kTexCoords = 0x4140;
constexpr uint16_t kMaterial = 0xAFFF;
constexpr uint16_t kMaterialName = 0xA000;
constexpr uint16_t kAmbient = 0xA010;
constexpr uint16_t kDiffuse = 0xA020;
constexpr uint16_t kSpecular = 0xA030;
constexpr uint16_t kTextureMap = 0xA200;
constexpr uint16_t kMapName = 0xA300;
constexpr uint16_t kKeyframer = 0xB000;
constexpr uint16_t kObjectNode = 0xB002;
constexpr uint16_t kFrameRange = 0xB008;
constexpr uint16_t kNodeHeader = 0xB010;
constexpr uint16_t kPivot = 0xB013;
constexpr uint16_t kPositionTrack = 0xB020;
constexpr uint16_t kRotationTrack = 0xB021;
constexpr uint16_t kScaleTrack = 0xB022;

constexpr size_t kHeaderBytes = 6;
// Objects, materials and nodes per file; far above any real model, it keeps a
// file of empty blocks from taking a hundred times its size in memory.
constexpr size_t kMaxBlocks = 65536;

// Little-endian whatever the host's byte order, and with no alignment demand on p: bytes 10 41
// give 0x4110.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The bits are copied rather than read through a float pointer, which would break the aliasing and
// alignment rules.
float F32(const uint8_t* p) {
    uint32_t bits = U32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

// The byte buffer lives only for this call; that is enough because the handlers copy what they
// keep.
bool Model3DS::Load(const char* path) {
    Clear();
    error_.clear();
    if (!path) return Fail(0, "no file name");
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, kMaxFileSize, bytes, error_)) return false;
    return LoadFromMemory(bytes.data(), bytes.size());
}

// data is borrowed until the call returns. An empty input may come with a null pointer: it passes
// the first check and is refused by ReadChunkHeader before a byte is read.
bool Model3DS::LoadFromMemory(const uint8_t* data, size_t size) {
    Clear();
    error_.clear();
    if (!data && size > 0) return Fail(0, "no data");
    if (size > kMaxFileSize) return Fail(0, "file too large");
    data_ = data;
    size_ = size;
    materialNames_.clear();

    bool ok = true;
    Chunk3DS main;
    // The main chunk is bounded by the input size and its id is not compared with anything. Bytes
    // after its stated length are not looked at.
    if (!ReadChunkHeader(main, size)) ok = false;
    if (ok) ok = ReadChunk(main, 0);
    if (ok) ok = Validate();

    // The name index and the borrowed pointer serve the walk alone, so they are dropped on success
    // and failure alike.
    materialNames_.clear();
    data_ = nullptr;
    size_ = 0;
    // Drops whatever was read before the failure. Clear leaves error_ alone, so the reason
    // survives.
    if (!ok) Clear();
    return ok;
}

// Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
// Names, materials and the stored counts stay, so afterwards a count such as vertexCount no longer
// matches its array.
void Model3DS::FreeArrays() {
    for (Mesh3DS& m : meshes) {
        std::vector<Vec3>().swap(m.vertices);
        std::vector<Face3DS>().swap(m.faces);
        std::vector<TexCoord3DS>().swap(m.texCoords);
    }
    for (KeyframeNode3DS& n : nodes) {
        std::vector<PositionKey3DS>().swap(n.positionKeys);
        std::vector<RotationKey3DS>().swap(n.rotationKeys);
        std::vector<ScaleKey3DS>().swap(n.scaleKeys);
    }
}

void Model3DS::Clear() {
    meshCount = 0;
    meshes.clear();
    materialCount = 0;
    materials.clear();
    nodeCount = 0;
    nodes.clear();
    lastFrame = 0;
}

// Returns false in each case so that a handler can report and leave in one statement. Text beyond
// the buffer is cut by snprintf.
bool Model3DS::Fail(const Chunk3DS& chunk, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "chunk 0x%04X at offset %zu: %s", static_cast<unsigned>(chunk.id), chunk.start,
                  what);
    error_ = text;
    return false;
}

bool Model3DS::Fail(size_t offset, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "offset %zu: %s", offset, what);
    error_ = text;
    return false;
}

// Hands out the next bytes of a chunk and moves past them, or changes nothing and returns false.
// Relies on bytesRead not exceeding length, which ReadChunkHeader establishes; otherwise the
// subtraction would wrap.
bool Model3DS::Take(Chunk3DS& chunk, size_t bytes, const uint8_t*& at) {
    size_t left = chunk.length - chunk.bytesRead;
    if (bytes > left) return false;
    // Must come before bytesRead moves, since Cursor depends on it.
    at = data_ + Cursor(chunk);
    chunk.bytesRead += static_cast<uint32_t>(bytes);
    return true;
}

// The caller sets chunk.start first; end is the offset just past the enclosing chunk. The length
// counts the header itself, so an empty chunk has length 6.
bool Model3DS::ReadChunkHeader(Chunk3DS& chunk, size_t end) {
    size_t start = chunk.start;
    if (end < start || end - start < kHeaderBytes) return Fail(start, "chunk header cut off");
    chunk.id = U16(data_ + start);
    chunk.length = U32(data_ + start + 2);
    chunk.bytesRead = static_cast<uint32_t>(kHeaderBytes);
    // Also keeps ReadChunk's loop moving: a child of length 0 would leave the parent's cursor
    // where it was.
    if (chunk.length < kHeaderBytes) return Fail(chunk, "chunk length below its 6-byte header");
    // Compared with the room left instead of adding start and length, which could overflow. With
    // start 100 and end 150, length 50 passes and 51 is refused.
    if (chunk.length > end - start) return Fail(chunk, "chunk runs past its parent or the file");
    return true;
}

// Walks the children from the parent's current cursor, so a handler may first consume its own
// fields, as ReadObject and ReadFaces do. The depth limit bounds the recursion. One to five bytes
// left at the end cannot hold a header and fail the load.
bool Model3DS::ReadChunk(Chunk3DS& parent, int depth) {
    if (depth > kMaxDepth) return Fail(parent, "chunks nested too deep");
    while (parent.bytesRead < parent.length) {
        Chunk3DS child;
        child.start = Cursor(parent);
        if (!ReadChunkHeader(child, End(parent))) return false;
        if (!Dispatch(child, depth + 1)) return false;
        parent.bytesRead += child.length;  // whatever the handler consumed
    }
    return true;
}

// Chooses a handler by id alone, without checking which chunk encloses it. Handlers may leave
// bytes unread, as ReadChunk steps over the child by its full length.
bool Model3DS::Dispatch(Chunk3DS& chunk, int depth) {
    switch (chunk.id) {
        case kEditor:
        case kTriangleMesh:
        case kTextureMap:
        case kKeyframer:
            return ReadChunk(chunk, depth);
        case kObject:
            return ReadObject(chunk, depth);
        case kVertexList:
            return ReadVertices(chunk);
        case kFaceList:
            return ReadFaces(chunk, depth);
        case kFaceMaterial:
            return ReadFaceMaterial(chunk);
        case kTexCoords:
            return ReadTexCoords(chunk);
        case kMaterial: {
            if (materials.size() >= kMaxBlocks) return Fail(chunk, "too many materials");
            materials.emplace_back();
            ++materialCount;
            // Registered before the sub-chunks are read, so that a name chunk among them can move
            // the index to its real name.
            materialNames_[""].insert(materialCount - 1);
            return ReadChunk(chunk, depth);
        }
        case kMaterialName: {
            if (materials.empty()) return Fail(chunk, "material name outside a material block");
            Material3DS& m = materials.back();
            // Copied because ReadString overwrites the name, and the old one is needed to find the
            // index entry to remove.
            std::string old = m.name;
            if (!ReadString(chunk, m.name)) return false;
            // The index moves from the old name's set to the new one's. Sets are needed because
            // materials may share a name: renaming one must not lose the other. oldSet is dangling
            // once its entry is erased.
            auto& oldSet = materialNames_[old];
            oldSet.erase(materialCount - 1);
            if (oldSet.empty()) materialNames_.erase(old);
            materialNames_[m.name].insert(materialCount - 1);
            return true;
        }
        case kAmbient:
        case kDiffuse:
        case kSpecular: {
            if (materials.empty()) return Fail(chunk, "colour outside a material block");
            Material3DS& m = materials.back();
            Colour3DS& c = chunk.id == kAmbient ? m.ambient : chunk.id == kDiffuse ? m.diffuse : m.specular;
            return ReadColour(chunk, c);
        }
        case kMapName: {
            if (materials.empty()) return Fail(chunk, "map name outside a material block");
            if (!ReadString(chunk, materials.back().mapName)) return false;
            materials.back().hasTexture = 1;
            return true;
        }
        case kObjectNode:
            if (nodes.size() >= kMaxBlocks) return Fail(chunk, "too many keyframe nodes");
            nodes.emplace_back();
            ++nodeCount;
            return ReadChunk(chunk, depth);
        case kFrameRange:
            return ReadFrameRange(chunk);
        case kNodeHeader:
            return ReadNodeHeader(chunk);
        case kPivot:
            return true;  // 12 bytes read and dropped: nothing to keep
        case kPositionTrack:
            return ReadPositionTrack(chunk);
        case kRotationTrack:
            return ReadRotationTrack(chunk);
        case kScaleTrack:
            return ReadScaleTrack(chunk);
        default:
            return true;  // skipped whole
    }
}

// Copies up to the NUL and consumes it too, so "box" moves the cursor by 4. The search stops at
// the chunk's end, and 255 characters plus the NUL just fill the destination. On failure neither
// destination nor cursor changes.
bool Model3DS::ReadString(Chunk3DS& chunk, char (&destination)[256]) {
    const uint8_t* begin = data_ + Cursor(chunk);
    size_t left = chunk.length - chunk.bytesRead;
    const void* nul = std::memchr(begin, 0, left);
    if (!nul) return Fail(chunk, "string not terminated inside its chunk");
    size_t length = static_cast<const uint8_t*>(nul) - begin;
    if (length > sizeof destination - 1) return Fail(chunk, "string longer than 255 characters");
    std::memcpy(destination, begin, length);
    destination[length] = '\0';
    chunk.bytesRead += static_cast<uint32_t>(length + 1);
    return true;
}

// The entry is added before the name is read because later handlers fill meshes.back(). An object
// block without a triangle mesh still takes a place in meshes.
bool Model3DS::ReadObject(Chunk3DS& chunk, int depth) {
    if (meshes.size() >= kMaxBlocks) return Fail(chunk, "too many objects");
    meshes.emplace_back();
    ++meshCount;
    if (!ReadString(chunk, meshes.back().name)) return false;
    return ReadChunk(chunk, depth);
}

bool Model3DS::ReadVertices(Chunk3DS& chunk) {
    if (meshes.empty()) return Fail(chunk, "vertex list outside an object block");
    const uint8_t* p;
    if (!Take(chunk, 2, p)) return Fail(chunk, "vertex count cut off");
    uint16_t n = U16(p);
    // The whole list is claimed before the resize, so the count cannot ask for more vertices than
    // the chunk holds.
    if (!Take(chunk, size_t(n) * 12, p)) return Fail(chunk, "vertex count exceeds its chunk");
    Mesh3DS& mesh = meshes.back();
    mesh.vertices.resize(n);
    // File vertex (1, 2, 3) becomes (1, 3, 2). Exchanging two axes mirrors the model and flips the
    // winding of its faces; GroupModelFaces emits the corners as c, b, a.
    for (uint16_t i = 0; i < n; ++i, p += 12) {
        // The file's third axis is the scene's vertical axis.
        mesh.vertices[i] = Vec3{F32(p), F32(p + 8), F32(p + 4)};
    }
    mesh.vertexCount = n;
    return true;
}

bool Model3DS::ReadFaces(Chunk3DS& chunk, int depth) {
    if (meshes.empty()) return Fail(chunk, "face list outside an object block");
    const uint8_t* p;
    if (!Take(chunk, 2, p)) return Fail(chunk, "face count cut off");
    uint16_t n = U16(p);
    if (!Take(chunk, size_t(n) * 8, p)) return Fail(chunk, "face count exceeds its chunk");
    Mesh3DS& mesh = meshes.back();
    mesh.faces.resize(n);
    // Corner indices are stored unchecked, since the vertex list may follow later in the object;
    // Validate checks them after the walk.
    for (uint16_t i = 0; i < n; ++i, p += 8) {
        Face3DS& f = mesh.faces[i];
        f.a = U16(p);
        f.b = U16(p + 2);
        f.c = U16(p + 4);  // the flags word is dropped
        f.material = 0;
    }
    mesh.faceCount = n;
    // Goes on just after the face records: with 12 faces the cursor stands at 6 + 2 + 96 = 104.
    // The faces must be in place by now, because ReadFaceMaterial writes into them.
    return ReadChunk(chunk, depth);  // face material lists and the like
}

bool Model3DS::ReadFaceMaterial(Chunk3DS& chunk) {
    if (meshes.empty()) return Fail(chunk, "face material list outside an object block");
    char name[256];
    if (!ReadString(chunk, name)) return false;
    const uint8_t* p;
    if (!Take(chunk, 2, p)) return Fail(chunk, "face material count cut off");
    uint16_t n = U16(p);
    if (!Take(chunk, size_t(n) * 2, p)) return Fail(chunk, "face material count exceeds its chunk");
    // A name not registered so far leaves material 0. Among materials sharing the name, the set's
    // last element, the one read latest, wins.
    uint32_t material = 0;
    auto found = materialNames_.find(name);
    if (found != materialNames_.end() && !found->second.empty())
        material = static_cast<uint32_t>(*found->second.rbegin());
    Mesh3DS& mesh = meshes.back();
    for (uint16_t i = 0; i < n; ++i, p += 2) {
        uint16_t face = U16(p);
        // Checked before the write, as the index comes straight from the file. A face named by
        // several lists keeps the last one's material.
        if (face >= mesh.faces.size()) return Fail(chunk, "face material list names a face that does not exist");
        mesh.faces[face].material = material;
    }
    return true;
}

bool Model3DS::ReadTexCoords(Chunk3DS& chunk) {
    if (meshes.empty()) return Fail(chunk, "texture coordinates outside an object block");
    const uint8_t* p;
    if (!Take(chunk, 2, p)) return Fail(chunk, "texture coordinate count cut off");
    uint16_t n = U16(p);
    if (!Take(chunk, size_t(n) * 8, p)) return Fail(chunk, "texture coordinate count exceeds its chunk");
    Mesh3DS& mesh = meshes.back();
    mesh.texCoords.resize(n);
    // The vertical coordinate is flipped: 0.25 in the file becomes 0.75.
    for (uint16_t i = 0; i < n; ++i, p += 8) mesh.texCoords[i] = TexCoord3DS{F32(p), 1.0f - F32(p + 4)};
    mesh.hasTexCoords = 1;
    return true;
}

bool Model3DS::ReadColour(Chunk3DS& chunk, Colour3DS& colour) {
    const uint8_t* p;
    // A colour sub-chunk header, then three bytes taken as a 24-bit colour;
    // a second (gamma-corrected) sub-chunk after it is skipped.
    if (!Take(chunk, 6, p) || !Take(chunk, 3, p)) return Fail(chunk, "colour cut off");
    colour.r = p[0];
    colour.g = p[1];
    colour.b = p[2];
    return true;
}

bool Model3DS::ReadFrameRange(Chunk3DS& chunk) {
    const uint8_t* p;
    if (!Take(chunk, 8, p)) return Fail(chunk, "frame range cut off");
    lastFrame = static_cast<int32_t>(U32(p + 4));  // the start frame is dropped
    return true;
}

bool Model3DS::ReadNodeHeader(Chunk3DS& chunk) {
    if (nodes.empty()) return Fail(chunk, "node header outside an object node");
    return ReadString(chunk, nodes.back().name);  // flags and parent skipped
}

// Checks that the keys fit before the caller allocates them; count is written only on success.
bool Model3DS::ReadTrackHeader(Chunk3DS& chunk, size_t valueBytes, int32_t& count) {
    if (nodes.empty()) return Fail(chunk, "track outside an object node");
    const uint8_t* p;
    // flags (2), two dropped words (8), key count (2, signed), a dropped half (2)
    if (!Take(chunk, 14, p)) return Fail(chunk, "track header cut off");
    int16_t keys = static_cast<int16_t>(U16(p + 10));
    if (keys < 0) return Fail(chunk, "negative track key count");
    // A key is a frame number (2 bytes), 4 unused bytes and its values. Three position keys need 3
    // * (2 + 4 + 12) = 54 bytes.
    size_t need = size_t(keys) * (2 + 4 + valueBytes);
    if (need > chunk.length - chunk.bytesRead) return Fail(chunk, "track keys exceed their chunk");
    count = keys;
    return true;
}

bool Model3DS::ReadPositionTrack(Chunk3DS& chunk) {
    int32_t k;
    if (!ReadTrackHeader(chunk, 12, k)) return false;
    KeyframeNode3DS& node = nodes.back();
    node.positionKeyCount = k;
    node.positionKeys.assign(k, PositionKey3DS{});
    // The size was proved by ReadTrackHeader, so Take serves here to advance the cursor. The
    // second and third values are exchanged, as for vertices.
    for (int32_t i = 0; i < k; ++i) {
        const uint8_t* p = nullptr;
        if (!Take(chunk, 18, p)) return Fail(chunk, "track keys exceed their chunk");
        PositionKey3DS& key = node.positionKeys[i];
        key.frame = static_cast<int16_t>(U16(p));
        key.x = F32(p + 6);
        key.y = F32(p + 14);
        key.z = F32(p + 10);
    }
    return true;
}

bool Model3DS::ReadRotationTrack(Chunk3DS& chunk) {
    int32_t k;
    if (!ReadTrackHeader(chunk, 16, k)) return false;
    KeyframeNode3DS& node = nodes.back();
    node.rotationKeyCount = k;
    node.rotationKeys.assign(k, RotationKey3DS{});
    for (int32_t i = 0; i < k; ++i) {
        const uint8_t* p = nullptr;
        // 22 bytes: the 6 before the values, then the angle and three axis values.
        if (!Take(chunk, 22, p)) return Fail(chunk, "track keys exceed their chunk");
        RotationKey3DS& key = node.rotationKeys[i];
        key.frame = static_cast<int16_t>(U16(p));
        float angle = F32(p + 6), ax = F32(p + 10), ay = F32(p + 14), az = F32(p + 18);
        // Squaring loses the axis's sign, which the angle carries for keys after the first. With
        // axis (0, 0, -1), angle 0.5 and a previous total of 0.2, the key gets y = 1 and angle
        // -0.5 + 0.2 = -0.3. Keys must be read in order, as each needs the one before.
        key.x = ax * ax;
        key.y = az * az;
        key.z = ay * ay;
        // Key 0 is offset by 1.57; later keys add their angle, signed by the
        // sum of the file's axis values, to the running total.
        key.angle = i == 0 ? angle - 1.57f : (ax + ay + az) * angle + node.rotationKeys[i - 1].angle;
    }
    return true;
}

bool Model3DS::ReadScaleTrack(Chunk3DS& chunk) {
    int32_t k;
    if (!ReadTrackHeader(chunk, 12, k)) return false;
    KeyframeNode3DS& node = nodes.back();
    node.scaleKeyCount = k;
    node.scaleKeys.assign(k, ScaleKey3DS{});
    for (int32_t i = 0; i < k; ++i) {
        const uint8_t* p = nullptr;
        if (!Take(chunk, 18, p)) return Fail(chunk, "track keys exceed their chunk");
        ScaleKey3DS& key = node.scaleKeys[i];
        key.frame = static_cast<int16_t>(U16(p));
        key.x = F32(p + 6);
        key.y = F32(p + 10);
        key.z = F32(p + 14);
    }
    return true;
}

// Needs the finished walk, because an object's lists may come in either order. Material numbers
// are not checked here; GroupModelFaces passes over those out of range.
bool Model3DS::Validate() {
    for (const Mesh3DS& mesh : meshes) {
        uint32_t n = static_cast<uint32_t>(mesh.vertexCount);
        for (const Face3DS& f : mesh.faces) {
            // With 8 vertices, index 7 passes and 8 is refused.
            if (f.a >= n || f.b >= n || f.c >= n) {
                error_ = std::string("object \"") + mesh.name + "\": face index beyond its vertex list";
                return false;
            }
        }
        // Surplus coordinates are allowed; FillModelVertices uses no more than there are vertices.
        if (mesh.hasTexCoords && mesh.texCoords.size() < mesh.vertices.size()) {
            error_ = std::string("object \"") + mesh.name + "\": fewer texture coordinates than vertices";
            return false;
        }
    }
    return true;
}
