// D3DX on a device other than the OpenGL one (the recording double): fonts draw through the
// device's own calls and put back every state they touch; device failures are passed on.
#include <d3dx9.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "d3d9_recording.h"
#include "GLReadBack.h"
#include "TestWindow.h"

// Runs D3DX against a device whose calls are logged and can be made to fail, so the tests judge
// the calls and not the picture. SetUp installs the recorder before Direct3D is created, and
// TearDown uninstalls it after the device is released. The font test draws, inspects the logged
// vertices and then reads the device states back. The texture test makes one device call at a time
// fail and counts the textures still alive.
class D3DXOnRecordingDevice : public ::testing::Test {
protected:
    void SetUp() override {
        rec.Install();
        hwnd = testsupport::OpenWindow("D3DXRecording", 320, 240, WS_OVERLAPPEDWINDOW, "D3DXRecordingClass");
        ASSERT_NE(hwnd, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(testsupport::CreateWindowedDevice(d3d, hwnd, 320, 240, false, &device), D3D_OK);
        dir = std::filesystem::temp_directory_path() / ("brakka_d3dx_rec_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (hwnd) DestroyWindow(hwnd);
        rec.Uninstall();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // One shared recorder serves all tests, so they clear its log before the calls they want to
    // count.
    d3d9rec::Recorder& rec = d3d9rec::Recorder::Get();
    HWND hwnd = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::filesystem::path dir;
};

TEST_F(D3DXOnRecordingDevice, FontDrawsThroughTheDeviceAndRestoresItsStates) {
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontA(device, 24, 14, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              ANTIALIASED_QUALITY, DEFAULT_PITCH, "Verdana", &font),
              D3D_OK);
    // These values differ from what drawing the text needs, so a state that is not put back shows
    // up below.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetFVF(0x52);
    rec.ClearLog();

    RECT r{10, 20, 200, 60};
    // The result is the height of the text: one line of the 24-high font.
    EXPECT_EQ(font->DrawTextA(nullptr, "Hi", -1, &r, DT_NOCLIP, 0x80FF0000), 24);
    std::vector<d3d9rec::Call> draws = rec.CallsTo("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    // Four position floats, a colour and two texture coordinates: 16 + 4 + 8 bytes.
    EXPECT_EQ(draws[0].stride, 28u);
    ASSERT_EQ(draws[0].vertices.size(), 2u * 6 * 28);  // two glyphs, two triangles each
    // The first corner sits at the rectangle's corner (half a pixel up and left), in the colour.
    const float* v = reinterpret_cast<const float*>(draws[0].vertices.data());
    // The horizontal position may be off by up to a pixel, while the vertical one must be exactly
    // 20 - 0.5.
    EXPECT_NEAR(v[0], 9.5f, 1.0f);
    EXPECT_FLOAT_EQ(v[1], 19.5f);
    // The colour follows the four floats, so it is the fifth 32-bit value of the vertex.
    EXPECT_EQ(reinterpret_cast<const DWORD*>(draws[0].vertices.data())[4], 0x80FF0000u);
    // The log was cleared after the font was created, so this texture was made during the draw
    // itself.
    EXPECT_GE(rec.Count("CreateTexture"), 1u);

    DWORD value = 0;
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, DWORD(D3DZB_TRUE));
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, DWORD(TRUE));
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, DWORD(FALSE));
    device->GetFVF(&value);
    EXPECT_EQ(value, 0x52u);
    // Starts as a non-null dummy, so the check passes only if GetTexture really writes null.
    IDirect3DBaseTexture9* tex = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    device->GetTexture(0, &tex);
    EXPECT_EQ(tex, nullptr);

    // A lost device takes the glyph pages; the next draw makes them again.
    const int pages = rec.LiveTextures();
    EXPECT_GE(pages, 1);
    font->OnLostDevice();
    // No texture may survive OnLostDevice, as a Direct3D 9 device cannot be reset while
    // default-pool resources remain.
    EXPECT_EQ(rec.LiveTextures(), 0);
    font->OnResetDevice();
    EXPECT_EQ(font->DrawTextA(nullptr, "Hi", -1, &r, DT_NOCLIP, 0xFFFFFFFF), 24);
    EXPECT_EQ(rec.LiveTextures(), pages);
    font->Release();
    EXPECT_EQ(rec.LiveTextures(), 0);
}

TEST_F(D3DXOnRecordingDevice, TextureCreationPassesDeviceFailuresOn) {
    const std::string file = (dir / "px.png").string();
    const unsigned char rgb[3] = {255, 0, 0};
    ASSERT_TRUE(stbi_write_png(file.c_str(), 1, 1, 3, rgb, 3));

    rec.FailCall("CreateTexture", 1, E_OUTOFMEMORY);
    // The dummy value proves that the failing call sets the result to null; it must never be used
    // as a texture.
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, file.c_str(), &t), E_OUTOFMEMORY);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(rec.LiveTextures(), 0);

    rec.FailCall("LockRect");
    // FailCall was given no code this time, and D3DERR_INVALIDCALL is what must come back.
    // Creation succeeds first here, so there is a texture to clean up.
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, file.c_str(), &t), D3DERR_INVALIDCALL);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(rec.LiveTextures(), 0);  // the half-made texture is released

    // The texture requested: power-of-two size, managed pool, full chain (1 level for 1 x 1).
    rec.ClearLog();
    // The same file now has to load, so neither of the failures set above may still be in force.
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, file.c_str(), &t), D3D_OK);
    std::vector<d3d9rec::Call> made = rec.CallsTo("CreateTexture");
    ASSERT_EQ(made.size(), 1u);
    // The arguments follow the order of CreateTexture: width, height, levels, usage, format and
    // pool. The size is asserted before they are indexed.
    ASSERT_GE(made[0].args.size(), 6u);
    EXPECT_EQ(made[0].args[0], 1.0);
    EXPECT_EQ(made[0].args[1], 1.0);
    EXPECT_EQ(made[0].args[2], 1.0);
    t->Release();
    EXPECT_EQ(rec.LiveTextures(), 0);
}
