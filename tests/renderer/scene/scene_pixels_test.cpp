// The scene's drawing on real GL (SDL's offscreen driver) at 1024 x 768:
// a lit entity and a textured level mesh where the camera puts them, fog on
// both, the eight lights set and restored, and the shadow pass darkening.
// Pixel coordinates are Direct3D's (origin top-left); colours are checked
// within stated tolerances.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "EntityD3D.h"
#include "LevelMeshD3D.h"
#include "RendererD3D.h"
#include "RendererWindow.h"
#include "SceneD3D.h"
#include "d3d9_gl.h"
#include "renderer/device/DeviceTestSupport.h"

namespace {

constexpr char kTitle[] = "BrakkaScenePixels";
constexpr int kW = 1024;
constexpr int kH = 768;
constexpr D3DCOLOR kBack = 0xFF000000;

struct Rgb {
    int r, g, b;
};

class ScenePixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.Ready());
        ASSERT_TRUE(stage.SetStandardView());
        ASSERT_EQ(renderer.CreateScene(), 1);
        scene = static_cast<SceneD3D*>(renderer.SceneObject);
    }
    void TearDown() override {
        for (Entity* e : entities) scene->DestroyEntity(e);
        for (LevelMesh* m : meshes) scene->DestroyLevelMesh(m);
        renderer.DestroyScene();
    }

    // A red box 10 units wide at the origin: its front face (z = -5) covers
    // about 200 x 200 pixels around the centre of the screen.
    EntityD3D* RedBox() {
        scene->Color = 0xFFFF0000;
        EntityD3D* box = static_cast<EntityD3D*>(scene->CreateBox(10, 10, 10));
        entities.push_back(box);
        box->ResetTransform();
        box->SetGroupDiffuse("default", 1, 1, 1);
        return box;
    }
    // A directional light shining along +z, onto the box's front face.
    void FrontLight(int index) {
        ASSERT_TRUE(scene->CreateLight(LightDirectional, index));
        scene->SetLightDiffuse(1, 1, 1, index);
        scene->SetLightDirection(0, 0, 1, index);
        ASSERT_TRUE(scene->EnableLight(index));
    }
    // A level mesh: group 0 a small far-away quad (culled by distance), group 1
    // a wall of half size h at z = z, textured with one colour.
    LevelMeshD3D* Wall(float z, uint32_t texel, float h = 30) {
        const float q[8][3] = {{-1, 1, 5000}, {1, 1, 5000}, {-1, -1, 5000}, {1, -1, 5000},
                               {-h, h, z},    {h, h, z},    {-h, -h, z},    {h, -h, z}};
        std::vector<SceneVertex> v(8);
        for (int i = 0; i < 8; ++i) {
            v[i].x = q[i][0], v[i].y = q[i][1], v[i].z = q[i][2];
            v[i].u = (i % 2) ? 1.0f : 0.0f;
            v[i].v = ((i / 2) % 2) ? 1.0f : 0.0f;
            v[i].colour = 0xFFFFFFFF;
        }
        LevelMesh* m = scene->CreateLevelMesh(8, v.data(), Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1});
        meshes.push_back(m);
        // Clockwise on screen, as the scene's meshes are wound.
        const int far[6] = {0, 1, 2, 1, 3, 2};
        const int wall[6] = {4, 5, 6, 5, 7, 6};
        EXPECT_TRUE(scene->AddLevelMeshTriangles(m, "far", 2, far));
        EXPECT_TRUE(scene->AddLevelMeshTriangles(m, "wall", 2, wall));
        EXPECT_TRUE(scene->BuildLevelMeshCollisionOptimized(m));
        std::vector<uint32_t> pixels(16, texel);
        const std::string file = dir.Path("wall.bmp");
        EXPECT_TRUE(devtest::WriteBmp(file, 4, 4, pixels));
        EXPECT_TRUE(m->SetGroupTexture("wall", file.c_str(), 0));
        EXPECT_FALSE(m->SetGroupTexture("wall", dir.Path("missing.bmp").c_str(), 0));
        EXPECT_FALSE(m->SetGroupTexture("none", file.c_str(), 0));
        return static_cast<LevelMeshD3D*>(m);
    }
    void Begin() {
        ASSERT_TRUE(renderer.Clear(true, true, true, kBack));
        ASSERT_TRUE(renderer.BeginScene());
        scene->BeginEntityDrawing();
    }
    void End() {
        scene->EndEntityDrawing();
        ASSERT_TRUE(renderer.EndScene());
    }
    Rgb Pixel(int x, int y) {
        const testsupport::Rgba p = stage.Pixel(x, y);
        return Rgb{p.r, p.g, p.b};
    }
    static bool Near(Rgb a, Rgb b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

    devtest::TempWorkDir dir;  // before the renderer, whose log file goes there
    testsupport::RendererWindow stage{kTitle, kW, kH};
    RendererD3D& renderer = stage.renderer;
    SceneD3D* scene = nullptr;
    std::vector<Entity*> entities;
    std::vector<LevelMesh*> meshes;
};

TEST_F(ScenePixels, LitEntityAppearsWhereTheCameraPutsIt) {
    EntityD3D* box = RedBox();
    FrontLight(0);
    Begin();
    ASSERT_TRUE(box->Draw());
    End();
    // The front face: lit red at the centre and 80 pixels up; outside it, the
    // background (the face's half height is about 100 pixels).
    EXPECT_TRUE(Near(Pixel(512, 384), Rgb{255, 0, 0}, 8));
    EXPECT_TRUE(Near(Pixel(512, 304), Rgb{255, 0, 0}, 8));
    EXPECT_TRUE(Near(Pixel(512, 384 - 130), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(20, 20), Rgb{0, 0, 0}, 0));

    // Moved right by 20 units (about 400 pixels at that depth): the centre is
    // background, the new place is red.
    box->ResetTransform();
    box->Translate(20, 0, 0);
    Begin();
    ASSERT_TRUE(box->Draw());
    End();
    EXPECT_TRUE(Near(Pixel(512, 384), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(512 + 404, 384), Rgb{255, 0, 0}, 8));
}

// Two boxes of the same corners draw from one buffer on GL: both show where
// they stand, also after a device reset.
TEST_F(ScenePixels, BoxesSharingTheirCornersBothDrawAcrossAReset) {
    EntityD3D* left = RedBox();
    EntityD3D* right = RedBox();
    left->Translate(-20, 0, 0);
    right->Translate(20, 0, 0);
    FrontLight(0);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first frame" : "after the reset");
        Begin();
        ASSERT_TRUE(left->Draw());
        ASSERT_TRUE(right->Draw());
        End();
        EXPECT_TRUE(Near(Pixel(512 - 404, 384), Rgb{255, 0, 0}, 8));
        EXPECT_TRUE(Near(Pixel(512 + 404, 384), Rgb{255, 0, 0}, 8));
        EXPECT_TRUE(Near(Pixel(512, 384), Rgb{0, 0, 0}, 0));
        ASSERT_EQ(left->drawnGroups.size(), 1u);
        EXPECT_EQ(left->drawnGroups[0].buffer, right->drawnGroups[0].buffer);
        if (pass == 0) {
            D3DPRESENT_PARAMETERS pp = renderer.presentParams;
            ASSERT_EQ(renderer.device->Reset(&pp), D3D_OK);
            // What the renderer sends again after a reset of a lost device.
            ASSERT_TRUE(stage.SetStandardView());
            renderer.SetDepthTest(renderer.states.depthTest);
            renderer.SetCullMode(renderer.states.cullMode);
            renderer.SetShadeMode(renderer.states.shadeMode);
            renderer.SetBlending(renderer.states.blending);
            renderer.SetAlphaTest(renderer.states.alphaTest);
            renderer.SetLighting(renderer.states.lighting);
            scene->RestoreLights();
            renderer.SetTextureFilter(renderer.states.textureFilter);
        }
    }
}

// A group naming a vertex past the mesh's end is refused when added, so it
// cannot leave a group with nothing to draw, which would fail the whole draw.
TEST_F(ScenePixels, AMeshWithARefusedGroupDrawsItsOtherGroups) {
    renderer.SetLighting(false);
    // The corners of a cube 10 units wide; the front face (z = -5) faces the camera.
    std::vector<SceneVertex> v(8);
    for (int i = 0; i < 8; ++i) {
        v[i].x = (i & 1) ? 5.0f : -5.0f;
        v[i].y = (i & 2) ? -5.0f : 5.0f;
        v[i].z = (i & 4) ? 5.0f : -5.0f;
        v[i].u = v[i].v = 0;
        v[i].colour = 0xFFFF0000;
    }
    EntityD3D* mesh = static_cast<EntityD3D*>(scene->CreateMesh(8, v.data()));
    ASSERT_NE(mesh, nullptr);
    entities.push_back(mesh);
    const int outside[6] = {0, 1, 8, 1, 3, 9};  // no triangle inside the mesh
    EXPECT_FALSE(scene->AddMeshTriangles(mesh, "outside", 2, outside));
    const int front[6] = {0, 1, 2, 1, 3, 2};  // clockwise on screen
    ASSERT_TRUE(scene->AddMeshTriangles(mesh, "front", 2, front));
    ASSERT_TRUE(scene->FinishMeshAsConvexHull(mesh));
    mesh->ResetTransform();
    Begin();
    EXPECT_TRUE(mesh->Draw());
    End();
    EXPECT_TRUE(Near(Pixel(512, 384), Rgb{255, 0, 0}, 8));
    EXPECT_TRUE(Near(Pixel(20, 20), Rgb{0, 0, 0}, 0));
}

TEST_F(ScenePixels, TexturedLevelMeshDrawsPastACulledFirstGroup) {
    renderer.SetLighting(false);
    LevelMeshD3D* wall = Wall(10, 0xFF00C000);
    Begin();
    // Group 0 lies beyond the far plane's sphere and is skipped; the wall still draws.
    EXPECT_TRUE(wall->Draw());
    End();
    EXPECT_TRUE(Near(Pixel(512, 384), Rgb{0, 0xC0, 0}, 6));
    EXPECT_TRUE(Near(Pixel(100, 384), Rgb{0, 0xC0, 0}, 6));
    // Beyond the wall's edge (x = 30 at depth 60 is about 454 pixels out).
    EXPECT_TRUE(Near(Pixel(512 - 454 - 20, 384), Rgb{0, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(512 + 454 + 20, 384), Rgb{0, 0, 0}, 0));

    // A level mesh with no collision yet draws nothing and does not fail.
    SceneVertex v{};
    v.x = v.y = v.z = v.u = v.v = 0;
    LevelMesh* unbuilt = scene->CreateLevelMesh(1, &v, Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1});
    meshes.push_back(unbuilt);
    Begin();
    EXPECT_TRUE(unbuilt->Draw());
    End();
}

TEST_F(ScenePixels, FogAppliesToEntitiesAndLevelMeshes) {
    EntityD3D* box = RedBox();
    box->Translate(-15, 0, 0);
    FrontLight(0);
    LevelMeshD3D* wall = Wall(20, 0xFF00FF00, 4);
    // Linear fog from 10 to 80 in blue: the box's face at depth 45 keeps about
    // half its colour, the small wall at depth 70 about a seventh. The
    // tolerance covers fog by depth and fog by distance from the eye.
    ASSERT_TRUE(renderer.SetFog(true, 1, 10, 80, 0, 0xFF0000FF));
    Begin();
    renderer.SetLighting(false);
    ASSERT_TRUE(wall->Draw());
    renderer.SetLighting(true);
    ASSERT_TRUE(box->Draw());
    End();
    Rgb face = Pixel(210, 384);
    EXPECT_NEAR(face.r, 255 * 0.5, 25);
    EXPECT_NEAR(face.b, 255 * 0.5, 25);
    EXPECT_EQ(face.g, 0);
    Rgb w = Pixel(512, 384);
    EXPECT_NEAR(w.g, 255 / 7.0, 20);
    EXPECT_NEAR(w.b, 255 * 6 / 7.0, 20);
    // Without fog the same pixels show their own colours.
    renderer.SetFog(false, 1, 10, 80, 0, 0);
    Begin();
    renderer.SetLighting(false);
    ASSERT_TRUE(wall->Draw());
    renderer.SetLighting(true);
    ASSERT_TRUE(box->Draw());
    End();
    EXPECT_TRUE(Near(Pixel(210, 384), Rgb{255, 0, 0}, 8));
    EXPECT_TRUE(Near(Pixel(512, 384), Rgb{0, 255, 0}, 8));
}

TEST_F(ScenePixels, EightLightsAreSetAndRestored) {
    EntityD3D* box = RedBox();
    for (int i = 0; i < kLightCount; ++i) {
        ASSERT_TRUE(scene->CreateLight(i == 0 ? LightDirectional : LightPoint, i));
        scene->SetLightDiffuse(i == 0 ? 1.0f : 0.0f, 0, 0, i);
        scene->SetLightDirection(0, 0, 1, i);
        scene->SetLightPosition(0, 0, -100, i);
        scene->SetLightRangeAndCone(1000, 0.5f, 1.0f, i);
        ASSERT_TRUE(scene->EnableLight(i));
    }
    EXPECT_FALSE(scene->CreateLight(LightPoint, 8));
    EXPECT_FALSE(scene->CreateLight(LightPoint, 3));
    for (int i = 0; i < kLightCount; ++i) {
        BOOL on = FALSE;
        renderer.device->GetLightEnable(i, &on);
        EXPECT_TRUE(on) << i;
    }
    EXPECT_FLOAT_EQ(scene->ShadowDirection().z, 1);

    auto draw = [&]() {
        Begin();
        ASSERT_TRUE(box->Draw());
        End();
    };
    draw();
    EXPECT_TRUE(Near(Pixel(512, 384), Rgb{255, 0, 0}, 8));
    // Light 0 off: the face goes dark; restoring brings every slot back on.
    ASSERT_TRUE(scene->DisableLight(0));
    draw();
    EXPECT_TRUE(Near(Pixel(512, 384), Rgb{0, 0, 0}, 2));
    scene->RestoreLights();
    draw();
    EXPECT_TRUE(Near(Pixel(512, 384), Rgb{255, 0, 0}, 8));
    // A setter reaches the device only with the next enable.
    scene->SetLightDiffuse(0, 0, 1, 0);
    draw();
    EXPECT_TRUE(Near(Pixel(512, 384), Rgb{255, 0, 0}, 8));
    ASSERT_TRUE(scene->EnableLight(0));
    draw();
    EXPECT_TRUE(Near(Pixel(512, 384), Rgb{0, 0, 0}, 2));
    // A deleted light stays lit on the device and is no longer restored.
    scene->DeleteLight(0);
    EXPECT_FALSE(scene->EnableLight(0));
    EXPECT_FALSE(scene->DisableLight(0));
    BOOL on = FALSE;
    renderer.device->GetLightEnable(0, &on);
    EXPECT_TRUE(on);
}

TEST_F(ScenePixels, ShadowPassDarkensBehindTheCasterAndRestoresStates) {
    renderer.SetLighting(false);
    LevelMeshD3D* wall = Wall(20, 0xFFC0C0C0);
    EntityD3D* box = RedBox();
    Begin();
    ASSERT_TRUE(wall->Draw());
    End();
    const Rgb lit = Pixel(512 + 150, 384 + 150);
    // A light from the upper left behind the camera throws the box's shadow
    // down and to the right onto the wall.
    box->BuildShadowVolume(0.4f, -0.4f, 1);
    const int cull = renderer.GetCullMode(), shade = renderer.GetShadeMode();
    const bool depth = renderer.GetDepthTest(), lighting = renderer.GetLighting(), blend = renderer.GetBlending();
    scene->DrawShadows();
    EXPECT_EQ(renderer.GetCullMode(), cull);
    EXPECT_EQ(renderer.GetShadeMode(), shade);
    EXPECT_EQ(renderer.GetDepthTest(), depth);
    EXPECT_EQ(renderer.GetLighting(), lighting);
    EXPECT_EQ(renderer.GetBlending(), blend);
    EXPECT_EQ(box->volumeReady, 0);
    // The box itself was drawn by the pass; the wall down and right of it is
    // darker than before; the far corner of the wall is untouched.
    const Rgb shadowed = Pixel(512 + 150, 384 + 150);
    EXPECT_LT(shadowed.r + shadowed.g + shadowed.b, lit.r + lit.g + lit.b - 60);
    EXPECT_TRUE(Near(Pixel(512 - 250, 384 - 250), lit, 6));
}

// The shadow pass puts the blending back as it found it: on or off, with the
// factors SetBlendMode chose as well as those of SetBlending, as GL has them.
TEST_F(ScenePixels, ShadowPassKeepsTheBlendFactorsItFound) {
    struct Case {
        const char* name;
        bool blendMode;  // SetBlendMode(true, mode), then SetBlending(false) when not on; else SetBlending(on)
        bool on;
        int mode;
        GLint src, dst;
    };
    const Case cases[] = {
        {"blend mode 0", true, true, 0, GL_SRC_ALPHA, GL_ONE},
        {"blend mode 1", true, true, 1, GL_SRC_ALPHA, GL_DST_COLOR},
        {"blending on", false, true, 0, GL_SRC_ALPHA, GL_DST_COLOR},
        {"blend mode 0, then blending off", true, false, 0, GL_SRC_ALPHA, GL_ONE},
        {"blend mode 1, then blending off", true, false, 1, GL_SRC_ALPHA, GL_DST_COLOR},
    };
    EntityD3D* box = RedBox();
    for (const Case& c : cases) {
        if (c.blendMode) {
            renderer.SetBlendMode(true, c.mode);
            if (!c.on) renderer.SetBlending(false);  // the factors stay
        } else {
            renderer.SetBlending(c.on);
        }
        box->BuildShadowVolume(0.4f, -0.4f, 1);
        scene->DrawShadows();
        EXPECT_EQ(renderer.GetBlending(), c.on) << c.name;
        D3D9GL_MakeCurrent(renderer.device);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.on) << c.name;
        EXPECT_EQ(src, c.src) << c.name;
        EXPECT_EQ(dst, c.dst) << c.name;
    }
}

}  // namespace
