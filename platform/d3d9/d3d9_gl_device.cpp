// The device of the OpenGL implementation: its creation and lifetime, the
// states it records, its resources, Reset, Clear and Present.
#include <cstring>

#include "d3d9_gl_internal.h"

namespace d3d9gl {

// The order matters: the back buffer size must be read before SetDefaults uses it, and the context
// must be current before ApplyAllState sends the defaults to GL. The body uses core_ because the
// core parameter has been moved from. The reference taken on d3d_ keeps the parent object alive
// until the destructor gives it back.
GLDevice::GLDevice(GLDirect3D9* d3d, std::shared_ptr<GLCore> core, const D3DPRESENT_PARAMETERS& params)
    : d3d_(d3d), core_(std::move(core)), link_(std::make_shared<d3d9::DeviceLink>()), params_(params) {
    d3d_->AddRef();
    link_->device = this;
    ReadBackBufferSize(params_);
    rec_.st.SetDefaults(bbWidth_, bbHeight_, params_.EnableAutoDepthStencil != FALSE);
    core_->MakeCurrent();
    ApplyAllState();
}

// The link is shared with the textures and vertex buffers made here, so it can outlive the device.
// Nulling its device pointer leaves them no dangling address. Bindings go first, while the link
// still names this device.
GLDevice::~GLDevice() {
    rec_.ReleaseBindings();
    link_->device = nullptr;
    d3d_->Release();
}

// Takes the back buffer size from the parameters but the drawable's height from the window, since
// the two can differ. Clear needs the drawable's height to turn top-down rows into GL's bottom-up
// ones; the back buffer height stands in when SDL reports 0.
void GLDevice::ReadBackBufferSize(const D3DPRESENT_PARAMETERS& params) {
    bbWidth_ = params.BackBufferWidth;
    bbHeight_ = params.BackBufferHeight;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(core_->window, &w, &h);
    drawableHeight_ = h > 0 ? h : (int)bbHeight_;
}

// This reports no loss of its own. Reset, Clear and Present return D3DERR_DEVICELOST when their
// work on the context fails.
HRESULT GLDevice::TestCooperativeLevel() {
    return D3D_OK;
}

// The returned pointer carries a new reference that the caller must release.
HRESULT GLDevice::GetDirect3D(IDirect3D9** d3d) {
    if (!d3d) return D3DERR_INVALIDCALL;
    d3d_->AddRef();
    *d3d = d3d_;
    return D3D_OK;
}

HRESULT GLDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    FillCaps(caps, core_.get());
    return D3D_OK;
}

// Every check, and the switch to the context, comes before params_ or the record is touched, so a
// refused Reset leaves the device as it was. On success the record returns to its defaults,
// bindings included, and the whole state is sent to GL again.
HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    if (inScene_) return D3DERR_INVALIDCALL;
    // Resources of the default pool must be released before a reset.
    if (link_->defaultPoolResources > 0) return D3DERR_INVALIDCALL;
    if (params->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    if (!params->Windowed && (!d3d9::IsBackBufferFormat(params->BackBufferFormat) || params->BackBufferWidth == 0 ||
                              params->BackBufferHeight == 0))
        return D3DERR_INVALIDCALL;
    if (params->EnableAutoDepthStencil) {
        D3DFORMAT f = params->AutoDepthStencilFormat;
        if (f != D3DFMT_D24S8 && f != D3DFMT_D24X8 && f != D3DFMT_D16) return D3DERR_NOTAVAILABLE;
    }
    if (!core_->MakeCurrent()) return D3DERR_DEVICELOST;
    // Only a windowed device may leave a size at 0, and each dimension is filled in separately in
    // the caller's structure. With a 1280x720 drawable, a request of 0x600 becomes 1280x600.
    if (params->Windowed && (params->BackBufferWidth == 0 || params->BackBufferHeight == 0)) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(core_->window, &w, &h);
        if (params->BackBufferWidth == 0) params->BackBufferWidth = (UINT)w;
        if (params->BackBufferHeight == 0) params->BackBufferHeight = (UINT)h;
    }
    // Copied after the zero sizes are filled in, so params_ and the back buffer size derived from
    // it hold the real dimensions.
    params_ = *params;
    ReadBackBufferSize(params_);
    rec_.Reset(bbWidth_, bbHeight_, params_.EnableAutoDepthStencil != FALSE);
    ApplyAllState();
    return D3D_OK;
}

// Only a whole-frame present to the device's own window is supported, so any non-null argument is
// refused.
HRESULT GLDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const RGNDATA* dirtyRegion) {
    if (sourceRect || destRect || destWindow || dirtyRegion) return D3DERR_INVALIDCALL;
    return core_->Present() ? D3D_OK : D3DERR_DEVICELOST;
}

// The inScene_ flag forbids nested scenes and an EndScene without a BeginScene, and it makes Reset
// fail while a scene is open.
HRESULT GLDevice::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT GLDevice::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

// Works in three steps: set the GL clear values and open the write masks, clear each rectangle cut
// to the viewport through the scissor, then put back the masks from the record. All argument
// checks come before the first GL call.
HRESULT GLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    // At least one of the three known flags must be given, and any other bit is refused.
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0) return D3DERR_INVALIDCALL;
    if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
    bool depth = params_.EnableAutoDepthStencil != FALSE;
    if ((flags & D3DCLEAR_ZBUFFER) && !depth) return D3DERR_INVALIDCALL;
    // A stencil clear needs both an automatic depth buffer and a format with stencil bits, so
    // D3DFMT_D16 fails here.
    if ((flags & D3DCLEAR_STENCIL) && !(depth && d3d9::HasStencil(params_.AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    if (!core_->MakeCurrent()) return D3DERR_DEVICELOST;

    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        ColorToFloats(color, c);
        gl.glClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the write masks, so a channel closed by D3DRS_COLORWRITEENABLE would
        // otherwise keep its old contents.
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        // Depth is clamped to 0..1, so -0.5 clears to 0 and 1.5 clears to 1.
        gl.glClearDepth(z < 0.0f ? 0.0f : z > 1.0f ? 1.0f : z);
        gl.glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        gl.glClearStencil((GLint)(stencil & 0xFF));
        gl.glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears only inside the viewport, whatever the write masks say.
    const D3DVIEWPORT9& v = rec_.st.viewport;
    LONG vx1 = (LONG)v.X, vy1 = (LONG)v.Y, vx2 = (LONG)(v.X + v.Width), vy2 = (LONG)(v.Y + v.Height);
    // glClear ignores the GL viewport but honours the scissor, so the scissor is what confines the
    // clear.
    gl.glEnable(GL_SCISSOR_TEST);
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        if (x1 < vx1) x1 = vx1;
        if (y1 < vy1) y1 = vy1;
        if (x2 > vx2) x2 = vx2;
        if (y2 > vy2) y2 = vy2;
        // An empty intersection is skipped, which also keeps negative sizes from reaching
        // glScissor, where they are an error.
        if (x1 >= x2 || y1 >= y2) return;
        // GL counts rows from the bottom, so the rectangle's lower edge gives the scissor origin.
        // With a drawable 600 high, rows 100 to 250 become y = 350 and height 150.
        gl.glScissor(x1, drawableHeight_ - y2, x2 - x1, y2 - y1);
        gl.glClear(mask);
    };
    if (count == 0) {
        clearRect(vx1, vy1, vx2, vy2);
    } else {
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    gl.glDisable(GL_SCISSOR_TEST);
    // The masks opened above no longer match the record. SetRenderState skips values equal to the
    // recorded ones, so without these calls GL would keep the wrong masks.
    ApplyRenderState(D3DRS_COLORWRITEENABLE, rec_.st.renderStates[D3DRS_COLORWRITEENABLE]);
    ApplyRenderState(D3DRS_ZWRITEENABLE, rec_.st.renderStates[D3DRS_ZWRITEENABLE]);
    ApplyStencil();
    return D3D_OK;
}

HRESULT GLDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    HRESULT hr = rec_.SetViewport(viewport, bbWidth_, bbHeight_);
    if (SUCCEEDED(hr) && core_->MakeCurrent()) ApplyViewport();
    return hr;
}

HRESULT GLDevice::GetViewport(D3DVIEWPORT9* viewport) {
    return rec_.GetViewport(viewport);
}

// Sends nothing to GL itself; it only marks what has become stale. World and view share the
// modelview flag, so a change to either makes the combined matrix out of date.
HRESULT GLDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    bool changed = false;
    HRESULT hr = rec_.SetTransform(state, matrix, &changed);
    // This also covers refused calls, because the record leaves changed false on failure and hr
    // carries the error.
    if (!changed) return hr;  // nothing to resend
    if (state == D3DTS_WORLD) modelviewDirty_ = true;
    if (state == D3DTS_VIEW) {
        modelviewDirty_ = lightsDirty_ = true;  // lights are placed by the view
        viewLoaded_ = false;
    }
    if (state == D3DTS_PROJECTION) projectionDirty_ = true;
    return hr;
}

HRESULT GLDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    return rec_.GetTransform(state, matrix);
}

HRESULT GLDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // GL holds every state as last set: all are sent when the device is made
    // or reset, and whatever draws past the device puts back what it touched.
    if (d3d9::IsRenderState(state) && rec_.st.renderStates[state] == value) return D3D_OK;
    HRESULT hr = rec_.SetRenderState(state, value);
    if (FAILED(hr)) return hr;
    // A change of specular marks the lights stale too, besides being applied as a render state.
    if (state == D3DRS_SPECULARENABLE) lightsDirty_ = true;
    if (core_->MakeCurrent()) ApplyRenderState(state, value);
    return hr;
}

HRESULT GLDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    return rec_.GetRenderState(state, value);
}

HRESULT GLDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    return rec_.SetSamplerState(sampler, type, value);  // applied to the texture bound at the next draw
}

HRESULT GLDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    return rec_.GetSamplerState(sampler, type, value);
}

HRESULT GLDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    HRESULT hr = rec_.SetTextureStageState(stage, type, value);
    if (SUCCEEDED(hr)) stagesDirty_ = true;
    return hr;
}

HRESULT GLDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    return rec_.GetTextureStageState(stage, type, value);
}

// A null texture passes the ownership check and unbinds the stage. The stages are marked stale
// even if the same texture is set again.
HRESULT GLDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    GLTexture* t = AsGLTexture(texture);
    if (texture && (!t || t->Core() != core_)) return D3DERR_INVALIDCALL;  // another device's texture
    HRESULT hr = rec_.SetTexture(stage, texture);
    if (SUCCEEDED(hr)) stagesDirty_ = true;
    return hr;
}

HRESULT GLDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    return rec_.GetTexture(stage, texture);
}

HRESULT GLDevice::SetFVF(DWORD fvf) {
    return rec_.SetFVF(fvf);
}

HRESULT GLDevice::GetFVF(DWORD* fvf) {
    return rec_.GetFVF(fvf);
}

HRESULT GLDevice::SetMaterial(const D3DMATERIAL9* material) {
    // A null material skips the comparison and is refused by the record.
    if (material && std::memcmp(&rec_.st.material, material, sizeof *material) == 0)
        return D3D_OK;  // nothing to resend
    HRESULT hr = rec_.SetMaterial(material);
    if (SUCCEEDED(hr)) materialDirty_ = true;
    return hr;
}

HRESULT GLDevice::GetMaterial(D3DMATERIAL9* material) {
    return rec_.GetMaterial(material);
}

HRESULT GLDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    HRESULT hr = rec_.SetLight(index, light);
    if (SUCCEEDED(hr)) lightsDirty_ = true;
    return hr;
}

HRESULT GLDevice::GetLight(DWORD index, D3DLIGHT9* light) {
    return rec_.GetLight(index, light);
}

// This may also define the light with default values, so the lights are marked stale even when
// enable is FALSE.
HRESULT GLDevice::LightEnable(DWORD index, BOOL enable) {
    HRESULT hr = rec_.LightEnable(index, enable);
    if (SUCCEEDED(hr)) lightsDirty_ = true;
    return hr;
}

HRESULT GLDevice::GetLightEnable(DWORD index, BOOL* enable) {
    return rec_.GetLightEnable(index, enable);
}

// The output is nulled before the other checks, so a failed call leaves the caller with null and
// not an old pointer. A levels value of 0 passes the mip count check and goes to the texture
// unchanged.
HRESULT GLDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (sharedHandle) return D3DERR_INVALIDCALL;
    if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
    if (!d3d9::IsTextureFormat(format)) return D3DERR_INVALIDCALL;
    if (pool == D3DPOOL_SCRATCH || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    if ((int)width > core_->maxTextureSize || (int)height > core_->maxTextureSize) return D3DERR_INVALIDCALL;
    if (levels > d3d9::FullMipCount(width, height)) return D3DERR_INVALIDCALL;
    if (!core_->MakeCurrent()) return D3DERR_DEVICELOST;
    GLTexture* t = new GLTexture(link_, core_, width, height, levels, usage, format, pool);
    // A name of 0 means there is no GL texture behind the object, so it is released here and never
    // reaches the caller.
    if (t->Name() == 0) {
        t->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *texture = t;
    return D3D_OK;
}

// The buffer lives in system memory, so no GL context is made current, unlike in CreateTexture.
HRESULT GLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                     HANDLE* sharedHandle) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (sharedHandle || length == 0 || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    d3d9::FvfLayout layout;
    // A buffer with a vertex format must hold at least one whole vertex: D3DFVF_XYZ takes 12
    // bytes, so a length of 8 is refused. With an fvf of 0 there is no stride to compare.
    if (fvf != 0 && (!d3d9::DecodeFvf(fvf, &layout) || length < layout.stride)) return D3DERR_INVALIDCALL;
    *buffer = new d3d9::MemoryVertexBuffer(link_, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT GLDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) {
    return rec_.SetStreamSource(stream, buffer, offsetInBytes, stride);
}

// A buffer returned here carries a new reference for the caller to release; with nothing bound the
// call still succeeds and gives null.
HRESULT GLDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride) {
    return rec_.GetStreamSource(stream, buffer, offsetInBytes, stride);
}

}  // namespace d3d9gl
