// PrimitiveDrawerD3D on the recording double: builders, the sprite matrix,
// texture slots, sprite draws and their failure paths, and the primitive
// draws with their hand-overs, counts and thick geometry (read back from the
// vertices the device was given).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DeviceTestSupport.h"
#include "PrimitiveDrawerD3D.h"
#include "RendererD3D.h"
#include "RendererWindow.h"
#include "d3d9_recording.h"

namespace {

using Texts = std::vector<std::string>;

// Runs the primitive drawer against a recording Direct3D device, so that tests can compare the
// calls and vertices the device was given instead of looking at pixels. SetUp installs the
// recorder, initialises the renderer, has it create the drawer, calls Begin and then clears the
// log, so the log of a test starts with that test's own calls. Vertices read back from
// DrawPrimitiveUP are projected with the renderer's current viewport, projection and view, which
// puts world-space and screen-space geometry into the same pixel units. ThickDrawerTest builds on
// the same fixture with screen space switched on, for shapes widened by LineWidth.
class DrawerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec.Install();
        ASSERT_TRUE(testsupport::InitializeWithStandardView(renderer));
        ASSERT_EQ(renderer.CreateDrawer(), 1);
        drawer = static_cast<PrimitiveDrawerD3D*>(renderer.DrawerObject);
        drawer->Begin();
        rec.ClearLog();
    }
    // Undoes SetUp in reverse: the drawer goes before the device it draws on, and the recorder is
    // removed last. DestructorReleasesEverySlot has already destroyed the drawer by the time this
    // runs, so DestroyDrawer must accept being called again.
    void TearDown() override {
        renderer.DestroyDrawer();
        renderer.Shutdown();
        rec.Uninstall();
    }
    // The positions of the vertices of a recorded draw, in screen pixels.
    std::vector<D3DXVECTOR3> ScreenPositions(const d3d9rec::Call& draw) {
        std::vector<D3DXVECTOR3> out;
        // The position is the first 12 bytes, three floats, of both the 28-byte DrawVertex and the
        // 36-byte SpriteVertex, so the recorded stride lets one loop read either. Four sprite
        // vertices take 144 bytes and are read at 0, 36, 72 and 108.
        for (size_t at = 0; at + 12 <= draw.vertices.size(); at += draw.stride) {
            D3DXVECTOR3 p;
            std::memcpy(&p, draw.vertices.data() + at, 12);
            D3DXVECTOR3 s;
            // The null world matrix counts as identity. The result is therefore right for draws
            // made while the world is identity, and would miss the sprite matrix of a world-space
            // sprite.
            D3DXVec3Project(&s, &p, &renderer.appliedViewport, &renderer.projection, &renderer.view, nullptr);
            out.push_back(s);
        }
        return out;
    }
    // The list is returned by value, so Draws().at(0) dies at the end of its statement. Copy the
    // call or its bytes; do not keep a pointer into it.
    std::vector<d3d9rec::Call> Draws() { return rec.CallsTo("DrawPrimitiveUP"); }
    // Asks the device and not the drawer, so a format that was left behind after a failed draw
    // shows up here.
    DWORD Fvf() {
        DWORD f = 0;
        renderer.device->GetFVF(&f);
        return f;
    }
    bool WorldIsIdentity() {
        D3DMATRIX m;
        renderer.device->GetTransform(D3DTS_WORLD, &m);
        // D3DXMATRIX adds functions but no data to D3DMATRIX, so the cast reads the same 16
        // floats.
        return D3DXMatrixIsIdentity(reinterpret_cast<D3DXMATRIX*>(&m)) != FALSE;
    }

    devtest::TempWorkDir dir;
    d3d9rec::Recorder& rec = d3d9rec::Recorder::Get();
    RendererD3D renderer{nullptr};
    // Borrowed from the renderer that created it; not to be used after DestroyDrawer.
    PrimitiveDrawerD3D* drawer = nullptr;
};

// ---- builders and the sprite matrix -----------------------------------------------

TEST_F(DrawerTest, BuildersWritePositionAndColourOnly) {
    // The builders read Color when they run, so it has to be set before them.
    drawer->Color = 0x80112233;
    DrawVertex v[4];
    ASSERT_TRUE(drawer->MakePoint(1, 2, 3, v));
    EXPECT_EQ(v[0].colour, 0x80112233u);
    EXPECT_EQ(v[0].nz, -1.0f);
    ASSERT_TRUE(drawer->MakeRect2D(1, 2, 3, 4, v));
    // The arguments are two opposite corners, (1, 2) and (3, 4). The vertices come out row by row,
    // 0 and 1 sharing the first y, 2 and 3 the second, which is the order a two-triangle strip
    // needs. The 2D builders supply the depth of 0.1 themselves.
    const float expected[4][3] = {{1, 2, 0.1f}, {3, 2, 0.1f}, {1, 4, 0.1f}, {3, 4, 0.1f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].z, expected[i][2]);
    }
    ASSERT_TRUE(drawer->MakeLine2D(5, 6, 7, 8, v));
    EXPECT_EQ(v[1].x, 7.0f);
    EXPECT_EQ(v[1].z, 0.1f);
    EXPECT_EQ(rec.Calls().size(), 0u);  // builders never reach the device
}

TEST_F(DrawerTest, CircleBuilder) {
    DrawVertex v[8];
    // Six vertices are the centre and five rim points, which makes four segments of 90 degrees.
    // The last rim point repeats the first, otherwise the fan would stay open by one segment.
    ASSERT_TRUE(drawer->MakeCircle(10, 20, 0.5f, 4, 6, v));
    EXPECT_EQ(v[0].x, 10.0f);
    EXPECT_EQ(v[0].y, 20.0f);
    const float expected[5][2] = {{10, 24}, {6, 20}, {10, 16}, {14, 20}, {10, 24}};  // 90, 180, 270, 360, 450 degrees
    for (int i = 1; i < 6; ++i) {
        EXPECT_NEAR(v[i].x, expected[i - 1][0], 1e-4) << i;
        EXPECT_NEAR(v[i].y, expected[i - 1][1], 1e-4) << i;
        EXPECT_EQ(v[i].z, 0.5f);
    }
    // Counts that make no fan write nothing.
    DrawVertex guard[3];
    guard[0].x = guard[1].x = 99.0f;
    // One triangle takes the centre and two rim points, so 2 is the nearest count that cannot make
    // a fan.
    EXPECT_FALSE(drawer->MakeCircle(0, 0, 0, 4, 2, guard));
    EXPECT_FALSE(drawer->MakeCircle2D(0, 0, 4, 0, guard));
    EXPECT_FALSE(drawer->MakeCircle2D(0, 0, 4, -3, guard));
    EXPECT_EQ(guard[0].x, 99.0f);
    EXPECT_EQ(guard[1].x, 99.0f);
}

// The drawer draws on the device of the renderer that made it. AttachRenderer
// naming another renderer, even one with a device of its own, or none, leaves
// it without a device; naming its maker again gives that back.
TEST_F(DrawerTest, AttachRendererKeepsOnlyTheRendererThatMadeIt) {
    RendererD3D other{nullptr};
    ASSERT_EQ(other.Initialize("Brakka", 640, 480, 0x40, true, true, 0, 0), 1);
    Renderer* maker = &renderer;
    Renderer* stranger = &other;
    Renderer* none = nullptr;
    struct Case {
        const char* name;
        // The address of a variable that holds a renderer, so there are two ways to name none: a
        // variable holding null, and no variable at all.
        Renderer** owner;
        bool draws;
    };
    // The order matters. The maker comes once after the stranger and once after both empty forms,
    // so each time the drawer has to regain a device it had just lost.
    const Case cases[] = {{"another renderer", &stranger, false},
                          {"its maker", &maker, true},
                          {"no renderer", &none, false},
                          {"no variable", nullptr, false},
                          {"its maker again", &maker, true}};
    DrawVertex v[2];
    drawer->MakeLine(0, 0, 0, 1, 1, 0, v);
    for (const Case& c : cases) {
        drawer->AttachRenderer(c.owner);
        rec.ClearLog();
        EXPECT_EQ(drawer->DrawLines(1, v), c.draws) << c.name;
        EXPECT_EQ(Draws().size(), c.draws ? 1u : 0u) << c.name;
    }
    // TearDown knows nothing of this second renderer, so it is shut down here, while the recorder
    // is still installed.
    other.Shutdown();
}

TEST_F(DrawerTest, SpriteMatrixStartsAsIdentityAndRotationSums) {
    PrimitiveDrawerD3D fresh;
    EXPECT_TRUE(D3DXMatrixIsIdentity(&fresh.spriteMatrix));
    drawer->ResetSpriteTransform();
    drawer->RotateSprite(0, 0, 0);
    // The three values add up to 0, and that is why the matrix stays the identity; a turn about x
    // followed by one about y would have changed it.
    drawer->RotateSprite(1, -1, 0);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&drawer->spriteMatrix));
    struct Case {
        float x, y, z;
        float angle;
    };
    // Both signs are tried, so an angle that lost its sign on the way would fail the first case.
    const Case cases[] = {{0, -0.5f, 0, -0.5f}, {0, 0.5f, 0, 0.5f}};
    for (const Case& c : cases) {
        drawer->ResetSpriteTransform();
        drawer->RotateSprite(c.x, c.y, c.z);
        D3DXMATRIX expected;
        D3DXMatrixRotationY(&expected, c.angle);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(drawer->spriteMatrix.m[i][j], expected.m[i][j], 1e-6);
    }
    // Translate then scale: the scale applies after the translation.
    drawer->ResetSpriteTransform();
    drawer->TranslateSprite(1, 2, 3);
    drawer->ScaleSprite(2, 2, 2);
    // Translation sits in the bottom row and each step multiplies on the right, so the scale
    // doubles the offsets already there: 1 becomes 2 and 3 becomes 6. Scaling first would have
    // left 1 and 3.
    EXPECT_EQ(drawer->spriteMatrix._41, 2.0f);
    EXPECT_EQ(drawer->spriteMatrix._43, 6.0f);
}

// ---- textures ----------------------------------------------------------------------

TEST_F(DrawerTest, TextureSlotsLoadThroughATemporary) {
    std::string red = dir.Path("red.bmp"), green = dir.Path("green.bmp");
    ASSERT_TRUE(devtest::WriteBmp(red, 4, 4, std::vector<uint32_t>(16, 0xFF0000)));
    ASSERT_TRUE(devtest::WriteBmp(green, 8, 2, std::vector<uint32_t>(16, 0x00FF00)));
    ASSERT_TRUE(drawer->LoadTexture(red.c_str(), 5));
    // Kept for comparing addresses only. The next successful load into slot 5 releases this
    // texture, after which the pointer must not be followed.
    IDirect3DTexture9* first = drawer->textures[5];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rec.LiveTextures(), 1);
    // A failed load leaves the slot as it was.
    EXPECT_FALSE(drawer->LoadTexture(dir.Path("missing.bmp").c_str(), 5));
    EXPECT_EQ(drawer->textures[5], first);
    // A load into the occupied slot releases the old texture.
    ASSERT_TRUE(drawer->LoadTextureKeyed(green.c_str(), 0x00FF00, 5));
    // The addresses are sure to differ because the new texture is made while the old one still
    // lives. Releasing first could hand out the same address again.
    EXPECT_NE(drawer->textures[5], first);
    // Still one: the replaced texture was released, not leaked.
    EXPECT_EQ(rec.LiveTextures(), 1);
    // The two images differ in size, 4 by 4 and 8 by 2, so the size shows which of them slot 5 now
    // holds.
    D3DSURFACE_DESC desc;
    drawer->textures[5]->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 2u);
    // Ids outside 0..999 are refused and touch nothing.
    EXPECT_FALSE(drawer->LoadTexture(red.c_str(), 1000));
    EXPECT_FALSE(drawer->LoadTexture(red.c_str(), -1));
    EXPECT_FALSE(drawer->BindTexture(1000));
    EXPECT_FALSE(drawer->BindTexture(-5));
    drawer->ReleaseTexture(-1);
    drawer->ReleaseTexture(1000);
    EXPECT_EQ(drawer->TextureAt(1000), nullptr);
    EXPECT_EQ(rec.LiveTextures(), 1);
    drawer->ReleaseTexture(5);
    drawer->ReleaseTexture(5);  // empty: nothing
    EXPECT_EQ(rec.LiveTextures(), 0);
    // Image information without loading.
    uint32_t w = 0, h = 0, d = 0;
    ASSERT_TRUE(drawer->GetImageInfo(green.c_str(), &w, &h, &d));
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 2u);
    // This is the depth of a volume image, which is 1 for a flat picture, and not its bits per
    // pixel.
    EXPECT_EQ(d, 1u);
    // A marker value: a failed query has to leave the caller's variables as they were.
    w = 7;
    EXPECT_FALSE(drawer->GetImageInfo(dir.Path("missing.bmp").c_str(), &w, &h, &d));
    EXPECT_EQ(w, 7u);
}

TEST_F(DrawerTest, DestructorReleasesEverySlot) {
    std::string red = dir.Path("red.bmp");
    ASSERT_TRUE(devtest::WriteBmp(red, 2, 2, std::vector<uint32_t>(4, 0xFF0000)));
    ASSERT_TRUE(drawer->LoadTexture(red.c_str(), 0));
    // Slots 0 and 999 are the two ends of the table, so a release loop that stops one short at
    // either end leaves a texture alive.
    ASSERT_TRUE(drawer->LoadTexture(red.c_str(), 999));
    EXPECT_EQ(rec.LiveTextures(), 2);
    renderer.DestroyDrawer();
    EXPECT_EQ(rec.LiveTextures(), 0);
}

// ---- sprites ---------------------------------------------------------------------

TEST_F(DrawerTest, WorldSpriteSequence) {
    drawer->ResetSpriteTransform();
    drawer->TranslateSprite(1, 2, 3);
    // Slot 7 was not loaded. An empty slot does not stop the draw; it binds no texture, which is
    // why the bind and the unbind look alike in the log below.
    ASSERT_TRUE(drawer->DrawSprite(4, 2, 7));
    // The draw sets format, world matrix and texture, draws, then undoes them in reverse order.
    // The primitive draws set neither format nor world themselves, so they rely on the sprite draw
    // putting both back.
    EXPECT_EQ(rec.Texts(), (Texts{"SetFVF(0x152)", "SetTransform(D3DTS_WORLD, ptr)", "SetTexture(0, null)",
                                  "DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 36)", "SetTexture(0, null)",
                                  "SetTransform(D3DTS_WORLD, ptr)", "SetFVF(0x52)"}));
    // The quad is centred on the sprite's origin: a width of 4 and a height of 2 give corners from
    // (-2, 1) to (2, -1).
    auto draw = Draws().at(0);
    ASSERT_EQ(draw.vertices.size(), 4u * sizeof(SpriteVertex));
    SpriteVertex v[4];
    std::memcpy(v, draw.vertices.data(), sizeof v);
    // World y grows upwards: corner 0 is the top-left, with texture coordinate (0, 0).
    EXPECT_EQ(v[0].x, -2.0f);
    EXPECT_EQ(v[0].y, 1.0f);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[0].v, 0.0f);
    EXPECT_EQ(v[3].x, 2.0f);
    EXPECT_EQ(v[3].y, -1.0f);
    EXPECT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[3].v, 1.0f);
    EXPECT_EQ(v[2].colour, 0xFFFFFFFFu);
    EXPECT_EQ(rec.CallsTo("SetTransform")[0].matrix._42, 2.0f);  // the sprite matrix
    EXPECT_TRUE(WorldIsIdentity());
}

TEST_F(DrawerTest, SpriteFailurePathsRestoreFormatAndWorld) {
    struct Case {
        const char* method;
        // Which call of that method within one sprite draw fails; the first SetTexture is the bind
        // and the second the unbind.
        int nth;
    };
    const Case cases[] = {
        {"SetTransform", 1},     // the sprite matrix
        {"SetTexture", 1},       // the bind
        {"DrawPrimitiveUP", 1},  // the draw
        {"SetTexture", 2},       // the unbind
        {"SetTransform", 2},     // back to identity
    };
    for (const Case& c : cases) {
        drawer->Begin();
        drawer->ResetSpriteTransform();
        drawer->TranslateSprite(5, 5, 5);
        // Armed after Begin and the matrix calls, so that nothing but the draw itself can run into
        // the failure.
        rec.FailCall(c.method, c.nth);
        EXPECT_FALSE(drawer->DrawSprite(1, 1, 3)) << c.method << c.nth;
        EXPECT_EQ(Fvf(), kDrawVertexFvf) << c.method << c.nth;
        // When the reset to identity is itself the failing call, the device keeps the sprite
        // matrix, so the world cannot be checked in that case.
        if (!(c.nth == 2 && std::string(c.method) == "SetTransform")) {
            EXPECT_TRUE(WorldIsIdentity()) << c.method << c.nth;
        }
        // A pointer value no texture has, so the null expected below must have been written by
        // GetTexture.
        IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
        renderer.device->GetTexture(0, &bound);
        EXPECT_EQ(bound, nullptr) << c.method << c.nth;
        rec.Reset();
    }
}

TEST_F(DrawerTest, ScreenSpaceSpriteAt2DCoversItsRectangle) {
    drawer->SetScreenSpace(true);
    EXPECT_TRUE(drawer->ScreenSpace);
    drawer->ResetSpriteTransform();
    // The rotation is there to be ignored: the corners below are those of the unrotated rectangle,
    // and the matrix must still hold the rotation afterwards.
    drawer->RotateSprite(0, 0, 0.7f);
    D3DXMATRIX before = drawer->spriteMatrix;
    ASSERT_TRUE(drawer->DrawSpriteAt2D(10, 20, 100, 50, 0));
    EXPECT_TRUE(drawer->spriteMatrix == before);
    EXPECT_EQ(rec.Count("SetTransform"), 1u);  // only the identity at the end: screen space keeps the world
    auto s = ScreenPositions(Draws().at(0));
    ASSERT_EQ(s.size(), 4u);
    // The arguments are left, top, width and height, so the far edges are 10 + 100 = 110 and 20 +
    // 50 = 70.
    const float expected[4][2] = {{10, 20}, {110, 20}, {10, 70}, {110, 70}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s[i].x, expected[i][0], 1e-2) << i;
        EXPECT_NEAR(s[i].y, expected[i][1], 1e-2) << i;
        EXPECT_NEAR(s[i].z, 0.1f, 1e-4) << i;
    }
    SpriteVertex v[4];
    std::memcpy(v, Draws().at(0).vertices.data(), sizeof v);
    EXPECT_EQ(v[0].v, 0.0f);  // the image's top row at the top
    EXPECT_EQ(v[2].v, 1.0f);
    rec.ClearLog();
    ASSERT_TRUE(drawer->DrawSpriteRegion(10, 10, 0, 0, 0.5f, 0.5f, 0));
    std::memcpy(v, Draws().at(0).vertices.data(), sizeof v);
    // The last corner carries the far end of the region instead of 1, so the sprite shows the
    // upper left quarter of the image.
    EXPECT_EQ(v[3].u, 0.5f);
    EXPECT_EQ(v[3].v, 0.5f);
}

// ---- primitive draws -----------------------------------------------------------------

TEST_F(DrawerTest, CountsThatDrawNothingAreRefused) {
    // Left without values, since every draw below must be refused before it reads a vertex.
    DrawVertex v[8];
    struct Case {
        const char* name;
        bool (*draw)(PrimitiveDrawer*, const DrawVertex*);
    };
    // Most draws count shapes and are refused below 1. DrawPolyline and DrawFan count vertices, so
    // their limits are the 2 that make a line and the 3 that make a triangle.
    const Case cases[] = {
        {"points 0", [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawPoints(0, v); }},
        {"points -1", [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawPoints(-1, v); }},
        {"lines 0", [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawLines(0, v); }},
        {"outlines -2", [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawRectOutlines(-2, v); }},
        {"rects 0", [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawRects(0, v); }},
        {"wire 0", [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawTrianglesWire(0, v); }},
        {"triangles -1", [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawTriangles(-1, v); }},
        {"polyline 1", [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawPolyline(1, v); }},
        {"polyline 0", [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawPolyline(0, v); }},
        {"fan 2", [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawFan(2, v); }},
        {"null", [](PrimitiveDrawer* d, const DrawVertex*) { return d->DrawLines(1, nullptr); }},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.draw(drawer, v)) << c.name;
    // The whole log is empty, so a refused draw does not change any device state either.
    EXPECT_EQ(rec.Calls().size(), 0u);
}

TEST_F(DrawerTest, ThinDrawsTable) {
    DrawVertex v[8];
    // x equals the index, which lets the outline check below tell which corner was copied where.
    // Eight vertices are enough for the largest case, two rectangles of four.
    for (int i = 0; i < 8; ++i) drawer->MakePoint((float)i, (float)(i * 2), 0.5f, &v[i]);
    struct Case {
        const char* name;
        bool (*draw)(PrimitiveDrawer*, const DrawVertex*);
        Texts expected;
    };
    // The device counts primitives, not vertices: a polyline of 3 has 3 - 1 = 2 segments and a fan
    // of 6 has 6 - 2 = 4 triangles. Outlines and rectangles are strips, and separate strips cannot
    // share a call, so two shapes take two calls. An outline is 4 segments over 5 vertices.
    const Case cases[] = {
        {"points",
         [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawPoints(3, v); },
         {"DrawPrimitiveUP(D3DPT_POINTLIST, 3, 28)"}},
        {"lines",
         [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawLines(2, v); },
         {"DrawPrimitiveUP(D3DPT_LINELIST, 2, 28)"}},
        {"outlines",
         [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawRectOutlines(2, v); },
         {"DrawPrimitiveUP(D3DPT_LINESTRIP, 4, 28)", "DrawPrimitiveUP(D3DPT_LINESTRIP, 4, 28)"}},
        {"rects",
         [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawRects(2, v); },
         {"DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 28)", "DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 28)"}},
        {"wire",
         [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawTrianglesWire(2, v); },
         {"SetRenderState(D3DRS_FILLMODE, 2)", "DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, 28)",
          "SetRenderState(D3DRS_FILLMODE, 3)"}},
        {"triangles",
         [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawTriangles(2, v); },
         {"DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, 28)"}},
        {"polyline",
         [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawPolyline(3, v); },
         {"DrawPrimitiveUP(D3DPT_LINESTRIP, 2, 28)"}},
        {"fan",
         [](PrimitiveDrawer* d, const DrawVertex* v) { return d->DrawFan(6, v); },
         {"DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 4, 28)"}},
    };
    for (const Case& c : cases) {
        rec.ClearLog();
        EXPECT_TRUE(c.draw(drawer, v)) << c.name;
        EXPECT_EQ(rec.Texts(), c.expected) << c.name;
    }
    // The outline visits corners 0, 1, 3, 2 and 0 again; the polyline reads 3 vertices.
    rec.ClearLog();
    drawer->DrawRectOutlines(1, v);
    DrawVertex loop[5];
    std::memcpy(loop, Draws().at(0).vertices.data(), sizeof loop);
    EXPECT_EQ(loop[2].x, 3.0f);
    EXPECT_EQ(loop[3].x, 2.0f);
    EXPECT_EQ(loop[4].x, 0.0f);
    rec.ClearLog();
    drawer->DrawPolyline(3, v);
    EXPECT_EQ(Draws().at(0).vertices.size(), 3u * sizeof(DrawVertex));
}

TEST_F(DrawerTest, HandOversHappenOncePerCall) {
    DrawVertex v[4];
    drawer->MakeRect2D(0, 0, 10, 10, v);
    // Wireframe sends rectangles to the outlines, and point fill sends outlines to the rectangles.
    // With both flags on, a hand-over that looked at the flags again would bounce between the two
    // without end, so each may happen once per call.
    renderer.SetWireframe(true);
    renderer.SetPointFill(true);
    rec.ClearLog();
    EXPECT_TRUE(drawer->DrawRects(1, v));  // to the outlines, which stay outlines
    EXPECT_EQ(rec.Texts("DrawPrimitiveUP"), (Texts{"DrawPrimitiveUP(D3DPT_LINESTRIP, 4, 28)"}));
    rec.ClearLog();
    EXPECT_TRUE(drawer->DrawRectOutlines(1, v));  // to the rectangles, which stay rectangles
    EXPECT_EQ(rec.Texts("DrawPrimitiveUP"), (Texts{"DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 28)"}));
    rec.ClearLog();
    EXPECT_TRUE(drawer->DrawTrianglesWire(1, v));  // point fill: filled
    // The log is not filtered here: with point fill on, the triangles go out without a change of
    // fill mode.
    EXPECT_EQ(rec.Texts(), (Texts{"DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, 28)"}));
    rec.ClearLog();
    EXPECT_TRUE(drawer->DrawPolyline(4, v));  // point fill: a fan
    EXPECT_EQ(rec.Texts(), (Texts{"DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, 28)"}));
}

TEST_F(DrawerTest, WireTrianglesPutTheWireframeFlagBack) {
    DrawVertex v[3];
    drawer->MakeTriangle2D(0, 0, 1, 0, 0, 1, v);
    for (bool before : {false, true}) {
        // A failed draw must not return before the flag is restored, and a flag that was already
        // on must not come back as off, hence all four combinations.
        for (bool fail : {false, true}) {
            renderer.SetWireframe(before);
            if (fail) rec.FailCall("DrawPrimitiveUP");
            EXPECT_EQ(drawer->DrawTrianglesWire(1, v), !fail);
            EXPECT_EQ(renderer.GetWireframe(), before);
        }
    }
}
// The world forms of the sprite draws: where the quad's corners lie (in the
// sprite's own frame) and the world matrix it is drawn with.
TEST_F(DrawerTest, WorldSpriteFormsTable) {
    struct Case {
        const char* name;
        std::function<bool(PrimitiveDrawerD3D*)> draw;
        float z;             // the corners' depth
        D3DXVECTOR3 origin;  // the world matrix's translation
    };
    // DrawSpriteZ puts its depth of 5 into the vertices and leaves the matrix alone. DrawSpriteAt
    // takes the lower left corner and replaces the translation instead of adding to it: 10 + 4 / 2
    // = 12, 20 + 2 / 2 = 21, and 30 as given.
    const Case cases[] = {
        {"DrawSpriteZ", [](PrimitiveDrawerD3D* d) { return d->DrawSpriteZ(4, 2, 5, 7); }, 5, {1, 2, 3}},
        {"DrawSprite", [](PrimitiveDrawerD3D* d) { return d->DrawSprite(4, 2, 7); }, 0, {1, 2, 3}},
        {"DrawSpriteAt", [](PrimitiveDrawerD3D* d) { return d->DrawSpriteAt(10, 20, 30, 4, 2, 7); }, 0, {12, 21, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawer->ResetSpriteTransform();
        drawer->TranslateSprite(1, 2, 3);
        rec.ClearLog();
        ASSERT_TRUE(c.draw(drawer));
        auto draw = Draws().at(0);
        ASSERT_EQ(draw.vertices.size(), 4u * sizeof(SpriteVertex));
        SpriteVertex v[4];
        std::memcpy(v, draw.vertices.data(), sizeof v);
        EXPECT_EQ(v[0].x, -2.0f);
        EXPECT_EQ(v[0].y, 1.0f);
        EXPECT_EQ(v[0].z, c.z);
        EXPECT_EQ(v[3].x, 2.0f);
        EXPECT_EQ(v[3].y, -1.0f);
        EXPECT_EQ(v[3].z, c.z);
        const D3DMATRIX m = rec.CallsTo("SetTransform").at(0).matrix;  // a copy: the list is a temporary
        EXPECT_EQ(m._41, c.origin.x);
        EXPECT_EQ(m._42, c.origin.y);
        EXPECT_EQ(m._43, c.origin.z);
        // The sprite matrix is the caller's again afterwards.
        rec.ClearLog();
        ASSERT_TRUE(drawer->DrawSprite(1, 1, 7));
        // After DrawSpriteAt has drawn with 12 here, 1 shows that its translation was temporary
        // and did not stay in the sprite matrix.
        EXPECT_EQ(rec.CallsTo("SetTransform")[0].matrix._41, 1.0f);
        EXPECT_TRUE(WorldIsIdentity());
    }
}

// Thick shapes are widened by pixel amounts, so these tests compare projected corners and leave a
// small tolerance for the way through the projection and back.
class ThickDrawerTest : public DrawerTest {
protected:
    void SetUp() override {
        // Has to come first, as it creates the drawer used in the next line.
        DrawerTest::SetUp();
        drawer->SetScreenSpace(true);
    }
    // Twice the signed area of the triangle a, b, c. With y growing downwards a positive result
    // means clockwise on screen: (8, 12), (8, 8), (112, 12) gives 0 * 0 - (-4) * 104 = 416.
    static double Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
        return (double)(b.x - a.x) * (c.y - a.y) - (double)(b.y - a.y) * (c.x - a.x);
    }
};

TEST_F(ThickDrawerTest, ScreenSpaceLine) {
    drawer->LineWidth = 4;
    DrawVertex v[2];
    drawer->MakeLine(10, 10, 0.5f, 110, 10, 0.5f, v);
    ASSERT_TRUE(drawer->DrawLines(1, v));
    auto s = ScreenPositions(Draws().at(0));
    ASSERT_EQ(s.size(), 4u);
    // Half the width of 4 is 2. The line from x 10 to 110 gains 2 at both ends, giving 8 and 112,
    // and 2 on either side of y 10, giving 8 and 12. Each end lists its lower corner first.
    const float expected[4][2] = {{8, 12}, {8, 8}, {112, 12}, {112, 8}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s[i].x, expected[i][0], 1e-2) << i;
        EXPECT_NEAR(s[i].y, expected[i][1], 1e-2) << i;
        EXPECT_NEAR(s[i].z, 0.5f, 1e-4) << i;
    }
    EXPECT_GT(Cross(s[0], s[1], s[2]), 0.0);  // clockwise on screen (y down): drawn under CCW culling
}

TEST_F(ThickDrawerTest, WorldSpaceLineIsBuiltLikeTheScreenSpaceOne) {
    drawer->SetScreenSpace(false);
    drawer->LineWidth = 4;
    DrawVertex v[2];
    drawer->MakeLine(-10, 0, 0, 10, 0, 0, v);
    ASSERT_TRUE(drawer->DrawLines(1, v));
    auto s = ScreenPositions(Draws().at(0));
    ASSERT_EQ(s.size(), 4u);
    // Where a world point lands depends on the view, so both ends are projected here and the
    // expected corners are stated as pixel offsets from them.
    D3DXVECTOR3 a, b, w0(-10, 0, 0), w1(10, 0, 0);
    D3DXVec3Project(&a, &w0, &renderer.appliedViewport, &renderer.projection, &renderer.view, nullptr);
    D3DXVec3Project(&b, &w1, &renderer.appliedViewport, &renderer.projection, &renderer.view, nullptr);
    EXPECT_GT(Cross(s[0], s[1], s[2]), 0.0);  // not culled by the default mode
    EXPECT_NEAR(s[0].x, a.x - 2, 1e-2);       // 2 pixels beyond each end, 2 to each side
    EXPECT_NEAR(s[0].y, a.y + 2, 1e-2);
    EXPECT_NEAR(s[3].x, b.x + 2, 1e-2);
    EXPECT_NEAR(s[3].y, b.y - 2, 1e-2);
}

TEST_F(ThickDrawerTest, PointsRectsAndTriangles) {
    drawer->LineWidth = 4;
    DrawVertex p[1];
    drawer->MakePoint(50, 50, 0.5f, p);
    ASSERT_TRUE(drawer->DrawPoints(1, p));
    // The log keeps growing through this test, so back() picks the newest draw.
    auto s = ScreenPositions(Draws().back());
    EXPECT_NEAR(s[0].x, 48, 1e-2);
    EXPECT_NEAR(s[0].y, 48, 1e-2);
    EXPECT_NEAR(s[3].x, 52, 1e-2);
    EXPECT_NEAR(s[3].y, 52, 1e-2);

    // Half of 3 is 1.5, so the near corner moves from 10 to 8.5 and the far one from 20 to 21.5.
    drawer->LineWidth = 3;
    DrawVertex r[4];
    drawer->MakeRect(10, 10, 20, 20, 0.5f, r);
    ASSERT_TRUE(drawer->DrawRects(1, r));
    s = ScreenPositions(Draws().back());
    EXPECT_NEAR(s[0].x, 8.5, 1e-2);
    EXPECT_NEAR(s[0].y, 8.5, 1e-2);
    EXPECT_NEAR(s[3].x, 21.5, 1e-2);
    EXPECT_NEAR(s[3].y, 21.5, 1e-2);

    // In world space every corner also moves by 1.5 pixels.
    drawer->SetScreenSpace(false);
    drawer->MakeRect(-5, -5, 5, 5, 0, r);
    ASSERT_TRUE(drawer->DrawRects(1, r));
    s = ScreenPositions(Draws().back());
    for (int c = 0; c < 4; ++c) {
        D3DXVECTOR3 w(r[c].x, r[c].y, r[c].z), sp;
        D3DXVec3Project(&sp, &w, &renderer.appliedViewport, &renderer.projection, &renderer.view, nullptr);
        // World y points up and screen y down, and the direction also depends on the corner, so
        // only the size of the shift is compared.
        EXPECT_NEAR(std::fabs(s[c].x - sp.x), 1.5, 1e-2) << c;
        EXPECT_NEAR(std::fabs(s[c].y - sp.y), 1.5, 1e-2) << c;
    }

    // A thick triangle moves each corner outwards along its bisector.
    drawer->SetScreenSpace(true);
    drawer->LineWidth = 2;
    DrawVertex t[3];
    drawer->MakeTriangle(100, 100, 0.5f, 200, 100, 0.5f, 100, 200, 0.5f, t);
    ASSERT_TRUE(drawer->DrawTriangles(1, t));
    s = ScreenPositions(Draws().back());
    // The two edges meeting here run along x and y. Moving both out by half the width, 1 pixel,
    // takes the corner from (100, 100) to (99, 99).
    EXPECT_NEAR(s[0].x, 99, 1e-2);
    EXPECT_NEAR(s[0].y, 99, 1e-2);
    EXPECT_GT(s[1].x, 200);
    EXPECT_GT(s[2].y, 200);

    // In world space each projected corner moves outwards, away from the
    // triangle's projected centre.
    drawer->SetScreenSpace(false);
    drawer->MakeTriangle(-5, -5, 0, 5, -5, 0, -5, 5, 0, t);
    ASSERT_TRUE(drawer->DrawTriangles(1, t));
    s = ScreenPositions(Draws().back());
    ASSERT_EQ(s.size(), 3u);
    D3DXVECTOR3 sp[3], centre(0, 0, 0);
    for (int c = 0; c < 3; ++c) {
        D3DXVECTOR3 w(t[c].x, t[c].y, t[c].z);
        D3DXVec3Project(&sp[c], &w, &renderer.appliedViewport, &renderer.projection, &renderer.view, nullptr);
        centre += sp[c] / 3.0f;
    }
    for (int c = 0; c < 3; ++c) {
        // With edges moved out by 1 pixel, a right angle shifts by about 1.41 and a 45 degree
        // corner by 1 / sin(22.5 degrees), about 2.61. The limits of 0.5 and 3 leave room for
        // both.
        const float before = std::hypot(sp[c].x - centre.x, sp[c].y - centre.y);
        const float after = std::hypot(s[c].x - centre.x, s[c].y - centre.y);
        EXPECT_GT(after - before, 0.5f) << c;
        EXPECT_LT(after - before, 3.0f) << c;
    }
}

TEST_F(ThickDrawerTest, OutlinesBecomeLines) {
    drawer->LineWidth = 2;
    DrawVertex r[4];
    drawer->MakeRect(10, 10, 50, 30, 0.5f, r);
    ASSERT_TRUE(drawer->DrawRectOutlines(1, r));
    EXPECT_EQ(rec.Count("DrawPrimitiveUP"), 4u);  // one quad per edge
    // The top edge runs exactly from corner to corner: shortened by hw, then extended by hw.
    auto top = ScreenPositions(Draws().at(0));
    // With hw = 1 the edge from 10 to 50 is first cut to 11 and 49, and the thick line then adds 1
    // at each end. Without the cut it would stick out to 9 and 51.
    EXPECT_NEAR(top[0].x, 10, 1e-2);
    EXPECT_NEAR(top[2].x, 50, 1e-2);
    DrawVertex t[3];
    drawer->MakeTriangle2D(0, 0, 10, 0, 0, 10, t);
    rec.ClearLog();
    ASSERT_TRUE(drawer->DrawTrianglesWire(1, t));
    EXPECT_EQ(rec.Count("DrawPrimitiveUP"), 3u);
    EXPECT_EQ(rec.Count("SetRenderState"), 0u);  // thick outlines do not touch the fill mode
    // A failing quad ends the draw.
    rec.ClearLog();
    rec.FailCall("DrawPrimitiveUP", 2);
    EXPECT_FALSE(drawer->DrawRectOutlines(1, r));
    // The failing call is logged too, so 2 means that the third and fourth edges were not tried.
    EXPECT_EQ(rec.Count("DrawPrimitiveUP"), 2u);

    // In world space too: one quad per edge, the top edge a 2-pixel band along
    // the projected edge and within its ends.
    drawer->SetScreenSpace(false);
    // World y grows upwards, so y = 5 comes first to make corners 0 and 1 the top edge on screen.
    drawer->MakeRect(-5, 5, 5, -5, 0, r);
    rec.ClearLog();
    ASSERT_TRUE(drawer->DrawRectOutlines(1, r));
    EXPECT_EQ(rec.Count("DrawPrimitiveUP"), 4u);
    D3DXVECTOR3 a, b, w0(r[0].x, r[0].y, r[0].z), w1(r[1].x, r[1].y, r[1].z);
    D3DXVec3Project(&a, &w0, &renderer.appliedViewport, &renderer.projection, &renderer.view, nullptr);
    D3DXVec3Project(&b, &w1, &renderer.appliedViewport, &renderer.projection, &renderer.view, nullptr);
    top = ScreenPositions(Draws().at(0));
    ASSERT_EQ(top.size(), 4u);
    for (const D3DXVECTOR3& c : top) {
        EXPECT_NEAR(std::fabs(c.y - a.y), 1.0, 1e-2);
        // One pixel is the half width a thick line may add at its end; the extra 0.01 is for
        // rounding.
        EXPECT_GE(c.x, a.x - 1.01f);
        EXPECT_LE(c.x, b.x + 1.01f);
    }
    // The limits above would also accept a quad shrunk to almost nothing, so the band must cover
    // more than half of the edge.
    EXPECT_GT(top[2].x - top[0].x, 0.5f * (b.x - a.x));
}

}  // namespace
