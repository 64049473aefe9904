/*
 * Keeps a device's Direct3D state in memory and checks arguments before anything is stored, so a
 * refused setter leaves the earlier state for the matching getter to return. Plain values live in
 * the public st, which a device also reads directly, while the bound textures and vertex buffer
 * are private pointers that own one reference each. Lights carry a separate defined flag that
 * decides whether their getters answer. StreamVertices joins the bound buffer, its offset and its
 * stride into the byte range a draw reads.
 */
#include "d3d9_device_record.h"

#include <cstring>

#include "d3d9_memory_resources.h"

namespace d3d9 {

// Clearing the defined flags makes GetLight and GetLightEnable fail for every index until SetLight
// or LightEnable defines that light again.
void DeviceRecord::Reset(UINT backBufferWidth, UINT backBufferHeight, bool depthBuffer) {
    ReleaseBindings();
    for (bool& d : lightDefined_) d = false;
    st.SetDefaults(backBufferWidth, backBufferHeight, depthBuffer);
}

// Each pointer is nulled after its release, so a second call finds nothing to do. The destructor
// relies on this when a device has already released the bindings itself.
void DeviceRecord::ReleaseBindings() {
    for (auto& t : textures_) {
        if (t) t->Release();
        t = nullptr;
    }
    if (stream_) stream_->Release();
    stream_ = nullptr;
}

HRESULT DeviceRecord::SetViewport(const D3DVIEWPORT9* viewport, UINT backBufferWidth, UINT backBufferHeight) {
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& v = *viewport;
    // The sums are made in 64 bits because they can wrap in 32: X = 0xFFFFFFFF with Width = 2
    // would come out as 1 and pass.
    if ((unsigned long long)v.X + v.Width > backBufferWidth || (unsigned long long)v.Y + v.Height > backBufferHeight)
        return D3DERR_INVALIDCALL;
    // The condition is written as a negated whole so that a NaN depth, for which these comparisons
    // are false, is refused as well.
    if (!(v.MinZ >= 0.0f && v.MaxZ <= 1.0f && v.MinZ <= v.MaxZ)) return D3DERR_INVALIDCALL;
    st.viewport = v;
    return D3D_OK;
}

HRESULT DeviceRecord::GetViewport(D3DVIEWPORT9* viewport) const {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = st.viewport;
    return D3D_OK;
}

HRESULT DeviceRecord::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix, bool* changed) {
    // Cleared before the checks, so a caller reads false both for a refused call and for a matrix
    // equal to the kept one.
    if (changed) *changed = false;
    if (!matrix || !IsTransform(state)) return D3DERR_INVALIDCALL;
    // This compares bytes, not float values, so 0.0f and -0.0f count as a change.
    if (std::memcmp(&st.transforms[state], matrix, sizeof *matrix) == 0) return D3D_OK;
    st.transforms[state] = *matrix;
    if (changed) *changed = true;
    return D3D_OK;
}

HRESULT DeviceRecord::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const {
    if (!matrix || !IsTransform(state)) return D3DERR_INVALIDCALL;
    *matrix = st.transforms[state];
    return D3D_OK;
}

HRESULT DeviceRecord::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (!IsRenderState(state)) return D3DERR_INVALIDCALL;
    st.renderStates[state] = value;
    return D3D_OK;
}

HRESULT DeviceRecord::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
    if (!value || !IsRenderState(state)) return D3DERR_INVALIDCALL;
    *value = st.renderStates[state];
    return D3D_OK;
}

HRESULT DeviceRecord::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    // Both values index st.samplerStates directly, so each must pass its check before the write.
    if (sampler >= D3D9_MAX_TEXTURE_STAGES || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    st.samplerStates[sampler][type] = value;
    return D3D_OK;
}

HRESULT DeviceRecord::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const {
    if (!value || sampler >= D3D9_MAX_TEXTURE_STAGES || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    *value = st.samplerStates[sampler][type];
    return D3D_OK;
}

HRESULT DeviceRecord::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= D3D9_MAX_TEXTURE_STAGES || !IsStageState(type)) return D3DERR_INVALIDCALL;
    st.stageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceRecord::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const {
    if (!value || stage >= D3D9_MAX_TEXTURE_STAGES || !IsStageState(type)) return D3DERR_INVALIDCALL;
    *value = st.stageStates[stage][type];
    return D3D_OK;
}

HRESULT DeviceRecord::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= D3D9_MAX_TEXTURE_STAGES) return D3DERR_INVALIDCALL;
    // AddRef comes before Release so that setting the texture already bound cannot destroy it in
    // between when the binding holds its last reference.
    if (texture) texture->AddRef();
    if (textures_[stage]) textures_[stage]->Release();
    textures_[stage] = texture;
    return D3D_OK;
}

HRESULT DeviceRecord::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) const {
    if (!texture || stage >= D3D9_MAX_TEXTURE_STAGES) return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    // The caller receives a reference of its own and must release it; an empty stage gives null
    // and still succeeds.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT DeviceRecord::SetFVF(DWORD fvf) {
    FvfLayout layout;
    // An fvf of 0 is stored without decoding. Other codes must decode, but the layout is discarded
    // because only the code is kept.
    if (fvf != 0 && !DecodeFvf(fvf, &layout)) return D3DERR_INVALIDCALL;
    st.fvf = fvf;
    return D3D_OK;
}

HRESULT DeviceRecord::GetFVF(DWORD* fvf) const {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = st.fvf;
    return D3D_OK;
}

HRESULT DeviceRecord::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    st.material = *material;
    return D3D_OK;
}

HRESULT DeviceRecord::GetMaterial(D3DMATERIAL9* material) const {
    if (!material) return D3DERR_INVALIDCALL;
    *material = st.material;
    return D3D_OK;
}

HRESULT DeviceRecord::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light || index >= D3D9_MAX_LIGHTS || !IsValidLight(*light)) return D3DERR_INVALIDCALL;
    st.lights[index] = *light;
    lightDefined_[index] = true;
    return D3D_OK;
}

HRESULT DeviceRecord::GetLight(DWORD index, D3DLIGHT9* light) const {
    if (!light || index >= D3D9_MAX_LIGHTS || !lightDefined_[index]) return D3DERR_INVALIDCALL;
    *light = st.lights[index];
    return D3D_OK;
}

HRESULT DeviceRecord::LightEnable(DWORD index, BOOL enable) {
    if (index >= D3D9_MAX_LIGHTS) return D3DERR_INVALIDCALL;
    // Disabling an undefined light defines it too, so GetLight and GetLightEnable succeed
    // afterwards even when enable was FALSE.
    if (!lightDefined_[index]) {
        st.lights[index] = DefaultLight();
        lightDefined_[index] = true;
    }
    // Any nonzero value is stored as TRUE, so an enable of 5 reads back as 1.
    st.lightEnabled[index] = enable ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT DeviceRecord::GetLightEnable(DWORD index, BOOL* enable) const {
    if (!enable || index >= D3D9_MAX_LIGHTS || !lightDefined_[index]) return D3DERR_INVALIDCALL;
    *enable = st.lightEnabled[index];
    return D3D_OK;
}

HRESULT DeviceRecord::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) {
    if (stream != 0) return D3DERR_INVALIDCALL;
    // The new buffer gains its reference first, for the same reason as in SetTexture: it may be
    // the one already bound.
    if (buffer) buffer->AddRef();
    if (stream_) stream_->Release();
    stream_ = buffer;
    streamOffset_ = offsetInBytes;
    streamStride_ = stride;
    return D3D_OK;
}

HRESULT DeviceRecord::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes,
                                      UINT* stride) const {
    if (stream != 0 || !buffer || !offsetInBytes || !stride) return D3DERR_INVALIDCALL;
    *buffer = stream_;
    if (stream_) stream_->AddRef();
    *offsetInBytes = streamOffset_;
    *stride = streamStride_;
    return D3D_OK;
}

void DeviceRecord::ClearStream() {
    if (stream_) stream_->Release();
    stream_ = nullptr;
    streamOffset_ = streamStride_ = 0;
}

// The pointer handed out leads into the buffer's own memory and carries no reference, so it must
// not be used after the buffer is gone. Both outputs are written only on success.
HRESULT DeviceRecord::StreamVertices(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount,
                                     const std::uint8_t** first, std::size_t* bytes) const {
    if (!stream_ || streamStride_ == 0) return D3DERR_INVALIDCALL;
    auto* vb = static_cast<MemoryVertexBuffer*>(stream_);
    if (vb->Locked()) return D3DERR_INVALIDCALL;
    UINT count = VertexCount(type, primitiveCount);
    if (count == 0) return D3DERR_INVALIDCALL;
    // With offset 32, stride 16, startVertex 2 and a count of 6, begin is 32 + 32 = 64 and end is
    // 64 + 96 = 160, so the buffer needs at least 160 bytes and *bytes becomes 96.
    unsigned long long begin = streamOffset_ + (unsigned long long)startVertex * streamStride_;
    unsigned long long end = begin + (unsigned long long)count * streamStride_;
    if (end > vb->Size()) return D3DERR_INVALIDCALL;
    *first = vb->Data() + begin;
    *bytes = (std::size_t)(end - begin);
    return D3D_OK;
}

}  // namespace d3d9
