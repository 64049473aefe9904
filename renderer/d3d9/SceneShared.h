// What the scene, its entities and its level meshes share: the renderer state
// they read, the physics callbacks, the process-wide contact tables and the
// level-mesh build counter.
#ifndef QUORVEL_SCENE_SHARED_H
#define QUORVEL_SCENE_SHARED_H

#include <Newton.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdint>
#include <vector>

#include "QuorvelRenderer.h"
#include "RendererD3D.h"

namespace scene {

// The flexible vertex format of SceneVertex: position, normal, diffuse and
// two texture-coordinate sets.
constexpr DWORD kSceneFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;
static_assert(kSceneFvf == 0x252, "scene vertex format");
constexpr UINT kSceneStride = sizeof(SceneVertex);

constexpr int kMaxGroups = 1000;
constexpr int kMaxGroupName = 255;
constexpr int kMaxAnimations = 1000;
// Group indices a face attribute can name (meshCounter * 1000 + group + 1).
constexpr int kMaxLevelGroups = kFaceAttributeGroupLimit;

// ---- the renderer state the scene side reads -------------------------------
// Each reads the renderer the object was made with; a null renderer has no
// device and zero gravity, far plane, camera and size.
IDirect3DDevice9* DeviceOf(RendererD3D* r);
Vec3 GravityOf(RendererD3D* r);
void SetGravityOf(RendererD3D* r, Vec3 g);
float FarPlaneOf(RendererD3D* r);
void CameraOf(RendererD3D* r, Vec3* eye, Vec3* target);
bool StencilWantedOf(RendererD3D* r);
void BackBufferSizeOf(RendererD3D* r, int* width, int* height);
void ViewTransformsOf(RendererD3D* r, D3DVIEWPORT9* viewport, D3DXMATRIX* projection, D3DXMATRIX* view);

// Copies the triangles into a write-only vertex buffer kept for the device
// and draws them as a triangle list; false at the first failing call (no
// triangles: false, nothing called).
bool DrawSceneTriangles(IDirect3DDevice9* device, const SceneVertex* vertices, int triangleCount);
// Draws triangleCount triangles of scene vertices from the buffer as a
// triangle list, and unsets the stream again.
bool DrawSceneBuffer(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer, int triangleCount);
// Releases the buffer DrawSceneTriangles keeps, when it was made on device
// (any device: null).
void ReleaseSceneScratch(IDirect3DDevice9* device);

// A string that fits a 256-byte group name buffer.
void CopyName(char* out, const char* name);

// ---- the two callbacks of every entity body ---------------------------------
void BodyTransformCallback(const NewtonBody* body, const dFloat* matrix);
void BodyForceCallback(const NewtonBody* body);
void* PhysicsAlloc(int size);
void PhysicsFree(void* block, int size);

// ---- contact watching --------------------------------------------------------
struct ContactWatch {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 0, 0};
    Vec3 tangent{0, 0, 0};
    float normalSpeed = 0;
    float tangentSpeed = 0;
    Entity* a = nullptr;
    Entity* b = nullptr;
    ContactWatch* next = nullptr;
};

struct LevelContactWatch {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 0, 0};
    Vec3 tangent{0, 0, 0};
    float normalSpeed = 0;
    float tangentSpeed = 0;
    int faceAttribute = 0;
    LevelMesh* mesh = nullptr;
    Entity* entity = nullptr;
    LevelContactWatch* next = nullptr;
};

// One pair watch in the lookup by entity indices: key is the lower index in
// the high 32 bits and the higher one in the low 32 bits.
struct ContactPairEntry {
    uint64_t key;
    ContactWatch* watch;
    int id;
};

struct ContactWatchTables {
    ContactWatch* pairLists[kContactIdCount];
    LevelContactWatch* levelLists[kContactIdCount];
    ContactRecord* pairRecords[kContactIdCount];
    ContactRecord* levelRecords[kContactIdCount];
    uint8_t pairFlags[kContactIdCount];
    uint8_t levelFlags[kContactIdCount];
    // Ids whose lists hold a watch, ascending: the callbacks walk only these.
    std::vector<int> pairIds;
    std::vector<int> levelIds;
    // The pair watches by the table indices of their two entities, so that the
    // begin callback visits only the watches of the touching pair: sorted by
    // key, and within a key in the order of the lists (ascending id, then list
    // order). Rebuilt at the next begin after a watch was added or dropped.
    std::vector<ContactPairEntry> pairIndex;
    // The entries whose entities were not yet in the entity table (index -1)
    // when the index was built: an entity gets its index only on entering the
    // table, and the index is rebuilt once one of these has.
    std::vector<ContactPairEntry> pairIndexWaiting;
    bool pairIndexStale = true;
};

// The hand-over between the callbacks of one touching pair.
struct ContactCurrentState {
    ContactWatch* pairWatch = nullptr;
    int pairId = -1;
    LevelContactWatch* levelWatch = nullptr;
    int levelId = -1;
    LevelMesh* levelMesh = nullptr;
    Entity* levelEntity = nullptr;
};

ContactWatchTables& Contacts();
ContactCurrentState& CurrentContact();
void ClearContactTables();  // frees every list and record, clears the flags
// Drops the watches that name a destroyed entity or level mesh, so that no
// later step reads it; flags and records stay.
void ForgetWatchesOf(const Entity* entity);
void ForgetWatchesOfMesh(const LevelMesh* mesh);

int ContactBeginCallback(const NewtonMaterial* material, const NewtonBody* body0, const NewtonBody* body1);
int ContactProcessCallback(const NewtonMaterial* material, const NewtonContact* contact);
void ContactEndCallback(const NewtonMaterial* material);

// The library-wide count of level-mesh collision builds.
int& LevelMeshBuildCounter();

}  // namespace scene

#endif
