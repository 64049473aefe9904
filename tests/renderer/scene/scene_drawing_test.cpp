// The scene's draws on the recording Direct3D double: group order and
// blending, failures part-way, texture ownership and the shadow pass's states.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EntityD3D.h"
#include "LevelMeshD3D.h"
#include "RendererD3D.h"
#include "RendererWindow.h"
#include "SceneD3D.h"
#include "d3d9_recording.h"
#include "renderer/device/DeviceTestSupport.h"

namespace {

class SceneDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        rec.Install();
        ASSERT_TRUE(testsupport::InitializeWithStandardView(renderer));
        ASSERT_EQ(renderer.CreateScene(), 1);
        scene = static_cast<SceneD3D*>(renderer.SceneObject);
    }
    void TearDown() override {
        for (Entity* e : entities) scene->DestroyEntity(e);
        renderer.DestroyScene();
        renderer.Shutdown();
        rec.Uninstall();
    }
    // A mesh entity with one triangle in each named group, finished as a hull.
    EntityD3D* Mesh(const std::vector<const char*>& groups) {
        std::vector<SceneVertex> v(4);
        const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 4; ++i) v[i].x = p[i][0], v[i].y = p[i][1], v[i].z = p[i][2], v[i].u = v[i].v = 0;
        EntityD3D* e = static_cast<EntityD3D*>(scene->CreateMesh(4, v.data()));
        entities.push_back(e);
        const int tri[3] = {0, 1, 2};
        for (const char* g : groups) EXPECT_TRUE(scene->AddMeshTriangles(e, g, 1, tri));
        EXPECT_TRUE(scene->FinishMeshAsConvexHull(e));
        e->ResetTransform();
        for (size_t i = 0; i < groups.size(); ++i)
            e->SetGroupDiffuse(groups[i], static_cast<float>(i + 1) / 10, 0, 0);  // tells the draws apart
        return e;
    }
    // The diffuse red of the material in force at each draw, in order.
    std::vector<float> DrawnGroups() {
        std::vector<float> out;
        float red = -1;
        for (const d3d9rec::Call& c : rec.Calls()) {
            if (c.method == "SetMaterial") red = c.material.Diffuse.r;
            if (c.method == "DrawPrimitive") out.push_back(red);
        }
        return out;
    }
    // The blend states in force at each DrawPrimitive: enable, source, destination.
    std::vector<std::vector<DWORD>> BlendAtDraws() {
        std::vector<std::vector<DWORD>> out;
        DWORD enable = 0xFFFFFFFF, src = 0xFFFFFFFF, dest = 0xFFFFFFFF;
        for (const d3d9rec::Call& c : rec.Calls()) {
            if (c.method == "SetRenderState" && c.args.size() >= 2) {
                const DWORD value = static_cast<DWORD>(c.args[1]);
                if (c.args[0] == D3DRS_ALPHABLENDENABLE) enable = value;
                if (c.args[0] == D3DRS_SRCBLEND) src = value;
                if (c.args[0] == D3DRS_DESTBLEND) dest = value;
            }
            if (c.method == "DrawPrimitive") out.push_back({enable, src, dest});
        }
        return out;
    }
    // The texture coordinates of every vertex drawn, in order.
    std::vector<std::pair<float, float>> DrawnUvs() {
        std::vector<std::pair<float, float>> out;
        for (const d3d9rec::Call& c : rec.Calls()) {
            if (c.method != "DrawPrimitive") continue;
            for (size_t at = 0; at + sizeof(SceneVertex) <= c.vertices.size(); at += sizeof(SceneVertex)) {
                SceneVertex v;
                std::memcpy(&v, &c.vertices[at], sizeof v);
                out.push_back({v.u, v.v});
            }
        }
        return out;
    }
    DWORD StateAtDraw(D3DRENDERSTATETYPE state, const char* draw) {
        // The value last set before the first call of draw.
        DWORD value = 0xFFFFFFFF;
        for (const d3d9rec::Call& c : rec.Calls()) {
            if (c.method == draw) return value;
            if (c.method == "SetRenderState" && c.args.size() >= 2 && c.args[0] == state)
                value = static_cast<DWORD>(c.args[1]);
        }
        return value;
    }

    d3d9rec::Recorder& rec = d3d9rec::Recorder::Get();
    RendererD3D renderer{nullptr};
    SceneD3D* scene = nullptr;
    std::vector<Entity*> entities;
};

TEST_F(SceneDrawing, TransGroupsComeLastWithAdditiveBlending) {
    EntityD3D* e = Mesh({"trans", "body", "Trans"});
    rec.ClearLog();
    renderer.SetBlending(false);
    ASSERT_TRUE(e->DrawWithTransparency());
    // Only the exact name is the blended group: body and Trans first, unblended;
    // then trans, source alpha added onto the destination.
    EXPECT_EQ(DrawnGroups(), (std::vector<float>{0.2f, 0.3f, 0.1f}));
    const std::vector<DWORD> off{FALSE, 0xFFFFFFFF, 0xFFFFFFFF};
    const std::vector<DWORD> additive{TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE};
    EXPECT_EQ(BlendAtDraws(), (std::vector<std::vector<DWORD>>{off, off, additive}));
    EXPECT_FALSE(renderer.GetBlending());
    rec.ClearLog();
    ASSERT_TRUE(e->Draw());
    EXPECT_EQ(DrawnGroups(), (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

TEST_F(SceneDrawing, AFailingDrawStopsAndRestoresTheBlending) {
    EntityD3D* e = Mesh({"body", "trans", "glow"});
    e->groups[2].name = "trans";
    rec.ClearLog();
    rec.FailCall("DrawPrimitive", 3);  // the second "trans" group
    EXPECT_FALSE(e->DrawWithTransparency());
    EXPECT_FALSE(renderer.GetBlending());
    DWORD blend = 1;
    rec.LastDevice()->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, 0u);
    // A failure in an early group ends the draw there.
    rec.ClearLog();
    rec.FailCall("DrawPrimitive", 1);
    EXPECT_FALSE(e->Draw());
    EXPECT_EQ(rec.Count("DrawPrimitive"), 1u);
}

// The texture-coordinate table (an MD2 model's) gives the drawn corners their
// (u, v) through the groups' per-corner indices; an index outside the table
// keeps the vertex's own pair, and a group without indices ignores the table.
TEST_F(SceneDrawing, TexCoordTableGivesTheDrawnCorners) {
    struct Case {
        const char* name;
        std::vector<float> table;    // (u, v) pairs
        std::vector<int> uvIndices;  // per corner; empty: AddMeshTriangles
        std::vector<std::pair<float, float>> drawn;
    };
    const Case cases[] = {
        {"indices pick pairs",
         {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f},
         {2, 0, 1},
         {{0.5f, 0.6f}, {0.1f, 0.2f}, {0.3f, 0.4f}}},
        {"out of the table", {0.1f, 0.2f}, {0, 1, -1}, {{0.1f, 0.2f}, {9, 8}, {9, 8}}},
        {"no indices", {0.1f, 0.2f, 0.3f, 0.4f}, {}, {{9, 8}, {9, 8}, {9, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SceneVertex> v(4);
        const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 4; ++i) v[i].x = p[i][0], v[i].y = p[i][1], v[i].z = p[i][2], v[i].u = 9, v[i].v = 8;
        EntityD3D* e = static_cast<EntityD3D*>(scene->CreateMesh(4, v.data()));
        entities.push_back(e);
        const int tri[3] = {0, 1, 2};
        if (c.uvIndices.empty())
            ASSERT_TRUE(scene->AddMeshTriangles(e, "skin", 1, tri));
        else
            ASSERT_TRUE(scene->AddMeshTrianglesWithTexCoords(e, "skin", 1, tri, c.uvIndices.data()));
        e->SetTexCoords(static_cast<int>(c.table.size() / 2), c.table.data());
        ASSERT_TRUE(scene->FinishMeshAsConvexHull(e));
        e->ResetTransform();
        rec.ClearLog();
        ASSERT_TRUE(e->Draw());
        EXPECT_EQ(DrawnUvs(), c.drawn);
    }
}

TEST_F(SceneDrawing, GroupTexturesAreOwnedAndReplaced) {
    devtest::TempWorkDir dir;
    std::vector<uint32_t> px(4, 0xFF336699);
    const std::string file = dir.Path("t.bmp");
    ASSERT_TRUE(devtest::WriteBmp(file, 2, 2, px));
    EntityD3D* e = Mesh({"body", "bare"});
    const int before = rec.LiveTextures();
    ASSERT_TRUE(e->SetGroupTexture("body", file.c_str(), 0));
    ASSERT_TRUE(e->SetGroupTexture("body", file.c_str(), 0));
    EXPECT_EQ(rec.LiveTextures(), before + 1);  // the first one was released
    EXPECT_FALSE(e->SetGroupTexture("none", file.c_str(), 0));
    EXPECT_FALSE(e->SetGroupTexture("body", dir.Path("missing.bmp").c_str(), 0));
    // The group without a texture leaves stage 0 as the textured one set it.
    rec.ClearLog();
    ASSERT_TRUE(e->Draw());
    EXPECT_EQ(rec.Count("SetTexture"), 1u);
    // The entity's textures go with it (once stage 0 lets go of its own reference).
    rec.LastDevice()->SetTexture(0, nullptr);
    scene->DestroyEntity(e);
    entities.clear();
    EXPECT_EQ(rec.LiveTextures(), before);

    // The same for a level mesh's groups.
    std::vector<SceneVertex> v(3);
    for (int i = 0; i < 3; ++i)
        v[i].x = static_cast<float>(i == 1), v[i].y = 0, v[i].z = static_cast<float>(i == 2), v[i].u = v[i].v = 0;
    LevelMesh* m = scene->CreateLevelMesh(3, v.data(), Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    const int tri[3] = {0, 1, 2};
    ASSERT_TRUE(scene->AddLevelMeshTriangles(m, "floor", 1, tri));
    ASSERT_TRUE(m->SetGroupTexture("floor", file.c_str(), 0));
    ASSERT_TRUE(m->SetGroupTexture("floor", file.c_str(), 0));
    EXPECT_EQ(rec.LiveTextures(), before + 1);
    EXPECT_FALSE(m->SetGroupTexture("none", file.c_str(), 0));
    EXPECT_FALSE(m->SetGroupTexture("floor", dir.Path("missing.bmp").c_str(), 0));
    EXPECT_EQ(rec.LiveTextures(), before + 1);
    scene->DestroyLevelMesh(m);
    EXPECT_EQ(rec.LiveTextures(), before);
}

TEST_F(SceneDrawing, ShadowQuadIsDrawnWithoutTheDepthTestAndStatesComeBack) {
    EntityD3D* box = static_cast<EntityD3D*>(scene->CreateBox(2, 2, 2));
    entities.push_back(box);
    box->ResetTransform();
    box->BuildShadowVolume(0.3f, -1, 0.2f);
    renderer.SetCullMode(2);
    renderer.SetLighting(true);
    renderer.SetDepthTest(true);
    rec.ClearLog();
    scene->DrawShadows();
    EXPECT_EQ(StateAtDraw(D3DRS_ZENABLE, "DrawPrimitiveUP"), 0u);
    EXPECT_EQ(StateAtDraw(D3DRS_STENCILFUNC, "DrawPrimitiveUP"), static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(rec.Count("DrawPrimitiveUP"), 1u);
    // Two passes of the volume (increment, then decrement) before the quad.
    EXPECT_EQ(rec.Count("BeginScene"), 1u);
    EXPECT_TRUE(renderer.GetDepthTest());
    EXPECT_TRUE(renderer.GetLighting());
    EXPECT_EQ(renderer.GetCullMode(), 2);
    DWORD stencil = 1;
    rec.LastDevice()->GetRenderState(D3DRS_STENCILENABLE, &stencil);
    EXPECT_EQ(stencil, 0u);

    // A refused begin or end of scene still puts every state back.
    for (const char* refused : {"BeginScene", "EndScene"}) {
        SCOPED_TRACE(refused);
        box->BuildShadowVolume(0.3f, -1, 0.2f);
        renderer.SetCullMode(2);
        rec.FailCall(refused);
        scene->DrawShadows();
        EXPECT_TRUE(renderer.GetDepthTest());
        EXPECT_TRUE(renderer.GetLighting());
        EXPECT_EQ(renderer.GetShadeMode(), 1);
        EXPECT_EQ(renderer.GetCullMode(), 2);
        DWORD zwrite = 0;
        rec.LastDevice()->GetRenderState(D3DRS_STENCILENABLE, &stencil);
        rec.LastDevice()->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite);
        EXPECT_EQ(stencil, 0u);
        EXPECT_EQ(zwrite, 1u);
    }
}

// The corners of the draws since the log was cleared, in order.
std::vector<std::vector<SceneVertex>> DrawnCorners(d3d9rec::Recorder& rec) {
    std::vector<std::vector<SceneVertex>> out;
    for (const d3d9rec::Call& c : rec.Calls()) {
        if (c.method != "DrawPrimitive") continue;
        std::vector<SceneVertex> v(c.vertices.size() / sizeof(SceneVertex));
        if (!v.empty()) std::memcpy(v.data(), c.vertices.data(), v.size() * sizeof(SceneVertex));
        out.push_back(v);
    }
    return out;
}

size_t Locks(d3d9rec::Recorder& rec) {
    size_t n = 0;
    for (const d3d9rec::Call& c : rec.Calls()) n += c.method == "Lock";
    return n;
}

struct GeometryChange {
    const char* name;
    std::function<void(SceneD3D*, EntityD3D*)> change;
    bool rebuilt;                                                // the corners are made again
    std::function<void(const std::vector<SceneVertex>&)> check;  // on the corners drawn after the change
};

// Each entity's corners are made once and drawn again from its own buffer
// until its geometry changes; every change shows in the next draw.
// Entities without keyframes whose corners are the same draw from one buffer;
// one whose geometry changes gets a buffer of its own and the others keep
// drawing the corners they had, also after the first entity is gone.
TEST_F(SceneDrawing, EntitiesWithTheSameCornersShareTheirBuffer) {
    auto make = [this](float y) {
        std::vector<SceneVertex> v(3);
        const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        for (int i = 0; i < 3; ++i) v[i].x = p[i][0], v[i].y = p[i][1] + y, v[i].z = p[i][2], v[i].u = v[i].v = 0;
        EntityD3D* e = static_cast<EntityD3D*>(scene->CreateMesh(3, v.data()));
        entities.push_back(e);
        const int tri[3] = {0, 1, 2};
        EXPECT_TRUE(scene->AddMeshTriangles(e, "body", 1, tri));
        EXPECT_TRUE(scene->FinishMeshAsConvexHull(e));
        e->ResetTransform();
        return e;
    };
    EntityD3D* first = make(0);
    EntityD3D* second = make(0);
    EntityD3D* other = make(5);  // other corners
    rec.ClearLog();
    ASSERT_TRUE(first->Draw());
    ASSERT_TRUE(second->Draw());
    ASSERT_TRUE(other->Draw());
    EXPECT_EQ(rec.Count("CreateVertexBuffer"), 2u);
    ASSERT_EQ(first->drawnGroups.size(), 1u);
    EXPECT_EQ(first->drawnGroups[0].buffer, second->drawnGroups[0].buffer);
    EXPECT_NE(first->drawnGroups[0].buffer, other->drawnGroups[0].buffer);

    // The second entity's geometry changes: a buffer of its own; the first
    // still draws its corners.
    second->workingVertices[1].x = 9;
    second->GeometryChanged();
    rec.ClearLog();
    ASSERT_TRUE(second->Draw());
    ASSERT_TRUE(first->Draw());
    EXPECT_EQ(rec.Count("CreateVertexBuffer"), 1u);
    EXPECT_NE(first->drawnGroups[0].buffer, second->drawnGroups[0].buffer);
    auto drawn = DrawnCorners(rec);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[0].size(), 3u);
    ASSERT_EQ(drawn[1].size(), 3u);
    EXPECT_EQ(drawn[0][1].x, 9.0f);
    EXPECT_EQ(drawn[1][1].x, 1.0f);

    // The first goes; a new entity with its corners shares the buffer the
    // first left to nobody else, or makes one: either way it draws them.
    entities.erase(std::find(entities.begin(), entities.end(), first));
    scene->DestroyEntity(first);
    EntityD3D* later = make(0);
    EntityD3D* again = make(0);
    rec.ClearLog();
    ASSERT_TRUE(later->Draw());
    ASSERT_TRUE(again->Draw());
    EXPECT_EQ(rec.Count("CreateVertexBuffer"), 1u);
    EXPECT_EQ(later->drawnGroups[0].buffer, again->drawnGroups[0].buffer);
    drawn = DrawnCorners(rec);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[1].size(), 3u);
    EXPECT_EQ(drawn[1][1].x, 1.0f);
    EXPECT_EQ(drawn[1][2].y, 1.0f);
}

TEST_F(SceneDrawing, EntityCornersAreKeptUntilTheGeometryChanges) {
    const GeometryChange cases[] = {
        {"nothing changed", [](SceneD3D*, EntityD3D*) {}, false,
         [](const std::vector<SceneVertex>& v) {
             ASSERT_EQ(v.size(), 3u);
             EXPECT_EQ(v[1].x, 1.0f);
             EXPECT_EQ(v[1].u, 0.5f);
         }},
        {"material and place changed",
         [](SceneD3D*, EntityD3D* e) {
             e->SetGroupDiffuse("body", 0.5f, 0.5f, 0.5f);
             e->Translate(3, 0, 0);
         },
         false, [](const std::vector<SceneVertex>& v) { ASSERT_EQ(v.size(), 3u); }},
        {"an animation frame",
         [](SceneD3D*, EntityD3D* e) {
             std::vector<SceneVertex> frame(e->baseVertices);
             for (SceneVertex& x : frame) x.y += 7;
             SceneVertex* frames[2] = {e->baseVertices.data(), frame.data()};
             ASSERT_EQ(e->SetAnimationFrames(2, frames), 1);
             e->AddAnimation(0, 1, "up");
             e->SetFramesPerSecond(20);
             ASSERT_TRUE(e->PlayAnimation("up"));
             e->AdvanceAnimation(0.05f);
         },
         true,
         [](const std::vector<SceneVertex>& v) {
             ASSERT_EQ(v.size(), 3u);
             EXPECT_EQ(v[2].y, 8.0f);
         }},
        {"a new texture-coordinate table",
         [](SceneD3D*, EntityD3D* e) {
             const float uv[8] = {0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f};
             e->SetTexCoords(4, uv);
         },
         true,
         [](const std::vector<SceneVertex>& v) {
             ASSERT_EQ(v.size(), 3u);
             EXPECT_EQ(v[1].u, 0.25f);
             EXPECT_EQ(v[1].v, 0.75f);
         }},
        {"more triangles in the group",
         [](SceneD3D* s, EntityD3D* e) {
             // Indices added to a group count from one past its highest: vertex 3.
             const int tri[3] = {0, 0, 0}, uv[3] = {0, 0, 0};
             ASSERT_TRUE(s->AddMeshTrianglesWithTexCoords(e, "body", 1, tri, uv));
         },
         true,
         [](const std::vector<SceneVertex>& v) {
             ASSERT_EQ(v.size(), 6u);
             EXPECT_EQ(v[5].z, 1.0f);
         }},
        {"the working vertices reset",
         [](SceneD3D*, EntityD3D* e) {
             e->workingVertices[1].x = 40;  // what an animation leaves behind
             e->ResetWorkingVertices();
         },
         true,
         [](const std::vector<SceneVertex>& v) {
             ASSERT_EQ(v.size(), 3u);
             EXPECT_EQ(v[1].x, 1.0f);
         }},
    };
    for (const GeometryChange& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SceneVertex> v(4);
        const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 4; ++i) v[i].x = p[i][0], v[i].y = p[i][1], v[i].z = p[i][2], v[i].u = v[i].v = 0;
        EntityD3D* e = static_cast<EntityD3D*>(scene->CreateMesh(4, v.data()));
        entities.push_back(e);
        const float uv[4] = {0.0f, 0.0f, 0.5f, 0.5f};
        e->SetTexCoords(2, uv);
        const int tri[3] = {0, 1, 2}, tc[3] = {0, 1, 0};
        ASSERT_TRUE(scene->AddMeshTrianglesWithTexCoords(e, "body", 1, tri, tc));
        ASSERT_TRUE(scene->FinishMeshAsConvexHull(e));
        e->ResetTransform();
        rec.ClearLog();
        ASSERT_TRUE(e->Draw());
        EXPECT_EQ(rec.Count("CreateVertexBuffer"), 1u);
        c.change(scene, e);
        rec.ClearLog();
        ASSERT_TRUE(e->Draw());
        ASSERT_TRUE(e->Draw());
        // Rebuilt once, in place unless the corner count changed; else untouched.
        EXPECT_EQ(Locks(rec), c.rebuilt ? 1u : 0u);
        EXPECT_EQ(rec.Count("CreateVertexBuffer"), std::strcmp(c.name, "more triangles in the group") == 0 ? 1u : 0u);
        const auto drawn = DrawnCorners(rec);
        ASSERT_EQ(drawn.size(), 2u);
        c.check(drawn[0]);
        EXPECT_EQ(drawn[0].size(), drawn[1].size());
        if (drawn[0].size() == drawn[1].size()) {
            EXPECT_EQ(std::memcmp(drawn[0].data(), drawn[1].data(), drawn[0].size() * sizeof(SceneVertex)), 0);
        }
        // Each case on its own: an entity left from an earlier case, with the
        // same corners, would share its buffer.
        entities.pop_back();
        scene->DestroyEntity(e);
    }
}

// Triangles drawn from memory (level meshes, shadow volumes) go through one
// kept buffer, grown when a draw needs more room; a device reset is not
// held up by it or by the entities' buffers.
TEST_F(SceneDrawing, TrianglesFromMemoryShareOneKeptBuffer) {
    std::vector<SceneVertex> tris(9);
    for (int i = 0; i < 9; ++i) tris[i].x = static_cast<float>(i), tris[i].y = tris[i].z = 0;
    IDirect3DDevice9* device = renderer.device;
    rec.ClearLog();
    ASSERT_TRUE(scene::DrawSceneTriangles(device, tris.data(), 1));
    ASSERT_TRUE(scene::DrawSceneTriangles(device, tris.data() + 3, 1));
    EXPECT_EQ(rec.Count("CreateVertexBuffer"), 1u);
    ASSERT_TRUE(scene::DrawSceneTriangles(device, tris.data(), 3));
    EXPECT_EQ(rec.Count("CreateVertexBuffer"), 2u);
    EXPECT_FALSE(scene::DrawSceneTriangles(device, tris.data(), 0));
    const auto drawn = DrawnCorners(rec);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1][0].x, 3.0f);
    ASSERT_EQ(drawn[2].size(), 9u);
    EXPECT_EQ(drawn[2][8].x, 8.0f);
    EntityD3D* e = Mesh({"body"});
    ASSERT_TRUE(e->Draw());
    D3DPRESENT_PARAMETERS pp = renderer.presentParams;
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
}

TEST_F(SceneDrawing, LevelMeshSkipsEmptyAndCulledGroups) {
    std::vector<SceneVertex> v(6);
    const float p[6][3] = {{0, 0, 9000}, {1, 0, 9000}, {0, 1, 9000}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 6; ++i) v[i].x = p[i][0], v[i].y = p[i][1], v[i].z = p[i][2], v[i].u = v[i].v = 0;
    LevelMesh* m = scene->CreateLevelMesh(6, v.data(), Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    const int far[3] = {0, 1, 2}, near[3] = {3, 4, 5};
    scene->AddLevelMeshTriangles(m, "far", 1, far);
    scene->AddLevelMeshTriangles(m, "near", 1, near);
    // Drawing before the build draws nothing.
    rec.ClearLog();
    EXPECT_TRUE(m->Draw());
    EXPECT_EQ(rec.Count("DrawPrimitive"), 0u);
    ASSERT_TRUE(scene->BuildLevelMeshCollision(m, false));
    // The target one unit from the eye keeps the culling sphere about the eye:
    // the far group (9000 away) is culled, the near one is drawn.
    ASSERT_TRUE(renderer.SetCamera(Vec3{0, 0, -50}, Vec3{0, 0, -49}, Vec3{0, 1, 0}));
    rec.ClearLog();
    EXPECT_TRUE(m->Draw());
    EXPECT_EQ(rec.Count("DrawPrimitive"), 1u);
    scene->DestroyLevelMesh(m);

    // The first group is culled triangle by triangle: one corner near enough
    // keeps a triangle. Group 1 is never culled.
    std::vector<SceneVertex> w(7);
    const float q[7][3] = {{0, 0, 9000}, {1, 0, 9000}, {0, 1, 9000}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 9000}};
    for (int i = 0; i < 7; ++i) w[i].x = q[i][0], w[i].y = q[i][1], w[i].z = q[i][2], w[i].u = w[i].v = 0;
    m = scene->CreateLevelMesh(7, w.data(), Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    const int first[9] = {0, 1, 2, 0, 1, 3, 3, 4, 5};  // far, one corner near, near
    const int second[3] = {0, 1, 6};                   // far
    scene->AddLevelMeshTriangles(m, "first", 3, first);
    scene->AddLevelMeshTriangles(m, "second", 1, second);
    ASSERT_TRUE(scene->BuildLevelMeshCollision(m, false));
    rec.ClearLog();
    EXPECT_TRUE(m->Draw());
    std::vector<size_t> drawnTriangles;
    for (const d3d9rec::Call& c : rec.Calls())
        if (c.method == "DrawPrimitive") drawnTriangles.push_back(c.vertices.size() / (3 * sizeof(SceneVertex)));
    EXPECT_EQ(drawnTriangles, (std::vector<size_t>{2, 1}));
    scene->DestroyLevelMesh(m);
}

}  // namespace
