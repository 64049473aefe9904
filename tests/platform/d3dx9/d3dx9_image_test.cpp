// The pixel work behind texture loading: colour key, filters, mip sizes and formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ResampleReference.h"
#include "d3dx9_image.h"
#include "d3dx9tex.h"

namespace {

// Checks colour keying, scaling, mip counts and pixel encoding, first on tiny pictures whose
// results can be worked out by hand. Later tests run larger generated pictures through both d3dx
// and the reference code and demand identical bytes. Make wraps given pixels and Noisy generates
// them from a seed, so every run sees the same data. Pixels are 32-bit values with alpha in the
// top byte, then red, green and blue.
d3dx::Image Make(UINT w, UINT h, std::vector<std::uint32_t> px) {
    d3dx::Image im;
    im.width = w;
    im.height = h;
    im.pixels = std::move(px);
    return im;
}

}  // namespace

TEST(D3DXImage, ColorKeyMatchesExactlyAndGivesTransparentBlack) {
    d3dx::Image im = Make(4, 1, {0xFF00FF00, 0xFF00FE00, 0x7F00FF00, 0xFFFFFFFF});
    d3dx::ApplyColorKey(im, 0xFF00FF00);
    // All 32 bits must match the key: the third pixel has the key's colour but alpha 0x7F, so it
    // stays.
    EXPECT_EQ(im.pixels, (std::vector<std::uint32_t>{0x00000000, 0xFF00FE00, 0x7F00FF00, 0xFFFFFFFF}));
}

TEST(D3DXImage, SizesAndChains) {
    const UINT pow2[][2] = {{1, 1}, {2, 2}, {3, 4}, {255, 256}, {256, 256}, {257, 512}, {1000, 1024}};
    for (const auto& p : pow2) EXPECT_EQ(d3dx::NextPowerOfTwo(p[0]), p[1]) << p[0];
    EXPECT_EQ(d3dx::FullMipCount(1, 1), 1u);
    EXPECT_EQ(d3dx::FullMipCount(256, 256), 9u);
    EXPECT_EQ(d3dx::FullMipCount(256, 64), 9u);
    EXPECT_EQ(d3dx::FullMipCount(8, 1), 4u);
    // D3DX_DEFAULT picks the fallback given as second argument. Modifier flags such as dither are
    // stripped, and a value that is no filter kind gives 0, not the fallback.
    EXPECT_EQ(d3dx::FilterKind(D3DX_DEFAULT, D3DX_FILTER_BOX), DWORD(D3DX_FILTER_BOX));
    EXPECT_EQ(d3dx::FilterKind(D3DX_FILTER_LINEAR | D3DX_FILTER_DITHER, D3DX_FILTER_BOX), DWORD(D3DX_FILTER_LINEAR));
    EXPECT_EQ(d3dx::FilterKind(9, D3DX_FILTER_BOX), 0u);
}

TEST(D3DXImage, FilterNoneCopiesUnscaledIntoTheCorner) {
    d3dx::Image src = Make(3, 2, {1, 2, 3, 4, 5, 6});
    d3dx::Image dst = d3dx::Resample(src, 4, 4, D3DX_FILTER_NONE);
    // Rows keep their places: each three-pixel source row is followed by one zero pixel, and the
    // two rows below are all zero. A smaller target keeps the top left part.
    EXPECT_EQ(dst.pixels, (std::vector<std::uint32_t>{1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    d3dx::Image crop = d3dx::Resample(src, 2, 1, D3DX_FILTER_NONE);
    EXPECT_EQ(crop.pixels, (std::vector<std::uint32_t>{1, 2}));
}

TEST(D3DXImage, ShrinkingAveragesAndEnlargingInterpolates) {
    // 2 x 2 to 1 x 1: the average of the four (per channel).
    d3dx::Image quad = Make(2, 2, {0xFF000000, 0xFFFFFFFF, 0x00000000, 0x00FFFFFF});
    for (DWORD kind : {DWORD(D3DX_FILTER_BOX), DWORD(D3DX_FILTER_TRIANGLE)}) {
        d3dx::Image one = d3dx::Resample(quad, 1, 1, kind);
        // Every channel holds 255 twice and 0 twice; the mean of 127.5 rounds up to 128, which is
        // 0x80.
        EXPECT_EQ(one.pixels[0], 0x80808080u) << kind;
    }
    // Point sampling takes a pixel as it is.
    d3dx::Image point = d3dx::Resample(quad, 1, 1, D3DX_FILTER_POINT);
    // Any of the four pixels will do, because the point is only that no channels are mixed.
    EXPECT_TRUE(point.pixels[0] == 0xFF000000u || point.pixels[0] == 0xFFFFFFFFu || point.pixels[0] == 0x00000000u ||
                point.pixels[0] == 0x00FFFFFFu);

    // A black-white row doubled: ends keep their colour, the middle blends.
    d3dx::Image row = Make(2, 1, {0xFF000000, 0xFFFFFFFF});
    d3dx::Image wide = d3dx::Resample(row, 4, 1, D3DX_FILTER_LINEAR);
    EXPECT_EQ(wide.pixels[0], 0xFF000000u);
    EXPECT_EQ(wide.pixels[3], 0xFFFFFFFFu);
    // The second pixel is 0.75 of black and 0.25 of white: 63.75 rounds to 64, or 0x40. The third
    // is the reverse, 191.25, which rounds to 191, or 0xBF.
    EXPECT_EQ(wide.pixels[1], 0xFF404040u);
    EXPECT_EQ(wide.pixels[2], 0xFFBFBFBFu);
    d3dx::Image nearest = d3dx::Resample(row, 4, 1, D3DX_FILTER_POINT);
    EXPECT_EQ(nearest.pixels, (std::vector<std::uint32_t>{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}));

    // Three to two: each output covers one and a half inputs.
    d3dx::Image three = Make(3, 1, {0xFF000000, 0xFF000000, 0xFFFFFFFF});
    d3dx::Image two = d3dx::Resample(three, 2, 1, D3DX_FILTER_BOX);
    EXPECT_EQ(two.pixels[0], 0xFF000000u);
    // The second output spans 1.5 to 3: half a black pixel and a whole white one, so 255 / 1.5 =
    // 170, or 0xAA.
    EXPECT_EQ(two.pixels[1], 0xFFAAAAAAu);
}

TEST(D3DXImage, EncodesEveryTextureFormat) {
    struct Case {
        D3DFORMAT format;
        std::vector<std::uint8_t> bytes;
    };
    const std::uint32_t px = 0x80FF8040;  // A 0x80, R 0xFF, G 0x80, B 0x40
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0x40, 0x80, 0xFF, 0x80}},
        {D3DFMT_X8R8G8B8, {0x40, 0x80, 0xFF, 0xFF}},
        {D3DFMT_R5G6B5, {0x08, 0xFC}},    // 11111 100000 01000
        {D3DFMT_A1R5G5B5, {0x08, 0xFE}},  // 1 11111 10000 01000
        {D3DFMT_X1R5G5B5, {0x08, 0xFE}},
        {D3DFMT_A4R4G4B4, {0x84, 0x8F}},
        {D3DFMT_X4R4G4B4, {0x84, 0xFF}},
        {D3DFMT_A8, {0x80}},
        {D3DFMT_L8, {0x9F}},  // (255*77 + 128*150 + 64*29 + 128) >> 8 = 159
        {D3DFMT_A8L8, {0x9F, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The output buffer is sized from the expected bytes, so a different pixel size must stop
        // the test before EncodeRow writes.
        ASSERT_EQ(d3dx::BytesPerPixel(c.format), c.bytes.size());
        std::vector<std::uint8_t> out(c.bytes.size());
        d3dx::EncodeRow(c.format, &px, 1, out.data());
        EXPECT_EQ(out, c.bytes);
    }
    EXPECT_EQ(d3dx::BytesPerPixel(D3DFMT_R8G8B8), 0u);
}

namespace {

// Pixels of every value: a picture-like gradient with noise on top.
d3dx::Image Noisy(UINT w, UINT h, std::uint32_t seed) {
    d3dx::Image im;
    im.width = w;
    im.height = h;
    im.pixels.resize(static_cast<size_t>(w) * h);
    std::uint32_t s = seed;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps by definition, so the sequence is the same on every
            // platform.
            s = s * 1664525u + 1013904223u;
            // Red grows across, green grows down and blue follows x + y. The noise then flips only
            // the low four bits of each colour, while alpha comes wholly from the generator.
            const std::uint32_t base = ((x * 255 / w) << 16) | ((y * 255 / h) << 8) | ((x + y) & 0xFF);
            im.pixels[static_cast<size_t>(y) * w + x] = (base ^ (s >> 8 & 0x0F0F0F)) | ((s >> 24) << 24);
        }
    return im;
}

}  // namespace

// The sizes texture loading asks for: screen pictures stretched to powers of
// two, textures shrunk to the device's limits, odd sizes, and mip chains made
// level by level, with every filter kind.
TEST(D3DXImage, ResamplingGivesTheSameBytesAsTheStraightforwardSums) {
    struct Case {
        UINT sw, sh, dw, dh;
    };
    const Case sizes[] = {{1024, 768, 1024, 1024},
                          {640, 480, 1024, 512},
                          {300, 200, 256, 256},
                          {7, 5, 3, 9},
                          {1, 1, 4, 4},
                          {5, 1, 2, 1},
                          {256, 256, 64, 128},
                          {33, 65, 32, 64},
                          // A mip level from the one before: each axis halves, or stays at 1 or
                          // at its size.
                          {64, 64, 32, 32},
                          {128, 32, 64, 16},
                          {64, 1, 32, 1},
                          {1, 64, 1, 32},
                          {2, 2, 1, 1},
                          {2, 1, 1, 1},
                          {1, 2, 1, 1},
                          {32, 16, 16, 16},
                          {16, 32, 16, 16}};
    const DWORD kinds[] = {D3DX_FILTER_POINT, D3DX_FILTER_LINEAR, D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX};
    // Each size gets its own seed, and all filter kinds of that size share one source picture.
    std::uint32_t seed = 1;
    for (const Case& c : sizes) {
        const d3dx::Image src = Noisy(c.sw, c.sh, seed++);
        for (DWORD kind : kinds) {
            SCOPED_TRACE(testing::Message()
                         << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " kind " << kind);
            const d3dx::Image mine = d3dx::Resample(src, c.dw, c.dh, kind);
            const d3dx::Image ref = reference::Resample(src, c.dw, c.dh, kind);
            ASSERT_EQ(mine.width, ref.width);
            ASSERT_EQ(mine.height, ref.height);
            // There is no tolerance: adding the same float terms in another order can already
            // change a byte and fail this.
            EXPECT_TRUE(mine.pixels == ref.pixels);
        }
    }
    // A whole mip chain, each level from the one before with the box filter.
    d3dx::Image mine = d3dx::Resample(Noisy(1024, 768, 99), 1024, 1024, D3DX_FILTER_TRIANGLE);
    // Both chains start from the same pixels, so a difference can only arise in the levels below.
    d3dx::Image ref = mine;
    // Runs ten levels from 512 to 1 and ends when 1 / 2 gives 0. Each side feeds on its own
    // previous level.
    for (UINT w = 512, h = 512; w >= 1; w /= 2, h /= 2) {
        SCOPED_TRACE(w);
        mine = d3dx::Resample(mine, w, h, D3DX_FILTER_BOX);
        ref = reference::Resample(ref, w, h, D3DX_FILTER_BOX);
        // Stops at the first level that differs, since the later ones would inherit the
        // difference.
        ASSERT_TRUE(mine.pixels == ref.pixels);
    }
    // A wide chain: the height reaches 1 first and stays there.
    mine = Noisy(256, 32, 5);
    ref = mine;
    // The height is held at 1, because halving it again would ask for an empty picture. From 128 x
    // 16 it reaches 8 x 1 and goes on to 4 x 1, 2 x 1 and 1 x 1.
    for (UINT w = 128, h = 16; w >= 1; w /= 2, h = h > 1 ? h / 2 : 1) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        for (DWORD kind : {D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX}) {
            // Both kinds are compared on the same source level, but only the box result below
            // becomes the next level.
            ASSERT_TRUE(d3dx::Resample(mine, w, h, kind).pixels == reference::Resample(ref, w, h, kind).pixels);
        }
        mine = d3dx::Resample(mine, w, h, D3DX_FILTER_BOX);
        ref = reference::Resample(ref, w, h, D3DX_FILTER_BOX);
    }
}

// All 97 x 3 pixels are encoded as one row of 291, an odd count that also exercises what remains
// after any grouping of pixels.
TEST(D3DXImage, EncodingGivesTheSameBytesAsPixelByPixel) {
    const d3dx::Image src = Noisy(97, 3, 7);
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5,
                                 D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_A8L8,
                                 D3DFMT_A8,       D3DFMT_L8,       D3DFMT_R8G8B8};
    for (D3DFORMAT f : formats) {
        SCOPED_TRACE(f);
        const size_t n = src.pixels.size() * 4;
        // Four bytes a pixel is the most any of these formats needs, and one byte more guards the
        // end. Comparing whole buffers shows stray writes past the encoded bytes. For
        // D3DFMT_R8G8B8, which has no encoding, both buffers must stay at 0xAB.
        std::vector<std::uint8_t> mine(n + 1, 0xAB), ref(n + 1, 0xAB);
        d3dx::EncodeRow(f, src.pixels.data(), static_cast<UINT>(src.pixels.size()), mine.data());
        reference::EncodeRow(f, src.pixels.data(), static_cast<UINT>(src.pixels.size()), ref.data());
        EXPECT_EQ(mine, ref);
    }
}
