// SceneD3D: the physics world, the entity table, the factories, lights and
// the shadow pass, contact watching and level meshes.
//   SceneD3D.cpp            construction, drawing brackets, world, step, ray cast, materials
//   SceneD3D_factories.cpp  entity factories and the table
//   SceneD3D_levelmesh.cpp  level-mesh slots
//   SceneD3D_lights.cpp     lights and the shadow pass
//   SceneD3D_contacts.cpp   contact watching and the contact callbacks
#ifndef QUORVEL_SCENE_D3D_H
#define QUORVEL_SCENE_D3D_H

#include <vector>

#include "SceneShared.h"

class EntityD3D;

class SceneD3D : public Scene {
public:
    // Draws on the device of the renderer given and keeps its gravity there
    // (none: nothing is drawn and the gravity is zero).
    explicit SceneD3D(RendererD3D* maker = nullptr);
    ~SceneD3D() override;

    void AttachRenderer(Renderer** owner) override;
    void BeginEntityDrawing() override;
    void EndEntityDrawing() override;

    Entity* CreateBox(float width, float height, float depth) override;
    Entity* CreateCylinder(float radius, float height) override;
    Entity* CreateEllipsoid(float rx, float ry, float rz) override;
    Entity* CreateSphere(float radius) override;
    Entity* CreateMesh(int vertexCount, const SceneVertex* vertices) override;
    bool AddMeshTrianglesWithTexCoords(Entity* mesh, const char* group, int triangleCount, const int* vertexIndices,
                                       const int* texCoordIndices) override;
    bool AddMeshTriangles(Entity* mesh, const char* group, int triangleCount, const int* vertexIndices) override;
    bool FinishMeshAsEllipsoid(Entity* mesh, float rx, float ry, float rz) override;
    bool FinishMeshAsConvexHull(Entity* mesh) override;
    void DestroyEntity(Entity* entity) override;

    LevelMesh* CreateLevelMesh(int vertexCount, const SceneVertex* vertices, Vec3 position, Vec3 rotation,
                               Vec3 scale) override;
    bool AddLevelMeshTriangles(LevelMesh* mesh, const char* group, int triangleCount,
                               const int* vertexIndices) override;
    bool BuildLevelMeshCollision(LevelMesh* mesh, bool optimize) override;
    bool BuildLevelMeshCollisionOptimized(LevelMesh* mesh) override;
    void DestroyLevelMesh(LevelMesh* mesh) override;

    bool CreateLight(int type, int index) override;
    void DeleteLight(int index) override;
    void SetLightDiffuse(float r, float g, float b, int index) override;
    void SetLightAmbient(float r, float g, float b, int index) override;
    void SetLightSpecular(float r, float g, float b, int index) override;
    void SetLightPosition(float x, float y, float z, int index) override;
    void SetLightDirection(float x, float y, float z, int index) override;
    void SetLightRangeAndCone(float range, float theta, float phi, int index) override;
    void SetLightAttenuation(float constant, float linear, float quadratic, int index) override;
    bool EnableLight(int index) override;
    bool DisableLight(int index) override;
    void RestoreLights() override;
    void UpdateShadowDirection() override;
    void DrawShadows() override;

    void ResetWorld() override;
    void SetSolverModel(int solverModel, int frictionModel) override;
    void SetGravity(float x, float y, float z) override;
    bool Step(float dt) override;
    double RayCast(Entity** hit, Vec3 from, Vec3 to) override;
    int GetDefaultMaterialGroup() override;
    int CreateMaterialGroup() override;
    void SetMaterialPair(int group0, int group1, bool collidable, float softness, float elasticity,
                         float staticFriction, float kineticFriction) override;

    bool WatchContact(Entity* a, Entity* b, int id) override;
    void ClearContactWatches() override;
    bool HasContact(int id) override;
    void ResetContact(int id) override;
    ContactRecord GetContact(int id) override;
    bool WatchLevelContact(LevelMesh* mesh, const char* group, Entity* entity, int id) override;
    void ClearLevelContactWatches() override;
    bool HasLevelContact(int id) override;
    void ResetLevelContact(int id) override;
    ContactRecord GetLevelContact(int id) override;

    // ---- inside the back end ----
    NewtonWorld* World() const { return world; }
    int EntityCount() const { return static_cast<int>(count); }
    Entity* TableEntry(int i) const { return (i >= 0 && i < static_cast<int>(count)) ? table[i] : nullptr; }
    Vec3 ShadowDirection() const { return shadowDirection; }

private:
    // Common set-up of a factory entity; null when the table is full or memory runs out.
    EntityD3D* NewEntity(int vertexCount);
    // Gives a primitive its body and enters it in the table.
    Entity* FinishPrimitive(EntityD3D* e, NewtonCollision* collision);
    // The body of an entity from a collision: mass, callbacks, user data.
    bool MakeBody(EntityD3D* e, NewtonCollision* collision);
    bool EnterTable(EntityD3D* e);
    bool TableFull() const { return count >= static_cast<uint32_t>(kMaxEntities); }
    Entity* CreateEllipsoidGrid(float rx, float ry, float rz, bool sphere);
    bool AddTriangles(Entity* mesh, const char* group, int triangleCount, const int* vertexIndices,
                      const int* texCoordIndices);
    bool FinishMesh(Entity* mesh, NewtonCollision* collision);

    RendererD3D* renderer = nullptr;
    RendererD3D* maker = nullptr;
    bool savedDepthTest = true;
    D3DLIGHT9* lights[kLightCount] = {};
    NewtonWorld* world = nullptr;
    std::vector<Entity*> table;
    uint32_t count = 0;
    Vec3 shadowDirection{0, 0, 0};
};

#endif
