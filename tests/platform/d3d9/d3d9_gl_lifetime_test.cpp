// The OpenGL device's context against the order things go at the end of a
// run: the game's window closes first (WM_CLOSE destroys it, WM_DESTROY asks
// the game to quit) and its shut-down releases the textures and the device
// afterwards. Real GL through SDL's offscreen driver. The test program does
// not link the GL library itself: it reaches GL only through SDL, as the game
// does, so that SDL unloading its GL library shows here as it does there.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdlib>

#include "TestWindow.h"
#include "d3d9_gl.h"
#include "win32_sdl.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

struct Device {
    HWND hwnd = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
    IDirect3DTexture9* tex = nullptr;
    GLuint name = 0;
};

// A window, a device on it and one managed texture with its pixels in GL.
bool Make(Device& d) {
    d.hwnd = testsupport::OpenWindow("D3D9GLLifetime", kW, kH);
    if (!d.hwnd) return false;
    d.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d.d3d) return false;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kW;
    pp.BackBufferHeight = kH;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = d.hwnd;
    pp.Windowed = TRUE;
    if (d.d3d->CreateDevice(0, D3DDEVTYPE_HAL, d.hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &d.dev) != D3D_OK)
        return false;
    if (d.dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &d.tex, nullptr) != D3D_OK) return false;
    d.name = D3D9GL_TextureName(d.tex);
    return d.name != 0;
}

// GL entry points through SDL, looked up on each use.
GLboolean IsTexture(GLuint name) {
    auto fn = reinterpret_cast<GLboolean (*)(GLuint)>(SDL_GL_GetProcAddress("glIsTexture"));
    return fn ? fn(name) : GL_FALSE;
}

// The device's context is current, and SDL agrees.
bool ContextIsCurrent(IDirect3DDevice9* dev) {
    if (!D3D9GL_MakeCurrent(dev) || SDL_GL_GetCurrentContext() == nullptr) return false;
    auto getString = reinterpret_cast<const GLubyte* (*)(GLenum)>(SDL_GL_GetProcAddress("glGetString"));
    return getString && getString(GL_VERSION) != nullptr;
}

// The game's order: the window goes first, then the shut-down releases the
// texture, the device and Direct3D. Each release still reaches a live
// context, so the texture is really deleted; drawing is over (Present reports
// the device lost) since nothing can show it.
TEST(GLDeviceLifetime, WindowClosedBeforeTheShutDownLeavesTheContextForTheReleases) {
    Device d;
    ASSERT_TRUE(Make(d));
    ASSERT_TRUE(ContextIsCurrent(d.dev));
    EXPECT_EQ(d.dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    ASSERT_TRUE(DestroyWindow(d.hwnd));
    EXPECT_FALSE(IsWindow(d.hwnd));

    ASSERT_TRUE(ContextIsCurrent(d.dev));
    EXPECT_TRUE(IsTexture(d.name));
    EXPECT_EQ(d.dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    d.tex->Release();
    ASSERT_TRUE(ContextIsCurrent(d.dev));
    EXPECT_FALSE(IsTexture(d.name));
    EXPECT_EQ(d.dev->Release(), 0u);
    EXPECT_EQ(d.d3d->Release(), 0u);

    // The next device, on a new window, works as the first did.
    Device again;
    ASSERT_TRUE(Make(again));
    ASSERT_TRUE(ContextIsCurrent(again.dev));
    EXPECT_TRUE(IsTexture(again.name));
    again.tex->Release();
    again.dev->Release();
    again.d3d->Release();
    DestroyWindow(again.hwnd);
}

// A texture kept past everything else, released after SDL's video ended and
// took the context and GL library with it: it forgets its name and makes no
// GL call. Run in a child process, since SDL's video does not come back for
// the other tests.
TEST(GLDeviceLifetimeDeathTest, TextureReleasedAfterItsContextIsGoneDoesNoHarm) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Device d;
            if (!Make(d)) std::_Exit(2);
            d.dev->Release();
            d.d3d->Release();
            DestroyWindow(d.hwnd);
            Win32_Shutdown();
            SDL_Quit();
            if (SDL_WasInit(SDL_INIT_VIDEO)) std::_Exit(3);
            d.tex->Release();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
