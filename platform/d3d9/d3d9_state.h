// Internal to the Direct3D 9 stand-in and its test doubles: the device state
// with Direct3D's defaults, vertex-format decoding, primitive arithmetic,
// format facts and the names of the enumerations (for logs).
#ifndef PLATFORM_D3D9_D3D9_STATE_H
#define PLATFORM_D3D9_D3D9_STATE_H

#include <d3d9.h>

#include <cstdint>

namespace d3d9 {

// Everything a device keeps that a draw depends on, starting at Direct3D's defaults.
struct DeviceState {
    DWORD renderStates[D3DRS_COUNT];
    DWORD samplerStates[D3D9_MAX_TEXTURE_STAGES][D3DSAMP_COUNT];
    DWORD stageStates[D3D9_MAX_TEXTURE_STAGES][D3DTSS_COUNT];
    D3DMATRIX transforms[D3DTS_COUNT];
    D3DVIEWPORT9 viewport;
    D3DMATERIAL9 material;
    D3DLIGHT9 lights[D3D9_MAX_LIGHTS];
    BOOL lightEnabled[D3D9_MAX_LIGHTS];
    DWORD fvf;

    // Direct3D's defaults; the viewport covers the whole back buffer, and depth
    // testing starts on exactly when the device has a depth buffer.
    void SetDefaults(UINT backBufferWidth, UINT backBufferHeight, bool depthBuffer);
};

bool IsRenderState(D3DRENDERSTATETYPE state);
bool IsSamplerState(D3DSAMPLERSTATETYPE type);
bool IsStageState(D3DTEXTURESTAGESTATETYPE type);
bool IsTransform(D3DTRANSFORMSTATETYPE type);

D3DMATRIX IdentityMatrix();
// The light Direct3D enables when LightEnable names a light that was never set.
D3DLIGHT9 DefaultLight();
// The checks SetLight makes: a known type, a range at least 0, and for spot
// lights 0 <= theta <= phi <= pi; a non-directional light needs attenuation.
bool IsValidLight(const D3DLIGHT9& light);

// Where each field of a flexible vertex format sits in a vertex; -1: absent.
struct FvfLayout {
    UINT stride;
    bool pretransformed;  // D3DFVF_XYZRHW
    int position;
    int normal;
    int pointSize;
    int diffuse;
    int specular;
    int texCoordSets;
    int texCoord[8];
};
// False for formats this layer does not draw (no position, or unknown bits).
bool DecodeFvf(DWORD fvf, FvfLayout* layout);

// Vertices read by primitiveCount primitives of the type; 0 for an unknown type
// or a count of 0.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount);

// Formats.
UINT BytesPerPixel(D3DFORMAT format);  // 0 for formats without pixels in memory
bool IsTextureFormat(D3DFORMAT format);
bool IsBackBufferFormat(D3DFORMAT format);
bool IsDisplayFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool HasStencil(D3DFORMAT format);
// Levels of a full mip chain down to 1 x 1.
UINT FullMipCount(UINT width, UINT height);

inline float DwordToFloat(DWORD value) {
    float f;
    __builtin_memcpy(&f, &value, sizeof f);
    return f;
}
inline DWORD FloatToDword(float value) {
    DWORD d;
    __builtin_memcpy(&d, &value, sizeof d);
    return d;
}

// Names for logs: "D3DRS_ZENABLE", "D3DFMT_X8R8G8B8" ...; unknown values give "?".
const char* RenderStateName(D3DRENDERSTATETYPE state);
const char* SamplerStateName(D3DSAMPLERSTATETYPE type);
const char* StageStateName(D3DTEXTURESTAGESTATETYPE type);
const char* TransformName(D3DTRANSFORMSTATETYPE type);
const char* PrimitiveName(D3DPRIMITIVETYPE type);
const char* FormatName(D3DFORMAT format);
const char* ResultName(HRESULT result);
// True for the render states whose value is a float's bit pattern.
bool IsFloatRenderState(D3DRENDERSTATETYPE state);

}  // namespace d3d9

#endif
