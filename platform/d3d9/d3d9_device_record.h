// Internal: what a device of the stand-in records between calls, shared by the
// OpenGL device and the recording double. It answers the Set and Get calls
// that only store or read a state, with Direct3D's checks, and holds the
// textures and the vertex buffer bound (one reference each). What a device does
// beyond recording (sending the state to GL, logging) stays in the device.
#ifndef PLATFORM_D3D9_D3D9_DEVICE_RECORD_H
#define PLATFORM_D3D9_D3D9_DEVICE_RECORD_H

#include <d3d9.h>

#include <cstdint>

#include "d3d9_state.h"

namespace d3d9 {

class DeviceRecord {
public:
    DeviceRecord() = default;
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;
    ~DeviceRecord() { ReleaseBindings(); }

    DeviceState st;

    // Direct3D's defaults for a back buffer of the size: bindings released,
    // every light undefined.
    void Reset(UINT backBufferWidth, UINT backBufferHeight, bool depthBuffer);
    // Releases the bound textures and vertex buffer.
    void ReleaseBindings();

    // The viewport must lie inside the back buffer, with 0 <= MinZ <= MaxZ <= 1.
    HRESULT SetViewport(const D3DVIEWPORT9* viewport, UINT backBufferWidth, UINT backBufferHeight);
    HRESULT GetViewport(D3DVIEWPORT9* viewport) const;
    // changed (when given): the matrix differs from the one kept.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix, bool* changed = nullptr);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;
    // The device has checked that the texture is one of its own.
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) const;
    IDirect3DBaseTexture9* Texture(DWORD stage) const { return textures_[stage]; }
    HRESULT SetFVF(DWORD fvf);
    HRESULT GetFVF(DWORD* fvf) const;
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT GetMaterial(D3DMATERIAL9* material) const;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) const;
    // A light never set becomes the default light.
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable) const;

    // Stream 0 only. The device has checked that the buffer is one of its own
    // memory vertex buffers.
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride);
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride) const;
    // A draw from user memory unsets the stream source, as on Direct3D.
    void ClearStream();
    UINT StreamStride() const { return streamStride_; }
    // The vertices DrawPrimitive reads from the stream: the first of them and
    // the bytes from there to the end of the last. D3DERR_INVALIDCALL without a
    // stream, with a stride of 0, a locked buffer, no vertices or a range past
    // the buffer's end.
    HRESULT StreamVertices(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount, const std::uint8_t** first,
                           std::size_t* bytes) const;

private:
    bool lightDefined_[D3D9_MAX_LIGHTS] = {};
    IDirect3DBaseTexture9* textures_[D3D9_MAX_TEXTURE_STAGES] = {};
    IDirect3DVertexBuffer9* stream_ = nullptr;
    UINT streamOffset_ = 0;
    UINT streamStride_ = 0;
};

}  // namespace d3d9

#endif
