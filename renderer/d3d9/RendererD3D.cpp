// RendererD3D: device creation, viewports, camera and projection, the cached
// render states, the frame, lost-device recovery and the four sub-objects.
#include "RendererD3D.h"

#include <cmath>
#include <new>

#include "FontSetD3D.h"
#include "InputDeviceD3D.h"
#include "PrimitiveDrawerD3D.h"
#include "SceneD3D.h"

namespace {

// The multisample types tried from a request downwards.
const int kMultisampleLadder[] = {8, 6, 4, 2, 0};

}  // namespace

// The tests run from the most specific to the least, so their order decides when several bits are
// set: 0x13 carries both 0x01 and 0x02 and gives R5G6B5, and 0x32 stops at the X1R5G5B5 test
// before the 0x20 ones are reached. InitializeDevice asks only for full-screen modes and takes
// UNKNOWN as a refusal.
D3DFORMAT BackBufferFormatForFlags(uint32_t f) {
    if (f & 0x80) return D3DFMT_A8R8G8B8;
    if (f & 0x40) return D3DFMT_X8R8G8B8;
    if ((f & 0x10) && (f & 0x01)) return D3DFMT_R5G6B5;
    if ((f & 0x10) && (f & 0x02)) return D3DFMT_X1R5G5B5;
    if ((f & 0x20) && (f & 0x02)) return D3DFMT_A1R5G5B5;
    if (f & 0x10) return D3DFMT_R5G6B5;
    if (f & 0x20) return D3DFMT_A1R5G5B5;
    return D3DFMT_UNKNOWN;
}

// D3DXMATRIX leaves its elements uninitialised by default, and HandleLostDevice sends both
// matrices to the device after a reset whether or not a camera or projection was ever set, so they
// need a usable value from the start.
RendererD3D::RendererD3D(HMODULE moduleHandle) : module(moduleHandle) {
    D3DXMatrixIdentity(&projection);
    D3DXMatrixIdentity(&view);
}

RendererD3D::~RendererD3D() {
    ReleaseDevice();
    if (logFile) std::fclose(logFile);
}

// The device goes before the Direct3D object that created it. Clearing both pointers makes a
// repeated call harmless, as when Shutdown is followed by the destructor, and sends the other
// methods down their paths for a missing device.
void RendererD3D::ReleaseDevice() {
    if (device) device->Release();
    if (direct3d) direct3d->Release();
    device = nullptr;
    direct3d = nullptr;
}

void RendererD3D::SetWindowHandle(HWND w) {
    window = w;
}

// The reserved argument is ignored. Unlike InitializeBasic, this entry goes through the
// multisample search, so even a request of 0 has its type checked against the adapter.
int RendererD3D::Initialize(const char* title, int width, int height, uint32_t formatFlags, bool stencil, bool windowed,
                            int reserved, int multisample) {
    return InitializeDevice(title, width, height, formatFlags, stencil, windowed, true, multisample);
}

int RendererD3D::InitializeBasic(const char* title, int width, int height, uint32_t formatFlags, bool stencil,
                                 bool windowed, int reserved) {
    return InitializeDevice(title, width, height, formatFlags, stencil, windowed, false, 0);
}

// Returns 1 on success, 0 when no back-buffer, depth or multisample format fits, -1 when a
// Direct3D call fails and -2 when Direct3D itself cannot be created. After a 0 or -1 the Direct3D
// object stays held without a device until the next initialisation, Shutdown or the destructor
// releases it.
int RendererD3D::InitializeDevice(const char* title, int width, int height, uint32_t formatFlags, bool stencil,
                                  bool windowed, bool multisampling, int multisample) {
    // A second initialisation starts afresh rather than leaking the first one's objects.
    ReleaseDevice();
    if (logFile) {
        std::fclose(logFile);
        logFile = nullptr;
    }

    // The title serves as both window class and caption, so the window must already exist with the
    // two equal. The result replaces any handle given earlier through SetWindowHandle.
    window = FindWindowA(title, title);
    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d) return -2;
    stencilWanted = stencil;
    // A run folder where the log cannot be written leaves the renderer
    // running without its log.
    logFile = std::fopen("log_QuorvelRender.txt", "w");

    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = (UINT)width;
    pp.BackBufferHeight = (UINT)height;
    pp.BackBufferCount = 1;
    pp.Windowed = windowed ? TRUE : FALSE;
    backBufferWidth = width;
    backBufferHeight = height;

    if (windowed) {
        D3DDISPLAYMODE mode;
        if (FAILED(direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return -1;
        // In a window the back buffer takes the desktop's current format and formatFlags plays no
        // part.
        pp.BackBufferFormat = mode.Format;
    } else {
        pp.BackBufferFormat = BackBufferFormatForFlags(formatFlags);
        if (pp.BackBufferFormat == D3DFMT_UNKNOWN) return 0;
    }
    pp.hDeviceWindow = window;
    // Direct3D 9 allows multisampling only with the discard swap effect, so another choice here
    // would make the types found below unusable.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.EnableAutoDepthStencil = TRUE;

    // Each list is in order of preference and the first format that matches the back buffer wins.
    // Every entry of the first list has stencil bits, so a device created with stencilWanted set
    // does have a stencil buffer.
    const D3DFORMAT withStencil[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1};
    const D3DFORMAT withoutStencil[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};
    const D3DFORMAT* candidates = stencil ? withStencil : withoutStencil;
    pp.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    for (int i = 0; i < 3; ++i) {
        if (SUCCEEDED(direct3d->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.BackBufferFormat,
                                                       pp.BackBufferFormat, candidates[i]))) {
            pp.AutoDepthStencilFormat = candidates[i];
            break;
        }
    }
    if (pp.AutoDepthStencilFormat == D3DFMT_UNKNOWN) return 0;

    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.MultiSampleQuality = 0;
    if (multisampling) {
        // A request that is none of the types (odd, negative or above 8) asks
        // for no multisampling, as a bad size gets its default.
        int start = 4;
        for (int i = 0; i < 5; ++i)
            if (kMultisampleLadder[i] == multisample) start = i;
        // The search steps down from the requested type: a request of 6 starts at index 1 and
        // tries 6, 4, 2 and 0, while a request of 5 matches no entry and tries only 0, which is no
        // multisampling.
        bool found = false;
        for (int i = start; i < 5 && !found; ++i) {
            D3DMULTISAMPLE_TYPE type = (D3DMULTISAMPLE_TYPE)kMultisampleLadder[i];
            // The colour and the depth buffer must share one multisample type, so a type counts
            // only if both formats support it.
            if (SUCCEEDED(direct3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.BackBufferFormat,
                                                               pp.Windowed, type, nullptr)) &&
                SUCCEEDED(direct3d->CheckDeviceMultiSampleType(
                    D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.AutoDepthStencilFormat, pp.Windowed, type, nullptr))) {
                pp.MultiSampleType = type;
                found = true;
            }
        }
        if (!found) return 0;
    }
    pp.Flags = 0;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    D3DCAPS9 caps;
    if (FAILED(direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps))) return -1;

    // The parameters are kept in the member because HandleLostDevice passes the same block to
    // Reset.
    presentParams = pp;
    if (FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                      &presentParams, &device)) ||
        !device) {
        device = nullptr;
        return -1;
    }
    return 1;
}

// Only the device and the Direct3D object go. The log stays open until the next initialisation or
// the destructor, and the cached states, viewports and matrices keep their values.
void RendererD3D::Shutdown() {
    ReleaseDevice();
}

// True means that nothing failed, not that drawing is possible: it is also returned while the
// device is still lost, so the caller has to keep calling until the reset branch has run.
bool RendererD3D::HandleLostDevice() {
    if (!device) return true;
    HRESULT level = device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST || level == D3D_OK) {
        if (FontSetObject) FontSetObject->OnLostDevice();
        // A device that is usable again without a reset: the fonts come back at once,
        // so that text keeps drawing.
        if (level == D3D_OK && FontSetObject) FontSetObject->OnResetDevice();
    } else if (level == D3DERR_DEVICENOTRESET) {
        // Reset fails while resources in the default pool are still held. This branch does not
        // tell the fonts to let go; that happened when Present or an earlier call here saw the
        // loss. A failed Reset returns false and can be tried again on a later call.
        if (FAILED(device->Reset(&presentParams))) return false;
        if (FontSetObject) FontSetObject->OnResetDevice();
        if (FAILED(device->SetViewport(&appliedViewport))) return false;
        if (FAILED(device->SetTransform(D3DTS_PROJECTION, &projection))) return false;
        if (FAILED(device->SetTransform(D3DTS_VIEW, &view))) return false;
        // Reset returns the device to its default states. Passing each cached value back through
        // its own setter sends it again and leaves the cache as it was.
        SetDepthTest(states.depthTest);
        SetCullMode(states.cullMode);
        SetShadeMode(states.shadeMode);
        SetBlending(states.blending);
        SetAlphaTest(states.alphaTest);
        SetLighting(states.lighting);
        if (SceneObject) SceneObject->RestoreLights();
    } else {
        return false;
    }
    SetTextureFilter(states.textureFilter);
    return true;
}

// Turns edges into origin and size, with right and bottom exclusive: left 100, top 50, right 740,
// bottom 530 become X 100, Y 50 and 640 by 480.
bool RendererD3D::ApplyViewport(const ViewportRect& r) {
    if (!device) return false;
    D3DVIEWPORT9 v;
    v.X = (DWORD)r.left;
    v.Y = (DWORD)r.top;
    v.Width = (DWORD)(r.right - r.left);
    v.Height = (DWORD)(r.bottom - r.top);
    v.MinZ = 0.0f;
    v.MaxZ = 1.0f;
    if (FAILED(device->SetViewport(&v))) return false;
    // Recorded only once the device has accepted it, since SetProjection takes its aspect from
    // this and the reset path sends it again. A changed viewport does not rebuild the projection;
    // call SetProjection afterwards if the aspect differs.
    appliedViewport = v;
    return true;
}

// There are seven slots and an eighth request is refused. The slot stays taken even if the device
// is missing or rejects the rectangle, so false does not always mean that nothing was stored.
bool RendererD3D::AddViewport(int left, int top, int right, int bottom) {
    if (viewportCount >= 7) return false;
    // ViewportRect is filled by position and begins with top, so the arguments are deliberately
    // not in parameter order.
    viewports[viewportCount] = ViewportRect{top, left, bottom, right};
    ++viewportCount;
    currentViewport = 0;
    return ApplyViewport(viewports[viewportCount - 1]);
}

// Only stores the rectangle. Even for the current index nothing reaches the device until
// SelectViewport is called, and viewportCount does not change.
bool RendererD3D::SetViewportRect(int index, int left, int top, int right, int bottom) {
    if (index < 0 || index > 6) return false;
    viewports[index] = ViewportRect{top, left, bottom, right};
    return true;
}

// The index is checked against the seven slots, not against viewportCount, and it becomes current
// before the device has accepted the rectangle.
bool RendererD3D::SelectViewport(int index) {
    if (index < 0 || index > 6) return false;
    currentViewport = index;
    return ApplyViewport(viewports[index]);
}

int RendererD3D::GetCurrentViewport() {
    return currentViewport;
}

int RendererD3D::GetViewportCount() {
    return viewportCount;
}

bool RendererD3D::SetProjection(float fovY, float nearZ, float farZ) {
    // A viewport without height (none applied yet) has no aspect.
    if (appliedViewport.Height == 0) return false;
    // Needs a viewport applied beforehand; 800 by 600 gives an aspect of 1.333.
    float aspect = (float)appliedViewport.Width / (float)appliedViewport.Height;
    // Only a projection that maps depth is taken: an FOV not between 0 and
    // pi, a near plane of 0 or less, a far plane not beyond it, or terms that
    // leave the float range would draw nothing at all, screens included. Such
    // a request is refused and the projection set before stays.
    if (!(fovY > 0.0f && fovY < 3.1415927f) || !(nearZ > 0.0f) || !(farZ > nearZ) || !(aspect > 0.0f)) return false;
    // Built in a local so that a refused result leaves the projection and farPlane untouched.
    D3DXMATRIX built;
    D3DXMatrixPerspectiveFovLH(&built, fovY, aspect, nearZ, farZ);
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(built.m[i / 4][i % 4])) return false;
    // _11 and _22 scale x and y, and _43 is near * far / (near - far), about -1.01 for planes at 1
    // and 100. Very small inputs can round any of them to zero while still finite, which the loop
    // above lets through.
    if (!(built._11 > 0.0f) || !(built._22 > 0.0f) || built._43 == 0.0f) return false;
    projection = built;
    farPlane = farZ;
    // Without a device this returns false, yet the new projection and far plane are already kept.
    return device && SUCCEEDED(device->SetTransform(D3DTS_PROJECTION, &projection));
}

// The eye and target must differ and up must not be parallel to the line between them, or the
// look-at matrix has no defined axes. The vectors are kept next to the matrix for GetCamera and
// for the scene, which reads the eye and target directly.
bool RendererD3D::SetCameraComponents(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                                      float upX, float upY, float upZ) {
    D3DXVECTOR3 e(eyeX, eyeY, eyeZ), t(targetX, targetY, targetZ), u(upX, upY, upZ);
    D3DXMatrixLookAtLH(&view, &e, &t, &u);
    eye = Vec3{eyeX, eyeY, eyeZ};
    target = Vec3{targetX, targetY, targetZ};
    up = Vec3{upX, upY, upZ};
    return device && SUCCEEDED(device->SetTransform(D3DTS_VIEW, &view));
}

bool RendererD3D::SetCamera(Vec3 e, Vec3 t, Vec3 u) {
    return SetCameraComponents(e.x, e.y, e.z, t.x, t.y, t.z, u.x, u.y, u.z);
}

// Any of the pointers may be null to skip that vector.
void RendererD3D::GetCamera(Vec3* e, Vec3* t, Vec3* u) {
    if (e) *e = eye;
    if (t) *t = target;
    if (u) *u = up;
}

bool RendererD3D::Clear(bool targetBuffer, bool depthBuffer, bool stencilBuffer, uint32_t argb) {
    if (!device) return false;
    DWORD flags = 0;
    if (targetBuffer) flags |= D3DCLEAR_TARGET;
    if (depthBuffer) flags |= D3DCLEAR_ZBUFFER;
    // Asking Direct3D to clear a stencil buffer that does not exist fails the whole call, colour
    // and depth included, so the request is dropped when none was asked for at initialisation.
    if (stencilBuffer && stencilWanted) flags |= D3DCLEAR_STENCIL;
    // With no rectangles given, the clear covers the current viewport, not the whole back buffer.
    // Depth is cleared to 1.0, the far end of the range ApplyViewport sets.
    return SUCCEEDED(device->Clear(0, nullptr, flags, argb, 1.0f, 0));
}

bool RendererD3D::BeginScene() {
    return device && SUCCEEDED(device->BeginScene());
}

bool RendererD3D::EndScene() {
    return device && SUCCEEDED(device->EndScene());
}

bool RendererD3D::Present() {
    if (!device) return false;
    HRESULT hr = device->Present(nullptr, nullptr, nullptr, nullptr);
    if (hr == D3DERR_DEVICELOST) {
        // The fonts must let go here, because by the time HandleLostDevice asks, the device may
        // already be ready for its reset, and that branch does not release them. If it is still
        // lost they are told a second time, so OnLostDevice has to bear repeated calls.
        if (FontSetObject) FontSetObject->OnLostDevice();
        // Keeps a frame loop from spinning at full speed while the device is lost.
        Sleep(100);
        return HandleLostDevice();
    }
    return hr == D3D_OK;
}

void RendererD3D::SetDepthTest(bool on) {
    states.depthTest = on;
    if (device) device->SetRenderState(D3DRS_ZENABLE, on ? 1 : 0);
}

bool RendererD3D::GetDepthTest() {
    return states.depthTest;
}

// The mode names the faces that are discarded, not those that are kept.
void RendererD3D::SetCullMode(int mode) {
    states.cullMode = mode;
    if (device) device->SetRenderState(D3DRS_CULLMODE, mode == 0 ? D3DCULL_NONE : mode == 1 ? D3DCULL_CW : D3DCULL_CCW);
}

int RendererD3D::GetCullMode() {
    return states.cullMode;
}

// A mode outside 0 to 2 is cached and returned by GetShadeMode, but the device keeps the shading
// it had.
void RendererD3D::SetShadeMode(int mode) {
    states.shadeMode = mode;
    if (!device) return;
    if (mode == 0) device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    if (mode == 1) device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    if (mode == 2) device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_PHONG);
}

int RendererD3D::GetShadeMode() {
    return states.shadeMode;
}

// Writes the same fill mode as SetPointFill, so whichever of the two was called last decides how
// the device fills.
void RendererD3D::SetWireframe(bool on) {
    states.wireframe = on;
    if (device) device->SetRenderState(D3DRS_FILLMODE, on ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

bool RendererD3D::GetWireframe() {
    return states.wireframe;
}

void RendererD3D::SetPointFill(bool on) {
    states.pointFill = on;
    if (device) device->SetRenderState(D3DRS_FILLMODE, on ? D3DFILL_POINT : D3DFILL_SOLID);
}

bool RendererD3D::GetPointFill() {
    return states.pointFill;
}

void RendererD3D::SetAntialiasedLines(bool on) {
    states.antialiasedLines = on;
    if (device) device->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, on ? TRUE : FALSE);
}

bool RendererD3D::GetAntialiasedLines() {
    return states.antialiasedLines;
}

void RendererD3D::SetBlendMode(bool on, int mode) {
    states.blending = on;
    if (!device) return;
    if (on) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        // The source is scaled by its alpha and added to the target, which is kept whole in mode 0
        // and multiplied by itself otherwise. Source 0.5 at alpha 0.5 over 0.4 gives 0.25 + 0.4 =
        // 0.65 in mode 0 and 0.25 + 0.16 = 0.41 in the others.
        device->SetRenderState(D3DRS_DESTBLEND, mode != 0 ? D3DBLEND_DESTCOLOR : D3DBLEND_ONE);
    } else {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
}

// Sets the same factors as SetBlendMode with a non-zero mode.
void RendererD3D::SetBlending(bool on) {
    states.blending = on;
    if (!device) return;
    if (on) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTCOLOR);
    } else {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
}

bool RendererD3D::GetBlending() {
    return states.blending;
}

void RendererD3D::SetAlphaTest(bool on) {
    states.alphaTest = on;
    if (!device) return;
    // With a reference of 1 and a greater-or-equal test, only pixels whose 8-bit alpha is 0 are
    // dropped.
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, on ? TRUE : FALSE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

bool RendererD3D::GetAlphaTest() {
    return states.alphaTest;
}

bool RendererD3D::SetFog(bool on, int mode, float start, float end, float density, uint32_t argb) {
    states.fog = on;
    if (!device) return false;
    if (!on) return SUCCEEDED(device->SetRenderState(D3DRS_FOGENABLE, FALSE));
    // SetRenderState takes a DWORD but reads these states as float bits: 1.0f must arrive as
    // 0x3F800000, where a plain cast would pass 1.
    auto asDword = [](float f) {
        DWORD d;
        static_assert(sizeof d == sizeof f, "float states are 32-bit patterns");
        __builtin_memcpy(&d, &f, sizeof d);
        return d;
    };
    if (FAILED(device->SetRenderState(D3DRS_FOGENABLE, TRUE))) return false;
    if (FAILED(device->SetRenderState(D3DRS_FOGCOLOR, argb))) return false;
    // Range fog measures the true distance from the eye instead of depth. It works only with
    // vertex fog, which is why table fog is switched off next.
    if (FAILED(device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE))) return false;
    if (FAILED(device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE))) return false;
    // Linear fog uses start and end and ignores density: with 10 and 110, a point 60 away is half
    // fogged. Every other mode value takes the exponential path, which uses density alone: at
    // 0.01, a point 100 away keeps about 37% of its colour.
    if (mode == 1) {
        if (FAILED(device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR))) return false;
        if (FAILED(device->SetRenderState(D3DRS_FOGSTART, asDword(start)))) return false;
        return SUCCEEDED(device->SetRenderState(D3DRS_FOGEND, asDword(end)));
    }
    if (FAILED(device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP))) return false;
    return SUCCEEDED(device->SetRenderState(D3DRS_FOGDENSITY, asDword(density)));
}

bool RendererD3D::GetFog() {
    return states.fog;
}

void RendererD3D::SetLighting(bool on) {
    states.lighting = on;
    if (device) device->SetRenderState(D3DRS_LIGHTING, on ? TRUE : FALSE);
}

bool RendererD3D::GetLighting() {
    return states.lighting;
}

// Changes only the cached flag; no device state follows it.
void RendererD3D::SetSpareFlag(bool on) {
    states.spareFlag = on;
}

bool RendererD3D::GetSpareFlag() {
    return states.spareFlag;
}

// Acts on sampler stage 0 only. The value is cached before it is checked, so an unknown filter
// returns false and leaves the device's filters alone, yet GetTextureFilter reports it.
bool RendererD3D::SetTextureFilter(int filter) {
    states.textureFilter = filter;
    if (device) device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    DWORD mag, min, mip;
    switch (filter) {
        case 0:
            mag = D3DTEXF_POINT, min = D3DTEXF_POINT, mip = D3DTEXF_NONE;
            break;
        case 1:
            mag = D3DTEXF_POINT, min = D3DTEXF_POINT, mip = D3DTEXF_POINT;
            break;
        case 2:
            mag = D3DTEXF_LINEAR, min = D3DTEXF_LINEAR, mip = D3DTEXF_POINT;
            break;
        case 3:
            mag = D3DTEXF_LINEAR, min = D3DTEXF_LINEAR, mip = D3DTEXF_LINEAR;
            break;
        case 4:
            mag = D3DTEXF_ANISOTROPIC, min = D3DTEXF_ANISOTROPIC, mip = D3DTEXF_ANISOTROPIC;
            break;
        default:
            return false;
    }
    if (device) {
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, mag);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, min);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, mip);
        if (filter == 4) device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 4);
    }
    return true;
}

int RendererD3D::GetTextureFilter() {
    return states.textureFilter;
}

// The renderer owns the drawer until DestroyDrawer. The pointer is overwritten without a look at
// its old value, so destroy an existing drawer before creating another; the same holds for the
// other three Create methods.
int RendererD3D::CreateDrawer() {
    DrawerObject = new (std::nothrow) PrimitiveDrawerD3D(this);
    if (!DrawerObject) return -1;
    return 1;
}

void RendererD3D::DestroyDrawer() {
    delete DrawerObject;
    DrawerObject = nullptr;
}

// A result of 1 means that the scene object was allocated. Its constructor also creates the
// physics world, which can fail on its own; the scene's methods then find no world and skip the
// physics.
int RendererD3D::CreateScene() {
    SceneObject = new (std::nothrow) SceneD3D(this);
    if (!SceneObject) return -1;
    return 1;
}

// Call this before Shutdown: the scene's destructor releases a vertex buffer made on this
// renderer's device.
void RendererD3D::DestroyScene() {
    delete SceneObject;
    SceneObject = nullptr;
}

// The font set is optional; Present and HandleLostDevice check the pointer before passing on a
// loss or a reset.
int RendererD3D::CreateFontSet() {
    FontSetObject = new (std::nothrow) FontSetD3D(this);
    if (!FontSetObject) return -1;
    return 1;
}

void RendererD3D::DestroyFontSet() {
    delete FontSetObject;
    // Clearing the pointer keeps later loss and reset handling from calling into a deleted font
    // set.
    FontSetObject = nullptr;
}

int RendererD3D::CreateInput() {
    InputObject = new (std::nothrow) InputDeviceD3D(this);
    if (!InputObject) return -1;
    return 1;
}

void RendererD3D::DestroyInput() {
    delete InputObject;
    InputObject = nullptr;
}
