// Hooks of the OpenGL implementation for the other stand-ins that draw on the
// same GL context (the D3DX fonts). Each takes the device or texture through
// its Direct3D interface and answers false or 0 when the object does not belong
// to the OpenGL implementation (for instance the recording double), so callers
// can fall back to plain Direct3D calls (D3DFVF_XYZRHW vertices through
// DrawPrimitiveUP work on every device).
#ifndef PLATFORM_D3D9_D3D9_GL_H
#define PLATFORM_D3D9_D3D9_GL_H

#include <d3d9.h>

#include <cstddef>

// True when the device is the OpenGL implementation.
bool D3D9GL_IsGLDevice(IDirect3DDevice9* device);

// Makes the device's GL context current on the calling thread. False for other devices.
bool D3D9GL_MakeCurrent(IDirect3DDevice9* device);

// Name of the GL texture object behind a texture of the OpenGL device, 0 otherwise.
// Pixels written through LockRect/UnlockRect are in it after UnlockRect.
unsigned int D3D9GL_TextureName(IDirect3DTexture9* texture);

// Bytes of system memory a texture of the OpenGL device holds for its levels
// (GL keeps the pixels; a level is held here only where GL would not give
// the same bytes back, or while it is written piece by piece); 0 otherwise.
size_t D3D9GL_TextureSystemBytes(IDirect3DTexture9* texture);

// The back buffer's size in pixels. False for other devices.
bool D3D9GL_GetBackBufferSize(IDirect3DDevice9* device, UINT* width, UINT* height);

// One screen-space textured quad: pixel rectangle (x0, y0)-(x1, y1) with the
// origin at the back buffer's top-left corner and y growing downwards, and the
// texture coordinates of its top-left and bottom-right corners.
struct D3D9GL_Quad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// Draws quads of one texture on top of the back buffer, outside the device's
// state: the GL state is saved, the quads are drawn with colour = texture x
// color (alpha too), blending SRCALPHA / INVSRCALPHA, no depth test, no
// culling, no fog, no lighting, nearest filtering and no clipping but the back
// buffer's edges, and then every GL state is as it was, so the device's
// cached states stay true. A null texture draws the quads in color alone.
// False for other devices, or when count is below 0 or quads is null.
bool D3D9GL_DrawScreenQuads(IDirect3DDevice9* device, IDirect3DTexture9* texture, const D3D9GL_Quad* quads, int count,
                            D3DCOLOR color);

#endif
