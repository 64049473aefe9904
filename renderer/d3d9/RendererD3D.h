// RendererD3D: the Renderer on a Direct3D 9 device. The other back-end
// classes (drawer, fonts, input, scene, entities, level meshes) are handed the
// renderer that makes them and read its device and kept state directly, so
// those fields are public data below.
#ifndef QUORVEL_RENDERER_D3D_H
#define QUORVEL_RENDERER_D3D_H

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdint>
#include <cstdio>

#include "QuorvelRenderer.h"

// A stored viewport rectangle, kept in the order top, left, bottom, right.
struct ViewportRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

// The render states the renderer has set, with Direct3D's defaults, so that
// the getters need not ask the device and a reset can bring them back.
struct RenderStateCache {
    bool depthTest = true;
    int32_t cullMode = 2;   // 0 none, 1 clockwise, other counter-clockwise
    int32_t shadeMode = 1;  // 0 flat, 1 Gouraud, 2 Phong
    bool wireframe = false;
    bool pointFill = false;
    bool antialiasedLines = false;
    bool blending = false;  // shared by SetBlending and SetBlendMode
    bool alphaTest = false;
    bool fog = false;
    bool lighting = true;
    bool spareFlag = false;
    int32_t textureFilter = 0;
};

// The full-screen back-buffer format chosen by Initialize's formatFlags
// (first match): 0x80 A8R8G8B8; 0x40 X8R8G8B8; 0x10|0x01 R5G6B5; 0x10|0x02
// X1R5G5B5; 0x20|0x02 A1R5G5B5; 0x10 R5G6B5; 0x20 A1R5G5B5; else UNKNOWN
// (no match).
D3DFORMAT BackBufferFormatForFlags(uint32_t formatFlags);

class RendererD3D : public Renderer {
public:
    explicit RendererD3D(HMODULE module);
    ~RendererD3D() override;

    void SetWindowHandle(HWND window) override;
    int Initialize(const char* title, int width, int height, uint32_t formatFlags, bool stencil, bool windowed,
                   int reserved, int multisample) override;
    int InitializeBasic(const char* title, int width, int height, uint32_t formatFlags, bool stencil, bool windowed,
                        int reserved) override;
    void Shutdown() override;
    bool HandleLostDevice() override;

    bool AddViewport(int left, int top, int right, int bottom) override;
    bool SetViewportRect(int index, int left, int top, int right, int bottom) override;
    bool SelectViewport(int index) override;
    int GetCurrentViewport() override;
    int GetViewportCount() override;

    bool SetProjection(float fovY, float nearZ, float farZ) override;
    bool SetCameraComponents(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                             float upY, float upZ) override;
    bool SetCamera(Vec3 eye, Vec3 target, Vec3 up) override;
    void GetCamera(Vec3* eye, Vec3* target, Vec3* up) override;

    bool Clear(bool target, bool depth, bool stencil, uint32_t argb) override;
    bool BeginScene() override;
    bool EndScene() override;
    bool Present() override;

    void SetDepthTest(bool on) override;
    bool GetDepthTest() override;
    void SetCullMode(int mode) override;
    int GetCullMode() override;
    void SetShadeMode(int mode) override;
    int GetShadeMode() override;
    void SetWireframe(bool on) override;
    bool GetWireframe() override;
    void SetPointFill(bool on) override;
    bool GetPointFill() override;
    void SetAntialiasedLines(bool on) override;
    bool GetAntialiasedLines() override;
    void SetBlendMode(bool on, int mode) override;
    void SetBlending(bool on) override;
    bool GetBlending() override;
    void SetAlphaTest(bool on) override;
    bool GetAlphaTest() override;
    bool SetFog(bool on, int mode, float start, float end, float density, uint32_t argb) override;
    bool GetFog() override;
    void SetLighting(bool on) override;
    bool GetLighting() override;
    void SetSpareFlag(bool on) override;
    bool GetSpareFlag() override;
    bool SetTextureFilter(int filter) override;
    int GetTextureFilter() override;

    int CreateDrawer() override;
    void DestroyDrawer() override;
    int CreateScene() override;
    void DestroyScene() override;
    int CreateFontSet() override;
    void DestroyFontSet() override;
    int CreateInput() override;
    void DestroyInput() override;

    // ---- state read by the other back-end classes --------------------------
    int32_t backBufferWidth = 0;  // of the last initialisation (the shadow pass sizes its quad by it)
    int32_t backBufferHeight = 0;
    bool stencilWanted = false;  // the last initialisation asked for a stencil buffer
    int32_t viewportCount = 0;   // 0..7
    ViewportRect viewports[7] = {};
    int32_t currentViewport = 0;
    std::FILE* logFile = nullptr;  // opened (empty) by initialisation
    RenderStateCache states;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DVIEWPORT9 appliedViewport = {};  // the viewport the device accepted last; zero until then
    D3DXMATRIX projection;              // the projection last set (identity at first)
    D3DXMATRIX view;                    // the view last set (identity at first)
    Vec3 gravity = {0.0f, 0.0f, 0.0f};  // written by Scene::SetGravity, read by the bodies' force callback
    float farPlane = 0.0f;              // of the last projection; the level mesh culls by it
    Vec3 eye = {0.0f, 0.0f, 0.0f};
    Vec3 target = {0.0f, 0.0f, 0.0f};
    Vec3 up = {0.0f, 0.0f, 0.0f};
    HWND window = nullptr;
    HMODULE module = nullptr;
    D3DPRESENT_PARAMETERS presentParams = {};  // reused by the reset

private:
    int InitializeDevice(const char* title, int width, int height, uint32_t formatFlags, bool stencil, bool windowed,
                         bool multisampling, int multisample);
    bool ApplyViewport(const ViewportRect& rect);
    void ReleaseDevice();
};

// The renderer a back-end object keeps when AttachRenderer names *owner: the
// renderer that made it (maker) when *owner is that one; none otherwise, since
// another renderer's device is not the object's to draw on.
inline RendererD3D* AttachedRenderer(RendererD3D* maker, Renderer** owner) {
    return owner && maker && *owner == maker ? maker : nullptr;
}

#endif
