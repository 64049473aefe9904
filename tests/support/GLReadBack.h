// The pieces of a windowed Direct3D device on OpenGL and of reading its back
// buffer, for the test fixtures and the benchmarks (no test framework here).
#pragma once

#include <d3d9.h>

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3d9_gl.h"

namespace testsupport {

// One pixel read back, as R, G, B, A bytes.
struct Rgba {
    std::uint8_t r, g, b, a;
};

// A windowed device's parameters: one X8R8G8B8 back buffer, with a D24S8
// depth-stencil when asked.
inline D3DPRESENT_PARAMETERS WindowedParameters(HWND window, UINT width, UINT height, bool depthStencil = true) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = depthStencil ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return pp;
}

inline HRESULT CreateWindowedDevice(IDirect3D9* d3d, HWND window, UINT width, UINT height, bool depthStencil,
                                    IDirect3DDevice9** out) {
    D3DPRESENT_PARAMETERS pp = WindowedParameters(window, width, height, depthStencil);
    return d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, out);
}

// The GL device's back buffer of the given height, pixel (x, y) in Direct3D's
// coordinates (origin top-left).
inline Rgba ReadPixel(IDirect3DDevice9* device, int x, int y, int height) {
    D3D9GL_MakeCurrent(device);
    glFinish();
    unsigned char p[4] = {};
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Rgba{p[0], p[1], p[2], p[3]};
}

// The whole back buffer, row 0 at the top.
inline std::vector<Rgba> ReadBackBuffer(IDirect3DDevice9* device, int width, int height) {
    std::vector<Rgba> px(static_cast<size_t>(width) * height);
    D3D9GL_MakeCurrent(device);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<Rgba> gl(px.size());
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px[static_cast<size_t>(y) * width + x] = gl[static_cast<size_t>(height - 1 - y) * width + x];
    return px;
}

}  // namespace testsupport
