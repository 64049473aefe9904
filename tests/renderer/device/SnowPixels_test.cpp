// The generated snowflake drawn the way the snow pass draws it (world-space
// sprite, lighting off, source alpha added to the picture, the level's fog
// on), on real GL through SDL's offscreen driver: the flake's corners leave
// the picture behind them as it was, at any fog, while its middle brightens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DeviceTestSupport.h"
#include "PrimitiveDrawerD3D.h"
#include "RendererD3D.h"
#include "RendererWindow.h"
#include "content/ObjectModels.h"

namespace {

constexpr char kTitle[] = "BrakkaSnowPixels";
constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kFlake = 700;
constexpr int kSolid = 701;
constexpr D3DCOLOR kBack = 0xFF40505A;  // a grey-blue sky

struct Box {
    int x0 = kW, y0 = kH, x1 = -1, y1 = -1;  // inclusive
};

class SnowPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.Ready());
        ASSERT_TRUE(stage.SetStandardView());
        ASSERT_EQ(renderer.CreateDrawer(), 1);
        drawer = static_cast<PrimitiveDrawerD3D*>(renderer.DrawerObject);

        // The flake as the content generator writes it, read back by the game's loader.
        const std::vector<uint8_t> bmp = content::SnowflakeImage().EncodeBmp();
        const std::string flake = dir.Path("snowflake.bmp");
        std::FILE* f = std::fopen(flake.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bmp.data(), 1, bmp.size(), f), bmp.size());
        ASSERT_EQ(std::fclose(f), 0);
        ASSERT_TRUE(drawer->LoadTexture(flake.c_str(), kFlake));
        const std::string solid = dir.Path("solid.bmp");
        ASSERT_TRUE(devtest::WriteBmp(solid, 8, 8, std::vector<uint32_t>(64, 0xFFFFFF)));
        ASSERT_TRUE(drawer->LoadTexture(solid.c_str(), kSolid));
    }
    void TearDown() override { renderer.DestroyDrawer(); }

    // One frame: the background, then one flake 20 units wide at the origin,
    // 50 units from the eye, with the snow pass's states and the given fog.
    void DrawFlake(int texture, D3DCOLOR colour, bool fog, float fogStart, float fogEnd, D3DCOLOR fogColour) {
        ASSERT_TRUE(renderer.Clear(true, true, true, kBack));
        ASSERT_TRUE(renderer.BeginScene());
        renderer.SetCullMode(0);
        if (fog) {
            ASSERT_TRUE(renderer.SetFog(true, 1, fogStart, fogEnd, 0.0f, fogColour));
        }
        drawer->SetScreenSpace(false);
        drawer->Begin();
        renderer.SetLighting(false);
        renderer.SetBlendMode(true, 0);
        drawer->Color = colour;
        drawer->ResetSpriteTransform();
        drawer->TranslateSprite(0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(drawer->DrawSprite(20.0f, 20.0f, texture));
        renderer.SetBlending(false);
        renderer.SetLighting(true);
        drawer->End();
        drawer->SetScreenSpace(true);
        renderer.SetFog(false, 1, 0, 0, 0, 0);
        ASSERT_TRUE(renderer.EndScene());
        pixels = stage.ReadBack();
    }
    // Direct3D's pixel (x, y), origin top-left.
    D3DCOLOR At(int x, int y) const {
        const testsupport::Rgba& p = pixels[static_cast<size_t>(y) * kW + x];
        return D3DCOLOR_ARGB(0xFF, p.r, p.g, p.b);
    }
    Box Changed() const {
        Box b;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (At(x, y) != kBack) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }

    devtest::TempWorkDir dir;  // before the renderer, whose log file goes there
    testsupport::RendererWindow stage{kTitle, kW, kH};
    RendererD3D& renderer = stage.renderer;
    PrimitiveDrawerD3D* drawer = nullptr;
    std::vector<testsupport::Rgba> pixels;
};

TEST_F(SnowPixels, AFoggedFlakesCornersLeaveTheBackgroundUnchanged) {
    // Where the quad lies on screen: an opaque white sprite, no fog.
    DrawFlake(kSolid, 0xFFFFFFFF, false, 0, 0, 0);
    const Box quad = Changed();
    ASSERT_GT(quad.x1 - quad.x0, 100);
    ASSERT_GT(quad.y1 - quad.y0, 100);
    const int side = (quad.x1 - quad.x0) / 8;  // the corner squares checked

    struct Case {
        const char* name;
        D3DCOLOR colour;  // the flake's fading colour, as the snow pass sets it
        bool fog;
        float start, end;
        D3DCOLOR fogColour;
    } cases[] = {
        {"no fog", 0xFFFFFFFF, false, 0, 0, 0},
        {"half fogged, light fog", 0xFFFFFFFF, true, 10.0f, 90.0f, 0xFFC8C8D2},
        {"wholly fogged, light fog", 0xFFFFFFFF, true, 0.0f, 10.0f, 0xFFC8C8D2},
        {"wholly fogged, white fog, fading flake", 0x80E0E0FF, true, 0.0f, 10.0f, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawFlake(kFlake, c.colour, c.fog, c.start, c.end, c.fogColour);
        int changed = 0;
        for (int cy : {quad.y0, quad.y1 - side + 1})
            for (int cx : {quad.x0, quad.x1 - side + 1})
                for (int y = cy; y < cy + side; ++y)
                    for (int x = cx; x < cx + side; ++x) changed += At(x, y) != kBack;
        EXPECT_EQ(changed, 0) << "corner pixels changed";
        // Every changed pixel lies within the flake's disc, inside the quad.
        const Box drawn = Changed();
        EXPECT_GE(drawn.x0, quad.x0);
        EXPECT_LE(drawn.x1, quad.x1);
        // The middle of the flake brightens the picture.
        const D3DCOLOR mid = At((quad.x0 + quad.x1) / 2, (quad.y0 + quad.y1) / 2);
        EXPECT_GT(static_cast<int>((mid >> 8) & 0xFF), static_cast<int>((kBack >> 8) & 0xFF) + 60) << std::hex << mid;
    }
}

}  // namespace
