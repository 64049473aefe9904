// The renderer and the drawer on real GL (SDL's offscreen driver) at 1024 x 768,
// read back from the back buffer. Pixel coordinates are Direct3D's (origin
// top-left). Exact colours are expected where the draws cover whole pixels;
// points and thin lines are placed a quarter pixel off the pixel grid so that
// Direct3D's and GL's pixel-centre conventions name the same pixel.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "DeviceTestSupport.h"
#include "PrimitiveDrawerD3D.h"
#include "RendererD3D.h"
#include "RendererWindow.h"
#include "d3d9_gl.h"

namespace {

constexpr char kTitle[] = "BrakkaPixelTest";
constexpr int kW = 1024;
constexpr int kH = 768;

class DevicePixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.Ready());
        EXPECT_EQ(renderer.window, stage.window.hwnd);
        ASSERT_TRUE(stage.SetStandardView());
        renderer.SetLighting(false);
        ASSERT_EQ(renderer.CreateDrawer(), 1);
        drawer = static_cast<PrimitiveDrawerD3D*>(renderer.DrawerObject);
        ASSERT_TRUE(renderer.Clear(true, true, true, 0xFF000040));
        ASSERT_TRUE(renderer.BeginScene());
        drawer->Begin();
        drawer->SetScreenSpace(true);
    }
    void TearDown() override {
        renderer.EndScene();
        renderer.DestroyDrawer();
    }
    D3DCOLOR Pixel(int x, int y) { return stage.PixelArgb(x, y); }
    // Every pixel of [x0, x1) x [y0, y1) has the colour.
    void ExpectRect(int x0, int y0, int x1, int y1, D3DCOLOR c) {
        D3D9GL_MakeCurrent(renderer.device);
        glFinish();
        std::vector<unsigned char> p((size_t)(x1 - x0) * (y1 - y0) * 4);
        glReadPixels(x0, kH - y1, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        int wrong = 0;
        for (size_t i = 0; i < p.size(); i += 4)
            if (D3DCOLOR_ARGB(0xFF, p[i], p[i + 1], p[i + 2]) != c) ++wrong;
        EXPECT_EQ(wrong, 0) << "in (" << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << ")";
    }
    std::string WriteImage(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels) {
        std::string path = dir.Path(name);
        EXPECT_TRUE(devtest::WriteBmp(path, w, h, pixels));
        return path;
    }

    devtest::TempWorkDir dir;  // before the renderer, whose log file goes there
    testsupport::RendererWindow stage{kTitle, kW, kH};
    RendererD3D& renderer = stage.renderer;
    PrimitiveDrawerD3D* drawer = nullptr;
    static constexpr D3DCOLOR kBack = 0xFF000040;
};

TEST_F(DevicePixels, SpriteCoversExactlyItsRectangle) {
    std::string file = WriteImage("white.bmp", 8, 8, std::vector<uint32_t>(64, 0xFFFFFF));
    ASSERT_TRUE(drawer->LoadTexture(file.c_str(), 1));
    drawer->ResetSpriteTransform();
    drawer->RotateSprite(0, 0, 1.0f);  // ignored by a placed sprite
    ASSERT_TRUE(drawer->DrawSpriteAt2D(10, 20, 100, 50, 1));
    ExpectRect(10, 20, 110, 70, 0xFFFFFFFF);
    ExpectRect(0, 20, 10, 70, kBack);
    ExpectRect(110, 20, 120, 70, kBack);
    ExpectRect(10, 10, 110, 20, kBack);
    ExpectRect(10, 70, 110, 80, kBack);
    // The image is upright: its top row at the top of the quad.
    std::vector<uint32_t> halves(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) halves[y * 8 + x] = y < 4 ? 0xFF0000 : 0x00FF00;
    std::string split = WriteImage("split.bmp", 8, 8, halves);
    ASSERT_TRUE(drawer->LoadTextureKeyedUnfiltered(split.c_str(), 0x123456, 2));
    renderer.SetTextureFilter(0);
    ASSERT_TRUE(drawer->DrawSpriteAt2D(300, 300, 64, 64, 2));
    ExpectRect(300, 300, 364, 330, 0xFFFF0000);
    ExpectRect(300, 334, 364, 364, 0xFF00FF00);
    // A 6 x 6 image goes unscaled into the corner of its 8 x 8 texture: its
    // three red and three green columns take 24 pixels each of the 64, where a
    // filtered load would stretch them to 32 each.
    std::vector<uint32_t> columns(36);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) columns[y * 6 + x] = x < 3 ? 0xFF0000 : 0x00FF00;
    std::string odd = WriteImage("odd.bmp", 6, 6, columns);
    ASSERT_TRUE(drawer->LoadTextureKeyedUnfiltered(odd.c_str(), 0x123456, 4));
    ASSERT_TRUE(drawer->DrawSpriteAt2D(500, 300, 64, 64, 4));
    ExpectRect(501, 301, 523, 347, 0xFFFF0000);
    ExpectRect(525, 301, 547, 347, 0xFF00FF00);
    EXPECT_NE(Pixel(556, 320), 0xFF00FF00u);  // beyond the image
}

TEST_F(DevicePixels, ColourKeyMakesItsPixelsTransparent) {
    std::vector<uint32_t> img(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) img[y * 8 + x] = x < 4 ? 0xFF00FF : 0xFF0000;
    std::string file = WriteImage("keyed.bmp", 8, 8, img);
    ASSERT_TRUE(drawer->LoadTextureKeyed(file.c_str(), 0xFF00FF, 3));
    renderer.SetTextureFilter(0);
    renderer.SetAlphaTest(true);
    ASSERT_TRUE(drawer->DrawSpriteAt2D(100, 100, 80, 80, 3));
    ExpectRect(100, 100, 138, 180, kBack);       // keyed half: the background shows
    ExpectRect(142, 100, 180, 180, 0xFFFF0000);  // the rest is drawn
}

TEST_F(DevicePixels, PointsLinesRectsAndCircleFan) {
    drawer->Color = 0xFFFFFF00;
    DrawVertex v[40];
    drawer->MakePoint(100.25f, 100.25f, 0.5f, v);
    ASSERT_TRUE(drawer->DrawPoints(1, v));
    EXPECT_EQ(Pixel(100, 100), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(101, 100), kBack);
    EXPECT_EQ(Pixel(100, 101), kBack);

    drawer->MakeLine(10.25f, 10.25f, 0.5f, 110.25f, 10.25f, 0.5f, v);
    ASSERT_TRUE(drawer->DrawLines(1, v));
    ExpectRect(11, 10, 109, 11, 0xFFFFFF00);
    ExpectRect(11, 9, 109, 10, kBack);
    ExpectRect(11, 11, 109, 12, kBack);

    drawer->MakeRect2D(200, 200, 240, 220, v);
    ASSERT_TRUE(drawer->DrawRects(1, v));
    ExpectRect(200, 200, 240, 220, 0xFFFFFF00);
    ExpectRect(199, 200, 200, 220, kBack);
    ExpectRect(240, 200, 241, 220, kBack);
    ExpectRect(200, 220, 240, 221, kBack);

    drawer->LineWidth = 4;
    drawer->Color = 0xFF00FFFF;
    drawer->MakeLine(300, 50, 0.5f, 400, 50, 0.5f, v);
    ASSERT_TRUE(drawer->DrawLines(1, v));
    ExpectRect(298, 48, 402, 52, 0xFF00FFFF);  // 2 pixels beyond each end and to each side
    ExpectRect(298, 52, 402, 53, kBack);
    drawer->MakePoint(600, 50, 0.5f, v);
    ASSERT_TRUE(drawer->DrawPoints(1, v));
    ExpectRect(598, 48, 602, 52, 0xFF00FFFF);
    EXPECT_EQ(Pixel(602, 50), kBack);
    drawer->LineWidth = 1;

    drawer->Color = 0xFFFF00FF;
    ASSERT_TRUE(drawer->MakeCircle2D(500, 400, 50, 34, v));
    ASSERT_TRUE(drawer->DrawFan(34, v));
    for (int a = 0; a < 360; a += 30) {
        const float r = 45.0f;
        int x = (int)std::lround(500 + r * std::cos(a * 3.14159265f / 180.0f));
        int y = (int)std::lround(400 + r * std::sin(a * 3.14159265f / 180.0f));
        EXPECT_EQ(Pixel(x, y), 0xFFFF00FFu) << a;
        x = (int)std::lround(500 + 55 * std::cos(a * 3.14159265f / 180.0f));
        y = (int)std::lround(400 + 55 * std::sin(a * 3.14159265f / 180.0f));
        EXPECT_EQ(Pixel(x, y), kBack) << a;
    }
    EXPECT_EQ(Pixel(500, 400), 0xFFFF00FFu);
}

// Thin rectangles in world space go to the device as they are, so they draw
// even when the view and projection cannot be inverted (here a projection that
// puts every point at one depth). Thick and screen-space rectangles are placed
// through that mapping and are refused without it.
TEST_F(DevicePixels, ThinWorldRectanglesNeedNoInverseMapping) {
    D3DXMATRIX identity, flat;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixIdentity(&flat);
    flat._33 = 0.0f;
    flat._43 = 0.5f;
    renderer.view = identity;
    renderer.projection = flat;
    ASSERT_EQ(renderer.device->SetTransform(D3DTS_VIEW, &identity), D3D_OK);
    ASSERT_EQ(renderer.device->SetTransform(D3DTS_PROJECTION, &flat), D3D_OK);
    struct Case {
        const char* name;
        int lineWidth;
        bool screenSpace;
        bool drawn;
    };
    const Case cases[] = {{"thin, world space", 1, false, true},
                          {"thick, world space", 3, false, false},
                          {"thin, screen space", 1, true, false},
                          {"thick, screen space", 3, true, false}};
    drawer->Color = 0xFF00FF00;
    DrawVertex v[4];
    for (const Case& c : cases) {
        ASSERT_TRUE(renderer.Clear(true, true, true, kBack));
        drawer->SetScreenSpace(c.screenSpace);
        drawer->LineWidth = c.lineWidth;
        // Clip space from -0.5 to 0.5 (the middle half of the screen), clockwise on screen.
        drawer->MakeRect(-0.5f, 0.5f, 0.5f, -0.5f, 0.0f, v);
        EXPECT_EQ(drawer->DrawRects(1, v), c.drawn) << c.name;
        if (c.drawn) {
            SCOPED_TRACE(c.name);
            ExpectRect(260, 196, 764, 572, 0xFF00FF00);
            ExpectRect(0, 0, 250, 190, kBack);
        } else {
            EXPECT_EQ(Pixel(512, 384), kBack) << c.name;
        }
    }
    drawer->LineWidth = 1;
}

TEST_F(DevicePixels, CullModeAndDepthTest) {
    DrawVertex v[4];
    drawer->Color = 0xFFFF0000;
    drawer->MakeRect(100, 100, 200, 200, 0.6f, v);  // clockwise on screen
    renderer.SetCullMode(1);                        // clockwise faces culled
    ASSERT_TRUE(drawer->DrawRects(1, v));
    EXPECT_EQ(Pixel(150, 150), kBack);
    renderer.SetCullMode(2);
    ASSERT_TRUE(drawer->DrawRects(1, v));
    EXPECT_EQ(Pixel(150, 150), 0xFFFF0000u);
    // Nearer wins whatever the order; without the depth test the last one does.
    drawer->Color = 0xFF00FF00;
    drawer->MakeRect(120, 120, 220, 220, 0.8f, v);
    ASSERT_TRUE(drawer->DrawRects(1, v));
    EXPECT_EQ(Pixel(150, 150), 0xFFFF0000u);
    EXPECT_EQ(Pixel(210, 210), 0xFF00FF00u);
    renderer.SetDepthTest(false);
    ASSERT_TRUE(drawer->DrawRects(1, v));
    EXPECT_EQ(Pixel(150, 150), 0xFF00FF00u);
}

TEST_F(DevicePixels, ViewportYAndClear) {
    ASSERT_TRUE(renderer.SetViewportRect(1, 0, 384, 1024, 768));  // the lower half
    ASSERT_TRUE(renderer.SelectViewport(1));
    ASSERT_TRUE(renderer.Clear(true, true, false, 0xFFFF0000));
    ExpectRect(0, 384, kW, 390, 0xFFFF0000);
    ExpectRect(0, 760, kW, kH, 0xFFFF0000);
    ExpectRect(0, 370, kW, 384, kBack);
    // Screen coordinates are those of the whole target, clipped to the viewport.
    drawer->Color = 0xFFFFFFFF;
    DrawVertex v[4];
    drawer->MakeRect2D(10, 374, 30, 404, v);
    ASSERT_TRUE(drawer->DrawRects(1, v));
    ExpectRect(10, 384, 30, 404, 0xFFFFFFFF);
    ExpectRect(10, 374, 30, 384, kBack);
}

TEST_F(DevicePixels, FogReachesItsColourFarAway) {
    ASSERT_TRUE(renderer.SetFog(true, 1, 10.0f, 100.0f, 0.0f, 0xFF00FF00));
    drawer->SetScreenSpace(false);
    renderer.SetCullMode(0);
    DrawVertex v[8];
    drawer->Color = 0xFFFF0000;
    drawer->MakeRect(-500, -500, 500, 500, 400, v);  // 450 from the eye: beyond the fog's end
    drawer->MakeRect(-1, -1, 1, 1, -45, v + 4);      // 5 from the eye: before its start
    ASSERT_TRUE(drawer->DrawRects(2, v));
    EXPECT_EQ(Pixel(100, 100), 0xFF00FF00u);
    EXPECT_EQ(Pixel(512, 384), 0xFFFF0000u);
    ASSERT_TRUE(renderer.SetFog(false, 1, 0, 0, 0, 0));
    ASSERT_TRUE(drawer->DrawRects(1, v));
    EXPECT_EQ(Pixel(100, 100), 0xFFFF0000u);
}

TEST_F(DevicePixels, FramesPresentToTheWindow) {
    ASSERT_TRUE(renderer.EndScene());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(renderer.Clear(true, true, true, 0xFF000000 | (uint32_t)(i * 40)));
        ASSERT_TRUE(renderer.BeginScene());
        ASSERT_TRUE(renderer.EndScene());
        EXPECT_TRUE(renderer.Present());
    }
    // A GL device is never lost: the kept texture filter goes back on the
    // device, the fonts are told so and come back at once, and text keeps
    // drawing.
    ASSERT_TRUE(renderer.SetTextureFilter(3));
    renderer.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    ASSERT_EQ(renderer.CreateFontSet(), 1);
    FontSet* fonts = renderer.FontSetObject;
    ASSERT_TRUE(fonts->CreateStyledFont(14, 24, true, false, "Verdana", 0));
    EXPECT_TRUE(renderer.HandleLostDevice());
    DWORD minFilter = 0;
    renderer.device->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
    EXPECT_EQ(minFilter, static_cast<DWORD>(D3DTEXF_LINEAR));
    ASSERT_TRUE(renderer.Clear(true, true, true, 0xFF000000));
    ASSERT_TRUE(renderer.BeginScene());
    fonts->SetColor(0xFFFFFFFF);
    EXPECT_TRUE(fonts->DrawTextAt(10, 10, "WWWW", 0));
    int ink = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 120; ++x) ink += Pixel(x, y) != 0xFF000000u;
    EXPECT_GT(ink, 50);
    renderer.DestroyFontSet();
}

}  // namespace
