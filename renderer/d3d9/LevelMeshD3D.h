// LevelMeshD3D: one static, pre-transformed mesh in named material groups,
// drawn group by group, with one triangle-tree body whose faces name their
// group.
#ifndef QUORVEL_LEVEL_MESH_D3D_H
#define QUORVEL_LEVEL_MESH_D3D_H

#include <string>
#include <vector>

#include "SceneShared.h"

class LevelMeshD3D : public LevelMesh {
public:
    struct Group {
        D3DMATERIAL9 material{};
        std::string name;
        IDirect3DTexture9* texture = nullptr;
        std::vector<int> indices;
        int collisionMode = GroupCollisionSolid;
        int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
    };

    // Draws on the device of the renderer given (none: nothing is drawn).
    explicit LevelMeshD3D(RendererD3D* maker = nullptr) : renderer(maker), maker(maker) {}
    ~LevelMeshD3D() override;

    void AttachRenderer(Renderer** owner) override;
    bool Draw() override;
    void SetGroupDiffuse(const char* group, float r, float g, float b) override;
    void SetGroupAmbient(const char* group, float r, float g, float b) override;
    void SetGroupSpecular(const char* group, float r, float g, float b, float exponent) override;
    void SetGroupEmissive(const char* group, float r, float g, float b) override;
    bool SetGroupTexture(const char* group, const char* file, int ignored) override;
    void SetGroupCollisionMode(const char* group, int mode) override;
    int GetGroupCollisionMode(const char* group) override;
    void UpdateGroupCollision(const char* group, int ignored) override;

    // ---- for the scene ----
    int FindGroup(const char* name) const;  // -1 when there is none
    // The group of a face attribute made by this mesh's build, -1 otherwise.
    int GroupOfAttribute(int attribute) const;
    void DestroyBody();

    std::vector<Group> groups;
    std::vector<SceneVertex> vertices;
    int meshCounter = -1;  // -1: never built
    NewtonBody* body = nullptr;
    RendererD3D* renderer = nullptr;
    RendererD3D* maker = nullptr;
};

#endif
