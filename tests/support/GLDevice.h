// A real Direct3D device on OpenGL (SDL's offscreen driver in the tests'
// environment) on a window of the Win32 layer, with pixel read-back from the
// back buffer (GLReadBack.h has the pieces, for fixtures of another kind).
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GLReadBack.h"
#include "TestWindow.h"
#include "d3d9_gl.h"

namespace testsupport {

// The fixture: a visible window, Direct3D and a GL device of the fixture's
// size (256 x 192 unless a derived fixture says otherwise), and a fresh
// folder for the test's files.
class GLDeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 256;
    static constexpr UINT kHeight = 192;

    GLDeviceTest(UINT width = kWidth, UINT height = kHeight) : width_(width), height_(height) {}

    void SetUp() override {
        hwnd_ = OpenWindow("GLDeviceTest", static_cast<int>(width_), static_cast<int>(height_));
        ASSERT_NE(hwnd_, nullptr);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        ASSERT_EQ(CreateWindowedDevice(d3d_, hwnd_, width_, height_, true, &device_), D3D_OK);
        ASSERT_TRUE(D3D9GL_IsGLDevice(device_));
        dir_ =
            std::filesystem::temp_directory_path() / ("brakka_d3dx_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (hwnd_) DestroyWindow(hwnd_);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    void ClearTo(D3DCOLOR color) {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
    }

    // The back buffer's pixels, row 0 at the top.
    std::vector<Rgba> ReadBack() {
        return ReadBackBuffer(device_, static_cast<int>(width_), static_cast<int>(height_));
    }
    Rgba PixelAt(int x, int y) { return ReadPixel(device_, x, y, static_cast<int>(height_)); }

    // Draws the texture on the screen rectangle with point sampling and alpha blending.
    void DrawTexture(IDirect3DBaseTexture9* texture, float x0, float y0, float x1, float y1) {
        struct V {
            float x, y, z, rhw;
            D3DCOLOR c;
            float u, v;
        };
        const V quad[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                           {x1 - 0.5f, y0 - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                           {x0 - 0.5f, y1 - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                           {x1 - 0.5f, y1 - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device_->SetTexture(0, texture);
        device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
        device_->SetTexture(0, nullptr);
    }

    UINT width_, height_;
    HWND hwnd_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    std::filesystem::path dir_;
};

}  // namespace testsupport
