// LevelMeshD3D: group materials, textures, collision modes and drawing.
#include "LevelMeshD3D.h"

#include <cmath>
#include <new>

using namespace scene;

// Each group holds one reference to its texture, given back here. The body's world is looked up
// through the body itself, so that world must still exist when the mesh is destroyed.
LevelMeshD3D::~LevelMeshD3D() {
    for (Group& g : groups)
        if (g.texture) g.texture->Release();
    DestroyBody();
}

// Clearing the pointer makes a second call do nothing, and Draw then returns early with true.
void LevelMeshD3D::DestroyBody() {
    if (body) NewtonDestroyBody(NewtonBodyGetWorld(body), body);
    body = nullptr;
}

void LevelMeshD3D::AttachRenderer(Renderer** owner) {
    renderer = AttachedRenderer(maker, owner);
}

// The match is exact, including case, and the first group wins when names repeat. The setters
// below rely on -1 to ignore an unknown or null name.
int LevelMeshD3D::FindGroup(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name == name) return static_cast<int>(i);
    return -1;
}

// An attribute is the mesh counter times 1000 plus the group index plus one. With counter 3, 3002
// gives group 1, while 3000 and 4001 give -1. The remainder runs to 999 at most, so only indices 0
// to 998 can be reached.
int LevelMeshD3D::GroupOfAttribute(int attribute) const {
    if (meshCounter < 0 || attribute <= 0 || attribute / 1000 != meshCounter) return -1;
    const int g = attribute % 1000 - 1;
    return (g >= 0 && g < static_cast<int>(groups.size())) ? g : -1;
}

// Like the other colour setters, changes red, green and blue and leaves the alpha as it was. The
// new colour shows at the next Draw, which hands the whole material to the device.
void LevelMeshD3D::SetGroupDiffuse(const char* group, float r, float g, float b) {
    int i = FindGroup(group);
    if (i < 0) return;
    D3DCOLORVALUE& c = groups[i].material.Diffuse;
    c.r = r, c.g = g, c.b = b;
}

void LevelMeshD3D::SetGroupAmbient(const char* group, float r, float g, float b) {
    int i = FindGroup(group);
    if (i < 0) return;
    D3DCOLORVALUE& c = groups[i].material.Ambient;
    c.r = r, c.g = g, c.b = b;
}

void LevelMeshD3D::SetGroupSpecular(const char* group, float r, float g, float b, float exponent) {
    int i = FindGroup(group);
    if (i < 0) return;
    D3DCOLORVALUE& c = groups[i].material.Specular;
    c.r = r, c.g = g, c.b = b;
    groups[i].material.Power = exponent;
}

void LevelMeshD3D::SetGroupEmissive(const char* group, float r, float g, float b) {
    int i = FindGroup(group);
    if (i < 0) return;
    D3DCOLORVALUE& c = groups[i].material.Emissive;
    c.r = r, c.g = g, c.b = b;
}

bool LevelMeshD3D::SetGroupTexture(const char* group, const char* file, int) {
    int i = FindGroup(group);
    IDirect3DDevice9* device = DeviceOf(renderer);
    if (i < 0 || !file || !device) return false;
    IDirect3DTexture9* texture = nullptr;
    // The new texture is loaded before the old one is touched, so a missing or unreadable file
    // leaves the group as it was. The managed pool lets the texture survive a device reset without
    // being loaded again.
    if (FAILED(D3DXCreateTextureFromFileExA(device, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                            &texture)) ||
        !texture)
        return false;
    // The replaced texture is released rather than leaked.
    if (groups[i].texture) groups[i].texture->Release();
    groups[i].texture = texture;
    return true;
}

void LevelMeshD3D::SetGroupCollisionMode(const char* group, int mode) {
    int i = FindGroup(group);
    if (i < 0 || (mode != GroupCollisionSolid && mode != GroupCollisionPassThrough)) return;
    groups[i].collisionMode = mode;
}

// Returns -1 for an unknown group, which no stored mode can be confused with as long as the mode
// was set through SetGroupCollisionMode.
int LevelMeshD3D::GetGroupCollisionMode(const char* group) {
    int i = FindGroup(group);
    return i < 0 ? -1 : groups[i].collisionMode;
}

void LevelMeshD3D::UpdateGroupCollision(const char* group, int) {
    if (FindGroup(group) >= 0 && body) (void)NewtonBodyGetCollision(body);
}

bool LevelMeshD3D::Draw() {
    IDirect3DDevice9* device = DeviceOf(renderer);
    if (!device) return false;
    // Nothing to place before the collision build.
    if (!body) return true;
    // The body's matrix places the mesh, so the drawn level stays where the physics has it.
    dFloat m[16];
    NewtonBodyGetMatrix(body, m);
    D3DXMATRIX world(m);
    if (FAILED(device->SetTransform(D3DTS_WORLD, &world))) return false;

    Vec3 eye, target;
    CameraOf(renderer, &eye, &target);
    const float far = FarPlaneOf(renderer);
    const float half = far * 0.5f;
    // The centre lies on the view line, half the far distance ahead when eye and target are one
    // unit apart: eye at the origin, target (0,0,1) and far 1000 give (0,0,500).
    const D3DXVECTOR3 centre(eye.x + (target.x - eye.x) * half, eye.y + (target.y - eye.y) * half,
                             eye.z + (target.z - eye.z) * half);
    std::vector<SceneVertex> kept;
    const int vertexCount = static_cast<int>(vertices.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        if (FAILED(device->SetMaterial(&group.material))) return false;
        if (group.texture && FAILED(device->SetTexture(0, group.texture))) return false;
        kept.clear();
        try {
            // Reserving for every index up front means the pushes below never reallocate, and
            // clear keeps the storage for the next group.
            kept.reserve(group.indices.size());
            // The bound t + 2 drops an incomplete triangle at the end: seven indices give two
            // triangles.
            for (size_t t = 0; t + 2 < group.indices.size(); t += 3) {
                const int i0 = group.indices[t], i1 = group.indices[t + 1], i2 = group.indices[t + 2];
                if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
                // Only group 0 is culled by distance; the other groups keep all triangles whose
                // indices are valid.
                if (g == 0) {
                    // The first group keeps a triangle when one of its corners lies
                    // nearer than far to the centre of the view.
                    bool near = false;
                    for (int c : {i0, i1, i2}) {
                        const SceneVertex& v = vertices[c];
                        const float dx = v.x - centre.x, dy = v.y - centre.y, dz = v.z - centre.z;
                        if (std::sqrt(dx * dx + dy * dy + dz * dz) < far) near = true;
                    }
                    if (!near) continue;
                }
                // The corners are copied out in index order, so the draw call gets a plain
                // triangle list and needs no index buffer; a vertex shared by triangles is copied
                // once for each.
                kept.push_back(vertices[i0]);
                kept.push_back(vertices[i1]);
                kept.push_back(vertices[i2]);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Empty and wholly culled groups are skipped; the rest still draw.
        if (kept.empty()) continue;
        if (!DrawSceneTriangles(device, kept.data(), static_cast<int>(kept.size() / 3))) return false;
    }
    // Takes the last group's texture off stage 0, so that it does not show on whatever is drawn
    // next without a texture of its own. The early failure returns above leave it bound.
    device->SetTexture(0, nullptr);
    return true;
}
