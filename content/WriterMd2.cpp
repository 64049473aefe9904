/*
 * Encodes an animated model as an MD2 file, with positions squeezed into one byte per axis.
 * EncodeMd2 checks the model, works out where each section will start, writes the header with
 * those offsets and then the sections in the same order. Quantise fits the byte range to each
 * frame separately, and DecodedMd2Vertex runs the same step and undoes it, so callers can learn
 * where a vertex ends up after the loss of precision.
 */
#include "content/WriterMd2.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "content/BinaryWriter.h"

namespace content {

namespace {

// Used both as the skin size in the header and as the scale of the texture coordinates; the two
// must agree.
constexpr int kSkinSize = 256;
// Seventeen four-byte fields, the "IDP2" mark included.
constexpr int kHeaderSize = 68;

struct Quantised {
    float scale[3], translate[3];
    std::vector<uint8_t> xyz;
};

// File axes of a scene position.
void ToFile(const V3& p, float out[3]) {
    // A quarter turn about the x axis: (1, 2, 3) becomes (1, -3, 2).
    out[0] = p.x;
    out[1] = -p.z;
    out[2] = p.y;
}

// Maps each axis of the frame's bounding box onto 0 to 255. An axis running from -10 to 41 gets a
// scale of 51 / 255 = 0.2, so 0.07 is stored as 50 and read back as 0. The error is thus about
// half a step at most, and grows with the size of the frame.
Quantised Quantise(const std::vector<V3>& frame) {
    Quantised q;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const V3& p : frame) {
        float f[3];
        ToFile(p, f);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], f[k]);
            hi[k] = std::max(hi[k], f[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        q.translate[k] = lo[k];
        // A flat axis would give a scale of zero and a division by it below. With 1, its bytes are
        // all 0 and translate alone restores the value.
        q.scale[k] = hi[k] > lo[k] ? (hi[k] - lo[k]) / 255.0f : 1.0f;
    }
    for (const V3& p : frame) {
        float f[3];
        ToFile(p, f);
        for (int k = 0; k < 3; ++k) {
            long v = std::lround((f[k] - q.translate[k]) / q.scale[k]);
            q.xyz.push_back(static_cast<uint8_t>(std::clamp(v, 0L, 255L)));
        }
    }
    return q;
}

}  // namespace

// Quantises the whole frame on every call, which adds up when called for each vertex. A bad frame
// number throws; vertex is not checked and must be within the frame.
V3 DecodedMd2Vertex(const Md2Model& model, size_t frame, size_t vertex) {
    Quantised q = Quantise(model.frames.at(frame));
    float x = q.xyz[vertex * 3] * q.scale[0] + q.translate[0];
    float y = q.xyz[vertex * 3 + 1] * q.scale[1] + q.translate[1];
    float z = q.xyz[vertex * 3 + 2] * q.scale[2] + q.translate[2];
    // The inverse of ToFile.
    return {x, z, -y};
}

std::vector<uint8_t> EncodeMd2(const Md2Model& model) {
    // Texture coordinates are kept per vertex, so their count is the vertex count that each frame
    // has to match.
    const size_t nv = model.uv.size();
    if (nv == 0 || nv > 2048) throw std::invalid_argument("MD2 vertex count out of range");
    if (model.frames.empty() || model.frames.size() != model.frameNames.size())
        throw std::invalid_argument("MD2 frames and frame names do not match");
    for (const auto& f : model.frames)
        if (f.size() != nv) throw std::invalid_argument("MD2 frame with a different vertex count");
    for (const auto& t : model.tris)
        for (uint32_t i : t)
            if (i >= nv) throw std::invalid_argument("MD2 triangle index out of range");
    // Leaves room for a closing zero in the 16-byte field; the skin's 64 bytes are treated alike.
    for (const auto& n : model.frameNames)
        if (n.size() >= 16) throw std::invalid_argument("MD2 frame name too long: " + n);
    if (model.skin.size() >= 64) throw std::invalid_argument("MD2 skin name too long");

    // Two float triples and the name take 12 + 12 + 16 = 40 bytes, then each vertex takes 4.
    const int32_t frameSize = 40 + 4 * static_cast<int32_t>(nv);
    const int32_t numSkins = 1, numSt = static_cast<int32_t>(nv), numTris = static_cast<int32_t>(model.tris.size());
    const int32_t numFrames = static_cast<int32_t>(model.frames.size());
    // Each section starts where the one before it ends. With 4 vertices, 2 triangles and 1 frame:
    // skins at 68, coordinates at 132, triangles at 148, frames at 172, commands at 228, end at
    // 312.
    const int32_t ofsSkins = kHeaderSize;
    const int32_t ofsSt = ofsSkins + 64 * numSkins;
    const int32_t ofsTris = ofsSt + 4 * numSt;
    const int32_t ofsFrames = ofsTris + 12 * numTris;
    // OpenGL command list: one three-vertex strip per triangle, then the end
    // marker. The game draws from the triangle list; other tools use these.
    const int32_t numGl = 10 * numTris + 1;
    const int32_t ofsGl = ofsFrames + frameSize * numFrames;
    const int32_t ofsEnd = ofsGl + 4 * numGl;

    BinaryWriter w;
    w.Bytes("IDP2", 4);
    w.I32(8);
    w.I32(kSkinSize);
    w.I32(kSkinSize);
    w.I32(frameSize);
    w.I32(numSkins);
    w.I32(static_cast<int32_t>(nv));
    w.I32(numSt);
    w.I32(numTris);
    w.I32(numGl);
    w.I32(numFrames);
    w.I32(ofsSkins);
    w.I32(ofsSt);
    w.I32(ofsTris);
    w.I32(ofsFrames);
    w.I32(ofsGl);
    w.I32(ofsEnd);

    w.FixedString(model.skin, 64);
    for (const V2& t : model.uv) {
        // Coordinates outside 0 to 1 are pinned to the skin's edge here, while the command list
        // below keeps them as they are.
        w.I16(static_cast<int16_t>(std::clamp(std::lround(t.x * kSkinSize), 0L, static_cast<long>(kSkinSize))));
        w.I16(static_cast<int16_t>(std::clamp(std::lround(t.y * kSkinSize), 0L, static_cast<long>(kSkinSize))));
    }
    for (const auto& t : model.tris) {
        // The file-to-scene mapping keeps handedness and the game reverses the
        // corners, so the file holds each face in reverse order.
        const uint32_t order[3] = {t[0], t[2], t[1]};
        for (uint32_t i : order) w.I16(static_cast<int16_t>(i));
        // The second triple indexes the texture coordinates; it equals the first because each
        // vertex has its own pair.
        for (uint32_t i : order) w.I16(static_cast<int16_t>(i));
    }
    for (size_t f = 0; f < model.frames.size(); ++f) {
        Quantised q = Quantise(model.frames[f]);
        for (float s : q.scale) w.F32(s);
        for (float t : q.translate) w.F32(t);
        w.FixedString(model.frameNames[f], 16);
        for (size_t i = 0; i < nv; ++i) {
            w.U8(q.xyz[3 * i]);
            w.U8(q.xyz[3 * i + 1]);
            w.U8(q.xyz[3 * i + 2]);
            // The format's index into its table of normals; every vertex gets entry 0.
            w.U8(0);
        }
    }
    for (const auto& t : model.tris) {
        const uint32_t order[3] = {t[0], t[2], t[1]};
        // A positive count means a strip. With three corners of u, v and index, a triangle takes 1
        // + 3 * 3 = 10 words, the figure numGl is built on.
        w.I32(3);
        for (uint32_t i : order) {
            w.F32(model.uv[i].x);
            w.F32(model.uv[i].y);
            w.I32(static_cast<int32_t>(i));
        }
    }
    w.I32(0);
    // Catches a section whose written size no longer agrees with the offsets already in the
    // header.
    if (static_cast<int32_t>(w.Size()) != ofsEnd) throw std::logic_error("MD2 layout mismatch");
    return w.Take();
}

}  // namespace content
