// SceneD3D: construction, the drawing brackets, the physics world, the step,
// the ray cast and the material groups; the body callbacks and the helpers
// the scene side shares.
#include "SceneD3D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "EntityD3D.h"

namespace scene {

// ---- the renderer state -------------------------------------------------------

IDirect3DDevice9* DeviceOf(RendererD3D* r) {
    return r ? r->device : nullptr;
}

Vec3 GravityOf(RendererD3D* r) {
    return r ? r->gravity : Vec3{0, 0, 0};
}

void SetGravityOf(RendererD3D* r, Vec3 g) {
    if (r) r->gravity = g;
}

float FarPlaneOf(RendererD3D* r) {
    return r ? r->farPlane : 0.0f;
}

void CameraOf(RendererD3D* r, Vec3* eye, Vec3* target) {
    if (!r) {
        *eye = *target = Vec3{0, 0, 0};
        return;
    }
    *eye = r->eye;
    *target = r->target;
}

bool StencilWantedOf(RendererD3D* r) {
    return r && r->stencilWanted;
}

void BackBufferSizeOf(RendererD3D* r, int* width, int* height) {
    *width = r ? r->backBufferWidth : 0;
    *height = r ? r->backBufferHeight : 0;
}

void ViewTransformsOf(RendererD3D* r, D3DVIEWPORT9* viewport, D3DXMATRIX* projection, D3DXMATRIX* view) {
    *viewport = r->appliedViewport;
    *projection = r->projection;
    *view = r->view;
}

// ---- shared helpers -----------------------------------------------------------------

bool DrawSceneBuffer(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer, int triangleCount) {
    if (!device || !buffer || triangleCount <= 0) return false;
    // The vertex format is set with every draw: a sprite pass between two
    // entity draws leaves the drawer's format behind.
    bool ok = SUCCEEDED(device->SetFVF(kSceneFvf)) && SUCCEEDED(device->SetStreamSource(0, buffer, 0, kSceneStride)) &&
              SUCCEEDED(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(triangleCount)));
    // The stream keeps its own reference until it is replaced.
    device->SetStreamSource(0, nullptr, 0, 0);
    return ok;
}

namespace {

// The buffer the triangles drawn from memory are copied into: one, kept and
// grown, for the device last drawn on, instead of one made for every draw.
struct ScratchBuffer {
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT bytes = 0;
};

ScratchBuffer& Scratch() {
    static ScratchBuffer scratch;
    return scratch;
}

}  // namespace

bool DrawSceneTriangles(IDirect3DDevice9* device, const SceneVertex* vertices, int triangleCount) {
    if (!device || triangleCount <= 0) return false;
    const UINT bytes = static_cast<UINT>(triangleCount) * 3 * kSceneStride;
    ScratchBuffer& s = Scratch();
    if (s.buffer && (s.device != device || s.bytes < bytes)) {
        s.buffer->Release();
        s.buffer = nullptr;
    }
    if (!s.buffer) {
        // Managed: a buffer kept between frames must not stand in the way of a
        // device reset. Grown by half again, so that slowly growing draws do
        // not make a buffer each.
        const UINT room = bytes + std::min<UINT>(bytes / 2, 0x7fffffffu - bytes);
        IDirect3DVertexBuffer9* vb = nullptr;
        if (FAILED(device->CreateVertexBuffer(room, D3DUSAGE_WRITEONLY, kSceneFvf, D3DPOOL_MANAGED, &vb, nullptr)) ||
            !vb)
            return false;
        s.buffer = vb;
        s.device = device;
        s.bytes = room;
    }
    void* data = nullptr;
    if (FAILED(s.buffer->Lock(0, bytes, &data, 0)) || !data) return false;
    std::memcpy(data, vertices, bytes);
    if (FAILED(s.buffer->Unlock())) return false;
    return DrawSceneBuffer(device, s.buffer, triangleCount);
}

void ReleaseSceneScratch(IDirect3DDevice9* device) {
    ScratchBuffer& s = Scratch();
    if (!s.buffer || (device && s.device != device)) return;
    s.buffer->Release();
    s = ScratchBuffer();
}

void CopyName(char* out, const char* name) {
    size_t n = name ? std::strlen(name) : 0;
    if (n > static_cast<size_t>(kMaxGroupName)) n = kMaxGroupName;
    if (n) std::memcpy(out, name, n);
    out[n] = 0;
}

// ---- body callbacks and allocation hooks -----------------------------------------

void BodyTransformCallback(const NewtonBody* body, const dFloat* matrix) {
    EntityD3D* e = static_cast<EntityD3D*>(NewtonBodyGetUserData(body));
    if (!e) return;
    e->Position = Vec3{matrix[12], matrix[13], matrix[14]};
}

void BodyForceCallback(const NewtonBody* body) {
    EntityD3D* e = static_cast<EntityD3D*>(NewtonBodyGetUserData(body));
    if (!e) return;
    dFloat m = 0, ix, iy, iz;
    NewtonBodyGetMassMatrix(body, &m, &ix, &iy, &iz);
    Vec3 g = GravityOf(e->renderer);
    dFloat f[3] = {m * g.x + e->force.x, m * g.y + e->force.y, m * g.z + e->force.z};
    NewtonBodyAddForce(body, f);
}

void* PhysicsAlloc(int size) {
    return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
}

void PhysicsFree(void* block, int) {
    std::free(block);
}

int& LevelMeshBuildCounter() {
    static int counter = 0;
    return counter;
}

}  // namespace scene

using namespace scene;

SceneD3D::SceneD3D(RendererD3D* maker) : renderer(maker), maker(maker) {
    ClearContactTables();
    table.assign(kMaxEntities, nullptr);
    ResetWorld();
}

SceneD3D::~SceneD3D() {
    // The scene goes before its renderer's device: the kept buffer with it.
    ReleaseSceneScratch(nullptr);
    if (world) NewtonDestroy(world);
    world = nullptr;
    // The light records die with the scene that holds them; the device's
    // lights keep their state.
    for (D3DLIGHT9*& light : lights) {
        delete light;
        light = nullptr;
    }
}

void SceneD3D::AttachRenderer(Renderer** owner) {
    renderer = AttachedRenderer(maker, owner);
}

void SceneD3D::BeginEntityDrawing() {
    IDirect3DDevice9* device = DeviceOf(renderer);
    if (!device) return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetFVF(kSceneFvf);
    savedDepthTest = renderer->GetDepthTest();
    renderer->SetDepthTest(true);
}

void SceneD3D::EndEntityDrawing() {
    if (renderer) renderer->SetDepthTest(savedDepthTest);
}

void SceneD3D::ResetWorld() {
    if (world) {
        count = 0;
        return;
    }
    world = NewtonCreate(PhysicsAlloc, PhysicsFree);
    count = 0;
    if (!world) return;
    int id = NewtonMaterialGetDefaultGroupID(world);
    NewtonMaterialSetDefaultSoftness(world, id, id, 0.05f);
    NewtonMaterialSetDefaultElasticity(world, id, id, 0.4f);
    NewtonMaterialSetDefaultCollidable(world, id, id, 1);
    NewtonMaterialSetDefaultFriction(world, id, id, 1.0f, 0.5f);
    NewtonMaterialSetCollisionCallback(world, id, id, nullptr, ContactBeginCallback, ContactProcessCallback,
                                       ContactEndCallback);
    const dFloat lo[3] = {-10000, -10000, -10000}, hi[3] = {10000, 10000, 10000};
    NewtonSetWorldSize(world, lo, hi);
}

void SceneD3D::SetSolverModel(int solverModel, int frictionModel) {
    if (!world) return;
    NewtonSetSolverModel(world, solverModel < 0 ? 0 : solverModel);
    NewtonSetFrictionModel(world, frictionModel < 0 ? 0 : (frictionModel > 1 ? 1 : frictionModel));
}

void SceneD3D::SetGravity(float x, float y, float z) {
    SetGravityOf(renderer, Vec3{x, y, z});
}

bool SceneD3D::Step(float dt) {
    if (world) NewtonUpdate(world, dt);
    // After a drawn frame hardly any entity is still in the cache, and this
    // walk reads one flag of each: the entities a few places on are asked for
    // while this one is looked at, so that their reads overlap.
    constexpr uint32_t kAhead = 8;
    for (uint32_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            if (const EntityD3D* ahead = static_cast<const EntityD3D*>(table[i + kAhead]))
                __builtin_prefetch(&ahead->playing);
        }
        EntityD3D* e = static_cast<EntityD3D*>(table[i]);
        if (e && e->playing) e->AdvanceAnimation(dt);
    }
    return true;
}

namespace {

// Kept between the filter's calls; ray casts do not nest.
double g_rayBest = 1.5;
const NewtonBody* g_rayHitBody = nullptr;

dFloat RayCastFilter(const NewtonBody* body, const dFloat*, int, void*, dFloat fraction) {
    EntityD3D* e = static_cast<EntityD3D*>(NewtonBodyGetUserData(body));
    if (!e) {
        if (g_rayBest > fraction) {
            g_rayHitBody = nullptr;
            g_rayBest = fraction;
            return fraction;
        }
    } else if (fraction >= 0 && g_rayBest > fraction && e->physicsMode == PhysicsStatic) {
        g_rayHitBody = body;
        g_rayBest = fraction;
        return fraction;
    }
    return 1.5f;
}

}  // namespace

double SceneD3D::RayCast(Entity** hit, Vec3 from, Vec3 to) {
    g_rayBest = 1.5;
    g_rayHitBody = nullptr;
    if (!world) return g_rayBest;
    const dFloat p0[3] = {from.x, from.y, from.z}, p1[3] = {to.x, to.y, to.z};
    NewtonWorldRayCast(world, p0, p1, RayCastFilter, hit);
    if (g_rayHitBody && hit) *hit = static_cast<EntityD3D*>(NewtonBodyGetUserData(g_rayHitBody));
    return g_rayBest;
}

int SceneD3D::GetDefaultMaterialGroup() {
    return world ? NewtonMaterialGetDefaultGroupID(world) : 0;
}

int SceneD3D::CreateMaterialGroup() {
    return world ? NewtonMaterialCreateGroupID(world) : 0;
}

void SceneD3D::SetMaterialPair(int group0, int group1, bool collidable, float softness, float elasticity,
                               float staticFriction, float kineticFriction) {
    if (!world) return;
    NewtonMaterialSetDefaultCollidable(world, group0, group1, collidable ? 1 : 0);
    NewtonMaterialSetDefaultFriction(world, group0, group1, staticFriction, kineticFriction);
    NewtonMaterialSetDefaultElasticity(world, group0, group1, elasticity);
    NewtonMaterialSetDefaultSoftness(world, group0, group1, softness);
}
