// The back end's renderer on a visible window of the Win32 layer whose class
// name and title are the title given (what Initialize looks for), on real GL
// through SDL's offscreen driver, with pixel read-back. The renderer writes
// its log file into the working folder, which the caller chooses.
#pragma once

#include "GLReadBack.h"
#include "RendererD3D.h"
#include "TestWindow.h"

namespace testsupport {

// The view the renderer tests draw in: one viewport over the screen, a
// perspective of 0.8 rad from 1 to 1000, and the camera at (0, 0, -50)
// looking at the origin with y up.
inline bool SetStandardView(Renderer& renderer, int width, int height) {
    return renderer.AddViewport(0, 0, width, height) && renderer.SetProjection(0.8f, 1.0f, 1000.0f) &&
           renderer.SetCamera(Vec3{0, 0, -50}, Vec3{0, 0, 0}, Vec3{0, 1, 0});
}

// The renderer without a window, at 1024 x 768 with the standard view, on
// whatever Direct3D makes (the recording double once it is installed).
inline bool InitializeWithStandardView(Renderer& renderer) {
    return renderer.Initialize("Brakka", 1024, 768, 0x40, true, true, 0, 0) == 1 &&
           SetStandardView(renderer, 1024, 768);
}

class RendererWindow {
public:
    // Initialises the renderer (32-bit colour, windowed, no multisampling);
    // Ready() tells whether it worked.
    RendererWindow(const char* title, int width, int height, bool stencil = true)
        : width(width), height(height), window(title, width, height) {
        ready_ = window.hwnd && renderer.Initialize(title, width, height, 0x40, stencil, true, 0, 0) == 1;
    }
    ~RendererWindow() {
        renderer.Shutdown();
        window.Close();
    }
    bool Ready() const { return ready_; }

    bool SetStandardView() { return testsupport::SetStandardView(renderer, width, height); }

    // Back-buffer pixels in Direct3D's coordinates (origin top-left).
    Rgba Pixel(int x, int y) { return ReadPixel(renderer.device, x, y, height); }
    D3DCOLOR PixelArgb(int x, int y) {
        const Rgba p = Pixel(x, y);
        return D3DCOLOR_ARGB(0xFF, p.r, p.g, p.b);
    }
    std::vector<Rgba> ReadBack() { return ReadBackBuffer(renderer.device, width, height); }

    const int width, height;
    TestWindow window;
    RendererD3D renderer{nullptr};

private:
    bool ready_ = false;
};

}  // namespace testsupport
