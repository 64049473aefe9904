// The hook through which tests choose what Direct3DCreate9 makes: the OpenGL
// implementation (the default) or a test double such as the recording device
// of d3d9_recording.h. The code under test calls Direct3DCreate9 as always.
#ifndef PLATFORM_D3D9_D3D9_FACTORY_H
#define PLATFORM_D3D9_D3D9_FACTORY_H

#include <d3d9.h>

typedef IDirect3D9* (*D3D9CreateFunction)(UINT sdkVersion);

// Direct3DCreate9 calls create from now on; null restores the OpenGL
// implementation. Returns the function in place before.
D3D9CreateFunction D3D9_SetCreateFunction(D3D9CreateFunction create);

// The OpenGL implementation's own creation function.
IDirect3D9* D3D9_CreateOpenGL(UINT sdkVersion);

#endif
