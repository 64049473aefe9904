// A real Direct3D device on OpenGL (SDL's offscreen driver in the tests' environment) on a
// window of the Win32 layer, with pixel read-back from the back buffer.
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

#include "d3d9_gl.h"
#include "platform/d3dx9/KeepDriversLoaded.h"

namespace gltest {

// Gives each test its own window and a 256 x 192 windowed device with a depth and stencil buffer,
// then takes them down again. A test clears, draws through Direct3D and reads the result straight
// from OpenGL as rows of RGBA bytes, top row first. Reading needs the device's context to be
// current, which ReadBack sees to itself. Each test also gets a temporary directory for its files.
// This window procedure leaves every message to the default handling.
inline LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// One pixel read back, as R, G, B, A bytes.
struct Rgba {
    std::uint8_t r, g, b, a;
};

// The handles start as null because TearDown also runs when an assertion stops SetUp halfway; it
// releases only what was made.
class GLDeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kWidth = 256;
    static constexpr UINT kHeight = 192;

    void SetUp() override {
        // The flag outlives the fixture objects, since a window class name can be registered only
        // once per process. If registration fails the flag stays false and the next test tries
        // again.
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = "GLDeviceTestClass";
            registered = RegisterClassExA(&wc) != 0;
        }
        hwnd_ = CreateWindowExA(0, "GLDeviceTestClass", "GLDeviceTest", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = hwnd_;
        pp.Windowed = TRUE;
        // ClearTo passes D3DCLEAR_ZBUFFER, which needs this depth buffer to exist.
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                     &device_),
                  D3D_OK);
        // ReadBack hands the device to D3D9GL_MakeCurrent, so a device of another kind has to stop
        // the test here.
        ASSERT_TRUE(D3D9GL_IsGLDevice(device_));
        // The process id and the test name keep test processes that run side by side out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("brakka_d3dx_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        // The device goes first, while the window it presents to still exists.
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (hwnd_) DestroyWindow(hwnd_);
        std::error_code ec;
        // An empty path means SetUp stopped before naming the directory. The error_code form
        // reports a failed removal without throwing.
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    void ClearTo(D3DCOLOR color) {
        // A failed ASSERT leaves only this helper; the calling test carries on unless it checks
        // for the failure.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
    }

    // The back buffer's pixels, row 0 at the top.
    std::vector<Rgba> ReadBack() {
        std::vector<Rgba> px(kWidth * kHeight);
        EXPECT_TRUE(D3D9GL_MakeCurrent(device_));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        std::vector<Rgba> gl(kWidth * kHeight);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
        // OpenGL counts rows from the bottom, so the rows are turned over: y = 0 takes row 191 of
        // what was read.
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x) px[y * kWidth + x] = gl[(kHeight - 1 - y) * kWidth + x];
        return px;
    }

    // Draws the texture on the screen rectangle with point sampling and alpha blending.
    void DrawTexture(IDirect3DBaseTexture9* texture, float x0, float y0, float x1, float y1) {
        struct V {
            float x, y, z, rhw;
            D3DCOLOR c;
            float u, v;
        };
        // Direct3D 9 puts pixel centres at whole coordinates, so the half pixel shift lines texels
        // up with pixels when the rectangle has the texture's size. The corners run in strip
        // order: top left, top right, bottom left, bottom right.
        const V quad[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                           {x1 - 0.5f, y0 - 0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                           {x0 - 0.5f, y1 - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                           {x1 - 0.5f, y1 - 0.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
        // These render and sampler states and the vertex format stay set after the call; only the
        // texture is taken off again.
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

    HWND hwnd_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    std::filesystem::path dir_;
};

}  // namespace gltest
