// The back end's font set on a real renderer (OpenGL device through SDL's offscreen driver):
// slots, arguments, text placement in FontSet::Color and word wrapping, read back in pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FontSetD3D.h"
#include "RendererD3D.h"
#include "d3d9_gl.h"
#include "RendererWindow.h"

namespace {

constexpr const char* kTitle = "FontSetTest";
constexpr int kW = 1024, kH = 768;

using testsupport::Rgba;

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    int count = 0;
};

}  // namespace

class FontSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The renderer writes its log file into the working folder.
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("brakka_fontset_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);

        stage_ = std::make_unique<testsupport::RendererWindow>(kTitle, kW, kH, false);
        ASSERT_TRUE(stage_->Ready());
        renderer_ = &stage_->renderer;
        ASSERT_EQ(renderer_->CreateFontSet(), 1);
        fonts_ = renderer_->FontSetObject;
        ASSERT_NE(fonts_, nullptr);
        // The game's font: 14 x 24, bold, "Verdana", slot 0.
        ASSERT_TRUE(fonts_->CreateStyledFont(14, 24, true, false, "Verdana", 0));
    }

    void TearDown() override {
        if (renderer_) renderer_->DestroyFontSet();
        stage_.reset();
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    ULONG DeviceRefs() {
        renderer_->device->AddRef();
        return renderer_->device->Release();
    }

    // Runs draw on a black frame and returns the back buffer, row 0 at the top.
    template <typename F>
    std::vector<Rgba> Frame(F draw) {
        EXPECT_TRUE(renderer_->BeginScene());
        EXPECT_TRUE(renderer_->Clear(true, true, false, 0xFF000000));
        draw();
        EXPECT_TRUE(renderer_->EndScene());
        return stage_->ReadBack();
    }

    static Box Ink(const std::vector<Rgba>& px) {
        Box b;
        for (int i = 0; i < kW * kH; ++i)
            if (px[i].r + px[i].g + px[i].b > 40) {
                b.left = std::min(b.left, i % kW);
                b.right = std::max(b.right, i % kW);
                b.top = std::min(b.top, i / kW);
                b.bottom = std::max(b.bottom, i / kW);
                ++b.count;
            }
        return b;
    }

    // Width of one line of text in slot 0, measured by the font itself.
    int Width(const std::string& text) {
        RECT r{0, 0, 0, 0};
        static_cast<FontSetD3D*>(fonts_)->fonts[0]->DrawTextA(nullptr, text.c_str(), -1, &r, DT_CALCRECT, 0);
        return r.right;
    }

    std::filesystem::path old_, dir_;
    std::unique_ptr<testsupport::RendererWindow> stage_;  // made in the test's folder
    RendererD3D* renderer_ = nullptr;
    FontSet* fonts_ = nullptr;
};

TEST_F(FontSetTest, SlotsAndArgumentsOutsideTheDomainAreRefused) {
    EXPECT_EQ(fonts_->Color, 0xFFFFFFFFu);
    const ULONG refs = DeviceRefs();
    for (int slot : {-1, 10, 1000}) {
        EXPECT_FALSE(fonts_->CreatePlainFont(14, 24, "Verdana", slot)) << slot;
        EXPECT_FALSE(fonts_->CreateStyledFont(14, 24, true, true, "Verdana", slot)) << slot;
        EXPECT_FALSE(fonts_->DrawTextBox(0, 0, 100, 100, "abc", slot)) << slot;
        EXPECT_FALSE(fonts_->DrawTextAt(0, 0, "abc", slot)) << slot;
    }
    EXPECT_EQ(DeviceRefs(), refs);                              // nothing made, nothing released
    EXPECT_FALSE(fonts_->CreatePlainFont(14, 24, nullptr, 0));  // no face: slot 0 keeps its font
    EXPECT_TRUE(fonts_->DrawTextAt(0, 0, "abc", 0));
    EXPECT_FALSE(fonts_->DrawTextAt(0, 0, "abc", 1));  // empty slot
    EXPECT_FALSE(fonts_->DrawTextBox(0, 0, 100, 100, nullptr, 0));
    EXPECT_FALSE(fonts_->DrawTextAt(0, 0, nullptr, 0));
    EXPECT_FALSE(fonts_->DrawTextBox(0, 0, 100, 100, "", 0));  // nothing drawn, no height
    EXPECT_FALSE(fonts_->DrawTextAt(0, 0, "", 0));
}

TEST_F(FontSetTest, MakingASlotAgainReleasesTheFirstFont) {
    const ULONG refs = DeviceRefs();  // every font holds the device
    ASSERT_TRUE(fonts_->CreateStyledFont(14, 24, true, false, "Verdana", 0));
    EXPECT_EQ(DeviceRefs(), refs);
    ASSERT_TRUE(fonts_->CreatePlainFont(10, 16, "DejaVu Sans", 3));
    EXPECT_EQ(DeviceRefs(), refs + 1);
    auto* set = static_cast<FontSetD3D*>(fonts_);
    EXPECT_EQ(set->widths[3], 10);
    EXPECT_EQ(set->heights[3], 16);
    renderer_->DestroyFontSet();
    EXPECT_EQ(DeviceRefs(), refs - 1);
    ASSERT_EQ(renderer_->CreateFontSet(), 1);  // for TearDown
    fonts_ = renderer_->FontSetObject;
}

TEST_F(FontSetTest, TextAtAPositionLiesInItsCellInTheFontSetColour) {
    fonts_->SetColorRGB(255, 0, 0);
    bool drawn = false;
    auto px = Frame([&] { drawn = fonts_->DrawTextAt(0, 0, "abc", 0); });
    EXPECT_TRUE(drawn);
    Box ink = Ink(px);
    ASSERT_GT(ink.count, 0);
    // The layout rectangle is (0, 0)-(56, 24): the ink stays inside it.
    EXPECT_GE(ink.left, 0);
    EXPECT_LT(ink.right, 56);
    EXPECT_LT(ink.bottom, 24);
    for (const Rgba& p : px)
        if (p.r > 0) {
            EXPECT_EQ(p.g, 0);
            EXPECT_EQ(p.b, 0);
        }

    // At (300, 200) in green, then blue below: two colours, one draw each.
    px = Frame([&] {
        fonts_->SetColor(0xFF00FF00);
        fonts_->DrawTextAt(300, 200, "Bananas 12", 0);
        fonts_->SetColor(0xFF0000FF);
        fonts_->DrawTextAt(300, 260, "Bananas 12", 0);
    });
    Box green, blue;
    for (int i = 0; i < kW * kH; ++i) {
        Box* b = nullptr;
        if (px[i].g > 100 && px[i].r == 0 && px[i].b == 0) b = &green;
        if (px[i].b > 100 && px[i].r == 0 && px[i].g == 0) b = &blue;
        if (!b) continue;
        b->left = std::min(b->left, i % kW);
        b->top = std::min(b->top, i / kW);
        b->bottom = std::max(b->bottom, i / kW);
        ++b->count;
    }
    ASSERT_GT(green.count, 0);
    ASSERT_GT(blue.count, 0);
    EXPECT_GE(green.left, 300);
    EXPECT_LE(green.left, 303);
    EXPECT_GE(green.top, 200);
    EXPECT_LT(green.bottom, 224);
    EXPECT_GE(blue.top, 260);
    EXPECT_LT(blue.bottom, 284);
}

TEST_F(FontSetTest, WordBreakBoxBreaksLinesAsDrawTextDoes) {
    const std::string text = "Collect every banana before time runs out";
    // The game's font in a box 166 pixels wide: "Collect every" is 163 wide,
    // "banana before" does not fit, nor "before time runs".
    const int box = 166;
    ASSERT_EQ(Width("Collect every"), 163) << "not the font these lines were set for";
    const std::vector<std::string> lines = {"Collect every", "banana", "before time", "runs out"};

    // The box is only 10 high: the text runs below it (no clipping).
    bool drawn = false;
    auto wrapped = Frame([&] { drawn = fonts_->DrawTextBox(40, 50, box, 10, text.c_str(), 0); });
    EXPECT_TRUE(drawn);
    auto expected = Frame([&] {
        for (size_t i = 0; i < lines.size(); ++i)
            fonts_->DrawTextAt(40, 50 + static_cast<int>(i) * 24, lines[i].c_str(), 0);
    });
    Box ink = Ink(wrapped);
    EXPECT_LT(ink.right, 40 + box);
    EXPECT_GE(ink.bottom, 50 + static_cast<int>(lines.size() - 1) * 24);
    // Pixel for pixel the same as the lines drawn one by one (tolerance: none needed, the
    // same glyphs land on the same pixels).
    int differing = 0;
    for (int i = 0; i < kW * kH; ++i)
        if (wrapped[i].r != expected[i].r || wrapped[i].g != expected[i].g || wrapped[i].b != expected[i].b)
            ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(FontSetTest, TextKeepsDrawingAfterTheDeviceIsLostAndReset) {
    fonts_->OnLostDevice();
    EXPECT_TRUE(fonts_->OnResetDevice());
    bool drawn = false;
    auto px = Frame([&] { drawn = fonts_->DrawTextAt(10, 10, "Loading...", 0); });
    EXPECT_TRUE(drawn);
    EXPECT_GT(Ink(px).count, 0);
}
