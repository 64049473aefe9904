/*
 * Implements the Direct3D 9 interfaces without drawing: calls are checked, kept as state and
 * written to a log that can be queried afterwards. Most methods go through Run, which asks the
 * Recorder for a scripted failure, does the work if there is none, and logs the outcome. Device
 * state lives in a DeviceRecord, and textures and vertex buffers use the memory resources with
 * logging added. The Recorder is a single shared object that holds the log, the planned failures,
 * the refused formats and the cooperative level. Install it before the Direct3D object is created,
 * so that creation reaches CreateRecordingDirect3D.
 */
#include "d3d9_recording.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "d3d9_device_record.h"
#include "d3d9_factory.h"
#include "d3d9_memory_resources.h"
#include "d3d9_state.h"
#include "win32_com.h"

namespace d3d9rec {

namespace {

std::string U(DWORD v) {
    return std::to_string(v);
}

// The %g format drops trailing zeros and keeps six significant digits, so 1.0 is logged as "1" and
// 0.5 as "0.5".
std::string F(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Only whether the pointer is set is logged, since an address would make the text differ from run
// to run.
std::string P(const void* p) {
    return p ? "ptr" : "null";
}

// Builds the logged form of a call: the method "Lock" with parts 0, 64 and 0 becomes "Lock(0, 64,
// 0)".
std::string Join(const std::string& method, std::initializer_list<std::string> parts) {
    std::string s = method + "(";
    bool first = true;
    for (const std::string& p : parts) {
        if (!first) s += ", ";
        s += p;
        first = false;
    }
    return s + ")";
}

// Runs a device call: a scripted failure ends it with no effect; otherwise body
// gives the result. The call is logged either way.
template <typename Body>
HRESULT Run(const std::string& object, const std::string& method, const std::string& text, std::vector<double> args,
            Body body, Call** logged = nullptr) {
    // On a scripted failure body does not run at all, so output arguments keep whatever the caller
    // had in them, even where body would have set them to null.
    Recorder& rec = Recorder::Get();
    HRESULT hr = rec.Scripted(method);
    if (hr == D3D_OK) hr = body();
    // Logged after body, so entries made while it runs, such as the destruction of a texture it
    // releases, stand before the call that caused them. It also means the pointer handed out below
    // refers to the newest entry; callers fill it in before anything else is logged.
    Call& c = rec.Log(object, method, text, std::move(args), hr);
    if (logged) *logged = &c;
    return hr;
}

// A memory texture with a numbered name that ties its log entries together. The overrides call the
// base class by its qualified name, as a plain virtual call would come back here and recurse.
class RecTexture : public d3d9::MemoryTexture {
public:
    RecTexture(std::shared_ptr<d3d9::DeviceLink> link, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format,
               D3DPOOL pool)
        : MemoryTexture(std::move(link), w, h, levels, usage, format, pool),
          name_("Texture#" + std::to_string(Recorder::Get().NextId())) {
        Recorder::Get().TextureCount(1);
    }
    const std::string& Name() const { return name_; }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override {
        return Run(name_, "LockRect", Join("LockRect", {U(level), P(rect), U(flags)}), {(double)level, (double)flags},
                   [&] { return MemoryTexture::LockRect(level, lockedRect, rect, flags); });
    }
    HRESULT UnlockRect(UINT level) override {
        return Run(name_, "UnlockRect", Join("UnlockRect", {U(level)}), {(double)level},
                   [&] { return MemoryTexture::UnlockRect(level); });
    }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        return Run(name_, "GetLevelDesc", Join("GetLevelDesc", {U(level)}), {(double)level},
                   [&] { return MemoryTexture::GetLevelDesc(level, desc); });
    }

protected:
    ~RecTexture() override {
        // The count and the log entry come before the base destructor, which then takes the
        // texture out of the default pool count.
        Recorder::Get().TextureCount(-1);
        Recorder::Get().Log(name_, "Destroyed", "Destroyed()", {}, D3D_OK);
    }

private:
    std::string name_;
};

// Follows the same pattern as RecTexture. Locking rules, bounds and the nesting count come from
// the base class; only naming, counting and logging are added.
class RecVertexBuffer : public d3d9::MemoryVertexBuffer {
public:
    RecVertexBuffer(std::shared_ptr<d3d9::DeviceLink> link, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : MemoryVertexBuffer(std::move(link), length, usage, fvf, pool),
          name_("VertexBuffer#" + std::to_string(Recorder::Get().NextId())) {
        Recorder::Get().BufferCount(1);
    }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return Run(name_, "Lock", Join("Lock", {U(offset), U(size), U(flags)}),
                   {(double)offset, (double)size, (double)flags},
                   [&] { return MemoryVertexBuffer::Lock(offset, size, data, flags); });
    }
    HRESULT Unlock() override {
        return Run(name_, "Unlock", "Unlock()", {}, [&] { return MemoryVertexBuffer::Unlock(); });
    }

protected:
    ~RecVertexBuffer() override {
        Recorder::Get().BufferCount(-1);
        Recorder::Get().Log(name_, "Destroyed", "Destroyed()", {}, D3D_OK);
    }

private:
    std::string name_;
};

class RecDirect3D;

// The recording device. Methods that keep state pass it to rec_, which validates it and answers
// the getters, while scene, reset and clear rules are checked here. Setters that take a structure
// also copy it into the log entry after Run returns, even if the call failed, so that the log
// shows what was asked for.
class RecDevice : public win32::ComObject<IDirect3DDevice9> {
public:
    RecDevice(RecDirect3D* d3d, const D3DPRESENT_PARAMETERS& params);

    HRESULT TestCooperativeLevel() override {
        Recorder& rec = Recorder::Get();
        HRESULT scripted = rec.Scripted("TestCooperativeLevel");
        // A scripted result leaves the queue of cooperative levels untouched; otherwise each call
        // takes the next queued level.
        HRESULT hr = scripted != D3D_OK ? scripted : rec.NextCooperativeLevel();
        rec.Log("Device", "TestCooperativeLevel", "TestCooperativeLevel()", {}, hr);
        return hr;
    }
    HRESULT GetDirect3D(IDirect3D9** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override {
        return Run("Device", "GetDeviceCaps", "GetDeviceCaps()", {}, [&] {
            if (!caps) return D3DERR_INVALIDCALL;
            FillCaps(caps);
            return D3D_OK;
        });
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        Call* c = nullptr;
        HRESULT hr = Run(
            "Device", "Reset", "Reset()", {},
            [&] {
                // The checks run in this order: bad arguments or an open scene, then a lost
                // device, then live default-pool resources. A failure at any of them leaves
                // parameters, state and cooperative level as they were.
                if (!params || inScene_) return D3DERR_INVALIDCALL;
                Recorder& rec = Recorder::Get();
                if (rec.CooperativeLevel() == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
                // Textures and vertex buffers of the default pool must be gone first. Those still
                // bound count as well, for as long as the binding keeps them alive.
                if (link_->defaultPoolResources > 0) return D3DERR_INVALIDCALL;
                params_ = *params;
                // Recorded state is reset with the new back buffer size, so this has to follow the
                // assignment to params_.
                rec_.Reset(params_.BackBufferWidth, params_.BackBufferHeight, params_.EnableAutoDepthStencil != 0);
                rec.SetCooperativeLevel(D3D_OK);
                return D3D_OK;
            },
            &c);
        // Run has set the pointer by now, on success and on failure, so only the caller's argument
        // needs a test.
        if (params) c->params = *params;
        return hr;
    }
    HRESULT Present(const RECT* s, const RECT* d, HWND w, const RGNDATA* r) override {
        return Run("Device", "Present", Join("Present", {P(s), P(d), P(w), P(r)}), {}, [&] {
            // Only a full present to the device's own window is supported, so each of the four
            // arguments must be null.
            if (s || d || w || r) return D3DERR_INVALIDCALL;
            // Reads the current level without taking one from the queue; any level other than
            // D3D_OK is reported as a lost device.
            return Recorder::Get().CooperativeLevel() == D3D_OK ? D3D_OK : D3DERR_DEVICELOST;
        });
    }
    HRESULT BeginScene() override {
        return Run("Device", "BeginScene", "BeginScene()", {}, [&] {
            // Scenes do not nest: a second BeginScene before EndScene fails, and so does an
            // EndScene without a scene.
            if (inScene_) return D3DERR_INVALIDCALL;
            inScene_ = true;
            return D3D_OK;
        });
    }
    HRESULT EndScene() override {
        return Run("Device", "EndScene", "EndScene()", {}, [&] {
            if (!inScene_) return D3DERR_INVALIDCALL;
            inScene_ = false;
            return D3D_OK;
        });
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        char colour[16];
        // Colours are logged as eight hex digits, which keeps the alpha byte readable: opaque red
        // appears as 0xFFFF0000.
        std::snprintf(colour, sizeof colour, "0x%08X", (unsigned)color);
        return Run("Device", "Clear", Join("Clear", {U(count), P(rects), U(flags), colour, F(z), U(stencil)}),
                   {(double)count, (double)flags, (double)color, (double)z, (double)stencil}, [&] {
                       const DWORD all = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
                       // At least one known flag is required and no unknown one may be set.
                       if ((flags & all) == 0 || (flags & ~all)) return D3DERR_INVALIDCALL;
                       bool depth = params_.EnableAutoDepthStencil != 0;
                       if ((flags & D3DCLEAR_ZBUFFER) && !depth) return D3DERR_INVALIDCALL;
                       // Clearing stencil needs an automatic depth buffer whose format has stencil
                       // bits; clearing depth needs only the buffer.
                       if ((flags & D3DCLEAR_STENCIL) && !(depth && d3d9::HasStencil(params_.AutoDepthStencilFormat)))
                           return D3DERR_INVALIDCALL;
                       if (count > 0 && !rects) return D3DERR_INVALIDCALL;
                       return D3D_OK;
                   });
    }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override {
        Call* c = nullptr;
        // Text and numbers are built before Run tests anything, so a null viewport has to be
        // handled here as well.
        std::string text =
            v ? Join("SetViewport", {U(v->X), U(v->Y), U(v->Width), U(v->Height), F(v->MinZ), F(v->MaxZ)})
              : "SetViewport(null)";
        std::vector<double> args;
        if (v) args = {(double)v->X, (double)v->Y, (double)v->Width, (double)v->Height, v->MinZ, v->MaxZ};
        // The back buffer size goes along as it is what the record has to judge the rectangle by.
        HRESULT hr = Run(
            "Device", "SetViewport", text, args,
            [&] { return rec_.SetViewport(v, params_.BackBufferWidth, params_.BackBufferHeight); }, &c);
        if (v) c->viewport = *v;
        return hr;
    }
    HRESULT GetViewport(D3DVIEWPORT9* v) override {
        return Run("Device", "GetViewport", "GetViewport()", {}, [&] { return rec_.GetViewport(v); });
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) override {
        Call* c = nullptr;
        HRESULT hr = Run(
            "Device", "SetTransform", Join("SetTransform", {d3d9::TransformName(s), P(m)}), {(double)s},
            [&] { return rec_.SetTransform(s, m); }, &c);
        if (m) c->matrix = *m;
        return hr;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override {
        return Run("Device", "GetTransform", Join("GetTransform", {d3d9::TransformName(s)}), {(double)s},
                   [&] { return rec_.GetTransform(s, m); });
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        // Some render states carry a float as raw bits. These are logged as the number they stand
        // for, so 0x3F800000 shows up as 1, while the record still gets the original DWORD.
        bool isFloat = d3d9::IsFloatRenderState(s);
        std::string value = isFloat ? F(d3d9::DwordToFloat(v)) : U(v);
        return Run("Device", "SetRenderState", Join("SetRenderState", {d3d9::RenderStateName(s), value}),
                   {(double)s, isFloat ? (double)d3d9::DwordToFloat(v) : (double)v},
                   [&] { return rec_.SetRenderState(s, v); });
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override {
        return Run("Device", "GetRenderState", Join("GetRenderState", {d3d9::RenderStateName(s)}), {(double)s},
                   [&] { return rec_.GetRenderState(s, v); });
    }
    HRESULT SetSamplerState(DWORD i, D3DSAMPLERSTATETYPE t, DWORD v) override {
        return Run("Device", "SetSamplerState", Join("SetSamplerState", {U(i), d3d9::SamplerStateName(t), U(v)}),
                   {(double)i, (double)t, (double)v}, [&] { return rec_.SetSamplerState(i, t, v); });
    }
    HRESULT GetSamplerState(DWORD i, D3DSAMPLERSTATETYPE t, DWORD* v) override {
        return Run("Device", "GetSamplerState", Join("GetSamplerState", {U(i), d3d9::SamplerStateName(t)}),
                   {(double)i, (double)t}, [&] { return rec_.GetSamplerState(i, t, v); });
    }
    HRESULT SetTextureStageState(DWORD i, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
        return Run("Device", "SetTextureStageState",
                   Join("SetTextureStageState", {U(i), d3d9::StageStateName(t), U(v)}),
                   {(double)i, (double)t, (double)v}, [&] { return rec_.SetTextureStageState(i, t, v); });
    }
    HRESULT GetTextureStageState(DWORD i, D3DTEXTURESTAGESTATETYPE t, DWORD* v) override {
        return Run("Device", "GetTextureStageState", Join("GetTextureStageState", {U(i), d3d9::StageStateName(t)}),
                   {(double)i, (double)t}, [&] { return rec_.GetTextureStageState(i, t, v); });
    }
    HRESULT SetTexture(DWORD i, IDirect3DBaseTexture9* t) override {
        // The cast tells textures made by this double from others. One of another class is logged
        // as "foreign" and refused, and a null pointer, which unbinds the stage, is let through to
        // the record.
        auto* rt = dynamic_cast<RecTexture*>(t);
        Call* c = nullptr;
        HRESULT hr = Run(
            "Device", "SetTexture", Join("SetTexture", {U(i), t ? (rt ? rt->Name() : std::string("foreign")) : "null"}),
            {(double)i},
            [&] {
                if (t && !rt) return D3DERR_INVALIDCALL;
                return rec_.SetTexture(i, t);
            },
            &c);
        c->texture = t;
        return hr;
    }
    HRESULT GetTexture(DWORD i, IDirect3DBaseTexture9** t) override {
        return Run("Device", "GetTexture", Join("GetTexture", {U(i)}), {(double)i},
                   [&] { return rec_.GetTexture(i, t); });
    }
    HRESULT SetFVF(DWORD fvf) override {
        char text[32];
        std::snprintf(text, sizeof text, "SetFVF(0x%X)", (unsigned)fvf);
        return Run("Device", "SetFVF", text, {(double)fvf}, [&] { return rec_.SetFVF(fvf); });
    }
    HRESULT GetFVF(DWORD* fvf) override {
        return Run("Device", "GetFVF", "GetFVF()", {}, [&] { return rec_.GetFVF(fvf); });
    }
    HRESULT SetMaterial(const D3DMATERIAL9* m) override {
        Call* c = nullptr;
        HRESULT hr = Run(
            "Device", "SetMaterial", Join("SetMaterial", {P(m)}), {}, [&] { return rec_.SetMaterial(m); }, &c);
        if (m) c->material = *m;
        return hr;
    }
    HRESULT GetMaterial(D3DMATERIAL9* m) override {
        return Run("Device", "GetMaterial", "GetMaterial()", {}, [&] { return rec_.GetMaterial(m); });
    }
    HRESULT SetLight(DWORD i, const D3DLIGHT9* l) override {
        Call* c = nullptr;
        HRESULT hr = Run(
            "Device", "SetLight", Join("SetLight", {U(i), P(l)}), {(double)i}, [&] { return rec_.SetLight(i, l); }, &c);
        if (l) c->light = *l;
        return hr;
    }
    HRESULT GetLight(DWORD i, D3DLIGHT9* l) override {
        return Run("Device", "GetLight", Join("GetLight", {U(i)}), {(double)i}, [&] { return rec_.GetLight(i, l); });
    }
    HRESULT LightEnable(DWORD i, BOOL on) override {
        return Run("Device", "LightEnable", Join("LightEnable", {U(i), U(on ? 1 : 0)}), {(double)i, on ? 1.0 : 0.0},
                   [&] { return rec_.LightEnable(i, on); });
    }
    HRESULT GetLightEnable(DWORD i, BOOL* on) override {
        return Run("Device", "GetLightEnable", Join("GetLightEnable", {U(i)}), {(double)i},
                   [&] { return rec_.GetLightEnable(i, on); });
    }
    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** t, HANDLE* shared) override {
        return Run("Device", "CreateTexture",
                   Join("CreateTexture", {U(w), U(h), U(levels), U(usage), d3d9::FormatName(format), U(pool)}),
                   {(double)w, (double)h, (double)levels, (double)usage, (double)format, (double)pool}, [&] {
                       if (!t) return D3DERR_INVALIDCALL;
                       *t = nullptr;
                       // The output has been set to null by now, so a refusal in these checks
                       // leaves no stale pointer behind. Shared handles, empty sizes and formats
                       // that are not texture formats are refused.
                       if (shared || w == 0 || h == 0 || !d3d9::IsTextureFormat(format) || pool > D3DPOOL_SYSTEMMEM)
                           return D3DERR_INVALIDCALL;
                       // A level count of 0 passes and makes the constructor build the full chain;
                       // more levels than that chain has are refused.
                       if (levels > d3d9::FullMipCount(w, h)) return D3DERR_INVALIDCALL;
                       if (Recorder::Get().refusedFormats.count(format)) return D3DERR_INVALIDCALL;
                       *t = new RecTexture(link_, w, h, levels, usage, format, pool);
                       return D3D_OK;
                   });
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** b,
                               HANDLE* shared) override {
        return Run("Device", "CreateVertexBuffer", Join("CreateVertexBuffer", {U(length), U(usage), U(fvf), U(pool)}),
                   {(double)length, (double)usage, (double)fvf, (double)pool}, [&] {
                       if (!b) return D3DERR_INVALIDCALL;
                       *b = nullptr;
                       if (shared || length == 0 || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
                       d3d9::FvfLayout l;
                       // An FVF of 0 leaves the layout open and skips the check. Any other must
                       // decode, and the buffer must have room for at least one vertex: with a
                       // stride of 20, a length of 16 fails.
                       if (fvf != 0 && (!d3d9::DecodeFvf(fvf, &l) || length < l.stride)) return D3DERR_INVALIDCALL;
                       *b = new RecVertexBuffer(link_, length, usage, fvf, pool);
                       return D3D_OK;
                   });
    }
    HRESULT SetStreamSource(UINT s, IDirect3DVertexBuffer9* b, UINT offset, UINT stride) override {
        return Run("Device", "SetStreamSource", Join("SetStreamSource", {U(s), P(b), U(offset), U(stride)}),
                   {(double)s, (double)offset, (double)stride}, [&] {
                       // Only buffers made by this double are accepted; null passes and is left to
                       // the record.
                       if (b && !dynamic_cast<RecVertexBuffer*>(b)) return D3DERR_INVALIDCALL;
                       return rec_.SetStreamSource(s, b, offset, stride);
                   });
    }
    HRESULT GetStreamSource(UINT s, IDirect3DVertexBuffer9** b, UINT* offset, UINT* stride) override {
        return Run("Device", "GetStreamSource", Join("GetStreamSource", {U(s)}), {(double)s},
                   [&] { return rec_.GetStreamSource(s, b, offset, stride); });
    }
    // Nothing is drawn: the vertices the call would read are copied into its log entry together
    // with the vertex format and stride. Later changes to the buffer therefore do not alter what
    // was logged.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
        Call* c = nullptr;
        std::vector<std::uint8_t> bytes;
        HRESULT hr = Run(
            "Device", "DrawPrimitive", Join("DrawPrimitive", {d3d9::PrimitiveName(type), U(start), U(count)}),
            {(double)type, (double)start, (double)count},
            [&] {
                const std::uint8_t* first = nullptr;
                std::size_t size = 0;
                // The record works out which bytes of the bound stream the primitives cover, or
                // says why they cannot be had.
                HRESULT hr = rec_.StreamVertices(type, start, count, &first, &size);
                if (FAILED(hr)) return hr;
                d3d9::FvfLayout l;
                // The stream stride may exceed the size of the vertex format, which leaves unused
                // bytes between vertices, but may not be smaller.
                if (rec_.st.fvf == 0 || !d3d9::DecodeFvf(rec_.st.fvf, &l) || rec_.StreamStride() < l.stride)
                    return D3DERR_INVALIDCALL;
                bytes.assign(first, first + size);
                return D3D_OK;
            },
            &c);
        // Format and stride are logged for failed draws too; the vertices are then empty.
        c->fvf = rec_.st.fvf;
        c->stride = rec_.StreamStride();
        c->vertices = std::move(bytes);
        return hr;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override {
        Call* c = nullptr;
        std::vector<std::uint8_t> bytes;
        HRESULT hr = Run(
            "Device", "DrawPrimitiveUP", Join("DrawPrimitiveUP", {d3d9::PrimitiveName(type), U(count), U(stride)}),
            {(double)type, (double)count, (double)stride},
            [&] {
                // Two triangles need 6 vertices as a list but 4 as a strip. A count of 0 means
                // nothing to draw and is refused below.
                UINT n = d3d9::VertexCount(type, count);
                d3d9::FvfLayout l;
                if (!data || n == 0 || rec_.st.fvf == 0 || !d3d9::DecodeFvf(rec_.st.fvf, &l) || stride < l.stride)
                    return D3DERR_INVALIDCALL;
                const auto* p = static_cast<const std::uint8_t*>(data);
                // Widened before the multiplication, so that a large vertex count times the stride
                // does not wrap at 32 bits.
                bytes.assign(p, p + (size_t)n * stride);
                // Direct3D unbinds the vertex stream after a draw from user memory, so code that
                // goes on to DrawPrimitive must set its stream again. A refused call keeps the
                // stream.
                rec_.ClearStream();
                return D3D_OK;
            },
            &c);
        c->fvf = rec_.st.fvf;
        c->stride = stride;
        c->vertices = std::move(bytes);
        return hr;
    }

    // Static, because the Direct3D object reports the same abilities before a device exists. The
    // structure is zeroed first, so what is not filled in below reads as unsupported.
    static void FillCaps(D3DCAPS9* caps) {
        std::memset(caps, 0, sizeof *caps);
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                  D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT |
                                  D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR |
                                  D3DPTFILTERCAPS_MAGFANISOTROPIC;
        caps->MaxTextureWidth = caps->MaxTextureHeight = 4096;
        caps->MaxAnisotropy = 16;
        caps->MaxActiveLights = D3D9_MAX_LIGHTS;
        caps->MaxTextureBlendStages = caps->MaxSimultaneousTextures = D3D9_MAX_TEXTURE_STAGES;
        caps->MaxPrimitiveCount = caps->MaxVertexIndex = 0xFFFFF;
        caps->MaxStreams = 1;
        caps->MaxStreamStride = 255;
        caps->MaxPointSize = 64.0f;
    }

private:
    ~RecDevice() override;
    // Writes each release with the number of references left, which lets a log show who let go
    // last.
    void Released(ULONG left) override {
        Recorder::Get().Log("Device", "Release", "Release()", {(double)left}, D3D_OK);
    }

    RecDirect3D* d3d_;
    // Shared with every texture and buffer made here, so it lives on if they outlast the device.
    std::shared_ptr<d3d9::DeviceLink> link_ = std::make_shared<d3d9::DeviceLink>();
    // Holds the parameters of the last successful creation or Reset; Clear and SetViewport check
    // against them.
    D3DPRESENT_PARAMETERS params_;
    bool inScene_ = false;
    d3d9::DeviceRecord rec_;
};

// Answers the capability queries from the Recorder's settings, so a program's fallback paths can
// be driven by refusing formats, depth formats or multisample types. There is one adapter, number
// 0, and the queries that take an adapter refuse any other.
class RecDirect3D : public win32::ComObject<IDirect3D9> {
public:
    UINT GetAdapterCount() override {
        // Logged directly, as Run deals in HRESULT values and this returns a count; a scripted
        // failure therefore does not apply.
        Recorder::Get().Log("Direct3D", "GetAdapterCount", "GetAdapterCount()", {}, D3D_OK);
        return 1;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        return Run("Direct3D", "GetAdapterDisplayMode", Join("GetAdapterDisplayMode", {U(adapter)}), {(double)adapter},
                   [&] {
                       if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
                       *mode = Recorder::Get().displayMode;
                       return D3D_OK;
                   });
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL windowed) override {
        return Run("Direct3D", "CheckDeviceType",
                   Join("CheckDeviceType",
                        {U(adapter), U(type), d3d9::FormatName(display), d3d9::FormatName(back), U(windowed ? 1 : 0)}),
                   {(double)adapter, (double)type, (double)display, (double)back, windowed ? 1.0 : 0.0}, [&] {
                       if (adapter != 0) return D3DERR_INVALIDCALL;
                       // Device type and windowed mode are logged but do not affect the answer.
                       if (Refused(display) || Refused(back)) return D3DERR_NOTAVAILABLE;
                       return D3D_OK;
                   });
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, DWORD usage, D3DRESOURCETYPE rtype,
                              D3DFORMAT format) override {
        return Run("Direct3D", "CheckDeviceFormat",
                   Join("CheckDeviceFormat",
                        {U(adapter), U(type), d3d9::FormatName(display), U(usage), U(rtype), d3d9::FormatName(format)}),
                   {(double)adapter, (double)type, (double)display, (double)usage, (double)rtype, (double)format}, [&] {
                       if (adapter != 0) return D3DERR_INVALIDCALL;
                       if (Refused(display) || Refused(format)) return D3DERR_NOTAVAILABLE;
                       return D3D_OK;
                   });
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE ms, DWORD* quality) override {
        return Run("Direct3D", "CheckDeviceMultiSampleType",
                   Join("CheckDeviceMultiSampleType",
                        {U(adapter), U(type), d3d9::FormatName(format), U(windowed ? 1 : 0), U(ms), P(quality)}),
                   {(double)adapter, (double)type, (double)format, windowed ? 1.0 : 0.0, (double)ms}, [&] {
                       if (adapter != 0) return D3DERR_INVALIDCALL;
                       Recorder& rec = Recorder::Get();
                       // An empty multiSampleTypes set allows every type, otherwise only those
                       // listed. The refused pairs are taken off after that, so one type can be
                       // barred for a single format.
                       bool ok = !Refused(format) && (rec.multiSampleTypes.empty() || rec.multiSampleTypes.count(ms)) &&
                                 !rec.refusedMultiSample.count({format, ms});
                       // Written on refusal too, as 0, so the caller does not read a leftover
                       // value.
                       if (quality) *quality = ok ? 1 : 0;
                       return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
                   });
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT target,
                                   D3DFORMAT depth) override {
        return Run("Direct3D", "CheckDepthStencilMatch",
                   Join("CheckDepthStencilMatch", {U(adapter), U(type), d3d9::FormatName(display),
                                                   d3d9::FormatName(target), d3d9::FormatName(depth)}),
                   {(double)adapter, (double)type, (double)display, (double)target, (double)depth}, [&] {
                       if (adapter != 0) return D3DERR_INVALIDCALL;
                       Recorder& rec = Recorder::Get();
                       if (Refused(display) || Refused(target) || Refused(depth)) return D3DERR_NOTAVAILABLE;
                       // As with multisampling, an empty set means no restriction: only a filled
                       // one limits the depth formats.
                       if (!rec.depthFormats.empty() && !rec.depthFormats.count(depth)) return D3DERR_NOTAVAILABLE;
                       return D3D_OK;
                   });
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        return Run("Direct3D", "GetDeviceCaps", Join("GetDeviceCaps", {U(adapter), U(type)}),
                   {(double)adapter, (double)type}, [&] {
                       if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
                       RecDevice::FillCaps(caps);
                       // FillCaps always reports a hardware device, so the type that was asked for
                       // replaces it.
                       caps->DeviceType = type;
                       return D3D_OK;
                   });
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) override {
        Call* c = nullptr;
        HRESULT hr = Run(
            "Direct3D", "CreateDevice", Join("CreateDevice", {U(adapter), U(type), P(focus), U(flags)}),
            {(double)adapter, (double)type, (double)flags},
            [&] {
                if (!device) return D3DERR_INVALIDCALL;
                *device = nullptr;
                if (adapter != 0 || !params) return D3DERR_INVALIDCALL;
                // The depth format matters only if an automatic depth buffer was asked for; it may
                // hold anything otherwise.
                if (params->EnableAutoDepthStencil && Refused(params->AutoDepthStencilFormat))
                    return D3DERR_NOTAVAILABLE;
                if (Refused(params->BackBufferFormat)) return D3DERR_NOTAVAILABLE;
                *device = new RecDevice(this, *params);
                return D3D_OK;
            },
            &c);
        // The parameters are kept for refused attempts as well, which shows the order in which a
        // program tries its settings.
        if (params) c->params = *params;
        return hr;
    }

private:
    ~RecDirect3D() override = default;
    void Released(ULONG left) override {
        Recorder::Get().Log("Direct3D", "Release", "Release()", {(double)left}, D3D_OK);
    }
    static bool Refused(D3DFORMAT f) { return Recorder::Get().refusedFormats.count(f) != 0; }
};

// Defined after RecDirect3D, since calling AddRef needs the complete class. That reference keeps
// the parent alive for as long as the device exists.
RecDevice::RecDevice(RecDirect3D* d3d, const D3DPRESENT_PARAMETERS& params) : d3d_(d3d), params_(params) {
    d3d_->AddRef();
    link_->device = this;
    rec_.st.SetDefaults(params_.BackBufferWidth, params_.BackBufferHeight, params_.EnableAutoDepthStencil != 0);
    Recorder::Get().DeviceMade(this, 1);
}

RecDevice::~RecDevice() {
    // Bindings go first, while the device is still linked, and may destroy textures that nobody
    // else holds. The link is then cleared, so surviving resources answer GetDevice with an error.
    // The parent is released last, as this may be its final reference.
    rec_.ReleaseBindings();
    link_->device = nullptr;
    Recorder::Get().DeviceMade(this, -1);
    d3d_->Release();
}

HRESULT RecDevice::GetDirect3D(IDirect3D9** d3d) {
    return Run("Device", "GetDirect3D", "GetDirect3D()", {}, [&] {
        if (!d3d) return D3DERR_INVALIDCALL;
        // The caller gets a reference of its own and has to release it.
        d3d_->AddRef();
        *d3d = d3d_;
        return D3D_OK;
    });
}

}  // namespace

// Created on first use and shared by all objects here, so log and settings outlast any one device.
Recorder& Recorder::Get() {
    static Recorder recorder;
    return recorder;
}

// Starts from a clean log and default settings, so scripted failures and refused formats must be
// set after this call, not before.
void Recorder::Install() {
    Reset();
    D3D9_SetCreateFunction(CreateRecordingDirect3D);
}

void Recorder::Uninstall() {
    D3D9_SetCreateFunction(nullptr);
}

// Clears the log and the script but leaves liveDevices_ and lastDevice_ alone: devices that still
// exist will report their own end through DeviceMade, and a count set to zero would then go
// negative.
void Recorder::Reset() {
    calls_.clear();
    failures_.clear();
    queuedLevels_.clear();
    level_ = D3D_OK;
    refuseCreate = false;
    displayMode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    refusedFormats.clear();
    depthFormats.clear();
    multiSampleTypes.clear();
    refusedMultiSample.clear();
}

// Returns copies, so the result stays valid while further calls are logged.
std::vector<Call> Recorder::CallsTo(const std::string& method) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

// An empty name selects the whole log in order. CallsTo and Count have no such rule and compare
// the name exactly.
std::vector<std::string> Recorder::Texts(const std::string& method) const {
    std::vector<std::string> out;
    for (const Call& c : calls_)
        if (method.empty() || c.method == method) out.push_back(c.text);
    return out;
}

size_t Recorder::Count(const std::string& method) const {
    size_t n = 0;
    for (const Call& c : calls_)
        if (c.method == method) ++n;
    return n;
}

// The count starts at the time of this call, with 1 for the next matching one; smaller values are
// ignored. An empty method name matches any scripted call.
void Recorder::FailCall(const std::string& method, int nth, HRESULT result) {
    if (nth < 1) return;
    failures_.push_back(Failure{method, nth, result});
}

void Recorder::QueueCooperativeLevels(std::vector<HRESULT> levels) {
    queuedLevels_.insert(queuedLevels_.end(), levels.begin(), levels.end());
}

// Every planned failure that matches counts down, not just the first. With failures planned for
// the 1st and 2nd Reset, those two fail and the third goes through, as each entry is removed when
// it fires.
HRESULT Recorder::Scripted(const std::string& method) {
    HRESULT hr = D3D_OK;
    for (size_t i = 0; i < failures_.size();) {
        Failure& f = failures_[i];
        if (f.method.empty() || f.method == method) {
            if (--f.remaining == 0) {
                // If several entries run out on the same call, the one added first gives the
                // result and the others are used up with it.
                if (hr == D3D_OK) hr = f.result;
                failures_.erase(failures_.begin() + (long)i);
                // Erasing moves the next entry into this position, so the index must not advance.
                continue;
            }
        }
        ++i;
    }
    return hr;
}

// The reference returned lets callers add details such as matrices or vertices. Use it before the
// next call is logged or the log is cleared.
Call& Recorder::Log(const std::string& object, const std::string& method, const std::string& text,
                    std::vector<double> args, HRESULT result) {
    Call c;
    c.object = object;
    c.method = method;
    c.text = text;
    c.args = std::move(args);
    c.result = result;
    calls_.push_back(std::move(c));
    return calls_.back();
}

// The last level taken stays in force once the queue is empty: after queueing lost and not-reset,
// the calls return lost, not-reset, and then not-reset again until something sets the level anew.
HRESULT Recorder::NextCooperativeLevel() {
    if (!queuedLevels_.empty()) {
        level_ = queuedLevels_.front();
        queuedLevels_.erase(queuedLevels_.begin());
    }
    return level_;
}

// Only the end of the newest device clears lastDevice_. If an older one goes first the pointer
// stays, and there is no return to an older device when the newest goes.
void Recorder::DeviceMade(IDirect3DDevice9* device, int delta) {
    liveDevices_ += delta;
    if (delta > 0) lastDevice_ = device;
    if (delta < 0 && lastDevice_ == device) lastDevice_ = nullptr;
}

// Stands in for Direct3DCreate9. The attempt is logged before the outcome is returned, so a
// refusal, whether asked for through refuseCreate or caused by a wrong SDK version, can be seen in
// the log too.
IDirect3D9* CreateRecordingDirect3D(UINT sdkVersion) {
    Recorder& rec = Recorder::Get();
    bool refused = rec.refuseCreate || sdkVersion != D3D_SDK_VERSION;
    rec.Log("", "Direct3DCreate9", "Direct3DCreate9(" + std::to_string(sdkVersion) + ")", {(double)sdkVersion},
            refused ? D3DERR_NOTAVAILABLE : D3D_OK);
    if (refused) return nullptr;
    return new RecDirect3D();
}

}  // namespace d3d9rec
