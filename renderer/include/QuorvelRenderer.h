#pragma once
// QuorvelRenderer.h: the whole contract of the rendering library.
//
// The game loads the back end by file name and reaches it only through the two
// exported functions at the end of this file and the seven interfaces below:
// Renderer, PrimitiveDrawer, InputDevice, FontSet (device side) and Scene,
// Entity, LevelMesh (scene side). Every operation is virtual and the first
// slot of each interface is its destructor; the declaration order below is
// the slot order and must not change.
//
// Ownership, written once:
// - Only the renderer makes and deletes its four sub-objects, through the
//   paired Create*/Destroy* operations. The renderer's destructor deletes none
//   of them: destroy them first.
// - Only the scene makes and deletes entities (CreateBox .. CreateMesh /
//   DestroyEntity) and level meshes (CreateLevelMesh / DestroyLevelMesh). The
//   scene's destructor and ResetWorld free none of them: destroy them first.
// - Arrays handed to the library are copied; the caller keeps its own.
// - Textures loaded into drawer slots, entity groups and level-mesh groups
//   belong to the drawer, entity or level mesh and go with it.
// - Every object made by the renderer or the scene gets its renderer through
//   AttachRenderer right after it is made; it keeps the renderer the variable
//   points to, not the variable.
//
// Results: a bool is true on success; statuses are 1 for success and 0, -1 or
// -2 for failures as stated per operation. Nothing throws. All calls come
// from one thread.

#include <cstddef>
#include <cstdint>

#include <windows.h>  // HWND and HMODULE, the only platform types used here

// ---------------------------------------------------------------------------
// Shared records and ids
// ---------------------------------------------------------------------------

// Three floats; positions, Euler angles (radians), scales, velocities, forces.
struct Vec3 {
    float x, y, z;

    // The game's vector helpers (defined in game/play/VecHelpers.cpp; the back
    // end does not use them). Normalize, Scale and Set change this vector and
    // return a copy of it; the others leave it as it is.
    float Length() const;
    Vec3 Normalize();
    Vec3 Scale(float s);
    float Dot(float bx, float by, float bz) const;
    Vec3 Cross(float bx, float by, float bz) const;
    Vec3 Set(float nx, float ny, float nz);
    Vec3 Subtract(float bx, float by, float bz) const;
};
static_assert(sizeof(Vec3) == 12, "Vec3 is three packed floats");

// The drawer's vertex: position, normal, ARGB colour (vertex format 0x52).
// A default-made vertex has normal (0, 0, -1) and colour 0x00FFFFFF; its
// position is not set. The builders write position and colour only.
struct DrawVertex {
    float x, y, z;
    float nx = 0.0f, ny = 0.0f, nz = -1.0f;
    uint32_t colour = 0x00FFFFFF;
};
static_assert(sizeof(DrawVertex) == 28, "DrawVertex is 28 bytes");
static_assert(offsetof(DrawVertex, nx) == 12, "DrawVertex normal at 12");
static_assert(offsetof(DrawVertex, colour) == 24, "DrawVertex colour at 24");

// The scene's vertex for meshes, level meshes and animation frames: position,
// normal, ARGB colour and two texture-coordinate pairs (vertex format 0x252),
// copied unchanged into vertex buffers with a stride of 44. A default-made
// vertex has normal (0, 0, -1), colour 0x00FFFFFF and u2 = v2 = 0; position
// and u, v must be written before use.
struct SceneVertex {
    float x, y, z;
    float nx = 0.0f, ny = 0.0f, nz = -1.0f;
    uint32_t colour = 0x00FFFFFF;
    float u, v;
    float u2 = 0.0f, v2 = 0.0f;
};
static_assert(sizeof(SceneVertex) == 44, "SceneVertex is 44 bytes");
static_assert(offsetof(SceneVertex, nx) == 12, "SceneVertex normal at 12");
static_assert(offsetof(SceneVertex, colour) == 24, "SceneVertex colour at 24");
static_assert(offsetof(SceneVertex, u) == 28, "SceneVertex uv at 28");
static_assert(offsetof(SceneVertex, u2) == 36, "SceneVertex second uv at 36");

// What a watched contact left behind (13 words). A record that was never
// filled reads as all zeros. indexA/indexB are the watch's entities' table
// indices (0 in level records); position and normal are those of the contact
// point with the largest normal speed of the last touch; tangent and
// tangentSpeed are the larger tangent speed at the last point processed.
struct ContactRecord {
    int32_t indexA;
    int32_t indexB;
    Vec3 position;
    Vec3 normal;
    Vec3 tangent;
    float normalSpeed;
    float tangentSpeed;
};
static_assert(sizeof(ContactRecord) == 52, "ContactRecord is 52 bytes");
static_assert(offsetof(ContactRecord, position) == 8, "ContactRecord position at 8");
static_assert(offsetof(ContactRecord, normal) == 20, "ContactRecord normal at 20");
static_assert(offsetof(ContactRecord, tangent) == 32, "ContactRecord tangent at 32");
static_assert(offsetof(ContactRecord, normalSpeed) == 44, "ContactRecord normalSpeed at 44");
static_assert(offsetof(ContactRecord, tangentSpeed) == 48, "ContactRecord tangentSpeed at 48");

// Texture id: 0..999, one of the drawer's slots; the caller chooses it.
constexpr int kTextureSlotCount = 1000;
// Font slot: 0..9; other slots make the font operations return false.
constexpr int kFontSlotCount = 10;
// Key code: a DirectInput scan code 0..255. Mouse button: 0 left, 1 right,
// 2 middle, 3 fourth.
constexpr int kKeyCount = 256;
constexpr int kMouseButtonCount = 4;

// Contact watch id: 0..999 names one pair list and one level list.
using ContactId = int;
constexpr int kContactIdCount = 1000;

// An entity's physics mode.
enum PhysicsMode : int {
    PhysicsStatic = 0,   // mass 0; with level meshes the only bodies that stop RayCast
    PhysicsDynamic = 1,  // the default; the mass last given to SetMass
    PhysicsGhost = 2,    // touches latch its watches, then are rejected
};

// The number on every collision face of a level mesh:
// meshCounter * 1000 + groupIndex + 1, where meshCounter counts level-mesh
// collision builds in the process (0 first, never reset). 0 or less marks a
// face that is not a level face. At most 999 groups get distinct attributes.
using FaceAttribute = int;
constexpr int kFaceAttributeGroupLimit = 999;

// A level-mesh group's collision mode.
enum GroupCollisionMode : int {
    GroupCollisionSolid = 0,        // the default
    GroupCollisionPassThrough = 2,  // level watches record the contact, then it is rejected
};

// Light types; light indices are 0..7.
enum LightType : int {
    LightDirectional = 0,
    LightSpot = 1,
    LightPoint = 2,
};
constexpr int kLightCount = 8;

// A material group of the physics world.
using PhysicsMaterialId = int;

// The opaque handle of an up-vector joint.
using JointHandle = void*;

// The entity table's capacity.
constexpr int kMaxEntities = 100000;

class Renderer;
class PrimitiveDrawer;
class InputDevice;
class FontSet;
class Scene;
class Entity;
class LevelMesh;

// ---------------------------------------------------------------------------
// Renderer: the device on the game's window, its render states, viewports,
// camera and projection, the frame, and the maker of the four sub-objects.
// ---------------------------------------------------------------------------
class Renderer {
public:
    // Releases the device and the Direct3D object; deletes no sub-object.
    virtual ~Renderer() {}

    // Replaces the kept window handle (the one InputDevice::Initialize uses).
    virtual void SetWindowHandle(HWND window) = 0;

    // Finds the window whose class name and title are `title`, creates
    // Direct3D, the log file and the device. The reserved argument is ignored.
    // 1 ok; 0 no back-buffer format matches formatFlags, no depth-stencil
    // format is accepted or no multisample type passes; -1 the log file, the
    // display mode, the device capabilities or the device cannot be had;
    // -2 Direct3D cannot be created.
    virtual int Initialize(const char* title, int width, int height, uint32_t formatFlags, bool stencil, bool windowed,
                           int reserved, int multisample) = 0;
    // As Initialize, without multisampling.
    virtual int InitializeBasic(const char* title, int width, int height, uint32_t formatFlags, bool stencil,
                                bool windowed, int reserved) = 0;
    // Releases the device and the Direct3D object and forgets both.
    virtual void Shutdown() = 0;
    // Tests the device and, when it can be reset, resets it and re-applies the
    // kept state. True when the device is usable again.
    virtual bool HandleLostDevice() = 0;

    // Viewports: at most seven stored rectangles (left, top, right, bottom).
    // AddViewport stores and applies a new one (false when seven exist);
    // SetViewportRect replaces one without applying it; SelectViewport applies
    // one and makes it current.
    virtual bool AddViewport(int left, int top, int right, int bottom) = 0;
    virtual bool SetViewportRect(int index, int left, int top, int right, int bottom) = 0;
    virtual bool SelectViewport(int index) = 0;
    virtual int GetCurrentViewport() = 0;
    virtual int GetViewportCount() = 0;

    // Left-handed perspective with the applied viewport's aspect; the far plane
    // is kept. False when the applied viewport has no height, and when the
    // values give no usable projection (an FOV not between 0 and pi, a near
    // plane of 0 or less, a far plane not beyond it, terms beyond the float
    // range): the projection set before then stays.
    virtual bool SetProjection(float fovY, float nearZ, float farZ) = 0;
    // Left-handed look-at view transform; the three vectors are kept.
    virtual bool SetCameraComponents(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                                     float upX, float upY, float upZ) = 0;
    virtual bool SetCamera(Vec3 eye, Vec3 target, Vec3 up) = 0;
    // Copies the kept camera vectors out.
    virtual void GetCamera(Vec3* eye, Vec3* target, Vec3* up) = 0;

    // Clears the chosen buffers: colour to argb, depth to 1, stencil to 0 (only
    // when Initialize asked for a stencil).
    virtual bool Clear(bool target, bool depth, bool stencil, uint32_t argb) = 0;
    virtual bool BeginScene() = 0;
    virtual bool EndScene() = 0;
    // Shows the back buffer; a lost device leads into HandleLostDevice, whose
    // result is returned.
    virtual bool Present() = 0;

    // Cached render states. Cull mode: 0 none, 1 clockwise, other values
    // counter-clockwise. Shade mode: 0 flat, 1 Gouraud, 2 Phong.
    virtual void SetDepthTest(bool on) = 0;
    virtual bool GetDepthTest() = 0;
    virtual void SetCullMode(int mode) = 0;
    virtual int GetCullMode() = 0;
    virtual void SetShadeMode(int mode) = 0;
    virtual int GetShadeMode() = 0;
    virtual void SetWireframe(bool on) = 0;
    virtual bool GetWireframe() = 0;
    virtual void SetPointFill(bool on) = 0;
    virtual bool GetPointFill() = 0;
    virtual void SetAntialiasedLines(bool on) = 0;
    virtual bool GetAntialiasedLines() = 0;
    // On: source alpha against the destination colour (mode not 0) or against
    // one (mode 0). Off: blending off.
    virtual void SetBlendMode(bool on, int mode) = 0;
    virtual void SetBlending(bool on) = 0;
    virtual bool GetBlending() = 0;
    // Alpha test: alpha at least 1 passes.
    virtual void SetAlphaTest(bool on) = 0;
    virtual bool GetAlphaTest() = 0;
    // Vertex fog: mode 1 linear from start to end, other modes exponential with
    // density.
    virtual bool SetFog(bool on, int mode, float start, float end, float density, uint32_t argb) = 0;
    virtual bool GetFog() = 0;
    virtual void SetLighting(bool on) = 0;
    virtual bool GetLighting() = 0;
    // A flag kept for the caller; no effect on drawing.
    virtual void SetSpareFlag(bool on) = 0;
    virtual bool GetSpareFlag() = 0;
    // Texture filtering of stage 0, 0..4; false for other values.
    virtual bool SetTextureFilter(int filter) = 0;
    virtual int GetTextureFilter() = 0;

    // Make operations store the new object in the public member below and
    // return 1, or -1 when it cannot be allocated. They do not look at the
    // member first. Destroy operations delete the member's object, if any, and
    // clear it.
    virtual int CreateDrawer() = 0;
    virtual void DestroyDrawer() = 0;
    virtual int CreateScene() = 0;
    virtual void DestroyScene() = 0;
    virtual int CreateFontSet() = 0;
    virtual void DestroyFontSet() = 0;
    virtual int CreateInput() = 0;
    virtual void DestroyInput() = 0;

    PrimitiveDrawer* DrawerObject = nullptr;
    Scene* SceneObject = nullptr;
    FontSet* FontSetObject = nullptr;
    InputDevice* InputObject = nullptr;
};

// ---------------------------------------------------------------------------
// PrimitiveDrawer: immediate-mode points, lines, rectangles, triangles and
// fans, and textured sprites from 1000 texture slots. "out" arrays belong to
// the caller and have room for the vertices named.
// ---------------------------------------------------------------------------
class PrimitiveDrawer {
public:
    // Releases every texture still in a slot.
    virtual ~PrimitiveDrawer() {}
    virtual void AttachRenderer(Renderer** owner) = 0;
    // When set, draws and sprites take x, y as screen pixels and z as depth.
    virtual void SetScreenSpace(bool on) = 0;
    // World transform := identity, vertex format := DrawVertex's.
    virtual void Begin() = 0;
    virtual void End() = 0;

    // Vertex builders: write position and the current Color, keep the normal.
    // Z-less forms use depth 0.1. Circles are fans: centre first, then
    // count - 1 rim points, the last equal to the first rim point.
    virtual bool MakePoint(float x, float y, float z, DrawVertex* out) = 0;
    virtual bool MakePoint2D(float x, float y, DrawVertex* out) = 0;
    virtual bool MakeLine(float x1, float y1, float z1, float x2, float y2, float z2, DrawVertex* out) = 0;
    virtual bool MakeLine2D(float x1, float y1, float x2, float y2, DrawVertex* out) = 0;
    // Corners (x1, y1), (x2, y1), (x1, y2), (x2, y2).
    virtual bool MakeRect(float x1, float y1, float x2, float y2, float z, DrawVertex* out) = 0;
    virtual bool MakeRect2D(float x1, float y1, float x2, float y2, DrawVertex* out) = 0;
    virtual bool MakeTriangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                              DrawVertex* out) = 0;
    virtual bool MakeTriangle2D(float x1, float y1, float x2, float y2, float x3, float y3, DrawVertex* out) = 0;
    virtual bool MakeCircle(float cx, float cy, float z, int radius, int count, DrawVertex* out) = 0;
    virtual bool MakeCircle2D(float cx, float cy, int radius, int count, DrawVertex* out) = 0;

    // Primitive draws. With LineWidth above 1, points, lines and edges are
    // drawn as quads. DrawRectOutlines fills while the renderer's point fill is
    // on; DrawRects outlines while its wireframe is on.
    virtual bool DrawPoints(int count, const DrawVertex* vertices) = 0;
    virtual bool DrawLines(int count, const DrawVertex* vertices) = 0;
    virtual bool DrawRectOutlines(int count, const DrawVertex* vertices) = 0;
    virtual bool DrawRects(int count, const DrawVertex* vertices) = 0;
    virtual bool DrawTrianglesWire(int count, const DrawVertex* vertices) = 0;
    virtual bool DrawTriangles(int count, const DrawVertex* vertices) = 0;
    virtual bool DrawPolyline(int count, const DrawVertex* vertices) = 0;
    virtual bool DrawFan(int count, const DrawVertex* vertices) = 0;

    // The sprite matrix (identity at start). RotateSprite turns by the angle
    // x + y + z about the direction (x, y, z), nothing when the sum is 0.
    virtual void ResetSpriteTransform() = 0;
    virtual void TranslateSprite(float x, float y, float z) = 0;
    virtual void RotateSprite(float x, float y, float z) = 0;
    virtual void ScaleSprite(float x, float y, float z) = 0;

    // Texture slots. Loading into an occupied slot replaces its texture only
    // when the new one loaded. Keyed loads make the colour rgb transparent.
    virtual bool LoadTexture(const char* file, int textureId) = 0;
    virtual bool LoadTextureKeyed(const char* file, uint32_t rgb, int textureId) = 0;
    virtual bool LoadTextureKeyedUnfiltered(const char* file, uint32_t rgb, int textureId) = 0;
    virtual void ReleaseTexture(int textureId) = 0;
    // Reads an image file's dimensions without loading it.
    virtual bool GetImageInfo(const char* file, uint32_t* width, uint32_t* height, uint32_t* depth) = 0;

    // Sprites: textured quads. DrawSpriteZ/DrawSprite/DrawSpriteRegion are
    // centred on the sprite matrix's origin; DrawSpriteAt puts a corner at
    // (x, y, z) and restores the sprite matrix afterwards.
    virtual bool DrawSpriteZ(float w, float h, float z, int textureId) = 0;
    virtual bool DrawSprite(float w, float h, int textureId) = 0;
    virtual bool DrawSpriteAt(float x, float y, float z, float w, float h, int textureId) = 0;
    virtual bool DrawSpriteAt2D(float x, float y, float w, float h, int textureId) = 0;
    virtual bool DrawSpriteRegion(float w, float h, float uStart, float vStart, float uEnd, float vEnd,
                                  int textureId) = 0;
    // Texture stage 0 := the slot's texture / no texture (for the scene's draws).
    virtual bool BindTexture(int textureId) = 0;
    virtual bool UnbindTexture() = 0;

    uint32_t Color = 0xFFFFFFFF;  // ARGB written by every vertex builder
    int32_t LineWidth = 1;        // point size and line width in pixels
    bool ScreenSpace = false;     // written by SetScreenSpace
};

// ---------------------------------------------------------------------------
// InputDevice: the keyboard and the mouse, read by Poll.
// ---------------------------------------------------------------------------
class InputDevice {
public:
    // Unacquires and releases both devices and DirectInput.
    virtual ~InputDevice() {}
    virtual void AttachRenderer(Renderer** owner) = 0;
    // 1 when DirectInput, the keyboard and the mouse were set up on the
    // renderer's window, else 0.
    virtual int Initialize() = 0;
    // Acquires both devices again; always true.
    virtual bool Acquire() = 0;
    // Reads the keyboard and the mouse and updates the mouse members.
    virtual bool Poll() = 0;
    // State at the last poll. Key codes outside 0..255 and buttons outside
    // 0..3 read as up.
    virtual bool IsKeyDown(int key) = 0;
    virtual bool IsKeyUp(int key) = 0;
    virtual bool IsButtonDown(int button) = 0;
    virtual bool IsButtonUp(int button) = 0;

    int32_t MouseX = 0;       // sum of horizontal movements since creation
    int32_t MouseY = 0;       // sum of vertical movements since creation
    int32_t MouseDeltaX = 0;  // horizontal movement of the last successful poll
    int32_t MouseDeltaY = 0;  // vertical movement of the last successful poll
};

// ---------------------------------------------------------------------------
// FontSet: ten font slots and text in Color.
// ---------------------------------------------------------------------------
class FontSet {
public:
    // Releases the ten fonts.
    virtual ~FontSet() {}
    virtual void AttachRenderer(Renderer** owner) = 0;
    // Tells every font that the device was reset; always true.
    virtual bool OnResetDevice() = 0;
    // Tells every font that the device is lost.
    virtual void OnLostDevice() = 0;
    // Makes the slot's font, replacing an older one. False for a slot outside
    // 0..9 or a null face.
    virtual bool CreateStyledFont(int width, int height, bool bold, bool italic, const char* face, int slot) = 0;
    virtual bool CreatePlainFont(int width, int height, const char* face, int slot) = 0;
    // Text word-wrapped in the box / one line from (x, y), in Color. False for
    // an empty slot, a slot outside 0..9 or a null text.
    virtual bool DrawTextBox(int x, int y, int w, int h, const char* text, int slot) = 0;
    virtual bool DrawTextAt(int x, int y, const char* text, int slot) = 0;

    void SetColor(uint32_t argb) { Color = argb; }
    // Opaque with the three channels given (each 0..255, not masked).
    void SetColorRGB(int r, int g, int b) {
        Color =
            0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
    }

    uint32_t Color = 0xFFFFFFFF;  // ARGB of all text drawn from then on
};

// ---------------------------------------------------------------------------
// Scene: the physics world, the entity table (at most 100000), level meshes,
// eight lights and contact watching by id.
// ---------------------------------------------------------------------------
class Scene {
public:
    // Destroys the physics world only.
    virtual ~Scene() {}
    virtual void AttachRenderer(Renderer** owner) = 0;
    // World transform := identity, vertex format 0x252; remembers the depth
    // test and turns it on. EndEntityDrawing restores it.
    virtual void BeginEntityDrawing() = 0;
    virtual void EndEntityDrawing() = 0;

    // Primitive factories: the entity has one group "default", vertices in
    // Color, a body, and a place in the table. Null on failure or a full table.
    virtual Entity* CreateBox(float width, float height, float depth) = 0;
    virtual Entity* CreateCylinder(float radius, float height) = 0;
    virtual Entity* CreateEllipsoid(float rx, float ry, float rz) = 0;
    virtual Entity* CreateSphere(float radius) = 0;
    // A mesh entity with a copy of the vertices, no group, no body, not yet in
    // the table. Null when the table is full or memory runs out.
    virtual Entity* CreateMesh(int vertexCount, const SceneVertex* vertices) = 0;
    // Append triangles to the named group (made if new).
    virtual bool AddMeshTrianglesWithTexCoords(Entity* mesh, const char* group, int triangleCount,
                                               const int* vertexIndices, const int* texCoordIndices) = 0;
    virtual bool AddMeshTriangles(Entity* mesh, const char* group, int triangleCount, const int* vertexIndices) = 0;
    // Give a mesh entity its body and enter it in the table; false when the
    // entity was finished before, the table is full or the body can't be made.
    virtual bool FinishMeshAsEllipsoid(Entity* mesh, float rx, float ry, float rz) = 0;
    virtual bool FinishMeshAsConvexHull(Entity* mesh) = 0;
    // Deletes the entity and clears its table slot; null does nothing.
    virtual void DestroyEntity(Entity* entity) = 0;

    // Level meshes: vertex positions pre-transformed by scale, rotation and
    // position; groups made by AddLevelMeshTriangles; a triangle-tree body
    // built by BuildLevelMeshCollision.
    virtual LevelMesh* CreateLevelMesh(int vertexCount, const SceneVertex* vertices, Vec3 position, Vec3 rotation,
                                       Vec3 scale) = 0;
    virtual bool AddLevelMeshTriangles(LevelMesh* mesh, const char* group, int triangleCount,
                                       const int* vertexIndices) = 0;
    virtual bool BuildLevelMeshCollision(LevelMesh* mesh, bool optimize) = 0;
    virtual bool BuildLevelMeshCollisionOptimized(LevelMesh* mesh) = 0;
    // Deletes the level mesh and its body; null does nothing.
    virtual void DestroyLevelMesh(LevelMesh* mesh) = 0;

    // Lights 0..7 (LightType). CreateLight is false for a bad or used index;
    // EnableLight/DisableLight are false for an empty slot.
    virtual bool CreateLight(int type, int index) = 0;
    virtual void DeleteLight(int index) = 0;
    virtual void SetLightDiffuse(float r, float g, float b, int index) = 0;
    virtual void SetLightAmbient(float r, float g, float b, int index) = 0;
    virtual void SetLightSpecular(float r, float g, float b, int index) = 0;
    virtual void SetLightPosition(float x, float y, float z, int index) = 0;
    virtual void SetLightDirection(float x, float y, float z, int index) = 0;
    virtual void SetLightRangeAndCone(float range, float theta, float phi, int index) = 0;
    virtual void SetLightAttenuation(float constant, float linear, float quadratic, int index) = 0;
    virtual bool EnableLight(int index) = 0;
    virtual bool DisableLight(int index) = 0;
    // Sends and switches on every existing light (after a device reset).
    virtual void RestoreLights() = 0;
    // Keeps the direction of the first enabled directional light.
    virtual void UpdateShadowDirection() = 0;
    // Stencil shadow pass with its own begin and end of scene.
    virtual void DrawShadows() = 0;

    // Creates the physics world on first use; afterwards only empties the
    // entity table count (nothing is freed).
    virtual void ResetWorld() = 0;
    virtual void SetSolverModel(int solverModel, int frictionModel) = 0;
    // The gravity every body receives.
    virtual void SetGravity(float x, float y, float z) = 0;
    // One physics update (at most 1/60 s), then one animation advance of dt
    // for every playing entity. Always true.
    virtual bool Step(float dt) = 0;
    // Fraction along from->to of the nearest level-mesh or static-entity hit,
    // 1.5 when nothing is hit; *hit := the entity when that hit is an entity.
    virtual double RayCast(Entity** hit, Vec3 from, Vec3 to) = 0;
    virtual int GetDefaultMaterialGroup() = 0;
    virtual int CreateMaterialGroup() = 0;
    virtual void SetMaterialPair(int group0, int group1, bool collidable, float softness, float elasticity,
                                 float staticFriction, float kineticFriction) = 0;

    // Contact watching between pairs of entities, by ContactId 0..999. The
    // flag latches during Step; the caller reads and resets it. Watches refuse
    // ids outside 0..999 and null entities.
    virtual bool WatchContact(Entity* a, Entity* b, int id) = 0;
    virtual void ClearContactWatches() = 0;
    virtual bool HasContact(int id) = 0;
    virtual void ResetContact(int id) = 0;
    virtual ContactRecord GetContact(int id) = 0;
    // Watching an entity against a named group of a level mesh.
    virtual bool WatchLevelContact(LevelMesh* mesh, const char* group, Entity* entity, int id) = 0;
    virtual void ClearLevelContactWatches() = 0;
    virtual bool HasLevelContact(int id) = 0;
    virtual void ResetLevelContact(int id) = 0;
    virtual ContactRecord GetLevelContact(int id) = 0;

    uint32_t Color = 0xFFFFFFFF;  // vertex colour of the next primitive entities
};

// ---------------------------------------------------------------------------
// Entity: one drawable mesh with its own rigid body and optional keyframe
// animation, made and destroyed by the scene.
// ---------------------------------------------------------------------------
class Entity {
public:
    // Releases textures and arrays and destroys the body.
    virtual ~Entity() {}
    // Index in the scene's entity table (what contact records carry).
    virtual int GetIndex() = 0;
    virtual void AttachRenderer(Renderer** owner) = 0;
    // Draws every group at scale matrix x body matrix; false on a device
    // failure. DrawWithTransparency draws the groups not named exactly "trans",
    // then the "trans" groups with additive blending.
    virtual bool Draw() = 0;
    virtual bool DrawWithTransparency() = 0;
    // Shadow volume for a light shining in direction (x, y, z).
    virtual bool DrawShadowVolume() = 0;
    virtual void BuildShadowVolume(float x, float y, float z) = 0;

    // The transform. Translate/Rotate/MultiplyTransform append to it and set
    // the body matrix to it; Rotate takes yaw y, pitch x, roll z. Scale rebuilds
    // the body as a convex hull of the scaled vertices.
    virtual void ResetTransform() = 0;
    virtual void Translate(float x, float y, float z) = 0;
    virtual void Rotate(float x, float y, float z) = 0;
    virtual void Scale(float x, float y, float z) = 0;
    virtual void MultiplyTransform(const float* m) = 0;  // 16 floats, row-major
    // Position of the body matrix; *angles := its Euler angles.
    virtual Vec3 GetPositionAndRotation(Vec3* angles) = 0;

    // Keyframe animation: frames are copied; ranges are inclusive and named.
    virtual int SetAnimationFrames(int frameCount, SceneVertex** frames) = 0;
    virtual bool AddAnimation(int startFrame, int endFrame, const char* name) = 0;
    virtual void SetFramesPerSecond(float fps) = 0;
    virtual float GetFramesPerSecond() = 0;
    virtual void SetLooping(bool on) = 0;
    virtual bool IsLooping() = 0;
    // Makes the named range current at time 0 without starting it; false for
    // an unknown name.
    virtual bool SelectAnimation(const char* name) = 0;
    virtual bool AdvanceAnimation(float dt) = 0;
    // As SelectAnimation, then playing.
    virtual bool PlayAnimation(const char* name) = 0;
    virtual void PauseAnimation() = 0;
    virtual void ResumeAnimation() = 0;
    // Back to the range's first frame, not playing.
    virtual void StopAnimation() = 0;
    virtual bool IsAnimationFinished() = 0;
    virtual void SetShadowCaster(bool on) = 0;

    // Materials and textures of the named groups.
    virtual void SetGroupDiffuse(const char* group, float r, float g, float b) = 0;
    virtual void SetGroupAmbient(const char* group, float r, float g, float b) = 0;
    virtual void SetGroupSpecular(const char* group, float r, float g, float b, float exponent) = 0;
    virtual void SetGroupEmissive(const char* group, float r, float g, float b) = 0;
    // False for an unknown group or a failed load.
    virtual bool SetGroupTexture(const char* group, const char* file, int ignored) = 0;
    // Replaces the texture-coordinate table (count (u, v) pairs).
    virtual void SetTexCoords(int count, const float* uvPairs) = 0;

    // The body.
    virtual void SetMass(float mass, float ixx, float iyy, float izz) = 0;
    virtual void SetPhysicsMode(int mode) = 0;
    virtual int GetVertexCount() = 0;
    // Freezing refreshes Position and Angles from the body.
    virtual void SetFrozen(bool frozen) = 0;
    virtual bool GetAutoFreeze() = 0;
    virtual void SetFreezeThreshold(float speed, float omega) = 0;
    // An up-vector joint keeping the body's pin axis.
    virtual JointHandle CreateUpVector(Vec3 pin) = 0;
    virtual void SetUpVectorPin(Vec3 pin) = 0;
    virtual Vec3 GetUpVectorPin() = 0;
    // No friction against level-mesh faces, body woken, damping 0.
    virtual void MakeFrictionless() = 0;
    // Extra force applied at every physics step.
    virtual void SetForce(float x, float y, float z) = 0;
    virtual Vec3 GetForce() = 0;
    virtual void AddForce(float x, float y, float z) = 0;
    // Torque is kept and never applied.
    virtual void SetTorque(float x, float y, float z) = 0;
    virtual Vec3 GetTorque() = 0;
    virtual void AddTorque(float x, float y, float z) = 0;
    virtual void SetVelocity(float x, float y, float z) = 0;
    virtual Vec3 GetVelocity() = 0;
    virtual void AddVelocity(float x, float y, float z) = 0;
    virtual void SetOmega(float x, float y, float z) = 0;
    virtual Vec3 GetOmega() = 0;
    virtual void AddOmega(float x, float y, float z) = 0;
    // An impulse at a world point giving the velocity change; point first.
    virtual void AddImpulse(Vec3 point, Vec3 deltaVelocity) = 0;
    // Kept; read by nothing.
    virtual void SetExtraValues(float a, float b, float c, float d, float e, float f, float g) = 0;
    virtual void SetUserFlag(bool on) = 0;
    virtual bool GetUserFlag() = 0;
    virtual void SetMaterialGroup(int group) = 0;

    Vec3 Position = {0.0f, 0.0f, 0.0f};      // kept position (Translate, SetFrozen(true), physics steps)
    Vec3 Angles = {0.0f, 0.0f, 0.0f};        // kept Euler angles (Rotate, SetFrozen(true))
    Vec3 ScaleFactors = {0.0f, 0.0f, 0.0f};  // factors of the last Scale
};

// ---------------------------------------------------------------------------
// LevelMesh: one static, pre-transformed mesh with per-group materials and a
// triangle-tree collision body, made and destroyed by the scene.
// ---------------------------------------------------------------------------
class LevelMesh {
public:
    // Releases textures and arrays and destroys the collision body.
    virtual ~LevelMesh() {}
    virtual void AttachRenderer(Renderer** owner) = 0;
    // Draws every group; the first group is culled by distance. Empty and
    // culled groups are skipped.
    virtual bool Draw() = 0;
    virtual void SetGroupDiffuse(const char* group, float r, float g, float b) = 0;
    virtual void SetGroupAmbient(const char* group, float r, float g, float b) = 0;
    virtual void SetGroupSpecular(const char* group, float r, float g, float b, float exponent) = 0;
    virtual void SetGroupEmissive(const char* group, float r, float g, float b) = 0;
    // False for an unknown group or a failed load.
    virtual bool SetGroupTexture(const char* group, const char* file, int ignored) = 0;
    virtual void SetGroupCollisionMode(const char* group, int mode) = 0;
    // The mode, -1 for an unknown group.
    virtual int GetGroupCollisionMode(const char* group) = 0;
    virtual void UpdateGroupCollision(const char* group, int ignored) = 0;
};

// ---------------------------------------------------------------------------
// The two exports, found by name with GetProcAddress.
// ---------------------------------------------------------------------------
extern "C" {
// -1 when *out is already set (nothing is made) or the renderer cannot be
// allocated (*out stays null); otherwise *out := a new renderer that keeps
// the module handle, result 1.
typedef int (*CreateQuorvelRendererFn)(HMODULE module, Renderer** out);
// -1 when *renderer is null; otherwise deletes it, clears *renderer, result 1.
typedef int (*DestroyQuorvelRendererFn)(Renderer** renderer);
}

extern "C" int CreateQuorvelRenderer(HMODULE module, Renderer** out);
extern "C" int DestroyQuorvelRenderer(Renderer** renderer);

#define QUORVEL_CREATE_EXPORT "CreateQuorvelRenderer"
#define QUORVEL_DESTROY_EXPORT "DestroyQuorvelRenderer"
