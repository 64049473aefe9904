// EntityD3D: construction, the transform, drawing, group materials and
// textures.
//   EntityD3D_physics.cpp    the body operations and Scale
//   EntityD3D_animation.cpp  keyframe animation
//   EntityD3D_shadow.cpp     the shadow volume
#include "EntityD3D.h"
#include "WordHash.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>

using namespace scene;

namespace {
constexpr float kHalfPi = 1.5707964f;

// Drawn corners shared between entities: the buffers of entities without
// keyframes whose corners are the same bytes on the same device (the pines of
// a level), by the hash of those bytes. Every user holds a reference of its
// own; an entry goes with its last user. A shared buffer is never written
// again: an entity whose geometry changes leaves it for a buffer of its own.
// Drawing runs on one thread, as the device does.
struct SharedCorners {
    IDirect3DVertexBuffer9* buffer;
    IDirect3DDevice9* device;
    UINT bytes;
    int users;
};

std::unordered_multimap<uint64_t, SharedCorners>& SharedCornerTable() {
    static auto* table = new std::unordered_multimap<uint64_t, SharedCorners>;  // entities may outlive statics
    return *table;
}

// The hash of the corners; they are a whole number of words.
uint64_t HashOfBytes(const void* data, size_t bytes) {
    static_assert(sizeof(SceneVertex) % sizeof(uint32_t) == 0, "corners are whole words");
    WordHash h;
    h.MixBytes(data, bytes);
    return h.value;
}

// A buffer made on device that holds exactly these corners, with a new
// reference and user for the caller; null when there is none.
IDirect3DVertexBuffer9* TakeSharedCorners(IDirect3DDevice9* device, const void* corners, UINT bytes, uint64_t hash) {
    auto range = SharedCornerTable().equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        SharedCorners& c = it->second;
        if (c.device != device || c.bytes != bytes) continue;
        void* held = nullptr;
        if (FAILED(c.buffer->Lock(0, 0, &held, D3DLOCK_READONLY)) || !held) continue;
        const bool same = std::memcmp(held, corners, bytes) == 0;
        c.buffer->Unlock();
        if (!same) continue;
        c.buffer->AddRef();
        ++c.users;
        return c.buffer;
    }
    return nullptr;
}

// The number of entities drawing from a shared buffer.
int SharedCornerUsers(IDirect3DVertexBuffer9* buffer, uint64_t hash) {
    auto range = SharedCornerTable().equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.buffer == buffer) return it->second.users;
    return 0;
}

// The caller stops using a shared buffer (its own reference is its to release).
void LeaveSharedCorners(IDirect3DVertexBuffer9* buffer, uint64_t hash) {
    auto& table = SharedCornerTable();
    auto range = table.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.buffer != buffer) continue;
        if (--it->second.users <= 0) table.erase(it);
        return;
    }
}
}  // namespace

EntityD3D::EntityD3D(RendererD3D* maker) : renderer(maker), maker(maker) {
    D3DXMatrixIdentity(&transform);
    D3DXMatrixIdentity(&scaleMatrix);
}

EntityD3D::~EntityD3D() {
    ReleaseDrawnGroups();
    for (Group& g : groups)
        if (g.texture) g.texture->Release();
    if (body) NewtonDestroyBody(NewtonBodyGetWorld(body), body);
    body = nullptr;
}

int EntityD3D::GetIndex() {
    return index;
}

void EntityD3D::AttachRenderer(Renderer** owner) {
    renderer = AttachedRenderer(maker, owner);
}

EntityD3D::Group* EntityD3D::FindGroup(const char* name) {
    if (!name) return nullptr;
    for (Group& g : groups)
        if (g.name == name) return &g;
    return nullptr;
}

int EntityD3D::TotalTriangles() const {
    long long total = 0;
    for (const Group& g : groups) total += g.TriangleCount();
    return total > (1 << 26) ? (1 << 26) : static_cast<int>(total);
}

D3DXMATRIX EntityD3D::WorldMatrix() {
    D3DXMATRIX bodyMatrix = transform;
    if (body) {
        dFloat m[16];
        NewtonBodyGetMatrix(body, m);
        bodyMatrix = D3DXMATRIX(m);
    }
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &scaleMatrix, &bodyMatrix);
    return out;
}

// ---- transform ---------------------------------------------------------------

namespace {
void SetBodyMatrix(NewtonBody* body, const D3DXMATRIX& m) {
    if (body) NewtonBodySetMatrix(body, m);
}
}  // namespace

void EntityD3D::ResetTransform() {
    D3DXMatrixIdentity(&transform);
    SetBodyMatrix(body, transform);
}

void EntityD3D::Translate(float x, float y, float z) {
    D3DXMATRIX t, out;
    D3DXMatrixTranslation(&t, x, y, z);
    D3DXMatrixMultiply(&out, &transform, &t);
    transform = out;
    SetBodyMatrix(body, transform);
    Position = Vec3{x, y, z};
}

void EntityD3D::Rotate(float x, float y, float z) {
    D3DXMATRIX r, out;
    D3DXMatrixRotationYawPitchRoll(&r, y, x, z);
    D3DXMatrixMultiply(&out, &transform, &r);
    transform = out;
    SetBodyMatrix(body, transform);
    Angles = Vec3{x, y, z};
}

void EntityD3D::MultiplyTransform(const float* m) {
    if (!m) return;
    D3DXMATRIX right(m), out;
    D3DXMatrixMultiply(&out, &transform, &right);
    transform = out;
    SetBodyMatrix(body, transform);
}

Vec3 EntityD3D::GetPositionAndRotation(Vec3* angles) {
    D3DXMATRIX m = transform;
    if (body) {
        dFloat raw[16];
        NewtonBodyGetMatrix(body, raw);
        m = D3DXMATRIX(raw);
    }
    // A matrix that turns nothing, bit for bit, decomposes into the identity
    // quaternion, whose angles are all +0: they are given without the
    // decomposition (an idle projectile's parking check every tick).
    static const float kUnturned[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (std::memcmp(&m._11, kUnturned[0], sizeof kUnturned[0]) == 0 &&
        std::memcmp(&m._21, kUnturned[1], sizeof kUnturned[1]) == 0 &&
        std::memcmp(&m._31, kUnturned[2], sizeof kUnturned[2]) == 0) {
        if (angles) *angles = Vec3{0, 0, 0};
        return Vec3{m._41, m._42, m._43};
    }
    D3DXVECTOR3 scale, t;
    D3DXQUATERNION q;
    if (FAILED(D3DXMatrixDecompose(&scale, &q, &t, &m))) {
        q = D3DXQUATERNION(0, 0, 0, 1);
        t = D3DXVECTOR3(m._41, m._42, m._43);
    }
    if (angles) {
        const float test = q.x * q.y + q.z * q.w;
        if (test > 0.499f) {
            *angles = Vec3{2 * std::atan2(q.x, q.w), kHalfPi, 0};
        } else if (test < -0.499f) {
            *angles = Vec3{-2 * std::atan2(q.x, q.w), -kHalfPi, 0};
        } else {
            angles->x = std::atan2(2 * q.y * q.w - 2 * q.x * q.z, 1 - 2 * q.y * q.y - 2 * q.z * q.z);
            angles->y = std::asin(2 * test);
            angles->z = std::atan2(2 * q.x * q.w - 2 * q.y * q.z, 1 - 2 * q.x * q.x - 2 * q.z * q.z);
        }
    }
    return Vec3{t.x, t.y, t.z};
}

// ---- drawing ---------------------------------------------------------------------

bool EntityD3D::BeginDraw(IDirect3DDevice9** device) {
    shadowReceiver = 0;
    *device = DeviceOf(renderer);
    if (!*device || !body) return false;
    transform = WorldMatrix();
    return SUCCEEDED((*device)->SetTransform(D3DTS_WORLD, &transform));
}

void EntityD3D::ReleaseDrawnBuffer(DrawnGroup& drawn) {
    if (!drawn.buffer) return;
    if (drawn.shared) LeaveSharedCorners(drawn.buffer, drawn.sharedHash);
    drawn.shared = false;
    drawn.buffer->Release();
    drawn.buffer = nullptr;
}

void EntityD3D::ReleaseDrawnGroups() {
    for (DrawnGroup& d : drawnGroups) ReleaseDrawnBuffer(d);
    drawnGroups.clear();
}

bool EntityD3D::BuildDrawnGroup(IDirect3DDevice9* device, const Group& g, DrawnGroup& drawn) {
    const int vertexCount = static_cast<int>(workingVertices.size());
    const int pairs = static_cast<int>(texCoordTable.size() / 2);
    std::vector<SceneVertex> corners;
    try {
        corners.reserve(g.indices.size());
        for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
            // A triangle naming a vertex the mesh does not have is not drawn.
            if (g.indices[t] < 0 || g.indices[t] >= vertexCount || g.indices[t + 1] < 0 ||
                g.indices[t + 1] >= vertexCount || g.indices[t + 2] < 0 || g.indices[t + 2] >= vertexCount)
                continue;
            for (int k = 0; k < 3; ++k) {
                SceneVertex v = workingVertices[g.indices[t + k]];
                if (g.texCoordFlag && t + k < g.texCoordIndices.size()) {
                    const int uv = g.texCoordIndices[t + k];
                    if (uv >= 0 && uv < pairs) {
                        v.u = texCoordTable[2 * uv];
                        v.v = texCoordTable[2 * uv + 1];
                    }
                }
                corners.push_back(v);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int triangles = static_cast<int>(corners.size() / 3);
    if (triangles == 0) {
        // Nothing to draw until the geometry changes: the draw fails, as a
        // request for an empty buffer would.
        drawn.triangleCount = 0;
        drawn.version = geometryVersion;
        drawn.built = true;
        return false;
    }
    const UINT bytes = static_cast<UINT>(triangles) * 3 * kSceneStride;
    // A buffer no other entity draws from becomes the entity's own again, to
    // be written in place; one still shared is left (never written), and so
    // is one of another size or device.
    if (drawn.buffer && drawn.shared && SharedCornerUsers(drawn.buffer, drawn.sharedHash) == 1) {
        LeaveSharedCorners(drawn.buffer, drawn.sharedHash);
        drawn.shared = false;
    }
    if (drawn.buffer && (drawn.shared || drawn.device != device || drawn.bytes != bytes)) ReleaseDrawnBuffer(drawn);
    // Corners of an entity without keyframes change only with its geometry:
    // entities with the same corners draw from one buffer.
    const bool shareable = !frameVertices;
    const uint64_t hash = shareable ? HashOfBytes(corners.data(), bytes) : 0;
    if (shareable) {
        if (IDirect3DVertexBuffer9* held = TakeSharedCorners(device, corners.data(), bytes, hash)) {
            ReleaseDrawnBuffer(drawn);
            drawn.buffer = held;
            drawn.device = device;
            drawn.bytes = bytes;
            drawn.shared = true;
            drawn.sharedHash = hash;
            drawn.triangleCount = triangles;
            drawn.version = geometryVersion;
            drawn.built = true;
            return true;
        }
    }
    if (!drawn.buffer) {
        // Managed: a buffer kept between frames must not stand in the way of a
        // device reset.
        IDirect3DVertexBuffer9* vb = nullptr;
        if (FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kSceneFvf, D3DPOOL_MANAGED, &vb, nullptr)) ||
            !vb)
            return false;
        drawn.buffer = vb;
        drawn.device = device;
        drawn.bytes = bytes;
    }
    void* data = nullptr;
    if (FAILED(drawn.buffer->Lock(0, 0, &data, 0)) || !data) return false;
    std::memcpy(data, corners.data(), bytes);
    if (FAILED(drawn.buffer->Unlock())) return false;
    if (shareable) {
        try {
            SharedCornerTable().emplace(hash, SharedCorners{drawn.buffer, device, bytes, 1});
            drawn.shared = true;
            drawn.sharedHash = hash;
        } catch (const std::bad_alloc&) {
            // Kept as the entity's own.
        }
    }
    drawn.triangleCount = triangles;
    drawn.version = geometryVersion;
    drawn.built = true;
    return true;
}

bool EntityD3D::DrawGroup(IDirect3DDevice9* device, size_t groupIndex) {
    const Group& g = groups[groupIndex];
    if (FAILED(device->SetMaterial(&g.material))) return false;
    if (g.texture && FAILED(device->SetTexture(0, g.texture))) return false;
    try {
        if (drawnGroups.size() < groups.size()) drawnGroups.resize(groups.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    DrawnGroup& drawn = drawnGroups[groupIndex];
    const bool current = drawn.built && drawn.version == geometryVersion && (!drawn.buffer || drawn.device == device);
    if (!current && !BuildDrawnGroup(device, g, drawn)) return false;
    if (drawn.triangleCount <= 0 || !drawn.buffer) return false;
    return DrawSceneBuffer(device, drawn.buffer, drawn.triangleCount);
}

bool EntityD3D::Draw() {
    IDirect3DDevice9* device = nullptr;
    if (!BeginDraw(&device)) return false;
    for (size_t i = 0; i < groups.size(); ++i)
        if (!DrawGroup(device, i)) return false;
    return true;
}

bool EntityD3D::DrawWithTransparency() {
    IDirect3DDevice9* device = nullptr;
    if (!BeginDraw(&device)) return false;
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name != "trans" && !DrawGroup(device, i)) return false;
    renderer->SetBlendMode(true, 0);
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].name == "trans" && !DrawGroup(device, i)) {
            // The blending this pass switched on does not outlive it.
            renderer->SetBlending(false);
            return false;
        }
    }
    renderer->SetBlending(false);
    return true;
}

// ---- groups -------------------------------------------------------------------

void EntityD3D::SetGroupDiffuse(const char* group, float r, float g, float b) {
    if (Group* x = FindGroup(group)) x->material.Diffuse.r = r, x->material.Diffuse.g = g, x->material.Diffuse.b = b;
}

void EntityD3D::SetGroupAmbient(const char* group, float r, float g, float b) {
    if (Group* x = FindGroup(group)) x->material.Ambient.r = r, x->material.Ambient.g = g, x->material.Ambient.b = b;
}

void EntityD3D::SetGroupSpecular(const char* group, float r, float g, float b, float exponent) {
    if (Group* x = FindGroup(group)) {
        x->material.Specular.r = r, x->material.Specular.g = g, x->material.Specular.b = b;
        x->material.Power = exponent;
    }
}

void EntityD3D::SetGroupEmissive(const char* group, float r, float g, float b) {
    if (Group* x = FindGroup(group)) x->material.Emissive.r = r, x->material.Emissive.g = g, x->material.Emissive.b = b;
}

bool EntityD3D::SetGroupTexture(const char* group, const char* file, int) {
    Group* g = FindGroup(group);
    IDirect3DDevice9* device = DeviceOf(renderer);
    if (!g || !file || !device) return false;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileExA(device, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                            &texture)) ||
        !texture)
        return false;
    // The replaced texture is released rather than leaked.
    if (g->texture) g->texture->Release();
    g->texture = texture;
    return true;
}

void EntityD3D::SetTexCoords(int count, const float* uvPairs) {
    if (count < 0 || (count > 0 && !uvPairs)) return;
    try {
        std::vector<float> table(uvPairs, uvPairs + static_cast<size_t>(count) * 2);
        texCoordTable.swap(table);
        GeometryChanged();
    } catch (const std::bad_alloc&) {
    }
}
