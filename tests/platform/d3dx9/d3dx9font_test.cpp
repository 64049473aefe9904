// Fonts on the OpenGL device: faces, cell height, placement, colour, wrapping and clipping,
// read back from the back buffer.
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "GLDevice.h"

namespace {

// The box around every pixel whose colour differs from the background by more than `tolerance`.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    int count = 0;
    bool Empty() const { return count == 0; }
};

Ink FindInk(const std::vector<testsupport::Rgba>& px, int width, testsupport::Rgba bg, int tolerance = 40) {
    Ink ink;
    for (size_t i = 0; i < px.size(); ++i) {
        const testsupport::Rgba& p = px[i];
        if (std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) <= tolerance) continue;
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        ++ink.count;
    }
    return ink;
}

}  // namespace

class D3DXFont : public testsupport::GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(D3DXCreateFontA(device_, 24, 14, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  ANTIALIASED_QUALITY, DEFAULT_PITCH, "Verdana", &font_),
                  D3D_OK);
    }
    void TearDown() override {
        if (font_) font_->Release();
        GLDeviceTest::TearDown();
    }

    // Draws on a black frame and returns the pixels.
    std::vector<testsupport::Rgba> Draw(const char* text, RECT rect, DWORD format, D3DCOLOR color,
                                        INT* height = nullptr) {
        EXPECT_EQ(device_->BeginScene(), D3D_OK);
        ClearTo(0xFF000000);
        INT h = font_->DrawTextA(nullptr, text, -1, &rect, format, color);
        if (height) *height = h;
        EXPECT_EQ(device_->EndScene(), D3D_OK);
        return ReadBack();
    }

    ID3DXFont* font_ = nullptr;
};

TEST_F(D3DXFont, AnyFaceNameResolvesAndBadArgumentsAreRefused) {
    ID3DXFont* f = nullptr;
    EXPECT_EQ(D3DXCreateFontA(device_, 16, 0, FW_NORMAL, 1, TRUE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              ANTIALIASED_QUALITY, DEFAULT_PITCH, "No Such Face Anywhere", &f),
              D3D_OK);
    ASSERT_NE(f, nullptr);
    f->Release();
    f = reinterpret_cast<ID3DXFont*>(1);
    EXPECT_EQ(D3DXCreateFontA(device_, 16, 0, FW_NORMAL, 1, FALSE, 0, 0, 0, 0, nullptr, &f), D3DERR_INVALIDCALL);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(D3DXCreateFontA(nullptr, 16, 0, FW_NORMAL, 1, FALSE, 0, 0, 0, 0, "Verdana", &f), D3DERR_INVALIDCALL);
}

TEST_F(D3DXFont, TextLandsInItsCellInTheGivenColour) {
    INT height = 0;
    auto px = Draw("Hello", RECT{30, 40, 200, 100}, DT_NOCLIP, 0xFFFF0000, &height);
    EXPECT_EQ(height, 24);  // one line of the 24-pixel cell
    Ink ink = FindInk(px, kWidth, {0, 0, 0, 255});
    ASSERT_FALSE(ink.Empty());
    // Inside the line's cell: from the rectangle's corner, at most 24 rows down.
    EXPECT_GE(ink.left, 30);
    EXPECT_LE(ink.left, 33);
    EXPECT_GE(ink.top, 40);
    EXPECT_LT(ink.bottom, 40 + 24);
    // "H" reaches up to about the cap height, well below the cell's top, and the text is
    // about five characters of 14 wide (tolerance: proportional glyphs).
    EXPECT_LE(ink.top, 40 + 8);
    EXPECT_GT(ink.right - ink.left, 40);
    EXPECT_LT(ink.right - ink.left, 5 * 14 + 20);
    // The fully covered pixels are pure red.
    int solid = 0;
    for (const testsupport::Rgba& p : px)
        if (p.r > 240) {
            ++solid;
            EXPECT_LT(p.g, 16);
            EXPECT_LT(p.b, 16);
        }
    EXPECT_GT(solid, 20);
}

TEST_F(D3DXFont, ColourChangesBetweenDraws) {
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ClearTo(0xFF000000);
    RECT a{10, 10, 200, 40}, b{10, 100, 200, 130};
    font_->DrawTextA(nullptr, "AAAA", -1, &a, DT_NOCLIP, 0xFF00FF00);
    font_->DrawTextA(nullptr, "AAAA", -1, &b, DT_NOCLIP, 0xFF0000FF);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    auto px = ReadBack();
    int green = 0, blue = 0;
    for (int y = 0; y < static_cast<int>(kHeight); ++y)
        for (int x = 0; x < static_cast<int>(kWidth); ++x) {
            const testsupport::Rgba& p = px[y * kWidth + x];
            if (p.g > 200 && p.b < 30) {
                ++green;
                EXPECT_LT(y, 40);
            }
            if (p.b > 200 && p.g < 30) {
                ++blue;
                EXPECT_GE(y, 100);
            }
        }
    EXPECT_GT(green, 20);
    EXPECT_GT(blue, 20);
}

TEST_F(D3DXFont, WordBreakWrapsAtTheBoxEdgeAndRunsBelowIt) {
    // Measure the words first, then give a box that holds one word per line.
    RECT measure{0, 0, 1000, 0};
    ASSERT_EQ(font_->DrawTextA(nullptr, "WWW WWW", -1, &measure, DT_CALCRECT | DT_NOCLIP, 0xFFFFFFFF), 24);
    const int both = measure.right;
    RECT one{0, 0, 1000, 0};
    font_->DrawTextA(nullptr, "WWW", -1, &one, DT_CALCRECT, 0xFFFFFFFF);
    ASSERT_GT(both, one.right);

    INT height = 0;
    const int left = 20, top = 30;
    auto px =
        Draw("WWW WWW", RECT{left, top, left + one.right + 4, top + 10}, DT_WORDBREAK | DT_NOCLIP, 0xFFFFFFFF, &height);
    EXPECT_EQ(height, 48);
    Ink ink = FindInk(px, kWidth, {0, 0, 0, 255});
    EXPECT_LT(ink.right, left + one.right + 4);  // nothing crosses the right edge
    EXPECT_GE(ink.bottom, top + 24);             // the second line, below the box's bottom
    EXPECT_LT(ink.bottom, top + 48);

    // Wide enough: one line.
    px = Draw("WWW WWW", RECT{left, top, left + both + 4, top + 10}, DT_WORDBREAK | DT_NOCLIP, 0xFFFFFFFF, &height);
    EXPECT_EQ(height, 24);
    ink = FindInk(px, kWidth, {0, 0, 0, 255});
    EXPECT_LT(ink.bottom, top + 24);
}

TEST_F(D3DXFont, ClipsToTheRectangleUnlessNoClip) {
    auto px = Draw("WWWWWWWW", RECT{10, 10, 40, 20}, DT_LEFT, 0xFFFFFFFF);
    Ink ink = FindInk(px, kWidth, {0, 0, 0, 255});
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.right, 40);
    EXPECT_GE(ink.top, 10);
    EXPECT_LT(ink.bottom, 20);

    px = Draw("WWWWWWWW", RECT{10, 10, 40, 20}, DT_NOCLIP, 0xFFFFFFFF);
    ink = FindInk(px, kWidth, {0, 0, 0, 255});
    EXPECT_GT(ink.right, 60);
    EXPECT_GE(ink.bottom, 20);
}

TEST_F(D3DXFont, CalcRectMeasuresWithoutDrawingAndEmptyTextGivesZero) {
    RECT r{5, 7, 6, 8};
    INT height = 0;
    auto px = Draw("Line one\r\nLine two", r, DT_CALCRECT, 0xFFFFFFFF, &height);
    EXPECT_EQ(height, 48);
    EXPECT_TRUE(FindInk(px, kWidth, {0, 0, 0, 255}).Empty());
    RECT r2{5, 7, 6, 8};
    font_->DrawTextA(nullptr, "Line one\r\nLine two", -1, &r2, DT_CALCRECT, 0xFFFFFFFF);
    EXPECT_EQ(r2.left, 5);
    EXPECT_EQ(r2.top, 7);
    EXPECT_EQ(r2.bottom, 7 + 48);
    EXPECT_GT(r2.right, 5 + 40);

    RECT r3{0, 0, 100, 100};
    EXPECT_EQ(font_->DrawTextA(nullptr, "", -1, &r3, DT_NOCLIP, 0xFFFFFFFF), 0);
    EXPECT_EQ(font_->DrawTextA(nullptr, nullptr, -1, &r3, DT_NOCLIP, 0xFFFFFFFF), 0);
    EXPECT_EQ(font_->DrawTextA(nullptr, "abc", 0, &r3, DT_NOCLIP, 0xFFFFFFFF), 0);
    EXPECT_EQ(font_->DrawTextA(nullptr, "abc", 2, &r3, DT_NOCLIP, 0xFFFFFFFF), 24);
}

TEST_F(D3DXFont, DrawsAgainAfterLostAndResetAndKeepsDeviceStates) {
    ASSERT_EQ(font_->OnLostDevice(), D3D_OK);
    auto px = Draw("Back", RECT{10, 10, 200, 60}, DT_NOCLIP, 0xFFFFFFFF);  // without a reset yet
    EXPECT_FALSE(FindInk(px, kWidth, {0, 0, 0, 255}).Empty());
    ASSERT_EQ(font_->OnResetDevice(), D3D_OK);

    // The device's own states are as they were.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    px = Draw("Again", RECT{10, 10, 200, 60}, DT_NOCLIP, 0xFFFFFFFF);
    EXPECT_FALSE(FindInk(px, kWidth, {0, 0, 0, 255}).Empty());
    DWORD v = 0;
    device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, DWORD(FALSE));
    device_->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, DWORD(D3DZB_TRUE));
    device_->GetFVF(&v);
    EXPECT_EQ(v, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    IDirect3DBaseTexture9* tex = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    device_->GetTexture(0, &tex);
    EXPECT_EQ(tex, nullptr);
}

TEST_F(D3DXFont, HeightIsTheCellAndWidthTheAverageCharacter) {
    // Width 14: "x" is 14 pixels wide and four of them 56.
    RECT r{0, 0, 0, 0};
    font_->DrawTextA(nullptr, "x", -1, &r, DT_CALCRECT, 0);
    EXPECT_EQ(r.right, 14);
    RECT four{0, 0, 0, 0};
    font_->DrawTextA(nullptr, "xxxx", -1, &four, DT_CALCRECT, 0);
    EXPECT_EQ(four.right, 56);

    // Height 24: a bar, which runs from the ascender to the descender, fills most of the
    // 24-row cell and stays inside it.
    auto px = Draw("|", RECT{50, 40, 100, 100}, DT_NOCLIP, 0xFFFFFFFF);
    Ink ink = FindInk(px, kWidth, {0, 0, 0, 255});
    EXPECT_GE(ink.top, 40);
    EXPECT_LT(ink.bottom, 64);
    EXPECT_GE(ink.bottom - ink.top + 1, 18);

    struct Case {
        INT height;
        UINT width;
        int lineMin, lineMax;
    };
    const Case cases[] = {
        {16, 0, 16, 16},  // cell height, the face's own proportions
        {40, 0, 40, 40},
        {-20, 0, 21, 26},  // character height 20: the cell is taller
        {0, 0, 14, 22},    // a default size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        ID3DXFont* f = nullptr;
        ASSERT_EQ(D3DXCreateFontA(device_, c.height, c.width, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  ANTIALIASED_QUALITY, DEFAULT_PITCH, "Verdana", &f),
                  D3D_OK);
        RECT two{0, 0, 0, 0};
        const INT h = f->DrawTextA(nullptr, "ab\ncd", -1, &two, DT_CALCRECT, 0);
        EXPECT_EQ(h % 2, 0);
        EXPECT_GE(h / 2, c.lineMin);
        EXPECT_LE(h / 2, c.lineMax);
        EXPECT_EQ(two.bottom, h);
        f->Release();
    }
}
