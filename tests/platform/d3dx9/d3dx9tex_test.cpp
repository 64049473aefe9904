// Textures and image information from real PNG, BMP and JPEG files, on the OpenGL device.
#include <d3dx9.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FifoProbe.h"
#include "GLDevice.h"
#include "ResampleReference.h"

namespace {

// ARGB pixels to an RGBA or RGB file.
bool WriteImage(const std::string& path, int w, int h, const std::vector<std::uint32_t>& argb, int channels,
                char kind) {
    // The stb writers take bytes in the order R, G, B and, with four channels, A. A pixel
    // 0x40FF8000 becomes FF 80 00 40.
    std::vector<unsigned char> bytes;
    for (std::uint32_t p : argb) {
        bytes.push_back((p >> 16) & 0xFF);
        bytes.push_back((p >> 8) & 0xFF);
        bytes.push_back(p & 0xFF);
        // With three channels the alpha is dropped, so the file can't carry it. The shift needs no
        // mask because just the top byte is left.
        if (channels == 4) bytes.push_back(p >> 24);
    }
    switch (kind) {
        case 'p':
            // The rows are packed without padding, so the stride is the width times the channels.
            return stbi_write_png(path.c_str(), w, h, channels, bytes.data(), w * channels) != 0;
        case 'b':
            return stbi_write_bmp(path.c_str(), w, h, channels, bytes.data()) != 0;
        // A kind other than 'p' or 'b' gives a JPEG. Its compression is lossy, so the tests here
        // check such a file's information and not its pixels.
        default:
            return stbi_write_jpg(path.c_str(), w, h, channels, bytes.data(), 95) != 0;
    }
}

// Reads the level as 32-bit words, so it suits formats of four bytes per pixel only. If the lock
// fails the result is empty, which a comparison with expected pixels then reports.
std::vector<std::uint32_t> Level(IDirect3DTexture9* t, UINT level) {
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(level, &d);
    D3DLOCKED_RECT lr{};
    std::vector<std::uint32_t> out;
    if (t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY) != D3D_OK) return out;
    for (UINT y = 0; y < d.Height; ++y) {
        // Pitch counts bytes and may exceed the width of a row, so the step is made on a byte
        // pointer before the cast.
        const std::uint32_t* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(lr.pBits) + y * lr.Pitch);
        out.insert(out.end(), row, row + d.Width);
    }
    t->UnlockRect(level);
    return out;
}

// Opaque colours as ARGB words, the form in which WriteImage takes pixels and Level returns them.
constexpr std::uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;

}  // namespace

// Adds nothing of its own: the device, the file paths and the drawing helpers come from the base
// fixture.
class D3DXTexture : public testsupport::GLDeviceTest {};

TEST_F(D3DXTexture, ImageInfoOfEachFileFormat) {
    // Width and height differ, so a reader that swapped them would fail.
    const std::vector<std::uint32_t> px(6 * 3, R);
    struct Case {
        const char* file;
        char kind;
        int channels;
        D3DFORMAT format;
        D3DXIMAGE_FILEFORMAT fileFormat;
    };
    // The reported format follows the channels in the file: four give A8R8G8B8, three give R8G8B8,
    // for PNG and BMP alike.
    const Case cases[] = {
        {"a.png", 'p', 4, D3DFMT_A8R8G8B8, D3DXIFF_PNG}, {"b.png", 'p', 3, D3DFMT_R8G8B8, D3DXIFF_PNG},
        {"c.bmp", 'b', 3, D3DFMT_R8G8B8, D3DXIFF_BMP},   {"e.bmp", 'b', 4, D3DFMT_A8R8G8B8, D3DXIFF_BMP},
        {"d.jpg", 'j', 3, D3DFMT_R8G8B8, D3DXIFF_JPG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(WriteImage(PathOf(c.file), 6, 3, px, c.channels, c.kind));
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileA(PathOf(c.file).c_str(), &info), D3D_OK);
        EXPECT_EQ(info.Width, 6u);
        EXPECT_EQ(info.Height, 3u);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ImageFileFormat, c.fileFormat);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    }
}

TEST_F(D3DXTexture, AThirtyTwoBitBmpKeepsItsAlpha) {
    // 2x2 white, alpha 0, 64, 128 and 255: each texel as the file has it.
    const std::vector<std::uint32_t> px = {0x00FFFFFF, 0x40FFFFFF, 0x80FFFFFF, 0xFFFFFFFF};
    ASSERT_TRUE(WriteImage(PathOf("alpha.bmp"), 2, 2, px, 4, 'b'));
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, PathOf("alpha.bmp").c_str(), &t), D3D_OK);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    // The plain call names no format, so the alpha format here is chosen from the file.
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
    // A 2 x 2 picture needs no resampling, so the words must match exactly. The texel with alpha 0
    // keeps its white colour too.
    EXPECT_EQ(Level(t, 0), px);
    t->Release();
}

TEST_F(D3DXTexture, MissingOrUnreadableFilesFailAndLeaveOutputsAlone) {
    { std::ofstream(PathOf("junk.png")) << "not an image at all"; }
    { std::ofstream(PathOf("cut.png"), std::ios::binary).write("\x89PNG\r\n\x1a\n\0\0", 10); }
    D3DXIMAGE_INFO info{};
    // A marker value: it is checked after the four failing calls to show that none of them wrote
    // to the structure.
    info.Width = 77;
    EXPECT_EQ(D3DXGetImageInfoFromFileA(PathOf("none.png").c_str(), &info), D3DERR_NOTFOUND);
    EXPECT_EQ(D3DXGetImageInfoFromFileA(PathOf("junk.png").c_str(), &info), D3DXERR_INVALIDDATA);
    // This file holds the eight signature bytes of a PNG and two more, so it begins like one but
    // ends before its header is complete.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(PathOf("cut.png").c_str(), &info), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetImageInfoFromFileA(nullptr, &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(info.Width, 77u);

    // Starting from a non-null value proves that the call itself stores null. So the two outputs
    // differ on failure: the information is left as it was, the texture pointer is cleared.
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, PathOf("none.png").c_str(), &t), D3DERR_NOTFOUND);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, PathOf("junk.png").c_str(), &t), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, PathOf("cut.png").c_str(), &t), D3DXERR_INVALIDDATA);
    // The missing device is reported ahead of the bad file, which would have given
    // D3DXERR_INVALIDDATA.
    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, PathOf("junk.png").c_str(), &t), D3DERR_INVALIDCALL);
    EXPECT_EQ(t, nullptr);
}

// A picture whose header reads but whose pixels stop short fails as bad data
// and gives no texture, small or large (a large one decodes while its
// texture is being made, which then goes again).
TEST_F(D3DXTexture, PicturesCutShortAfterTheirHeaderFailAtAnySize) {
    for (const UINT side : {20u, 512u}) {
        SCOPED_TRACE(testing::Message() << side << " x " << side);
        std::vector<std::uint32_t> px(static_cast<size_t>(side) * side);
        std::uint32_t s = 5;
        // Noise hardly compresses, so the pixel data makes up nearly all of the file. The unsigned
        // 32-bit product wraps around, which the generator relies on; the shift leaves the top
        // byte free for an opaque alpha.
        for (std::uint32_t& p : px) p = 0xFF000000u | ((s = s * 1664525u + 1013904223u) >> 8);
        const std::string file = PathOf("short" + std::to_string(side) + ".png");
        ASSERT_TRUE(WriteImage(file, side, side, px, 3, 'p'));
        // A PNG's header comes first, so half the file still has it whole while the pixel data
        // breaks off.
        std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
        D3DXIMAGE_INFO info{};
        // The information comes from the header alone and must still succeed, which shows that the
        // failure below is due to the pixels.
        ASSERT_EQ(D3DXGetImageInfoFromFileA(file.c_str(), &info), D3D_OK);
        EXPECT_EQ(info.Width, side);
        IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(D3DXCreateTextureFromFileA(device_, file.c_str(), &t), D3DXERR_INVALIDDATA);
        EXPECT_EQ(t, nullptr);
    }
}

// What is not a regular file is refused before anything is read or sized:
// a folder (whose seek size is 2^63 - 1), a device, a FIFO (which would
// block an open for reading until a writer came).
TEST_F(D3DXTexture, FoldersDevicesAndFifosAreRefusedWithoutReading) {
    std::filesystem::create_directories(PathOf("Textures"));
    FifoProbe fifo(PathOf("fifo.png"));
    ASSERT_TRUE(fifo.Made());
    // The folder is tried with and without a trailing slash, since the two spellings can take
    // different paths through name handling.
    const std::string cases[] = {PathOf("Textures"), PathOf("Textures") + "/", "/dev/null", "/dev/zero", fifo.Path()};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        D3DXIMAGE_INFO info{};
        info.Width = 77;
        // Both results start as success, so the checks below would fail if the calls had not run.
        HRESULT hrInfo = D3D_OK, hrTexture = D3D_OK;
        IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
        // Both readers run inside the probe, so a blocked open is reported as a failure here. The
        // results leave the lambda through captured references and are checked afterwards.
        EXPECT_TRUE(fifo.ReturnsWithoutBlocking([&] {
            hrInfo = D3DXGetImageInfoFromFileA(path.c_str(), &info);
            hrTexture = D3DXCreateTextureFromFileA(device_, path.c_str(), &t);
        })) << "the reader blocked";
        // These paths give the same code as a file that doesn't exist, not the one for bad image
        // data.
        EXPECT_EQ(hrInfo, D3DERR_NOTFOUND);
        EXPECT_EQ(hrTexture, D3DERR_NOTFOUND);
        EXPECT_EQ(info.Width, 77u);
        EXPECT_EQ(t, nullptr);
    }
}

TEST_F(D3DXTexture, DefaultSizeRoundsUpToPowersOfTwoWithFullMipChain) {
    // Neither side is a power of two: 5 rounds up to 8 and 3 to 4. A single colour makes the
    // expected texels independent of the filter.
    ASSERT_TRUE(WriteImage(PathOf("odd.png"), 5, 3, std::vector<std::uint32_t>(15, W), 3, 'p'));
    IDirect3DTexture9* t = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, PathOf("odd.png").c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                           0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                           nullptr, &t),
              D3D_OK);
    // The information describes the file, not the 8 x 4 texture made from it.
    EXPECT_EQ(info.Width, 5u);
    ASSERT_EQ(t->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1
    // Each side halves until it reaches 1 and then stays there, so the 2 x 1 level is followed by
    // 1 x 1.
    const UINT sizes[4][2] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
    for (UINT l = 0; l < 4; ++l) {
        D3DSURFACE_DESC d{};
        ASSERT_EQ(t->GetLevelDesc(l, &d), D3D_OK);
        EXPECT_EQ(d.Width, sizes[l][0]);
        EXPECT_EQ(d.Height, sizes[l][1]);
        EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);  // no alpha, no key
        EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
        // W includes the top byte, so the unused byte of X8R8G8B8 must read as 0xFF. Filter
        // weights that don't add up to one, as at an edge, would darken some texels.
        for (std::uint32_t p : Level(t, l)) EXPECT_EQ(p, W);  // white stays white at every size
    }
    // The variable is reused as the output of the next load, so this reference has to be given up
    // first.
    t->Release();

    // The file's own size, one level.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, PathOf("odd.png").c_str(), D3DX_DEFAULT_NONPOW2,
                                           D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, &t),
              D3D_OK);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    // D3DX_DEFAULT_NONPOW2 keeps 5 x 3, where D3DX_DEFAULT gave 8 x 4 for the same file.
    EXPECT_EQ(d.Width, 5u);
    EXPECT_EQ(d.Height, 3u);
    EXPECT_EQ(t->GetLevelCount(), 1u);
    t->Release();
}

TEST_F(D3DXTexture, MipLevelsAverageTheLevelAbove) {
    // 4x4: left half black, right half white; the 2x2 level keeps the halves; 1x1 is grey.
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px.push_back(x < 2 ? K : W);
    ASSERT_TRUE(WriteImage(PathOf("halves.png"), 4, 4, px, 3, 'p'));
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, PathOf("halves.png").c_str(), &t), D3D_OK);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    EXPECT_EQ(Level(t, 0), px);
    // Each 2 x 2 block lies wholly in one half, so averaging mixes no colours yet.
    EXPECT_EQ(Level(t, 1), (std::vector<std::uint32_t>{K, W, K, W}));
    // Two black and two white texels average 127.5, which must round up to 128, or 0x80.
    EXPECT_EQ(Level(t, 2), (std::vector<std::uint32_t>{0xFF808080}));
    t->Release();
}

TEST_F(D3DXTexture, ColourKeyTurnsExactMatchesTransparentBeforeResampling) {
    // 2x1: green, white. Keyed green must leave no green tint when the row is stretched to 4.
    ASSERT_TRUE(WriteImage(PathOf("key.bmp"), 2, 1, {G, W}, 3, 'b'));
    // The loads below all write to this pointer, with a release between them.
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(
        D3DXCreateTextureFromFileExA(device_, PathOf("key.bmp").c_str(), 4, 1, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                     D3DX_FILTER_LINEAR, D3DX_DEFAULT, 0xFF00FF00, nullptr, nullptr, &t),
        D3D_OK);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);  // a key needs alpha
    std::vector<std::uint32_t> row = Level(t, 0);
    ASSERT_EQ(row.size(), 4u);
    // The key clears the colour as well as the alpha. Clearing the alpha alone would leave green
    // behind for the filter to spread.
    EXPECT_EQ(row[0], 0x00000000u);  // transparent black
    EXPECT_EQ(row[3], W);
    // Blends of transparent black and white have equal red, green and blue. If the key were
    // applied after stretching, the texels in between would have more green than red.
    for (std::uint32_t p : row) {
        const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        EXPECT_EQ(r, g) << std::hex << p;
        EXPECT_EQ(g, b) << std::hex << p;
    }
    t->Release();

    // A near miss is not keyed.
    ASSERT_TRUE(WriteImage(PathOf("near.png"), 2, 1, {0xFF00FE00, G}, 3, 'p'));
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, PathOf("near.png").c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                           0xFF00FF00, nullptr, nullptr, &t),
              D3D_OK);
    // The first pixel's green is 0xFE, one short of the key, and must stay opaque; the second
    // matches and becomes zero.
    EXPECT_EQ(Level(t, 0), (std::vector<std::uint32_t>{0xFF00FE00, 0x00000000}));
    t->Release();
}

TEST_F(D3DXTexture, UnfilteredLoadCopiesIntoTheCornerOfThePowerOfTwoTexture) {
    ASSERT_TRUE(WriteImage(PathOf("three.png"), 3, 1, {R, G, B}, 3, 'p'));
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, PathOf("three.png").c_str(), D3DX_DEFAULT, D3DX_DEFAULT,
                                           D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                           D3DX_FILTER_NONE, 0xFF000000 | 0x0000FF, nullptr, nullptr, &t),
              D3D_OK);
    EXPECT_EQ(Level(t, 0), (std::vector<std::uint32_t>{R, G, 0, 0}));  // blue keyed; the 4th texel outside
    // Without a filter this level is cut from the picture's corner too. Averaging pairs would have
    // mixed red with green.
    EXPECT_EQ(Level(t, 1), (std::vector<std::uint32_t>{R, G}));
    t->Release();
}

TEST_F(D3DXTexture, TopRowOfTheFileIsVZeroOnScreenAndKeyedPixelsShowThrough) {
    // 4x4, pow2 already: top half red, bottom half blue, one green (keyed) texel at (0, 0).
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px.push_back(x == 0 && y == 0 ? G : (y < 2 ? R : B));
    ASSERT_TRUE(WriteImage(PathOf("upright.png"), 4, 4, px, 3, 'p'));
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, PathOf("upright.png").c_str(), D3DX_DEFAULT, D3DX_DEFAULT,
                                           D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                           0xFF00FF00, nullptr, nullptr, &t),
              D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    // White appears nowhere in the picture, so white inside the quad can only be the background
    // showing through.
    ClearTo(0xFFFFFFFF);           // white background
    DrawTexture(t, 0, 0, 64, 64);  // each texel is 16 x 16 pixels
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    std::vector<testsupport::Rgba> screen = ReadBack();
    // The read-back pixels run row by row from the top, kWidth to a row.
    auto at = [&](int x, int y) { return screen[y * kWidth + x]; };
    // Tolerance: exact texel centres are sampled; allow one unit of rounding.
    auto near = [](testsupport::Rgba p, int r, int g, int b) {
        return std::abs(p.r - r) <= 1 && std::abs(p.g - g) <= 1 && std::abs(p.b - b) <= 1;
    };
    // With 16 pixels to a texel, (8, 8) is the centre of texel (0, 0), (24, 8) that of (1, 0), and
    // (8, 40) that of (0, 2), the first blue row.
    EXPECT_TRUE(near(at(8, 8), 255, 255, 255)) << "keyed texel shows the background";
    EXPECT_TRUE(near(at(24, 8), 255, 0, 0)) << "top row red";
    EXPECT_TRUE(near(at(40, 24), 255, 0, 0));
    EXPECT_TRUE(near(at(8, 40), 0, 0, 255)) << "bottom row blue";
    EXPECT_TRUE(near(at(56, 56), 0, 0, 255));
    // The quad ends at 64 in both directions, so this point must be untouched.
    EXPECT_TRUE(near(at(100, 100), 255, 255, 255)) << "outside the quad";
    t->Release();
}

TEST_F(D3DXTexture, BackslashesInFileNamesAreFolderSeparators) {
    std::filesystem::create_directories(dir_ / "Textures");
    ASSERT_TRUE(WriteImage(PathOf("Textures/one.png"), 1, 1, {R}, 3, 'p'));
    // On POSIX systems a backslash is an ordinary character in a file name, so this path opens
    // only if the loader converts it.
    std::string name = dir_.string() + "\\Textures\\one.png";
    D3DXIMAGE_INFO info{};
    EXPECT_EQ(D3DXGetImageInfoFromFileA(name.c_str(), &info), D3D_OK);
    IDirect3DTexture9* t = nullptr;
    // Information and texture loading are both tried, since each takes a file name of its own.
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, name.c_str(), &t), D3D_OK);
    t->Release();
}

TEST_F(D3DXTexture, DefaultPoolTexturesAreFilledToo) {
    ASSERT_TRUE(WriteImage(PathOf("pool.png"), 2, 2, {R, G, B, W}, 3, 'p'));
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, PathOf("pool.png").c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                           D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                           nullptr, &t),
              D3D_OK);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Pool, D3DPOOL_DEFAULT);
    // Reading back relies on the device letting a default-pool texture be locked. The picture is 2
    // x 2 already, so its pixels arrive unfiltered.
    EXPECT_EQ(Level(t, 0), (std::vector<std::uint32_t>{R, G, B, W}));
    t->Release();
}

namespace {

// A level as the straightforward sums make it: a picture of the same size as
// it is, an unfiltered one in the top left corner, others filtered.
d3dx::Image Straightforward(const d3dx::Image& src, UINT w, UINT h, DWORD kind) {
    // An equal size skips the filter altogether, whichever kind was asked for.
    if (src.width == w && src.height == h) return src;
    if (kind != D3DX_FILTER_NONE) return reference::Resample(src, w, h, kind);
    d3dx::Image out;
    out.width = w;
    out.height = h;
    // Texels the picture doesn't reach stay transparent black.
    out.pixels.assign(static_cast<size_t>(w) * h, 0u);
    // The smaller extent wins on each axis, so a larger target is padded and a smaller one
    // cropped. A 37 x 23 picture fills 37 columns and 23 rows of a 64 x 32 level.
    for (UINT y = 0; y < std::min(h, src.height); ++y)
        for (UINT x = 0; x < std::min(w, src.width); ++x) out.pixels[y * w + x] = src.At(x, y);
    return out;
}

}  // namespace

// Every level of a loaded texture holds the bytes of the chain made the
// straightforward way: the picture resampled, each later level from the one
// before (unfiltered ones from the picture), every level encoded pixel by
// pixel. Pictures with alpha, also where the format drops it, and a key.
TEST_F(D3DXTexture, EveryLevelHasTheBytesOfTheStraightforwardChain) {
    // A key of 0 means no key. The file's size comes last because it has a default, which lets
    // most rows leave it out.
    struct Case {
        int channels;
        D3DFORMAT format;  // asked for; D3DFMT_UNKNOWN lets the file choose
        DWORD filter, mipFilter;
        D3DCOLOR key;
        UINT width, height;     // asked for
        UINT sw = 37, sh = 23;  // the file's size: large ones decode beside the texture's making
    };
    // The rows cross file channels, texture formats of one, two and four bytes, filters and keys.
    // The last three repeat some of this with large pictures, such as 520 x 510, which becomes
    // 1024 x 512.
    const Case cases[] = {
        {3, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DX_DEFAULT, D3DX_DEFAULT},
        {4, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DX_DEFAULT, D3DX_DEFAULT},
        {4, D3DFMT_X8R8G8B8, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DX_DEFAULT, D3DX_DEFAULT},
        {4, D3DFMT_X8R8G8B8, D3DX_FILTER_LINEAR, D3DX_FILTER_POINT, 0, 20, 70},
        {3, D3DFMT_UNKNOWN, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, D3DX_DEFAULT, D3DX_DEFAULT},
        {4, D3DFMT_A8R8G8B8, D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE, 0, D3DX_DEFAULT_NONPOW2, 16},
        {3, D3DFMT_R5G6B5, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DX_DEFAULT, D3DX_DEFAULT},
        {4, D3DFMT_A4R4G4B4, D3DX_FILTER_BOX, D3DX_FILTER_LINEAR, 0, D3DX_DEFAULT, D3DX_DEFAULT},
        {4, D3DFMT_L8, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, D3DX_DEFAULT, D3DX_DEFAULT},
        {3, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT, 0xFF102030, D3DX_DEFAULT, D3DX_DEFAULT},
        {3, D3DFMT_A1R5G5B5, D3DX_DEFAULT, D3DX_DEFAULT, 0xFF102030, D3DX_DEFAULT, D3DX_DEFAULT},
        {3, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DX_DEFAULT, D3DX_DEFAULT, 520, 510},
        {4, D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT, 0xFF102030, D3DX_DEFAULT, D3DX_DEFAULT, 512, 512},
        {4, D3DFMT_A4R4G4B4, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, D3DX_DEFAULT, D3DX_DEFAULT, 600, 440},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        const UINT sw = c.sw, sh = c.sh;
        d3dx::Image src;
        src.width = sw;
        src.height = sh;
        // The case number seeds the noise, so the cases differ while each run repeats the same
        // pixels.
        std::uint32_t s = 11u + static_cast<std::uint32_t>(n);
        for (UINT i = 0; i < sw * sh; ++i) {
            s = s * 1664525u + 1013904223u;
            // The shift clears the top four bits, so four-channel pictures get alpha values from 0
            // to 15.
            std::uint32_t p = s >> 4;
            // A file without alpha reads as opaque, so the expected picture must be opaque too, or
            // the key comparison below would miss.
            if (c.channels == 3) p |= 0xFF000000u;
            // Pixels 3, 10, 17 and so on take the key colour, since noise would hardly ever hit it
            // by chance.
            if (i % 7 == 3) p = c.key ? c.key : p;  // some pixels match the key
            src.pixels.push_back(p);
        }
        // The number goes up here, after the trace and the seed have used it, so all three agree
        // on the case.
        const std::string file = PathOf("chain" + std::to_string(n++) + ".png");
        ASSERT_TRUE(WriteImage(file, sw, sh, src.pixels, c.channels, 'p'));
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, file.c_str(), c.width, c.height, D3DX_DEFAULT, 0, c.format,
                                               D3DPOOL_MANAGED, c.filter, c.mipFilter, c.key, nullptr, nullptr, &t),
                  D3D_OK);
        D3DSURFACE_DESC top{};
        ASSERT_EQ(t->GetLevelDesc(0, &top), D3D_OK);
        // The format is read from the texture, because with D3DFMT_UNKNOWN the loader has chosen
        // it.
        const D3DFORMAT format = top.Format;
        if (c.format != D3DFMT_UNKNOWN) {
            EXPECT_EQ(format, c.format);
        }
        const UINT bpp = d3dx::BytesPerPixel(format);
        // The reference needs a filter by name, so D3DX_DEFAULT is spelled out: triangle for the
        // top level and, on the next line, box for the later ones.
        const DWORD kind = c.filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : c.filter;
        const DWORD mipKind = c.mipFilter == D3DX_DEFAULT ? D3DX_FILTER_BOX : c.mipFilter;
        // Keyed pixels are zeroed in a copy before any resampling, the order the loader must
        // follow as well.
        d3dx::Image keyed = src;
        if (c.key)
            for (std::uint32_t& p : keyed.pixels)
                if (p == c.key) p = 0;
        // Lives outside the loop because each filtered level is made from the one before it.
        d3dx::Image level;
        for (UINT l = 0; l < t->GetLevelCount(); ++l) {
            SCOPED_TRACE(testing::Message() << "level " << l);
            D3DSURFACE_DESC d{};
            ASSERT_EQ(t->GetLevelDesc(l, &d), D3D_OK);
            // For 37 x 23 the top level is 64 x 32 and level 1 is 32 x 16. With a filter, level 1
            // comes from the 64 x 32 result; without one, it is the picture's own top left 32 x 16
            // pixels.
            level = l == 0 ? Straightforward(keyed, d.Width, d.Height, kind)
                           : Straightforward(mipKind == D3DX_FILTER_NONE ? keyed : level, d.Width, d.Height, mipKind);
            D3DLOCKED_RECT lr{};
            ASSERT_EQ(t->LockRect(l, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
            // Holds just the bytes of the texels, so padding that the pitch may add at the end of
            // a row is not compared.
            std::vector<std::uint8_t> want(static_cast<size_t>(d.Width) * bpp);
            for (UINT y = 0; y < d.Height; ++y) {
                reference::EncodeRow(format, &level.pixels[static_cast<size_t>(y) * d.Width], d.Width, want.data());
                const auto* got = static_cast<const std::uint8_t*>(lr.pBits) + static_cast<size_t>(y) * lr.Pitch;
                // Stops at the first wrong row, which keeps one bad level from reporting hundreds
                // of failures.
                ASSERT_TRUE(std::equal(want.begin(), want.end(), got)) << "row " << y;
            }
            t->UnlockRect(l);
        }
        t->Release();
    }
}
