// EntityD3D: one mesh drawn in material groups, moved by one rigid body of
// the physics kit, with optional keyframe animation and a shadow volume.
#ifndef QUORVEL_ENTITY_D3D_H
#define QUORVEL_ENTITY_D3D_H

#include <memory>
#include <string>
#include <vector>

#include "SceneShared.h"

class SceneD3D;

class EntityD3D : public Entity {
public:
    struct Group {
        D3DMATERIAL9 material{};
        std::string name;
        IDirect3DTexture9* texture = nullptr;
        std::vector<int> indices;          // 3 per triangle, into the vertices
        std::vector<int> texCoordIndices;  // parallel to indices when texCoordFlag
        bool texCoordFlag = false;
        int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
    };

    struct AnimationRange {
        int startFrame = 0;
        int endFrame = 0;
        char name[256] = {};
    };

    // Draws on the device of the renderer given (none: nothing is drawn).
    explicit EntityD3D(RendererD3D* maker = nullptr);
    ~EntityD3D() override;

    int GetIndex() override;
    void AttachRenderer(Renderer** owner) override;
    bool Draw() override;
    bool DrawWithTransparency() override;
    bool DrawShadowVolume() override;
    void BuildShadowVolume(float x, float y, float z) override;

    void ResetTransform() override;
    void Translate(float x, float y, float z) override;
    void Rotate(float x, float y, float z) override;
    void Scale(float x, float y, float z) override;
    void MultiplyTransform(const float* m) override;
    Vec3 GetPositionAndRotation(Vec3* angles) override;

    int SetAnimationFrames(int frameCount, SceneVertex** frames) override;
    bool AddAnimation(int startFrame, int endFrame, const char* name) override;
    void SetFramesPerSecond(float fps) override;
    float GetFramesPerSecond() override;
    void SetLooping(bool on) override;
    bool IsLooping() override;
    bool SelectAnimation(const char* name) override;
    bool AdvanceAnimation(float dt) override;
    bool PlayAnimation(const char* name) override;
    void PauseAnimation() override;
    void ResumeAnimation() override;
    void StopAnimation() override;
    bool IsAnimationFinished() override;
    void SetShadowCaster(bool on) override;

    void SetGroupDiffuse(const char* group, float r, float g, float b) override;
    void SetGroupAmbient(const char* group, float r, float g, float b) override;
    void SetGroupSpecular(const char* group, float r, float g, float b, float exponent) override;
    void SetGroupEmissive(const char* group, float r, float g, float b) override;
    bool SetGroupTexture(const char* group, const char* file, int ignored) override;
    void SetTexCoords(int count, const float* uvPairs) override;

    void SetMass(float mass, float ixx, float iyy, float izz) override;
    void SetPhysicsMode(int mode) override;
    int GetVertexCount() override;
    void SetFrozen(bool frozen) override;
    bool GetAutoFreeze() override;
    void SetFreezeThreshold(float speed, float omega) override;
    JointHandle CreateUpVector(Vec3 pin) override;
    void SetUpVectorPin(Vec3 pin) override;
    Vec3 GetUpVectorPin() override;
    void MakeFrictionless() override;
    void SetForce(float x, float y, float z) override;
    Vec3 GetForce() override;
    void AddForce(float x, float y, float z) override;
    void SetTorque(float x, float y, float z) override;
    Vec3 GetTorque() override;
    void AddTorque(float x, float y, float z) override;
    void SetVelocity(float x, float y, float z) override;
    Vec3 GetVelocity() override;
    void AddVelocity(float x, float y, float z) override;
    void SetOmega(float x, float y, float z) override;
    Vec3 GetOmega() override;
    void AddOmega(float x, float y, float z) override;
    void AddImpulse(Vec3 point, Vec3 deltaVelocity) override;
    void SetExtraValues(float a, float b, float c, float d, float e, float f, float g) override;
    void SetUserFlag(bool on) override;
    bool GetUserFlag() override;
    void SetMaterialGroup(int group) override;

    // ---- for the scene and its callbacks ----
    Group* FindGroup(const char* name);
    int TotalTriangles() const;
    // Room in the shadow buffers for every triangle of the groups.
    void SizeShadowBuffers();
    // Makes the working vertices a copy of the base vertices.
    void ResetWorkingVertices() {
        workingVertices = baseVertices;
        GeometryChanged();
    }
    // To be called after every change of the working vertices, of a group's
    // triangles or texture-coordinate indices, or of the texture-coordinate
    // table: the groups' drawn corners are built again at the next draw.
    void GeometryChanged() { ++geometryVersion; }
    // The body matrix the drawing uses, with the scale: scaleMatrix x body.
    D3DXMATRIX WorldMatrix();

    // Read at every physics step and contact: kept together.
    int index = -1;  // -1: not in the table
    int physicsMode = PhysicsDynamic;
    bool frictionless = false;
    bool playing = false;
    NewtonBody* body = nullptr;
    RendererD3D* renderer = nullptr;
    RendererD3D* maker = nullptr;
    Vec3 force{0, 0, 0};
    std::vector<Group> groups;
    std::vector<AnimationRange> animations;
    D3DXMATRIX transform;
    D3DXMATRIX scaleMatrix;
    std::vector<SceneVertex> baseVertices;
    std::vector<SceneVertex> workingVertices;
    // The keyframes: frameCount runs of vertexCount vertices each, holding
    // only what the animation reads of a frame: position, normal and (when
    // any frame has them) texture coordinates; u, v are 0 where none are kept.
    // Entities given the same frames (every creature of a kind) share one copy.
    struct FramePoint {
        float x, y, z, nx, ny, nz;
    };
    struct AnimationFrames {
        size_t vertexCount = 0;
        size_t frameCount = 0;
        std::vector<FramePoint> points;
        std::vector<float> uv;  // (u, v) pairs parallel to points, or empty
        // Each frame's box of its points (lo x, y, z, then hi x, y, z); empty
        // when a point is not finite or a frame has no points.
        std::vector<float> boxes;
        const FramePoint* Frame(size_t f) const { return points.data() + f * vertexCount; }
        const float* FrameUv(size_t f) const { return uv.empty() ? nullptr : uv.data() + 2 * f * vertexCount; }
    };
    std::shared_ptr<const AnimationFrames> frameVertices;  // null: no frames
    std::vector<D3DXMATRIX> frameMatrices;
    std::vector<float> texCoordTable;  // (u, v) pairs
    bool inTable = false;
    bool finished = false;  // a mesh entity that got its body
    bool primitive = false;
    NewtonCollision* hullModifier = nullptr;
    float mass = 1, ixx = 1, iyy = 1, izz = 1;
    Vec3 torque{0, 0, 0};
    bool userFlag = false;
    float extraValues[7] = {};
    int shadowReceiver = 0;
    int shadowCaster = 0;
    int volumeReady = 0;
    // Animation state.
    int start = 0, end = 0, previous = 0, current = 0;
    float time = 0;
    float fps = 1;
    bool looping = false;
    // Shadow volume.
    std::vector<int> shadowEdges;  // pairs
    int edgeCount = 0;
    std::vector<SceneVertex> shadowVolume;
    int volumeTriangleCount = 0;
    NewtonJoint* upVectorJoint = nullptr;
    bool hasUpVector = false;
    // The body was built by Scale from ScaleFactors (a later Scale with the
    // same factors keeps it).
    bool bodyFromScale = false;
    // The corners each group is drawn from (three per drawable triangle, with
    // the table's texture coordinates), kept in a vertex buffer of the group's
    // own while the geometry is unchanged; parallel to groups.
    struct DrawnGroup {
        IDirect3DVertexBuffer9* buffer = nullptr;
        IDirect3DDevice9* device = nullptr;  // the device the buffer was made on
        UINT bytes = 0;                      // the buffer's size
        int triangleCount = 0;
        unsigned version = 0;
        bool built = false;
        // The buffer is one other entities with the same corners may draw
        // from too (see BuildDrawnGroup): never written again.
        bool shared = false;
        uint64_t sharedHash = 0;
    };
    std::vector<DrawnGroup> drawnGroups;
    unsigned geometryVersion = 0;

private:
    bool DrawGroup(IDirect3DDevice9* device, size_t groupIndex);
    // Builds the group's corners into its vertex buffer; false when the group
    // has no drawable triangle or a device call fails.
    bool BuildDrawnGroup(IDirect3DDevice9* device, const Group& g, DrawnGroup& drawn);
    void ReleaseDrawnGroups();
    void ReleaseDrawnBuffer(DrawnGroup& drawn);
    bool BeginDraw(IDirect3DDevice9** device);
    void ToggleShadowEdge(int a, int b);
};

#endif
